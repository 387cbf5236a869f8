/*
 * Exercises the shared window that creates a timer in a project of any open document, with two
 * documents open throughout. The window gathers the open projects of both, and reload fills its
 * pop-up and selects a project, guided by the one the current document remembers. Creating a timer
 * or pressing escape closes the window and empties the pop-up, so a test must reload before using
 * it again. The window, the status menu controller and the timers pool are shared instances that
 * outlive a test, which is why teardown resets what the test left in them.
 */
#include "screens/projects/QVNewTimerWindow.h"

#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGlobal.h"
#include "controls/QVPopUpButton.h"
#include "controls/QVPopUpWindow.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/MenuItem.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVTimersPool.h"

#include <QPixmap>

namespace {

class QVNewTimerWindowTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        // The empty host factory is set before the base setup opens anything, so the status menu
        // gets no host during the test. Teardown puts the default factory back last, after the
        // base teardown.
        QVStatusMenuController::setHostFactory({});
        QVDocumentFixture::SetUp();
        first = newDocument();
        second = newDocument();
        ASSERT_TRUE(first && second);
        window = QVNewTimerWindow::sharedInstance();
    }
    void TearDown() override
    {
        // The shared controller would otherwise keep pointing at a timer of a document that this
        // test is finished with, so it is cleared before the base teardown.
        QVStatusMenuController::sharedInstance()->setMainTimer(nullptr);
        window->closeWindow();
        QVDocumentFixture::TearDown();
        QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
    }

    // Statuses 1 and 2 are offered by the window and 3 is not. The default therefore makes a
    // project that can be picked.
    static QVProject *makeProject(QVDocument *document, const QString &name, qint64 status = 2)
    {
        QVProject *project = document->database()->createProject();
        project->setName(name);
        project->setStatus(status);
        document->managedObjectContext()->processPendingChanges();
        return project;
    }
    static QString lastProjectID(QVDocument *document)
    {
        return document->preferences()->lastProjectID();
    }
    // Without a project, a text that matches no object's ID is stored, which gives a memory that
    // leads nowhere.
    static void remember(QVDocument *document, QVProject *project)
    {
        document->preferences()->setLastProjectID(project ? project->objectID().URIText() : QStringLiteral("nothing"));
    }
    QStringList offered() const
    {
        QStringList names;
        for (QVProject *project : window->projectsInDocuments())
            names.append(project->name());
        return names;
    }
    void type(const QString &text) { window->nameField()->field()->setStringValue(text); }
    QVDocument *current() const { return QVGlobal::currentDocument(); }
    // Which of the two documents is current is not assumed. Without a current one this returns the
    // first, so tests that depend on the pair check current() beforehand.
    QVDocument *other() const { return current() == first ? second : first; }

    QVDocument *first = nullptr;
    QVDocument *second = nullptr;
    QVNewTimerWindow *window = nullptr;
};

// Garden and Roof have status 3 and drop out. The other three are merged over both documents and
// sorted by name, not grouped by document.
TEST_F(QVNewTimerWindowTest, OffersTheOpenProjectsOfEveryDocumentByName)
{
    makeProject(first, QStringLiteral("Kitchen"));
    makeProject(second, QStringLiteral("Attic"));
    makeProject(first, QStringLiteral("Garden"), 3);
    makeProject(second, QStringLiteral("Cellar"), 1);
    makeProject(second, QStringLiteral("Roof"), 3);
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("Attic"), QStringLiteral("Cellar"), QStringLiteral("Kitchen")}));
    ASSERT_TRUE(window->reload());
    EXPECT_EQ(window->projectNameField()->numberOfItems(), 3);
}

TEST_F(QVNewTimerWindowTest, WithoutAnOpenProjectTheWindowDoesNotAppear)
{
    makeProject(first, QStringLiteral("Closed"), 3);
    EXPECT_FALSE(window->reload());
    EXPECT_FALSE(window->popUpWindow()->isVisible());
    // Showing the window directly must respect the empty list as well, not just reload.
    window->show();
    EXPECT_FALSE(window->popUpWindow()->isVisible());
}

TEST_F(QVNewTimerWindowTest, TheCurrentDocumentsRememberedProjectIsSelected)
{
    ASSERT_NE(current(), nullptr);
    QVProject *a = makeProject(current(), QStringLiteral("A"));
    QVProject *b = makeProject(current(), QStringLiteral("B"));
    makeProject(other(), QStringLiteral("C"));
    remember(current(), b);
    ASSERT_TRUE(window->reload());
    EXPECT_EQ(window->selectedProject(), b);

    // A remembered project that has been closed: the first one is selected
    // and the document keeps its memory.
    b->setStatus(3);
    // Read after the project is closed, so the comparison below proves that reload falls back to A
    // without overwriting the memory of B. That way B is still remembered.
    const QString remembered = lastProjectID(current());
    ASSERT_TRUE(window->reload());
    EXPECT_EQ(window->selectedProject(), a);
    EXPECT_EQ(lastProjectID(current()), remembered);

    // A memory that names nothing is replaced by the first project by name.
    remember(current(), nullptr);
    ASSERT_TRUE(window->reload());
    EXPECT_EQ(lastProjectID(current()), a->objectID().URIText());
}

TEST_F(QVNewTimerWindowTest, PickingAProjectRemembersItInItsOwnDocument)
{
    ASSERT_NE(current(), nullptr);
    QVProject *mine = makeProject(current(), QStringLiteral("Mine"));
    QVProject *theirs = makeProject(other(), QStringLiteral("Theirs"));
    remember(current(), mine);
    remember(other(), nullptr);
    ASSERT_TRUE(window->reload());
    // The pop-up is sorted by name, so Mine has index 0 and Theirs index 1.
    window->projectNameField()->selectItemAtIndex(1);
    ASSERT_EQ(window->selectedProject(), theirs);
    // The choice is written to the document that owns the picked project, so the current document
    // still remembers Mine.
    window->setDefaultProject();
    EXPECT_EQ(lastProjectID(other()), theirs->objectID().URIText());
    EXPECT_EQ(lastProjectID(current()), mine->objectID().URIText());
}

TEST_F(QVNewTimerWindowTest, CreateMakesAStoppedMainTimerAsOneUndoableStep)
{
    QVProject *project = makeProject(first, QStringLiteral("Site"));
    // Either document may be the current one, so both are given the same project to remember.
    remember(first, project);
    remember(second, project);
    // The project's own creation is removed from the stack, so the step examined below is the
    // timer's.
    first->undoManager()->removeAllActions();
    ASSERT_TRUE(window->reload());
    ASSERT_EQ(window->selectedProject(), project);

    // The window is shared: count this test's beeps only.
    const int beepsBefore = window->beepCount();
    // An empty description is refused with a beep and no timer, and the window stays usable, so
    // the next attempt needs no reload.
    type(QString());
    window->createTimer();
    EXPECT_EQ(window->beepCount(), beepsBefore + 1);
    EXPECT_TRUE(project->activeProjectTimers().isEmpty());

    // Spaces alone are a description.
    type(QStringLiteral("   "));
    window->createTimer();
    EXPECT_EQ(window->beepCount(), beepsBefore + 1);
    const QList<QVTimer *> timers = project->activeProjectTimers();
    ASSERT_EQ(timers.size(), 1);
    QVTimer *timer = timers.first();
    EXPECT_EQ(timer->name(), QStringLiteral("   "));
    // The new timer becomes the main one, but it is not running and has no time on it.
    EXPECT_EQ(QVStatusMenuController::sharedInstance()->mainTimer(), timer);
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(timer));
    EXPECT_EQ(timer->secondsIntegerValue(), 0);
    EXPECT_EQ(window->projectNameField()->numberOfItems(), 0) << "the window closed";

    ASSERT_TRUE(first->undoManager()->canUndo());
    EXPECT_EQ(first->undoManager()->undoActionName(), QStringLiteral("Create Timer"));
    // A single undo must take the timer away again completely.
    first->undoManager()->undo();
    first->managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(project->activeProjectTimers().isEmpty());
}

TEST_F(QVNewTimerWindowTest, EscapeClosesAndReturnCreates)
{
    QVProject *project = makeProject(first, QStringLiteral("Site"));
    ASSERT_TRUE(window->reload());
    ZVTextField *field = window->nameField()->field();
    type(QStringLiteral("Typing"));
    // Escape throws the typed description away and closes the window, which shows in the emptied
    // pop-up.
    field->escPressedActions()->inform(field);
    EXPECT_TRUE(project->activeProjectTimers().isEmpty());
    EXPECT_EQ(window->projectNameField()->numberOfItems(), 0);

    ASSERT_TRUE(window->reload());
    type(QStringLiteral("Typing"));
    // Return in the name field creates the timer just as createTimer does.
    field->enterPressedActions()->inform(field);
    ASSERT_EQ(project->activeProjectTimers().size(), 1);
}

TEST_F(QVNewTimerWindowTest, RendersThePanel)
{
    makeProject(first, QStringLiteral("Web site"));
    ASSERT_TRUE(window->reload());
    type(QStringLiteral("Design review"));
    QVPopUpWindow *panel = window->popUpWindow();
    panel->moveToCenter();
    panel->orderFront();
    // Lets the panel handle its pending events before it is grabbed.
    QCoreApplication::processEvents();
    const QImage picture = panel->grab().toImage();
    // The grabbed picture is measured in device pixels, so the panel's width of 254 is scaled: at
    // a ratio of 2 it is 508.
    EXPECT_EQ(picture.width(), 254 * picture.devicePixelRatio());
    picture.save(QStringLiteral("/tmp/timers-new-timer-window.png"));
    panel->orderOut();
}

} // namespace
