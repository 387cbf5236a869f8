/*
 * Tests document windows: undo notices, the action menu's place in the main menu, key window and
 * version browser handling, layout, the lock screen and the state kept between openings. The
 * document tests drive real documents through the fixture and call the window delegate methods
 * directly, so they do not wait for the window system to send them. The layout tests build a bare
 * window without a document. Main menu, undo notice, preferences and timer menu are shared by the
 * whole process, so several tests first bring them to a known state and compare against that.
 */
#include "QVDocumentTestFixture.h"

#include "app/QVController.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVGroupsSplitView.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVWindow.h"
#include "controls/DWUndoWindow.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextField.h"
#include "preferences/QVPreferencesController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"

#include <QApplication>
#include <QDateTime>
#include <QMenuBar>
#include <QPointer>

namespace {

// Adds a main menu of five tagged items to the document fixture, enough for documents to find
// where their action menu belongs. The menu has to stay alive for as long as the application
// points to it.
class QVWindowTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        // The main menu's places: the action menu goes between "3" and "4".
        mainMenu = std::make_unique<platform::Menu>(QStringLiteral("Main"));
        for (int tag : {1, 2, 3, 4, 5}) {
            auto *item = new platform::MenuItem(QStringLiteral("Item %1").arg(tag));
            item->setTag(tag);
            mainMenu->addItem(item);
        }
        platform::Application::shared()->setMainMenu(mainMenu.get());
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the main menu is still installed; the
        // application's pointer is cleared before the menu itself is destroyed with the fixture
        // object.
        QVDocumentFixture::TearDown();
        platform::Application::shared()->setMainMenu(nullptr);
    }
    // The titles of the top-level items between the items tagged 3 and 4.
    QStringList between() const
    {
        QStringList titles;
        // Both ends are left out. In the fresh menu tag 3 is at index 2 and tag 4 at index 3, so
        // the loop does not run; with one action menu tag 4 moves to index 4 and index 3 gives the
        // one title.
        for (int i = mainMenu->indexOfItemWithTag(3) + 1; i < mainMenu->indexOfItemWithTag(4); ++i)
            titles.append(mainMenu->itemAtIndex(i)->title());
        return titles;
    }
    // One change, in an undo group of the given name.
    static void changeInGroup(QVDocument *document, const QString &name)
    {
        // The pending changes are processed before the group ends, so that the new client's undo
        // step falls inside the group that carries the name.
        platform::UndoManager *undo = document->undoManager();
        undo->beginUndoGrouping();
        document->database()->createClient()->setCompanyValue(name);
        document->managedObjectContext()->processPendingChanges();
        undo->setActionName(name);
        undo->endUndoGrouping();
    }

    std::unique_ptr<platform::Menu> mainMenu;
};

// The notice's text is the word Undo or Redo followed by the group's action name, and its window
// is centred on the document's window rather than on the screen.
TEST_F(QVWindowTest, UndoAndRedoShowTheirNoticeOverTheWindowsCentre)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    document->mainWindow()->setFrame(QRectF(100, 50, 800, 600));
    changeInGroup(document, QStringLiteral("Create Invoice"));

    document->undoManager()->undo();
    EXPECT_EQ(DWUndoWindow::text(), QStringLiteral("Undo Create Invoice"));
    ASSERT_NE(DWUndoWindow::window(), nullptr);
    EXPECT_TRUE(DWUndoWindow::isShowing());
    // The centre follows from the frame set above: 100 + 800 / 2 = 500 and 50 + 600 / 2 = 350.
    EXPECT_EQ(DWUndoWindow::window()->frame().center(), QPointF(500, 350));

    document->undoManager()->redo();
    EXPECT_EQ(DWUndoWindow::text(), QStringLiteral("Redo Create Invoice"));
    // Ends the fade at once, so the test need not wait for the animation before the notice counts
    // as gone.
    DWUndoWindow::finishFading();
    EXPECT_FALSE(DWUndoWindow::isShowing());

    // Without an action name only the word and a space show.
    platform::UndoManager *undo = document->undoManager();
    // This group closes without an action name, which is why changeInGroup is not used here. The
    // expected text keeps its trailing space.
    undo->beginUndoGrouping();
    document->database()->createClient();
    document->managedObjectContext()->processPendingChanges();
    undo->endUndoGrouping();
    undo->undo();
    EXPECT_EQ(DWUndoWindow::text(), QStringLiteral("Undo "));
}

// Counts observers relative to the number at the start, since other objects observe through the
// same centre. The document's notices account for four of them.
TEST_F(QVWindowTest, SwitchingNoticesOnAndOffLeavesOneObserverPerNotification)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    const int on = center.observerCount();
    document->setUndoWindowEnabled(false);
    EXPECT_EQ(center.observerCount(), on - 4);
    for (int i = 0; i < 3; ++i) {
        // Switching on twice must register no second set. If it did, and switching off took out
        // just one set, each round would leave four observers behind, twelve after three rounds.
        document->setUndoWindowEnabled(true);
        document->setUndoWindowEnabled(true);
        document->setUndoWindowEnabled(false);
    }
    EXPECT_EQ(center.observerCount(), on - 4);
    document->setUndoWindowEnabled(true);
    EXPECT_EQ(center.observerCount(), on);

    // Off: undo shows nothing.
    document->setUndoWindowEnabled(false);
    changeInGroup(document, QStringLiteral("Quiet"));
    // An earlier notice is finished first. The text belongs to the class and not to a document, so
    // the check below asks that it is not this group's text instead of expecting it to be empty.
    DWUndoWindow::finishFading();
    document->undoManager()->undo();
    EXPECT_NE(DWUndoWindow::text(), QStringLiteral("Undo Quiet"));
}

// The document finds its place by the tags 3 and 4, not by a fixed index. Setting a menu replaces
// the one before it, and removal acts when exactly one item stands between the two.
TEST_F(QVWindowTest, TheActionMenuIsTheOneItemBetweenTheTaggedItems)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    // Without the current screen's own menu.
    document->removeActionMenu();
    // Taken after the removal above, so this is the bare menu's count, to which each later removal
    // has to return.
    const int items = mainMenu->numberOfItems();
    auto first = std::make_unique<platform::Menu>(QStringLiteral("Invoice"));
    auto second = std::make_unique<platform::Menu>(QStringLiteral("Client"));
    // Turns null if the menu is deleted, which shows whether replacing a menu destroys the one
    // that the caller still owns.
    QPointer<platform::Menu> firstGuard = first.get();

    document->setActionMenu(first.get());
    EXPECT_EQ(between(), QStringList{QStringLiteral("Invoice")});
    document->setActionMenu(second.get());
    EXPECT_EQ(between(), QStringList{QStringLiteral("Client")});
    EXPECT_EQ(mainMenu->itemAtIndex(mainMenu->indexOfItemWithTag(3) + 1)->submenu(), second.get());
    // The screen keeps its menu.
    EXPECT_FALSE(firstGuard.isNull());

    document->removeActionMenu();
    EXPECT_TRUE(between().isEmpty());
    EXPECT_EQ(mainMenu->numberOfItems(), items);
    // A second removal finds nothing between the tagged items and must leave them alone, so the
    // count stays the same.
    document->removeActionMenu();
    EXPECT_EQ(mainMenu->numberOfItems(), items);

    // Two items between are none of ours: nothing is taken out.
    mainMenu->insertItem(new platform::MenuItem(QStringLiteral("A")), mainMenu->indexOfItemWithTag(4));
    // Tag 4 has moved one place on since A went in, so its index is looked up again; B lands after
    // A.
    mainMenu->insertItem(new platform::MenuItem(QStringLiteral("B")), mainMenu->indexOfItemWithTag(4));
    document->removeActionMenu();
    EXPECT_EQ(between(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // No menu: only the removal.
    mainMenu->removeItemAtIndex(mainMenu->indexOfItemWithTag(4) - 1);
    // With B taken out, A is the single item between the tags. The removal goes by that count and
    // not by who put the item there, so A goes too.
    document->setActionMenu(nullptr);
    EXPECT_TRUE(between().isEmpty());
}

TEST_F(QVWindowTest, MenuItemSheetAndKeyWindowRules)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    platform::MenuItem disabled(QStringLiteral("Never"));
    disabled.setTag(111);
    // Validation both returns false and disables the item itself for tag 111; the neighbouring tag
    // 112 is accepted.
    EXPECT_FALSE(document->validateMenuItem(&disabled));
    EXPECT_FALSE(disabled.isEnabled());
    platform::MenuItem other(QStringLiteral("Other"));
    other.setTag(112);
    EXPECT_TRUE(document->validateMenuItem(&other));

    // The sheet's rectangle moves by one point, from y 100 to 99, and keeps its x, width and
    // height.
    EXPECT_EQ(document->windowWillPositionSheet(document->mainWindow(), nullptr, QRectF(10, 100, 400, 0)),
              QRectF(10, 99, 400, 0));

    // The preferences window follows the document whose window became key.
    QVPreferencesController *preferences = QVPreferencesController::sharedInstance();
    // Cleared first, so that the binding found below can only come from the call that follows and
    // not from the document's opening.
    preferences->setPrefDoc(nullptr);
    document->windowDidBecomeKey(document->mainWindow());
    EXPECT_EQ(preferences->prefDoc(), document);
    QVDocument *second = newDocument();
    ASSERT_NE(second, nullptr);
    // Becoming main binds the preferences just as becoming key does; both ways are covered, one
    // with each document.
    second->windowDidBecomeMain(second->mainWindow());
    EXPECT_EQ(preferences->prefDoc(), second);
    // A preferences window built only now would stand for the same one.
    EXPECT_EQ(QVDocument::lastKeyDocument(), second);
    EXPECT_EQ(QVPreferencesController::existingInstance(), preferences);

    // Closing the window it shows unbinds it (the last window: another one
    // that became key would bind its document).
    closeWindow(document);
    closeWindow(second);
    EXPECT_EQ(preferences->prefDoc(), nullptr);
    EXPECT_EQ(QVDocument::lastKeyDocument(), nullptr);
}

TEST(QVWindowLayoutTest, SidebarAndBottomBarKeepTheirSizeAndTheScreensTakeTheRest)
{
    // Built at one size and then resized to 1200 x 800, so the frames checked are those of the
    // layout after a resize. The view frames count y upwards from the bottom edge: the bottom bar
    // lies at y 0.
    QVWindow window(QRectF(0, 0, 1000, 700));
    EXPECT_TRUE(window.accessibilityIsIgnored());
    window.setFrame(QRectF(0, 0, 1200, 800));
    // The menu bar takes the top edge.
    const double upper = 800 - QVWindow::BottomBarHeight - platform::MenuBarView().preferredHeight();
    EXPECT_EQ(window.sidebarView()->frame().size(), QSizeF(QVWindow::SidebarWidth, upper));
    EXPECT_EQ(window.bottomBarView()->frame(), QRectF(0, 0, 1200, QVWindow::BottomBarHeight));
    // The sidebar and the screens share a split view with a one-point divider.
    EXPECT_EQ(window.splitView()->frame(), QRectF(0, QVWindow::BottomBarHeight, 1200, upper));
    // The frame is relative to the split view, hence y 0 although the split view stands above the
    // bottom bar. The screens start one point after the sidebar, and that point for the divider
    // comes off their width as well.
    EXPECT_EQ(window.tabs()->frame(), QRectF(QVWindow::SidebarWidth + 1, 0, 1200 - QVWindow::SidebarWidth - 1, upper));
    EXPECT_EQ(window.statusBarView(), window.bottomBarView());
    EXPECT_EQ(window.groupsOutlineView()->frame().width(), QVWindow::SidebarWidth);
    // Everything but the main menu, whose Close stays at hand while locked.
    EXPECT_EQ(window.lockScreenView()->frame(),
              QRectF(0, 0, 1200, 800 - window.menuBarView()->frame().height()));
    EXPECT_TRUE(window.lockScreenView()->isHidden());
    QStringList identifiers;
    for (int i = 0; i < window.tabs()->numberOfTabViewItems(); ++i)
        identifiers.append(window.tabs()->tabViewItemAtIndex(i)->identifier().toString());
    EXPECT_EQ(identifiers, QVWindow::tabIdentifiers());
    // A window without a document starts on the tab named Empty, before any screen has been
    // chosen.
    EXPECT_EQ(window.tabs()->selectedTabViewItem()->identifier().toString(), QStringLiteral("Empty"));
}

// However small it is asked to be, the window keeps room for the bottom bar's
// search field and buttons side by side; the window system is told the same,
// for the user's resizing.
TEST(QVWindowLayoutTest, TheWindowIsNeverNarrowerThanItsBottomBarNeeds)
{
    const QSize minimum(QVWindow::MinimumWidth, QVWindow::MinimumHeight);
    QVWindow window(QRectF(100, 100, 900, 600));
    window.show();
    // The native window handle exists once the window has been shown, and its minimum size is what
    // limits resizing by the user.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->minimumSize(), minimum);
    for (const QSize &asked : {QSize(300, 200), QSize(650, 900), QSize(1000, 300)}) {
        window.setFrame(QRectF(QPointF(100, 100), QSizeF(asked)));
        QCoreApplication::processEvents();
        // Each side is raised to its minimum on its own, so one that is large enough stays as
        // asked while the other grows.
        const QSize expected = asked.expandedTo(minimum);
        EXPECT_EQ(window.size(), expected) << asked.width() << "x" << asked.height();
        EXPECT_EQ(window.bottomBarView()->frame().width(), double(expected.width()));
    }
    // A window asked to be smaller from the start is made at that size.
    QVWindow small(QRectF(0, 0, 400, 300));
    EXPECT_EQ(small.size(), minimum);
    EXPECT_EQ(small.bottomBarView()->frame().width(), double(QVWindow::MinimumWidth));
}

// The lock screen lies over the whole window: while the document is not
// locked nothing of it may show or take a click.
TEST(QVWindowLayoutTest, TheHiddenLockScreenLeavesTheWindowToTheMouse)
{
    QVWindow window(QRectF(100, 100, 900, 600));
    window.show();
    QCoreApplication::processEvents();
    platform::View *lock = window.lockScreenView();
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->isVisible());

    // Which widget is under each place, as the window system asks.
    auto under = [&window](const QPointF &inWindow) {
        // Asks the application by screen position, so the answer is the topmost visible widget
        // there, whatever the widget tree would suggest.
        return QApplication::widgetAt(window.mapToGlobal(inWindow.toPoint()));
    };
    // A widget does not count as its own ancestor in Qt, so the view itself is compared
    // separately. No widget at all counts as outside.
    auto inside = [](QWidget *widget, QWidget *view) { return widget && (widget == view || view->isAncestorOf(widget)); };
    const double barHeight = window.menuBarView()->frame().height();
    // These points are in widget coordinates, which count y downwards from the top, unlike the
    // view frames. So the middle of the bottom bar is at 600 less half its height, and the menu
    // bar is near 0.
    const struct {
        const char *place;
        QPointF point;
        QWidget *view;
    } rows[] = {
        {"the menu bar", QPointF(20, barHeight / 2), window.menuBarView()->menuBar()},
        {"the sidebar", QPointF(QVWindow::SidebarWidth / 2, 300), window.sidebarView()},
        {"the screens", QPointF(500, 300), window.tabs()},
        {"the bottom bar", QPointF(500, 600 - QVWindow::BottomBarHeight / 2), window.bottomBarView()},
    };
    for (const auto &row : rows) {
        QWidget *hit = under(row.point);
        EXPECT_TRUE(inside(hit, row.view)) << row.place << ": " << (hit ? hit->metaObject()->className() : "nothing");
        EXPECT_FALSE(inside(hit, lock)) << row.place;
        // The same question put to the window's own widget tree, independent of what the screen
        // position gives.
        EXPECT_TRUE(inside(window.childAt(row.point.toPoint()), row.view)) << row.place;
    }

    // Locked, the cover takes everything but the main menu.
    lock->setHidden(false);
    EXPECT_TRUE(lock->isVisible());
    EXPECT_TRUE(inside(under(QPointF(500, 300)), lock));
    EXPECT_TRUE(inside(under(QPointF(500, 600 - QVWindow::BottomBarHeight / 2)), lock));
    // The cover begins below the menu bar, so the main menu can still be reached while the
    // document is locked.
    EXPECT_TRUE(inside(under(QPointF(20, barHeight / 2)), window.menuBarView()->menuBar()));
}

// One document in the version browser turns the undo notices off for all open documents, including
// those opened meanwhile. The application holds the window's frame until the next window shown
// takes it.
TEST_F(QVWindowTest, TheVersionBrowserSilencesEveryDocumentAndGivesBackTheFrame)
{
    QVDocument *document = newDocument();
    QVDocument *other = newDocument();
    ASSERT_TRUE(document && other);
    QVApplication *app = QVApplication::sharedApplication();
    QVWindow *window = document->mainWindow();
    window->setFrame(QRectF(30, 40, 900, 700));

    // The smaller value wins on each side: of the window's 900 x 700 and the asked 800 x 900 that
    // leaves 800 x 700.
    EXPECT_EQ(document->windowWillResizeForVersionBrowser(window, QSizeF(5000, 5000), QSizeF(800, 900)),
              QSizeF(800, 700));
    document->windowWillEnterVersionBrowser(window);
    document->windowDidEnterVersionBrowser(window);
    EXPECT_EQ(app->versionsFrame(), QRectF(30, 40, 900, 700));
    EXPECT_EQ(app->documentInVersions(), document);
    EXPECT_TRUE(other->isInVersionsBrowsing());
    EXPECT_FALSE(document->isUndoWindowEnabled());
    EXPECT_FALSE(other->isUndoWindowEnabled());
    // A window that loads meanwhile stays silent too; it is the next to
    // show, so it takes the saved frame.
    QVDocument *third = newDocument();
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->isUndoWindowEnabled());
    EXPECT_EQ(third->mainWindow()->frame(), QRectF(30, 40, 900, 700));
    // The saved frame is used once. The third window has taken it, so no later window is moved to
    // the same place.
    EXPECT_TRUE(app->versionsFrame().isNull());

    document->windowWillExitVersionBrowser(window);
    document->windowDidExitVersionBrowser(window);
    EXPECT_FALSE(document->isInVersionsBrowsing());
    EXPECT_EQ(app->documentInVersions(), nullptr);
    EXPECT_TRUE(document->isUndoWindowEnabled());
    EXPECT_TRUE(third->isUndoWindowEnabled());

    // Without a saved frame the window stays where it is.
    window->setFrame(QRectF(0, 0, 760, 520));
    // The saved frame is null by now, so showing the windows again must not move this one to an
    // empty rectangle.
    document->showWindows();
    EXPECT_EQ(window->frame(), QRectF(0, 0, 760, 520));
}

// The timer menu is shared by all documents and stays while one of them is open, so it is checked
// after each of the two closings.
TEST_F(QVWindowTest, TheLastClosedWindowTakesTheTimerMenuAndTheActionMenuAway)
{
    QVDocument *first = newDocument();
    QVDocument *second = newDocument();
    ASSERT_TRUE(first && second);
    QVStatusMenuController *statusMenu = QVStatusMenuController::sharedInstance();
    EXPECT_TRUE(statusMenu->isStatusMenuShown());
    auto menu = std::make_unique<platform::Menu>(QStringLiteral("Projects"));
    first->setActionMenu(menu.get());

    closeWindow(second);
    EXPECT_TRUE(statusMenu->isStatusMenuShown());
    EXPECT_EQ(controller->documents().size(), 1);

    closeWindow(first);
    EXPECT_FALSE(statusMenu->isStatusMenuShown());
    EXPECT_TRUE(between().isEmpty());
    EXPECT_TRUE(controller->documents().isEmpty());
}

TEST_F(QVWindowTest, AfterAnotherDocumentsWindowClosesTheMainMenuGetsTheRemainingDocumentsMenuBack)
{
    // Stands for a window that belongs to no document, such as a welcome window, being the main
    // one while a document closes.
    platform::Window welcome;
    const struct {
        const char *main;
        bool closingIsMain;
    } rows[] = {
        {"a window of no document", false},
        {"the closing document's window", true},
    };
    for (const auto &row : rows) {
        QVDocument *staying = newDocument();
        QVDocument *closing = newDocument();
        ASSERT_TRUE(staying && closing);
        QVController *screen = staying->groupsController()->currentController();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->actionMenu(), nullptr);
        // Decides which window is main during the closing. The closing document then puts its own
        // menu into the main menu, so there is something to give back afterwards.
        platform::Application::shared()->setMainWindow(row.closingIsMain ? closing->mainWindow() : &welcome);
        closing->installActionMenu();
        closeWindow(closing);
        // The remaining window becomes main: its own screen's menu is back.
        staying->windowDidBecomeMain(staying->mainWindow());
        EXPECT_EQ(between(), QStringList{screen->actionMenu()->title()}) << row.main;
        auto *window = qobject_cast<QVWindow *>(staying->mainWindow());
        ASSERT_NE(window, nullptr);
        // The window's own menu bar is checked as well as the application's main menu, since the
        // screen's menu has to be back in both.
        EXPECT_EQ(window->menuBarView()->ownMenu(), screen->actionMenu()) << row.main;
        // Cleared before the staying document closes, so neither its window nor the local welcome
        // window remains the main window afterwards.
        platform::Application::shared()->setMainWindow(nullptr);
        closeWindow(staying);
    }
}

TEST_F(QVWindowTest, TheCurrentScreensSelectionIsTheInvoiceShown)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVInvoice *invoice = document->database()->createInvoice();
    QVRecurringInvoice *recurring = document->database()->createRecurringInvoice();
    document->invoicesController()->setSelectedInvoice(invoice);

    EXPECT_EQ(document->selectedInvoiceOnCurrentScreen(), invoice);
    // A screen lists its invoices afresh when it comes up; the selection is made there.
    document->groupsController()->setCurrentController(document->recurringController());
    document->recurringController()->setSelectedInvoice(recurring);
    EXPECT_EQ(document->selectedInvoiceOnCurrentScreen(), recurring);
    // The reports screen is current, yet the answer is the ordinary invoice again: it comes from
    // the invoices screen, whose selection was kept while the recurring screen was up.
    document->groupsController()->setCurrentController(document->reportsController());
    EXPECT_EQ(document->selectedInvoiceOnCurrentScreen(), invoice);
    document->invoicesController()->setSelectedInvoice(nullptr);
    EXPECT_EQ(document->selectedInvoiceOnCurrentScreen(), nullptr);
}

// State is written when the window closes, under the file's address, and read back when the same
// file opens. So the document has to be saved to a path first.
TEST_F(QVWindowTest, TheWindowKeepsTheStateOfItsBarsAndCurrentScreenAcrossOpenings)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    const QString path = saveAs(document, QStringLiteral("state.qvdb"));
    // Gives midnight on the first of a month in 2026: day(1) is 1 January and day(2) is 1
    // February.
    const auto day = [](int month) {
        return QVariant::fromValue(platform::Date::fromDateTime(QDateTime(QDate(2026, month, 1), QTime(0, 0))));
    };
    const QVariantMap reportState{{QStringLiteral("reportType"), 2},
                                  {QStringLiteral("fromDate"), day(1)},
                                  {QStringLiteral("toDate"), day(2)}};
    // The state is handed over in the form the controller writes it, under its own name, so the
    // stored map can be compared with the same value later.
    document->reportsController()->restoreStateWithCoder({{QStringLiteral("QVReportsController"), reportState}});
    document->groupsController()->setCurrentController(document->reportsController());
    document->statusBarController()->searchButton()->searchField()->setStringValue(QStringLiteral("acme"));
    document->mainWindow()->setFrame(QRectF(40, 60, 900, 640));
    closeWindow(document);

    const QVariantMap stored = restoration->readState(QUrl::fromLocalFile(path)).value(QStringLiteral("QVWindow")).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("QVReportsController")).toMap(), reportState);
    EXPECT_EQ(stored.value(QStringLiteral("QVStatusBarController")).toString(), QStringLiteral("acme"));
    // Of the screens, the current one has its state stored; the invoices screen was not up and
    // leaves no entry.
    EXPECT_FALSE(stored.contains(QStringLiteral("QVInvoicesController")));

    QVDocument *reopened = open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->statusBarController()->searchButton()->searchPhrase(), QStringLiteral("acme"));
    EXPECT_EQ(reopened->mainWindow()->frame(), QRectF(40, 60, 900, 640));
    QVariantMap coder;
    reopened->reportsController()->encodeRestorableStateWithCoder(coder);
    EXPECT_EQ(coder.value(QStringLiteral("QVReportsController")).toMap(), reportState);
    // Emptied so that the entry of the reports screen does not hide what the invoices screen
    // writes; that one has to add nothing.
    coder.clear();
    reopened->invoicesController()->encodeRestorableStateWithCoder(coder);
    EXPECT_TRUE(coder.isEmpty());

    // Documents closed at quit keep their windows' state too.
    reopened->statusBarController()->searchButton()->searchField()->setStringValue(QStringLiteral("beta"));
    // This closes the documents through the controller and not through closeWindow, the other way
    // by which a window's state has to reach the store. The new phrase tells this writing from the
    // first.
    controller->closeAllDocuments();
    settle();
    const QVariantMap atQuit = restoration->readState(QUrl::fromLocalFile(path)).value(QStringLiteral("QVWindow")).toMap();
    EXPECT_EQ(atQuit.value(QStringLiteral("QVStatusBarController")).toString(), QStringLiteral("beta"));
}

} // namespace
