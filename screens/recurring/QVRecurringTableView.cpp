/*
 * Shows recurring invoices as table rows and turns header menu choices, clicks, drags and drops
 * into calls on the screen's controller or on the drop importer. One static column table drives
 * the column set, sort keys, header menu, default layout and alignment. Rows are rebuilt in
 * reload(), which reads the current search, filters m_items, sorts the result and then restores
 * the column layout; searches and currency changes go through it too. Drops are judged by
 * tableViewValidateDrop, and tableViewAcceptDrop asks it again before changing the database inside
 * one undo group.
 */
#include "screens/recurring/QVRecurringTableView.h"

#include "app/QVDocument.h"
#include "app/QVExchangeRates.h"
#include "app/QVGlobal.h"
#include "kit/QVDragImage.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceTableViewCell.h"
#include "screens/invoices/QVInvoiceTableViewCornerView.h"
#include "screens/invoices/QVInvoiceTableViewHeaderView.h"
#include "screens/invoices/QVInvoiceTableViewImageCell.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRecurringSearch.h"
#include "screens/recurring/QVRepeatInterval.h"

#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using platform::Color;
using platform::Pasteboard;
using platform::SortDescriptor;
using platform::StyledText;
using platform::TableColumn;

namespace {

using Comparison = SortDescriptor::Comparison;

// The ten columns in their default order, with the header menu's item.
struct ColumnLayout {
    // Names the column in lookups, in textForColumn and in the hidden-by-default list, so a
    // changed identifier has to be changed in all of them.
    const char *identifier;
    const char *title;
    // Null means the column has no sort prototype, as for Icon.
    const char *sortKey;
    Comparison comparison;
    platform::TextAlignment alignment;
    // Links a header menu item to its column; 0 marks a column without a menu item.
    int tag;
    // Null keeps the column out of the header menu and out of the action registration.
    const char *action;
};

// The order of the entries is also the default order on screen and the order of the header menu. A
// new column needs its own nonzero tag to be toggled, and a branch in textForColumn to show text.
const ColumnLayout kColumns[] = {
    {"Icon", " ", nullptr, Comparison::Plain, platform::TextAlignment::Left, 0, nullptr},
    {"Status", "Status", "sortStatus", Comparison::Plain, platform::TextAlignment::Center, 1101, "showStatus:"},
    {"To", "To", "client.displayName", Comparison::CaseInsensitive, platform::TextAlignment::Center, 1102, "showTo:"},
    {"Order", "Order", "purchaseOrder", Comparison::CaseInsensitive, platform::TextAlignment::Center, 1103,
     "showOrder:"},
    {"Date", "Date", "date", Comparison::Plain, platform::TextAlignment::Center, 1104, "showDate:"},
    {"Due Date", "Due Date", "dueDate", Comparison::Plain, platform::TextAlignment::Center, 1105, "showDueDate:"},
    {"Frequency", "Frequency", "repeatInterval", Comparison::Plain, platform::TextAlignment::Center, 1106,
     "showFrequency:"},
    {"Total", "Total", "total", Comparison::Plain, platform::TextAlignment::Center, 1107, "showTotal:"},
    {"TotalInDefault", "Total (%@)", "totalInDefaultCurrency", Comparison::Plain, platform::TextAlignment::Center, 1108,
     "showTotalInDefault:"},
    {"Notes", "Notes", "notes", Comparison::Plain, platform::TextAlignment::Left, 1109, "showNotes:"},
};

const ColumnLayout *columnLayout(const QString &identifier)
{
    for (const ColumnLayout &layout : kColumns) {
        if (identifier == QLatin1String(layout.identifier))
            return &layout;
    }
    return nullptr;
}

// Tag 0 never matches, so a menu item that carries no column tag is not taken for the Icon column.
// For example, 1103 gives Order, while 0 and 13 give null.
const ColumnLayout *columnLayoutForTag(int tag)
{
    for (const ColumnLayout &layout : kColumns) {
        if (layout.tag == tag && layout.tag != 0)
            return &layout;
    }
    return nullptr;
}

// The columns as the shared table makes them.
QList<QVInvoiceScreenTableView::Column> screenColumns()
{
    QList<QVInvoiceScreenTableView::Column> columns;
    for (const ColumnLayout &layout : kColumns)
        columns.append({layout.identifier, layout.title, layout.sortKey, layout.comparison, layout.alignment});
    return columns;
}

// Used by the default layout only; a stored layout that can be applied decides for itself which
// columns are hidden.
const QStringList &hiddenByDefault()
{
    static const QStringList hidden{QStringLiteral("Order"), QStringLiteral("Notes")};
    return hidden;
}

QString dateText(const std::optional<platform::Date> &date)
{
    return date ? ZVConvert::stringFromDateDateStyle(date, ZVConvert::DateStyle::Short) : QString("");
}

// Goes from the invoice's context to its document and database, so it works without a view, as the
// static textForColumn needs. Any missing link gives null.
QVCurrency *defaultCurrencyOf(const QVRecurringInvoice *invoice)
{
    QVDocument *document = invoice ? QVGlobal::documentByContext(invoice->managedObjectContext()) : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    return database ? database->getDefaultCurrency() : nullptr;
}

} // namespace

QVRecurringTableView::QVRecurringTableView(const QRectF &frame)
    : QVInvoiceScreenTableView(frame, screenColumns(), QStringLiteral("RecurringTableIconCell"),
                               QStringLiteral("RecurringTableTextCell"))
{
    // Every column action leads to the same handler, which tells the columns apart by the sender's
    // tag. A sender that is not a menu item becomes null in the cast, and showColumnOfItem ignores
    // null.
    for (const ColumnLayout &layout : kColumns) {
        if (!layout.action)
            continue;
        registerAction(QByteArray(layout.action), [this](QObject *sender) {
            showColumnOfItem(qobject_cast<platform::MenuItem *>(sender));
        });
    }
}

QVRecurringTableView::~QVRecurringTableView() = default;

// Looked up on each call rather than stored; the result is null while the view has no document, so
// callers have to test it.
QVRecurringController *QVRecurringTableView::controller() const
{
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->recurringController() : nullptr;
}

QVInvoiceScreenController *QVRecurringTableView::screenController() const
{
    return controller();
}

// ---- Set-up ------------------------------------------------------------------------------

void QVRecurringTableView::buildHeaderMenu()
{
    m_headerMenu = std::make_unique<platform::Menu>();
    for (const ColumnLayout &layout : kColumns) {
        if (!layout.action)
            continue;
        QString title = platform::localized(QString::fromLatin1(layout.title));
        // The currency code is not filled in here: an unchanged title "Total (%@)" becomes "Total
        // ()" until updateTotalInDefaultColumn sets the real one, which it finds by the same tag.
        if (layout.tag == 1108)
            title.replace(QStringLiteral("%@"), QString());
        auto *item = new platform::MenuItem(title, QByteArray(layout.action));
        item->setTag(layout.tag);
        item->setTarget(this);
        m_headerMenu->addItem(item);
    }
}

void QVRecurringTableView::currenciesChanged()
{
    // A full reload is needed because the converted totals, the column title and a sort by the
    // converted total can all depend on the currencies.
    reload();
}

// Sets the same title on the column and on its menu item. With a default currency whose code is
// EUR, "Total (%@)" becomes "Total (EUR)"; with no default currency it becomes "Total ()". The
// table and the menu are tested separately, since either may not exist yet.
void QVRecurringTableView::updateTotalInDefaultColumn()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
    const QString title = platform::localized(QStringLiteral("Total (%@)"))
                              .replace(QStringLiteral("%@"), currency ? currency->code() : QString());
    if (m_table) {
        if (TableColumn *column = m_table->tableColumnWithIdentifier(QStringLiteral("TotalInDefault")))
            column->setTitle(title);
        if (platform::View *header = m_table->headerView())
            header->update();
    }
    if (m_headerMenu) {
        if (platform::MenuItem *item = m_headerMenu->itemWithTag(1108))
            item->setTitle(title);
    }
}

// ---- Reload ---------------------------------------------------------------------------------

std::optional<SortDescriptor> QVRecurringTableView::sortPrototypeForColumn(const QString &identifier)
{
    // Unknown identifiers and columns without a sort key give no descriptor; the others start out
    // ascending.
    const ColumnLayout *layout = columnLayout(identifier);
    if (!layout || !layout->sortKey)
        return std::nullopt;
    return SortDescriptor(QString::fromLatin1(layout->sortKey), true, layout->comparison);
}

void QVRecurringTableView::reload()
{
    m_tableViewItems.clear();
    updateTotalInDefaultColumn();
    QVDocument *document = QVGlobal::documentForView(this);
    QVPreferences *preferences = document ? document->preferences() : nullptr;

    // Filtering starts from the full m_items each time and leaves it alone, so clearing the search
    // brings back the hidden rows.
    const QList<QVRecurringInvoice *> found = QVRecurringSearch::currentSearchForView(this).filter(m_items);
    m_tableViewItems = QList<QVInvoice *>(found.begin(), found.end());
    // Sorting goes through a list of generic objects because sortObjects takes that type. The
    // sorted pointers are the same recurring invoices in a new order, which is why they can be
    // cast back and written over the old rows.
    if (!m_sortDescriptors.isEmpty() && m_tableViewItems.size() > 1) {
        platform::ObjectList objects(m_tableViewItems.begin(), m_tableViewItems.end());
        SortDescriptor::sortObjects(objects, m_sortDescriptors);
        for (qsizetype i = 0; i < objects.size(); ++i)
            m_tableViewItems[i] = static_cast<QVRecurringInvoice *>(objects[i]);
    }
    if (!m_table)
        return;
    // Reloading the table can run other code, so both this view and its table are tested again
    // before any member is used.
    QPointer<QVRecurringTableView> self(this);
    m_table->reloadData();
    if (!self || !m_table)
        return;
    // Selection goes by row, and after a new search or sort the same row number may stand for
    // another invoice.
    m_table->deselectAll();
    layOutBackground();

    // Raised before the code itself rearranges columns and lowered right after. Each raise needs
    // its matching reset, so do not add an early return between them.
    m_applyingLayout = true;
    const QByteArray stored = preferences ? preferences->recurringTableColumns() : QByteArray();
    // Without preferences the stored bytes are empty. Whenever the table reports that it could not
    // apply them, the default layout is used instead.
    if (!m_table->updateColumnsFromInformation(stored))
        applyDefaultColumnLayout();
    m_applyingLayout = false;
    // A stored layout may move Icon; it stays first.
    const int icon = m_table->columnWithIdentifier(QStringLiteral("Icon"));
    // A move is needed only when the column exists away from the first place. openRecurringInvoice
    // relies on this, because it takes a click in column 0 for a click on the icon.
    if (icon > 0) {
        m_applyingLayout = true;
        m_table->moveColumn(icon, 0);
        m_applyingLayout = false;
    }
    // Set after either layout, because applyDefaultColumnLayout gives Icon the general width of
    // 100 and a stored layout may bring its own.
    if (TableColumn *column = m_table->tableColumnWithIdentifier(QStringLiteral("Icon")))
        column->setWidth(21);
    m_table->columnsDidChange();
    updateSortIndicators();
}

void QVRecurringTableView::applyDefaultColumnLayout()
{
    if (!m_table)
        return;
    // Every column gets its visibility set, so columns the user had hidden come back unless they
    // are in the default hidden list.
    for (TableColumn *column : m_table->tableColumns()) {
        column->setHidden(hiddenByDefault().contains(column->identifier()));
        column->setWidth(column->identifier() == QLatin1String("To") ? 200 : 100);
    }
    // Places are filled from the left, so a move does not disturb the columns already set. With
    // Date, Icon, Status, first Icon goes from 1 to 0, giving Icon, Date, Status; then Status goes
    // from 2 to 1. The index is looked up again on each pass because earlier moves shift it.
    int place = 0;
    for (const ColumnLayout &layout : kColumns) {
        const int index = m_table->columnWithIdentifier(QString::fromLatin1(layout.identifier));
        if (index >= 0 && index != place)
            m_table->moveColumn(index, place);
        ++place;
    }
    m_table->columnsDidChange();
}

// ---- Columns ---------------------------------------------------------------------------------

void QVRecurringTableView::showColumnOfItem(platform::MenuItem *item)
{
    const ColumnLayout *layout = item ? columnLayoutForTag(item->tag()) : nullptr;
    if (!layout || !m_table)
        return;
    const QString identifier = QString::fromLatin1(layout->identifier);
    // The column counts as shown if either the check mark or the table says so, and the click then
    // hides it. Only when both say hidden is it shown, which also brings a differing mark and
    // column back into step.
    const bool shownNow = item->state() == platform::MenuItem::OnState || isColumnShown(identifier);
    if (TableColumn *column = m_table->tableColumnWithIdentifier(identifier))
        column->setHidden(shownNow);
    m_table->columnsDidChange();
    item->setState(shownNow ? platform::MenuItem::OffState : platform::MenuItem::OnState);
    // Has to come before saving, so that any column it brings back is part of the stored layout.
    enableAtleastOneColumn();
    saveColumnInformation();
}

void QVRecurringTableView::storeColumnInformation(QVPreferences *preferences, const QByteArray &information)
{
    preferences->setRecurringTableColumns(information);
}

void QVRecurringTableView::toggleColumnsOfMenuItem(platform::MenuItem *item)
{
    showColumnOfItem(item);
}

// ---- Cells ------------------------------------------------------------------------------------

QVRecurringInvoice *QVRecurringTableView::invoiceAtRow(int row) const
{
    // The cast relies on reload() filling the rows with recurring invoices only; code that puts
    // another kind of invoice there would break it.
    return static_cast<QVRecurringInvoice *>(QVInvoiceScreenTableView::invoiceAtRow(row));
}

QList<QVRecurringInvoice *> QVRecurringTableView::tableViewItems() const
{
    QList<QVRecurringInvoice *> rows;
    rows.reserve(m_tableViewItems.size());
    for (QVInvoice *invoice : m_tableViewItems)
        rows.append(static_cast<QVRecurringInvoice *>(invoice));
    return rows;
}

bool QVRecurringTableView::showsIconOfNewCell(platform::ViewTableView *table, int row) const
{
    // A cell made for a row that is already selected starts with its icon showing.
    return table->isRowSelected(row);
}

QString QVRecurringTableView::textForColumn(const QString &identifier, const QVRecurringInvoice *invoice)
{
    // An invoice without a context yields empty text before any of its properties are read.
    if (!invoice || !invoice->managedObjectContext())
        return QString("");
    if (identifier == QLatin1String("Status"))
        return statusText(invoice);
    if (identifier == QLatin1String("To")) {
        const QVClient *client = invoice->client();
        return client ? client->displayName() : QString("");
    }
    if (identifier == QLatin1String("Order"))
        return invoice->purchaseOrder();
    if (identifier == QLatin1String("Date"))
        return dateText(invoice->date());
    if (identifier == QLatin1String("Due Date"))
        return dateText(invoice->dueDate());
    // A missing interval is shown with the title for 0.
    if (identifier == QLatin1String("Frequency"))
        return QVRepeatInterval::title(invoice->repeatInterval().value_or(0));
    if (identifier == QLatin1String("Total")) {
        const QVCurrency *currency = invoice->currency();
        return ZVFormatting::currencyFormatter(invoice->total().value_or(platform::Decimal()),
                                               currency ? currency->code() : QString());
    }
    if (identifier == QLatin1String("TotalInDefault")) {
        QVCurrency *currency = defaultCurrencyOf(invoice);
        // Without a rate the total stays in its own currency.
        if (const std::optional<platform::Decimal> converted = invoice->convertedTotal(currency))
            return ZVFormatting::currencyFormatter(*converted, currency ? currency->code() : QString());
        // One column can therefore mix currencies: with EUR as default, a total of 100 USD reads
        // in EUR when a rate exists and as 100 USD when none does.
        const QVCurrency *own = invoice->currency();
        return ZVFormatting::currencyFormatter(invoice->total().value_or(platform::Decimal()),
                                               own ? own->code() : QString());
    }
    if (identifier == QLatin1String("Notes"))
        return invoice->notes();
    // Reached by Icon, which has no text, and by unknown identifiers.
    return QString("");
}

StyledText QVRecurringTableView::objectValueForTableColumn(const QString &identifier, int row) const
{
    const ColumnLayout *layout = columnLayout(identifier);
    const QString text = layout ? textForColumn(identifier, invoiceAtRow(row)) : QString("");
    TableColumn *column = m_table ? m_table->tableColumnWithIdentifier(identifier) : nullptr;
    // The text gets 10 less than the column's width, so a column of 100 leaves 90. Without a table
    // or column the width passed is 0.
    return cellText(identifier, text, column ? column->width() - 10 : 0,
                    layout ? layout->alignment : platform::TextAlignment::Left);
}

// ---- Selection and opening -------------------------------------------------------------------

QList<QVRecurringInvoice *> QVRecurringTableView::selectedInvoices() const
{
    QList<QVRecurringInvoice *> invoices;
    for (QVInvoice *invoice : QVInvoiceScreenTableView::selectedInvoices())
        invoices.append(static_cast<QVRecurringInvoice *>(invoice));
    return invoices;
}

void QVRecurringTableView::setSelectedInvoices(const QList<QVRecurringInvoice *> &invoices)
{
    QVInvoiceScreenTableView::setSelectedInvoices(QList<QVInvoice *>(invoices.begin(), invoices.end()));
}

void QVRecurringTableView::openAtRow(int row, bool collapse)
{
    QVRecurringInvoice *invoice = invoiceAtRow(row);
    // Held weakly because collapsing the info view may lead to the controller's destruction; it is
    // tested again before the switch.
    QPointer<QVRecurringController> screen = controller();
    if (!invoice || !screen)
        return;
    if (collapse)
        screen->collapseInfoTopView();
    if (screen)
        screen->switchToInvoiceInfoView(invoice);
}

void QVRecurringTableView::openRow(int row)
{
    // Opening by row collapses the info view's top part first, while opening by the icon passes
    // false and leaves it as it is.
    openAtRow(row, true);
}

void QVRecurringTableView::openClickedIcon()
{
    openRecurringInvoice(table());
}

void QVRecurringTableView::openRecurringInvoice(QObject *)
{
    if (!m_table)
        return;
    // The flag is used up here: when it is set, this call clears it and opens nothing, so one
    // click is swallowed and the next one works again.
    if (m_openedByDoubleClick) {
        m_openedByDoubleClick = false;
        return;
    }
    // Clicks in other columns do nothing here; column 0 is Icon because reload() puts it there.
    if (m_table->clickedColumn() == 0)
        openAtRow(m_table->clickedRow(), false);
}

// ---- Edit commands and menus -------------------------------------------------------------------

bool QVRecurringTableView::validateMenuItem(platform::MenuItem *item)
{
    QVDocument *document = QVGlobal::documentForView(this);
    // While versions are being browsed every item is disabled, the column items included.
    if (!item || (document && document->isInVersionsBrowsing()))
        return false;
    const int tag = item->tag();
    // Validation also refreshes the check mark from the table, so the mark is right after a layout
    // change made without the menu. Column items stay enabled even without a table.
    if (const ColumnLayout *layout = columnLayoutForTag(tag)) {
        item->setState(isColumnShown(QString::fromLatin1(layout->identifier)) ? platform::MenuItem::OnState
                                                                             : platform::MenuItem::OffState);
        return true;
    }
    switch (tag) {
    // These commands need at least one selected recurring invoice.
    case 13:
    case 14:
    case 17:
        return !selectedInvoices().isEmpty();
    case 15:
        return Pasteboard(QGuiApplication::clipboard()->mimeData()).hasType(QVRecurringController::recurringCopyType());
    // Looks at all items rather than the shown rows, so the command stays enabled when a search
    // hides every row.
    case 18:
        return !m_items.isEmpty();
    default:
        break;
    }
    return true;
}

std::optional<QStringList> QVRecurringTableView::searchCategories() const
{
    return QVRecurringSearch::searchCategories();
}

void QVRecurringTableView::doSearch(QVStatusBarSearchButton *)
{
    // The button is not needed, because reload() reads the phrase and category from the view's
    // document.
    reload();
}

// ---- Dragging rows out ---------------------------------------------------------------------

bool QVRecurringTableView::tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                                         Pasteboard *pasteboard)
{
    QVRecurringController *screen = controller();
    if (!table || !pasteboard || !screen)
        return false;
    QPointer<QVRecurringTableView> self(this);
    QPointer<QVRecurringController> guard(screen);
    // The dragged rows are selected first because dragPasteboardData() is not told which rows to
    // write.
    table->selectRowIndexes(rows, false);
    // Changing the selection can run other code, so the view and the controller are tested again
    // before the pasteboard is touched.
    if (!self || !guard)
        return false;
    pasteboard->declareTypes({QVInvoiceDropImporter::recurringDragType()}, this);
    pasteboard->setData(guard->dragPasteboardData(), QVInvoiceDropImporter::recurringDragType());
    return true;
}

// ---- Drops ------------------------------------------------------------------------------------

QStringList QVRecurringTableView::dragTypesToAccept() const
{
    return acceptedDragTypes();
}

QStringList QVRecurringTableView::acceptedDragTypes()
{
    // Has to hold the same types as firstDropType; a new type also needs a rule in
    // tableViewValidateDrop and a branch in tableViewAcceptDrop.
    return {QVInvoiceDropImporter::inventoryItemsDragType(), QVInvoiceDropImporter::invoiceItemsDragType(),
            QVInvoiceDropImporter::projectItemsDragType(),   QVInvoiceDropImporter::clientDragType(),
            QVInvoiceDropImporter::invoiceDragType(),        QVInvoiceDropImporter::recurringDragType()};
}

QString QVRecurringTableView::firstDropType(const platform::DraggingInfo &info) const
{
    const QMimeData *data = info.draggingData();
    if (!data)
        return QString();
    // Judged in this order: a row's own drops first, then the new recurring invoices.
    const QStringList order{QVInvoiceDropImporter::inventoryItemsDragType(),
                            QVInvoiceDropImporter::invoiceItemsDragType(),
                            QVInvoiceDropImporter::projectItemsDragType(), QVInvoiceDropImporter::clientDragType(),
                            QVInvoiceDropImporter::recurringDragType(), QVInvoiceDropImporter::invoiceDragType()};
    // The first match decides when the data offers several types: data holding both recurring
    // invoices and invoices is treated as recurring invoices.
    for (const QString &type : order) {
        if (data->hasFormat(Pasteboard::mimeTypeForType(type)))
            return type;
    }
    return QString();
}

unsigned QVRecurringTableView::tableViewValidateDrop(platform::ViewTableView *table, const platform::DraggingInfo &info,
                                                     int row, platform::TableViewDropOperation operation)
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (document && document->isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    const QString type = firstDropType(info);
    const bool on = operation == platform::TableViewDropOn;
    const QVRecurringInvoice *invoice = invoiceAtRow(row);
    // True only for a drop on an existing row whose invoice is not archived; a missing archived
    // value counts as not archived.
    const bool open = on && invoice && !invoice->archived().value_or(false);
    if (type == QVInvoiceDropImporter::inventoryItemsDragType() || type == QVInvoiceDropImporter::invoiceItemsDragType()
        || type == QVInvoiceDropImporter::projectItemsDragType())
        return open ? Pasteboard::DragOperationCopy : Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::clientDragType())
        return open ? Pasteboard::DragOperationMove : Pasteboard::DragOperationNone;
    // Recurring invoices go between rows only, and rows dragged from this same table are refused,
    // so dragging inside the table neither copies nor reorders them.
    if (type == QVInvoiceDropImporter::recurringDragType())
        return !on && info.draggingSource() != table && info.draggingSource() != this ? Pasteboard::DragOperationCopy
                                                                                      : Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::invoiceDragType())
        return on ? Pasteboard::DragOperationNone : Pasteboard::DragOperationCopy;
    return Pasteboard::DragOperationNone;
}

bool QVRecurringTableView::tableViewAcceptDrop(platform::ViewTableView *table, const platform::DraggingInfo &info,
                                               int row, platform::TableViewDropOperation operation)
{
    // Asking again guards the code below: the branches that write to the row's invoice are reached
    // only if that invoice exists and is not archived.
    if (tableViewValidateDrop(table, info, row, operation) == Pasteboard::DragOperationNone)
        return false;
    // The document and the controller are held weakly because the calls that carry out the drop
    // may destroy them.
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVRecurringController> screen = document ? document->recurringController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    if (!screen || !database)
        return false;
    const QString type = firstDropType(info);
    QVRecurringInvoice *invoice = invoiceAtRow(row);
    const QByteArray data = Pasteboard(info.draggingData()).data(type);
    // Data that cannot be read changes nothing and leaves no undo entry.
    if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;

    QString group;
    if (type == QVInvoiceDropImporter::inventoryItemsDragType())
        group = QStringLiteral("Add Inventories To Recurring Invoice");
    else if (type == QVInvoiceDropImporter::clientDragType())
        group = QStringLiteral("Assign Client to Recurring Invoice");
    else if (type == QVInvoiceDropImporter::recurringDragType())
        group = QStringLiteral("Add Recurring Invoices");
    else if (type == QVInvoiceDropImporter::invoiceDragType())
        group = QStringLiteral("Create Recurring Invoices From Invoices");
    else
        group = QStringLiteral("Add Items To Recurring Invoice");

    bool changed = false;
    QList<QVRecurringInvoice *> made;
    QVInvoiceDropImporter importer(database);
    // Opened only after every early refusal, so each path from here on has to reach the closing
    // call below.
    database->beginUndoGroupingWithName(platform::localized(group));
    if (type == QVInvoiceDropImporter::inventoryItemsDragType())
        changed = !importer.addInventoryItemsToInvoice(invoice, data).isEmpty();
    else if (type == QVInvoiceDropImporter::clientDragType())
        changed = importer.assignClientToInvoice(invoice, data);
    else if (type == QVInvoiceDropImporter::recurringDragType())
        changed = !screen->addRecurringInvoicesFromRecurringInvoicesData(data).isEmpty();
    else if (type == QVInvoiceDropImporter::invoiceDragType())
        changed = !(made = screen->createRecurringInvoiceFromInvoiceData(data)).isEmpty();
    else
        changed = !importer.addItemToInvoice(invoice, data).isEmpty();
    // The database is a plain pointer obtained from the document, so it is touched again only if
    // the document still exists.
    if (document)
        database->endUndoGrouping();
    // Drops of recurring invoices skip the reload and selection below; their work is done in the
    // controller's method.
    if (type == QVInvoiceDropImporter::recurringDragType())
        return changed;
    // Comes before the selection because this table's reload() deselects all rows. The reload may
    // also end the controller, hence the second test.
    if (screen)
        screen->reload();
    if (screen && type == QVInvoiceDropImporter::invoiceDragType())
        screen->selectInvoices(made);
    return changed;
}
