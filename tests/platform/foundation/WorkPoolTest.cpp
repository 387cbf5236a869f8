// The document's work off the window's thread runs on pools of our own, at
// a nice value above the window's, and never takes a thread of the pool Qt's
// painting hands the segments of a large fill to and waits on.

#include "platform/foundation/WorkPool.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using platform::WorkPool;

namespace {

// Tasks held until let go, so that a pool's every thread stays taken.
class Latch {
public:
    void wait()
    {
        std::unique_lock lock(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool waitForWaiting(int count, int milliseconds)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this, count] { return m_waiting >= count; });
    }
    void open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

int nicenessOfThisThread()
{
    return ::getpriority(PRIO_PROCESS, ::gettid());
}

} // namespace

// Each of the program's pools runs its tasks on threads of its own, never
// on one of Qt's pool, below the window's thread, and knows its threads.
TEST(WorkPool, TheProgramsPoolsRunOffQtsPoolBelowTheWindow)
{
    const struct {
        const char *pool;
        WorkPool *(*get)();
    } cases[] = {{"reading", &WorkPool::reading}, {"freeing", &WorkPool::freeing}, {"keeping", &WorkPool::keeping}};
    const int windowNiceness = nicenessOfThisThread();
    for (const auto &each : cases) {
        SCOPED_TRACE(each.pool);
        WorkPool *pool = each.get();
        ASSERT_NE(pool, nullptr);
        EXPECT_GE(pool->maxThreadCount(), 1);
        EXPECT_GT(pool->niceness(), 0) << "the pool's threads do not give way to the window's";
        EXPECT_EQ(WorkPool::current(), nullptr) << "the test's thread is taken for the pool's";
        std::atomic<bool> ran{false};
        std::atomic<bool> onQtsPool{true};
        std::atomic<const WorkPool *> current{nullptr};
        std::atomic<int> niceness{windowNiceness};
        pool->start([&] {
            onQtsPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
            current = WorkPool::current();
            niceness = nicenessOfThisThread();
            ran = true;
        });
        ASSERT_TRUE(pool->waitForDone(10000)) << "the task never ended";
        ASSERT_TRUE(ran.load());
        EXPECT_FALSE(onQtsPool.load()) << "the task ran on the pool Qt's painting waits on";
        EXPECT_EQ(current.load(), pool) << "the task's thread does not know its pool";
        // (A window already at the lowest priority has none lower to give.)
        EXPECT_TRUE(niceness.load() > windowNiceness || windowNiceness >= 19)
            << "the task ran at the window's priority, nice " << niceness.load();
    }
}

// Every thread of our pools taken by a long task, Qt's own pool has all its
// threads free for a paint's segments, and a task given it runs at once.
TEST(WorkPool, LongTasksOfOursLeaveQtsPoolFree)
{
    WorkPool *pools[] = {WorkPool::reading(), WorkPool::freeing(), WorkPool::keeping()};
    Latch latch;
    int tasks = 0;
    for (WorkPool *pool : pools) {
        ASSERT_NE(pool, nullptr);
        for (int i = 0; i < pool->maxThreadCount(); ++i, ++tasks)
            pool->start([&latch] { latch.wait(); });
    }
    const bool allTaken = latch.waitForWaiting(tasks, 10000);
    EXPECT_TRUE(allTaken) << "the pools' threads did not all start";
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0)
        << "a task of ours holds a thread of the pool Qt's painting waits on";
    std::atomic<bool> segmentDone{false};
    QThreadPool::globalInstance()->start([&segmentDone] { segmentDone = true; });
    QElapsedTimer waited;
    waited.start();
    while (!segmentDone.load() && waited.elapsed() < 10000)
        QThread::msleep(1);
    latch.open();
    EXPECT_TRUE(segmentDone.load()) << "a paint's segment waited for our tasks";
    for (WorkPool *pool : pools)
        EXPECT_TRUE(pool->waitForDone(10000)) << "a task never ended";
}

// A pool of its own waits for its tasks as it goes: nothing it was given
// runs after it, nor is dropped.
TEST(WorkPool, APoolWaitsForItsTasksAsItGoes)
{
    std::atomic<int> done{0};
    {
        WorkPool pool(QStringLiteral("Test"), 2, 3);
        for (int i = 0; i < 8; ++i)
            pool.start([&done] {
                QThread::msleep(2);
                ++done;
            });
    }
    EXPECT_EQ(done.load(), 8) << "the pool went before its tasks ended";
}
