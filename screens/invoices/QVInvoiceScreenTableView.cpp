/*
 * Shows invoices as the rows of a table and keeps its columns, sort arrows, selection and cell
 * texts in step. awakeFromNib builds the views once, and attachToDocument ties them to the
 * document of the window they are in. The table then asks for its rows from m_tableViewItems and
 * for its cells, which are reused where possible; a cell whose text is too wide queues a wider
 * column, after which the existing cells are refilled. m_applyingLayout marks column changes made
 * by the code, so that they are not saved as the user's. Edit commands and the row menu go to the
 * screen controller.
 */
#include "screens/invoices/QVInvoiceScreenTableView.h"

#include "app/QVDocument.h"
#include "app/QVExchangeRates.h"
#include "app/QVGlobal.h"
#include "kit/QVDragImage.h"
#include "kit/QVEditCommands.h"
#include "kit/ZVAmountText.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoiceScreenController.h"
#include "screens/invoices/QVInvoiceTableViewCell.h"
#include "screens/invoices/QVInvoiceTableViewCornerView.h"
#include "screens/invoices/QVInvoiceTableViewHeaderView.h"
#include "screens/invoices/QVInvoiceTableViewImageCell.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QSet>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using platform::Color;
using platform::SortDescriptor;
using platform::TableColumn;

// The rows' alternating white and light-blue backgrounds and the highlight
// of the selected rows, under the cells: the cells draw only their text.
class QVInvoiceScreenTableView::RowBackground : public platform::View {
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
        // Only rows touching the dirty rectangle are painted. If RowHeight were 20, a rectangle
        // from 45 to 90 would give rows 2 to 4.
        const int first = std::max(0, int(dirty.top() / RowHeight));
        const int last = int(dirty.bottom() / RowHeight);
        for (int row = first; row <= last; ++row) {
            const QRectF r(0, row * RowHeight, bounds().width(), RowHeight);
            Color color = row % 2 ? alternateRowColor() : Color::white();
            // The stripes run on below the last row, so the row count is checked before the table
            // is asked about a selection there.
            if (row < table->numberOfRows() && table->isRowSelected(row))
                color = table->selectionHighlightColor();
            // Copy replaces the old pixels instead of blending, so a deselected row keeps no trace
            // of its highlight.
            context->fillRect(r.intersected(dirty), color, platform::CompositingOperation::Copy);
        }
    }
    // Clicks belong to the table.
    View *hitTest(const QPointF &) override { return nullptr; }

private:
    // Becomes null when the table is destroyed; drawRect then paints nothing.
    QPointer<ZVTableView> m_table;
};

// Only stores the layouts and cell names. The views are made in awakeFromNib, so m_table is null
// until then and methods that can run earlier check it.
QVInvoiceScreenTableView::QVInvoiceScreenTableView(const QRectF &frame, QList<Column> columns,
                                                   const QString &iconCellName, const QString &textCellName)
    : View(frame), m_columns(std::move(columns)), m_iconCellName(iconCellName), m_textCellName(textCellName)
{
}

QVInvoiceScreenTableView::~QVInvoiceScreenTableView()
{
    // The notification centre knows this view by its address, so the registration made in
    // attachToDocument must not outlive it.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

Color QVInvoiceScreenTableView::alternateRowColor()
{
    // The parts are 237, 243 and 254 out of 255.
    return Color::deviceRGB(0.9294117647058824, 0.9529411764705882, 0.996078431372549, 1);
}

void QVInvoiceScreenTableView::layOutBackground()
{
    if (!m_background || !m_table)
        return;
    const QRectF b = m_table->bounds();
    // The larger height wins: with rows of 20 in a table 200 high, 3 rows give 200, so the stripes
    // fill the space below them, and 30 rows give 600.
    m_background->setFrame(QRectF(0, 0, b.width(), std::max(b.height(), m_table->numberOfRows() * RowHeight)));
    // Under every cell.
    if (m_table->subviews().value(0) != m_background.data()) {
        // Taken out before the list is read again, so that the first subview is another view to be
        // placed below, never the background itself.
        m_background->removeFromSuperview();
        const QList<platform::View *> subviews = m_table->subviews();
        if (subviews.isEmpty())
            m_table->addSubview(m_background);
        else
            m_table->addSubview(m_background, Ordering::Below, subviews.first());
    }
}

// ---- Set-up ------------------------------------------------------------------------------

void QVInvoiceScreenTableView::awakeFromNib()
{
    // A second call would build a second table on top of the first.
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
    // The frameDidChange connection below depends on these notices to keep the background as large
    // as the table.
    m_table->setPostsFrameChangedNotifications(true);
    m_scrollView->setDocumentView(m_table);

    m_background = new RowBackground(m_table);
    m_table->addSubview(m_background);
    connect(m_table.data(), &View::frameDidChange, this, [this](View *) { layOutBackground(); });
    // The connection covers later changes only, so the first layout is done by hand.
    layOutBackground();

    // Starts from no columns, so the table ends up with just those of m_columns, in that order.
    m_table->removeAllTableColumns();
    m_table->setTrackMouse(true);
    buildColumns();

    auto *header = new QVInvoiceTableViewHeaderView(QRectF(0, 0, 20, HeaderHeight));
    header->setTableView(m_table);
    m_table->setHeaderView(header);
    const double scrollerWidth = 15;
    m_table->setCornerView(new QVInvoiceTableViewCornerView(QRectF(0, 0, scrollerWidth, HeaderHeight)));
    // Must come before enableAtleastOneColumn, which falls back on the first item of this menu.
    buildHeaderMenu();
    header->setMenu(m_headerMenu.get());

    // Set once the columns exist, because reloadData makes the table ask this object for rows and
    // cells.
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->reloadData();
    enableAtleastOneColumn();
    m_table->setDoubleAction([this](platform::ViewTableView *table) { doubleClicked(table); });
    // Lets eventFilter see the table's mouse releases, which the Icon column's single click
    // depends on.
    m_table->installEventFilter(this);

    m_table->deleteActions()->addTarget(this, &QVInvoiceScreenTableView::delete_);
    // The Edit menu's commands reach the inner table (the first responder
    // after a click) or this view; both hand them to the screen.
    const auto screen = [this]() -> platform::Responder * { return screenController(); };
    QVEditCommands::forward(this, screen);
    QVEditCommands::forward(m_table, screen);
    m_table->enterActions()->addTarget(this, &QVInvoiceScreenTableView::enter);
    m_table->escActions()->addTarget(this, &QVInvoiceScreenTableView::esc);
    m_table->registerForDraggedTypes(dragTypesToAccept());
    // Made after it was placed in its window: the document's part now.
    if (window())
        attachToDocument();
}

void QVInvoiceScreenTableView::buildColumns()
{
    for (const Column &layout : m_columns) {
        const QString identifier = QString::fromLatin1(layout.identifier);
        auto column = std::make_unique<TableColumn>(identifier);
        QString title = QString::fromLatin1(layout.title);
        // This title's text has a "%@" place, which is cut out here: a text like "Total (%@)"
        // would become "Total ()". The Icon title is used as it stands, without a lookup in the
        // string table.
        if (identifier == QLatin1String("TotalInDefault"))
            title = platform::localized(title).replace(QStringLiteral("%@"), QString());
        else if (identifier != QLatin1String("Icon"))
            title = platform::localized(title);
        column->setTitle(title);
        if (identifier == QLatin1String("Icon")) {
            // Equal limits lock the column at 21 points. The others get only a lower limit of 25,
            // and widenToHold can raise their upper one.
            column->setMinWidth(21);
            column->setMaxWidth(21);
            column->setWidth(21);
        } else {
            column->setMinWidth(25);
        }
        m_table->addTableColumn(std::move(column));
    }
}

void QVInvoiceScreenTableView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    attachToDocument();
}

void QVInvoiceScreenTableView::attachToDocument()
{
    // No document is found while the view is outside a document's window; the next move to a
    // window tries again.
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document)
        return;
    // Runs on every call, even for a document that is already observed, so an implementation must
    // bear being repeated. The observer below is added once per document.
    prepareForDocument(document);
    if (m_observedDocument == document)
        return;
    // Without this, currency changes in the former document would still reach the view after it
    // moved to another one.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_observedDocument = document;
    // The callback holds a guarded pointer, so a notice arriving after the view is gone is
    // ignored.
    QPointer<QVInvoiceScreenTableView> self(this);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QVExchangeRates::CurrenciesChangedNotification, static_cast<const void *>(document),
        [self](const platform::Notification &) {
            if (self)
                self->currenciesChanged();
        });
}

// ---- Sorting ---------------------------------------------------------------------------------

const QVInvoiceScreenTableView::Column *QVInvoiceScreenTableView::columnNamed(const QString &identifier) const
{
    for (const Column &layout : m_columns) {
        // The result points into m_columns, so it holds only as long as that list is left
        // unchanged.
        if (identifier == QLatin1String(layout.identifier))
            return &layout;
    }
    return nullptr;
}

std::optional<SortDescriptor> QVInvoiceScreenTableView::sortPrototypeOf(const QString &identifier) const
{
    const Column *layout = columnNamed(identifier);
    // A column without a sort key has no prototype, so a click on its header changes nothing and
    // it shows no arrow.
    if (!layout || !layout->sortKey)
        return std::nullopt;
    return SortDescriptor(QString::fromLatin1(layout->sortKey), true, layout->comparison);
}

void QVInvoiceScreenTableView::setSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    // This stores the order and updates the arrows but does not sort the rows; a caller must
    // reload afterwards, as tableViewDidClickTableColumn does.
    m_sortDescriptors = descriptors;
    updateSortIndicators();
}

void QVInvoiceScreenTableView::updateSortIndicators()
{
    if (!m_table)
        return;
    // Only the leading descriptor gets an arrow; those after it merely settle ties.
    const std::optional<SortDescriptor> first =
        m_sortDescriptors.isEmpty() ? std::nullopt : std::optional<SortDescriptor>(m_sortDescriptors.first());
    for (TableColumn *column : m_table->tableColumns()) {
        const std::optional<SortDescriptor> prototype = sortPrototypeOf(column->identifier());
        TableColumn::SortIndicator indicator = TableColumn::SortIndicator::None;
        // Columns are matched by sort key and not by identifier, so two columns sharing a key
        // would both show the arrow.
        if (first && prototype && prototype->key() == first->key())
            indicator = first->ascending() ? TableColumn::SortIndicator::Ascending
                                           : TableColumn::SortIndicator::Descending;
        column->setSortIndicator(indicator);
    }
    if (platform::View *header = m_table->headerView())
        header->update();
}

void QVInvoiceScreenTableView::tableViewDidClickTableColumn(platform::ViewTableView *, TableColumn *column)
{
    if (!column)
        return;
    const std::optional<SortDescriptor> prototype = sortPrototypeOf(column->identifier());
    if (!prototype)
        return;
    QList<SortDescriptor> descriptors = m_sortDescriptors;
    // A click on the leading column flips its direction; a click on another puts that one in
    // front, ascending, with the former order behind it for ties. From date, client, a click on
    // client gives client, date, and a second click gives client descending, date.
    if (!descriptors.isEmpty() && descriptors.first().key() == prototype->key()) {
        descriptors[0] = descriptors.first().reversedSortDescriptor();
    } else {
        // Drops the column's older entry first, so that no key is in the list twice.
        descriptors.removeIf([&](const SortDescriptor &d) { return d.key() == prototype->key(); });
        descriptors.prepend(*prototype);
    }
    setSortDescriptors(descriptors);
    reload();
}

// ---- Columns ---------------------------------------------------------------------------------

bool QVInvoiceScreenTableView::isColumnShown(const QString &identifier) const
{
    TableColumn *column = m_table ? m_table->tableColumnWithIdentifier(identifier) : nullptr;
    // A missing table or an unknown identifier counts as not shown.
    return column && !column->isHidden();
}

void QVInvoiceScreenTableView::enableAtleastOneColumn()
{
    if (!m_table || m_table->numberOfColumns() == 0)
        return;
    // One visible column is enough. If all are hidden, the header menu's first item is toggled as
    // though it had been picked.
    for (TableColumn *column : m_table->tableColumns()) {
        if (!column->isHidden())
            return;
    }
    if (m_headerMenu && m_headerMenu->numberOfItems() > 0)
        toggleColumnsOfMenuItem(m_headerMenu->itemAtIndex(0));
}

void QVInvoiceScreenTableView::saveColumnInformation()
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document || !m_table)
        return;
    // Read before the settings change begins. The callback below holds this list by reference, so
    // it must run before changeViewSettings returns.
    const auto columns = m_table->columnsInformation();
    document->changeViewSettings(
        [this, &columns](QVPreferences *preferences) { storeColumnInformation(preferences, columns); });
}

void QVInvoiceScreenTableView::tableViewColumnDidMove(platform::ViewTableView *, int oldIndex, int newIndex)
{
    // While the flag is set, the move comes from the code, so it is neither checked nor saved.
    if (m_applyingLayout || !m_table)
        return;
    if (!shouldReorderColumn(oldIndex, newIndex)) {
        // Icon stays first: the move is taken back at once.
        m_applyingLayout = true;
        // The indexes are swapped to undo the move: a column dragged from 2 to 0 goes from 0 back
        // to 2. The flag keeps this second move from being handled as a new one.
        m_table->moveColumn(newIndex, oldIndex);
        m_applyingLayout = false;
        return;
    }
    saveColumnInformation();
}

void QVInvoiceScreenTableView::tableViewColumnDidResize(platform::ViewTableView *, TableColumn *, double)
{
    // Widths set by widenToHold pass through with the flag up and so stay out of the preferences.
    if (!m_applyingLayout)
        saveColumnInformation();
}

// ---- Cells ------------------------------------------------------------------------------------

QVInvoice *QVInvoiceScreenTableView::invoiceAtRow(int row) const
{
    // A row such as -1 or one past the end gives null. An entry of the list may be null too, so
    // callers must check the result.
    if (row < 0 || row >= m_tableViewItems.size())
        return nullptr;
    return m_tableViewItems.at(row);
}

QString QVInvoiceScreenTableView::statusText(const QVInvoice *invoice)
{
    if (!invoice)
        return QString("");
    // Tested before the stored status, so an overdue invoice reads "Overdue" even if it is marked
    // as sent.
    if (invoice->isOverdue())
        return platform::localized(QStringLiteral("Overdue"));
    // A missing status is looked up as 0. Whatever is neither sent nor paid reads "Draft".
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

int QVInvoiceScreenTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    return int(m_tableViewItems.size());
}

platform::StyledText QVInvoiceScreenTableView::cellText(const QString &identifier, const QString &text, double width,
                                                    platform::TextAlignment alignment)
{
    const platform::Font font = ZVFonts::myriadProRegularWithSize(12);
    platform::TextAttributes attributes;
    attributes.font = font;
    attributes.color = platform::Color::black();
    // A column narrower than the margin taken off by the caller would otherwise give a negative
    // width.
    width = std::max(0.0, width);
    static const QSet<QString> amounts = {QStringLiteral("Total"), QStringLiteral("Paid"), QStringLiteral("Unpaid"),
                                          QStringLiteral("Overdue"), QStringLiteral("Overpaid"),
                                          QStringLiteral("TotalInDefault")};
    // Amounts are set in a smaller size instead of being cut, because 1,250.00 cut to its first
    // digits would read as another sum. The size has a lower limit, so the result can still be
    // wider than asked.
    if (amounts.contains(identifier)) {
        attributes.alignment = alignment;
        return platform::StyledText::shrunkToWidth(text, attributes, width, ZVAmountText::smallestSizeFor(font));
    }
    // Other texts keep their size and lose their end when they don't fit.
    const QString cut = platform::StyledText::truncatedString(text, attributes, width);
    return ZVConvert::attributedStringFromString(cut, font, attributes.color, alignment);
}

platform::View *QVInvoiceScreenTableView::tableViewViewForTableColumn(platform::ViewTableView *table,
                                                                      TableColumn *column, int row)
{
    if (!column || !table)
        return nullptr;
    if (column->identifier() == QLatin1String("Icon")) {
        auto *cell = qobject_cast<QVInvoiceTableViewImageCell *>(table->makeViewWithIdentifier(m_iconCellName));
        if (!cell) {
            const platform::Image icon = QVInvoiceArtwork::imageNamed(QStringLiteral("tableViewRowIcon.png"));
            cell = new QVInvoiceTableViewImageCell(icon);
            // The object name is what lets makeViewWithIdentifier find this cell again for reuse.
            cell->setObjectName(m_iconCellName);
        }
        // Set on reused cells too, since they still carry the state of the row they showed before.
        cell->setCellVisible(showsIconOfNewCell(table, row));
        return cell;
    }
    auto *cell = qobject_cast<QVInvoiceTableViewCell *>(table->makeViewWithIdentifier(m_textCellName));
    if (!cell) {
        cell = new QVInvoiceTableViewCell();
        cell->setObjectName(m_textCellName);
    }
    const platform::StyledText value = objectValueForTableColumn(column->identifier(), row);
    cell->setObjectValue(value);
    // Only queues the change, so column widths stay put while the table is still asking for cells.
    widenToHold(column, value);
    return cell;
}

void QVInvoiceScreenTableView::widenToHold(TableColumn *column, const platform::StyledText &value)
{
    // What cellText is given of the column's width (see the rows' objectValueForTableColumn).
    constexpr double kColumnMargin = 10;
    if (!column || value.length() == 0)
        return;
    // A text 83.2 wide needs 84 + 10 = 94, so a column of 80 grows to 94 while one of 94 or more
    // is left alone. Columns are never narrowed here.
    const double need = std::ceil(value.size().width()) + kColumnMargin;
    if (need <= column->width())
        return;
    QPointer<QVInvoiceScreenTableView> self(this);
    const QString identifier = column->identifier();
    // Runs from the event loop, after the current pass over the cells. The column is found again
    // by its identifier, as the pointer may no longer be valid by then.
    QTimer::singleShot(0, this, [self, identifier, need] {
        TableColumn *widened = self && self->m_table ? self->m_table->tableColumnWithIdentifier(identifier) : nullptr;
        // Several cells of one column may have queued a width. If 120 has been applied, a later 94
        // has nothing left to do.
        if (!widened || widened->width() >= need)
            return;
        // Not the user's width: nothing of it is saved.
        self->m_applyingLayout = true;
        // The upper limit is raised first, so that it cannot hold the new width back.
        widened->setMaxWidth(std::max(widened->maxWidth(), need));
        widened->setWidth(need);
        self->m_table->columnsDidChange();
        self->m_applyingLayout = false;
        if (platform::View *header = self->m_table->headerView())
            header->update();
        // The texts were fitted to the old width, so they are made again for the new one.
        self->reloadCellValues();
    });
}

void QVInvoiceScreenTableView::reloadCellValues()
{
    if (!m_table)
        return;
    const std::vector<TableColumn *> columns = m_table->tableColumns();
    // Only rows that have views now are refilled; the others get their values when their cells are
    // made. Views and columns are paired by position, and the shorter list ends the loop.
    m_table->enumerateAvailableRowViews([&](int row, const std::vector<platform::View *> &views) {
        for (size_t column = 0; column < views.size() && column < columns.size(); ++column) {
            // The cast skips the icon cells, which hold no text.
            if (auto *cell = qobject_cast<QVInvoiceTableViewCell *>(views[column])) {
                const platform::StyledText value = objectValueForTableColumn(columns[column]->identifier(), row);
                cell->setObjectValue(value);
                widenToHold(columns[column], value);
            }
        }
    });
    m_table->update();
}

void QVInvoiceScreenTableView::tableViewWillDisplayCell(ZVTableView *table, platform::View *cell, TableColumn *,
                                                        int row)
{
    auto *icon = qobject_cast<QVInvoiceTableViewImageCell *>(cell);
    if (!icon)
        return;
    // The icon shows only in selected rows that hold an invoice.
    const bool visible = table && invoiceAtRow(row) && table->isRowSelected(row);
    if (icon->isCellVisible() != visible) {
        icon->setCellVisible(visible);
        icon->update();
    }
}

void QVInvoiceScreenTableView::tableViewSelectionDidChange(platform::ViewTableView *)
{
    // The highlight is painted by the background and not by the cells, so it has to be redrawn
    // whenever the selection changes.
    if (m_background)
        m_background->update();
    if (QVInvoiceScreenController *screen = screenController())
        screen->updateButtons();
}

// ---- Selection and opening -------------------------------------------------------------------

void QVInvoiceScreenTableView::selectAll()
{
    if (!m_table)
        return;
    std::set<int> rows;
    for (int row = 0; row < m_tableViewItems.size(); ++row) {
        // Rows without an invoice stay unselected.
        if (m_tableViewItems.at(row))
            rows.insert(row);
    }
    m_table->selectRowIndexes(rows, false);
}

QList<QVInvoice *> QVInvoiceScreenTableView::selectedInvoices() const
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

void QVInvoiceScreenTableView::setSelectedInvoices(const QList<QVInvoice *> &invoices)
{
    if (!m_table)
        return;
    std::set<int> rows;
    for (QVInvoice *invoice : invoices) {
        const int row = int(m_tableViewItems.indexOf(invoice));
        // A null invoice could match an empty entry of the list, so it is refused even when a row
        // is found. Invoices not in the list are skipped, and if none is found the selection is
        // cleared.
        if (invoice && row >= 0)
            rows.insert(row);
    }
    // Selecting rows can call the delegate, which reaches the screen's code, so the view is
    // checked again before it is used.
    QPointer<QVInvoiceScreenTableView> self(this);
    m_table->selectRowIndexes(rows, false);
    // The set is ordered, so its first element is the topmost selected row.
    if (self && m_table && !rows.empty())
        m_table->scrollRowToVisible(*rows.begin());
}

void QVInvoiceScreenTableView::doubleClicked(QObject *)
{
    if (!m_table)
        return;
    // Set before the row is opened, because the mouse release that ends a double click also queues
    // openClickedIcon.
    m_openedByDoubleClick = true;
    openRow(m_table->clickedRow());
}

bool QVInvoiceScreenTableView::eventFilter(QObject *watched, QEvent *event)
{
    // The table's click action: after a plain click has been handled, a
    // click in the Icon column opens its invoice.
    if (watched == m_table.data() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The queued call may run after the view is destroyed, hence the guarded pointer.
        QPointer<QVInvoiceScreenTableView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->openClickedIcon();
            },
            Qt::QueuedConnection);
    }
    // The release is only watched here, not swallowed: the base class decides whether it goes on
    // to the table.
    return View::eventFilter(watched, event);
}

void QVInvoiceScreenTableView::enter(QObject *)
{
    // With no row or several rows selected, Enter does nothing. The count also makes sure there is
    // a first index to read.
    if (m_table && m_table->numberOfSelectedRows() == 1)
        openRow(*m_table->selectedRowIndexes().begin());
}

void QVInvoiceScreenTableView::esc(QObject *)
{
    if (m_table)
        m_table->deselectAll();
}

platform::Menu *QVInvoiceScreenTableView::menuForRow(ZVTableView *table, int row)
{
    if (!table)
        return nullptr;
    // Focus goes to the table first, so that the commands picked from the menu are sent through
    // it.
    if (platform::Window *w = table->window())
        w->makeFirstResponder(table);
    // A right click inside the selection keeps it, so with rows 2 to 4 selected a click on 3
    // leaves all three for the menu, while a click on 7 selects row 7 alone.
    if (row >= 0 && !table->isRowSelected(row) && invoiceAtRow(row))
        table->selectRowIndexes({row}, false);
    QVInvoiceScreenController *screen = screenController();
    return screen ? screen->rightClickMenu() : nullptr;
}

// ---- Edit commands and menus -------------------------------------------------------------------

void QVInvoiceScreenTableView::validate(ZVTableView *table, platform::MenuItem *item)
{
    if (table)
        table->setValidateResult(validateMenuItem(item));
}

// ---- Dragging rows out ---------------------------------------------------------------------

platform::Image QVInvoiceScreenTableView::dragImageForRows(ZVTableView *, const std::set<int> &rows)
{
    // A single dragged row gets no picture from here, just an empty image.
    if (rows.size() < 2)
        return platform::Image();
    const platform::Image paper = QVDragImage::createDragImage(qint64(rows.size()));
    if (!paper.isValid())
        return platform::Image();
    const QSizeF size = paper.size();
    // A scale of zero or less would make an empty picture, so 1 is used in its place.
    const double scale = paper.scale() > 0 ? paper.scale() : 1.0;
    // Sizes are in points and turned into pixels by the scale: a paper of 100 by 80 at scale 2
    // gives 124 by 108 points, or 248 by 216 pixels.
    QImage pixels((QSizeF(size.width() + 24, size.height() + 28) * scale).toSize(),
                  QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter below works in points, so its offsets need no scaling.
    pixels.setDevicePixelRatio(scale);
    pixels.fill(Qt::transparent);
    {
        // At x 24 with its lower edge on the picture's lower edge.
        QPainter painter(&pixels);
        painter.drawImage(QPointF(24, 28), paper.toQImage());
    }
    // The painter has ended with its block, so the drawing is finished before the pixels are
    // converted.
    return platform::Image::fromQImage(pixels, scale);
}

void QVInvoiceScreenTableView::cut(QObject *sender)
{
    // Without a controller this and the commands below do nothing.
    if (QVInvoiceScreenController *screen = screenController())
        screen->cut(sender);
}

void QVInvoiceScreenTableView::copy(QObject *sender)
{
    if (QVInvoiceScreenController *screen = screenController())
        screen->copy(sender);
}

void QVInvoiceScreenTableView::paste(QObject *sender)
{
    if (QVInvoiceScreenController *screen = screenController())
        screen->paste(sender);
}

void QVInvoiceScreenTableView::delete_(QObject *sender)
{
    // The table's delete action, connected in awakeFromNib, ends here as well.
    if (QVInvoiceScreenController *screen = screenController())
        screen->delete_(sender);
}

void QVInvoiceScreenTableView::selectAll(QObject *sender)
{
    // The menu command goes to the screen; the overload without a sender is the one that selects
    // the rows.
    if (QVInvoiceScreenController *screen = screenController())
        screen->selectAll(sender);
}
