/*
 * Shows the document's clients as a table that can be searched, sorted, edited and rearranged by
 * dragging. reload() is the centre: it takes items(), narrows them by the phrase in the status
 * bar, sorts them by the header's descriptors and hands the result to the table as displayItems().
 * Row numbers in this code are positions in that displayed list, not in items(). A row just added
 * may hold an invalid value until it has a client, so code that needs a client checks for that.
 * Larger operations, such as deleting or assigning dropped invoices, go through the controller and
 * the database.
 */
#include "screens/clients/QVClientView.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QTimer>
#include <algorithm>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "kit/QVEditCommands.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListDocumentService.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/ui/ScrollView.h"
#include "kit/QVTitleView.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "screens/clients/QVClientPhoto.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"

using platform::Pasteboard;
using R = QVItemListColumnRecord;

namespace {

// Pasteboard type that must be on the clipboard for Paste to be enabled in validateMenuItem().
const QString kCopyType = QStringLiteral("ClientCopy");

// Builds one header column record. Without a maximum width the key is left out rather than set to
// a number, and an empty sort key leaves the column without a sort descriptor. The name is
// localized; the identifier is not, as it must match the keys used in
// updateColumnInformationForRows().
QVariantMap column(const QString &identifier, const QString &name, bool hidden, double width, double minWidth,
                   std::optional<double> maxWidth, int alignment, const QString &sortKey)
{
    QVariantMap record{{R::Identifier, identifier},
                       {R::Name, platform::localized(name)},
                       {R::Hidden, hidden},
                       {R::Width, width},
                       {R::MinWidth, minWidth},
                       {R::Alignment, alignment}};
    if (maxWidth)
        record.insert(R::MaxWidth, *maxWidth);
    if (!sortKey.isEmpty())
        record.insert(R::SortDescriptor, R::valueWithSortDescriptor(platform::SortDescriptor(sortKey, true)));
    return record;
}

// A command is recognised by its tag or by its action name, so a menu item that carries just one
// of the two still matches.
bool isSelectionCommand(const platform::MenuItem *item)
{
    const QByteArray action = item->action();
    return item->tag() == 13 || item->tag() == 14 || item->tag() == 17 || action == "cut:" || action == "copy:"
        || action == "delete:";
}

} // namespace

// The index follows the order of searchCategories(): 1 is the name, 2 the company. Index 0 and the
// -1 that reload() uses when there is no search button both fall to the default, which looks in
// both fields. Reordering the categories means changing these cases too.
QString QVClientView::filterFormatForCategory(qint64 index)
{
    switch (index) {
    case 1:
        return QStringLiteral("fullName CONTAINS[cd] %@");
    case 2:
        return QStringLiteral("company CONTAINS[cd] %@");
    default:
        return QStringLiteral("fullName CONTAINS[cd] %@ OR company CONTAINS[cd] %@");
    }
}

QVClientView::QVClientView(const QRectF &frame) : QVTableView(frame) {}

QVClientView::~QVClientView() = default;

// A controller set on the view wins over the document's. The fallback calls document(), which
// reads m_controller directly and not this method, so the two cannot call each other without end.
QVClientsController *QVClientView::controller() const
{
    if (m_controller)
        return m_controller.data();
    QVDocument *doc = document();
    return doc ? doc->clientsController() : nullptr;
}

void QVClientView::setController(QVClientsController *controller)
{
    m_controller = controller;
}

// Tries the controller's document, then the one this view sits in, then the current document. The
// last may be a different document when the view is in no window yet.
QVDocument *QVClientView::document() const
{
    if (m_controller && m_controller->document())
        return m_controller->document();
    if (QVDocument *doc = QVGlobal::documentForView(this))
        return doc;
    return QVGlobal::currentDocument();
}

void QVClientView::awakeFromNib()
{
    QVTableView::awakeFromNib();
    setRowHeight(ClientRowHeight);
    // The add row comes from the base class, so its text and offset are set after the base
    // awakeFromNib().
    if (QVTableRowAdd *add = lastItem()) {
        add->setXDiff(27);
        add->setText(platform::localized(QStringLiteral("Click to add new client")));
    }
    setAdditionalWidth(300);
    setDragIdentifier(clientDragType());
    // Invoices, recurring invoices and projects are dropped on a client's row.
    registerForDraggedTypes({clientDragType(), invoiceItemsDragType(), inventoryItemsDragType(),
                             projectItemsDragType(), invoiceDragType(), recurringDragType(), projectDragType()});
    setDrawMessageText1(platform::localized(QStringLiteral("Click here to create your first client")));
    deleteActions()->addTarget(this, &QVClientView::deleteSelected);
    enterActions()->addTarget(this, &QVClientView::editSelected);
    // The controller is looked up when the function is called, not now, so one given to the view
    // later is still found.
    QVEditCommands::forward(this, [this]() -> platform::Responder * { return controller(); });
}

void QVClientView::viewDidMoveToWindow()
{
    QPointer<QVClientView> self(this);
    QVTableView::viewDidMoveToWindow();
    if (!self)
        return;
    // Title and arrow inset are set just when the view itself belongs to a document; the fallback
    // to the current document is not used here. The inset is half the add button's width, rounded:
    // a width of 45 gives 23.
    if (QVDocument *doc = QVGlobal::documentForView(this)) {
        QVClientsController *screen = controller();
        if (screen && screen->title() && screen->title()->label())
            screen->title()->label()->setText(platform::localized(QStringLiteral("Clients")));
        if (QVStatusBarController *bar = doc->statusBarController(); bar && bar->addButton())
            setArrowRightInset(std::round(bar->addButton()->frame().width() / 2));
    }
    // Also called when the view leaves its window; there is nothing to fill then.
    if (window())
        reload();
}

// With an empty phrase the items pass through as they are. With a phrase, an item that is no
// object is dropped, and a filter that could not be built matches nothing. Sorting comes last and
// is skipped when the header has no descriptors, which keeps the order of items().
QVariantList QVClientView::filteredItems(const QString &phrase, qint64 category) const
{
    QVariantList result;
    if (phrase.isEmpty()) {
        result = items();
    } else {
        // Every placeholder of the filter gets the phrase, as a value: the
        // typed text is never read as predicate syntax.
        const QString format = filterFormatForCategory(category);
        QVariantList arguments;
        // One argument per placeholder: the filter on both fields has two, so a phrase "ann" is
        // passed as "ann", "ann"; the filters on a single field get one.
        for (qsizetype i = 0; i < format.count(QStringLiteral("%@")); ++i)
            arguments.append(phrase);
        const platform::PredicatePtr predicate = platform::Predicate::predicateWithFormat(format, arguments);
        for (const QVariant &item : items()) {
            platform::ManagedObject *object = platform::StoreValues::toObject(item);
            if (object && predicate && predicate->evaluateWithObject(object))
                result.append(item);
        }
    }
    if (QVItemListHeaderView *h = header()) {
        const QList<platform::SortDescriptor> descriptors = h->sortDescriptors();
        if (!descriptors.isEmpty())
            platform::SortDescriptor::sortValues(result, descriptors);
    }
    return result;
}

void QVClientView::reload()
{
    // Several calls below can run code outside this class that may destroy the view, hence the
    // checks of this pointer before going on. Other methods here use the same pattern.
    QPointer<QVClientView> self(this);
    // A pending new row goes first, since the displayed list it sits in is replaced below.
    deleteNewlyAddedRow();
    if (!self)
        return;
    // Judged by the unfiltered items, so a search that finds nothing does not bring up the
    // invitation to create a first client.
    setDrawMessage(items().isEmpty());
    update();
    if (QVItemListHeaderView *h = header())
        h->reload();
    QString phrase;
    qint64 category = -1;
    if (QVDocument *doc = document())
        if (QVStatusBarController *bar = doc->statusBarController(); bar && bar->searchButton()) {
            phrase = bar->searchButton()->searchPhrase();
            category = bar->searchButton()->selectedCategoryIndex();
        }
    // The frames are worked out from the new list, and the table is reloaded after both are in
    // place.
    setDisplayItems(filteredItems(phrase, category));
    updateItemsFrames();
    if (!self)
        return;
    reloadData();
}

std::optional<QStringList> QVClientView::searchCategories() const
{
    return QStringList{platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("Name, Surname")),
                       platform::localized(QStringLiteral("Company"))};
}

// The button is not needed as an argument: reload() reads the phrase and category from the status
// bar itself.
void QVClientView::doSearch(QVStatusBarSearchButton *)
{
    reload();
}

QVItemListHeaderView *QVClientView::header() const
{
    QVClientsController *screen = controller();
    return screen ? screen->header() : nullptr;
}

QVariantList QVClientView::headerPreferences() const
{
    // Asking for the columns also gives the header the key for its saved settings, so this const
    // method does have an effect on the header.
    if (QVItemListHeaderView *h = header())
        h->setPreferencesKey(QStringLiteral("clientsTableSettings"));
    // These are the starting columns. Photo has 54 as width, minimum and maximum, so it cannot be
    // resized, and it has no sort key. Uninvoiced, overdue and paid start hidden.
    return {
        column(QStringLiteral("photo"), QStringLiteral("Photo"), false, 54, 54, 54, 2, QString()),
        column(QStringLiteral("name"), QStringLiteral("Name"), false, 171, 60, std::nullopt, 0,
               QStringLiteral("displayName")),
        column(QStringLiteral("uninvoiced"), QStringLiteral("Uninvoiced"), true, 100, 60, std::nullopt, 0,
               QStringLiteral("uninvoiced")),
        column(QStringLiteral("overdue"), QStringLiteral("Overdue"), true, 100, 60, std::nullopt, 0,
               QStringLiteral("overdue")),
        column(QStringLiteral("paid"), QStringLiteral("Paid"), true, 100, 60, std::nullopt, 0,
               QStringLiteral("paid")),
        column(QStringLiteral("unpaid"), QStringLiteral("Unpaid"), false, 188, 60, std::nullopt, 0,
               QStringLiteral("unpaid")),
    };
}

// Lays out the cells under the header's columns. Horizontal position and width come from the
// header, vertical position and height from the first row's cells, and the same frames then serve
// the whole batch. If the first row holds no client item, nothing is laid out; a later row without
// one is skipped.
void QVClientView::updateColumnInformationForRows(const QList<QVTableRowView *> &rows)
{
    if (rows.isEmpty())
        return;
    auto *first = rows.first() ? dynamic_cast<QVClientViewItem *>(rows.first()->item()) : nullptr;
    if (!first)
        return;
    QVItemListHeaderView *h = header();
    const QVariantMap positions = h ? h->columnPositions() : QVariantMap();
    const QString dragged = h ? h->draggedIdentifier() : QString();
    // A column missing from the header's positions gives an empty rectangle, and its zero width is
    // what hides the cell further down.
    auto frameOf = [&positions](const QString &identifier, bool *found) {
        const auto it = positions.constFind(identifier);
        *found = it != positions.constEnd();
        return *found ? QVItemListHeaderView::rectFromString(it->toString()) : QRectF();
    };
    bool found = false;
    QRectF photo = frameOf(QStringLiteral("photo"), &found);
    if (found) {
        // setY() moves the top edge and so changes the height, which is why the height is set
        // after it.
        photo.setY(first->photo()->frame().y());
        photo.setHeight(first->photo()->frame().height());
    }
    // The photo is 10 narrower on each side than its column: 54 becomes 34. A missing column ends
    // up with a width of -20, which fails the width test below and hides the photo.
    photo = QRectF(photo.x() + 10, photo.y(), photo.width() - 20, photo.height());
    const QStringList identifiers = {QStringLiteral("name"), QStringLiteral("uninvoiced"), QStringLiteral("overdue"),
                                     QStringLiteral("paid"), QStringLiteral("unpaid")};
    const QList<ZVLabel *> firstLabels = {first->displayName(), first->uninvoiced(), first->overdue(), first->paid(),
                                          first->unpaid()};
    QList<QRectF> frames;
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        QRectF rect = frameOf(identifiers[i], &found);
        if (found) {
            // Text cells reach 5 beyond their column on both sides: a column at 54 with width 171
            // gives a cell at 49 with width 181.
            rect = QRectF(rect.x() - 5, firstLabels[i]->frame().y(), rect.width() + 10, firstLabels[i]->frame().height());
        }
        frames.append(rect);
    }
    for (QVTableRowView *rowView : rows) {
        auto *item = rowView ? dynamic_cast<QVClientViewItem *>(rowView->item()) : nullptr;
        if (!item)
            continue;
        // The order must match the identifiers, with the photo in front. That extra first cell is
        // why the frame of cell i is frames[i - 1].
        const QList<platform::View *> cells = {item->photo(), item->displayName(), item->uninvoiced(),
                                               item->overdue(), item->paid(), item->unpaid()};
        const QStringList ids = QStringList{QStringLiteral("photo")} + identifiers;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QRectF rect = i == 0 ? photo : frames[i - 1];
            // The column being dragged in the header is shown half transparent. Setting 1.0
            // otherwise restores the cells once the drag is over.
            cells[i]->setAlphaValue(!dragged.isEmpty() && dragged == ids[i] ? 0.5 : 1.0);
            if (rect.width() > 0) {
                cells[i]->setHidden(false);
                cells[i]->setFrame(rect);
            } else {
                cells[i]->setHidden(true);
            }
        }
    }
}

// The client is created in the database at once. Without a database the result is an invalid
// value, the same mark a row without a client has.
QVariant QVClientView::createObject()
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database)
        return QVariant();
    return platform::StoreValues::fromObject(database->createClient());
}

// The rows' items are built here as QVClientViewItem; the casts in itemAtRow() and the column
// layout depend on that.
QVTableRowView::ViewClass QVClientView::itemViewClass() const
{
    return [](const QRectF &frame) -> platform::View * { return new QVClientViewItem(frame); };
}

platform::View *QVClientView::tableViewViewForTableColumn(platform::ViewTableView *table,
                                                          platform::TableColumn *column, int row)
{
    return QVTableView::tableViewViewForTableColumn(table, column, row);
}

// Gathers the clients of the rows about to appear, so that their balances are requested in one
// call instead of row by row. Rows out of range or without a client are left out.
void QVClientView::willMakeViewsForRows(const std::vector<int> &rows)
{
    QList<QVClient *> clients;
    const QVariantList &items = displayItems();
    for (int row : rows) {
        if (row >= 0 && row < items.size())
            if (auto *client = dynamic_cast<QVClient *>(platform::StoreValues::toObject(items.at(row))))
                clients.append(client);
    }
    QVClient::prefetchBalances(clients);
}

void QVClientView::editSelected(QObject *)
{
    // Editing needs exactly one selected row; this test also makes it valid to read the first
    // index below.
    if (numberOfSelectedRows() != 1)
        return;
    const int row = *selectedRowIndexes().begin();
    scrollRowToVisible(row);
    if (QVClientViewItem *item = itemAtRow(row))
        item->showEdit();
}

QString QVClientView::tableViewTypeSelectStringForRow(platform::ViewTableView *, int row)
{
    if (row < 0 || row >= displayItems().size())
        return QString();
    auto *client = dynamic_cast<QVClient *>(platform::StoreValues::toObject(displayItems().at(row)));
    return client ? client->displayName() : QString();
}

// Null for a row outside the displayed list, for a row that has no view, and for a view that holds
// no client item, so callers must check the result.
QVClientViewItem *QVClientView::itemAtRow(int row, bool makeIfNecessary)
{
    if (row < 0 || row >= displayItems().size())
        return nullptr;
    auto *rowView = qobject_cast<QVTableRowView *>(viewAtColumn(0, row, makeIfNecessary));
    return rowView ? dynamic_cast<QVClientViewItem *>(rowView->item()) : nullptr;
}

// There is at most one pending new row. If one exists, it is scrolled into view and used again
// rather than adding a second. Either way the row is selected and its editor opened.
platform::View *QVClientView::addRow()
{
    QPointer<QVClientView> self(this);
    platform::View *rowView = nullptr;
    int row = -1;
    if (newlyAddedRowIndex() == NotFound) {
        rowView = QVTableView::addRow();
        if (!self)
            return nullptr;
        row = int(newlyAddedRowIndex());
    } else {
        row = int(newlyAddedRowIndex());
        scrollRowToVisible(row);
        if (!self)
            return nullptr;
        rowView = viewAtColumn(0, row, true);
    }
    auto *tableRow = qobject_cast<QVTableRowView *>(rowView);
    auto *item = tableRow ? dynamic_cast<QVClientViewItem *>(tableRow->item()) : nullptr;
    if (!item)
        return nullptr;
    // The row shows first; the client window then points at it.
    QPointer<QVClientViewItem> itemGuard(item);
    // A zero delay runs this when control is back in the event loop, so the row is already
    // selected below before the editor opens. With the item as context, the call is dropped if the
    // item is destroyed first.
    QTimer::singleShot(0, item, [itemGuard] {
        if (itemGuard)
            itemGuard->showEdit();
    });
    if (row >= 0)
        selectRowIndexes({row}, false);
    return self ? rowView : nullptr;
}

void QVClientView::deleteNewlyAddedRow()
{
    const qint64 pending = newlyAddedRowIndex();
    if (pending != NotFound) {
        // Cleared before the removal, so that code run by it no longer sees a pending row.
        setNewlyAddedRowIndex(NotFound);
        // The row is removed just while it has no client. If a client has been created for it
        // meanwhile, the value is valid and the row stays.
        if (pending < displayItems().size() && !displayItems().at(int(pending)).isValid())
            removeObjectsFromIndexes({int(pending)});
    }
    QVTableView::deleteNewlyAddedRow();
}

// The indexes are positions in displayItems(), so the clients must be collected before
// removeObjectsFromIndexes() takes the rows out of that list. Without a document service the
// objects are deleted from the database first and their rows afterwards.
void QVClientView::removeClientsAtIndexes(const std::set<int> &indexes)
{
    // Where the application gives the lists no document service, the
    // clients go through the document's data access here.
    if (!QVItemListDocumentService::forView(this)) {
        QVDocument *doc = document();
        QVDatabase *database = doc ? doc->database() : nullptr;
        platform::ObjectList clients;
        for (int row : indexes) {
            if (row < 0 || row >= displayItems().size())
                continue;
            if (platform::ManagedObject *object = platform::StoreValues::toObject(displayItems().at(row)))
                clients.append(object);
        }
        QPointer<QVClientView> self(this);
        if (database && !clients.isEmpty())
            database->deleteObjects(clients);
        if (!self)
            return;
    }
    removeObjectsFromIndexes(indexes);
}

// The controller handles the deletion; without one the command does nothing.
void QVClientView::deleteSelected(QObject *sender)
{
    if (QVClientsController *screen = controller())
        screen->deleteClients(sender);
}

// The tests run in order of priority. While versions are browsed everything is disabled, then
// commands on the selection need a selected row, Paste needs clients on the clipboard and Select
// All needs a displayed row. Other commands stay enabled.
bool QVClientView::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    QVDocument *doc = document();
    if (doc && doc->isInVersionsBrowsing())
        return false;
    if (isSelectionCommand(item))
        return numberOfSelectedRows() > 0;
    if (item->tag() == 15 || item->action() == "paste:") {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        return clipboard && Pasteboard(clipboard->mimeData()).hasType(kCopyType);
    }
    if (item->tag() == 18 || item->action() == "selectAll:")
        return !displayItems().isEmpty();
    return true;
}

platform::Menu *QVClientView::menuForEvent(const platform::Event &)
{
    QVClientsController *screen = controller();
    return screen ? screen->rightClickMenu() : nullptr;
}

void QVClientView::rightMouseDown(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const int row = rowAtPoint(point);
    QPointer<QVClientView> self(this);
    // A right click on an unselected row selects it first, so the menu applies to the row under
    // the pointer. With Command or Shift the row is added to the selection. A click on a selected
    // row keeps a selection of several rows intact.
    if (row >= 0 && row < displayItems().size() && !isRowSelected(row)) {
        const bool extend = event.modifierFlags() & (platform::Event::CommandKeyMask | platform::Event::ShiftKeyMask);
        selectRowIndexes({row}, extend);
        if (!self)
            return;
    }
    QVTableView::rightMouseDown(event);
}

bool QVClientView::tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                                 Pasteboard *pasteboard)
{
    if (QVItemListDocumentService::forView(this))
        return QVTableView::tableViewWriteRowsWithIndexes(table, rows, pasteboard);
    if (rows.empty() || !pasteboard)
        return false;
    // A row that has no client yet cannot be dragged, and one such row refuses the whole drag.
    for (int row : rows)
        if (row >= displayItems().size() || !displayItems().at(row).isValid())
            return false;
    QPointer<QVClientView> self(this);
    if (newlyAddedRowIndex() != NotFound) {
        deleteNewlyAddedRow();
        if (!self)
            return false;
    }
    // dragPasteboardData() is not told which rows are dragged, so they are made the selection
    // before it is called.
    selectRowIndexes(rows, false);
    if (!self)
        return false;
    QVClientsController *screen = controller();
    const QByteArray data = screen ? screen->dragPasteboardData() : QByteArray();
    if (data.isEmpty())
        return false;
    pasteboard->declareTypes({clientDragType()}, this);
    return pasteboard->setData(data, clientDragType());
}

// Projects, invoices and recurring invoices may be dropped on a row that has a client, not between
// rows. Other types are left to the base class.
unsigned QVClientView::tableViewValidateDrop(platform::ViewTableView *table, const platform::DraggingInfo &info,
                                             int row, platform::TableViewDropOperation operation)
{
    const Pasteboard pasteboard(info.draggingData());
    const QString assigned = pasteboard.availableTypeFromArray({projectDragType(), invoiceDragType(), recurringDragType()});
    if (!assigned.isEmpty()) {
        QVDocument *doc = document();
        if (doc && doc->isInVersionsBrowsing())
            return Pasteboard::DragOperationNone;
        // A new row has no client yet to give them.
        if (operation != platform::TableViewDropOn || row < 0 || row >= displayItems().size()
            || !displayItems().at(row).isValid())
            return Pasteboard::DragOperationNone;
        return Pasteboard::DragOperationMove;
    }
    return QVTableView::tableViewValidateDrop(table, info, row, operation);
}

// Turns a drop position in the full list into one in the list without the moved rows. With 5 rows,
// moving 1 and 2 above row 4 gives target 4 less the 2 moved rows before it, so 2, and the order
// becomes 0, 3, 1, 2, 4. Dropped above row 1, the same rows find row 3 as the first that stays,
// and 3 - 2 = 1 leaves the order unchanged.
int QVClientView::insertionIndexForMove(const std::set<int> &moved, int row, int count)
{
    // Dropped above a row that moves too, the rows go before the first row
    // that stays.
    int target = -1;
    for (int r = std::max(row, 0); r < count; ++r) {
        if (!moved.count(r)) {
            target = r;
            break;
        }
    }
    int movedCount = 0;
    for (int r : moved)
        if (r >= 0 && r < count)
            ++movedCount;
    // No staying row follows the drop, so the rows go to the end: 5 rows with 2 moved gives 3, the
    // length of what remains.
    if (target < 0)
        return count - movedCount;
    int before = 0;
    for (int r : moved)
        if (r >= 0 && r < target)
            ++before;
    return target - before;
}

// Splits the displayed rows into moved and remaining ones, keeping the order within both, and puts
// the moved ones back as one block. Indexes out of range are dropped, and nothing happens if none
// is left.
void QVClientView::moveRows(const std::set<int> &rows, int row)
{
    QVariantList display = displayItems();
    const int count = int(display.size());
    std::set<int> moved;
    for (int r : rows)
        if (r >= 0 && r < count)
            moved.insert(r);
    if (moved.empty())
        return;
    const int insertAt = insertionIndexForMove(moved, row, count);
    QVariantList movedItems;
    QVariantList rest;
    for (int r = 0; r < count; ++r)
        (moved.count(r) ? movedItems : rest).append(display.at(r));
    for (qsizetype i = 0; i < movedItems.size(); ++i)
        rest.insert(insertAt + i, movedItems.at(i));
    setDisplayItems(rest);
    // Must follow setDisplayItems(), so that the new order is in place when the sort indexes are
    // saved.
    saveSortIndexes();
    QPointer<QVClientView> self(this);
    // reloadData() shows the list just set; reload() would filter and sort again from items().
    reloadData();
    if (!self)
        return;
    // The moved rows now lie together, so the selection is the run starting at insertAt: two rows
    // put at 2 select 2 and 3.
    std::set<int> selected;
    for (qsizetype i = 0; i < movedItems.size(); ++i)
        selected.insert(insertAt + int(i));
    selectRowIndexes(selected, false);
    if (self && window())
        window()->makeFirstResponder(this);
}

// Handles three kinds of drop: assigning projects or invoices to the client under the pointer,
// reordering within this table, and adding clients dragged from another one. The result is true
// even when a drop changes nothing, for example when the row has no client.
bool QVClientView::tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                       platform::TableViewDropOperation operation)
{
    const Pasteboard pasteboard(info.draggingData());
    QPointer<QVClientView> self(this);
    QVClientsController *screen = controller();
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    const QString assigned = pasteboard.availableTypeFromArray({projectDragType(), invoiceDragType(), recurringDragType()});
    if (!assigned.isEmpty()) {
        if (operation != platform::TableViewDropOn || row < 0 || row >= displayItems().size() || !screen || !database)
            return true;
        auto *client = dynamic_cast<QVClient *>(platform::StoreValues::toObject(displayItems().at(row)));
        if (!client)
            return true;
        // The assignment may lead to the controller being destroyed, so it is checked again before
        // the reload.
        QPointer<QVClientsController> screenGuard(screen);
        const QByteArray data = pasteboard.data(assigned);
        if (assigned == projectDragType()) {
            // The undo group is named before the change and closed after it, so the whole
            // assignment is undone as one step. Invoices and recurring invoices share one method
            // and differ here just in this name.
            database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Change Projects Client")));
            screen->assignProjectsToClient(client, data);
        } else if (assigned == invoiceDragType()) {
            database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Change Invoices Client")));
            screen->assignInvoicesToClient(client, data);
        } else {
            database->beginUndoGroupingWithName(
                platform::localized(QStringLiteral("Change Recurring Invoices Client")));
            screen->assignInvoicesToClient(client, data);
        }
        database->endUndoGrouping();
        if (screenGuard)
            screenGuard->reload();
        return true;
    }
    if (operation != platform::TableViewDropAbove)
        return true;
    if (isSameView(info) && pasteboard.hasType(dragIdentifier())) {
        // The rows to move are taken from the selection, not from the pasteboard, so the dragged
        // rows must still be selected at this point.
        moveRows(selectedRowIndexes(), row);
        return true;
    }
    if (!isSameView(info) && pasteboard.hasType(clientDragType()) && screen && database) {
        // Clients from another view are added as one undo step. The drop row is not passed on, so
        // it does not decide where they appear.
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Add Client")));
        screen->addClientsFromAnotherDocumentFromData(pasteboard.data(clientDragType()));
        database->endUndoGrouping();
    }
    return true;
}
