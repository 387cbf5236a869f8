#include "screens/projects/QVTimersPool.h"

#include "app/QVGlobalPreferences.h"
#include "controls/QVConfirmWindow.h"
#include "kit/ZVActionList.h"
#include "kit/ZVDate.h"
#include "model/QVContextDatabase.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/services/IdleTimeSource.h"
#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"
#include "screens/projects/QVStatusMenuController.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

const QString TimerDidStart = QStringLiteral("QVTimerDidStartCountingTime");
const QString TimerDidEnd = QStringLiteral("QVTimerDidEndCountingTime");
const QString TimerAdded = QStringLiteral("QVTimersPoolTimerAdded");
const QString BecameEmpty = QStringLiteral("QVTimersPoolBecomeEmpty");
const QString AddedTimerKey = QStringLiteral("QVAddedTimer");
const QString DidAddTime = QStringLiteral("QVTimersPoolDidAddTime");

// How long the pool thread sleeps between looks at whether it must stop while
// it waits for the main thread.
constexpr std::chrono::milliseconds WaitSlice{20};

platform::NotificationCenter &centre()
{
    return platform::NotificationCenter::defaultCenter();
}

// The rendezvous of one hand-over to the main thread. Shared by both sides,
// so that a pool thread that gave up waiting leaves nothing dangling.
struct Handover {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;

    void finish()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        condition.notify_all();
    }
};

} // namespace

// ---- Making the pool ----------------------------------------------------------------------

QVTimersPool *QVTimersPool::sharedInstance()
{
    static QVTimersPool *pool = [] {
        auto *made = new QVTimersPool(platform::IdleTimeSource::create());
        // The thread ends with the event loop; its timers were stopped by the
        // documents as their windows closed.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, made->m_mainContext.get(), [made] { made->stop(); });
        return made;
    }();
    return pool;
}

QVTimersPool::QVTimersPool(std::unique_ptr<platform::IdleTimeSource> idleTime)
    : m_idleTime(std::move(idleTime)), m_mainContext(std::make_unique<QObject>())
{
    // Made here, on the main thread, so that the pool thread only ever reads
    // the user's defaults through it.
    QVGlobalPreferences *preferences = QVGlobalPreferences::sharedInstance();
    m_thresholdReader = [preferences] { return preferences->idleTime(); };
}

QVTimersPool::~QVTimersPool()
{
    stop();
}

// ---- The timers ---------------------------------------------------------------------------

void QVTimersPool::addTimer(QVTimer *timer)
{
    platform::Context *context = timer ? timer->managedObjectContext() : nullptr;
    if (!context)
        return;
    QVContextDatabase::disableUndoRegistrationInContext(context);
    if (status() == Stopped || !isThreadRunning())
        start();
    if (!m_timersPool.contains(timer)) {
        if (QVTimerInterval *interval = QVContextDatabase::createTimerIntervalInContext(context)) {
            const platform::Date now = platform::now();
            interval->setTimerRelationship(timer);
            interval->setStart(now);
            interval->setEnd(now);
        }
        m_timersPool.append(timer);
        updateCount();
        centre().postNotificationName(TimerDidStart, timer);
    }
    centre().postNotificationName(
        TimerAdded, timer,
        QVariantMap{{AddedTimerKey, QVariant::fromValue<platform::ManagedObject *>(timer)}});
    QVContextDatabase::enableUndoRegistrationInContext(context);
}

void QVTimersPool::removeTimer(QVTimer *timer)
{
    platform::Context *context = timer ? timer->managedObjectContext() : nullptr;
    QVContextDatabase::disableUndoRegistrationInContext(context);
    if (timer && m_timersPool.contains(timer)) {
        // A timer whose object is gone keeps its intervals as they were.
        if (context) {
            if (QVTimerInterval *last = timer->lastTimerInterval())
                last->setEnd(platform::now());
        }
        m_timersPool.removeAll(timer);
        updateCount();
        if (context)
            context->processPendingChanges();
        centre().postNotificationName(TimerDidEnd, timer);
    }
    if (m_timersPool.isEmpty())
        centre().postNotificationName(BecameEmpty, this);
    QVContextDatabase::enableUndoRegistrationInContext(context);
}

void QVTimersPool::deleteTimer(QVTimer *timer)
{
    removeTimer(timer);
    if (QVStatusMenuController *menu = QVStatusMenuController::existingInstance()) {
        if (timer && menu->mainTimer() == timer)
            menu->setMainTimer(nullptr);
    }
}

bool QVTimersPool::timerIsActive(QVTimer *timer)
{
    return timer && m_timersPool.contains(timer);
}

void QVTimersPool::deleteTimersFromContext(platform::Context *context)
{
    if (!context)
        return;
    const QList<QVTimer *> timers = m_timersPool;
    for (QVTimer *timer : timers) {
        if (m_timersPool.contains(timer) && timer->owningContext() == context)
            deleteTimer(timer);
    }
    reload();
    // A stopped main timer of the document goes with it as well.
    if (QVStatusMenuController *menu = QVStatusMenuController::existingInstance())
        menu->documentWillClose(context);
}

void QVTimersPool::reload()
{
    const QList<QVTimer *> timers = m_timersPool;
    for (QVTimer *timer : timers) {
        if (!m_timersPool.contains(timer))
            continue;
        if (!timer->managedObjectContext()) {
            removeBadTimer(timer);
        } else if (timer->invoice()) {
            removeTimer(timer);
            if (QVStatusMenuController *menu = QVStatusMenuController::existingInstance()) {
                if (menu->mainTimer() == timer)
                    menu->setMainTimer(nullptr);
            }
        }
    }
}

void QVTimersPool::contextWillChange(const void *owner, platform::Context *context)
{
    if (!context)
        return;
    ContextSwap swap;
    const QList<QVTimer *> timers = m_timersPool;
    // Every timer the context owns leaves with it, deleted ones too (they would
    // be left pointing at freed objects); only live ones come back.
    for (QVTimer *timer : timers) {
        if (timer->owningContext() != context)
            continue;
        if (timer->managedObjectContext())
            swap.running.append(timer->objectID().URIRepresentation());
        m_timersPool.removeAll(timer);
    }
    updateCount();
    if (QVStatusMenuController *menu = QVStatusMenuController::existingInstance()) {
        QVTimer *main = menu->mainTimer();
        if (main && main->owningContext() == context) {
            if (main->managedObjectContext())
                swap.mainTimer = main->objectID().URIRepresentation();
            menu->setMainTimer(nullptr);
        }
        menu->documentWillClose(context);
    }
    if (!swap.running.isEmpty() || !swap.mainTimer.isEmpty())
        m_contextSwaps.insert(owner, swap);
}

void QVTimersPool::contextDidChange(const void *owner, platform::Context *context)
{
    if (!context || !m_contextSwaps.contains(owner))
        return;
    const ContextSwap swap = m_contextSwaps.take(owner);
    // Only the same store, or a copy of it, knows these objects.
    const auto find = [context](const QUrl &uri) -> QVTimer * {
        const std::optional<platform::ObjectID> id = context->managedObjectIDForURIRepresentation(uri);
        return id ? dynamic_cast<QVTimer *>(context->existingObjectWithID(*id)) : nullptr;
    };
    for (const QUrl &uri : swap.running) {
        // Its current run goes on: the interval opened at its start is in the
        // store as it was written.
        QVTimer *timer = find(uri);
        if (timer && !timer->invoice() && !m_timersPool.contains(timer))
            m_timersPool.append(timer);
    }
    updateCount();
    if (!swap.mainTimer.isEmpty()) {
        if (QVStatusMenuController *menu = QVStatusMenuController::existingInstance())
            menu->setMainTimer(find(swap.mainTimer));
    }
}

void QVTimersPool::removeBadTimer(QVTimer *timer)
{
    // The object left its context: its intervals are not ours to touch any more.
    m_timersPool.removeAll(timer);
    updateCount();
    if (m_timersPool.isEmpty())
        centre().postNotificationName(BecameEmpty, this);
}

void QVTimersPool::saveTimers()
{
    const platform::Date now = platform::now();
    const QList<QVTimer *> timers = m_timersPool;
    for (QVTimer *timer : timers) {
        platform::Context *context = timer->managedObjectContext();
        if (!context)
            continue;
        QVContextDatabase::disableUndoRegistrationInContext(context);
        if (QVTimerInterval *last = timer->lastTimerInterval())
            last->setEnd(now);
        QVContextDatabase::enableUndoRegistrationInContext(context);
    }
}

void QVTimersPool::updateCount()
{
    std::lock_guard lock(m_stateMutex);
    m_count = int(m_timersPool.size());
}

// ---- State shared with the pool thread ----------------------------------------------------

qint64 QVTimersPool::status() const
{
    std::lock_guard lock(m_stateMutex);
    return m_status;
}

std::optional<platform::Date> QVTimersPool::idleStartDate() const
{
    std::lock_guard lock(m_stateMutex);
    return m_idleStartDate;
}

int QVTimersPool::runningCount() const
{
    std::lock_guard lock(m_stateMutex);
    return m_count;
}

bool QVTimersPool::isIdleDetectionAvailable()
{
    std::lock_guard lock(m_sourceMutex);
    return m_idleTime && m_idleTime->isAvailable();
}

void QVTimersPool::setTickMilliseconds(int milliseconds)
{
    m_tickMilliseconds.store(std::max(1, milliseconds));
}

void QVTimersPool::setIdleTimeSource(std::unique_ptr<platform::IdleTimeSource> source)
{
    std::lock_guard lock(m_sourceMutex);
    m_idleTime = std::move(source);
}

void QVTimersPool::setIdleThresholdReader(ThresholdReader reader)
{
    std::lock_guard lock(m_sourceMutex);
    m_thresholdReader = std::move(reader);
}

void QVTimersPool::setIdleQuestion(IdleQuestion question)
{
    m_idleQuestion = std::move(question);
}

std::optional<double> QVTimersPool::readIdleSeconds()
{
    std::lock_guard lock(m_sourceMutex);
    if (!m_idleTime)
        return std::nullopt;
    try {
        const std::optional<std::uint64_t> milliseconds = m_idleTime->idleMilliseconds();
        if (!milliseconds)
            return std::nullopt;
        // Exactly: "idleTime" is a number of seconds.
        return double(*milliseconds) / 1000.0;
    } catch (...) {
        // A reader that fails counts as a user who is here.
        return std::nullopt;
    }
}

qint64 QVTimersPool::readThreshold()
{
    ThresholdReader reader;
    {
        std::lock_guard lock(m_sourceMutex);
        reader = m_thresholdReader;
    }
    if (!reader)
        return DefaultIdleThreshold;
    try {
        return reader();
    } catch (...) {
        return DefaultIdleThreshold;
    }
}

// ---- The thread ---------------------------------------------------------------------------

bool QVTimersPool::isThreadRunning() const
{
    std::lock_guard lock(m_threadMutex);
    return m_poolThread.joinable() && !m_stopRequested;
}

bool QVTimersPool::stopRequested() const
{
    std::lock_guard lock(m_threadMutex);
    return m_stopRequested;
}

void QVTimersPool::start()
{
    {
        std::lock_guard lock(m_stateMutex);
        m_status = Running;
    }
    std::thread finished;
    {
        std::lock_guard lock(m_threadMutex);
        if (m_poolThread.joinable() && !m_stopRequested)
            return;
        // A thread told to stop may still be on its way out.
        finished = std::move(m_poolThread);
    }
    if (finished.joinable())
        finished.join();
    std::lock_guard lock(m_threadMutex);
    m_stopRequested = false;
    m_poolThread = std::thread([this] { run(); });
}

void QVTimersPool::stop()
{
    std::thread thread;
    {
        std::lock_guard lock(m_threadMutex);
        m_stopRequested = true;
        thread = std::move(m_poolThread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
    std::lock_guard lock(m_stateMutex);
    m_status = Stopped;
    m_idleStartDate.reset();
}

void QVTimersPool::stopTimers()
{
    stop();
    while (!m_timersPool.isEmpty())
        removeTimer(m_timersPool.constLast());
}

void QVTimersPool::run()
{
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds period(m_tickMilliseconds.load());
    Clock::time_point next = Clock::now() + period;
    for (;;) {
        {
            std::unique_lock lock(m_threadMutex);
            if (m_wake.wait_until(lock, next, [this] { return m_stopRequested; }))
                return;
        }
        try {
            handleTimers();
        } catch (...) {
            // Nothing a tick meets may end the thread: the next tick tries again.
        }
        // The rhythm is the thread's; a tick held up by the idle question
        // starts a new one instead of catching up.
        next += period;
        const Clock::time_point now = Clock::now();
        if (next <= now)
            next = now + period;
    }
}

bool QVTimersPool::performOnMainThread(std::function<void(std::function<void()> done)> work)
{
    auto handover = std::make_shared<Handover>();
    std::function<void()> done = [handover] { handover->finish(); };
    if (QThread::currentThread() == m_mainContext->thread()) {
        // On the main thread itself (tests drive the ticks so): at once. An
        // answer that does not come at once is not waited for here.
        work(done);
        return true;
    }
    QMetaObject::invokeMethod(
        m_mainContext.get(),
        [this, work, done] {
            // A pool that has been stopped meanwhile takes no more steps.
            if (stopRequested()) {
                done();
                return;
            }
            work(done);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handover->mutex);
    while (!handover->done) {
        if (stopRequested())
            return false;
        handover->condition.wait_for(lock, WaitSlice);
    }
    return true;
}

void QVTimersPool::handleTimers()
{
    if (stopRequested())
        return;
    const double idle = readIdleSeconds().value_or(0);
    const qint64 threshold = readThreshold();
    bool ask = false;
    {
        std::lock_guard lock(m_stateMutex);
        if (idle > double(threshold) && m_count > 0 && !m_idleStartDate) {
            m_idleStartDate = platform::now();
            m_status = Idle;
        } else if (m_idleStartDate) {
            ask = true;
        }
    }
    if (ask) {
        const double again = readIdleSeconds().value_or(0);
        if (again <= double(readThreshold())) {
            if (!performOnMainThread([this](std::function<void()> done) { showIdleTimeWindow(std::move(done)); }))
                return;
        }
    }
    if (status() == Running) {
        performOnMainThread([this](std::function<void()> done) {
            handleTimersUpdate();
            done();
        });
    }
}

// ---- The step and the idle question (main thread) -----------------------------------------

qint64 QVTimersPool::addSecondsSaturating(qint64 a, qint64 b)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    if (b > 0 && a > largest - b)
        return largest;
    if (b < 0 && a < smallest - b)
        return smallest;
    return a + b;
}

void QVTimersPool::handleTimersUpdate()
{
    // One undo switch and one pass of pending changes per document, in the
    // order the documents' first timers were started.
    QList<platform::Context *> contexts;
    QHash<platform::Context *, QList<QVTimer *>> byContext;
    const QList<QVTimer *> timers = m_timersPool;
    for (QVTimer *timer : timers) {
        platform::Context *context = timer->managedObjectContext();
        if (!context) {
            removeBadTimer(timer);
            continue;
        }
        auto found = byContext.find(context);
        if (found == byContext.end()) {
            contexts.append(context);
            found = byContext.insert(context, {});
        }
        found->append(timer);
    }
    for (platform::Context *context : std::as_const(contexts)) {
        QVContextDatabase::disableUndoRegistrationInContext(context);
        for (QVTimer *timer : std::as_const(byContext[context]))
            timer->setSecondsIntegerValue(addSecondsSaturating(timer->secondsIntegerValue(), SecondsPerTick));
        QVContextDatabase::enableUndoRegistrationInContext(context);
        context->processPendingChanges();
    }
    if (!contexts.isEmpty())
        centre().postNotificationName(DidAddTime, this);
}

QString QVTimersPool::idleMessage(qint64 seconds)
{
    // The key of the opening words ends with a space and the message puts
    // one of its own after them: a table without the words (English) or one
    // that kept the space would show two.
    QString opening = platform::localized(QStringLiteral("You have been idle for "));
    while (opening.endsWith(QLatin1Char(' ')))
        opening.chop(1);
    return QStringLiteral("%1 %2. %3")
        .arg(opening, ZVDate::secondsToReadableString(seconds),
             platform::localized(QStringLiteral("Do you want to add this time?")));
}

QVConfirmWindow *QVTimersPool::idleTimeWindow()
{
    if (!m_idleTimeWindow) {
        m_idleTimeWindow = std::make_unique<QVConfirmWindow>();
        m_idleTimeWindow->setButtonsTitles({{QStringLiteral("option1"), platform::localized(QStringLiteral("Add"))},
                                            {QStringLiteral("option2"), platform::localized(QStringLiteral("Skip"))}});
    }
    return m_idleTimeWindow.get();
}

void QVTimersPool::showIdleTimeWindow(std::function<void()> answered)
{
    const std::optional<platform::Date> idleStart = idleStartDate();
    if (!idleStart) {
        if (answered)
            answered();
        return;
    }
    // The idle start is recorded one threshold after the last input: the
    // message names the whole time since then.
    const qint64 shown =
        addSecondsSaturating(ZVDate::secondsFromDate(idleStart, platform::now()), readThreshold());
    const QString message = idleMessage(shown);

    QPointer<QObject> alive = m_mainContext.get();
    auto once = std::make_shared<bool>(false);
    std::function<void(int)> answer = [this, alive, once, answered](int code) {
        if (*once)
            return;
        *once = true;
        if (alive)
            idleTimeWindowAction(code);
        if (answered)
            answered();
    };
    if (m_idleQuestion) {
        m_idleQuestion(message, answer);
        return;
    }
    QVConfirmWindow *window = idleTimeWindow();
    window->setMessage(message);
    window->clickActions()->clearActions();
    window->clickActions()->addTarget(
        m_mainContext.get(), ZVAction::Selector{QByteArrayLiteral("idleTimeWindowAction:"),
                                                [answer, window](QObject *, QObject *) {
                                                    answer(int(window->confirmWindowCode()));
                                                    return true;
                                                }});
    window->show();
    // A modal run that ended without an answer (the application quits) lets
    // the pool thread go; the question comes again at the next tick.
    answer(0);
}

void QVTimersPool::idleTimeWindowAction(int code)
{
    if (code == 1)
        addIdleTime();
    else if (code == 2)
        skipIdleTime();
}

void QVTimersPool::addIdleTime()
{
    const std::optional<platform::Date> idleStart = idleStartDate();
    if (idleStart) {
        const platform::Date now = platform::now();
        const QList<QVTimer *> timers = m_timersPool;
        for (QVTimer *timer : timers) {
            platform::Context *context = timer->managedObjectContext();
            if (!context)
                continue;
            // A timer started while the user was away gets the time since its start.
            platform::Date from = *idleStart;
            if (QVTimerInterval *last = timer->lastTimerInterval()) {
                if (last->start() && *last->start() > from)
                    from = *last->start();
            }
            const qint64 seconds = std::max<qint64>(0, ZVDate::secondsFromDate(from, now));
            QVContextDatabase::disableUndoRegistrationInContext(context);
            timer->setSecondsIntegerValue(addSecondsSaturating(timer->secondsIntegerValue(), seconds));
            QVContextDatabase::enableUndoRegistrationInContext(context);
        }
        centre().postNotificationName(DidAddTime, this);
    }
    skipIdleTime();
}

void QVTimersPool::skipIdleTime()
{
    std::lock_guard lock(m_stateMutex);
    if (m_status == Idle)
        m_status = Running;
    m_idleStartDate.reset();
}
