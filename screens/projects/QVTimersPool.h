#pragma once

#include "model/QVTimersPoolService.h"
#include "platform/foundation/Date.h"
#include "platform/services/IdleTimeSource.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;
class QVConfirmWindow;

namespace platform {
class Context;
} // namespace platform

// The one pool of running timers of the process, across every open document.
//
// Starting a timer opens a recorded interval and puts the timer in the list;
// stopping it closes the interval and takes it out. A thread of the pool's
// own ticks every 20 seconds: it asks how long the user has been away and,
// unless that is longer than the idle threshold ("idleTime", seconds), has the
// main thread add 20 seconds to every running timer, with undo registration
// off (the document counts as changed, the undo stack stays as it was). A
// user who comes back after having been idle is asked whether the time away
// is to be added.
//
// Notifications, posted on the main thread through the default centre:
// "QVTimerDidStartCountingTime" and "QVTimerDidEndCountingTime" (sender: the
// timer) when a timer starts and stops counting; "QVTimersPoolTimerAdded"
// (sender: the timer; user info "QVAddedTimer": the timer as a
// platform::ManagedObject pointer) on every addTimer; "QVTimersPoolBecomeEmpty"
// (sender: the pool) when a removal leaves the list empty;
// "QVTimersPoolDidAddTime" (sender: the pool) after a step or the idle time
// added to the running timers, for the views that show their time (the
// store reports no changes of a timer that has never been saved).
//
// Threads: everything public is for the main thread, except status(),
// idleStartDate() and runningCount(), which any thread may read. The pool
// thread never touches a timer: it hands each step and the idle question to
// the main thread and waits for them in short slices that look out for
// stop(), so quitting never waits for an answer that cannot come.
class QVTimersPool : public QVTimersPoolService {
public:
    enum Status : qint64 { Stopped = 0, Running = 1, Idle = 2 };

    // What a step adds to every running timer.
    static constexpr qint64 SecondsPerTick = 20;
    // The tick period of the pool thread.
    static constexpr int DefaultTickMilliseconds = 20000;
    // The threshold when "idleTime" holds nothing usable.
    static constexpr qint64 DefaultIdleThreshold = 300;

    // The pool of the process, reading the session's idle time; it stops its
    // thread when the application quits.
    static QVTimersPool *sharedInstance();

    // A pool of its own, for tests and tools: no source means a user who is
    // never idle.
    explicit QVTimersPool(std::unique_ptr<platform::IdleTimeSource> idleTime = nullptr);
    ~QVTimersPool() override;
    QVTimersPool(const QVTimersPool &) = delete;
    QVTimersPool &operator=(const QVTimersPool &) = delete;

    // ---- The timers --------------------------------------------------------
    // Starts counting: the first start of a timer opens an interval (start and
    // end now) and posts "QVTimerDidStartCountingTime"; every call posts
    // "QVTimersPoolTimerAdded". Starts the pool thread when it is not running.
    void addTimer(QVTimer *timer);
    // Stops counting: the last interval ends now, the timer leaves the list,
    // "QVTimerDidEndCountingTime" follows; "QVTimersPoolBecomeEmpty" whenever
    // the list is empty afterwards.
    void removeTimer(QVTimer *timer) override;
    // removeTimer, and the menu-bar timer forgets the timer when it shows it.
    void deleteTimer(QVTimer *timer) override;
    bool timerIsActive(QVTimer *timer) override;
    // deleteTimer for every pooled timer of the context, then reload: the
    // timers of the other documents keep counting.
    void deleteTimersFromContext(platform::Context *context);
    // Drops the timers that lost their context (their intervals untouched)
    // and stops those that were put on an invoice.
    void reload();

    // A document replaces its context (Save As reopens the copy, a revert
    // the file; the old one goes first, the new one comes after): its
    // running timers and the menu-bar's main timer leave the pool quietly
    // before the old objects go, and are found again in the document's next
    // context, where they go on counting. No timer is ever left pointing into
    // a context that is gone. `owner` is the document.
    void contextWillChange(const void *owner, platform::Context *context);
    void contextDidChange(const void *owner, platform::Context *context);

    // The pool's own list, in the order the timers were started.
    const QList<QVTimer *> &timersInPool() const { return m_timersPool; }
    QVTimer *lastAdded() const { return m_timersPool.isEmpty() ? nullptr : m_timersPool.constLast(); }
    // Ends the last interval of every running timer now; they go on counting.
    void saveTimers();

    // ---- The thread --------------------------------------------------------
    // Stops the pool thread and waits for it; the running timers stay in the
    // list and stop gaining time until the next addTimer starts the thread
    // again. Safe while the idle question is open: the thread gives up its
    // wait for the answer.
    void stop();
    // Stops the thread, then stops every running timer, the last started
    // first (the quit of the application).
    void stopTimers();
    bool isThreadRunning() const;

    qint64 status() const;
    std::optional<platform::Date> idleStartDate() const;
    int runningCount() const;

    // Whether the session can tell how long the user has been away; where it
    // cannot, the user is never idle and the preferences say so.
    bool isIdleDetectionAvailable();

    // ---- Settings (for tests and tools) ------------------------------------
    int tickMilliseconds() const { return m_tickMilliseconds.load(); }
    // Takes effect with the next start of the thread.
    void setTickMilliseconds(int milliseconds);
    // The source the ticks read; null: the user is never idle.
    void setIdleTimeSource(std::unique_ptr<platform::IdleTimeSource> source);
    // How the ticks read the idle threshold in seconds; called on the pool
    // thread. The default reads "idleTime" of the user's defaults, which are
    // safe from any thread.
    using ThresholdReader = std::function<qint64()>;
    void setIdleThresholdReader(ThresholdReader reader);
    // How the idle question is asked, on the main thread: the message, and
    // the call that takes the answer (1 "Add", 2 "Skip", anything else: no
    // answer; the next tick asks again). The default is the idle window.
    using IdleQuestion = std::function<void(const QString &message, std::function<void(int code)> answer)>;
    void setIdleQuestion(IdleQuestion question);

    // ---- The working (public so that tests drive it without a thread) ------
    // One tick as the pool thread runs it. Called on the main thread, the
    // question and the step run at once.
    void handleTimers();
    // The step: SecondsPerTick more for every running timer.
    void handleTimersUpdate();
    // The idle question with its message; `answered` is called once it has
    // been answered (or given up).
    void showIdleTimeWindow(std::function<void()> answered = {});
    void idleTimeWindowAction(int code);
    // Each running timer gains the time from the idle start, or from the
    // start of its current run when that came later, to now.
    void addIdleTime();
    void skipIdleTime();
    QVConfirmWindow *idleTimeWindow();
    // The idle question's text for a stretch of `seconds`.
    static QString idleMessage(qint64 seconds);
    // a + b, held at the largest qint64 instead of overflowing.
    static qint64 addSecondsSaturating(qint64 a, qint64 b);

private:
    void start();
    void run();
    void removeBadTimer(QVTimer *timer);
    void updateCount();
    // Idle seconds as read now, nothing when the source cannot tell; never
    // throws.
    std::optional<double> readIdleSeconds();
    qint64 readThreshold();
    // Runs `work` on the main thread and waits until it calls its argument;
    // false when the pool was stopped meanwhile.
    bool performOnMainThread(std::function<void(std::function<void()> done)> work);
    bool stopRequested() const;

    QList<QVTimer *> m_timersPool;
    struct ContextSwap {
        QList<QUrl> running;
        QUrl mainTimer;
    };
    QHash<const void *, ContextSwap> m_contextSwaps;

    mutable std::mutex m_stateMutex;
    qint64 m_status = Stopped;
    std::optional<platform::Date> m_idleStartDate;
    int m_count = 0;

    std::mutex m_sourceMutex;
    std::unique_ptr<platform::IdleTimeSource> m_idleTime;
    ThresholdReader m_thresholdReader;
    IdleQuestion m_idleQuestion;
    std::unique_ptr<QVConfirmWindow> m_idleTimeWindow;

    mutable std::mutex m_threadMutex;
    std::condition_variable m_wake;
    std::thread m_poolThread;
    bool m_stopRequested = false;
    std::atomic<int> m_tickMilliseconds{DefaultTickMilliseconds};
    // Lives on the main thread: the pool thread's hand-overs are queued to it,
    // and die with it.
    std::unique_ptr<QObject> m_mainContext;
};
