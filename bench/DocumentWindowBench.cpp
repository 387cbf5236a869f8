// What a user waits for in the window of the reference document (see
// GeneratedDocument.h) of 10,000 and 100,000 invoices, in the process:
// - opening it to the invoices screen, first paint included (goal: 0.5 s
//   for 10k, 1 s for 100k), and the time until its background work is done;
// - one search in the bottom bar for a phrase one letter longer or shorter
//   than the last (goal: a frame, 16 ms);
// - each of the five reports over all time, built afresh after a change of
//   the document (goal: 300 ms), and shown again when nothing changed;
// - switching back to the invoices screen from the reports (goal: 100 ms).

#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVWindow.h"
#include "controls/QVBlueDatePicker.h"
#include "model/QVDatabase.h"
#include "platform/ui/TextField.h"
#include "screens/reports/QVReport.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsTopView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>

using namespace benchdocument;

namespace {

void waitForBackgroundWork(QVDocument *document)
{
    while (document->isUpdatingCache())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// One open window per document size, shared by the benchmarks after the
// opening one.
struct OpenWindow {
    BenchDocuments documents;
    QVDocument *document = nullptr;

    explicit OpenWindow(int invoices)
    {
        document = documents.open(copyOfReferenceDocument(documents.folder(), invoices));
        waitForBackgroundWork(document);
    }
};

OpenWindow &openWindow(int invoices)
{
    static QMap<int, OpenWindow *> windows;
    if (!windows.contains(invoices))
        windows.insert(invoices, new OpenWindow(invoices));
    return *windows.value(invoices);
}

void BM_OpenToInvoicesScreen(benchmark::State &state)
{
    const int invoices = int(state.range(0));
    referenceDocument(invoices);
    double idle = 0;
    for (auto _ : state) {
        BenchDocuments documents;
        const QString path = copyOfReferenceDocument(documents.folder(), invoices);
        QElapsedTimer clock;
        clock.start();
        QVDocument *document = documents.open(path);
        // The first paint of the window.
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        waitForBackgroundWork(document);
        idle += double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["ms_until_idle"] = idle / double(state.iterations());
}
BENCHMARK(BM_OpenToInvoicesScreen)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Type "Company 12" letter by letter, then take it back letter by letter;
// each step is one search of the invoices screen.
void BM_SearchOneKeystroke(benchmark::State &state)
{
    OpenWindow &window = openWindow(int(state.range(0)));
    window.document->groupsController()->selectInvoices();
    QCoreApplication::processEvents();
    QVStatusBarSearchButton *search = window.document->statusBarController()->searchButton();
    const QString phrase = QStringLiteral("Company 12");
    QStringList steps;
    for (int i = 0; i <= phrase.size(); ++i)
        steps.append(phrase.left(i));
    for (int i = phrase.size() - 1; i > 0; --i)
        steps.append(phrase.left(i));
    qsizetype step = 0;
    for (auto _ : state) {
        search->searchField()->setStringValue(steps.at(step));
        search->doSearch(search->searchField());
        window.document->mainWindow()->repaint();
        step = (step + 1) % steps.size();
    }
    search->searchField()->setStringValue(QString());
    search->doSearch(search->searchField());
}
BENCHMARK(BM_SearchOneKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(38);

QVReportsController *allTimeReports(OpenWindow &window)
{
    QVReportsController *reports = window.document->reportsController();
    window.document->groupsController()->selectReports();
    reports->topView()->dateFrom()->setDate(Date(1.5e9));
    reports->topView()->dateTo()->setDate(Date(2.2e9));
    QCoreApplication::processEvents();
    return reports;
}

// A report of type 1 to 5 over all time, built after a change of the
// document (the note of an invoice), so nothing of the last one may serve.
void BM_ReportAfterChange(benchmark::State &state)
{
    OpenWindow &window = openWindow(int(state.range(1)));
    QVReportsController *reports = allTimeReports(window);
    QVInvoice *invoice = window.document->database()->getInvoices().value(0);
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (invoice)
            invoice->setNotes(QStringLiteral("note %1").arg(++serial));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        reports->setCurrentReport(int(state.range(0)));
        benchmark::DoNotOptimize(reports->report()->rowCount());
    }
    state.counters["rows"] = double(reports->report()->rowCount());
}
BENCHMARK(BM_ReportAfterChange)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Back from the invoices screen to the reports screen with the Clients
// Summary chosen and nothing changed.
void BM_BackToUnchangedReport(benchmark::State &state)
{
    OpenWindow &window = openWindow(int(state.range(0)));
    QVReportsController *reports = allTimeReports(window);
    reports->setCurrentReport(5);
    for (auto _ : state) {
        state.PauseTiming();
        window.document->groupsController()->selectInvoices();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window.document->groupsController()->selectReports();
        window.document->mainWindow()->repaint();
    }
}
BENCHMARK(BM_BackToUnchangedReport)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// From the reports screen back to the invoices screen, painted.
void BM_SwitchBackToInvoices(benchmark::State &state)
{
    OpenWindow &window = openWindow(int(state.range(0)));
    allTimeReports(window);
    for (auto _ : state) {
        state.PauseTiming();
        window.document->groupsController()->selectReports();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window.document->groupsController()->selectInvoices();
        window.document->mainWindow()->repaint();
    }
}
BENCHMARK(BM_SwitchBackToInvoices)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
