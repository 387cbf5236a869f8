// The invoice totals cache of an open document window on the reference
// document (see GeneratedDocument.h): every invoice's totals recomputed by
// the cache's worker in its private context and written back into the
// document's main context, from the call until the last total is written
// and the screens are told. Goal: under one second for 10,000 invoices.
//
// The main thread must stay free meanwhile: a one-millisecond timer ticks on
// it the whole time; the longest stretch of the main thread's own work
// between two ticks is "longest_work_ms" (goal: at most 16 ms, one frame),
// the longest gap in wall time "longest_block_ms" (the same on an idle
// machine, more where other programs take the processor). Before each run the
// document's totals are zeroed and saved, so that every invoice is written.

#include <benchmark/benchmark.h>

#include "GeneratedDocument.h"

#include "app/QVApplication.h"
#include "app/QVDocument.h"
#include "model/QVDatabase.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/WindowRestoration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <time.h>

using namespace benchdocument;

namespace {

// The main thread's own time on the processor: the gaps it spends working,
// apart from the time other programs on a busy machine take from it.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_Document_TotalsCacheOfAllInvoices(benchmark::State &state)
{
    const int size = int(state.range(0));
    QTemporaryDir dir;
    platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.plist")));
    platform::WindowRestoration restoration(dir.filePath(QStringLiteral("state")));
    QVDocument::setWindowRestoration(&restoration);
    platform::DocumentController controller([] { return std::make_unique<QVDocument>(); }, &defaults);
    const QString path = copyOfReferenceDocument(dir.path(), size);
    platform::StoreError error;
    auto *document = qobject_cast<QVDocument *>(
        controller.openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    if (!document) {
        state.SkipWithError("the document did not open");
        return;
    }
    // The fill of the window's set-up first.
    auto settle = [document] {
        while (document->isUpdatingCache())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    settle();
    QVDatabase *db = document->database();
    QList<QVInvoice *> invoices = db->getInvoices();

    int written = 0;
    QObject::connect(document, &QVDocument::invoiceCacheUpdated, [&written](const platform::ObjectID &) { ++written; });
    double longestBlock = 0;
    double longestWork = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db->disableUndoRegistration();
        for (QVInvoice *invoice : invoices)
            for (auto setter : {&QVInvoice::setSubTotal, &QVInvoice::setItemTaxes, &QVInvoice::setTotalDiscount,
                                &QVInvoice::setTotalTax2, &QVInvoice::setTotal, &QVInvoice::setTotalTaxes})
                (invoice->*setter)(Decimal::zero());
        db->enableUndoRegistration();
        document->managedObjectContext()->save();
        QCoreApplication::processEvents();
        written = 0;
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        double lastWork = threadMilliseconds();
        QEventLoop loop;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double work = threadMilliseconds();
            longestBlock = std::max(longestBlock, double(now - lastTick) / 1e6);
            longestWork = std::max(longestWork, work - lastWork);
            lastTick = now;
            lastWork = work;
            if (!document->isUpdatingCache())
                loop.quit();
        });
        ticks.start();
        document->updateInvoicesCache();
        lastTick = clock.nsecsElapsed();
        longestBlock = std::max(longestBlock, double(lastTick) / 1e6);
        longestWork = std::max(longestWork, threadMilliseconds() - lastWork);
        lastWork = threadMilliseconds();
        loop.exec();
        ticks.stop();
        if (written != invoices.size())
            state.SkipWithError("not every invoice was written back");
    }
    state.counters["invoices"] = double(invoices.size());
    // Wall time between two ticks (includes time a busy machine gives to
    // others), and the main thread's own work between two ticks.
    state.counters["longest_block_ms"] = longestBlock;
    state.counters["longest_work_ms"] = longestWork;
    controller.closeAllDocuments();
    QCoreApplication::processEvents();
    QVDocument::setWindowRestoration(nullptr);
}
BENCHMARK(BM_Document_TotalsCacheOfAllInvoices)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    new QVApplication(&app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
