// Another program writing the file a context reads: a context that holds
// its state reads one state of the file whatever the other program commits,
// notices the commits (SQLite's data version), and saves alongside them only
// what does not clash with them, giving its new records keys the file has
// free at the moment of the save.

#include "OutsideProgram.h"
#include "TestModel.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Connection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreRepair.h"
#include "platform/store/StoreValues.h"
#include "platform/store/TypedValues.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

using namespace platform;
using namespace storetest;

namespace {

// A file with two clients, an invoice of the first with one line and a
// payment, and a held context on it that has read all of them.
struct HeldStore {
    TestStore t;
    ObjectID ann, bob, invoice, line, payment;

    HeldStore()
    {
        ManagedObject *a = t.insert(QStringLiteral("Client"));
        a->setValueForKey(QStringLiteral("Ann"), QStringLiteral("name"));
        ManagedObject *b = t.insert(QStringLiteral("Client"));
        b->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
        ManagedObject *i = t.insert(QStringLiteral("Invoice"));
        i->setValueForKey(QStringLiteral("I-1"), QStringLiteral("identification"));
        i->setValueForKey(StoreValues::fromObject(a), QStringLiteral("client"));
        ManagedObject *l = t.insert(QStringLiteral("Material"));
        l->setValueForKey(QStringLiteral("Paper"), QStringLiteral("name"));
        l->setValueForKey(StoreValues::fromObject(i), QStringLiteral("invoice"));
        ManagedObject *p = t.insert(QStringLiteral("Payment"));
        p->setValueForKey(QVariant::fromValue(Decimal(5)), QStringLiteral("amount"));
        p->setValueForKey(StoreValues::fromObject(i), QStringLiteral("invoice"));
        EXPECT_TRUE(t.context->save());
        ann = a->objectID();
        bob = b->objectID();
        invoice = i->objectID();
        line = l->objectID();
        payment = p->objectID();
        t.context.reset();
        t.context = Context::create(t.store, Context::ConcurrencyType::MainQueue);
        t.context->setHoldsFileState(true);
        // Everything read once, as a window that shows it has.
        for (const ObjectID &id : {ann, bob, invoice, line, payment})
            EXPECT_NE(t.context->existingObjectWithID(id), nullptr);
        object(invoice)->valueForKey(QStringLiteral("items"));
        object(invoice)->valueForKey(QStringLiteral("payments"));
        object(ann)->valueForKey(QStringLiteral("invoices"));
    }
    ManagedObject *object(const ObjectID &id) { return t.context->objectWithID(id); }
    QStringList clientNames()
    {
        QStringList names;
        for (ManagedObject *c : t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
            names.append(c->valueForKey(QStringLiteral("name")).toString());
        names.sort();
        return names;
    }
};

} // namespace

TEST(OutsideCommits, AHeldContextReadsOneStateAndNoticesAnotherProgramsCommit)
{
    HeldStore h;
    OutsideProgram program(h.t.path);
    EXPECT_FALSE(h.t.context->fileChangedElsewhere());
    EXPECT_EQ(h.t.context->outsideCommitsSeen(), 0u);
    ASSERT_TRUE(program.run("BEGIN; UPDATE \"Client\" SET name = 'Anne', z_opt = z_opt + 1 WHERE name = 'Ann';"
                            "INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM \"Client\" LIMIT 1), "
                            "1, 'Cleo'); COMMIT;"));
    // Whatever boundaries pass, what the context reads is the state it held:
    // rows it had and rows it had not loaded alike.
    h.t.context->processPendingChanges();
    h.t.context->refreshObject(h.object(h.ann), false);
    h.t.context->reset();
    EXPECT_EQ(h.clientNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(h.t.context->countForFetchRequest(FetchRequest(QStringLiteral("Client"))), 2);
    EXPECT_TRUE(h.t.context->fileChangedElsewhere());
    EXPECT_EQ(h.t.context->outsideCommitsSeen(), 1u);
    // A context that does not hold its state reads the commit.
    std::unique_ptr<Context> plain = Context::create(h.t.store, Context::ConcurrencyType::Confinement);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->countForFetchRequest(FetchRequest(QStringLiteral("Client"))), 3);
    EXPECT_FALSE(plain->fileChangedElsewhere());
    // The copy of what the context reads is that state too.
    const QString copy = h.t.dir.filePath(QStringLiteral("copy.qvdb"));
    ASSERT_TRUE(h.t.context->writeCopyAsRead(copy));
    OutsideProgram reader(copy);
    EXPECT_EQ(reader.texts("SELECT name FROM \"Client\""), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
}

TEST(OutsideCommits, OnlyAnotherProgramsCommitsCountAsNews)
{
    // What moves the file's data version, and whether it is news to a
    // held context.
    struct Case {
        const char *name;
        std::function<void(HeldStore &)> act;
        bool news;
    };
    const Case cases[] = {
        {"the context's own save", [](HeldStore &h) {
             h.object(h.bob)->setValueForKey(QStringLiteral("Bobby"), QStringLiteral("name"));
             EXPECT_TRUE(h.t.context->save());
         }, false},
        {"another context of the process", [](HeldStore &h) {
             std::unique_ptr<Context> other = Context::create(h.t.store, Context::ConcurrencyType::Confinement);
             other->existingObjectWithID(h.bob)->setValueForKey(QStringLiteral("Bobby"), QStringLiteral("name"));
             EXPECT_TRUE(other->save());
         }, false},
        {"another program's checkpoint", [](HeldStore &h) {
             OutsideProgram(h.t.path).run("PRAGMA wal_checkpoint(FULL)");
         }, false},
        {"another program's read", [](HeldStore &h) {
             OutsideProgram(h.t.path).texts("SELECT name FROM \"Client\"");
         }, false},
        {"another program's commit", [](HeldStore &h) {
             OutsideProgram(h.t.path).run("UPDATE \"Payment\" SET amount = '6'");
         }, true},
        {"another program's commit after the context's save", [](HeldStore &h) {
             h.object(h.bob)->setValueForKey(QStringLiteral("Bobby"), QStringLiteral("name"));
             EXPECT_TRUE(h.t.context->save());
             OutsideProgram(h.t.path).run("UPDATE \"Payment\" SET amount = '6'");
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeldStore h;
        c.act(h);
        EXPECT_EQ(h.t.context->fileChangedElsewhere(), c.news);
        EXPECT_EQ(h.t.context->outsideCommitsSeen(), c.news ? 1u : 0u);
    }
}

// A save of another context of the process that begins and lands while a
// look for other programs' commits is under way, after the look read the
// store's counts of the saves made and under way and before it read the
// file's version: the look sees the version moved with neither count
// changed, and only the count of writes begun tells the move is ours.
TEST(OutsideCommits, AnotherContextsSaveWithinALookIsToldByTheWritesBegun)
{
    HeldStore h;
    ASSERT_FALSE(h.t.context->fileChangedElsewhere());
    std::unique_ptr<Context> other = Context::create(h.t.store, Context::ConcurrencyType::Confinement);
    ASSERT_TRUE(other);
    ManagedObject *bob = other->existingObjectWithID(h.bob);
    ASSERT_NE(bob, nullptr);
    bob->setValueForKey(QStringLiteral("Bobby"), QStringLiteral("name"));
    int looks = 0;
    bool saved = false;
    Context::setOutsideLookHookForTesting([&looks, &saved, &other] {
        // Once: the other context's own save looks nowhere, but a later
        // look of the held context must not save again.
        if (looks++ == 0)
            saved = other->save();
    });
    const auto unhook = qScopeGuard([] { Context::setOutsideLookHookForTesting({}); });
    const bool news = h.t.context->fileChangedElsewhere();
    Context::setOutsideLookHookForTesting({});
    ASSERT_GE(looks, 1) << "the held context did not look for other programs' commits";
    ASSERT_TRUE(saved) << "the other context's save failed";
    EXPECT_FALSE(news) << "a save of another context of this process, begun within a look, was taken for another "
                          "program's commit";
    EXPECT_EQ(h.t.context->outsideCommitsSeen(), 0u);
    // Another program's commit after it is news all the same.
    ASSERT_TRUE(OutsideProgram(h.t.path).run("UPDATE \"Payment\" SET amount = '6'"));
    EXPECT_TRUE(h.t.context->fileChangedElsewhere());
    EXPECT_EQ(h.t.context->outsideCommitsSeen(), 1u);
}

TEST(OutsideCommits, ANewRecordTakesAKeyTheFileHasFreeAtTheSave)
{
    HeldStore h;
    ManagedObject *mine = h.t.insert(QStringLiteral("Client"));
    mine->setValueForKey(QStringLiteral("Mine"), QStringLiteral("name"));
    ManagedObject *invoice = h.t.insert(QStringLiteral("Invoice"));
    invoice->setValueForKey(StoreValues::fromObject(mine), QStringLiteral("client"));
    const ObjectID before = mine->objectID();
    // The other program's client takes the next key, as SQLite gives it:
    // the one this context gave its own new client.
    OutsideProgram program(h.t.path);
    ASSERT_TRUE(program.run("INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM \"Client\" LIMIT 1), "
                            "1, 'Outside Client')"));
    ASSERT_EQ(program.texts("SELECT z_pk FROM \"Client\" WHERE name = 'Outside Client'"),
              QStringList{QString::number(before.key())});
    QVariantList changed;
    const quint64 observer = NotificationCenter::defaultCenter().addObserver(
        Context::ObjectIDsDidChangeNotification, h.t.context.get(),
        [&changed](const Notification &n) { changed = n.userInfo.value(Context::ObjectIDsKey).toList(); });
    StoreError error;
    EXPECT_TRUE(h.t.context->save(&error)) << error.message().toStdString();
    NotificationCenter::defaultCenter().removeObserver(observer);
    // Both clients are in the file, the invoice with its own.
    EXPECT_EQ(program.texts("SELECT name FROM \"Client\""),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Mine"),
                           QStringLiteral("Outside Client")}));
    EXPECT_EQ(program.texts("SELECT c.name FROM \"Invoice\" i JOIN \"Client\" c ON c.z_pk = i.client "
                            "WHERE i.z_pk = " + QByteArray::number(invoice->objectID().key())),
              QStringList{QStringLiteral("Mine")});
    EXPECT_NE(mine->objectID(), before);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).value<ObjectID>(), before);
    EXPECT_EQ(changed.at(1).value<ObjectID>(), mine->objectID());
    EXPECT_EQ(h.t.context->objectRegisteredForID(mine->objectID()), mine);
    // Keys go on after both.
    ManagedObject *next = h.t.insert(QStringLiteral("Client"));
    EXPECT_GT(next->objectID().key(), mine->objectID().key());
    EXPECT_TRUE(h.t.context->save(&error)) << error.message().toStdString();
}

TEST(OutsideCommits, ASaveThatClashesWithAnotherProgramsCommitIsRefusedAndTheStateHeldStays)
{
    struct Case {
        const char *name;
        // This context's change, then the other program's.
        std::function<void(HeldStore &)> ours;
        const char *theirs;
        bool clash;
    };
    const Case cases[] = {
        {"both renamed one client",
         [](HeldStore &h) { h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name")); },
         "UPDATE \"Client\" SET name = 'Bobby' WHERE name = 'Bob'", true},
        {"typed here again as it was, renamed there",
         [](HeldStore &h) {
             h.t.context->beginTypedValues();
             h.object(h.bob)->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
             h.t.context->endTypedValues();
         },
         "UPDATE \"Client\" SET name = 'Bobby' WHERE name = 'Bob'", true},
        {"typed here away and back, renamed there",
         [](HeldStore &h) {
             h.t.context->beginTypedValues();
             h.object(h.bob)->setValueForKey(QStringLiteral("Bo"), QStringLiteral("name"));
             h.object(h.bob)->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
             h.t.context->endTypedValues();
         },
         "UPDATE \"Client\" SET name = 'Bobby' WHERE name = 'Bob'", true},
        {"set here again as it was by no typing, renamed there",
         [](HeldStore &h) { h.object(h.bob)->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name")); },
         "UPDATE \"Client\" SET name = 'Bobby' WHERE name = 'Bob'", false},
        {"typed here again as it was, another value changed there",
         [](HeldStore &h) {
             h.t.context->beginTypedValues();
             h.object(h.bob)->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
             h.t.context->endTypedValues();
         },
         "UPDATE \"Client\" SET email = 'bob@example.com' WHERE name = 'Bob'", false},
        {"shown by a control left untouched, a name of before, renamed there",
         [](HeldStore &h) {
             ShownValues shown;
             h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name"));
             h.object(h.bob)->setValueForKey(QStringLiteral("bob@example.com"), QStringLiteral("email"));
         },
         "UPDATE \"Client\" SET name = 'Bobby' WHERE name = 'Bob'", false},
        {"shown by a control left untouched in its own writing, none as empty",
         [](HeldStore &h) {
             ShownValues shown;
             h.object(h.bob)->setValueForKey(QStringLiteral("Bob "), QStringLiteral("name"));
             h.object(h.bob)->setValueForKey(QString(), QStringLiteral("email"));
             h.object(h.invoice)->setValueForKey(QVariant(), QStringLiteral("client"));
         },
         "UPDATE \"Client\" SET email = 'bob@example.com' WHERE name = 'Bob'", false},
        {"one client, each a value of its own",
         [](HeldStore &h) { h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name")); },
         "UPDATE \"Client\" SET email = 'bob@example.com' WHERE name = 'Bob'", false},
        {"both gave one client the same name",
         [](HeldStore &h) { h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name")); },
         "UPDATE \"Client\" SET name = 'Robert' WHERE name = 'Bob'", false},
        {"both gave the invoice the same client",
         [](HeldStore &h) {
             h.object(h.invoice)->setValueForKey(StoreValues::fromObject(h.object(h.bob)), QStringLiteral("client"));
         },
         "UPDATE \"Invoice\" SET client = (SELECT z_pk FROM \"Client\" WHERE name = 'Bob')", false},
        {"both moved the invoice, each to a client of its own",
         [](HeldStore &h) {
             h.object(h.invoice)->setValueForKey(StoreValues::fromObject(h.object(h.bob)), QStringLiteral("client"));
         },
         "UPDATE \"Invoice\" SET client = NULL", true},
        {"changed here, deleted there",
         [](HeldStore &h) { h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name")); },
         "DELETE FROM \"Client\" WHERE name = 'Bob'", true},
        {"deleted here, changed there",
         [](HeldStore &h) { h.t.context->deleteObject(h.object(h.payment)); },
         "UPDATE \"Payment\" SET amount = '7'", true},
        {"deleted both here and there",
         [](HeldStore &h) { h.t.context->deleteObject(h.object(h.payment)); },
         "DELETE FROM \"Payment\"", false},
        {"deleted here, a line added to it there",
         [](HeldStore &h) { h.t.context->deleteObject(h.object(h.invoice)); },
         "INSERT INTO \"Item\"(z_ent, z_opt, name, invoice) VALUES ((SELECT z_ent FROM \"Item\" LIMIT 1), 1, 'Ink', "
         "(SELECT z_pk FROM \"Invoice\"))", true},
        {"a new invoice of a client deleted there",
         [](HeldStore &h) {
             h.t.insert(QStringLiteral("Invoice"))->setValueForKey(StoreValues::fromObject(h.object(h.bob)),
                                                                   QStringLiteral("client"));
         },
         "DELETE FROM \"Client\" WHERE name = 'Bob'", true},
        {"a new invoice there, a client renamed here",
         [](HeldStore &h) { h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name")); },
         "INSERT INTO \"Invoice\"(z_ent, z_opt, identification, archived) VALUES ((SELECT z_ent FROM \"Invoice\" "
         "LIMIT 1), 1, 'I-2', 0)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeldStore h;
        c.ours(h);
        h.t.context->processPendingChanges();
        OutsideProgram program(h.t.path);
        const QStringList before = program.texts("SELECT name FROM \"Client\"");
        ASSERT_TRUE(program.run(c.theirs));
        const QStringList theirs = program.texts(
            "SELECT group_concat(name || '|' || ifnull(email, ''), ',') FROM \"Client\" UNION ALL "
            "SELECT count(*) FROM \"Payment\" UNION ALL SELECT group_concat(amount) FROM \"Payment\"");
        StoreError error;
        const bool saved = h.t.context->save(&error);
        EXPECT_EQ(saved, !c.clash) << error.message().toStdString();
        if (c.clash) {
            EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
            EXPECT_FALSE(error.message().contains(QStringLiteral("x-qvdb"))) << error.message().toStdString();
            // Nothing of ours went in, the changes stay, and the context
            // reads the state it held.
            EXPECT_EQ(program.texts("SELECT group_concat(name || '|' || ifnull(email, ''), ',') FROM \"Client\" "
                                    "UNION ALL SELECT count(*) FROM \"Payment\" UNION ALL "
                                    "SELECT group_concat(amount) FROM \"Payment\""),
                      theirs);
            EXPECT_TRUE(h.t.context->hasChanges());
            EXPECT_EQ(h.clientNames().size(), 2);
            EXPECT_EQ(h.t.context->countForFetchRequest(FetchRequest(QStringLiteral("Payment"))),
                      h.t.context->deletedObjects().isEmpty() ? 1 : 0);
        } else {
            EXPECT_FALSE(h.t.context->hasChanges());
        }
        EXPECT_EQ(before.size(), 2);
    }
}

// Another program writing the file for longer than a write of ours waits
// for it: the refusal says so in plain words (not as SQLite's "database is
// locked"), names the document by its file's name alone, and the next
// write, once that program has finished, goes in.
TEST(OutsideCommits, AWriteHeldOffTooLongByAnotherProgramSaysSoInPlainWords)
{
    HeldStore h;
    OutsideProgram program(h.t.path);
    ASSERT_TRUE(program.run("BEGIN IMMEDIATE"));
    StoreError error;
    std::unique_ptr<Connection> ours = Connection::open(h.t.path, Connection::Mode::ReadWrite, &error);
    ASSERT_TRUE(ours) << error.message().toStdString();
    // Waits a moment rather than the ten seconds a save waits.
    sqlite3_busy_timeout(ours->handle(), 50);
    EXPECT_FALSE(ours->begin(true, &error));
    EXPECT_EQ(error.code(), StoreError::CannotOpen);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("Another program is writing to the document “%1”")
                                               .arg(QFileInfo(h.t.path).fileName())))
        << error.message().toStdString();
    EXPECT_FALSE(error.message().contains(QFileInfo(h.t.path).absolutePath())) << error.message().toStdString();
    ASSERT_TRUE(program.run("COMMIT"));
    EXPECT_TRUE(ours->begin(true, &error)) << error.message().toStdString();
    ours->rollback();
}

TEST(OutsideCommits, ASaveAlongsideAnotherProgramsCommitVouchesForNothing)
{
    // A value kept beside the data says something of data only this
    // process wrote; a program that fires no triggers leaves it in place,
    // so the save itself takes it away.
    HeldStore h;
    const QString key = QStringLiteral("mark");
    h.t.context->setDocumentValueForSaves(key, [] { return std::optional<QString>(QStringLiteral("1")); });
    h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name"));
    ASSERT_TRUE(h.t.context->save());
    ASSERT_EQ(h.t.store->documentValue(key), QStringLiteral("1"));
    StoreError error;
    std::unique_ptr<Connection> untriggered = Connection::open(h.t.path, Connection::Mode::ReadWrite, &error);
    ASSERT_TRUE(untriggered) << error.message().toStdString();
    ASSERT_TRUE(untriggered->exec("UPDATE \"Payment\" SET amount = '9'"));
    h.object(h.ann)->setValueForKey(QStringLiteral("Anne"), QStringLiteral("name"));
    ASSERT_TRUE(h.t.context->save(&error)) << error.message().toStdString();
    EXPECT_EQ(h.t.store->documentValue(key), std::nullopt);
    OutsideProgram program(h.t.path);
    EXPECT_EQ(program.texts("SELECT count(*) FROM zmeta WHERE key LIKE '%mark%'"), QStringList{QStringLiteral("0")});
}

namespace {

// The file of a HeldStore opened afresh: a new store, and a held context on
// it that has read nothing yet.
void reopenHeld(HeldStore &h)
{
    h.t.close();
    h.t.open();
    ASSERT_TRUE(h.t.context);
    h.t.context->setHoldsFileState(true);
}

QStringList clientKeysAndNames(OutsideProgram &program)
{
    return program.texts("SELECT z_pk || ' ' || name FROM \"Client\"");
}

} // namespace

TEST(OutsideCommits, ANewRecordGetsAFreeKeyOnEverySaveTheFirstIncluded)
{
    // When the other program's client comes in, from the store's opening on:
    // each time it takes the key the store would give the next new client.
    struct Case {
        const char *name;
        // Runs the context up to the moment of the other program's insert.
        std::function<void(HeldStore &)> before;
        // What the context does afterwards, before it makes its client.
        std::function<void(HeldStore &)> after;
    };
    const auto readClients = [](HeldStore &h) { EXPECT_GE(h.clientNames().size(), 2); };
    const Case cases[] = {
        {"between the opening and the context's first read", [](HeldStore &) {}, readClients},
        {"between the opening and a first save that read nothing", [](HeldStore &) {}, [](HeldStore &) {}},
        {"after the context's first read", readClients, [](HeldStore &) {}},
        {"before the first read of a context on a store this process has saved to", nullptr, readClients},
        {"before the save of a context that does not hold its state", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeldStore h;
        if (c.before) {
            reopenHeld(h);
            c.before(h);
        } else {
            h.t.context = Context::create(h.t.store, Context::ConcurrencyType::MainQueue);
            if (c.after)
                h.t.context->setHoldsFileState(true);
        }
        OutsideProgram program(h.t.path);
        ASSERT_TRUE(program.run("INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM \"Client\" "
                                "LIMIT 1), 1, 'Outside Client')"));
        if (c.after)
            c.after(h);
        ManagedObject *mine = h.t.insert(QStringLiteral("Client"));
        mine->setValueForKey(QStringLiteral("Mine"), QStringLiteral("name"));
        StoreError error;
        EXPECT_TRUE(h.t.context->save(&error)) << error.message().toStdString();
        EXPECT_EQ(program.texts("SELECT name FROM \"Client\""),
                  (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Mine"),
                               QStringLiteral("Outside Client")}));
        EXPECT_TRUE(clientKeysAndNames(program).contains(QStringLiteral("%1 Mine").arg(mine->objectID().key())));
    }
}

TEST(OutsideCommits, SavesBesideAnotherProgramInsertingAtRandomMomentsAreNeverRefused)
{
    // Another program inserts clients on a thread of its own, each after a
    // random pause, while documents are opened, take new clients and save:
    // no save is refused, and every client of both sides is in the file.
    int refusals = 0;
    QStringList reasons;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        HeldStore h;
        const QString path = h.t.path;
        std::atomic<bool> stop{false};
        std::atomic<int> inserted{0};
        std::thread other([&path, &stop, &inserted, seed] {
            std::mt19937 random(seed);
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            sqlite3_busy_timeout(db, 5000);
            while (!stop.load()) {
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                // A write that holds the file a moment, as a real program's does.
                const QByteArray sql = "BEGIN IMMEDIATE; INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES ((SELECT "
                                       "z_ent FROM \"Client\" LIMIT 1), 1, 'Outside "
                    + QByteArray::number(inserted.load() + 1) + "'); SELECT count(*) FROM \"Client\" a, \"Client\" b; COMMIT;";
                if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++inserted;
                else
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            sqlite3_close(db);
        });
        int mine = 0;
        for (int round = 0; round < 6; ++round) {
            reopenHeld(h);
            if (round % 2)
                h.clientNames();
            for (int n = 0; n < 1 + round % 3; ++n)
                h.t.insert(QStringLiteral("Client"))
                    ->setValueForKey(QStringLiteral("Mine %1").arg(++mine), QStringLiteral("name"));
            StoreError error;
            if (!h.t.context->save(&error)) {
                ++refusals;
                reasons.append(error.message());
                h.t.context->rollback();
                mine -= 1 + round % 3;
            }
        }
        stop = true;
        other.join();
        OutsideProgram program(path);
        EXPECT_EQ(program.texts("SELECT count(*) FROM \"Client\" WHERE name LIKE 'Mine %'"),
                  QStringList{QString::number(mine)});
        EXPECT_EQ(program.texts("SELECT count(*) FROM \"Client\" WHERE name LIKE 'Outside %'"),
                  QStringList{QString::number(inserted.load())});
    }
    EXPECT_EQ(refusals, 0) << reasons.join(u'\n').toStdString();
}

TEST(OutsideCommits, AFirstStateTakenAfterAnotherProgramsCommitSinceTheOpeningIsNews)
{
    // What the opening read of the file (its keys, the values kept beside
    // its data) describes the state before the other program's commit: a
    // first state that holds the commit is not that one.
    HeldStore h;
    reopenHeld(h);
    OutsideProgram program(h.t.path);
    ASSERT_TRUE(program.run("UPDATE \"Payment\" SET amount = '6'"));
    EXPECT_EQ(h.clientNames().size(), 2);
    EXPECT_TRUE(h.t.context->fileChangedElsewhere());
    // Without such a commit, the first state is the opening's.
    HeldStore quiet;
    reopenHeld(quiet);
    EXPECT_EQ(quiet.clientNames().size(), 2);
    EXPECT_FALSE(quiet.t.context->fileChangedElsewhere());
}

TEST(OutsideCommits, ASaveWritesOnlyIntoTablesItWritesAsTheyAre)
{
    // Another program changes the tables while the document is open: an
    // index on plain columns runs nothing of the file's and is taken as it
    // is (also by an opening); whatever would run the file's own SQL at our
    // writes, or no longer matches the document's version, takes no save:
    // the save is refused in plain words, nothing is written, and the state
    // held stays for Save As.
    struct Case {
        const char *change;
        bool saves;
        bool opens;
    };
    const Case cases[] = {
        {"CREATE INDEX evil_ix ON \"Client\"(email)", true, true},
        {"CREATE INDEX evil_ix ON \"Client\"(name COLLATE NOCASE, email DESC)", true, true},
        {"CREATE INDEX evil_ix ON \"Client\"(lower(name))", false, false},
        {"CREATE INDEX evil_ix ON \"Client\"(email) WHERE email IS NOT NULL", false, false},
        {"CREATE UNIQUE INDEX evil_ix ON \"Client\"(email)", false, false},
        {"CREATE INDEX zidx_Client_name ON \"Client\"(email)", false, false},
        {"DROP TABLE \"Payment\"", false, false},
        {"ALTER TABLE \"Payment\" RENAME TO \"Paid\"", false, false},
        {"ALTER TABLE \"Client\" DROP COLUMN email", false, false},
        {"UPDATE zmeta SET value = '9.0' WHERE key = 'modelVersion'", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        HeldStore h;
        h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name"));
        ManagedObject *mine = h.t.insert(QStringLiteral("Client"));
        mine->setValueForKey(QStringLiteral("Mine"), QStringLiteral("name"));
        OutsideProgram program(h.t.path);
        ASSERT_TRUE(program.run(c.change));
        const QStringList names = program.texts("SELECT name FROM \"Client\"");
        StoreError error;
        EXPECT_EQ(h.t.context->save(&error), c.saves) << error.message().toStdString();
        if (c.saves) {
            EXPECT_EQ(program.texts("SELECT name FROM \"Client\""),
                      (QStringList{QStringLiteral("Ann"), QStringLiteral("Mine"), QStringLiteral("Robert")}));
        } else {
            EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
            EXPECT_TRUE(error.message().startsWith(QLatin1String("Another program changed how the document")))
                << error.message().toStdString();
            EXPECT_EQ(program.texts("SELECT name FROM \"Client\""), names) << "nothing written";
            EXPECT_TRUE(h.t.context->hasChanges());
            // Save As: the state held, with the changes.
            const QString copy = h.t.dir.filePath(QStringLiteral("copy.qvdb"));
            ASSERT_TRUE(h.t.context->writeCopyAsRead(copy, &error)) << error.message().toStdString();
            ASSERT_TRUE(h.t.context->writeChangesInto(copy, &error)) << error.message().toStdString();
            OutsideProgram reader(copy);
            EXPECT_EQ(reader.texts("SELECT name FROM \"Client\""),
                      (QStringList{QStringLiteral("Ann"), QStringLiteral("Mine"), QStringLiteral("Robert")}));
        }
        h.t.context.reset();
        StoreError opening;
        const bool opens = bool(PersistentStore::open(h.t.path, h.t.model, &opening));
        EXPECT_EQ(opens, c.opens) << opening.message().toStdString();
    }
}

TEST(OutsideCommits, AStoreThatGoesHoldsOffAnotherProgramsWriteOnlyBriefly)
{
    // A store let go while a context of ours still reads the file (the one
    // a revert leaves to a worker that finishes, or a second document): its
    // last fold of the log into the file waits for readers while holding
    // off every writer, and so waits only a moment. Another program that
    // waits for its write as long as any program may is not refused.
    HeldStore h;
    // The context reads a state older than the file's last (until its next
    // read).
    std::unique_ptr<Context> other = Context::create(h.t.store, Context::ConcurrencyType::Confinement);
    other->existingObjectWithID(h.payment)->setValueForKey(QVariant::fromValue(Decimal(8)), QStringLiteral("amount"));
    ASSERT_TRUE(other->save());
    other.reset();
    StoreError error;
    std::shared_ptr<PersistentStore> going = PersistentStore::open(h.t.path, h.t.model, &error);
    ASSERT_TRUE(going) << error.message().toStdString();
    std::thread letGo([&going] { going.reset(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(h.t.path).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 2000);
    const int rc = sqlite3_exec(db, "INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM \"Client\" "
                                    "LIMIT 1), 1, 'Outside Client')",
                                nullptr, nullptr, nullptr);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    letGo.join();
    EXPECT_EQ(rc, SQLITE_OK) << message.toStdString();
}

// What this process does beside a file it has open (reading another
// file's description of itself, opening the file once more as a re-read
// does, and letting that go) keeps the locks by which another program sees
// the file in use: that program, closing its connection, must not take
// itself for the last one and delete the log of commits not yet folded into
// the file, from under the window that still writes there.
TEST(OutsideCommits, AnotherProgramClosingTheFileLeavesTheLogOfAnOpenStore)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell plays the other program";
    const struct {
        const char *name;
        std::function<void(HeldStore &)> beside;
    } cases[] = {
        {"nothing", [](HeldStore &) {}},
        {"the file's description read",
         [](HeldStore &h) {
             StoreError error;
             EXPECT_TRUE(PersistentStore::metadataForFile(h.t.path, &error).has_value()) << error.message().toStdString();
         }},
        {"the file opened once more and let go",
         [](HeldStore &h) {
             StoreError error;
             std::shared_ptr<PersistentStore> again = PersistentStore::open(h.t.path, h.t.model, &error);
             EXPECT_TRUE(again) << error.message().toStdString();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HeldStore h;
        h.object(h.bob)->setValueForKey(QStringLiteral("Bobby"), QStringLiteral("name"));
        ASSERT_TRUE(h.t.context->save());
        c.beside(h);
        QProcess other;
        other.start(shell, {h.t.path, QStringLiteral("UPDATE \"Payment\" SET amount = '6';")});
        ASSERT_TRUE(other.waitForFinished(20000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        EXPECT_TRUE(QFile::exists(h.t.path + QStringLiteral("-wal")));
        EXPECT_TRUE(QFile::exists(h.t.path + QStringLiteral("-shm")));
        EXPECT_TRUE(h.t.context->fileChangedElsewhere()) << "the other program's commit is seen";
    }
}

// Another program drops a table, and the context's state moves on past it:
// a copy of that state lacks the
// table, and the copy made of it into our own tables holds every object the
// context has loaded of it, while naming the table it may lack rows of.
TEST(OutsideCommits, ACopyOfAStateThatLostATableHoldsWhatTheContextHoldsOfIt)
{
    HeldStore h;
    OutsideProgram program(h.t.path);
    ASSERT_TRUE(program.run("DROP TABLE \"Payment\""));
    ASSERT_TRUE(program.run("INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM \"Client\" "
                            "LIMIT 1), 1, 'Cleo')"));
    // The state it held let go, and taken anew, its objects still loaded.
    h.t.context->setHoldsFileState(false);
    h.t.context->setHoldsFileState(true);
    EXPECT_TRUE(h.clientNames().contains(QStringLiteral("Cleo"))) << "the context reads the new state";
    StoreError error;
    const QString held = h.t.dir.filePath(QStringLiteral("held.qvdb"));
    ASSERT_TRUE(h.t.context->writeCopyAsRead(held, &error)) << error.message().toStdString();
    EXPECT_EQ(OutsideProgram(held).texts("SELECT count(*) FROM sqlite_schema WHERE name = 'Payment'"),
              QStringList{QStringLiteral("0")});
    const QString copy = h.t.dir.filePath(QStringLiteral("copy.qvdb"));
    const std::optional<StoreRepair::Result> copied = StoreRepair::writeReadableCopy(held, copy, {h.t.model}, &error);
    ASSERT_TRUE(copied) << error.message().toStdString();
    EXPECT_EQ(copied->incompleteTables, QStringList{QStringLiteral("Payment")});
    ASSERT_TRUE(h.t.context->writeChangesInto(copy, &error, copied->incompleteTables)) << error.message().toStdString();
    OutsideProgram reader(copy);
    EXPECT_EQ(reader.texts("SELECT z_pk FROM \"Payment\""), QStringList{QString::number(h.payment.key())});
    EXPECT_EQ(reader.texts("SELECT name FROM \"Client\""),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cleo")}));
    EXPECT_EQ(reader.texts("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
}

// Another program holds the write lock while the context saves; the
// context's wait (a window's, which runs the event loop) meets a second
// save of the same context, as a gesture's save would come meanwhile. The
// second writes nothing and says so quietly; the first, once the other
// program lets go, writes both changes in one transaction of its own, and
// no save begins a transaction inside another.
TEST(OutsideCommits, ASaveAskedForWhileAnotherWaitsLeavesTheWritingToIt)
{
    HeldStore h;
    OutsideProgram program(h.t.path);
    ASSERT_TRUE(program.run("BEGIN IMMEDIATE"));
    h.object(h.ann)->setValueForKey(QStringLiteral("Anne"), QStringLiteral("name"));
    int asked = 0;
    StoreError nested;
    bool nestedSaved = true;
    bool nestedAsked = false;
    bool held = true;
    h.t.context->setWriteWait([&](const std::function<bool()> &tryAgain) {
        // Meanwhile (once): another change, and its save.
        if (!std::exchange(nestedAsked, true)) {
            h.object(h.bob)->setValueForKey(QStringLiteral("Bobby"), QStringLiteral("name"));
            nestedSaved = h.t.context->save(&nested);
        }
        if (std::exchange(held, false))
            program.run("COMMIT");
        for (; asked < 50; ++asked)
            if (tryAgain())
                return true;
        return false;
    });
    StoreError error;
    EXPECT_TRUE(h.t.context->save(&error)) << error.message().toStdString();
    EXPECT_FALSE(nestedSaved) << "a second save ran inside the first one's wait";
    EXPECT_EQ(nested.code(), StoreError::Cancelled) << nested.message().toStdString();
    EXPECT_LT(asked, 50);
    EXPECT_FALSE(h.t.context->hasChanges());
    EXPECT_EQ(program.texts("SELECT name FROM \"Client\""), (QStringList{QStringLiteral("Anne"), QStringLiteral("Bobby")}));
    h.t.context->setWriteWait({});
}
