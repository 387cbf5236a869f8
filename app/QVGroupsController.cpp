/*
 * Runs the sidebar of a document window: it builds the rows from the database and the preferences,
 * answers the outline view's questions about them, and turns the selected row into the tab and the
 * screen shown. reloadGroups() fills m_items (the top level) and m_projects (the rows under
 * Projects); a selection comes back through outlineViewSelectionDidChange(), which picks the
 * screen and passes it to setCurrentController(). A background switch goes the other way: the
 * screen changes first and the highlight follows with the delegate detached. Calls into screens
 * and the outline may end this object's life, so a QPointer to itself is tested after them.
 */
#include "app/QVGroupsController.h"

#include "app/QVController.h"
#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsCell.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarView.h"
#include "app/QVWindow.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGridList.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TabView.h"
#include "platform/ui/Window.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"

// These texts do three jobs: they identify the row, name the tab that tabForItem() selects, and
// serve as the key under which the row's title is localized. A changed text has to be changed in
// all three places.
const QString QVGroupsController::InvoicesGroup = QStringLiteral("Invoices");
const QString QVGroupsController::RecurringGroup = QStringLiteral("Recurring");
const QString QVGroupsController::InventoryGroup = QStringLiteral("Inventory");
const QString QVGroupsController::ClientsGroup = QStringLiteral("Clients");
const QString QVGroupsController::ProjectsGroup = QStringLiteral("Projects");
const QString QVGroupsController::ReportsGroup = QStringLiteral("Reports");
const QString QVGroupsController::EmptyTab = QStringLiteral("Empty");
// Names the notification reloadGroups() makes up when there is no row to select; the handler goes
// by the sender and does not look at this name.
const QString QVGroupsController::GroupsSelectionNotification = QStringLiteral("GroupsSelectionNotification");

namespace {

// The keys of the saved window state. encodeRestorableStateWithCoder() nests the last two in a map
// under the first, and restoreStateWithCoder() looks for the same names, so a renamed key leaves
// earlier states unread.
const QString StateKey = QStringLiteral("QVGroupsController");
const QString SelectedGroupObjectKey = QStringLiteral("selectedGroupObject");
const QString SelectedRowKey = QStringLiteral("selectedRow");

// The numbers setProjectStatus() writes into a project and reloadGroups() and validateMenuItem()
// compare with, so they must keep agreeing with the values projects already carry.
constexpr qint64 StatusDraft = 1;
constexpr qint64 StatusActive = 2;
constexpr qint64 StatusClosed = 3;

// Null for an identifier that is no group; the caller then leaves the cell without an icon.
const char *iconOfGroup(const QString &identifier)
{
    if (identifier == QVGroupsController::InvoicesGroup)
        return "groupInvoice.png";
    if (identifier == QVGroupsController::RecurringGroup)
        return "groupCalendar.png";
    if (identifier == QVGroupsController::InventoryGroup)
        return "groupInventory.png";
    if (identifier == QVGroupsController::ClientsGroup)
        return "groupClients.png";
    if (identifier == QVGroupsController::ProjectsGroup)
        return "groupProjects.png";
    if (identifier == QVGroupsController::ReportsGroup)
        return "groupReports.png";
    return nullptr;
}

// A flag that was never set counts as off, so its row stays out of the sidebar.
bool shownFlag(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

// Accepts a number from the saved state in whichever numeric type it comes back. A double counts
// only when it is whole: 3.0 gives 3, while 3.5, a text or a bool gives nothing. The callers check
// the range themselves before they use the number as an index or a row.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Infinity equals its own truncation, so it needs the separate finite test. The bound
        // keeps the cast defined and exact, as a double holds every whole number below 1e15
        // without rounding.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15)
            return qint64(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void beep()
{
    if (platform::Application *app = platform::Application::existing())
        app->beep();
}

} // namespace

const QStringList &QVGroupsController::groupIdentifiers()
{
    static const QStringList identifiers = {InvoicesGroup, RecurringGroup, InventoryGroup,
                                            ClientsGroup,  ProjectsGroup,  ReportsGroup};
    return identifiers;
}

// The group's number in the saved state, from 0 for Invoices to 5 for Reports, and -1 for anything
// else. The order is spelled out apart from groupIdentifiers() and must match the numbers in
// encodeRestorableStateWithCoder() and the table in restoreStateWithCoder().
int QVGroupsController::restorableNumberOfGroup(const QString &identifier)
{
    static const QStringList order = {InvoicesGroup, RecurringGroup, InventoryGroup,
                                      ClientsGroup,  ProjectsGroup,  ReportsGroup};
    return int(order.indexOf(identifier));
}

QVGroupsController::QVGroupsController(QObject *parent) : QObject(parent)
{
    // Menu items reach the methods by these names, so each name must match, colon included, the
    // action given to the item when the menus below are built.
    const struct {
        const char *action;
        void (QVGroupsController::*command)(QObject *);
    } commands[] = {
        {"actionNewInvoice:", &QVGroupsController::actionNewInvoice},
        {"actionNewRecurring:", &QVGroupsController::actionNewRecurring},
        {"actionNewInventory:", &QVGroupsController::actionNewInventory},
        {"actionNewProject:", &QVGroupsController::actionNewProject},
        {"actionNewClient:", &QVGroupsController::actionNewClient},
        {"actionRename:", &QVGroupsController::actionRename},
        {"actionRemove:", &QVGroupsController::actionRemove},
        {"actionDuplicate:", &QVGroupsController::actionDuplicate},
        {"actionStatusDraft:", &QVGroupsController::actionStatusDraft},
        {"actionStatusActive:", &QVGroupsController::actionStatusActive},
        {"actionStatusClosed:", &QVGroupsController::actionStatusClosed},
        {"deleteAction:", &QVGroupsController::deleteAction},
    };
    for (const auto &command : commands) {
        // The method pointer is copied for the lambda, which lives on after the table has gone
        // with the constructor's frame.
        auto method = command.command;
        registerAction(command.action, [this, method](QObject *sender) { (this->*method)(sender); });
    }
}

QVGroupsController::~QVGroupsController()
{
    // The outline may outlive this controller and must not call it afterwards.
    nullifyDelegates();
}

// ---- Outlets ---------------------------------------------------------------------

QVDocument *QVGroupsController::document() const
{
    return qobject_cast<QVDocument *>(m_document.data());
}

void QVGroupsController::setDocument(QVDocument *document)
{
    m_document = document;
}

QVGroupsOutlineView *QVGroupsController::groups() const
{
    return m_groups.data();
}

void QVGroupsController::setGroups(QVGroupsOutlineView *groups)
{
    // Done while m_groups still points to the old outline, since that is the one
    // nullifyDelegates() lets go of. Setting the same outline again skips this and only repeats
    // the assignments.
    if (m_groups && m_groups != groups)
        nullifyDelegates();
    m_groups = groups;
    if (groups) {
        groups->setDataSource(this);
        groups->setDelegate(this);
    }
}

platform::TabView *QVGroupsController::tabs() const
{
    return m_tabs.data();
}

void QVGroupsController::setTabs(platform::TabView *tabs)
{
    m_tabs = tabs;
}

platform::View *QVGroupsController::passwordView() const
{
    return m_passwordView.data();
}

void QVGroupsController::setPasswordView(platform::View *view)
{
    m_passwordView = view;
}

void QVGroupsController::awakeFromNib()
{
    // The content tab view shows neither tabs nor a border here by nature;
    // the sidebar's rows draw their selection themselves.
    if (m_groups) {
        m_groups->awakeFromNib();
        // A delete request from the outline ends in deleteAction(), which removes a selected
        // project and beeps for any other row.
        m_groups->deleteActions()->addTarget(this, &QVGroupsController::deleteAction);
    }
}

// ---- Rows ----------------------------------------------------------------------------

void QVGroupsController::reloadGroups()
{
    // The selected item is remembered before the lists are cleared, because row numbers mean
    // something else after the rebuild; it is looked up again by item further down.
    QVGroupsOutlineView *outline = m_groups.data();
    const Item remembered = outline ? outline->itemAtRow(outline->selectedRow()) : Item();

    m_items.clear();
    m_projects.clear();
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    QVPreferences *settings = doc ? doc->preferences() : nullptr;
    if (database && database->context()) {
        // The closed projects stay out of the sidebar.
        for (QVProject *project : database->getProjectsSortedByName()) {
            // A project without a status differs from the closed one as well, so it is shown.
            if (project && project->status() != std::optional<qint64>(StatusClosed))
                m_projects.append(Item::forProject(project));
        }
    }

    // The header is added even without a document or preferences. It is therefore row 0, the first
    // group is row 1, and fewer than two rows means that there is nothing to select, which the
    // choices below rely on.
    m_items.append(Item::header(platform::localized(QStringLiteral("MANAGE"))));
    if (settings) {
        const std::pair<const QString *, std::optional<bool>> flags[] = {
            {&InvoicesGroup, settings->showInvoices()}, {&RecurringGroup, settings->showRecurring()},
            {&InventoryGroup, settings->showInventory()}, {&ClientsGroup, settings->showClients()},
            {&ProjectsGroup, settings->showProjects()},   {&ReportsGroup, settings->showReports()},
        };
        for (const auto &flag : flags) {
            if (shownFlag(flag.second))
                m_items.append(Item::group(*flag.first));
        }
    }

    if (!outline)
        return;
    // Reloading, expanding and selecting can call back into this object and switch screens, so its
    // existence is tested before the members are used again.
    QPointer<QVGroupsController> self(this);
    outline->reloadData();
    const Item projectsRow = Item::group(ProjectsGroup);
    // The outline is brought in line with the stored setting; a setting never made counts as
    // collapsed.
    if (settings && shownFlag(settings->groupsExpandedProjects()))
        outline->expandItem(projectsRow);
    else
        outline->collapseItem(projectsRow);
    if (!self || !m_groups)
        return;

    // Picks the row to select after the rebuild. With the header at 0, Invoices at 1, Projects at
    // 2 and a selected project at 3 that has just been closed, the project has no row any more: if
    // the projects screen shows, row 2 is selected, otherwise row 1. If the Projects row is hidden
    // too, the choice is row 1 in both cases.
    const int rows = outline->numberOfRows();
    if (!remembered.isNull()) {
        const int row = outline->rowForItem(remembered);
        if (row >= 0) {
            selectRowAlone(row);
        } else if (rows < 2) {
            outline->deselectAll();
        } else if (remembered.isProject() && doc && qobject_cast<QVProjectsController *>(m_currentController.data())) {
            // Hidden with its project, the Projects row cannot take the
            // selection: the first screen does.
            const int projects = outline->rowForItem(projectsRow);
            selectRowAlone(projects >= 0 ? projects : 1);
        } else {
            selectRowAlone(1);
        }
    } else if (m_currentController) {
        if (rows > 1)
            selectRowAlone(1);
    } else if (rows < 2) {
        // No row can be selected, so no selection change would come from the outline, and the
        // first screen would never be set. The handler is called directly with the outline as
        // sender, since it ignores notifications from others, and it falls back to the invoices.
        outlineViewSelectionDidChange(platform::Notification{GroupsSelectionNotification, outline, {}});
    } else {
        selectRowAlone(1);
    }
}

void QVGroupsController::reload()
{
    reload(true);
}

void QVGroupsController::reloadKeepingScreen()
{
    reload(false);
}

void QVGroupsController::reload(bool screenToo)
{
    QPointer<QVGroupsController> self(this);
    // Remembered to tell whether reloadGroups() switched screens by selecting a row. If it did,
    // switchIn() has run for the new screen and a second reload would only repeat the work.
    const QPointer<QVController> before = m_currentController;
    reloadGroups();
    if (!self)
        return;
    QVDocument *doc = document();
    if (doc)
        doc->removeActionMenu();
    if (QVController *current = m_currentController.data()) {
        // A screen the rebuild has just switched in filled its lists then.
        if (screenToo && current == before.data())
            current->reload();
        if (!self)
            return;
        if (doc)
            doc->setActionMenu(current->actionMenu());
    }
    // Last on purpose: the lock takes away the action menu that the current screen has just been
    // given above.
    if (doc && doc->isLockedWithPassword()) {
        doc->removeActionMenu();
        showPasswordView();
    } else {
        hidePasswordViewWithoutAnimation();
    }
}

void QVGroupsController::clean()
{
    // Lets go of the project items, which refer to the database's objects, and has the outline ask
    // again, so that it shows no row for them. The header and the groups stay until the next
    // reloadGroups().
    if (m_projects.isEmpty())
        return;
    m_projects.clear();
    if (m_groups)
        m_groups->reloadData();
}

void QVGroupsController::refresh()
{
    // Only redraws. The counts and markers are worked out when a cell is about to be displayed, so
    // they are renewed without rebuilding the rows or touching the selection.
    if (m_groups)
        m_groups->setNeedsDisplay(true);
}

// ---- Screens -----------------------------------------------------------------------

QVController *QVGroupsController::controllerForItem(const Item &item) const
{
    // The header and the null item have no screen and answer null; the selection handler then
    // takes the invoices instead. A single project shares the projects screen with the Projects
    // row, and setCurrentController() tells the two apart by the project it passes on.
    QVDocument *doc = document();
    if (!doc)
        return nullptr;
    if (item.isProject() || item.isGroup(ProjectsGroup))
        return doc->projectsController();
    if (item.isGroup(InvoicesGroup))
        return doc->invoicesController();
    if (item.isGroup(RecurringGroup))
        return doc->recurringController();
    if (item.isGroup(InventoryGroup))
        return doc->inventoryController();
    if (item.isGroup(ClientsGroup))
        return doc->clientsController();
    if (item.isGroup(ReportsGroup))
        return doc->reportsController();
    return nullptr;
}

QString QVGroupsController::tabForItem(const Item &item) const
{
    // A project has no tab of its own and uses that of the Projects group. The header and the null
    // item get the empty tab.
    if (item.isProject())
        return ProjectsGroup;
    if (item.isGroup() && groupIdentifiers().contains(item.identifier))
        return item.identifier;
    return EmptyTab;
}

QVController *QVGroupsController::currentController() const
{
    // Until a first screen has been set, the answer is the one belonging to the selected row,
    // which may be null.
    if (m_currentController)
        return m_currentController.data();
    return controllerForItem(selectedItem());
}

void QVGroupsController::setCurrentController(QVController *controller)
{
    QVDocument *doc = document();
    if (!controller)
        return;
    // A screen about to show figures: whether another program changed the
    // file is looked at (the screen itself reads the state the window holds).
    if (doc)
        doc->lookForOutsideChanges();
    // The order matters from here on. The project is set before the screen is switched in, so that
    // it fills its lists for the right one; it is null unless a project's row is selected.
    QPointer<QVGroupsController> self(this);
    if (auto *projects = qobject_cast<QVProjectsController *>(controller))
        projects->setProject(selectedProject());
    if (controller != m_currentController.data()) {
        QPointer<QVController> previous = m_currentController;
        // The old screen leaves while it is still the current one, and the new one is made current
        // before switchIn(), so whatever asks for currentController() during either call gets the
        // screen concerned.
        if (previous)
            previous->switchOut();
        if (!self)
            return;
        m_currentController = controller;
        controller->switchIn();
    } else {
        // The screen already shows, perhaps for another project, so it is filled again in place,
        // without a switch.
        controller->reload();
    }
    if (!self)
        return;
    // Asked for again, since the switch may have changed or ended the document. The restorable
    // state names the current screen and is out of date from here on.
    doc = document();
    if (doc) {
        doc->setActionMenu(controller->actionMenu());
        doc->invalidateRestorableState();
    }
}

void QVGroupsController::suspendFlushing()
{
    // Calls may nest, and only the outermost pair touches the window. Two suspensions bring the
    // counter to 2; the first resumption leaves 1 and does nothing, the second reaches 0 and lets
    // the window draw again.
    if (m_flushSuspensions++ == 0)
        if (QVDocument *doc = document())
            if (QVWindow *window = doc->mainWindow())
                window->setUpdatesEnabled(false);
}

void QVGroupsController::resumeFlushing()
{
    // A resumption without a suspension is ignored, so the counter does not fall below zero.
    if (m_flushSuspensions == 0 || --m_flushSuspensions > 0)
        return;
    if (QVDocument *doc = document()) {
        if (QVWindow *window = doc->mainWindow()) {
            // The new screen appears in one redisplay.
            window->setUpdatesEnabled(true);
            window->update();
        }
    }
}

void QVGroupsController::outlineViewSelectionDidChange(const platform::Notification &notification)
{
    // Only the sidebar's own outline counts. The sender is a plain pointer and is compared by
    // address, never used as an object.
    if (!m_groups || notification.sender != static_cast<const void *>(m_groups.data()))
        return;
    QVDocument *doc = document();
    if (!doc)
        return;
    QPointer<QVGroupsController> self(this);
    suspendFlushing();
    const Item item = selectedItem();
    if (item.isGroup(InvoicesGroup)) {
        // The invoices of every project and client, with the default filter;
        // a screen that shows them already is filled by the switch below.
        QVInvoicesController *invoices = doc->invoicesController();
        if (invoices && (invoices->project() || invoices->client() || invoices->filter() != invoices->defaultFilter())) {
            invoices->setProject(nullptr);
            invoices->setClient(nullptr);
        }
    } else if (item.isGroup(ProjectsGroup)) {
        // The Projects row stands for all projects, so what an earlier project's row or client
        // left on the screen is cleared. A single project's row needs nothing here, as
        // setCurrentController() hands its project over.
        if (QVProjectsController *projects = doc->projectsController()) {
            projects->setProject(nullptr);
            projects->setClient(nullptr);
        }
    }
    if (!self)
        return;
    // Without a screen of its own (the header, no row) the row shows the invoices.
    QVController *controller = controllerForItem(item);
    if (!controller)
        controller = doc->invoicesController();
    if (!self)
        return;
    // The tab comes to the front before the screen is switched in; both happen while the window's
    // updates are suspended, so no half-changed state is drawn.
    if (m_tabs)
        m_tabs->selectTabViewItemWithIdentifier(tabForItem(item));
    setCurrentController(controller);
    if (!self)
        return;
    resumeFlushing();
}

void QVGroupsController::selectRowAlone(int row)
{
    // Nothing is switched here: the screen follows when the outline reports the new selection to
    // its delegate. Without a delegate only the highlight moves, which the background switches
    // make use of.
    if (m_groups)
        m_groups->selectRow(row);
}

void QVGroupsController::selectGroup(const QString &identifier)
{
    if (!m_groups)
        return;
    // A group hidden in the preferences has no row. The selection and the screen then stay as they
    // are.
    const int row = m_groups->rowForItem(Item::group(identifier));
    if (row >= 0)
        selectRowAlone(row);
}

void QVGroupsController::selectInvoices()
{
    selectGroup(InvoicesGroup);
}

void QVGroupsController::selectRecurring()
{
    selectGroup(RecurringGroup);
}

void QVGroupsController::selectInventory()
{
    selectGroup(InventoryGroup);
}

void QVGroupsController::selectClients()
{
    selectGroup(ClientsGroup);
}

void QVGroupsController::selectProjects()
{
    selectGroup(ProjectsGroup);
}

void QVGroupsController::selectReports()
{
    selectGroup(ReportsGroup);
}

void QVGroupsController::selectProject(QVProject *project)
{
    if (!m_groups || !project)
        return;
    // A project without a row, a closed one for instance, leaves the selection alone.
    const int row = m_groups->rowForItem(Item::forProject(project));
    if (row >= 0)
        selectRowAlone(row);
}

void QVGroupsController::showInBackground(const QString &tab, QVController *controller)
{
    QVDocument *doc = document();
    QVWindow *window = doc ? doc->mainWindow() : nullptr;
    // Keys go to the screen now shown, not to a field of the one before;
    // what holds them outside the screens (the sidebar, a button of the
    // status bar that was pressed to switch) keeps them.
    if (window && m_tabs) {
        // Looked at before the tab changes, while the old screen still holds the focus. Clearing
        // the first responder is limited to views inside the tabs.
        platform::Responder *first = window->firstResponder();
        auto *firstView = qobject_cast<platform::View *>(first ? first->responderObject() : nullptr);
        if (ZVFunctions::viewContainsFirstResponder(m_tabs.data()) || (firstView && firstView->isDescendantOf(m_tabs)))
            window->makeFirstResponder(nullptr);
    }
    if (m_tabs)
        m_tabs->selectTabViewItemWithIdentifier(tab);
    if (controller)
        setCurrentController(controller);
    // The highlight says which screen shows: a group's row gives way to the
    // shown screen's, without a switch of its own. A project's row stays:
    // the screens shown from it (its invoices, its client) lead back to it.
    if (QVGroupsOutlineView *outline = m_groups.data()) {
        // Coming from the Clients row, a background switch to the invoices moves the highlight to
        // the Invoices row. It stays put when a project is selected, when it is already right, or
        // when the target group is hidden and has no row.
        const Item highlighted = selectedItem();
        const int row = outline->rowForItem(Item::group(tab));
        if (!highlighted.isProject() && !highlighted.isGroup(tab) && row >= 0) {
            // The delegate is detached only if it is this controller, and put back under the same
            // condition, so another delegate is left in place. Left attached, it would take the
            // new row for the user's choice and reset the project and client of the screen just
            // shown.
            const bool told = outline->delegate() == this;
            if (told)
                outline->setDelegate(nullptr);
            outline->selectRow(row);
            if (told && m_groups)
                m_groups->setDelegate(this);
        }
    }
}

void QVGroupsController::selectInvoicesInBackground()
{
    QVDocument *doc = document();
    // Without a document the controller is null; showInBackground() then changes the tab and the
    // highlight and sets no screen.
    showInBackground(InvoicesGroup, doc ? doc->invoicesController() : nullptr);
}

void QVGroupsController::selectProjectsInBackground()
{
    QVDocument *doc = document();
    showInBackground(ProjectsGroup, doc ? doc->projectsController() : nullptr);
}

void QVGroupsController::selectClientsInBackground()
{
    QVDocument *doc = document();
    showInBackground(ClientsGroup, doc ? doc->clientsController() : nullptr);
}

QVGroupsController::Item QVGroupsController::selectedItem() const
{
    return m_groups ? m_groups->itemAtRow(m_groups->selectedRow()) : Item();
}

QVProject *QVGroupsController::selectedProject() const
{
    // Null for the header, a group or no selection. The commands on projects take this as their
    // sign that there is nothing to act on.
    const Item item = selectedItem();
    return item.isProject() ? item.project : nullptr;
}

QVClient *QVGroupsController::selectedClient() const
{
    // Clients have no rows of their own in the sidebar, so there is none to answer;
    // selectedClients() answers for the Clients row as a whole.
    return nullptr;
}

QList<QVClient *> QVGroupsController::selectedClients() const
{
    QVDocument *doc = document();
    if (!doc || !doc->database() || !selectedItem().isGroup(ClientsGroup))
        return {};
    return doc->database()->getClientsSortedByDisplayName();
}

bool QVGroupsController::projectsExpanded() const
{
    // A hidden Projects row counts as not expanded.
    const Item projects = Item::group(ProjectsGroup);
    return m_groups && m_groups->rowForItem(projects) >= 0 && m_groups->isItemExpanded(projects);
}

void QVGroupsController::nullifyDelegates()
{
    if (!m_groups)
        return;
    // Each role is given up only if this controller still holds it, so one that another object has
    // taken over since is left alone.
    if (m_groups->delegate() == this)
        m_groups->setDelegate(nullptr);
    if (m_groups->dataSource() == this)
        m_groups->setDataSource(nullptr);
}

// ---- Restorable state ------------------------------------------------------------------

void QVGroupsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    // Saves what is shown in one of two forms: a project's reference when its row is selected and
    // the projects screen shows, otherwise the number of the current screen. The row is saved
    // besides, because the highlight may differ: with a project at row 6 and the invoices opened
    // from it, the state holds number 0 and row 6.
    QVariantMap state;
    QVDocument *doc = document();
    QVController *current = m_currentController.data();
    QVProject *project = selectedProject();
    if (project && doc && qobject_cast<QVProjectsController *>(current)) {
        state.insert(SelectedGroupObjectKey,
                     QVGlobal::encodeObject(QVariant::fromValue(static_cast<platform::ManagedObject *>(project))));
    } else if (current && doc) {
        // A screen not built yet is not the current one.
        const std::pair<QVController *, int> numbers[] = {
            {doc->loadedScreen(QVDocument::Screen::Invoices), 0},
            {doc->loadedScreen(QVDocument::Screen::Recurring), 1},
            {doc->loadedScreen(QVDocument::Screen::Inventory), 2},
            {doc->loadedScreen(QVDocument::Screen::Clients), 3},
            {doc->loadedScreen(QVDocument::Screen::Projects), 4},
            {doc->loadedScreen(QVDocument::Screen::Reports), 5},
        };
        for (const auto &number : numbers) {
            if (number.first == current) {
                state.insert(SelectedGroupObjectKey, number.second);
                break;
            }
        }
    }
    // -1 stands for no outline; restoring ignores a negative row.
    state.insert(SelectedRowKey, m_groups ? m_groups->selectedRow() : -1);
    coder.insert(StateKey, state);
}

void QVGroupsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const QVariant entry = coder.value(StateKey);
    // A missing entry or one of another type changes nothing.
    if (entry.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap state = entry.toMap();
    QPointer<QVGroupsController> self(this);

    const QVariant selected = state.value(SelectedGroupObjectKey);
    if (selected.typeId() == QMetaType::QUrl) {
        // The document of the window the outline stands in goes first, and the one set on this
        // controller is the fallback.
        QVDocument *doc = m_groups ? QVGlobal::documentForView(m_groups.data()) : nullptr;
        if (!doc)
            doc = document();
        // The reference may name an object that is gone or of another entity. Both give null here,
        // and the selection stays as it is.
        auto *project = dynamic_cast<QVProject *>(QVGlobal::decodeObjectForDocument(doc, selected));
        if (project)
            selectProject(project);
    } else if (const std::optional<qint64> number = wholeNumber(selected)) {
        // The position in this table is the number saved by encodeRestorableStateWithCoder(), 0
        // for Invoices up to 5 for Reports, so the two orders must stay the same.
        void (QVGroupsController::*selects[])() = {
            &QVGroupsController::selectInvoices,  &QVGroupsController::selectRecurring,
            &QVGroupsController::selectInventory, &QVGroupsController::selectClients,
            &QVGroupsController::selectProjects,  &QVGroupsController::selectReports,
        };
        // The number comes from stored state, and one outside 0 to 5 would read past the table.
        if (*number >= 0 && *number < 6)
            (this->*selects[*number])();
    }
    if (!self || !m_groups)
        return;

    // The highlight may stand on another row than the screen shown (after a
    // switch in the background): it moves there without a switch.
    if (const std::optional<qint64> row = wholeNumber(state.value(SelectedRowKey))) {
        // The saved row may lie beyond the end when there are fewer rows now than at saving; it is
        // then skipped and the row chosen above keeps the highlight.
        if (*row >= 0 && *row < m_groups->numberOfRows()) {
            QVGroupsOutlineView *outline = m_groups.data();
            outline->setDelegate(nullptr);
            outline->selectRow(int(*row));
            outline->setDelegate(this);
        }
    }
}

// ---- Menus ---------------------------------------------------------------------------------

platform::Menu *QVGroupsController::menuForRow(int row)
{
    QPointer<QVGroupsController> self(this);
    // The clicked row is selected first because the menu's commands act on the selected project,
    // not on the row clicked. A negative row keeps the selection, and the menu follows that. The
    // menu returned stays owned by this controller, which uses it again.
    if (row >= 0)
        selectRowAlone(row);
    if (!self)
        return nullptr;
    return selectedProject() ? sidebarMenuWithActions() : sidebarMenu();
}

namespace {

struct MenuEntry {
    // The English title is also the key for its localization; the action must be one registered in
    // the constructor.
    const char *title;
    const char *action;
};

const MenuEntry CreationEntries[] = {
    {"New Invoice", "actionNewInvoice:"},   {"New Recurring Invoice", "actionNewRecurring:"},
    {"New Inventory", "actionNewInventory:"}, {"New Project", "actionNewProject:"},
    {"New Client", "actionNewClient:"},
};

platform::MenuItem *menuItem(const QString &title, const QByteArray &action, platform::Responder *target, int tag = 0)
{
    auto *item = new platform::MenuItem(platform::localized(title), action, QString());
    item->setTarget(target);
    // The tag tells validateMenuItem() which status an item would set.
    item->setTag(tag);
    return item;
}

void addCreationEntries(platform::Menu *menu, platform::Responder *target)
{
    for (const MenuEntry &entry : CreationEntries)
        menu->addItem(menuItem(QString::fromLatin1(entry.title), entry.action, target));
}

} // namespace

platform::Menu *QVGroupsController::sidebarMenu()
{
    // Built at the first request and kept, so its titles stay in the language in use at that time.
    if (!m_sidebarMenu) {
        m_sidebarMenu = std::make_unique<platform::Menu>();
        addCreationEntries(m_sidebarMenu.get(), this);
    }
    return m_sidebarMenu.get();
}

platform::Menu *QVGroupsController::sidebarMenuWithActions()
{
    if (!m_sidebarMenuWithActions) {
        auto menu = std::make_unique<platform::Menu>();
        addCreationEntries(menu.get(), this);
        menu->addItem(platform::MenuItem::separatorItem());
        // This item only opens the submenu and has no action; the three items inside it carry the
        // tags that are validated.
        auto *status = menuItem(QStringLiteral("Status"), QByteArray(), this, StatusMenuTag);
        auto *statuses = new platform::Menu(platform::localized(QStringLiteral("Status")));
        statuses->addItem(menuItem(QStringLiteral("Draft"), "actionStatusDraft:", this, StatusDraftTag));
        statuses->addItem(menuItem(QStringLiteral("Active"), "actionStatusActive:", this, StatusActiveTag));
        statuses->addItem(menuItem(QStringLiteral("Closed"), "actionStatusClosed:", this, StatusClosedTag));
        status->setSubmenu(statuses);
        menu->addItem(status);
        menu->addItem(platform::MenuItem::separatorItem());
        menu->addItem(menuItem(QStringLiteral("Rename"), "actionRename:", this));
        menu->addItem(menuItem(QStringLiteral("Remove"), "actionRemove:", this));
        menu->addItem(menuItem(QStringLiteral("Duplicate"), "actionDuplicate:", this));
        // Kept only once it is complete, so a later request does not find a half-built menu.
        m_sidebarMenuWithActions = std::move(menu);
    }
    return m_sidebarMenuWithActions.get();
}

bool QVGroupsController::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    QVDocument *doc = document();
    // While versions of the document are browsed, every item validated here is off, whatever its
    // tag.
    if (doc && doc->isInVersionsBrowsing())
        return false;
    qint64 status = 0;
    switch (item->tag()) {
    case StatusDraftTag: status = StatusDraft; break;
    case StatusActiveTag: status = StatusActive; break;
    case StatusClosedTag: status = StatusClosed; break;
    // Only the three status items depend on the project; the others are on, and their commands
    // check for themselves whether there is something to act on.
    default: return true;
    }
    QVProject *project = selectedProject();
    // The status a project already has cannot be chosen again: for an active one, Active is off
    // while Draft and Closed are on. A project without a status leaves all three on, and no
    // project turns them all off.
    return project && project->status() != std::optional<qint64>(status);
}

// ---- Commands ----------------------------------------------------------------------------------

void QVGroupsController::actionNewInvoice(QObject *)
{
    QPointer<QVGroupsController> self(this);
    // The row is selected first, so that the new invoice appears on the screen in front. The
    // switch can end this object, so the document is asked for only afterwards. If the Invoices
    // row is hidden nothing is selected, but the command still goes to the invoices screen.
    selectInvoices();
    QVDocument *doc = self ? document() : nullptr;
    // A new invoice, not a new line of the invoice that happens to be open.
    if (doc && doc->invoicesController())
        doc->invoicesController()->returnToList();
    if (doc && doc->invoicesController())
        doc->invoicesController()->actionNewInvoice(nullptr);
}

void QVGroupsController::actionNewRecurring(QObject *)
{
    QPointer<QVGroupsController> self(this);
    selectRecurring();
    QVDocument *doc = self ? document() : nullptr;
    // The list comes first for the same reason as with a new invoice: the command must not act
    // inside the recurring invoice that is open.
    if (doc && doc->recurringController())
        doc->recurringController()->returnToList();
    if (doc && doc->recurringController())
        doc->recurringController()->actionNewInvoice(nullptr);
}

void QVGroupsController::actionNewInventory(QObject *)
{
    QPointer<QVGroupsController> self(this);
    selectInventory();
    QVDocument *doc = self ? document() : nullptr;
    if (doc && doc->inventoryController())
        doc->inventoryController()->actionNewInventory(nullptr);
}

void QVGroupsController::actionNewProject(QObject *)
{
    QPointer<QVGroupsController> self(this);
    // Selecting the Projects row also clears the project and client that the projects screen was
    // limited to.
    selectProjects();
    QVDocument *doc = self ? document() : nullptr;
    if (doc && doc->projectsController())
        doc->projectsController()->actionNewProject(nullptr);
}

void QVGroupsController::actionNewClient(QObject *)
{
    QPointer<QVGroupsController> self(this);
    selectClients();
    QVDocument *doc = self ? document() : nullptr;
    if (doc && doc->clientsController())
        doc->clientsController()->actionNewClient(nullptr);
}

void QVGroupsController::actionRename(QObject *)
{
    QVProject *project = selectedProject();
    if (!project || !m_groups) {
        beep();
        return;
    }
    // Editing happens in the row itself; the new name comes back through
    // outlineViewSetObjectValueForTableColumnByItem().
    m_groups->editColumnRow(0, m_groups->selectedRow(), true);
}

void QVGroupsController::actionRemove(QObject *)
{
    QVDocument *doc = document();
    if (!selectedProject() || !doc || !doc->projectsController())
        return;
    QPointer<QVGroupsController> self(this);
    // The projects screen does the removing. The rows are rebuilt after it whatever it did, and if
    // the project is gone, reloadGroups() finds another row to select.
    doc->projectsController()->actionRemoveProject(nullptr);
    if (!self)
        return;
    reload();
    if (self && m_groups)
        m_groups->setNeedsDisplay(true);
}

void QVGroupsController::actionDuplicate(QObject *)
{
    QVDocument *doc = document();
    // The copying is left to the projects screen, and the sidebar's rows are not rebuilt here.
    if (selectedProject() && doc && doc->projectsController())
        doc->projectsController()->actionDuplicateProject(nullptr);
}

void QVGroupsController::reloadProjectsScreenIfCurrent()
{
    QVDocument *doc = document();
    // The cast fails for any other current screen, or none, which is then left as it is.
    auto *projects = qobject_cast<QVProjectsController *>(m_currentController.data());
    if (!doc || !projects)
        return;
    QPointer<QVGroupsController> self(this);
    suspendFlushing();
    projects->reload();
    if (self)
        resumeFlushing();
}

void QVGroupsController::setProjectStatus(qint64 status)
{
    QVProject *project = selectedProject();
    if (!project) {
        beep();
        return;
    }
    // Written as it is: no undo group of its own, and the row stays until
    // the next rebuild.
    project->setStatus(status);
    // The list on the projects screen shows the new status at once. A project just closed keeps
    // its sidebar row until reloadGroups() leaves it out.
    reloadProjectsScreenIfCurrent();
}

void QVGroupsController::actionStatusDraft(QObject *)
{
    setProjectStatus(StatusDraft);
}

void QVGroupsController::actionStatusActive(QObject *)
{
    setProjectStatus(StatusActive);
}

void QVGroupsController::actionStatusClosed(QObject *)
{
    setProjectStatus(StatusClosed);
}

void QVGroupsController::deleteAction(QObject *sender)
{
    // A delete key pressed on a group is answered with a beep, whereas actionRemove() on its own
    // would do nothing without a word.
    if (selectedProject())
        actionRemove(sender);
    else
        beep();
}

// ---- Data source and delegate ----------------------------------------------------------------

int QVGroupsController::outlineViewNumberOfChildrenOfItem(QVGroupsOutlineView *outlineView, const Item &item) const
{
    if (outlineView != m_groups.data())
        return 0;
    // The null item stands for the root, whose children are the header and the groups. Of those
    // only Projects has children. The counts must agree with what outlineViewChildOfItem() hands
    // out.
    if (item.isNull())
        return int(m_items.size());
    if (item.isGroup(ProjectsGroup))
        return int(m_projects.size());
    return 0;
}

bool QVGroupsController::outlineViewIsItemExpandable(QVGroupsOutlineView *outlineView, const Item &item) const
{
    return outlineView == m_groups.data() && item.isGroup(ProjectsGroup);
}

QVGroupsController::Item QVGroupsController::outlineViewChildOfItem(QVGroupsOutlineView *outlineView, int index,
                                                                    const Item &item) const
{
    if (outlineView != m_groups.data() || index < 0)
        return Item();
    // An index past the end gives the null item instead of reading outside the list, in case the
    // outline still goes by a count from before the lists changed.
    if (item.isNull())
        return index < m_items.size() ? m_items.at(index) : Item();
    if (item.isGroup(ProjectsGroup))
        return index < m_projects.size() ? m_projects.at(index) : Item();
    return Item();
}

QVariant QVGroupsController::outlineViewObjectValueForTableColumnByItem(QVGroupsOutlineView *outlineView, int,
                                                                        const Item &item) const
{
    if (outlineView != m_groups.data())
        return QVariant();
    // The header has no value here; its text reaches the cell as the title, in
    // outlineViewWillDisplayCellForTableColumnItem().
    if (item.isProject())
        return item.project->name();
    if (item.isGroup())
        return platform::localized(item.identifier);
    return QVariant();
}

void QVGroupsController::outlineViewSetObjectValueForTableColumnByItem(QVGroupsOutlineView *outlineView,
                                                                       const QVariant &value, int, const Item &item)
{
    if (outlineView != m_groups.data() || !item.isProject() || !value.isValid())
        return;
    // The name is written straight to the project. The rows are not sorted again here, so a
    // renamed project keeps its place until the next reloadGroups().
    item.project->setName(value.toString());
    reloadProjectsScreenIfCurrent();
}

bool QVGroupsController::outlineViewShouldEditTableColumnItem(QVGroupsOutlineView *outlineView, int,
                                                              const Item &item) const
{
    return outlineView == m_groups.data() && item.isProject();
}

bool QVGroupsController::outlineViewShouldSelectItem(QVGroupsOutlineView *outlineView, const Item &item) const
{
    // The header cannot be selected, which is why the code above takes row 1 as the first choice.
    return outlineView == m_groups.data() && !item.isNull() && !item.isHeader();
}

double QVGroupsController::outlineViewHeightOfRowByItem(QVGroupsOutlineView *, const Item &item) const
{
    if (item.isHeader())
        return HeaderRowHeight;
    if (item.isProject())
        return ProjectRowHeight;
    return GroupRowHeight;
}

void QVGroupsController::outlineViewWillDisplayCellForTableColumnItem(QVGroupsOutlineView *outlineView,
                                                                      QVGroupsCell *cell, int, const Item &item) const
{
    if (outlineView != m_groups.data() || !cell)
        return;
    // The cell is used for one row after another, so everything a former row may have set is
    // cleared first. Without this, a project's overdue marker would turn up again on the rows that
    // follow.
    cell->setIcon(platform::Image());
    cell->setIconXDiff(0);
    cell->setCount(0);
    cell->setOverdue(false);
    cell->setTitleText(QString());
    cell->setFont(ZVFonts::myriadProRegularWithSize(12));

    if (item.isHeader()) {
        cell->setTitleText(item.identifier);
        cell->setFont(ZVFonts::myriadProSemiboldWithSize(12));
    } else if (item.isProject()) {
        cell->setOverdue(item.project->overdue());
    } else if (item.isGroup()) {
        // The Projects row shows a count only while it is collapsed; once expanded, each overdue
        // project carries its own marker. Recurring and Invoices show theirs at all times, and a
        // count of 0 draws no badge.
        if (item.identifier == InvoicesGroup)
            cell->setCount(overdueInvoices());
        else if (item.identifier == RecurringGroup)
            cell->setCount(overdueRecurring());
        else if (item.identifier == ProjectsGroup && !projectsExpanded())
            cell->setCount(overdueProjects());
        if (const char *icon = iconOfGroup(item.identifier))
            cell->setIcon(platform::Image::named(QString::fromLatin1(icon)));
    }
}

void QVGroupsController::outlineViewWillDisplayOutlineCellForTableColumnItem(QVGroupsOutlineView *outlineView,
                                                                             OutlineCell *cell, int,
                                                                             const Item &) const
{
    if (outlineView != m_groups.data() || !cell)
        return;
    // The window is found through the tab view; without one the arrows for an inactive window are
    // used.
    platform::Window *window = m_tabs ? m_tabs->window() : nullptr;
    if (window && window->isKeyWindow()) {
        cell->image = QStringLiteral("showArchivedRight.png");
        cell->alternateImage = QStringLiteral("showArchivedDown.png");
        platform::Image::named(cell->image).setFlipped(false);
        platform::Image::named(cell->alternateImage).setFlipped(false);
    } else {
        cell->image = QStringLiteral("showArchivedRightInactive.png");
        cell->alternateImage = QStringLiteral("showArchivedDownInactive.png");
    }
}

void QVGroupsController::expandedStateChanged(const platform::Notification &notification, bool expanded)
{
    if (!m_groups || notification.sender != static_cast<const void *>(m_groups.data()))
        return;
    // The notification carries the item's identifier as text. Only the Projects row has a stored
    // state.
    if (notification.userInfo.value(QStringLiteral("NSObject")).toString() != ProjectsGroup)
        return;
    QVDocument *doc = document();
    QVPreferences *settings = doc ? doc->preferences() : nullptr;
    // When reloadGroups() applies a stored setting, a notification that follows finds the same
    // value and ends here, so a mere rebuild writes nothing to the document. A setting never made
    // equals neither state, so the first change is stored.
    if (!settings || settings->groupsExpandedProjects() == std::optional<bool>(expanded))
        return;
    // How the sidebar looks is no step the user undoes, nor an edit.
    doc->changeViewSettings([expanded](QVPreferences *preferences) { preferences->setGroupsExpandedProjects(expanded); });
}

void QVGroupsController::outlineViewItemDidExpand(const platform::Notification &notification)
{
    expandedStateChanged(notification, true);
}

void QVGroupsController::outlineViewItemDidCollapse(const platform::Notification &notification)
{
    expandedStateChanged(notification, false);
}

// ---- The lock screen ------------------------------------------------------------------------------

void QVGroupsController::showPasswordView()
{
    // Without a cover nothing else is hidden either, so the window is not left blank with no field
    // to unlock it.
    if (!m_passwordView)
        return;
    // The cover lies over everything; what it hides is hidden as well, so
    // that no key reaches a field under it.
    m_passwordView->setHidden(false);
    if (m_tabs)
        m_tabs->setHidden(true);
    QVDocument *doc = document();
    if (QVWindow *window = doc ? doc->mainWindow() : nullptr)
        if (platform::View *sidebar = window->sidebarView())
            sidebar->setHidden(true);
    // The bar itself stays and only its three grids go, so the controls in them are out of reach
    // while the cover shows.
    if (QVStatusBarView *bar = doc && doc->statusBarController() ? doc->statusBarController()->bar() : nullptr) {
        bar->leftGrid()->setHidden(true);
        bar->centerGrid()->setHidden(true);
        bar->rightGrid()->setHidden(true);
    }
}

void QVGroupsController::hidePasswordViewWithoutAnimation()
{
    if (!m_passwordView)
        return;
    // The reverse of showPasswordView(): whatever is hidden there has to be shown again here.
    // reload() calls this for each document that is not locked, so it must do no harm when nothing
    // was hidden.
    m_passwordView->setHidden(true);
    if (m_tabs)
        m_tabs->setHidden(false);
    QVDocument *doc = document();
    if (QVWindow *window = doc ? doc->mainWindow() : nullptr)
        if (platform::View *sidebar = window->sidebarView())
            sidebar->setHidden(false);
    if (QVStatusBarView *bar = doc && doc->statusBarController() ? doc->statusBarController()->bar() : nullptr) {
        bar->leftGrid()->setHidden(false);
        bar->centerGrid()->setHidden(false);
        bar->rightGrid()->setHidden(false);
    }
}
