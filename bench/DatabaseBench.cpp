// The document's data access on the reference document (see
// GeneratedDocument.h), opened as a document is: the live invoice list sorted
// by due date in a context that holds every invoice already and in a fresh
// one, against plain SQLite reading the same rows; one client's invoices;
// the clean-up of unassigned timers that every opening runs, in documents of
// 1,000, 10,000 and 100,000 invoices, against plain SQLite finding the same
// timers; and copying 100 invoices of 10 lines each into a copy-dictionary
// archive and pasting them back.

#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "model/QVDatabase.h"

#include "platform/foundation/Archive.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/UndoManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

using namespace benchdocument;

namespace {

struct Document {
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<Context> context;
    QVDatabase db;
    QList<QVClient *> clients;

    bool open()
    {
        store = openStore(copyOfReferenceDocument(dir.path()));
        if (store)
            context = Context::create(store, Context::ConcurrencyType::MainQueue);
        if (!context)
            return false;
        context->undoManager()->setGroupsByEvent(false);
        db.setContext(context.get());
        clients = db.getClients();
        return true;
    }

    ~Document()
    {
        db.setContext(nullptr);
    }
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

// ---- The live invoice list ---------------------------------------------------------

void BM_LiveInvoicesSortedByDueDateWarm(benchmark::State &state)
{
    Document &doc = document();
    for (auto _ : state) {
        const QList<QVInvoice *> invoices = doc.db.getInvoicesSortedByDueDateInArchive(false);
        benchmark::DoNotOptimize(invoices.size());
    }
    state.counters["invoices"] = double(doc.db.getInvoicesSortedByDueDateInArchive(false).size());
}
BENCHMARK(BM_LiveInvoicesSortedByDueDateWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first time a document shows the list: nothing is loaded yet.
void BM_LiveInvoicesSortedByDueDateFreshContext(benchmark::State &state)
{
    Document &doc = document();
    for (auto _ : state) {
        auto context = Context::create(doc.store, Context::ConcurrencyType::MainQueue);
        QVDatabase db;
        db.setContext(context.get());
        benchmark::DoNotOptimize(db.getInvoicesSortedByDueDateInArchive(false).size());
        db.setContext(nullptr);
    }
}
BENCHMARK(BM_LiveInvoicesSortedByDueDateFreshContext)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows in the same order, read into plain values on a new connection.
void BM_Raw_LiveInvoicesSortedByDueDate(benchmark::State &state)
{
    Document &doc = document();
    const platform::EntityDescription *invoice = doc.store->model().entityNamed(QStringLiteral("Invoice"));
    const auto &table = doc.store->tableLayout(invoice);
    const QByteArray sql = "SELECT " + table.selectList + " FROM " + table.table + " WHERE z_ent = "
        + QByteArray::number(doc.store->entityId(invoice)) + " AND archived = 0 ORDER BY dueDate DESC, identification, z_pk";
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(doc.store->path()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
        qint64 checksum = 0;
        const int columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_INTEGER: checksum += sqlite3_column_int64(s, c); break;
                case SQLITE_FLOAT: checksum += qint64(sqlite3_column_double(s, c)); break;
                case SQLITE_TEXT: checksum += sqlite3_column_bytes(s, c); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        benchmark::DoNotOptimize(checksum);
    }
}
BENCHMARK(BM_Raw_LiveInvoicesSortedByDueDate)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_ClientInvoicesSortedByDueDate)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Unassigned timers ----------------------------------------------------------------

// What every opening does before anything is shown, on a fresh context of a
// document of the given size. The reference document has three such timers;
// the deletion is never saved.
void BM_DeleteUnassignedTimers(benchmark::State &state)
{
    auto store = openStore(referenceDocument(int(state.range(0))));
    for (auto _ : state) {
        auto context = Context::create(store, Context::ConcurrencyType::MainQueue);
        QVDatabase db;
        db.setContext(context.get());
        db.deleteUnassignedTimers();
        if (context->deletedObjects().size() != UnassignedTimers)
            state.SkipWithError("the wrong timers were deleted");
        db.setContext(nullptr);
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteUnassignedTimers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same timers found by plain SQLite on a new connection, through the
// line's invoice, which only the unfinished work of projects and the
// unassigned timers lack.
void BM_Raw_SelectUnassignedTimers(benchmark::State &state)
{
    auto store = openStore(referenceDocument(int(state.range(0))));
    const QByteArray sql = "SELECT z_pk FROM \"Item\" INDEXED BY \"zidx_Item_invoice\" WHERE invoice IS NULL AND project IS NULL AND z_ent = "
        + QByteArray::number(store->entityId(store->model().entityNamed(QStringLiteral("Timer"))));
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(store->path()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
        int found = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            ++found;
        sqlite3_finalize(s);
        sqlite3_close(db);
        if (found != UnassignedTimers)
            state.SkipWithError("the wrong timers were found");
    }
}
BENCHMARK(BM_Raw_SelectUnassignedTimers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Copy and paste -------------------------------------------------------------------

void BM_CopyAndPaste100InvoicesOf10Lines(benchmark::State &state)
{
    Document &doc = document();
    QList<QVInvoice *> source;
    for (QVInvoice *invoice : doc.db.getInvoices()) {
        if (source.size() < 100 && invoice->items().size() == 10)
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
BENCHMARK(BM_CopyAndPaste100InvoicesOf10Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QCoreApplication>(argc, argv, &g_opened);
}
