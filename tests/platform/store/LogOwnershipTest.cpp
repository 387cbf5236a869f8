#include "OutsideProgram.h"
#include "TestModel.h"

#include "platform/store/Connection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/LogOwnership.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namespace storetest;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store with `clients` clients named `name`, saved and closed.
void makeNamedStore(const QString &path, const std::shared_ptr<const Model> &model, const QString &name, int clients)
{
    StoreError error;
    auto store = PersistentStore::open(path, model, &error);
    ASSERT_TRUE(store) << error.message().toStdString();
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    for (int i = 0; i < clients; ++i)
        context->insertNewObjectForEntityForName(QStringLiteral("Client"))->setValueForKey(name, QStringLiteral("name"));
    ASSERT_TRUE(context->save(&error)) << error.message().toStdString();
}

// Runs `work` in a child process, waits until it says it is done, and
// kills it with SIGKILL: whatever it left beside the file stays there.
void runAndKill(const std::function<bool()> &work)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const char done = work() ? 1 : 0;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(4);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool told = ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(told && done == 1) << "the killed program did not get as far as its work";
}

// A run of ours saving `clients` clients named "Ours" into the file at
// `path` (which already exists), killed before it closes: its save is in
// the log beside the name only.
void killOursAfterSaving(const QString &path, const std::shared_ptr<const Model> &model, int clients)
{
    runAndKill([&] {
        auto store = PersistentStore::open(path, model, nullptr);
        auto context = store ? Context::create(store, Context::ConcurrencyType::Confinement) : nullptr;
        if (!context)
            return false;
        for (int i = 0; i < clients; ++i)
            context->insertNewObjectForEntityForName(QStringLiteral("Client"))
                ->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
        const bool saved = context->save();
        // Held until the kill: nothing of ours closes the file.
        new std::shared_ptr<PersistentStore>(store);
        context.release();
        return saved && QFileInfo(path + QStringLiteral("-wal")).size() > 32;
    });
}

// Another program (SQLite alone, as the sqlite3 shell writes) committing a
// client named "Theirs" to the file at `path`, killed before it closes.
void killTheirsAfterCommitting(const QString &path)
{
    runAndKill([&] {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
            return false;
        // Never closed: the kill ends it.
        return sqlite3_exec(db,
                            "PRAGMA wal_autocheckpoint=0; INSERT INTO Client(z_ent, z_opt, name) VALUES "
                            "((SELECT id FROM zentity WHERE name = 'Client'), 1, 'Theirs');",
                            nullptr, nullptr, nullptr)
            == SQLITE_OK
            && QFileInfo(path + QStringLiteral("-wal")).size() > 32;
    });
}

void renameOver(const QString &from, const QString &to)
{
    ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

// The logs set aside beside `path`.
QStringList setAside(const QString &path)
{
    const QFileInfo file(path);
    return QDir(file.absolutePath())
        .entryList({file.fileName() + QStringLiteral("-wal.set-aside-*")}, QDir::Files, QDir::Name);
}

struct Counts {
    qint64 ours = 0;
    qint64 theirs = 0;
    qint64 earlier = 0;
    qint64 other = 0;
    bool operator==(const Counts &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Counts &c)
{
    return out << "ours " << c.ours << ", theirs " << c.theirs << ", earlier " << c.earlier << ", other " << c.other;
}

// The file read alone (a copy of it, with no log beside it), checked whole.
Counts readAlone(const QString &path, const QString &copy)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        ADD_FAILURE() << "the file could not be copied";
    OutsideProgram reader(copy);
    EXPECT_EQ(reader.texts("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")}) << "the file is damaged";
    const auto count = [&reader](const char *name) {
        return reader.number(QByteArray("SELECT count(*) FROM Client WHERE name = '") + name + "'");
    };
    return Counts{count("Ours"), count("Theirs"), count("Earlier"), count("Other")};
}

} // namespace

// A log that a killed run of ours left beside the name is read as the
// file's own only beside the file it was written for. Beside another file
// that took the name since (another program's file renamed over it, an
// older copy of the same document put back), it is set aside, kept byte
// for byte under a name of its own, and the file there opens as it is,
// whole. A log another program left beside its own file is read as usual.
TEST(LogOwnership, ALogLeftBesideTheNameIsReadOnlyForTheFileItWasWrittenFor)
{
    struct Case {
        const char *name;
        // Arranges the files after the kill; `dir` holds the document `path`.
        std::function<void(const QString &path, const QString &dir, const std::shared_ptr<const Model> &)> arrange;
        bool setAside;
        Counts read;
    };
    auto model = makeTestModel();
    // Enough clients for a log of several pages, which a wrong fold spreads
    // over the other file's tree.
    constexpr int Ours = 40;
    const Case cases[] = {
        {"the killed run's own file", [](const QString &, const QString &, const auto &) {}, false, {Ours, 0, 3, 0}},
        {"another program's file renamed over the name",
         [](const QString &path, const QString &dir, const auto &m) {
             const QString other = dir + QStringLiteral("/other.qvdb");
             makeNamedStore(other, m, QStringLiteral("Other"), 5);
             renameOver(other, path);
         },
         true, {0, 0, 0, 5}},
        {"an older copy of the same document put back",
         [](const QString &path, const QString &dir, const auto &) {
             renameOver(dir + QStringLiteral("/older.qvdb"), path);
         },
         true, {0, 0, 3, 0}},
        {"the file deleted, another program's file copied to the name",
         [](const QString &path, const QString &dir, const auto &m) {
             const QString other = dir + QStringLiteral("/other.qvdb");
             makeNamedStore(other, m, QStringLiteral("Other"), 5);
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::copy(other, path));
         },
         true, {0, 0, 0, 5}},
        {"another program's log beside the file it wrote, after ours was folded in",
         [](const QString &path, const QString &, const auto &m) {
             // The document opened and closed by us again: our log is in.
             StoreError error;
             ASSERT_TRUE(PersistentStore::open(path, m, &error)) << error.message().toStdString();
             killTheirsAfterCommitting(path);
         },
         false, {Ours, 1, 3, 0}},
        {"another program's log made anew beside a file renamed over the name",
         [](const QString &path, const QString &dir, const auto &m) {
             const QString other = dir + QStringLiteral("/other.qvdb");
             makeNamedStore(other, m, QStringLiteral("Other"), 5);
             // Ours taken away by hand (lost), another program's made since.
             ASSERT_TRUE(QFile::remove(path + QStringLiteral("-wal")));
             QFile::remove(path + QStringLiteral("-shm"));
             renameOver(other, path);
             killTheirsAfterCommitting(path);
         },
         false, {0, 1, 0, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.qvdb"));
        makeNamedStore(path, model, QStringLiteral("Earlier"), 3);
        ASSERT_TRUE(QFile::copy(path, dir.filePath(QStringLiteral("older.qvdb"))));
        killOursAfterSaving(path, model, Ours);
        ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 32) << "the killed run left no log";
        c.arrange(path, dir.path(), model);
        const QByteArray leftLog = bytesOf(path + QStringLiteral("-wal"));

        StoreError error;
        auto store = PersistentStore::open(path, model, &error);
        ASSERT_TRUE(store) << "the file at the name was refused: " << error.message().toStdString();
        const QString told = LogOwnership::takeSetAside(path);
        const QStringList aside = setAside(path);
        if (c.setAside) {
            EXPECT_EQ(aside.size(), 1) << "the log written for another file was not set aside";
            EXPECT_EQ(QFileInfo(told).fileName(), aside.value(0)) << "nobody is told where the log went";
            EXPECT_TRUE(!aside.isEmpty() && bytesOf(dir.filePath(aside.constFirst())) == leftLog)
                << "the log set aside is not kept whole";
        } else {
            EXPECT_TRUE(aside.isEmpty()) << "a log of the file's own was set aside: " << qPrintable(aside.join(u' '));
            EXPECT_TRUE(told.isEmpty());
        }
        store.reset();
        EXPECT_EQ(readAlone(path, dir.filePath(QStringLiteral("alone.qvdb"))), c.read)
            << "the file does not hold what it should";
    }
}

// Every other reading of a file through SQLite (a repair's, the look at a
// file's metadata) sets the log aside as the store's opening does; where
// another program uses that log now (it took it for its file's already),
// nothing is touched and the opening is refused in plain words.
TEST(LogOwnership, EveryReadingSetsTheLogAsideOrLeavesItToTheProgramUsingIt)
{
    auto model = makeTestModel();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.qvdb"));
    makeNamedStore(path, model, QStringLiteral("Earlier"), 3);
    killOursAfterSaving(path, model, 10);
    const QString other = dir.filePath(QStringLiteral("other.qvdb"));
    makeNamedStore(other, model, QStringLiteral("Other"), 5);
    renameOver(other, path);
    const QByteArray leftLog = bytesOf(path + QStringLiteral("-wal"));
    {
        // The other program, in a process of its own, reads the file now,
        // through the log beside it (taking it for the file's own).
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(ready[0]);
            sqlite3 *own = nullptr;
            const bool held = sqlite3_open(QFile::encodeName(path).constData(), &own) == SQLITE_OK
                && sqlite3_exec(own, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char done = held ? 1 : 0;
            if (::write(ready[1], &done, 1) != 1)
                ::_exit(4);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        const bool told = ::read(ready[0], &done, 1) == 1 && done == 1;
        ::close(ready[0]);
        const auto endHolder = qScopeGuard([holder] {
            ::kill(holder, SIGKILL);
            int status = 0;
            ::waitpid(holder, &status, 0);
        });
        ASSERT_TRUE(told) << "the other program could not read the file";
        StoreError error;
        EXPECT_FALSE(PersistentStore::metadataForFile(path, &error)) << "the file was read with another file's log";
        EXPECT_EQ(error.code(), StoreError::CannotOpen);
        EXPECT_TRUE(error.message().contains(QStringLiteral("another program"))) << error.message().toStdString();
        EXPECT_TRUE(setAside(path).isEmpty()) << "the log was moved away under the program using it";
        EXPECT_TRUE(bytesOf(path + QStringLiteral("-wal")) == leftLog);
    }
    // Once nobody uses it, the look at the file's metadata sets it aside.
    StoreError error;
    EXPECT_TRUE(PersistentStore::metadataForFile(path, &error)) << error.message().toStdString();
    ASSERT_EQ(setAside(path).size(), 1) << "the reading took the log written for another file";
    EXPECT_FALSE(LogOwnership::takeSetAside(path).isEmpty()) << "nobody is told where the log went";
    EXPECT_EQ(readAlone(path, dir.filePath(QStringLiteral("alone.qvdb"))), (Counts{0, 0, 0, 5}));
}
