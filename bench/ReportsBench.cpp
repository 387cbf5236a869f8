// The reports screen on the reference document (see GeneratedDocument.h):
// the invoices report over every invoice (10,000 in five currencies), built
// and laid out on screen (goal: under 200 ms), and the same report written
// as a PDF, per page in wall time (goal: under 20 ms a page).

#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "controls/QVBlueDatePicker.h"
#include "screens/reports/QVReport.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsTopView.h"
#include "screens/reports/QVReportsView.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QElapsedTimer>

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

void BM_Reports_InvoicesReportOnScreen(benchmark::State &state)
{
    ReportsWindow window(int(state.range(0)));
    if (!window.reports) {
        state.SkipWithError("the document did not open");
        return;
    }
    for (auto _ : state) {
        window.reports->setCurrentReport(2);
        benchmark::DoNotOptimize(window.reports->report()->rowCount());
    }
    state.counters["rows"] = double(window.reports->report()->rowCount());
}
BENCHMARK(BM_Reports_InvoicesReportOnScreen)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
