// How fast the invoices screen's lists answer with the 10,000 invoices of the
// reference document (see GeneratedDocument.h): a click on the Total title of
// the invoices table (sorted, reloaded and painted; goal 50 ms), and the
// grid's header line over all invoices in their several currencies (goal
// 20 ms).
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "kit/ZVFormatting.h"
#include "kit/ZVTableView.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceTableView.h"

#include <QSet>
#include <cstdlib>
#include <memory>

using namespace benchdocument;

namespace {

struct Document {
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<Context> context;
    QVDatabase db;
    QList<QVInvoice *> live;
    QList<QVInvoice *> archived;

    bool open()
    {
        store = openStore(copyOfReferenceDocument(dir.path()));
        if (store)
            context = Context::create(store, Context::ConcurrencyType::MainQueue);
        if (!context)
            return false;
        context->undoManager()->setGroupsByEvent(false);
        db.setContext(context.get());
        // Every tenth invoice archived, as a document of a few years has them.
        const QList<QVInvoice *> all = db.getInvoices();
        for (int i = 0; i < all.size(); ++i)
            (i % 10 == 9 ? archived : live).append(all[i]);
        return true;
    }
    ~Document() { db.setContext(nullptr); }
};

// The document, opened by the first benchmark that needs it and closed
// before the application goes (a static would close its store after the
// process's own statics and the application are gone).
struct OpenedDocument {
    std::unique_ptr<Document> doc;
};
OpenedDocument *g_opened = nullptr;

Document &document()
{
    if (!g_opened)
        std::abort();
    if (!g_opened->doc) {
        g_opened->doc = std::make_unique<Document>();
        if (!g_opened->doc->open())
            std::abort();
    }
    return *g_opened->doc;
}

void showWindow(platform::Window *window)
{
    window->show();
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
}

// A click on the Total title: the two lists sorted by total (the other way at
// every click), the rows rebuilt with the archive line and the layout, and the
// window painted.
void BM_InvoiceTableSortByTotal(benchmark::State &state)
{
    Document &doc = document();
    platform::Window window(QRectF(0, 0, 1000, 700));
    auto *root = new platform::View(QRectF(0, 0, 1000, 700));
    window.setContentView(root);
    auto *view = new QVInvoiceTableView(QRectF(0, 0, 1000, 700));
    root->addSubview(view);
    view->awakeFromNib();
    view->setItems(doc.live);
    view->setArchived(doc.archived);
    view->reload();
    showWindow(&window);
    window.repaint();
    platform::TableColumn *total = view->table()->tableColumnWithIdentifier(QStringLiteral("Total"));
    for (auto _ : state) {
        view->tableViewDidClickTableColumn(view->table(), total);
        window.repaint();
    }
    state.counters["rows"] = view->table()->numberOfRows();
    state.counters["rows_in_sight"] = double(view->table()->rowsWithViews().size());
}
BENCHMARK(BM_InvoiceTableSortByTotal)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid's header line with nothing selected: the live and the archived
// totals, each converted into the default currency and rounded as the
// invoice does it, summed and formatted.
void BM_InvoiceGridHeaderLine(benchmark::State &state)
{
    Document &doc = document();
    QVCurrency *currency = QVContextDatabase::getDefaultCurrencyInContext(doc.context.get());
    if (!currency) {
        state.SkipWithError("no default currency");
        return;
    }
    const QString code = currency->code();
    QSet<QVCurrency *> currencies;
    for (QVInvoice *invoice : std::as_const(doc.live))
        currencies.insert(invoice->currency());
    QString line;
    for (auto _ : state) {
        const QString live = ZVFormatting::currencyFormatter(QVInvoiceGridView::sumOfTotals(doc.live, currency), code);
        const QString archived =
            ZVFormatting::currencyFormatter(QVInvoiceGridView::sumOfTotals(doc.archived, currency), code);
        line = QVInvoiceGridView::headerLine(0, int(doc.live.size()), int(doc.archived.size()),
                                             int(doc.live.size()), live, archived);
        benchmark::DoNotOptimize(line);
    }
    state.counters["invoices"] = double(doc.live.size() + doc.archived.size());
    state.counters["currencies"] = double(currencies.size());
    state.SetLabel(line.toStdString());
}
BENCHMARK(BM_InvoiceGridHeaderLine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_opened);
}
