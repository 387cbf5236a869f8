// A copy of a file (Save As, Save To, Duplicate) while another connection
// commits to it between the copy's steps: the copy is one state of the file,
// and a copy that fails SQLite's full integrity check never takes its name.

#include "platform/store/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace platform;

namespace {

// Another program's connection to the file.
class CopyWriter {
public:
    explicit CopyWriter(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            ADD_FAILURE() << "the other connection cannot open the file";
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~CopyWriter() { sqlite3_close(m_db); }
    CopyWriter(const CopyWriter &) = delete;
    CopyWriter &operator=(const CopyWriter &) = delete;

    void run(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }
    qint64 number(const QString &path, const char *sql)
    {
        sqlite3 *db = nullptr;
        qint64 value = -1;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return value;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The table's pages come first, its index's after more pages than one step
// of the copy takes: a copy stitched across a commit holds the table of one
// state and the index of another, as a window's copy beside another program
// once did.
void makeCopySource(const QString &path)
{
    CopyWriter w(path);
    w.run("PRAGMA journal_mode=WAL; PRAGMA page_size=4096;"
          "CREATE TABLE Client(z_pk INTEGER PRIMARY KEY, currency INTEGER, name TEXT);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 11)"
          "  INSERT INTO Client SELECT i, i % 3, 'Client ' || i FROM n;"
          "CREATE TABLE Filler(z_pk INTEGER PRIMARY KEY, bytes BLOB);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900)"
          "  INSERT INTO Filler SELECT i, zeroblob(3500) FROM n;"
          "CREATE INDEX zidx_Client_currency ON Client(currency);"
          "PRAGMA wal_checkpoint(TRUNCATE);");
}

constexpr const char *AddClients =
    "WITH RECURSIVE n(i) AS (SELECT 12 UNION ALL SELECT i + 1 FROM n WHERE i < 15)"
    "  INSERT INTO Client SELECT i, i % 3, 'Client ' || i FROM n;";

class ConnectionCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeCopySource(source);
    }
    void TearDown() override { Connection::setBetweenCopySteps({}); }

    // What is beside the copy's name: the copy, and no partial one.
    QStringList besideTarget() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QFileInfo(source).fileName());
        for (const char *suffix : {"-wal", "-shm"})
            names.removeAll(QFileInfo(source).fileName() + QLatin1String(suffix));
        return names;
    }

    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("doc.qvdb"));
    QString target = dir.filePath(QStringLiteral("copy.qvdb"));
};

} // namespace

// Whatever reads the file (a connection of its own, as Save As and Save To
// open; one already in a read transaction, as a window's context is), the
// copy holds the state it began with, and passes the full check, however
// many commits come between its steps.
TEST_F(ConnectionCopyTest, ACopyIsOneStateOfTheFileWhateverIsCommittedBetweenItsSteps)
{
    ASSERT_GT(QFileInfo(source).size() / 4096, Connection::CopyStepPages) << "the copy takes more than one step";
    const struct {
        const char *name;
        bool inReadTransaction;
    } cases[] = {
        {"a connection of its own", false},
        {"a connection in a read transaction", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CopyWriter writer(source);
        const qint64 before = writer.number(source, "SELECT count(*) FROM Client");
        StoreError error;
        std::unique_ptr<Connection> from = Connection::open(source, Connection::Mode::ReadOnly, &error);
        ASSERT_TRUE(from) << error.message().toStdString();
        if (c.inReadTransaction) {
            ASSERT_TRUE(from->begin(false));
            ASSERT_TRUE(from->exec("SELECT count(*) FROM Client"));
        }
        // A commit between each of the first steps (a copy that began anew
        // at each would never end).
        int steps = 0;
        int commits = 0;
        Connection::setBetweenCopySteps([&] {
            if (++steps > 3)
                return;
            ++commits;
            const QByteArray sql = QByteArray("INSERT INTO Client(currency, name) VALUES (1, 'Between steps ")
                + QByteArray::number(steps) + "'); PRAGMA wal_checkpoint(PASSIVE);";
            writer.run(sql.constData());
        });
        QFile::remove(target);
        ASSERT_TRUE(Connection::backupInto(*from, target, &error)) << error.message().toStdString();
        Connection::setBetweenCopySteps({});
        from.reset();
        EXPECT_EQ(commits, 3);
        EXPECT_EQ(writer.number(target, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
        EXPECT_EQ(writer.number(target, "SELECT count(*) FROM Client"), before) << "the state the copy began with";
        EXPECT_EQ(writer.number(source, "SELECT count(*) FROM Client"), before + commits);
        EXPECT_EQ(besideTarget(), QStringList{QStringLiteral("copy.qvdb")});
    }
}

// A connection that reads no one state (one that takes the file for
// unchangeable) copies the table as it was and its index as another commit
// left it: a quick check passes such a copy, the full one does not, and it
// never takes the name: what was there stays.
TEST_F(ConnectionCopyTest, ACopyThatFailsTheFullCheckNeverTakesTheName)
{
    CopyWriter writer(source);
    StoreError error;
    std::unique_ptr<Connection> from = Connection::open(source, Connection::Mode::ReadOnlyAtRest, &error);
    ASSERT_TRUE(from) << error.message().toStdString();
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the file that was there");
    }
    bool committed = false;
    Connection::setBetweenCopySteps([&] {
        if (!std::exchange(committed, true)) {
            writer.run(AddClients);
            writer.run("PRAGMA wal_checkpoint(TRUNCATE)");
        }
    });
    EXPECT_FALSE(Connection::backupInto(*from, target, &error));
    Connection::setBetweenCopySteps({});
    EXPECT_TRUE(committed);
    EXPECT_EQ(error.code(), StoreError::Corrupt) << error.message().toStdString();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().left(40).toStdString(), "the file that was there");
    EXPECT_EQ(besideTarget(), QStringList{QStringLiteral("copy.qvdb")}) << "no partial copy is left";
    EXPECT_EQ(writer.number(source, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

namespace {

// The bytes this process has read so far, as the kernel counts them.
qint64 copyTestBytesRead()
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

// The full check of a copy says how far it has come as it reads the copy's
// pages, also in the walk of every tree it starts with (one step of
// SQLite's, in which SQLite's own progress handler is not called): between
// two reports, hardly a page is read; and it ends at the end.
TEST_F(ConnectionCopyTest, TheCheckOfACopyTellsHowFarItHasComeAsItReadsThePages)
{
    {
        std::unique_ptr<Connection> from = Connection::open(source, Connection::Mode::ReadOnly, nullptr);
        ASSERT_TRUE(from);
        StoreError error;
        ASSERT_TRUE(Connection::backupInto(*from, target, &error, Connection::checkedLater()))
            << error.message().toStdString();
    }
    const qint64 size = QFileInfo(target).size();
    ASSERT_GT(size, 900 * 3500);
    ASSERT_GE(copyTestBytesRead(), 0);
    qint64 reports = 0;
    qint64 readBefore = copyTestBytesRead();
    qint64 mostReadBetween = 0;
    double last = 0;
    QString complaint;
    EXPECT_EQ(Connection::copyIntegrity(target, &complaint,
                                        [&](double done) {
                                            ++reports;
                                            const qint64 read = copyTestBytesRead();
                                            mostReadBetween = std::max(mostReadBetween, read - readBefore);
                                            readBefore = read;
                                            EXPECT_GE(done, last);
                                            last = done;
                                        }),
              Connection::CheckAnswer::Intact)
        << complaint.toStdString();
    EXPECT_GT(reports, 100);
    EXPECT_LT(mostReadBetween, size / 20) << "of " << size;
    EXPECT_EQ(last, 1.0);
}
