#include "platform/services/DesktopProgram.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform {

namespace {

// What a reaper thread learns of a child it waits for.
struct ChildOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    // The status waitpid reported; unknown when the child was reaped by
    // somebody else, which leaves us none the wiser.
    bool known = false;
    int status = 0;
    // Told of an ending that comes after the wait.
    std::function<void(int status)> late;
};

// Starts the program with the arguments, with no input, in a session of its
// own (so a signal meant for us does not reach the program it starts),
// and has a thread of its own wait for it, so that it never lingers as a
// zombie whether or not anybody still asks. Null when it cannot be started.
std::shared_ptr<ChildOutcome> spawnWatched(const QString &program, const QStringList &arguments)
{
    QList<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        encoded << argument.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return nullptr;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return nullptr;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return nullptr;

    auto outcome = std::make_shared<ChildOutcome>();
    try {
        std::thread([pid, outcome] {
            int status = 0;
            pid_t ended;
            do
                ended = waitpid(pid, &status, 0);
            while (ended < 0 && errno == EINTR);
            std::function<void(int)> late;
            {
                std::lock_guard<std::mutex> lock(outcome->mutex);
                outcome->ended = true;
                outcome->known = ended == pid;
                outcome->status = status;
                late = std::move(outcome->late);
                outcome->changed.notify_all();
            }
            if (!late)
                return;
            const int code = ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (QCoreApplication *application = QCoreApplication::instance())
                QMetaObject::invokeMethod(application, [late, code] { late(code); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error &) {
        // No thread to wait with: the program runs on, its answer unknown.
        outcome->ended = true;
    }
    return outcome;
}

} // namespace

bool DesktopProgram::run(const QString &program, const QStringList &arguments, int waitMilliseconds,
                         std::function<void(int status)> endedLate)
{
    const QString path = QDir::isAbsolutePath(program) ? (QFileInfo(program).isExecutable() ? program : QString())
                                                       : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    const std::shared_ptr<ChildOutcome> outcome = spawnWatched(path, arguments);
    if (!outcome)
        return false;

    // The hand-off programs answer within moments when they find nothing to
    // hand over to; one still running after the wait has started a program
    // that took the hand-off and keeps it until it closes.
    const QDeadlineTimer deadline(waitMilliseconds);
    QCoreApplication *application = QCoreApplication::instance();
    const bool onMainThread = application && QThread::currentThread() == application->thread();
    std::unique_lock<std::mutex> lock(outcome->mutex);
    while (!outcome->ended && !deadline.hasExpired()) {
        const auto slice =
            std::chrono::milliseconds(deadline.isForever() ? 20 : std::clamp<qint64>(deadline.remainingTime(), 0, 20));
        if (outcome->changed.wait_for(lock, slice, [&outcome] { return outcome->ended; }))
            break;
        if (onMainThread) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
    }
    if (!outcome->ended) {
        outcome->late = std::move(endedLate);
        return true;
    }
    if (!outcome->known)
        return true;
    return WIFEXITED(outcome->status) && WEXITSTATUS(outcome->status) == 0;
}

} // namespace platform
