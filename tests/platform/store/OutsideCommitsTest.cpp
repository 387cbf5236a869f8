// Another program writing the file a context reads: a context that holds
// its state reads one state of the file whatever the other program commits,
// notices the commits (SQLite's data version), and saves alongside them only
// what does not clash with them, giving its new records keys the file has
// free at the moment of the save.

#include "TestModel.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Connection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreValues.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace platform;
using namespace storetest;

namespace {

// Another program: its own connection to the file, triggers and all, as
// the sqlite3 shell has one.
class OutsideProgram {
public:
    explicit OutsideProgram(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            ADD_FAILURE() << "the other program cannot open the file";
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~OutsideProgram() { sqlite3_close(m_db); }
    OutsideProgram(const OutsideProgram &) = delete;
    OutsideProgram &operator=(const OutsideProgram &) = delete;

    bool run(const QByteArray &sql)
    {
        char *message = nullptr;
        const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << sql.constData() << ": " << (message ? message : "");
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }
    QStringList texts(const QByteArray &sql)
    {
        QStringList out;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.constData();
            return out;
        }
        while (sqlite3_step(s) == SQLITE_ROW)
            out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
        out.sort();
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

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
        {"one client, each a value of its own",
         [](HeldStore &h) { h.object(h.bob)->setValueForKey(QStringLiteral("Robert"), QStringLiteral("name")); },
         "UPDATE \"Client\" SET email = 'bob@example.com' WHERE name = 'Bob'", false},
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
