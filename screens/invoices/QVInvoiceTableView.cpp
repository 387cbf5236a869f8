#include "screens/invoices/QVInvoiceTableView.h"

#include "app/QVDocument.h"
#include "app/QVExchangeRates.h"
#include "app/QVGlobal.h"
#include "kit/HXScrollView.h"
#include "kit/QVDragImage.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVTableView.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceSearch.h"
#include "screens/invoices/QVInvoiceTableViewCell.h"
#include "screens/invoices/QVInvoiceTableViewCornerView.h"
#include "screens/invoices/QVInvoiceTableViewHeaderView.h"
#include "screens/invoices/QVInvoiceTableViewImageCell.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

using platform::Color;
using platform::Pasteboard;
using platform::SortDescriptor;
using platform::StyledText;
using platform::TableColumn;

namespace {

using Comparison = SortDescriptor::Comparison;

// The fifteen columns in the order they are made; the sort key and how the
// key's values compare; the alignment of the text.
struct ColumnLayout {
    const char *identifier;
    const char *title;
    const char *sortKey;
    Comparison comparison;
    platform::TextAlignment alignment;
};

const ColumnLayout kColumns[] = {
    {"Icon", " ", nullptr, Comparison::Plain, platform::TextAlignment::Center},
    {"Status", "Status", "sortStatus", Comparison::Plain, platform::TextAlignment::Center},
    {"To", "To", "client.displayName", Comparison::LocalizedStandard, platform::TextAlignment::Center},
    {"ID", "ID", "identification", Comparison::LocalizedStandard, platform::TextAlignment::Center},
    {"Order", "Order", "purchaseOrder", Comparison::LocalizedStandard, platform::TextAlignment::Center},
    {"Date", "Date", "date", Comparison::Plain, platform::TextAlignment::Center},
    {"Due Date", "Due Date", "dueDate", Comparison::Plain, platform::TextAlignment::Center},
    {"Total", "Total", "total", Comparison::Plain, platform::TextAlignment::Center},
    {"Paid", "Paid", "paid", Comparison::Plain, platform::TextAlignment::Center},
    {"Unpaid", "Unpaid", "unpaid", Comparison::Plain, platform::TextAlignment::Center},
    {"Overdue", "Overdue", "overdue", Comparison::Plain, platform::TextAlignment::Center},
    {"Overpaid", "Overpaid", "overpaid", Comparison::Plain, platform::TextAlignment::Center},
    {"Project", "Project", "project.name", Comparison::Plain, platform::TextAlignment::Left},
    {"TotalInDefault", "Total (%@)", "totalInDefaultCurrency", Comparison::Plain, platform::TextAlignment::Center},
    {"Notes", "Notes", "notes", Comparison::Plain, platform::TextAlignment::Left},
};

const ColumnLayout *columnLayout(const QString &identifier)
{
    for (const ColumnLayout &layout : kColumns) {
        if (identifier == QLatin1String(layout.identifier))
            return &layout;
    }
    return nullptr;
}

// The header menu: title, tag and the columns each item toggles.
struct MenuEntry {
    const char *title;
    int tag;
    const char *action;
    QStringList columns;
};

const QList<MenuEntry> &menuEntries()
{
    static const QList<MenuEntry> layouts{
        {"Status", 1001, "showStatus:", {QStringLiteral("Status")}},
        {"To", 1002, "showTo:", {QStringLiteral("To")}},
        {"ID", 1003, "showID:", {QStringLiteral("ID")}},
        {"Order", 1004, "showOrder:", {QStringLiteral("Order")}},
        {"Date", 1005, "showDate:", {QStringLiteral("Date")}},
        {"Due Date", 1006, "showDueDate:", {QStringLiteral("Due Date")}},
        {"Total", 1007, "showTotal:", {QStringLiteral("Total")}},
        {"Total (%@)", 1012, "showTotalInDefault:", {QStringLiteral("TotalInDefault")}},
        {"Paid", 1008, "showPaid:", {QStringLiteral("Paid")}},
        {"Unpaid & Overdue", 1009, "showUnpaidOverdue:", {QStringLiteral("Unpaid"), QStringLiteral("Overdue")}},
        {"Overpaid", 1010, "showOverpaid:", {QStringLiteral("Overpaid")}},
        {"Project", 1011, "showProject:", {QStringLiteral("Project")}},
        {"Notes", 1013, "showNotes:", {QStringLiteral("Notes")}},
    };
    return layouts;
}

const MenuEntry *menuEntryForTag(int tag)
{
    for (const MenuEntry &layout : menuEntries()) {
        if (layout.tag == tag)
            return &layout;
    }
    return nullptr;
}

// The default layout: the columns shown, in the default order.
const QStringList &defaultOrder()
{
    static const QStringList order{QStringLiteral("Icon"),     QStringLiteral("Status"),   QStringLiteral("To"),
                                   QStringLiteral("ID"),       QStringLiteral("Order"),    QStringLiteral("Date"),
                                   QStringLiteral("Due Date"), QStringLiteral("Total"),    QStringLiteral("TotalInDefault"),
                                   QStringLiteral("Paid"),     QStringLiteral("Unpaid"),   QStringLiteral("Overdue"),
                                   QStringLiteral("Overpaid"), QStringLiteral("Project"),  QStringLiteral("Notes")};
    return order;
}

const QStringList &defaultShown()
{
    static const QStringList shown{QStringLiteral("Icon"),     QStringLiteral("Status"), QStringLiteral("To"),
                                   QStringLiteral("ID"),       QStringLiteral("Due Date"), QStringLiteral("Total"),
                                   QStringLiteral("TotalInDefault")};
    return shown;
}

const QString kIconCell = QStringLiteral("InvoiceTableIconCell");
const QString kTextCell = QStringLiteral("InvoiceTableTextCell");

Color lightBlue()
{
    return Color::deviceRGB(0.9294117647058824, 0.9529411764705882, 0.996078431372549, 1);
}

QString amount(const platform::Decimal &value, const QVCurrency *currency)
{
    return ZVFormatting::currencyFormatter(value, currency ? currency->code() : QString());
}

QString dateText(const std::optional<platform::Date> &date)
{
    return date ? ZVConvert::stringFromDateDateStyle(date, ZVConvert::DateStyle::Short) : QString("");
}

} // namespace

// The rows' alternating white and light-blue backgrounds and the highlight
// of the selected rows, under the cells: the cells draw only their text.
class QVInvoiceTableView::RowBackground : public platform::View {
public:
    explicit RowBackground(ZVTableView *table) : View(table->bounds()), m_table(table)
    {
        // Clicks belong to the table.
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
    // Clicks belong to the table.
    View *hitTest(const QPointF &) override { return nullptr; }

private:
    QPointer<ZVTableView> m_table;
};

QVInvoiceTableView::QVInvoiceTableView(const QRectF &frame) : View(frame)
{
    m_archive = new QVTableViewArchiveLine(QRectF(0, -100, frame.width(), 19));
    m_archive->setAutoresizingMask(WidthSizable);
    m_archive->changeActions()->addTarget(this, &QVInvoiceTableView::archiveChanged);
    // Each item of the header menu toggles its own column(s); the item tells which.
    for (const MenuEntry &layout : menuEntries()) {
        registerAction(QByteArray(layout.action), [this](QObject *sender) {
            showColumnsOfItem(qobject_cast<platform::MenuItem *>(sender));
        });
    }
}

QVInvoiceTableView::~QVInvoiceTableView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The line is the table's subview only once the table has archived rows.
    if (m_archive && !m_archive->superview())
        delete m_archive.data();
}

QVInvoicesController *QVInvoiceTableView::controller() const
{
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->invoicesController() : nullptr;
}

// ---- Set-up ------------------------------------------------------------------------------

void QVInvoiceTableView::awakeFromNib()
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
    const double scrollerWidth = 15;
    m_table->setCornerView(new QVInvoiceTableViewCornerView(QRectF(0, 0, scrollerWidth, HeaderHeight)));
    buildHeaderMenu();
    header->setMenu(m_headerMenu.get());

    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->reloadData();
    enableAtleastOneColumn();
    m_table->setDoubleAction([this](platform::ViewTableView *table) { doubleClicked(table); });
    m_table->installEventFilter(this);

    m_table->deleteActions()->addTarget(this, &QVInvoiceTableView::delete_);
    m_table->enterActions()->addTarget(this, &QVInvoiceTableView::enter);
    m_table->escActions()->addTarget(this, &QVInvoiceTableView::esc);
    m_table->registerForDraggedTypes(acceptedDragTypes());
    // Made after it was placed in its window: the document's part now.
    if (window())
        attachToDocument();
}

void QVInvoiceTableView::layOutBackground()
{
    if (!m_background || !m_table)
        return;
    const QRectF b = m_table->bounds();
    m_background->setFrame(QRectF(0, 0, b.width(), std::max(b.height(), m_table->numberOfRows() * RowHeight)));
    // Under every cell.
    if (m_table->subviews().value(0) != m_background.data()) {
        m_background->removeFromSuperview();
        const QList<platform::View *> subviews = m_table->subviews();
        if (subviews.isEmpty())
            m_table->addSubview(m_background);
        else
            m_table->addSubview(m_background, Ordering::Below, subviews.first());
    }
}

void QVInvoiceTableView::buildColumns()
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

void QVInvoiceTableView::buildHeaderMenu()
{
    m_headerMenu = std::make_unique<platform::Menu>();
    for (const MenuEntry &layout : menuEntries()) {
        QString title = platform::localized(QString::fromLatin1(layout.title));
        if (layout.tag == 1012)
            title.replace(QStringLiteral("%@"), QString());
        auto *item = new platform::MenuItem(title, QByteArray(layout.action));
        item->setTag(layout.tag);
        item->setTarget(this);
        m_headerMenu->addItem(item);
    }
}

void QVInvoiceTableView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    attachToDocument();
}

void QVInvoiceTableView::attachToDocument()
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document)
        return;
    if (m_table) {
        if (QVInvoicesController *invoices = document->invoicesController())
            m_table->setMenu(invoices->actionMenu());
    }
    currenciesChanged();
    if (m_observedDocument == document)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_observedDocument = document;
    QPointer<QVInvoiceTableView> self(this);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QVExchangeRates::CurrenciesChangedNotification, static_cast<const void *>(document),
        [self](const platform::Notification &) {
            if (self)
                self->currenciesChanged();
        });
}

void QVInvoiceTableView::currenciesChanged()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
    const QString title =
        platform::localized(QStringLiteral("Total (%@)")).replace(QStringLiteral("%@"), currency ? currency->code() : QString());
    if (m_table) {
        if (TableColumn *column = m_table->tableColumnWithIdentifier(QStringLiteral("TotalInDefault")))
            column->setTitle(title);
        if (platform::View *header = m_table->headerView())
            header->update();
    }
    if (m_headerMenu) {
        if (platform::MenuItem *item = m_headerMenu->itemWithTag(1012))
            item->setTitle(title);
    }
    reload();
}

// ---- Archive line --------------------------------------------------------------------

void QVInvoiceTableView::saveArchiveLineStatus()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    if (!database || !preferences || !m_archive)
        return;
    database->disableUndoRegistration();
    preferences->setInvoicesTableShowArchived(m_archive->expanded());
    database->enableUndoRegistration();
}

void QVInvoiceTableView::archiveChanged(QObject *)
{
    QPointer<QVInvoiceTableView> self(this);
    saveArchiveLineStatus();
    if (self)
        reload();
}

// ---- Reload ---------------------------------------------------------------------------------

void QVInvoiceTableView::setSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    m_sortDescriptors = descriptors;
    updateSortIndicators();
}

std::optional<SortDescriptor> QVInvoiceTableView::sortPrototypeForColumn(const QString &identifier)
{
    const ColumnLayout *layout = columnLayout(identifier);
    if (!layout || !layout->sortKey)
        return std::nullopt;
    return SortDescriptor(QString::fromLatin1(layout->sortKey), true, layout->comparison);
}

void QVInvoiceTableView::updateSortIndicators()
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

void QVInvoiceTableView::reload()
{
    m_tableViewItems.clear();
    m_archiveRow = -1;
    QVDocument *document = QVGlobal::documentForView(this);
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    if (m_archive)
        m_archive->setExpanded(preferences && preferences->invoicesTableShowArchived().value_or(false));

    const QVInvoiceSearch search = QVInvoiceSearch::currentSearchForView(this);
    QList<QVInvoice *> live = search.filter(m_items.value_or(QList<QVInvoice *>()));
    QList<QVInvoice *> archived = search.filter(m_archived.value_or(QList<QVInvoice *>()));

    sortInvoices(live, m_sortDescriptors);
    sortInvoices(archived, m_sortDescriptors);

    m_tableViewItems = live;
    if (m_archive) {
        if (m_archived && !m_archived->isEmpty() && m_table) {
            const int rows = int(m_tableViewItems.size());
            m_archive->setFrame(QRectF(0, RowHeight * rows, m_table->frame().width(), RowHeight));
            m_archive->setBackgroundColor(rows % 2 == 0 ? Color::white() : lightBlue());
            m_archiveRow = rows;
            m_tableViewItems.append(nullptr);
            m_archive->setCount(archived.size());
            m_archive->removeFromSuperview();
            m_table->addSubview(m_archive);
            if (m_archive->expanded())
                m_tableViewItems.append(archived);
        } else {
            m_archive->setFrame(QRectF(0, -100, m_archive->frame().width(), RowHeight));
        }
    }

    if (!m_table)
        return;
    QPointer<QVInvoiceTableView> self(this);
    m_table->reloadData();
    if (!self || !m_table)
        return;
    m_table->deselectAll();
    layOutBackground();

    m_applyingLayout = true;
    const QByteArray stored = preferences ? preferences->invoicesTableColumns() : QByteArray();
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
    m_table->columnsDidChange();
    updateSortIndicators();
}

void QVInvoiceTableView::sortInvoices(QList<QVInvoice *> &invoices, const QList<SortDescriptor> &descriptors)
{
    if (descriptors.isEmpty() || invoices.size() < 2)
        return;
    // The amount columns, by far the most clicked, read each invoice's amount
    // once and compare the amounts themselves; anything else, and several
    // descriptors, go the general way.
    const SortDescriptor &first = descriptors.first();
    if (descriptors.size() == 1 && !first.key().contains(QLatin1Char('.'))) {
        struct Entry {
            QVInvoice *invoice;
            std::optional<platform::Decimal> value;
        };
        std::vector<Entry> entries;
        entries.reserve(size_t(invoices.size()));
        bool amounts = true;
        for (QVInvoice *invoice : std::as_const(invoices)) {
            const QVariant value = invoice->valueForKey(first.key());
            if (!value.isValid() || value.isNull()) {
                entries.push_back({invoice, std::nullopt});
            } else if (value.metaType() == QMetaType::fromType<platform::Decimal>()) {
                entries.push_back({invoice, value.value<platform::Decimal>()});
            } else {
                amounts = false;
                break;
            }
        }
        if (amounts) {
            const bool ascending = first.ascending();
            // Absent amounts first, as the general order has them.
            std::stable_sort(entries.begin(), entries.end(), [ascending](const Entry &a, const Entry &b) {
                int order = 0;
                if (!a.value)
                    order = b.value ? -1 : 0;
                else if (!b.value)
                    order = 1;
                else
                    order = a.value->compare(*b.value);
                return ascending ? order < 0 : order > 0;
            });
            for (size_t i = 0; i < entries.size(); ++i)
                invoices[qsizetype(i)] = entries[i].invoice;
            return;
        }
    }
    platform::ObjectList objects(invoices.begin(), invoices.end());
    SortDescriptor::sortObjects(objects, descriptors);
    for (qsizetype i = 0; i < objects.size(); ++i)
        invoices[i] = static_cast<QVInvoice *>(objects[i]);
}

void QVInvoiceTableView::applyDefaultColumnLayout()
{
    if (!m_table)
        return;
    for (TableColumn *column : m_table->tableColumns()) {
        column->setHidden(!defaultShown().contains(column->identifier()));
        column->setWidth(column->identifier() == QLatin1String("To") ? 160 : 100);
    }
    for (int place = 0; place < defaultOrder().size(); ++place) {
        const int index = m_table->columnWithIdentifier(defaultOrder().at(place));
        if (index >= 0 && index != place)
            m_table->moveColumn(index, place);
    }
    m_table->columnsDidChange();
}

void QVInvoiceTableView::selectAll()
{
    if (!m_table)
        return;
    std::set<int> rows;
    for (int row = 0; row < m_tableViewItems.size(); ++row) {
        if (m_tableViewItems.at(row))
            rows.insert(row);
    }
    m_table->selectRowIndexes(rows, false);
}

// ---- Columns ---------------------------------------------------------------------------------

bool QVInvoiceTableView::isColumnShown(const QString &identifier) const
{
    TableColumn *column = m_table ? m_table->tableColumnWithIdentifier(identifier) : nullptr;
    return column && !column->isHidden();
}

void QVInvoiceTableView::setColumnsShown(const QStringList &identifiers, bool shown)
{
    if (!m_table)
        return;
    for (const QString &identifier : identifiers) {
        if (TableColumn *column = m_table->tableColumnWithIdentifier(identifier))
            column->setHidden(!shown);
    }
    m_table->columnsDidChange();
}

void QVInvoiceTableView::enableAtleastOneColumn()
{
    if (!m_table || m_table->numberOfColumns() == 0)
        return;
    for (TableColumn *column : m_table->tableColumns()) {
        if (!column->isHidden())
            return;
    }
    if (m_headerMenu && m_headerMenu->numberOfItems() > 0)
        showColumnsOfItem(m_headerMenu->itemAtIndex(0));
}

void QVInvoiceTableView::showColumnsOfItem(platform::MenuItem *item)
{
    const MenuEntry *layout = item ? menuEntryForTag(item->tag()) : nullptr;
    if (!layout)
        return;
    // The check mark tells whether the column shows now; the first column
    // of an item decides for both of "Unpaid & Overdue".
    const bool shownNow = item->state() == 1 || isColumnShown(layout->columns.first());
    setColumnsShown(layout->columns, !shownNow);
    item->setState(shownNow ? 0 : 1);
    enableAtleastOneColumn();
    saveColumnInformation();
}

void QVInvoiceTableView::saveColumnInformation()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    if (!database || !preferences || !m_table)
        return;
    database->disableUndoRegistration();
    preferences->setInvoicesTableColumns(m_table->columnsInformation());
    database->enableUndoRegistration();
}

bool QVInvoiceTableView::shouldReorderColumn(int column, int toColumn) const
{
    return column != 0 && toColumn != 0;
}

void QVInvoiceTableView::tableViewColumnDidMove(platform::ViewTableView *, int oldIndex, int newIndex)
{
    if (m_applyingLayout || !m_table)
        return;
    if (!shouldReorderColumn(oldIndex, newIndex)) {
        // Icon stays first: the move is taken back at once.
        m_applyingLayout = true;
        m_table->moveColumn(newIndex, oldIndex);
        m_applyingLayout = false;
        return;
    }
    saveColumnInformation();
}

void QVInvoiceTableView::tableViewColumnDidResize(platform::ViewTableView *, TableColumn *, double)
{
    if (!m_applyingLayout)
        saveColumnInformation();
}

void QVInvoiceTableView::tableViewDidClickTableColumn(platform::ViewTableView *, TableColumn *column)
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

QVInvoice *QVInvoiceTableView::invoiceAtRow(int row) const
{
    if (row < 0 || row >= m_tableViewItems.size())
        return nullptr;
    return m_tableViewItems.at(row);
}

QString QVInvoiceTableView::statusText(const QVInvoice *invoice)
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

QString QVInvoiceTableView::textForColumn(const QString &identifier, const QVInvoice *invoice) const
{
    if (!invoice)
        return QString("");
    if (identifier == QLatin1String("Status"))
        return statusText(invoice);
    if (identifier == QLatin1String("To")) {
        const QVClient *client = invoice->client();
        return client ? client->displayName() : QString("");
    }
    if (identifier == QLatin1String("ID"))
        return invoice->identification();
    if (identifier == QLatin1String("Order"))
        return invoice->purchaseOrder();
    if (identifier == QLatin1String("Date"))
        return dateText(invoice->date());
    if (identifier == QLatin1String("Due Date"))
        return dateText(invoice->dueDate());
    if (identifier == QLatin1String("Total"))
        return amount(invoice->total().value_or(platform::Decimal()), invoice->currency());
    if (identifier == QLatin1String("Paid"))
        return amount(invoice->paid(), invoice->currency());
    if (identifier == QLatin1String("Unpaid"))
        return amount(invoice->unpaid(), invoice->currency());
    if (identifier == QLatin1String("Overdue"))
        return amount(invoice->overdue(), invoice->currency());
    if (identifier == QLatin1String("Overpaid"))
        return amount(invoice->overpaid(), invoice->currency());
    if (identifier == QLatin1String("Project")) {
        const QVProject *project = invoice->project();
        if (!project)
            return QString("");
        const QString name = project->name();
        return name.isEmpty() ? platform::localized(QStringLiteral("(No Name)")) : name;
    }
    if (identifier == QLatin1String("TotalInDefault")) {
        QVDocument *document = QVGlobal::documentByContext(invoice->managedObjectContext());
        QVDatabase *database = document ? document->database() : nullptr;
        QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
        return amount(invoice->totalInCurrency(currency), currency);
    }
    if (identifier == QLatin1String("Notes"))
        return invoice->notes();
    return QString("");
}

StyledText QVInvoiceTableView::objectValueForTableColumn(const QString &identifier, int row) const
{
    const platform::Font font = ZVFonts::myriadProRegularWithSize(12);
    const Color black = Color::black();
    const QVInvoice *invoice = invoiceAtRow(row);
    const ColumnLayout *layout = columnLayout(identifier);
    if (!invoice || !invoice->managedObjectContext() || !layout)
        return ZVConvert::attributedStringFromString(QString(""), font, black, platform::TextAlignment::Left);
    const QString text = textForColumn(identifier, invoice);
    TableColumn *column = m_table ? m_table->tableColumnWithIdentifier(identifier) : nullptr;
    const double width = column ? column->width() - 10 : 0;
    platform::TextAttributes attributes;
    attributes.font = font;
    attributes.color = black;
    const QString cut = StyledText::truncatedString(text, attributes, std::max(0.0, width));
    return ZVConvert::attributedStringFromString(cut, font, black, layout->alignment);
}

int QVInvoiceTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    return int(m_tableViewItems.size());
}

platform::View *QVInvoiceTableView::tableViewViewForTableColumn(platform::ViewTableView *table, TableColumn *column,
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
        cell->setCellVisible(false);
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

void QVInvoiceTableView::tableViewWillDisplayCell(ZVTableView *table, platform::View *cell, TableColumn *, int row)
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

bool QVInvoiceTableView::tableViewShouldSelectRow(platform::ViewTableView *, int row)
{
    return row != m_archiveRow;
}

void QVInvoiceTableView::tableViewSelectionDidChange(platform::ViewTableView *)
{
    if (m_background)
        m_background->update();
    if (QVInvoicesController *invoices = controller())
        invoices->updateButtons();
}

// ---- Selection and opening -------------------------------------------------------------------

QList<QVInvoice *> QVInvoiceTableView::selectedInvoices() const
{
    QList<QVInvoice *> invoices;
    if (!m_table)
        return invoices;
    for (int row : m_table->selectedRowIndexes()) {
        if (QVInvoice *invoice = invoiceAtRow(row))
            invoices.append(invoice);
    }
    return invoices;
}

void QVInvoiceTableView::setSelectedInvoices(const QList<QVInvoice *> &invoices)
{
    m_selectedInvoices = invoices;
    if (!m_table)
        return;
    std::set<int> rows;
    for (QVInvoice *invoice : invoices) {
        const int row = int(m_tableViewItems.indexOf(invoice));
        if (invoice && row >= 0)
            rows.insert(row);
    }
    QPointer<QVInvoiceTableView> self(this);
    m_table->selectRowIndexes(rows, false);
    if (self && m_table && !rows.empty())
        m_table->scrollRowToVisible(*rows.begin());
}

void QVInvoiceTableView::openInvoiceAtRow(int row)
{
    QVInvoice *invoice = invoiceAtRow(row);
    QPointer<QVInvoicesController> invoices = controller();
    if (!invoice || !invoices)
        return;
    invoices->collapseInfoTopView();
    if (invoices)
        invoices->switchToInvoiceInfoView(invoice);
}

void QVInvoiceTableView::doubleClicked(QObject *)
{
    if (!m_table)
        return;
    m_openedByDoubleClick = true;
    openInvoiceAtRow(m_table->clickedRow());
}

void QVInvoiceTableView::openInvoice(QObject *)
{
    if (!m_table)
        return;
    if (m_openedByDoubleClick) {
        m_openedByDoubleClick = false;
        return;
    }
    if (m_table->clickedColumn() == 0)
        openInvoiceAtRow(m_table->clickedRow());
}

bool QVInvoiceTableView::eventFilter(QObject *watched, QEvent *event)
{
    // The table's click action: after a plain click has been handled, a
    // click in the Icon column opens its invoice.
    if (watched == m_table.data() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        QPointer<QVInvoiceTableView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->openInvoice(self->table());
            },
            Qt::QueuedConnection);
    }
    return View::eventFilter(watched, event);
}

void QVInvoiceTableView::enter(QObject *)
{
    if (m_table && m_table->numberOfSelectedRows() == 1)
        openInvoiceAtRow(*m_table->selectedRowIndexes().begin());
}

void QVInvoiceTableView::esc(QObject *)
{
    if (m_table)
        m_table->deselectAll();
}

platform::Menu *QVInvoiceTableView::menuForRow(ZVTableView *table, int row)
{
    if (!table)
        return nullptr;
    if (platform::Window *w = table->window())
        w->makeFirstResponder(table);
    if (row >= 0 && !table->isRowSelected(row) && invoiceAtRow(row))
        table->selectRowIndexes({row}, false);
    QVInvoicesController *invoices = controller();
    return invoices ? invoices->rightClickMenu() : nullptr;
}

// ---- Edit commands and menus -------------------------------------------------------------------

void QVInvoiceTableView::cut(QObject *sender)
{
    if (QVInvoicesController *invoices = controller())
        invoices->cut(sender);
}

void QVInvoiceTableView::copy(QObject *sender)
{
    if (QVInvoicesController *invoices = controller())
        invoices->copy(sender);
}

void QVInvoiceTableView::paste(QObject *sender)
{
    if (QVInvoicesController *invoices = controller())
        invoices->paste(sender);
}

void QVInvoiceTableView::delete_(QObject *sender)
{
    if (QVInvoicesController *invoices = controller())
        invoices->delete_(sender);
}

void QVInvoiceTableView::selectAll(QObject *sender)
{
    if (QVInvoicesController *invoices = controller())
        invoices->selectAll(sender);
}

void QVInvoiceTableView::validate(ZVTableView *table, platform::MenuItem *item)
{
    if (table)
        table->setValidateResult(validateMenuItem(item));
}

bool QVInvoiceTableView::validateMenuItem(platform::MenuItem *item)
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (!item || (document && document->isInVersionsBrowsing()))
        return false;
    const int tag = item->tag();
    if (tag > 1000) {
        if (const MenuEntry *layout = menuEntryForTag(tag))
            item->setState(isColumnShown(layout->columns.first()) ? 1 : 0);
        return true;
    }
    switch (tag) {
    case 13:
    case 14:
    case 17:
        return !selectedInvoices().isEmpty();
    case 15:
        return Pasteboard(QGuiApplication::clipboard()->mimeData()).hasType(QVInvoicesController::invoiceCopyType());
    case 18:
        return (m_items && !m_items->isEmpty()) || (m_archived && !m_archived->isEmpty());
    default:
        break;
    }
    return true;
}

std::optional<QStringList> QVInvoiceTableView::searchCategories() const
{
    return QVInvoiceSearch::searchCategories();
}

void QVInvoiceTableView::doSearch(QVStatusBarSearchButton *)
{
    reload();
}

// ---- Dragging rows out ---------------------------------------------------------------------

platform::Image QVInvoiceTableView::dragImageForRows(ZVTableView *, const std::set<int> &rows)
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
        // At x 24 with its lower edge on the picture's lower edge.
        QPainter painter(&pixels);
        painter.drawImage(QPointF(24, 28), paper.toQImage());
    }
    return platform::Image::fromQImage(pixels, scale);
}

bool QVInvoiceTableView::tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                                       Pasteboard *pasteboard)
{
    if (!table || !pasteboard)
        return false;
    QPointer<QVInvoiceTableView> self(this);
    table->selectRowIndexes(rows, false);
    if (!self)
        return false;
    pasteboard->declareTypes({QVInvoiceDropImporter::invoiceDragType()}, this);
    QVDocument *document = QVGlobal::documentForView(this);
    if (QVDatabase *database = document ? document->database() : nullptr)
        pasteboard->setData(QVInvoiceDropImporter(database).pasteboardDataFromInvoices(selectedInvoices()),
                            QVInvoiceDropImporter::invoiceDragType());
    return true;
}

// ---- Drops ------------------------------------------------------------------------------------

QStringList QVInvoiceTableView::acceptedDragTypes()
{
    return {QVInvoiceDropImporter::inventoryItemsDragType(), QVInvoiceDropImporter::invoiceDragType(),
            QVInvoiceDropImporter::clientDragType(),         QVInvoiceDropImporter::projectItemsDragType(),
            QVInvoiceDropImporter::invoiceItemsDragType(),   QVInvoiceDropImporter::recurringDragType()};
}

QString QVInvoiceTableView::firstDropType(const platform::DraggingInfo &info) const
{
    const QMimeData *data = info.draggingData();
    if (!data)
        return QString();
    for (const QString &type : acceptedDragTypes()) {
        if (data->hasFormat(Pasteboard::mimeTypeForType(type)))
            return type;
    }
    return QString();
}

unsigned QVInvoiceTableView::tableViewValidateDrop(platform::ViewTableView *table, const platform::DraggingInfo &info,
                                                   int row, platform::TableViewDropOperation operation)
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (document && document->isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    const QString type = firstDropType(info);
    const bool on = operation == platform::TableViewDropOn;
    if (type == QVInvoiceDropImporter::inventoryItemsDragType()) {
        const QVInvoice *invoice = invoiceAtRow(row);
        return on && invoice && !invoice->archived().value_or(false) ? Pasteboard::DragOperationCopy
                                                                     : Pasteboard::DragOperationNone;
    }
    if (type == QVInvoiceDropImporter::invoiceDragType())
        return !on && info.draggingSource() != table ? Pasteboard::DragOperationCopy : Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::clientDragType()) {
        const QByteArray data = Pasteboard(info.draggingData()).data(type);
        return on && ZVConvert::noOfItemsInEncodedArrayData(data) == 1 ? Pasteboard::DragOperationMove
                                                                       : Pasteboard::DragOperationNone;
    }
    if (type == QVInvoiceDropImporter::projectItemsDragType() || type == QVInvoiceDropImporter::invoiceItemsDragType())
        return on ? Pasteboard::DragOperationMove : Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::recurringDragType())
        return on ? Pasteboard::DragOperationNone : Pasteboard::DragOperationCopy;
    return Pasteboard::DragOperationNone;
}

bool QVInvoiceTableView::tableViewAcceptDrop(platform::ViewTableView *table, const platform::DraggingInfo &info,
                                             int row, platform::TableViewDropOperation operation)
{
    QPointer<QVInvoiceTableView> self(this);
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVInvoicesController> invoices = document ? document->invoicesController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    if (!invoices || !database || document->isInVersionsBrowsing())
        return false;
    const QString type = firstDropType(info);
    const bool on = operation == platform::TableViewDropOn;
    QVInvoice *invoice = invoiceAtRow(row);
    const QByteArray data = Pasteboard(info.draggingData()).data(type);

    enum class Kind { None, Inventory, Invoices, Client, Items, Recurring } kind = Kind::None;
    if (type == QVInvoiceDropImporter::inventoryItemsDragType()) {
        if (on && invoice && !invoice->archived().value_or(false))
            kind = Kind::Inventory;
    } else if (type == QVInvoiceDropImporter::invoiceDragType()) {
        if (!on && info.draggingSource() != table)
            kind = Kind::Invoices;
    } else if (type == QVInvoiceDropImporter::clientDragType()) {
        if (on && invoice)
            kind = Kind::Client;
    } else if (type == QVInvoiceDropImporter::projectItemsDragType()
               || type == QVInvoiceDropImporter::invoiceItemsDragType()) {
        if (on && invoice)
            kind = Kind::Items;
    } else if (type == QVInvoiceDropImporter::recurringDragType()) {
        kind = Kind::Recurring;
    }
    // Data that cannot be read changes nothing and leaves no undo entry.
    if (kind == Kind::None || !QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;

    bool changed = false;
    QList<QVInvoice *> made;
    const char *group = nullptr;
    switch (kind) {
    case Kind::Inventory:
        group = "Add Inventories to Invoice";
        break;
    case Kind::Invoices:
        group = "Add Invoices";
        break;
    case Kind::Client:
        group = "Assign Client to Invoice";
        break;
    case Kind::Items:
        group = "Add Items to Invoice";
        break;
    case Kind::Recurring:
        group = "Create Invoices From Recurring";
        break;
    case Kind::None:
        return false;
    }
    database->beginUndoGroupingWithName(platform::localized(QString::fromLatin1(group)));
    switch (kind) {
    case Kind::Inventory:
        changed = !QVInvoiceDropImporter(database).addInventoryItemsToInvoice(invoice, data).isEmpty();
        break;
    case Kind::Invoices:
        made = QVInvoiceDropImporter(database).addInvoicesFromAnotherDocumentFromData(data, invoices->client(),
                                                                                    invoices->project());
        changed = !made.isEmpty();
        break;
    case Kind::Client:
        changed = QVInvoiceDropImporter(database).assignClientToInvoice(invoice, data);
        break;
    case Kind::Items:
        changed = !QVInvoiceDropImporter(database).addItemToInvoice(invoice, data).isEmpty();
        break;
    case Kind::Recurring:
        made = QVInvoiceDropImporter(database).createInvoiceFromRecurringData(data);
        changed = !made.isEmpty();
        break;
    case Kind::None:
        break;
    }
    if (document)
        database->endUndoGrouping();

    // What follows the group shows its result.
    switch (kind) {
    case Kind::Inventory:
        if (invoices)
            invoices->reload();
        break;
    case Kind::Client:
    case Kind::Items:
        if (self && m_table)
            m_table->reloadData();
        break;
    case Kind::Invoices:
    case Kind::Recurring:
        if (invoices)
            invoices->reload();
        if (invoices)
            invoices->selectInvoices(made);
        break;
    default:
        break;
    }
    return changed;
}
