// A context that holds its state takes another program's commits in place:
// the file's log of other programs' writes says which rows changed, those
// rows alone are read, and every object the context had stays the same
// object, with its loaded sets put right.

#include "OutsideProgram.h"
#include "TestModel.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace platform;
using namespace storetest;

namespace {

// `invoices` invoices of two clients, each with a line and a payment, saved
// by this program (which puts the log into the file), then opened again by
// a held context that has read the first invoice with its sets and both
// clients with theirs, as a window on show has.
struct FollowedFile {
    TestStore t;
    ObjectID ann, bob, first, second, line, payment;

    explicit FollowedFile(int invoices = 2)
    {
        ManagedObject *a = t.insert(QStringLiteral("Client"));
        a->setValueForKey(QStringLiteral("Ann"), QStringLiteral("name"));
        ManagedObject *b = t.insert(QStringLiteral("Client"));
        b->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
        for (int n = 0; n < invoices; ++n) {
            ManagedObject *i = t.insert(QStringLiteral("Invoice"));
            i->setValueForKey(QStringLiteral("I-%1").arg(n + 1), QStringLiteral("identification"));
            i->setValueForKey(StoreValues::fromObject(n % 2 ? b : a), QStringLiteral("client"));
            ManagedObject *l = t.insert(QStringLiteral("Material"));
            l->setValueForKey(QStringLiteral("Paper"), QStringLiteral("name"));
            l->setValueForKey(StoreValues::fromObject(i), QStringLiteral("invoice"));
            ManagedObject *p = t.insert(QStringLiteral("Payment"));
            p->setValueForKey(QVariant::fromValue(Decimal(5)), QStringLiteral("amount"));
            p->setValueForKey(StoreValues::fromObject(i), QStringLiteral("invoice"));
            if (n == 0) {
                first = i->objectID();
                line = l->objectID();
                payment = p->objectID();
            } else if (n == 1) {
                second = i->objectID();
            }
        }
        EXPECT_TRUE(t.context->save());
        ann = a->objectID();
        bob = b->objectID();
        t.close();
        t.open();
        t.context->setHoldsFileState(true);
        EXPECT_TRUE(t.store->keepsChangeLog());
        for (const ObjectID &id : {ann, bob, first, second, line, payment})
            EXPECT_NE(t.context->existingObjectWithID(id), nullptr);
        for (const ObjectID &id : {first, second}) {
            object(id)->valueForKey(QStringLiteral("items"));
            object(id)->valueForKey(QStringLiteral("payments"));
        }
        object(ann)->valueForKey(QStringLiteral("invoices"));
        object(bob)->valueForKey(QStringLiteral("invoices"));
    }
    ManagedObject *object(const ObjectID &id) { return t.context->objectWithID(id); }
    ObjectList members(const ObjectID &id, const char *key) { return object(id)->relatedObjects(QString::fromLatin1(key)); }
    QStringList clientNames()
    {
        QStringList names;
        for (ManagedObject *c : t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
            names.append(c->valueForKey(QStringLiteral("name")).toString());
        names.sort();
        return names;
    }
};

QStringList clientNamesIn(Context &context)
{
    QStringList names;
    for (ManagedObject *c : context.executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        names.append(c->valueForKey(QStringLiteral("name")).toString());
    names.sort();
    return names;
}

QByteArray entityOf(const char *table)
{
    return QByteArray("(SELECT z_ent FROM \"") + table + "\" LIMIT 1)";
}

} // namespace

TEST(FollowFile, AnotherProgramsInsertUpdateAndDeleteComeIntoTheSameObjects)
{
    struct Case {
        const char *name;
        QByteArray sql;
        std::function<void(FollowedFile &, const Context::FileChanges &)> check;
    };
    const Case cases[] = {
        {"a new client", "INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES (" + entityOf("Client") + ", 1, 'Cleo')",
         [](FollowedFile &f, const Context::FileChanges &c) {
             EXPECT_EQ(f.clientNames(), (QStringList{"Ann", "Bob", "Cleo"}));
             ASSERT_EQ(c.inserted.size(), 1);
             EXPECT_EQ(c.inserted.first()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Cleo"));
             EXPECT_TRUE(c.updated.isEmpty());
         }},
        {"an invoice renamed", "UPDATE \"Invoice\" SET identification = 'I-9' WHERE identification = 'I-1'",
         [](FollowedFile &f, const Context::FileChanges &c) {
             EXPECT_EQ(f.object(f.first)->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("I-9"));
             EXPECT_EQ(c.updated, ObjectList{f.object(f.first)});
             // What it pointed to before, for the figures on it.
             EXPECT_TRUE(c.formerTargets.value(f.object(f.first)).contains(f.object(f.ann)));
         }},
        {"a payment deleted", "DELETE FROM \"Payment\" WHERE z_pk = (SELECT min(z_pk) FROM \"Payment\")",
         [](FollowedFile &f, const Context::FileChanges &c) {
             ManagedObject *gone = f.t.context->objectRegisteredForID(f.payment);
             EXPECT_EQ(gone, nullptr);
             ASSERT_EQ(c.deleted.size(), 1);
             EXPECT_EQ(c.deleted.first()->objectID(), f.payment);
             EXPECT_TRUE(c.deleted.first()->isDeleted());
             EXPECT_TRUE(f.members(f.first, "payments").isEmpty());
         }},
        {"a line added to a loaded invoice",
         "INSERT INTO \"Item\"(z_ent, z_opt, name, invoice) VALUES (" + entityOf("Item")
             + ", 1, 'Ink', (SELECT min(z_pk) FROM \"Invoice\"))",
         [](FollowedFile &f, const Context::FileChanges &c) {
             ASSERT_EQ(c.inserted.size(), 1);
             EXPECT_EQ(f.members(f.first, "items").size(), 2);
             EXPECT_TRUE(f.members(f.first, "items").contains(c.inserted.first()));
         }},
        {"a line moved to another invoice",
         "UPDATE \"Item\" SET invoice = (SELECT max(z_pk) FROM \"Invoice\") WHERE z_pk = (SELECT min(z_pk) FROM \"Item\")",
         [](FollowedFile &f, const Context::FileChanges &c) {
             EXPECT_TRUE(f.members(f.first, "items").isEmpty());
             EXPECT_TRUE(f.members(f.second, "items").contains(f.object(f.line)));
             EXPECT_EQ(c.updated, ObjectList{f.object(f.line)});
             EXPECT_TRUE(c.formerTargets.value(f.object(f.line)).contains(f.object(f.first)));
         }},
        {"an invoice moved to another client",
         "UPDATE \"Invoice\" SET client = (SELECT max(z_pk) FROM \"Client\") WHERE identification = 'I-1'",
         [](FollowedFile &f, const Context::FileChanges &) {
             EXPECT_FALSE(f.members(f.ann, "invoices").contains(f.object(f.first)));
             EXPECT_TRUE(f.members(f.bob, "invoices").contains(f.object(f.first)));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FollowedFile f;
        ManagedObject *first = f.object(f.first);
        ManagedObject *ann = f.object(f.ann);
        f.object(f.first)->setValueForKey(QStringLiteral("kept"), QStringLiteral("scratch"));
        f.t.context->processPendingChanges();
        ASSERT_TRUE(f.t.context->save());
        ASSERT_TRUE(OutsideProgram(f.t.path).run(c.sql));
        ASSERT_TRUE(f.t.context->fileChangedElsewhere());
        Context::FileChanges changes;
        StoreError error;
        ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
        // The same objects, the file's state, nothing to save, news taken.
        EXPECT_EQ(f.object(f.first), first);
        EXPECT_EQ(f.object(f.ann), ann);
        EXPECT_EQ(first->valueForKey(QStringLiteral("scratch")).toString(), QStringLiteral("kept"));
        EXPECT_FALSE(f.t.context->hasChanges());
        EXPECT_FALSE(f.t.context->fileChangedElsewhere());
        EXPECT_FALSE(f.t.context->undoManager()->canUndo());
        c.check(f, changes);
        // The next commit is followed from there, and a save of ours after
        // it writes alongside without a clash.
        ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
        ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
        EXPECT_EQ(f.object(f.bob)->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Bo"));
        f.object(f.ann)->setValueForKey(QStringLiteral("Annie"), QStringLiteral("name"));
        EXPECT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
        EXPECT_FALSE(f.t.context->fileChangedElsewhere());
    }
}

// What changed since a moment is named object by object, for those who keep
// figures worked out of the objects: another program's rows followed, the
// context's own changes, and nothing it saved; a rollback cannot be named.
TEST(FollowFile, TheObjectsChangedSinceAMomentAreNamedUntilARollback)
{
    FollowedFile f;
    Context &context = *f.t.context;
    const auto since = [&context](quint64 serial) -> std::optional<QSet<const ManagedObject *>> {
        std::vector<const ManagedObject *> changed;
        if (!context.objectsChangedSince(serial, changed))
            return std::nullopt;
        return QSet<const ManagedObject *>(changed.begin(), changed.end());
    };
    const quint64 start = context.changeSerial();
    EXPECT_EQ(since(start), QSet<const ManagedObject *>());
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Invoice\" SET identification = 'I-9' WHERE identification = 'I-1'"));
    Context::FileChanges changes;
    ASSERT_TRUE(context.followFile(&changes));
    EXPECT_EQ(since(start), QSet<const ManagedObject *>{f.object(f.first)});
    const quint64 followed = context.changeSerial();
    f.object(f.bob)->setValueForKey(QStringLiteral("Bo"), QStringLiteral("name"));
    context.processPendingChanges();
    EXPECT_EQ(since(followed), QSet<const ManagedObject *>{f.object(f.bob)});
    EXPECT_EQ(since(start), (QSet<const ManagedObject *>{f.object(f.first), f.object(f.bob)}));
    const quint64 edited = context.changeSerial();
    ASSERT_TRUE(context.save());
    EXPECT_EQ(since(edited), QSet<const ManagedObject *>()) << "a save changes no object";
    f.object(f.ann)->setValueForKey(QStringLiteral("Annie"), QStringLiteral("name"));
    context.rollback();
    EXPECT_EQ(since(edited), std::nullopt) << "a rollback is named as something";
    EXPECT_EQ(since(context.changeSerial()), QSet<const ManagedObject *>());
}

TEST(FollowFile, AOneRowCommitReadsAsManyRowsWhateverTheDocumentsSize)
{
    auto rowsRead = [](int invoices) {
        FollowedFile f(invoices);
        // A list on show has every invoice loaded.
        EXPECT_EQ(f.t.context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice"))).size(), invoices);
        EXPECT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Invoice\" SET identification = 'X' WHERE identification = 'I-2'"));
        Context::FileChanges changes;
        EXPECT_TRUE(f.t.context->followFile(&changes));
        EXPECT_EQ(changes.updated.size(), 1);
        return changes.rowsRead;
    };
    const qsizetype small = rowsRead(4);
    EXPECT_LE(small, 4);
    EXPECT_EQ(rowsRead(1500), small);
}

TEST(FollowFile, WhatTheLogCannotTellIsLeftToReadingTheWholeFile)
{
    struct Case {
        const char *name;
        QByteArray sql;
    };
    // Each but the commit that logged nothing logs a row too, so that only
    // what the log cannot tell refuses it.
    const QByteArray logged = "; UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'";
    const Case cases[] = {
        {"entries forgotten", "UPDATE \"Client\" SET name = 'Anne' WHERE name = 'Ann'" + logged
                                  + "; DELETE FROM zchange WHERE seq < (SELECT max(seq) FROM zchange)"},
        {"a commit that logged nothing", "INSERT INTO zmeta(key, value) VALUES ('other', 'program')"},
        {"a schema change", "CREATE INDEX other_index ON \"Client\"(name)" + logged},
        {"the log's trigger gone", "DROP TRIGGER zlog_Client_update; UPDATE \"Client\" SET name = 'Anne' WHERE name = "
                                   "'Ann'; INSERT INTO \"Payment\"(z_ent, z_opt, amount) VALUES (" + entityOf("Payment")
             + ", 1, '3')"},
        {"an entry of no table", "INSERT INTO zchange(tbl, pk) VALUES ('Nothing', 1)" + logged},
        {"an entry whose key is no number", "INSERT INTO zchange(tbl, pk) VALUES ('Client', 'x')" + logged},
        {"more rows than are followed",
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 6000) INSERT INTO \"Client\"(z_ent, "
         "z_opt, name) SELECT " + entityOf("Client") + ", 1, 'C' || x FROM n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FollowedFile f;
        ManagedObject *ann = f.object(f.ann);
        ASSERT_TRUE(OutsideProgram(f.t.path).run(c.sql));
        ASSERT_TRUE(f.t.context->fileChangedElsewhere());
        Context::FileChanges changes;
        StoreError error;
        EXPECT_FALSE(f.t.context->followFile(&changes, &error));
        EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
        // Nothing was taken: the objects are as they were and the news stays.
        EXPECT_EQ(ann->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ann"));
        EXPECT_EQ(f.clientNames(), (QStringList{"Ann", "Bob"}));
        EXPECT_TRUE(f.t.context->fileChangedElsewhere());
    }
    // Unsaved changes are saved first (or kept): never followed over.
    FollowedFile f;
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
    f.object(f.ann)->setValueForKey(QStringLiteral("Annie"), QStringLiteral("name"));
    EXPECT_FALSE(f.t.context->followFile(nullptr));
    EXPECT_EQ(f.object(f.ann)->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Annie"));
}

// Another program's write under way that started the file's log afresh
// is seen as a change before its commit is in, with nothing in the log
// yet: that is no commit that logged nothing, however long the write takes.
// The follow takes nothing and says the write is under way, and once its
// commit is in, the commit is taken in place.
TEST(FollowFile, AWriteUnderWayIsWaitedForAndNeverTakenForACommitThatLoggedNothing)
{
    FollowedFile f;
    ManagedObject *bob = f.object(f.bob);
    // Our save's commit is folded into the file before the state held is
    // taken again, so that the state reads the file alone and the other
    // program's write starts the log afresh.
    PersistentStore::setCommitHookForTesting([&f] { OutsideProgram(f.t.path).run("PRAGMA wal_checkpoint(PASSIVE)"); });
    auto noHook = qScopeGuard([] { PersistentStore::setCommitHookForTesting({}); });
    f.object(f.ann)->setValueForKey(QStringLiteral("ann@example.org"), QStringLiteral("email"));
    StoreError error;
    ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
    PersistentStore::setCommitHookForTesting({});
    ASSERT_FALSE(f.t.context->fileChangedElsewhere());

    // A write larger than the other program's cache writes pages into the
    // log before its commit.
    OutsideProgram other(f.t.path);
    ASSERT_TRUE(other.run("PRAGMA cache_size = 1; BEGIN; UPDATE \"Client\" SET name = 'Bo', email = "
                          "hex(zeroblob(400000)) WHERE name = 'Bob'"));
    ASSERT_TRUE(f.t.context->fileChangedElsewhere()) << "the write under way was not seen: the case is not met";
    Context::FileChanges changes;
    error = StoreError();
    EXPECT_FALSE(f.t.context->followFile(&changes, &error));
    EXPECT_EQ(error.code(), StoreError::CannotOpen)
        << "a write under way was taken for a commit that logged nothing: " << error.message().toStdString();
    EXPECT_EQ(bob->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Bob"));
    EXPECT_TRUE(f.t.context->fileChangedElsewhere());

    ASSERT_TRUE(other.run("COMMIT"));
    ASSERT_TRUE(f.t.context->fileChangedElsewhere());
    error = StoreError();
    ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
    EXPECT_EQ(f.object(f.bob), bob);
    EXPECT_EQ(bob->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Bo"));
    EXPECT_TRUE(changes.updated.contains(bob));
    EXPECT_FALSE(f.t.context->fileChangedElsewhere());
}

// Another copy of this program saves with the log's triggers off, as this
// one does: a commit of its beside another program's logged one must not
// be taken for the logged one alone. This version's save names its rows
// in the log, and is followed in place with them; an earlier version's
// leaves only its mark, and has the file read again whole.
TEST(FollowFile, AnotherCopysSaveIsNeverFollowedAsIfOnlyTheLoggedRowsChanged)
{
    struct Case {
        const char *name;
        bool earlierVersion;
        bool otherProgramCommits;
    };
    const Case cases[] = {
        {"an earlier version's save beside another program's commit", true, true},
        {"an earlier version's save alone", true, false},
        {"this version's save beside another program's commit", false, true},
        {"this version's save alone", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FollowedFile f;
        StoreError error;
        std::shared_ptr<PersistentStore> store = PersistentStore::open(f.t.path, f.t.model, &error);
        ASSERT_TRUE(store) << error.message().toStdString();
        std::unique_ptr<Context> copy = Context::create(store, Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(copy);
        copy->setHoldsFileState(true);
        ASSERT_EQ(clientNamesIn(*copy), (QStringList{"Ann", "Bob"}));
        if (c.earlierVersion) {
            // As an earlier version saves: its triggers off, its mark alone.
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(f.t.path).constData(), &db), SQLITE_OK);
            sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
            const int rc = sqlite3_exec(db, "BEGIN; INSERT INTO zchange(tbl, pk) VALUES ('', 12345); UPDATE \"Client\" "
                                            "SET name = 'Annie' WHERE name = 'Ann'; COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ASSERT_EQ(rc, SQLITE_OK);
        } else {
            for (ManagedObject *client : copy->executeFetchRequest(FetchRequest(QStringLiteral("Client")))) {
                if (client->valueForKey(QStringLiteral("name")).toString() == QLatin1String("Ann"))
                    client->setValueForKey(QStringLiteral("Annie"), QStringLiteral("name"));
            }
            ASSERT_TRUE(copy->save(&error)) << error.message().toStdString();
        }
        if (c.otherProgramCommits) {
            ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
        }
        const QStringList both{"Annie", c.otherProgramCommits ? "Bo" : "Bob"};
        ASSERT_TRUE(f.t.context->fileChangedElsewhere());
        Context::FileChanges changes;
        if (c.earlierVersion) {
            EXPECT_FALSE(f.t.context->followFile(&changes, &error));
            EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
            EXPECT_EQ(f.clientNames(), (QStringList{"Ann", "Bob"}));
            EXPECT_TRUE(f.t.context->fileChangedElsewhere());
            // The whole file read again has both.
            f.t.close();
            f.t.open();
        } else {
            EXPECT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
            EXPECT_FALSE(f.t.context->fileChangedElsewhere());
        }
        EXPECT_EQ(f.clientNames(), both);
        // The copy follows the other program's commit after its own save.
        if (c.otherProgramCommits && !c.earlierVersion) {
            ASSERT_TRUE(copy->followFile(&changes, &error)) << error.message().toStdString();
            EXPECT_EQ(clientNamesIn(*copy), both);
        }
    }
}

// Our saves keep the log as short as other programs' writes do: however
// many saves come, it keeps no more than its last entries.
TEST(FollowFile, TheMarksOfOurSavesDoNotPileUpInTheLog)
{
    FollowedFile f;
    const qint64 kept = PersistentStore::ChangeLogEntriesKept;
    ASSERT_TRUE(OutsideProgram(f.t.path).run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                                             + QByteArray::number(kept + 300) + ") INSERT INTO \"Client\"(z_ent, z_opt, "
                                             "name) SELECT " + entityOf("Client") + ", 1, 'C' || x FROM n"));
    ASSERT_FALSE(f.t.context->followFile(nullptr));
    f.t.close();
    f.t.open();
    f.t.context->setHoldsFileState(true);
    ManagedObject *ann = f.object(f.ann);
    for (int n = 0; n < 20; ++n) {
        ann->setValueForKey(QStringLiteral("Ann %1").arg(n), QStringLiteral("name"));
        ASSERT_TRUE(f.t.context->save());
        if (n == 10) {
            ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
            ASSERT_TRUE(f.t.context->followFile(nullptr));
        }
        // The first entry, those fallen no further behind than the log's
        // trimming trigger leaves them, the save's own mark and row, and
        // the other program's entry.
        ASSERT_LE(OutsideProgram(f.t.path).number("SELECT count(*) FROM zchange"),
                  1 + kept - PersistentStore::ChangeLogTrimEvery + 3);
    }
}

// Every table's writes are logged, whichever of its entities the row is of:
// a commit that touches it beside a logged row elsewhere is never followed
// as if only that row changed.
TEST(FollowFile, EveryTablesInsertUpdateAndDeleteIsFollowed)
{
    struct Case {
        const char *entity;
        const char *table;
        const char *column;
        const char *value;
    };
    const Case cases[] = {
        {"Client", "Client", "email", "'c@example.org'"},
        {"Invoice", "Invoice", "identification", "'I-77'"},
        {"RecurringInvoice", "Invoice", "identification", "'R-77'"},
        {"Material", "Item", "name", "'Glue'"},
        {"Timer", "Item", "name", "'Hours'"},
        {"Payment", "Payment", "amount", "'12'"},
        {"Folder", "Folder", "name", "'Box'"},
    };
    FollowedFile f;
    // Every root table is among the cases.
    QSet<QString> tables;
    for (const Case &c : cases)
        tables.insert(QString::fromLatin1(c.table));
    for (const EntityDescription *root : f.t.model->rootEntities())
        EXPECT_TRUE(tables.contains(root->name())) << root->name().toStdString();
    int renamed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entity);
        const QByteArray table = QByteArray("\"") + c.table + "\"";
        const QByteArray entity = QByteArray("(SELECT id FROM zentity WHERE name = '") + c.entity + "')";
        const QByteArray key = "(SELECT max(z_pk) FROM " + table + ")";
        auto follow = [&](const QByteArray &sql) {
            // A logged row beside it, so that the commit is not refused for
            // logging nothing.
            ++renamed;
            EXPECT_TRUE(OutsideProgram(f.t.path).run(
                "BEGIN; " + sql + "; UPDATE \"Client\" SET email = 'r" + QByteArray::number(renamed) + "' WHERE name = 'Bob'; COMMIT"));
            Context::FileChanges changes;
            StoreError error;
            EXPECT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
            return changes;
        };
        auto ofEntity = [&](const ObjectList &list) {
            ObjectList found;
            for (ManagedObject *o : list)
                if (o->entity()->name() == QLatin1String(c.entity) && o->objectID() != f.bob)
                    found.append(o);
            return found;
        };
        Context::FileChanges changes = follow("INSERT INTO " + table + "(z_pk, z_ent, z_opt, " + c.column + ") SELECT coalesce(max(z_pk), 0) + 1, "
                                              + entity + ", 1, " + c.value + " FROM " + table);
        ASSERT_EQ(ofEntity(changes.inserted).size(), 1);
        ManagedObject *added = ofEntity(changes.inserted).first();
        const QVariant inserted = added->valueForKey(QString::fromLatin1(c.column));
        EXPECT_FALSE(StoreValues::isNull(inserted));
        changes = follow("UPDATE " + table + " SET " + c.column + " = NULL WHERE z_pk = " + key);
        EXPECT_EQ(ofEntity(changes.updated), ObjectList{added});
        EXPECT_TRUE(StoreValues::isNull(added->valueForKey(QString::fromLatin1(c.column))));
        const ObjectID id = added->objectID();
        changes = follow("DELETE FROM " + table + " WHERE z_pk = " + key);
        ASSERT_EQ(changes.deleted.size(), 1);
        EXPECT_EQ(changes.deleted.first()->objectID(), id);
        EXPECT_EQ(f.t.context->objectRegisteredForID(id), nullptr);
    }
}

// What our own saves change of the schema (the log put in, the guards of
// the document's values) is no news: the next commit of another program is
// followed in place all the same. What another program changed of it is,
// even once a save of ours found the change acceptable.
TEST(FollowFile, OnlyAnotherProgramsChangeOfTheSchemaIsForTheWholeReading)
{
    struct Case {
        const char *name;
        // Before the save of ours.
        QByteArray outside;
        bool guards;
        bool follows;
    };
    const Case cases[] = {
        {"our save of a document value", {}, true, true},
        {"our save puts back the log another program took away", "DROP TABLE zchange", false, false},
        {"a trigger dropped, a row changed unlogged, then our save",
         "DROP TRIGGER zlog_Client_update; UPDATE \"Client\" SET name = 'Anne' WHERE name = 'Ann'", false, false},
        {"an index added, then our save", "CREATE INDEX other_index ON \"Client\"(email)", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FollowedFile f;
        if (c.guards) {
            EXPECT_EQ(OutsideProgram(f.t.path).number("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'zguard%'"), 0);
            f.t.context->setDocumentValueForSaves(QStringLiteral("figures"), [] { return std::optional(QStringLiteral("1")); });
        }
        if (!c.outside.isEmpty()) {
            ASSERT_TRUE(OutsideProgram(f.t.path).run(c.outside));
        }
        f.object(f.first)->setValueForKey(QStringLiteral("I-5"), QStringLiteral("identification"));
        StoreError error;
        ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
        if (c.guards) {
            // The log vouches for the value: nothing of ours is added that
            // other programs' writes would run.
            EXPECT_EQ(OutsideProgram(f.t.path).number("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'zguard%'"), 0);
        }
        ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
        ASSERT_TRUE(f.t.context->fileChangedElsewhere());
        Context::FileChanges changes;
        EXPECT_EQ(f.t.context->followFile(&changes, &error), c.follows) << error.message().toStdString();
        if (c.follows) {
            EXPECT_EQ(f.clientNames(), (QStringList{"Ann", "Bo"}));
        } else {
            EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
            // Read again as a whole, the file has both programs' changes.
            f.t.close();
            f.t.open();
            EXPECT_EQ(f.clientNames().last(), QStringLiteral("Bo"));
        }
    }
}

// Nobody follows the log of a file that is not open: whatever other
// programs write, it keeps its last entries only, and a plain update costs
// one entry.
TEST(FollowFile, TheLogStaysShortWhileNobodyFollowsIt)
{
    FollowedFile f;
    f.t.close();
    OutsideProgram other(f.t.path);
    const qint64 before = other.number("SELECT count(*) FROM zchange");
    ASSERT_TRUE(other.run("UPDATE \"Client\" SET email = 'x'"));
    EXPECT_EQ(other.number("SELECT count(*) FROM zchange"), before + 2);
    const qint64 kept = PersistentStore::ChangeLogEntriesKept;
    ASSERT_TRUE(other.run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                          + QByteArray::number(kept) + ") INSERT INTO \"Client\"(z_ent, z_opt, name) SELECT "
                          + entityOf("Client") + ", 1, 'C' || x FROM n"));
    ASSERT_TRUE(other.run("UPDATE \"Client\" SET email = 'y'"));
    EXPECT_LE(other.number("SELECT count(*) FROM zchange"), kept + 1);
    // The first entry stays, and the numbers go on.
    EXPECT_EQ(other.number("SELECT count(*) FROM zchange WHERE seq = 1"), 1);
    EXPECT_GT(other.number("SELECT max(seq) FROM zchange"), 2 * kept);
}

// Whatever the log holds, following it reads no more than it needs: a
// table name of any length is refused for what it is, and a save forgets
// no more of a long log than the log keeps.
TEST(FollowFile, TheLogIsReadAsAnotherProgramWroteIt)
{
    {
        FollowedFile f;
        ASSERT_TRUE(OutsideProgram(f.t.path).run(
            "INSERT INTO zchange(tbl, pk) VALUES ('Client' || zeroblob(4000000), 1); UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
        StoreError error;
        EXPECT_FALSE(f.t.context->followFile(nullptr, &error));
        EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
        EXPECT_EQ(f.clientNames(), (QStringList{"Ann", "Bob"}));
    }
    FollowedFile f;
    const qint64 kept = PersistentStore::ChangeLogEntriesKept;
    const qint64 mailed = 3 * kept;
    // Numbered so that none of them trims the log.
    ASSERT_TRUE(OutsideProgram(f.t.path).run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                                             + QByteArray::number(mailed) + ") INSERT INTO zchange(seq, tbl, pk) SELECT "
                                             "((SELECT max(seq) FROM zchange) | 1) + 2 * x, 'Client', 1 FROM n"));
    f.t.close();
    f.t.open();
    f.t.context->setHoldsFileState(true);
    for (int save = 0; save < 3; ++save) {
        const qint64 before = OutsideProgram(f.t.path).number("SELECT count(*) FROM zchange");
        f.t.context->objectWithID(f.ann)->setValueForKey(QStringLiteral("Ann %1").arg(save), QStringLiteral("name"));
        ASSERT_TRUE(f.t.context->save());
        const qint64 after = OutsideProgram(f.t.path).number("SELECT count(*) FROM zchange");
        EXPECT_GE(after, before - kept);
        EXPECT_LT(after, before);
    }
}

// Another program that takes the log away goes on writing: the triggers
// that wrote into it go as soon as the file is opened (the window reads it
// again at that commit, a change of the schema), and the next save puts
// the log back.
TEST(FollowFile, TheLogTakenAwayFailsNoWriteOnceTheFileIsOpened)
{
    FollowedFile f;
    f.t.close();
    ASSERT_TRUE(OutsideProgram(f.t.path).run("DROP TABLE zchange"));
    f.t.open();
    ASSERT_TRUE(f.t.store);
    EXPECT_FALSE(f.t.store->keepsChangeLog());
    EXPECT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
    EXPECT_TRUE(OutsideProgram(f.t.path).run("INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES (" + entityOf("Client") + ", 1, 'Cleo')"));
    EXPECT_TRUE(OutsideProgram(f.t.path).run("DELETE FROM \"Client\" WHERE name = 'Cleo'"));
    // Read again as a whole, as the window does at those commits.
    f.t.close();
    f.t.open();
    f.t.context->setHoldsFileState(true);
    EXPECT_EQ(f.clientNames(), (QStringList{"Ann", "Bo"}));
    f.object(f.ann)->setValueForKey(QStringLiteral("Anne"), QStringLiteral("name"));
    ASSERT_TRUE(f.t.context->save());
    EXPECT_TRUE(f.t.store->keepsChangeLog());
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'B' WHERE name = 'Bo'"));
    EXPECT_TRUE(f.t.context->followFile(nullptr));
    EXPECT_EQ(f.clientNames(), (QStringList{"Anne", "B"}));
}

// The values kept beside the data (such as "every stored total is right")
// hold only while no other program wrote since the save that wrote them:
// the log's newest entry says so, whatever way the other program wrote. An
// earlier version's guards, which cost every write of other programs', go
// at the opening.
TEST(FollowFile, TheDocumentsValuesHoldOnlyWhileTheLogEndsWithASave)
{
    const QString key = QStringLiteral("figures");
    const struct Case {
        const char *name;
        QByteArray outside;
        bool holds;
    } cases[] = {
        {"nothing written since", {}, true},
        {"a row updated", "UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'", false},
        {"a row updated, ignoring conflicts", "UPDATE OR IGNORE \"Client\" SET name = 'Bo' WHERE name = 'Bob'", false},
        {"a row deleted", "DELETE FROM \"Payment\" WHERE rowid = (SELECT min(rowid) FROM \"Payment\")", false},
        {"the log emptied", "DELETE FROM zchange", false},
        {"the log emptied but its first entry", "DELETE FROM zchange WHERE seq > 1", false},
        {"a trigger dropped, then a row updated",
         "DROP TRIGGER zlog_Client_update; UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'", false},
        {"the log dropped", "DROP TABLE zchange", false},
        {"the log emptied, with no end noted", "DELETE FROM zchange; DELETE FROM zmeta WHERE key = 'valuesLogEnd'", false},
        {"an earlier version's guard of the values",
         "CREATE TRIGGER \"zguard_Client_update\" AFTER UPDATE ON \"Client\" BEGIN DELETE FROM zmeta WHERE key >= "
         "'document.' AND key < 'document/'; END",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FollowedFile f;
        f.t.context->setDocumentValueForSaves(key, [] { return std::optional(QStringLiteral("1")); });
        f.object(f.first)->setValueForKey(QStringLiteral("I-5"), QStringLiteral("identification"));
        StoreError error;
        ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
        ASSERT_EQ(f.t.store->documentValue(key), QStringLiteral("1"));
        f.t.close();
        if (!c.outside.isEmpty()) {
            ASSERT_TRUE(OutsideProgram(f.t.path).run(c.outside));
        }
        f.t.open();
        EXPECT_EQ(f.t.store->documentValue(key), c.holds ? std::optional(QStringLiteral("1")) : std::nullopt);
        EXPECT_EQ(OutsideProgram(f.t.path).number("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'zguard%'"), 0);
    }

    // While the document is open: another program's commit, followed,
    // takes the values' word away; the next save of ours gives it back.
    FollowedFile f;
    f.t.context->setDocumentValueForSaves(key, [] { return std::optional(QStringLiteral("1")); });
    f.object(f.first)->setValueForKey(QStringLiteral("I-5"), QStringLiteral("identification"));
    ASSERT_TRUE(f.t.context->save());
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
    ASSERT_TRUE(f.t.context->fileChangedElsewhere());
    Context::FileChanges changes;
    StoreError error;
    ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
    EXPECT_EQ(f.t.store->documentValue(key), std::nullopt) << "after another program's commit";
    f.object(f.first)->setValueForKey(QStringLiteral("I-6"), QStringLiteral("identification"));
    ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
    EXPECT_EQ(f.t.store->documentValue(key), QStringLiteral("1")) << "after our save";
    f.t.close();
    f.t.open();
    EXPECT_EQ(f.t.store->documentValue(key), QStringLiteral("1")) << "opened after our save";
}

// Another copy of this program saving the same file, as a second process
// would (a store of its own, with its own mark): the rows its save wrote
// are named in the log, so the first copy takes that save in place, into
// the same objects, as it takes another program's commit; the copy that
// saved never takes its own save for another's; and back the other way.
// A save of more rows than a follow takes leaves its mark alone, and is
// read again whole.
TEST(FollowFile, AnotherCopysSaveIsTakenInPlaceAndNeverTakenForAnothersByItself)
{
    FollowedFile f;
    StoreError error;
    // The other copy, holding the file's state as a window does.
    std::shared_ptr<PersistentStore> otherStore = PersistentStore::open(f.t.path, f.t.model, &error);
    ASSERT_TRUE(otherStore) << error.message().toStdString();
    ASSERT_NE(otherStore->writerId(), f.t.store->writerId());
    std::unique_ptr<Context> other = Context::create(otherStore, Context::ConcurrencyType::MainQueue, &error);
    ASSERT_TRUE(other);
    other->setHoldsFileState(true);
    ASSERT_EQ(clientNamesIn(*other), (QStringList{"Ann", "Bob"}));
    ManagedObject *first = f.object(f.first);
    ManagedObject *ann = f.object(f.ann);
    ASSERT_EQ(f.members(f.first, "items").size(), 1);

    // An invoice changed, a client added, a line deleted, in one save.
    other->existingObjectWithID(f.first)->setValueForKey(QStringLiteral("I-1 changed"), QStringLiteral("identification"));
    ManagedObject *cleo = other->insertNewObjectForEntityForName(QStringLiteral("Client"));
    cleo->setValueForKey(QStringLiteral("Cleo"), QStringLiteral("name"));
    other->deleteObject(other->existingObjectWithID(f.line));
    ASSERT_TRUE(other->save(&error)) << error.message().toStdString();
    EXPECT_FALSE(other->fileChangedElsewhere()) << "a save was taken for another's by the copy that made it";

    ASSERT_TRUE(f.t.context->fileChangedElsewhere());
    Context::FileChanges changes;
    ASSERT_TRUE(f.t.context->followFile(&changes, &error))
        << "another copy's save was not taken in place: " << error.message().toStdString();
    EXPECT_EQ(f.object(f.first), first);
    EXPECT_EQ(f.object(f.ann), ann);
    EXPECT_EQ(first->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("I-1 changed"));
    EXPECT_EQ(f.clientNames(), (QStringList{"Ann", "Bob", "Cleo"}));
    EXPECT_TRUE(f.members(f.first, "items").isEmpty());
    EXPECT_EQ(f.t.context->objectRegisteredForID(f.line), nullptr);
    ASSERT_EQ(changes.inserted.size(), 1);
    EXPECT_EQ(changes.inserted.first()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Cleo"));
    EXPECT_TRUE(changes.updated.contains(first));
    ASSERT_EQ(changes.deleted.size(), 1);
    EXPECT_EQ(changes.deleted.first()->objectID(), f.line);
    EXPECT_FALSE(f.t.context->fileChangedElsewhere());
    EXPECT_FALSE(other->fileChangedElsewhere());

    // Back the other way, with another program's commit in between, which
    // the first copy's save goes in beside: the other copy takes both in
    // place, and the first copy takes only that program's rows again.
    // Then two more saves before the other copy looks: what the first
    // copy's saves forget of the log is nothing the other copy still needs.
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
    ManagedObject *annThere = other->existingObjectWithID(f.ann);
    f.object(f.ann)->setValueForKey(QStringLiteral("Annie"), QStringLiteral("name"));
    ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
    ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
    EXPECT_EQ(changes.updated, ObjectList{f.object(f.bob)});
    EXPECT_FALSE(f.t.context->fileChangedElsewhere());
    for (const char *identification : {"I-2 once", "I-2 twice"}) {
        f.object(f.second)->setValueForKey(QString::fromLatin1(identification), QStringLiteral("identification"));
        ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
    }
    ASSERT_TRUE(other->fileChangedElsewhere());
    ASSERT_TRUE(other->followFile(&changes, &error))
        << "another copy's save was not taken in place: " << error.message().toStdString();
    EXPECT_EQ(other->existingObjectWithID(f.ann), annThere);
    EXPECT_EQ(clientNamesIn(*other), (QStringList{"Annie", "Bo", "Cleo"}));
    EXPECT_EQ(other->existingObjectWithID(f.second)->valueForKey(QStringLiteral("identification")).toString(),
              QStringLiteral("I-2 twice"));

    // A save of more rows than one follow takes: its mark alone, and the
    // first copy reads the file again whole.
    OutsideProgram file(f.t.path);
    const qint64 entriesBefore = file.number("SELECT count(*) FROM zchange");
    for (qint64 n = 0; n <= PersistentStore::MostRowsNamed; ++n)
        other->insertNewObjectForEntityForName(QStringLiteral("Client"))->setValueForKey(QStringLiteral("C%1").arg(n),
                                                                                       QStringLiteral("name"));
    ASSERT_TRUE(other->save(&error)) << error.message().toStdString();
    EXPECT_FALSE(other->fileChangedElsewhere());
    EXPECT_LE(file.number("SELECT count(*) FROM zchange"), entriesBefore + 1) << "a save named more rows than are followed";
    ASSERT_TRUE(f.t.context->fileChangedElsewhere());
    EXPECT_FALSE(f.t.context->followFile(&changes, &error));
    EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
    EXPECT_FALSE(other->fileChangedElsewhere());
}

// The rows a large commit changed are read ahead on another thread, and
// the follow on the context's own thread takes them in without reading
// them again, as long as they stand for the state it takes: a row that a
// commit landed after the reading names is read again (so that a program
// committing all the time never keeps the follow from coming in), and rows
// read before more commits than they number are never taken (nothing
// changes, and they are read again).
TEST(FollowFile, RowsReadAheadAreTakenOnlyInTheStateTheyWereReadIn)
{
    FollowedFile f(40);
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Invoice\" SET identification = identification || '+'; "
                                             "DELETE FROM \"Payment\" WHERE z_pk = (SELECT min(z_pk) FROM \"Payment\")"));
    ASSERT_TRUE(f.t.context->fileChangedElsewhere());
    // Fewer entries than asked for: no reading ahead.
    EXPECT_FALSE(f.t.context->followReadAheadStart(1000));
    auto readAhead = [&f] {
        std::shared_ptr<const Context::FollowRead> read;
        const std::optional<Context::FollowStart> start = f.t.context->followReadAheadStart(10);
        if (!start) {
            ADD_FAILURE() << "no reading ahead of a commit of 41 rows";
            return read;
        }
        std::thread([&read, &start] { read = Context::readAheadForFollow(*start); }).join();
        return read;
    };
    std::shared_ptr<const Context::FollowRead> read = readAhead();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->complete);
    EXPECT_EQ(read->entries, 41);

    // More commits after the reading than rows it read: of an earlier state.
    ASSERT_TRUE(OutsideProgram(f.t.path).run(
        "UPDATE \"Invoice\" SET identification = identification || '!'; "
        "UPDATE \"Invoice\" SET identification = identification || '?'"));
    Context::FileChanges changes;
    StoreError error;
    EXPECT_FALSE(f.t.context->followFile(&changes, &error, read.get())) << "rows of an earlier state were taken";
    EXPECT_EQ(error.code(), StoreError::CannotOpen) << error.message().toStdString();
    EXPECT_EQ(f.object(f.first)->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("I-1"));
    EXPECT_TRUE(f.t.context->fileChangedElsewhere());

    // Read again, then a commit after the reading that names one row read:
    // that row is read here, every other taken as read.
    read = readAhead();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->entries, 121);
    ASSERT_TRUE(OutsideProgram(f.t.path).run(
        "UPDATE \"Invoice\" SET identification = 'late' WHERE z_pk = (SELECT min(z_pk) FROM \"Invoice\")"));
    ASSERT_TRUE(f.t.context->followFile(&changes, &error, read.get())) << error.message().toStdString();
    EXPECT_EQ(changes.rowsReadAhead, 40) << "rows read ahead were read again, or a row changed since was taken as read";
    EXPECT_EQ(f.object(f.first)->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("late"))
        << "a row read ahead stood for a later commit's";
    EXPECT_EQ(f.object(f.second)->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("I-2+!?"));
    EXPECT_EQ(f.t.context->objectRegisteredForID(f.payment), nullptr);
    ASSERT_EQ(changes.deleted.size(), 1);
    EXPECT_EQ(changes.deleted.first()->objectID(), f.payment);
    EXPECT_EQ(changes.updated.size() + changes.inserted.size(), 40);
    EXPECT_FALSE(f.t.context->fileChangedElsewhere());
    EXPECT_FALSE(f.t.context->hasChanges());
}

// Rows read ahead after an entry of the log the objects no longer stand at
// (they followed on without them meanwhile) are never taken, however well
// their count fits the commits since: they hold the rows of a state the
// objects left behind, and the follow would take the rows back to it.
TEST(FollowFile, RowsReadAheadAfterAnotherEntryAreNeverTaken)
{
    FollowedFile f(40);
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Invoice\" SET identification = identification || '+'"));
    const std::optional<Context::FollowStart> start = f.t.context->followReadAheadStart(10);
    ASSERT_TRUE(start) << "no reading ahead of a commit of 40 rows";
    std::shared_ptr<const Context::FollowRead> read;
    std::thread([&read, &start] { read = Context::readAheadForFollow(*start); }).join();
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->complete);
    ASSERT_EQ(read->entries, 40);

    // The objects follow that commit on their own, then another program
    // changes the same rows again, as many entries as were read ahead.
    Context::FileChanges changes;
    StoreError error;
    ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
    ASSERT_EQ(f.object(f.first)->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("I-1+"));
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Invoice\" SET identification = identification || '!'"));
    ASSERT_TRUE(f.t.context->fileChangedElsewhere());

    const bool followed = f.t.context->followFile(&changes, &error, read.get());
    EXPECT_FALSE(followed) << "rows read ahead after an earlier entry of the log were taken";
    EXPECT_EQ(error.code(), StoreError::CannotOpen) << error.message().toStdString();
    if (followed) {
        EXPECT_EQ(f.object(f.first)->valueForKey(QStringLiteral("identification")).toString().toStdString(), "I-1+!")
            << "the follow took the objects back to the rows of a state they had left";
    } else {
        // Without them the follow takes the file's rows.
        ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
    }
    EXPECT_EQ(f.object(f.first)->valueForKey(QStringLiteral("identification")).toString().toStdString(), "I-1+!");
    EXPECT_EQ(f.object(f.second)->valueForKey(QStringLiteral("identification")).toString().toStdString(), "I-2+!");
    EXPECT_FALSE(f.t.context->fileChangedElsewhere());
}
