// How fast the tables answer: the table mode of the invoices screen with the
// 10,000 invoices of the reference document (see GeneratedDocument.h) from
// its reload to its first painted screen, re-sorted by a column and painted
// again; and an editable item list of 1,000 lines scrolled by one screen.
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "kit/HXScrollView.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVTableRowView.h"
#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/QVTableView.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatter.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTableViewDelegate.h"
#include "model/QVDatabase.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableHeaderView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/Window.h"

#include <cstdlib>

using namespace benchdocument;

namespace {

constexpr int kLines = 1000;

// Cells painted, to show that the timed paints really draw them.
int s_cellPaints = 0;

void showWindow(platform::Window *window)
{
    window->show();
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
}

// ---- The table mode -----------------------------------------------------------------

// A text cell of the table mode: one line, cut with an ellipsis.
class TextCell : public platform::View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void setText(const QString &text) { m_text = text; }
    void setSelected(bool on) { m_selected = on; }
    void setAlignment(quint64 alignment) { m_alignment = alignment; }
    void drawRect(const QRectF &) override
    {
        ++s_cellPaints;
        if (m_selected) {
            if (platform::GraphicsContext *context = platform::GraphicsContext::current())
                context->fillRect(bounds(), platform::Color::fromBytes(214, 226, 242),
                                  platform::CompositingOperation::SourceOver);
        }
        ZVGraphics::drawText(m_text, bounds().adjusted(4, 0, -4, 0), ZVFonts::myriadProRegularWithSize(12),
                             m_alignment, platform::Color::fromBytes(54, 66, 78), platform::Color(), 0);
    }

private:
    QString m_text;
    quint64 m_alignment = 0;
    bool m_selected = false;
};

struct Document {
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<Context> context;
    QVDatabase db;
    platform::ObjectList invoices;

    bool open()
    {
        store = openStore(copyOfReferenceDocument(dir.path()));
        if (store)
            context = Context::create(store, Context::ConcurrencyType::MainQueue);
        if (!context)
            return false;
        context->undoManager()->setGroupsByEvent(false);
        db.setContext(context.get());
        for (QVInvoice *invoice : db.getInvoices())
            invoices.append(invoice);
        return true;
    }
    ~Document() { db.setContext(nullptr); }
};

Document &document()
{
    static Document doc;
    static const bool ready = doc.open();
    if (!ready)
        std::abort();
    return doc;
}

// The screen's table delegate: one text cell per column, styled for the
// selected rows.
class InvoiceRows : public platform::TableViewDataSource, public ZVTableViewDelegate {
public:
    int numberOfRowsInTableView(platform::ViewTableView *) override { return int(rows.size()); }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override
    {
        auto *cell = static_cast<TextCell *>(table->makeViewWithIdentifier(QStringLiteral("text")));
        if (!cell) {
            cell = new TextCell(QRectF());
            cell->setObjectName(QStringLiteral("text"));
        }
        auto *invoice = static_cast<QVInvoice *>(rows.at(row));
        const QString id = column->identifier();
        cell->setAlignment(id == QStringLiteral("Total") ? 1 : 0);
        if (id == QStringLiteral("To"))
            cell->setText(invoice->client() ? invoice->client()->displayName() : QString());
        else if (id == QStringLiteral("ID"))
            cell->setText(invoice->identification());
        else if (id == QStringLiteral("Date"))
            cell->setText(invoice->date() ? dates.string(*invoice->date()) : QString());
        else if (id == QStringLiteral("Due Date"))
            cell->setText(invoice->dueDate() ? dates.string(*invoice->dueDate()) : QString());
        else if (id == QStringLiteral("Total"))
            cell->setText(invoice->total() ? amounts->stringFromNumber(*invoice->total()) : QString());
        else if (id == QStringLiteral("Status"))
            cell->setText(statusNames.value(int(invoice->status().value_or(0))));
        else
            cell->setText(QString());
        return cell;
    }
    bool answersWillDisplayCell() const override { return true; }
    void tableViewWillDisplayCell(ZVTableView *table, platform::View *cell, platform::TableColumn *, int row) override
    {
        static_cast<TextCell *>(cell)->setSelected(table->isRowSelected(row));
    }

    platform::ObjectList rows;
    platform::DateFormatter dates{platform::DateFormatter::Style::Short, platform::DateFormatter::Style::None};
    std::unique_ptr<ZVFormatter> amounts = ZVFormatter::amountFormatter();
    QStringList statusNames{"Draft", "Sent", "Paid", "Overdue", "Partly Paid", "Cancelled"};
};

struct TableScreen {
    TableScreen()
    {
        window = new platform::Window(QRectF(0, 0, 1000, 700));
        scrollView = new HXScrollView(QRectF(0, 0, 1000, 700));
        window->setContentView(scrollView);
        scrollView->awakeFromNib();
        table = new ZVTableView(QRectF(0, 0, 1000, 700));
        table->setRowHeight(21);
        table->setIntercellSpacing(QSizeF(0, 0));
        const struct {
            const char *id;
            double width;
        } columns[] = {{"Status", 90}, {"To", 220}, {"ID", 90}, {"Date", 100}, {"Due Date", 100}, {"Total", 120}};
        for (const auto &c : columns)
            table->addTableColumn(QString::fromLatin1(c.id), c.width)->setTitle(QString::fromLatin1(c.id));
        auto *header = new platform::TableHeaderView(QRectF(0, 0, 1000, 23));
        header->setTableView(table);
        table->setHeaderView(header);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->setTrackMouse(true);
        scrollView->setDocumentView(table);
        showWindow(window);
    }
    ~TableScreen() { delete window; }

    platform::Window *window = nullptr;
    HXScrollView *scrollView = nullptr;
    ZVTableView *table = nullptr;
    InvoiceRows rows;
};

// From the invoices to a painted first screen: the reload the screen runs when
// its table appears, then a synchronous paint of the window.
void BM_TableOfTenThousandInvoicesFirstScreen(benchmark::State &state)
{
    Document &doc = document();
    TableScreen screen;
    s_cellPaints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen.rows.rows.clear();
        screen.table->reloadData();
        screen.scrollView->contentView()->scrollToPoint(QPointF(0, 0));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        screen.rows.rows = doc.invoices;
        screen.table->reloadData();
        screen.window->repaint();
    }
    state.counters["rows"] = screen.table->numberOfRows();
    state.counters["rows_in_sight"] = double(screen.table->rowsWithViews().size());
    state.counters["cells_painted"] = benchmark::Counter(s_cellPaints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TableOfTenThousandInvoicesFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on a column's title: the rows sorted by that column (the other way
// at every click), reloaded and painted, the selection kept on its objects.
void BM_TableOfTenThousandInvoicesResort(benchmark::State &state)
{
    Document &doc = document();
    TableScreen screen;
    screen.rows.rows = doc.invoices;
    screen.table->reloadData();
    screen.table->selectRowIndexes({3}, false);
    screen.window->repaint();
    bool ascending = false;
    s_cellPaints = 0;
    for (auto _ : state) {
        ascending = !ascending;
        platform::ObjectList selected;
        for (int row : screen.table->selectedRowIndexes())
            selected.append(screen.rows.rows.at(row));
        platform::SortDescriptor::sortObjects(screen.rows.rows,
                                              {platform::SortDescriptor(QStringLiteral("total"), ascending)});
        screen.table->reloadData();
        std::set<int> again;
        for (int row = 0; row < screen.rows.rows.size() && again.size() < size_t(selected.size()); ++row) {
            if (selected.contains(screen.rows.rows.at(row)))
                again.insert(row);
        }
        screen.table->selectRowIndexes(again, false);
        screen.window->repaint();
    }
    state.counters["rows"] = screen.table->numberOfRows();
    state.counters["cells_painted"] = benchmark::Counter(s_cellPaints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TableOfTenThousandInvoicesResort)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The editable item list ------------------------------------------------------------

// An invoice line as its row shows it: six labels placed by the header's columns.
class LineRow : public platform::View, public QVTableRowViewItemProtocol {
public:
    explicit LineRow(const QRectF &frame) : View(frame)
    {
        for (const char *id : {"name", "quantity", "unit", "price", "tax", "total"}) {
            auto *label = new ZVLabel(QRectF());
            label->setFont(ZVFonts::myriadProRegularWithSize(12));
            label->setObjectName(QString::fromLatin1(id));
            addSubview(label);
            m_labels.append(label);
        }
    }
    bool isFlipped() const override { return true; }
    void updateStatus() override {}
    void createObject() override {}
    void setRowItem(const QVariant &item, QVTableView *, int) override
    {
        const QVariantMap line = item.toMap();
        for (ZVLabel *label : std::as_const(m_labels))
            label->setText(line.value(label->objectName()).toString());
    }
    void layOut(const QVariantMap &positions)
    {
        for (ZVLabel *label : std::as_const(m_labels)) {
            const QRectF r = QVItemListHeaderView::rectFromString(positions.value(label->objectName()).toString());
            label->setFrame(QRectF(r.x() + 5, 8, std::max(0.0, r.width() - 10), 18));
        }
    }
    void mouseEntered(const platform::Event &) override {}
    void mouseExited(const platform::Event &) override {}

private:
    QList<ZVLabel *> m_labels;
};

class LineList : public QVTableView {
public:
    using QVTableView::QVTableView;
    QVItemListHeaderView *header() const override { return m_header; }
    QVariantList headerPreferences() const override
    {
        using R = QVItemListColumnRecord;
        QVariantList records;
        const struct {
            const char *id;
            double width;
        } columns[] = {{"name", 260}, {"quantity", 70}, {"unit", 60}, {"price", 90}, {"tax", 60}, {"total", 100}};
        for (const auto &c : columns)
            records.append(QVariantMap{{R::Identifier, c.id}, {R::Name, c.id}, {R::Width, c.width},
                                       {R::MinWidth, 40.0}, {R::Hidden, false}});
        return records;
    }
    QVTableRowView::ViewClass itemViewClass() const override
    {
        return [](const QRectF &frame) -> platform::View * { return new LineRow(frame); };
    }
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override
    {
        if (!m_header)
            return;
        const QVariantMap positions = m_header->columnPositions();
        for (QVTableRowView *row : rows) {
            if (auto *line = dynamic_cast<LineRow *>(row->item()))
                line->layOut(positions);
        }
    }
    QVItemListHeaderView *m_header = nullptr;
};

void BM_ItemListOfThousandLinesScrollByOneScreen(benchmark::State &state)
{
    platform::Window window(QRectF(0, 0, 800, 600));
    auto *root = new platform::View(QRectF(0, 0, 800, 600));
    window.setContentView(root);
    auto *headerScroll = new platform::ScrollView(QRectF(0, 578, 800, 22));
    headerScroll->setHasHorizontalScroller(false);
    headerScroll->setHasVerticalScroller(false);
    root->addSubview(headerScroll);
    auto *header = new QVItemListHeaderView(QRectF(0, 0, 800, 22));
    header->setPreferencesKey(QStringLiteral("invoiceItemsTableSettings"));
    headerScroll->setDocumentView(header);
    auto *scrollView = new HXScrollView(QRectF(0, 0, 800, 578));
    root->addSubview(scrollView);
    scrollView->awakeFromNib();
    auto *list = new LineList(QRectF(0, 0, 800, 578));
    list->m_header = header;
    scrollView->setDocumentView(list);
    list->awakeFromNib();
    QVariantList lines;
    for (int i = 0; i < kLines; ++i) {
        lines.append(QVariantMap{{"name", QStringLiteral("Consulting, line %1").arg(i + 1)},
                                 {"quantity", QString::number(1 + i % 9)},
                                 {"unit", QStringLiteral("h")},
                                 {"price", QStringLiteral("$ %1.00").arg(80 + i % 40)},
                                 {"tax", QStringLiteral("19%")},
                                 {"total", QStringLiteral("$ %1.00").arg((80 + i % 40) * (1 + i % 9))}});
    }
    list->setItems(lines);
    list->setDisplayItems(lines);
    list->updateItemsFrames();
    list->reloadData();
    showWindow(&window);
    window.repaint();
    platform::ClipView *clip = scrollView->contentView();
    const double page = clip->frame().height();
    const double end = list->frame().height() - page;
    for (auto _ : state) {
        double y = clip->bounds().y() + page;
        if (y > end)
            y = 0;
        clip->scrollToPoint(QPointF(0, y));
        window.repaint();
    }
    state.counters["rows"] = list->numberOfRows();
    state.counters["rows_in_sight"] = double(list->rowsWithViews().size());
    state.counters["list_height"] = list->frame().height();
}
BENCHMARK(BM_ItemListOfThousandLinesScrollByOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
