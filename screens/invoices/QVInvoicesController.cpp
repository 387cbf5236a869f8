/*
 * Runs the invoice screen of one document: it fills a grid or a table with the invoices of one
 * client, one project or nobody in particular, narrowed by a status filter, or shows one open
 * invoice's page or the template editor instead. Commands such as paste, delete and a status
 * change end in reload(), which looks at the shown tab and refills just that. The lists come
 * through two cached slots, live and archived, that stay good while the context's change serial,
 * the filter, the owner and the day are the same. The open invoice is one raw pointer shared by
 * the page, the selection and the back commands, so a reload checks that it still has a context. A
 * reload or a change of tab may end with this object destroyed, so methods that go on afterwards
 * hold a QPointer to themselves and leave when it is null.
 */
#include "screens/invoices/QVInvoicesController.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"
#include "app/QVWindow.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVConfirmWindow.h"
#include "kit/QVBackButton.h"
#include "kit/QVViewButton.h"
#include "kit/QVGridViewArchiveLine.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVConvert.h"
#include "kit/ZVGridList.h"
#include "kit/ZVImage.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/store/Context.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TabView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceEditorView.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceInfoContainerView.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/projects/QVProjectsController.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreview.h"
#include "templates/QVTemplateStylePopUp.h"
#include "templates/QVTemplateStylePopUpList.h"
#include "templates/QVTemplateStylePopUpListItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <utility>

using platform::localized;
using platform::StoreValues;

namespace {

// The tags of the action menu's items; validation reads them.
enum ActionTag : int {
    TagNew = 101,
    TagEdit = 102,
    TagRemove = 103,
    TagDuplicate = 104,
    TagSend = 105,
    TagPrint = 106,
    TagAddPayment = 107,
    TagArchive = 108,
    TagUnarchive = 109,
    TagTemplateEditor = 110,
    TagMakeRecurring = 111,
    TagAddToInventory = 112,
    TagStatus = 122,
    // The three status tags must stay consecutive and in this order. validateMenuItem tests them
    // as a range and hands tag - TagStatusDraft + 1 to validateStatusItem: 1221 gives 1, 1222
    // gives 2 and 1223 gives 3.
    TagStatusDraft = 1221,
    TagStatusSent = 1222,
    TagStatusPaid = 1223,
    // makeActionMenu gives this tag to no item; validation merely lets it follow the same rule as
    // TagPrint.
    TagMainMenuPrint = 3131,
};

// Wraps invoices for the grid, which takes variants where the table takes the pointers themselves.
// Order and count are kept, because fetchedValues and listPastedInvoices pair values with invoices
// by position.
QVariantList variantsOf(const QList<QVInvoice *> &invoices)
{
    QVariantList list;
    list.reserve(invoices.size());
    for (QVInvoice *invoice : invoices)
        list.append(StoreValues::fromObject(invoice));
    return list;
}

// The invoices whose overdue flag is `overdue`. An invoice is overdue when it
// is not paid and its due date lies on a calendar day before today; that is
// its due date before the start of today, found once for the whole list
// instead of a calendar computation per invoice.
QList<QVInvoice *> keepOverdue(const QList<QVInvoice *> &invoices, bool overdue)
{
    // The clock is read once, for the start of the day and for the fallback of a missing due date.
    // As now is never before the start of its own day, an invoice without a due date is never
    // late. The comparison is strict: due yesterday at 18:00 is late, due today at 00:00 is not.
    const platform::Date now = platform::Clock::now();
    const platform::Date startOfToday = platform::Calendar().startOfDay(now);
    QList<QVInvoice *> kept;
    kept.reserve(invoices.size());
    // The input order is kept, so a list sorted by due date stays sorted. Null entries are dropped
    // whichever flag is asked for.
    for (QVInvoice *invoice : invoices) {
        if (!invoice)
            continue;
        // A paid status answers before the payments are summed.
        const bool late = invoice->dueDate().value_or(now) < startOfToday
                          && invoice->statusValue() != QVInvoiceStatusPaid && !invoice->isPaid();
        // A given invoice passes for exactly one of the two flags. The status filters ask for
        // false and the overdue filter for true, so an unpaid sent invoice moves from Sent to
        // Overdue when its due day has passed, while a fully paid one that still has the sent
        // status stays under Sent.
        if (late == overdue)
            kept.append(invoice);
    }
    return kept;
}

} // namespace

// The screen's views (the interface file's objects) and what the screen
// shows of the open invoice.
class QVInvoicesController::Views {
public:
    // The views are watched, not owned, by this class: buildScreen receives them, and a destroyed
    // view turns its pointer to null. That is why later code tests them before use.
    QPointer<QVInvoiceTitleView> title;
    QPointer<QVInvoiceGridView> grid;
    QPointer<QVInvoiceTableView> table;
    // Null until an invoice is first opened or something asks for the page through editorPage().
    QPointer<QVInvoiceEditorView> page;
    // Both windows are owned here and made on first request, so null is the normal state of a
    // screen that has not yet asked for a confirmation or a payment.
    std::unique_ptr<QVConfirmWindow> confirmWindow;
    std::unique_ptr<QVInvoiceAddPaymentWindow> addPaymentWindow;
    // The invoice of the info tab (the item list's invoice).
    QVInvoice *openInvoice = nullptr;
};

// ---- Creation -------------------------------------------------------------------------

QVInvoicesController::QVInvoicesController(QObject *parent)
    : QVInvoiceScreenController(parent), m_views(std::make_unique<Views>())
{
    Views &v = *m_views;
    v.title = new QVInvoiceTitleView(screenTitleFrame());
    v.grid = new QVInvoiceGridView(screenTabBounds());
    v.table = new QVInvoiceTableView(screenTabBounds());
    // The open invoice's page is made when an invoice is first opened.
    QPointer<QVInvoicesController> self(this);
    // This function is called later, when a page is first needed, so it captures the guarded
    // pointer instead of this. The page's reload handler does the same and does nothing once the
    // controller is gone.
    buildScreen(v.title, v.grid, v.table, [self]() -> QVInvoiceScreenPage * {
        if (!self)
            return nullptr;
        Views &views = *self->m_views;
        views.page = new QVInvoiceEditorView(screenTabBounds());
        views.page->setInfoButtonHandler(self->infoButtonHandler());
        views.page->setBackHandler(self->backHandler());
        views.page->setReloadHandler([self] {
            if (self)
                self->reload();
        });
        if (views.openInvoice)
            views.page->setInvoice(views.openInvoice);
        return views.page.data();
    });
    v.grid->setTitle(gridTitle());

    // What the interface file's awakening does (the confirmation of a
    // deletion is made when first asked for).
    if (v.title->allButton())
        v.title->setFilter(QVInvoiceFilterAll);
    // The pressed button and the shown tab are set separately and have to agree. The grid is only
    // the starting point: switchIn chooses the list again from the preferences.
    if (v.title->gridButton())
        v.title->gridButton()->press();
    selectTab(gridViewIdentifier());

    // Each setter gets a menu of its own, because makeActionMenu hands over ownership of one menu
    // per call. The items only carry action names; registerResponderActions ties those names to
    // methods.
    setActionMenu(makeActionMenu());
    setRightClickMenu(makeActionMenu());
    registerResponderActions();
}

// Defined here, where Views is a complete type, because destroying the unique_ptr that holds it
// needs the full definition.
QVInvoicesController::~QVInvoicesController() = default;

QVInvoicesController *QVInvoicesController::controllerWithNib()
{
    return new QVInvoicesController();
}

// ---- The screen's views ----------------------------------------------------------------

QVInvoiceTitleView *QVInvoicesController::title() const
{
    return m_views->title.data();
}

QVInvoiceGridView *QVInvoicesController::gridView() const
{
    return m_views->grid.data();
}

QVInvoiceTableView *QVInvoicesController::tableView() const
{
    return m_views->table.data();
}

// page() is called for its effect: it builds the page if there is none, and the function given to
// buildScreen stores it in m_views->page. Code that must not cause a page to be built reads
// m_views->page directly, as reloadInfoList does.
QVInvoiceEditorView *QVInvoicesController::editorPage() const
{
    page();
    return m_views->page.data();
}

// Asking for the item list can build the whole page, and so can topView(). A null answer means
// that no page could be had, so callers have to test it.
QVInvoiceView *QVInvoicesController::infoView() const
{
    QVInvoiceEditorView *shown = editorPage();
    return shown ? shown->infoView() : nullptr;
}

QVInvoiceInfoTopView *QVInvoicesController::topView() const
{
    QVInvoiceEditorView *shown = editorPage();
    return shown ? shown->topView() : nullptr;
}

QVConfirmWindow *QVInvoicesController::confirmWindow() const
{
    Views &v = *m_views;
    if (!v.confirmWindow) {
        v.confirmWindow = std::make_unique<QVConfirmWindow>();
        v.confirmWindow->setMessage(localized(
            QStringLiteral("Are you sure you want to delete this invoice and its items? If you would like to adjust "
                           "the items in the future or use them in a new invoice, click Restore to restore them in "
                           "the related project.")));
        // confirmWindowAction takes code 1 for restoring and code 2 for deleting and ignores other
        // codes, so Cancel changes nothing. Reordering these buttons needs the matching change
        // there.
        v.confirmWindow->setButtonsTitles({{QStringLiteral("option1"), localized(QStringLiteral("Restore"))},
                                           {QStringLiteral("option2"), localized(QStringLiteral("Delete"))},
                                           {QStringLiteral("option3"), localized(QStringLiteral("Cancel"))}});
    }
    return v.confirmWindow.get();
}

QVInvoiceAddPaymentWindow *QVInvoicesController::addPaymentWindow() const
{
    // The window needs the document, so without one the answer is null and nothing is remembered;
    // the next call tries again.
    Views &v = *m_views;
    if (!v.addPaymentWindow)
        if (QVDocument *doc = document())
            v.addPaymentWindow = std::make_unique<QVInvoiceAddPaymentWindow>(doc);
    return v.addPaymentWindow.get();
}

// For callers that only want to reach a window already in use: it makes none and needs no
// document.
QVInvoiceAddPaymentWindow *QVInvoicesController::addPaymentWindowIfMade() const
{
    return m_views->addPaymentWindow.get();
}

QVTemplatePreview *QVInvoicesController::templatePreview() const
{
    return templateStrip();
}

QVTemplatePreview *QVInvoicesController::templateStripForBar()
{
    // The strip is made with the screen, before the document's template
    // editor exists: it joins the editor when the bar first shows it.
    QVTemplatePreview *strip = templateStrip();
    if (strip && !strip->controller())
        strip->setController(templateEditor());
    return strip;
}

void QVInvoicesController::ensureDocumentParts()
{
    QVDocument *doc = document();
    if (!doc)
        return;
    if (!templateStrip()) {
        auto *strip = new QVTemplatePreview();
        // The editor is taken only if it has been built, so making the strip does not build it. A
        // strip left without a controller here gets one from templateStripForBar.
        strip->setController(doc->templateEditorControllerIfBuilt());
        setTemplateStrip(strip);
    }
}

// ---- State of the document ----------------------------------------------------------------

bool QVInvoicesController::isLocked() const
{
    // A missing document counts as locked. Commands that begin with isLocked() therefore stop in
    // that case too, without a test of their own.
    QVDocument *doc = document();
    return !doc || doc->isLockedWithPassword();
}

// ---- Owner and status filter ----------------------------------------------------------------

void QVInvoicesController::setProject(QVProject *project)
{
    // Client and project exclude each other, and both null means the invoices of everyone. The
    // owner must be set before setFilter, which stores the filter in the slot of the current kind
    // of owner. With All as default and Sent kept for projects, setProject(p) shows Sent and
    // setProject(nullptr) returns to All; in the other order Sent would overwrite the default.
    m_client = nullptr;
    m_project = project;
    setFilter(project ? m_projectFilter : m_defaultFilter);
    if (m_views->title)
        m_views->title->setFilter(m_filter);
}

void QVInvoicesController::setClient(QVClient *client)
{
    // The same order as in setProject, with the client's own filter slot. Passing null drops a
    // project as well and goes back to the default filter.
    m_project = nullptr;
    m_client = client;
    setFilter(client ? m_clientFilter : m_defaultFilter);
    if (m_views->title)
        m_views->title->setFilter(m_filter);
}

void QVInvoicesController::setFilter(qint64 filter)
{
    // The filter is remembered per kind of owner, not per owner: a filter chosen in one project is
    // also the one the next project opens with. When the screen is not current nothing is
    // reloaded, and the cached lists stop matching because the filter is part of their key.
    if (!m_project && !m_client)
        m_defaultFilter = filter;
    else if (m_project)
        m_projectFilter = filter;
    else
        m_clientFilter = filter;
    m_filter = filter;
    if (isCurrent())
        reload();
}

QList<QVInvoice *> QVInvoicesController::invoicesForList(bool archived, bool forTable)
{
    QVDatabase *db = database();
    if (!db)
        return {};
    platform::ManagedObject *owner = m_project ? static_cast<platform::ManagedObject *>(m_project)
                                               : static_cast<platform::ManagedObject *>(m_client);
    // Coming back to the screen finds the lists it left when nothing changed.
    platform::Context *context = db->context();
    const platform::Date startOfToday = platform::Calendar().startOfDay(platform::Clock::now());
    // Slot 0 holds the live invoices, slot 1 the archived ones; each is checked and refilled on
    // its own.
    FetchedList &fetched = m_fetched[archived ? 1 : 0];
    // Everything that decides the list is part of this key. The list kind counts because the
    // table's paid list has another order and the table shows no overdue invoices in its archive.
    // The day counts because an invoice turns overdue at midnight without any edit that would move
    // the change serial.
    if (context && fetched.valid && fetched.forTable == forTable && fetched.filter == m_filter
        && fetched.owner == owner && fetched.context == context && fetched.changeSerial == context->changeSerial()
        && fetched.startOfToday == startOfToday)
        return fetched.invoices;
    fetched.invoices = fetchInvoicesForList(archived, forTable, owner);
    // Without a context there is no serial to compare, so the slot stays invalid and the next call
    // fetches again.
    fetched.valid = context != nullptr;
    fetched.forTable = forTable;
    fetched.filter = m_filter;
    fetched.owner = owner;
    fetched.context = context;
    // Fetching may make nothing; should it, the next fetch starts afresh.
    fetched.changeSerial = context ? context->changeSerial() : 0;
    fetched.startOfToday = startOfToday;
    // The returned QList shares its storage with the slot, and fetchedValues recognises the list
    // by exactly that. A caller that modifies its copy detaches it and loses the match.
    return fetched.invoices;
}

// Has an answer only in the plainest case: the screen is current, without an owner, with the All
// filter and one of the two lists showing. The value then means the same as forTable, false for
// the grid and true for the table.
std::optional<bool> QVInvoicesController::everyInvoiceListShown() const
{
    if (m_project || m_client || m_filter != QVInvoiceFilterAll || !isCurrent())
        return std::nullopt;
    const QString tab = shownTab();
    if (tab == gridViewIdentifier())
        return false;
    if (tab == tableViewIdentifier())
        return true;
    return std::nullopt;
}

// Works from the given context alone and reads neither the filter nor the owner of this screen.
// The result is the list of the All filter without an owner, which is the case takeListsRead
// stores.
QList<QVInvoice *> QVInvoicesController::fetchEveryInvoice(platform::Context *context, bool archived)
{
    // As fetchInvoicesForList fetches it, for either kind of list.
    return QVContextDatabase::getInvoicesSortedByDueDateInArchive(archived, context);
}

QVariantList QVInvoicesController::gridValuesOf(const QList<QVInvoice *> &invoices)
{
    return variantsOf(invoices);
}

// Fills both slots with lists that were read elsewhere. The serial passed must be the one the
// context had when they were read: if the context has changed since, invoicesForList sees the
// difference and fetches again instead of showing old lists.
void QVInvoicesController::takeListsRead(platform::Context *context, quint64 changeSerial, bool forTable,
                                         const QList<QVInvoice *> &live, const QList<QVInvoice *> &archived,
                                         const QVariantList &liveValues, const QVariantList &archivedValues)
{
    const platform::Date startOfToday = platform::Calendar().startOfDay(platform::Clock::now());
    for (const bool inArchive : {false, true}) {
        FetchedList &fetched = m_fetched[inArchive ? 1 : 0];
        // The slot is reset as a whole first, so values that belonged to its previous list cannot
        // survive beside the new invoices.
        fetched = FetchedList();
        fetched.invoices = inArchive ? archived : live;
        fetched.valid = context != nullptr;
        fetched.forTable = forTable;
        fetched.filter = QVInvoiceFilterAll;
        fetched.owner = nullptr;
        fetched.context = context;
        fetched.changeSerial = changeSerial;
        fetched.startOfToday = startOfToday;
        const QVariantList &values = inArchive ? archivedValues : liveValues;
        // Values are accepted only if they match the invoices one for one; otherwise they stay
        // empty and fetchedValues builds them when the grid asks. valuesOf is copied from
        // fetched.invoices, not from the parameter's elements, so that the two share storage.
        if (!values.isEmpty() && values.size() == fetched.invoices.size()) {
            fetched.values = values;
            fetched.valuesOf = fetched.invoices;
        }
    }
}

QVariantList QVInvoicesController::fetchedValues(bool archived, const QList<QVInvoice *> &invoices)
{
    // The same list gives the grid the same values, so that what the grid
    // keeps per list (search texts, sums) stays usable.
    FetchedList &fetched = m_fetched[archived ? 1 : 0];
    // isSharedWith compares storage, not elements, so the test costs the same for any length, and
    // a newly fetched list fails it even when its contents are equal. Empty lists are left out,
    // because two of them can share storage without coming from the same fetch.
    if (!invoices.isEmpty() && fetched.valuesOf.isSharedWith(invoices))
        return fetched.values;
    fetched.values = variantsOf(invoices);
    fetched.valuesOf = invoices;
    return fetched.values;
}

QList<QVInvoice *> QVInvoicesController::fetchInvoicesForList(bool archived, bool forTable,
                                                             platform::ManagedObject *owner)
{
    QVDatabase *db = database();
    if (!db)
        return {};
    switch (m_filter) {
    // The status query does not look at due dates, so the late invoices are taken out afterwards;
    // they are shown under Overdue instead.
    case QVInvoiceFilterDraft:
        return keepOverdue(db->getInvoicesSortedByDueDateInArchiveWithStatus(archived, QVInvoiceStatusDraft, owner),
                           false);
    case QVInvoiceFilterSent:
        return keepOverdue(db->getInvoicesSortedByDueDateInArchiveWithStatus(archived, QVInvoiceStatusSent, owner),
                           false);
    // The table's paid list comes from the query without the due date sort, which is why
    // listPastedInvoices does not try to insert into it. An invoice with the paid status is never
    // late, so keepOverdue takes none of those away.
    case QVInvoiceFilterPaid:
        return keepOverdue(forTable ? db->getInvoicesInArchiveWithStatus(archived, QVInvoiceStatusPaid, owner)
                                    : db->getInvoicesSortedByDueDateInArchiveWithStatus(archived, QVInvoiceStatusPaid,
                                                                                        owner),
                           false);
    // Lateness is not a stored status, so invoices of any status are fetched and the late ones
    // kept. The table leaves its archive empty under this filter, while the grid shows late
    // archived invoices too.
    case QVInvoiceFilterOverdue:
        if (archived && forTable)
            return {};
        return keepOverdue(db->getInvoicesSortedByDueDateInArchive(archived, owner), true);
    default:
        return db->getInvoicesSortedByDueDateInArchive(archived, owner);
    }
}

// ---- Reload ------------------------------------------------------------------------------------

void QVInvoicesController::reload()
{
    if (!document())
        return;
    // The order matters: the views must be ready and the centre of the bar set before the shown
    // tab is filled, and the buttons come last because they depend on the selection that filling
    // may change.
    ensureAwake();
    setCenterViewsForReload();
    const QString tab = shownTab();
    if (tab == gridViewIdentifier() || tab == tableViewIdentifier()) {
        reloadList(tab == gridViewIdentifier());
    } else if (tab == invoiceInfoViewIdentifier()) {
        // False means that the screen has gone back to a list or no longer exists. Nothing of this
        // object may be touched then, so the method leaves before updateButtons.
        if (!reloadInfoTab())
            return;
    } else if (tab == templateEditorIdentifier()) {
        reloadTemplateEditor();
    }
    updateButtons();
}

void QVInvoicesController::setCenterViewsForReload()
{
    QVStatusBarController *bar = statusBarIfCurrent();
    if (!bar)
        return;
    // A client's or a project's list shows the owner's other lists in the
    // centre; the template strip stands there in the template editor only.
    QVDocument *doc = document();
    if (!isInTemplateEditor() && doc && (m_client || m_project)) {
        QList<platform::View *> center;
        if (m_client) {
            if (QVClientsController *clients = doc->clientsController())
                center = clients->centerMenu();
        } else if (QVProjectsController *projects = doc->projectsController()) {
            // The projects' menu is a list of buttons, while the bar takes a list of views, so the
            // pointers are copied one by one. The clients' menu has the right type already.
            for (QVStatusBarButton *button : projects->centerMenu())
                center.append(button);
        }
        bar->setCenterViews(center);
    } else if (isInTemplateEditor() && templateStrip()) {
        bar->setCenterViews({templateStrip()});
    } else {
        bar->setCenterViews({});
    }
}

void QVInvoicesController::reloadList(bool grid)
{
    Views &v = *m_views;
    if (m_client)
        setTitleText(QStringLiteral("%1's %2").arg(m_client->displayName(), localized(QStringLiteral("invoices"))));
    else
        setTitleText(localized(QStringLiteral("Invoices")));

    ZVButton *back = backButton();
    ZVGridList *filters = v.title ? v.title->filterButtons() : nullptr;
    // Without an owner there is nowhere to go back to: the button is hidden and the filters start
    // at x = 0. With one, the filters start 5 before the button's right edge, so a button at x =
    // 10 with a width of 80 puts them at 85. Their y is kept in both cases.
    if (!m_project && !m_client) {
        if (back)
            back->setHidden(true);
        if (filters)
            filters->setFrameOrigin(QPointF(0, filters->frame().y()));
    } else {
        if (back) {
            back->setHidden(false);
            if (filters)
                filters->setFrameOrigin(QPointF(back->frame().x() + back->frame().width() - 5, filters->frame().y()));
            // The same back button serves other tabs with other targets, and this code runs at
            // each reload. Old actions are removed first, otherwise one click could run several of
            // them.
            back->clickActions()->clearActions();
            back->clickActions()->addTarget(this, &QVInvoicesController::backClicked);
        }
    }

    // The second argument is forTable, hence the negation. Both halves are fetched before either
    // is handed to the view, so its reload sees a matching pair.
    const QList<QVInvoice *> live = invoicesForList(false, !grid);
    const QList<QVInvoice *> archived = invoicesForList(true, !grid);
    if (grid && v.grid) {
        v.grid->setItems(fetchedValues(false, live));
        v.grid->setArchivedItems(fetchedValues(true, archived));
        v.grid->reload();
    } else if (!grid && v.table) {
        v.table->setItems(live);
        v.table->setArchived(archived);
        v.table->reload();
    }
}

bool QVInvoicesController::reloadInfoTab()
{
    Views &v = *m_views;
    QPointer<QVInvoicesController> self(this);
    // The check runs after this reload has returned to the event loop, because it may leave the
    // very tab being filled. With this as the timer's context, Qt drops the call if the controller
    // is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->invoiceValidationCheck();
    });
    setTitleText(localized(QStringLiteral("Invoice Info")));
    if (ZVButton *back = backButton())
        back->setHidden(false);
    QVDatabase *db = database();
    const bool several = db && db->hasSeveralInvoices();
    if (QVPreviousNextButtons *arrows = v.title ? v.title->previousNextButtons() : nullptr) {
        // With a single invoice a step would wrap around to the same one, so the arrows are
        // disabled unless there are several.
        arrows->setLeftDisabled(!several);
        arrows->setRightDisabled(!several);
        arrows->update();
    }
    // An invoice without a managed object context has been taken out of the store, although the
    // pointer is still set; that counts the same as no open invoice.
    if (!v.openInvoice || !v.openInvoice->managedObjectContext()) {
        // The invoice went (its creation was undone, say, or the screen was
        // cleaned for a new context): back to the list.
        informBackButton();
        if (!self)
            return false;
        // Cleared after the back action has run, since the back handlers read the open invoice at
        // their start. The page is told as well, so a later reload does not meet the same lost
        // invoice again.
        setInfoInvoice(nullptr);
        return false;
    }
    reloadInfoList();
    return true;
}

void QVInvoicesController::setInfoInvoice(QVInvoice *invoice)
{
    // Stored before the page is asked for, because asking can build it and the building function
    // reads this field. With null, no page is built just to be emptied; only an existing one is
    // told.
    m_views->openInvoice = invoice;
    // A page not made yet takes the invoice when it is made.
    if (QVInvoiceEditorView *shown = invoice ? editorPage() : m_views->page.data())
        shown->setInvoice(invoice);
}

// Goes to the page directly and not through editorPage(), so reloading never builds one.
void QVInvoicesController::reloadInfoList()
{
    if (m_views->page)
        m_views->page->reload();
}

qsizetype QVInvoicesController::templateToReselect(qsizetype index, qsizetype count) const
{
    // Without a selection (or past the end) the last template is chosen.
    if (index < 0 || index >= count)
        return count - 1;
    // With four templates, an index of 2 stays 2, while -1 and 4 both become 3. Without any
    // templates the answer is -1, so the caller has to be ready for no selection at all.
    return index;
}

void QVInvoicesController::reloadBehindTemplateEditor()
{
    // An open invoice that has lost its context is not reloaded behind the editor. With no open
    // invoice at all the reload still runs, since the page then has no lost object to read.
    if (!m_views->openInvoice || m_views->openInvoice->managedObjectContext())
        reloadInfoList();
}

void QVInvoicesController::invoiceValidationCheck()
{
    // The check arrives through a timer, and the user may have left the tab in the meantime; in
    // that case there is nothing to leave.
    if (!isInInvoicesInfoView())
        return;
    QVDatabase *db = database();
    QVInvoice *open = m_views->openInvoice;
    // The database is asked whether it holds this invoice. A missing database counts as not
    // holding it, so the screen leaves the page in that case too.
    if (db && db->holdsInvoice(open))
        return;
    informBackButton();
}

void QVInvoicesController::clean()
{
    Views &v = *m_views;
    // The window keeps existing, but must drop its objects while they still live.
    // restoreStateWithCoder later has it find them again, so a payment being entered can go on.
    if (v.addPaymentWindow)
        v.addPaymentWindow->forgetObjects();
    // Back to every invoice with the filter kept for it, without a reload:
    // the lists are emptied below, and a reload now would read every
    // invoice of the objects that go. The lists kept name them too.
    m_project = nullptr;
    m_client = nullptr;
    // Assigned directly, since setFilter would also reload a current screen.
    m_filter = m_defaultFilter;
    if (v.title)
        v.title->setFilter(m_filter);
    // The slots hold raw pointers to invoices and are not left to the key alone: a new context or
    // owner could be allocated at an address the key still holds. An emptied slot is invalid and
    // cannot match.
    m_fetched[0] = FetchedList();
    m_fetched[1] = FetchedList();
    // An open invoice's lines let go of the objects that go while these
    // still live, the line being typed in too: its field would otherwise
    // write into a freed object as the screen comes back.
    if (isCurrent() && shownTab() == invoiceInfoViewIdentifier())
        reloadInfoList();
    // The grid's selection list stays: it holds the grid's own header and
    // this screen's buttons, which both outlive the objects shown, and the
    // screen's entry goes with the screen.
    if (ZVButton *back = backButton())
        back->clickActions()->clearActions();
    // The grid takes the full lists and the displayed lists through separate setters, so both
    // pairs are emptied. Clearing one pair would leave the other naming invoices that go.
    if (v.grid) {
        v.grid->setItems({});
        v.grid->setArchivedItems({});
        v.grid->setDisplayItems({});
        v.grid->setDisplayArchivedItems({});
        v.grid->reloadData();
    }
    if (v.table) {
        v.table->setItems({});
        v.table->setArchived({});
        v.table->reload();
    }
    setInfoInvoice(nullptr);
    // The saved selection also consists of raw pointers, so a loadSelection() after this selects
    // nothing.
    m_savedSelection.clear();
}

void QVInvoicesController::updateButtons()
{
    QVStatusBarController *bar = statusBarIfCurrent();
    if (!bar)
        return;
    // Paying, printing, sending and previewing work on one invoice. They are disabled with nothing
    // or several selected, in the template editor and while the document is locked; on the info
    // tab the open invoice counts as the selected one.
    const bool one = selectedInvoice() != nullptr && !isLocked();
    for (QVStatusBarButton *button : {bar->payButton(), bar->printButton(), bar->sendButton(), bar->previewButton()})
        if (button)
            button->setDisabled(!one);
}

// Only sets the flag, skipping null entries. The lock check, the reload and the renewed selection
// are left to the caller, as setArchivedOfSelected does them.
void QVInvoicesController::archiveInvoices(const QList<QVInvoice *> &invoices)
{
    for (QVInvoice *invoice : invoices)
        if (invoice)
            invoice->setArchived(true);
}

void QVInvoicesController::unarchiveInvoices(const QList<QVInvoice *> &invoices)
{
    for (QVInvoice *invoice : invoices)
        if (invoice)
            invoice->setArchived(false);
}

// ---- Selection ------------------------------------------------------------------------------------

QVInvoice *QVInvoicesController::selectedInvoice() const
{
    const QString tab = shownTab();
    if (tab == invoiceInfoViewIdentifier())
        return m_views->openInvoice;
    if (tab == templateEditorIdentifier())
        return nullptr;
    const std::optional<QList<QVInvoice *>> selected = selectedInvoices();
    // In a list only a selection of exactly one counts. Two selected invoices give null just like
    // none, so callers cannot tell these cases apart here and use selectedInvoices() when they
    // need to.
    return selected && selected->size() == 1 ? selected->first() : nullptr;
}

void QVInvoicesController::setSelectedInvoice(QVInvoice *invoice)
{
    const QString tab = shownTab();
    if (tab == invoiceInfoViewIdentifier()) {
        // On the info tab selecting means opening. Null is ignored there and does not close the
        // page.
        if (invoice)
            switchToInvoiceInfoView(invoice);
        return;
    }
    if (tab == templateEditorIdentifier())
        return;
    const QList<QVInvoice *> wanted = invoice ? QList<QVInvoice *>{invoice} : QList<QVInvoice *>();
    selectInvoices(wanted);
    // Whether the list took the invoice is found by reading the selection back. One reload and one
    // more try follow, so an invoice that the filter leaves out ends up unselected instead of
    // being tried forever.
    if (invoice && selectedInvoice() != invoice) {
        // Not listed yet (just made, say): list it, then select it.
        QPointer<QVInvoicesController> self(this);
        reload();
        if (self)
            selectInvoices(wanted);
    }
}

// An empty list means that nothing is selected; no value means that the tab has no invoice
// selection, as in the template editor. Callers that do not care about the difference use value_or
// with an empty list.
std::optional<QList<QVInvoice *>> QVInvoicesController::selectedInvoices() const
{
    const QString tab = shownTab();
    if (tab == gridViewIdentifier())
        return m_views->grid ? m_views->grid->selectedInvoices() : QList<QVInvoice *>();
    if (tab == tableViewIdentifier())
        return m_views->table ? m_views->table->selectedInvoices() : QList<QVInvoice *>();
    if (tab == invoiceInfoViewIdentifier())
        return m_views->openInvoice ? QList<QVInvoice *>{m_views->openInvoice} : QList<QVInvoice *>();
    return std::nullopt;
}

// Acts on the two lists only. On the info tab or in the template editor it does nothing, so a
// selection has to be set after the list is shown.
void QVInvoicesController::selectInvoices(const QList<QVInvoice *> &invoices)
{
    const QString tab = shownTab();
    if (tab == gridViewIdentifier() && m_views->grid)
        m_views->grid->setSelectedItems(variantsOf(invoices));
    else if (tab == tableViewIdentifier() && m_views->table)
        m_views->table->setSelectedInvoices(invoices);
}

void QVInvoicesController::saveSelection()
{
    // Kept as plain pointers without ownership, which is why clean() empties it. In the template
    // editor an empty selection is saved.
    m_savedSelection = selectedInvoices().value_or(QList<QVInvoice *>());
}

void QVInvoicesController::loadSelection()
{
    selectInvoices(m_savedSelection);
}

QVInvoice *QVInvoicesController::openInvoice() const
{
    return m_views->openInvoice;
}

// ---- Header of the open invoice --------------------------------------------------------------------

void QVInvoicesController::editClicked(QObject *) {}

// ---- Status bar commands -----------------------------------------------------------------------------

void QVInvoicesController::addClicked(QObject *)
{
    if (isLocked())
        return;
    // The one add command follows the shown tab: a line for the open invoice, a template in the
    // editor, and a new invoice from either list.
    const QString tab = shownTab();
    if (tab == invoiceInfoViewIdentifier()) {
        if (QVInvoiceView *items = infoView())
            items->addRow();
        return;
    }
    if (tab == templateEditorIdentifier()) {
        if (QVTemplateEditorController *editor = templateEditor())
            editor->addNewTemplate();
        return;
    }
    QVDatabase *db = database();
    if (!db)
        return;
    // Creation, owner, history records and dates go into one group, so a single undo takes the
    // whole invoice back.
    db->beginUndoGroupingWithName(localized(QStringLiteral("Create Invoice")));
    QVInvoice *invoice = db->createInvoice();
    if (invoice) {
        if (m_client)
            m_client->addInvoiceRelationship(invoice);
        // An invoice made from a project's list also takes the project's client. It gets a record
        // for the project beside the general one that each new invoice gets.
        if (m_project) {
            invoice->setProject(m_project);
            invoice->setClient(m_project->client());
            QVHistory::addProjectInvoiceCreatedRecord(m_project, invoice);
        }
        QVHistory::addInvoiceCreatedRecord(invoice);
        // Both dates come from one reading of the clock, so the due date is one calendar month
        // after the invoice date.
        const platform::Date now = platform::Clock::now();
        invoice->setDate(now);
        invoice->setDueDate(platform::Calendar().addingMonths(now, 1));
    }
    // Closed before the null test below, so a failed creation does not leave an undo group open.
    db->endUndoGrouping();
    if (!invoice)
        return;
    QPointer<QVInvoicesController> self(this);
    // A new invoice starts with its header expanded, because its number and other header fields
    // are filled in first; actionEdit collapses it instead. This comes before the switch, so the
    // page appears in its final shape.
    expandInfoTopView();
    switchToInvoiceInfoView(invoice);
    if (!self)
        return;
    // The proposed number is selected, so that typing replaces it.
    QVInvoiceInfoTopView *header = topView();
    ZVTextField *idField = header && header->idField() ? header->idField()->field() : nullptr;
    platform::Window *window = m_views->title ? m_views->title->window() : nullptr;
    // The text is selected only after the field has taken the focus, and the window may refuse
    // that, for instance when another field will not give it up.
    if (idField && window && window->makeFirstResponder(idField))
        idField->selectText();
}

void QVInvoicesController::payClicked(QObject *)
{
    actionAddPayment(nullptr);
}

void QVInvoicesController::printClicked(QObject *)
{
    if (isLocked())
        return;
    QVInvoice *invoice = selectedInvoice();
    QVDocument *doc = document();
    if (!invoice || !doc)
        return;
    // An invoice needs a template to be drawn with, so one that has none gets it before printing
    // starts.
    giveTemplateIfNone(invoice);
    // This screen's own document prints, whichever document is current.
    doc->printDocument();
}

void QVInvoicesController::sendClicked(QObject *)
{
    if (isLocked())
        return;
    QVInvoice *invoice = selectedInvoice();
    QVDatabase *db = database();
    if (!invoice || !db)
        return;
    QPointer<QVInvoicesController> self(this);
    // Sending comes before the undo group is opened. A failure therefore changes neither status
    // nor history and leaves no empty undo step behind.
    if (!invoice->send()) {
        // Nothing was handed to the mail program: the invoice is not sent.
        alertSendError();
        return;
    }
    if (!self)
        return;
    // The new status and the history record are undone together; the message itself has left and
    // is not part of the step.
    db->beginUndoGroupingWithName(localized(QStringLiteral("Send Invoice")));
    invoice->setStatusAfterSending();
    QVHistory::addInvoiceSentRecord(invoice);
    db->endUndoGrouping();
    reload();
}

void QVInvoicesController::previewClicked(QObject *)
{
    if (isLocked())
        return;
    if (QVInvoice *invoice = selectedInvoice())
        previewInvoice(invoice);
}

void QVInvoicesController::tableBackClicked(QObject *)
{
    // Kept so that the invoice just left can be selected in the table. The selection has to follow
    // the switch, whose reload refills the table.
    QVInvoice *opened = m_views->openInvoice;
    QPointer<QVInvoicesController> self(this);
    switchToTableView();
    if (!self)
        return;
    if (m_views->table)
        m_views->table->setSelectedInvoices(opened ? QList<QVInvoice *>{opened} : QList<QVInvoice *>());
    // The switch has already updated the buttons, but before the selection was set; this brings
    // them in line with it.
    updateButtons();
}

void QVInvoicesController::gridBackClicked(QObject *)
{
    QVInvoice *opened = m_views->openInvoice;
    QPointer<QVInvoicesController> self(this);
    switchToGridView();
    if (!self)
        return;
    selectInvoices(opened ? QList<QVInvoice *>{opened} : QList<QVInvoice *>());
    updateButtons();
}

void QVInvoicesController::invoiceBackClicked(QObject *sender)
{
    auto *button = qobject_cast<ZVButton *>(sender);
    if (!button)
        return;
    // The invoice travels in the button's represented object, as restoreStateWithCoder puts it
    // there. A different sender or an object that is no invoice is ignored.
    if (auto *invoice = dynamic_cast<QVInvoice *>(StoreValues::toObject(button->representedObject())))
        switchToInvoiceInfoView(invoice);
}

void QVInvoicesController::backClicked(QObject *)
{
    QVDocument *doc = document();
    QVGroupsController *groups = doc ? doc->groupsController() : nullptr;
    if (!groups)
        return;
    // Leads to the screen of the owner whose invoices are shown. Without an owner nothing happens,
    // and reloadList hides the button in that case.
    if (m_client) {
        groups->selectClientsInBackground();
    } else if (m_project) {
        // Held apart: showing the projects screen may change this screen's owner.
        QVProject *project = m_project;
        groups->selectProjectsInBackground();
        QVProjectsController *projects = doc->projectsController();
        if (projects && project)
            projects->switchToProjectInfoView(project);
    }
}

QList<QVInvoice *> QVInvoicesController::invoiceSequence()
{
    QVDatabase *db = database();
    if (!db)
        return {};
    platform::ManagedObject *owner = m_project ? static_cast<platform::ManagedObject *>(m_project)
                                               : static_cast<platform::ManagedObject *>(m_client);
    // Live invoices come first, then the archived ones, each part by due date. The status filter
    // plays no part, so stepping also reaches invoices of the owner that the list is hiding.
    QList<QVInvoice *> sequence = db->getInvoicesSortedByDueDateInArchive(false, owner);
    sequence += db->getInvoicesSortedByDueDateInArchive(true, owner);
    return sequence;
}

void QVInvoicesController::stepInvoice(int step)
{
    QVInvoice *open = m_views->openInvoice;
    if (!open || isLocked())
        return;
    QVDocument *doc = document();
    // Editing in progress ends before another invoice shows.
    if (platform::Window *window = doc ? doc->mainWindow() : nullptr) {
        // Moving the focus ends the editing of a field while the invoice being left is still the
        // open one, so typed text belongs to the right invoice. A step back gives the focus to the
        // window, a step forward to the item list if there is one.
        if (step < 0 || !infoView())
            window->makeFirstResponder(window);
        else
            window->makeFirstResponder(infoView());
    }
    const QList<QVInvoice *> sequence = invoiceSequence();
    const qsizetype position = sequence.indexOf(open);
    // The open invoice may be missing from the sequence, for example when it belongs to another
    // owner. There is no neighbour to go to then.
    if (position < 0)
        return;
    // The sequence is a ring. With five invoices, a step of 1 from position 4 gives 5 and wraps to
    // 0, and a step of -1 from position 0 gives -1 and wraps to 4.
    qsizetype next = position + step;
    if (next < 0)
        next = sequence.size() - 1;
    else if (next >= sequence.size())
        next = 0;
    // The tab is already shown, so only the invoice is changed and the page reloaded. The back
    // button's target stays as it was, which going through switchToInvoiceInfoView would set anew.
    setInfoInvoice(sequence.at(next));
    reload();
}

// ---- Modes -----------------------------------------------------------------------------------------

void QVInvoicesController::switchIn()
{
    ensureAwake();
    ensureDocumentParts();
    placeTemplateEditor();
    if (QVStatusBarController *bar = statusBar()) {
        // The bar is shared with other screens, so its buttons call this one only between switchIn
        // and switchOut. A button added here has to be added to the list in switchOut as well, or
        // it would keep calling this screen after it was left.
        wireButtons<QVInvoicesController>(this, {
                                                    {bar->addButton(), &QVInvoicesController::addClicked},
                                                    {bar->payButton(), &QVInvoicesController::payClicked},
                                                    {bar->infoButton(), &QVInvoicesController::infoClicked},
                                                    {bar->printButton(), &QVInvoicesController::printClicked},
                                                    {bar->sendButton(), &QVInvoicesController::sendClicked},
                                                    {bar->styleButton(), &QVInvoicesController::styleClicked},
                                                    {bar->previewButton(), &QVInvoicesController::previewClicked},
                                                });
        if (QVStatusBarSearchButton *search = bar->searchButton())
            search->resetSearch();
    }
    QVDocument *doc = document();
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    // The grid is shown when the preference is unset or there are no preferences to ask.
    if (preferences && preferences->tableViewInInvoices().value_or(false))
        switchToTableView();
    else
        switchToGridView();
}

void QVInvoicesController::switchOut()
{
    hideTemplatePanels();
    QVStatusBarController *bar = statusBar();
    if (!bar)
        return;
    // The same seven buttons that switchIn wires. They are cleared even if the screen never wired
    // them, which does no harm because the next screen wires its own when it is entered.
    for (QVStatusBarButton *button : {bar->addButton(), bar->payButton(), bar->infoButton(), bar->printButton(),
                                      bar->sendButton(), bar->styleButton(), bar->previewButton()})
        if (button)
            button->clickActions()->clearActions();
}

void QVInvoicesController::hideTemplatePanels()
{
    // The template editor's colour and font panels are its own; it hides
    // them when its view leaves the window.
}

void QVInvoicesController::showList(bool grid)
{
    Views &v = *m_views;
    ensureAwake();
    // Read before selectTab changes it. Further down it tells attachListSearch whether the user
    // came straight from the other list.
    const QString previous = shownTab();
    const QString other = grid ? tableViewIdentifier() : gridViewIdentifier();

    // 1. The archive section is one state for both lists: the other list's
    // stored state becomes this one's.
    QVDocument *doc = document();
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    QVDatabase *db = database();
    if (preferences && db) {
        // The list about to be shown takes over the other one's state. If the grid is shown with
        // its own flag false and the table's true, the grid's archive is expanded and saved, after
        // which both flags agree and the next switch writes nothing.
        const bool gridExpanded = preferences->invoicesGridShowArchived().value_or(false);
        const bool tableExpanded = preferences->invoicesTableShowArchived().value_or(false);
        // Written only when they differ: showing a list is no edit.
        if (grid && v.grid && v.grid->archiveLine() && gridExpanded != tableExpanded) {
            v.grid->archiveLine()->setExpanded(tableExpanded);
            v.grid->saveArchiveLineStatus();
        } else if (!grid && v.table && v.table->archive() && gridExpanded != tableExpanded) {
            v.table->archive()->setExpanded(gridExpanded);
            v.table->saveArchiveLineStatus();
        }
    }
    // 2.
    hideTemplatePanels();
    // 3.-4. The bar.
    if (QVStatusBarController *bar = statusBarIfCurrent()) {
        QList<platform::View *> right;
        // While old versions are browsed only the style button is offered, since the other
        // commands change or send an invoice.
        if (isInVersionsBrowsing())
            right = {bar->styleButton()};
        else
            right = {bar->addButton(), bar->payButton(), bar->printButton(), bar->sendButton(), bar->styleButton(),
                     bar->previewButton()};
        // The bar may lack some of these buttons; null pointers are taken out before the list
        // reaches it.
        right.removeAll(nullptr);
        bar->setLeftViews({});
        bar->setRightViews(right);
        if (bar->styleButton())
            bar->styleButton()->setButtonDown(false);
        QVSearchable *target = grid ? static_cast<QVSearchable *>(v.grid.data())
                                    : static_cast<QVSearchable *>(v.table.data());
        attachListSearch(bar, previous == other, target);
    }
    // 5. The title bar.
    if (v.title) {
        if (v.title->viewButtons())
            v.title->viewButtons()->setHidden(false);
        if (v.title->previousNextButtons())
            v.title->previousNextButtons()->setHidden(true);
        if (v.title->filterButtons())
            v.title->filterButtons()->setHidden(false);
        pressListButton(grid);
    }
    // 6.-8.
    selectTab(grid ? gridViewIdentifier() : tableViewIdentifier());
    QPointer<QVInvoicesController> self(this);
    // reload() fills whichever tab it finds shown, so selectTab has to come first. The title mode
    // and the band are set afterwards, once it is certain that this object still exists.
    reload();
    if (!self)
        return;
    if (v.title)
        v.title->setTitleMode(0);
    if (platform::View *band = editorTopView())
        band->setHidden(true);
}

void QVInvoicesController::switchToInvoiceInfoView(QVInvoice *invoice)
{
    Views &v = *m_views;
    ensureAwake();
    const QString previous = shownTab();
    hideTemplatePanels();
    // The focus goes to the item list before another invoice replaces the shown one, so that a
    // field being edited finishes on the old invoice. On the first opening this also builds the
    // page.
    if (platform::Window *window = v.title ? v.title->window() : nullptr)
        if (QVInvoiceView *items = infoView())
            window->makeFirstResponder(items);
    if (QVStatusBarController *bar = statusBarIfCurrent()) {
        bar->setLeftViews({});
        QVStatusBarSearchButton *search = bar->searchButton();
        // A phrase typed for a list would make no sense for an invoice's lines, so the search is
        // emptied on arrival. When the info tab was already showing it is kept.
        if (search && previous != invoiceInfoViewIdentifier())
            search->resetSearch();
        bar->setSearchEnabled(true);
        // The search narrows the open invoice's lines; stepping to the next
        // invoice keeps the phrase and the category.
        if (auto *items = infoView(); search && items)
            items->attachSearch(search, previous == invoiceInfoViewIdentifier());
        QList<platform::View *> right = {bar->addButton(),  bar->payButton(),   bar->printButton(),
                                         bar->sendButton(), bar->infoButton(),  bar->styleButton(),
                                         bar->previewButton()};
        right.removeAll(nullptr);
        bar->setRightViews(right);
        if (bar->styleButton())
            bar->styleButton()->setButtonDown(false);
    }
    if (v.title) {
        if (v.title->viewButtons())
            v.title->viewButtons()->setHidden(true);
        if (v.title->previousNextButtons())
            v.title->previousNextButtons()->setHidden(false);
        if (v.title->filterButtons())
            v.title->filterButtons()->setHidden(true);
    }
    // Going back leads to the table only if the user came from there; from any other tab the grid
    // is the target. This relies on the tab read at the top, before selectTab changed it.
    pointBackButton(previous == tableViewIdentifier() ? previous : gridViewIdentifier(), nullptr);
    if (!invoice)
        return;
    selectTab(invoiceInfoViewIdentifier());
    // The invoice is set before the reload at the end. reload() on the info tab with no open
    // invoice would take the user back to the list at once.
    setInfoInvoice(invoice);
    if (v.title)
        v.title->setTitleMode(0);
    if (platform::View *band = editorTopView())
        band->setHidden(true);
    reload();
}

qint64 QVInvoicesController::selectedInvoicesTab() const
{
    if (isInInvoicesGridView())
        return QVInvoicesTabGrid;
    if (isInInvoicesTableView())
        return QVInvoicesTabTable;
    if (isInInvoicesInfoView())
        return QVInvoicesTabInfo;
    if (isInTemplateEditor())
        return QVInvoicesTabTemplateEditor;
    // A tab that is none of the four counts as the grid, so a saved state names a tab that can be
    // shown again.
    return QVInvoicesTabGrid;
}

// ---- Templates ---------------------------------------------------------------------------------------

platform::ManagedObject *QVInvoicesController::templateInEditor() const
{
    QVTemplateEditorController *editor = templateEditor();
    if (!editor || editor->templates().selectedObjects().isEmpty())
        return nullptr;
    return editor->templates().selectedObjects().first();
}

void QVInvoicesController::styleClicked(QObject *sender)
{
    if (isLocked())
        return;
    QVDatabase *db = database();
    QVTemplateEditorController *editor = templateEditor();
    QVTemplateStylePopUp *popUp = editor ? editor->templateStylePopUp() : nullptr;
    if (!db || !popUp)
        return;
    // A document without templates gets the stock ones here.
    db->getTemplates();
    QVTemplateEditorController::Templates &templates = editor->templates();
    // The controller can still be empty if it loaded its objects before the stock templates were
    // made. Taking its context away and giving the same one back makes it load them again.
    if (templates.arrangedObjects().isEmpty() && templates.managedObjectContext()) {
        platform::Context *context = templates.managedObjectContext();
        templates.setManagedObjectContext(nullptr);
        templates.setManagedObjectContext(context);
    }
    const platform::ObjectList &arranged = templates.arrangedObjects();
    platform::ManagedObject *first = arranged.isEmpty() ? nullptr : arranged.first();
    platform::ObjectList inUse;
    for (QVInvoice *invoice : selectedInvoices().value_or(QList<QVInvoice *>())) {
        // Merely opening the pop-up gives the first template to selected invoices that have none,
        // so that the pop-up has something to mark for each of them.
        if (!invoice->invoiceTemplate() && first)
            invoice->setInvoiceTemplate(first);
        // Each template is listed once: invoices using A, B and A again give the list A, B.
        if (platform::ManagedObject *used = invoice->invoiceTemplate(); used && !inUse.contains(used))
            inUse.append(used);
    }
    popUp->setSelectedItems(inUse);
    if (QVTemplateStylePopUpList *rows = popUp->templateList()) {
        // The pop-up belongs to the editor and is reused, so earlier targets are removed before
        // this screen adds its own; otherwise one click would be handled several times.
        rows->clickedActions().clearActions();
        rows->clickedActions().addTarget(this, &QVInvoicesController::templateClicked);
    }
    if (QVTemplateStylePopUpListItem *editorRow = popUp->editorItem()) {
        editorRow->clickActions().clearActions();
        editorRow->clickActions().addTarget(this, &QVInvoicesController::editorClicked);
    }
    popUp->showForView(qobject_cast<platform::View *>(sender));
}

namespace {

// Clears the style pop-up's two action lists, so that it calls nobody once
// a choice is made.
void forgetStylePopUpActions(QVTemplateStylePopUp *popUp)
{
    if (!popUp)
        return;
    if (QVTemplateStylePopUpList *rows = popUp->templateList())
        rows->clickedActions().clearActions();
    if (QVTemplateStylePopUpListItem *editorRow = popUp->editorItem())
        editorRow->clickActions().clearActions();
}

} // namespace

void QVInvoicesController::templateClicked(QObject *sender)
{
    QVTemplateEditorController *editor = templateEditor();
    QVTemplateStylePopUp *popUp = editor ? editor->templateStylePopUp() : nullptr;
    // Done before the choice is looked at, so the pop-up stops calling this screen even if the
    // choice turns out to change nothing.
    forgetStylePopUpActions(popUp);
    auto *row = dynamic_cast<QVTemplateStylePopUpListItem *>(sender);
    platform::ManagedObject *chosen = row ? static_cast<platform::ManagedObject *>(row->invoiceTemplate()) : nullptr;
    // The lock is asked for again, because it may have been set while the pop-up was open.
    if (chosen && !isLocked()) {
        for (QVInvoice *invoice : selectedInvoices().value_or(QList<QVInvoice *>()))
            invoice->setInvoiceTemplate(chosen);
    }
    // The row loses its hover highlight before the pop-up closes.
    if (row)
        row->deselect();
    if (popUp)
        popUp->hide();
}

void QVInvoicesController::editorClicked(QObject *sender)
{
    QVTemplateEditorController *editor = templateEditor();
    QVTemplateStylePopUp *popUp = editor ? editor->templateStylePopUp() : nullptr;
    forgetStylePopUpActions(popUp);
    if (isLocked())
        return;
    QPointer<QVInvoicesController> self(this);
    // The selection must be read before the switch, as selectedInvoices() has no value once the
    // editor is showing. The template of the first selected invoice then becomes the one the
    // editor opens with.
    const QList<QVInvoice *> selected = selectedInvoices().value_or(QList<QVInvoice *>());
    if (editor && !selected.isEmpty() && selected.first()->invoiceTemplate())
        editor->templates().setSelectedObjects({selected.first()->invoiceTemplate()});
    switchToTemplateEditor();
    if (!self)
        return;
    // The sender is a pop-up row only when the pop-up was used. From the action menu it is
    // something else, and restoreStateWithCoder passes null; then there is no row to deselect.
    if (auto *row = dynamic_cast<QVTemplateStylePopUpListItem *>(sender))
        row->deselect();
    if (popUp)
        popUp->hide();
}

void QVInvoicesController::switchToTemplateEditor()
{
    Views &v = *m_views;
    ensureAwake();
    ensureDocumentParts();
    placeTemplateEditor();
    // Read before selectTab, so that the back button can be pointed at the tab being left,
    // together with the invoice open there.
    const QString previous = shownTab();
    if (QVStatusBarController *bar = statusBarIfCurrent())
        showTemplateEditorBar(bar);
    if (v.title) {
        if (v.title->viewButtons())
            v.title->viewButtons()->setHidden(true);
        if (v.title->previousNextButtons())
            v.title->previousNextButtons()->setHidden(true);
        if (v.title->filterButtons())
            v.title->filterButtons()->setHidden(true);
    }
    if (backButton())
        pointBackButton(previous, v.openInvoice);
    selectTab(templateEditorIdentifier());
    QPointer<QVInvoicesController> self(this);
    reload();
    if (!self)
        return;
    if (v.title)
        v.title->setTitleMode(1);
    // The band above the editor is shown in this mode only; showList and switchToInvoiceInfoView
    // hide it again.
    if (platform::View *band = editorTopView())
        band->setHidden(false);
}

void QVInvoicesController::goBackFromTemplateEditor()
{
    if (isInTemplateEditor())
        informBackButton();
}

// ---- Edit commands ------------------------------------------------------------------------------------

void QVInvoicesController::copy(QObject *)
{
    if (isLocked())
        return;
    // On the info tab copying means the selected lines, elsewhere whole invoices, each under a
    // type of its own. Pasting picks the type by the same rule, so copied invoices are not pasted
    // into an item list.
    const bool items = isInInvoicesInfoView();
    const QString type = items ? invoiceItemCopyType() : invoiceCopyType();
    putOnClipboard(type, items ? pasteboardDataFromSelectedInvoiceItems() : pasteboardDataFromSelectedInvoices());
}

void QVInvoicesController::paste(QObject *)
{
    pasteFromClipboard(false);
}

// Goes through the clipboard, so it replaces whatever was copied before. On the info tab it
// duplicates lines; in a list the pasted invoices also become drafts.
void QVInvoicesController::actionDuplicate(QObject *sender)
{
    QPointer<QVInvoicesController> self(this);
    copy(sender);
    if (self)
        pasteFromClipboard(true);
}

void QVInvoicesController::pasteFromClipboard(bool asNewInvoices)
{
    if (isLocked())
        return;
    QVDatabase *db = database();
    if (!db)
        return;
    db->clearCache();
    const bool items = isInInvoicesInfoView();
    const QString type = items ? invoiceItemCopyType() : invoiceCopyType();
    const platform::Pasteboard general(QGuiApplication::clipboard()->mimeData());
    if (!general.hasType(type))
        return;
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(general.data(type));
    if (!dictionaries || dictionaries->isEmpty())
        return;
    if (items) {
        pasteItemsIntoInvoice(m_views->openInvoice, *dictionaries);
        return;
    }
    // Must be read before the first invoice is built. Building one changes the context, and
    // fetchedListHolds would then see a changed invoice and answer false for lists that were good
    // until now.
    const std::array<bool, 2> held = {fetchedListHolds(false), fetchedListHolds(true)};
    QList<QVInvoice *> pasted;
    for (const QVariantMap &dictionary : *dictionaries) {
        auto *invoice = dynamic_cast<QVInvoice *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Invoice")}));
        if (!invoice)
            continue;
        // The pasted invoice joins the owner whose list is showing. Without an owner it keeps what
        // it was built with.
        if (m_client)
            invoice->setClient(m_client);
        else if (m_project)
            invoice->setProject(m_project);
        // A plain paste keeps the copied status; only duplicating resets it to draft.
        if (asNewInvoices)
            makeNewInvoice(invoice);
        pasted.append(invoice);
    }
    // Comes before the reload, which then finds the slots up to date and does not fetch the lists
    // again for a few new invoices. Selecting has to wait until the reload has listed them.
    listPastedInvoices(pasted, held);
    QPointer<QVInvoicesController> self(this);
    reload();
    if (self)
        selectInvoices(pasted);
}

void QVInvoicesController::makeNewInvoice(QVInvoice *invoice)
{
    // Its number is already its own: a copy whose number another invoice
    // bears gets the next free one as it is built.
    invoice->setStatusValue(QVInvoiceStatusDraft);
}

bool QVInvoicesController::fetchedListHolds(bool archived) const
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    const FetchedList &fetched = m_fetched[archived ? 1 : 0];
    const platform::ManagedObject *owner = m_project ? static_cast<platform::ManagedObject *>(m_project)
                                                     : static_cast<platform::ManagedObject *>(m_client);
    // The same key as in invoicesForList, except for the list kind, which listPastedInvoices looks
    // at itself, and the change serial, which is judged more finely below.
    if (!context || !fetched.valid || fetched.filter != m_filter || fetched.owner != owner
        || fetched.context != context
        || fetched.startOfToday != platform::Calendar().startOfDay(platform::Clock::now()))
        return false;
    if (fetched.changeSerial == context->changeSerial())
        return true;
    // Which invoices every invoice's list holds, and their order, are the
    // invoices' own values; a status list's also follow their payments and
    // totals, so there only changes that touch no invoice at all (the next
    // number, say) leave it standing.
    std::vector<const platform::ManagedObject *> changed;
    // If the context cannot say what changed since then, the list counts as out of date.
    if (!context->objectsChangedSince(fetched.changeSerial, changed))
        return false;
    // With the All filter only a changed invoice counts, with any other filter everything but the
    // preferences does. A changed payment alone thus leaves the All list standing but not the Sent
    // list, where it may have settled an invoice.
    return std::none_of(changed.cbegin(), changed.cend(), [this](const platform::ManagedObject *object) {
        if (dynamic_cast<const QVInvoice *>(object))
            return true;
        return m_filter != QVInvoiceFilterAll && !dynamic_cast<const QVPreferences *>(object);
    });
}

void QVInvoicesController::listPastedInvoices(const QList<QVInvoice *> &pasted, const std::array<bool, 2> &held)
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    if (!context || pasted.isEmpty())
        return;
    platform::ManagedObject *owner = m_project ? static_cast<platform::ManagedObject *>(m_project)
                                               : static_cast<platform::ManagedObject *>(m_client);
    // Stays without a value for the All and Overdue filters, which do not ask for a stored status.
    std::optional<qint64> status;
    switch (m_filter) {
    case QVInvoiceFilterDraft:
        status = QVInvoiceStatusDraft;
        break;
    case QVInvoiceFilterSent:
        status = QVInvoiceStatusSent;
        break;
    case QVInvoiceFilterPaid:
        status = QVInvoiceStatusPaid;
        break;
    default:
        break;
    }
    for (const bool archived : {false, true}) {
        FetchedList &fetched = m_fetched[archived ? 1 : 0];
        // A slot skipped here keeps its old change serial, so the following reload fetches it in
        // the ordinary way.
        if (!held[archived ? 1 : 0])
            continue;
        // The table's paid list keeps the store's order, not the sort's.
        if (m_filter == QVInvoiceFilterPaid && fetched.forTable)
            continue;
        // Each pasted invoice the list's fetch would answer, with where it
        // stands among the invoices listed before the paste.
        QList<std::pair<qsizetype, QVInvoice *>> places;
        for (QVInvoice *invoice : pasted) {
            // These tests repeat for one invoice what fetchInvoicesForList does for a whole list,
            // and the two must stay alike. A difference would make the cached list disagree with a
            // fresh fetch until the next change.
            bool listed = QVContextDatabase::isInvoiceInArchive(invoice, archived, status, owner, context);
            if (listed && m_filter == QVInvoiceFilterOverdue)
                listed = !(archived && fetched.forTable) && !keepOverdue({invoice}, true).isEmpty();
            else if (listed && status)
                listed = !keepOverdue({invoice}, false).isEmpty();
            // The place is an index into the list before the paste. It is not shifted for other
            // pasted invoices, because the merge below counts in old positions.
            if (listed)
                places.append({QVContextDatabase::sortedInvoicesInsertionIndex(fetched.invoices, invoice), invoice});
        }
        // Invoices pasted into one place keep the sort's order among them.
        std::stable_sort(places.begin(), places.end(), [](const auto &a, const auto &b) {
            // Lower places come first. For equal places the sort's own order is asked: if a would
            // be inserted at index 0 of a list holding only b, a goes before b.
            if (a.first != b.first)
                return a.first < b.first;
            return QVContextDatabase::sortedInvoicesInsertionIndex({b.second}, a.second) == 0;
        });
        // The grid's values are carried along only if they belong to this very list. Otherwise
        // both fields are left empty and fetchedValues builds the values on demand.
        const bool withValues = !fetched.valuesOf.isEmpty() && fetched.valuesOf.isSharedWith(fetched.invoices)
                                && fetched.values.size() == fetched.invoices.size();
        QList<QVInvoice *> invoices;
        QVariantList values;
        invoices.reserve(fetched.invoices.size() + places.size());
        if (withValues)
            values.reserve(invoices.capacity());
        // The old list is copied in stretches between the places. With five old invoices and the
        // places 2, 2 and 5, it copies 0 and 1, inserts one, copies nothing, inserts the second,
        // copies 2 to 4 and inserts the third, giving eight.
        qsizetype from = 0;
        const auto copyUpTo = [&](qsizetype to) {
            invoices.append(fetched.invoices.mid(from, to - from));
            if (withValues)
                values.append(fetched.values.mid(from, to - from));
            from = to;
        };
        for (const auto &[place, invoice] : places) {
            copyUpTo(place);
            invoices.append(invoice);
            if (withValues)
                values.append(platform::StoreValues::fromObject(invoice));
        }
        copyUpTo(fetched.invoices.size());
        fetched.invoices = invoices;
        // Taken now, after the paste, so that the slot counts as current although the context has
        // changed. valuesOf is then set from the new list itself, so that both share storage as
        // fetchedValues requires.
        fetched.changeSerial = context->changeSerial();
        fetched.valuesOf = withValues ? fetched.invoices : QList<QVInvoice *>();
        fetched.values = withValues ? values : QVariantList();
    }
}

void QVInvoicesController::delete_(QObject *sender)
{
    if (isLocked())
        return;
    if (isInInvoicesInfoView()) {
        // The item list deletes its selected rows, never the open invoice.
        if (QVInvoiceView *items = infoView())
            items->deleteSelectedItems();
        return;
    }
    const QList<QVInvoice *> selected = selectedInvoices().value_or(QList<QVInvoice *>());
    // Only items of a project can be given back, so the question is asked only if at least one
    // selected invoice has one. The answer then applies to the whole selection, including invoices
    // without a project.
    const bool inProject =
        std::any_of(selected.begin(), selected.end(), [](QVInvoice *invoice) { return invoice->project(); });
    if (!inProject) {
        doDelete(sender);
        return;
    }
    QVConfirmWindow *confirm = confirmWindow();
    // The window is kept and used again, so the previous target is removed before this one is
    // added.
    confirm->clickActions()->clearActions();
    confirm->clickActions()->addTarget(this, &QVInvoicesController::confirmWindowAction);
    confirm->show(this);
}

void QVInvoicesController::confirmWindowAction(QObject *sender)
{
    // The window reports itself as the sender and carries the code of the pressed button. The
    // selection is read only now, by deleteInvoices, and not when the question was asked.
    auto *confirm = qobject_cast<QVConfirmWindow *>(sender);
    if (!confirm)
        return;
    if (confirm->confirmWindowCode() == 1)
        doRestore(confirm);
    else if (confirm->confirmWindowCode() == 2)
        doDelete(confirm);
}

void QVInvoicesController::deleteInvoices(bool keepProjectItems)
{
    QVDocument *doc = document();
    QVDatabase *db = database();
    if (!doc || !db || isLocked())
        return;
    const QList<QVInvoice *> selected = selectedInvoices().value_or(QList<QVInvoice *>());
    // The old setting is remembered and put back at the end, so an updater that was already off
    // stays off.
    const bool cacheWasOn = doc->cacheUpdaterEnabled();
    doc->setCacheUpdaterEnabled(false);
    db->beginUndoGroupingWithName(localized(QStringLiteral("Delete Invoices")));
    for (QVInvoice *invoice : selected) {
        if (QVProject *project = invoice->project())
            QVHistory::addProjectInvoiceDeletedRecord(project);
        // The items are collected before the loop, since detaching them changes what belongs to
        // the invoice. Each is detached before the invoice is deleted, so a kept item does not go
        // on referring to it.
        const QList<QVItem *> items = invoice->items();
        platform::ObjectList doomed;
        for (QVItem *item : items) {
            item->setInvoice(nullptr);
            // Restore keeps what goes back to a project; an item of no
            // project would belong to nothing and show nowhere.
            if (!keepProjectItems || !item->project())
                doomed.append(item);
        }
        // With item A in a project and item B in none, Restore deletes only B and Delete removes
        // both. The invoice itself goes in either case.
        db->deleteObjects(doomed);
        db->deleteObject(invoice);
    }
    QPointer<QVDocument> owner(doc);
    // Restoring closes the undo group before the reload, deleting after it. Changes that the
    // reload itself makes therefore join the undo step only when deleting. The document is watched
    // because it may go during the reload.
    if (keepProjectItems) {
        db->endUndoGrouping();
        reload();
    } else {
        reload();
        if (owner)
            db->endUndoGrouping();
    }
    if (owner)
        owner->setCacheUpdaterEnabled(cacheWasOn);
}

void QVInvoicesController::doDelete(QObject *)
{
    deleteInvoices(false);
}

void QVInvoicesController::doRestore(QObject *)
{
    deleteInvoices(true);
}

// ---- Action menu ---------------------------------------------------------------------------------------

std::unique_ptr<platform::Menu> QVInvoicesController::makeActionMenu()
{
    auto menu = std::make_unique<platform::Menu>(localized(QStringLiteral("Invoice")));
    auto add = [this](platform::Menu *into, const char *title, const char *action, int tag) {
        return addActionItem(into, title, action, tag);
    };
    // The tag is what validateMenuItem goes by, and the action name must be spelt as in
    // registerResponderActions. A new item needs an entry in both places, or it stays disabled or
    // calls nothing.
    add(menu.get(), "New Invoice", "actionNewInvoice:", TagNew);
    add(menu.get(), "Edit", "actionEdit:", TagEdit);
    add(menu.get(), "Duplicate", "actionDuplicate:", TagDuplicate);
    add(menu.get(), "Remove", "actionRemove:", TagRemove);
    menu->addItem(platform::MenuItem::separatorItem());
    // This item has an empty action name because it only opens its submenu; its tag still lets
    // validation disable it when nothing is selected.
    platform::MenuItem *status = add(menu.get(), "Status", "", TagStatus);
    auto *statusMenu = new platform::Menu(localized(QStringLiteral("Status")));
    add(statusMenu, "Draft", "actionStatusDraft:", TagStatusDraft);
    add(statusMenu, "Sent", "actionStatusSent:", TagStatusSent);
    add(statusMenu, "Paid", "actionStatusPaid:", TagStatusPaid);
    status->setSubmenu(statusMenu);
    add(menu.get(), "Send", "actionSend:", TagSend);
    add(menu.get(), "Print", "actionPrint:", TagPrint);
    add(menu.get(), "Add Payment", "actionAddPayment:", TagAddPayment);
    menu->addItem(platform::MenuItem::separatorItem());
    add(menu.get(), "Archive", "actionArchive:", TagArchive);
    add(menu.get(), "Unarchive", "actionUnarchive:", TagUnarchive);
    add(menu.get(), "Make Recurring", "actionMakeRecurring:", TagMakeRecurring);
    add(menu.get(), "Add to Inventory", "actionAddToInventory:", TagAddToInventory);
    menu->addItem(platform::MenuItem::separatorItem());
    add(menu.get(), "Template Editor", "actionTemplateEditor:", TagTemplateEditor);
    return menu;
}

// Ties action names to methods, so menus can name a command without knowing this class. Some
// names, such as selectAll: and lineClicked:, have no item in makeActionMenu but are answered here
// all the same.
void QVInvoicesController::registerResponderActions()
{
    registerCommands<QVInvoicesController>(
        this, {
                  {"actionNewInvoice:", &QVInvoicesController::actionNewInvoice},
                  {"actionEdit:", &QVInvoicesController::actionEdit},
                  {"actionRemove:", &QVInvoicesController::actionRemove},
                  {"actionDuplicate:", &QVInvoicesController::actionDuplicate},
                  {"actionAddToInventory:", &QVInvoicesController::actionAddToInventory},
                  {"actionStatusDraft:", &QVInvoicesController::actionStatusDraft},
                  {"actionStatusSent:", &QVInvoicesController::actionStatusSent},
                  {"actionStatusPaid:", &QVInvoicesController::actionStatusPaid},
                  {"actionSend:", &QVInvoicesController::actionSend},
                  {"actionPrint:", &QVInvoicesController::actionPrint},
                  {"actionAddPayment:", &QVInvoicesController::actionAddPayment},
                  {"actionArchive:", &QVInvoicesController::actionArchive},
                  {"actionUnarchive:", &QVInvoicesController::actionUnarchive},
                  {"actionTemplateEditor:", &QVInvoicesController::actionTemplateEditor},
                  {"actionMakeRecurring:", &QVInvoicesController::actionMakeRecurring},
                  {"lineClicked:", &QVInvoicesController::lineClicked},
                  {"rectangleClicked:", &QVInvoicesController::rectangleClicked},
                  {"roundedRectangleClicked:", &QVInvoicesController::roundedRectangleClicked},
                  {"circleClicked:", &QVInvoicesController::circleClicked},
                  {"cut:", &QVInvoicesController::cut},
                  {"copy:", &QVInvoicesController::copy},
                  {"paste:", &QVInvoicesController::paste},
                  {"delete:", &QVInvoicesController::delete_},
                  {"selectAll:", &QVInvoicesController::selectAll},
              });
}

void QVInvoicesController::actionNewInvoice(QObject *sender)
{
    addClicked(sender);
}

void QVInvoicesController::actionEdit(QObject *)
{
    if (isLocked())
        return;
    QVInvoice *invoice = selectedInvoice();
    if (!invoice)
        return;
    // Editing starts with the header collapsed, which leaves the room to the item lines; a new
    // invoice gets it expanded.
    collapseInfoTopView();
    switchToInvoiceInfoView(invoice);
}

void QVInvoicesController::actionAddToInventory(QObject *sender)
{
    if (isLocked() || !isInInvoicesInfoView())
        return;
    if (QVInvoiceView *items = infoView())
        items->selectedToInventory(sender);
}

void QVInvoicesController::setStatusOfSelected(qint64 status)
{
    if (isLocked())
        return;
    // Taken before the reload, because refilling the list can drop the selection. Under a status
    // filter the changed invoices may no longer be listed, and selecting them again then finds
    // nothing to select.
    const QList<QVInvoice *> selected = selectedInvoices().value_or(QList<QVInvoice *>());
    for (QVInvoice *invoice : selected)
        invoice->setStatusValue(status);
    QPointer<QVInvoicesController> self(this);
    reload();
    if (!self)
        return;
    selectInvoices(selected);
    if (QVDocument *doc = document())
        if (QVGroupsController *groups = doc->groupsController())
            groups->refresh();
}

void QVInvoicesController::actionStatusDraft(QObject *)
{
    setStatusOfSelected(QVInvoiceStatusDraft);
}

void QVInvoicesController::actionStatusSent(QObject *)
{
    setStatusOfSelected(QVInvoiceStatusSent);
}

void QVInvoicesController::actionStatusPaid(QObject *)
{
    setStatusOfSelected(QVInvoiceStatusPaid);
}

void QVInvoicesController::actionSend(QObject *sender)
{
    sendClicked(sender);
}

void QVInvoicesController::actionPrint(QObject *sender)
{
    // No invoice counts as selected in the template editor, so printClicked would do nothing
    // there; the editor's page is printed instead.
    if (isInTemplateEditor()) {
        printTemplateEditorPage();
        return;
    }
    printClicked(sender);
}

void QVInvoicesController::actionAddPayment(QObject *)
{
    if (isLocked())
        return;
    QVInvoice *invoice = selectedInvoice();
    if (!invoice)
        return;
    ensureDocumentParts();
    QVInvoiceAddPaymentWindow *payment = addPaymentWindow();
    if (!payment)
        return;
    // The window is reused from one payment to the next, so it gets the invoice each time before
    // it is shown.
    payment->setInvoice(invoice);
    payment->showForView(tabView());
}

void QVInvoicesController::setArchivedOfSelected(bool archived)
{
    if (isLocked())
        return;
    const QList<QVInvoice *> selected = selectedInvoices().value_or(QList<QVInvoice *>());
    if (archived)
        archiveInvoices(selected);
    else
        unarchiveInvoices(selected);
    if (!isCurrent())
        return;
    QPointer<QVInvoicesController> self(this);
    // Only a list has to be refilled, since the archived invoices move between its two sections.
    // On the info tab the open invoice stays open.
    if (isInInvoicesGridView() || isInInvoicesTableView()) {
        reload();
        if (self)
            selectInvoices(selected);
    }
}

void QVInvoicesController::actionArchive(QObject *)
{
    setArchivedOfSelected(true);
}

void QVInvoicesController::actionUnarchive(QObject *)
{
    setArchivedOfSelected(false);
}

void QVInvoicesController::actionTemplateEditor(QObject *sender)
{
    editorClicked(sender);
}

void QVInvoicesController::makeRecurring(QObject *)
{
    if (isLocked())
        return;
    for (QVInvoice *invoice : selectedInvoices().value_or(QList<QVInvoice *>()))
        invoice->copyAsRecurring();
}

void QVInvoicesController::actionMakeRecurring(QObject *sender)
{
    makeRecurring(sender);
}

void QVInvoicesController::windowShouldClose(QObject *)
{
    if (QVInvoiceView *items = infoView())
        items->deselectAll();
}

bool QVInvoicesController::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    QVDocument *doc = document();
    // Old versions are looked at, not changed; a locked document shows and
    // takes nothing.
    if (!doc || doc->isInVersionsBrowsing() || doc->isLockedWithPassword()) {
        // In a locked document the status items also lose their tick, so that the menu does not
        // give away the status. While old versions are browsed the tick is left as it is.
        if (item->tag() >= TagStatusDraft && item->tag() <= TagStatusPaid && doc && !doc->isInVersionsBrowsing())
            item->setState(platform::MenuItem::OffState);
        return false;
    }
    const int tag = item->tag();
    const bool info = isInInvoicesInfoView();
    const bool list = isInInvoicesGridView() || isInInvoicesTableView();
    // In the template editor no invoice is selected, so of this menu only printing the editor's
    // page can be enabled.
    if (isInTemplateEditor())
        return printsTemplateEditorPage(item);
    if (!info && !list)
        return false;
    const QList<QVInvoice *> selected = selectedInvoices().value_or(QList<QVInvoice *>());
    const QVariantList infoItems = selectedInfoItems();
    // An invalid entry among the selected lines is the placeholder of a line that has no item yet.
    // It cannot be removed, duplicated or added to the inventory, so its presence disables these
    // commands for the whole selection.
    const bool placeholder =
        std::any_of(infoItems.begin(), infoItems.end(), [](const QVariant &entry) { return !entry.isValid(); });
    // An unset flag counts as not archived. With one live and one archived invoice selected, both
    // Archive and Unarchive are enabled.
    auto anyArchived = [&](bool archived) {
        return std::any_of(selected.begin(), selected.end(),
                           [archived](QVInvoice *invoice) { return invoice->archived().value_or(false) == archived; });
    };
    switch (tag) {
    case TagNew:
        // Validation also renames the item, because the same command adds a line on the info tab
        // and an invoice in the lists.
        item->setTitle(localized(info ? QStringLiteral("New Item") : QStringLiteral("New Invoice")));
        return true;
    case TagEdit:
        return list && selected.size() == 1;
    case TagRemove:
    case TagDuplicate:
        if (placeholder)
            return false;
        return info ? !infoItems.isEmpty() : !selected.isEmpty();
    case TagSend:
    case TagPrint:
    case TagAddPayment:
    case TagMainMenuPrint:
        return selectedInvoice() != nullptr;
    case TagArchive:
        return anyArchived(false);
    case TagUnarchive:
        return anyArchived(true);
    case TagTemplateEditor:
        return true;
    case TagMakeRecurring:
    case TagStatus:
        return !selected.isEmpty();
    case TagAddToInventory:
        return info && !placeholder && !infoItems.isEmpty();
    case TagStatusDraft:
    case TagStatusSent:
    case TagStatusPaid:
        return validateStatusItem(item, tag - TagStatusDraft + 1, selected);
    // A tag without a rule here is disabled, so a new menu item stays grey until it gets a case.
    default:
        return false;
    }
}

// ---- Drag data and drop importers --------------------------------------------------------------------

QByteArray QVInvoicesController::pasteboardDataFromSelectedInvoices() const
{
    QList<QVObject *> objects;
    for (QVInvoice *invoice : selectedInvoices().value_or(QList<QVInvoice *>()))
        objects.append(invoice);
    return archiveOfObjects(objects);
}

QList<QVInvoice *> QVInvoicesController::addInvoicesFromAnotherDocumentFromData(const QByteArray &data)
{
    QVDatabase *db = database();
    if (!db || isLocked())
        return {};
    QVInvoiceDropImporter importer(db);
    // The importer is given the owner being shown, so that the dropped invoices can join it and
    // appear in the list that is reloaded next.
    const QList<QVInvoice *> added = importer.addInvoicesFromAnotherDocumentFromData(data, m_client, m_project);
    if (added.isEmpty())
        return added;
    QPointer<QVInvoicesController> self(this);
    reload();
    if (self)
        selectInvoices(added);
    return added;
}

// This and the three methods after it stop without a database or with a locked document, hand the
// data to an importer made for the one call, and return its result. They do not reload the screen,
// unlike the import of whole invoices above.
QList<QVItem *> QVInvoicesController::addItemToInvoice(QVInvoice *invoice, const QByteArray &data)
{
    QVDatabase *db = database();
    if (!db || isLocked())
        return {};
    return QVInvoiceDropImporter(db).addItemToInvoice(invoice, data);
}

QList<QVItem *> QVInvoicesController::addInventoryItemsToInvoice(QVInvoice *invoice, const QByteArray &data)
{
    QVDatabase *db = database();
    if (!db || isLocked())
        return {};
    return QVInvoiceDropImporter(db).addInventoryItemsToInvoice(invoice, data);
}

bool QVInvoicesController::assignClientToInvoice(QVInvoice *invoice, const QByteArray &data)
{
    QVDatabase *db = database();
    if (!db || isLocked())
        return false;
    return QVInvoiceDropImporter(db).assignClientToInvoice(invoice, data);
}

QList<QVInvoice *> QVInvoicesController::createInvoiceFromRecurringData(const QByteArray &data)
{
    QVDatabase *db = database();
    if (!db || isLocked())
        return {};
    return QVInvoiceDropImporter(db).createInvoiceFromRecurringData(data);
}

// ---- Window restoration ----------------------------------------------------------------------------------

void QVInvoicesController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    // Only the screen the window shows has a state to keep.
    if (!isCurrent())
        return;
    QVariantMap state;
    const QList<QVInvoice *> selected = selectedInvoices().value_or(QList<QVInvoice *>());
    // The selection is stored as references that can be looked up in the document again, not as
    // pointers, which mean nothing in a later session.
    state.insert(QStringLiteral("selection"), urlsOf(QVGlobal::encodeObjects(variantsOf(selected))));
    const qint64 tab = selectedInvoicesTab();
    state.insert(QStringLiteral("selectedTab"), tab);
    // At most one owner is set, so one of the two keys or neither is written. When both are
    // missing, restoring leaves the owner as it is.
    if (m_project)
        state.insert(QStringLiteral("invoicesOfProject"), QVGlobal::encodeObject(StoreValues::fromObject(m_project)));
    else if (m_client)
        state.insert(QStringLiteral("invoicesOfClient"), QVGlobal::encodeObject(StoreValues::fromObject(m_client)));
    if (tab == QVInvoicesTabInfo)
        encodeInfoState(state);
    else if (tab == QVInvoicesTabTemplateEditor)
        encodeTemplateEditorState(state, m_views->openInvoice);
    // Stored under a key of its own, so it does not mix with what the base class writes into the
    // same coder. restoreStateWithCoder reads the same key.
    coder.insert(QStringLiteral("QVInvoicesController"), state);
    QVController::encodeRestorableStateWithCoder(coder);
}

void QVInvoicesController::restoreStateWithCoder(const QVariantMap &coder)
{
    // Whatever the coder holds: the payment being entered goes on with the
    // invoice found again.
    if (m_views->addPaymentWindow) {
        QPointer<QVInvoicesController> self(this);
        m_views->addPaymentWindow->findObjectsAgain();
        if (!self)
            return;
    }
    const QVariant stored = coder.value(QStringLiteral("QVInvoicesController"));
    // Without a stored state of the right type there is nothing to restore, and the screen stays
    // as it is.
    if (stored.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap state = stored.toMap();
    QVDocument *doc = document();
    if (!doc)
        return;
    // Objects that can no longer be found, or that are not invoices, are left out, so the list may
    // be shorter than the one that was saved.
    QList<QVInvoice *> invoices;
    for (platform::ManagedObject *object :
         QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("selection"))))
        if (auto *invoice = dynamic_cast<QVInvoice *>(object))
            invoices.append(invoice);
    bool tabKnown = false;
    const qint64 tab = state.value(QStringLiteral("selectedTab")).toLongLong(&tabKnown);
    auto *project =
        dynamic_cast<QVProject *>(QVGlobal::decodeObjectForDocument(doc, state.value(QStringLiteral("invoicesOfProject"))));
    auto *client =
        dynamic_cast<QVClient *>(QVGlobal::decodeObjectForDocument(doc, state.value(QStringLiteral("invoicesOfClient"))));
    QPointer<QVInvoicesController> self(this);
    // The owner comes before the tab and the selection, because setting it changes the filter and
    // may reload the list, which would undo a selection made earlier.
    if (project)
        setProject(project);
    else if (client)
        setClient(client);
    if (!self)
        return;

    // A list already shown for the same owner was just filled.
    const bool ownerKept = !project && !client;
    // A missing or unreadable tab number counts as the grid. For the two lists, the switch is
    // skipped only if no owner was restored and that list is already showing, which spares a
    // second fill.
    switch (tabKnown ? tab : QVInvoicesTabGrid) {
    case QVInvoicesTabGrid:
        if (!ownerKept || shownTab() != gridViewIdentifier())
            switchToGridView();
        break;
    case QVInvoicesTabTable:
        if (!ownerKept || shownTab() != tableViewIdentifier())
            switchToTableView();
        break;
    case QVInvoicesTabInfo:
        // The page needs exactly one invoice that was found again. If it has been deleted since,
        // the grid is shown instead.
        if (invoices.size() == 1) {
            switchToInvoiceInfoView(invoices.first());
            if (!self)
                return;
            restoreInfoState(state);
        } else {
            switchToGridView();
        }
        break;
    case QVInvoicesTabTemplateEditor: {
        // The selection is set first, because editorClicked takes the template to open from the
        // first selected invoice. The stored templates then replace that choice.
        selectInvoices(invoices);
        editorClicked(nullptr);
        if (!self)
            return;
        restoreTemplateEditorTemplates(state);
        if (QVInvoice *invoice = restoredBackInvoice(state)) {
            if (ZVButton *back = backButton()) {
                // invoiceBackClicked reads the invoice from the button's represented object, so
                // both have to be set for the editor to lead back to the page it was opened from.
                back->setRepresentedObject(StoreValues::fromObject(invoice));
                back->clickActions()->addTarget(this, &QVInvoicesController::invoiceBackClicked);
            }
        }
        break;
    }
    default:
        switchToGridView();
        break;
    }
    if (!self)
        return;
    // Done after the switch, whose reload refills the list. The other two tabs have used the
    // stored invoices already.
    if (tab == QVInvoicesTabGrid || tab == QVInvoicesTabTable)
        selectInvoices(invoices);
    if (QVStatusBarController *bar = statusBar())
        if (QVStatusBarView *barView = bar->bar())
            barView->sizeToFit();
    QVController::restoreStateWithCoder(coder);
}
