#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Responder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QVClient;
class QVController;
class QVDocument;
class QVGroupsCell;
class QVGroupsOutlineView;
class QVProject;

namespace platform {
class Menu;
class MenuItem;
class TabView;
class View;
} // namespace platform

// The sidebar of a document window: its rows list the screens of the
// document under a header, with the open projects under "Projects". Every
// change of the selected row switches the window's content tab and the
// current screen controller; the controller keeps the selection sound when
// rows come and go, offers context menus with the creation and project
// commands, renames projects in place, remembers whether the projects are
// shown, and keeps its selection in the window's restorable state.
//
// It is the data source and delegate of the sidebar's outline view and the
// target of its menus.
class QVGroupsController : public QObject, public platform::Responder {
    Q_OBJECT
public:
    // A row's item. The outline view tells rows apart by their items: the
    // header, a screen's group (by identifier) or a project.
    struct Item {
        enum class Kind { None, Header, Group, Project };
        Kind kind = Kind::None;
        QString identifier;
        QVProject *project = nullptr;

        static Item header(const QString &text) { return {Kind::Header, text, nullptr}; }
        static Item group(const QString &identifier) { return {Kind::Group, identifier, nullptr}; }
        static Item forProject(QVProject *project) { return {Kind::Project, QString(), project}; }
        bool isNull() const { return kind == Kind::None; }
        bool isHeader() const { return kind == Kind::Header; }
        bool isGroup(const QString &id) const { return kind == Kind::Group && identifier == id; }
        bool isGroup() const { return kind == Kind::Group; }
        bool isProject() const { return kind == Kind::Project && project; }
        bool operator==(const Item &other) const
        {
            return kind == other.kind && identifier == other.identifier && project == other.project;
        }
        bool operator!=(const Item &other) const { return !(*this == other); }
    };

    // The group identifiers, which are also the content tabs' identifiers.
    static const QString InvoicesGroup;
    static const QString RecurringGroup;
    static const QString InventoryGroup;
    static const QString ClientsGroup;
    static const QString ProjectsGroup;
    static const QString ReportsGroup;
    static const QString EmptyTab;
    // The groups in the order of the rows.
    static const QStringList &groupIdentifiers();
    // The screen's number in the window's restorable state (0 to 5), -1 for none.
    static int restorableNumberOfGroup(const QString &identifier);

    static constexpr double HeaderRowHeight = 31;
    static constexpr double GroupRowHeight = 20;
    static constexpr double ProjectRowHeight = 18;

    // Menu tags of the project's status entries.
    static constexpr int StatusMenuTag = 12301;
    static constexpr int StatusDraftTag = 123011;
    static constexpr int StatusActiveTag = 123012;
    static constexpr int StatusClosedTag = 123013;

    explicit QVGroupsController(QObject *parent = nullptr);
    ~QVGroupsController() override;

    // ---- Outlets ----------------------------------------------------------
    QVDocument *document() const;
    void setDocument(QVDocument *document);
    QVGroupsOutlineView *groups() const;
    void setGroups(QVGroupsOutlineView *groups);
    platform::TabView *tabs() const;
    void setTabs(platform::TabView *tabs);
    platform::View *passwordView() const;
    void setPasswordView(platform::View *view);
    // Once the outlets are set: the look of the tabs and the sidebar, and the
    // delete keys.
    void awakeFromNib();

    // ---- Rows and screens ---------------------------------------------------
    // Rebuilds the rows and restores or repairs the selection.
    void reloadGroups();
    // The rows, then the current screen again, its action menu and the lock.
    void reload();
    // As reload, but a screen that stays current keeps what it shows: for
    // callers that have just filled it from the same data.
    void reloadKeepingScreen();
    // Redraws the rows without rebuilding them.
    void refresh();
    // Lets go of the project rows: their objects go with the document's
    // context (the window closes, the document reverts or is saved under
    // another name). The next rebuild brings them back.
    void clean();

    // The screen now shown; before the first switch, the screen of the
    // selected row (none for the header or no selection).
    QVController *currentController() const;
    // Makes a screen current: the one before gets switchOut and this one
    // switchIn, or it gets reload when it is current already; then its action
    // menu goes into the main menu.
    void setCurrentController(QVController *controller);

    void selectInvoices();
    void selectRecurring();
    void selectInventory();
    void selectClients();
    void selectProjects();
    void selectReports();
    void selectProject(QVProject *project);
    // Show a screen while the sidebar keeps its selection.
    void selectInvoicesInBackground();
    void selectProjectsInBackground();
    void selectClientsInBackground();

    Item selectedItem() const;
    QVProject *selectedProject() const;
    // The sidebar has no client rows: always none.
    QVClient *selectedClient() const;
    QList<QVClient *> selectedClients() const;
    bool projectsExpanded() const;

    // The counts of the badges; no badge is shown in this system.
    qint32 overdueInvoices() const { return 0; }
    qint32 overdueRecurring() const { return 0; }
    qint32 overdueProjects() const { return 0; }

    // The window is about to close: the outline view lets go of this controller.
    void nullifyDelegates();

    void encodeRestorableStateWithCoder(QVariantMap &coder) const;
    void restoreStateWithCoder(const QVariantMap &coder);

    // ---- Menus and commands ------------------------------------------------
    platform::Menu *menuForRow(int row);
    platform::Menu *sidebarMenu();
    platform::Menu *sidebarMenuWithActions();
    bool validateMenuItem(platform::MenuItem *item) override;

    void actionNewInvoice(QObject *sender);
    void actionNewRecurring(QObject *sender);
    void actionNewInventory(QObject *sender);
    void actionNewProject(QObject *sender);
    void actionNewClient(QObject *sender);
    void actionRename(QObject *sender);
    void actionRemove(QObject *sender);
    void actionDuplicate(QObject *sender);
    void actionStatusDraft(QObject *sender);
    void actionStatusActive(QObject *sender);
    void actionStatusClosed(QObject *sender);
    void deleteAction(QObject *sender);

    // ---- The outline view's data source and delegate -------------------------
    int outlineViewNumberOfChildrenOfItem(QVGroupsOutlineView *outlineView, const Item &item) const;
    bool outlineViewIsItemExpandable(QVGroupsOutlineView *outlineView, const Item &item) const;
    Item outlineViewChildOfItem(QVGroupsOutlineView *outlineView, int index, const Item &item) const;
    QVariant outlineViewObjectValueForTableColumnByItem(QVGroupsOutlineView *outlineView, int column,
                                                        const Item &item) const;
    void outlineViewSetObjectValueForTableColumnByItem(QVGroupsOutlineView *outlineView, const QVariant &value,
                                                       int column, const Item &item);
    bool outlineViewShouldEditTableColumnItem(QVGroupsOutlineView *outlineView, int column, const Item &item) const;
    bool outlineViewShouldSelectItem(QVGroupsOutlineView *outlineView, const Item &item) const;
    double outlineViewHeightOfRowByItem(QVGroupsOutlineView *outlineView, const Item &item) const;
    void outlineViewWillDisplayCellForTableColumnItem(QVGroupsOutlineView *outlineView, QVGroupsCell *cell, int column,
                                                      const Item &item) const;
    // The disclosure triangle's images: closed and open.
    struct OutlineCell;
    void outlineViewWillDisplayOutlineCellForTableColumnItem(QVGroupsOutlineView *outlineView, OutlineCell *cell,
                                                             int column, const Item &item) const;
    void outlineViewSelectionDidChange(const platform::Notification &notification);
    void outlineViewItemDidExpand(const platform::Notification &notification);
    void outlineViewItemDidCollapse(const platform::Notification &notification);

    // The name of the notification a rebuild hands to the selection handling
    // itself when there is nothing to select.
    static const QString GroupsSelectionNotification;

private:
    QVController *controllerForItem(const Item &item) const;
    QString tabForItem(const Item &item) const;
    void selectGroup(const QString &identifier);
    void selectRowAlone(int row);
    void showInBackground(const QString &tab, QVController *controller);
    void setProjectStatus(qint64 status);
    void reloadProjectsScreenIfCurrent();
    void reload(bool screenToo);
    void expandedStateChanged(const platform::Notification &notification, bool expanded);
    void showPasswordView();
    void hidePasswordViewWithoutAnimation();
    void suspendFlushing();
    void resumeFlushing();

    QPointer<QObject> m_document;
    QPointer<QVGroupsOutlineView> m_groups;
    QPointer<platform::TabView> m_tabs;
    QPointer<platform::View> m_passwordView;
    QList<Item> m_items;
    QList<Item> m_projects;
    QPointer<QVController> m_currentController;
    std::unique_ptr<platform::Menu> m_sidebarMenu;
    std::unique_ptr<platform::Menu> m_sidebarMenuWithActions;
    int m_flushSuspensions = 0;
};

struct QVGroupsController::OutlineCell {
    QString image;
    QString alternateImage;
};
