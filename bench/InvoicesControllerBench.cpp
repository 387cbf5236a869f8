// The invoices screen of a document window with the 10,000 invoices of the
// reference document (see GeneratedDocument.h): switching to the screen from
// another one and drawing its first screen of cards (goal 100 ms; also with
// the 100,000 invoices of the largest document), and
// changing the status filter with the screen drawn again (goal 50 ms), in
// the grid and in the table; adding an invoice (goal 100 ms at 100,000
// invoices).
#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVWindow.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/reports/QVReportsController.h"
#include "templates/FHTemplateClasses.h"

namespace {

// One document window on a copy of the reference document.
struct Fixture {
    BenchDocuments documents;
    QVDocument *document = nullptr;

    explicit Fixture(int invoices = benchdocument::ReferenceInvoices)
    {
        FHTemplateClasses::registerWithDocumentModel();
        const QString path = benchdocument::copyOfReferenceDocument(documents.folder(), invoices);
        document = documents.open(path);
        document->mainWindow()->setFrame(QRectF(0, 0, 1200, 800));
        // The totals cache has nothing to do while the screen is timed.
        while (document->isUpdatingCache())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    }

    // The window drawn as it would be on screen.
    void draw() { benchmark::DoNotOptimize(document->mainWindow()->grab()); }

    void setTable(bool table)
    {
        document->database()->disableUndoRegistration();
        document->preferences()->setTableViewInInvoices(table);
        document->database()->enableUndoRegistration();
    }
};

Fixture *g_fixture = nullptr;

void switchToInvoices(benchmark::State &state, bool table, Fixture &f)
{
    f.setTable(table);
    QVGroupsController *groups = f.document->groupsController();
    QVInvoicesController *invoices = f.document->invoicesController();
    invoices->setFilter(QVInvoiceFilterAll);
    for (auto _ : state) {
        state.PauseTiming();
        groups->setCurrentController(f.document->reportsController());
        f.draw();
        state.ResumeTiming();
        groups->setCurrentController(invoices);
        f.draw();
    }
    const qsizetype listed = table ? invoices->invoicesForList(false, true).size()
                                   : invoices->gridView()->items().size();
    state.counters["listed"] = double(listed);
    if (listed < 1000)
        state.SkipWithError("the invoices are not listed");
}

void BM_SwitchToInvoicesGrid(benchmark::State &state)
{
    switchToInvoices(state, false, *g_fixture);
}
BENCHMARK(BM_SwitchToInvoicesGrid)->Unit(benchmark::kMillisecond);

// The same on the document of 100,000 invoices, in a window of its own.
void BM_SwitchToInvoicesGridLarge(benchmark::State &state)
{
    Fixture large(int(state.range(0)));
    switchToInvoices(state, false, large);
}
BENCHMARK(BM_SwitchToInvoicesGridLarge)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SwitchToInvoicesTable(benchmark::State &state)
{
    switchToInvoices(state, true, *g_fixture);
}
BENCHMARK(BM_SwitchToInvoicesTable)->Unit(benchmark::kMillisecond);

void changeFilter(benchmark::State &state, bool table)
{
    Fixture &f = *g_fixture;
    f.setTable(table);
    QVInvoicesController *invoices = f.document->invoicesController();
    f.document->groupsController()->setCurrentController(invoices);
    const qint64 filters[] = {QVInvoiceFilterAll, QVInvoiceFilterDraft, QVInvoiceFilterSent, QVInvoiceFilterPaid,
                              QVInvoiceFilterOverdue};
    int next = 0;
    for (auto _ : state) {
        invoices->setFilter(filters[next++ % 5]);
        f.draw();
    }
}

void BM_ChangeFilterGrid(benchmark::State &state)
{
    changeFilter(state, false);
}
BENCHMARK(BM_ChangeFilterGrid)->Unit(benchmark::kMillisecond);

void BM_ChangeFilterTable(benchmark::State &state)
{
    changeFilter(state, true);
}
BENCHMARK(BM_ChangeFilterTable)->Unit(benchmark::kMillisecond);

// Add in the status bar of the invoices screen, in a window of its own on
// the document of `invoices` invoices: the new invoice with the next free
// number, its editor drawn (goal 100 ms at 100,000 invoices; the same on
// 1,000 invoices is the baseline). The counter stands two numbers before
// the first free one, as after a number was typed over.
// Until the check of every page the opening started has answered: the
// first save waits for it, and the click is timed, not the check.
void waitForTheOpeningCheck(Fixture &f)
{
    while (!f.document->integrityKnown())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BM_AddInvoice(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    waitForTheOpeningCheck(f);
    QVDatabase *database = f.document->database();
    database->disableUndoRegistration();
    const int lastOfYear = qMin(int(state.range(0)), 5000);
    const int year = 2020 + (int(state.range(0)) - 1) / 5000;
    f.document->preferences()->setNextInvoiceNumber(
        QStringLiteral("%1/%2").arg(year).arg(lastOfYear - 1, 5, 10, QLatin1Char('0')));
    database->enableUndoRegistration();
    QVInvoicesController *invoices = f.document->invoicesController();
    f.document->groupsController()->setCurrentController(invoices);
    QCoreApplication::processEvents();
    f.draw();
    int added = 0;
    for (auto _ : state) {
        invoices->addClicked(nullptr);
        // With what the click leaves for the next turn of the event loop.
        QCoreApplication::processEvents();
        f.draw();
        state.PauseTiming();
        const QVInvoice *invoice = invoices->openInvoice();
        const QString expected = QStringLiteral("%1/%2").arg(year).arg(lastOfYear + 1 + added, 5, 10, QLatin1Char('0'));
        if (!invoice || invoice->identification() != expected) {
            const std::string why = QStringLiteral("the new invoice has %1 rather than the next free number, %2")
                                        .arg(invoice ? invoice->identification() : QStringLiteral("no number"), expected)
                                        .toStdString();
            state.SkipWithError(why.c_str());
            break;
        }
        ++added;
        invoices->switchToGridView();
        QCoreApplication::processEvents();
        f.draw();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddInvoice)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Duplicate on one invoice selected in the grid of the document of
// `invoices` invoices: the copy with the next free number, selected in the
// list drawn again (the copy goes into the list fetched before, in place).
void BM_DuplicateInvoice(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    waitForTheOpeningCheck(f);
    QVInvoicesController *invoices = f.document->invoicesController();
    f.document->groupsController()->setCurrentController(invoices);
    invoices->setFilter(QVInvoiceFilterAll);
    f.draw();
    const QList<QVInvoice *> all = f.document->database()->getInvoices();
    QVInvoice *source = all.isEmpty() ? nullptr : all.first();
    for (auto _ : state) {
        state.PauseTiming();
        invoices->setSelectedInvoice(source);
        f.draw();
        state.ResumeTiming();
        invoices->actionDuplicate(nullptr);
        QCoreApplication::processEvents();
        f.draw();
    }
}
BENCHMARK(BM_DuplicateInvoice)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The two fetches of one filter's lists alone, without the views.
void BM_ListsOfOneFilter(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    QVInvoicesController *invoices = f.document->invoicesController();
    f.document->groupsController()->setCurrentController(f.document->reportsController());
    invoices->setFilter(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(invoices->invoicesForList(false, false));
        benchmark::DoNotOptimize(invoices->invoicesForList(true, false));
    }
    invoices->setFilter(QVInvoiceFilterAll);
}
BENCHMARK(BM_ListsOfOneFilter)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_fixture);
}
