#pragma once

#include "app/QVController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabView.h"
#include "screens/projects/QVProjectGridView.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVProjectInfoViewContainer.h"
#include "screens/projects/QVProjectTableView.h"
#include "screens/projects/QVProjectTitleView.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

class QVBlackPopUpMenu;
class QVBlackPopUpMenuItem;
class QVClient;
class QVDatabase;
class QVPreferences;
class QVItem;
class QVItemListHeaderView;
class QVProject;
class QVProjectView;
class QVStatusBarButton;

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// The projects screen of a document window: a grid of project tiles, a
// table of projects and the info tab of one project (its header above its
// item list). The controller decides which projects are listed for the
// status filter (0 All, 1 Draft, 2 Active, 3 Closed) and the client shown,
// remembering one filter for all projects and one for a client's projects;
// under All the closed projects are listed only in the archive section. It
// sets the title bar and the bottom bar while the screen shows, remembers
// where the user came from for the back button, collapses and expands the
// project header, and carries out the screen's commands: new, edit, delete,
// duplicate, status, cut, copy, paste, drags and drops.
class QVProjectsController : public QVController {
    Q_OBJECT
public:
    static constexpr double TopViewBottomPadding = 12;
    static constexpr double TopViewHeightMinimized = 56;
    static constexpr double InfoViewContainerOverlap = 3;

    static QVProjectsController *controllerWithNib();
    ~QVProjectsController() override;

    // Pasteboard and drag types.
    static QString projectCopyType() { return QStringLiteral("ProjectCopy"); }
    static QString projectItemCopyType() { return QStringLiteral("ProjectItemCopy"); }
    static QString projectDragType() { return QStringLiteral("QVPasteboardProjectDragType"); }
    static QString projectItemsDragType() { return QStringLiteral("QVPasteboardProjectItemsDragType"); }
    static QString invoiceDragType() { return QStringLiteral("QVPasteboardInvoiceDragType"); }
    static QString invoiceItemsDragType() { return QStringLiteral("QVPasteboardInvoiceItemsDragType"); }
    static QString inventoryItemsDragType() { return QStringLiteral("QVPasteboardInventoryItemsDragType"); }
    static QString clientDragType() { return QStringLiteral("QVPasteboardClientDragType"); }
    static QString gridTab() { return QStringLiteral("ProjectsGridView"); }
    static QString tableTab() { return QStringLiteral("ProjectsTableView"); }
    static QString infoTab() { return QStringLiteral("ProjectsInfoView"); }

    // Whether payload data decodes (strictly) to a list holding at least one
    // copy dictionary; anything else imports nothing.
    static bool holdsCopyDictionaries(const QByteArray &data);
    static bool generalPasteboardHasType(const QString &type);
    // The search of the grid and the table: category 1 the name, 2 the
    // client's name, 3 the notes, anything else all three; ignoring case
    // and accents.
    static bool projectMatchesSearch(QVProject *project, const QString &phrase, qint64 category);
    static QStringList projectSearchCategories();

    // Views.
    QVProjectTitleView *title() const { return m_title.data(); }
    platform::TabView *tabView() const { return m_tabView.data(); }
    QVProjectGridView *projectsGridView() const { return m_grid.data(); }
    QVProjectTableView *tableView() const { return m_table.data(); }
    QVProjectInfoTopView *topView() const { return m_topView.data(); }
    QVProjectInfoViewContainer *infoViewContainer() const { return m_container.data(); }
    platform::View *infoPane() const { return m_infoPane.data(); }
    // The area of the container that hosts the project's item list.
    platform::View *infoViewHost() const { return m_infoHost.data(); }
    // The open project's item list and its column header.
    QVProjectView *infoView() const;
    QVItemListHeaderView *header() const;
    platform::Menu *rightClickMenu() const { return m_rightClickMenu.get(); }

    // State.
    qint32 filter() const { return m_filter; }
    qint32 defaultFilter() const { return m_defaultFilter; }
    void setDefaultFilter(qint32 filter) { m_defaultFilter = filter; }
    qint32 clientFilter() const { return m_clientFilter; }
    void setClientFilter(qint32 filter) { m_clientFilter = filter; }
    QVClient *client() const { return m_client; }
    QVProject *project() const { return m_project; }
    void setProject(QVProject *project);
    QString lastSelectedTab() const { return m_lastSelectedTab; }
    void setLastSelectedTab(const QString &tab) { m_lastSelectedTab = tab; }
    // The project the info tab's item list shows.
    QVProject *infoProject() const;

    // Screen hooks.
    void switchIn() override;
    void switchOut() override;
    void reload() override;
    void clean() override;
    void reloadTopView();

    // Tabs.
    void switchToGridView();
    void switchToTableView();
    void switchToProjectInfoView(QVProject *project);
    void switchToProjectInvoices();
    bool isInProjectsTableView() const;
    bool isInProjectsGridView() const;
    bool isInProjectInfoView() const;
    // The tab shown now (whether or not the screen is current).
    QString selectedTab() const;
    void tableBackClicked(QObject *sender);
    void gridBackClicked(QObject *sender);
    void backClicked(QObject *sender);

    // Filters.
    void setFilter(qint32 filter);
    void setClient(QVClient *client);

    // Selection.
    QList<QVProject *> selectedProjects() const;
    void selectProjects(const QList<QVProject *> &projects);
    QList<QVItem *> selectedInfoItems() const;

    // The info tab.
    QList<QVStatusBarButton *> centerMenu();
    QList<QVStatusBarButton *> rightMenu();
    void disableInvoiceButton();
    void enableInvoiceButton();
    double newTopViewHeight() const;
    // "topViewFrame" and "infoViewContainerFrame": the frames of the other
    // state of the header.
    QVariantMap animationNewFrames() const;
    void updateTopViewFrame();
    void collapseInfoTopView();
    void expandInfoTopView();
    bool isTopViewCollapsed() const;
    void infoClicked(QObject *sender);
    void previousClicked(QObject *sender);
    void nextClicked(QObject *sender);
    void addNewItemClicked(QObject *sender);
    void invoicesClicked(QObject *sender);
    void inventoryClicked(QObject *sender);
    void showInvoiceMenu(QObject *sender);
    void hideInvoiceMenu(QObject *sender);
    void destroyInvoiceMenu();
    QVBlackPopUpMenu *invoiceMenu() const { return m_invoiceMenu.get(); }
    QVBlackPopUpMenuItem *fromSelectedMenuItem() const { return m_fromSelectedMenuItem; }
    QVBlackPopUpMenuItem *fromAllMenuItem() const { return m_fromAllMenuItem; }

    // Commands.
    void addClicked(QObject *sender);
    void actionNewProject(QObject *sender);
    void actionEdit(QObject *sender);
    void actionRemove(QObject *sender);
    void actionDuplicate(QObject *sender);
    void actionAddToInventory(QObject *sender);
    void actionStatusDraft(QObject *sender);
    void actionStatusActive(QObject *sender);
    void actionStatusClosed(QObject *sender);
    void actionRemoveProject(QObject *sender);
    void actionDuplicateProject(QObject *sender);
    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void deleteSelection(QObject *sender);
    void selectAll(QObject *sender);
    // The edit commands by their action names ("cut:", "copy:", "paste:",
    // "delete:", "selectAll:"), as the lists forward them.
    void performEditCommand(const QByteArray &action, QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    // Payloads.
    QByteArray pasteboardDataFromSelectedProjects() const;
    QByteArray pasteboardDataFromSelectedProjectItems() const;
    QByteArray dragPasteboardData() const;

    // Drops. Each takes copy dictionaries from any program: a link resolves
    // only to an object of this document, and data that holds no list
    // changes nothing.
    void addProjectsFromAnotherDocumentFromData(const QByteArray &data);
    // One new item per dragged project or invoice item, with no invoice.
    QList<QVItem *> addItemToProject(QVProject *project, const QByteArray &data);
    // One new item per dragged catalogue entry.
    QList<QVItem *> addInventoryItemsToProject(QVProject *project, const QByteArray &data);
    // Exactly one dragged client becomes the project's client: this
    // document's own, else a copy.
    void assignClientToProject(QVProject *project, const QByteArray &data);
    // Each dragged invoice (this document's own, else a copy) goes to the
    // project, with a history record of it.
    void assignInvoicesToProject(QVProject *project, const QByteArray &data);
    // What a drop on a project (or among the projects) does with its data.
    enum class DropAction { AddInventories, AssignInvoices, AddItems, AssignClient, AddProjects };
    // Does it in one undo step named `undoName`; false, doing nothing and
    // leaving no step, when the data holds no copy dictionaries.
    bool performDrop(DropAction action, QVProject *project, const QByteArray &data, const char *undoName);
    // Changes the document's view settings: the document counts as changed,
    // but the change is no step of the undo history.
    void changeViewPreferences(const std::function<void(QVPreferences *)> &change);

    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVProjectsController(QObject *parent = nullptr);

    void awakeFromNib();
    void buildViews();
    void tabWillChange(int index);
    void setStatusOfSelection(qint64 status);
    QList<QVProject *> walkedList() const;
    void walk(int step);
    void applyFrames(double headerHeight, bool animated);
    void setHeaderEditing(bool editing, bool animated);
    void showListTab(bool table);
    // Leaves a project's info for the table or the grid, with that project
    // selected there.
    void backToList(bool table);
    // Presses the bottom bar's Invoices or Inventory button and selects the
    // matching sidebar group in the background; false when that closed this
    // controller.
    bool pressBottomButton(bool invoices);
    // New lines of a project, one made by `make` of each copy dictionary in
    // the data.
    QList<QVItem *> addItemsToProject(QVProject *project, const QByteArray &data,
                                      QVItem *(*make)(QVDatabase *db, const QVariantMap &dictionary));
    bool documentBrowsesVersions() const;
    void setInfoListProject(QVProject *project);
    // The rows of the invoice menu: each hides the menu, then has the item
    // list make the invoice.
    void invoiceFromSelected(QObject *sender);
    void invoiceFromAll(QObject *sender);
    void listTotalsChanged(QObject *sender);
    void listEscaped(QObject *sender);
    // Whether the item list's blank new-item row is among its selected rows.
    bool newItemRowSelected() const;
    class QVGroupsController *groups() const;
    class QVStatusBarController *statusBar() const;

    QPointer<platform::View> m_root;
    QPointer<QVProjectTitleView> m_title;
    QPointer<platform::TabView> m_tabView;
    QPointer<platform::ScrollView> m_gridScrollView;
    QPointer<QVProjectGridView> m_grid;
    QPointer<QVProjectTableView> m_table;
    QPointer<platform::View> m_infoPane;
    QPointer<QVProjectInfoTopView> m_topView;
    QPointer<QVProjectInfoViewContainer> m_container;
    QPointer<platform::View> m_infoHost;
    QPointer<QVProjectView> m_infoView;
    std::unique_ptr<platform::Menu> m_rightClickMenu;
    std::unique_ptr<QVBlackPopUpMenu> m_invoiceMenu;
    QVBlackPopUpMenuItem *m_fromSelectedMenuItem = nullptr;
    QVBlackPopUpMenuItem *m_fromAllMenuItem = nullptr;

    qint32 m_filter = 0;
    qint32 m_defaultFilter = 0;
    qint32 m_clientFilter = 0;
    QVClient *m_client = nullptr;
    QVProject *m_project = nullptr;
    QVProject *m_infoProject = nullptr;
    QString m_lastSelectedTab;
    bool m_archiveStatesRead = false;
};
