// The invoice totals: one invoice of 50 lines, and every invoice of a
// generated document of 10,000 invoices as the background totals cache
// computes them (a context of its own on the saved file).

#include <benchmark/benchmark.h>

#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVDocModel.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVTimer.h"

#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using platform::Context;
using platform::Decimal;

namespace {

std::shared_ptr<platform::PersistentStore> openStore(const QString &path)
{
    platform::StoreError error;
    auto store = platform::PersistentStore::open(path, QVDocModel::model(), &error);
    if (!store)
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error.message()));
    return store;
}

// Lines of both kinds with discounts, taxes of three rates and prices that
// need rounding.
void addLines(Context *context, QVInvoice *invoice, int count, int seed)
{
    static const char *const taxes[] = {"0.2", "0.07", "0"};
    for (int i = 0; i < count; ++i) {
        const int n = seed * 31 + i * 7;
        QVItem *item = nullptr;
        if (i % 4 == 3) {
            QVTimer *timer = QVContextDatabase::createTimerInContext(context);
            timer->setSecondsIntegerValue(600 + n % 7200);
            item = timer;
        } else {
            QVMaterial *material = QVContextDatabase::createMaterialInContext(context);
            material->setQuantity(Decimal::fromParts(1 + n % 40, -1));
            item = material;
        }
        item->setPrice(Decimal::fromParts(995 + (n % 50000), -2));
        item->setDiscount(n % 3 == 0 ? Decimal::fromParts(125, -3) : Decimal());
        item->setTax(Decimal::fromString(QString::fromLatin1(taxes[n % 3])));
        item->setInvoice(invoice);
    }
}

void setUpDocument(Context *context)
{
    QVCurrency *euro = QVContextDatabase::createCurrencyInContext(context);
    euro->setCode(QStringLiteral("EUR"));
    euro->setIsDefault(true);
    QVPreferences *preferences = QVContextDatabase::getPreferencesInContext(context);
    preferences->setTaxesEnabled(true);
    preferences->setTaxesCombined(true);
}

QVInvoice *newInvoice(Context *context, QVClient *client, int seed)
{
    auto *invoice = dynamic_cast<QVInvoice *>(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
    invoice->setClient(client);
    invoice->setCalculationType(seed % 2);
    invoice->setDiscount(Decimal::fromParts(5, -2));
    invoice->setTaxes(Decimal::fromParts(75, -3));
    return invoice;
}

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
    auto store = openStore(path);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    setUpDocument(context.get());
    QList<QVClient *> clients;
    for (int i = 0; i < 200; ++i) {
        QVClient *client = QVContextDatabase::createClientInContext(context.get());
        client->setFullNameValue(QStringLiteral("Client %1").arg(i));
        clients.append(client);
    }
    for (int i = 0; i < 10000; ++i) {
        QVInvoice *invoice = newInvoice(context.get(), clients[i % clients.size()], i);
        addLines(context.get(), invoice, 1 + i % 9, i);
    }
    context->save();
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
