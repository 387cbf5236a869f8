/*
 * Adapts the editable list base to catalogue entries: it supplies the columns, the row editor, the
 * field places, the search texts and the sort index writer that the base asks for. Rows flow from
 * items() through search and header sort into the display items in reload(), and editing a row is
 * left to its QVInventoryViewItem, found through editorOf(). Deletes, menus, drag data and dropped
 * entries go to the screen controller. The list does not own that controller and holds it weakly,
 * so the methods here test it before use and do nothing or return an empty result without it.
 */
#include "screens/projects/QVInventoryView.h"

#include <cmath>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarController.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/QVEditCommands.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVMinusButton.h"
#include "kit/QVTitleView.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVInventoryTypeSelection.h"
#include "screens/projects/QVInventoryViewItem.h"

using R = QVItemListColumnRecord;
using platform::Pasteboard;

namespace {

// Builds one record in the form the header reads. The sort key is separate from the identifier
// because some columns sort by another property: "description" sorts by "name", and "type" by
// "isMaterial".
QVariantMap column(const QString &identifier, const QString &name, bool hidden, double width, double minWidth,
                   int alignment, const QString &sortKey, const QVariantMap &other = {})
{
    QVariantMap record{{R::Identifier, identifier},
                       {R::Name, name},
                       {R::Hidden, hidden},
                       {R::Width, width},
                       {R::MinWidth, minWidth},
                       {R::Alignment, alignment},
                       {R::SortDescriptor, R::valueWithSortDescriptor(platform::SortDescriptor(sortKey, true))}};
    // The extras go in last, so a key given in other replaces the standard value of the same key.
    for (auto it = other.constBegin(); it != other.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Gives null when the view is null, is no table row view, or holds another kind of item. The row
// hooks below rely on this and test the result.
QVInventoryViewItem *editorOf(platform::View *rowView)
{
    auto *row = qobject_cast<QVTableRowView *>(rowView);
    return row ? qobject_cast<QVInventoryViewItem *>(row->item()) : nullptr;
}

} // namespace

QVInventoryView::QVInventoryView(const QRectF &frame) : QVEditableItemsView(frame)
{
    // The lambda reads m_controller when it is called, so a controller set after construction is
    // found and one that has been destroyed gives null.
    QVEditCommands::forward(this, [this]() -> platform::Responder * { return m_controller.data(); });
}

QVInventoryView::~QVInventoryView() = default;

QVInventoryController *QVInventoryView::controller() const
{
    return m_controller.data();
}

void QVInventoryView::setController(QVInventoryController *controller)
{
    m_controller = controller;
}

// Falls back on the document found for the view, so the list has one even before a controller is
// set.
QVDocument *QVInventoryView::document() const
{
    if (QVInventoryController *controller = m_controller.data())
        return controller->document();
    return QVGlobal::documentForView(this);
}

// The identifiers are keys shared with fieldPlaces() and must stay equal to the ones there; only
// "sortIndex" has no place, since the row has no field for it. Discount, discount in cash and rate
// with discount start hidden. The sort index column has 40 as width, minimum and maximum, so it
// cannot change size.
QVariantList QVInventoryView::defaultColumnRecords()
{
    auto l = [](const char *text) { return platform::localized(QString::fromLatin1(text)); };
    return {
        column(QStringLiteral("sortIndex"), QStringLiteral(" "), false, 40, 40, 0, QStringLiteral("sortIndex"),
               {{R::MaxWidth, 40.0}, {R::Fixed, true}, {R::AlwaysVisible, true}}),
        column(QStringLiteral("sku"), l("SKU"), false, 110, 60, 0, QStringLiteral("sku")),
        column(QStringLiteral("description"), l("Description"), false, 160, 60, 0, QStringLiteral("name")),
        column(QStringLiteral("type"), l("Type"), false, 126, 100, 0, QStringLiteral("isMaterial")),
        column(QStringLiteral("tax"), l("TAX"), false, 76, 60, 1, QStringLiteral("taxValue"), {{R::RightInset, 25.0}}),
        column(QStringLiteral("discount"), l("Discount"), true, 60, 50, 1, QStringLiteral("discount")),
        column(QStringLiteral("discountInCash"), l("Discount In Cash"), true, 87, 40, 1,
               QStringLiteral("discountInCash")),
        column(QStringLiteral("price"), l("Rate"), false, 87, 60, 1, QStringLiteral("price")),
        column(QStringLiteral("priceWithDiscount"), l("Rate with Discount"), true, 87, 60, 1,
               QStringLiteral("priceWithDiscount")),
    };
}

void QVInventoryView::awakeFromNib()
{
    QVEditableItemsView::awakeFromNib();
    // The same type is looked for in acceptForeignDrop(), which is how entries dragged out of
    // another document's list are recognised there.
    setDragIdentifier(inventoryItemsDragType());
    setDrawMessageText1(platform::localized(QStringLiteral("Click here to create your first inventory item")));
    deleteActions()->addTarget(this, &QVInventoryView::deleteClicked);
}

void QVInventoryView::viewDidMoveToWindow()
{
    QVEditableItemsView::viewDidMoveToWindow();
    // The view also gets this call when it leaves its window. There is no document to look up
    // then, and the set-up and the reload are skipped.
    QVDocument *doc = window() ? QVGlobal::documentForView(this) : nullptr;
    if (!doc)
        return;
    if (QVInventoryController *controller = m_controller.data())
        if (QVTitleView *title = controller->title(); title && title->label())
            title->label()->setText(platform::localized(QStringLiteral("Inventory")));
    if (QVStatusBarController *bar = doc->statusBarController())
        if (QVStatusBarButton *add = bar->addButton())
            setArrowRightInset(double(float(std::round(add->frame().width() / 2))));
    reload();
}

QVItemListHeaderView *QVInventoryView::header() const
{
    QVInventoryController *controller = m_controller.data();
    return controller ? controller->header() : nullptr;
}

// Besides returning the defaults, this gives the header the key its settings are kept under.
// Changing the key would cut users off from the column settings they have saved.
QVariantList QVInventoryView::headerPreferences() const
{
    if (QVItemListHeaderView *h = header())
        h->setPreferencesKey(QStringLiteral("inventoryTableSettings"));
    return defaultColumnRecords();
}

QVTableRowView::ViewClass QVInventoryView::itemViewClass() const
{
    return [](const QRectF &frame) -> platform::View * { return new QVInventoryViewItem(frame); };
}

// The places run in the same order as the views in rowFields(), from sku to discountInCash. A
// field added to one list belongs at the same position in the other.
QList<QVEditableItemsView::FieldPlace> QVInventoryView::fieldPlaces() const
{
    return {
        {QStringLiteral("sku"), -3, 6},
        {QStringLiteral("description"), -3, 6},
        {QStringLiteral("type"), 0, 0},
        {QStringLiteral("tax"), -3, 6},
        {QStringLiteral("discount"), -3, 6},
        {QStringLiteral("price"), -3, 6},
        {QStringLiteral("priceWithDiscount"), 6, -12},
        {QStringLiteral("discountInCash"), 6, -12},
    };
}

// A row without an editor gives an empty list, not a list of nulls.
QList<platform::View *> QVInventoryView::rowFields(platform::View *rowView) const
{
    QVInventoryViewItem *editor = editorOf(rowView);
    if (!editor)
        return {};
    return {editor->sku(), editor->name(), editor->type(), editor->tax(), editor->discount(), editor->price(),
            editor->priceWithDiscount(), editor->discountInCash()};
}

QVMinusButton *QVInventoryView::rowMinusButton(platform::View *rowView) const
{
    QVInventoryViewItem *editor = editorOf(rowView);
    return editor ? editor->minusButton() : nullptr;
}

// ---- content ---------------------------------------------------------------------------------

void QVInventoryView::reload()
{
    // Turns null if the view is destroyed during one of the calls below. It is tested after the
    // steps that may lead to that, before any member is used again.
    QPointer<QVInventoryView> self(this);
    deleteNewlyAddedRow();
    if (!self)
        return;
    // Depends on the unfiltered items, so a search that finds nothing does not bring up the
    // invitation to create a first entry.
    setDrawMessage(items().isEmpty());
    update();
    if (QVItemListHeaderView *h = header())
        h->reload();
    // The filter and the sort work on a local list, leaving items() in its own order. The result
    // is set as the display items before the frames are computed and the rows reloaded, since both
    // follow from it.
    QVariantList shown = searched(items());
    sortByHeader(shown);
    setDisplayItems(shown);
    updateItemsFrames();
    if (!self)
        return;
    reloadData();
    if (self)
        update();
}

void QVInventoryView::reloadFromController()
{
    if (QVInventoryController *controller = m_controller.data())
        controller->reload();
    else
        reload();
}

// Returns false and leaves both strings untouched when the value holds no inventory entry.
bool QVInventoryView::searchTexts(const QVariant &value, QString *sku, QString *name) const
{
    auto *inventory = dynamic_cast<QVInventory *>(platform::StoreValues::toObject(value));
    if (!inventory)
        return false;
    *sku = inventory->sku();
    *name = inventory->name();
    return true;
}

void QVInventoryView::setSortIndexOf(platform::ManagedObject *object, qint64 index) const
{
    if (auto *inventory = dynamic_cast<QVInventory *>(object))
        inventory->setSortIndex(index);
}

// ---- new rows ------------------------------------------------------------------------------

platform::Responder *QVInventoryView::firstFieldOfRow(platform::View *rowView) const
{
    QVInventoryViewItem *editor = editorOf(rowView);
    return editor ? editor->sku()->field() : nullptr;
}

// Selecting this way tells no one, so the blank row does not count as edited. An entry made from
// it is saved as a material unless the user picks hours.
void QVInventoryView::prepareAddedRow(platform::View *rowView)
{
    if (QVInventoryViewItem *editor = editorOf(rowView))
        editor->type()->selectQuantity();
}

// ---- rows, menus -----------------------------------------------------------------------------

QVInventoryViewItem *QVInventoryView::itemAtRow(int row) const
{
    // Passing false asks for an existing view only, so a row that has no view gives null.
    return editorOf(const_cast<QVInventoryView *>(this)->viewAtColumn(0, row, false));
}

void QVInventoryView::deleteClicked(QObject *sender)
{
    if (QVInventoryController *controller = m_controller.data())
        controller->deleteInventories(sender);
}

platform::Menu *QVInventoryView::menuForEvent(const platform::Event &)
{
    QVInventoryController *controller = m_controller.data();
    return controller ? controller->rightClickMenu() : nullptr;
}

QString QVInventoryView::pasteType() const
{
    return QVInventoryController::copyType();
}

// ---- dragging and dropping ----------------------------------------------------------------

QByteArray QVInventoryView::dragDataOfSelection()
{
    // Without the kit's document finder the controller gives the data.
    QVInventoryController *controller = m_controller.data();
    return controller ? controller->dragPasteboardData() : QByteArray();
}

// The row index is ignored: the controller gets the data alone, without the place of the drop.
void QVInventoryView::acceptForeignDrop(const Pasteboard &pasteboard, int)
{
    QVInventoryController *controller = m_controller.data();
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!controller || !database)
        return;
    struct Kind {
        QString type;
        const char *undo;
        // Chooses the controller method that reads the data: true for whole catalogue entries,
        // false for invoice or project items that entries are made from.
        bool fromCatalogue;
    };
    // The order is a priority, because the loop stops at the first type present. A pasteboard with
    // both invoice items and catalogue entries is taken as invoice items.
    const Kind kinds[] = {
        {invoiceItemsDragType(), "Create Inventories From Invoice Items", false},
        {inventoryItemsDragType(), "Add Inventories", true},
        {projectItemsDragType(), "Create Inventories From Project Items", false},
    };
    for (const Kind &kind : kinds) {
        if (!pasteboard.hasType(kind.type))
            continue;
        const QByteArray data = pasteboard.data(kind.type);
        // The group makes the whole drop a single undo step, however many entries it creates.
        // Nothing may return between here and endUndoGrouping(), or the group would stay open.
        database->beginUndoGroupingWithName(platform::localized(QString::fromLatin1(kind.undo)));
        if (kind.fromCatalogue)
            controller->addInventoriesFromAnotherDocumentFromInventoriesData(data);
        else
            controller->addInventoriesFromItemsData(data);
        database->endUndoGrouping();
        break;
    }
}
