#include "platform/foundation/WorkPool.h"

#include <QGlobalStatic>
#include <QThreadPool>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// The pool of the calling thread, set as the thread runs its first task:
// a pool's threads are its own for as long as they live.
thread_local const WorkPool *t_pool = nullptr;

// The pools' own sizes: the readings run side by side (a follow's rows
// beside the numbers in use of a state just taken), the freeing one at a
// time, since nobody waits for it.
constexpr int ReadingThreads = 2;
constexpr int ReadingNiceness = 5;
constexpr int FreeingThreads = 1;
constexpr int FreeingNiceness = 10;
constexpr int KeepingThreads = 1;
constexpr int KeepingNiceness = 10;

} // namespace

struct WorkPool::Private {
    QString name;
    int niceness = 0;
    QThreadPool pool;
};

WorkPool::WorkPool(const QString &name, int threads, int niceness) : d(std::make_unique<Private>())
{
    d->name = name;
    d->niceness = niceness;
    d->pool.setObjectName(name);
    d->pool.setMaxThreadCount(std::max(1, threads));
}

WorkPool::~WorkPool()
{
    d->pool.waitForDone();
}

void WorkPool::start(std::function<void()> task)
{
    d->pool.start([this, task = std::move(task)] {
        if (t_pool != this) {
            t_pool = this;
            // The thread's own nice value (Linux), above the window's thread's
            // (the process's first thread, whatever thread started this
            // one): the window goes first on a busy machine. Raised only,
            // which needs no privilege.
            errno = 0;
            const int window = ::getpriority(PRIO_PROCESS, ::getpid());
            const int own = ::getpriority(PRIO_PROCESS, ::gettid());
            if (errno == 0)
                ::setpriority(PRIO_PROCESS, ::gettid(), std::max(own, std::min(19, window + d->niceness)));
            // Named for the scheduler's traces (at most 15 characters).
            ::pthread_setname_np(::pthread_self(), d->name.left(15).toLatin1().constData());
        }
        task();
    });
}

bool WorkPool::waitForDone(int milliseconds)
{
    return d->pool.waitForDone(milliseconds);
}

const QString &WorkPool::name() const
{
    return d->name;
}

int WorkPool::maxThreadCount() const
{
    return d->pool.maxThreadCount();
}

int WorkPool::niceness() const
{
    return d->niceness;
}

namespace {
Q_GLOBAL_STATIC(WorkPool, readingPool, QStringLiteral("Reading"), ReadingThreads, ReadingNiceness)
Q_GLOBAL_STATIC(WorkPool, freeingPool, QStringLiteral("Freeing"), FreeingThreads, FreeingNiceness)
Q_GLOBAL_STATIC(WorkPool, keepingPool, QStringLiteral("Keeping"), KeepingThreads, KeepingNiceness)
} // namespace

WorkPool *WorkPool::reading()
{
    return readingPool();
}

WorkPool *WorkPool::freeing()
{
    return freeingPool();
}

WorkPool *WorkPool::keeping()
{
    return keepingPool();
}

const WorkPool *WorkPool::current()
{
    return t_pool;
}

} // namespace platform
