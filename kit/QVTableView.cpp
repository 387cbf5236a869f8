/*
 * Runs an editable list as its own data source and delegate. m_displayItems backs the rows in the
 * order shown, while m_items keeps its own order; one further row after the last item is the add
 * row. An invalid QVariant stands for a new row without an object, and m_newlyAddedRowIndex marks
 * that row. Changes go into the arrays first, then reloadData rebuilds the rows, and the selection
 * is put back by object. Handlers called on the way may delete the list, so a QPointer to it is
 * tested after such calls.
 */
#include "kit/QVTableView.h"

#include <QApplication>

#include <QMimeData>
#include <algorithm>

#include "kit/QVItemListDocumentService.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVTableRowAdd.h"
#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/Image.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/Application.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::DraggingInfo;
using platform::Pasteboard;
using platform::TableColumn;
using platform::View;

namespace {

// Set as object names on the views and passed to makeViewWithIdentifier for reuse, so both uses
// must keep the same string.
const QString kAddRowIdentifier = QStringLiteral("QVTableRowAdd");
const QString kRowIdentifier = QStringLiteral("QVTableRowView");

} // namespace

QVTableView::QVTableView(const QRectF &frame) : ZVTableView(frame)
{
    m_additionalWidth = 0;
    m_arrowRightInset = 0;
    // Without a QApplication the cast gives null, and the list then does not follow the keyboard.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &QVTableView::keyboardMoved);
}

void QVTableView::keyboardMoved(QWidget *old, QWidget *now)
{
    // Only a move of the keyboard within the windows (Tab, a click, a
    // field given it back): a window becoming active again finds its
    // selection as it left it.
    if (!old || !now || !isAncestorOf(now))
        return;
    // Each available row view is asked whether it is, or contains, the widget with the focus. The
    // add row is no QVTableRowView and so cannot match.
    int entered = -1;
    enumerateAvailableRowViews([&](int row, const std::vector<View *> &views) {
        auto *rowView = views.empty() ? nullptr : qobject_cast<QVTableRowView *>(views.front());
        if (rowView && (rowView == now || rowView->isAncestorOf(now)))
            entered = row;
    });
    // The row the keyboard went into is the one being edited, as a click
    // into it makes it: it alone draws its fields (Tab past a row's last
    // button into the next row, say, leaves the row before it).
    if (entered < 0 || entered >= m_displayItems.size() || isRowSelected(entered)
        || !tableViewShouldSelectRow(this, entered))
        return;
    selectRowIndexes({entered}, false);
}

QVTableView::~QVTableView()
{
    // The bases' destruction moves the keyboard out of the rows, and the
    // application would tell a list that is no longer one.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        disconnect(app, &QApplication::focusChanged, this, &QVTableView::keyboardMoved);
}

void QVTableView::awakeFromNib()
{
    // A second run would make another add row and connect frameDidChange twice.
    if (m_awake)
        return;
    m_awake = true;
    m_newlyAddedRowIndex = NotFound;
    connect(this, &View::frameDidChange, this, [this](View *) { frameChanged(); });
    m_displayItems.clear();
    auto *add = new QVTableRowAdd(QRectF(-1, 0, frame().width(), RowHeight));
    add->setObjectName(kAddRowIdentifier);
    add->clickedActions()->addTarget(this, &QVTableView::addRowClicked);
    add->setAutoresizingMask(WidthSizable | HeightSizable);
    add->setHidden(true);
    addSubview(add);
    // The list keeps this single add row and returns it whenever the table asks for the view of
    // the last row.
    m_lastItem = add;
    setBackgroundColor(Color::white());
    // The rows show their selected state themselves.
    setSelectionHighlightStyle(SelectionHighlightStyle::None);
    // From here on the table can ask for rows, so the display array and the add row have to be
    // ready before this.
    setDataSource(this);
    setDelegate(this);
    // The window's ring shows that the list has the keyboard; the scroll
    // view draws none of its own.
    if (platform::ScrollView *scrollView = platform::ScrollView::enclosingScrollView(this))
        scrollView->setShowsFocusRing(false);
    // Neighbouring rows share their edge line.
    setIntercellSpacing(QSizeF(0, -1));
    setRowHeight(RowHeight);
    // The lower bound of 1 gives the column a usable width even while the frame is still empty.
    if (numberOfColumns() == 0)
        addTableColumn(QStringLiteral("item"), std::max(1.0, frame().width()));
    setAllowsMultipleSelection(true);
    setAllowsEmptySelection(true);
    setMouseOverView(true);
    setTrackMouse(true);
    if (header())
        wireHeader();
    reloadData();
}

// Hands the header its default preferences and connects its actions: a change of width or
// visibility leads to updateItemsFrames, a change of sorting to sortItems.
void QVTableView::wireHeader()
{
    QVItemListHeaderView *h = header();
    if (!h)
        return;
    h->setDefaultPreferences(headerPreferences());
    h->columnWidthChanged()->addTarget(this, &QVTableView::updateItemsFrames);
    h->columnVisibilityChanged()->addTarget(this, &QVTableView::updateItemsFrames);
    h->sortDescriptorChanged()->addTarget(this, &QVTableView::sortItems);
    h->setScrollView(platform::ScrollView::enclosingScrollView(this));
}

void QVTableView::reloadData()
{
    // Empty default preferences are taken to mean that the header is not wired yet, as when it
    // appears only after awakeFromNib.
    if (QVItemListHeaderView *h = header(); h && h->defaultPreferences().isEmpty())
        wireHeader();
    ZVTableView::reloadData();
}

// A list without a document service counts as not browsing.
bool QVTableView::isInVersionsBrowsing() const
{
    QVItemListDocumentService *document = QVItemListDocumentService::forView(this);
    return document && document->isInVersionsBrowsing();
}

// --- hooks ------------------------------------------------------------------------

void QVTableView::updateColumnInformationForRows(const QList<QVTableRowView *> &)
{
}

// --- rows ---------------------------------------------------------------------------

int QVTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    // With 3 items there are 4 rows, and row 3 is the add row.
    return int(m_displayItems.size()) + 1;
}

bool QVTableView::tableViewShouldSelectRow(platform::ViewTableView *, int row)
{
    // The add row's index equals the number of items, so this refuses to select it.
    return row < m_displayItems.size();
}

// Gives the add row for the last index, and otherwise a pooled or new row view. Both kinds pass
// through the same setup, because a reused view still carries the object of the row it showed
// before.
View *QVTableView::tableViewViewForTableColumn(platform::ViewTableView *, TableColumn *, int row)
{
    QPointer<QVTableView> self(this);
    if (row >= m_displayItems.size()) {
        // The add row is one view; it may wait in the reuse pool.
        makeViewWithIdentifier(kAddRowIdentifier);
        return m_lastItem.data();
    }
    // The cast is unchecked, so kRowIdentifier may be given to QVTableRowViews only.
    auto *rowView = static_cast<QVTableRowView *>(makeViewWithIdentifier(kRowIdentifier));
    if (!rowView) {
        const QVTableRowView::ViewClass viewClass = itemViewClass();
        rowView = new QVTableRowView(QRectF(-1, 0, frame().width(), RowHeight));
        rowView->setObjectName(kRowIdentifier);
        if (viewClass)
            rowView->setViewClass(viewClass);
    }
    // The protocol is not a View, so only dynamic_cast can cross over to it. A missing item view,
    // or one without the protocol, is skipped.
    if (auto *item = dynamic_cast<QVTableRowViewItemProtocol *>(rowView->item())) {
        item->setRowItem(m_displayItems.at(row), this, row);
        item->updateStatus();
        if (!self)
            return nullptr;
    }
    updateColumnInformationForRows({rowView});
    if (!self)
        return nullptr;
    rowView->updateTrackings();
    return rowView;
}

// The result can hold an invalid QVariant when a new row is selected; rowsOfItems passes over it
// later.
QVariantList QVTableView::selectedItems() const
{
    QVariantList selected;
    for (int row : selectedRowIndexes()) {
        if (row < m_displayItems.size())
            selected.append(m_displayItems.at(row));
    }
    return selected;
}

// Matches by equality, so an object shown in two rows yields both of them.
std::set<int> QVTableView::rowsOfItems(const QVariantList &items) const
{
    std::set<int> rows;
    for (int row = 0; row < m_displayItems.size(); ++row) {
        const QVariant &item = m_displayItems.at(row);
        // The placeholder is no object anyone chose.
        if (!item.isValid())
            continue;
        if (items.contains(item))
            rows.insert(row);
    }
    return rows;
}

// Selects by object rather than by row, so a selection can outlive a new order. Objects that are
// not shown are ignored, and the list scrolls to the topmost match.
void QVTableView::setSelectedItems(const QVariantList &items)
{
    const std::set<int> rows = rowsOfItems(items);
    QPointer<QVTableView> self(this);
    selectRowIndexes(rows, false);
    if (self && !rows.empty())
        scrollRowToVisible(*rows.begin());
}

void QVTableView::selectAll()
{
    std::set<int> rows;
    for (int row = 0; row < m_displayItems.size(); ++row)
        rows.insert(row);
    selectRowIndexes(rows, false);
}

// Stores only: the rows are not rebuilt until reloadData runs.
void QVTableView::setItems(const QVariantList &items)
{
    m_items = items;
    m_itemsHold = platform::ObjectsHold::of(items);
}

void QVTableView::setDisplayItems(const QVariantList &items)
{
    m_displayItems = items;
    m_displayItemsHold = platform::ObjectsHold::of(items);
}

// Swaps the object of one row in both arrays. Their orders may differ, so m_items is searched for
// the old object: with A, B shown as B, A, row 0 leads to index 1 of m_items.
void QVTableView::replaceObjectAtIndex(int row, const QVariant &object)
{
    if (row < 0 || row >= m_displayItems.size())
        return;
    const platform::ObjectsHold hold = platform::ObjectsHold::of(object);
    m_itemsHold.add(hold);
    m_displayItemsHold.add(hold);
    // A copy, not a reference: the next line overwrites the entry, and the search after it needs
    // the old value.
    const QVariant old = m_displayItems.at(row);
    m_displayItems[row] = object;
    const qsizetype index = m_items.indexOf(old);
    if (index >= 0) {
        QVariantList items = m_items;
        items[index] = object;
        m_items = items;
    }
}

void QVTableView::forgetItems()
{
    m_newlyAddedRowIndex = NotFound;
    m_items.clear();
    m_displayItems.clear();
    m_itemsHold.clear();
    m_displayItemsHold.clear();
    QPointer<QVTableView> self(this);
    // The arrays are already empty here, so a handler of the selection change finds no old objects
    // in the list.
    deselectAll();
    if (self)
        reloadData();
}

// --- the add row ----------------------------------------------------------------------

View *QVTableView::addRow()
{
    QPointer<QVTableView> self(this);
    // What is being typed elsewhere in the window is written first: its
    // save may reload this list, which would drop a row made before it and
    // leave the keys going into that row's field, unseen.
    if (platform::Window *w = window())
        w->commitEditing();
    if (!self)
        return nullptr;
    // The placeholder goes into both arrays, at the end of each.
    QVariantList items = m_items;
    items.append(QVariant());
    m_items = items;
    m_displayItems.append(QVariant());
    reloadData();
    if (!self)
        return nullptr;
    m_drawMessage = false;
    update();
    // The size now counts the placeholder: with 3 items before, this scrolls to the add row at 4,
    // and row 3 becomes the new row.
    scrollRowToVisible(int(m_displayItems.size()));
    // Marked only after the reload, because a selection change during it would clear the mark of a
    // row that is not selected.
    m_newlyAddedRowIndex = m_displayItems.size() - 1;
    return viewAtColumn(0, int(m_newlyAddedRowIndex), true);
}

void QVTableView::addRowClicked(QObject *)
{
    addRow();
}

// Only drops the mark; the placeholder itself stays in both arrays.
void QVTableView::deleteNewlyAddedRow()
{
    m_newlyAddedRowIndex = NotFound;
}

// --- sorting and sizing ----------------------------------------------------------------------

void QVTableView::sortItems(QObject *)
{
    QPointer<QVTableView> self(this);
    deleteNewlyAddedRow();
    if (!self)
        return;
    // Row numbers lose their meaning in the sort, so the selection is kept as objects: one that
    // moves from row 0 to row 2 is selected again at row 2.
    const QVariantList selected = selectedItems();
    if (QVItemListHeaderView *h = header()) {
        const QList<platform::SortDescriptor> descriptors = h->sortDescriptors();
        // Only the shown order changes. Without descriptors the rows stay as they are.
        if (!descriptors.isEmpty())
            platform::SortDescriptor::sortValues(m_displayItems, descriptors);
    }
    reloadData();
    if (self)
        setSelectedItems(selected);
}

// Makes the list as wide as the header's minimum plus m_additionalWidth, or as wide as the scroll
// view if that is more. A minimum of 500 plus 20 gives 520 in a scroll view of 400, and 600 in one
// of 600.
void QVTableView::sizeToFit()
{
    // Setting the width changes the frame, which leads back here through frameChanged; the flag
    // ends that loop.
    if (m_sizing)
        return;
    m_sizing = true;
    float width = 0;
    if (QVItemListHeaderView *h = header())
        width = float(h->minWidth());
    width += float(m_additionalWidth);
    if (platform::ScrollView *scrollView = platform::ScrollView::enclosingScrollView(this)) {
        if (float(scrollView->frame().width()) > width)
            width = float(scrollView->frame().width());
    }
    ZVGUI::setWidth(width, this);
    if (TableColumn *column = tableColumnAt(0)) {
        column->setWidth(width);
        columnsDidChange();
    }
    m_sizing = false;
}

void QVTableView::frameChanged()
{
    sizeToFit();
}

// Reaches just the row views that exist now; the others get their column layout when
// tableViewViewForTableColumn sets them up. The add row is left out by the cast.
void QVTableView::updateViewFrames(QObject *)
{
    QList<QVTableRowView *> rows;
    enumerateAvailableRowViews([&rows](int, const std::vector<View *> &views) {
        if (!views.empty())
            if (auto *rowView = qobject_cast<QVTableRowView *>(views.front()))
                rows.append(rowView);
    });
    updateColumnInformationForRows(rows);
}

void QVTableView::updateItemsFrames(QObject *)
{
    QPointer<QVTableView> self(this);
    // The width comes first, so that the rows are laid out against the new size.
    sizeToFit();
    updateViewFrames();
    if (self)
        updateAdditionalFrames();
}

// --- selection ---------------------------------------------------------------------------

void QVTableView::tableViewSelectionDidChange(platform::ViewTableView *)
{
    QPointer<QVTableView> self(this);
    // The mark of a new row survives a selection change only while that row is selected.
    if (m_newlyAddedRowIndex == NotFound || !isRowSelected(int(m_newlyAddedRowIndex))) {
        deleteNewlyAddedRow();
        if (!self)
            return;
    }
    // One item's updateStatus may delete the list while the enumeration is still running, so self
    // is tested again for each row.
    enumerateAvailableRowViews([&self](int, const std::vector<View *> &views) {
        if (!self || views.empty())
            return;
        auto *rowView = qobject_cast<QVTableRowView *>(views.front());
        if (!rowView)
            return;
        if (auto *item = dynamic_cast<QVTableRowViewItemProtocol *>(rowView->item()))
            item->updateStatus();
    });
}

// --- deleting ------------------------------------------------------------------------------

void QVTableView::deleteSelectedItems()
{
    removeObjectsFromIndexes(selectedRowIndexes());
}

// Deletes the given rows, plus the marked new row even when it was not asked for. Real objects go
// to the document service first; then both arrays shrink, the rows are reloaded and what is left
// of the selection is restored.
void QVTableView::removeObjectsFromIndexes(const std::set<int> &given)
{
    QVItemListDocumentService *document = QVItemListDocumentService::forView(this);
    std::set<int> indexes;
    // Rows out of range, the add row among them, are dropped here, which keeps the at() and
    // removeAt() calls below within the array.
    for (int row : given) {
        if (row >= 0 && row < m_displayItems.size())
            indexes.insert(row);
    }
    // The objects the user chose stay chosen, wherever their rows go; the
    // deleted ones leave the selection.
    QVariantList keep = selectedItems();
    if (m_newlyAddedRowIndex != NotFound && m_newlyAddedRowIndex < m_displayItems.size()) {
        indexes.insert(int(m_newlyAddedRowIndex));
        m_newlyAddedRowIndex = NotFound;
    }
    // removed includes placeholders, which must leave m_items too; objects holds just the valid
    // ones, for the document.
    QVariantList removed;
    QVariantList objects;
    for (int row : indexes) {
        const QVariant &item = m_displayItems.at(row);
        removed.append(item);
        if (item.isValid())
            objects.append(item);
    }
    for (const QVariant &item : std::as_const(removed))
        keep.removeAll(item);
    QPointer<QVTableView> self(this);
    if (document && !objects.isEmpty()) {
        document->deleteObjects(objects);
        if (!self)
            return;
    }
    QVariantList items;
    // Filtered by value, since a row number says nothing about a position in m_items.
    for (const QVariant &item : std::as_const(m_items)) {
        if (!removed.contains(item))
            items.append(item);
    }
    m_items = items;
    // The message for an empty list comes back with the last item gone; addRow switches it off.
    m_drawMessage = m_items.isEmpty();
    update();
    // Goes from the highest row down: removing row 1 first would move row 3 to 2, and the next
    // removal would hit the wrong item.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        m_displayItems.removeAt(*it);
    reloadData();
    if (!self)
        return;
    selectRowIndexes(rowsOfItems(keep), false);
    if (!self)
        return;
    refreshMouseOver();
    if (self)
        reloadAdditionalViews();
}

// After a deletion another row can lie under a mouse that has not moved, and no entry event would
// come for it. Its item view is therefore told directly, with the current event or, without an
// application, a default one.
void QVTableView::refreshMouseOver()
{
    const qint64 row = mouseOverRow();
    if (row < 0 || row >= m_displayItems.size())
        return;
    auto *rowView = qobject_cast<QVTableRowView *>(viewAtColumn(0, int(row), false));
    if (!rowView || !rowView->item())
        return;
    platform::Event event;
    if (platform::Application *app = platform::Application::existing())
        event = app->currentEvent();
    rowView->item()->mouseEntered(event);
}

// --- dragging and dropping -------------------------------------------------------------------

void QVTableView::setDragIdentifier(const QString &type)
{
    m_dragIdentifier = type;
    // The old types go first, so an empty identifier leaves the list registered for none.
    unregisterDraggedTypes();
    if (type.isEmpty())
        return;
    registerForDraggedTypes({type, invoiceItemsDragType(), inventoryItemsDragType(), projectItemsDragType()});
}

bool QVTableView::isSameView(const DraggingInfo &info) const
{
    return info.draggingSource() == this;
}

unsigned QVTableView::draggingEntered(const DraggingInfo &info)
{
    QPointer<QVTableView> self(this);
    // The base's answer is not used. This one is only general; tableViewValidateDrop decides for
    // the row under the mouse.
    ZVTableView::draggingEntered(info);
    if (!self || isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    return Pasteboard::DragOperationMove;
}

bool QVTableView::tableViewWriteRowsWithIndexes(platform::ViewTableView *, const std::set<int> &rows,
                                                Pasteboard *pasteboard)
{
    if (rows.empty() || !pasteboard)
        return false;
    QPointer<QVTableView> self(this);
    if (m_newlyAddedRowIndex != NotFound) {
        // A drag that includes the new row is refused, while a drag of other rows just clears its
        // mark.
        if (rows.count(int(m_newlyAddedRowIndex)))
            return false;
        deleteNewlyAddedRow();
        if (!self)
            return false;
    }
    for (int row : rows) {
        if (row >= m_displayItems.size())
            return false;
    }
    if (m_dragIdentifier.isEmpty())
        return false;
    // The document service is given the drag type but no rows, so the selection is made to match
    // the dragged rows before it is asked for data.
    selectRowIndexes(rows, false);
    if (!self)
        return false;
    pasteboard->declareTypes({m_dragIdentifier}, this);
    QVItemListDocumentService *document = QVItemListDocumentService::forView(this);
    const QByteArray data = document ? document->dragPasteboardData(m_dragIdentifier) : QByteArray();
    if (!self)
        return false;
    // Nothing to carry: no drag at all, rather than an empty one.
    if (data.isEmpty())
        return false;
    return pasteboard->setData(data, m_dragIdentifier);
}

// Allows drops between rows only: a move for rows of this list under its own drag type, a copy for
// one of the four known types from elsewhere.
unsigned QVTableView::tableViewValidateDrop(platform::ViewTableView *, const DraggingInfo &info, int row,
                                            platform::TableViewDropOperation operation)
{
    if (isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    const bool same = isSameView(info);
    if (row > m_displayItems.size() + 1)
        return Pasteboard::DragOperationNone;
    // With row 2 selected, dropping it above row 2 would leave it where it is.
    if (same && isRowSelected(row))
        return Pasteboard::DragOperationNone;
    const Pasteboard pasteboard(info.draggingData());
    if (operation == platform::TableViewDropAbove && same && !m_dragIdentifier.isEmpty()
        && pasteboard.hasType(m_dragIdentifier))
        return Pasteboard::DragOperationMove;
    if (operation == platform::TableViewDropAbove && !same
        && !pasteboard
                .availableTypeFromArray(
                    {invoiceItemsDragType(), inventoryItemsDragType(), projectItemsDragType(), clientDragType()})
                .isEmpty())
        return Pasteboard::DragOperationCopy;
    return Pasteboard::DragOperationNone;
}

// --- drawing -------------------------------------------------------------------------------------

void QVTableView::drawRect(const QRectF &)
{
    ZVTableView::drawRect(bounds());
    if (!m_drawMessage || m_drawMessageText1.isEmpty())
        return;
    const platform::Image arrow = platform::Image::named(QStringLiteral("arrowDarkDown.png"));
    // Follows the view's own orientation, so that the arrow does not come out upside down.
    if (arrow)
        arrow.setFlipped(isFlipped());
    const QRectF whole = ZVGraphics::imageRect(arrow);
    const QRectF b = bounds();
    // In a width of 800 with a picture 40 wide and no inset, x is 733. The text box below then
    // runs from 118 to 718 and ends 15 before the arrow.
    const double x = b.width() - whole.width() - 27 - m_arrowRightInset;
    const double y = b.height() - whole.height() - 12;
    if (arrow)
        arrow.drawAtPoint(QPointF(x, y));
    ZVGraphics::drawText(m_drawMessageText1, QRectF(x - 615, y - 9, 600, 21), ZVFonts::bloklettersViltstiftWithSize(12),
                         1, Color::deviceRGB(60 / 255.0, 60 / 255.0, 60 / 255.0, 1),
                         Color::deviceRGB(1, 1, 1, 0.4), 1.0f);
}
