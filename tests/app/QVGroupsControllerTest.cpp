// The sidebar of a document window: its rows, how a selection switches the
// screen, how the selection is repaired when rows go, its menus, commands,
// in-place rename, the remembered expansion and the restorable state.

#include "QVDocumentTestFixture.h"

#include "app/QVController.h"
#include "app/QVGroupsCell.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVStatusBarController.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextField.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QMenu>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Item = QVGroupsController::Item;

// Drives the sidebar of a real document window through its controller, its outline view and sent
// mouse and key events. Changes to the database or the settings don't reach the rows by themselves
// in these tests: a test makes its objects, sets what is shown, calls reloadGroups() and then
// looks at the rows. After a switch three things are compared, namely the selected row, the
// visible tab and the current controller, because a background switch or a hidden screen can make
// them differ.
class SidebarTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        mainMenu = std::make_unique<platform::Menu>(QStringLiteral("Main"));
        // Tags 3 and 4 enclose the place where the current screen's action menu goes; between()
        // reads the titles found there.
        for (int tag : {1, 2, 3, 4, 5}) {
            auto *item = new platform::MenuItem(QStringLiteral("Item %1").arg(tag));
            item->setTag(tag);
            mainMenu->addItem(item);
        }
        // Installed before the document is made, because opening it already selects a screen.
        platform::Application::shared()->setMainMenu(mainMenu.get());
        document = newDocument();
        ASSERT_NE(document, nullptr);
        window = document->mainWindow();
        groups = document->groupsController();
        outline = window->groupsOutlineView();
        database = document->database();
        settings = document->preferences();
        // The tests use these pointers unchecked. A fatal failure in SetUp() makes googletest skip
        // the test body, so a null one is reported here and not as a crash later.
        ASSERT_TRUE(window && groups && outline && database && settings);
        // Gives the window up to fifty rounds of events to appear. Running out of rounds is no
        // failure; the test then goes on with a window that isn't exposed.
        for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        QVDocumentFixture::TearDown();
        // The application holds a raw pointer to the menu, which is freed with the fixture. It is
        // cleared after the base class has torn down, so the menu is still installed during that
        // work.
        platform::Application::shared()->setMainMenu(nullptr);
    }

    QString tab() const { return document->tabs()->selectedTabViewItem()->identifier().toString(); }
    // What the event loop does between two events: the changes of one event
    // make one undo step.
    void endEvent()
    {
        // Whatever settling still changes belongs to the same event, so the undo group is closed
        // after it and not before.
        settle();
        document->undoManager()->closeEventGroup();
    }
    // Makes the object and nothing else. Its row appears with the next reloadGroups(), if the
    // status is an open one and Projects is expanded.
    QVProject *makeProject(const QString &name, qint64 status = QVProjectStatusActive)
    {
        QVProject *project = database->createProject();
        project->setName(name);
        project->setStatus(status);
        return project;
    }
    // The rows as texts: the header's title, the groups' identifiers and
    // "P:" with each project's name.
    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < outline->numberOfRows(); ++row) {
            const Item item = outline->itemAtRow(row);
            // The prefix keeps a project that is named like a screen apart from that screen's row.
            texts.append(item.isProject() ? QStringLiteral("P:") + item.project->name() : item.identifier);
        }
        return texts;
    }
    // Items are found by what they stand for, so one made on the spot finds its row. The answer is
    // -1 when the item has no row, as for a project under a collapsed or hidden Projects.
    int rowOf(const Item &item) const { return outline->rowForItem(item); }
    int rowOf(const QString &group) const { return outline->rowForItem(Item::group(group)); }
    int rowOf(QVProject *project) const { return outline->rowForItem(Item::forProject(project)); }
    // A null target view stands for the window, whose coordinates the mouse helpers take.
    QPointF inWindow(const QPointF &inOutline) const { return outline->convertPointToView(inOutline, nullptr); }
    // One click; clicks in a row come at other places, or they would make
    // a double click.
    void click(int row)
    {
        const QRectF cell = outline->frameOfCellAtRow(row);
        // The shift runs 17, 34, 51, 68, 0 and starts over, so two clicks in a row lie at least 17
        // points apart. With the 30 added below, a click lands 30 to 98 points into the cell.
        clickShift = (clickShift + 17) % 85;
        uitest::click(window, inWindow(QPointF(cell.x() + 30 + clickShift, cell.center().y())));
    }
    void key(int qtKey, const QString &text = QString())
    {
        // The keys go to the window, which passes them to its first responder. A test has to see
        // that the outline view or the editor is the first responder beforehand.
        uitest::key(window, QEvent::KeyPress, qtKey, Qt::NoModifier, text);
        uitest::key(window, QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    }
    // Writes the six settings only; the rows stay as they were until reloadGroups() runs.
    void showAll(bool shown)
    {
        settings->setShowInvoices(shown);
        settings->setShowRecurring(shown);
        settings->setShowInventory(shown);
        settings->setShowClients(shown);
        settings->setShowProjects(shown);
        settings->setShowReports(shown);
    }
    QStringList between() const
    {
        QStringList titles;
        // Without an action menu the items tagged 3 and 4 are neighbours, the loop has nothing to
        // visit and the list is empty.
        for (int i = mainMenu->indexOfItemWithTag(3) + 1; i < mainMenu->indexOfItemWithTag(4); ++i)
            titles.append(mainMenu->itemAtIndex(i)->title());
        return titles;
    }

    std::unique_ptr<platform::Menu> mainMenu;
    int clickShift = 0;
    // These are borrowed from the open document and are no longer good once it is closed. The
    // database and the preferences also change when the document moves to a new store, so a test
    // that saves under a name and goes on using them has to fetch them again.
    QVDocument *document = nullptr;
    QVWindow *window = nullptr;
    QVGroupsController *groups = nullptr;
    QVGroupsOutlineView *outline = nullptr;
    QVDatabase *database = nullptr;
    QVPreferences *settings = nullptr;
};

TEST_F(SidebarTest, TheRowsAreTheShownScreensUnderTheHeaderWithTheOpenProjectsUnderProjects)
{
    // Beta is made before Alpha to show that the rows are sorted by name. Draft and active
    // projects are listed, the closed Gamma is not.
    makeProject(QStringLiteral("Beta"), QVProjectStatusActive);
    makeProject(QStringLiteral("Alpha"), QVProjectStatusDraft);
    makeProject(QStringLiteral("Gamma"), QVProjectStatusClosed);
    // The setting alone opens nothing. The rebuild reads it and expands the Projects row.
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("MANAGE"), QStringLiteral("Invoices"), QStringLiteral("Recurring"),
                                   QStringLiteral("Inventory"), QStringLiteral("Clients"), QStringLiteral("Projects"),
                                   QStringLiteral("P:Alpha"), QStringLiteral("P:Beta"), QStringLiteral("Reports")}));
    EXPECT_TRUE(outline->itemAtRow(0).isHeader());
    // The header is 31 high, a screen 20 and a project 18, stacked without gaps. Alpha, in row 6,
    // therefore starts at 31 + 5 * 20 = 131.
    const double heights[] = {31, 20, 20, 20, 20, 20, 18, 18, 20};
    double y = 0;
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(outline->rectOfRow(row), QRectF(0, y, outline->bounds().width(), heights[row])) << row;
        y += heights[row];
    }
    EXPECT_EQ(outline->levelForRow(6), 1);
    EXPECT_TRUE(groups->projectsExpanded());

    // Only the Projects row has children and can open.
    for (const QString &group : QVGroupsController::groupIdentifiers())
        EXPECT_EQ(outline->isExpandable(Item::group(group)), group == QStringLiteral("Projects"))
            << group.toStdString();
    EXPECT_EQ(groups->outlineViewNumberOfChildrenOfItem(outline, Item::group(QStringLiteral("Clients"))), 0);

    // The header is never chosen by the user; groups and projects are.
    EXPECT_FALSE(groups->outlineViewShouldSelectItem(outline, outline->itemAtRow(0)));
    EXPECT_TRUE(groups->outlineViewShouldSelectItem(outline, outline->itemAtRow(1)));
    EXPECT_TRUE(groups->outlineViewShouldSelectItem(outline, outline->itemAtRow(6)));
    // Editing in place is offered for a project's name and refused for a screen's row, even for
    // Projects itself.
    EXPECT_FALSE(groups->outlineViewShouldEditTableColumnItem(outline, 0, outline->itemAtRow(5)));
    EXPECT_TRUE(groups->outlineViewShouldEditTableColumnItem(outline, 0, outline->itemAtRow(6)));

    // Each row shows only while its screen is switched on.
    settings->setShowInventory(false);
    settings->setShowReports(false);
    settings->setShowProjects(false);
    groups->reloadGroups();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("MANAGE"), QStringLiteral("Invoices"), QStringLiteral("Recurring"),
                                   QStringLiteral("Clients")}));
    // The test never turned the expansion setting off, but with the Projects row gone there is
    // nothing that could be open.
    EXPECT_FALSE(groups->projectsExpanded());
}

TEST_F(SidebarTest, TheFirstRebuildShowsTheFirstScreen)
{
    // Row 0 is the header, so the first screen is row 1. The test selects nothing itself: opening
    // the document in SetUp() has already led to this state.
    EXPECT_EQ(outline->selectedRow(), 1);
    EXPECT_EQ(tab(), QStringLiteral("Invoices"));
    EXPECT_EQ(groups->currentController(), document->invoicesController());
    EXPECT_EQ(outline->delegate(), groups);
    EXPECT_EQ(outline->dataSource(), groups);
}

TEST_F(SidebarTest, AClickOnARowSwitchesTheTabAndTheScreen)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    // Invoices is selected from the start, so it is clicked last. Selecting the row already
    // selected switches nothing, and clicked first it would prove nothing.
    const struct {
        QString row;
        QString tab;
        QVController *controller;
    } rowsToClick[] = {
        {QStringLiteral("Clients"), QStringLiteral("Clients"), document->clientsController()},
        {QStringLiteral("Recurring"), QStringLiteral("Recurring"), document->recurringController()},
        {QStringLiteral("Inventory"), QStringLiteral("Inventory"), document->inventoryController()},
        {QStringLiteral("Reports"), QStringLiteral("Reports"), document->reportsController()},
        {QStringLiteral("Projects"), QStringLiteral("Projects"), document->projectsController()},
        {QStringLiteral("Invoices"), QStringLiteral("Invoices"), document->invoicesController()},
    };
    for (const auto &row : rowsToClick) {
        click(rowOf(row.row));
        EXPECT_EQ(outline->selectedRow(), rowOf(row.row)) << row.row.toStdString();
        EXPECT_EQ(tab(), row.tab);
        EXPECT_EQ(groups->currentController(), row.controller) << row.row.toStdString();
    }

    // A project shows the projects screen for that project.
    click(rowOf(project));
    EXPECT_EQ(tab(), QStringLiteral("Projects"));
    EXPECT_EQ(groups->currentController(), document->projectsController());
    EXPECT_EQ(document->projectsController()->project(), project);
    EXPECT_EQ(groups->selectedProject(), project);
    click(rowOf(QStringLiteral("Projects")));
    // The project's row and the Projects row share one controller. What tells them apart is the
    // controller's project, which has to go back to null when the whole list is shown.
    EXPECT_EQ(document->projectsController()->project(), nullptr);

    // The header takes no click.
    click(0);
    // The header refuses the selection, so the row, and with it the tab, stays where the last
    // click put it.
    EXPECT_EQ(outline->selectedRow(), rowOf(QStringLiteral("Projects")));
    EXPECT_EQ(tab(), QStringLiteral("Projects"));
}

// A screen shown from another one (a client's invoices, an invoice made from
// a project opened under Clients): the highlight goes to the screen shown,
// except that a project's row stays, the way back to it.
TEST_F(SidebarTest, TheHighlightFollowsAScreenShownFromAnother)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    enum class From { Clients, Invoices, Project };
    enum class Shown { Invoices, Clients, Projects };
    // Where the project's row stays, highlighted is left empty and not looked up. The other cases
    // expect the row of the screen now shown.
    const struct {
        const char *name;
        From from;
        Shown shown;
        QString tab;
        bool projectStays;
        QString highlighted;
    } cases[] = {
        {"clients, then invoices", From::Clients, Shown::Invoices, QStringLiteral("Invoices"), false,
         QStringLiteral("Invoices")},
        {"invoices, then clients", From::Invoices, Shown::Clients, QStringLiteral("Clients"), false,
         QStringLiteral("Clients")},
        {"clients, then projects", From::Clients, Shown::Projects, QStringLiteral("Projects"), false,
         QStringLiteral("Projects")},
        {"a project, then its invoices", From::Project, Shown::Invoices, QStringLiteral("Invoices"), true, QString()},
        {"a project, then its client", From::Project, Shown::Clients, QStringLiteral("Clients"), true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The starting point is set by an ordinary selection, which moves highlight and screen
        // together. The background call further down then changes the screen without a click on
        // its row.
        switch (c.from) {
        case From::Clients: groups->selectClients(); break;
        case From::Invoices: groups->selectInvoices(); break;
        case From::Project: groups->selectProject(project); break;
        }
        QVController *before = groups->currentController();
        switch (c.shown) {
        case Shown::Invoices: groups->selectInvoicesInBackground(); break;
        case Shown::Clients: groups->selectClientsInBackground(); break;
        case Shown::Projects: groups->selectProjectsInBackground(); break;
        }
        EXPECT_EQ(tab(), c.tab);
        // Makes sure that the screen really changed. Without this a case that starts on its own
        // target would pass with the background call doing nothing.
        EXPECT_NE(groups->currentController(), before);
        if (c.projectStays)
            EXPECT_EQ(outline->selectedRow(), rowOf(project));
        else
            EXPECT_EQ(outline->selectedRow(), rowOf(c.highlighted));
        // The highlight moves here without the user. Were the delegate taken off for that and not
        // put back, the following clicks would select rows and switch no screen.
        EXPECT_EQ(outline->delegate(), groups) << "the sidebar still hears its rows";
    }
}

TEST_F(SidebarTest, TheArrowKeysMoveTheSelectionAndSkipTheHeader)
{
    // The click does two things: it selects the row and makes the outline view the first
    // responder, without which the arrow keys would go elsewhere.
    click(rowOf(QStringLiteral("Invoices")));
    ASSERT_EQ(window->firstResponder(), outline);
    key(Qt::Key_Down);
    EXPECT_EQ(tab(), QStringLiteral("Recurring"));
    key(Qt::Key_Down);
    EXPECT_EQ(tab(), QStringLiteral("Inventory"));
    // From Inventory in row 3 the first two presses lead to rows 2 and 1. The third would reach
    // the header in row 0, which can't be selected, so the selection stays in row 1.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(outline->selectedRow(), 1);
    EXPECT_EQ(tab(), QStringLiteral("Invoices"));
}

// A screen controller that notes what the sidebar asks of it.
class FakeScreen : public QVController {
public:
    // The log is borrowed and has to outlive the screen. Several screens write to the same list,
    // which is how the order of their calls can be compared.
    FakeScreen(const QString &name, QStringList *log) : m_name(name), m_log(log)
    {
        // The menu is titled with the screen's name, so between() shows whose menu is installed.
        setActionMenu(std::make_unique<platform::Menu>(name));
    }
    // None of the three overrides calls the base class: the note in the log is the whole effect.
    void switchIn() override { m_log->append(m_name + QStringLiteral(" in")); }
    void switchOut() override { m_log->append(m_name + QStringLiteral(" out")); }
    void reload() override { m_log->append(m_name + QStringLiteral(" reload")); }

private:
    QString m_name;
    QStringList *m_log;
};

TEST_F(SidebarTest, TheScreenBeforeGoesOutTheNewOneComesInAndTheSameOneReloads)
{
    // The log and the screens are locals that the sidebar points to while they are current, so the
    // test ends on a screen of the document. The log is declared first and destroyed last.
    QStringList log;
    FakeScreen first(QStringLiteral("first"), &log);
    FakeScreen second(QStringLiteral("second"), &log);
    groups->setCurrentController(&first);
    EXPECT_EQ(log, QStringList{QStringLiteral("first in")});
    EXPECT_EQ(between(), QStringList{QStringLiteral("first")});
    groups->setCurrentController(&second);
    // The old screen has to be out before the new one comes in. The whole list is compared, so a
    // swapped order or an extra reload would show.
    EXPECT_EQ(log, (QStringList{QStringLiteral("first in"), QStringLiteral("first out"), QStringLiteral("second in")}));
    EXPECT_EQ(between(), QStringList{QStringLiteral("second")});
    groups->setCurrentController(&second);
    EXPECT_EQ(log.last(), QStringLiteral("second reload"));
    // Setting the current screen again adds one entry, the reload: three entries before, four now,
    // with neither an out nor an in.
    EXPECT_EQ(log.size(), 4);
    EXPECT_EQ(between(), QStringList{QStringLiteral("second")});

    // The sidebar's reload reloads the current screen and puts its menu back.
    groups->reload();
    EXPECT_EQ(log.last(), QStringLiteral("second reload"));
    EXPECT_EQ(between(), QStringList{QStringLiteral("second")});
    // Going back to a real screen lets the fake one out.
    groups->setCurrentController(document->reportsController());
    EXPECT_EQ(log.last(), QStringLiteral("second out"));
    // The fake's menu was taken out, and nothing takes its place with the reports screen current.
    EXPECT_TRUE(between().isEmpty());
}

TEST_F(SidebarTest, SelectingTheRowAlreadySelectedSwitchesNothing)
{
    QStringList log;
    FakeScreen fake(QStringLiteral("fake"), &log);
    groups->setCurrentController(&fake);
    // Forgets the note made when the fake came in, so what follows has to leave the list empty.
    log.clear();
    // Invoices is selected; selecting it again leaves the current screen.
    groups->selectInvoices();
    groups->reloadGroups();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(groups->currentController(), &fake);
    // A row that is not selected does switch. One entry is logged because the recurring screen
    // coming in is a real one and doesn't write to this list.
    groups->selectRecurring();
    EXPECT_EQ(log, QStringList{QStringLiteral("fake out")});
    EXPECT_EQ(groups->currentController(), document->recurringController());
}

// Checks where the selection lands when a rebuild drops the selected row. A lost project gives way
// to the row of the current screen: Projects if its screen was showing, Invoices if that was
// showing in the background. If the Projects row is gone as well, the first screen is taken. With
// no screen left, no row is selected and the empty tab shows, while the invoices controller stays
// current.
TEST_F(SidebarTest, TheRebuildRepairsTheSelection)
{
    // SelectedProjectInBackground leaves the highlight on the project while the invoices screen is
    // current, so row and screen disagree before the rebuild.
    enum class Setup { Nothing, SelectedProjectOnProjectsScreen, SelectedProjectInBackground };
    enum class Change { HideAll, DeleteProject, CloseProject, DeleteProjectAndHideProjects };
    const struct {
        const char *name;
        Setup setup;
        Change change;
        QString selectedRow; // "" for none
        QString tab;
        QString current;
    } cases[] = {
        {"every screen hidden", Setup::Nothing, Change::HideAll, QString(), QStringLiteral("Empty"),
         QStringLiteral("Invoices")},
        {"deleted project, projects screen current", Setup::SelectedProjectOnProjectsScreen, Change::DeleteProject,
         QStringLiteral("Projects"), QStringLiteral("Projects"), QStringLiteral("Projects")},
        {"deleted project, another screen current", Setup::SelectedProjectInBackground, Change::DeleteProject,
         QStringLiteral("Invoices"), QStringLiteral("Invoices"), QStringLiteral("Invoices")},
        {"closed project, projects screen current", Setup::SelectedProjectOnProjectsScreen, Change::CloseProject,
         QStringLiteral("Projects"), QStringLiteral("Projects"), QStringLiteral("Projects")},
        {"closed project, another screen current", Setup::SelectedProjectInBackground, Change::CloseProject,
         QStringLiteral("Invoices"), QStringLiteral("Invoices"), QStringLiteral("Invoices")},
        {"project and its row gone", Setup::SelectedProjectOnProjectsScreen, Change::DeleteProjectAndHideProjects,
         QStringLiteral("Invoices"), QStringLiteral("Invoices"), QStringLiteral("Invoices")},
    };
    // Knows the two names the table uses. Another name gives null, which fails the comparison
    // below and so can't pass unnoticed.
    auto controllerNamed = [this](const QString &name) -> QVController * {
        if (name == QStringLiteral("Invoices"))
            return document->invoicesController();
        if (name == QStringLiteral("Projects"))
            return document->projectsController();
        return nullptr;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before hid, so the cases don't depend on their order.
        showAll(true);
        settings->setGroupsExpandedProjects(true);
        QVProject *project = makeProject(QStringLiteral("Doomed"));
        // A second open project stays in the list. The selection must go to the row named in the
        // table and not slide to this neighbour.
        makeProject(QStringLiteral("Other"));
        groups->reloadGroups();
        groups->selectInvoices();
        if (c.setup != Setup::Nothing) {
            groups->selectProject(project);
            ASSERT_EQ(groups->currentController(), document->projectsController());
            if (c.setup == Setup::SelectedProjectInBackground)
                groups->selectInvoicesInBackground();
            EXPECT_EQ(groups->selectedProject(), project);
        }
        switch (c.change) {
        case Change::HideAll: showAll(false); break;
        case Change::DeleteProject: database->deleteObject(project); break;
        case Change::CloseProject:
            // The command closes the selected project, so it needs the highlight on the project.
            // Both setups provide that, whichever screen is current.
            groups->actionStatusClosed(nullptr);
            // The row stays until the next rebuild.
            EXPECT_EQ(project->status(), std::optional<qint64>(QVProjectStatusClosed));
            EXPECT_GE(rowOf(project), 0);
            break;
        case Change::DeleteProjectAndHideProjects:
            settings->setShowProjects(false);
            database->deleteObject(project);
            break;
        }
        groups->reloadGroups();
        // In the first case the project still exists, but without the Projects row it has no place
        // in the list, so -1 holds for all six cases.
        EXPECT_EQ(rowOf(project), -1);
        EXPECT_EQ(outline->selectedRow(), c.selectedRow.isEmpty() ? -1 : rowOf(c.selectedRow));
        EXPECT_EQ(tab(), c.tab);
        EXPECT_EQ(groups->currentController(), controllerNamed(c.current));
        // Leave the next case a document with only open projects of its own.
        for (QVProject *left : database->getProjects())
            database->deleteObject(left);
    }

    // The screens come back: the first one is selected again.
    showAll(true);
    groups->reloadGroups();
    // The last case of the loop had screens on show again; here they return after the rows were
    // rebuilt from the settings, and row 1 is the expected result in either event.
    EXPECT_EQ(outline->selectedRow(), 1);
    EXPECT_EQ(tab(), QStringLiteral("Invoices"));
}

TEST_F(SidebarTest, WithNoScreensShownAndNoScreenYetTheEmptyTabShowsWithTheInvoicesScreen)
{
    // A sidebar of its own over the same document, before any screen was current.
    showAll(false);
    QVGroupsController fresh;
    fresh.setDocument(document);
    QVGroupsOutlineView view(QRectF(0, 0, 200, 400));
    platform::TabView tabs(QRectF(0, 0, 400, 400));
    for (const QString &identifier : QVWindow::tabIdentifiers())
        tabs.addTabViewItem(identifier, new platform::View());
    // Starts on another tab, so that arriving at the empty one is a visible change.
    tabs.selectTabViewItemWithIdentifier(QStringLiteral("Reports"));
    fresh.setGroups(&view);
    fresh.setTabs(&tabs);
    EXPECT_EQ(fresh.currentController(), nullptr);
    fresh.reloadGroups();
    // The header remains even when no screen is shown, so one row is the smallest list, and -1
    // means that it isn't selected.
    EXPECT_EQ(view.numberOfRows(), 1);
    EXPECT_EQ(view.selectedRow(), -1);
    EXPECT_EQ(tabs.selectedTabViewItem()->identifier().toString(), QStringLiteral("Empty"));
    // The sidebar has a current controller even with nothing selected: the invoices screen stands
    // in behind the empty tab.
    EXPECT_EQ(fresh.currentController(), document->invoicesController());
    // The view refers to the controller twice, as delegate and as data source. Both have to be
    // cut, or the view would call a controller that may already be gone.
    fresh.nullifyDelegates();
    EXPECT_EQ(view.delegate(), nullptr);
    EXPECT_EQ(view.dataSource(), nullptr);
}

TEST_F(SidebarTest, ABackgroundSwitchShowsTheScreenAndKeepsTheHighlight)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    groups->selectProject(project);
    // A field of the screen had the keys: they leave it.
    auto *field = new platform::TextField(QRectF(0, 0, 100, 22));
    // The field is put on the page of the projects tab, which the switch to Invoices hides.
    document->tabs()->selectedTabViewItem()->view()->addSubview(field);
    window->makeFirstResponder(field);
    groups->selectInvoicesInBackground();
    EXPECT_EQ(tab(), QStringLiteral("Invoices"));
    EXPECT_EQ(groups->currentController(), document->invoicesController());
    EXPECT_EQ(groups->selectedProject(), project);
    // With its page hidden the field gives up the keys, and the window itself becomes first
    // responder. Otherwise typing would go into a field nobody sees.
    EXPECT_EQ(window->firstResponder(), window);

    // The sidebar with the keys keeps them.
    window->makeFirstResponder(outline);
    // The outline view lies outside the tabs, so a switch of the screen is no reason to take the
    // keys from it.
    groups->selectClientsInBackground();
    EXPECT_EQ(tab(), QStringLiteral("Clients"));
    EXPECT_EQ(window->firstResponder(), outline);
    groups->selectProjectsInBackground();
    // The highlight is still on the project, so returning to the projects screen shows that
    // project and not the whole list.
    EXPECT_EQ(document->projectsController()->project(), project);
}

TEST_F(SidebarTest, TheContextMenusFollowTheClickedRow)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"), QVProjectStatusDraft);
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();

    // Asking for a menu is not a mere query: menuForRow() selects the row first, which switches
    // the screen, and then answers the menu that suits the selection.
    platform::Menu *shortMenu = groups->menuForRow(rowOf(QStringLiteral("Clients")));
    EXPECT_EQ(tab(), QStringLiteral("Clients"));
    QStringList titles;
    for (platform::MenuItem *item : shortMenu->items())
        titles.append(item->title());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("New Invoice"), QStringLiteral("New Recurring Invoice"),
                                   QStringLiteral("New Inventory"), QStringLiteral("New Project"),
                                   QStringLiteral("New Client")}));
    for (platform::MenuItem *item : shortMenu->items()) {
        EXPECT_EQ(item->target(), groups);
        EXPECT_TRUE(item->keyEquivalent().isEmpty());
    }

    platform::Menu *longMenu = groups->menuForRow(rowOf(project));
    EXPECT_EQ(tab(), QStringLiteral("Projects"));
    EXPECT_EQ(document->projectsController()->project(), project);
    titles.clear();
    for (platform::MenuItem *item : longMenu->items())
        titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("New Invoice"), QStringLiteral("New Recurring Invoice"),
                                   QStringLiteral("New Inventory"), QStringLiteral("New Project"),
                                   QStringLiteral("New Client"), QStringLiteral("-"), QStringLiteral("Status"),
                                   QStringLiteral("-"), QStringLiteral("Rename"), QStringLiteral("Remove"),
                                   QStringLiteral("Duplicate")}));
    // The status entries sit in a submenu and are found by tag, which doesn't depend on their
    // titles or places.
    platform::Menu *statuses = longMenu->itemWithTag(12301)->submenu();
    ASSERT_NE(statuses, nullptr);
    platform::MenuItem *draft = statuses->itemWithTag(123011);
    platform::MenuItem *active = statuses->itemWithTag(123012);
    platform::MenuItem *closed = statuses->itemWithTag(123013);
    ASSERT_TRUE(draft && active && closed);
    EXPECT_EQ(draft->title(), QStringLiteral("Draft"));
    // The entry for the status the project already has is disabled and the other two are enabled.
    const struct {
        qint64 status;
        bool draft, active, closed;
    } enabling[] = {
        {QVProjectStatusDraft, false, true, true},
        {QVProjectStatusActive, true, false, true},
        {QVProjectStatusClosed, true, true, false},
    };
    for (const auto &row : enabling) {
        // The status is written to the object without a rebuild, so validation has to read it
        // afresh at each call.
        project->setStatus(row.status);
        EXPECT_EQ(groups->validateMenuItem(draft), row.draft) << row.status;
        EXPECT_EQ(groups->validateMenuItem(active), row.active) << row.status;
        EXPECT_EQ(groups->validateMenuItem(closed), row.closed) << row.status;
        EXPECT_TRUE(groups->validateMenuItem(longMenu->itemAtIndex(0)));
    }
    // Choosing one writes the status.
    project->setStatus(QVProjectStatusDraft);
    // Goes through the menu, so the item's target and action are tested along with the change of
    // status.
    EXPECT_TRUE(statuses->performActionForItem(active));
    EXPECT_EQ(project->status(), std::optional<qint64>(QVProjectStatusActive));

    // While a window is in the version browser nothing is chosen.
    QVApplication::sharedApplication()->setInVersions(true);
    EXPECT_FALSE(groups->validateMenuItem(draft));
    EXPECT_FALSE(groups->validateMenuItem(shortMenu->itemAtIndex(0)));
    // The flag belongs to the shared application and would disable the commands of later tests if
    // it stayed set.
    QVApplication::sharedApplication()->setInVersions(false);

    // Below the rows the selection stays; the menu follows it. Menus are
    // made once.
    EXPECT_EQ(groups->menuForRow(-1), longMenu);
    // Row -1 stands for the area below the rows. It selects nothing, so the project stays selected
    // and its long menu is answered again.
    EXPECT_EQ(groups->selectedProject(), project);
    EXPECT_EQ(groups->menuForRow(rowOf(QStringLiteral("Invoices"))), shortMenu);
    // The project is active, so Closed was enabled a moment ago. Now the Invoices row is selected,
    // and without a selected project there is no status to set.
    EXPECT_FALSE(groups->validateMenuItem(closed));

    // A right click on the header shows the empty page.
    groups->menuForRow(0);
    // The header, which a click can't select, still gets a reaction here: the empty tab comes up
    // while the invoices controller remains current.
    EXPECT_EQ(tab(), QStringLiteral("Empty"));
    EXPECT_EQ(groups->currentController(), document->invoicesController());

    // Through the mouse: the row is selected and the menu shows.
    const QRectF row = outline->rectOfRow(rowOf(project));
    // The header was the last row asked for, so the project's selection below can come from this
    // press alone.
    uitest::press(window, inWindow(row.center()), Qt::RightButton);
    uitest::release(window, inWindow(row.center()), Qt::RightButton);
    EXPECT_EQ(groups->selectedProject(), project);
    EXPECT_TRUE(longMenu->qMenu()->isVisible());
    // Closes the popup, which would otherwise stay open beyond this test.
    longMenu->cancelTracking();
}

TEST_F(SidebarTest, TheCreationCommandsShowTheirScreenFirst)
{
    // Invoices is selected at the start and its command comes last, so each command has to leave
    // another screen first. The sender is null, so the commands can't depend on a menu item.
    const std::vector<std::pair<std::function<void()>, QString>> commands{
        {[this] { groups->actionNewRecurring(nullptr); }, QStringLiteral("Recurring")},
        {[this] { groups->actionNewInventory(nullptr); }, QStringLiteral("Inventory")},
        {[this] { groups->actionNewProject(nullptr); }, QStringLiteral("Projects")},
        {[this] { groups->actionNewClient(nullptr); }, QStringLiteral("Clients")},
        {[this] { groups->actionNewInvoice(nullptr); }, QStringLiteral("Invoices")},
    };
    for (const auto &command : commands) {
        command.first();
        EXPECT_EQ(tab(), command.second);
        // The selected row is compared too: a command moves the highlight as a click does, unlike
        // a background switch.
        EXPECT_EQ(outline->selectedRow(), rowOf(command.second));
    }
}

// Opening builds only the screen it shows; every other one is built the
// first time it is shown, from the document as it is then, and its
// commands work from their first use.
TEST_F(SidebarTest, AScreenIsBuiltWhenFirstShownWithWhatChangedBeforeIt)
{
    using Screen = QVDocument::Screen;
    // loadedScreen() reports what has been built and builds nothing itself, which lets the test
    // look at a screen without bringing it about.
    EXPECT_NE(document->loadedScreen(Screen::Invoices), nullptr);
    for (Screen screen : {Screen::Recurring, Screen::Inventory, Screen::Projects, Screen::Clients, Screen::Reports})
        EXPECT_EQ(document->loadedScreen(screen), nullptr) << int(screen);

    // Made while the clients screen doesn't exist, so no notice of the change can have reached it.
    // The screen has to find the client when it is built.
    QVClient *client = database->createClient();
    client->setFullNameValue(QStringLiteral("Ada Lovelace"));
    endEvent();
    click(rowOf(QStringLiteral("Clients")));
    auto *clients = qobject_cast<QVClientsController *>(document->loadedScreen(Screen::Clients));
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(tab(), QStringLiteral("Clients"));
    EXPECT_EQ(groups->currentController(), clients);
    EXPECT_EQ(document->tabs()->selectedTabViewItem()->view(), clients->view());
    ASSERT_NE(clients->clientView(), nullptr);
    EXPECT_EQ(clients->clientView()->displayItems().size(), 1) << "the client made before the screen";
    EXPECT_EQ(document->loadedScreen(Screen::Projects), nullptr) << "showing one screen builds no other";

    // A command of a screen not built yet builds it and does its work.
    const qsizetype projects = count(document, QStringLiteral("Project"));
    groups->actionNewProject(nullptr);
    endEvent();
    EXPECT_NE(document->loadedScreen(Screen::Projects), nullptr);
    EXPECT_EQ(tab(), QStringLiteral("Projects"));
    EXPECT_EQ(count(document, QStringLiteral("Project")), projects + 1);

    // Built once: showing it again is the same screen.
    click(rowOf(QStringLiteral("Clients")));
    EXPECT_EQ(document->clientsController(), clients);
    click(rowOf(QStringLiteral("Reports")));
    EXPECT_NE(document->loadedScreen(Screen::Reports), nullptr);
    EXPECT_EQ(tab(), QStringLiteral("Reports"));
}

// New Invoice while an invoice (or the template editor behind it) is open
// makes a new invoice: the screen goes back to its list first, instead of
// taking the command as its own Add (a new line, a new template).
TEST_F(SidebarTest, TheCreationCommandsMakeANewInvoiceWhileOneIsOpen)
{
    // The open invoice and the open recurring invoice get one line each. A command mistaken for
    // Add would raise that number to two, which is what the size checks further down would catch.
    QVInvoice *open = database->createInvoice();
    database->createMaterial()->setInvoice(open);
    QVRecurringInvoice *openRecurring = database->createRecurringInvoice();
    database->createMaterial()->setInvoice(openRecurring);
    QCoreApplication::processEvents();
    QVInvoicesController *invoices = document->invoicesController();
    QVRecurringController *recurring = document->recurringController();
    // Runs once from the open invoice and once from the template editor reached through it, from
    // where the screen has to find its way back to the list.
    for (bool viaTemplateEditor : {false, true}) {
        groups->selectInvoices();
        invoices->switchToInvoiceInfoView(open);
        if (viaTemplateEditor)
            invoices->switchToTemplateEditor();
        // Taken after the screen is prepared, so the difference of one is the work of the command
        // alone.
        const qsizetype before = database->getInvoices().size();
        groups->actionNewInvoice(nullptr);
        EXPECT_EQ(database->getInvoices().size(), before + 1) << viaTemplateEditor;
        EXPECT_EQ(open->items().size(), 1) << viaTemplateEditor;

        // The same steps for the recurring screen, which has its own controller and its own list.
        groups->selectRecurring();
        recurring->switchToInvoiceInfoView(openRecurring);
        if (viaTemplateEditor)
            recurring->switchToTemplateEditor();
        const qsizetype recurringBefore = database->getRecurringInvoices().size();
        groups->actionNewRecurring(nullptr);
        EXPECT_EQ(database->getRecurringInvoices().size(), recurringBefore + 1) << viaTemplateEditor;
        EXPECT_EQ(openRecurring->items().size(), 1) << viaTemplateEditor;
    }
}

TEST_F(SidebarTest, AProjectIsRenamedWhereItStands)
{
    QVProject *project = makeProject(QStringLiteral("Old name"));
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    groups->selectProject(project);
    // The edit needs the keyboard: the editor is expected to become first responder, and the keys
    // below are sent to this window.
    window->makeKeyWindow();

    groups->actionRename(nullptr);
    platform::TextField *editor = outline->currentEditor();
    ASSERT_NE(editor, nullptr);
    // The editor takes the cell's text frame: 22 in from the left, 30 short of the right.
    const QRectF cell = outline->frameOfCellAtRow(rowOf(project));
    EXPECT_EQ(editor->frame().x(), cell.x() + 22);
    // 52 is the 22 points on the left and the 30 on the right taken together, the same inset the
    // cell uses for its text.
    EXPECT_EQ(editor->frame().width(), cell.width() - 52);
    EXPECT_EQ(editor->stringValue(), QStringLiteral("Old name"));
    EXPECT_EQ(window->firstResponder(), editor);

    // Esc keeps the old name.
    key(Qt::Key_Escape);
    EXPECT_EQ(outline->currentEditor(), nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("Old name"));
    endEvent();

    // Empties the history, so the undo name checked below can come from the rename and nothing
    // before it.
    document->undoManager()->removeAllActions();
    groups->actionRename(nullptr);
    editor = outline->currentEditor();
    ASSERT_NE(editor, nullptr);
    // The characters travel as the event's text, with no key code of their own. The result is the
    // new word alone, so the first one replaces the old name: the editor opens with its text
    // selected.
    for (QChar c : QStringLiteral("Harbor"))
        uitest::key(window, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    key(Qt::Key_Return);
    EXPECT_EQ(outline->currentEditor(), nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("Harbor"));
    // After Return the keys go back to the outline view, so the arrow keys work again without a
    // click.
    EXPECT_EQ(window->firstResponder(), outline);
    endEvent();
    // No named undo group of its own.
    EXPECT_TRUE(document->undoManager()->undoActionName().isEmpty());

    // An empty name is a name too.
    groups->actionRename(nullptr);
    outline->currentEditor()->setStringValue(QString());
    // Sends the command that Return stands for straight to the outline view, without a key event.
    // A null and an empty QString compare equal, so the check below accepts either.
    outline->doCommandBySelector(outline->currentEditor(), "insertNewline:");
    EXPECT_EQ(project->name(), QString());
    endEvent();

    // Only a project row is renamed.
    groups->selectClients();
    // The clients row has no name to edit, so the command does nothing and no editor appears.
    groups->actionRename(nullptr);
    EXPECT_EQ(outline->currentEditor(), nullptr);
}

TEST_F(SidebarTest, RemoveDuplicateAndTheDeleteKeysWorkOnTheSelectedProject)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    // The line belongs to a project and to an invoice at once, which lets the test see which of
    // the two links a duplicate keeps.
    QVItem *item = database->createMaterial();
    item->setProject(project);
    item->setInvoice(database->createInvoice());
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();

    // Duplicate: a copy of the project, not invoiced, in its own undo group.
    groups->selectProject(project);
    groups->actionDuplicate(nullptr);
    endEvent();
    // Duplicating moves the selection to the copy. Remove, further down, therefore takes the copy
    // away and leaves the original.
    QVProject *copy = groups->selectedProject();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, project);
    EXPECT_EQ(copy->name(), QStringLiteral("Harbor"));
    // The copy has a line of its own whose invoice is null, while the original line stays on its
    // invoice: the work isn't billed twice.
    ASSERT_EQ(copy->items().size(), 1);
    EXPECT_EQ(copy->items().first()->invoice(), nullptr);
    EXPECT_NE(item->invoice(), nullptr);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Project Duplicating"));
    EXPECT_EQ(rows().count(QStringLiteral("P:Harbor")), 2);

    // Remove, from the menu.
    groups->actionRemove(nullptr);
    EXPECT_TRUE(copy->isDeleted());
    // The removal rebuilds the rows itself, without a reloadGroups() from the test, and hands the
    // selection to the Projects row.
    EXPECT_EQ(rows().count(QStringLiteral("P:Harbor")), 1);
    EXPECT_EQ(outline->selectedRow(), rowOf(QStringLiteral("Projects")));

    // The delete keys, in the sidebar.
    for (int qtKey : {Qt::Key_Backspace, Qt::Key_Delete}) {
        // Each key needs a project of its own, as the one before is deleted by then.
        QVProject *doomed = makeProject(QStringLiteral("Doomed"));
        groups->reloadGroups();
        // Selects the project and gives the outline view the keys, and a delete key needs both to
        // work on this project.
        click(rowOf(doomed));
        ASSERT_EQ(window->firstResponder(), outline);
        key(qtKey);
        EXPECT_TRUE(doomed->isDeleted()) << qtKey;
        EXPECT_EQ(rowOf(doomed), -1);
    }

    // On a screen's row they delete nothing.
    click(rowOf(QStringLiteral("Clients")));
    // An open project is still listed but not selected. The commands go by the selection, so the
    // key and the three commands have to leave it as it is.
    key(Qt::Key_Backspace);
    groups->actionRemove(nullptr);
    groups->actionDuplicate(nullptr);
    EXPECT_FALSE(project->isDeleted());
    EXPECT_EQ(tab(), QStringLiteral("Clients"));
    groups->actionStatusClosed(nullptr);
    EXPECT_EQ(project->status(), std::optional<qint64>(QVProjectStatusActive));
}

TEST_F(SidebarTest, ADeleteHandlerMayTakeTheSidebarAway)
{
    // Whatever a handler does to the view, the view touches nothing of
    // itself after telling it.
    QPointer<QVGroupsOutlineView> guard(outline);
    // The handler takes the sender as a QObject, as the action list expects. The QPointer turns
    // null when the view is deleted, so a second call would delete a null pointer, which does
    // nothing.
    struct Killer : QObject {
        QPointer<QVGroupsOutlineView> view;
        void kill(QObject *) { delete view.data(); }
    } killer;
    killer.view = outline;
    auto actions = std::make_unique<ZVActionList>();
    actions->addTarget(&killer, &Killer::kill);
    // Replaces the handlers the sidebar had put there, so the key reaches the killer and doesn't
    // remove a project.
    outline->setDeleteActions(std::move(actions));
    window->makeFirstResponder(outline);
    // key() sends the press and then the release. The view is deleted during the press, so the
    // window also has to cope with a release whose receiver is gone. The fixture's outline pointer
    // must not be used from here on.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(guard.isNull());
    // The controller lives on without its outline view.
    groups->reloadGroups();
    groups->selectInvoices();
    // The controller's own reference to the view has become null, which is how the two calls above
    // can do without it.
    EXPECT_EQ(groups->groups(), nullptr);
}

TEST_F(SidebarTest, ExpandingAndCollapsingIsRememberedWithoutAnUndoStep)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    groups->reloadGroups();
    // The expansion was never set for this document, and the row starts closed.
    EXPECT_FALSE(groups->projectsExpanded());
    EXPECT_EQ(rowOf(project), -1);
    endEvent();
    // Clears what making the project left behind, so canUndo() at the end answers for the opening
    // and closing alone.
    document->undoManager()->removeAllActions();

    // Taken once and used for both clicks. Opening adds rows below the Projects row, so its
    // triangle doesn't move.
    const QRectF triangle = outline->frameOfOutlineCellAtRow(rowOf(QStringLiteral("Projects")));
    ASSERT_FALSE(triangle.isNull());
    uitest::click(window, inWindow(triangle.center()));
    EXPECT_TRUE(groups->projectsExpanded());
    // The state is written to the document's preferences at once, without a rebuild.
    EXPECT_EQ(settings->groupsExpandedProjects(), std::optional<bool>(true));
    EXPECT_GE(rowOf(project), 0);
    // Opening the row selects nothing.
    EXPECT_EQ(tab(), QStringLiteral("Invoices"));

    // A selected project hands the selection to its row when it closes.
    groups->selectProject(project);
    uitest::click(window, inWindow(triangle.center()));
    EXPECT_FALSE(groups->projectsExpanded());
    EXPECT_EQ(settings->groupsExpandedProjects(), std::optional<bool>(false));
    // The project's row disappears with the closing. The selection goes to its parent, so the
    // projects screen keeps a highlighted row.
    EXPECT_EQ(outline->selectedRow(), rowOf(QStringLiteral("Projects")));
    groups->reloadGroups();
    EXPECT_FALSE(groups->projectsExpanded());
    endEvent();
    // The setting is stored in the document and changed twice, yet there is nothing to undo:
    // opening a row is no edit.
    EXPECT_FALSE(document->undoManager()->canUndo());

    // The arrow keys open and close it too.
    window->makeFirstResponder(outline);
    // The Projects row is selected at this point, and Right and Left act on the selected row.
    key(Qt::Key_Right);
    EXPECT_TRUE(groups->projectsExpanded());
    key(Qt::Key_Left);
    EXPECT_FALSE(groups->projectsExpanded());
}

TEST_F(SidebarTest, TheCellsShowIconsTheHeaderAndOverdueProjectsButNoCounts)
{
    QVProject *late = makeProject(QStringLiteral("Late"));
    // Three days of 86400 seconds to either side of now, far enough for the time of day not to
    // matter.
    late->setDueDate(platform::now().addingSeconds(-3 * 86400));
    QVProject *onTime = makeProject(QStringLiteral("On time"));
    onTime->setDueDate(platform::now().addingSeconds(3 * 86400));
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    QVGroupsCell cell;
    // One cell serves all the rows, so it still carries the values of the row before. Stale values
    // are planted here to show that preparing the header clears them.
    cell.setCount(7);
    cell.setOverdue(true);
    groups->outlineViewWillDisplayCellForTableColumnItem(outline, &cell, 0, outline->itemAtRow(0));
    EXPECT_EQ(cell.titleText(), QStringLiteral("MANAGE"));
    EXPECT_EQ(cell.count(), 0);
    EXPECT_FALSE(cell.overdue());
    EXPECT_FALSE(cell.icon().isValid());
    EXPECT_TRUE(cell.font().isBold() || cell.font().fontName().contains(QStringLiteral("Semibold"))
                || cell.font().styleName().contains(QStringLiteral("Semi")));
    const struct {
        QString group;
        QString icon;
    } icons[] = {
        {QStringLiteral("Invoices"), QStringLiteral("groupInvoice.png")},
        {QStringLiteral("Recurring"), QStringLiteral("groupCalendar.png")},
        {QStringLiteral("Inventory"), QStringLiteral("groupInventory.png")},
        {QStringLiteral("Clients"), QStringLiteral("groupClients.png")},
        {QStringLiteral("Projects"), QStringLiteral("groupProjects.png")},
        {QStringLiteral("Reports"), QStringLiteral("groupReports.png")},
    };
    for (const auto &row : icons) {
        groups->outlineViewWillDisplayCellForTableColumnItem(outline, &cell, 0, Item::group(row.group));
        // The header was prepared just before with a title, which a screen's row has to remove
        // again, or the cell would go on drawing it.
        EXPECT_TRUE(cell.titleText().isNull());
        EXPECT_EQ(cell.icon(), platform::Image::named(row.icon)) << row.group.toStdString();
        EXPECT_TRUE(cell.icon().isValid()) << row.group.toStdString();
        EXPECT_EQ(cell.count(), 0);
        EXPECT_EQ(groups->outlineViewObjectValueForTableColumnByItem(outline, 0, Item::group(row.group)).toString(),
                  row.group);
    }
    groups->outlineViewWillDisplayCellForTableColumnItem(outline, &cell, 0, Item::forProject(late));
    EXPECT_TRUE(cell.overdue());
    // The Reports row before this one set an icon, and a project's row must not inherit it.
    EXPECT_FALSE(cell.icon().isValid());
    groups->outlineViewWillDisplayCellForTableColumnItem(outline, &cell, 0, Item::forProject(onTime));
    EXPECT_FALSE(cell.overdue());
    EXPECT_EQ(groups->outlineViewObjectValueForTableColumnByItem(outline, 0, Item::forProject(onTime)).toString(),
              QStringLiteral("On time"));
    EXPECT_EQ(groups->overdueInvoices(), 0);
    EXPECT_EQ(groups->overdueRecurring(), 0);
    // Zero even with one project past its due date: the marker on the row shows the delay, and the
    // sidebar gives no number for it.
    EXPECT_EQ(groups->overdueProjects(), 0);

    // The disclosure triangle follows the key state of the window.
    QVGroupsController::OutlineCell triangle;
    window->makeKeyWindow();
    groups->outlineViewWillDisplayOutlineCellForTableColumnItem(outline, &triangle, 0,
                                                                Item::group(QStringLiteral("Projects")));
    // The image is the closed triangle and the alternate image the open one, so the two are set as
    // a pair for a row in either state.
    EXPECT_EQ(triangle.image, QStringLiteral("showArchivedRight.png"));
    EXPECT_EQ(triangle.alternateImage, QStringLiteral("showArchivedDown.png"));
    // With no key window the sidebar's window counts as inactive and both images change to their
    // inactive form.
    platform::Application::shared()->setKeyWindow(nullptr);
    groups->outlineViewWillDisplayOutlineCellForTableColumnItem(outline, &triangle, 0,
                                                                Item::group(QStringLiteral("Projects")));
    EXPECT_EQ(triangle.image, QStringLiteral("showArchivedRightInactive.png"));
    EXPECT_EQ(triangle.alternateImage, QStringLiteral("showArchivedDownInactive.png"));
}

TEST_F(SidebarTest, SelectedClientsAreAllClientsOnlyOnTheClientsRow)
{
    // The later name in the alphabet is made first, so an answer in the order of creation would
    // differ from the sorted list.
    QVClient *b = database->createClient();
    b->setCompanyValue(QStringLiteral("Brightline"));
    QVClient *a = database->createClient();
    a->setCompanyValue(QStringLiteral("Acme"));
    groups->selectInvoices();
    EXPECT_TRUE(groups->selectedClients().isEmpty());
    groups->selectClients();
    EXPECT_EQ(groups->selectedClients(), database->getClientsSortedByDisplayName());
    EXPECT_EQ(groups->selectedClients().size(), 2);
    // The row stands for the whole list, so no single client is selected even while there are
    // clients.
    EXPECT_EQ(groups->selectedClient(), nullptr);
}

TEST_F(SidebarTest, TheSelectionIsKeptInTheWindowsState)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    QVClient *client = database->createClient();
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    // Kept as a number, because the saved state stores the row's position in the list and the
    // cases below compare against it.
    const int projectRow = rowOf(project);

    // Written: the project on the projects screen, else the screen's number.
    groups->selectProject(project);
    QVariantMap coder;
    // The state goes into a map of its own under the class name, so the caller's coder can hold
    // the state of other objects as well.
    groups->encodeRestorableStateWithCoder(coder);
    QVariantMap state = coder.value(QStringLiteral("QVGroupsController")).toMap();
    EXPECT_EQ(state.value(QStringLiteral("selectedGroupObject")).toUrl(), project->objectID().URIRepresentation());
    EXPECT_EQ(state.value(QStringLiteral("selectedRow")).toInt(), projectRow);
    groups->selectInvoicesInBackground();
    coder.clear();
    groups->encodeRestorableStateWithCoder(coder);
    state = coder.value(QStringLiteral("QVGroupsController")).toMap();
    // Two values are kept because they can differ: 0 names the invoices screen now showing, while
    // selectedRow still gives the highlighted project.
    EXPECT_EQ(state.value(QStringLiteral("selectedGroupObject")), QVariant(0));
    EXPECT_EQ(state.value(QStringLiteral("selectedRow")).toInt(), projectRow);
    // The screens are numbered in their order in the sidebar from 0 for Invoices to 5 for Reports.
    // The header isn't counted, so Recurring is number 1 but row 2.
    const std::vector<std::pair<std::function<void()>, int>> numbers{
        {[this] { groups->selectRecurring(); }, 1}, {[this] { groups->selectInventory(); }, 2},
        {[this] { groups->selectClients(); }, 3},   {[this] { groups->selectProjects(); }, 4},
        {[this] { groups->selectReports(); }, 5},
    };
    for (const auto &row : numbers) {
        row.first();
        coder.clear();
        groups->encodeRestorableStateWithCoder(coder);
        EXPECT_EQ(
            coder.value(QStringLiteral("QVGroupsController")).toMap().value(QStringLiteral("selectedGroupObject")),
            QVariant(row.second));
    }

    // Read back.
    const QUrl projectUrl = project->objectID().URIRepresentation();
    const QUrl clientUrl = client->objectID().URIRepresentation();
    // A selectedRow of -2 means that the row isn't checked in this case. It can't be mistaken for
    // -1, the outline view's answer for no selection.
    const struct {
        const char *name;
        QVariant selected;
        QVariant row;
        QString tab;
        int selectedRow;
    } cases[] = {
        {"a project", projectUrl, QVariant(), QStringLiteral("Projects"), projectRow},
        {"the invoices, the project highlighted", 0, projectRow, QStringLiteral("Invoices"), projectRow},
        {"the reports as a real number", 5.0, QVariant(), QStringLiteral("Reports"), -2},
        {"a client is no row", clientUrl, QVariant(), QStringLiteral("Clients"), -2},
        {"a number out of range", 6, QVariant(), QStringLiteral("Clients"), -2},
        {"a text", QStringLiteral("Invoices"), QVariant(), QStringLiteral("Clients"), -2},
        {"a row out of range", 1, 99, QStringLiteral("Recurring"), 2},
        {"no row", 1, -1, QStringLiteral("Recurring"), 2},
    };
    for (const auto &c : cases) {
        // Each case starts from the clients screen, so a saved value that can't be used shows up
        // as the Clients tab being left in place.
        groups->selectClients();
        QVariantMap saved;
        saved.insert(QStringLiteral("selectedGroupObject"), c.selected);
        // An invalid variant stands for a key that was never saved. It is left out of the map
        // altogether, and the screen's own row is expected then.
        if (c.row.isValid())
            saved.insert(QStringLiteral("selectedRow"), c.row);
        // An unusable row doesn't spoil a usable screen: with 1 and 99 the recurring screen still
        // comes up, with its own row 2 highlighted.
        groups->restoreStateWithCoder({{QStringLiteral("QVGroupsController"), saved}});
        EXPECT_EQ(tab(), c.tab) << c.name;
        if (c.selectedRow != -2) {
            EXPECT_EQ(outline->selectedRow(), c.selectedRow) << c.name;
        }
    }
    // Anything but a dictionary is ignored.
    groups->selectClients();
    groups->restoreStateWithCoder({{QStringLiteral("QVGroupsController"), QStringLiteral("junk")}});
    EXPECT_EQ(tab(), QStringLiteral("Clients"));
}

TEST_F(SidebarTest, TheSidebarsSelectionComesBackWithTheWindow)
{
    const QString path = saveAs(document, QStringLiteral("sidebar.qvdb"));
    // Saved under a name, the document works on the file's objects.
    settings = document->preferences();
    database = document->database();
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    groups->selectProject(project);
    ASSERT_EQ(groups->selectedProject(), project);
    // The user closes the window in an event of its own.
    endEvent();
    closeWindow(document);

    QVDocument *reopened = open(path);
    ASSERT_NE(reopened, nullptr);
    QVGroupsController *restored = reopened->groupsController();
    ASSERT_NE(restored->selectedProject(), nullptr);
    // Compared by name, because the project made above belongs to the closed document and the
    // reopened one has objects of its own.
    EXPECT_EQ(restored->selectedProject()->name(), QStringLiteral("Harbor"));
    EXPECT_EQ(restored->currentController(), reopened->projectsController());
    EXPECT_EQ(reopened->tabs()->selectedTabViewItem()->identifier().toString(), QStringLiteral("Projects"));
}

TEST_F(SidebarTest, TheProjectRowsFollowTheDocumentToItsNewStoreAndLeaveWithIt)
{
    QVProject *project = makeProject(QStringLiteral("Harbor"));
    settings->setGroupsExpandedProjects(true);
    groups->reloadGroups();
    groups->selectProject(project);
    // Save As reopens the copy: the rows show the copy's objects.
    saveAs(document, QStringLiteral("moved.qvdb"));
    // Counted by name: after the move the pointer made above stands for the object in the old
    // store. One row shows that the old rows were replaced and not added to.
    EXPECT_EQ(rows().count(QStringLiteral("P:Harbor")), 1);
    for (int row = 0; row < outline->numberOfRows(); ++row) {
        const Item item = outline->itemAtRow(row);
        if (item.isProject()) {
            // A row left over from the old store would still carry the right name, but its object
            // would belong to another context.
            EXPECT_EQ(item.project->managedObjectContext(), document->managedObjectContext());
        }
    }
    // Drawing reads the name and due date of the project rows, so it goes through the objects the
    // rows refer to.
    EXPECT_FALSE(outline->imageOfBounds().isNull());
    // Closed, the window may still draw: no row points into the store that went.
    QPointer<QVGroupsOutlineView> view(outline);
    closeWindow(document);
    // Closing may delete the view at once or leave it for later, so it is looked at only while the
    // guarded pointer still holds it.
    if (view) {
        EXPECT_FALSE(rows().contains(QStringLiteral("P:Harbor")));
        EXPECT_FALSE(view->imageOfBounds().isNull());
    }
}

TEST_F(SidebarTest, ALockedDocumentShowsTheCoverAndNoActionMenu)
{
    QStringList log;
    FakeScreen fake(QStringLiteral("fake"), &log);
    groups->setCurrentController(&fake);
    // Setting the password is not enough to change the window; the cover comes with the reload
    // that follows.
    ASSERT_TRUE(settings->setLockPassword(QStringLiteral("secret")));
    groups->reload();
    EXPECT_FALSE(window->lockScreenView()->isHidden());
    EXPECT_TRUE(document->tabs()->isHidden());
    EXPECT_TRUE(window->sidebarView()->isHidden());
    // The fake is still the current screen, but its menu is withdrawn, so its commands can't be
    // reached while the document is locked.
    EXPECT_TRUE(between().isEmpty());

    document->unlockWithoutReload();
    // Unlocking leaves the window as it is, so it takes a second reload to bring back the tabs,
    // the sidebar and the screen's menu.
    groups->reload();
    EXPECT_TRUE(window->lockScreenView()->isHidden());
    EXPECT_FALSE(document->tabs()->isHidden());
    EXPECT_FALSE(window->sidebarView()->isHidden());
    EXPECT_EQ(between(), QStringList{QStringLiteral("fake")});
    // The fake is a local, so the sidebar has to let go of it before the test ends.
    groups->setCurrentController(document->invoicesController());
}

} // namespace
