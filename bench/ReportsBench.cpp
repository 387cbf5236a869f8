// The reports screen on the reference document (see GeneratedDocument.h):
// each of the five reports over all time on the document of 100,000
// invoices, the first time it is made in a window that has just opened
// (goal: under 300 ms), and the reports screen shown again with nothing
// changed (goal: under 100 ms); and the invoices report written as a PDF,
// per page in wall time (goal: under 20 ms a page).

#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVWindow.h"
#include "controls/QVBlueDatePicker.h"
#include "screens/reports/QVReport.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsTopView.h"
#include "screens/reports/QVReportsView.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

using namespace benchdocument;

namespace {

// A window on a copy of the reference document with the reports screen
// showing every invoice's year.
struct ReportsWindow {
    BenchDocuments documents;
    QVDocument *document = nullptr;
    QVReportsController *reports = nullptr;

    explicit ReportsWindow(int invoices)
    {
        document = documents.open(copyOfReferenceDocument(documents.folder(), invoices));
        while (document->isUpdatingCache())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        reports = document->reportsController();
        document->groupsController()->selectReports();
        // Every invoice of the document lies in the period.
        reports->topView()->dateFrom()->setDate(Date(1.5e9));
        reports->topView()->dateTo()->setDate(Date(2.0e9));
        QCoreApplication::processEvents();
    }
};

// One report, made for the first time over all time in a window that has
// just opened on the document, as someone who opens it and asks for the
// report has it: the window is new in every iteration and nothing waits for
// the background totals cache, so whatever the report needs and the window
// has not loaded yet counts. Before the timing the report is chosen over a
// period without invoices and the invoices screen is shown again; the timing
// covers showing the reports screen with the period set to all time, the
// report made and the window painted. Then, with the invoices screen shown in
// between, the reports screen is shown again with nothing changed (counter
// shown_again_ms).
void BM_Reports_FirstShownAllTime(benchmark::State &state)
{
    const int type = int(state.range(0));
    const int invoices = int(state.range(1));
    QTemporaryDir folder;
    const QString path = copyOfReferenceDocument(folder.path(), invoices);
    double again = 0;
    double rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto documents = std::make_unique<BenchDocuments>();
        QVDocument *document = documents->open(path);
        QCoreApplication::processEvents();
        QVGroupsController *groups = document->groupsController();
        QVReportsController *reports = document->reportsController();
        reports->topView()->dateFrom()->setDate(Date(0.0));
        reports->topView()->dateTo()->setDate(Date(86400.0));
        groups->selectReports();
        reports->setCurrentReport(type);
        groups->selectInvoices();
        document->mainWindow()->grab();
        // All time: the generated invoices of the largest document run 70 years on.
        reports->topView()->dateFrom()->setDate(Date(1.0e9));
        reports->topView()->dateTo()->setDate(Date(4.2e9));
        state.ResumeTiming();
        groups->selectReports();
        benchmark::DoNotOptimize(document->mainWindow()->grab());
        state.PauseTiming();
        rows = double(reports->report() ? reports->report()->rowCount() : 0);
        groups->selectInvoices();
        document->mainWindow()->grab();
        QElapsedTimer clock;
        clock.start();
        groups->selectReports();
        benchmark::DoNotOptimize(document->mainWindow()->grab());
        again += double(clock.nsecsElapsed()) / 1e6;
        documents.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["shown_again_ms"] = state.iterations() ? again / double(state.iterations()) : 0;
    state.SetLabel(QVReportsController::reportTypeString(type).toStdString());
}
BENCHMARK(BM_Reports_FirstShownAllTime)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_Reports_InvoicesReportToPdf(benchmark::State &state)
{
    ReportsWindow window(int(state.range(0)));
    if (!window.reports) {
        state.SkipWithError("the document did not open");
        return;
    }
    window.reports->setCurrentReport(2);
    const QString path = window.documents.filePath(QStringLiteral("report.pdf"));
    double milliseconds = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!window.reports->reportView()->writePdf(path)) {
            state.SkipWithError("no PDF was written");
            return;
        }
        milliseconds += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        pages = testsupport::pdfInfo(path).pages;
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = pages > 0 ? milliseconds / double(state.iterations()) / pages : 0;
}
BENCHMARK(BM_Reports_InvoicesReportToPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
