#include "screens/projects/QVInventoryView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListDocumentService.h"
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
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVInventoryTypeSelection.h"
#include "screens/projects/QVInventoryViewItem.h"

using R = QVItemListColumnRecord;
using platform::Pasteboard;

namespace {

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
    for (auto it = other.constBegin(); it != other.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

QVInventoryViewItem *editorOf(platform::View *rowView)
{
    auto *row = qobject_cast<QVTableRowView *>(rowView);
    return row ? qobject_cast<QVInventoryViewItem *>(row->item()) : nullptr;
}

} // namespace

QVInventoryView::QVInventoryView(const QRectF &frame) : QVTableView(frame) {}

QVInventoryView::~QVInventoryView() = default;

QVInventoryController *QVInventoryView::controller() const
{
    return m_controller.data();
}

void QVInventoryView::setController(QVInventoryController *controller)
{
    m_controller = controller;
}

QVDocument *QVInventoryView::document() const
{
    if (QVInventoryController *controller = m_controller.data())
        return controller->document();
    return QVGlobal::documentForView(this);
}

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
    QVTableView::awakeFromNib();
    if (QVTableRowAdd *add = lastItem())
        add->setText(platform::localized(QStringLiteral("Click to add new item")));
    setAdditionalWidth(50);
    setDragIdentifier(inventoryItemsDragType());
    setDrawMessageText1(platform::localized(QStringLiteral("Click here to create your first inventory item")));
    deleteActions()->addTarget(this, &QVInventoryView::deleteClicked);
    enterActions()->addTarget(this, &QVInventoryView::edit);
}

void QVInventoryView::viewDidMoveToWindow()
{
    QVTableView::viewDidMoveToWindow();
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

void QVInventoryView::updateColumnInformationForRows(const QList<QVTableRowView *> &rows)
{
    if (rows.isEmpty())
        return;
    QVInventoryViewItem *pattern = editorOf(rows.first());
    QVItemListHeaderView *h = header();
    if (!pattern || !h)
        return;
    const QVariantMap positions = h->columnPositions();
    const QString dragged = h->draggedIdentifier();
    QRectF minus = pattern->minusButton()->frame();
    minus.moveLeft(h->minWidth() + 5);

    struct Place {
        QString identifier;
        platform::View *(*field)(QVInventoryViewItem *);
        int widen;
    };
    static const Place places[] = {
        {QStringLiteral("sku"), [](QVInventoryViewItem *i) -> platform::View * { return i->sku(); }, 3},
        {QStringLiteral("description"), [](QVInventoryViewItem *i) -> platform::View * { return i->name(); }, 3},
        {QStringLiteral("type"), [](QVInventoryViewItem *i) -> platform::View * { return i->type(); }, 0},
        {QStringLiteral("tax"), [](QVInventoryViewItem *i) -> platform::View * { return i->tax(); }, 3},
        {QStringLiteral("discount"), [](QVInventoryViewItem *i) -> platform::View * { return i->discount(); }, 3},
        {QStringLiteral("price"), [](QVInventoryViewItem *i) -> platform::View * { return i->price(); }, 3},
        {QStringLiteral("priceWithDiscount"),
         [](QVInventoryViewItem *i) -> platform::View * { return i->priceWithDiscount(); }, -6},
        {QStringLiteral("discountInCash"),
         [](QVInventoryViewItem *i) -> platform::View * { return i->discountInCash(); }, -6},
    };
    QList<QRectF> frames;
    for (const Place &place : places) {
        const QRectF own = place.field(pattern)->frame();
        const QVariant position = positions.value(place.identifier);
        if (!position.isValid()) {
            frames.append(QRectF());
            continue;
        }
        const QRectF column = QVItemListHeaderView::rectFromString(position.toString());
        frames.append(QRectF(column.x() - place.widen, own.y(), column.width() + 2 * place.widen, own.height()));
    }
    for (QVTableRowView *rowView : rows) {
        QVInventoryViewItem *editor = editorOf(rowView);
        if (!editor)
            continue;
        for (int i = 0; i < int(std::size(places)); ++i) {
            platform::View *field = places[i].field(editor);
            field->setAlphaValue(places[i].identifier == dragged ? 0.5 : 1.0);
            if (frames.at(i).width() > 0) {
                field->setHidden(false);
                field->setFrame(frames.at(i));
            } else {
                field->setHidden(true);
            }
        }
        editor->minusButton()->setFrame(minus);
    }
}

// ---- content ---------------------------------------------------------------------------------

QString QVInventoryView::searchPhrase() const
{
    if (QVDocument *doc = document())
        if (QVStatusBarController *bar = doc->statusBarController())
            if (QVStatusBarSearchButton *search = bar->searchButton(); search && search->target() == this)
                return search->searchPhrase();
    return m_searchPhrase;
}

qint64 QVInventoryView::searchCategoryIndex() const
{
    if (QVDocument *doc = document())
        if (QVStatusBarController *bar = doc->statusBarController())
            if (QVStatusBarSearchButton *search = bar->searchButton(); search && search->target() == this)
                return search->selectedCategoryIndex();
    return m_searchCategory;
}

void QVInventoryView::setSearch(const QString &phrase, qint64 categoryIndex)
{
    m_searchPhrase = phrase;
    m_searchCategory = categoryIndex;
}

std::optional<QStringList> QVInventoryView::searchCategories() const
{
    return QStringList{platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("SKU")),
                       platform::localized(QStringLiteral("Description"))};
}

void QVInventoryView::doSearch(QVStatusBarSearchButton *)
{
    reload();
}

void QVInventoryView::reload()
{
    QPointer<QVInventoryView> self(this);
    deleteNewlyAddedRow();
    if (!self)
        return;
    setDrawMessage(items().isEmpty());
    update();
    if (QVItemListHeaderView *h = header())
        h->reload();
    QVariantList shown;
    const QString phrase = searchPhrase();
    if (phrase.isEmpty()) {
        shown = items();
    } else {
        const QString folded = QVItemsPopUp::foldedForSearch(phrase);
        const qint64 category = searchCategoryIndex();
        for (const QVariant &item : items()) {
            auto *inventory = dynamic_cast<QVInventory *>(platform::StoreValues::toObject(item));
            if (!inventory)
                continue;
            const bool sku = QVItemsPopUp::foldedForSearch(inventory->sku()).contains(folded);
            const bool name = QVItemsPopUp::foldedForSearch(inventory->name()).contains(folded);
            if (category == 1 ? sku : category == 2 ? name : (sku || name))
                shown.append(item);
        }
    }
    if (QVItemListHeaderView *h = header()) {
        const QList<platform::SortDescriptor> descriptors = h->sortDescriptors();
        if (!descriptors.isEmpty())
            platform::SortDescriptor::sortValues(shown, descriptors);
    }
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

void QVInventoryView::saveSortIndexes()
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (database)
        database->disableUndoRegistration();
    qint64 index = 0;
    for (const QVariant &item : displayItems()) {
        if (auto *inventory = dynamic_cast<QVInventory *>(platform::StoreValues::toObject(item)))
            inventory->setSortIndex(index);
        ++index;
    }
    if (database)
        database->enableUndoRegistration();
}

void QVInventoryView::removeRows(const std::set<int> &rows)
{
    // Where the kit finds no document for the list, the list deletes its
    // entries itself before the rows go.
    if (!QVItemListDocumentService::forView(this)) {
        QVDocument *doc = document();
        QVDatabase *database = doc ? doc->database() : nullptr;
        platform::ObjectList objects;
        for (int row : rows)
            if (row >= 0 && row < displayItems().size())
                if (platform::ManagedObject *object = platform::StoreValues::toObject(displayItems().at(row)))
                    objects.append(object);
        if (database && !objects.isEmpty())
            database->deleteObjects(objects);
    }
    removeObjectsFromIndexes(rows);
}

// ---- new rows ------------------------------------------------------------------------------

platform::View *QVInventoryView::addRow()
{
    if (newlyAddedRowIndex() != NotFound) {
        const int row = int(newlyAddedRowIndex());
        scrollRowToVisible(row);
        platform::View *view = viewAtColumn(0, row, true);
        if (QVInventoryViewItem *editor = editorOf(view)) {
            if (platform::Window *w = window())
                w->makeFirstResponder(editor->sku()->field());
            return view;
        }
        return nullptr;
    }
    QPointer<QVInventoryView> self(this);
    platform::View *view = QVTableView::addRow();
    if (!self)
        return nullptr;
    if (QVInventoryViewItem *editor = editorOf(view)) {
        editor->type()->selectQuantity();
        if (platform::Window *w = window())
            w->makeFirstResponder(editor->sku()->field());
    }
    return view;
}

void QVInventoryView::deleteNewlyAddedRow()
{
    if (newlyAddedRowIndex() != NotFound) {
        const int row = int(newlyAddedRowIndex());
        QVTableView::deleteNewlyAddedRow();
        removeObjectsFromIndexes({row});
    }
    QVTableView::deleteNewlyAddedRow();
}

// ---- keys, menus -----------------------------------------------------------------------------

QVInventoryViewItem *QVInventoryView::itemAtRow(int row) const
{
    return editorOf(const_cast<QVInventoryView *>(this)->viewAtColumn(0, row, false));
}

void QVInventoryView::edit(QObject *)
{
    if (numberOfSelectedRows() != 1)
        return;
    QVInventoryViewItem *editor = itemAtRow(*selectedRowIndexes().begin());
    if (!editor)
        return;
    if (platform::Window *w = window())
        w->makeFirstResponder(editor->sku()->field());
}

void QVInventoryView::deleteClicked(QObject *sender)
{
    if (QVInventoryController *controller = m_controller.data())
        controller->deleteInventories(sender);
}

void QVInventoryView::keyDown(const platform::Event &event)
{
    if (event.keyCode() == platform::Event::KeyTab) {
        edit(this);
        return;
    }
    QVTableView::keyDown(event);
}

void QVInventoryView::rightMouseDown(const platform::Event &event)
{
    const int row = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (row >= 0 && row < displayItems().size() && !isRowSelected(row)) {
        const bool extend =
            event.modifierFlags() & (platform::Event::CommandKeyMask | platform::Event::ShiftKeyMask);
        selectRowIndexes({row}, extend);
    }
    QVTableView::rightMouseDown(event);
}

platform::Menu *QVInventoryView::menuForEvent(const platform::Event &)
{
    QVInventoryController *controller = m_controller.data();
    return controller ? controller->rightClickMenu() : nullptr;
}

bool QVInventoryView::isInVersionsBrowsing() const
{
    QVDocument *doc = document();
    return doc && doc->isInVersionsBrowsing();
}

bool QVInventoryView::validateMenuItem(platform::MenuItem *item)
{
    if (!item || isInVersionsBrowsing())
        return false;
    switch (item->tag()) {
    case 13:
    case 14:
    case 17:
        return numberOfSelectedRows() > 0;
    case 15: {
        const Pasteboard general(QGuiApplication::clipboard()->mimeData());
        return general.hasType(QVInventoryController::copyType());
    }
    case 18:
        return !displayItems().isEmpty();
    default:
        return true;
    }
}

// ---- dragging and dropping ----------------------------------------------------------------

bool QVInventoryView::tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                                    Pasteboard *pasteboard)
{
    if (QVItemListDocumentService::forView(this))
        return QVTableView::tableViewWriteRowsWithIndexes(table, rows, pasteboard);
    // Without the kit's document finder the controller gives the data.
    if (rows.empty() || !pasteboard || newlyAddedRowIndex() != NotFound)
        return false;
    for (int row : rows)
        if (row >= displayItems().size())
            return false;
    QPointer<QVInventoryView> self(this);
    selectRowIndexes(rows, false);
    QVInventoryController *controller = m_controller.data();
    if (!self || !controller)
        return false;
    const QByteArray data = controller->dragPasteboardData();
    if (data.isEmpty())
        return false;
    pasteboard->declareTypes({dragIdentifier()}, this);
    return pasteboard->setData(data, dragIdentifier());
}

bool QVInventoryView::tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                          platform::TableViewDropOperation operation)
{
    if (operation != platform::TableViewDropAbove)
        return true;
    const Pasteboard pasteboard(info.draggingData());
    QPointer<QVInventoryView> self(this);
    if (isSameView(info) && pasteboard.hasType(dragIdentifier())) {
        const std::set<int> selected = selectedRowIndexes();
        QVariantList moved;
        for (int r : selected)
            if (r < displayItems().size())
                moved.append(displayItems().at(r));
        const QVariant anchor = row >= 0 && row < displayItems().size() ? displayItems().at(row) : QVariant();
        const bool hasAnchor = row >= 0 && row < displayItems().size();
        QVariantList order = displayItems();
        for (const QVariant &m : std::as_const(moved))
            order.removeOne(m);
        qsizetype at = hasAnchor ? order.indexOf(anchor) : order.size();
        if (at < 0)
            at = order.size();
        for (qsizetype k = 0; k < moved.size(); ++k)
            order.insert(at + k, moved.at(k));
        setDisplayItems(order);
        saveSortIndexes();
        if (QVItemListHeaderView *h = header())
            h->setSortByIdentifier(QStringLiteral("sortIndex"), true);
        reloadData();
        if (!self)
            return true;
        std::set<int> rows;
        for (qsizetype k = 0; k < moved.size(); ++k)
            rows.insert(int(at + k));
        selectRowIndexes(rows, false);
        if (self && window())
            window()->makeFirstResponder(this);
        return true;
    }
    QVInventoryController *controller = m_controller.data();
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!controller || !database)
        return true;
    struct Kind {
        QString type;
        const char *undo;
        bool fromCatalogue;
    };
    const Kind kinds[] = {
        {invoiceItemsDragType(), "Create Inventories From Invoice Items", false},
        {inventoryItemsDragType(), "Add Inventories", true},
        {projectItemsDragType(), "Create Inventories From Project Items", false},
    };
    for (const Kind &kind : kinds) {
        if (!pasteboard.hasType(kind.type))
            continue;
        const QByteArray data = pasteboard.data(kind.type);
        database->beginUndoGroupingWithName(platform::localized(QString::fromLatin1(kind.undo)));
        if (kind.fromCatalogue)
            controller->addInventoriesFromAnotherDocumentFromInventoriesData(data);
        else
            controller->addInventoriesFromItemsData(data);
        database->endUndoGrouping();
        break;
    }
    return true;
}
