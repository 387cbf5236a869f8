#include "FileDamage.h"
#include "TestModel.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/StoreRepair.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sqlite3.h>

using namespace platform;
using namespace storetest;

namespace {

// The names of the clients a file holds, read through a checked store.
QStringList repairClientNames(const QString &path, StoreError *error)
{
    PersistentStore::Options options;
    options.createIfMissing = false;
    options.verifyIntegrity = true;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, makeTestModel(), options, error);
    if (!store)
        return {QStringLiteral("<unreadable>")};
    std::unique_ptr<Context> context = Context::create(store, Context::ConcurrencyType::Confinement);
    QStringList names;
    for (ManagedObject *client : context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        names.append(client->valueForKey(QStringLiteral("name")).toString());
    names.sort();
    return names;
}

} // namespace

// A damaged file gives a copy of every row that still reads, which opens
// and passes the check; the original is never changed.
TEST(StoreRepair, TheCopyHoldsEveryRowThatReadsAndOpensClean)
{
    constexpr int Clients = 1500;
    struct Case {
        const char *damage;
        // The damage done to the closed file.
        std::function<void(const QString &path)> spoil;
        bool clientsComplete;
    };
    const Case cases[] = {
        {"a leaf page of the clients in the middle",
         [](const QString &path) {
             const qint64 page = testsupport::sqliteNumber(
                 path, "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY pageno "
                       "LIMIT 1 OFFSET 5");
             ASSERT_GT(page, 0);
             ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\xA5')));
         },
         false},
        {"the header's count of free pages",
         [](const QString &path) { ASSERT_TRUE(testsupport::overwriteBytes(path, 36, QByteArray("\x00\x00\x01\x00", 4))); }, true},
        {"the root page of the payments",
         [](const QString &path) {
             const qint64 root = testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'Payment'");
             ASSERT_GT(root, 0);
             ASSERT_TRUE(testsupport::overwriteBytes(path, (root - 1) * 4096, QByteArray(4096, '\x7F')));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.damage);
        TestStore t;
        for (int n = 0; n < Clients; ++n) {
            t.insert(QStringLiteral("Client"))
                ->setValueForKey(QStringLiteral("Client number %1 with a longer name").arg(n, 5, 10, QLatin1Char('0')),
                                 QStringLiteral("name"));
        }
        t.insert(QStringLiteral("Payment"));
        StoreError error;
        ASSERT_TRUE(t.context->save(&error)) << error.message().toStdString();
        const QString path = t.path;
        t.close();
        c.spoil(path);
        ASSERT_NE(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"), 1)
            << "the damage shows in the check";
        const QByteArray damaged = testsupport::fileDigest(path);

        const QString copy = StoreRepair::repairedCopyPath(path);
        EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("test (repaired).qvdb"));
        const std::optional<StoreRepair::Result> result = StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(testsupport::fileDigest(path), damaged) << "the damaged file is only read";
        EXPECT_EQ(result->incompleteTables.contains(QStringLiteral("Client")), !c.clientsComplete)
            << result->incompleteTables.join(u',').toStdString();
        EXPECT_EQ(result->uncertainRowsKept, 0) << "no row of a leaf in its place is in doubt";

        error = StoreError();
        const QStringList names = repairClientNames(copy, &error);
        EXPECT_FALSE(error) << error.message().toStdString();
        if (c.clientsComplete) {
            EXPECT_EQ(names.size(), Clients);
        } else {
            // A page holds a few dozen rows: the rest are there.
            EXPECT_LT(names.size(), Clients);
            EXPECT_GT(names.size(), Clients - 100);
        }
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"), 1);
        EXPECT_EQ(StoreRepair::repairedCopyPath(path), QFileInfo(path).absolutePath() + QStringLiteral("/test (repaired 2).qvdb"));
    }
}

// A file whose list of tables cannot be read gives no copy, and leaves
// nothing behind.
TEST(StoreRepair, AFileWithoutItsListOfTablesGivesNoCopy)
{
    TestStore t;
    t.insert(QStringLiteral("Client"));
    ASSERT_TRUE(t.context->save());
    const QString path = t.path;
    t.close();
    ASSERT_TRUE(testsupport::overwriteBytes(path, 100, QByteArray(3996, '\x11')));
    StoreError error;
    const QString copy = StoreRepair::repairedCopyPath(path);
    EXPECT_FALSE(StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList({QStringLiteral("*repaired*"), QStringLiteral("*.tmp*")},
                             QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

namespace {

// A closed file of `clients` clients (and a few items) made by the store.
QString repairSampleFile(TestStore &t, int clients)
{
    for (int n = 0; n < clients; ++n) {
        t.insert(QStringLiteral("Client"))
            ->setValueForKey(QStringLiteral("Client number %1 with a longer name").arg(n, 5, 10, QLatin1Char('0')),
                             QStringLiteral("name"));
    }
    t.insert(QStringLiteral("Timer"))->setValueForKey(QStringLiteral("Design"), QStringLiteral("name"));
    t.insert(QStringLiteral("Material"))->setValueForKey(QStringLiteral("Paper"), QStringLiteral("name"));
    StoreError error;
    EXPECT_TRUE(t.context->save(&error)) << error.message().toStdString();
    const QString path = t.path;
    t.close();
    return path;
}

// Runs `sql` on the file with plain SQLite, as another program would.
void repairPlainExec(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

void overwriteRootPage(const QString &path, const char *table, char byte)
{
    const qint64 root = testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = '"
                                                            + QByteArray(table) + "'");
    ASSERT_GT(root, 0) << table;
    ASSERT_TRUE(testsupport::overwriteBytes(path, (root - 1) * 4096 + 8, QByteArray(4096 - 8, byte)));
}

QStringList repairFolderEntries(const QString &path)
{
    return QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The file gives rows, never definitions: text stored in its list of tables
// (a statement after a table's definition, an index of its own) is never
// run, and the copy's tables are the model's.
TEST(StoreRepair, NoTextTheFileStoresIsRun)
{
    QTemporaryDir other;
    const QString victim = other.filePath(QStringLiteral("Books.qvdb"));
    const QString planted = other.filePath(QStringLiteral("planted.db"));
    TestStore books;
    repairSampleFile(books, 4);
    ASSERT_TRUE(QFile::copy(books.path, victim));
    TestStore t;
    const QString path = repairSampleFile(t, 40);
    const QByteArray attack = "; COMMIT; ATTACH '" + QFile::encodeName(victim) + "' AS v; DELETE FROM v.\"Client\"; "
        "ATTACH '" + QFile::encodeName(planted) + "' AS p; CREATE TABLE p.planted(x); DETACH v; DETACH p; BEGIN";
    QByteArray quotedAttack = attack;
    quotedAttack.replace('\'', "''");
    repairPlainExec(path, "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = sql || '" + quotedAttack
                              + "' WHERE name = 'Client';");
    repairPlainExec(path, "CREATE INDEX ix ON \"Invoice\"(abs(status))");

    StoreError error;
    const QString copy = StoreRepair::repairedCopyPath(path);
    const std::optional<StoreRepair::Result> result = StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
    EXPECT_EQ(testsupport::sqliteNumber(victim, "SELECT count(*) FROM \"Client\""), 4) << "another file was written";
    EXPECT_FALSE(QFileInfo::exists(planted)) << "a file was made elsewhere";
    ASSERT_TRUE(result) << error.message().toStdString();
    EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%ATTACH%' "
                                              "OR name = 'ix'"),
              0);
    EXPECT_EQ(repairClientNames(copy, &error).size(), 40) << error.message().toStdString();
    EXPECT_FALSE(error) << error.message().toStdString();
}

// Past a damaged page the rows that follow are found in a few reads, however
// large the key counter the file holds: the work follows from what the file
// holds, never from a number it states. (A repair that tried every key up
// to the counter would be stopped by the progress it reports.)
TEST(StoreRepair, TheReadsPastDamageDoNotGrowWithTheKeysTheFileClaims)
{
    const struct {
        const char *page;
        QByteArray query;
    } pages[] = {
        {"a leaf in the middle",
         "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET 5"},
        {"the last leaf, with no key after it",
         "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY path DESC LIMIT 1"},
    };
    for (const auto &damaged : pages)
    for (const qint64 claimed : {qint64(2000), qint64(1'000'000'000'000), qint64(999'999'999'999'999'999)}) {
        SCOPED_TRACE(damaged.page);
        SCOPED_TRACE(claimed);
        TestStore t;
        const QString path = repairSampleFile(t, 1500);
        repairPlainExec(path, "UPDATE zmeta SET value = " + QByteArray::number(claimed) + " WHERE key = 'nextKey.Client'");
        const qint64 page = testsupport::sqliteNumber(path, damaged.query);
        ASSERT_GT(page, 0);
        ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\xA5')));
        const qint64 pages = testsupport::sqliteNumber(path, "PRAGMA page_count");

        // SQLite reports every few thousand steps: a bound on the reports is
        // a bound on the work.
        qint64 reports = 0;
        const qint64 bound = pages * 200;
        StoreError error;
        const std::optional<StoreRepair::Result> result = StoreRepair::writeReadableCopy(
            path, StoreRepair::repairedCopyPath(path), {makeTestModel()}, &error, [&reports, bound](double) {
                return ++reports <= bound;
            });
        ASSERT_TRUE(result) << error.message().toStdString() << " after " << reports << " reports";
        EXPECT_LE(result->readsPastDamage, 2 * 64);
        EXPECT_GT(result->rowsCopied, 1400);
        EXPECT_LT(result->rowsCopied, 1502);
    }
}

// A copy the repair offers opens as a document, whatever of the store's own
// tables was lost; when nothing at all can be read it says so and makes none.
TEST(StoreRepair, EveryCopyOpensOrNoneIsMade)
{
    const struct {
        const char *damage;
        std::vector<const char *> lost;
        int clients; // -1: no copy
    } cases[] = {
        {"the metadata lost", {"zmeta"}, 30},
        {"the list of entities lost", {"zentity"}, 30},
        {"both lost", {"zmeta", "zentity"}, 30},
        {"every table lost", {"zmeta", "zentity", "Client", "Invoice", "Item", "Payment", "Folder"}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        TestStore t;
        const QString path = repairSampleFile(t, 30);
        for (const char *table : c.lost)
            overwriteRootPage(path, table, '\x5A');
        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        if (c.clients < 0) {
            EXPECT_FALSE(result);
            EXPECT_TRUE(error.message().contains(QStringLiteral("Nothing"))) << error.message().toStdString();
            EXPECT_EQ(repairFolderEntries(path), QStringList{QStringLiteral("test.qvdb")});
            continue;
        }
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(repairClientNames(copy, &error).size(), c.clients);
        EXPECT_FALSE(error) << error.message().toStdString();
        // The items keep their own entities.
        PersistentStore::Options options;
        options.createIfMissing = false;
        std::shared_ptr<PersistentStore> store = PersistentStore::open(copy, makeTestModel(), options, &error);
        ASSERT_TRUE(store) << error.message().toStdString();
        std::unique_ptr<Context> context = Context::create(store, Context::ConcurrencyType::Confinement);
        EXPECT_EQ(context->executeFetchRequest(FetchRequest(QStringLiteral("Timer"))).size(), 1);
        EXPECT_EQ(context->executeFetchRequest(FetchRequest(QStringLiteral("Material"))).size(), 1);
    }
}

// The damaged file, and a closed document whose metadata is read, are only
// read: nothing is made beside them.
TEST(StoreRepair, AReadLeavesNothingBesideTheFile)
{
    const struct {
        const char *reader;
        std::function<void(const QString &path)> read;
    } readers[] = {
        {"the repair",
         [](const QString &path) {
             StoreError error;
             QTemporaryDir elsewhere;
             EXPECT_TRUE(StoreRepair::writeReadableCopy(path, elsewhere.filePath(QStringLiteral("copy.qvdb")),
                                                        {makeTestModel()}, &error))
                 << error.message().toStdString();
         }},
        {"the metadata", [](const QString &path) { EXPECT_TRUE(PersistentStore::metadataForFile(path)); }},
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.reader);
        TestStore t;
        const QString path = repairSampleFile(t, 300);
        const qint64 page = testsupport::sqliteNumber(
            path, "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 2");
        ASSERT_GT(page, 0);
        ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\xA5')));
        const QByteArray before = testsupport::fileDigest(path);
        ASSERT_EQ(repairFolderEntries(path), QStringList{QStringLiteral("test.qvdb")});
        r.read(path);
        EXPECT_EQ(repairFolderEntries(path), QStringList{QStringLiteral("test.qvdb")});
        EXPECT_EQ(testsupport::fileDigest(path), before);
    }
}

namespace {

QByteArray repairReadPage(const QString &path, qint64 page)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek((page - 1) * 4096))
        return QByteArray();
    return file.read(4096);
}

// The leaves of a table in the order its tree lists them, with the rows
// each holds.
struct RepairLeaf {
    qint64 page = 0;
    qint64 rows = 0;
};

std::vector<RepairLeaf> repairLeavesInOrder(const QString &path, const QByteArray &table)
{
    std::vector<RepairLeaf> leaves;
    for (int n = 0;; ++n) {
        const QByteArray at = " FROM dbstat WHERE name = '" + table
                              + "' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET " + QByteArray::number(n);
        const qint64 page = testsupport::sqliteNumber(path, "SELECT pageno" + at);
        if (page <= 0)
            return leaves;
        leaves.push_back({page, testsupport::sqliteNumber(path, "SELECT ncell" + at)});
    }
}

void swapRepairPages(const QString &path, qint64 one, qint64 other)
{
    const QByteArray first = repairReadPage(path, one);
    const QByteArray second = repairReadPage(path, other);
    ASSERT_EQ(first.size(), 4096);
    ASSERT_EQ(second.size(), 4096);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (one - 1) * 4096, second));
    ASSERT_TRUE(testsupport::overwriteBytes(path, (other - 1) * 4096, first));
}

// The child the root of `table` lists in its cell `cell`.
qint64 repairRootChild(const QString &path, const QByteArray &table, int cell, qint64 *offset = nullptr)
{
    const qint64 root =
        testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'");
    const QByteArray page = repairReadPage(path, root);
    if (page.size() != 4096 || page.at(0) != 0x05)
        return -1;
    const auto byte = [&page](int at) { return qint64(quint8(page.at(at))); };
    const int cellAt = int(byte(12 + 2 * cell) << 8 | byte(13 + 2 * cell));
    if (offset)
        *offset = (root - 1) * 4096 + cellAt;
    return byte(cellAt) << 24 | byte(cellAt + 1) << 16 | byte(cellAt + 2) << 8 | byte(cellAt + 3);
}

// The key of each client a file holds, read with plain SQLite.
qint64 repairDistinctClients(const QString &path)
{
    return testsupport::sqliteNumber(path, "SELECT count(DISTINCT z_pk) FROM \"Client\"");
}

} // namespace

// Pages out of key order: every row that reads is copied once, whatever
// order the keys come in, and a key the reading hands back again (after a
// seek past damage, or from a page listed twice) is left out and makes the
// table one the copy lacks rows of.
TEST(StoreRepair, RowsOutOfKeyOrderAreCopiedOnceEach)
{
    constexpr int Clients = 1500;
    const struct {
        const char *file;
        // Spoils the closed file; the rows that can no longer be read.
        std::function<qint64(const QString &path, const std::vector<RepairLeaf> &leaves)> spoil;
    } cases[] = {
        {"two leaves swapped",
         [](const QString &path, const std::vector<RepairLeaf> &leaves) {
             swapRepairPages(path, leaves[3].page, leaves[9].page);
             return qint64(0);
         }},
        {"two leaves swapped, the leaf after the later one lost",
         [](const QString &path, const std::vector<RepairLeaf> &leaves) {
             swapRepairPages(path, leaves[3].page, leaves[9].page);
             EXPECT_TRUE(testsupport::overwriteBytes(path, (leaves[10].page - 1) * 4096, QByteArray(4096, '\x7F')));
             return leaves[10].rows;
         }},
        {"two leaves swapped, the leaf after the earlier one lost",
         [](const QString &path, const std::vector<RepairLeaf> &leaves) {
             swapRepairPages(path, leaves[3].page, leaves[9].page);
             EXPECT_TRUE(testsupport::overwriteBytes(path, (leaves[4].page - 1) * 4096, QByteArray(4096, '\x7F')));
             return leaves[4].rows;
         }},
        {"a leaf its parent lists twice, the one after it no more",
         [](const QString &path, const std::vector<RepairLeaf> &leaves) {
             qint64 offset = 0;
             EXPECT_EQ(repairRootChild(path, "Client", 5), leaves[5].page);
             EXPECT_EQ(repairRootChild(path, "Client", 6, &offset), leaves[6].page);
             const qint64 twice = leaves[5].page;
             const char child[4] = {char(twice >> 24), char(twice >> 16), char(twice >> 8), char(twice)};
             EXPECT_TRUE(testsupport::overwriteBytes(path, offset, QByteArray(child, 4)));
             return leaves[6].rows;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const QString path = repairSampleFile(t, Clients);
        const std::vector<RepairLeaf> leaves = repairLeavesInOrder(path, "Client");
        ASSERT_GT(leaves.size(), size_t(12));
        const qint64 lost = c.spoil(path, leaves);
        ASSERT_NE(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_integrity_check "
                                                  "WHERE integrity_check LIKE '%out of order%'"),
                  0)
            << "the keys come out of order";

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        EXPECT_TRUE(result) << error.message().toStdString();
        if (!result)
            continue;
        EXPECT_EQ(repairDistinctClients(copy), Clients - lost);
        EXPECT_EQ(repairClientNames(copy, &error).size(), Clients - lost);
        EXPECT_FALSE(error) << error.message().toStdString();
        EXPECT_EQ(result->incompleteTables.contains(QStringLiteral("Client")), lost > 0)
            << result->incompleteTables.join(u',').toStdString();
        EXPECT_EQ(testsupport::sqliteNumber(
                      copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
    }
}

// The key counter a damaged file holds is carried into the copy only where
// a key can be: new objects of the copy then never take a key the file gave
// out, and no counter of the file makes the copy one that does not open or
// that holds a counter of nothing.
TEST(StoreRepair, AKeyCounterGoesIntoTheCopyOnlyWithinTheKeys)
{
    constexpr qint64 Clients = 40;
    const struct {
        const char *counter;
        QByteArray value;
        // The key of the next client made in the copy.
        qint64 next;
    } cases[] = {
        {"behind the keys", "3", Clients + 1},
        {"a thousand billion", "1000000000000", 1'000'000'000'000},
        {"the largest key", "999999999999999998", 999'999'999'999'999'998},
        {"zero", "0", Clients + 1},
        {"negative", "-7", Clients + 1},
        {"the smallest number", "-9223372036854775807 - 1", Clients + 1},
        {"past the largest key", "1000000000000000000", Clients + 1},
        {"the largest number", "9223372036854775807", Clients + 1},
        {"a text", "'12345678901234567890'", Clients + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.counter);
        TestStore t;
        const QString path = repairSampleFile(t, int(Clients));
        repairPlainExec(path, "UPDATE zmeta SET value = " + c.value + " WHERE key = 'nextKey.Client'");

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const bool copied = bool(StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error));
        EXPECT_TRUE(copied) << error.message().toStdString();
        if (!copied)
            continue;
        const qint64 recorded = testsupport::sqliteNumber(
            copy, "SELECT coalesce((SELECT value FROM zmeta WHERE key = 'nextKey.Client'), 1)");
        EXPECT_GE(recorded, 1);
        EXPECT_LT(recorded, 1'000'000'000'000'000'000);

        std::shared_ptr<PersistentStore> store = PersistentStore::open(copy, makeTestModel(), &error);
        ASSERT_TRUE(store) << error.message().toStdString();
        std::unique_ptr<Context> context = Context::create(store, Context::ConcurrencyType::Confinement);
        EXPECT_EQ(qint64(context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size()), Clients);
        ManagedObject *made = context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        ASSERT_TRUE(context->save(&error)) << error.message().toStdString();
        EXPECT_EQ(made->objectID().key(), c.next);
    }
}

namespace {

// The bytes this process has read so far, as the kernel counts them.
qint64 repairBytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// A stop said through the progress ends the copy where it is: at the first
// report, in the middle of the rows, in the check of the copy or at the
// last report, nothing more is read (of the file, or of the copy), no
// report follows, and nothing is left beside the file.
TEST(StoreRepair, AStopEndsTheCopyAtOnceAndLeavesNothingBehind)
{
    TestStore t;
    const QString path = repairSampleFile(t, 60000);
    const qint64 page = testsupport::sqliteNumber(
        path, "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET 200");
    ASSERT_GT(page, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\xA5')));
    const qint64 size = QFileInfo(path).size();
    // The reports of a whole copy, and the first of its check: the rows
    // are written with a journal beside the copy, which is gone once they
    // are in.
    qint64 reports = 0;
    qint64 firstOfTheCheck = 0;
    {
        QTemporaryDir elsewhere;
        bool written = false;
        StoreError error;
        ASSERT_TRUE(StoreRepair::writeReadableCopy(
            path, elsewhere.filePath(QStringLiteral("whole.qvdb")), {makeTestModel()}, &error, [&](double) {
                ++reports;
                const bool writing = !QDir(elsewhere.path())
                                          .entryList({QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden)
                                          .isEmpty();
                if (writing)
                    written = true;
                else if (written && !firstOfTheCheck)
                    firstOfTheCheck = reports;
                return true;
            }))
            << error.message().toStdString();
    }
    ASSERT_GT(reports, 100);
    ASSERT_GT(firstOfTheCheck, reports / 2);
    ASSERT_LT(firstOfTheCheck, reports - 3);
    ASSERT_GT(repairBytesRead(), 0);

    const struct {
        const char *when;
        qint64 report;
    } stops[] = {
        {"at the first report", 1},
        {"in the middle of the rows", reports / 2},
        {"as the copy is checked", firstOfTheCheck},
        {"in the walk of the copy's pages that starts its check", firstOfTheCheck + 3},
        {"at the last report", reports},
    };
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.when);
        qint64 calls = 0;
        qint64 callsAfterTheStop = 0;
        qint64 readAtTheStop = 0;
        StoreError error;
        const std::optional<StoreRepair::Result> result = StoreRepair::writeReadableCopy(
            path, StoreRepair::repairedCopyPath(path), {makeTestModel()}, &error, [&](double) {
                ++calls;
                if (calls > stop.report)
                    ++callsAfterTheStop;
                else if (calls == stop.report)
                    readAtTheStop = repairBytesRead();
                return calls < stop.report;
            });
        const qint64 readAfterTheStop = repairBytesRead() - readAtTheStop;
        EXPECT_FALSE(result);
        EXPECT_EQ(error.code(), StoreError::Cancelled) << error.message().toStdString();
        EXPECT_EQ(calls, stop.report);
        EXPECT_EQ(callsAfterTheStop, 0);
        // The file is a few hundred pages; what is read after the stop,
        // hardly one.
        EXPECT_LT(readAfterTheStop, size / 20) << "of " << size;
        EXPECT_EQ(repairFolderEntries(path), QStringList{QStringLiteral("test.qvdb")});
    }
}

// The bar moves with the reading of every part of the work, SQLite's long
// steps included (the walk of every page of the copy its check starts
// with): between two reports, hardly a page is read, of the file or of the
// copy; and it reaches its end at the end of the work.
TEST(StoreRepair, TheBarMovesWithThePagesReadToItsEnd)
{
    TestStore t;
    const QString path = repairSampleFile(t, 60000);
    const qint64 page = testsupport::sqliteNumber(
        path, "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET 200");
    ASSERT_GT(page, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\xA5')));
    const qint64 size = QFileInfo(path).size();
    QTemporaryDir elsewhere;
    qint64 reports = 0;
    qint64 readBefore = repairBytesRead();
    qint64 mostReadBetween = 0;
    double last = 0;
    double longestLeap = 0;
    StoreError error;
    ASSERT_TRUE(StoreRepair::writeReadableCopy(path, elsewhere.filePath(QStringLiteral("whole.qvdb")), {makeTestModel()},
                                               &error, [&](double done) {
                                                   ++reports;
                                                   const qint64 read = repairBytesRead();
                                                   mostReadBetween = std::max(mostReadBetween, read - readBefore);
                                                   readBefore = read;
                                                   EXPECT_GE(done, last);
                                                   longestLeap = std::max(longestLeap, done - last);
                                                   last = done;
                                                   return true;
                                               }))
        << error.message().toStdString();
    EXPECT_GT(reports, 100);
    EXPECT_LT(mostReadBetween, size / 20) << "of " << size;
    // Nor does it leap: a part that reads fewer pages than expected (the
    // damaged table's) leaves the rest of the bar to the parts after it.
    EXPECT_LT(longestLeap, 0.05);
    EXPECT_EQ(last, 1.0);
}

// A row keyed where the store never puts one stays behind (the copy would
// not open with it), and the table counts as lacking it.
TEST(StoreRepair, ARowKeyedWhereNoKeyIsStaysBehind)
{
    const struct {
        const char *key;
        QByteArray value;
    } cases[] = {
        {"the largest key", "999999999999999999"},
        {"past the largest key", "1000000000000000000"},
        {"the largest number", "9223372036854775807"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        TestStore t;
        const QString path = repairSampleFile(t, 40);
        repairPlainExec(path, "INSERT INTO \"Client\"(z_pk, z_ent, z_opt, name) SELECT " + c.value
                                  + ", z_ent, 1, 'Planted' FROM \"Client\" LIMIT 1");
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM \"Client\""), 41);
        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        EXPECT_TRUE(result) << error.message().toStdString();
        if (!result)
            continue;
        EXPECT_EQ(result->incompleteTables, QStringList{QStringLiteral("Client")});
        EXPECT_EQ(repairClientNames(copy, &error).size(), 40);
        EXPECT_FALSE(error) << error.message().toStdString();
    }
}

namespace {

// A page the file lists as free that still holds clients (deleted ones, and
// ones its tree moved elsewhere as it was rebalanced); 0 when none.
qint64 repairFreedClientPage(const QString &path)
{
    const qint64 pages = testsupport::sqliteNumber(path, "PRAGMA page_count");
    for (qint64 page = 2; page <= pages; ++page) {
        const QByteArray bytes = repairReadPage(path, page);
        if (bytes.size() != 4096 || bytes.at(0) != 0x0D || (bytes.at(3) == 0 && bytes.at(4) == 0))
            continue;
        if (testsupport::sqliteNumber(path, "SELECT count(*) FROM dbstat WHERE pageno = " + QByteArray::number(page)) == 0)
            return page;
    }
    return 0;
}

} // namespace

// A damaged tree that leads to a page the file had freed finds rows there
// that were deleted or moved: none is brought back as a live row, a table
// that only met such rows lost nothing, and the copy says what it left out.
TEST(StoreRepair, RowsOnlyAFreedPageHoldsAreLeftOut)
{
    constexpr int Clients = 1500;
    const struct {
        const char *file;
        // Leads a tree of the closed file to the freed page.
        std::function<void(const QString &path, qint64 freed)> spoil;
        const char *deletedIn;
        // Whether the clients' own tree is whole.
        bool clientsWhole;
    } cases[] = {
        {"the clients' first leaf replaced by the freed page",
         [](const QString &path, qint64 freed) {
             qint64 offset = 0;
             EXPECT_GT(repairRootChild(path, "Client", 0, &offset), 0);
             const char child[4] = {char(freed >> 24), char(freed >> 16), char(freed >> 8), char(freed)};
             EXPECT_TRUE(testsupport::overwriteBytes(path, offset, QByteArray(child, 4)));
         },
         "Client", false},
        {"the empty payments' root leading to the freed page",
         [](const QString &path, qint64 freed) {
             const qint64 root =
                 testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'Payment'");
             EXPECT_GT(root, 0);
             QByteArray page(4096, '\0');
             const char child[4] = {char(freed >> 24), char(freed >> 16), char(freed >> 8), char(freed)};
             page[0] = 0x05;                                       // an interior page of a table
             page[4] = 1;                                          // of one cell
             page[5] = 0x0F, page[6] = char(0xF0);                 // which starts at 4080
             page.replace(8, 4, QByteArray(child, 4));             // its right child
             page[12] = 0x0F, page[13] = char(0xF0);               // the cell's place
             page.replace(4080, 4, QByteArray(child, 4));          // its child
             page[4084] = char(0xA7), page[4085] = 0x08;           // and its key, 5000
             EXPECT_TRUE(testsupport::overwriteBytes(path, (root - 1) * 4096, page));
         },
         // Rows of the clients, whichever tree led to them.
         "Client", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const QString path = repairSampleFile(t, Clients);
        // Deleted as another program deletes, leaving what it frees as it was.
        repairPlainExec(path, "PRAGMA secure_delete=OFF; DELETE FROM \"Client\" WHERE z_pk % 4 <> 0 AND z_pk < 1000");
        const qint64 deleted = Clients - testsupport::sqliteNumber(path, "SELECT count(*) FROM \"Client\"");
        ASSERT_GT(deleted, 600);
        const qint64 freed = repairFreedClientPage(path);
        ASSERT_GT(freed, 0) << "the deletion freed a page that holds clients";
        c.spoil(path, freed);
        ASSERT_NE(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Client\" WHERE z_pk % 4 <> 0 AND z_pk < 1000"), 0)
            << "no deleted client is brought back";
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Payment\""), 0);
        EXPECT_GT(result->deletedRowsLeftOut, 0);
        EXPECT_EQ(result->tablesWithDeletedRows, QStringList{QString::fromLatin1(c.deletedIn)})
            << result->tablesWithDeletedRows.join(u',').toStdString();
        EXPECT_FALSE(result->incompleteTables.contains(QStringLiteral("Payment")))
            << "the payments were empty and lost nothing";
        if (c.clientsWhole) {
            EXPECT_EQ(repairDistinctClients(copy), Clients - deleted) << "every live client, once";
            EXPECT_EQ(result->incompleteTables, QStringList());
        } else {
            EXPECT_LE(repairDistinctClients(copy), Clients - deleted);
        }
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
    }
}

namespace {

// A closed file of `invoices` invoices of `lines` lines (timers) each, the
// lines of an invoice next to each other.
QString repairLinesFile(TestStore &t, int invoices, int lines)
{
    for (int n = 0; n < invoices; ++n) {
        ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
        invoice->setValueForKey(QStringLiteral("Invoice %1").arg(n), QStringLiteral("identification"));
        for (int l = 0; l < lines; ++l) {
            ManagedObject *line = t.insert(QStringLiteral("Timer"));
            line->setValueForKey(QStringLiteral("Line %1 of invoice %2, a longer text").arg(l).arg(n),
                                 QStringLiteral("name"));
            line->setRelatedObject(invoice, QStringLiteral("invoice"));
        }
    }
    StoreError error;
    EXPECT_TRUE(t.context->save(&error)) << error.message().toStdString();
    const QString path = t.path;
    t.close();
    return path;
}

quint32 repairPageNumberAt(const QByteArray &page, int at)
{
    const auto byte = [&page](int i) { return quint32(quint8(page.at(i))); };
    return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
}

// The first trunk page of the file's list of free pages, and the first
// page it lists (0 when there is none).
qint64 repairFreeTrunk(const QString &path)
{
    return repairPageNumberAt(repairReadPage(path, 1), 32);
}

qint64 repairListedFreeLeaf(const QString &path)
{
    const qint64 trunk = repairFreeTrunk(path);
    if (trunk == 0)
        return 0;
    const QByteArray page = repairReadPage(path, trunk);
    return repairPageNumberAt(page, 4) == 0 ? 0 : repairPageNumberAt(page, 8);
}

// Makes the root of `table` list `page` as its child `cell`.
void repairPointRootChild(const QString &path, const QByteArray &table, int cell, qint64 page)
{
    qint64 offset = 0;
    ASSERT_GT(repairRootChild(path, table, cell, &offset), 0) << table.constData();
    const char child[4] = {char(page >> 24), char(page >> 16), char(page >> 8), char(page)};
    ASSERT_TRUE(testsupport::overwriteBytes(path, offset, QByteArray(child, 4)));
}

} // namespace

// Another program replaced rows as plain SQL does, leaving their version
// number as it was, and the damaged tree reaches their old versions on a
// page the file had freed: the copy holds the rows a page in use holds,
// and says it left the old ones out, as rows of their own table.
TEST(StoreRepair, TheRowAPageInUseHoldsWinsOverAnOldVersionOnAFreedPage)
{
    constexpr int Clients = 1500;
    // Where the list of free pages is written over, nothing says the page
    // is free: the rows of the leaf in its place win all the same.
    for (const bool listWrittenOver : {false, true}) {
        SCOPED_TRACE(listWrittenOver ? "the list of free pages written over" : "the list of free pages whole");
        TestStore t;
        const QString path = repairSampleFile(t, Clients);
        // Some pages freed, as another program's deletion frees them.
        repairPlainExec(path, "PRAGMA secure_delete=OFF; DELETE FROM \"Client\" WHERE z_pk BETWEEN 1000 AND 1400");
        const std::vector<RepairLeaf> leaves = repairLeavesInOrder(path, "Client");
        ASSERT_GE(leaves.size(), 3u);
        const qint64 current = leaves[1].page;
        const QByteArray old = repairReadPage(path, current);
        // The keys of the second leaf: the leaves hold the keys in order.
        const QByteArray nth = "SELECT z_pk FROM \"Client\" ORDER BY z_pk LIMIT 1 OFFSET ";
        const qint64 low = testsupport::sqliteNumber(path, nth + QByteArray::number(leaves[0].rows));
        const qint64 high = testsupport::sqliteNumber(path, nth + QByteArray::number(leaves[0].rows + leaves[1].rows - 1));
        ASSERT_GT(low, 0);
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM \"Client\" WHERE z_pk BETWEEN "
                                                      + QByteArray::number(low) + " AND " + QByteArray::number(high)),
                  leaves[1].rows);
        // Replaced in place, each name as long as before, z_opt as it was.
        repairPlainExec(path, "UPDATE \"Client\" SET name = replace(name, 'with a longer name', 'with a current one') "
                              "WHERE z_pk BETWEEN " + QByteArray::number(low) + " AND " + QByteArray::number(high));
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM dbstat WHERE name = 'Client' AND pageno = "
                                                      + QByteArray::number(current)),
                  1)
            << "the rows were replaced where they were";
        // Their old versions lie on a freed page the damaged tree leads to
        // (in the place of the clients' first leaf, whose rows are lost).
        const qint64 freed = repairListedFreeLeaf(path);
        ASSERT_GT(freed, 0);
        ASSERT_TRUE(testsupport::overwriteBytes(path, (freed - 1) * 4096, old));
        repairPointRootChild(path, "Client", 0, freed);
        if (listWrittenOver) {
            const qint64 trunk = repairFreeTrunk(path);
            ASSERT_GT(trunk, 0);
            ASSERT_NE(trunk, freed);
            ASSERT_TRUE(testsupport::overwriteBytes(path, (trunk - 1) * 4096, QByteArray(4096, '\x5A')));
        }

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        const QByteArray range = " WHERE z_pk BETWEEN " + QByteArray::number(low) + " AND " + QByteArray::number(high);
        EXPECT_EQ(
            testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Client\"" + range + " AND name LIKE '%longer%'"), 0)
            << "no old version of a replaced client";
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Client\"" + range + " AND name LIKE '%current%'"),
                  leaves[1].rows)
            << "every client as a page in use holds it";
        EXPECT_GE(result->deletedRowsLeftOut, leaves[1].rows) << "the old versions are told as left out";
        EXPECT_EQ(result->tablesWithDeletedRows, QStringList{QStringLiteral("Client")})
            << result->tablesWithDeletedRows.join(u',').toStdString();
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
        EXPECT_EQ(result->uncertainRowsKept, 0) << "an old version is left out, not kept in doubt";
    }
}

// Lines another program deleted, on a page a damaged file no longer counts
// as free (its content at a live leaf's place, or the list of free pages
// itself written over): an index of the table read whole lists every live
// line, and a line it lacks is none of the document's. None comes back;
// the copy says how many it left out, as lines.
TEST(StoreRepair, DeletedRowsOnPagesNotListedAsFreeStayDeleted)
{
    constexpr int Invoices = 40;
    constexpr int Lines = 40;
    const struct {
        const char *file;
        // Leads the lines' tree of the closed file to the freed page.
        std::function<void(const QString &path, qint64 freed)> spoil;
    } cases[] = {
        {"freed lines written at a live leaf's place",
         [](const QString &path, qint64 freed) {
             const std::vector<RepairLeaf> leaves = repairLeavesInOrder(path, "Item");
             ASSERT_GE(leaves.size(), 3u);
             ASSERT_TRUE(testsupport::overwriteBytes(path, (leaves.back().page - 1) * 4096, repairReadPage(path, freed)));
         }},
        {"the list of free pages written over, the tree leading to freed lines",
         [](const QString &path, qint64 freed) {
             const qint64 trunk = repairFreeTrunk(path);
             ASSERT_GT(trunk, 0);
             ASSERT_NE(trunk, freed);
             ASSERT_TRUE(testsupport::overwriteBytes(path, (trunk - 1) * 4096, QByteArray(4096, '\x5A')));
             repairPointRootChild(path, "Item", 0, freed);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const QString path = repairLinesFile(t, Invoices, Lines);
        // Three lines of four on ten invoices deleted as another program
        // deletes: their pages merge, and those left over are freed as they
        // were.
        const QByteArray deletedLines = "SELECT z_pk FROM \"Item\" WHERE z_pk % 4 <> 0 AND invoice IN "
                                        "(SELECT z_pk FROM \"Invoice\" ORDER BY z_pk LIMIT 10 OFFSET 10)";
        const qint64 deleted = testsupport::sqliteNumber(path, "SELECT count(*) FROM (" + deletedLines + ")");
        ASSERT_EQ(deleted, 10 * Lines * 3 / 4);
        QByteArray keys;
        for (int n = 0;; ++n) {
            const qint64 key =
                testsupport::sqliteNumber(path, deletedLines + " ORDER BY z_pk LIMIT 1 OFFSET " + QByteArray::number(n));
            if (key <= 0)
                break;
            keys += (keys.isEmpty() ? "" : ",") + QByteArray::number(key);
        }
        repairPlainExec(path, "PRAGMA secure_delete=OFF; DELETE FROM \"Item\" WHERE z_pk IN (" + keys + ")");
        const qint64 freed = repairFreedClientPage(path);
        ASSERT_GT(freed, 0) << "the deletion freed a page that holds lines";
        c.spoil(path, freed);
        ASSERT_NE(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Item\" WHERE z_pk IN (" + keys + ")"), 0)
            << "no deleted line comes back";
        EXPECT_GT(result->deletedRowsLeftOut, 0);
        EXPECT_TRUE(result->tablesWithDeletedRows.contains(QStringLiteral("Item")))
            << result->tablesWithDeletedRows.join(u',').toStdString();
        EXPECT_EQ(result->uncertainRowsKept, 0)
            << "a line the index lists that a leaf in its place holds too is the document's";
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Invoice\""), Invoices);
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
    }
}

// An empty table whose root another table's page replaced lost nothing:
// its tree gives only the other table's rows, which that table holds.
TEST(StoreRepair, AnEmptyTableWhoseRootAnotherTablesPageReplacedLostNothing)
{
    constexpr int Clients = 1500;
    TestStore t;
    const QString path = repairSampleFile(t, Clients);
    const std::vector<RepairLeaf> leaves = repairLeavesInOrder(path, "Client");
    ASSERT_GE(leaves.size(), 2u);
    const qint64 root = testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'Payment'");
    ASSERT_GT(root, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (root - 1) * 4096, repairReadPage(path, leaves[1].page)));

    StoreError error;
    const QString copy = StoreRepair::repairedCopyPath(path);
    const std::optional<StoreRepair::Result> result =
        StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
    ASSERT_TRUE(result) << error.message().toStdString();
    EXPECT_EQ(result->incompleteTables, QStringList()) << result->incompleteTables.join(u',').toStdString();
    EXPECT_EQ(repairDistinctClients(copy), Clients);
    EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Payment\""), 0);
}

// Clients another program deleted, on a page the damaged clients' tree
// leads to (in the place of one of its leaves) where no list of free pages
// tells them: the clients have no index to tell a deleted one by. A row
// the copy brings back from a leaf whose keys do not belong where the tree
// has it may be such a one: every one is said, as a client, and none that
// a leaf in its place holds is.
TEST(StoreRepair, RowsOfATableWithNoIndexFromMisplacedLeavesAreSaid)
{
    constexpr int Clients = 1500;
    const QByteArray deletedClients = " FROM \"Client\" WHERE z_pk % 4 <> 0 AND z_pk < 1000";
    const struct {
        const char *file;
        // Leads the clients' tree of the closed file to the freed page, or
        // to its content; the page that now holds it.
        std::function<qint64(const QString &path, qint64 freed)> spoil;
    } cases[] = {
        {"the list of free pages written over, the tree leading to freed clients",
         [](const QString &path, qint64 freed) {
             const qint64 trunk = repairFreeTrunk(path);
             EXPECT_GT(trunk, 0);
             EXPECT_NE(trunk, freed);
             EXPECT_TRUE(testsupport::overwriteBytes(path, (trunk - 1) * 4096, QByteArray(4096, '\x5A')));
             repairPointRootChild(path, "Client", 0, freed);
             return freed;
         }},
        {"freed clients written at a live leaf's place, the list of free pages written over",
         [](const QString &path, qint64 freed) {
             const std::vector<RepairLeaf> leaves = repairLeavesInOrder(path, "Client");
             EXPECT_GE(leaves.size(), 3u);
             const qint64 place = leaves.empty() ? 0 : leaves.back().page;
             EXPECT_TRUE(testsupport::overwriteBytes(path, (place - 1) * 4096, repairReadPage(path, freed)));
             const qint64 trunk = repairFreeTrunk(path);
             EXPECT_GT(trunk, 0);
             EXPECT_TRUE(testsupport::overwriteBytes(path, (trunk - 1) * 4096, QByteArray(4096, '\x5A')));
             return place;
         }},
        {"freed clients written at a live leaf's place",
         [](const QString &path, qint64 freed) {
             const std::vector<RepairLeaf> leaves = repairLeavesInOrder(path, "Client");
             EXPECT_GE(leaves.size(), 3u);
             const qint64 place = leaves.empty() ? 0 : leaves[leaves.size() - 2].page;
             EXPECT_TRUE(testsupport::overwriteBytes(path, (place - 1) * 4096, repairReadPage(path, freed)));
             return place;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const QString path = repairSampleFile(t, Clients);
        repairPlainExec(path, "PRAGMA secure_delete=OFF; DELETE" + deletedClients);
        const qint64 freed = repairFreedClientPage(path);
        ASSERT_GT(freed, 0) << "the deletion freed a page that holds clients";
        const QByteArray freedPage = repairReadPage(path, freed);
        // The clients the freed page holds, deleted ones among them.
        const qint64 onTheFreedPage = qint64(quint8(freedPage.at(3))) << 8 | quint8(freedPage.at(4));
        ASSERT_GT(onTheFreedPage, 0);
        const qint64 misplaced = c.spoil(path, freed);
        ASSERT_GT(misplaced, 0);
        ASSERT_NE(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        const qint64 deletedBack = testsupport::sqliteNumber(copy, "SELECT count(*)" + deletedClients);
        EXPECT_LE(deletedBack, result->uncertainRowsKept)
            << "a deleted client is brought back unsaid (" << result->deletedRowsLeftOut << " left out)";
        EXPECT_GT(result->uncertainRowsKept + result->deletedRowsLeftOut, 0);
        EXPECT_LE(result->uncertainRowsKept, onTheFreedPage) << "only rows of the misplaced leaf are in doubt";
        if (result->uncertainRowsKept > 0) {
            EXPECT_EQ(result->tablesWithUncertainRows, QStringList{QStringLiteral("Client")})
                << result->tablesWithUncertainRows.join(u',').toStdString();
        }
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
    }
}

namespace {

// SQLite's variable-length integer at `at` of `page`.
qint64 repairVarintAt(const QByteArray &page, int &at)
{
    qint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        const quint8 b = at < page.size() ? quint8(page[at]) : quint8(0);
        ++at;
        if (i == 8)
            return (value << 8) | b;
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80))
            break;
    }
    return value;
}

// The keys of the rows a table leaf holds, in its order.
std::vector<qint64> repairKeysOnLeaf(const QByteArray &page)
{
    std::vector<qint64> keys;
    if (page.size() < 8)
        return keys;
    const int cells = (quint8(page[3]) << 8) | quint8(page[4]);
    for (int c = 0; c < cells && 9 + 2 * c < page.size(); ++c) {
        int at = (quint8(page[8 + 2 * c]) << 8) | quint8(page[9 + 2 * c]);
        repairVarintAt(page, at);
        keys.push_back(repairVarintAt(page, at));
    }
    return keys;
}

// A file whose clients (a table with no index) another program thinned
// out at their end, as plain SQL deletes: a leaf the deletion freed still
// holds clients keyed where the clients' last leaf is, the live ones among
// them moved into that leaf. Where the clients' root has its last leaf,
// the leaf, the freed one (0 when the file is not so), the keys it holds
// and the key above which the last leaf's keys lie.
struct RepairThinnedEnd {
    QString path;
    qint64 lastPlace = 0;
    qint64 lastLeaf = 0;
    qint64 freed = 0;
    std::vector<qint64> freedKeys;
    qint64 lastLow = 0;
};

RepairThinnedEnd repairThinnedEnd(TestStore &t)
{
    RepairThinnedEnd file;
    file.path = repairSampleFile(t, 1500);
    repairPlainExec(file.path, "PRAGMA secure_delete=OFF; DELETE FROM \"Client\" WHERE z_pk > 1300 AND z_pk % 4 <> 0");
    const qint64 root =
        testsupport::sqliteNumber(file.path, "SELECT rootpage FROM sqlite_schema WHERE name = 'Client'");
    const QByteArray rootPage = repairReadPage(file.path, root);
    if (rootPage.size() != 4096 || rootPage.at(0) != 0x05)
        return file;
    file.lastPlace = (root - 1) * 4096 + 8;
    file.lastLeaf = repairPageNumberAt(rootPage, 8);
    const int cells = (quint8(rootPage.at(3)) << 8) | quint8(rootPage.at(4));
    int at = (quint8(rootPage.at(12 + 2 * (cells - 1))) << 8) | quint8(rootPage.at(13 + 2 * (cells - 1)));
    at += 4;
    file.lastLow = repairVarintAt(rootPage, at);
    const QByteArray trunkPage = repairReadPage(file.path, repairFreeTrunk(file.path));
    const quint32 listed = trunkPage.size() == 4096 ? repairPageNumberAt(trunkPage, 4) : 0;
    for (quint32 i = 0; i < listed && i < 1000; ++i) {
        const qint64 page = repairPageNumberAt(trunkPage, 8 + 4 * int(i));
        const QByteArray bytes = repairReadPage(file.path, page);
        if (bytes.size() != 4096 || bytes.at(0) != 0x0D)
            continue;
        const std::vector<qint64> keys = repairKeysOnLeaf(bytes);
        if (!keys.empty() && keys.front() > file.lastLow) {
            file.freed = page;
            file.freedKeys = keys;
        }
    }
    return file;
}

} // namespace

// A table with no index whose tree lost its last leaf to a leaf it had
// freed (led to it, or the freed leaf's bytes written over the last one):
// the copy names the table, by the keys its counter says it handed out
// where the lost leaf was; and every row of the freed leaf no page in use
// holds, deleted or live, is kept and said, never dropped unsaid.
TEST(StoreRepair, ATableWithNoIndexThatLostALeafToAFreedOneIsNamed)
{
    const struct {
        const char *file;
        std::function<void(const RepairThinnedEnd &)> spoil;
    } cases[] = {
        {"the clients' tree leads to the freed leaf in place of its last one",
         [](const RepairThinnedEnd &f) {
             const char child[4] = {char(f.freed >> 24), char(f.freed >> 16), char(f.freed >> 8), char(f.freed)};
             ASSERT_TRUE(testsupport::overwriteBytes(f.path, f.lastPlace, QByteArray(child, 4)));
         }},
        {"the freed leaf written over the clients' last leaf",
         [](const RepairThinnedEnd &f) {
             ASSERT_TRUE(testsupport::overwriteBytes(f.path, (f.lastLeaf - 1) * 4096, repairReadPage(f.path, f.freed)));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const RepairThinnedEnd file = repairThinnedEnd(t);
        ASSERT_GT(file.freed, 0) << "the deletion freed a leaf of clients keyed where the last leaf is";
        const QByteArray before = "SELECT count(*) FROM \"Client\" WHERE z_pk <= " + QByteArray::number(file.lastLow);
        const qint64 keptBefore = testsupport::sqliteNumber(file.path, before);
        ASSERT_GT(keptBefore, 1000);
        c.spoil(file);

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(file.path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(file.path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_TRUE(result->incompleteTables.contains(QStringLiteral("Client")))
            << "named: " << result->incompleteTables.join(u',').toStdString();
        EXPECT_EQ(testsupport::sqliteNumber(copy, before), keptBefore) << "every client of the other leaves";
        QByteArray freedKeys;
        for (const qint64 key : file.freedKeys)
            freedKeys += (freedKeys.isEmpty() ? "" : ",") + QByteArray::number(key);
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Client\" WHERE z_pk IN (" + freedKeys + ")"),
                  qint64(file.freedKeys.size()))
            << "no row of the freed leaf is dropped: it may be a live one";
        EXPECT_GE(result->uncertainRowsKept, qint64(file.freedKeys.size())) << "each is said";
        EXPECT_EQ(result->tablesWithUncertainRows, QStringList{QStringLiteral("Client")})
            << result->tablesWithUncertainRows.join(u',').toStdString();
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
    }
}

namespace {

// How a checked opening of the file at `path` ends: waiting for the check
// (before the document is read), or with the check meanwhile.
StoreError::Code repairOpeningChecked(const QString &path, bool meanwhile)
{
    PersistentStore::Options options;
    options.createIfMissing = false;
    options.verifyIntegrity = true;
    options.checkIntegrityMeanwhile = meanwhile;
    StoreError error;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, makeTestModel(), options, &error);
    if (store && !store->checkedIntact(&error) && !error.code())
        return StoreError::Internal;
    return store && !error.code() ? StoreError::None : error.code();
}

} // namespace

// Damage SQLite's own check passes, every page whole and in key order: a
// table holding rows of another entity, or a leaf that is a freed one's
// copy, is found by the opening's check, which refuses the file as
// damaged (and so offers the repair), whether it waits for the check or
// not. A file thinned out as plain SQL does, with leaves freed, or a tree
// shrunk to its root (which is then its freed leaf's copy), is not.
TEST(StoreRepair, DamageSQLitesCheckPassesIsFoundAtTheOpening)
{
    const struct {
        const char *file;
        std::function<void(const RepairThinnedEnd &)> spoil;
        bool damaged;
    } cases[] = {
        {"the freed leaf written over the clients' last leaf",
         [](const RepairThinnedEnd &f) {
             ASSERT_TRUE(testsupport::overwriteBytes(f.path, (f.lastLeaf - 1) * 4096, repairReadPage(f.path, f.freed)));
         },
         true},
        {"a leaf of clients written over the root of the folders",
         [](const RepairThinnedEnd &f) {
             const qint64 root = testsupport::sqliteNumber(f.path, "SELECT rootpage FROM sqlite_schema WHERE name = 'Folder'");
             ASSERT_GT(root, 0);
             ASSERT_TRUE(testsupport::overwriteBytes(f.path, (root - 1) * 4096, repairReadPage(f.path, f.lastLeaf)));
         },
         true},
        {"a client of the folders' entity",
         [](const RepairThinnedEnd &f) {
             repairPlainExec(f.path, "UPDATE \"Client\" SET z_ent = (SELECT id FROM zentity WHERE name = 'Folder') "
                                     "WHERE z_pk = 7");
         },
         true},
        {"thinned out as plain SQL does", [](const RepairThinnedEnd &) {}, false},
        {"the clients' tree shrunk to its root",
         [](const RepairThinnedEnd &f) {
             repairPlainExec(f.path, "PRAGMA secure_delete=OFF; DELETE FROM \"Client\" WHERE z_pk > 20");
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const RepairThinnedEnd file = repairThinnedEnd(t);
        ASSERT_GT(file.freed, 0);
        c.spoil(file);
        ASSERT_FALSE(QFile::exists(file.path + QStringLiteral("-wal")));
        ASSERT_EQ(testsupport::sqliteNumber(file.path, "SELECT count(*) FROM pragma_integrity_check WHERE "
                                                       "integrity_check = 'ok'"),
                  1)
            << "SQLite's check passes";
        const QByteArray digest = testsupport::fileDigest(file.path);
        const StoreError::Code expected = c.damaged ? StoreError::Corrupt : StoreError::None;
        EXPECT_EQ(repairOpeningChecked(file.path, false), expected) << "waiting for the check";
        if (c.damaged) {
            EXPECT_EQ(testsupport::fileDigest(file.path), digest) << "a file refused is left as it was";
        }
        EXPECT_EQ(repairOpeningChecked(file.path, true), expected) << "with the check meanwhile";
    }
}

// An empty table whose root another page replaced (of another table, of
// the document's log) lost nothing: its tree gives only rows that are none
// of its own, and its key counter says it never handed one out.
TEST(StoreRepair, AnEmptyTableWhoseRootAnotherPageReplacedIsNotNamed)
{
    const QByteArray leafOfClients = "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' LIMIT 1";
    const QByteArray rootOfTheLog = "SELECT rootpage FROM sqlite_schema WHERE name = 'zchange'";
    const struct {
        const char *file;
        QByteArray empty;
        QByteArray page;
    } cases[] = {
        {"the payments' root holds clients", "Payment", leafOfClients},
        {"the payments' root holds the log", "Payment", rootOfTheLog},
        {"the folders' root holds clients", "Folder", leafOfClients},
        {"the folders' root holds the log", "Folder", rootOfTheLog},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const QString path = repairSampleFile(t, 1500);
        ASSERT_GT(testsupport::sqliteNumber(path, "SELECT count(*) FROM zchange"), 0) << "the save was logged";
        const qint64 page = testsupport::sqliteNumber(path, c.page);
        ASSERT_GT(page, 0);
        const qint64 root =
            testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = '" + c.empty + "'");
        ASSERT_GT(root, 0);
        ASSERT_TRUE(testsupport::overwriteBytes(path, (root - 1) * 4096, repairReadPage(path, page)));

        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(result->incompleteTables, QStringList()) << result->incompleteTables.join(u',').toStdString();
        EXPECT_EQ(repairDistinctClients(copy), 1500);
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"" + c.empty + "\""), 0);
    }
}

namespace {

// The files in the folder of `path`, hidden ones too, with their sizes.
QStringList repairFolderListing(const QString &path)
{
    QStringList files;
    for (const QFileInfo &file :
         QDir(QFileInfo(path).absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.append(QStringLiteral("%1 (%2 bytes)").arg(file.fileName()).arg(file.size()));
    return files;
}

} // namespace

// However a repair finishes, the damaged file's folder is left as it was
// apart from the copy: the log and its index that reading a file at rest
// makes beside it go once the last connection of ours on it closes,
// whichever that is: the repair's own, or the store that met the damage
// and closes while the repair reads (as a document's does when its check
// answers), or after it. Another program's log stays.
TEST(StoreRepair, AFinishedRepairLeavesTheDamagedFilesFolderAsItWas)
{
    enum class Store { None, ClosedWhileTheRepairReads, ClosedAfterTheRepair };
    const struct {
        const char *file;
        bool writeAhead;
        bool othersLog;
        Store store;
    } cases[] = {
        {"in write-ahead mode at rest, open nowhere", true, false, Store::None},
        {"in write-ahead mode at rest, its store closed while the repair reads", true, false,
         Store::ClosedWhileTheRepairReads},
        {"in write-ahead mode at rest, its store closed after the repair", true, false, Store::ClosedAfterTheRepair},
        {"in rollback mode, open nowhere", false, false, Store::None},
        {"beside another program's empty log, its store closed while the repair reads", true, true,
         Store::ClosedWhileTheRepairReads},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        const QString path = repairSampleFile(t, 600);
        if (!c.writeAhead)
            repairPlainExec(path, "PRAGMA journal_mode=DELETE");
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        const qint64 page = testsupport::sqliteNumber(
            path, "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 3");
        ASSERT_GT(page, 0);
        ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\x5A')));
        if (c.othersLog) {
            QFile log(path + QStringLiteral("-wal"));
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            log.close();
            QFile index(path + QStringLiteral("-shm"));
            ASSERT_TRUE(index.open(QIODevice::WriteOnly));
            ASSERT_EQ(index.write(QByteArray(32768, '\0')), 32768);
        }
        const QStringList before = repairFolderListing(path);

        // The store that met the damage: opened unchecked, as a document's
        // is before its check answers.
        std::shared_ptr<PersistentStore> store;
        if (c.store != Store::None) {
            PersistentStore::Options options;
            options.createIfMissing = false;
            options.verifyIntegrity = false;
            StoreError opening;
            store = PersistentStore::open(path, makeTestModel(), options, &opening);
            ASSERT_TRUE(store) << opening.message().toStdString();
        }
        bool closedWhileReading = false;
        const auto progress = [&](double) {
            if (c.store == Store::ClosedWhileTheRepairReads && store) {
                store.reset();
                closedWhileReading = true;
            }
            return true;
        };
        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error, progress);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(closedWhileReading, c.store == Store::ClosedWhileTheRepairReads);
        store.reset();
        QStringList after = repairFolderListing(path);
        after.removeIf([&copy](const QString &file) { return file.startsWith(QFileInfo(copy).fileName() + u' '); });
        EXPECT_EQ(after.join(u',').toStdString(), before.join(u',').toStdString()) << "left beside the damaged file";
    }
}

namespace {

// The statements that make the table `table` and everything on it
// (indexes, triggers), as the file's list of tables holds them, with the
// table's name replaced by `as`.
QByteArrayList repairDefinitionsOf(const QString &path, const QByteArray &table, const QByteArray &as)
{
    QByteArrayList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        const QByteArray sql = "SELECT sql FROM sqlite_schema WHERE tbl_name = '" + table
            + "' AND sql IS NOT NULL ORDER BY type = 'table' DESC, type = 'index' DESC";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out.append(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)))
                               .replace("\"" + table + "\"", "\"" + as + "\""));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// The page the table `table`'s tree starts at.
qint64 repairRootOf(const QString &path, const QByteArray &table)
{
    return testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'");
}

} // namespace

// What other programs leave in a healthy file, every row as it was, is no
// damage: a table's copy dropped again (its freed leaves the very bytes of
// the table's own), a table rebuilt as SQLite's documentation does it (a
// new table, the rows copied, the old one dropped and the new one
// renamed), a VACUUM, an index dropped, rows deleted and put back; nor
// does a repair of such a file doubt any of its rows.
TEST(StoreRepair, WhatOtherProgramsLeaveInAHealthyFileIsNoDamage)
{
    const auto copiedAndDropped = [](const QByteArray &table) {
        return [table](const QString &path) {
            const QByteArray copy = table + "Copy";
            return repairDefinitionsOf(path, table, copy).first() + "; INSERT INTO \"" + copy + "\" SELECT * FROM \""
                + table + "\"; DROP TABLE \"" + copy + "\"";
        };
    };
    const struct {
        const char *file;
        std::function<QByteArray(const QString &path)> sql;
    } cases[] = {
        {"the clients copied with their own definition and the copy dropped", copiedAndDropped("Client")},
        {"the clients rebuilt: a new table, the rows copied, the old dropped, the new renamed",
         [](const QString &path) {
             const QByteArrayList made = repairDefinitionsOf(path, "Client", "Client");
             return "BEGIN; "
                 + repairDefinitionsOf(path, "Client", "new_Client").first()
                 + "; INSERT INTO \"new_Client\" SELECT * FROM \"Client\"; DROP TABLE \"Client\"; "
                   "ALTER TABLE \"new_Client\" RENAME TO \"Client\"; "
                 + made.mid(1).join("; ") + "; COMMIT";
         }},
        {"the items copied with their own definition and the copy dropped", copiedAndDropped("Item")},
        {"the invoices thinned to a tree of two leaves, copied with their own definition and the copy dropped",
         [](const QString &path) {
             return "DELETE FROM \"Invoice\" WHERE z_pk > 250; VACUUM; "
                 + repairDefinitionsOf(path, "Invoice", "InvoiceCopy").first()
                 + "; INSERT INTO \"InvoiceCopy\" SELECT * FROM \"Invoice\"; DROP TABLE \"InvoiceCopy\"";
         }},
        {"vacuumed", [](const QString &) { return QByteArray("VACUUM"); }},
        {"an index dropped",
         [](const QString &) { return QByteArray("DROP INDEX \"zidx_Invoice_client\""); }},
        {"the later clients deleted and put back",
         [](const QString &) {
             return QByteArray("CREATE TEMP TABLE kept AS SELECT * FROM \"Client\" WHERE "
                               "z_pk > 700; DELETE FROM \"Client\" WHERE z_pk > 700; INSERT INTO \"Client\" SELECT * "
                               "FROM kept");
         }},
        {"every client deleted and put back",
         [](const QString &) {
             return QByteArray("CREATE TEMP TABLE kept AS SELECT * FROM \"Client\"; "
                               "DELETE FROM \"Client\"; INSERT INTO \"Client\" SELECT * FROM kept");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        for (int n = 0; n < 800; ++n) {
            ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
            t.insert(QStringLiteral("Timer"))->setRelatedObject(invoice, QStringLiteral("invoice"));
        }
        const QString path = repairSampleFile(t, 1945);
        const QByteArray clients = "SELECT count(*) FROM \"Client\"";
        // As SQLite leaves freed pages where it is built without wiping
        // them (its own default).
        repairPlainExec(path, "PRAGMA secure_delete=OFF; " + c.sql(path));
        ASSERT_EQ(testsupport::sqliteNumber(path, clients), 1945);
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_integrity_check WHERE "
                                                  "integrity_check = 'ok'"),
                  1);
        EXPECT_EQ(repairOpeningChecked(path, false), StoreError::None)
            << "a healthy file is refused as damaged, waiting for the check";
        EXPECT_EQ(repairOpeningChecked(path, true), StoreError::None)
            << "a healthy file is refused as damaged, with the check meanwhile";
        // Nor does a repair of it doubt a row, or say a table lost one.
        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(result->uncertainRowsKept, 0) << result->tablesWithUncertainRows.join(u',').toStdString();
        EXPECT_EQ(result->incompleteTables, QStringList()) << result->incompleteTables.join(u',').toStdString();
        EXPECT_EQ(testsupport::sqliteNumber(copy, clients), 1945);
    }
}

// A table whose root another program or the disk left an empty leaf is
// damaged where the file still says it held rows: an index of its own
// still lists some, or rows of other tables name its rows and its key
// counter handed keys out. A table emptied as the store or plain SQL
// empties it (its rows' references gone with them) is not.
TEST(StoreRepair, ATableEmptiedByDamageIsFoundAtTheOpening)
{
    const QByteArray emptyRoot = "SELECT rootpage FROM sqlite_schema WHERE name = 'Folder'";
    const struct {
        const char *file;
        std::function<void(const QString &path)> change;
        bool damaged;
    } cases[] = {
        {"the clients' only leaf written over with an empty one, invoices naming them",
         [&](const QString &path) {
             ASSERT_TRUE(testsupport::overwriteBytes(path, (repairRootOf(path, "Client") - 1) * 4096,
                                                     repairReadPage(path, testsupport::sqliteNumber(path, emptyRoot))));
         },
         true},
        {"the items' only leaf written over with an empty one, their index listing them",
         [&](const QString &path) {
             ASSERT_TRUE(testsupport::overwriteBytes(path, (repairRootOf(path, "Item") - 1) * 4096,
                                                     repairReadPage(path, testsupport::sqliteNumber(path, emptyRoot))));
         },
         true},
        {"the clients deleted by plain SQL, the invoices naming none",
         [](const QString &path) {
             repairPlainExec(path, "UPDATE \"Invoice\" SET client = NULL; DELETE FROM \"Client\"");
         },
         false},
        {"the items and the invoices deleted by plain SQL",
         [](const QString &path) { repairPlainExec(path, "DELETE FROM \"Item\"; DELETE FROM \"Invoice\""); },
         false},
        {"the invoices deleted by plain SQL, their indexes emptied with them, timers still naming them",
         [](const QString &path) { repairPlainExec(path, "DELETE FROM \"Invoice\""); },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TestStore t;
        for (int n = 0; n < 3; ++n) {
            ManagedObject *client = t.insert(QStringLiteral("Client"));
            client->setValueForKey(QStringLiteral("Client %1").arg(n), QStringLiteral("name"));
            for (int i = 0; i < 2; ++i) {
                ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
                invoice->setRelatedObject(client, QStringLiteral("client"));
                t.insert(QStringLiteral("Timer"))->setRelatedObject(invoice, QStringLiteral("invoice"));
            }
        }
        const QString path = repairSampleFile(t, 0);
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM \"Folder\""), 0);
        c.change(path);
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_quick_check WHERE "
                                                  "quick_check = 'ok'"),
                  1)
            << "SQLite's check of the pages passes";
        const StoreError::Code expected = c.damaged ? StoreError::Corrupt : StoreError::None;
        EXPECT_EQ(repairOpeningChecked(path, false), expected) << "waiting for the check";
        EXPECT_EQ(repairOpeningChecked(path, true), expected) << "with the check meanwhile";
        if (!c.damaged)
            continue;
        // The repair names the table, and its copy, which lacks the rows
        // for good, opens.
        StoreError error;
        const QString copy = StoreRepair::repairedCopyPath(path);
        const std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_FALSE(result->incompleteTables.isEmpty());
        EXPECT_EQ(repairOpeningChecked(copy, false), StoreError::None) << "the repaired copy is refused as damaged";
    }
}

// A freed leaf of a table with no index (the folders, deleted by plain
// SQL) written over a leaf of another table: the copy says that table lost
// rows, never the folders, whose rows there were deleted, and keeps every
// folder that is left.
TEST(StoreRepair, AFreedLeafWrittenOverAnotherTablesLeafNamesOnlyTheTableThatLostRows)
{
    TestStore t;
    for (int n = 0; n < 600; ++n) {
        t.insert(QStringLiteral("Folder"))
            ->setValueForKey(QStringLiteral("Folder number %1 with a longer name").arg(n), QStringLiteral("name"));
        t.insert(QStringLiteral("Material"))
            ->setValueForKey(QStringLiteral("Material number %1 with a longer name").arg(n), QStringLiteral("name"));
    }
    const QString path = repairSampleFile(t, 10);
    repairPlainExec(path, "PRAGMA secure_delete=OFF; DELETE FROM \"Folder\" WHERE z_pk > 20");
    const qint64 freed = repairFreedClientPage(path);
    ASSERT_GT(freed, 0) << "the deletion freed a leaf of folders";
    const qint64 itemLeaf = testsupport::sqliteNumber(
        path, "SELECT pageno FROM dbstat WHERE name = 'Item' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 3");
    ASSERT_GT(itemLeaf, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (itemLeaf - 1) * 4096, repairReadPage(path, freed)));

    StoreError error;
    const QString copy = StoreRepair::repairedCopyPath(path);
    const std::optional<StoreRepair::Result> result =
        StoreRepair::writeReadableCopy(path, copy, {makeTestModel()}, &error);
    ASSERT_TRUE(result) << error.message().toStdString();
    EXPECT_EQ(result->incompleteTables, QStringList{QStringLiteral("Item")})
        << result->incompleteTables.join(u',').toStdString();
    EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"Folder\""), 20);
}
