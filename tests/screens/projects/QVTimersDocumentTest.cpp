/*
 * Runs the shared timers pool against real documents, whose timer objects are replaced when a
 * document is saved under another name or read again. A test makes a named timer, puts it in the
 * pool, calls handleTimersUpdate by hand for a step, and then changes the document. Afterwards it
 * looks the timer up again by name and expects the pool and the status menu to hold the new object
 * and the next step to count on it. The long tick set in the fixture keeps the pool's own thread
 * from adding steps in between.
 */
#include "screens/projects/QVTimersPool.h"

#include "tests/app/QVDocumentTestFixture.h"

#include "model/QVDatabase.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "screens/projects/QVStatusMenuController.h"

#include <QPointer>
#include <functional>

namespace {

// The pool with real document windows: closing one, saving one under another
// name.
class QVTimersDocumentTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVStatusMenuController::setHostFactory({});
        QVDocumentFixture::SetUp();
        pool = QVTimersPool::sharedInstance();
        // Only the test takes steps.
        pool->setTickMilliseconds(24 * 3600 * 1000);
    }
    void TearDown() override
    {
        // The pool and the menu controller are shared and outlive the test, so both let go of the
        // timers before the base fixture tears down. The tick and the host factory are put back
        // for the tests that follow.
        pool->stopTimers();
        QVStatusMenuController::sharedInstance()->setMainTimer(nullptr);
        QVDocumentFixture::TearDown();
        pool->setTickMilliseconds(QVTimersPool::DefaultTickMilliseconds);
        QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
    }
    // Project and timer share the name, which is how timerNamed finds the timer once its object
    // has been replaced.
    static QVTimer *makeTimer(QVDocument *document, const QString &name)
    {
        QVProject *project = document->database()->createProject();
        project->setName(name);
        QVTimer *timer = document->database()->createTimer();
        timer->setName(name);
        timer->setProject(project);
        document->managedObjectContext()->processPendingChanges();
        return timer;
    }
    // Gives the first timer with that name, or null when there is none. Needed after a save under
    // another name or a new reading, when the earlier pointer must not be used.
    static QVTimer *timerNamed(QVDocument *document, const QString &name)
    {
        for (QVTimer *timer : document->database()->getTimers())
            if (timer->name() == name)
                return timer;
        return nullptr;
    }
    QVTimersPool *pool = nullptr;
};

TEST_F(QVTimersDocumentTest, ClosingAWindowStopsItsTimersWhileTheOthersCount)
{
    QVDocument *closing = newDocument();
    QVDocument *staying = newDocument();
    ASSERT_TRUE(closing && staying);
    QVTimer *gone = makeTimer(closing, QStringLiteral("gone"));
    QVTimer *kept = makeTimer(staying, QStringLiteral("kept"));
    pool->addTimer(gone);
    pool->addTimer(kept);
    // The test does not touch the pool here: closing the window alone has to take its timer out.
    closeWindow(closing);
    EXPECT_EQ(pool->timersInPool(), QList<QVTimer *>{kept});
    pool->handleTimersUpdate();
    EXPECT_EQ(kept->secondsIntegerValue(), QVTimersPool::SecondsPerTick);
}

TEST_F(QVTimersDocumentTest, SaveAsKeepsTheTimersCountingInTheCopy)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVTimer *timer = makeTimer(document, QStringLiteral("design"));
    pool->addTimer(timer);
    ASSERT_EQ(QVStatusMenuController::sharedInstance()->mainTimer(), timer);
    pool->handleTimersUpdate();

    saveAs(document, QStringLiteral("copy.qvdb"));
    // The old objects are gone: the pool holds the copy's timer.
    QVTimer *again = timerNamed(document, QStringLiteral("design"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pool->timersInPool(), QList<QVTimer *>{again});
    EXPECT_EQ(QVStatusMenuController::sharedInstance()->mainTimer(), again);
    pool->handleTimersUpdate();
    // One step was taken before the save and one after it, so the copy must have brought the first
    // along.
    EXPECT_EQ(again->secondsIntegerValue(), 2 * QVTimersPool::SecondsPerTick);
    pool->removeTimer(again);
    // Still a single interval: moving to the copy carried the run over instead of splitting it in
    // two.
    ASSERT_EQ(again->timerIntervals().size(), 1);
    EXPECT_TRUE(again->lastTimerInterval()->end().has_value());
}

// A timer the user has running counts on through every change of the
// document's state: the file read again as a whole after another program
// changed its tables, and a revert. Before, the reading stopped it without
// a word, and the time after it was not counted.
TEST_F(QVTimersDocumentTest, ARunningTimerCountsOnThroughAWholeReadingAndARevert)
{
    // Each case makes the document read its file again and returns whether that happened, so a
    // reading that fails is not mistaken for a timer that survived.
    const struct {
        const char *how;
        std::function<bool(const QPointer<QVDocument> &, const QString &)> readAgain;
    } cases[] = {
        {"another program changes the file's tables",
         [](const QPointer<QVDocument> &document, const QString &path) {
             // A count of whole readings, taken before the change so that the wait below can
             // notice the next one.
             const quint64 before = document->readAgainWhole();
             if (!commitToFileElsewhere(path, "CREATE INDEX elsewhere_timers ON TimerInterval(z_opt)"))
                 return false;
             document->setWatchInterval(1);
             // The guarded pointer turns null if the document is destroyed during the wait, which
             // ends the wait and fails the case.
             waitUntil([&] { return !document || document->readAgainWhole() != before; });
             if (document)
                 document->setWatchInterval(0);
             // Exactly one more reading: a second one would fail the case as well.
             return document && document->readAgainWhole() == before + 1;
         }},
        {"the user reverts to the file",
         [](const QPointer<QVDocument> &document, const QString &path) {
             platform::StoreError error;
             const bool reverted = document->revertToContentsOfUrl(QUrl::fromLocalFile(path), &error);
             EXPECT_TRUE(reverted) << error.message().toStdString();
             return reverted;
         }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        QPointer<QVDocument> document = newDocument();
        ASSERT_TRUE(document);
        makeTimer(document, QStringLiteral("design"));
        // Each case gets a file of its own, timers1.qvdb and then timers2.qvdb, so the changed
        // tables of the first do not reach the second.
        const QString path = saveAs(document, QStringLiteral("timers%1.qvdb").arg(++n));
        document->setWatchInterval(0);
        // Looked up after the save, since saving under another name replaces the objects made
        // before it.
        QVTimer *timer = timerNamed(document, QStringLiteral("design"));
        ASSERT_NE(timer, nullptr);
        pool->addTimer(timer);
        pool->handleTimersUpdate();
        platform::StoreError error;
        // Puts the timer's counted step into the file, so that the reading starts from a file that
        // matches the document.
        ASSERT_TRUE(document->saveToUrl(document->fileUrl(), platform::Document::SaveOperation::Save, &error))
            << error.message().toStdString();
        ASSERT_TRUE(waitUntilSettled(document));

        ASSERT_TRUE(c.readAgain(document, path)) << "the file was not read again";
        ASSERT_TRUE(document);
        settle();
        QVTimer *again = timerNamed(document, QStringLiteral("design"));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(pool->timersInPool(), QList<QVTimer *>{again})
            << "timers in the pool after the reading: " << pool->timersInPool().size();
        EXPECT_EQ(QVStatusMenuController::sharedInstance()->mainTimer(), again) << "the menu bar's timer stopped";
        // Taken after the reading, so the check is about the next step being added and not about
        // the total.
        const qint64 counted = again->secondsIntegerValue();
        pool->handleTimersUpdate();
        EXPECT_EQ(again->secondsIntegerValue(), counted + QVTimersPool::SecondsPerTick)
            << "the time after the reading is not counted";
        pool->stopTimers();
        closeWindow(document);
    }
}

} // namespace
