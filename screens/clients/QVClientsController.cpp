/*
 * Builds the clients screen and joins its list to the sidebar, the bottom bar, the clipboard and
 * the database. What the list shows comes from the sidebar's selection through reload(), while the
 * edit commands read the list's selection, change the database and then bring the list up to date.
 * It also notes which client the projects and invoices screens were last given, so that the bar's
 * buttons can carry that client from one to the other. When the document's objects are replaced,
 * clean() turns the clients it holds into URLs and restoreStateWithCoder() turns them back, so
 * clean() must come first. Many calls here can end the controller, hence the weak pointer to
 * itself that is tested after them.
 */
#include "screens/clients/QVClientsController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <utility>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVWindow.h"
#include "controls/QVBlackPopUpMenu.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlackPopUpWindow.h"
#include "kit/QVEditCommands.h"
#include "kit/QVFlippedView.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVTitleView.h"
#include "kit/ZVConvert.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientImportWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectsController.h"

using platform::NotificationCenter;
using platform::Pasteboard;

namespace {

constexpr double TitleHeight = 35;
constexpr double HeaderHeight = 22;

// Wraps clients as list items in the order given; clientsOf() goes the other way.
QVariantList variantsOf(const QList<QVClient *> &clients)
{
    QVariantList list;
    for (QVClient *client : clients)
        list.append(platform::StoreValues::fromObject(client));
    return list;
}

// An item that holds no client is left out, so the result can be shorter than the input and its
// positions need not match row numbers.
QList<QVClient *> clientsOf(const QVariantList &items)
{
    QList<QVClient *> clients;
    for (const QVariant &item : items)
        if (auto *client = dynamic_cast<QVClient *>(platform::StoreValues::toObject(item)))
            clients.append(client);
    return clients;
}

} // namespace

// No nib is loaded: the view is built in code by the constructor. The controller is made without a
// parent, so its lifetime is up to the caller.
QVClientsController *QVClientsController::controllerWithNib()
{
    return new QVClientsController();
}

QVClientsController::QVClientsController(QObject *parent) : QVController(parent)
{
    loadView();
    awakeFromNib();
}

// The observers go first, so that no notification arrives while the windows are being taken down.
// Both windows belong to this controller but are held by weak pointers; one that is already gone
// reads as null, and deleting null does nothing.
QVClientsController::~QVClientsController()
{
    for (quint64 token : std::as_const(m_observers))
        NotificationCenter::defaultCenter().removeObserver(token);
    if (m_clientAddWindow) {
        m_clientAddWindow->removeMonitors();
        delete m_clientAddWindow.data();
    }
    delete m_importWindow.data();
}

void QVClientsController::loadView()
{
    // Laid out from the top: the title, the column header, the list.
    auto *view = new QVFlippedView(QRectF(0, 0, 600, 400));
    // The 600 by 400 frame is just a starting size. The masks let the title and header grow in
    // width alone, while the list takes up the change in height.
    view->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    auto *title = new QVTitleView(QRectF(0, 0, 600, TitleHeight));
    title->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    view->addSubview(title);
    m_title = title;

    // The header has a scroll view of its own, without scrollers, so that it stays in place while
    // the rows scroll vertically beneath it.
    auto *headerScroll = new platform::ScrollView(QRectF(0, TitleHeight, 600, HeaderHeight));
    headerScroll->setHasVerticalScroller(false);
    headerScroll->setHasHorizontalScroller(false);
    headerScroll->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    view->addSubview(headerScroll);
    auto *header = new QVItemListHeaderView(QRectF(0, 0, 600, HeaderHeight));
    header->setPreferencesKey(QStringLiteral("clientsTableSettings"));
    headerScroll->setDocumentView(header);
    m_header = header;

    // 35 + 22 = 57, so the list starts 57 points down and is 343 high in the starting frame.
    const double listTop = TitleHeight + HeaderHeight;
    auto *scrollView = new platform::ScrollView(QRectF(0, listTop, 600, 400 - listTop));
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    scrollView->setAutohidesScrollers(true);
    scrollView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    view->addSubview(scrollView);
    m_scrollView = scrollView;
    auto *list = new QVClientView(QRectF(0, 0, 600, 400 - listTop));
    list->setController(this);
    scrollView->setDocumentView(list);
    m_clientView = list;
    // Called by hand, as no nib loader does it here. By now the list has its controller and sits
    // in its scroll view.
    list->awakeFromNib();
    setView(view);

    // The one client window of the screen is made when a row first opens
    // it: most openings of a document never show it.
    m_importWindow = new QVClientImportWindow();
    m_importWindow->setClientsController(this);
}

// Makes the menus and registers the commands under their action names. The add menu has to exist
// before the observer is added, because the observer listens to that one menu object.
void QVClientsController::awakeFromNib()
{
    m_addMenu = std::make_unique<QVBlackPopUpMenu>();
    // The closures below hold this weak pointer by value, so one that runs after the controller
    // has been destroyed does nothing.
    QPointer<QVClientsController> self(this);
    m_observers.append(NotificationCenter::defaultCenter().addObserver(
        static_cast<const void *>(this), QString::fromLatin1(QVBlackPopUpMenu::didHideNotification),
        static_cast<const void *>(m_addMenu.get()), [self](const platform::Notification &) {
            if (self)
                self->hideAddMenu(nullptr);
        }));
    auto *import = new QVBlackPopUpMenuItem(platform::localized(QStringLiteral("Import Client")),
                                            &QVClientsController::importClient);
    import->setTarget(this);
    m_addMenu->addPopUpMenuItem(import);
    auto *add = new QVBlackPopUpMenuItem(platform::localized(QStringLiteral("Add Client")),
                                         &QVClientsController::addClient);
    add->setTarget(this);
    m_addMenu->addPopUpMenuItem(add);

    // The context menu of the list.
    m_rightClickMenu = std::make_unique<platform::Menu>(QStringLiteral("Clients"));
    // One row for each command: the title to translate, the action name, the tag that
    // validateMenuItem() decides by, and the method that does the work. A new entry needs a case
    // for its tag there too, or it stays disabled.
    const struct {
        const char *title;
        const char *action;
        int tag;
        void (QVClientsController::*handler)(QObject *);
    } entries[] = {
        {"New Client", "actionNewClient:", NewClientTag, &QVClientsController::actionNewClient},
        {"Import Clients…", "importClient:", ImportClientsTag, &QVClientsController::importClient},
        {"Duplicate", "actionDuplicate:", DuplicateClientsTag, &QVClientsController::actionDuplicate},
        {"Remove", "actionRemove:", RemoveClientsTag, &QVClientsController::actionRemove},
    };
    // The item and the registered action share one name, which is how a choice finds its method:
    // "Remove" sends "actionRemove:", whose closure calls actionRemove().
    for (const auto &entry : entries) {
        auto *item = new platform::MenuItem(platform::localized(QString::fromUtf8(entry.title)), entry.action);
        item->setTag(entry.tag);
        item->setTarget(this);
        m_rightClickMenu->addItem(item);
        // Copied out because the table is a local array; a closure referring to the entry itself
        // would be left with a dangling reference once this method returns.
        const auto handler = entry.handler;
        registerAction(entry.action, [self, handler](QObject *sender) {
            if (self)
                (self.data()->*handler)(sender);
        });
    }
    QVEditCommands::addToContextMenu(m_rightClickMenu.get());
    // The Edit menu's commands, which the list hands over (QVEditCommands).
    const std::pair<const char *, void (QVClientsController::*)(QObject *)> edits[] = {
        {"cut:", &QVClientsController::cut},
        {"copy:", &QVClientsController::copy},
        {"paste:", &QVClientsController::paste},
        {"delete:", &QVClientsController::deleteClients},
        {"selectAll:", &QVClientsController::selectAll},
    };
    // Not a structured binding: clang before 16 cannot capture one.
    for (const auto &edit : edits) {
        const auto handler = edit.second;
        registerAction(edit.first, [self, handler](QObject *sender) {
            if (self)
                (self.data()->*handler)(sender);
        });
    }
}

QVTitleView *QVClientsController::title() const
{
    return m_title.data();
}

QVClientView *QVClientsController::clientView() const
{
    return m_clientView.data();
}

QVItemListHeaderView *QVClientsController::header() const
{
    return m_header.data();
}

QVClientImportWindow *QVClientsController::clientImportWindow() const
{
    return m_importWindow.data();
}

// Makes the window on first use, and again if the earlier one was destroyed, which is why a const
// getter casts its constness away. Use clientAddWindowController() to ask whether there is a
// window without making one.
QVClientAddWindow *QVClientsController::clientAddWindow() const
{
    if (!m_clientAddWindow)
        const_cast<QVClientsController *>(this)->makeClientAddWindow();
    return m_clientAddWindow.data();
}

void QVClientsController::makeClientAddWindow()
{
    // Hidden until a row opens it.
    m_clientAddWindow = new QVClientAddWindow();
    m_clientAddWindow->setClientsController(this);
    m_clientAddWindow->orderOut();
    registerWindows();
}

platform::Window *QVClientsController::importWindow() const
{
    return m_importWindow.data();
}

// Null until a row has needed the window; asking here does not create it.
platform::Window *QVClientsController::clientAddWindowController() const
{
    return m_clientAddWindow.data();
}

// Can be called as often as needed: a window that already has a document responder is passed over.
// It is repeated from several places because the controller may have no document yet when its
// windows are made.
void QVClientsController::registerWindows()
{
    QVDocument *doc = document();
    if (!doc)
        return;
    if (m_clientAddWindow && !m_clientAddWindow->documentResponder())
        doc->addWindow(m_clientAddWindow.data());
    if (m_importWindow && !m_importWindow->documentResponder())
        m_importWindow->setDocumentResponder(doc);
}

// ---- Showing -----------------------------------------------------------------

void QVClientsController::switchIn()
{
    registerWindows();
    QVDocument *doc = document();
    QVStatusBarController *bar = doc ? doc->statusBarController() : nullptr;
    if (bar) {
        bar->setLeftViews({});
        // While old versions of the document are browsed, the bar gets no add button.
        if (doc->isInVersionsBrowsing() || !bar->addButton())
            bar->setRightViews({});
        else
            bar->setRightViews({bar->addButton()});
        if (QVStatusBarButton *add = bar->addButton()) {
            // The button belongs to the bar and is reused, so its former targets are dropped
            // first. Otherwise they would still answer the click, and this screen would be added
            // once more at each showing.
            add->clickActions()->clearActions();
            add->clickActions()->addTarget(this, &QVClientsController::addClicked);
        }
        if (bar->searchButton())
            bar->searchButton()->resetSearch();
    }
    // Comes last, as it sets the middle of the bar and the search field according to the sidebar's
    // selection.
    reload();
}

// Works in one of two ways. With a single client chosen in the sidebar, the list holds just that
// client, the bar offers its projects and invoices, and search is off. Otherwise the list holds
// the clients the sidebar gives, search is on and sends to the list, and the middle of the bar is
// empty.
void QVClientsController::reload()
{
    registerWindows();
    QVDocument *doc = document();
    QVGroupsController *groups = doc ? doc->groupsController() : nullptr;
    QVStatusBarController *bar = doc ? doc->statusBarController() : nullptr;
    QVClientView *list = m_clientView.data();
    if (!list)
        return;
    QPointer<QVClientsController> self(this);
    if (QVClient *client = groups ? groups->selectedClient() : nullptr) {
        if (bar)
            bar->setCenterViews(centerMenu());
        list->setItems({platform::StoreValues::fromObject(client)});
        list->reload();
        if (self && bar)
            bar->setSearchEnabled(false);
    } else {
        if (bar) {
            bar->setCenterViews({});
            bar->setSearchEnabled(true);
            if (bar->searchButton())
                bar->searchButton()->setTarget(list);
        }
        // Without a sidebar controller the list is emptied rather than left with its old rows.
        list->setItems(variantsOf(groups ? groups->selectedClients() : QList<QVClient *>()));
        list->reload();
    }
    // A selection restored before the list had rows is applied here, once. It is copied and
    // cleared before selecting, so that a reload set off by the selection does not apply it again.
    if (self && !m_pendingSelection.isEmpty()) {
        const QList<QVClient *> pending = m_pendingSelection;
        m_pendingSelection.clear();
        selectClients(pending);
    }
}

void QVClientsController::clean()
{
    // Objects read again into a new context (Save As) leave the bubble up
    // for the typing to go on; it takes its client again once it is back.
    // (The screens are cleaned once as the old objects go and again as the
    // new ones come: the bubble waits for them with its client kept.)
    QVDocument *doc = document();
    // True while the objects are being replaced but the screen is to look unchanged; it decides
    // whether an open client window may stay.
    const bool keeping = doc && doc->isKeepingScreenState();
    QVClient *kept = m_clientAddWindow && keeping ? m_clientAddWindow->letGoOfClient() : nullptr;
    // On the first pass the window hands over its client and its URL is stored. If the second pass
    // gets no client, the stored URL is still valid, and that keeps the window from being
    // finished. When nothing is being kept, a visible window is finished.
    if (kept)
        m_keptBubbleClient = QVGlobal::encodeObject(platform::StoreValues::fromObject(kept));
    else if (m_clientAddWindow && m_clientAddWindow->isVisible() && !(keeping && m_keptBubbleClient.isValid()))
        m_clientAddWindow->done(nullptr);
    if (m_clientView)
        m_clientView->forgetItems();
    // The pending selection is made of plain pointers to clients that are about to go.
    m_pendingSelection.clear();
    // The clients given to the other screens are found again by their IDs
    // once the objects are back (see restoreStateWithCoder).
    if (m_projectsClient)
        m_keptProjectsClient = QVGlobal::encodeObject(platform::StoreValues::fromObject(m_projectsClient));
    if (m_invoicesClient)
        m_keptInvoicesClient = QVGlobal::encodeObject(platform::StoreValues::fromObject(m_invoicesClient));
    // Cleared after their URLs are stored. A second clean() then finds null here and leaves the
    // URLs of the first pass as they are.
    m_projectsClient = nullptr;
    m_invoicesClient = nullptr;
}

// ---- Bottom bar ---------------------------------------------------------------

QList<platform::View *> QVClientsController::centerMenu()
{
    // Needs the bar and both of its buttons; if one is missing the middle of the bar stays empty.
    QVDocument *doc = document();
    QVStatusBarController *bar = doc ? doc->statusBarController() : nullptr;
    if (!bar)
        return {};
    QVStatusBarButton *projects = bar->projectButton();
    QVStatusBarButton *invoices = bar->invoicesButton();
    if (!projects || !invoices)
        return {};
    // These are the bar's own buttons, so targets set earlier are removed before this controller's
    // are added.
    projects->clickActions()->clearActions();
    projects->clickActions()->addTarget(this, &QVClientsController::switchToProjects);
    invoices->clickActions()->clearActions();
    invoices->clickActions()->addTarget(this, &QVClientsController::switchToInvoices);
    // The button of the screen now showing is drawn pressed: with the invoices screen up, invoices
    // is down and projects is up. For other screens both keep the state they had.
    QVController *current = doc->groupsController() ? doc->groupsController()->currentController() : nullptr;
    if (qobject_cast<QVProjectsController *>(current)) {
        projects->setButtonDown(true);
        invoices->setButtonDown(false);
    } else if (qobject_cast<QVInvoicesController *>(current)) {
        projects->setButtonDown(false);
        invoices->setButtonDown(true);
    }
    return {projects, invoices};
}

void QVClientsController::addClicked(QObject *sender)
{
    if (m_addMenu)
        m_addMenu->showForView(qobject_cast<platform::View *>(sender));
}

// Also runs when the menu reports that it has hidden itself. The visibility test makes that call
// do nothing instead of hiding a second time.
void QVClientsController::hideAddMenu(QObject *)
{
    if (m_addMenu && m_addMenu->popUp() && m_addMenu->popUp()->isVisible())
        m_addMenu->hide();
}

// The add menu is closed before the import window opens. Its hiding sends a notification, so the
// controller and the window are tested again afterwards.
void QVClientsController::importClient(QObject *sender)
{
    QPointer<QVClientsController> self(this);
    hideAddMenu(sender);
    if (!self || !m_importWindow)
        return;
    // Gives the import window its document, in case there was none when the window was made.
    registerWindows();
    QVDocument *doc = document();
    m_importWindow->showForWindow(doc ? doc->mainWindow() : nullptr);
}

// Serves both the add menu and the New Client command; the row itself is left to the list.
void QVClientsController::addClient(QObject *sender)
{
    QPointer<QVClientsController> self(this);
    hideAddMenu(sender);
    if (self && m_clientView)
        m_clientView->addRow();
}

// ---- Switching ------------------------------------------------------------------

void QVClientsController::switchToClientProjects(QVClient *client)
{
    QVDocument *doc = document();
    if (!doc)
        return;
    // The three buttons act as one choice, so the other two are released by hand whenever one is
    // pressed.
    if (QVStatusBarController *bar = doc->statusBarController()) {
        if (bar->clientButton())
            bar->clientButton()->setButtonDown(false);
        if (bar->projectButton())
            bar->projectButton()->setButtonDown(true);
        if (bar->invoicesButton())
            bar->invoicesButton()->setButtonDown(false);
    }
    // The client is set before the sidebar switches, so the screen comes in already narrowed. The
    // link strip of a row does it the other way round and therefore reloads the screen itself.
    if (QVProjectsController *projects = doc->projectsController())
        projects->setClient(client);
    m_projectsClient = client;
    if (QVGroupsController *groups = doc->groupsController())
        groups->selectProjectsInBackground();
}

// The counterpart of switchToClientProjects(). The note for the invoices screen is separate, so
// the one for projects keeps its client.
void QVClientsController::switchToClientInvoices(QVClient *client)
{
    QVDocument *doc = document();
    if (!doc)
        return;
    if (QVStatusBarController *bar = doc->statusBarController()) {
        if (bar->clientButton())
            bar->clientButton()->setButtonDown(false);
        if (bar->projectButton())
            bar->projectButton()->setButtonDown(false);
        if (bar->invoicesButton())
            bar->invoicesButton()->setButtonDown(true);
    }
    if (QVInvoicesController *invoices = doc->invoicesController())
        invoices->setClient(client);
    m_invoicesClient = client;
    if (QVGroupsController *groups = doc->groupsController())
        groups->selectInvoicesInBackground();
}

// Returns whether the invoices or projects screen is showing, not whether there is a client: the
// result can be true with a null client, when that screen was given none. On false the output is
// left untouched.
bool QVClientsController::shownClient(QVClient **client) const
{
    QVDocument *doc = document();
    QVController *current = doc && doc->groupsController() ? doc->groupsController()->currentController() : nullptr;
    if (!current)
        return false;
    // The other screens do not tell their client: it is the one this screen
    // gave them last.
    if (qobject_cast<QVInvoicesController *>(current)) {
        *client = m_invoicesClient;
        return true;
    }
    if (qobject_cast<QVProjectsController *>(current)) {
        *client = m_projectsClient;
        return true;
    }
    return false;
}

// For code that gives the projects screen a client directly, as a row's link strip does; the note
// must be kept in step or shownClient() would report the former client.
void QVClientsController::setProjectsClient(QVClient *client)
{
    m_projectsClient = client;
}

void QVClientsController::setInvoicesClient(QVClient *client)
{
    m_invoicesClient = client;
}

// Carries the client across. With the invoices screen showing client A, shownClient() gives A, and
// the projects screen is then set to A and noted as such. While the clients list itself is
// showing, the click does nothing.
void QVClientsController::switchToProjects(QObject *)
{
    QVClient *client = nullptr;
    if (shownClient(&client))
        switchToClientProjects(client);
}

void QVClientsController::switchToInvoices(QObject *)
{
    QVClient *client = nullptr;
    if (shownClient(&client))
        switchToClientInvoices(client);
}

// Goes back to the clients list and leaves both notes about the other screens as they are.
void QVClientsController::switchToClient(QObject *)
{
    QVDocument *doc = document();
    if (!doc)
        return;
    if (QVStatusBarController *bar = doc->statusBarController()) {
        if (bar->clientButton())
            bar->clientButton()->setButtonDown(true);
        if (bar->projectButton())
            bar->projectButton()->setButtonDown(false);
        if (bar->invoicesButton())
            bar->invoicesButton()->setButtonDown(false);
    }
    if (QVGroupsController *groups = doc->groupsController())
        groups->selectClientsInBackground();
}

// ---- Edit commands --------------------------------------------------------------

QList<QVClient *> QVClientsController::selectedClients() const
{
    // Rows without a client yet are not part of the result, so it can be shorter than the number
    // of selected rows.
    return m_clientView ? clientsOf(m_clientView->selectedItems()) : QList<QVClient *>();
}

void QVClientsController::selectClients(const QList<QVClient *> &clients)
{
    if (m_clientView)
        m_clientView->setSelectedItems(variantsOf(clients));
}

// The name has to match exactly, including case. When several clients share it, the first in the
// database's order is returned.
QVClient *QVClientsController::getClientByFullName(const QString &name) const
{
    QVDatabase *db = database();
    if (!db)
        return nullptr;
    for (QVClient *client : db->getClients())
        if (client->displayName() == name)
            return client;
    return nullptr;
}

// The one format for copying and dragging: an archived list with one dictionary for each client,
// in selection order. With no client or no database it archives an empty list.
QByteArray QVClientsController::payloadForClients(const QList<QVClient *> &clients) const
{
    QVDatabase *db = database();
    QVariantList dictionaries;
    if (db)
        for (QVClient *client : clients)
            dictionaries.append(db->copyDictionaryForObject(client));
    return ZVConvert::archiveObjectToData(dictionaries);
}

QByteArray QVClientsController::dragPasteboardData() const
{
    return payloadForClients(selectedClients());
}

// The type is declared before its data is set. The clipboard takes over the mime data, and its
// former contents are replaced even when there was nothing to archive.
void QVClientsController::copy(QObject *)
{
    const QByteArray archive = payloadForClients(selectedClients());
    Pasteboard pasteboard;
    pasteboard.declareTypes({clientCopyType()}, this);
    if (!archive.isEmpty())
        pasteboard.setData(archive, clientCopyType());
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(pasteboard.takeMimeData());
}

void QVClientsController::cut(QObject *sender)
{
    QVDatabase *db = database();
    if (!db)
        return;
    QPointer<QVClientsController> self(this);
    // Copying and deleting share this group, so that one undo brings the clients back.
    // deleteClients() opens a group of its own inside it.
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Cut Clients")));
    copy(sender);
    if (self)
        deleteClients(sender);
    // Reached even if the controller went away meanwhile, so that the group opened above does not
    // stay open.
    db->endUndoGrouping();
}

// Unreadable data gives an empty list. A dictionary that does not yield a client is skipped, so
// fewer clients may come back than the payload names.
QList<QVClient *> QVClientsController::clientsFromPayload(const QByteArray &data)
{
    QList<QVClient *> made;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return made;
    for (const QVariantMap &dictionary : *dictionaries)
        if (auto *client = dynamic_cast<QVClient *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Client")})))
            made.append(client);
    return made;
}

void QVClientsController::paste(QObject *sender)
{
    QPointer<QVClientsController> self(this);
    // An open client window is finished first, so its edits do not fall into the paste's undo
    // group.
    if (m_clientAddWindow)
        m_clientAddWindow->done(sender);
    QVDatabase *db = self ? database() : nullptr;
    if (!db)
        return;
    db->clearCache();
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Paste Clients")));
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QByteArray data = clipboard ? Pasteboard(clipboard->mimeData()).data(clientCopyType()) : QByteArray();
    // Nothing of our type on the clipboard; the group just opened has to be closed on this way out
    // too.
    if (data.isEmpty()) {
        db->endUndoGrouping();
        return;
    }
    const QList<QVClient *> made = clientsFromPayload(data);
    db->endUndoGrouping();
    if (!self || !m_clientView || made.isEmpty())
        return;
    // The list keeps the rows it displays apart from its full set of items, so the new clients are
    // added to both. With 3 of 10 clients displayed, pasting 2 gives 5 displayed and 12 in total.
    QVariantList display = m_clientView->displayItems();
    display.append(variantsOf(made));
    m_clientView->setDisplayItems(display);
    QVariantList items = m_clientView->items();
    items.append(variantsOf(made));
    m_clientView->setItems(items);
    m_clientView->reloadData();
    // Selected after the rows are loaded, since the new clients have no rows before that. The
    // pointers are tested again because reloading may have run other code.
    if (self && m_clientView)
        m_clientView->setSelectedItems(variantsOf(made));
}

void QVClientsController::deleteClients(QObject *sender)
{
    QPointer<QVClientsController> self(this);
    // The window's finishing may take a new row away: the selection is read
    // after it, so that the rows it names are still the chosen ones.
    if (m_clientAddWindow && m_clientAddWindow->isVisible())
        m_clientAddWindow->done(sender);
    QVDatabase *db = self ? database() : nullptr;
    if (!db || !m_clientView)
        return;
    // Indexes beyond the displayed items are dropped: with 5 items and rows 4 and 5 selected, just
    // row 4 is passed on. The set also puts them in ascending order without duplicates.
    std::set<int> rows;
    for (int row : m_clientView->selectedRowIndexes())
        if (row >= 0 && row < m_clientView->displayItems().size())
            rows.insert(row);
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Delete Clients")));
    m_clientView->removeClientsAtIndexes(rows);
    db->endUndoGrouping();
    // Fetches the clients from the sidebar again once the undo group is closed.
    if (self)
        reload();
}

void QVClientsController::selectAll(QObject *)
{
    if (m_clientView)
        m_clientView->selectAll();
}

void QVClientsController::actionNewClient(QObject *)
{
    addClient(nullptr);
}

void QVClientsController::actionRemove(QObject *sender)
{
    deleteClients(sender);
}

// Goes through the clipboard, so it replaces what the user had copied, and the undo step bears the
// paste's name.
void QVClientsController::actionDuplicate(QObject *sender)
{
    QPointer<QVClientsController> self(this);
    copy(sender);
    if (self)
        paste(sender);
}

bool QVClientsController::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    // Browsing old versions turns off the whole menu, whatever the tag.
    QVDocument *doc = document();
    if (doc && doc->isInVersionsBrowsing())
        return false;
    switch (item->tag()) {
    case NewClientTag:
    case ImportClientsTag:
        return true;
    case DuplicateClientsTag:
    case RemoveClientsTag:
        // These two work on the selection, so they need at least one selected row.
        return m_clientView && m_clientView->numberOfSelectedRows() > 0;
    default:
        return false;
    }
}

// ---- Drops ------------------------------------------------------------------------

QList<QVClient *> QVClientsController::addClientsFromAnotherDocumentFromData(const QByteArray &data)
{
    // Tested before anything else, so that unreadable data neither reloads the list nor disturbs
    // its selection.
    if (!copyDictionariesFromData(data))
        return {};
    QPointer<QVClientsController> self(this);
    const QList<QVClient *> made = clientsFromPayload(data);
    // The reload comes before the selection, because the new clients need their rows first. The
    // clients made are returned even if the controller did not outlive the reload.
    reload();
    if (self)
        selectClients(made);
    return made;
}

// Nothing happens without a client, a database and readable data. Dictionaries are handled one by
// one, so one that yields no invoice does not stop the rest.
void QVClientsController::assignInvoicesToClient(QVClient *client, const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!client || !db || !dictionaries)
        return;
    const QStringList accepted = {QStringLiteral("Invoice"), QStringLiteral("RecurringInvoice")};
    for (const QVariantMap &dictionary : *dictionaries) {
        // The object named by the dictionary's URI is tried first, so that an invoice found that
        // way is reassigned as it is. If that gives no invoice, one is made from the dictionary's
        // contents, provided its type is among the accepted ones.
        auto *invoice = dynamic_cast<QVInvoice *>(db->objectFromCopyDictionaryByURIRepresentation(dictionary));
        if (!invoice)
            invoice = dynamic_cast<QVInvoice *>(db->objectFromCopyDictionary(dictionary, accepted));
        if (invoice)
            invoice->setClient(client);
    }
}

// Works as assignInvoicesToClient() does, by URI first and from the contents second, with projects
// as the one accepted type.
void QVClientsController::assignProjectsToClient(QVClient *client, const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!client || !db || !dictionaries)
        return;
    for (const QVariantMap &dictionary : *dictionaries) {
        auto *project = dynamic_cast<QVProject *>(db->objectFromCopyDictionaryByURIRepresentation(dictionary));
        if (!project)
            project = dynamic_cast<QVProject *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Project")}));
        if (project)
            project->setClient(client);
    }
}

// ---- Window state -----------------------------------------------------------------

void QVClientsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    // Clients are stored as URLs, not pointers, so that they can be found again among newly read
    // objects. The key and the inner "selection" name must match those in restoreStateWithCoder().
    QVariantList urls;
    for (const QUrl &url : QVGlobal::encodeObjects(variantsOf(selectedClients())))
        urls.append(url);
    coder.insert(QStringLiteral("QVClientsController"), QVariantMap{{QStringLiteral("selection"), urls}});
    QVController::encodeRestorableStateWithCoder(coder);
}

void QVClientsController::restoreStateWithCoder(const QVariantMap &coder)
{
    // Whatever the coder holds, the clients kept when the screens let go.
    for (auto [kept, client] : {std::pair{&m_keptProjectsClient, &m_projectsClient},
                                std::pair{&m_keptInvoicesClient, &m_invoicesClient}}) {
        // An invalid URL means nothing was kept, and the present client stays. A valid one is used
        // once and then cleared; if its object cannot be found, the screen's client becomes null.
        if (!kept->isValid())
            continue;
        *client = dynamic_cast<QVClient *>(QVGlobal::decodeObjectForDocument(document(), *kept));
        *kept = QUrl();
    }
    const auto entry = coder.constFind(QStringLiteral("QVClientsController"));
    if (entry == coder.constEnd() || entry->typeId() != QMetaType::QVariantMap)
        return;
    QList<QVClient *> clients;
    for (platform::ManagedObject *object :
         QVGlobal::decodeObjectsForDocument(document(), entry->toMap().value(QStringLiteral("selection"))))
        if (auto *client = dynamic_cast<QVClient *>(object))
            clients.append(client);
    // The list may fill only when the screen first shows.
    m_pendingSelection = clients;
    // Tried at once for a list that already has its rows. The pending copy stays set, so the next
    // reload() selects the same clients again.
    selectClients(clients);
    QVController::restoreStateWithCoder(coder);
    takeBubbleBack();
}

void QVClientsController::takeBubbleBack()
{
    if (!m_keptBubbleClient.isValid())
        return;
    // Once the list has its rows again.
    QPointer<QVClientsController> self(this);
    // A zero delay puts this off until control returns to the event loop, after the restoring now
    // under way has finished.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_keptBubbleClient.isValid())
            return;
        // Taken out and cleared before the work, so that a second timer queued meanwhile finds no
        // URL and stops.
        const QUrl kept = self->m_keptBubbleClient;
        self->m_keptBubbleClient = QUrl();
        auto *client = dynamic_cast<QVClient *>(QVGlobal::decodeObjectForDocument(self->document(), kept));
        QVClientViewItem *row = nullptr;
        QVClientView *list = self->m_clientView.data();
        // Stops at the first row showing the client. The row stays null when the client was not
        // found or the list does not show it, and the window is then given that null.
        for (int i = 0; client && list && !row && i < list->numberOfRows(); ++i)
            if (QVClientViewItem *item = list->itemAtRow(i); item && item->client() == client)
                row = item;
        if (self->m_clientAddWindow)
            self->m_clientAddWindow->takeClientAgain(client, row);
    });
}
