// How fast the invoices screen's lists answer over the 10,000 invoices of the
// reference document (see GeneratedDocument.h), opened in a document window:
// the screen's own card grid up to its first painted screen (only the cards
// in sight are made) and scrolled by one screen, and the screen's own table
// up to its first painted screen; and, for the platform's view-based table,
// a reload of 100,000 rows.
//
// The lists are those the screen's controller hands its grid and table (its
// filter and order). For a first screen every iteration starts from a grid or
// table that has never shown a card or row, as after a window opens: nothing
// is left over from an earlier iteration to be reused.
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "kit/HXScrollView.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVTableView.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHTemplateClasses.h"

#include <memory>

namespace {

constexpr int kRows = 100000;

void showWindow(platform::Window *window)
{
    window->show();
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
}

// The reference document in its window, and the invoices its screen lists.
struct Document {
    BenchDocuments documents;
    QVDocument *document = nullptr;
    QList<QVInvoice *> live, archived;           // as the grid lists them
    QList<QVInvoice *> tableLive, tableArchived; // as the table lists them

    Document()
    {
        FHTemplateClasses::registerWithDocumentModel();
        document = documents.open(benchdocument::copyOfReferenceDocument(documents.folder()));
        document->groupsController()->selectInvoices();
        QCoreApplication::processEvents();
        QVInvoicesController *invoices = document->invoicesController();
        live = invoices->invoicesForList(false, false);
        archived = invoices->invoicesForList(true, false);
        tableLive = invoices->invoicesForList(false, true);
        tableArchived = invoices->invoicesForList(true, true);
    }
};

Document *g_document = nullptr;

QVariantList variantsOf(const QList<QVInvoice *> &invoices)
{
    QVariantList list;
    list.reserve(invoices.size());
    for (QVInvoice *invoice : invoices)
        list.append(platform::StoreValues::fromObject(invoice));
    return list;
}

// A window of the screen's size with a new, empty card grid in its scroll view.
struct GridScreen {
    GridScreen()
    {
        window = std::make_unique<platform::Window>(QRectF(0, 0, 1000, 700));
        scrollView = new HXScrollView(QRectF(0, 0, 1000, 700));
        window->setContentView(scrollView);
        scrollView->awakeFromNib();
        scrollView->setHasHorizontalScroller(false);
        grid = new QVInvoiceGridView(QRectF(0, 0, 985, 700));
        scrollView->setDocumentView(grid);
        grid->awakeFromNib();
        grid->frameChanged();
        showWindow(window.get());
    }
    // The controller's reload of the grid: its lists handed over, the cards in
    // sight made, and the window painted.
    void load(const Document &doc)
    {
        grid->setItems(variantsOf(doc.live));
        grid->setArchivedItems(variantsOf(doc.archived));
        grid->reload();
        window->repaint();
    }
    int cardsInSight() const
    {
        int n = 0;
        for (platform::View *v : grid->subviews())
            n += qobject_cast<QVGridViewItem *>(v) && !v->isHidden() ? 1 : 0;
        return n;
    }

    std::unique_ptr<platform::Window> window;
    HXScrollView *scrollView = nullptr;
    QVInvoiceGridView *grid = nullptr;
};

void BM_InvoiceGridFirstScreen(benchmark::State &state)
{
    const Document &doc = *g_document;
    int cards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<GridScreen>();
        state.ResumeTiming();
        screen->load(doc);
        state.PauseTiming();
        cards = screen->cardsInSight();
        screen.reset();
        state.ResumeTiming();
    }
    if (cards == 0)
        state.SkipWithError("no card was shown");
    state.counters["invoices"] = double(doc.live.size() + doc.archived.size());
    state.counters["cards_in_sight"] = cards;
}
BENCHMARK(BM_InvoiceGridFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// One screen further down (back to the top at the end), painted.
void BM_InvoiceGridScrollByOneScreen(benchmark::State &state)
{
    const Document &doc = *g_document;
    GridScreen screen;
    screen.load(doc);
    platform::ClipView *clip = screen.scrollView->contentView();
    const double page = clip->frame().height();
    const double end = screen.grid->frame().height() - page;
    for (auto _ : state) {
        double y = clip->bounds().y() + page;
        if (y > end)
            y = 0;
        clip->scrollToPoint(QPointF(0, y));
        screen.window->repaint();
    }
    if (screen.cardsInSight() == 0)
        state.SkipWithError("no card was shown");
    state.counters["grid_height"] = screen.grid->frame().height();
}
BENCHMARK(BM_InvoiceGridScrollByOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table mode: a new table handed the controller's lists, reloaded and painted.
void BM_InvoiceTableFirstScreen(benchmark::State &state)
{
    const Document &doc = *g_document;
    double rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<platform::Window>(QRectF(0, 0, 1000, 700));
        auto *root = new platform::View(QRectF(0, 0, 1000, 700));
        window->setContentView(root);
        auto *view = new QVInvoiceTableView(QRectF(0, 0, 1000, 700));
        root->addSubview(view);
        view->awakeFromNib();
        showWindow(window.get());
        state.ResumeTiming();
        view->setItems(doc.tableLive);
        view->setArchived(doc.tableArchived);
        view->reload();
        window->repaint();
        state.PauseTiming();
        rows = double(view->table()->rowsWithViews().size());
        window.reset();
        state.ResumeTiming();
    }
    if (rows == 0)
        state.SkipWithError("no row was shown");
    state.counters["rows_in_sight"] = rows;
}
BENCHMARK(BM_InvoiceTableFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rows of 34 points, every fifth taller; the delegate is asked for each height.
class HundredThousandRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfRowsInTableView(platform::ViewTableView *) override { return kRows; }
    double tableViewHeightOfRow(platform::ViewTableView *, int row) override { return row % 5 == 4 ? 51 : 34; }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *,
                                                int) override
    {
        platform::View *view = table->makeViewWithIdentifier(QStringLiteral("row"));
        if (!view) {
            view = new platform::View(QRectF());
            view->setObjectName(QStringLiteral("row"));
        }
        return view;
    }
};

void BM_ViewTableOfHundredThousandRowsReload(benchmark::State &state)
{
    HundredThousandRows rows;
    platform::Window window(QRectF(0, 0, 600, 500));
    auto *scrollView = new platform::ScrollView(QRectF(0, 0, 600, 500));
    window.setContentView(scrollView);
    auto *table = new platform::ViewTableView(QRectF(0, 0, 600, 500));
    table->setIntercellSpacing(QSizeF(0, -1));
    table->addTableColumn(QStringLiteral("name"), 300);
    table->addTableColumn(QStringLiteral("amount"), 200);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    scrollView->setDocumentView(table);
    table->reloadData();
    for (auto _ : state)
        table->reloadData();
    state.counters["rows"] = table->numberOfRows();
    state.counters["rows_with_views"] = double(table->rowsWithViews().size());
}
BENCHMARK(BM_ViewTableOfHundredThousandRowsReload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_document);
}
