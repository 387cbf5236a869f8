/*
 * Tests the pool that counts time for running timers, first step by step and then with its thread.
 * In the first group a test sets a fixed clock and an idle time and calls handleTimers itself, so
 * every moment and sum is exact. A step adds a fixed 20 seconds unless the user is idle; on the
 * user's return the pool asks what to do with the idle time. The second group shortens the tick to
 * 20 milliseconds and waits for the thread, checking that steps and questions arrive on the main
 * thread and that stopping does not hang.
 */
#include "screens/projects/QVTimersPool.h"

#include "TimersTestFixture.h"

#include "kit/ZVDate.h"
#include "platform/services/NullIdleTimeSource.h"
#include "screens/projects/QVStatusMenuController.h"

#include <QThread>
#include <chrono>
#include <future>
#include <limits>

using namespace timerstest;

namespace {

constexpr double T0 = 1'700'000'000;

class QVTimersPoolTest : public TimersTest {
protected:
    void SetUp() override
    {
        TimersTest::SetUp();
        // The pool owns the wrapper while the fixture keeps the source behind it, so a test can
        // change the idle time after the pool was built.
        pool = std::make_unique<QVTimersPool>(std::make_unique<SharedIdle>(&idle));
        pool->setIdleThresholdReader([this] { return threshold.load(); });
        // Keeps the answer function, so that a test can answer later, or answers at once within
        // the call when answerWith is set.
        pool->setIdleQuestion([this](const QString &message, std::function<void(int)> answer) {
            questions.append(message);
            pendingAnswer = answer;
            if (answerWith != 0)
                answer(answerWith);
        });
        // Clears what building the documents left on the undo stacks, so that later checks see
        // just what the pool adds.
        for (const auto &document : documents)
            document->context->undoManager()->removeAllActions();
    }
    void TearDown() override
    {
        // The pool points at timers of the fixture's documents and calls back into this object, so
        // it goes before the base fixture is torn down.
        pool.reset();
        TimersTest::TearDown();
    }

    // One tick at the given moment, driven on the main thread.
    void tickAt(double seconds)
    {
        // The clock moves first, because the step takes the current moment as the idle start or
        // the end of the idle stretch.
        clock.set(platform::Date(T0 + seconds));
        pool->handleTimers();
    }

    platform::ScopedFixedClock clock{platform::Date(T0)};
    // Declared before the pool that reads it: members are destroyed in reverse order, so the
    // source outlives its reader.
    FakeIdleSource idle;
    std::atomic<qint64> threshold{300};
    std::unique_ptr<QVTimersPool> pool;
    QStringList questions;
    std::function<void(int)> pendingAnswer;
    // 0 leaves the question open, 1 adds the idle time and 2 skips it.
    int answerWith = 0;
};

TEST_F(QVTimersPoolTest, StartingTwiceOpensOneIntervalButTellsTheMenuBothTimes)
{
    NotificationLog log;
    QVTimer *t = timer(0);
    context(0)->undoManager()->removeAllActions();
    pool->addTimer(t);
    pool->addTimer(t);
    EXPECT_EQ(t->timerIntervals().size(), 1);
    EXPECT_EQ(log.count("QVTimerDidStartCountingTime"), 1);
    // The second call finds the timer already running and opens nothing, but still posts this
    // notification.
    EXPECT_EQ(log.count("QVTimersPoolTimerAdded"), 2);
    EXPECT_EQ(pool->timersInPool(), QList<QVTimer *>{t});
    EXPECT_EQ(pool->status(), QVTimersPool::Running);
    EXPECT_TRUE(pool->isThreadRunning());
    // The interval opens with its end at its start.
    QVTimerInterval *interval = t->lastTimerInterval();
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->start(), platform::Date(T0));
    EXPECT_EQ(interval->end(), platform::Date(T0));
    EXPECT_FALSE(canUndo(context(0)));
}

TEST_F(QVTimersPoolTest, StoppingATimerThatDoesNotRunOnlySaysThePoolIsEmpty)
{
    NotificationLog log;
    QVTimer *t = timer(0);
    pool->removeTimer(t);
    // Compares the whole log, so an extra notification, such as one for a run that ended, would
    // fail here.
    EXPECT_EQ(log.names, QStringList{QStringLiteral("QVTimersPoolBecomeEmpty")});
    EXPECT_TRUE(t->timerIntervals().isEmpty());
}

TEST_F(QVTimersPoolTest, ARunBetweenTwoTicksKeepsItsExactLengthAndGainsNothing)
{
    QVTimer *t = timer(0);
    t->setSecondsIntegerValue(100);
    tickAt(1);
    pool->addTimer(t);
    // Moves the clock without a step. The run lasts from second 1 to second 8.5, so its interval
    // is 7.5 seconds long while the timer's seconds, which grow by steps, stay at 100.
    clock.set(platform::Date(T0 + 8.5));
    NotificationLog log;
    pool->removeTimer(t);
    tickAt(20);
    EXPECT_EQ(t->secondsIntegerValue(), 100);
    ASSERT_EQ(t->timerIntervals().size(), 1);
    EXPECT_EQ(t->lastTimerInterval()->end(), platform::Date(T0 + 8.5));
    EXPECT_EQ(log.count("QVTimerDidEndCountingTime"), 1);
    EXPECT_EQ(log.count("QVTimersPoolBecomeEmpty"), 1);
}

TEST_F(QVTimersPoolTest, EachTickAddsTwentySecondsOutsideTheUndoStackAndMarksTheDocument)
{
    QVTimer *a = timer(0);
    QVTimer *b = timer(1);
    context(0)->undoManager()->removeAllActions();
    context(1)->undoManager()->removeAllActions();
    pool->addTimer(a);
    pool->addTimer(b);
    const int changesBefore = service(0).changeCount;
    for (int i = 1; i <= 3; ++i)
        tickAt(20.0 * i);
    EXPECT_EQ(a->secondsIntegerValue(), 60);
    EXPECT_EQ(b->secondsIntegerValue(), 60);
    // At least one change mark for each of the three steps; more are allowed.
    EXPECT_GE(service(0).changeCount, changesBefore + 3);
    // Lets queued work run first, so that an undo entry registered late would be caught too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(canUndo(context(0)));
    EXPECT_FALSE(canUndo(context(1)));
    // The ticks never touch the intervals.
    EXPECT_EQ(a->lastTimerInterval()->end(), platform::Date(T0));
}

TEST_F(QVTimersPoolTest, ATickHoldsTheSecondsAtTheLargestNumberInsteadOfOverflowing)
{
    QVTimer *t = timer(0);
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // Five below the largest value, so a plain addition of 20 would overflow, which is undefined
    // for signed numbers. The sum is held at the limit, and the next step leaves it there.
    t->setSecondsIntegerValue(largest - 5);
    pool->addTimer(t);
    tickAt(20);
    EXPECT_EQ(t->secondsIntegerValue(), largest);
    tickAt(40);
    EXPECT_EQ(t->secondsIntegerValue(), largest);
    // The lower limit is held the same way: there is room for 1 below this value and 5 are taken
    // off.
    EXPECT_EQ(QVTimersPool::addSecondsSaturating(std::numeric_limits<qint64>::min() + 1, -5),
              std::numeric_limits<qint64>::min());
}

TEST_F(QVTimersPoolTest, TheIdleThresholdIsSecondsExactly)
{
    // Read as nanoseconds shifted right by 30, 310 seconds would count as 288
    // and the user as present; 310 real seconds are past 300.
    const struct {
        // The threshold is 300 seconds, or 300'000 milliseconds. Exactly that much still counts as
        // present, and one millisecond more is idle.
        std::uint64_t milliseconds;
        qint64 expected;
    } rows[] = {
        {300'000, QVTimersPool::Running},
        {300'001, QVTimersPool::Idle},
        {310'000, QVTimersPool::Idle},
    };
    for (const auto &row : rows) {
        // A new pool for each row, since one that had turned idle would carry that status into the
        // next row.
        auto fresh = std::make_unique<QVTimersPool>(std::make_unique<SharedIdle>(&idle));
        fresh->setIdleThresholdReader([] { return qint64(300); });
        QVTimer *t = timer(0);
        fresh->addTimer(t);
        idle.milliseconds = row.milliseconds;
        fresh->handleTimers();
        EXPECT_EQ(fresh->status(), row.expected) << row.milliseconds;
        fresh->stopTimers();
    }
}

TEST_F(QVTimersPoolTest, AnIdleUserGainsNothingUntilTheQuestionIsAnswered)
{
    QVTimer *t = timer(0);
    pool->addTimer(t);
    tickAt(20);
    EXPECT_EQ(t->secondsIntegerValue(), 20);

    idle.milliseconds = 301'000;
    tickAt(40);
    EXPECT_EQ(pool->status(), QVTimersPool::Idle);
    // The idle start is the moment of the step that noticed it, not the moment of the last input.
    EXPECT_EQ(pool->idleStartDate(), platform::Date(T0 + 40));
    // While the user stays idle, steps neither add seconds nor ask anything.
    tickAt(60);
    tickAt(600);
    EXPECT_EQ(t->secondsIntegerValue(), 20);
    EXPECT_TRUE(questions.isEmpty());

    // Back after 600 seconds of idle stretch: the message counts from the
    // last input, one threshold before the idle start.
    idle.milliseconds = 1'000;
    answerWith = 2;
    // The idle stretch runs from 40 to 640, which is 600 seconds, and the threshold of 300 makes
    // the 900 in the message. The answer comes within the call, so this step goes on to add its
    // own 20 to the 20 from before.
    tickAt(640);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), QVTimersPool::idleMessage(900));
    EXPECT_TRUE(questions.first().contains(ZVDate::secondsToReadableString(900)));
    // Skip: nothing for the stretch, the step of that same tick.
    EXPECT_EQ(t->secondsIntegerValue(), 40);
    EXPECT_EQ(pool->status(), QVTimersPool::Running);
    EXPECT_FALSE(pool->idleStartDate().has_value());
}

TEST_F(QVTimersPoolTest, TheIdleQuestionReadsWithSingleSpaces)
{
    // Parts that are zero are left out together with their space: 45 seconds show no minutes, and
    // 3660 seconds show no seconds.
    const struct {
        qint64 seconds;
        const char *message;
    } cases[] = {
        {99, "You have been idle for 1 minute 39 seconds. Do you want to add this time?"},
        {45, "You have been idle for 45 seconds. Do you want to add this time?"},
        {3660, "You have been idle for 1 hour 1 minute. Do you want to add this time?"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QVTimersPool::idleMessage(c.seconds), QString::fromLatin1(c.message)) << c.seconds;
    }
}

TEST_F(QVTimersPoolTest, AddGivesEachTimerTheIdleTimeSinceItsOwnStart)
{
    QVTimer *early = timer(0);
    QVTimer *late = timer(1);
    pool->addTimer(early);
    idle.milliseconds = 400'000;
    tickAt(20);
    ASSERT_EQ(pool->status(), QVTimersPool::Idle);
    // Started while the user was already away (from another machine's
    // session, say): only its own run counts.
    clock.set(platform::Date(T0 + 500));
    pool->addTimer(late);
    idle.milliseconds = 0;
    answerWith = 1;
    tickAt(620);
    ASSERT_EQ(questions.size(), 1);
    // The idle stretch began at 20 and ended at 620, so the early timer gets 600, and the late
    // one, started at 500, gets 120. Both also get the 20 of the step itself. The threshold that
    // the message includes is not added here, as steps have already counted the time before the
    // idle start.
    EXPECT_EQ(early->secondsIntegerValue(), 600 + 20);
    EXPECT_EQ(late->secondsIntegerValue(), 120 + 20);
}

TEST_F(QVTimersPoolTest, AFailingIdleReaderCountsAsAUserWhoIsHere)
{
    QVTimer *t = timer(0);
    pool->addTimer(t);
    idle.throws = true;
    // A read that throws must neither escape the step nor stop the counting: two steps give 40.
    tickAt(20);
    tickAt(40);
    EXPECT_EQ(pool->status(), QVTimersPool::Running);
    EXPECT_EQ(t->secondsIntegerValue(), 40);
    // A threshold reader that fails falls back to the default.
    pool->setIdleThresholdReader([]() -> qint64 { throw std::runtime_error("no defaults"); });
    idle.throws = false;
    // 299 seconds stay running and 301 turn idle, which pins the default threshold between them.
    idle.milliseconds = 299'000;
    tickAt(60);
    EXPECT_EQ(pool->status(), QVTimersPool::Running);
    idle.milliseconds = 301'000;
    tickAt(80);
    EXPECT_EQ(pool->status(), QVTimersPool::Idle);
}

TEST_F(QVTimersPoolTest, WithoutASourceTheUserIsNeverIdle)
{
    EXPECT_TRUE(pool->isIdleDetectionAvailable());
    // This source reports that it cannot detect idleness, so steps count without asking about it.
    pool->setIdleTimeSource(std::make_unique<platform::NullIdleTimeSource>());
    EXPECT_FALSE(pool->isIdleDetectionAvailable());
    QVTimer *t = timer(0);
    pool->addTimer(t);
    tickAt(20);
    EXPECT_EQ(pool->status(), QVTimersPool::Running);
    EXPECT_EQ(t->secondsIntegerValue(), 20);
}

TEST_F(QVTimersPoolTest, WithNoTimerRunningThePoolNeverBecomesIdle)
{
    QVTimer *t = timer(0);
    pool->addTimer(t);
    pool->removeTimer(t);
    // Far past the threshold of 300 seconds, so the empty pool is the reason the status stays as
    // it is.
    idle.milliseconds = 10'000'000;
    tickAt(20);
    EXPECT_EQ(pool->status(), QVTimersPool::Running);
    EXPECT_FALSE(pool->idleStartDate().has_value());
}

TEST_F(QVTimersPoolTest, ClosingADocumentStopsOnlyItsTimers)
{
    QVTimer *mine = timer(0);
    QVTimer *other = timer(1);
    pool->addTimer(mine);
    pool->addTimer(other);
    // No step has run by now, so the closed timer gets an end at 30 but no seconds. The step at 40
    // then gives the other one 20, the fixed amount, and not the 40 seconds that passed.
    clock.set(platform::Date(T0 + 30));
    pool->deleteTimersFromContext(context(0));
    EXPECT_EQ(pool->timersInPool(), QList<QVTimer *>{other});
    EXPECT_EQ(mine->lastTimerInterval()->end(), platform::Date(T0 + 30));
    tickAt(40);
    EXPECT_EQ(mine->secondsIntegerValue(), 0);
    EXPECT_EQ(other->secondsIntegerValue(), 20);
}

TEST_F(QVTimersPoolTest, ReloadStopsInvoicedTimersAndDropsDeletedOnesQuietly)
{
    QVTimer *invoiced = timer(0);
    QVTimer *deleted = timer(0);
    QVTimer *running = timer(1);
    for (QVTimer *t : {invoiced, deleted, running})
        pool->addTimer(t);
    auto *invoice = dynamic_cast<QVInvoice *>(context(0)->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
    ASSERT_NE(invoice, nullptr);
    // No pool is installed for the entities here: the invoice alone does not
    // tell this pool, as a change merged from elsewhere would not.
    invoiced->setInvoice(invoice);
    context(0)->deleteObject(deleted);
    // Carries the deletion through, after which the timer has no context; the pool still lists it
    // until the reload.
    context(0)->processPendingChanges();
    ASSERT_EQ(deleted->managedObjectContext(), nullptr);

    // Started after the set-up, so that it counts what the reload posts and nothing earlier.
    NotificationLog log;
    pool->reload();
    EXPECT_EQ(pool->timersInPool(), QList<QVTimer *>{running});
    // Only the invoiced timer was stopped; the deleted one just left.
    EXPECT_EQ(log.count("QVTimerDidEndCountingTime"), 1);
    EXPECT_EQ(invoiced->lastTimerInterval()->end(), platform::Date(T0));
}

TEST_F(QVTimersPoolTest, AnInvoicedOrClosedMainTimerStopsBeingTheMainTimer)
{
    QVStatusMenuController::setHostFactory({});
    QVStatusMenuController *menu = QVStatusMenuController::sharedInstance();
    QVTimer *t = timer(0);
    pool->addTimer(t);
    EXPECT_EQ(menu->mainTimer(), t);
    pool->removeTimer(t);
    EXPECT_EQ(menu->mainTimer(), t) << "a stopped main timer keeps its place";
    // Unlike removeTimer, which just ends the run, this also takes the timer out of the status
    // menu.
    pool->deleteTimer(t);
    EXPECT_EQ(menu->mainTimer(), nullptr);

    QVTimer *stopped = timer(1);
    // This timer was not put in the pool, so clearing it shows that closing a context looks at the
    // main timer as well as at the running ones.
    menu->setMainTimer(stopped);
    pool->deleteTimersFromContext(context(1));
    EXPECT_EQ(menu->mainTimer(), nullptr);
}

// ---- The thread ----------------------------------------------------------------------------

class QVTimersPoolThreadTest : public QVTimersPoolTest {
protected:
    void SetUp() override
    {
        QVTimersPoolTest::SetUp();
        // Shortens the wait between steps but not their size: a step still adds 20 seconds.
        pool->setTickMilliseconds(20);
        // Replaces the base fixture's question. This one ignores answerWith and leaves the
        // question open until the test calls pendingAnswer.
        pool->setIdleQuestion([this](const QString &message, std::function<void(int)> answer) {
            questionThreads.append(QThread::currentThread());
            questions.append(message);
            pendingAnswer = answer;
        });
        // Bound to this pool as the sender, so that steps of another pool are not recorded.
        stepObserver = platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("QVTimersPoolDidAddTime"), pool.get(),
            [this](const platform::Notification &) { stepThreads.append(QThread::currentThread()); });
    }
    void TearDown() override
    {
        // Removed while the pool and the thread list it writes to still exist.
        platform::NotificationCenter::defaultCenter().removeObserver(stepObserver);
        QVTimersPoolTest::TearDown();
    }
    QList<QThread *> questionThreads;
    QList<QThread *> stepThreads;
    platform::NotificationCenter::Token stepObserver = 0;
};

TEST_F(QVTimersPoolThreadTest, TheThreadTicksAndTheStepsRunOnTheMainThread)
{
    QVTimer *t = timer(0);
    pool->addTimer(t);
    stepThreads.clear();
    // Three steps of 20, so the thread is seen to go on ticking after its first.
    ASSERT_TRUE(waitFor([&] { return t->secondsIntegerValue() >= 60; }));
    EXPECT_EQ(t->secondsIntegerValue() % 20, 0);
    ASSERT_FALSE(stepThreads.isEmpty());
    for (QThread *thread : std::as_const(stepThreads))
        EXPECT_EQ(thread, qApp->thread());
    pool->stop();
    EXPECT_FALSE(pool->isThreadRunning());
    const qint64 after = t->secondsIntegerValue();
    // Gives a step that was queued before the stop its chance to run, which must then add nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(t->secondsIntegerValue(), after) << "no step after the pool stopped";
}

TEST_F(QVTimersPoolThreadTest, NoTickRunsWhileTheQuestionWaitsForItsAnswer)
{
    QVTimer *t = timer(0);
    // Set before the timer starts, so that the first tick already finds the user away.
    idle.milliseconds = 400'000;
    pool->addTimer(t);
    ASSERT_TRUE(waitFor([&] { return pool->status() == QVTimersPool::Idle; }));
    idle.milliseconds = 0;
    ASSERT_TRUE(waitFor([&] { return questions.size() == 1; }));
    const qint64 seconds = t->secondsIntegerValue();
    // The thread reads the idle time as it ticks, so an unchanged count shows that it is really
    // held and not just adding nothing.
    const int reads = idle.reads.load();
    // Ten periods with the question open: neither another question nor a step.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(t->secondsIntegerValue(), seconds);
    EXPECT_EQ(idle.reads.load(), reads) << "the thread waits for the answer";
    EXPECT_EQ(questionThreads.first(), qApp->thread());

    pendingAnswer(2);
    // The tick that asked may add the first 20 itself; the second 20 needs a new tick, which shows
    // that the thread was released.
    ASSERT_TRUE(waitFor([&] { return t->secondsIntegerValue() >= seconds + 40; }));
    EXPECT_EQ(pool->status(), QVTimersPool::Running);
}

TEST_F(QVTimersPoolThreadTest, QuittingWhileTheQuestionIsOpenDoesNotWaitForTheAnswer)
{
    QVTimer *t = timer(0);
    idle.milliseconds = 400'000;
    pool->addTimer(t);
    ASSERT_TRUE(waitFor([&] { return pool->status() == QVTimersPool::Idle; }));
    idle.milliseconds = 0;
    ASSERT_TRUE(waitFor([&] { return questions.size() == 1; }));
    // The answer can only come from this thread once quitting returned: a
    // stop that waited for it would never return. Stopped from a thread of
    // its own while this one waits, as it would in the call, so that such a
    // stop fails here instead of hanging the run; the answer and the event
    // loop then let it go.
    std::future<void> stopping = std::async(std::launch::async, [this] { pool->stop(); });
    // The limit is generous so that a slow machine does not fail; a stop that returns sooner ends
    // the wait at once.
    const bool returned = stopping.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // The future of std::async waits for its task when destroyed, so a stuck stop has to be
    // released here or the test would hang on leaving.
    if (!returned) {
        pendingAnswer(1);
        while (stopping.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QCoreApplication::processEvents();
    }
    stopping.wait();
    EXPECT_TRUE(returned) << "quitting waited for the answer";
    EXPECT_FALSE(pool->isThreadRunning());
    // An answer that comes after all changes nothing and harms nothing.
    const qint64 seconds = t->secondsIntegerValue();
    // Answers with add, the choice that would change the seconds if the stopped pool still acted
    // on it.
    pendingAnswer(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(pool->status(), QVTimersPool::Stopped);
    EXPECT_EQ(t->secondsIntegerValue(), seconds);
}

TEST_F(QVTimersPoolThreadTest, AFailingIdleReaderKeepsTheThreadAlive)
{
    QVTimer *t = timer(0);
    idle.throws = true;
    pool->addTimer(t);
    ASSERT_TRUE(waitFor([&] { return t->secondsIntegerValue() >= 60; }));
    EXPECT_TRUE(pool->isThreadRunning());
    // The three steps come with at least three reads, so the reader is tried again after a failure
    // instead of being given up.
    EXPECT_GE(idle.reads.load(), 3);
}

TEST_F(QVTimersPoolThreadTest, AStoppedPoolStartsAgainWithTheNextTimer)
{
    QVTimer *t = timer(0);
    pool->addTimer(t);
    // Stopping empties the pool as well, so the next call adds the timer anew and has to start the
    // thread again.
    pool->stopTimers();
    EXPECT_TRUE(pool->timersInPool().isEmpty());
    EXPECT_EQ(pool->status(), QVTimersPool::Stopped);
    pool->addTimer(t);
    EXPECT_TRUE(pool->isThreadRunning());
    // Measured from here, so that seconds counted before the stop cannot satisfy the wait.
    const qint64 seconds = t->secondsIntegerValue();
    ASSERT_TRUE(waitFor([&] { return t->secondsIntegerValue() >= seconds + 20; }));
}

} // namespace
