/*
 * Runs the inventory screen: it builds a column of title, header and list, fills the list from the
 * database and carries out the menu and keyboard commands on the selected rows. Entries go to the
 * list as variants in reload() and come back through selectedInventories() and selectedEntries().
 * Copying and dragging share one archive format, which paste() and the two drop methods read back
 * into database objects. Paste, delete, cut and invoice creation wrap their changes in named undo
 * groups. Several methods hold a QPointer to the controller and test it after calls that might
 * destroy it.
 */
#include "screens/projects/QVInventoryController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "kit/QVEditCommands.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVTitleView.h"
#include "kit/ZVConvert.h"
#include "kit/ZVView.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryView.h"

using platform::StoreValues;

namespace {

// The saved state is a map under this key, with the selection inside it under kSelectionKey.
// Encoding and restoring must use the same pair, so a changed string leaves an already saved
// selection unread.
const QString kStateKey = QStringLiteral("QVInventoryController");
const QString kSelectionKey = QStringLiteral("selection");
constexpr double kTitleHeight = 35;
constexpr double kHeaderHeight = 22;

// Both menus are filled through this helper. The tag is what validateMenuItem() switches on, so a
// command with a tag unknown there stays disabled. The title is also the key for the string table
// lookup.
platform::MenuItem *commandItem(platform::Menu *menu, QObject *target, const char *title, const char *action,
                                int tag)
{
    platform::MenuItem *item = menu->addItemWithTitle(platform::localized(QString::fromLatin1(title)), action);
    item->setTag(tag);
    // A cross-cast from QObject, which gives null when the object is not a Responder as well.
    item->setTarget(dynamic_cast<platform::Responder *>(target));
    return item;
}

} // namespace

QVInventoryController::QVInventoryController(QObject *parent) : QVController(parent)
{
    buildView();
    // Menu items name their action by string, so each name passed to commandItem() for this
    // controller has to match one registered here, with its trailing colon.
    registerAction("actionNewInventory:", [this](QObject *sender) { actionNewInventory(sender); });
    registerAction("actionRemove:", [this](QObject *sender) { actionRemove(sender); });
    registerAction("actionDuplicate:", [this](QObject *sender) { actionDuplicate(sender); });
    registerAction("actionCreateInvoice:", [this](QObject *sender) { actionCreateInvoice(sender); });
    registerAction("cut:", [this](QObject *sender) { cut(sender); });
    registerAction("copy:", [this](QObject *sender) { copy(sender); });
    registerAction("paste:", [this](QObject *sender) { paste(sender); });
    registerAction("delete:", [this](QObject *sender) { deleteInventories(sender); });
    registerAction("selectAll:", [this](QObject *sender) { selectAll(sender); });

    // The screen's own commands: New always, the others on a selection.
    auto actions = std::make_unique<platform::Menu>(platform::localized(QStringLiteral("Inventory")));
    commandItem(actions.get(), this, "New Inventory", "actionNewInventory:", 101);
    commandItem(actions.get(), this, "Duplicate", "actionDuplicate:", 104);
    commandItem(actions.get(), this, "Remove", "actionRemove:", 103);
    actions->addItem(platform::MenuItem::separatorItem());
    commandItem(actions.get(), this, "Create Invoice", "actionCreateInvoice:", 121);
    setActionMenu(std::move(actions));

    // The context menu repeats the commands of the action menu with the same tags, so
    // validateMenuItem() gives both the same answer.
    m_rightClickMenu = std::make_unique<platform::Menu>(QString());
    commandItem(m_rightClickMenu.get(), this, "New Inventory", "actionNewInventory:", 101);
    commandItem(m_rightClickMenu.get(), this, "Duplicate", "actionDuplicate:", 104);
    commandItem(m_rightClickMenu.get(), this, "Remove", "actionRemove:", 103);
    m_rightClickMenu->addItem(platform::MenuItem::separatorItem());
    commandItem(m_rightClickMenu.get(), this, "Create Invoice", "actionCreateInvoice:", 121);
    QVEditCommands::addToContextMenu(m_rightClickMenu.get());
}

// Defined here because the header only forward-declares platform::Menu, while deleting it through
// the unique_ptr needs the full type.
QVInventoryController::~QVInventoryController() = default;

QVInventoryController *QVInventoryController::controllerWithNib()
{
    // Created without a QObject parent, so no parent will delete it and the caller has to see to
    // its lifetime.
    return new QVInventoryController();
}

void QVInventoryController::buildView()
{
    // A nominal size only: the autoresizing masks below stretch the title and header in width, and
    // the list in both directions, once the root gets its real frame.
    const double width = 600;
    const double height = 400;
    auto *root = new ZVView(QRectF(0, 0, width, height));
    // Flipped coordinates grow downwards, which is why the title at y 0 is at the top and the
    // header and list follow at larger y values.
    root->setFlipped(true);
    root->setAutoresizesSubviews(true);

    auto *title = new QVTitleView(QRectF(0, 0, width, kTitleHeight));
    title->setAutoresizingMask(platform::View::WidthSizable);
    root->addSubview(title);
    m_title = title;

    // The header has a scroll view of its own, outside the list's, so scrolling down the list does
    // not carry the column titles away.
    auto *headerScroll = new platform::ScrollView(QRectF(0, kTitleHeight, width, kHeaderHeight));
    headerScroll->setHasHorizontalScroller(false);
    headerScroll->setHasVerticalScroller(false);
    headerScroll->setAutoresizingMask(platform::View::WidthSizable);
    root->addSubview(headerScroll);
    auto *header = new QVItemListHeaderView(QRectF(0, 0, width, kHeaderHeight));
    headerScroll->setDocumentView(header);
    header->setPreferencesKey(QStringLiteral("inventoryTableSettings"));
    m_header = header;

    // The list starts at 35 + 22 = 57 and takes the remaining 343 of the nominal 400.
    const double top = kTitleHeight + kHeaderHeight;
    auto *listScroll = new platform::ScrollView(QRectF(0, top, width, height - top));
    listScroll->setHasVerticalScroller(true);
    listScroll->setHasHorizontalScroller(true);
    listScroll->setAutohidesScrollers(true);
    listScroll->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    root->addSubview(listScroll);
    auto *list = new QVInventoryView(QRectF(0, 0, width, height - top));
    list->setController(this);
    listScroll->setDocumentView(list);
    m_inventoryView = list;
    // The views are built in code, so this hook is called by hand. It comes after the preferences
    // key, the controller and the document views are set, so that both views wake up fully
    // connected.
    header->awakeFromNib();
    list->awakeFromNib();

    setView(root);
}

void QVInventoryController::installInWindow()
{
    QVDocument *doc = document();
    // A missing document, tab view, root or "Inventory" tab makes this a no-op, and the screen
    // simply stays uninstalled until the next switchIn().
    platform::TabView *tabs = doc ? doc->tabs() : nullptr;
    platform::View *root = view();
    if (!tabs || !root)
        return;
    const int index = tabs->indexOfTabViewItemWithIdentifier(QStringLiteral("Inventory"));
    if (index < 0)
        return;
    platform::TabView::Item *item = tabs->tabViewItemAtIndex(index);
    // switchIn() comes here each time the screen is shown; a root that is already in its tab is
    // left alone.
    if (item && item->view() != root)
        tabs->setViewOfItemAtIndex(index, root);
}

// ---- switching and reloading ---------------------------------------------------------------

void QVInventoryController::switchIn()
{
    // The steps below call into the tab view and the status bar; the final reload happens only if
    // the controller is still there afterwards.
    QPointer<QVInventoryController> self(this);
    installInWindow();
    QVDocument *doc = document();
    QVStatusBarController *bar = doc ? doc->statusBarController() : nullptr;
    if (bar) {
        QVStatusBarButton *add = bar->addButton();
        // While versions are browsed nothing may be added, so the bar's three areas are emptied.
        // Otherwise the add button stands alone in the right one.
        if (doc->isInVersionsBrowsing() || !add)
            bar->setLeftViewsCenterViewsRightViews({}, {}, {});
        else
            bar->setLeftViewsCenterViewsRightViews({}, {}, {add});
        if (add) {
            // The button belongs to the bar, not to this screen. Targets left from an earlier
            // screen or an earlier switchIn() are dropped first, or one click could run several of
            // them.
            add->clickActions()->clearActions();
            add->clickActions()->addTarget(this, &QVInventoryController::addClicked);
        }
        if (QVStatusBarSearchButton *search = bar->searchButton()) {
            search->resetSearch();
            bar->setSearchEnabled(true);
            // Searching is the list's job: the view is made the target, not this controller.
            search->setTarget(m_inventoryView.data());
        }
    }
    if (self)
        reload();
}

void QVInventoryController::switchOut() {}

void QVInventoryController::reload()
{
    QVDatabase *db = database();
    QVInventoryView *list = m_inventoryView.data();
    if (!list)
        return;
    // Without a database this stays empty, and the list is then cleared rather than left with old
    // rows.
    QVariantList items;
    if (db) {
        QList<QVInventory *> entries = db->getInventories();
        // A missing sort index counts as 0, and the stable sort keeps entries with equal indexes
        // in the order the database gave them. Indexes 2, none, 1 therefore come out as none, 1,
        // 2.
        std::stable_sort(entries.begin(), entries.end(), [](QVInventory *a, QVInventory *b) {
            return a->sortIndex().value_or(0) < b->sortIndex().value_or(0);
        });
        for (QVInventory *entry : std::as_const(entries))
            items.append(StoreValues::fromObject(entry));
    }
    list->setItems(items);
    list->reload();
}

void QVInventoryController::clean()
{
    QVInventoryView *list = m_inventoryView.data();
    if (!list)
        return;
    // The remembered new row would point into rows that are about to go, so it is reset before
    // both the items and the displayed items are emptied. The database is not touched.
    list->setNewlyAddedRowIndex(QVInventoryView::NotFound);
    list->setItems({});
    list->setDisplayItems({});
    list->deselectAll();
    list->reloadData();
}

// ---- selection ----------------------------------------------------------------------------------

QVariantList QVInventoryController::selectedInventories() const
{
    QVInventoryView *list = m_inventoryView.data();
    return list ? list->selectedItems() : QVariantList();
}

QList<QVInventory *> QVInventoryController::selectedEntries() const
{
    // The selection may hold the placeholder of a pending new row. It fails the cast and is left
    // out, so copying and invoicing see real entries only.
    QList<QVInventory *> entries;
    for (const QVariant &item : selectedInventories())
        if (auto *entry = dynamic_cast<QVInventory *>(StoreValues::toObject(item)))
            entries.append(entry);
    return entries;
}

void QVInventoryController::selectInventories(const QList<QVInventory *> &inventories)
{
    QVInventoryView *list = m_inventoryView.data();
    if (!list)
        return;
    // Null entries and those that no longer belong to a context are skipped, because they have no
    // stored object for a row to show.
    QVariantList items;
    for (QVInventory *entry : inventories)
        if (entry && entry->managedObjectContext())
            items.append(StoreValues::fromObject(entry));
    list->setSelectedItems(items);
}

// ---- commands ------------------------------------------------------------------------------------

void QVInventoryController::addClicked(QObject *)
{
    if (QVInventoryView *list = m_inventoryView.data())
        list->addRow();
}

void QVInventoryController::actionNewInventory(QObject *)
{
    addClicked(nullptr);
}

QByteArray QVInventoryController::archiveOfSelection() const
{
    // An empty array stands for both no database and no selected entry. Callers test for that
    // instead of getting an archive of an empty list.
    QVDatabase *db = database();
    if (!db)
        return QByteArray();
    QVariantList dictionaries;
    for (QVInventory *entry : selectedEntries())
        dictionaries.append(db->copyDictionaryForObject(entry));
    if (dictionaries.isEmpty())
        return QByteArray();
    return ZVConvert::archiveObjectToData(dictionaries);
}

QByteArray QVInventoryController::dragPasteboardData() const
{
    // The same bytes that copy() puts on the clipboard, so drops and paste can share
    // copyDictionariesFromData().
    return archiveOfSelection();
}

void QVInventoryController::copy(QObject *)
{
    const QByteArray data = archiveOfSelection();
    platform::Pasteboard pasteboard;
    pasteboard.declareTypes({copyType()}, this);
    if (!data.isEmpty())
        pasteboard.setData(data, copyType());
    // takeMimeData() hands the object over, and QClipboard::setMimeData() takes ownership of it,
    // so it must not be deleted here.
    if (QMimeData *mime = pasteboard.takeMimeData())
        QGuiApplication::clipboard()->setMimeData(mime);
}

void QVInventoryController::paste(QObject *)
{
    QVDatabase *db = database();
    QVInventoryView *list = m_inventoryView.data();
    if (!db || !list)
        return;
    db->clearCache();
    const platform::Pasteboard general(QGuiApplication::clipboard()->mimeData());
    if (!general.hasType(copyType()))
        return;
    const QByteArray data = general.data(copyType());
    // Opened only after the type check, so pasting while the clipboard holds something else leaves
    // no undo step behind.
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Paste Inventories")));
    QList<QVInventory *> pasted;
    if (const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data)) {
        for (const QVariantMap &dictionary : *dictionaries) {
            QVObject *object = db->objectFromCopyDictionary(dictionary, {QStringLiteral("Inventory")});
            // Only objects that really are inventory entries are collected; a null result fails
            // the cast too.
            if (auto *entry = dynamic_cast<QVInventory *>(object))
                pasted.append(entry);
        }
    }
    db->endUndoGrouping();
    // Appended where the user sees them; the next reload sorts them in.
    QVariantList shown = list->displayItems();
    for (QVInventory *entry : std::as_const(pasted))
        shown.append(StoreValues::fromObject(entry));
    list->setDisplayItems(shown);
    list->reloadData();
    // Selecting comes last, when the pasted entries are among the displayed rows and can be found
    // there.
    selectInventories(pasted);
}

void QVInventoryController::deleteInventories(QObject *)
{
    QVDatabase *db = database();
    QVInventoryView *list = m_inventoryView.data();
    if (!db || !list)
        return;
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Delete Inventories")));
    // Rows are passed by index, not as entries from selectedEntries(), so the list itself deals
    // with a pending new row. The group makes the whole removal one undo step.
    list->removeRows(list->selectedRowIndexes());
    db->endUndoGrouping();
}

void QVInventoryController::cut(QObject *sender)
{
    QVDatabase *db = database();
    if (!db)
        return;
    QPointer<QVInventoryController> self(this);
    // deleteInventories() opens a group of its own inside this one, so the groups nest. The outer
    // one is closed even if the controller is gone after the copy, which keeps begin and end
    // balanced.
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Cut Inventories")));
    copy(sender);
    if (self)
        deleteInventories(sender);
    db->endUndoGrouping();
}

void QVInventoryController::selectAll(QObject *)
{
    if (QVInventoryView *list = m_inventoryView.data())
        list->selectAll();
}

void QVInventoryController::actionRemove(QObject *)
{
    deleteInventories(nullptr);
}

void QVInventoryController::actionDuplicate(QObject *sender)
{
    // Duplicating is a copy followed by a paste: it goes through the clipboard, replaces what was
    // there, and is undone as a paste.
    QPointer<QVInventoryController> self(this);
    copy(sender);
    if (self)
        paste(sender);
}

QVInvoice *QVInventoryController::actionCreateInvoice(QObject *)
{
    QVDocument *doc = document();
    QVDatabase *db = database();
    if (!doc || !db)
        return nullptr;
    // Read before anything changes, since the switch to the invoices further down may alter what
    // this list has selected.
    const QList<QVInventory *> entries = selectedEntries();
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Create invoice")));
    QVInvoice *invoice = db->createInvoice();
    if (invoice) {
        // Nothing confirms its number in the editor: it is taken at once.
        db->takeNextInvoiceNumber(invoice);
        invoice->setArchived(false);
        QVHistory::addInvoiceCreatedRecord(invoice);
        const platform::Date now = platform::now();
        invoice->setDate(now);
        // Due one calendar month after the invoice date: an invoice of 10 March is due on 10
        // April.
        invoice->setDueDate(platform::Calendar().addingMonths(now, 1));
        // An entry that yields no item is passed over; with nothing selected the invoice is
        // created without items.
        for (QVInventory *entry : entries)
            if (QVItem *item = entry->createItem())
                item->setInvoice(invoice);
        // Its totals are there at once: the lists' sums read the stored ones.
        invoice->updateCachedValues();
    }
    db->endUndoGrouping();
    QPointer<QVInventoryController> self(this);
    // Changing the sidebar selection can set off other code, so the document is used again only if
    // it still exists. The invoices screen is brought up first and the new invoice is then
    // selected in it.
    QPointer<QVDocument> guard(doc);
    if (QVGroupsController *groups = doc->groupsController())
        groups->selectInvoices();
    if (!guard || !invoice)
        return invoice;
    if (QVInvoicesController *invoices = doc->invoicesController())
        invoices->selectInvoices({invoice});
    return invoice;
}

bool QVInventoryController::validateMenuItem(platform::MenuItem *item)
{
    QVDocument *doc = document();
    if (!item || (doc && doc->isInVersionsBrowsing()))
        return false;
    // The placeholder test below comes before the tags are looked at, so a pending new row in the
    // selection disables every command here, New included. With one entry and one placeholder
    // selected, all four are off.
    const QVariantList selected = selectedInventories();
    // A pending new row has nothing to act on yet.
    for (const QVariant &entry : selected)
        if (!entry.isValid())
            return false;
    // New needs no selection; Remove (103), Duplicate (104) and Create Invoice (121) need at least
    // one row. Other tags are refused.
    switch (item->tag()) {
    case 101:
        return true;
    case 103:
    case 104:
    case 121:
        return !selected.isEmpty();
    default:
        return false;
    }
}

// ---- drops ----------------------------------------------------------------------------------------

void QVInventoryController::addInventoriesFromItemsData(const QByteArray &data)
{
    QVDatabase *db = database();
    // Unreadable data gives no value here, and the method returns before it creates anything or
    // reloads the list.
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return;
    QList<QVInventory *> created;
    for (const QVariantMap &dictionary : *dictionaries)
        if (QVInventory *entry = db->createInvetoryFromItemCopyDictionary(dictionary))
            created.append(entry);
    QPointer<QVInventoryController> self(this);
    // Unlike paste(), which appends its rows to those shown, a drop reloads at once, so the new
    // entries appear in sorted position. They can be selected only after that.
    reload();
    if (self)
        selectInventories(created);
}

void QVInventoryController::addInventoriesFromAnotherDocumentFromInventoriesData(const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return;
    QList<QVInventory *> created;
    for (const QVariantMap &dictionary : *dictionaries) {
        // These dictionaries already describe inventory entries, so they are rebuilt as paste()
        // does it, while addInventoriesFromItemsData() has to turn invoice or project items into
        // entries.
        QVObject *object = db->objectFromCopyDictionary(dictionary, {QStringLiteral("Inventory")});
        if (auto *entry = dynamic_cast<QVInventory *>(object))
            created.append(entry);
    }
    QPointer<QVInventoryController> self(this);
    reload();
    if (self)
        selectInventories(created);
}

// ---- restorable state -------------------------------------------------------------------------------

void QVInventoryController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    QVariantList urls;
    // Objects are stored as URLs because pointers mean nothing in a later session. The result is a
    // map of the form QVInventoryController -> selection -> list of URLs.
    for (const QUrl &url : QVGlobal::encodeObjects(selectedInventories()))
        urls.append(url);
    coder.insert(kStateKey, QVariantMap{{kSelectionKey, urls}});
    QVController::encodeRestorableStateWithCoder(coder);
}

void QVInventoryController::restoreStateWithCoder(const QVariantMap &coder)
{
    const QVariant entry = coder.value(kStateKey);
    if (entry.typeId() != QMetaType::QVariantMap)
        return;
    QList<QVInventory *> entries;
    for (platform::ManagedObject *object :
         QVGlobal::decodeObjectsForDocument(document(), entry.toMap().value(kSelectionKey))) {
        // A saved link may lead to an object of another kind, or to one deleted since; those are
        // dropped and the rest of the selection is still restored.
        auto *inventory = dynamic_cast<QVInventory *>(object);
        if (inventory && inventory->managedObjectContext() && !inventory->isDeleted())
            entries.append(inventory);
    }
    // State can be restored before the screen was ever switched in. The list is then empty and has
    // to be loaded first, or there would be no rows to select.
    if (QVInventoryView *list = m_inventoryView.data(); list && list->items().isEmpty())
        reload();
    selectInventories(entries);
    QVController::restoreStateWithCoder(coder);
}
