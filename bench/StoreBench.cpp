// The object store against plain SQLite on a document of 10,000 invoices and
// 100,000 items: opening and fetching, a fetch with a predicate, saving
// changed objects, the memory each loaded object takes, and a pass over every
// invoice shaped like the document's totals.
#include "tests/platform/store/TestModel.h"

#include "platform/store/Connection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/StoreValues.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

using namespace platform;
using namespace storetest;

namespace {

constexpr int Clients = 200;
constexpr int Invoices = 10000;
constexpr int ItemsPerInvoice = 10;

QTemporaryDir *folder = nullptr;
QString storePath;
std::shared_ptr<const Model> model;

void generate()
{
    folder = new QTemporaryDir;
    storePath = folder->filePath(QStringLiteral("bench.qvdb"));
    model = makeTestModel();
    auto store = PersistentStore::open(storePath, model, nullptr);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    std::vector<ManagedObject *> clients;
    for (int c = 0; c < Clients; ++c) {
        ManagedObject *client = context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        client->setValueForKey(QStringLiteral("Client %1").arg(c), QStringLiteral("name"));
        client->setValueForKey(QStringLiteral("client%1@example.com").arg(c), QStringLiteral("email"));
        client->setValueForKey(c == Clients / 2, QStringLiteral("isCompany"));
        clients.push_back(client);
    }
    // A one-row table, like the document's settings.
    context->insertNewObjectForEntityForName(QStringLiteral("Folder"))->setValueForKey(QStringLiteral("Settings"),
                                                                                       QStringLiteral("name"));
    for (int i = 0; i < Invoices; ++i) {
        ManagedObject *inv = context->insertNewObjectForEntityForName(
            i % 20 == 0 ? QStringLiteral("RecurringInvoice") : QStringLiteral("Invoice"));
        inv->setValueForKey(QStringLiteral("INV-%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("identification"));
        inv->setValueForKey(QVariant::fromValue(Date(1.6e9 + (i * 7919 % Invoices) * 3600.0)), QStringLiteral("dueDate"));
        inv->setValueForKey(QVariant::fromValue(Date(1.6e9 + i * 600.0)), QStringLiteral("date"));
        inv->setValueForKey(1 + i % 3, QStringLiteral("status"));
        inv->setValueForKey(QVariant::fromValue(Decimal::fromParts(i * 137 + 5, -2)), QStringLiteral("total"));
        inv->setValueForKey(QStringLiteral("Thank you for your business."), QStringLiteral("notes"));
        inv->setRelatedObject(clients[size_t(i % Clients)], QStringLiteral("client"));
        for (int k = 0; k < ItemsPerInvoice; ++k) {
            ManagedObject *item = context->insertNewObjectForEntityForName(k % 2 ? QStringLiteral("Timer") : QStringLiteral("Material"));
            item->setValueForKey(QStringLiteral("Item %1").arg(k), QStringLiteral("name"));
            item->setValueForKey(QVariant::fromValue(Decimal::fromParts(2500 + k, -2)), QStringLiteral("price"));
            item->setRelatedObject(inv, QStringLiteral("invoice"));
        }
    }
    StoreError error;
    if (!context->save(&error))
        qFatal("generating the store failed: %s", qPrintable(error.message()));
}

const std::vector<const EntityDescription *> &invoiceFamily()
{
    return model->entityNamed(QStringLiteral("Invoice"))->selfAndDescendants();
}

// What a hand-written reader does: step through the same rows and read every
// column into plain values.
qint64 plainRead(sqlite3 *db, const char *sql, qint64 clientKey)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (clientKey)
        sqlite3_bind_int64(stmt, 1, clientKey);
    qint64 checksum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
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
    return checksum;
}

QByteArray invoiceSelect(const char *tail)
{
    auto store = PersistentStore::open(storePath, model, nullptr);
    const auto &table = store->tableLayout(model->entityNamed(QStringLiteral("Invoice")));
    return "SELECT " + table.selectList + " FROM " + table.table + " WHERE z_ent IN ("
        + store->entityIdList(invoiceFamily()) + ")" + tail;
}

void BM_Plain_OpenAndReadAllInvoicesByDueDate(benchmark::State &state)
{
    const QByteArray sql = invoiceSelect(" ORDER BY dueDate, z_pk");
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        benchmark::DoNotOptimize(plainRead(db, sql.constData(), 0));
        sqlite3_close(db);
    }
}

void BM_Store_OpenAndFetchAllInvoicesByDueDate(benchmark::State &state)
{
    for (auto _ : state) {
        auto store = PersistentStore::open(storePath, model, nullptr);
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        FetchRequest request(QStringLiteral("Invoice"));
        request.setSortDescriptors({SortDescriptor(QStringLiteral("dueDate"))});
        ObjectList all = context->executeFetchRequest(request);
        if (all.size() != Invoices)
            state.SkipWithError("wrong count");
        state.PauseTiming();
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
}

// The same with every page checked at opening.
void BM_Store_OpenCheckedAndFetchAllInvoicesByDueDate(benchmark::State &state)
{
    PersistentStore::Options options;
    options.verifyIntegrity = true;
    for (auto _ : state) {
        auto store = PersistentStore::open(storePath, model, options, nullptr);
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        FetchRequest request(QStringLiteral("Invoice"));
        request.setSortDescriptors({SortDescriptor(QStringLiteral("dueDate"))});
        if (context->executeFetchRequest(request).size() != Invoices)
            state.SkipWithError("wrong count");
        state.PauseTiming();
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
}

qint64 someClientKey()
{
    auto store = PersistentStore::open(storePath, model, nullptr);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    FetchRequest request(QStringLiteral("Client"));
    request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("name == %@"), {QStringLiteral("Client 77")}));
    return context->executeFetchRequest(request).value(0)->objectID().key();
}

void BM_Plain_ReadOneClientsInvoices(benchmark::State &state)
{
    const QByteArray sql = invoiceSelect(" AND client = ? ORDER BY z_pk");
    const qint64 key = someClientKey();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(db, sql.constData(), key));
    sqlite3_close(db);
}

// Each round in a fresh context with its own new connection, as a background
// job has it, against plain SQLite on a new connection too.
void BM_Plain_ReadOneClientsInvoicesNewConnection(benchmark::State &state)
{
    const QByteArray sql = invoiceSelect(" AND client = ? ORDER BY z_pk");
    const qint64 key = someClientKey();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        benchmark::DoNotOptimize(plainRead(db, sql.constData(), key));
        sqlite3_close(db);
    }
}

void BM_Store_FetchOneClientsInvoicesNewContext(benchmark::State &state)
{
    auto store = PersistentStore::open(storePath, model, nullptr);
    const qint64 key = someClientKey();
    const ObjectID clientID = store->objectIDFor(model->entityNamed(QStringLiteral("Client")), key);
    for (auto _ : state) {
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        FetchRequest request(QStringLiteral("Invoice"));
        request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("client == %@"),
                                                            {StoreValues::fromObject(context->objectWithID(clientID))}));
        ObjectList mine = context->executeFetchRequest(request);
        if (mine.size() != Invoices / Clients)
            state.SkipWithError("wrong count");
        context.reset();
    }
}

// In the document's own context: after a reset every object reads its row again.
void BM_Store_FetchOneClientsInvoicesAfterReset(benchmark::State &state)
{
    auto store = PersistentStore::open(storePath, model, nullptr);
    const qint64 key = someClientKey();
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    ManagedObject *client = context->objectWithID(store->objectIDFor(model->entityNamed(QStringLiteral("Client")), key));
    for (auto _ : state) {
        context->reset();
        FetchRequest request(QStringLiteral("Invoice"));
        request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("client == %@"), {StoreValues::fromObject(client)}));
        ObjectList mine = context->executeFetchRequest(request);
        if (mine.size() != Invoices / Clients)
            state.SkipWithError("wrong count");
    }
}

// The same in a context that has the objects already.
void BM_Store_FetchOneClientsInvoicesWarm(benchmark::State &state)
{
    auto store = PersistentStore::open(storePath, model, nullptr);
    const qint64 key = someClientKey();
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    ManagedObject *client = context->objectWithID(store->objectIDFor(model->entityNamed(QStringLiteral("Client")), key));
    for (auto _ : state) {
        FetchRequest request(QStringLiteral("Invoice"));
        request.setPredicate(Predicate::predicateWithFormat(QStringLiteral("client == %@"), {StoreValues::fromObject(client)}));
        benchmark::DoNotOptimize(context->executeFetchRequest(request));
    }
}

void BM_Store_Save1000ChangedObjects(benchmark::State &state)
{
    auto store = PersistentStore::open(storePath, model, nullptr);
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

// What the document's totals do on one context: every invoice reads its
// items, makes two small lookups (a flagged row of a small table, the one row
// of a settings table) and sets six cached values. Each invoice it has done
// stays changed, so the lookups and the relationship reads run against a
// growing number of unsaved changes.
void BM_Store_TotalsPassOver10000Invoices(benchmark::State &state)
{
    auto store = PersistentStore::open(storePath, model, nullptr);
    const QString items = QStringLiteral("items");
    const QString price = QStringLiteral("price");
    const PredicatePtr company = Predicate::predicateWithFormat(QStringLiteral("isCompany == YES"));
    for (auto _ : state) {
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        ObjectList invoices = context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice")));
        qint64 checksum = 0;
        for (ManagedObject *inv : invoices) {
            Decimal sum;
            for (ManagedObject *item : inv->relatedObjects(items))
                sum = sum + item->valueForKey(price).value<Decimal>();
            FetchRequest lookup(QStringLiteral("Client"));
            lookup.setPredicate(company);
            const ObjectList found = context->executeFetchRequest(lookup);
            const ObjectList settings = context->executeFetchRequest(FetchRequest(QStringLiteral("Folder")));
            if (found.size() != 1 || settings.size() != 1) {
                state.SkipWithError("a lookup found the wrong rows");
                break;
            }
            inv->setValueForKey(QVariant::fromValue(sum), QStringLiteral("total"));
            inv->setValueForKey(QVariant::fromValue(Decimal::fromParts(sum.toDouble() > 300 ? 5 : 0, -2)),
                                QStringLiteral("discount"));
            inv->setValueForKey(2, QStringLiteral("status"));
            inv->setValueForKey(true, QStringLiteral("archived"));
            inv->setValueForKey(QStringLiteral("Totals done"), QStringLiteral("notes"));
            inv->setValueForKey(QVariant::fromValue(Date(1.7e9)), QStringLiteral("dueDate"));
            checksum += found.size();
        }
        if (context->updatedObjects().size() != Invoices)
            state.SkipWithError("not every invoice changed");
        benchmark::DoNotOptimize(checksum);
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}

void BM_Store_MemoryPerLoadedObject(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto store = PersistentStore::open(storePath, model, nullptr);
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        ObjectList invoices = context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice")));
        ObjectList items = context->executeFetchRequest(FetchRequest(QStringLiteral("Item")));
        const size_t after = mallinfo2().uordblks;
        // What the values themselves take: one QVariant per attribute, plus
        // the heap of texts and of the values too large to sit inside it.
        size_t values = 0;
        for (const ObjectList *list : {&invoices, &items}) {
            for (ManagedObject *o : *list) {
                for (const AttributeDescription *a : o->entity()->attributes()) {
                    const QVariant v = o->attributeValue(a);
                    values += sizeof(QVariant);
                    if (v.metaType().id() == QMetaType::QString)
                        values += 24 + size_t(v.toString().capacity()) * 2;
                    else if (v.isValid() && v.metaType().sizeOf() > 16)
                        values += size_t(v.metaType().sizeOf()) + 16;
                }
            }
        }
        const double objects = double(context->registeredObjects().size());
        state.counters["objects"] = objects;
        state.counters["bytes_per_object"] = double(after - before) / objects;
        state.counters["overhead_per_object"] = (double(after - before) - double(values)) / objects;
        state.PauseTiming();
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Plain_OpenAndReadAllInvoicesByDueDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_OpenAndFetchAllInvoicesByDueDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_OpenCheckedAndFetchAllInvoicesByDueDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_ReadOneClientsInvoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_FetchOneClientsInvoicesAfterReset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain_ReadOneClientsInvoicesNewConnection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_FetchOneClientsInvoicesNewContext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_FetchOneClientsInvoicesWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Store_Save1000ChangedObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store_TotalsPassOver10000Invoices)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Store_MemoryPerLoadedObject)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    generate();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete folder;
    return 0;
}
