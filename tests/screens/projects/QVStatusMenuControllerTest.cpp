/*
 * Checks the timer menu at two levels: the rows the shared controller works out from the open
 * documents, and the in-application item that turns those rows into views. The tests put projects
 * and timers into numbered documents, start timers through the shared pool, have the menu built by
 * reloadStatusMenu() or menuWillOpen() and then read the rows or views back. Controller and pool
 * belong to the process, so each test must set them up and leave them without timers, main timer
 * or contexts. The clock stands still, which makes the ages of timers, and with them the order of
 * the rows, exact.
 */
#include "screens/projects/QVStatusMenuController.h"

#include "TimersTestFixture.h"

#include "screens/projects/QVInAppStatusItemHost.h"
#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVSMProjectView.h"
#include "screens/projects/QVSMTimerView.h"
#include "screens/projects/QVStatusItemHost.h"
#include "screens/projects/QVStatusMenuView.h"
#include "screens/projects/QVTimersPool.h"

#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "kit/ZVActionList.h"

#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QPixmap>

using namespace timerstest;
using Row = QVStatusMenuController::Row;

namespace {

// The moment at which the fixed clock stands, in seconds; the tests count the ages of their timers
// back from it.
constexpr double T0 = 1'700'000'000;

// Sets up the shared controller for one test and clears it again. An empty host factory is enough
// here, as these tests look at rows, texts and the main timer and not at drawn views.
class QVStatusMenuControllerTest : public TimersTest {
protected:
    void SetUp() override
    {
        TimersTest::SetUp();
        QVStatusMenuController::setHostFactory({});
        menu = QVStatusMenuController::sharedInstance();
        // The item is the process's: a document of an earlier test, closed
        // without its window, leaves it shown.
        menu->hideStatusMenu(nullptr);
        // The lambda reads the fixture's documents each time it is called, so a document added
        // later in a test is seen too. It captures the fixture, so TearDown() must replace it
        // before the fixture goes.
        menu->setContextsProvider([this] {
            QList<platform::Context *> contexts;
            for (const auto &document : documents)
                contexts.append(document->context.get());
            return contexts;
        });
        // Room for three timers; the tests below rely on this number for which stopped timers are
        // listed and which fall off.
        menu->setRecentTimerCount(3);
    }
    // Undoes the set-up while the fixture's documents are still there, and leaves the base class
    // to the end. The main timer is cleared by hand because neither stopping it nor hiding the
    // menu makes the controller forget it.
    void TearDown() override
    {
        QVTimersPool::sharedInstance()->stopTimers();
        menu->hideStatusMenu(nullptr);
        menu->setMainTimer(nullptr);
        menu->setContextsProvider({});
        QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
        TimersTest::TearDown();
    }

    // A timer last changed `age` seconds before T0.
    QVTimer *timerAged(int doc, QVProject *owner, const QString &name, double age)
    {
        QVTimer *t = timer(doc, owner, name);
        // Set after the timer is made, so this date is the one the menu sorts by. A smaller age is
        // more recent: 100 comes before 400.
        t->setUpdateDate(platform::Date(T0 - age));
        return t;
    }
    // Keeps the order of the rows, so comparing the result with a list checks the order as well as
    // the choice.
    static QList<QVTimer *> timersOf(const QList<Row> &rows)
    {
        QList<QVTimer *> timers;
        for (const Row &row : rows)
            if (row.kind == Row::Timer)
                timers.append(row.timer);
        return timers;
    }
    static QList<QVProject *> projectsOf(const QList<Row> &rows)
    {
        QList<QVProject *> projects;
        for (const Row &row : rows)
            if (row.kind == Row::Project)
                projects.append(row.project);
        return projects;
    }
    // Being in the pool is what makes a timer run; removeTimer() stops it again.
    void start(QVTimer *t) { QVTimersPool::sharedInstance()->addTimer(t); }

    // As a member the clock is fixed before SetUp() begins and released after TearDown() has
    // ended, so a whole test sees the one time.
    platform::ScopedFixedClock clock{platform::Date(T0)};
    QVStatusMenuController *menu = nullptr;
};

TEST_F(QVStatusMenuControllerTest, WithoutAnOpenProjectOnlyTheGreyedRowsShow)
{
    // Projects that are all closed, and a timer running in one of them.
    QVProject *closed = project(0, QStringLiteral("Done"), 3);
    start(timer(0, closed));
    menu->reloadStatusMenu();
    ASSERT_EQ(menu->rows().size(), 2);
    EXPECT_EQ(menu->rows().at(0).kind, Row::NewTimer);
    EXPECT_FALSE(menu->rows().at(0).enabled);
    EXPECT_EQ(menu->rows().at(1).kind, Row::AddProjectFirst);
    EXPECT_FALSE(menu->rows().at(1).enabled);
    EXPECT_FALSE(menu->hasProjects());
}

TEST_F(QVStatusMenuControllerTest, StoppedTimersOfClosedProjectsFillTheRecentRows)
{
    // The open project enables New Timer, but having no timers it gets no row of its own. The
    // timers' project is closed, which keeps it out of the project rows though not its timers out
    // of the recent ones.
    project(0, QStringLiteral("Open, no timers"));
    QVProject *closed = project(1, QStringLiteral("Closed"), 3);
    QVTimer *oldest = timerAged(1, closed, QStringLiteral("a"), 400);
    QVTimer *third = timerAged(1, closed, QStringLiteral("b"), 300);
    QVTimer *second = timerAged(1, closed, QStringLiteral("c"), 200);
    QVTimer *newest = timerAged(1, closed, QStringLiteral("d"), 100);
    menu->reloadStatusMenu();
    EXPECT_TRUE(menu->hasProjects());
    EXPECT_TRUE(menu->rows().first().enabled);
    // Ages 100, 200 and 300 fill the three places, most recent first; the timer of age 400 is left
    // out.
    EXPECT_EQ(timersOf(menu->rows()), (QList<QVTimer *>{newest, second, third}));
    EXPECT_TRUE(projectsOf(menu->rows()).isEmpty());
    EXPECT_FALSE(timersOf(menu->rows()).contains(oldest));
    EXPECT_TRUE(menu->rows().last().last);
}

TEST_F(QVStatusMenuControllerTest, FiveRunningTimersAreAllListedTheMainTimerFirst)
{
    QVProject *p = project(0, QStringLiteral("P"));
    QList<QVTimer *> running;
    // Timer i is dated 10 * (i + 1) seconds back, so running[0] is the most recent and running[4],
    // at 50 seconds, the least.
    for (int i = 0; i < 5; ++i) {
        QVTimer *t = timer(i % 2, p, QStringLiteral("run %1").arg(i));
        start(t);
        // The date is set after the start, so the order rests on this value whatever starting does
        // to the date.
        t->setUpdateDate(platform::Date(T0 - 10 * (i + 1)));
        running.append(t);
    }
    // More recent than each of the running ones, yet not expected in the menu: the running timers
    // have filled the three places and more.
    timerAged(0, p, QStringLiteral("stopped"), 1);
    menu->setMainTimer(running.at(2));
    menu->reloadStatusMenu();
    // The limit of three does not cut running timers. The main timer moves to the front and the
    // others keep their order by date.
    EXPECT_EQ(timersOf(menu->rows()),
              (QList<QVTimer *>{running[2], running[0], running[1], running[3], running[4]}));
}

TEST_F(QVStatusMenuControllerTest, AStoppedMainTimerTakesThePlaceOfTheLeastRecentRunningOne)
{
    QVProject *p = project(0, QStringLiteral("P"));
    // Stopped and far older than the rest, so by its date alone it would come last.
    QVTimer *main = timerAged(0, p, QStringLiteral("main"), 5000);
    QList<QVTimer *> running;
    for (int i = 0; i < 4; ++i) {
        QVTimer *t = timer(i % 2, p, QStringLiteral("run %1").arg(i));
        start(t);
        t->setUpdateDate(platform::Date(T0 - 10 * (i + 1)));
        running.append(t);
    }
    menu->setMainTimer(main);
    menu->reloadStatusMenu();
    // Four rows for four running timers: the main timer takes one of the places, and running[3],
    // dated 40 seconds back, gives way to it.
    EXPECT_EQ(timersOf(menu->rows()), (QList<QVTimer *>{main, running[0], running[1], running[2]}));
}

TEST_F(QVStatusMenuControllerTest, StoppedTimersOfAllDocumentsFillUpToThree)
{
    QVProject *p = project(0, QStringLiteral("P"));
    QVProject *q = project(1, QStringLiteral("Q"));
    QVTimer *runs = timer(0, p, QStringLiteral("runs"));
    start(runs);
    QVTimer *a0 = timerAged(0, p, QStringLiteral("a0"), 100);
    timerAged(0, p, QStringLiteral("a1"), 300);
    timerAged(0, p, QStringLiteral("a2"), 500);
    QVTimer *b0 = timerAged(1, q, QStringLiteral("b0"), 200);
    timerAged(1, q, QStringLiteral("b1"), 400);
    menu->reloadStatusMenu();
    // The running timer takes one of three places, leaving two. Over both documents the stopped
    // ages are 100, 200, 300, 400 and 500, so a0 and b0 get in; taking them document by document
    // would have given a0 and a1.
    EXPECT_EQ(timersOf(menu->rows()), (QList<QVTimer *>{runs, a0, b0}));
}

TEST_F(QVStatusMenuControllerTest, ProjectRowsAreOpenProjectsWithTimersByNameWithoutCase)
{
    QVProject *beta = project(0, QStringLiteral("beta"));
    QVProject *alpha = project(1, QStringLiteral("Alpha"));
    QVProject *gamma = project(0, QStringLiteral("Gamma"));
    // An open project without timers and a closed one with a timer: neither may get a row.
    project(1, QStringLiteral("Empty"));
    QVProject *closed = project(1, QStringLiteral("Closed"), 3);
    // Each timer is made in the document its project belongs to: the second one for Alpha and
    // Closed, the first for the others.
    for (QVProject *owner : {beta, alpha, gamma, closed})
        timer(owner == alpha || owner == closed ? 1 : 0, owner);
    menu->reloadStatusMenu();
    // Without regard to case beta comes before Gamma; by character code the capital G would come
    // first.
    EXPECT_EQ(projectsOf(menu->rows()), (QList<QVProject *>{alpha, beta, gamma}));
    EXPECT_EQ(menu->rows().last().kind, Row::Project);
    // The flag marks the bottom row alone, so the row before it must not carry it.
    EXPECT_TRUE(menu->rows().last().last);
    EXPECT_FALSE(menu->rows().at(menu->rows().size() - 2).last);
}

TEST_F(QVStatusMenuControllerTest, BuildingTheMenuDeletesUnassignedTimersAndAStaleMainTimer)
{
    project(0, QStringLiteral("P"));
    // A timer without a project. It is made the main timer too, so that one rebuild has to remove
    // it from both places.
    QVTimer *loose = timer(0);
    menu->setMainTimer(loose);
    ASSERT_EQ(menu->mainTimer(), loose);
    menu->reloadStatusMenu();
    // A deleted object has no context any more, which is how the deletion shows.
    EXPECT_EQ(loose->managedObjectContext(), nullptr);
    EXPECT_EQ(menu->mainTimer(), nullptr);
    EXPECT_TRUE(timersOf(menu->rows()).isEmpty());
}

TEST_F(QVStatusMenuControllerTest, TheMainTimerFollowsThePoolAndOutlivesTheItem)
{
    QVProject *p = project(0, QStringLiteral("P"));
    QVTimer *first = timer(0, p);
    QVTimer *second = timer(1, project(1, QStringLiteral("Q")));
    // The menu is shown before the first start, and from then on the main timer is expected to
    // change with the pool without a reload.
    menu->showStatusMenu(nullptr);
    EXPECT_TRUE(menu->isStatusMenuShown());
    start(first);
    EXPECT_EQ(menu->mainTimer(), first);
    start(second);
    EXPECT_EQ(menu->mainTimer(), second);
    start(first);
    EXPECT_EQ(menu->mainTimer(), first) << "starting a running timer again makes it the main timer";
    // The timer that is still running does not take over when the main timer stops, and the
    // emptied pool does not clear it.
    QVTimersPool::sharedInstance()->removeTimer(first);
    QVTimersPool::sharedInstance()->removeTimer(second);
    EXPECT_EQ(menu->mainTimer(), first) << "stopping keeps it, the pool becoming empty too";

    menu->hideStatusMenu(nullptr);
    EXPECT_FALSE(menu->isStatusMenuShown());
    menu->showStatusMenu(nullptr);
    EXPECT_EQ(menu->mainTimer(), first);

    // The main timer is stopped at this point, so the first toggle starts it and the second stops
    // it. The tool tip uses the form of the time with a leading zero.
    menu->toggleMainTimer();
    EXPECT_TRUE(QVTimersPool::sharedInstance()->timerIsActive(first));
    EXPECT_EQ(menu->toolTip(), QStringLiteral("Work \u2013 00:00"));
    menu->toggleMainTimer();
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(first));
}

// A timer deleted after the menu was filled has no managed context any more,
// but its document closing must still take it out of the menu, the pool and
// the main timer: they would be left holding a freed object.
TEST_F(QVStatusMenuControllerTest, ClosingADocumentForgetsItsDeletedTimers)
{
    QVProject *p = project(0, QStringLiteral("P"));
    QVTimer *running = timer(0, p, QStringLiteral("running"));
    QVTimer *main = timer(0, p, QStringLiteral("main"));
    // Belongs to the second document and runs as well, to show that closing the first one touches
    // nothing else.
    QVTimer *other = timer(1, project(1, QStringLiteral("Q")), QStringLiteral("other"));
    start(running);
    start(other);
    menu->setMainTimer(main);
    menu->reloadStatusMenu();
    ASSERT_TRUE(timersOf(menu->rows()).contains(running));
    // One deleted timer is running and listed, the other is the stopped main timer, so the pool,
    // the rows and the main timer each have something to forget. processPendingChanges() completes
    // the deletion, after which the timers can no longer be matched by their managed context.
    context(0)->deleteObject(running);
    context(0)->deleteObject(main);
    context(0)->processPendingChanges();
    ASSERT_EQ(running->managedObjectContext(), nullptr);

    // Announces the change of the first document's context. The rows must lose the timer from this
    // call alone, as the menu is not reloaded before they are read.
    QVTimersPool::sharedInstance()->contextWillChange(this, context(0));
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(running));
    EXPECT_TRUE(QVTimersPool::sharedInstance()->timerIsActive(other));
    EXPECT_EQ(menu->mainTimer(), nullptr);
    EXPECT_FALSE(timersOf(menu->rows()).contains(running));
    EXPECT_TRUE(timersOf(menu->rows()).contains(other));
    // The second half of the announcement must not put the timer back into the pool.
    QVTimersPool::sharedInstance()->contextDidChange(this, context(0));
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(running));
}

TEST_F(QVStatusMenuControllerTest, TextsOfTheRows)
{
    QVProject *p = project(0, QStringLiteral("Site"));
    QVTimer *named = timer(0, p, QStringLiteral("Design"));
    QVTimer *coded = timer(0, p, QString());
    coded->setSku(QStringLiteral("D-1"));
    QVTimer *bare = timer(0, nullptr, QString());
    // The description falls back step by step: the name, then the sku if the name is empty, then a
    // fixed text.
    EXPECT_EQ(QVStatusMenuController::timerDescription(named), QStringLiteral("Design"));
    EXPECT_EQ(QVStatusMenuController::timerDescription(coded), QStringLiteral("D-1"));
    EXPECT_EQ(QVStatusMenuController::timerDescription(bare), QStringLiteral("(No Description)"));
    EXPECT_EQ(QVStatusMenuController::projectText(p), QStringLiteral("Site"));
    EXPECT_EQ(QVStatusMenuController::projectText(nullptr), QStringLiteral("(No Name)"));
    const struct {
        qint64 seconds;
        const char *plain;
        const char *leading;
    } times[] = {{0, "0:00", "00:00"}, {59, "0:00", "00:00"}, {3599, "0:59", "00:59"},
                 {5400, "1:30", "01:30"}, {360000, "100:00", "100:00"}};
    // Seconds are cut off, not rounded: 59 gives no minute and 3599 gives 59 minutes. Hours run on
    // past a day, so 360000 / 3600 is shown as 100, and the leading zero is added just where the
    // hour has one digit.
    for (const auto &row : times) {
        EXPECT_EQ(QVStatusMenuController::timeText(row.seconds, false), QString::fromLatin1(row.plain));
        EXPECT_EQ(QVStatusMenuController::timeText(row.seconds, true), QString::fromLatin1(row.leading));
    }
}

// ---- The in-application item, offscreen ---------------------------------------------------

class QVInAppStatusItemTest : public QVStatusMenuControllerTest {
protected:
    // The base set-up installs an empty factory, so the one for the in-application host has to be
    // set after it. The base tear-down puts the default one back.
    void SetUp() override
    {
        QVStatusMenuControllerTest::SetUp();
        QVStatusMenuController::setHostFactory([](QVStatusMenuController *controller) {
            return std::make_unique<QVInAppStatusItemHost>(controller, false);
        });
    }
    // Gives null while there is no item or one of another kind, so the tests assert on it after
    // showing the menu.
    QVInAppStatusItemHost *host() const { return dynamic_cast<QVInAppStatusItemHost *>(menu->statusItem()); }
    static QImage render(QWidget *widget)
    {
        // A widget that has not been shown may not have its style yet; polishing it first gives
        // the grabbed picture its final look.
        widget->ensurePolished();
        return widget->grab().toImage();
    }
    // Three times as large, to be looked at.
    static void save(QWidget *widget, const char *name)
    {
        const QImage picture = render(widget);
        picture.scaled(picture.size() * 3).save(QStringLiteral("/tmp/%1.png").arg(QLatin1String(name)));
    }
};

TEST_F(QVInAppStatusItemTest, TheMenuIsMadeOfTheDrawnRows)
{
    QVProject *site = project(0, QStringLiteral("Web site"));
    QVProject *book = project(1, QStringLiteral("Book"));
    QVTimer *design = timer(0, site, QStringLiteral("Design"));
    design->setSecondsIntegerValue(5400);
    timer(1, book, QStringLiteral("Chapter one"));
    // Saved, as open documents soon are: the store then reports the
    // timers' changes.
    ASSERT_TRUE(context(0)->save());
    ASSERT_TRUE(context(1)->save());
    menu->showStatusMenu(nullptr);
    ASSERT_NE(host(), nullptr);
    start(design);
    // 5400 + 600 = 6000 seconds, which is 1 hour 40 minutes: "01:40" in the status view and "1:40"
    // in the menu row.
    design->setSecondsIntegerValue(5400 + 600);
    // Delivers the pending change now, so the view can be read without waiting for the event loop.
    context(0)->processPendingChanges();

    QVStatusMenuView *view = host()->statusMenuView();
    EXPECT_EQ(view->timer(), design);
    EXPECT_EQ(view->timeText(), QStringLiteral("01:40"));

    // Opening is what fills the host's menu from the rows; menuDidClose() at the end completes the
    // pair.
    menu->menuWillOpen();
    platform::Menu *statusMenu = host()->statusMenu();
    // New Timer, two timers and two projects. The running Design comes before the stopped timer,
    // so it is at index 1, and the projects follow at 3 and 4 by name, Book before Web site.
    ASSERT_EQ(statusMenu->numberOfItems(), 1 + 2 + 2);
    auto *newTimer = qobject_cast<QVSMItemView *>(statusMenu->itemAtIndex(0)->view());
    ASSERT_NE(newTimer, nullptr);
    EXPECT_FALSE(newTimer->disabled());
    EXPECT_EQ(newTimer->text(), QStringLiteral("New Timer"));
    auto *row = qobject_cast<QVSMTimerView *>(statusMenu->itemAtIndex(1)->view());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->timer(), design);
    EXPECT_EQ(row->nameText(), QStringLiteral("Design"));
    EXPECT_EQ(row->timeText(), QStringLiteral("1:40"));
    EXPECT_TRUE(row->controlState());
    EXPECT_EQ(row->frame().height(), 44);
    auto *firstProject = qobject_cast<QVSMProjectView *>(statusMenu->itemAtIndex(3)->view());
    auto *lastProject = qobject_cast<QVSMProjectView *>(statusMenu->itemAtIndex(4)->view());
    ASSERT_TRUE(firstProject && lastProject);
    EXPECT_EQ(firstProject->project(), book);
    // The last row is 4 points lower than the project row above it, which has another row
    // following.
    EXPECT_EQ(firstProject->frame().height(), 26);
    EXPECT_EQ(lastProject->frame().height(), 22);

    // The row follows its timer: a tick's seconds and a stop from elsewhere.
    design->setSecondsIntegerValue(7200);
    context(0)->processPendingChanges();
    EXPECT_EQ(row->timeText(), QStringLiteral("2:00"));
    // Stopped through the pool and not through the row, which must notice it by itself.
    QVTimersPool::sharedInstance()->removeTimer(design);
    EXPECT_FALSE(row->controlState());
    // The control starts it again and it becomes the main timer at once.
    row->clickAt(row->controlFrame().center());
    EXPECT_TRUE(QVTimersPool::sharedInstance()->timerIsActive(design));
    EXPECT_EQ(menu->mainTimer(), design);

    // The submenu of a project lists its timers, the first without a divider.
    firstProject->menuWillOpen();
    ASSERT_EQ(firstProject->menu()->numberOfItems(), 1);
    auto *inSubmenu = qobject_cast<QVSMTimerView *>(firstProject->menu()->itemAtIndex(0)->view());
    ASSERT_NE(inSubmenu, nullptr);
    EXPECT_TRUE(inSubmenu->isFirst());

    host()->window()->orderFront();
    // Lets the window handle its pending events before the pictures are taken.
    QCoreApplication::processEvents();
    const QImage picture = render(row);
    // The picture is measured in device pixels, so it equals the row's height of 44 at a scale
    // factor of 1.
    EXPECT_EQ(picture.height(), 44);
    save(row, "timers-menu-row");
    save(view, "timers-status-view");
    save(newTimer, "timers-menu-newtimer");
    save(lastProject, "timers-menu-project");
    // The window of its own with the open menu under it, as the user sees them.
    const QImage windowPicture = render(host()->window());
    QList<QImage> rows;
    // The height of the whole picture: the window, a gap of 4 and then the rows, added up as they
    // are rendered.
    int height = windowPicture.height() + 4;
    for (int i = 0; i < statusMenu->numberOfItems(); ++i) {
        rows.append(render(statusMenu->itemAtIndex(i)->view()));
        height += rows.constLast().height();
    }
    // 260 is the width of the picture; the window is drawn flush with its right side at x = 260 -
    // its width. A new QImage has undefined contents, hence the fill before painting.
    QImage whole(260, height, QImage::Format_ARGB32_Premultiplied);
    whole.fill(QColor(240, 240, 240));
    QPainter painter(&whole);
    painter.drawImage(260 - windowPicture.width(), 0, windowPicture);
    int y = windowPicture.height() + 4;
    for (const QImage &picture : std::as_const(rows)) {
        painter.drawImage(0, y, picture);
        y += picture.height();
    }
    // The painter has to let go of the image before it is scaled and saved.
    painter.end();
    whole.scaled(whole.size() * 2).save(QStringLiteral("/tmp/timers-in-app-window.png"));
    firstProject->menuDidClose();
    menu->menuDidClose();
}

// The menu opened at the right end of the screen: a project's submenu opens
// to the left of its row, whole on the screen, and covers none of the row
// the pointer is on.
TEST_F(QVInAppStatusItemTest, AProjectsSubmenuAtTheScreensRightEdgeOpensToTheLeft)
{
    QVProject *site = project(0, QStringLiteral("Web site"));
    timer(0, site, QStringLiteral("Design"));
    // The long description makes the submenu wide, so it cannot fit between its row and the edge
    // of the screen.
    timer(0, site, QStringLiteral("A timer with a rather long description"));
    ASSERT_TRUE(context(0)->save());
    menu->showStatusMenu(nullptr);
    ASSERT_NE(host(), nullptr);
    host()->popUpMenu();
    QMenu *shown = host()->statusMenu()->qMenu();
    // A popup becomes visible through the event loop, which qWaitFor() keeps running for up to 3
    // seconds.
    ASSERT_TRUE(shown && QTest::qWaitFor([shown] { return shown->isVisible(); }, 3000));
    QScreen *screen = shown->screen() ? shown->screen() : QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // The condition the test rests on: farther from the edge the submenu could open to the right
    // quite properly.
    ASSERT_GE(shown->geometry().right(), area.right() - 20) << "the menu opens at the screen's right end";

    QVSMProjectView *row = nullptr;
    for (int i = 0; i < host()->statusMenu()->numberOfItems(); ++i)
        if (auto *candidate = qobject_cast<QVSMProjectView *>(host()->statusMenu()->itemAtIndex(i)->view()))
            row = candidate;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([row] { return row->isVisible(); }, 3000));
    // Taken in global coordinates, like the geometry of the submenu it is compared with, since
    // both menus are top-level windows.
    const QRect rowOnScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
    // Mouse events go to the menu's window, so the centre of the row is turned back into the
    // menu's own coordinates.
    const QPoint inMenu = shown->mapFromGlobal(rowOnScreen.center());
    QTest::mouseMove(shown->windowHandle(), inMenu);
    QMenu *submenu = row->menu() ? row->menu()->qMenu() : nullptr;
    ASSERT_NE(submenu, nullptr);
    // Hovering alone is given one second to open the submenu; after that a click on the row is
    // tried, and the wait below decides.
    if (!QTest::qWaitFor([submenu] { return submenu->isVisible(); }, 1000))
        QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, Qt::NoModifier, inMenu);
    ASSERT_TRUE(QTest::qWaitFor([submenu] { return submenu->isVisible(); }, 3000)) << "the submenu did not open";
    const QRect opened = submenu->geometry();
    EXPECT_FALSE(opened.intersects(rowOnScreen))
        << "the submenu (" << opened.x() << "," << opened.y() << " " << opened.width() << "x" << opened.height()
        << ") covers its row (" << rowOnScreen.x() << "," << rowOnScreen.y() << " " << rowOnScreen.width() << "x"
        << rowOnScreen.height() << ")";
    // QRect::right() is the last column inside the rectangle: x = 100 and a width of 50 give 149.
    // Together with the check for overlap this puts the submenu beside the row on its left.
    EXPECT_LE(opened.right(), rowOnScreen.left()) << "it opens to the left";
    EXPECT_TRUE(area.contains(opened)) << "whole on the screen";
    // The submenu is closed first, then the menu's tracking is ended, and the events are handled
    // so that no popup is still open at the tear-down.
    submenu->close();
    host()->cancelTracking();
    QCoreApplication::processEvents();
}

TEST_F(QVInAppStatusItemTest, WithoutProjectsTheRowsAreGreyAndIgnoreClicks)
{
    menu->showStatusMenu(nullptr);
    ASSERT_NE(host(), nullptr);
    menu->menuWillOpen();
    platform::Menu *statusMenu = host()->statusMenu();
    // Just the two greyed rows: no project exists, so there are neither timers nor projects to
    // list.
    ASSERT_EQ(statusMenu->numberOfItems(), 2);
    auto *newTimer = qobject_cast<QVSMItemView *>(statusMenu->itemAtIndex(0)->view());
    auto *addFirst = qobject_cast<QVSMItemView *>(statusMenu->itemAtIndex(1)->view());
    ASSERT_TRUE(newTimer && addFirst);
    EXPECT_TRUE(newTimer->disabled());
    EXPECT_TRUE(addFirst->disabled());
    EXPECT_EQ(addFirst->textX(), 21);
    EXPECT_EQ(addFirst->text(), QStringLiteral("First of All, You Should Add a Project"));
    int clicks = 0;
    QObject counter;
    // The target and the counter are locals that outlive the click below, as the lambda keeps a
    // reference to the count.
    newTimer->mouseClickActions()->addTarget(
        &counter, ZVAction::Selector{"counted:", [&clicks](QObject *, QObject *) {
                                         ++clicks;
                                         return true;
                                     }});
    // Called on the row directly, so it is the row's disabled state that must keep the action from
    // being informed.
    newTimer->click();
    EXPECT_EQ(clicks, 0);
    // Without a main timer the item shows no time and a disabled control.
    EXPECT_EQ(host()->statusMenuView()->timeText(), QStringLiteral("00:00"));
    menu->menuDidClose();
}

} // namespace
