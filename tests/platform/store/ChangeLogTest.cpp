// The log of other programs' writes, as the file holds it: what it costs
// those programs, what reading it costs us whatever it holds, a log that is
// not ours, the triggers of an earlier version of ours beside this one's,
// and our own commits told from other programs' whenever they are seen.

#include "OutsideProgram.h"
#include "TestModel.h"

#include "platform/store/FetchRequest.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

using namespace platform;
using namespace storetest;

namespace {

// Two clients saved by this program (which puts the log into the file),
// then opened again by a held context that has read both.
struct LoggedFile {
    TestStore t;
    ObjectID ann, bob;

    LoggedFile()
    {
        ManagedObject *a = t.insert(QStringLiteral("Client"));
        a->setValueForKey(QStringLiteral("Ann"), QStringLiteral("name"));
        ManagedObject *b = t.insert(QStringLiteral("Client"));
        b->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
        EXPECT_TRUE(t.context->save());
        ann = a->objectID();
        bob = b->objectID();
        reopen();
    }
    void reopen()
    {
        t.close();
        t.open();
        ASSERT_TRUE(t.store);
        t.context->setHoldsFileState(true);
        names();
    }
    QStringList names()
    {
        QStringList found;
        for (ManagedObject *c : t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
            found.append(c->valueForKey(QStringLiteral("name")).toString());
        found.sort();
        return found;
    }
};

QByteArray clientEntity()
{
    return "(SELECT id FROM zentity WHERE name = 'Client')";
}

// The triggers of the log as the two versions before this one put them in,
// for every root table of the model: the last one's each forget the entries
// fallen 10,000 behind, the one before's forget nothing.
QByteArray earlierTriggers(const Model &model, bool forgetting)
{
    const QByteArray forget = " DELETE FROM zchange WHERE seq > 1 AND seq <= (SELECT seq FROM zchange ORDER BY seq "
                              "DESC LIMIT 1) - 10000;";
    QByteArray sql;
    for (const EntityDescription *root : model.rootEntities()) {
        const QByteArray name = root->name().toUtf8();
        const QByteArray note = " INSERT INTO zchange(tbl, pk) ";
        const QByteArray row = "VALUES ('" + name + "', ";
        const std::pair<const char *, QByteArray> changes[] = {
            {"INSERT", note + row + "NEW.z_pk);" + (forgetting ? forget : QByteArray())},
            {"UPDATE", forgetting ? note + row + "NEW.z_pk);" + note + "SELECT '" + name
                                        + "', OLD.z_pk WHERE OLD.z_pk IS NOT NEW.z_pk;" + forget
                                  : note + row + "OLD.z_pk);" + note + row + "NEW.z_pk);"},
            {"DELETE", note + row + "OLD.z_pk);" + (forgetting ? forget : QByteArray())}};
        for (const auto &[change, body] : changes) {
            const QByteArray trigger = "\"zlog_" + name + "_" + QByteArray(change).toLower() + "\"";
            sql += "DROP TRIGGER IF EXISTS " + trigger + "; CREATE TRIGGER " + trigger + " AFTER " + change + " ON \""
                + name + "\" BEGIN" + body + " END; ";
        }
    }
    return sql;
}

// The virtual machine's steps of one single-row update by another program:
// the work our triggers add to it, counted rather than timed.
int stepsOfAnUpdate(const QString &path, int serial)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *s = nullptr;
    int steps = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, "UPDATE \"Client\" SET email = ? WHERE name = 'Bob'", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, QByteArray::number(serial).constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_DONE)
            steps = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return steps;
}

} // namespace

// Another program's write costs one entry in the log and no trimming of
// it; the log is trimmed once every so many entries all the same, so that
// it keeps its last entries only however many writes come.
TEST(ChangeLog, AnotherProgramsWriteCostsOneEntryAndTheLogStaysShort)
{
    LoggedFile f;
    f.t.close();
    OutsideProgram other(f.t.path);
    const qint64 before = other.number("SELECT count(*) FROM zchange");
    ASSERT_TRUE(other.run("UPDATE \"Client\" SET email = 'x' WHERE name = 'Bob'"));
    EXPECT_EQ(other.number("SELECT count(*) FROM zchange"), before + 1);
    // The same update on the same file with and without our triggers.
    const QString bare = f.t.dir.filePath(QStringLiteral("bare.qvdb"));
    ASSERT_TRUE(other.run("VACUUM INTO '" + QFile::encodeName(bare) + "'"));
    {
        OutsideProgram unlogged(bare);
        for (const QString &name : unlogged.texts("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'zlog%'"))
            ASSERT_TRUE(unlogged.run("DROP TRIGGER \"" + name.toUtf8() + "\""));
        ASSERT_TRUE(unlogged.run("DROP TABLE zchange"));
    }
    for (int serial = 0; serial < 3; ++serial) {
        const int logged = stepsOfAnUpdate(f.t.path, serial);
        const int plain = stepsOfAnUpdate(bare, serial);
        ASSERT_GT(plain, 0);
        // One insert into the log (about twenty steps with the trigger's
        // own, and a few for the trim's condition): no statement that looks
        // for what to forget (twice as many again), no second note for a
        // key that did not change.
        EXPECT_LE(logged, plain + 40) << "logged " << logged << ", without the log " << plain;
    }
    const qint64 kept = PersistentStore::ChangeLogEntriesKept;
    ASSERT_TRUE(other.run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                          + QByteArray::number(2 * kept + 77) + ") INSERT INTO \"Client\"(z_ent, z_opt, name) SELECT "
                          + clientEntity() + ", 1, 'C' || x FROM n"));
    const qint64 entries = other.number("SELECT count(*) FROM zchange");
    EXPECT_LE(entries, kept + 1);
    EXPECT_GE(entries, kept - PersistentStore::ChangeLogTrimEvery);
    // The first entry stays, and an update that changes a key notes both.
    EXPECT_EQ(other.number("SELECT count(*) FROM zchange WHERE seq = 1"), 1);
    const qint64 last = other.number("SELECT max(seq) FROM zchange");
    ASSERT_TRUE(other.run("UPDATE \"Client\" SET z_pk = 900000 WHERE name = 'C1'"));
    EXPECT_EQ(other.number("SELECT count(*) FROM zchange WHERE seq > " + QByteArray::number(last)), 2);
}

// Another program's statement may carry a conflict clause of its own, which
// SQLite applies to every statement our triggers run for it: whichever it
// is, every row it writes is noted, the write succeeds, and the log stays
// as short.
TEST(ChangeLog, EveryWriteIsNotedWhateverConflictClauseTheStatementCarries)
{
    const qint64 kept = PersistentStore::ChangeLogEntriesKept;
    const qint64 rows = 2 * kept + 77;
    for (const char *clause : {"", " OR IGNORE", " OR REPLACE", " OR ROLLBACK", " OR FAIL", " OR ABORT"}) {
        SCOPED_TRACE(clause[0] ? clause : "no clause");
        LoggedFile f;
        f.t.close();
        OutsideProgram other(f.t.path);
        // Each statement's rows and the entries it left, counted by the
        // numbers the log gave them (which never go back).
        auto write = [&](const QByteArray &statement) {
            const qint64 before = other.number("SELECT max(seq) FROM zchange");
            const qint64 clients = other.number("SELECT count(*) FROM \"Client\"");
            EXPECT_TRUE(other.run(statement)) << statement.constData();
            EXPECT_EQ(other.number("SELECT count(*) FROM zchange WHERE seq = 1"), 1);
            const qint64 entries = other.number("SELECT count(*) FROM zchange");
            EXPECT_LE(entries, kept + 1);
            return std::pair(other.number("SELECT max(seq) FROM zchange") - before,
                             other.number("SELECT count(*) FROM \"Client\"") - clients);
        };
        const auto [inserted, added] = write("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                                             + QByteArray::number(rows) + ") INSERT" + clause
                                             + " INTO \"Client\"(z_ent, z_opt, name) SELECT " + clientEntity()
                                             + ", 1, 'C' || x FROM n");
        EXPECT_EQ(added, rows);
        EXPECT_EQ(inserted, rows);
        const auto [updated, none] = write("UPDATE" + QByteArray(clause) + " \"Client\" SET email = 'y'");
        EXPECT_EQ(none, 0);
        EXPECT_EQ(updated, rows + 2);
        // The last entries are those of the last rows written, one each.
        EXPECT_EQ(other.number("SELECT count(DISTINCT pk) FROM zchange WHERE tbl = 'Client' AND seq > (SELECT max(seq) "
                               "FROM zchange) - 5000"),
                  5000);
        const auto [deleted, gone] = write("DELETE FROM \"Client\" WHERE name LIKE 'C%'");
        EXPECT_EQ(gone, -rows);
        EXPECT_EQ(deleted, rows);
    }
}

// Whatever an entry of the log holds, following reads a bounded number of
// pages and entries: a name or a key of megabytes is refused for what it is
// without being read, and a log of more entries than can be taken in place
// is read no further than that.
TEST(ChangeLog, AnEntryCostsBoundedWorkWhateverItHolds)
{
    struct Case {
        const char *name;
        QByteArray sql;
    };
    const QByteArray logged = "; UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'";
    const Case cases[] = {
        {"a name of megabytes", "INSERT INTO zchange(tbl, pk) VALUES ('Client' || zeroblob(4000000), 1)" + logged},
        {"a name of megabytes that is no text", "INSERT INTO zchange(tbl, pk) VALUES (zeroblob(4000000), 1)" + logged},
        {"a key of megabytes after a name", "INSERT INTO zchange(tbl, pk) VALUES ('Client', zeroblob(4000000))" + logged},
        {"a key of megabytes after a long name",
         "INSERT INTO zchange(tbl, pk) VALUES (printf('%.*c', 3000000, 'x'), zeroblob(4000000))" + logged},
        // Numbered so that no entry of theirs trims the log.
        {"entries past what is taken in place",
         logged.mid(2) + "; CREATE TEMP TABLE base AS SELECT max(seq) AS m FROM zchange; WITH RECURSIVE n(x) AS (SELECT "
                         "1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000) INSERT INTO zchange(seq, tbl, pk) SELECT "
                         "((SELECT m FROM base) | 1) + 2 * x, '', (SELECT value FROM writer) FROM n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoggedFile f;
        // The other program writes the marks of our own saves, as many as
        // it likes.
        ASSERT_TRUE(OutsideProgram(f.t.path).run("CREATE TEMP TABLE writer(value); INSERT INTO writer VALUES ("
                                                 + QByteArray::number(f.t.store->writerId()) + "); " + c.sql));
        ASSERT_TRUE(f.t.context->fileChangedElsewhere());
        Context::FileChanges changes;
        StoreError error;
        EXPECT_FALSE(f.t.context->followFile(&changes, &error));
        EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
        EXPECT_EQ(f.names(), (QStringList{"Ann", "Bob"}));
        // A megabyte is 256 pages.
        EXPECT_LT(changes.pagesRead, 200);
        // The entries read, at most as many as are taken in place and as
        // many marks of saves besides.
        EXPECT_LE(changes.rowsRead, 2 * Context::MostRowsFollowed + 2);
    }
    // An ordinary commit still reads what it names.
    LoggedFile f;
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
    Context::FileChanges changes;
    StoreError error;
    ASSERT_TRUE(f.t.context->followFile(&changes, &error)) << error.message().toStdString();
    EXPECT_EQ(f.names(), (QStringList{"Ann", "Bo"}));
    EXPECT_GT(changes.rowsRead, 0);
}

// A save forgets the entries its window has read once they fell behind
// those the log keeps (another copy of this program may stand at one of
// the rest), but only those a record on one page holds: an entry of
// megabytes another program wrote is left to the log's own trimming, at
// that program's cost, not read through by the save that deletes it.
TEST(ChangeLog, ASaveForgetsOnlyEntriesOfBoundedSize)
{
    LoggedFile f;
    OutsideProgram other(f.t.path);
    ASSERT_TRUE(other.run("INSERT INTO zchange(tbl, pk) VALUES ('Client', 1); INSERT INTO zchange(tbl, pk) VALUES "
                          "('Client' || zeroblob(4000000), 1); INSERT INTO zchange(tbl, pk) VALUES ('Client', "
                          "zeroblob(4000000)); INSERT INTO zchange(tbl, pk) VALUES ('Client', 2)"));
    const qint64 last = other.number("SELECT max(seq) FROM zchange");
    // As many entries after them as the log keeps, numbered so that none
    // of them trims the log.
    const qint64 kept = PersistentStore::ChangeLogEntriesKept;
    ASSERT_TRUE(other.run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                          + QByteArray::number(kept / 2) + ") INSERT INTO zchange(seq, tbl, pk) SELECT ("
                          + QByteArray::number(last) + " | 1) + 2 * x, 'Client', 1 FROM n"));
    // Read again whole: the log then stands at its last entry.
    f.reopen();
    f.t.context->existingObjectWithID(f.ann)->setValueForKey(QStringLiteral("Anne"), QStringLiteral("name"));
    StoreError error;
    ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
    EXPECT_EQ(other.number("SELECT count(*) FROM zchange WHERE seq > 1 AND seq < " + QByteArray::number(last)
                           + " AND length(CAST(tbl AS BLOB)) < 100 AND typeof(pk) = 'integer'"),
              0);
    EXPECT_EQ(other.number("SELECT count(*) FROM zchange WHERE seq > 1 AND seq < " + QByteArray::number(last)), 2);
    // The entries the log keeps stay, for another copy that stands there.
    EXPECT_GE(other.number("SELECT count(*) FROM zchange WHERE seq > " + QByteArray::number(last)
                           + " AND seq % 2 = 1 AND tbl = 'Client' AND pk = 1"),
              (kept - PersistentStore::ChangeLogTrimEvery) / 2 - 2);
}

// A `zchange` that is not exactly our table is taken for no log: the
// triggers of ours that write into it go at the opening and at a save of
// ours, so that another program's writes never fail for them afterwards.
TEST(ChangeLog, ALogThatIsNotOurTableFailsNoWriteOnceOpenedOrSaved)
{
    struct Case {
        const char *name;
        QByteArray replacement;
        bool whileOpen;
    };
    const QByteArray view = "DROP TABLE zchange; CREATE VIEW zchange AS SELECT 1 AS seq, '' AS tbl, 0 AS pk";
    const QByteArray other = "DROP TABLE zchange; CREATE TABLE zchange(seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL, "
                             "pk INTEGER NOT NULL, note TEXT NOT NULL)";
    const Case cases[] = {
        {"a view, before the opening", view, false},
        {"a table of other columns, before the opening", other, false},
        {"a view, then our save", view, true},
        {"a table of other columns, then our save", other, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoggedFile f;
        if (!c.whileOpen) {
            f.t.close();
            ASSERT_TRUE(OutsideProgram(f.t.path).run(c.replacement));
            f.t.open();
            ASSERT_TRUE(f.t.store);
            f.t.context->setHoldsFileState(true);
            EXPECT_FALSE(f.t.store->keepsChangeLog());
        } else {
            ASSERT_TRUE(OutsideProgram(f.t.path).run(c.replacement));
        }
        auto othersWrite = [&](const char *step) {
            SCOPED_TRACE(step);
            OutsideProgram writer(f.t.path);
            EXPECT_EQ(writer.number("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'zlog%'"), 0);
            EXPECT_TRUE(writer.run("UPDATE \"Client\" SET email = 'e' WHERE name = 'Ann'"));
            EXPECT_TRUE(writer.run("INSERT INTO \"Client\"(z_ent, z_opt, name) VALUES (" + clientEntity() + ", 1, 'Cleo')"));
            EXPECT_TRUE(writer.run("DELETE FROM \"Client\" WHERE name = 'Cleo'"));
        };
        if (!c.whileOpen)
            othersWrite("after the opening");
        f.t.context->existingObjectWithID(f.ann)->setValueForKey(QStringLiteral("Anne"), QStringLiteral("name"));
        StoreError error;
        ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
        othersWrite("after our save");
        // The other program's zchange is left as it made it.
        EXPECT_EQ(OutsideProgram(f.t.path).number("SELECT count(*) FROM sqlite_schema WHERE name = 'zchange' AND (type "
                                                  "= 'view' OR sql LIKE '%note TEXT%')"),
                  1);
        // And the next opening is as good.
        f.reopen();
        othersWrite("after the next opening");
        EXPECT_EQ(f.names(), (QStringList{"Anne", "Bob"}));
    }
}

// An earlier version of ours puts its own log's triggers in at its save
// (which marks the log as another copy's save: that commit is read again
// whole). This one takes them for its own as long as another program has
// the file open: its openings leave them, it follows the commits logged
// beside them in place, leaves them as they are at its saves, and the log
// stays short under them. Alone with the file, its opening puts its own in.
TEST(ChangeLog, AnEarlierVersionsTriggersAreTakenForOurs)
{
    for (const bool forgetting : {true, false}) {
        SCOPED_TRACE(forgetting ? "the version before" : "the version before that");
        LoggedFile f;
        f.t.close();
        ASSERT_TRUE(OutsideProgram(f.t.path).run(earlierTriggers(*f.t.model, true)));
        // Alone with the file, the opening puts ours in their place.
        f.reopen();
        EXPECT_TRUE(f.t.store->keepsChangeLog());
        EXPECT_GT(OutsideProgram(f.t.path).number("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'zlog%rekey'"), 0);
        // The other version's save puts its own back, and marks the log.
        const QByteArray theirs = earlierTriggers(*f.t.model, forgetting);
        ASSERT_TRUE(OutsideProgram(f.t.path).run("BEGIN; " + theirs + "INSERT INTO zchange(tbl, pk) VALUES ('', 12345); "
                                                 "UPDATE \"Client\" SET email = 'theirs' WHERE name = 'Ann'; COMMIT"));
        auto triggersNow = [&] {
            return OutsideProgram(f.t.path).texts("SELECT sql FROM sqlite_schema WHERE type = 'trigger'").join('\n').toStdString();
        };
        const std::string triggers = triggersNow();
        // Read again whole, beside the other version, which has it open.
        f.t.close();
        PersistentStore::Options options;
        options.replaceEarlierLogTriggers = false;
        StoreError error;
        f.t.store = PersistentStore::open(f.t.path, f.t.model, options, &error);
        ASSERT_TRUE(f.t.store) << error.message().toStdString();
        f.t.context = Context::create(f.t.store, Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(f.t.context);
        f.t.context->setHoldsFileState(true);
        EXPECT_EQ(f.names(), (QStringList{"Ann", "Bob"}));
        EXPECT_TRUE(f.t.store->keepsChangeLog());
        EXPECT_EQ(triggersNow(), triggers);
        // Another program's commit is followed in place.
        ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
        ASSERT_TRUE(f.t.context->fileChangedElsewhere());
        EXPECT_TRUE(f.t.context->followFile(nullptr, &error)) << error.message().toStdString();
        EXPECT_EQ(f.names(), (QStringList{"Ann", "Bo"}));
        // Our save leaves them as they are, and the next commit is followed.
        f.t.context->existingObjectWithID(f.ann)->setValueForKey(QStringLiteral("Anne"), QStringLiteral("name"));
        ASSERT_TRUE(f.t.context->save(&error)) << error.message().toStdString();
        EXPECT_EQ(triggersNow(), triggers);
        ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'B' WHERE name = 'Bo'"));
        EXPECT_TRUE(f.t.context->followFile(nullptr, &error)) << error.message().toStdString();
        EXPECT_EQ(f.names(), (QStringList{"Anne", "B"}));
        // The log stays short under them.
        const qint64 kept = PersistentStore::ChangeLogEntriesKept;
        OutsideProgram other(f.t.path);
        ASSERT_TRUE(other.run("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                              + QByteArray::number(kept + 500) + ") INSERT INTO \"Client\"(z_ent, z_opt, name) SELECT "
                              + clientEntity() + ", 1, 'C' || x FROM n"));
        ASSERT_TRUE(other.run("UPDATE \"Client\" SET email = 'y' WHERE name = 'Anne'"));
        EXPECT_LE(other.number("SELECT count(*) FROM zchange"), kept + 1);
    }
}

// A save of another context of this process's, however late its commit is
// counted: whenever the held context looks, that commit is never taken for
// another program's, and another program's commit after it is followed in
// place.
TEST(ChangeLog, OurOwnCommitIsNeverTakenForAnotherProgramsWhenItIsSeen)
{
    LoggedFile f;
    StoreError error;
    std::unique_ptr<Context> other = Context::create(f.t.store, Context::ConcurrencyType::MainQueue, &error);
    ASSERT_TRUE(other);
    bool looked = false;
    bool seen = false;
    // The held context looks once the other context's commit is in the
    // file, before that commit is counted as ours.
    PersistentStore::setCommitHookForTesting([&] {
        looked = true;
        seen = f.t.context->fileChangedElsewhere();
    });
    for (ManagedObject *client : other->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        client->setValueForKey(QStringLiteral("noted"), QStringLiteral("email"));
    const bool saved = other->save(&error);
    PersistentStore::setCommitHookForTesting({});
    ASSERT_TRUE(saved) << error.message().toStdString();
    ASSERT_TRUE(looked);
    EXPECT_FALSE(seen) << "a commit of ours was taken for another program's";
    EXPECT_FALSE(f.t.context->fileChangedElsewhere());
    // Followed all the same, the log holds only a save of ours since: nothing
    // to take, and no reason to read the whole file.
    EXPECT_TRUE(f.t.context->followFile(nullptr, &error)) << error.message().toStdString();
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
    ASSERT_TRUE(f.t.context->fileChangedElsewhere());
    EXPECT_TRUE(f.t.context->followFile(nullptr, &error)) << error.message().toStdString();
    EXPECT_EQ(f.names(), (QStringList{"Ann", "Bo"}));
}

// Another program may number an entry with the largest number there is,
// past which SQLite numbers the next ones at random: the log then tells
// nothing of what follows, and our commits are told by the counts alone,
// never taken for another program's (each would have the file read again
// whole), while another program's next commit is still seen.
TEST(ChangeLog, ALogAtItsLargestNumberLeavesOurCommitsOursAndOthersSeen)
{
    LoggedFile f;
    StoreError error;
    ASSERT_TRUE(OutsideProgram(f.t.path).run("BEGIN; UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'; INSERT INTO "
                                             "zchange(seq, tbl, pk) VALUES (9223372036854775807, 'Client', (SELECT z_pk "
                                             "FROM \"Client\" WHERE name = 'Bo')); COMMIT"));
    ASSERT_TRUE(f.t.context->fileChangedElsewhere());
    ASSERT_TRUE(f.t.context->followFile(nullptr, &error)) << error.message().toStdString();
    EXPECT_EQ(f.names(), (QStringList{"Ann", "Bo"}));
    EXPECT_FALSE(f.t.context->fileChangedElsewhere()) << "the state just followed was taken for news";
    const quint64 seen = f.t.context->outsideCommitsSeen();
    std::unique_ptr<Context> other = Context::create(f.t.store, Context::ConcurrencyType::MainQueue, &error);
    ASSERT_TRUE(other);
    for (ManagedObject *client : other->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        client->setValueForKey(QStringLiteral("noted"), QStringLiteral("email"));
    ASSERT_TRUE(other->save(&error)) << error.message().toStdString();
    EXPECT_FALSE(f.t.context->fileChangedElsewhere()) << "a commit of ours was taken for another program's";
    EXPECT_EQ(f.t.context->outsideCommitsSeen(), seen);
    ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Anne' WHERE name = 'Ann'"));
    EXPECT_TRUE(f.t.context->fileChangedElsewhere()) << "another program's commit went unseen";
    EXPECT_EQ(f.t.context->outsideCommitsSeen(), seen + 1);
}

// A table of another program's under the log's name, with columns of its
// own, beside an earlier version's triggers (which write into any table of
// that name): it is no log of ours, whoever has the file open, so nothing
// is read from it, and another program's commit is read whole rather than
// taken in place from it.
TEST(ChangeLog, ATableOfTheLogsNameWithOtherColumnsIsNoLogBesideAnEarlierVersionsTriggers)
{
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "alone with the file" : "beside the other version");
        LoggedFile f;
        f.t.close();
        OutsideProgram program(f.t.path);
        QByteArray sql = "BEGIN; ";
        for (const QString &trigger : program.texts("SELECT name FROM sqlite_schema WHERE type = 'trigger'"))
            sql += "DROP TRIGGER \"" + trigger.toUtf8() + "\"; ";
        sql += "DROP TABLE zchange; CREATE TABLE zchange(seq INTEGER PRIMARY KEY, tbl TEXT, pk INTEGER, note TEXT); "
               "INSERT INTO zchange(seq, tbl, pk, note) VALUES (1, '', 0, 'theirs'); "
            + earlierTriggers(*f.t.model, true) + "COMMIT";
        ASSERT_TRUE(program.run(sql));
        const QStringList schema = program.texts("SELECT sql FROM sqlite_schema WHERE name = 'zchange'");
        PersistentStore::Options options;
        options.replaceEarlierLogTriggers = replacing;
        StoreError error;
        f.t.store = PersistentStore::open(f.t.path, f.t.model, options, &error);
        ASSERT_TRUE(f.t.store) << error.message().toStdString();
        EXPECT_FALSE(f.t.store->keepsChangeLog()) << "another program's table was taken for the log";
        f.t.context = Context::create(f.t.store, Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(f.t.context);
        f.t.context->setHoldsFileState(true);
        EXPECT_EQ(f.names(), (QStringList{"Ann", "Bob"}));
        ASSERT_TRUE(OutsideProgram(f.t.path).run("UPDATE \"Client\" SET name = 'Bo' WHERE name = 'Bob'"));
        ASSERT_TRUE(f.t.context->fileChangedElsewhere());
        EXPECT_FALSE(f.t.context->followFile(nullptr, &error)) << "the commit was taken in place from another program's table";
        // Our save writes nothing into their table.
        f.t.context->existingObjectWithID(f.ann)->setValueForKey(QStringLiteral("Anne"), QStringLiteral("name"));
        f.t.context->save(&error);
        OutsideProgram after(f.t.path);
        EXPECT_EQ(after.texts("SELECT sql FROM sqlite_schema WHERE name = 'zchange'"), schema);
        EXPECT_EQ(after.texts("SELECT note FROM zchange WHERE note IS NOT NULL"), QStringList{QStringLiteral("theirs")});
    }
}
