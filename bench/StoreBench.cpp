// The object store against plain SQLite on the reference document (see
// GeneratedDocument.h): opening it and loading every invoice, in this
// process and in a fresh one; one client's invoices; saving changed objects;
// and the memory each loaded object takes beyond its values.
//
// Each store figure has its plain SQLite counterpart, which reads the same
// rows with the same statement into plain values, opening and closing the
// file as the store does. Every figure is wall time.
#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "model/QVContextDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVInvoice.h"

#include "platform/store/AttributeDescription.h"
#include "platform/store/Connection.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/StoreValues.h"
#include "platform/store/LoadArena.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <ctime>
#include <malloc.h>
#include <sqlite3.h>

using namespace platform;
using benchdocument::referenceDocument;

namespace {

const char *const ChildOption = "--first-load-child";

std::shared_ptr<const Model> model()
{
    return QVDocModel::model();
}

// What a hand-written reader does: step through the rows and read every
// column into plain values.
qint64 plainRead(sqlite3 *db, const QByteArray &sql, qint64 key, qint64 *rows = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return -1;
    if (key)
        sqlite3_bind_int64(stmt, 1, key);
    qint64 checksum = 0;
    qint64 count = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++count;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                checksum += sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                checksum += qint64(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                checksum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    if (rows)
        *rows = count;
    return checksum;
}

// The statement the store runs for every invoice (no recurring invoice), in key order.
QByteArray invoiceSelect(const QString &path, const char *condition = "")
{
    auto store = PersistentStore::open(path, model(), nullptr);
    const EntityDescription *invoice = model()->entityNamed(QStringLiteral("Invoice"));
    const auto &table = store->tableLayout(invoice);
    return "SELECT " + table.selectList + " FROM " + table.table + " WHERE z_ent IN ("
        + store->entityIdList({invoice}) + ")" + condition + " ORDER BY z_pk";
}

qint64 monotonicNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// ---- Opening and loading every invoice ---------------------------------------

qint64 plainOpenAndRead(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    qint64 rows = 0;
    plainRead(db, sql, 0, &rows);
    sqlite3_close(db);
    return rows;
}

qint64 storeOpenAndFetch(const QString &path, const PersistentStore::Options &options = PersistentStore::Options())
{
    auto store = PersistentStore::open(path, model(), options, nullptr);
    if (!store)
        return -1;
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    const qint64 count = QVContextDatabase::getInvoicesInContext(context.get()).size();
    context.reset();
    store.reset();
    return count;
}

void BM_Raw_OpenAndReadAllInvoices(benchmark::State &state)
{
    const QString path = referenceDocument(int(state.range(0)));
    const QByteArray sql = invoiceSelect(path);
    for (auto _ : state) {
        if (plainOpenAndRead(path, sql) != state.range(0))
            state.SkipWithError("wrong count");
    }
}

void BM_Store_OpenAndFetchAllInvoices(benchmark::State &state)
{
    const QString path = referenceDocument(int(state.range(0)));
    for (auto _ : state) {
        if (storeOpenAndFetch(path) != state.range(0))
            state.SkipWithError("wrong count");
    }
}

// The same with every page checked at opening.
void BM_Store_OpenCheckedAndFetchAllInvoices(benchmark::State &state)
{
    const QString path = referenceDocument(int(state.range(0)));
    PersistentStore::Options options;
    options.verifyIntegrity = true;
    for (auto _ : state) {
        if (storeOpenAndFetch(path, options) != state.range(0))
            state.SkipWithError("wrong count");
    }
}

// Save As of a document: its file copied page by page from one state of it
// (Document::copyStoreFile), then the full check of the copy as the copy's
// panel runs it, told how far it has come, before the copy takes its name.
void BM_Store_SaveAsCopyAndCheck(benchmark::State &state)
{
    const QString path = referenceDocument(int(state.range(0)));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("copy.qvdb"));
    std::atomic<int> told{0};
    for (auto _ : state) {
        StoreError error;
        std::unique_ptr<Connection> from = Connection::open(path, Connection::Mode::ReadOnly, &error);
        const bool copied = from
            && Connection::backupInto(*from, target, &error, [&told](const QString &copy, QString *complaint) {
                   return Connection::copyIntegrity(copy, complaint,
                                                    [&told](double done) { told = int(done * 1000); });
               });
        from.reset();
        if (!copied || told.load() != 1000)
            state.SkipWithError("the copy was not made");
        QFile::remove(target);
    }
}

// The floor: the file copied as `cp` copies it, and SQLite's full check of
// the copy, as a plain SQLite program runs it.
void BM_Raw_CopyAndCheck(benchmark::State &state)
{
    const QString path = referenceDocument(int(state.range(0)));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("copy.qvdb"));
    for (auto _ : state) {
        bool ok = QFile::copy(path, target);
        sqlite3 *db = nullptr;
        ok = ok && sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        sqlite3_stmt *check = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW && std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        sqlite3_close(db);
        if (!ok)
            state.SkipWithError("the copy was not checked");
        QFile::remove(target);
    }
}

// The first load of a document after launch: a fresh process (this program
// again) opens the file and loads every invoice and every line, the store
// into objects of a context and the plain reader into plain values, and
// tells how long that took, timed inside the process: starting the program
// and loading its libraries count on neither side. Each iteration starts
// one process of each kind, one after the other (in turns, which one first),
// so both meet the machine in the same state; the figures are the medians of
// the iterations.
QList<const EntityDescription *> withDescendants(const EntityDescription *entity)
{
    QList<const EntityDescription *> all{entity};
    for (const EntityDescription *sub : entity->subentities())
        all += withDescendants(sub);
    return all;
}

// The statement the store runs for every line (materials and timers), in key order.
QByteArray itemSelect(const QString &path)
{
    auto store = PersistentStore::open(path, model(), nullptr);
    const EntityDescription *item = model()->entityNamed(QStringLiteral("Item"));
    const QList<const EntityDescription *> kinds = withDescendants(item);
    const auto &table = store->tableLayout(item);
    return "SELECT " + table.selectList + " FROM " + table.table + " WHERE z_ent IN ("
        + store->entityIdList({kinds.begin(), kinds.end()}) + ") ORDER BY z_pk";
}

// The milliseconds a fresh process took to load, or a negative number when it failed.
double runChild(const char *kind, const QString &path, const QByteArray &invoices, const QByteArray &items)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildOption), QString::fromLatin1(kind), path, QString::fromUtf8(invoices),
                 QString::fromUtf8(items)});
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const qint64 nanoseconds = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLongLong(&ok);
    return ok ? double(nanoseconds) / 1e6 : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_FirstLoadInFreshProcess(benchmark::State &state)
{
    const QString path = referenceDocument(int(state.range(0)));
    // The plain reader is handed the store's statements, written out once.
    const QByteArray invoices = invoiceSelect(path);
    const QByteArray items = itemSelect(path);
    // The file in the page cache, as after any earlier use.
    runChild("raw", path, invoices, items);
    std::vector<double> raw, store;
    bool rawFirst = true;
    for (auto _ : state) {
        // Whichever runs second finds the file as the first one left it
        // (the store closes it with a checkpoint): the order turns round.
        double r = 0, s = 0;
        if (rawFirst) {
            r = runChild("raw", path, invoices, items);
            s = runChild("store", path, invoices, items);
        } else {
            s = runChild("store", path, invoices, items);
            r = runChild("raw", path, invoices, items);
        }
        rawFirst = !rawFirst;
        if (r < 0 || s < 0) {
            state.SkipWithError("the child failed");
            return;
        }
        raw.push_back(r);
        store.push_back(s);
        state.SetIterationTime(s / 1e3);
    }
    state.counters["store_ms"] = median(store);
    state.counters["raw_ms"] = median(raw);
}

// Bytes appended one after the other in chunks of a mebibyte.
class ChunkedBuffer {
public:
    void append(const void *data, size_t size)
    {
        while (size > 0) {
            if (m_used == Chunk) {
                m_chunks.push_back(std::make_unique_for_overwrite<char[]>(Chunk));
                m_used = 0;
            }
            const size_t n = std::min(size, Chunk - m_used);
            std::memcpy(m_chunks.back().get() + m_used, data, n);
            m_used += n;
            data = static_cast<const char *>(data) + n;
            size -= n;
        }
    }

private:
    static constexpr size_t Chunk = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_used = Chunk;
};

int firstLoadChild(const char *kind, const char *file, const char *invoices, const char *items)
{
    const QString path = QString::fromLocal8Bit(file);
    // The document model is the application's, made at its start.
    if (std::strcmp(kind, "raw") != 0)
        model();
    // What was loaded lives on, and the file stays open, until the time is
    // taken: closing is not part of the load.
    sqlite3 *db = nullptr;
    ChunkedBuffer kept;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<Context> context;
    const qint64 started = monotonicNanoseconds();
    qint64 rows = 0;
    if (std::strcmp(kind, "raw") == 0) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Every value is kept, as the objects keep theirs, the way a careful
        // hand-written reader keeps them: one after the other in large
        // chunks of memory, never moved (a reader that made a heap object of
        // every value would be timing the allocator, and one that grew an
        // array would be copying it).
        // The page cache as small as the store keeps it for such a read:
        // a large one is new memory to touch, for pages passed only once.
        sqlite3_exec(db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
        qint64 keptRows = 0;
        for (const char *sql : {invoices, items}) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
                return 1;
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++keptRows;
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER: {
                        const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
                        kept.append(&v, sizeof v);
                        break;
                    }
                    case SQLITE_FLOAT: {
                        const double v = sqlite3_column_double(stmt, c);
                        kept.append(&v, sizeof v);
                        break;
                    }
                    case SQLITE_TEXT:
                    case SQLITE_BLOB: {
                        const void *data = sqlite3_column_blob(stmt, c);
                        const int size = sqlite3_column_bytes(stmt, c);
                        kept.append(&size, sizeof size);
                        kept.append(data, size_t(size));
                        break;
                    }
                    default:
                        kept.append("", 1);
                        break;
                    }
                }
            }
            sqlite3_finalize(stmt);
        }
        rows = keptRows;
    } else {
        store = PersistentStore::open(path, model(), nullptr);
        if (!store)
            return 1;
        context = Context::create(store, Context::ConcurrencyType::Confinement);
        const qint64 invoiceCount = QVContextDatabase::getInvoicesInContext(context.get()).size();
        const qint64 itemCount = context->executeFetchRequest(FetchRequest(QStringLiteral("Item"))).size();
        rows = invoiceCount + itemCount;
    }
    const qint64 ended = monotonicNanoseconds();
    context.reset();
    store.reset();
    if (db)
        sqlite3_close(db);
    if (rows <= 0)
        return 1;
    std::printf("%lld\n", static_cast<long long>(ended - started));
    return 0;
}

// ---- One client's invoices -------------------------------------------------------

qint64 someClientKey(const QString &path)
{
    auto store = PersistentStore::open(path, model(), nullptr);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    FetchRequest request(QStringLiteral("Client"));
    request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("fullName == %@"), {QStringLiteral("Client 77")}));
    return context->executeFetchRequest(request).value(0)->objectID().key();
}

constexpr int InvoicesPerClient = benchdocument::ReferenceInvoices / benchdocument::Clients;

void BM_Raw_ReadOneClientsInvoices(benchmark::State &state)
{
    const QString path = referenceDocument();
    const QByteArray sql = invoiceSelect(path, " AND client = ?");
    const qint64 key = someClientKey(path);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(db, sql, key));
    sqlite3_close(db);
}

// After a reset every object reads its row again.
void BM_Store_FetchOneClientsInvoicesAfterReset(benchmark::State &state)
{
    const QString path = referenceDocument();
    auto store = PersistentStore::open(path, model(), nullptr);
    const qint64 key = someClientKey(path);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    ManagedObject *client = context->objectWithID(store->objectIDFor(model()->entityNamed(QStringLiteral("Client")), key));
    for (auto _ : state) {
        context->reset();
        FetchRequest request(QStringLiteral("Invoice"));
        request.setIncludesSubentities(false);
        request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("client == %@"), {StoreValues::fromObject(client)}));
        if (context->executeFetchRequest(request).size() != InvoicesPerClient)
            state.SkipWithError("wrong count");
    }
}

// Each round on a new connection, as a background job has it.
void BM_Raw_ReadOneClientsInvoicesNewConnection(benchmark::State &state)
{
    const QString path = referenceDocument();
    const QByteArray sql = invoiceSelect(path, " AND client = ?");
    const qint64 key = someClientKey(path);
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        benchmark::DoNotOptimize(plainRead(db, sql, key));
        sqlite3_close(db);
    }
}

void BM_Store_FetchOneClientsInvoicesNewContext(benchmark::State &state)
{
    const QString path = referenceDocument();
    auto store = PersistentStore::open(path, model(), nullptr);
    const qint64 key = someClientKey(path);
    const ObjectID clientID = store->objectIDFor(model()->entityNamed(QStringLiteral("Client")), key);
    for (auto _ : state) {
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        FetchRequest request(QStringLiteral("Invoice"));
        request.setIncludesSubentities(false);
        request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("client == %@"),
                                                            {StoreValues::fromObject(context->objectWithID(clientID))}));
        if (context->executeFetchRequest(request).size() != InvoicesPerClient)
            state.SkipWithError("wrong count");
        context.reset();
    }
}

// The same in a context that holds the objects already.
void BM_Store_FetchOneClientsInvoicesWarm(benchmark::State &state)
{
    const QString path = referenceDocument();
    auto store = PersistentStore::open(path, model(), nullptr);
    const qint64 key = someClientKey(path);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    ManagedObject *client = context->objectWithID(store->objectIDFor(model()->entityNamed(QStringLiteral("Client")), key));
    for (auto _ : state) {
        FetchRequest request(QStringLiteral("Invoice"));
        request.setIncludesSubentities(false);
        request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("client == %@"), {StoreValues::fromObject(client)}));
        benchmark::DoNotOptimize(context->executeFetchRequest(request));
    }
}

// ---- Saving ------------------------------------------------------------------------

void BM_Store_Save1000ChangedObjects(benchmark::State &state)
{
    QTemporaryDir folder;
    auto store = PersistentStore::open(benchdocument::copyOfReferenceDocument(folder.path()), model(), nullptr);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    FetchRequest request(QStringLiteral("Invoice"));
    request.setFetchLimit(1000);
    request.setSortDescriptors({SortDescriptor(QStringLiteral("date"))});
    ObjectList invoices = context->executeFetchRequest(request);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (ManagedObject *inv : invoices) {
            inv->setValueForKey(1 + round % 3, QStringLiteral("status"));
            inv->setValueForKey(QVariant::fromValue(Decimal(round)), QStringLiteral("discount"));
        }
        state.ResumeTiming();
        if (!context->save())
            state.SkipWithError("save failed");
    }
}

// ---- Memory ------------------------------------------------------------------------

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and count as much as the rest, and
    // so do the chunks the store cuts loaded values from.
    return info.uordblks + info.hblkhd + size_t(LoadArena::mappedBytes());
}

// The bytes of an attribute's value itself: 8 for numbers and dates, 1 for a
// boolean, 18 for a decimal (a 128-bit mantissa, its exponent and sign), two
// per character of a text and one per byte of data. A text or data buffer
// shared by several objects counts once; an absent value counts nothing.
size_t payloadOf(const QVariant &value, AttributeType type, QSet<const void *> &buffers)
{
    if (!value.isValid())
        return 0;
    switch (type) {
    case AttributeType::String: {
        const QString text = value.toString();
        if (text.isEmpty() || buffers.contains(text.constData()))
            return 0;
        buffers.insert(text.constData());
        return size_t(text.size()) * 2;
    }
    case AttributeType::Binary: {
        const QByteArray data = value.toByteArray();
        if (data.isEmpty() || buffers.contains(data.constData()))
            return 0;
        buffers.insert(data.constData());
        return size_t(data.size());
    }
    case AttributeType::Boolean:
        return 1;
    case AttributeType::Decimal:
        return 18;
    case AttributeType::Float:
        return 4;
    case AttributeType::Archived:
        return 8;
    default:
        return 8;
    }
}

// Every invoice and every line loaded into a fresh context: what the heap
// grew by per object, and how much of that is not the values themselves
// (the objects, their identity, unused slots, containers and allocator
// headers).
void BM_Store_MemoryPerLoadedObject(benchmark::State &state)
{
    const QString path = referenceDocument();
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = heapInUse();
        const sqlite3_int64 sqliteBefore = sqlite3_memory_used();
        auto store = PersistentStore::open(path, model(), nullptr);
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        ObjectList invoices = context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice")));
        ObjectList items = context->executeFetchRequest(FetchRequest(QStringLiteral("Item")));
        const size_t after = heapInUse();
        const sqlite3_int64 sqliteAfter = sqlite3_memory_used();
        state.PauseTiming();
        size_t values = 0;
        QSet<const void *> buffers;
        const ObjectList all = context->registeredObjects();
        for (ManagedObject *o : all) {
            if (o->isFault())
                continue;
            for (const AttributeDescription *a : o->entity()->attributes())
                values += payloadOf(o->attributeValue(a), a->attributeType(), buffers);
        }
        const double objects = double(all.size());
        state.counters["objects"] = objects;
        state.counters["bytes_per_object"] = double(after - before) / objects;
        state.counters["values_per_object"] = double(values) / objects;
        state.counters["overhead_per_object"] = (double(after - before) - double(values)) / objects;
        // Of the overhead: SQLite's own memory (its page caches, statements).
        state.counters["sqlite_per_object"] = double(sqliteAfter - sqliteBefore) / objects;
        invoices.clear();
        items.clear();
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Raw_OpenAndReadAllInvoices)->Arg(benchdocument::ReferenceInvoices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Store_OpenAndFetchAllInvoices)->Arg(benchdocument::ReferenceInvoices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Store_OpenCheckedAndFetchAllInvoices)->Arg(benchdocument::ReferenceInvoices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstLoadInFreshProcess)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Store_SaveAsCopyAndCheck)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Raw_CopyAndCheck)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Raw_ReadOneClientsInvoices)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Store_FetchOneClientsInvoicesAfterReset)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Raw_ReadOneClientsInvoicesNewConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Store_FetchOneClientsInvoicesNewContext)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Store_FetchOneClientsInvoicesWarm)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Store_Save1000ChangedObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Store_MemoryPerLoadedObject)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], ChildOption) == 0)
        return firstLoadChild(argv[2], argv[3], argv[4], argv[5]);
    return benchmain::run<QCoreApplication>(argc, argv);
}
