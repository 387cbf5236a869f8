/*
 * Lays out, searches, orders and edits the rows of a list whose columns follow a header view.
 * Column positions from the header become field frames, and the search phrase comes from the
 * status bar's button or from values kept here. The order on show is written back to the objects
 * as sort indexes after a drag within the list. Rows are deleted and dragged through the kit's
 * document service when one is found for the view, and by the list itself otherwise. Calls that
 * can run outside code are followed by a check that the view still exists.
 */
#include "screens/projects/QVEditableItemsView.h"

#include "app/QVDocument.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "controls/QVItemsPopUp.h"
#include "kit/QVItemListDocumentService.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVMinusButton.h"
#include "model/QVDatabase.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVEditMenuCheck.h"

using platform::Pasteboard;
using platform::StoreValues;

QVEditableItemsView::QVEditableItemsView(const QRectF &frame) : QVTableView(frame) {}

QVEditableItemsView::~QVEditableItemsView() = default;

void QVEditableItemsView::awakeFromNib()
{
    QVTableView::awakeFromNib();
    // The add row can be absent, so its text is set only when there is one.
    if (QVTableRowAdd *add = lastItem())
        add->setText(platform::localized(QStringLiteral("Click to add new item")));
    setAdditionalWidth(50);
    enterActions()->addTarget(this, &QVEditableItemsView::edit);
}

// The default shows every field; updateColumnInformationForRows hides a field for a single row
// when this answers false for that row and field index.
bool QVEditableItemsView::showsField(platform::View *, int) const
{
    return true;
}

// The first row serves as the pattern: its fields give the heights, vertical offsets and, for
// centred fields, the widths used in all the rows. Frames are worked out once and then applied to
// each row, so the rows are expected to share one layout.
void QVEditableItemsView::updateColumnInformationForRows(const QList<QVTableRowView *> &rows)
{
    if (rows.isEmpty())
        return;
    const QList<platform::View *> pattern = rowFields(rows.first());
    QVMinusButton *patternMinus = rowMinusButton(rows.first());
    QVItemListHeaderView *h = header();
    if (pattern.isEmpty() || !patternMinus || !h)
        return;
    const QVariantMap positions = h->columnPositions();
    const QString dragged = h->draggedIdentifier();
    // The minus button keeps the pattern's size and height in the row, and only its left edge
    // moves, to 5 past the header's minimum width.
    QRectF minus = patternMinus->frame();
    minus.moveLeft(h->minWidth() + 5);

    const QList<FieldPlace> places = fieldPlaces();
    // A field whose column is hidden gets an empty frame and hides.
    QList<QRectF> frames;
    // Stopping at the shorter of the two lists keeps each index in frames valid in places as well,
    // which the loop over the rows relies on.
    for (qsizetype i = 0; i < places.size() && i < pattern.size(); ++i) {
        const FieldPlace &place = places.at(i);
        const QRectF own = pattern.at(i)->frame();
        const QVariant position = positions.value(place.identifier);
        if (!position.isValid()) {
            frames.append(QRectF());
            continue;
        }
        const QRectF c = QVItemListHeaderView::rectFromString(position.toString());
        // A centred field keeps its own width, and its left edge is cut to a whole number: a
        // column at 100 of width 61 with a field of width 16 gives 122.5, so 122. Other fields
        // stretch with the column: with left 4 and widen -8, a column at 100 of width 60 gives a
        // field at 104 of width 52.
        if (place.centred)
            frames.append(QRectF(double(qint64(c.x() + (c.width() - own.width()) / 2)), own.y(), own.width(),
                                 own.height()));
        else
            frames.append(QRectF(c.x() + place.left, own.y(), c.width() + place.widen, own.height()));
    }
    for (QVTableRowView *rowView : rows) {
        const QList<platform::View *> fields = rowFields(rowView);
        QVMinusButton *minusButton = rowMinusButton(rowView);
        // A row with fewer fields than the pattern gave frames for, or without a minus button, is
        // left wholly as it was rather than half laid out.
        if (fields.size() < frames.size() || !minusButton)
            continue;
        for (int i = 0; i < int(frames.size()); ++i) {
            platform::View *field = fields.at(i);
            // Fields of the column being dragged in the header are drawn at half strength, and
            // return to full strength on the next layout once no column is dragged.
            field->setAlphaValue(places.at(i).identifier == dragged ? 0.5 : 1.0);
            // An empty frame marks a hidden column, so the field keeps its last frame and is only
            // hidden.
            const bool placed = frames.at(i).width() > 0;
            if (placed)
                field->setFrame(frames.at(i));
            field->setHidden(!placed || !showsField(rowView, i));
        }
        minusButton->setFrame(minus);
    }
}

// ---- search and order ------------------------------------------------------------------------

QVStatusBarSearchButton *QVEditableItemsView::searchItem() const
{
    // The document has one search button for its status bar, so its phrase and category count for
    // this list only while the button targets it. Null sends searchPhrase and searchCategoryIndex
    // to the values kept by setSearch.
    if (QVDocument *doc = document())
        if (QVStatusBarController *bar = doc->statusBarController())
            if (QVStatusBarSearchButton *search = bar->searchButton(); search && search->target() == this)
                return search;
    return nullptr;
}

QString QVEditableItemsView::searchPhrase() const
{
    QVStatusBarSearchButton *search = searchItem();
    return search ? search->searchPhrase() : m_searchPhrase;
}

qint64 QVEditableItemsView::searchCategoryIndex() const
{
    QVStatusBarSearchButton *search = searchItem();
    return search ? search->selectedCategoryIndex() : m_searchCategory;
}

void QVEditableItemsView::setSearch(const QString &phrase, qint64 categoryIndex)
{
    m_searchPhrase = phrase;
    m_searchCategory = categoryIndex;
}

// The order matters: searched compares the chosen index with 1 for SKU and 2 for Description, and
// takes any other index as All.
std::optional<QStringList> QVEditableItemsView::searchCategories() const
{
    return QStringList{platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("SKU")),
                       platform::localized(QStringLiteral("Description"))};
}

void QVEditableItemsView::doSearch(QVStatusBarSearchButton *)
{
    reload();
}

// Keeps the incoming order and returns the list untouched for an empty phrase. Phrase and texts go
// through the same folding before they are compared, and a value for which searchTexts answers
// false is left out of the result.
QVariantList QVEditableItemsView::searched(const QVariantList &values) const
{
    const QString phrase = searchPhrase();
    if (phrase.isEmpty())
        return values;
    const QString folded = QVItemsPopUp::foldedForSearch(phrase);
    const qint64 category = searchCategoryIndex();
    QVariantList found;
    for (const QVariant &value : values) {
        QString skuText;
        QString nameText;
        if (!searchTexts(value, &skuText, &nameText))
            continue;
        const bool sku = QVItemsPopUp::foldedForSearch(skuText).contains(folded);
        const bool name = QVItemsPopUp::foldedForSearch(nameText).contains(folded);
        if (category == 1 ? sku : category == 2 ? name : (sku || name))
            found.append(value);
    }
    return found;
}

// Sorts in place; without a header or sort descriptors the values keep the order they came in.
void QVEditableItemsView::sortByHeader(QVariantList &values) const
{
    if (QVItemListHeaderView *h = header()) {
        const QList<platform::SortDescriptor> descriptors = h->sortDescriptors();
        if (!descriptors.isEmpty())
            platform::SortDescriptor::sortValues(values, descriptors);
    }
}

// Each object's index is its position in displayItems, so three rows get 0, 1 and 2. A value that
// is no object is passed over but still uses up its number. Undo registration is off during the
// loop so that renumbering adds no undo steps of its own, and both calls hang on the same database
// pointer to stay paired.
void QVEditableItemsView::saveSortIndexes()
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (database)
        database->disableUndoRegistration();
    qint64 index = 0;
    for (const QVariant &value : displayItems()) {
        if (platform::ManagedObject *object = StoreValues::toObject(value))
            setSortIndexOf(object, index);
        ++index;
    }
    if (database)
        database->enableUndoRegistration();
}

void QVEditableItemsView::removeRows(const std::set<int> &rows)
{
    // Where the kit finds no document for the list, the list deletes its
    // objects itself before the rows go.
    if (!QVItemListDocumentService::forView(this)) {
        QVDocument *doc = document();
        QVDatabase *database = doc ? doc->database() : nullptr;
        // The objects are gathered before anything is removed, because the row numbers refer to
        // displayItems as it stands now.
        platform::ObjectList objects;
        for (int row : rows)
            if (row >= 0 && row < displayItems().size())
                if (platform::ManagedObject *object = StoreValues::toObject(displayItems().at(row)))
                    objects.append(object);
        if (database && !objects.isEmpty())
            database->deleteObjects(objects);
    }
    removeObjectsFromIndexes(rows);
}

// ---- new rows, keys and menus ------------------------------------------------------------------

platform::View *QVEditableItemsView::addRow()
{
    // While an added row is still pending no second one is made: the pending row is scrolled into
    // view and its first field gets the keyboard. Null is returned when that row has no field to
    // focus.
    if (newlyAddedRowIndex() != NotFound) {
        const int row = int(newlyAddedRowIndex());
        scrollRowToVisible(row);
        platform::View *view = viewAtColumn(0, row, true);
        if (platform::Responder *first = firstFieldOfRow(view)) {
            if (platform::Window *w = window())
                w->makeFirstResponder(first);
            return view;
        }
        return nullptr;
    }
    QPointer<QVEditableItemsView> self(this);
    platform::View *view = QVTableView::addRow();
    if (!self)
        return nullptr;
    if (platform::Responder *first = firstFieldOfRow(view)) {
        // The row is prepared before its field takes the keyboard, and preparing it may destroy
        // the list, hence the second check of self.
        prepareAddedRow(view);
        if (self)
            if (platform::Window *w = window())
                w->makeFirstResponder(first);
    }
    return view;
}

void QVEditableItemsView::deleteNewlyAddedRow()
{
    if (newlyAddedRowIndex() != NotFound) {
        const int row = int(newlyAddedRowIndex());
        QVTableView::deleteNewlyAddedRow();
        removeObjectsFromIndexes({row});
    }
    QVTableView::deleteNewlyAddedRow();
}

// Does nothing unless exactly one row is selected. keyDown depends on this: focus that has not
// moved tells it that there was nothing to edit.
void QVEditableItemsView::edit(QObject *)
{
    if (numberOfSelectedRows() != 1)
        return;
    platform::Responder *first = firstFieldOfRow(viewAtColumn(0, *selectedRowIndexes().begin(), false));
    if (!first)
        return;
    if (platform::Window *w = window())
        w->makeFirstResponder(first);
}

void QVEditableItemsView::keyDown(const platform::Event &event)
{
    // Tab in the list edits the one selected line; otherwise (no line,
    // Shift-Tab, or a Tab handed up from a button of a line or the add row)
    // the keyboard goes on along the window's loop, so that Tab never stops
    // at the list.
    platform::Window *own = window();
    if (event.keyCode() == platform::Event::KeyTab && !(event.modifierFlags() & platform::Event::ShiftKeyMask)
        && own && own->firstResponder() == this) {
        QPointer<QVEditableItemsView> self(this);
        edit(this);
        // If the keyboard has left the list, or the list or its window is gone, the Tab is used up
        // here. If the list still has focus, the key falls through to the table's own handling.
        platform::Window *w = self ? window() : nullptr;
        if (!w || w->firstResponder() != this)
            return;
    }
    QVTableView::keyDown(event);
}

void QVEditableItemsView::rightMouseDown(const platform::Event &event)
{
    const int row = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    // A right click on an unselected row selects it first, so that the menu acts on the row under
    // the pointer; Command or Shift adds it to the selection. A click on a row already selected
    // leaves a multiple selection whole.
    if (row >= 0 && row < displayItems().size() && !isRowSelected(row)) {
        const bool extend =
            event.modifierFlags() & (platform::Event::CommandKeyMask | platform::Event::ShiftKeyMask);
        selectRowIndexes({row}, extend);
    }
    QVTableView::rightMouseDown(event);
}

bool QVEditableItemsView::isInVersionsBrowsing() const
{
    QVDocument *doc = document();
    return doc && doc->isInVersionsBrowsing();
}

bool QVEditableItemsView::validateMenuItem(platform::MenuItem *item)
{
    // No command applies without an item or while the document is browsing versions, whatever is
    // selected.
    if (!item || isInVersionsBrowsing())
        return false;
    return QVEditMenuCheck::validate(
        item->tag(), [this] { return numberOfSelectedRows() > 0; }, pasteType(),
        [this] { return !displayItems().isEmpty(); });
}

// ---- dragging and dropping ----------------------------------------------------------------------

bool QVEditableItemsView::tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                                        Pasteboard *pasteboard)
{
    if (QVItemListDocumentService::forView(this))
        return QVTableView::tableViewWriteRowsWithIndexes(table, rows, pasteboard);
    // Without the kit's document finder the list gives the data itself.
    if (rows.empty() || !pasteboard || newlyAddedRowIndex() != NotFound)
        return false;
    for (int row : rows)
        if (row >= displayItems().size())
            return false;
    QPointer<QVEditableItemsView> self(this);
    // The dragged rows become the selection because dragDataOfSelection reads it, as does
    // moveSelectedRows when the drop lands back in this list.
    selectRowIndexes(rows, false);
    if (!self)
        return false;
    const QByteArray data = dragDataOfSelection();
    if (data.isEmpty())
        return false;
    pasteboard->declareTypes({dragIdentifier()}, this);
    return pasteboard->setData(data, dragIdentifier());
}

bool QVEditableItemsView::tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                              platform::TableViewDropOperation operation)
{
    if (operation != platform::TableViewDropAbove)
        return true;
    const Pasteboard pasteboard(info.draggingData());
    // Both tests are needed for a reorder: the drag must come from this view and carry its row
    // type. Such a drop moves the selected rows without reading the data; other drops go to
    // acceptForeignDrop.
    if (isSameView(info) && pasteboard.hasType(dragIdentifier()))
        moveSelectedRows(row);
    else
        acceptForeignDrop(pasteboard, row);
    return true;
}

// Moves the selected rows to stand before the given row, or at the end when the row is outside the
// list. With A, B, C, D listed, A and C selected and a drop at row 3, the target is D; removing A
// and C leaves B, D, where D is at 1, so the result is B, A, C, D with rows 1 and 2 selected.
void QVEditableItemsView::moveSelectedRows(int row)
{
    QPointer<QVEditableItemsView> self(this);
    QVariantList moved;
    for (int r : selectedRowIndexes())
        if (r < displayItems().size())
            moved.append(displayItems().at(r));
    const bool hasTarget = row >= 0 && row < displayItems().size();
    // The target is remembered by value, since taking out the moved rows shifts the row numbers
    // after them.
    const QVariant target = hasTarget ? displayItems().at(row) : QVariant();
    QVariantList order = displayItems();
    for (const QVariant &m : std::as_const(moved))
        order.removeOne(m);
    qsizetype at = hasTarget ? order.indexOf(target) : order.size();
    if (at < 0)
        at = order.size();
    for (qsizetype k = 0; k < moved.size(); ++k)
        order.insert(at + k, moved.at(k));
    setDisplayItems(order);
    saveSortIndexes();
    // The header is switched to ascending sortIndex so that its sort agrees with the indexes just
    // saved; an older column sort would contradict the new order.
    if (QVItemListHeaderView *h = header())
        h->setSortByIdentifier(QStringLiteral("sortIndex"), true);
    reloadData();
    if (!self)
        return;
    std::set<int> rows;
    for (qsizetype k = 0; k < moved.size(); ++k)
        rows.insert(int(at + k));
    selectRowIndexes(rows, false);
    if (self && window())
        window()->makeFirstResponder(this);
}
