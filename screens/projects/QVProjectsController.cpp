/*
 * Runs the projects screen: a title strip over a tab view with a grid, a table and an info page
 * for one project, plus the status bar buttons, menus, clipboard, drops and window restoration
 * that belong to them. Nearly everything shown passes through reload(), which opens the page of
 * m_project if one is set and otherwise fills the list tab in view from the database, narrowed by
 * m_client and m_filter. Changing tabs goes through showListTab() or switchToProjectInfoView(),
 * which rewire the shared buttons before they select the tab. Calls into the sidebar or a reload
 * may destroy the controller, so many methods keep a QPointer to themselves and test it before
 * they go on.
 */
#include "screens/projects/QVProjectsController.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "controls/QVBlackPopUpMenu.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlueTextAreaWithScroll.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVBackButton.h"
#include "kit/QVEditCommands.h"
#include "kit/QVFilterButton.h"
#include "kit/QVGridViewArchiveLine.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/QVViewButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGridList.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTextField.h"
#include "kit/ZVView.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Predicate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabView.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectGridView.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVProjectInfoViewContainer.h"
#include "screens/projects/QVProjectTableView.h"
#include "screens/projects/QVProjectTitleView.h"
#include "screens/projects/QVProjectView.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/store/StoreValues.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Encoding and restoring both use this key, so a changed value makes restoreStateWithCoder() skip
// state that was saved under the old one.
const QString ClassKey = QStringLiteral("QVProjectsController");

// A QVariant remembers the exact pointer type it was made from. The upcast gives the list one
// element type whatever T is, so a reader can ask for ManagedObject pointers without knowing the
// model class.
template <class T>
QVariantList managedObjects(const QList<T *> &objects)
{
    QVariantList list;
    for (T *object : objects)
        list.append(QVariant::fromValue(static_cast<platform::ManagedObject *>(object)));
    return list;
}

// The copy dictionaries of objects, archived for a pasteboard.
template <class T>
QByteArray archiveOfCopies(QVDatabase *db, const QList<T *> &objects)
{
    // Without a database the list stays empty and is archived as such. holdsCopyDictionaries()
    // turns down a payload with no dictionaries, so such an archive cannot start a drop.
    QVariantList dictionaries;
    if (db)
        for (T *object : objects)
            dictionaries.append(db->copyDictionaryForObject(object));
    return ZVConvert::archiveObjectToData(dictionaries);
}

// Wraps the URLs one by one in their given order, because the restoration state is a QVariantMap
// and holds lists as QVariantList.
QVariantList urlList(const QList<QUrl> &urls)
{
    QVariantList list;
    for (const QUrl &url : urls)
        list.append(url);
    return list;
}

// The screen's menu: the action menu the sidebar puts into the main menu,
// and the context menu of the lists. Their items aim at the controller.
std::unique_ptr<platform::Menu> makeScreenMenu(platform::Responder *target)
{
    auto menu = std::make_unique<platform::Menu>(platform::localized(QStringLiteral("Project")));
    // An item carries its action as a name and its identity as a tag. The name has to match an
    // entry of the table in the constructor, and the tag a case in validateMenuItem(), so the
    // three places change together.
    const auto add = [&](platform::Menu *into, const char *title, const char *action, int tag) {
        auto *item = new platform::MenuItem(platform::localized(QString::fromLatin1(title)), QByteArray(action));
        item->setTag(tag);
        item->setTarget(target);
        into->addItem(item);
        return item;
    };
    add(menu.get(), "New Project", "actionNewProject:", 101);
    add(menu.get(), "Edit", "actionEdit:", 102);
    add(menu.get(), "Remove", "actionRemove:", 103);
    add(menu.get(), "Duplicate", "actionDuplicate:", 104);
    // The parent item has no action of its own and just opens the submenu. Its tag is still
    // validated, which disables the whole submenu while no project is selected.
    platform::MenuItem *status = add(menu.get(), "Status", "", 105);
    auto *statuses = new platform::Menu(platform::localized(QStringLiteral("Status")));
    // The submenu tags are 1050 plus the status number. validateMenuItem() subtracts 1050 again,
    // so 1052 stands for status 2; a new status needs a tag that follows the same sum.
    add(statuses, "Draft", "actionStatusDraft:", 1051);
    add(statuses, "Active", "actionStatusActive:", 1052);
    add(statuses, "Closed", "actionStatusClosed:", 1053);
    status->setSubmenu(statuses);
    add(menu.get(), "Add to Inventory", "actionAddToInventory:", 112);
    return menu;
}

} // namespace

QVProjectsController::QVProjectsController(QObject *parent) : QVController(parent)
{
    // Ties the action names used by menu items to member functions. "delete:" leads to
    // deleteSelection() because delete is a reserved word in C++ and cannot name a method.
    const struct {
        const char *name;
        void (QVProjectsController::*method)(QObject *);
    } actions[] = {
        {"actionNewProject:", &QVProjectsController::actionNewProject},
        {"actionEdit:", &QVProjectsController::actionEdit},
        {"actionRemove:", &QVProjectsController::actionRemove},
        {"actionDuplicate:", &QVProjectsController::actionDuplicate},
        {"actionAddToInventory:", &QVProjectsController::actionAddToInventory},
        {"actionStatusDraft:", &QVProjectsController::actionStatusDraft},
        {"actionStatusActive:", &QVProjectsController::actionStatusActive},
        {"actionStatusClosed:", &QVProjectsController::actionStatusClosed},
        {"cut:", &QVProjectsController::cut},
        {"copy:", &QVProjectsController::copy},
        {"paste:", &QVProjectsController::paste},
        {"delete:", &QVProjectsController::deleteSelection},
        {"selectAll:", &QVProjectsController::selectAll},
    };
    for (const auto &entry : actions) {
        // The member pointer is copied into the lambda, since the table is a local of the
        // constructor and is gone by the time an action fires.
        const auto method = entry.method;
        registerAction(QByteArray(entry.name), [this, method](QObject *sender) { (this->*method)(sender); });
    }
    // The views come first: awakeFromNib() sets the title's filter and the header's editing state,
    // and skips both when those views do not exist yet.
    buildViews();
    awakeFromNib();
}

QVProjectsController::~QVProjectsController()
{
    // Unregistering comes first, so a notification sent while the popup is torn down no longer
    // finds this object among the observers.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    destroyInvoiceMenu();
}

// The views are built by the constructor. The object is returned without a parent, so the caller
// has to take ownership of it.
QVProjectsController *QVProjectsController::controllerWithNib()
{
    return new QVProjectsController();
}

void QVProjectsController::buildViews()
{
    // A nominal size for laying out the frames; the autoresizing masks stretch the views once the
    // root gets its real size. The root is flipped, so y runs downwards: the title takes 0 to 35,
    // the tab view 35 to 600, and a page is 900 by 565.
    const double width = 900;
    const double height = 600;
    auto *root = new ZVView(QRectF(0, 0, width, height));
    root->setFlipped(true);
    m_root = root;

    m_title = new QVProjectTitleView(QRectF(0, 0, width, 35));
    m_title->setController(this);
    m_title->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    root->addSubview(m_title);

    m_tabView = new platform::TabView(QRectF(0, 35, width, height - 35));
    m_tabView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    root->addSubview(m_tabView);
    const QRectF page(0, 0, width, height - 35);

    m_gridScrollView = new platform::ScrollView(page);
    m_gridScrollView->setHasVerticalScroller(true);
    m_gridScrollView->setAutohidesScrollers(true);
    m_grid = new QVProjectGridView(page);
    m_grid->setController(this);
    m_gridScrollView->setDocumentView(m_grid);

    m_table = new QVProjectTableView(page);
    m_table->setController(this);

    m_infoPane = new platform::View(page);
    const double collapsed = TopViewHeightMinimized;
    // The container is taller than the space under the header by InfoViewContainerOverlap, so its
    // upper edge reaches beneath the header, which is added after it. applyFrames() and
    // animationNewFrames() use the same sum, and the three must stay alike or the seam jumps at
    // the first toggle.
    m_container = new QVProjectInfoViewContainer(
        QRectF(0, 0, width, page.height() - collapsed + InfoViewContainerOverlap));
    m_container->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_infoPane->addSubview(m_container);
    // Starts at y 0 and is five shorter than the container. Being sizable in both directions it
    // keeps that gap while the container grows and shrinks with the header.
    m_infoHost = new platform::View(QRectF(0, 0, width, m_container->frame().height() - 5));
    m_infoHost->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_container->addSubview(m_infoHost);
    // viewWithList() returns the outer view and hands back the list inside it through the last
    // argument. The outer view goes into the hierarchy, while m_infoView keeps the list, which is
    // what the rest of the controller talks to.
    QVProjectView *list = nullptr;
    platform::View *listView = QVProjectView::viewWithList(m_infoHost->bounds(), nullptr, &list);
    listView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_infoHost->addSubview(listView);
    m_infoView = list;
    // The header follows the totals of the list (edits, running timers).
    list->totalsChangedActions()->addTarget(this, &QVProjectsController::listTotalsChanged);
    // Escape in the list is the way back to where the project came from.
    list->escActions()->addTarget(this, &QVProjectsController::listEscaped);
    m_container->awakeFromNib();
    // The header sits at the far end of the pane's y axis, at page height minus its own height,
    // and keeps its distance to that end through MinYMargin. applyFrames() relies on the same
    // orientation.
    m_topView = new QVProjectInfoTopView(QRectF(0, page.height() - collapsed, width, collapsed));
    m_topView->setController(this);
    m_topView->setAutoresizingMask(platform::View::WidthSizable | platform::View::MinYMargin);
    m_infoPane->addSubview(m_topView);

    // The pages are added before the signal below is connected, so a selection made while adding
    // them does not reach tabWillChange() and is not taken for a list the user came from.
    m_tabView->addTabViewItem(gridTab(), m_gridScrollView);
    m_tabView->addTabViewItem(tableTab(), m_table);
    m_tabView->addTabViewItem(infoTab(), m_infoPane);
    connect(m_tabView, &platform::TabView::willSelectTabViewItem, this,
            [this](platform::TabView *, int index) { tabWillChange(index); });

    m_grid->awakeFromNib();
    m_grid->frameChanged();
    m_table->awakeFromNib();

    // Two separate menus are built because the context menu also gets the edit commands, which the
    // action menu does not. The list receives a raw pointer and the controller keeps the ownership
    // in m_rightClickMenu.
    m_rightClickMenu = makeScreenMenu(this);
    QVEditCommands::addToContextMenu(m_rightClickMenu.get());
    m_infoView->setRightClickMenu(m_rightClickMenu.get());
    setActionMenu(makeScreenMenu(this));
    setView(root);
}

void QVProjectsController::awakeFromNib()
{
    m_lastSelectedTab.clear();
    // The filters are written directly, as setFilter() would also run reload() on a screen that
    // has nothing to show yet. Zero means no status filter.
    m_filter = 0;
    m_defaultFilter = 0;
    m_clientFilter = 0;
    if (m_title)
        m_title->setFilter(0);
    // The header starts collapsed, showing its fields read-only.
    setHeaderEditing(false, false);
}

// ---- Static helpers ---------------------------------------------------------

bool QVProjectsController::holdsCopyDictionaries(const QByteArray &data)
{
    // Data that cannot be read and an archive without entries are both refused. performDrop()
    // depends on this to turn a drop down before it opens an undo group.
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    return dictionaries && !dictionaries->isEmpty();
}

bool QVProjectsController::generalPasteboardHasType(const QString &type)
{
    // The wrapper is made afresh for each question, because the mime data belongs to the clipboard
    // and its pointer may become invalid when the contents change.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const platform::Pasteboard pasteboard(clipboard ? clipboard->mimeData() : nullptr);
    return pasteboard.hasType(type);
}

// Builds a predicate for the chosen category and evaluates it on one project. The [cd] option
// ignores case and accents, so "cafe" finds "Café". A missing project or a predicate that could
// not be built counts as no match.
bool QVProjectsController::projectMatchesSearch(QVProject *project, const QString &phrase, qint64 category)
{
    if (!project)
        return false;
    QString format;
    QVariantList arguments{phrase};
    switch (category) {
    case 1:
        format = QStringLiteral("name CONTAINS[cd] %@");
        break;
    case 2:
        format = QStringLiteral("client.displayName CONTAINS[cd] %@");
        break;
    case 3:
        format = QStringLiteral("notes CONTAINS[cd] %@");
        break;
    // Category 0, and a number outside 1 to 3, searches the three fields together. The format then
    // has three placeholders, so the phrase has to be passed three times.
    default:
        format = QStringLiteral("name CONTAINS[cd] %@ OR client.displayName CONTAINS[cd] %@ OR notes CONTAINS[cd] %@");
        arguments = {phrase, phrase, phrase};
        break;
    }
    const platform::PredicatePtr predicate = platform::Predicate::predicateWithFormat(format, arguments);
    return predicate && predicate->evaluateWithObject(project);
}

// The position in this list is the category number that projectMatchesSearch() switches on: 0 All,
// 1 project name, 2 client name, 3 notes. Reordering one without the other would search the wrong
// field.
QStringList QVProjectsController::projectSearchCategories()
{
    return {platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("Project name")),
            platform::localized(QStringLiteral("Client name")), platform::localized(QStringLiteral("Project notes"))};
}

// ---- Neighbours -------------------------------------------------------------

QVGroupsController *QVProjectsController::groups() const
{
    // Asked from the document at each call instead of being cached, so a controller without a
    // document has no sidebar, and callers have to test for null. statusBar() works the same way.
    QVDocument *doc = document();
    return doc ? doc->groupsController() : nullptr;
}

QVStatusBarController *QVProjectsController::statusBar() const
{
    QVDocument *doc = document();
    return doc ? doc->statusBarController() : nullptr;
}

// While this holds, the status bar offers no buttons on its right side and validateMenuItem()
// disables the menu items. A missing document counts as not browsing.
bool QVProjectsController::documentBrowsesVersions() const
{
    QVDocument *doc = document();
    return doc && doc->isInVersionsBrowsing();
}

// Just records the project; nothing changes on screen until reload() runs. It then opens the
// project's page, or with null goes on to the lists.
void QVProjectsController::setProject(QVProject *project)
{
    m_project = project;
}

// This is the project the info list holds, which can differ from m_project: backToList() clears
// m_project while the list keeps its project. m_infoProject answers only when the list view no
// longer exists.
QVProject *QVProjectsController::infoProject() const
{
    return m_infoView ? m_infoView->project() : m_infoProject;
}

QVProjectView *QVProjectsController::infoView() const
{
    return m_infoView.data();
}

QVItemListHeaderView *QVProjectsController::header() const
{
    return m_infoView ? m_infoView->header() : nullptr;
}

// The list is filled before the header. Filling it may end this controller, so the members are not
// touched again until the guard has been tested.
void QVProjectsController::setInfoListProject(QVProject *project)
{
    m_infoProject = project;
    QPointer<QVProjectsController> self(this);
    if (m_infoView)
        m_infoView->setProject(project);
    if (self && m_topView)
        m_topView->setProject(project);
}

void QVProjectsController::listTotalsChanged(QObject *)
{
    if (m_topView)
        m_topView->updateTotals();
}

// Fires the back button's own targets instead of choosing a destination, so Escape follows
// whatever that button is wired to at the moment. A hidden button means there is no way back, and
// the key does nothing.
void QVProjectsController::listEscaped(QObject *)
{
    if (!m_title || m_title->backButton()->isHidden())
        return;
    QVBackButton *back = m_title->backButton();
    back->clickActions()->inform(back);
}

// validateMenuItem() uses this to keep Remove and Duplicate off the row that was just added.
// NotFound is ruled out first, because the index is narrowed to int for the lookup.
bool QVProjectsController::newItemRowSelected() const
{
    if (!m_infoView)
        return false;
    const qint64 row = m_infoView->newlyAddedRowIndex();
    return row != QVTableView::NotFound && m_infoView->selectedRowIndexes().count(int(row)) > 0;
}

// Returns an empty string when no tab is selected, so the comparisons with the tab identifiers
// made throughout this class simply fail.
QString QVProjectsController::selectedTab() const
{
    platform::TabView::Item *item = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    return item ? item->identifier().toString() : QString();
}

// The tab alone is not enough, since it stays selected while another screen is shown; the sidebar
// must also name this controller as the current one. The two tests below follow the same rule.
bool QVProjectsController::isInProjectsTableView() const
{
    QVGroupsController *sidebar = groups();
    return sidebar && sidebar->currentController() == this && selectedTab() == tableTab();
}

bool QVProjectsController::isInProjectsGridView() const
{
    QVGroupsController *sidebar = groups();
    return sidebar && sidebar->currentController() == this && selectedTab() == gridTab();
}

bool QVProjectsController::isInProjectInfoView() const
{
    QVGroupsController *sidebar = groups();
    return sidebar && sidebar->currentController() == this && selectedTab() == infoTab();
}

// Runs before the selection changes, so selectedTab() still names the tab being left. The info tab
// is not recorded: going from the grid to a project and on to the next one leaves the grid
// remembered, which is the list walkedList() then steps through.
void QVProjectsController::tabWillChange(int)
{
    const QString leaving = selectedTab();
    if (!leaving.isEmpty() && leaving != infoTab())
        m_lastSelectedTab = leaving;
}

// ---- Screen hooks -----------------------------------------------------------

void QVProjectsController::switchIn()
{
    if (QVStatusBarController *bar = statusBar())
        if (QVStatusBarSearchButton *search = bar->searchButton())
            search->resetSearch();
    QVDocument *doc = document();
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    // The archive lines start as the document left them; from then on each
    // mode hands its state to the other.
    if (!m_archiveStatesRead && preferences) {
        // The flag is set only once preferences were available, so a screen that is switched in
        // without a document reads them at a later switch. After that the stored values no longer
        // override what the user opened or closed.
        m_archiveStatesRead = true;
        if (m_grid && m_grid->archiveLine())
            m_grid->archiveLine()->setExpanded(preferences->projectsGridShowArchived().value_or(false));
        if (m_table)
            m_table->archive()->setExpanded(preferences->projectsTableShowArchived().value_or(false));
    }
    // Both branches end in showListTab() and so in reload(). If m_project is still set, that
    // reload moves on from the list to the project's page, so switching in does not necessarily
    // end on a list.
    if (preferences && preferences->tableViewInProjects().value_or(false))
        switchToTableView();
    else
        switchToGridView();
}

void QVProjectsController::switchOut()
{
    if (QVGroupsController *sidebar = groups())
        sidebar->reloadGroups();
}

// Brings the screen in line with m_project, m_client and the filter. It fills the list tab in view
// only, and relies on showListTab() to call it again after a change of mode.
void QVProjectsController::reload()
{
    // An object that has left its context or is marked deleted must not be shown, so such pointers
    // are dropped before anything below reads them. Without a project the method falls through to
    // the lists.
    if (m_project && (!m_project->managedObjectContext() || m_project->isDeleted()))
        m_project = nullptr;
    if (m_client && (!m_client->managedObjectContext() || m_client->isDeleted()))
        m_client = nullptr;
    QPointer<QVProjectsController> self(this);
    QVStatusBarController *bar = statusBar();
    // An open project takes precedence over the selected tab. The lists are left unfilled here;
    // they are loaded when the user goes back, because showListTab() ends in a reload.
    if (m_project) {
        if (m_title)
            m_title->backButton()->setHidden(false);
        switchToProjectInfoView(m_project);
        if (!self)
            return;
        if (bar) {
            const QList<QVStatusBarButton *> center = centerMenu();
            bar->setCenterViews(QList<platform::View *>(center.begin(), center.end()));
        }
        return;
    }
    // A client's projects show the client's own screen buttons there.
    if (bar)
        bar->setCenterViews({});

    // The list branch needs a list tab in view. On the info tab without a project the code at the
    // end of this method picks a mode first.
    const QString tab = selectedTab();
    if (tab == gridTab() || tab == tableTab()) {
        if (m_title) {
            // For a client named "Client A" the title reads "Client A's projects". This replaces
            // the plain "Projects" that showListTab() set shortly before.
            if (m_client)
                m_title->label()->setText(QStringLiteral("%1's %2").arg(
                    m_client->displayName(), platform::localized(QStringLiteral("projects"))));
            else
                m_title->label()->setText(platform::localized(QStringLiteral("Projects")));
            QVBackButton *back = m_title->backButton();
            if (m_client) {
                // The back button leads from a client's projects to the clients, so it is shown
                // only with a client. The filter buttons move to x 51 to make room for it and
                // return to 0 when it is hidden.
                back->setHidden(false);
                ZVGUI::setX(51, m_title->filterButtons());
                // The button is shared by several modes. Without clearing it first, a target set
                // by an earlier mode would fire along with the new one.
                back->clickActions()->clearActions();
                back->clickActions()->addTarget(this, &QVProjectsController::backClicked);
            } else {
                back->setHidden(true);
                ZVGUI::setX(0, m_title->filterButtons());
            }
        }
        QVDatabase *db = database();
        QList<QVProject *> live;
        if (db) {
            // Filter 0 asks for projects of every status, other values are passed to the database
            // as the status wanted. A client, if set, narrows either query.
            if (m_filter == 0)
                live = m_client ? db->getProjectsWithClient(m_client) : db->getProjects();
            else
                live = m_client ? db->getProjectsWithStatus(m_filter, m_client) : db->getProjectsWithStatus(m_filter);
        }
        QList<QVProject *> archived;
        // The split happens under All only. With three open and two closed projects, live ends
        // with three and archived with two. Under a filter for closed projects they arrive as live
        // ones and the archive section stays empty.
        if (m_filter == 0) {
            // Under All the closed projects are listed behind the archive line only.
            QList<QVProject *> open;
            for (QVProject *project : std::as_const(live)) {
                if (project->status().value_or(0) == QVProjectStatusClosed)
                    archived.append(project);
                else
                    open.append(project);
            }
            live = open;
        }
        if (tab == gridTab() && m_grid) {
            // Only the grid's live projects are sorted by name here. Its archived ones and both
            // lists of the table are handed over in the order the database returned them.
            platform::ObjectList sorted(live.begin(), live.end());
            platform::SortDescriptor::sortObjects(
                sorted, {platform::SortDescriptor(QStringLiteral("name"), true,
                                                  platform::SortDescriptor::Comparison::LocalizedStandard)});
            QVariantList items;
            for (platform::ManagedObject *object : std::as_const(sorted))
                items.append(QVariant::fromValue(object));
            m_grid->setItems(items);
            m_grid->setArchivedItems(managedObjects(archived));
            m_grid->reload();
        } else if (m_table) {
            m_table->setProjects(live);
            m_table->setArchived(archived);
            m_table->reload();
        }
        return;
    }
    // Reached from the info tab once no project is left to show. The switch selects a list tab and
    // calls reload() again, and that second pass ends in the branch above.
    QVDocument *doc = document();
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    if (preferences && preferences->tableViewInProjects().value_or(false))
        switchToTableView();
    else
        switchToGridView();
}

void QVProjectsController::reloadTopView()
{
    if (m_topView)
        m_topView->reload();
}

void QVProjectsController::clean()
{
    // The project has to go before the client is cleared: setClient() runs setFilter() and with it
    // reload(), which would open the project's page again.
    m_project = nullptr;
    setClient(nullptr);
    if (m_title)
        m_title->backButton()->clickActions()->clearActions();
    // Emptying the views comes after setClient(), because the reload inside it has just filled the
    // list in view with projects. In the opposite order that content would stay behind.
    if (m_grid) {
        m_grid->deselectAll();
        m_grid->setItems({});
        m_grid->setArchivedItems({});
        m_grid->setDisplayItems({});
        m_grid->setDisplayArchivedItems({});
        m_grid->reloadData();
    }
    if (m_table) {
        m_table->setProjects({});
        m_table->setArchived({});
        m_table->reload();
    }
    // Clearing the list's project here also makes infoProject() return null, so a later command on
    // the info tab cannot act on the old project.
    setInfoListProject(nullptr);
    if (m_infoView)
        m_infoView->clean();
}

// ---- Tabs -------------------------------------------------------------------

void QVProjectsController::showListTab(bool table)
{
    // Both list modes share this path: hand over the archive state, rewire the title and status
    // bar, select the tab, reload. The buttons are shared with the info page and other screens, so
    // their targets are replaced each time.
    QPointer<QVProjectsController> self(this);
    // Read before the tab changes, since the search handling further down has to know where the
    // user came from.
    const QString leaving = selectedTab();
    // The archive section stays open or closed across the two modes.
    if (table) {
        if (m_table && m_grid && m_grid->archiveLine())
            m_table->archive()->setExpanded(m_grid->archiveLine()->expanded());
        if (m_table)
            m_table->saveArchiveLineStatus();
    } else {
        if (m_grid && m_table && m_grid->archiveLine())
            m_grid->archiveLine()->setExpanded(m_table->archive()->expanded());
        if (m_grid)
            m_grid->saveArchiveLineStatus();
        // Reloading the sidebar may run code that destroys this controller, so the method stops
        // here if that happened.
        if (QVGroupsController *sidebar = groups()) {
            sidebar->reloadGroups();
            if (!self)
                return;
        }
    }
    if (m_title) {
        m_title->previousNextButtons()->setHidden(true);
        m_title->viewButtons()->setHidden(false);
        m_title->filterButtons()->setHidden(false);
        m_title->label()->setText(platform::localized(QStringLiteral("Projects")));
        if (table) {
            m_title->tableButton()->press();
            m_title->gridButton()->unpress();
        } else {
            m_title->gridButton()->press();
            m_title->tableButton()->unpress();
        }
    }
    if (QVStatusBarController *bar = statusBar()) {
        QVStatusBarButton *add = bar->addButton();
        // With versions being browsed, or without an add button, the right side stays empty, so
        // that nothing can be added from there.
        if (documentBrowsesVersions() || !add) {
            bar->setRightViews({});
        } else {
            bar->setRightViews({add});
        }
        if (add) {
            // The same button adds an item on the info page, as set up in rightMenu(). Clearing it
            // first keeps one click from doing both.
            add->clickActions()->clearActions();
            add->clickActions()->addTarget(this, &QVProjectsController::addClicked);
        }
        QVStatusBarSearchButton *search = bar->searchButton();
        // Minus one means there is no category to carry over. Going directly from grid to table
        // keeps it: with category 2 chosen in the grid, the table starts with category 2. Arriving
        // from the info page, or showing the same mode again, resets the search instead.
        qint64 category = -1;
        const QString other = table ? gridTab() : tableTab();
        if (search) {
            if (leaving == other)
                category = search->selectedCategoryIndex();
            else
                search->resetSearch();
        }
        bar->setSearchEnabled(true);
        if (search) {
            if (table && m_table)
                search->setTarget(m_table);
            else if (!table && m_grid)
                search->setTarget(m_grid);
            if (category >= 0)
                search->setCategoryIndex(category);
        }
    }
    // The tab has to be selected before reload(), which decides by selectedTab() which list to
    // fill. In the other order the list being left would be refreshed and the new one shown with
    // old content.
    if (m_tabView)
        m_tabView->selectTabViewItemWithIdentifier(table ? tableTab() : gridTab());
    reload();
}

void QVProjectsController::switchToGridView()
{
    showListTab(false);
}

void QVProjectsController::switchToTableView()
{
    showListTab(true);
}

// Wires the title and status bar for a project page, then shows the project. With a null project
// just the wiring is done, and the tab and m_project stay as they are.
void QVProjectsController::switchToProjectInfoView(QVProject *project)
{
    QPointer<QVProjectsController> self(this);
    if (m_title) {
        m_title->previousNextButtons()->setHidden(false);
        m_title->viewButtons()->setHidden(true);
        m_title->filterButtons()->setHidden(true);
        const QString tab = selectedTab();
        QVBackButton *back = m_title->backButton();
        // Back returns to the list being left. When the info tab is already in view, as while
        // stepping to the next project, neither branch applies and the button keeps the target it
        // got on the way in.
        if (tab == tableTab()) {
            back->clickActions()->clearActions();
            back->clickActions()->addTarget(this, &QVProjectsController::tableBackClicked);
        } else if (tab == gridTab()) {
            back->clickActions()->clearActions();
            back->clickActions()->addTarget(this, &QVProjectsController::gridBackClicked);
        }
        QVPreviousNextButtons *pair = m_title->previousNextButtons();
        pair->previousClickedActions()->clearActions();
        pair->previousClickedActions()->addTarget(this, &QVProjectsController::previousClicked);
        pair->nextClickedActions()->clearActions();
        pair->nextClickedActions()->addTarget(this, &QVProjectsController::nextClicked);
    }
    QVStatusBarController *bar = statusBar();
    if (bar) {
        const QList<QVStatusBarButton *> center = centerMenu();
        QList<platform::View *> right;
        // rightMenu() is left out altogether while versions are browsed, so its buttons are
        // neither shown nor rewired.
        if (!documentBrowsesVersions())
            for (QVStatusBarButton *button : rightMenu())
                right.append(button);
        bar->setLeftViewsCenterViewsRightViews({}, QList<platform::View *>(center.begin(), center.end()), right);
        if (bar->inventoryButton())
            bar->inventoryButton()->setButtonDown(true);
        if (bar->invoicesButton())
            bar->invoicesButton()->setButtonDown(false);
    }
    if (!project)
        return;
    // The page shown is the project the screen stands on, whichever way it
    // was opened (a tile's Return, the Items button back from its invoices):
    // the screen filled again after another program's change comes back to
    // it rather than to the list.
    m_project = project;
    if (bar) {
        QVStatusBarSearchButton *search = bar->searchButton();
        // The search is reset on arrival from a list only. Stepping from one project to the next
        // happens on the info tab and keeps the phrase.
        if (search && selectedTab() != infoTab())
            search->resetSearch();
        bar->setSearchEnabled(true);
        if (search && m_infoView)
            search->setTarget(m_infoView);
    }
    if (m_title) {
        m_title->label()->setText(platform::localized(QStringLiteral("Project info")));
        m_title->backButton()->setHidden(false);
    }
    if (m_tabView)
        m_tabView->selectTabViewItemWithIdentifier(infoTab());
    // If the keyboard focus was somewhere inside the tab view, it moves to the info list, so that
    // keys do not go to a list that is now hidden. Focus outside, such as in the sidebar or search
    // field, is left alone.
    if (platform::Window *window = m_tabView ? m_tabView->window() : nullptr) {
        QObject *first = window->firstResponder() ? window->firstResponder()->responderObject() : nullptr;
        auto *firstView = qobject_cast<platform::View *>(first);
        if (firstView && m_tabView && firstView->isDescendantOf(m_tabView) && m_infoView)
            window->makeFirstResponder(m_infoView);
    }
    // While a client's projects are shown the sidebar stays on the client. Otherwise it is made to
    // follow the project, unless it already has it selected.
    if (!m_client) {
        QVGroupsController *sidebar = groups();
        if (sidebar && sidebar->selectedProject() != project) {
            sidebar->selectProject(project);
            if (!self)
                return;
        }
    }
    // The list and header get the project before the frame is fitted, because the expanded height
    // is read from the notes field, which now shows this project's notes.
    setInfoListProject(project);
    updateTopViewFrame();
}

// The project is read before the sidebar changes screens, as that step may run other code. The
// invoices screen then gets the project and is reloaded to show its invoices.
void QVProjectsController::switchToProjectInvoices()
{
    QVProject *project = infoProject();
    QVDocument *doc = document();
    if (!project || !doc)
        return;
    QPointer<QVProjectsController> self(this);
    if (QVGroupsController *sidebar = groups())
        sidebar->selectInvoicesInBackground();
    if (!self)
        return;
    if (QVInvoicesController *invoices = doc->invoicesController()) {
        invoices->setProject(project);
        invoices->reload();
    }
}

void QVProjectsController::tableBackClicked(QObject *)
{
    backToList(true);
}

void QVProjectsController::gridBackClicked(QObject *)
{
    backToList(false);
}

void QVProjectsController::backToList(bool table)
{
    QPointer<QVProjectsController> self(this);
    // Kept from before the switch so that it can be selected in the list afterwards. With no
    // project shown the selection passed on is empty.
    QVProject *shown = infoProject();
    // Must be cleared before the switch below, whose reload() would otherwise go straight back to
    // the project's page.
    m_project = nullptr;
    // With a client set, the sidebar remains on that client and the list returned to is the
    // client's own.
    if (!m_client) {
        if (QVGroupsController *sidebar = groups())
            sidebar->selectProjects();
        if (!self)
            return;
    }
    const QList<QVProject *> selection = shown ? QList<QVProject *>{shown} : QList<QVProject *>{};
    if (table) {
        switchToTableView();
        if (!self || !m_table)
            return;
        m_table->setSelectedProjects(selection);
        // The focus goes to the list itself, so the keyboard works there at once without a click.
        if (platform::Window *window = m_table->window())
            window->makeFirstResponder(m_table->table());
    } else {
        switchToGridView();
        if (!self || !m_grid)
            return;
        m_grid->setSelectedProjects(selection);
        if (platform::Window *window = m_grid->window())
            window->makeFirstResponder(m_grid);
    }
}

// Leaves the change of screen to the sidebar and touches no tab itself. The client is tested
// first, so within a client's projects the way back leads to the clients.
void QVProjectsController::backClicked(QObject *)
{
    QVGroupsController *sidebar = groups();
    if (!sidebar)
        return;
    if (m_client)
        sidebar->selectClientsInBackground();
    else if (m_project)
        sidebar->selectProjectsInBackground();
}

// ---- Filters ----------------------------------------------------------------

void QVProjectsController::setFilter(qint32 filter)
{
    // Two choices are remembered, one for the general list and one shared by the lists of clients.
    // With 2 chosen in the general list and 0 under a client, leaving the client brings 2 back.
    if (m_client)
        m_clientFilter = filter;
    else
        m_defaultFilter = filter;
    // Stored before the reload, which reads m_filter to choose its query.
    m_filter = filter;
    reload();
}

void QVProjectsController::setClient(QVClient *client)
{
    // The client is assigned before setFilter(), which uses m_client to decide which remembered
    // value to write. In the other order the client's filter would overwrite the general one.
    m_client = client;
    QPointer<QVProjectsController> self(this);
    setFilter(client ? m_clientFilter : m_defaultFilter);
    if (self && m_title)
        m_title->setFilter(m_filter);
}

// ---- Selection --------------------------------------------------------------

QList<QVProject *> QVProjectsController::selectedProjects() const
{
    // On the info tab the open project counts as the selection. That lets the status commands work
    // on that page, and gives window restoration the project to reopen.
    const QString tab = selectedTab();
    if (tab == gridTab() && m_grid)
        return m_grid->selectedProjects();
    if (tab == tableTab() && m_table)
        return m_table->selectedProjects();
    if (tab == infoTab()) {
        if (QVProject *project = infoProject())
            return {project};
    }
    return {};
}

// Works on the two list tabs; on the info tab the call has no effect, since the page shows one
// project and has no project selection to change.
void QVProjectsController::selectProjects(const QList<QVProject *> &projects)
{
    const QString tab = selectedTab();
    if (tab == gridTab() && m_grid)
        m_grid->setSelectedProjects(projects);
    else if (tab == tableTab() && m_table)
        m_table->setSelectedProjects(projects);
}

QList<QVItem *> QVProjectsController::selectedInfoItems() const
{
    QList<QVItem *> items;
    if (selectedTab() != infoTab() || !m_infoView)
        return items;
    // Selected values that do not turn out to be a QVItem are left out, so the result can be
    // shorter than the selection.
    for (const QVariant &value : m_infoView->selectedItems())
        if (auto *item = dynamic_cast<QVItem *>(platform::StoreValues::toObject(value)))
            items.append(item);
    return items;
}

// ---- The info tab -----------------------------------------------------------

QList<QVStatusBarButton *> QVProjectsController::centerMenu()
{
    // Rewires the two centre buttons to this controller on every call, even if another screen
    // placed them last. An empty list means there is no status bar.
    QVStatusBarController *bar = statusBar();
    if (!bar)
        return {};
    QVStatusBarButton *inventory = bar->inventoryButton();
    QVStatusBarButton *invoices = bar->invoicesButton();
    invoices->clickActions()->clearActions();
    invoices->clickActions()->addTarget(this, &QVProjectsController::invoicesClicked);
    inventory->clickActions()->clearActions();
    inventory->clickActions()->addTarget(this, &QVProjectsController::inventoryClicked);
    QVDocument *doc = document();
    QVGroupsController *sidebar = groups();
    QVController *current = sidebar ? sidebar->currentController() : nullptr;
    // The pressed state follows the screen that is current, not the one that asked. On the
    // invoices screen both states are set; on this screen only the invoices button is released; on
    // others both stay as they are.
    if (doc && qobject_cast<QVInvoicesController *>(current)) {
        invoices->setButtonDown(true);
        inventory->setButtonDown(false);
    } else if (current == this) {
        invoices->setButtonDown(false);
    }
    return {inventory, invoices};
}

QList<QVStatusBarButton *> QVProjectsController::rightMenu()
{
    QVStatusBarController *bar = statusBar();
    if (!bar)
        return {};
    QVStatusBarButton *info = bar->infoButton();
    info->clickActions()->clearActions();
    info->clickActions()->addTarget(this, &QVProjectsController::infoClicked);
    // The info button stays down while the header is expanded. The state is read from the header's
    // height, so it is right even after the buttons were used by another screen.
    info->setButtonDown(!isTopViewCollapsed());
    QVStatusBarButton *add = bar->addButton();
    add->clickActions()->clearActions();
    add->clickActions()->addTarget(this, &QVProjectsController::addNewItemClicked);
    add->setButtonDown(false);
    QVStatusBarButton *invoice = bar->invoiceButton();
    invoice->clickActions()->clearActions();
    invoice->clickActions()->addTarget(this, &QVProjectsController::showInvoiceMenu);
    return {invoice, add, info};
}

// The two flags change together, and enableInvoiceButton() sets exactly the same two back.
void QVProjectsController::disableInvoiceButton()
{
    if (QVStatusBarController *bar = statusBar()) {
        bar->invoiceButton()->setCanPressDown(false);
        bar->invoiceButton()->setDisabled(true);
    }
}

void QVProjectsController::enableInvoiceButton()
{
    if (QVStatusBarController *bar = statusBar()) {
        bar->invoiceButton()->setCanPressDown(true);
        bar->invoiceButton()->setDisabled(false);
    }
}

// There is no separate flag: the header is collapsed when its height equals the constant.
// Comparing doubles exactly works because applyFrames() stores that very constant, so code that
// collapses the header has to pass it unchanged. A missing header counts as collapsed.
bool QVProjectsController::isTopViewCollapsed() const
{
    return !m_topView || m_topView->frame().height() == TopViewHeightMinimized;
}

// The expanded header ends a fixed padding below the notes field. Notes at y 120 with a height of
// 60 give 180 plus TopViewBottomPadding. Longer notes therefore need a new frame, which
// updateTopViewFrame() applies.
double QVProjectsController::newTopViewHeight() const
{
    if (!m_topView || !m_topView->notesField())
        return TopViewHeightMinimized;
    const QRectF notes = m_topView->notesField()->frame();
    return notes.y() + notes.height() + TopViewBottomPadding;
}

// Computes the frames for the state opposite to the present one without applying them. The sums
// are the same as in applyFrames() and have to be changed along with it. The map is empty if one
// of the views is missing.
QVariantMap QVProjectsController::animationNewFrames() const
{
    if (!m_topView || !m_container || !m_infoPane)
        return {};
    const double height = isTopViewCollapsed() ? newTopViewHeight() : TopViewHeightMinimized;
    const double s = m_infoPane->frame().height();
    const QRectF header = m_topView->frame();
    const QRectF container = m_container->frame();
    return {{QStringLiteral("topViewFrame"), QRectF(header.x(), s - height, header.width(), height)},
            {QStringLiteral("infoViewContainerFrame"),
             QRectF(container.x(), container.y(), container.width(), s - height + InfoViewContainerOverlap)}};
}

// The header hangs from the far end of the pane and the container fills the rest from its own y.
// In a pane 565 high, a header of 200 gets y 365, and the container a height of 365 plus the
// overlap.
void QVProjectsController::applyFrames(double height, bool animated)
{
    if (!m_topView || !m_container || !m_infoPane)
        return;
    const double s = m_infoPane->frame().height();
    const QRectF header = m_topView->frame();
    const QRectF container = m_container->frame();
    const QRectF headerFrame(header.x(), s - height, header.width(), height);
    const QRectF containerFrame(container.x(), container.y(), container.width(), s - height + InfoViewContainerOverlap);
    if (animated) {
        m_container->animator().setFrame(containerFrame);
        m_topView->animator().setFrame(headerFrame);
    } else {
        m_topView->setFrame(headerFrame);
        m_container->setFrame(containerFrame);
    }
}

// A collapsed header has a fixed height, so there is something to fit only while it is expanded.
// Called after a change of project, as the notes field may have another size.
void QVProjectsController::updateTopViewFrame()
{
    if (isTopViewCollapsed())
        return;
    applyFrames(newTopViewHeight(), false);
}

// Switches the header between reading and editing without touching its frame, so callers pair it
// with applyFrames(). The editable fields, their backgrounds and the lower rows change together.
void QVProjectsController::setHeaderEditing(bool editing, bool animated)
{
    if (!m_topView)
        return;
    m_topView->setLowerRowsHidden(!editing);
    for (QVBlueTextField *field : {m_topView->projectNameField(), m_topView->clientField()}) {
        field->setDrawsBackground(editing);
        field->setEditable(editing);
        field->field()->setSelectable(editing);
    }
    ZVView *faded[] = {m_topView->projectNameField()->background(), m_topView->clientField()->background(),
                       m_topView->priceField()->fieldPlaceholder()};
    for (ZVView *view : faded) {
        // A background or placeholder may be missing; such an entry is skipped and the others
        // still change.
        if (!view)
            continue;
        if (!animated)
            view->setAlphaValue(editing ? 1 : 0);
        else if (editing)
            view->animateUnhide();
        else
            view->animateHide();
    }
}

// An already collapsed header returns early, which also leaves the keyboard focus where it is.
void QVProjectsController::collapseInfoTopView()
{
    if (isTopViewCollapsed())
        return;
    if (QVStatusBarController *bar = statusBar())
        bar->infoButton()->setButtonDown(false);
    setHeaderEditing(false, false);
    applyFrames(TopViewHeightMinimized, false);
    // The fields have just stopped being editable, so the focus moves from them to the header
    // itself.
    if (platform::Window *window = m_topView->window())
        window->makeFirstResponder(m_topView);
}

void QVProjectsController::expandInfoTopView()
{
    // isTopViewCollapsed() also answers true for a missing header, which is why the pointer needs
    // its own test here.
    if (!isTopViewCollapsed() || !m_topView)
        return;
    if (QVStatusBarController *bar = statusBar())
        bar->infoButton()->setButtonDown(true);
    setHeaderEditing(true, false);
    applyFrames(newTopViewHeight(), false);
}

void QVProjectsController::infoClicked(QObject *)
{
    if (!m_topView)
        return;
    // Taken once at the start, because the frames set at the end change what isTopViewCollapsed()
    // returns.
    const bool collapsing = !isTopViewCollapsed();
    setHeaderEditing(!collapsing, true);
    if (QVStatusBarController *bar = statusBar())
        bar->infoButton()->setButtonDown(!collapsing);
    if (collapsing) {
        if (platform::Window *window = m_topView->window()) {
            QObject *first = window->firstResponder() ? window->firstResponder()->responderObject() : nullptr;
            auto *view = qobject_cast<platform::View *>(first);
            // Unlike collapseInfoTopView(), this takes the focus only when it lies in the header
            // or one of its fields. A focus in the item list survives a click on the info button.
            if (view && (view == m_topView || view->isDescendantOf(m_topView)))
                window->makeFirstResponder(m_topView);
        }
    }
    applyFrames(collapsing ? TopViewHeightMinimized : newTopViewHeight(), true);
}

QList<QVProject *> QVProjectsController::walkedList() const
{
    // Previous and Next step through the list the user came from, with its client and filter still
    // in effect, not through the whole database. Only if no list tab was recorded do all projects
    // serve instead.
    if (m_lastSelectedTab == gridTab() && m_grid)
        return m_grid->liveProjects();
    if (m_lastSelectedTab == tableTab() && m_table)
        return m_table->projects();
    QVDatabase *db = database();
    return db ? db->getProjects() : QList<QVProject *>();
}

void QVProjectsController::walk(int step)
{
    QVProject *open = infoProject();
    if (!open)
        return;
    const QList<QVProject *> list = walkedList();
    const qsizetype index = list.indexOf(open);
    // The open project may be absent from that list, for instance when it was opened from the
    // archive section. There is no neighbour to go to then, and the click does nothing.
    if (index < 0)
        return;
    const qsizetype count = list.size();
    // Wraps round at both ends. The second addition of count is needed because the remainder of a
    // negative number is negative in C++: with five projects, index 0 and step -1 give -1, then 4,
    // the last one. Index 4 and step 1 give 0.
    QVProject *next = list.at(((index + step) % count + count) % count);
    m_project = next;
    switchToProjectInfoView(next);
}

void QVProjectsController::previousClicked(QObject *)
{
    walk(-1);
}

void QVProjectsController::nextClicked(QObject *)
{
    walk(1);
}

void QVProjectsController::addNewItemClicked(QObject *)
{
    if (m_infoView)
        m_infoView->addRow();
}

// Returns false if the controller was destroyed while the sidebar changed screens. Callers must
// then return without touching a member.
bool QVProjectsController::pressBottomButton(bool invoices)
{
    QPointer<QVProjectsController> self(this);
    if (QVStatusBarController *bar = statusBar()) {
        bar->inventoryButton()->setButtonDown(!invoices);
        bar->invoicesButton()->setButtonDown(invoices);
    }
    if (QVGroupsController *sidebar = groups()) {
        if (invoices)
            sidebar->selectInvoicesInBackground();
        else
            sidebar->selectProjectsInBackground();
    }
    return !self.isNull();
}

void QVProjectsController::invoicesClicked(QObject *)
{
    if (pressBottomButton(true))
        switchToProjectInvoices();
}

void QVProjectsController::inventoryClicked(QObject *)
{
    if (!pressBottomButton(false))
        return;
    QVProject *project = infoProject();
    QVDocument *doc = document();
    // Coming back from the invoices screen, the info list may hold no project. The one whose
    // invoices were shown is used then. If that is null as well, switchToProjectInfoView() just
    // rewires the buttons.
    if (!project && doc && doc->invoicesController())
        project = doc->invoicesController()->project();
    switchToProjectInfoView(project);
}

// The popup is built when first needed and destroyed after it hides, so a later click builds a new
// one. The enabled state of its items is refreshed at each showing, since the selection may have
// changed.
void QVProjectsController::showInvoiceMenu(QObject *)
{
    QVStatusBarController *bar = statusBar();
    if (!m_invoiceMenu) {
        m_invoiceMenu = std::make_unique<QVBlackPopUpMenu>();
        QPointer<QVProjectsController> self(this);
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(QVBlackPopUpMenu::didHideNotification), m_invoiceMenu.get(),
            [self](const platform::Notification &) {
                // The notification is sent while the menu is still busy hiding, and destroying it
                // inside that call would pull the object from under its own code. The work is
                // queued for the event loop instead, and the controller is tested again there
                // because it may be gone by then.
                if (self)
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self] {
                            if (self)
                                self->destroyInvoiceMenu();
                        },
                        Qt::QueuedConnection);
            });
        m_fromSelectedMenuItem = new QVBlackPopUpMenuItem(platform::localized(QStringLiteral("From Selected")),
                                                          &QVProjectsController::invoiceFromSelected);
        m_fromAllMenuItem = new QVBlackPopUpMenuItem(platform::localized(QStringLiteral("From All")),
                                                     &QVProjectsController::invoiceFromAll);
        m_fromSelectedMenuItem->setTarget(this);
        m_fromAllMenuItem->setTarget(this);
        m_invoiceMenu->addPopUpMenuItem(m_fromSelectedMenuItem);
        m_invoiceMenu->addPopUpMenuItem(m_fromAllMenuItem);
    }
    // One item needs a selected row and the other at least one row in the list. Without an info
    // list both are disabled.
    m_fromSelectedMenuItem->setDisabled(!m_infoView || m_infoView->selectedItemsCount() == 0);
    m_fromAllMenuItem->setDisabled(!m_infoView || m_infoView->items().isEmpty());
    if (bar && bar->invoiceButton())
        m_invoiceMenu->showForView(bar->invoiceButton());
}

void QVProjectsController::invoiceFromSelected(QObject *sender)
{
    // The list is held in a local guarded pointer, because hiding the menu sends a notification
    // and may run other code. The member is not read again after that.
    QPointer<QVProjectView> list(m_infoView);
    hideInvoiceMenu(sender);
    if (list)
        list->createInvoiceFromSelected(sender);
}

void QVProjectsController::invoiceFromAll(QObject *sender)
{
    QPointer<QVProjectView> list(m_infoView);
    hideInvoiceMenu(sender);
    if (list)
        list->createInvoiceFromAll(sender);
}

// Hiding is enough to get rid of the menu: its notification leads to destroyInvoiceMenu() through
// the observer set in showInvoiceMenu().
void QVProjectsController::hideInvoiceMenu(QObject *)
{
    if (m_invoiceMenu)
        m_invoiceMenu->hide();
}

void QVProjectsController::destroyInvoiceMenu()
{
    // Makes a repeated call harmless, for example when a queued one arrives after the menu has
    // already been dropped.
    if (!m_invoiceMenu)
        return;
    // The observer was registered for this particular menu, so it has to be removed while the
    // pointer is still valid, before the reset below.
    platform::NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(QVBlackPopUpMenu::didHideNotification), m_invoiceMenu.get());
    m_fromSelectedMenuItem = nullptr;
    m_fromAllMenuItem = nullptr;
    m_invoiceMenu.reset();
}

// ---- Commands ---------------------------------------------------------------

void QVProjectsController::addClicked(QObject *)
{
    QVDatabase *db = database();
    if (!db)
        return;
    QPointer<QVProjectsController> self(this);
    // Creation, default values and the history record share one group, so a single undo takes the
    // new project away entirely.
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Create Project")));
    QVProject *project = db->createProject();
    // Due in 30 days: 30 times 86400 seconds is 2592000.
    project->setDueDate(platform::now().addingSeconds(2592000));
    project->setName(platform::localized(QStringLiteral("New Project")));
    // A project added while a client's projects are shown belongs to that client, and the
    // assignment is recorded in the history. In the general list it starts without one.
    if (m_client) {
        project->setClient(m_client);
        QVHistory::addProjectClientChangedRecord(project);
    }
    db->endUndoGrouping();
    // The sidebar has to know the new project before switchToProjectInfoView() asks it to select
    // that project.
    if (QVGroupsController *sidebar = groups())
        sidebar->reload();
    if (!self)
        return;
    m_project = project;
    switchToProjectInfoView(project);
    if (!self)
        return;
    // The name field is editable only while the header is expanded, so the focus is set after
    // this. The user can then type the name straight away.
    expandInfoTopView();
    if (m_topView)
        if (platform::Window *window = m_topView->window())
            window->makeFirstResponder(m_topView->projectNameField()->field());
}

void QVProjectsController::actionNewProject(QObject *sender)
{
    // On a project's page the same menu item reads "New Item", a title set by validateMenuItem(),
    // and adds a row to the list instead of creating a project.
    if (selectedTab() == infoTab() && infoProject()) {
        addNewItemClicked(sender);
        return;
    }
    QPointer<QVProjectsController> self(this);
    if (QVGroupsController *sidebar = groups())
        sidebar->selectProjects();
    if (self)
        addClicked(sender);
}

void QVProjectsController::actionEdit(QObject *)
{
    const QList<QVProject *> selected = selectedProjects();
    if (selected.isEmpty())
        return;
    QPointer<QVProjectsController> self(this);
    // The page opens with its header collapsed, whatever state an earlier project left it in.
    collapseInfoTopView();
    m_project = selected.first();
    switchToProjectInfoView(selected.first());
}

void QVProjectsController::actionRemove(QObject *sender)
{
    deleteSelection(sender);
}

// Duplicates by a copy and a paste, so the clipboard's previous contents are replaced. Depending
// on the tab this duplicates projects or items. The outer group encloses the two groups that
// copy() and paste() open.
void QVProjectsController::actionDuplicate(QObject *sender)
{
    QVDatabase *db = database();
    if (!db)
        return;
    QPointer<QVProjectsController> self(this);
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Duplicate")));
    copy(sender);
    if (self)
        paste(sender);
    // Uses the local database pointer and comes before the guard is tested, so the group is closed
    // even if the controller has gone.
    db->endUndoGrouping();
    if (!self)
        return;
    if (QVGroupsController *sidebar = groups())
        sidebar->reloadGroups();
}

void QVProjectsController::actionAddToInventory(QObject *sender)
{
    // The list tabs have nothing to add.
    if (selectedTab() == infoTab() && m_infoView)
        m_infoView->selectedToInventory(sender);
}

// Applies the status to the whole selection but writes a history record only for projects whose
// status really changed. The selection is kept in a local list, because the reload refills the
// views.
void QVProjectsController::setStatusOfSelection(qint64 status)
{
    const QList<QVProject *> selected = selectedProjects();
    if (selected.isEmpty())
        return;
    for (QVProject *project : selected) {
        const qint64 before = project->status().value_or(0);
        project->setProjectStatus(status);
        if (before != status)
            QVHistory::addProjectStatusChangedRecord(project);
    }
    QPointer<QVProjectsController> self(this);
    reload();
    // A project that was just closed moves to the archive section under All, so the selection is
    // handed back to the list after it has been refilled.
    if (self)
        selectProjects(selected);
}

void QVProjectsController::actionStatusDraft(QObject *)
{
    setStatusOfSelection(QVProjectStatusDraft);
}

void QVProjectsController::actionStatusActive(QObject *)
{
    setStatusOfSelection(QVProjectStatusActive);
}

void QVProjectsController::actionStatusClosed(QObject *)
{
    setStatusOfSelection(QVProjectStatusClosed);
}

// Works on the project selected in the sidebar, not on the selection in the lists.
void QVProjectsController::actionRemoveProject(QObject *)
{
    QVGroupsController *sidebar = groups();
    QVProject *project = sidebar ? sidebar->selectedProject() : nullptr;
    QVDatabase *db = database();
    if (!project || !db)
        return;
    // Both references to the project are dropped before it is deleted, so neither a reload nor the
    // info list can reach a deleted object.
    if (m_project == project)
        m_project = nullptr;
    if (infoProject() == project)
        setInfoListProject(nullptr);
    db->deleteObject(project);
    sidebar->reload();
}

void QVProjectsController::actionDuplicateProject(QObject *)
{
    QVGroupsController *sidebar = groups();
    QVProject *project = sidebar ? sidebar->selectedProject() : nullptr;
    QVDatabase *db = database();
    if (!project || !db)
        return;
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Project Duplicating")));
    db->clearCache();
    // Uses the same dictionary round trip as copy() and paste(), but leaves the clipboard alone.
    // The result is null if the dictionary did not yield a project, and then nothing is selected
    // afterwards.
    auto *copy = dynamic_cast<QVProject *>(
        db->objectFromCopyDictionary(db->copyDictionaryForObject(project), {QStringLiteral("Project")}));
    // The copies are not invoiced.
    if (copy) {
        for (QVItem *item : copy->items())
            item->setInvoice(nullptr);
    }
    db->endUndoGrouping();
    // From here on the sidebar is used rather than this controller, so it is the sidebar whose
    // survival is watched.
    QPointer<QVGroupsController> guard(sidebar);
    sidebar->reload();
    if (guard && copy)
        guard->selectProject(copy);
}

void QVProjectsController::copy(QObject *)
{
    QVDatabase *db = database();
    if (!db)
        return;
    // On the info tab the selected items are copied, elsewhere the selected projects. The two go
    // under different types, so paste() takes a payload only on the kind of tab it was made for.
    const bool info = selectedTab() == infoTab();
    db->beginUndoGroupingWithName(
        platform::localized(info ? QStringLiteral("Copy Project Items") : QStringLiteral("Copy Projects")));
    const QString type = info ? projectItemCopyType() : projectCopyType();
    const QByteArray data = info ? pasteboardDataFromSelectedProjectItems() : pasteboardDataFromSelectedProjects();
    platform::Pasteboard pasteboard;
    pasteboard.declareTypes({type}, this);
    if (!data.isEmpty())
        pasteboard.setData(data, type);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(pasteboard.takeMimeData());
    db->endUndoGrouping();
}

void QVProjectsController::paste(QObject *)
{
    QVDatabase *db = database();
    if (!db)
        return;
    QPointer<QVProjectsController> self(this);
    db->clearCache();
    const bool info = selectedTab() == infoTab();
    db->beginUndoGroupingWithName(
        platform::localized(info ? QStringLiteral("Paste Project Items") : QStringLiteral("Paste Projects")));
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const platform::Pasteboard pasteboard(clipboard ? clipboard->mimeData() : nullptr);
    const QString type = info ? projectItemCopyType() : projectCopyType();
    // Without a value of the expected type the result is empty and no object is created; just the
    // undo group is opened and closed. Projects on the clipboard are therefore ignored while the
    // info tab is in view.
    const std::optional<QList<QVariantMap>> dictionaries =
        pasteboard.hasType(type) ? copyDictionariesFromData(pasteboard.data(type)) : std::nullopt;
    if (dictionaries) {
        if (info) {
            QVProject *project = infoProject();
            QList<QVItem *> items;
            for (const QVariantMap &dictionary : *dictionaries) {
                auto *item = dynamic_cast<QVItem *>(
                    db->objectFromCopyDictionary(dictionary, {QStringLiteral("Timer"), QStringLiteral("Material")}));
                if (!item)
                    continue;
                // The pasted copy joins the open project rather than the one it was copied from,
                // and it is taken off the invoice, since the copy itself has not been billed.
                if (project)
                    item->setProject(project);
                item->setInvoice(nullptr);
                items.append(item);
            }
            // The list must contain the new items before they can be selected, so the reload comes
            // first.
            reload();
            if (self && m_infoView) {
                QVariantList pasted;
                for (QVItem *item : std::as_const(items))
                    pasted.append(platform::StoreValues::fromObject(item));
                m_infoView->setSelectedItems(pasted);
            }
        } else {
            QList<QVProject *> projects;
            for (const QVariantMap &dictionary : *dictionaries) {
                auto *project =
                    dynamic_cast<QVProject *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Project")}));
                if (!project)
                    continue;
                // Pasting into a client's projects gives the copies that client. In the general
                // list they keep what the dictionary gave them.
                if (m_client)
                    project->setClient(m_client);
                for (QVItem *item : project->items())
                    item->setInvoice(nullptr);
                projects.append(project);
            }
            reload();
            if (self)
                selectProjects(projects);
        }
    }
    // Reached on the unreadable and the destroyed paths too. It needs only the local pointer, so
    // the group opened above is closed in either case.
    db->endUndoGrouping();
}

void QVProjectsController::deleteSelection(QObject *sender)
{
    // On the info tab the command means the selected items and is passed on to the list. The open
    // project, which selectedProjects() would return here, must not be deleted by it.
    if (selectedTab() == infoTab()) {
        if (m_infoView)
            m_infoView->deleteItems(sender);
        return;
    }
    QVDatabase *db = database();
    const QList<QVProject *> selected = selectedProjects();
    if (!db || selected.isEmpty())
        return;
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Delete Projects")));
    db->deleteObjects(platform::ObjectList(selected.begin(), selected.end()));
    db->endUndoGrouping();
    if (QVGroupsController *sidebar = groups())
        sidebar->reload();
}

void QVProjectsController::cut(QObject *sender)
{
    QPointer<QVProjectsController> self(this);
    // The copy has to be made while the objects still exist, since the payload is built from their
    // current values.
    copy(sender);
    if (self)
        deleteSelection(sender);
}

void QVProjectsController::selectAll(QObject *)
{
    const QString tab = selectedTab();
    if (tab == gridTab() && m_grid)
        m_grid->selectAll();
    else if (tab == tableTab() && m_table)
        m_table->selectAll();
    else if (tab == infoTab() && m_infoView)
        m_infoView->selectAll();
}

// Takes the same five names that the constructor registers for editing. An unknown name is
// ignored.
void QVProjectsController::performEditCommand(const QByteArray &action, QObject *sender)
{
    if (action == "cut:")
        cut(sender);
    else if (action == "copy:")
        copy(sender);
    else if (action == "paste:")
        paste(sender);
    else if (action == "delete:")
        deleteSelection(sender);
    else if (action == "selectAll:")
        selectAll(sender);
}

// Returns whether the item is enabled, and also updates its title or check mark on the way, so it
// has to run each time before the menu is shown. The cases are the tags given in makeScreenMenu().
bool QVProjectsController::validateMenuItem(platform::MenuItem *item)
{
    if (!item || documentBrowsesVersions())
        return false;
    const bool info = selectedTab() == infoTab();
    const QList<QVProject *> selected = selectedProjects();
    const qsizetype selectedRows = info && m_infoView ? qsizetype(m_infoView->selectedRowIndexes().size()) : 0;
    const bool newRowSelected = info && newItemRowSelected();
    const int tag = item->tag();
    switch (tag) {
    case 101:
        item->setTitle(platform::localized(info ? QStringLiteral("New Item") : QStringLiteral("New Project")));
        return true;
    case 102:
        // Editing opens one project, so it needs exactly one selected, and it has no meaning on a
        // page that is already open.
        return !info && selected.size() == 1;
    case 103:
    case 104:
        // On the info tab selected rows decide, in the lists selected projects. A selection that
        // includes the newly added row disables both commands.
        return !newRowSelected && (info ? selectedRows > 0 : !selected.isEmpty());
    case 105:
        // Stays enabled on the info tab, where the open project is the selection.
        return !selected.isEmpty();
    case 106:
    case 107:
    case 108:
    case 109:
    case 110:
    case 111:
        return false;
    case 112:
        return !newRowSelected && info && selectedRows > 0;
    case 1051:
    case 1052:
    case 1053: {
        // Turns the tag back into a status number: 1051 gives 1, 1053 gives 3. The result must
        // agree with the status constants used by the action methods.
        const qint64 status = tag - 1050;
        item->setState(0);
        if (selected.isEmpty())
            return false;
        bool any = false;
        bool all = true;
        for (QVProject *project : selected) {
            const bool has = project->status().value_or(0) == status;
            any = any || has;
            all = all && has;
        }
        // The mark means at least one selected project has this status, and the item is disabled
        // once they all have it. With statuses 1 and 2 selected, both of those items are marked
        // and enabled; with 2 and 2, the item for 2 is marked and disabled.
        if (any)
            item->setState(1);
        return !all;
    }
    default:
        return false;
    }
}

// ---- Payloads ---------------------------------------------------------------

QByteArray QVProjectsController::pasteboardDataFromSelectedProjects() const
{
    return archiveOfCopies(database(), selectedProjects());
}

QByteArray QVProjectsController::pasteboardDataFromSelectedProjectItems() const
{
    return archiveOfCopies(database(), selectedInfoItems());
}

// A drag carries the same payload as copy() would place on the clipboard, chosen by the tab in
// view. Without a tab the data is empty.
QByteArray QVProjectsController::dragPasteboardData() const
{
    const QString tab = selectedTab();
    if (tab == gridTab() || tab == tableTab())
        return pasteboardDataFromSelectedProjects();
    if (tab == infoTab())
        return pasteboardDataFromSelectedProjectItems();
    return QByteArray();
}

// ---- Drops ------------------------------------------------------------------

void QVProjectsController::addProjectsFromAnotherDocumentFromData(const QByteArray &data)
{
    // Opens no undo group of its own; performDrop() wraps the call in one. The dropped projects
    // take the client whose list is shown, if there is one, and are selected after the reload has
    // put them into the list.
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return;
    QList<QVProject *> projects;
    for (const QVariantMap &dictionary : *dictionaries) {
        auto *project = dynamic_cast<QVProject *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Project")}));
        if (!project)
            continue;
        if (m_client)
            project->setClient(m_client);
        projects.append(project);
    }
    QPointer<QVProjectsController> self(this);
    reload();
    if (self)
        selectProjects(projects);
}

// The common part of dropping items on a project. The callback turns one dictionary into an item,
// and a null from it skips that entry. The items are all created before the first is attached, and
// the list returned may be empty.
QList<QVItem *> QVProjectsController::addItemsToProject(
    QVProject *project, const QByteArray &data, QVItem *(*make)(QVDatabase *db, const QVariantMap &dictionary))
{
    QList<QVItem *> items;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!project || !db || !dictionaries)
        return items;
    for (const QVariantMap &dictionary : *dictionaries)
        if (QVItem *item = make(db, dictionary))
            items.append(item);
    for (QVItem *item : std::as_const(items))
        item->setProject(project);
    return items;
}

QList<QVItem *> QVProjectsController::addItemToProject(QVProject *project, const QByteArray &data)
{
    return addItemsToProject(project, data, [](QVDatabase *db, const QVariantMap &dictionary) -> QVItem * {
        auto *item = dynamic_cast<QVItem *>(
            db->objectFromCopyDictionary(dictionary, {QStringLiteral("Timer"), QStringLiteral("Material")}));
        // The copy has not been billed, so it must not stay on the original's invoice. paste()
        // follows the same rule.
        if (item)
            item->setInvoice(nullptr);
        return item;
    });
}

QList<QVItem *> QVProjectsController::addInventoryItemsToProject(QVProject *project, const QByteArray &data)
{
    return addItemsToProject(project, data, [](QVDatabase *db, const QVariantMap &dictionary) {
        // A dictionary from the inventory does not describe a project item, so the database builds
        // one from it instead of restoring the object as it was.
        return db->createItemFromInventoryCopyDictionary(dictionary);
    });
}

void QVProjectsController::assignClientToProject(QVProject *project, const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    // A project has one client, so a payload with two or more is ignored instead of picking one.
    if (!project || !db || !dictionaries || dictionaries->size() != 1)
        return;
    const QVariantMap &dictionary = dictionaries->first();
    // The client is first looked up by its URI, so that one already in this document is assigned
    // itself. Only if that finds no client is a copy made from the dictionary.
    auto *client = dynamic_cast<QVClient *>(db->objectFromCopyDictionaryByURIRepresentation(dictionary));
    if (!client)
        client = dynamic_cast<QVClient *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Client")}));
    if (client)
        project->setClient(client);
}

void QVProjectsController::assignInvoicesToProject(QVProject *project, const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!project || !db || !dictionaries)
        return;
    for (const QVariantMap &dictionary : *dictionaries) {
        platform::ManagedObject *own = db->objectFromCopyDictionaryByURIRepresentation(dictionary);
        // Only an invoice of this document, never one of its recurring ones.
        auto *invoice = dynamic_cast<QVRecurringInvoice *>(own) ? nullptr : dynamic_cast<QVInvoice *>(own);
        // Reached when the lookup found nothing usable, including the case of a recurring invoice.
        // The dictionary is then tried as a plain invoice, and an entry that yields none is
        // skipped while the rest go on.
        if (!invoice)
            invoice = dynamic_cast<QVInvoice *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Invoice")}));
        if (!invoice)
            continue;
        invoice->setProject(project);
        // Recorded per invoice and after the assignment, so entries that were skipped leave no
        // trace in the history.
        QVHistory::addInvoiceAssignedToProjectRecord(invoice, project);
    }
}

// The entry point for drops. An unreadable or empty payload is refused before the undo group
// opens, so a failed drop leaves no empty step behind. True means that the action ran, not that an
// object changed: two dropped clients return true and assign nothing.
bool QVProjectsController::performDrop(DropAction action, QVProject *project, const QByteArray &data,
                                       const char *undoName)
{
    QVDatabase *db = database();
    if (!db || !holdsCopyDictionaries(data))
        return false;
    db->beginUndoGroupingWithName(platform::localized(QString::fromLatin1(undoName)));
    switch (action) {
    case DropAction::AddInventories:
        addInventoryItemsToProject(project, data);
        break;
    case DropAction::AssignInvoices:
        assignInvoicesToProject(project, data);
        break;
    case DropAction::AddItems:
        addItemToProject(project, data);
        break;
    case DropAction::AssignClient:
        assignClientToProject(project, data);
        break;
    case DropAction::AddProjects:
        // The project argument is not used here, as this drop lands on the list rather than on a
        // project.
        addProjectsFromAnotherDocumentFromData(data);
        break;
    }
    db->endUndoGrouping();
    return true;
}

void QVProjectsController::changeViewPreferences(const std::function<void(QVPreferences *)> &change)
{
    // Without a document the callback is not run and the change is lost.
    if (QVDocument *doc = document())
        doc->changeViewSettings(change);
}

// ---- Window restoration -----------------------------------------------------

void QVProjectsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    QVariantMap state;
    // On the info tab this is the one open project, which is how restoreStateWithCoder() learns
    // which page to reopen.
    state.insert(QStringLiteral("selection"), urlList(QVGlobal::encodeObjects(managedObjects(selectedProjects()))));
    if (m_client)
        state.insert(QStringLiteral("projectsOfClient"),
                     QVGlobal::encodeObject(QVariant::fromValue(static_cast<platform::ManagedObject *>(m_client))));
    // The info tab without a project is saved as a list, because there would be no page to return
    // to.
    const bool info = selectedTab() == infoTab() && infoProject();
    state.insert(QStringLiteral("isInfo"), info);
    if (info)
        state.insert(QStringLiteral("infoSelection"),
                     urlList(QVGlobal::encodeObjects(managedObjects(selectedInfoItems()))));
    coder.insert(ClassKey, state);
    QVController::encodeRestorableStateWithCoder(coder);
}

void QVProjectsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(ClassKey);
    // A missing entry or one of another type is skipped, and the base class still gets its turn at
    // the end.
    if (entry != coder.constEnd() && entry->typeId() == QMetaType::QVariantMap) {
        const QVariantMap state = entry->toMap();
        QVDocument *doc = document();
        QList<QVProject *> projects;
        for (platform::ManagedObject *object :
             QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("selection"))))
            if (auto *project = dynamic_cast<QVProject *>(object))
                projects.append(project);
        auto *client = dynamic_cast<QVClient *>(
            QVGlobal::decodeObjectForDocument(doc, state.value(QStringLiteral("projectsOfClient"))));
        QPointer<QVProjectsController> self(this);
        // The client comes first: setClient() reloads the lists, which would undo a selection made
        // before it. Without a saved client the present one is left as it is.
        if (client)
            setClient(client);
        if (!self)
            return;
        // The page is reopened only if its project could still be found. If it has gone, the list
        // is shown with an empty selection.
        if (state.value(QStringLiteral("isInfo")).toBool() && projects.size() == 1) {
            m_project = projects.first();
            switchToProjectInfoView(projects.first());
            if (self && m_infoView) {
                // The items are selected after the page has its project, since until then the list
                // does not contain them.
                QVariantList items;
                for (platform::ManagedObject *object :
                     QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("infoSelection"))))
                    if (dynamic_cast<QVItem *>(object))
                        items.append(platform::StoreValues::fromObject(object));
                m_infoView->setSelectedItems(items);
            }
        } else {
            selectProjects(projects);
        }
    }
    QVController::restoreStateWithCoder(coder);
}
