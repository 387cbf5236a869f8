#include "screens/projects/QVTimersPool.h"

#include "tests/app/QVDocumentTestFixture.h"

#include "model/QVDatabase.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "screens/projects/QVStatusMenuController.h"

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
        pool->stopTimers();
        QVStatusMenuController::sharedInstance()->setMainTimer(nullptr);
        QVDocumentFixture::TearDown();
        pool->setTickMilliseconds(QVTimersPool::DefaultTickMilliseconds);
        QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
    }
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
    EXPECT_EQ(again->secondsIntegerValue(), 2 * QVTimersPool::SecondsPerTick);
    pool->removeTimer(again);
    ASSERT_EQ(again->timerIntervals().size(), 1);
    EXPECT_TRUE(again->lastTimerInterval()->end().has_value());
}

} // namespace
