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
    const char *identifier;
    const char *title;
    const char *sortKey;
    Comparison comparison;
    platform::TextAlignment alignment;
    int tag;
    const char *action;
};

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

const ColumnLayout *columnLayoutForTag(int tag)
{
    for (const ColumnLayout &layout : kColumns) {
        if (layout.tag == tag && layout.tag != 0)
            return &layout;
    }
    return nullptr;
}

const QStringList &hiddenByDefault()
{
    static const QStringList hidden{QStringLiteral("Order"), QStringLiteral("Notes")};
    return hidden;
}

const QString kIconCell = QStringLiteral("RecurringTableIconCell");
const QString kTextCell = QStringLiteral("RecurringTableTextCell");

QString dateText(const std::optional<platform::Date> &date)
{
    return date ? ZVConvert::stringFromDateDateStyle(date, ZVConvert::DateStyle::Short) : QString("");
}

QVCurrency *defaultCurrencyOf(const QVRecurringInvoice *invoice)
{
    QVDocument *document = invoice ? QVGlobal::documentByContext(invoice->managedObjectContext()) : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    return database ? database->getDefaultCurrency() : nullptr;
}

Color lightBlue()
{
    return Color::deviceRGB(0.9294117647058824, 0.9529411764705882, 0.996078431372549, 1);
}

} // namespace

// The rows' alternating white and light-blue backgrounds and the highlight
// of the selected rows, under the cells: the cells draw only their text.
class QVRecurringTableView::RowBackground : public platform::View {
public:
    explicit RowBackground(ZVTableView *table) : View(table->bounds()), m_table(table)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirty) override
    {
        platform::GraphicsContext *context = platform::GraphicsContext::current();
        ZVTableView *table = m_table.data();
        if (!context || !table)
            return;
        const int first = std::max(0, int(dirty.top() / RowHeight));
        const int last = int(dirty.bottom() / RowHeight);
        for (int row = first; row <= last; ++row) {
            const QRectF r(0, row * RowHeight, bounds().width(), RowHeight);
            Color color = row % 2 ? lightBlue() : Color::white();
            if (row < table->numberOfRows() && table->isRowSelected(row))
                color = table->selectionHighlightColor();
            context->fillRect(r.intersected(dirty), color, platform::CompositingOperation::Copy);
        }
    }
    View *hitTest(const QPointF &) override { return nullptr; }

private:
    QPointer<ZVTableView> m_table;
};

void QVRecurringTableView::layOutBackground()
{
    if (!m_background || !m_table)
        return;
    const QRectF b = m_table->bounds();
    m_background->setFrame(QRectF(0, 0, b.width(), std::max(b.height(), m_table->numberOfRows() * RowHeight)));
    if (m_table->subviews().value(0) != m_background.data()) {
        m_background->removeFromSuperview();
        const QList<platform::View *> subviews = m_table->subviews();
        if (subviews.isEmpty())
            m_table->addSubview(m_background);
        else
            m_table->addSubview(m_background, Ordering::Below, subviews.first());
    }
}

QVRecurringTableView::QVRecurringTableView(const QRectF &frame) : View(frame)
{
    for (const ColumnLayout &layout : kColumns) {
        if (!layout.action)
            continue;
        registerAction(QByteArray(layout.action), [this](QObject *sender) {
            showColumnOfItem(qobject_cast<platform::MenuItem *>(sender));
        });
    }
}

QVRecurringTableView::~QVRecurringTableView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QVRecurringController *QVRecurringTableView::controller() const
{
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->recurringController() : nullptr;
}

// ---- Set-up ------------------------------------------------------------------------------

void QVRecurringTableView::awakeFromNib()
{
    if (m_awake)
        return;
    m_awake = true;

    m_scrollView = new HXScrollView(bounds());
    m_scrollView->setAutoresizingMask(WidthSizable | HeightSizable);
    m_scrollView->setHasHorizontalScroller(true);
    addSubview(m_scrollView);
    m_scrollView->awakeFromNib();

    m_table = new ZVTableView(QRectF(0, 0, bounds().width(), bounds().height()));
    m_table->setRowHeight(RowHeight);
    m_table->setIntercellSpacing(QSizeF(0, 0));
    m_table->setAllowsMultipleSelection(true);
    m_table->setAllowsEmptySelection(true);
    m_table->setBackgroundColor(Color::white());
    m_table->setPostsFrameChangedNotifications(true);
    m_scrollView->setDocumentView(m_table);

    m_background = new RowBackground(m_table);
    m_table->addSubview(m_background);
    connect(m_table.data(), &View::frameDidChange, this, [this](View *) { layOutBackground(); });
    layOutBackground();

    m_table->removeAllTableColumns();
    m_table->setTrackMouse(true);
    buildColumns();

    auto *header = new QVInvoiceTableViewHeaderView(QRectF(0, 0, 20, HeaderHeight));
    header->setTableView(m_table);
    m_table->setHeaderView(header);
    m_table->setCornerView(new QVInvoiceTableViewCornerView(QRectF(0, 0, 15, HeaderHeight)));
    buildHeaderMenu();
    header->setMenu(m_headerMenu.get());

    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->reloadData();
    enableAtleastOneColumn();
    m_table->setDoubleAction([this](platform::ViewTableView *table) { doubleClicked(table); });
    m_table->installEventFilter(this);
    m_table->deleteActions()->addTarget(this, &QVRecurringTableView::delete_);
    m_table->enterActions()->addTarget(this, &QVRecurringTableView::enter);
    m_table->escActions()->addTarget(this, &QVRecurringTableView::esc);
    m_table->registerForDraggedTypes(acceptedDragTypes());
    if (window())
        attachToDocument();
}

void QVRecurringTableView::buildColumns()
{
    for (const ColumnLayout &layout : kColumns) {
        const QString identifier = QString::fromLatin1(layout.identifier);
        auto column = std::make_unique<TableColumn>(identifier);
        QString title = QString::fromLatin1(layout.title);
        if (identifier == QLatin1String("TotalInDefault"))
            title = platform::localized(title).replace(QStringLiteral("%@"), QString());
        else if (identifier != QLatin1String("Icon"))
            title = platform::localized(title);
        column->setTitle(title);
        if (identifier == QLatin1String("Icon")) {
            column->setMinWidth(21);
            column->setMaxWidth(21);
            column->setWidth(21);
        } else {
            column->setMinWidth(25);
        }
        m_table->addTableColumn(std::move(column));
    }
}

void QVRecurringTableView::buildHeaderMenu()
{
    m_headerMenu = std::make_unique<platform::Menu>();
    for (const ColumnLayout &layout : kColumns) {
        if (!layout.action)
            continue;
        QString title = platform::localized(QString::fromLatin1(layout.title));
        if (layout.tag == 1108)
            title.replace(QStringLiteral("%@"), QString());
        auto *item = new platform::MenuItem(title, QByteArray(layout.action));
        item->setTag(layout.tag);
        item->setTarget(this);
        m_headerMenu->addItem(item);
    }
}

void QVRecurringTableView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    attachToDocument();
}

void QVRecurringTableView::attachToDocument()
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document || m_observedDocument == document)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_observedDocument = document;
    QPointer<QVRecurringTableView> self(this);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QVExchangeRates::CurrenciesChangedNotification, static_cast<const void *>(document),
        [self](const platform::Notification &) {
            if (self)
                self->currenciesChanged();
        });
}

void QVRecurringTableView::currenciesChanged()
{
    reload();
}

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

void QVRecurringTableView::setSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    m_sortDescriptors = descriptors;
    updateSortIndicators();
}

std::optional<SortDescriptor> QVRecurringTableView::sortPrototypeForColumn(const QString &identifier)
{
    const ColumnLayout *layout = columnLayout(identifier);
    if (!layout || !layout->sortKey)
        return std::nullopt;
    return SortDescriptor(QString::fromLatin1(layout->sortKey), true, layout->comparison);
}

void QVRecurringTableView::updateSortIndicators()
{
    if (!m_table)
        return;
    const std::optional<SortDescriptor> first =
        m_sortDescriptors.isEmpty() ? std::nullopt : std::optional<SortDescriptor>(m_sortDescriptors.first());
    for (TableColumn *column : m_table->tableColumns()) {
        const std::optional<SortDescriptor> prototype = sortPrototypeForColumn(column->identifier());
        TableColumn::SortIndicator indicator = TableColumn::SortIndicator::None;
        if (first && prototype && prototype->key() == first->key())
            indicator = first->ascending() ? TableColumn::SortIndicator::Ascending
                                           : TableColumn::SortIndicator::Descending;
        column->setSortIndicator(indicator);
    }
    if (platform::View *header = m_table->headerView())
        header->update();
}

void QVRecurringTableView::reload()
{
    m_tableViewItems.clear();
    updateTotalInDefaultColumn();
    QVDocument *document = QVGlobal::documentForView(this);
    QVPreferences *preferences = document ? document->preferences() : nullptr;

    m_tableViewItems = QVRecurringSearch::currentSearchForView(this).filter(m_items);
    if (!m_sortDescriptors.isEmpty() && m_tableViewItems.size() > 1) {
        platform::ObjectList objects(m_tableViewItems.begin(), m_tableViewItems.end());
        SortDescriptor::sortObjects(objects, m_sortDescriptors);
        for (qsizetype i = 0; i < objects.size(); ++i)
            m_tableViewItems[i] = static_cast<QVRecurringInvoice *>(objects[i]);
    }
    if (!m_table)
        return;
    QPointer<QVRecurringTableView> self(this);
    m_table->reloadData();
    if (!self || !m_table)
        return;
    m_table->deselectAll();
    layOutBackground();

    m_applyingLayout = true;
    const QByteArray stored = preferences ? preferences->recurringTableColumns() : QByteArray();
    if (!m_table->updateColumnsFromInformation(stored))
        applyDefaultColumnLayout();
    m_applyingLayout = false;
    // A stored layout may move Icon; it stays first.
    const int icon = m_table->columnWithIdentifier(QStringLiteral("Icon"));
    if (icon > 0) {
        m_applyingLayout = true;
        m_table->moveColumn(icon, 0);
        m_applyingLayout = false;
    }
    if (TableColumn *column = m_table->tableColumnWithIdentifier(QStringLiteral("Icon")))
        column->setWidth(21);
    m_table->columnsDidChange();
    updateSortIndicators();
}

void QVRecurringTableView::applyDefaultColumnLayout()
{
    if (!m_table)
        return;
    for (TableColumn *column : m_table->tableColumns()) {
        column->setHidden(hiddenByDefault().contains(column->identifier()));
        column->setWidth(column->identifier() == QLatin1String("To") ? 200 : 100);
    }
    int place = 0;
    for (const ColumnLayout &layout : kColumns) {
        const int index = m_table->columnWithIdentifier(QString::fromLatin1(layout.identifier));
        if (index >= 0 && index != place)
            m_table->moveColumn(index, place);
        ++place;
    }
    m_table->columnsDidChange();
}

void QVRecurringTableView::selectAll()
{
    if (!m_table)
        return;
    std::set<int> rows;
    for (int row = 0; row < m_tableViewItems.size(); ++row)
        rows.insert(row);
    m_table->selectRowIndexes(rows, false);
}

// ---- Columns ---------------------------------------------------------------------------------

bool QVRecurringTableView::isColumnShown(const QString &identifier) const
{
    TableColumn *column = m_table ? m_table->tableColumnWithIdentifier(identifier) : nullptr;
    return column && !column->isHidden();
}

void QVRecurringTableView::enableAtleastOneColumn()
{
    if (!m_table || m_table->numberOfColumns() == 0)
        return;
    for (TableColumn *column : m_table->tableColumns()) {
        if (!column->isHidden())
            return;
    }
    if (m_headerMenu && m_headerMenu->numberOfItems() > 0)
        showColumnOfItem(m_headerMenu->itemAtIndex(0));
}

void QVRecurringTableView::showColumnOfItem(platform::MenuItem *item)
{
    const ColumnLayout *layout = item ? columnLayoutForTag(item->tag()) : nullptr;
    if (!layout || !m_table)
        return;
    const QString identifier = QString::fromLatin1(layout->identifier);
    const bool shownNow = item->state() == platform::MenuItem::OnState || isColumnShown(identifier);
    if (TableColumn *column = m_table->tableColumnWithIdentifier(identifier))
        column->setHidden(shownNow);
    m_table->columnsDidChange();
    item->setState(shownNow ? platform::MenuItem::OffState : platform::MenuItem::OnState);
    enableAtleastOneColumn();
    saveColumnInformation();
}

void QVRecurringTableView::saveColumnInformation()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    if (!database || !preferences || !m_table)
        return;
    database->disableUndoRegistration();
    preferences->setRecurringTableColumns(m_table->columnsInformation());
    database->enableUndoRegistration();
}

void QVRecurringTableView::tableViewColumnDidMove(platform::ViewTableView *, int oldIndex, int newIndex)
{
    if (m_applyingLayout || !m_table)
        return;
    if (oldIndex == 0 || newIndex == 0) {
        // Icon stays first: the move is taken back at once.
        m_applyingLayout = true;
        m_table->moveColumn(newIndex, oldIndex);
        m_applyingLayout = false;
        return;
    }
    saveColumnInformation();
}

void QVRecurringTableView::tableViewColumnDidResize(platform::ViewTableView *, TableColumn *, double)
{
    if (!m_applyingLayout)
        saveColumnInformation();
}

void QVRecurringTableView::tableViewDidClickTableColumn(platform::ViewTableView *, TableColumn *column)
{
    if (!column)
        return;
    const std::optional<SortDescriptor> prototype = sortPrototypeForColumn(column->identifier());
    if (!prototype)
        return;
    QList<SortDescriptor> descriptors = m_sortDescriptors;
    if (!descriptors.isEmpty() && descriptors.first().key() == prototype->key()) {
        descriptors[0] = descriptors.first().reversedSortDescriptor();
    } else {
        descriptors.removeIf([&](const SortDescriptor &d) { return d.key() == prototype->key(); });
        descriptors.prepend(*prototype);
    }
    setSortDescriptors(descriptors);
    reload();
}

// ---- Cells ------------------------------------------------------------------------------------

QVRecurringInvoice *QVRecurringTableView::invoiceAtRow(int row) const
{
    if (row < 0 || row >= m_tableViewItems.size())
        return nullptr;
    return m_tableViewItems.at(row);
}

QString QVRecurringTableView::statusText(const QVRecurringInvoice *invoice)
{
    if (!invoice)
        return QString("");
    if (invoice->isOverdue())
        return platform::localized(QStringLiteral("Overdue"));
    switch (invoice->status().value_or(0)) {
    case QVInvoiceStatusSent:
        return platform::localized(QStringLiteral("Sent"));
    case QVInvoiceStatusPaid:
        return platform::localized(QStringLiteral("Paid"));
    default:
        break;
    }
    return platform::localized(QStringLiteral("Draft"));
}

QString QVRecurringTableView::textForColumn(const QString &identifier, const QVRecurringInvoice *invoice)
{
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
    if (identifier == QLatin1String("Frequency"))
        return QVRepeatInterval::title(invoice->repeatInterval().value_or(0));
    if (identifier == QLatin1String("Total")) {
        const QVCurrency *currency = invoice->currency();
        return ZVFormatting::currencyFormatter(invoice->total().value_or(platform::Decimal()),
                                               currency ? currency->code() : QString());
    }
    if (identifier == QLatin1String("TotalInDefault")) {
        QVCurrency *currency = defaultCurrencyOf(invoice);
        return ZVFormatting::currencyFormatter(invoice->totalInCurrency(currency),
                                               currency ? currency->code() : QString());
    }
    if (identifier == QLatin1String("Notes"))
        return invoice->notes();
    return QString("");
}

StyledText QVRecurringTableView::objectValueForTableColumn(const QString &identifier, int row) const
{
    const platform::Font font = ZVFonts::myriadProRegularWithSize(12);
    const Color black = Color::black();
    const ColumnLayout *layout = columnLayout(identifier);
    const QString text = layout ? textForColumn(identifier, invoiceAtRow(row)) : QString("");
    TableColumn *column = m_table ? m_table->tableColumnWithIdentifier(identifier) : nullptr;
    const double width = column ? column->width() - 10 : 0;
    platform::TextAttributes attributes;
    attributes.font = font;
    attributes.color = black;
    const QString cut = StyledText::truncatedString(text, attributes, std::max(0.0, width));
    return ZVConvert::attributedStringFromString(cut, font, black,
                                                 layout ? layout->alignment : platform::TextAlignment::Left);
}

int QVRecurringTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    return int(m_tableViewItems.size());
}

platform::View *QVRecurringTableView::tableViewViewForTableColumn(platform::ViewTableView *table, TableColumn *column,
                                                                  int row)
{
    if (!column || !table)
        return nullptr;
    if (column->identifier() == QLatin1String("Icon")) {
        auto *cell = qobject_cast<QVInvoiceTableViewImageCell *>(table->makeViewWithIdentifier(kIconCell));
        if (!cell) {
            cell = new QVInvoiceTableViewImageCell(QVInvoiceArtwork::imageNamed(QStringLiteral("tableViewRowIcon.png")));
            cell->setObjectName(kIconCell);
        }
        cell->setCellVisible(table->isRowSelected(row));
        return cell;
    }
    auto *cell = qobject_cast<QVInvoiceTableViewCell *>(table->makeViewWithIdentifier(kTextCell));
    if (!cell) {
        cell = new QVInvoiceTableViewCell();
        cell->setObjectName(kTextCell);
    }
    cell->setObjectValue(objectValueForTableColumn(column->identifier(), row));
    return cell;
}

void QVRecurringTableView::tableViewWillDisplayCell(ZVTableView *table, platform::View *cell, TableColumn *, int row)
{
    auto *icon = qobject_cast<QVInvoiceTableViewImageCell *>(cell);
    if (!icon)
        return;
    const bool visible = table && invoiceAtRow(row) && table->isRowSelected(row);
    if (icon->isCellVisible() != visible) {
        icon->setCellVisible(visible);
        icon->update();
    }
}

void QVRecurringTableView::tableViewSelectionDidChange(platform::ViewTableView *)
{
    if (m_background)
        m_background->update();
    if (QVRecurringController *screen = controller())
        screen->updateButtons();
}

// ---- Selection and opening -------------------------------------------------------------------

QList<QVRecurringInvoice *> QVRecurringTableView::selectedInvoices() const
{
    QList<QVRecurringInvoice *> invoices;
    if (!m_table)
        return invoices;
    for (int row : m_table->selectedRowIndexes()) {
        if (QVRecurringInvoice *invoice = invoiceAtRow(row))
            invoices.append(invoice);
    }
    return invoices;
}

void QVRecurringTableView::setSelectedInvoices(const QList<QVRecurringInvoice *> &invoices)
{
    if (!m_table)
        return;
    std::set<int> rows;
    for (QVRecurringInvoice *invoice : invoices) {
        const int row = int(m_tableViewItems.indexOf(invoice));
        if (invoice && row >= 0)
            rows.insert(row);
    }
    QPointer<QVRecurringTableView> self(this);
    m_table->selectRowIndexes(rows, false);
    if (self && m_table && !rows.empty())
        m_table->scrollRowToVisible(*rows.begin());
}

void QVRecurringTableView::openAtRow(int row, bool collapse)
{
    QVRecurringInvoice *invoice = invoiceAtRow(row);
    QPointer<QVRecurringController> screen = controller();
    if (!invoice || !screen)
        return;
    if (collapse)
        screen->collapseInfoTopView();
    if (screen)
        screen->switchToInvoiceInfoView(invoice);
}

void QVRecurringTableView::doubleClicked(QObject *)
{
    if (!m_table)
        return;
    m_openedByDoubleClick = true;
    openAtRow(m_table->clickedRow(), true);
}

void QVRecurringTableView::openRecurringInvoice(QObject *)
{
    if (!m_table)
        return;
    if (m_openedByDoubleClick) {
        m_openedByDoubleClick = false;
        return;
    }
    if (m_table->clickedColumn() == 0)
        openAtRow(m_table->clickedRow(), false);
}

bool QVRecurringTableView::eventFilter(QObject *watched, QEvent *event)
{
    // The table's click action: after a plain click has been handled, a
    // click in the Icon column opens its recurring invoice.
    if (watched == m_table.data() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        QPointer<QVRecurringTableView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->openRecurringInvoice(self->table());
            },
            Qt::QueuedConnection);
    }
    return View::eventFilter(watched, event);
}

void QVRecurringTableView::enter(QObject *)
{
    if (m_table && m_table->numberOfSelectedRows() == 1)
        openAtRow(*m_table->selectedRowIndexes().begin(), true);
}

void QVRecurringTableView::esc(QObject *)
{
    if (m_table)
        m_table->deselectAll();
}

platform::Menu *QVRecurringTableView::menuForRow(ZVTableView *table, int row)
{
    if (!table)
        return nullptr;
    if (platform::Window *w = table->window())
        w->makeFirstResponder(table);
    if (row >= 0 && !table->isRowSelected(row) && invoiceAtRow(row))
        table->selectRowIndexes({row}, false);
    QVRecurringController *screen = controller();
    return screen ? screen->rightClickMenu() : nullptr;
}

// ---- Edit commands and menus -------------------------------------------------------------------

void QVRecurringTableView::cut(QObject *sender)
{
    if (QVRecurringController *screen = controller())
        screen->cut(sender);
}

void QVRecurringTableView::copy(QObject *sender)
{
    if (QVRecurringController *screen = controller())
        screen->copy(sender);
}

void QVRecurringTableView::paste(QObject *sender)
{
    if (QVRecurringController *screen = controller())
        screen->paste(sender);
}

void QVRecurringTableView::delete_(QObject *sender)
{
    if (QVRecurringController *screen = controller())
        screen->delete_(sender);
}

void QVRecurringTableView::selectAll(QObject *sender)
{
    if (QVRecurringController *screen = controller())
        screen->selectAll(sender);
}

void QVRecurringTableView::validate(ZVTableView *table, platform::MenuItem *item)
{
    if (table)
        table->setValidateResult(validateMenuItem(item));
}

bool QVRecurringTableView::validateMenuItem(platform::MenuItem *item)
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (!item || (document && document->isInVersionsBrowsing()))
        return false;
    const int tag = item->tag();
    if (const ColumnLayout *layout = columnLayoutForTag(tag)) {
        item->setState(isColumnShown(QString::fromLatin1(layout->identifier)) ? platform::MenuItem::OnState
                                                                             : platform::MenuItem::OffState);
        return true;
    }
    switch (tag) {
    case 13:
    case 14:
    case 17:
        return !selectedInvoices().isEmpty();
    case 15:
        return Pasteboard(QGuiApplication::clipboard()->mimeData()).hasType(QVRecurringController::recurringCopyType());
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
    reload();
}

// ---- Dragging rows out ---------------------------------------------------------------------

platform::Image QVRecurringTableView::dragImageForRows(ZVTableView *, const std::set<int> &rows)
{
    if (rows.size() < 2)
        return platform::Image();
    const platform::Image paper = QVDragImage::createDragImage(qint64(rows.size()));
    if (!paper.isValid())
        return platform::Image();
    const QSizeF size = paper.size();
    const double scale = paper.scale() > 0 ? paper.scale() : 1.0;
    QImage pixels((QSizeF(size.width() + 24, size.height() + 28) * scale).toSize(),
                  QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(scale);
    pixels.fill(Qt::transparent);
    {
        QPainter painter(&pixels);
        painter.drawImage(QPointF(24, 28), paper.toQImage());
    }
    return platform::Image::fromQImage(pixels, scale);
}

bool QVRecurringTableView::tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                                         Pasteboard *pasteboard)
{
    QVRecurringController *screen = controller();
    if (!table || !pasteboard || !screen)
        return false;
    QPointer<QVRecurringTableView> self(this);
    QPointer<QVRecurringController> guard(screen);
    table->selectRowIndexes(rows, false);
    if (!self || !guard)
        return false;
    pasteboard->declareTypes({QVInvoiceDropImporter::recurringDragType()}, this);
    pasteboard->setData(guard->dragPasteboardData(), QVInvoiceDropImporter::recurringDragType());
    return true;
}

// ---- Drops ------------------------------------------------------------------------------------

QStringList QVRecurringTableView::acceptedDragTypes()
{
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
    const bool open = on && invoice && !invoice->archived().value_or(false);
    if (type == QVInvoiceDropImporter::inventoryItemsDragType() || type == QVInvoiceDropImporter::invoiceItemsDragType()
        || type == QVInvoiceDropImporter::projectItemsDragType())
        return open ? Pasteboard::DragOperationCopy : Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::clientDragType())
        return open ? Pasteboard::DragOperationMove : Pasteboard::DragOperationNone;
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
    if (tableViewValidateDrop(table, info, row, operation) == Pasteboard::DragOperationNone)
        return false;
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
    if (document)
        database->endUndoGrouping();
    if (type == QVInvoiceDropImporter::recurringDragType())
        return changed;
    if (screen)
        screen->reload();
    if (screen && type == QVInvoiceDropImporter::invoiceDragType())
        screen->selectInvoices(made);
    return changed;
}
