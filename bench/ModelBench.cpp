// The invoice totals: one invoice of 50 lines, and every invoice of a
// generated document of 10,000 invoices as the background totals cache
// computes them (a context of its own on the saved file).

#include <benchmark/benchmark.h>

#include "GeneratedDocument.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace benchdocument;

namespace {

void BM_UpdateCachedValuesOf50Lines(benchmark::State &state)
{
    QTemporaryDir dir;
    auto store = openStore(dir.filePath(QStringLiteral("one.qvdb")));
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    setUpDocument(context.get());
    QVClient *client = QVContextDatabase::createClientInContext(context.get());
    QVInvoice *invoice = newInvoice(context.get(), client, 1);
    addLines(context.get(), invoice, 50, 1);
    // A document as it is most of the time: saved.
    context->save();
    for (auto _ : state) {
        invoice->updateCachedValues();
        benchmark::DoNotOptimize(invoice->total());
    }
}
BENCHMARK(BM_UpdateCachedValuesOf50Lines)->Unit(benchmark::kMicrosecond);

// The generated document is made once and shared by the runs.
const QString &generatedDocument()
{
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    path = dir.filePath(QStringLiteral("ten-thousand.qvdb"));
    writeGeneratedDocument(path, 10000);
    return path;
}

void BM_TotalsOf10000InvoicesFromTheFile(benchmark::State &state)
{
    const QString &path = generatedDocument();
    auto store = openStore(path);
    for (auto _ : state) {
        // A fresh context each time: every row is read from the file again.
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        const QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(context.get());
        for (QVInvoice *invoice : invoices)
            invoice->updateCachedValues();
        state.counters["invoices"] = double(invoices.size());
    }
}
BENCHMARK(BM_TotalsOf10000InvoicesFromTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same work in batches of 500 invoices, each on a context of its own, so
// that no context collects thousands of changed objects.
void BM_TotalsOf10000InvoicesInBatches(benchmark::State &state)
{
    const QString &path = generatedDocument();
    auto store = openStore(path);
    for (auto _ : state) {
        auto reader = Context::create(store, Context::ConcurrencyType::Confinement);
        QList<platform::ObjectID> ids;
        for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(reader.get()))
            ids.append(invoice->objectID());
        for (qsizetype start = 0; start < ids.size(); start += 500) {
            auto context = Context::create(store, Context::ConcurrencyType::Confinement);
            for (qsizetype i = start; i < std::min(ids.size(), start + 500); ++i) {
                if (auto *invoice = dynamic_cast<QVInvoice *>(context->existingObjectWithID(ids[i])))
                    invoice->updateCachedValues();
            }
        }
    }
}
BENCHMARK(BM_TotalsOf10000InvoicesInBatches)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TotalsOf10000InvoicesLoaded(benchmark::State &state)
{
    const QString &path = generatedDocument();
    auto store = openStore(path);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    const QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(context.get());
    for (QVInvoice *invoice : invoices)
        invoice->updateCachedValues();
    for (auto _ : state) {
        for (QVInvoice *invoice : invoices)
            invoice->updateCachedValues();
    }
}
BENCHMARK(BM_TotalsOf10000InvoicesLoaded)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two lookups every invoice's totals make, on a saved document.
void BM_DefaultCurrencyLookup(benchmark::State &state)
{
    auto store = openStore(generatedDocument());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    for (auto _ : state)
        benchmark::DoNotOptimize(QVContextDatabase::getDefaultCurrencyInContext(context.get()));
}
BENCHMARK(BM_DefaultCurrencyLookup);

void BM_SettingsLookup(benchmark::State &state)
{
    auto store = openStore(generatedDocument());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    for (auto _ : state)
        benchmark::DoNotOptimize(QVContextDatabase::getPreferencesInContext(context.get()));
}
BENCHMARK(BM_SettingsLookup);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
