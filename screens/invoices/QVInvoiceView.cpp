/*
 * Runs the table of an invoice's lines, where row numbers below the size of displayItems() are
 * lines and three further rows follow them. setInvoice() hands the invoice to the surrounding
 * views, and reload() reads its lines, filters them by the stored search, sorts them and redraws,
 * so a new invoice or phrase shows its lines only after a reload. Moves and drops go the other
 * way: they change what is displayed, and saveSortIndexes() then writes that order back to the
 * lines. Deleting and dropping go through the database of the document that document() finds.
 * Several calls may end with the list destroyed, which is why methods hold a QPointer to it and
 * test that before touching members again.
 */
#include "screens/invoices/QVInvoiceView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarSearchButton.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextField.h"
#include "kit/QVEditCommands.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVMinusButton.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVActionList.h"
#include "kit/ZVImage.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceInfoContainerView.h"
#include "screens/invoices/QVInvoiceInfoNotesView.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

using platform::DraggingInfo;
using platform::Pasteboard;
using platform::StoreValues;
using platform::View;
using R = QVItemListColumnRecord;

namespace {

// The constructor gives these strings to the two views as object names, and
// tableViewViewForTableColumn() asks for the rows by the same strings, so both uses must stay
// equal.
const QString kTotalIdentifier = QStringLiteral("QVInvoiceInfoTotalView");
const QString kNotesIdentifier = QStringLiteral("QVInvoiceInfoNotesView");

// Gives null for an invalid value as well as for an object that is not a QVItem, so callers have
// to test the result.
QVItem *itemOf(const QVariant &value)
{
    return value.isValid() ? dynamic_cast<QVItem *>(StoreValues::toObject(value)) : nullptr;
}

// Builds one column record whose sort starts ascending. The sort key is passed apart from the
// identifier because the two can differ: "quantity" sorts by "totalQuantity", "description" by
// "name" and "updated" by "updateDate".
QVariantMap column(const QString &identifier, const QString &name, bool hidden, int width, int minWidth,
                   int alignment, const QString &sortKey)
{
    QVariantMap record;
    record.insert(R::Identifier, identifier);
    record.insert(R::Name, name);
    record.insert(R::Hidden, hidden);
    record.insert(R::Width, width);
    record.insert(R::MinWidth, minWidth);
    record.insert(R::Alignment, alignment);
    record.insert(R::SortDescriptor, R::valueWithSortDescriptor(platform::SortDescriptor(sortKey, true)));
    return record;
}

} // namespace

QVInvoiceView::QVInvoiceView(const QRectF &frame) : QVTableView(frame)
{
    // The controller is looked up each time it is needed rather than stored, because it depends on
    // the document, which can change with the invoice. The late call also reaches a subclass's
    // screenController(), which a call from the constructor would not.
    QVEditCommands::forward(this, [this]() { return screenController(); });
    m_totalView = new QVInvoiceInfoTotalView(QRectF());
    m_totalView->setObjectName(kTotalIdentifier);
    m_notesView = new QVInvoiceInfoNotesView(QRectF(0, 0, 600, 21));
    m_notesView->setObjectName(kNotesIdentifier);
    m_notesView->setAutoresizingMask(MinXMargin | WidthSizable | MaxXMargin | MaxYMargin);
    // The handlers are kept by the row views, so they capture a guarded pointer: one called after
    // the list is gone does nothing instead of reaching a dead object.
    QPointer<QVInvoiceView> self(this);
    m_totalView->setDeselectHandler([self] {
        if (self)
            self->deselectAll();
    });
    m_notesView->setDeselectHandler([self] {
        if (self)
            self->deselectAll();
    });
    // The notes row takes its height from the notes view, so the table has to be told when that
    // height changes.
    m_notesView->setHeightChangedHandler([self] {
        if (self)
            self->noteNumberOfRowsChanged();
    });
}

// A row view that sits in a superview is not deleted here, and one already destroyed has turned
// its QPointer null and is skipped, so neither is deleted twice.
QVInvoiceView::~QVInvoiceView()
{
    // The two rows live as long as the list, whether or not a row shows them.
    for (View *row : {static_cast<View *>(m_totalView.data()), static_cast<View *>(m_notesView.data())})
        if (row && !row->superview())
            delete row;
}

QVInvoiceInfoTotalView *QVInvoiceView::totalView() const
{
    return m_totalView.data();
}

QVInvoiceInfoNotesView *QVInvoiceView::notesView() const
{
    return m_notesView.data();
}

QVItemListHeaderView *QVInvoiceView::header() const
{
    return m_header.data();
}

void QVInvoiceView::setHeader(QVItemListHeaderView *header)
{
    m_header = header;
    // The totals view gets the same header as the list, so a header must be replaced through this
    // setter and not by assigning the member.
    if (m_totalView)
        m_totalView->setHeader(header);
}

QVInvoiceInfoTopView *QVInvoiceView::topView() const
{
    return m_topView.data();
}

void QVInvoiceView::setTopView(QVInvoiceInfoTopView *view)
{
    m_topView = view;
}

QVInvoiceInfoContainerView *QVInvoiceView::infoContainer() const
{
    return m_infoContainer.data();
}

void QVInvoiceView::setInfoContainer(QVInvoiceInfoContainerView *view)
{
    m_infoContainer = view;
}

QVDocument *QVInvoiceView::document() const
{
    // The invoice's own context is tried first. The lookup by view serves when there is no
    // invoice, when the invoice has no context, or when no document is found for that context.
    if (m_invoice && m_invoice->managedObjectContext())
        if (QVDocument *doc = QVGlobal::documentByContext(m_invoice->managedObjectContext()))
            return doc;
    return QVGlobal::documentForView(this);
}

void QVInvoiceView::awakeFromNib()
{
    QVTableView::awakeFromNib();
    if (QVTableRowAdd *add = lastItem())
        add->setText(platform::localized(QStringLiteral("Click to add new item")));
    setAdditionalWidth(50);
    // tableViewAcceptDrop() looks for this identifier on the pasteboard to tell a drag of the
    // list's own rows from other data.
    setDragIdentifier(QStringLiteral("QVPasteboardInvoiceItemsDragType"));
    deleteActions()->addTarget(this, &QVInvoiceView::deleteSelected);
    enterActions()->addTarget(this, &QVInvoiceView::edit);
}

// --- the columns ----------------------------------------------------------------------------

QVariantList QVInvoiceView::defaultColumns()
{
    QVariantMap first = column(QStringLiteral("invoiceSortIndex"), QStringLiteral(" "), false, 33, 33, 0,
                               QStringLiteral("invoiceSortIndex"));
    // Width, minimum and maximum are all 33, which leaves this column a single possible width.
    first.insert(R::MaxWidth, 33);
    first.insert(R::Fixed, true);
    first.insert(R::AlwaysVisible, true);
    QVariantMap tax = column(QStringLiteral("tax"), platform::localized(QStringLiteral("TAX")), false, 76, 60, 1,
                             QStringLiteral("tax"));
    tax.insert(R::Fixed, true);
    tax.insert(R::RightInset, 25);
    QVariantMap total = column(QStringLiteral("total"), platform::localized(QStringLiteral("Total (excl. tax)")),
                               false, 110, 60, 1, QStringLiteral("total"));
    total.insert(R::Fixed, true);
    total.insert(R::AlwaysVisible, true);
    // Five of the twelve columns start hidden: added, updated, discount, discountInCash and
    // priceWithDiscount. The identifiers are also the keys that fieldRectForColumn() and
    // updateNotesViewFrame() compare with, so renaming one here means changing it there.
    return {first,
            column(QStringLiteral("added"), platform::localized(QStringLiteral("Added")), true, 110, 60, 2,
                   QStringLiteral("added")),
            column(QStringLiteral("updated"), platform::localized(QStringLiteral("Updated")), true, 110, 60, 2,
                   QStringLiteral("updateDate")),
            column(QStringLiteral("sku"), platform::localized(QStringLiteral("SKU")), false, 110, 60, 0,
                   QStringLiteral("sku")),
            column(QStringLiteral("quantity"), platform::localized(QStringLiteral("Units/Hours")), false, 126, 120, 1,
                   QStringLiteral("totalQuantity")),
            column(QStringLiteral("description"), platform::localized(QStringLiteral("Description")), false, 110, 60,
                   0, QStringLiteral("name")),
            column(QStringLiteral("discount"), platform::localized(QStringLiteral("Discount")), true, 60, 50, 1,
                   QStringLiteral("discount")),
            column(QStringLiteral("discountInCash"), platform::localized(QStringLiteral("Discount In Cash")), true, 87,
                   40, 1, QStringLiteral("discountInCash")),
            column(QStringLiteral("price"), platform::localized(QStringLiteral("Rate")), false, 87, 60, 1,
                   QStringLiteral("price")),
            column(QStringLiteral("priceWithDiscount"), platform::localized(QStringLiteral("Rate with Discount")), true,
                   87, 60, 1, QStringLiteral("priceWithDiscount")),
            tax,
            total};
}

QVariantList QVInvoiceView::headerPreferences() const
{
    // Asking for the preferences also sets the key on the header, so this getter has a side effect
    // when a header is attached.
    if (m_header)
        m_header->setPreferencesKey(QStringLiteral("invoicesTableSettings"));
    return defaultColumns();
}

QVTableRowView::ViewClass QVInvoiceView::itemViewClass() const
{
    return [](const QRectF &frame) -> View * { return new QVInvoiceViewItem(frame); };
}

// Only x and width come from the column. For a column at x 100 with width 110, an ordinary field
// gets x 97 and width 116, sticking out 3 on each side; "total" gets x 97 and width 107, ending at
// 204; "discountInCash" gets x 106 and width 98, inset by 6 on each side.
QRectF QVInvoiceView::fieldRectForColumn(const QString &identifier, const QRectF &c, const QRectF &field)
{
    if (identifier == QLatin1String("discountInCash"))
        return QRectF(c.x() + 6, field.y(), c.width() - 12, field.height());
    if (identifier == QLatin1String("total"))
        return QRectF(c.x() - 3, field.y(), c.width() - 3, field.height());
    return QRectF(c.x() - 3, field.y(), c.width() + 6, field.height());
}

void QVInvoiceView::updateColumnInformationForRows(const QList<QVTableRowView *> &rows)
{
    // Done before the early returns, so the notes follow the columns even when there are no rows
    // to lay out.
    updateNotesViewFrame();
    if (rows.isEmpty() || !m_header)
        return;
    // The first row serves as the pattern: its field frames supply y and height for all rows
    // passed in. If it holds no QVInvoiceViewItem, no row is laid out, whatever the later ones
    // hold.
    auto *first = rows.first() ? qobject_cast<QVInvoiceViewItem *>(rows.first()->item()) : nullptr;
    if (!first)
        return;
    QRectF minus = first->minusButton()->frame();
    minus.moveLeft(m_header->minWidth() + 5);
    const QVariantMap positions = m_header->columnPositions();
    const QString dragged = m_header->draggedIdentifier();
    // Identifiers and fields are matched by index, here and in the loop over the rows, so
    // columnIdentifiers() and columnFields() must keep the same order and length.
    const QStringList identifiers = QVInvoiceViewItem::columnIdentifiers();
    const QList<View *> firstFields = first->columnFields();
    QList<QRectF> rects;
    QList<double> alphas;
    for (int i = 0; i < identifiers.size(); ++i) {
        const QString &identifier = identifiers.at(i);
        if (positions.contains(identifier)) {
            const QRectF c = QVItemListHeaderView::rectFromString(positions.value(identifier).toString());
            rects.append(fieldRectForColumn(identifier, c, firstFields.at(i)->frame()));
        } else {
            // A column the header gives no position gets an empty rectangle. Its width of 0 is
            // what hides the field in the loop below, and the entry keeps the indexes in step.
            rects.append(QRectF());
        }
        // The fields of the column being dragged in the header are drawn half transparent, and go
        // back to 1.0 on the next call after the drag has ended.
        alphas.append(!dragged.isEmpty() && dragged == identifier ? 0.5 : 1.0);
    }
    for (QVTableRowView *rowView : rows) {
        auto *row = rowView ? qobject_cast<QVInvoiceViewItem *>(rowView->item()) : nullptr;
        if (!row)
            continue;
        const QList<View *> fields = row->columnFields();
        for (int i = 0; i < fields.size(); ++i) {
            View *field = fields.at(i);
            field->setAlphaValue(alphas.at(i));
            if (rects.at(i).width() > 0) {
                field->setHidden(false);
                field->setFrame(rects.at(i));
            } else {
                field->setHidden(true);
            }
        }
        row->minusButton()->setFrame(minus);
    }
}

// Stretches the notes text to the right edge of the columns. The largest right edge counts, so the
// order of the columns does not matter. With the last column ending at 610 and the text starting
// at x 10, the width is 610 - 12 = 598 and the text ends at 608, 2 short of the edge.
void QVInvoiceView::updateNotesViewFrame()
{
    if (!m_header || !m_notesView)
        return;
    const QVariantMap positions = m_header->columnPositions();
    double right = 0;
    for (const char *identifier : {"added", "updated", "sku", "description", "quantity", "tax", "price", "total"}) {
        const QString key = QString::fromLatin1(identifier);
        if (!positions.contains(key))
            continue;
        const QRectF r = QVItemListHeaderView::rectFromString(positions.value(key).toString());
        right = std::max(right, r.x() + r.width());
    }
    QVTextArea *area = m_notesView->notesField();
    const QRectF f = area->frame();
    area->setFrame(QRectF(f.x(), f.y(), right - (f.x() + 2), f.height()));
    m_notesView->setNeedsDisplay(true);
}

void QVInvoiceView::updateAdditionalFrames()
{
    if (m_totalView) {
        m_totalView->reload();
        m_totalView->sizeToFit();
    }
    if (m_notesView)
        m_notesView->frameChanged(nullptr);
}

void QVInvoiceView::reloadAdditionalViews()
{
    updateTotal();
}

// --- the invoice ---------------------------------------------------------------------------

void QVInvoiceView::setInvoice(QVInvoice *invoice)
{
    // Only the pointer is kept and passed on. The rows still show the former lines until reload()
    // runs.
    m_invoice = invoice;
    if (m_topView)
        m_topView->setItem(invoice);
    if (m_totalView)
        m_totalView->setItem(invoice);
    if (m_notesView)
        m_notesView->setItem(invoice);
}

void QVInvoiceView::setSearch(const QString &phrase, int category)
{
    // Only stores the search; the rows change with the next reload(), which doSearch() calls
    // itself and attachSearch() leaves to its caller.
    m_searchPhrase = phrase;
    m_searchCategory = category;
}

std::optional<QStringList> QVInvoiceView::searchCategories() const
{
    // The position in this list is the category number that matchesSearch() tests: 0 for all, 1
    // for SKU, 2 for description. Reordering the names means changing the tests there.
    return QStringList{platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("SKU")),
                       platform::localized(QStringLiteral("Description"))};
}

void QVInvoiceView::doSearch(QVStatusBarSearchButton *sender)
{
    if (sender)
        setSearch(sender->searchPhrase(), int(sender->selectedCategoryIndex()));
    reload();
}

void QVInvoiceView::attachSearch(QVStatusBarSearchButton *search, bool keepCategory)
{
    if (!search)
        return;
    // Read before setTarget() and put back after it, so the ticked category survives the change of
    // target. -1 means there is nothing to put back, either because it was not asked for or
    // because no category was ticked.
    const qint64 category = keepCategory ? search->selectedCategoryIndex() : -1;
    search->setTarget(this);
    if (category >= 0)
        search->setCategoryIndex(category);
    setSearch(search->searchPhrase(), int(search->selectedCategoryIndex()));
}

bool QVInvoiceView::matchesSearch(const QVItem *item) const
{
    if (m_searchPhrase.isEmpty())
        return true;
    // The phrase and the texts go through the same folding, so they are compared on equal terms.
    const QString phrase = QVItemsPopUp::foldedForSearch(m_searchPhrase);
    const bool sku = QVItemsPopUp::foldedForSearch(item->sku()).contains(phrase);
    const bool name = QVItemsPopUp::foldedForSearch(item->name()).contains(phrase);
    if (m_searchCategory == 2)
        return name;
    if (m_searchCategory == 1)
        return sku;
    // Category 0 lands here, and so does -1 for no chosen category: a match in either text is
    // enough.
    return sku || name;
}

void QVInvoiceView::reload()
{
    QPointer<QVInvoiceView> self(this);
    // The pending new row is dropped before anything is read, so that its index does not outlive
    // the rows it counted in.
    deleteNewlyAddedRow();
    if (!self)
        return;
    if (m_infoContainer)
        m_infoContainer->setInvoice(m_invoice);
    if (m_topView)
        m_topView->setItem(m_invoice);
    QVariantList items;
    // An invoice without a context counts as having no lines, and its items are not read at all.
    if (m_invoice && m_invoice->managedObjectContext()) {
        for (QVItem *item : m_invoice->items())
            items.append(StoreValues::fromObject(item));
    }
    setItems(items);
    // Judged by the lines of the invoice and not by the filtered ones, so a search that hides
    // every line does not bring up the message for an empty list.
    setDrawMessage(items.isEmpty());
    setNeedsDisplay(true);
    // The header is reloaded before its sort descriptors are read further down, so the sort uses
    // its current state.
    if (m_header)
        m_header->reload();
    QVariantList shown;
    for (const QVariant &value : std::as_const(items)) {
        if (QVItem *item = itemOf(value); item && matchesSearch(item))
            shown.append(value);
    }
    // Without a sorted column the lines show in their manual order.
    QList<platform::SortDescriptor> descriptors;
    if (m_header)
        descriptors = m_header->sortDescriptors();
    if (descriptors.isEmpty())
        descriptors.append(platform::SortDescriptor(QStringLiteral("invoiceSortIndex"), true));
    platform::SortDescriptor::sortValues(shown, descriptors);
    // Has to come before reloadData(), because the row count and the meaning of each row number
    // are taken from these items.
    setDisplayItems(shown);
    reloadData();
    if (!self)
        return;
    updateItemsFrames();
    if (!self)
        return;
    if (m_totalView) {
        m_totalView->reload();
        m_totalView->sizeToFit();
    }
    if (m_notesView) {
        m_notesView->reload();
        m_notesView->frameChanged(nullptr);
    }
    updateTotal();
}

void QVInvoiceView::cacheReload()
{
    if (m_totalView)
        m_totalView->reload();
}

// --- rows ------------------------------------------------------------------------------------

int QVInvoiceView::numberOfRowsInTableView(platform::ViewTableView *)
{
    // The lines, then the add row, the totals and the notes. With 4 lines there are 7 rows: 0 to 3
    // are lines, 4 is the add row, 5 the totals and 6 the notes.
    return int(displayItems().size()) + 3;
}

double QVInvoiceView::tableViewHeightOfRow(platform::ViewTableView *, int row)
{
    const int n = int(displayItems().size());
    // Both special rows are fitted to their content before they are measured, so the answer is
    // current. If the view is gone, the row falls back to RowHeight.
    if (row == n + 1 && m_totalView) {
        m_totalView->sizeToFit();
        return m_totalView->frame().height();
    }
    if (row == n + 2 && m_notesView) {
        m_notesView->sizeToFit();
        return m_notesView->frame().height();
    }
    return RowHeight;
}

bool QVInvoiceView::tableViewShouldSelectRow(platform::ViewTableView *, int row)
{
    // The add, totals and notes rows cannot be selected, which keeps selected row numbers usable
    // as indexes into displayItems().
    return row >= 0 && row < displayItems().size();
}

View *QVInvoiceView::tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                 int row)
{
    const int n = int(displayItems().size());
    QPointer<QVInvoiceView> self(this);
    View *answer = nullptr;
    if (row == n + 1) {
        makeViewWithIdentifier(kTotalIdentifier);
        // The row shows the list's own totals view, whatever the call above returns; the notes row
        // does the same with its view.
        answer = m_totalView.data();
    } else if (row == n + 2) {
        makeViewWithIdentifier(kNotesIdentifier);
        answer = m_notesView.data();
    } else {
        answer = QVTableView::tableViewViewForTableColumn(table, column, row);
    }
    if (!self)
        return nullptr;
    if (m_totalView) {
        m_totalView->reload();
        m_totalView->sizeToFit();
    }
    updateNotesViewFrame();
    return answer;
}

QVInvoiceViewItem *QVInvoiceView::itemViewAtRow(int row) const
{
    if (row < 0 || row >= displayItems().size())
        return nullptr;
    // The cast is needed because the lookup may make the row's view when there is none yet, which
    // a const method could not ask for otherwise.
    auto *rowView = qobject_cast<QVTableRowView *>(const_cast<QVInvoiceView *>(this)->viewAtColumn(0, row, true));
    return rowView ? qobject_cast<QVInvoiceViewItem *>(rowView->item()) : nullptr;
}

// --- adding and removing -------------------------------------------------------------------------

View *QVInvoiceView::addRow()
{
    QPointer<QVInvoiceView> self(this);
    // At most one new row is pending at a time. The first call adds it; while it exists, further
    // calls only scroll to it and put the keyboard in its SKU field.
    if (newlyAddedRowIndex() == NotFound) {
        View *view = QVTableView::addRow();
        if (!self)
            return nullptr;
        auto *rowView = qobject_cast<QVTableRowView *>(view);
        if (auto *item = rowView ? qobject_cast<QVInvoiceViewItem *>(rowView->item()) : nullptr) {
            // The quantity is selected first and the SKU field takes the keyboard afterwards, so
            // typing starts in the SKU.
            item->quantity()->selectQuantity();
            if (platform::Window *w = window())
                if (ZVTextField *sku = item->sku()->field())
                    w->makeFirstResponder(sku);
        }
        return view;
    }
    const int row = int(newlyAddedRowIndex());
    scrollRowToVisible(row);
    auto *rowView = qobject_cast<QVTableRowView *>(viewAtColumn(0, row, true));
    if (!self || !rowView)
        return nullptr;
    if (auto *item = qobject_cast<QVInvoiceViewItem *>(rowView->item()))
        if (platform::Window *w = window())
            if (ZVTextField *sku = item->sku()->field())
                w->makeFirstResponder(sku);
    return rowView;
}

void QVInvoiceView::deleteNewlyAddedRow()
{
    if (newlyAddedRowIndex() != NotFound && newlyAddedRowIndex() < displayItems().size()) {
        const int row = int(newlyAddedRowIndex());
        // Cleared before the removal, so that if removing the row leads back here, for instance
        // through reload(), the same row is not removed a second time.
        setNewlyAddedRowIndex(NotFound);
        removeObjectsFromIndexes({row});
    }
    QVTableView::deleteNewlyAddedRow();
}

void QVInvoiceView::removeItemsAtIndexes(const std::set<int> &indexes)
{
    // The objects are collected before the pending row is dropped, because that shifts the row
    // numbers after it: with a pending row at 2, the line at row 3 moves to row 2. A pending row
    // without an item adds nothing to the list of objects.
    platform::ObjectList objects;
    for (int row : indexes) {
        if (row < 0 || row >= displayItems().size())
            continue;
        if (QVItem *item = itemOf(displayItems().at(row)))
            objects.append(item);
    }
    QPointer<QVInvoiceView> self(this);
    deleteNewlyAddedRow();
    if (!self)
        return;
    QVDocument *doc = document();
    if (doc && doc->database() && !objects.isEmpty()) {
        doc->database()->deleteObjects(objects);
        if (m_invoice)
            m_invoice->updateCachedValues();
    }
    if (self)
        reload();
}

void QVInvoiceView::deleteSelected(QObject *)
{
    removeItemsAtIndexes(selectedRowIndexes());
}

void QVInvoiceView::selectAll()
{
    std::set<int> rows;
    for (int row = 0; row < displayItems().size(); ++row)
        rows.insert(row);
    selectRowIndexes(rows, false);
}

void QVInvoiceView::selectedToInventory(QObject *)
{
    for (const QVariant &value : selectedItems())
        if (QVItem *item = itemOf(value))
            item->copyAsInventory();
}

void QVInvoiceView::edit(QObject *)
{
    // Editing needs exactly one selected row, and the check also makes sure that there is a first
    // index to read below.
    if (numberOfSelectedRows() != 1)
        return;
    QVInvoiceViewItem *item = itemViewAtRow(*selectedRowIndexes().begin());
    if (!item)
        return;
    if (platform::Window *w = window())
        if (ZVTextField *sku = item->sku()->field())
            w->makeFirstResponder(sku);
}

// --- order ---------------------------------------------------------------------------------------

QList<QVItem *> QVInvoiceView::renumberedOrder(const QList<QVItem *> &all, const QList<QVItem *> &shown)
{
    // Example: the manual order is A, B, C, D and a search shows D, B. The shown lines own slots 1
    // and 3 and fill them in display order, giving A, D, C, B, while the hidden A and C stay put.
    // A line must not appear twice in `all`, or there would be more slots than lines to fill them.
    QList<QVItem *> order = all;
    // Lines without an index count as 0. The stable sort keeps lines with equal numbers in the
    // order they came in, so renumbering does not shuffle them.
    std::stable_sort(order.begin(), order.end(), [](const QVItem *a, const QVItem *b) {
        return a->invoiceSortIndex().value_or(0) < b->invoiceSortIndex().value_or(0);
    });
    QList<QVItem *> placed;
    for (QVItem *item : shown)
        if (item && order.contains(item) && !placed.contains(item))
            placed.append(item);
    int next = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (placed.contains(order.at(i)))
            order[i] = placed.at(next++);
    }
    return order;
}

void QVInvoiceView::saveSortIndexes()
{
    QList<QVItem *> shown;
    for (const QVariant &value : displayItems())
        if (QVItem *item = itemOf(value))
            shown.append(item);
    QList<QVItem *> all = m_invoice && m_invoice->managedObjectContext() ? m_invoice->items() : shown;
    // Shown lines that the invoice does not list yet are added at the end, since renumberedOrder()
    // ignores a shown line it cannot find in the full list.
    for (QVItem *item : std::as_const(shown))
        if (!all.contains(item))
            all.append(item);
    const QList<QVItem *> order = renumberedOrder(all, shown);
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    // Must be paired with the enabling call at the end, so nothing between the two may return
    // early.
    if (database)
        database->disableUndoRegistration();
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order.at(i)->invoiceSortIndex().value_or(-1) != i)
            order.at(i)->setInvoiceSortIndex(qint64(i));
    if (database)
        database->enableUndoRegistration();
}

void QVInvoiceView::updateTotal()
{
    platform::AnimationContext::Scope still(0);
    for (int pass = 0; pass < 2; ++pass) {
        if (m_totalView) {
            // The totals view is refitted before the table is told about the change, because the
            // height of its row is read from it.
            m_totalView->reload();
            m_totalView->sizeToFit();
        }
        noteNumberOfRowsChanged();
    }
}

// --- drops -----------------------------------------------------------------------------------------

void QVInvoiceView::moveRows(const std::set<int> &rows, int row)
{
    QVariantList display = displayItems();
    QVariantList moved;
    // The set runs in ascending order, so the moved lines keep their order among themselves,
    // however the selection was made.
    for (int r : rows)
        if (r >= 0 && r < display.size() && display.at(r).isValid())
            moved.append(display.at(r));
    if (moved.isEmpty())
        return;
    // The target is remembered by value because taking the moved lines out shifts the indexes.
    // Moving rows 0 and 1 of A, B, C, D, E to row 3 targets D; after the removal D stands at 1,
    // the result is C, A, B, D, E and rows 1 and 2 get selected.
    const QVariant target = row >= 0 && row < display.size() ? display.at(row) : QVariant();
    for (const QVariant &value : std::as_const(moved))
        display.removeAll(value);
    qsizetype insertion = target.isValid() ? display.indexOf(target) : display.size();
    if (insertion < 0)
        insertion = display.size();
    for (qsizetype k = 0; k < moved.size(); ++k)
        display.insert(insertion + k, moved.at(k));
    setDisplayItems(display);
    saveSortIndexes();
    // With the header set to the manual order, the next reload() sorts by the numbers just saved
    // and shows the same order. Left on another column, it would undo what the user sees of the
    // move.
    if (m_header)
        m_header->setSortByIdentifier(QStringLiteral("invoiceSortIndex"), true);
    QPointer<QVInvoiceView> self(this);
    reloadData();
    if (!self)
        return;
    std::set<int> selection;
    for (qsizetype k = 0; k < moved.size(); ++k)
        selection.insert(int(insertion + k));
    selectRowIndexes(selection, false);
    if (self)
        if (platform::Window *w = window())
            w->makeFirstResponder(this);
}

bool QVInvoiceView::addDroppedData(const QByteArray &data, const QString &type, int row)
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    // Data that makes nothing leaves no empty step in the undo history.
    if (!database || !m_invoice || !QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;
    QVInvoiceDropImporter importer(database);
    // Making the lines, numbering them and updating the invoice's cached values share one group,
    // so a single undo takes them all back.
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Add Items to Invoice")));
    // Catalogue entries have an import of their own; the other two accepted types, invoice lines
    // and project lines, share one.
    const QList<QVItem *> made = type == QVInvoiceDropImporter::inventoryItemsDragType()
                                     ? importer.addInventoryItemsToInvoice(m_invoice, data)
                                     : importer.addItemToInvoice(m_invoice, data);
    // All the new lines first get the same number, the drop row. That is provisional:
    // saveSortIndexes() below gives each line a number of its own.
    for (QVItem *item : made)
        item->setInvoiceSortIndex(qint64(row));
    if (!made.isEmpty())
        m_invoice->updateCachedValues();
    database->endUndoGrouping();
    if (made.isEmpty())
        return false;
    QPointer<QVInvoiceView> self(this);
    reload();
    if (!self)
        return true;
    QVariantList selection;
    for (QVItem *item : made)
        selection.append(StoreValues::fromObject(item));
    setSelectedItems(selection);
    // Runs after reload() because it works from the displayed order, and outside the undo group
    // because it writes without undo registration.
    saveSortIndexes();
    return true;
}

bool QVInvoiceView::tableViewAcceptDrop(platform::ViewTableView *, const DraggingInfo &info, int row,
                                        platform::TableViewDropOperation operation)
{
    if (operation != platform::TableViewDropAbove)
        return false;
    const Pasteboard pasteboard(info.draggingData());
    if (isSameView(info) && pasteboard.hasType(dragIdentifier())) {
        // The rows to move come from the selection; the pasteboard only shows that rows of this
        // list are being dragged.
        moveRows(selectedRowIndexes(), row);
        return true;
    }
    // Any other drag from this list is refused, so dragging within it does not make new lines out
    // of its own.
    if (isSameView(info))
        return false;
    // The first type found in this order wins when the pasteboard holds several, and only that
    // type's data is read.
    for (const QString &type : {QVInvoiceDropImporter::invoiceItemsDragType(),
                                QVInvoiceDropImporter::inventoryItemsDragType(),
                                QVInvoiceDropImporter::projectItemsDragType()}) {
        if (pasteboard.hasType(type))
            return addDroppedData(pasteboard.data(type), type, row);
    }
    return false;
}

// --- keys and menus ----------------------------------------------------------------------------------

void QVInvoiceView::keyDown(const platform::Event &event)
{
    switch (event.keyCode()) {
    // Escape and Space are used up here even when no handler is set; they do not reach the table's
    // own key handling.
    case 53:
        if (m_back)
            m_back();
        return;
    case 49:
        if (m_info)
            m_info();
        return;
    case 48: {
        // Tab in the list edits the one selected line; otherwise (no line,
        // Shift-Tab, or a Tab handed up from a button of a line or the add
        // row) the keyboard goes on along the window's loop, so that Tab
        // never stops at the list.
        platform::Window *w = window();
        if (!(event.modifierFlags() & platform::Event::ShiftKeyMask) && w && w->firstResponder() == this) {
            QPointer<QVInvoiceView> self(this);
            edit(this);
            // If edit() moved the keyboard into a field, or the list is gone, the Tab is spent.
            // Without exactly one selected line the focus is still here, and the Tab passes on to
            // the table.
            if (!self || !w || w->firstResponder() != this)
                return;
        }
        QVTableView::keyDown(event);
        return;
    }
    default:
        QVTableView::keyDown(event);
    }
}

void QVInvoiceView::rightMouseDown(const platform::Event &event)
{
    const int row = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    // A right click on an unselected line selects it first, so the menu acts on the line under the
    // pointer. A click on a selected line leaves the whole selection as it is, and with either of
    // the two modifier flags the line joins it.
    if (row >= 0 && row < displayItems().size() && !isRowSelected(row)) {
        const unsigned flags = event.modifierFlags();
        const bool extend = (flags & (1u << 20)) || (flags & (1u << 17));
        selectRowIndexes({row}, extend);
    }
    QVTableView::rightMouseDown(event);
}

platform::Responder *QVInvoiceView::screenController() const
{
    QVDocument *doc = document();
    return doc ? doc->invoicesController() : nullptr;
}

bool QVInvoiceView::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    // The numbers are the tags of the menu items. 13, 14 and 17 need at least one selected row; 18
    // needs a displayed line, so a search that hides every line disables it. Items with a tag not
    // listed stay enabled.
    switch (item->tag()) {
    case 13:
    case 14:
    case 17:
        return numberOfSelectedRows() > 0;
    case 15: {
        // The clipboard, which the screen's copy fills.
        const Pasteboard pasteboard(QGuiApplication::clipboard()->mimeData());
        return pasteboard.hasType(QStringLiteral("InvoiceItemCopy"));
    }
    case 18:
        return !displayItems().isEmpty();
    default:
        return true;
    }
}
