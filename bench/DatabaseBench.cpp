// The document's data access on a generated document of 10,000 invoices
// (200 clients, saved and opened again as a document is): the live invoice
// list sorted by due date, one client's invoices, and copying 100 invoices of
// 10 lines each into a copy-dictionary archive and pasting them back.

#include <benchmark/benchmark.h>

#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using platform::Context;
using platform::Decimal;

namespace {

constexpr int kInvoices = 10000;
constexpr int kClients = 200;

struct Document {
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<Context> context;
    QVDatabase db;
    QList<QVClient *> clients;

    bool open()
    {
        platform::StoreError error;
        store = platform::PersistentStore::open(dir.filePath(QStringLiteral("bench.qvdb")), QVDocModel::model(), &error);
        if (store)
            context = Context::create(store, Context::ConcurrencyType::MainQueue, &error);
        if (!context) {
            std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error.message()));
            return false;
        }
        context->undoManager()->setGroupsByEvent(false);
        db.setContext(context.get());
        return true;
    }

    bool generate()
    {
        if (!open())
            return false;
        db.disableUndoRegistration();
        for (int c = 0; c < kClients; ++c) {
            QVClient *client = db.createClient();
            client->setValueForKey(QStringLiteral("Client %1").arg(c), QStringLiteral("fullName"));
        }
        const QList<QVClient *> made = db.getClients();
        for (int i = 0; i < kInvoices; ++i) {
            QVInvoice *invoice = dynamic_cast<QVInvoice *>(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
            invoice->setIdentification(QStringLiteral("INV-%1").arg(i % 9000, 4, 10, QLatin1Char('0')));
            invoice->setDueDate(platform::Date(1'600'000'000.0 + (i * 7919 % 4000) * 86400.0));
            invoice->setArchived(i % 5 == 0);
            invoice->setStatus(1 + i % 3);
            invoice->setClient(made[i % kClients]);
            if (i < 100) {
                for (int l = 0; l < 10; ++l) {
                    auto *line = dynamic_cast<QVMaterial *>(context->insertNewObjectForEntityForName(QStringLiteral("Material")));
                    line->setName(QStringLiteral("Line %1").arg(l));
                    line->setPrice(Decimal::fromParts(1999 + l, -2));
                    line->setQuantity(Decimal::fromInt64(l + 1));
                    line->setInvoice(invoice);
                }
            }
        }
        db.enableUndoRegistration();
        if (!context->save())
            return false;
        // Open it again, as a document is opened: nothing in memory yet.
        db.setContext(nullptr);
        context.reset();
        store.reset();
        if (!open())
            return false;
        clients = db.getClients();
        return true;
    }
};

Document &document()
{
    static Document doc;
    static const bool ready = doc.generate();
    if (!ready)
        std::abort();
    return doc;
}

void BM_LiveInvoicesSortedByDueDate(benchmark::State &state)
{
    Document &doc = document();
    for (auto _ : state) {
        const QList<QVInvoice *> invoices = doc.db.getInvoicesSortedByDueDateInArchive(false);
        benchmark::DoNotOptimize(invoices.size());
    }
    state.counters["invoices"] = double(doc.db.getInvoicesSortedByDueDateInArchive(false).size());
}
BENCHMARK(BM_LiveInvoicesSortedByDueDate)->Unit(benchmark::kMillisecond);

void BM_ClientInvoicesSortedByDueDate(benchmark::State &state)
{
    Document &doc = document();
    int next = 0;
    for (auto _ : state) {
        QVClient *client = doc.clients[next++ % doc.clients.size()];
        const QList<QVInvoice *> invoices = doc.db.getInvoicesSortedByDueDateInArchive(false, client);
        benchmark::DoNotOptimize(invoices.size());
    }
}
BENCHMARK(BM_ClientInvoicesSortedByDueDate)->Unit(benchmark::kMillisecond);

void BM_CopyAndPaste100InvoicesOf10Lines(benchmark::State &state)
{
    Document &doc = document();
    QList<QVInvoice *> source;
    for (QVInvoice *invoice : doc.db.getInvoices()) {
        if (invoice->items().size() == 10)
            source.append(invoice);
    }
    for (auto _ : state) {
        doc.db.beginUndoGroupingWithName(QStringLiteral("Paste"));
        QVariantList dictionaries;
        for (QVInvoice *invoice : source)
            dictionaries.append(doc.db.copyDictionaryForObject(invoice));
        const QByteArray archive = platform::Archive::encode(dictionaries);
        doc.db.clearCache();
        int made = 0;
        for (const QVariant &dictionary : platform::Archive::decode(archive).toList()) {
            if (doc.db.objectFromCopyDictionary(dictionary.toMap(), {QStringLiteral("Invoice")}))
                ++made;
        }
        doc.db.endUndoGrouping();
        if (made != source.size())
            state.SkipWithError("paste lost invoices");
        state.PauseTiming();
        doc.context->undoManager()->undo(); // keep the document the same size
        doc.context->processPendingChanges();
        state.ResumeTiming();
    }
    state.counters["invoices"] = double(source.size());
}
BENCHMARK(BM_CopyAndPaste100InvoicesOf10Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
