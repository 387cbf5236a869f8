/*
 * Shows a document's invoices as a table of fifteen columns, live invoices first and archived ones
 * below a line that expands or collapses them. A reload filters both lists by the current search,
 * sorts them, joins them into rows and then applies the stored column layout or the default one.
 * Column identifiers tie the column table, the header menu, the default lists and the cell texts
 * together. Settings are read back from the preferences on reload, so a changed one must be stored
 * first. Several calls can end with the view, controller or document gone, which the QPointers
 * detect.
 */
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
#include "screens/invoices/QVPreparationSlices.h"

#include <QClipboard>
#include <QElapsedTimer>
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
    // Read from each invoice when sorting. A null key makes the column unsortable, as for Icon,
    // and a key with a dot leads through a related object, which keeps it out of the quick way in
    // sortInvoices.
    const char *sortKey;
    Comparison comparison;
    platform::TextAlignment alignment;
};

// A new column needs a row here and a branch in textForColumn, or its cells stay empty. Its
// identifier must also go into menuEntries to be toggled, and into defaultOrder and defaultShown
// to have a place in the default layout.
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
    // The match is exact, including case and spaces: "Due Date" finds its row while "DueDate"
    // gives null, which callers have to check for.
    for (const ColumnLayout &layout : kColumns) {
        if (identifier == QLatin1String(layout.identifier))
            return &layout;
    }
    return nullptr;
}

// The header menu: title, tag and the columns each item toggles.
struct MenuEntry {
    const char *title;
    // Above 1000 in each entry, which is how validateMenuItem tells header items from the edit
    // commands. The numbers do not follow the menu order, as 1012 stands between 1007 and 1008, so
    // an entry is looked up by tag and not by position.
    int tag;
    // The constructor registers a handler under this name and buildHeaderMenu gives the same name
    // to the menu item, so the two meet without further wiring.
    const char *action;
    // Must hold at least one identifier, as the first is read without a check to tell whether the
    // item counts as shown.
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
    // The pointer returned leads into the static list, so it stays valid after the call. Null
    // means that the tag belongs to no header item.
    for (const MenuEntry &layout : menuEntries()) {
        if (layout.tag == tag)
            return &layout;
    }
    return nullptr;
}

// The default layout: the columns shown, in the default order.
const QStringList &defaultOrder()
{
    // Differs from the order in which the columns are made in one respect: TotalInDefault goes
    // from index 13 to 8, next to Total, and the columns from Paid to Project each move one place
    // to the right.
    static const QStringList order{QStringLiteral("Icon"),     QStringLiteral("Status"),   QStringLiteral("To"),
                                   QStringLiteral("ID"),       QStringLiteral("Order"),    QStringLiteral("Date"),
                                   QStringLiteral("Due Date"), QStringLiteral("Total"),    QStringLiteral("TotalInDefault"),
                                   QStringLiteral("Paid"),     QStringLiteral("Unpaid"),   QStringLiteral("Overdue"),
                                   QStringLiteral("Overpaid"), QStringLiteral("Project"),  QStringLiteral("Notes")};
    return order;
}

const QStringList &defaultShown()
{
    // Seven of the fifteen columns. The other eight exist in the table but start hidden, and each
    // of them can be shown from the header menu.
    static const QStringList shown{QStringLiteral("Icon"),     QStringLiteral("Status"), QStringLiteral("To"),
                                   QStringLiteral("ID"),       QStringLiteral("Due Date"), QStringLiteral("Total"),
                                   QStringLiteral("TotalInDefault")};
    return shown;
}

QString amount(const platform::Decimal &value, const QVCurrency *currency)
{
    // The currency may be null; the amount is then formatted with an empty code.
    return ZVFormatting::currencyFormatter(value, currency ? currency->code() : QString());
}

QString dateText(const std::optional<platform::Date> &date)
{
    return date ? ZVConvert::stringFromDateDateStyle(date, ZVConvert::DateStyle::Short) : QString("");
}

// The columns as the shared table makes them.
QList<QVInvoiceScreenTableView::Column> screenColumns()
{
    QList<QVInvoiceScreenTableView::Column> columns;
    for (const ColumnLayout &layout : kColumns)
        columns.append({layout.identifier, layout.title, layout.sortKey, layout.comparison, layout.alignment});
    return columns;
}

} // namespace

QVInvoiceTableView::QVInvoiceTableView(const QRectF &frame)
    : QVInvoiceScreenTableView(frame, screenColumns(), QStringLiteral("InvoiceTableIconCell"),
                               QStringLiteral("InvoiceTableTextCell"))
{
    // The line starts out of sight, reaching from -100 to -81 above the top, and is not a subview
    // yet. A reload that has archived invoices gives it a row and adds it to the table.
    m_archive = new QVTableViewArchiveLine(QRectF(0, -100, frame.width(), 19));
    m_archive->setAutoresizingMask(WidthSizable);
    m_archive->changeActions()->addTarget(this, &QVInvoiceTableView::archiveChanged);
    // The helper calls prepareSearch for each slice, and prepareSearch itself stops the helper
    // once there is nothing left to read.
    m_preparing = new QVPreparationSlices(this, [this] { prepareSearch(); });
    // Each item of the header menu toggles its own column(s); the item tells which.
    for (const MenuEntry &layout : menuEntries()) {
        registerAction(QByteArray(layout.action), [this](QObject *sender) {
            showColumnsOfItem(qobject_cast<platform::MenuItem *>(sender));
        });
    }
}

QVInvoiceTableView::~QVInvoiceTableView()
{
    // The line is the table's subview only once the table has archived rows.
    if (m_archive && !m_archive->superview())
        delete m_archive.data();
}

QVInvoicesController *QVInvoiceTableView::controller() const
{
    // Looked up through the view at each call and not kept, so the answer follows the document the
    // view belongs to now. Null without a document, which callers check.
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->invoicesController() : nullptr;
}

QVInvoiceScreenController *QVInvoiceTableView::screenController() const
{
    return controller();
}

// ---- Set-up ------------------------------------------------------------------------------

void QVInvoiceTableView::buildHeaderMenu()
{
    // Assigning here deletes a menu built earlier, so pointers to its items must not be kept
    // across a rebuild.
    m_headerMenu = std::make_unique<platform::Menu>();
    for (const MenuEntry &layout : menuEntries()) {
        QString title = platform::localized(QString::fromLatin1(layout.title));
        // The title carries no currency code at this point. currenciesChanged finds the item by
        // this tag and writes the full title, so the number must be the same in both places.
        if (layout.tag == 1012)
            title.replace(QStringLiteral("%@"), QString());
        auto *item = new platform::MenuItem(title, QByteArray(layout.action));
        item->setTag(layout.tag);
        item->setTarget(this);
        m_headerMenu->addItem(item);
    }
}

void QVInvoiceTableView::prepareForDocument(QVDocument *document)
{
    // The document must not be null once the table exists, as its controller is asked for without
    // a check. The final call also reloads the rows, so nothing else is needed to fill the table.
    if (m_table) {
        if (QVInvoicesController *invoices = document->invoicesController())
            m_table->setMenu(invoices->actionMenu());
    }
    currenciesChanged();
}

void QVInvoiceTableView::currenciesChanged()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
    // With EUR as the default currency the title becomes "Total (EUR)". The placeholder is taken
    // out even when no currency is found, so it does not reach the screen.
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
    // The cells of this column hold amounts converted to the default currency, so new titles alone
    // would leave old amounts below them.
    reload();
}

// ---- Archive line --------------------------------------------------------------------

void QVInvoiceTableView::saveArchiveLineStatus()
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document || !m_archive)
        return;
    // Copied first, so the function handed to the document holds a plain value and no pointer to
    // this view.
    const bool expanded = m_archive->expanded();
    document->changeViewSettings(
        [expanded](QVPreferences *preferences) { preferences->setInvoicesTableShowArchived(expanded); });
}

void QVInvoiceTableView::archiveChanged(QObject *)
{
    QPointer<QVInvoiceTableView> self(this);
    // Storing must come before reloading: reload sets the line's expanded state from the
    // preferences, so the other order would put the line back to its old state. Storing can also
    // end with the view gone, hence the check.
    saveArchiveLineStatus();
    if (self)
        reload();
}

// ---- Reload ---------------------------------------------------------------------------------

std::optional<SortDescriptor> QVInvoiceTableView::sortPrototypeForColumn(const QString &identifier)
{
    const ColumnLayout *layout = columnLayout(identifier);
    // Icon has no key and an unknown identifier has no layout; both give no prototype.
    if (!layout || !layout->sortKey)
        return std::nullopt;
    // The prototype carries the column's own comparison, so To, ID and Order compare as localized
    // text, while dates and amounts compare plainly. It starts ascending.
    return SortDescriptor(QString::fromLatin1(layout->sortKey), true, layout->comparison);
}

void QVInvoiceTableView::reload()
{
    m_tableViewItems.clear();
    // Stands for no archive line. Rows count from 0, so tableViewShouldSelectRow refuses none of
    // them while this holds.
    m_archiveRow = -1;
    QVDocument *document = QVGlobal::documentForView(this);
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    // The stored setting decides and not the line's present state. Without a document or a stored
    // value the line is collapsed.
    if (m_archive)
        m_archive->setExpanded(preferences && preferences->invoicesTableShowArchived().value_or(false));

    // One search is used for both lists, so the live and the archived rows answer the same
    // question. A list that is not set counts as empty.
    const QVInvoiceSearch search = QVInvoiceSearch::currentSearchForView(this);
    QList<QVInvoice *> live =
        m_listSearch.filter(QVInvoiceListSearch::Live, search, m_items.value_or(QList<QVInvoice *>()));
    QList<QVInvoice *> archived =
        m_listSearch.filter(QVInvoiceListSearch::Archived, search, m_archived.value_or(QList<QVInvoice *>()));

    // Sorted apart, so archived invoices stay below the live ones whatever column is chosen.
    sortInvoices(live, m_sortDescriptors);
    sortInvoices(archived, m_sortDescriptors);
    // The first key of a search should find the texts read.
    if ((m_items && !m_items->isEmpty()) || (m_archived && !m_archived->isEmpty()))
        m_preparing->start();

    m_tableViewItems = live;
    if (m_archive) {
        // Asks the unfiltered list, so the line stays in place with a count of 0 when a search
        // finds no archived invoice.
        if (m_archived && !m_archived->isEmpty() && m_table) {
            // With 3 live invoices the line covers row 3 at 3 * RowHeight, the null entry appended
            // below holds that row, and archived invoices begin at row 4. The line's colour
            // follows the parity of its row, so row 3 gets the alternate colour and row 2 would be
            // white.
            const int rows = int(m_tableViewItems.size());
            m_archive->setFrame(QRectF(0, RowHeight * rows, m_table->frame().width(), RowHeight));
            m_archive->setBackgroundColor(rows % 2 == 0 ? Color::white() : alternateRowColor());
            m_archiveRow = rows;
            m_tableViewItems.append(nullptr);
            m_archive->setCount(archived.size());
            m_archive->removeFromSuperview();
            m_table->addSubview(m_archive);
            if (m_archive->expanded())
                m_tableViewItems.append(archived);
        } else {
            // Moved above the table's top instead of removed, as it may still be a subview from a
            // reload that had archived invoices. The destructor deletes it only when it has no
            // superview.
            m_archive->setFrame(QRectF(0, -100, m_archive->frame().width(), RowHeight));
        }
    }

    if (!m_table)
        return;
    // Reloading the data can run code that ends with this view or its table gone, so both are
    // checked before a member is used again.
    QPointer<QVInvoiceTableView> self(this);
    m_table->reloadData();
    if (!self || !m_table)
        return;
    m_table->deselectAll();
    layOutBackground();

    // Raised while the stored or default layout is applied and once more while Icon is moved, so
    // that these changes can be told from the user's own.
    m_applyingLayout = true;
    const QByteArray stored = preferences ? preferences->invoicesTableColumns() : QByteArray();
    // The default layout takes over when the table does not accept the stored information, which
    // includes having no preferences to read it from.
    if (!m_table->updateColumnsFromInformation(stored))
        applyDefaultColumnLayout();
    m_applyingLayout = false;
    // A stored layout may move Icon; it stays first.
    const int icon = m_table->columnWithIdentifier(QStringLiteral("Icon"));
    // Nothing is moved when Icon is absent or already first. Its place matters beyond looks, as
    // openInvoice opens an invoice on a click in column 0.
    if (icon > 0) {
        m_applyingLayout = true;
        m_table->moveColumn(icon, 0);
        m_applyingLayout = false;
    }
    m_table->columnsDidChange();
    updateSortIndicators();
}

void QVInvoiceTableView::prepareSearch()
{
    // Lists of a table no document shows any more are not read.
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document || !document->database()) {
        // The helper would otherwise go on calling for a table that has nothing to prepare for.
        m_preparing->stop();
        return;
    }
    // A few milliseconds a slice, so that a key typed meanwhile waits no
    // longer than that: the slice looks at the clock after every step, and
    // a step of 256 invoices reading their texts took up to 25 ms on a busy
    // machine at 100,000 invoices.
    constexpr qsizetype step = 64;
    QElapsedTimer slice;
    slice.start();
    bool done = false;
    while (!done && slice.elapsed() < 3) {
        // The archived list gets its step only once the live one reports that it is prepared,
        // because && stops at the first false. When the time runs out first, done stays false, the
        // helper is left running and the next call goes on with the work.
        done = m_listSearch.prepare(QVInvoiceListSearch::Live, m_items.value_or(QList<QVInvoice *>()), step)
            && m_listSearch.prepare(QVInvoiceListSearch::Archived, m_archived.value_or(QList<QVInvoice *>()), step);
    }
    if (done)
        m_preparing->stop();
}

void QVInvoiceTableView::sortInvoices(QList<QVInvoice *> &invoices, const QList<SortDescriptor> &descriptors)
{
    // Also guards the call of first() below, which needs a descriptor to be there.
    if (descriptors.isEmpty() || invoices.size() < 2)
        return;
    // The amount columns, by far the most clicked, read each invoice's amount
    // once and compare the amounts themselves; anything else, and several
    // descriptors, go the general way.
    const SortDescriptor &first = descriptors.first();
    // A single plain key is only a candidate. Whether it names an amount shows in the values
    // themselves, so the loop below tries it and gives up at the first value that is present and
    // not a Decimal, as happens with dates and texts.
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
                // A missing value does not rule out an amount column. If the key has no value on
                // any invoice, the entries all compare equal and the list keeps its order.
                entries.push_back({invoice, std::nullopt});
            } else if (value.metaType() == QMetaType::fromType<platform::Decimal>()) {
                entries.push_back({invoice, value.value<platform::Decimal>()});
            } else {
                // Giving up here costs only the values read so far: the list itself has not been
                // touched, so the general way starts from the incoming order.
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
                // Descending turns the test round and not the finished list, so equal amounts keep
                // their incoming order in both directions. The amounts 5, none and 3 become none,
                // 3, 5 ascending and 5, 3, none descending.
                return ascending ? order < 0 : order > 0;
            });
            for (size_t i = 0; i < entries.size(); ++i)
                invoices[qsizetype(i)] = entries[i].invoice;
            return;
        }
    }
    // The general sort works on a list of objects. Only invoices are put in, so casting each one
    // back to an invoice is correct.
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
        // Each column gets its visibility and width set, so nothing of an earlier layout shows
        // through.
        column->setHidden(!defaultShown().contains(column->identifier()));
        column->setWidth(column->identifier() == QLatin1String("To") ? 160 : 100);
    }
    // Places are filled from the left, so a move disturbs only places not settled yet. With the
    // columns still in the order they were made, the first eight stay, TotalInDefault moves from
    // 13 to 8 and pushes Paid from 8 to 9, after which the rest already fit.
    for (int place = 0; place < defaultOrder().size(); ++place) {
        const int index = m_table->columnWithIdentifier(defaultOrder().at(place));
        if (index >= 0 && index != place)
            m_table->moveColumn(index, place);
    }
    m_table->columnsDidChange();
}

// ---- Columns ---------------------------------------------------------------------------------

void QVInvoiceTableView::setColumnsShown(const QStringList &identifiers, bool shown)
{
    if (!m_table)
        return;
    for (const QString &identifier : identifiers) {
        // An identifier without a column is passed over. The table hears of the change once, after
        // the whole list is done.
        if (TableColumn *column = m_table->tableColumnWithIdentifier(identifier))
            column->setHidden(!shown);
    }
    m_table->columnsDidChange();
}

void QVInvoiceTableView::showColumnsOfItem(platform::MenuItem *item)
{
    const MenuEntry *layout = item ? menuEntryForTag(item->tag()) : nullptr;
    // No item, or one whose tag is not in the header menu, changes and saves nothing.
    if (!layout)
        return;
    // The check mark tells whether the column shows now; the first column
    // of an item decides for both of "Unpaid & Overdue".
    const bool shownNow = item->state() == 1 || isColumnShown(layout->columns.first());
    // With Unpaid shown and Overdue hidden, the first click hides both and the next one shows
    // both, so the pair is in step from then on.
    setColumnsShown(layout->columns, !shownNow);
    item->setState(shownNow ? 0 : 1);
    // Comes before the saving, so that the layout stored is the one this call leaves behind.
    enableAtleastOneColumn();
    saveColumnInformation();
}

void QVInvoiceTableView::storeColumnInformation(QVPreferences *preferences, const QByteArray &information)
{
    preferences->setInvoicesTableColumns(information);
}

void QVInvoiceTableView::toggleColumnsOfMenuItem(platform::MenuItem *item)
{
    showColumnsOfItem(item);
}

bool QVInvoiceTableView::shouldReorderColumn(int column, int toColumn) const
{
    // Column 0 can neither be dragged away nor have another column dropped in its place, which
    // keeps Icon first.
    return column != 0 && toColumn != 0;
}

// ---- Cells ------------------------------------------------------------------------------------

QString QVInvoiceTableView::textForColumn(const QString &identifier, const QVInvoice *invoice) const
{
    // Covers the row of the archive line, whose entry in the items is null.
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
    // A missing total is shown as zero in the invoice's own currency and not as an empty cell.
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
        // An unnamed project gets a placeholder, so its cell differs from that of an invoice
        // without a project, which is empty.
        return name.isEmpty() ? platform::localized(QStringLiteral("(No Name)")) : name;
    }
    if (identifier == QLatin1String("TotalInDefault")) {
        // The document is found through the invoice's own context, so the default currency belongs
        // to the database the invoice lives in.
        QVDocument *document = QVGlobal::documentByContext(invoice->managedObjectContext());
        QVDatabase *database = document ? document->database() : nullptr;
        QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
        // Without a rate the total stays in its own currency, with its own
        // sign, rather than pass for an amount in the column's currency.
        if (const std::optional<platform::Decimal> converted = invoice->convertedTotal(currency))
            return amount(*converted, currency);
        return amount(invoice->total().value_or(platform::Decimal()), invoice->currency());
    }
    if (identifier == QLatin1String("Notes"))
        return invoice->notes();
    // Reached by Icon, which has no text, and by identifiers no branch knows.
    return QString("");
}

StyledText QVInvoiceTableView::objectValueForTableColumn(const QString &identifier, int row) const
{
    const platform::Font font = ZVFonts::myriadProRegularWithSize(12);
    const Color black = Color::black();
    const QVInvoice *invoice = invoiceAtRow(row);
    const ColumnLayout *layout = columnLayout(identifier);
    // An invoice without a context is not asked for its texts. Such a row, the archive line and an
    // unknown column get an empty text.
    if (!invoice || !invoice->managedObjectContext() || !layout)
        return ZVConvert::attributedStringFromString(QString(""), font, black, platform::TextAlignment::Left);
    TableColumn *column = m_table ? m_table->tableColumnWithIdentifier(identifier) : nullptr;
    // The text gets 10 less than the column's width, so 90 in a column of 100, and 0 when the
    // column is not found.
    return cellText(identifier, textForColumn(identifier, invoice), column ? column->width() - 10 : 0,
                    layout->alignment);
}

bool QVInvoiceTableView::tableViewShouldSelectRow(platform::ViewTableView *, int row)
{
    return row != m_archiveRow;
}

// ---- Selection and opening -------------------------------------------------------------------

void QVInvoiceTableView::setSelectedInvoices(const QList<QVInvoice *> &invoices)
{
    // Kept before the base class acts on the list, so code run during that call already finds the
    // new selection here.
    m_selectedInvoices = invoices;
    QVInvoiceScreenTableView::setSelectedInvoices(invoices);
}

void QVInvoiceTableView::openInvoiceAtRow(int row)
{
    QVInvoice *invoice = invoiceAtRow(row);
    QPointer<QVInvoicesController> invoices = controller();
    if (!invoice || !invoices)
        return;
    // Collapsing the top view can end with the controller gone, so the pointer is tested again
    // before the invoice is opened.
    invoices->collapseInfoTopView();
    if (invoices)
        invoices->switchToInvoiceInfoView(invoice);
}

void QVInvoiceTableView::openRow(int row)
{
    openInvoiceAtRow(row);
}

void QVInvoiceTableView::openClickedIcon()
{
    openInvoice(table());
}

void QVInvoiceTableView::openInvoice(QObject *)
{
    if (!m_table)
        return;
    // While the flag is set, this call only clears it and opens nothing. One click action is
    // swallowed that way and the next one works as usual.
    if (m_openedByDoubleClick) {
        m_openedByDoubleClick = false;
        return;
    }
    // Column 0 is Icon; clicks in other columns do not open the invoice from here.
    if (m_table->clickedColumn() == 0)
        openInvoiceAtRow(m_table->clickedRow());
}

// ---- Edit commands and menus -------------------------------------------------------------------

bool QVInvoiceTableView::validateMenuItem(platform::MenuItem *item)
{
    QVDocument *document = QVGlobal::documentForView(this);
    // While versions are being browsed each item is disabled, the column toggles included.
    if (!item || (document && document->isInVersionsBrowsing()))
        return false;
    const int tag = item->tag();
    if (tag > 1000) {
        // The mark is worked out afresh from the first column, because columns also change when a
        // stored or default layout is applied, without a click on the item.
        if (const MenuEntry *layout = menuEntryForTag(tag))
            item->setState(isColumnShown(layout->columns.first()) ? 1 : 0);
        return true;
    }
    switch (tag) {
    case 13:
    case 14:
    case 17:
        // These commands need at least one selected invoice.
        return !selectedInvoices().isEmpty();
    case 15:
        // Asks the clipboard each time, as its content can change outside the program.
        return Pasteboard(QGuiApplication::clipboard()->mimeData()).hasType(QVInvoicesController::invoiceCopyType());
    case 18:
        // Looks at the lists before filtering, so the command stays available when the search
        // hides all invoices.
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
    // The button is not needed, as reload reads the current search itself.
    reload();
}

// ---- Dragging rows out ---------------------------------------------------------------------

bool QVInvoiceTableView::tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                                       Pasteboard *pasteboard)
{
    if (!table || !pasteboard)
        return false;
    QPointer<QVInvoiceTableView> self(this);
    // The data is made from selectedInvoices(), so the dragged rows have to become the selection
    // first. Selecting can run code that ends with this view gone, which is checked before going
    // on.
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

QStringList QVInvoiceTableView::dragTypesToAccept() const
{
    return acceptedDragTypes();
}

QStringList QVInvoiceTableView::acceptedDragTypes()
{
    // The order is a ranking: firstDropType returns the first of these the drag offers, so a drag
    // holding both invoices and a client counts as invoices.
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
    // The place of the drop separates two uses: on a row it changes that invoice, and between rows
    // it brings new invoices into the list.
    const bool on = operation == platform::TableViewDropOn;
    if (type == QVInvoiceDropImporter::inventoryItemsDragType()) {
        const QVInvoice *invoice = invoiceAtRow(row);
        // Inventory items are taken only by an invoice that is not archived; an absent archived
        // value counts as not archived.
        return on && invoice && !invoice->archived().value_or(false) ? Pasteboard::DragOperationCopy
                                                                     : Pasteboard::DragOperationNone;
    }
    // Invoices are taken between rows and only from another source, so dragging rows within this
    // table does not duplicate them.
    if (type == QVInvoiceDropImporter::invoiceDragType())
        return !on && info.draggingSource() != table ? Pasteboard::DragOperationCopy : Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::clientDragType()) {
        const QByteArray data = Pasteboard(info.draggingData()).data(type);
        // Exactly one client must be in the drag; with none or with two there would be no single
        // client to assign.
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
    // The import and the reloads after it can run code that closes the document, so these are weak
    // pointers and are tested again before each later use.
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVInvoicesController> invoices = document ? document->invoicesController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    if (!invoices || !database || document->isInVersionsBrowsing())
        return false;
    const QString type = firstDropType(info);
    const bool on = operation == platform::TableViewDropOn;
    QVInvoice *invoice = invoiceAtRow(row);
    const QByteArray data = Pasteboard(info.draggingData()).data(type);

    // The kind is settled before the undo group is opened, so a refused drop returns without
    // leaving one behind. The conditions are tested here again and are partly stricter than during
    // the drag: a client or items let go on a row without an invoice pass validation but end as
    // None here.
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
    // Opened before the import and closed after it, so whatever one drop changes is undone in a
    // single step under this name.
    database->beginUndoGroupingWithName(platform::localized(QString::fromLatin1(group)));
    switch (kind) {
    case Kind::Inventory:
        // An empty result means nothing was added. The drop then reports false, although the group
        // is still closed and the view still refreshed below.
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
    // The database was reached through the document, so it is used again only while the document
    // is still there.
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
        // The rows stay the same and only their texts changed, so reading the cells again is
        // enough; the lists are not filtered or sorted anew.
        if (self && m_table)
            m_table->reloadData();
        break;
    case Kind::Invoices:
    case Kind::Recurring:
        // New invoices have no rows until the controller has reloaded, so selecting them has to
        // come second. The reload can end with the controller gone, hence a check before each
        // call.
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
