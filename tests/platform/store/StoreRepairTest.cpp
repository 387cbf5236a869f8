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
        const std::optional<StoreRepair::Result> result = StoreRepair::writeReadableCopy(path, copy, &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        EXPECT_EQ(testsupport::fileDigest(path), damaged) << "the damaged file is only read";
        EXPECT_EQ(result->incompleteTables.contains(QStringLiteral("Client")), !c.clientsComplete)
            << result->incompleteTables.join(u',').toStdString();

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
    EXPECT_FALSE(StoreRepair::writeReadableCopy(path, copy, &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList({QStringLiteral("*repaired*"), QStringLiteral("*.tmp*")},
                             QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}
