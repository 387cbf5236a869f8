#include "OutsideProgram.h"
#include "SqliteShell.h"
#include "TestModel.h"

#include "platform/store/FetchRequest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace storetest;

namespace {

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Scribbles over the last page of a file of at least `pages` pages, where the
// newest rows live.
void scribbleOverLastPage(const QString &path, qint64 pages)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 count = f.size() / 4096;
    ASSERT_GE(count, pages);
    f.seek((count - 1) * 4096);
    f.write(QByteArray(4096, char(0x5A)));
}

// A saved store with some rows, closed again.
void makeStore(const QString &path, std::shared_ptr<const Model> model, int clients = 20)
{
    StoreError error;
    auto store = PersistentStore::open(path, model, &error);
    ASSERT_TRUE(store) << error.message().toStdString();
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    for (int i = 0; i < clients; ++i) {
        ManagedObject *c = context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        c->setValueForKey(QStringLiteral("Client %1 with a name long enough to fill pages").arg(i), QStringLiteral("name"));
        ManagedObject *inv = context->insertNewObjectForEntityForName(QStringLiteral("Invoice"));
        inv->setRelatedObject(c, QStringLiteral("client"));
    }
    ASSERT_TRUE(context->save(&error)) << error.message().toStdString();
}

// Every page checked, on a thread of its own while the store opens.
PersistentStore::Options checkedMeanwhile()
{
    PersistentStore::Options options;
    options.verifyIntegrity = true;
    options.checkIntegrityMeanwhile = true;
    return options;
}

// Whether the opening's check of `store`, let go, answers within a time
// limit. One that does not fails the test, and its store, whose end waits
// for the check, is left to the end of the program instead of hanging it.
bool checkAnswersInTime(std::shared_ptr<PersistentStore> &store)
{
    store->releaseIntegrityCheck();
    QElapsedTimer waited;
    waited.start();
    while (!store->integrityKnown() && waited.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (store->integrityKnown())
        return true;
    ADD_FAILURE() << "the opening's check gave no answer in 30 s";
    new std::shared_ptr<PersistentStore>(std::move(store));
    return false;
}

struct BadCase {
    const char *name;
    StoreError::Code code;
};

} // namespace

TEST(StoreFile, BadFilesAreRefusedAndNeverTouched)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    const QString good = dir.filePath(QStringLiteral("good.qvdb"));
    makeStore(good, model, 300);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    goodFile.close();
    ASSERT_GT(goodBytes.size(), 16 * 4096);

    // Each case: a file and the error it must give.
    QMap<QString, StoreError::Code> expected;
    auto add = [&](const QString &name, const QByteArray &bytes, StoreError::Code code) {
        writeFile(dir.filePath(name), bytes);
        expected.insert(name, code);
    };
    add(QStringLiteral("text.qvdb"), QByteArray("just some text, not a database at all\n").repeated(20), StoreError::NotAStore);
    add(QStringLiteral("empty.qvdb"), QByteArray(), StoreError::NotAStore);
    add(QStringLiteral("truncated.qvdb"), goodBytes.left(goodBytes.size() / 2), StoreError::Corrupt);
    QByteArray badHeader = goodBytes;
    badHeader[16] = 3; // page size no power of two
    add(QStringLiteral("header.qvdb"), badHeader, StoreError::Corrupt);
    QByteArray schemaPage = goodBytes;
    for (int i = 100; i < 4096; ++i)
        schemaPage[i] = char(0xA5);
    add(QStringLiteral("schema.qvdb"), schemaPage, StoreError::Corrupt);
    {
        // Another application's SQLite file.
        const QString other = dir.filePath(QStringLiteral("other.qvdb"));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) VALUES ('x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        expected.insert(QStringLiteral("other.qvdb"), StoreError::ForeignStore);
    }
    makeStore(dir.filePath(QStringLiteral("newer.qvdb")), makeTestModel(QStringLiteral("9.0")), 1);
    expected.insert(QStringLiteral("newer.qvdb"), StoreError::NewerVersion);
    makeStore(dir.filePath(QStringLiteral("older.qvdb")), makeTestModel(QStringLiteral("1.0"), false), 1);
    expected.insert(QStringLiteral("older.qvdb"), StoreError::UnknownVersion);
    // The same in rollback-journal mode, which an opening would switch.
    for (const char *name : {"newer", "older"}) {
        const QString from = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".qvdb"));
        const QString to = dir.filePath(QString::fromLatin1(name) + QStringLiteral("-rollback.qvdb"));
        ASSERT_TRUE(QFile::copy(from, to));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(to).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        expected.insert(QFileInfo(to).fileName(), expected.value(QFileInfo(from).fileName()));
    }

    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QString path = dir.filePath(it.key());
        const QByteArray before = digest(path);
        StoreError error;
        PersistentStore::Options options;
        options.createIfMissing = false;
        auto store = PersistentStore::open(path, model, options, &error);
        EXPECT_FALSE(store) << qPrintable(it.key());
        EXPECT_EQ(error.code(), it.value()) << qPrintable(it.key()) << ": " << qPrintable(error.message());
        EXPECT_FALSE(error.message().isEmpty());
        store.reset();
        EXPECT_EQ(digest(path), before) << qPrintable(it.key());
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << qPrintable(it.key());
    }
}

TEST(StoreFile, DamageInsideTheDataIsRefusedWhenCheckedAndBlocksSavingOtherwise)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    const QString path = dir.filePath(QStringLiteral("d.qvdb"));
    makeStore(path, model, 400);
    scribbleOverLastPage(path, 7);
    if (HasFatalFailure())
        return;
    const QByteArray before = digest(path);

    StoreError error;
    PersistentStore::Options checked;
    checked.verifyIntegrity = true;
    EXPECT_FALSE(PersistentStore::open(path, model, checked, &error));
    EXPECT_EQ(error.code(), StoreError::Corrupt);
    EXPECT_EQ(digest(path), before);

    // Without the check the damage shows at the first read, and the store
    // then refuses to save rather than write into a broken file.
    {
        PersistentStore::Options unchecked;
        unchecked.verifyIntegrity = false;
        auto store = PersistentStore::open(path, model, unchecked, &error);
        ASSERT_TRUE(store);
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        StoreError fetchError;
        FetchRequest all(QStringLiteral("Invoice"));
        context->executeFetchRequest(all, &fetchError);
        context->executeFetchRequest(FetchRequest(QStringLiteral("Client")), &fetchError);
        EXPECT_TRUE(store->isDamaged());
        context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        StoreError saveError;
        EXPECT_FALSE(context->save(&saveError));
        EXPECT_EQ(saveError.code(), StoreError::Corrupt);
    }
    // Checked meanwhile, the file opens at once; the check's answer refuses
    // it, and a save waits for that answer, writing nothing.
    {
        const PersistentStore::Options meanwhile = checkedMeanwhile();
        auto store = PersistentStore::open(path, model, meanwhile, &error);
        ASSERT_TRUE(store);
        if (!checkAnswersInTime(store))
            return;
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        StoreError saveError;
        EXPECT_FALSE(context->save(&saveError));
        EXPECT_EQ(saveError.code(), StoreError::Corrupt);
        StoreError checkError;
        EXPECT_FALSE(store->checkedIntact(&checkError));
        EXPECT_EQ(checkError.code(), StoreError::Corrupt);
        EXPECT_TRUE(store->isDamaged());
    }
    // Whoever asks to be told of the answer is told once, on its own thread,
    // whether the check ends before or after the asking; one who forgets
    // the asking is not told.
    for (bool forget : {false, true}) {
        SCOPED_TRACE(forget);
        const PersistentStore::Options meanwhile = checkedMeanwhile();
        auto store = PersistentStore::open(path, model, meanwhile, &error);
        ASSERT_TRUE(store);
        QObject receiver;
        int told = 0;
        bool intact = true;
        store->whenIntegrityKnown(&receiver, [&] {
            ++told;
            EXPECT_EQ(QThread::currentThread(), receiver.thread());
            EXPECT_TRUE(store->integrityKnown());
            intact = store->checkedIntact();
        });
        if (forget)
            store->forgetIntegrityNotice();
        if (!checkAnswersInTime(store))
            return;
        store->checkedIntact(); // the check ends
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(told, forget ? 0 : 1);
        EXPECT_EQ(intact, forget);
    }
}

TEST(StoreFile, AnIntactFileCheckedMeanwhileSavesAndKeepsTheDocumentsValues)
{
    TestStore t;
    t.insert(QStringLiteral("Client"));
    t.context->setDocumentValueForSaves(QStringLiteral("mark"), [] { return std::optional<QString>(QStringLiteral("1")); });
    ASSERT_TRUE(t.context->save());
    const QString path = t.path;
    t.close();

    const PersistentStore::Options meanwhile = checkedMeanwhile();
    StoreError error;
    auto store = PersistentStore::open(path, makeTestModel(), meanwhile, &error);
    ASSERT_TRUE(store) << error.message().toStdString();
    EXPECT_EQ(store->documentValue(QStringLiteral("mark")), QStringLiteral("1"));
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    // A value alone is written, and none removes it, in the save's transaction.
    std::optional<QString> value;
    context->setDocumentValueForSaves(QStringLiteral("mark"), [&value] { return value; });
    EXPECT_TRUE(context->save(&error)) << error.message().toStdString();
    EXPECT_EQ(store->documentValue(QStringLiteral("mark")), std::nullopt);
    EXPECT_TRUE(store->checkedIntact());
    EXPECT_FALSE(PersistentStore::metadataForFile(path).value_or(QVariantMap()).contains(QStringLiteral("document.mark")));
    value = QStringLiteral("2");
    EXPECT_TRUE(context->save(&error));
    EXPECT_EQ(PersistentStore::metadataForFile(path).value_or(QVariantMap()).value(QStringLiteral("document.mark")),
              QStringLiteral("2"));
}

TEST(StoreFile, ACheckMeanwhileBeginsOnceTheFileIsInWriteAheadMode)
{
    TestStore t;
    const QString path = t.path;
    t.close();
    // Begun before the switch to WAL, the check's long read kept the switch
    // (and with it the opening) waiting till the whole file was read.
    std::atomic<int> formatSeen{-1};
    PersistentStore::setIntegrityCheckGateForTesting([&formatSeen, path] {
        QFile file(path);
        const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(20) : QByteArray();
        if (header.size() == 20)
            formatSeen = int(uchar(header.at(18)));
    });
    const PersistentStore::Options meanwhile = checkedMeanwhile();
    StoreError error;
    auto store = PersistentStore::open(path, makeTestModel(), meanwhile, &error);
    // The check took the gate as it started; no later test may meet it.
    PersistentStore::setIntegrityCheckGateForTesting(nullptr);
    ASSERT_TRUE(store) << error.message().toStdString();
    EXPECT_TRUE(store->checkedIntact());
    EXPECT_EQ(formatSeen.load(), 2); // the header's mark of WAL mode
}

// The check on its own connection may be refused for a moment (the file
// between names, another connection setting up the log): that says nothing
// of the file's pages, and the check is tried again rather than taken for a
// finding of damage, which would offer to repair an intact file.
TEST(StoreFile, ACheckThatCannotReadTheFileYetIsTriedAgainNotTakenForDamage)
{
    TestStore t;
    const QString path = t.path;
    t.close();
    const QString away = path + QStringLiteral(".away");
    std::thread back;
    // Whatever fails below, the file comes back before the test ends.
    const auto joined = qScopeGuard([&back] {
        if (back.joinable())
            back.join();
    });
    PersistentStore::setIntegrityCheckGateForTesting([&back, path, away] {
        // Gone from its name as the check's connection opens, back shortly.
        ASSERT_TRUE(QFile::rename(path, away));
        back = std::thread([path, away] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QFile::rename(away, path);
        });
    });
    StoreError error;
    auto store = PersistentStore::open(path, makeTestModel(), checkedMeanwhile(), &error);
    PersistentStore::setIntegrityCheckGateForTesting(nullptr);
    ASSERT_TRUE(store) << error.message().toStdString();
    EXPECT_TRUE(store->checkedIntact(&error)) << error.message().toStdString();
    EXPECT_FALSE(store->isDamaged());
    store.reset();
    if (back.joinable())
        back.join();
    EXPECT_TRUE(QFileInfo::exists(path));
}

// A check kept from reading the file for longer than it tries (another
// program holding it, the file away from its name) found nothing: the file
// is busy, never called damaged for that, and the check runs again for
// whoever asks next, which finds it intact once it reads.
TEST(StoreFile, ACheckKeptFromTheFileForLongIsBusyNotDamage)
{
    TestStore t;
    const QString path = t.path;
    t.close();
    const QString away = path + QStringLiteral(".away");
    std::atomic<bool> gone{false};
    const auto back = qScopeGuard([&] {
        if (gone)
            QFile::rename(away, path);
    });
    PersistentStore::setIntegrityCheckGateForTesting([&] { gone = QFile::rename(path, away); });
    StoreError error;
    auto store = PersistentStore::open(path, makeTestModel(), checkedMeanwhile(), &error);
    PersistentStore::setIntegrityCheckGateForTesting(nullptr);
    ASSERT_TRUE(store) << error.message().toStdString();
    if (!checkAnswersInTime(store))
        return;
    ASSERT_TRUE(gone.load());
    EXPECT_FALSE(store->checkedIntact(&error));
    EXPECT_EQ(error.code(), StoreError::CannotOpen) << error.message().toStdString();
    EXPECT_FALSE(error.message().contains(QStringLiteral("damaged"))) << error.message().toStdString();
    EXPECT_FALSE(store->isDamaged());
    ASSERT_TRUE(QFile::rename(away, path));
    gone = false;
    error = StoreError();
    EXPECT_TRUE(store->checkedIntact(&error)) << error.message().toStdString();
    EXPECT_FALSE(store->isDamaged());
}

// A check held back starts once released, or as soon as something needs its
// answer: a save, or the store going away, never waits for a release that
// may not come.
TEST(StoreFile, AHeldCheckStartsOnReleaseOrWhenItsAnswerIsNeeded)
{
    TestStore t;
    const QString path = t.path;
    t.close();
    PersistentStore::Options held = checkedMeanwhile();
    held.holdIntegrityCheck = true;
    for (const char *how : {"released", "answer needed", "store closed"}) {
        SCOPED_TRACE(how);
        auto started = std::make_shared<std::atomic<bool>>(false);
        PersistentStore::setIntegrityCheckGateForTesting([started] { *started = true; });
        StoreError error;
        auto store = PersistentStore::open(path, makeTestModel(), held, &error);
        PersistentStore::setIntegrityCheckGateForTesting(nullptr);
        ASSERT_TRUE(store) << error.message().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(started->load());
        EXPECT_FALSE(store->integrityKnown());
        if (QByteArray(how) == "released") {
            store->releaseIntegrityCheck();
            for (int i = 0; i < 500 && !store->integrityKnown(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(store->integrityKnown());
            EXPECT_TRUE(started->load());
        } else if (QByteArray(how) == "answer needed") {
            EXPECT_TRUE(store->checkedIntact());
            EXPECT_TRUE(started->load());
        } else {
            store.reset();
            EXPECT_TRUE(started->load());
        }
    }
}

TEST(StoreFile, WriteAheadLogWhileOpenSingleFileAtRest)
{
    TestStore t;
    // A new file is made in write-ahead mode, with nothing of its making left
    // beside it.
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("test.qvdb"), QStringLiteral("test.qvdb-shm"), QStringLiteral("test.qvdb-wal")}));
    {
        QFile file(t.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(20);
        ASSERT_EQ(header.size(), 20);
        EXPECT_EQ(int(header[18]), 2) << "the write version says write-ahead log";
        EXPECT_EQ(int(header[19]), 2) << "the read version says write-ahead log";
    }
    t.insert(QStringLiteral("Client"));
    ASSERT_TRUE(t.context->save());
    EXPECT_TRUE(QFileInfo::exists(t.path + QStringLiteral("-wal")));
    t.close();
    EXPECT_FALSE(QFileInfo::exists(t.path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(t.path + QStringLiteral("-shm")));
    auto meta = PersistentStore::metadataForFile(t.path);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->value(QStringLiteral("modelVersion")).toString(), QStringLiteral("2.0"));
    // A session that changes nothing leaves the file exactly as it was, and
    // nothing beside it.
    const QByteArray before = digest(t.path);
    t.open();
    ASSERT_TRUE(t.context);
    EXPECT_EQ(t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(), 1);
    t.close();
    EXPECT_EQ(digest(t.path), before);
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.qvdb")});
}

TEST(StoreFile, ReadOnlyStoresReadButNeverWrite)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    // A name with what a URI would read otherwise.
    const QString path = dir.filePath(QStringLiteral("ro #1?%20 \u00e9.qvdb"));
    makeStore(path, model, 3);
    const QByteArray before = digest(path);
    PersistentStore::Options options;
    options.readOnly = true;
    StoreError error;
    auto store = PersistentStore::open(path, model, options, &error);
    ASSERT_TRUE(store) << qPrintable(error.message());
    EXPECT_TRUE(store->isReadOnly());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    ObjectList clients = context->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
    ASSERT_EQ(clients.size(), 3);
    clients[0]->setValueForKey(QStringLiteral("changed"), QStringLiteral("name"));
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error.code(), StoreError::ReadOnly);
    context.reset();
    store.reset();
    EXPECT_EQ(digest(path), before);
    // Nothing is left beside the file: a read-only reader could not remove it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    {
        // A file being written elsewhere is read with its log: what was
        // saved there and not yet moved into the file is seen.
        auto writer = PersistentStore::open(path, model, &error);
        ASSERT_TRUE(writer) << qPrintable(error.message());
        auto writing = Context::create(writer, Context::ConcurrencyType::Confinement);
        writing->insertNewObjectForEntityForName(QStringLiteral("Client"))
            ->setValueForKey(QStringLiteral("logged"), QStringLiteral("name"));
        ASSERT_TRUE(writing->save(&error)) << qPrintable(error.message());
        auto reader = PersistentStore::open(path, model, options, &error);
        ASSERT_TRUE(reader) << qPrintable(error.message());
        auto reading = Context::create(reader, Context::ConcurrencyType::Confinement);
        EXPECT_EQ(reading->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(), 4);
    }
    // A read-only file of an older version cannot be upgraded, and says so.
    makeStore(dir.filePath(QStringLiteral("old.qvdb")), makeTestModel(QStringLiteral("1.0"), false), 1);
    options.olderModels = {makeTestModel(QStringLiteral("1.0"), false)};
    EXPECT_FALSE(PersistentStore::open(dir.filePath(QStringLiteral("old.qvdb")), model, options, &error));
    EXPECT_EQ(error.code(), StoreError::ReadOnly);
}

TEST(StoreFile, OlderVersionsUpgradeInOneTransactionOrNotAtAll)
{
    QTemporaryDir dir;
    auto v1 = makeTestModel(QStringLiteral("1.0"), false);
    auto v2 = makeTestModel(QStringLiteral("2.0"), true);
    const QString path = dir.filePath(QStringLiteral("old.qvdb"));
    makeStore(path, v1, 5);
    const QByteArray before = digest(path);

    // A step that cannot be made (its table name is taken by an index)
    // leaves the file exactly as it was.
    auto broken = makeTestModel(QStringLiteral("1.5"), true);
    {
        auto clash = std::make_shared<Model>(QStringLiteral("1.5"));
        clash->addEntity(QStringLiteral("zidx_Invoice_client"));
        clash->finalize();
        PersistentStore::Options options;
        options.olderModels = {v1};
        StoreError error;
        EXPECT_FALSE(PersistentStore::open(path, clash, options, &error));
        EXPECT_EQ(error.code(), StoreError::MigrationFailed) << qPrintable(error.message());
        EXPECT_EQ(digest(path), before);
    }
    PersistentStore::Options options;
    options.olderModels = {v1, broken};
    StoreError error;
    // 1.0 -> 1.5 -> 2.0
    auto store = PersistentStore::open(path, v2, options, &error);
    ASSERT_TRUE(store) << qPrintable(error.message());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    ObjectList invoices = context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice")));
    ASSERT_EQ(invoices.size(), 5);
    EXPECT_EQ(invoices[0]->valueForKey(QStringLiteral("status")).toLongLong(), 1);
    EXPECT_NE(invoices[0]->relatedObject(QStringLiteral("client")), nullptr);
    invoices[0]->setValueForKey(QStringLiteral("new column"), QStringLiteral("notes"));
    EXPECT_TRUE(context->save());
    context.reset();
    store.reset();
    EXPECT_EQ(PersistentStore::metadataForFile(path)->value(QStringLiteral("modelVersion")).toString(),
              QStringLiteral("2.0"));
}

TEST(StoreFile, AKilledSaveLeavesTheLastSavedState)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    const QString path = dir.filePath(QStringLiteral("kill.qvdb"));
    makeStore(path, model, 50);
    for (int attempt = 0; attempt < 4; ++attempt) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves round after round, each writing every client, and tells
            // the parent which round is safely in.
            close(pipeFds[0]);
            auto store = PersistentStore::open(path, model, nullptr);
            auto context = store ? Context::create(store, Context::ConcurrencyType::Confinement) : nullptr;
            if (!context)
                _exit(2);
            ObjectList clients = context->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
            for (int round = 1;; ++round) {
                for (ManagedObject *c : clients)
                    c->setValueForKey(QStringLiteral("round %1").arg(round + attempt * 100000), QStringLiteral("name"));
                for (int i = 0; i < 20; ++i)
                    context->insertNewObjectForEntityForName(QStringLiteral("Payment"));
                if (!context->save())
                    _exit(3);
                const int done = round;
                if (write(pipeFds[1], &done, sizeof done) != sizeof done)
                    _exit(4);
            }
        }
        close(pipeFds[1]);
        int last = 0;
        int value = 0;
        // Let a few rounds complete, then kill in the middle of the next.
        while (last < 3 + attempt * 2 && read(pipeFds[0], &value, sizeof value) == sizeof value)
            last = value;
        usleep(useconds_t(300 + attempt * 700));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(pipeFds[0], &value, sizeof value) == sizeof value)
            last = value;
        close(pipeFds[0]);
        ASSERT_GE(last, 3);

        StoreError error;
        auto store = PersistentStore::open(path, model, &error);
        ASSERT_TRUE(store) << qPrintable(error.message());
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        QSet<QString> names;
        for (ManagedObject *c : context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
            names.insert(c->valueForKey(QStringLiteral("name")).toString());
        ASSERT_EQ(names.size(), 1) << "a save was applied in part";
        const int round = names.values().first().mid(6).toInt() - attempt * 100000;
        EXPECT_TRUE(round == last || round == last + 1) << round << " " << last;
        // Payments of exactly the saved rounds.
        EXPECT_EQ(context->executeFetchRequest(FetchRequest(QStringLiteral("Payment"))).size() % 20, 0);
    }
}

namespace {

// Changes a closed store with plain SQL, as another program could.
void editWithSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Each case: a good store changed by the SQL, which must then be refused
// with `code` and a message saying `says`, without a byte of it changing:
// as our saves leave it (in write-ahead mode), and as another program's
// rebuild or journal setting leaves it (a rollback journal), which the
// opening would switch to write-ahead mode were it not refused first.
void expectRefused(const std::vector<std::pair<const char *, const char *>> &cases, StoreError::Code code,
                   const QString &says)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    for (const bool rollbackJournal : {false, true}) {
        for (const auto &[name, sql] : cases) {
            SCOPED_TRACE(rollbackJournal ? "in rollback-journal mode" : "in write-ahead mode");
            const QString path = dir.filePath(QString::fromLatin1(name) + (rollbackJournal ? QStringLiteral("-rollback")
                                                                                              : QString())
                                              + QStringLiteral(".qvdb"));
            makeStore(path, model, 3);
            editWithSql(path, sql);
            if (rollbackJournal)
                editWithSql(path, "PRAGMA journal_mode=DELETE");
            const QByteArray before = digest(path);
            StoreError error;
            auto store = PersistentStore::open(path, model, &error);
            EXPECT_FALSE(store) << name;
            EXPECT_EQ(error.code(), code) << name << ": " << qPrintable(error.message());
            EXPECT_TRUE(error.message().contains(says)) << name << ": " << qPrintable(error.message());
            // Named as the user knows the document, never by the folders it is in.
            EXPECT_FALSE(error.message().contains(dir.path())) << name << ": " << qPrintable(error.message());
            store.reset();
            EXPECT_TRUE(digest(path) == before) << name << ": the file was changed";
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << name;
        }
    }
}

void expectRefusedAsDamaged(const std::vector<std::pair<const char *, const char *>> &cases)
{
    expectRefused(cases, StoreError::Corrupt, QStringLiteral("is damaged"));
}

} // namespace

TEST(StoreFile, KeysAtTheEndOfTheirRangeAreDamage)
{
    expectRefusedAsDamaged({
        {"largest-key", "UPDATE \"Client\" SET z_pk = 9223372036854775807 WHERE z_pk = (SELECT max(z_pk) FROM \"Client\")"},
        {"largest-counter", "UPDATE zmeta SET value = 9223372036854775807 WHERE key = 'nextKey.Invoice'"},
        {"counter-near-the-end", "UPDATE zmeta SET value = 9223372036854775806 WHERE key = 'nextKey.Client'"},
        {"counter-as-text", "UPDATE zmeta SET value = 'many' WHERE key = 'nextKey.Client'"},
        {"counter-past-the-range", "UPDATE zmeta SET value = '99999999999999999999' WHERE key = 'nextKey.Client'"},
    });
}

TEST(StoreFile, LargeKeysWithinTheRangeOpenAndNewKeysFollowThem)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    const QString path = dir.filePath(QStringLiteral("large.qvdb"));
    makeStore(path, model, 3);
    editWithSql(path, "UPDATE \"Client\" SET z_pk = 500000000000000000 WHERE z_pk = (SELECT max(z_pk) FROM \"Client\");"
                      "UPDATE zmeta SET value = 7 WHERE key = 'nextKey.Client'");
    StoreError error;
    auto store = PersistentStore::open(path, model, &error);
    ASSERT_TRUE(store) << qPrintable(error.message());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    ManagedObject *client = context->insertNewObjectForEntityForName(QStringLiteral("Client"));
    ASSERT_TRUE(context->save(&error)) << qPrintable(error.message());
    EXPECT_EQ(client->objectID().URIText().section(QLatin1Char('/'), -1), QStringLiteral("p500000000000000001"));
}

// The open check takes keys below 999,999,999,999,999,999 and counters up to
// it: new keys stop one short, so that every saved file opens again. An
// insert past them fails, says why, and leaves nothing to save.
TEST(StoreFile, NewKeysStopWhereTheOpenCheckStops)
{
    struct Case {
        const char *name;
        const char *sql;
        int keysLeft;
    };
    const Case cases[] = {
        {"largest-key-two-short",
         "UPDATE \"Client\" SET z_pk = 999999999999999998 WHERE z_pk = (SELECT max(z_pk) FROM \"Client\")", 0},
        {"counter-one-short", "UPDATE zmeta SET value = 999999999999999999 WHERE key = 'nextKey.Client'", 0},
        {"largest-key-three-short",
         "UPDATE \"Client\" SET z_pk = 999999999999999997 WHERE z_pk = (SELECT max(z_pk) FROM \"Client\")", 1},
    };
    QTemporaryDir dir;
    auto model = makeTestModel();
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".qvdb"));
        makeStore(path, model, 3);
        editWithSql(path, c.sql);
        StoreError error;
        auto store = PersistentStore::open(path, model, &error);
        ASSERT_TRUE(store) << c.name << ": " << qPrintable(error.message());
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        for (int i = 0; i < c.keysLeft; ++i)
            ASSERT_NE(context->insertNewObjectForEntityForName(QStringLiteral("Client")), nullptr) << c.name;
        ASSERT_TRUE(context->save(&error)) << c.name << ": " << qPrintable(error.message());

        StoreError refused;
        EXPECT_EQ(context->insertNewObjectForEntityForName(QStringLiteral("Client"), &refused), nullptr) << c.name;
        EXPECT_EQ(refused.code(), StoreError::InvalidRequest) << c.name;
        EXPECT_TRUE(refused.message().contains(QStringLiteral("cannot take another Client"))) << c.name;
        EXPECT_FALSE(context->hasChanges()) << c.name;
        // Refused again, not skipped past: the counter stayed where it was.
        EXPECT_EQ(context->insertNewObjectForEntityForName(QStringLiteral("Client")), nullptr) << c.name;
        // Each table counts its own keys.
        EXPECT_NE(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")), nullptr) << c.name;
        ASSERT_TRUE(context->save(&error)) << c.name << ": " << qPrintable(error.message());
        context.reset();
        store.reset();

        auto again = PersistentStore::open(path, model, &error);
        ASSERT_TRUE(again) << c.name << ": " << qPrintable(error.message());
        auto reread = Context::create(again, Context::ConcurrencyType::Confinement);
        EXPECT_EQ(reread->countForFetchRequest(FetchRequest(QStringLiteral("Client"))), 3 + c.keysLeft) << c.name;
        EXPECT_EQ(reread->countForFetchRequest(FetchRequest(QStringLiteral("Invoice"))), 4) << c.name;
    }
}

TEST(StoreFile, OnlyTablesAndOurIndexesMayCarryOurNames)
{
    expectRefusedAsDamaged({
        {"view", "CREATE TABLE saved AS SELECT * FROM \"Client\"; DROP TABLE \"Client\";"
                 "CREATE VIEW \"Client\" AS SELECT * FROM saved"},
        {"view-other-case", "CREATE TABLE saved AS SELECT * FROM \"Client\"; DROP TABLE \"Client\";"
                            "CREATE VIEW \"CLIENT\" AS SELECT * FROM saved"},
        {"view-for-zentity", "CREATE TABLE saved AS SELECT * FROM zentity; DROP TABLE zentity;"
                             "CREATE VIEW zentity AS SELECT * FROM saved"},
        {"virtual-table", "CREATE TABLE saved AS SELECT * FROM \"Client\"; DROP TABLE \"Client\";"
                          "CREATE VIRTUAL TABLE \"Client\" USING fts5(z_pk, z_ent, z_opt, name, email, isCompany, photo)"},
        {"view-for-index", "DROP INDEX \"zidx_Invoice_client\";"
                           "CREATE VIEW \"zidx_Invoice_client\" AS SELECT 1"},
        {"index-on-another-table", "DROP INDEX \"zidx_Invoice_client\"; CREATE TABLE other(x);"
                                   "CREATE INDEX \"zidx_Invoice_client\" ON other(x)"},
        {"key-not-the-row-id", "CREATE TABLE saved AS SELECT * FROM \"Client\"; DROP TABLE \"Client\";"
                               "CREATE TABLE \"Client\" AS SELECT * FROM saved"},
    });
}

// Tables of our names that could not keep what is saved, with an index
// another program added or changed: the file is whole, and is refused as
// what it is, an index we cannot keep, never as damage (which would offer a
// repair of a sound file). Another program's index on plain columns is kept
// in step by SQLite alone and taken as it is; one that would run the file's
// SQL is not.
TEST(StoreFile, AnIndexSavesCouldNotKeepIsRefusedAsAnotherProgramsNotAsDamage)
{
    const struct {
        const char *name;
        const char *sql;
        const char *index;
    } cases[] = {
        {"unique-index", "CREATE UNIQUE INDEX other ON \"Invoice\"(notes)", "other"},
        {"unique-index-of-our-name",
         "DROP INDEX \"zidx_Invoice_client\"; CREATE UNIQUE INDEX \"zidx_Invoice_client\" ON \"Invoice\"(client, z_pk)",
         "zidx_Invoice_client"},
        {"index-on-an-expression",
         "DROP INDEX \"zidx_Invoice_client\"; CREATE INDEX \"zidx_Invoice_client\" ON \"Invoice\"(client + 1)",
         "zidx_Invoice_client"},
        {"index-with-a-collation", "CREATE INDEX \"zidx_Invoice_notes\" ON \"Invoice\"(notes COLLATE NOCASE)",
         "zidx_Invoice_notes"},
        {"index-of-another-name-on-an-expression", "CREATE INDEX other ON \"Invoice\"(lower(notes))", "other"},
        {"partial-index-of-another-name", "CREATE INDEX other ON \"Invoice\"(notes) WHERE notes IS NOT NULL", "other"},
    };
    for (const auto &c : cases)
        expectRefused({{c.name, c.sql}}, StoreError::ChangedElsewhere,
                      QStringLiteral("has an index, “%1”, that another program added or changed")
                          .arg(QLatin1String(c.index)));
}

namespace {

// The pristine copies kept in a folder.
QStringList keptCopies(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void execSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

} // namespace

TEST(StoreFile, NewFilesAreCopiesOfAPristineFileKeptPerSchemaEachWithItsOwnIdentity)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    PersistentStore::Options options;
    options.newFileTemplateFolder = dir.filePath(QStringLiteral("kept"));
    StoreError error;

    auto first = PersistentStore::open(dir.filePath(QStringLiteral("a.qvdb")), model, options, &error);
    ASSERT_TRUE(first) << error.message().toStdString();
    const QStringList kept = keptCopies(options.newFileTemplateFolder);
    ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
    const QString pristine = options.newFileTemplateFolder + u'/' + kept.first();
    // What the first document then holds stays out of the kept copy.
    {
        auto context = Context::create(first, Context::ConcurrencyType::Confinement);
        context->insertNewObjectForEntityForName(QStringLiteral("Client"))
            ->setValueForKey(QStringLiteral("Ada"), QStringLiteral("name"));
        ASSERT_TRUE(context->save(&error)) << error.message().toStdString();
    }
    // A mark in the kept copy shows which new files come from it.
    execSql(pristine, "INSERT INTO zmeta(key, value) VALUES ('test.mark', 'kept')");
    const QByteArray keptBytes = digest(pristine);

    auto second = PersistentStore::open(dir.filePath(QStringLiteral("b.qvdb")), model, options, &error);
    ASSERT_TRUE(second) << error.message().toStdString();
    const auto markOf = [](const QString &file) {
        return PersistentStore::metadataForFile(file).value_or(QVariantMap()).value(QStringLiteral("test.mark"));
    };
    EXPECT_EQ(markOf(dir.filePath(QStringLiteral("b.qvdb"))), QStringLiteral("kept"));
    EXPECT_NE(second->identifier(), first->identifier());
    EXPECT_FALSE(QUuid::fromString(second->identifier()).isNull());
    EXPECT_EQ(digest(pristine), keptBytes) << "the kept copy is never written through a new file";
    {
        auto context = Context::create(second, Context::ConcurrencyType::Confinement);
        FetchRequest clients(QStringLiteral("Client"));
        EXPECT_TRUE(context->executeFetchRequest(clients, &error).isEmpty());
        context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        EXPECT_TRUE(context->save(&error)) << error.message().toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.new-*")}, QDir::Files | QDir::Hidden), QStringList());

    // Another schema (another version of the program) gets a copy of its
    // own, in place of the other.
    auto other = PersistentStore::open(dir.filePath(QStringLiteral("c.qvdb")), makeTestModel(QStringLiteral("9.0")),
                                       options, &error);
    ASSERT_TRUE(other) << error.message().toStdString();
    EXPECT_FALSE(markOf(dir.filePath(QStringLiteral("c.qvdb"))).isValid());
    const QStringList now = keptCopies(options.newFileTemplateFolder);
    ASSERT_EQ(now.size(), 1);
    EXPECT_NE(now.first(), kept.first());
}

TEST(StoreFile, AKeptCopyThatIsNoGoodIsReplacedAndTheNewFileMadeFromNothing)
{
    struct Case {
        const char *name;
        std::function<void(const QString &pristine)> spoil;
    };
    const Case cases[] = {
        {"text", [](const QString &p) { writeFile(p, QByteArray("not a database\n").repeated(400)); }},
        {"empty", [](const QString &p) { writeFile(p, QByteArray()); }},
        {"cut off", [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         }},
        {"a table missing", [](const QString &p) { execSql(p, "DROP TABLE \"Invoice\""); }},
        {"no identity", [](const QString &p) { execSql(p, "DELETE FROM zmeta WHERE key = 'uuid'"); }},
        {"another model", [](const QString &p) { execSql(p, "UPDATE zmeta SET value = '0.5' WHERE key = 'modelVersion'"); }},
        {"damaged pages", [](const QString &p) { scribbleOverLastPage(p, 4); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto model = makeTestModel();
        PersistentStore::Options options;
        options.newFileTemplateFolder = dir.filePath(QStringLiteral("kept"));
        StoreError error;
        ASSERT_TRUE(PersistentStore::open(dir.filePath(QStringLiteral("a.qvdb")), model, options, &error));
        ASSERT_EQ(keptCopies(options.newFileTemplateFolder).size(), 1);
        const QString pristine = options.newFileTemplateFolder + u'/' + keptCopies(options.newFileTemplateFolder).first();
        c.spoil(pristine);

        const QString path = dir.filePath(QStringLiteral("b.qvdb"));
        auto store = PersistentStore::open(path, model, options, &error);
        ASSERT_TRUE(store) << error.message().toStdString();
        EXPECT_FALSE(error) << error.message().toStdString();
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        context->insertNewObjectForEntityForName(QStringLiteral("Invoice"));
        EXPECT_TRUE(context->save(&error)) << error.message().toStdString();
        context.reset();
        store.reset();
        EXPECT_TRUE(PersistentStore::open(path, model, options, &error)) << error.message().toStdString();
        // The spoilt copy is gone; the next new file makes a good one.
        EXPECT_FALSE(QFileInfo::exists(pristine) && digest(pristine) == QByteArray());
        ASSERT_TRUE(PersistentStore::open(dir.filePath(QStringLiteral("c.qvdb")), model, options, &error));
        ASSERT_TRUE(PersistentStore::open(dir.filePath(QStringLiteral("d.qvdb")), model, options, &error))
            << error.message().toStdString();
        EXPECT_EQ(keptCopies(options.newFileTemplateFolder), QStringList({QFileInfo(pristine).fileName()}));
    }
}

namespace {

// The file SQLite's own tools rebuild from `from` (its dump read into a new
// file): every table and row, then the indexes and triggers, and none of the
// header's own fields, the application id among them; `claimed` sets one.
void rebuildFromDump(const QString &from, const QString &to, quint32 claimed)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(to).constData(), &db), SQLITE_OK);
    auto run = [db](const QByteArray &sql) {
        char *message = nullptr;
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
        const QString said = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        return rc == SQLITE_OK ? QString() : said + QStringLiteral(" in ") + QString::fromUtf8(sql);
    };
    ASSERT_EQ(run("ATTACH '" + QFile::encodeName(from).replace('\'', "''") + "' AS src"), QString());
    QList<QPair<QByteArray, QByteArray>> objects;
    {
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT type, name, sql FROM src.sqlite_schema WHERE sql IS NOT NULL "
                                     "AND name NOT LIKE 'sqlite_%' ORDER BY type <> 'table', rowid",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW)
            objects.append({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) + ' '
                                + reinterpret_cast<const char *>(sqlite3_column_text(s, 1)),
                            reinterpret_cast<const char *>(sqlite3_column_text(s, 2))});
        sqlite3_finalize(s);
    }
    ASSERT_EQ(run("BEGIN"), QString());
    for (const auto &[what, sql] : std::as_const(objects)) {
        ASSERT_EQ(run(sql), QString());
        if (what.startsWith("table ")) {
            const QByteArray name = '"' + what.mid(6).replace('"', "\"\"") + '"';
            ASSERT_EQ(run("INSERT INTO main." + name + " SELECT * FROM src." + name), QString());
        }
    }
    ASSERT_EQ(run("COMMIT"), QString());
    ASSERT_EQ(run("DETACH src"), QString());
    if (claimed) {
        ASSERT_EQ(run("PRAGMA application_id=" + QByteArray::number(claimed)), QString());
    }
    sqlite3_close(db);
}

} // namespace

// Whether a file is ours is told by what it holds: a file rebuilt from its
// dump carries no application id (or one another tool set), and opens with
// every row; another application's file is refused whatever it claims.
TEST(StoreFile, AFileRebuiltFromItsDumpOpensWhateverItsHeaderClaims)
{
    QTemporaryDir dir;
    auto model = makeTestModel();
    const QString original = dir.filePath(QStringLiteral("original.qvdb"));
    makeStore(original, model, 30);
    if (HasFatalFailure())
        return;
    struct Case {
        const char *name;
        bool ours;
        quint32 claimed;
        StoreError::Code refusal;
    };
    const Case cases[] = {
        {"rebuilt, no id", true, 0, StoreError::None},
        {"rebuilt, another id", true, 0x1234ABCD, StoreError::None},
        {"another application's, its own id", false, 0x1234ABCD, StoreError::ForeignStore},
        {"another application's, no id", false, 0, StoreError::ForeignStore},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("case%1.qvdb").arg(++n));
        if (c.ours) {
            rebuildFromDump(original, path, c.claimed);
            if (HasFatalFailure())
                return;
        } else {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            const QByteArray sql = "CREATE TABLE zmeta(key TEXT PRIMARY KEY, value); INSERT INTO zmeta VALUES ('k', 1);"
                                   "PRAGMA application_id=" + QByteArray::number(c.claimed);
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
            sqlite3_close(db);
        }
        StoreError error;
        PersistentStore::Options options;
        options.createIfMissing = false;
        options.verifyIntegrity = true;
        auto store = PersistentStore::open(path, model, options, &error);
        EXPECT_EQ(error.code(), c.refusal) << c.name << ": " << error.message().toStdString();
        EXPECT_EQ(PersistentStore::metadataForFile(path).has_value(), c.ours) << c.name;
        if (!c.ours) {
            EXPECT_FALSE(store) << c.name;
            continue;
        }
        ASSERT_TRUE(store) << c.name;
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("Client"))), 30) << c.name;
        EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("Invoice"))), 30) << c.name;
        // It takes saves as any document does.
        context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        EXPECT_TRUE(context->save(&error)) << c.name << ": " << error.message().toStdString();
    }
}

// The fold of the log made on a thread of its own opens the file by its
// path: a file put at that path under the window (another document renamed
// onto it by a sync program, the file deleted) is never written by it, and
// the fold says so. The path is changed from the fold's own thread just
// before it folds, so no timing decides what the fold meets.
TEST(StoreFile, AFoldMeanwhileGoesOnlyIntoTheFileTheStoreHasOpen)
{
    enum class Change { None, Replaced, ReplacedAfterAFold, Deleted };
    struct Case {
        const char *name;
        Change change;
        bool folds;
    };
    const Case cases[] = {
        {"the path left alone", Change::None, true},
        {"another document renamed onto the path", Change::Replaced, false},
        {"another document renamed onto the path after an earlier fold", Change::ReplacedAfterAFold, false},
        {"the file deleted", Change::Deleted, false},
    };
    const auto ungate = qScopeGuard([] { PersistentStore::setCheckpointGateForTesting({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestStore t;
        ASSERT_TRUE(t.store);
        // The other document, at rest in write-ahead mode as ours are.
        const QString other = t.dir.filePath(QStringLiteral("other.qvdb"));
        makeStore(other, t.model, 3);
        ASSERT_FALSE(QFileInfo::exists(other + QStringLiteral("-wal")));
        const QByteArray otherBytes = digest(other);
        // The document's own file stays reachable by a second name.
        const QString kept = t.dir.filePath(QStringLiteral("kept.qvdb"));
        ASSERT_EQ(::link(QFile::encodeName(t.path).constData(), QFile::encodeName(kept).constData()), 0);

        auto save = [&t](const QString &name) {
            t.insert(QStringLiteral("Client"))->setValueForKey(name, QStringLiteral("name"));
            StoreError error;
            EXPECT_TRUE(t.context->save(&error)) << error.message().toStdString();
        };
        QObject receiver;
        auto fold = [&t, &receiver](StoreError *error) {
            std::optional<bool> answer;
            t.store->checkpointMeanwhile(&receiver, [&answer, error](bool folded, const StoreError &why) {
                answer = folded;
                *error = why;
            });
            QElapsedTimer waited;
            waited.start();
            while (!answer && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!answer)
                ADD_FAILURE() << "the fold gave no answer in 10 s";
            return answer.value_or(false);
        };
        StoreError error;
        if (c.change == Change::ReplacedAfterAFold) {
            save(QStringLiteral("Folded Before"));
            ASSERT_TRUE(fold(&error)) << error.message().toStdString();
        }
        save(QStringLiteral("In The Log"));
        ASSERT_GT(QFileInfo(t.path + QStringLiteral("-wal")).size(), 0) << "the save left nothing in the log";
        const QString path = t.path;
        PersistentStore::setCheckpointGateForTesting([&c, path, other] {
            const QByteArray at = QFile::encodeName(path);
            if (c.change == Change::Replaced || c.change == Change::ReplacedAfterAFold)
                ::rename(QFile::encodeName(other).constData(), at.constData());
            else if (c.change == Change::Deleted)
                ::unlink(at.constData());
        });
        const bool folded = fold(&error);
        PersistentStore::setCheckpointGateForTesting({});
        EXPECT_EQ(folded, c.folds) << error.message().toStdString();
        if (c.change == Change::None)
            continue;
        EXPECT_NE(error.code(), StoreError::None) << "a fold refused said nothing";
        if (c.change == Change::Deleted) {
            EXPECT_FALSE(QFileInfo::exists(path)) << "the fold made a file where the document was";
        } else {
            EXPECT_EQ(error.code(), StoreError::ChangedElsewhere) << error.message().toStdString();
            EXPECT_EQ(digest(path).toHex().toStdString(), otherBytes.toHex().toStdString()) << "the fold wrote into the file put in the document's place";
        }
        // The document's own file is whole: what the store reads, and what
        // its own fold (through the connection that has it open) puts in.
        EXPECT_EQ(t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(),
                  c.change == Change::ReplacedAfterAFold ? 2 : 1);
        EXPECT_TRUE(t.store->checkpoint(&error)) << error.message().toStdString();
        t.close();
        const QString alone = t.dir.filePath(QStringLiteral("alone.qvdb"));
        ASSERT_TRUE(QFile::copy(kept, alone));
        OutsideProgram reader(alone);
        EXPECT_EQ(reader.number("SELECT count(*) FROM \"Client\" WHERE name = 'In The Log'"), 1)
            << "the document's own file lacks its save";
        if (c.change != Change::Deleted) {
            EXPECT_EQ(digest(path).toHex().toStdString(), otherBytes.toHex().toStdString()) << "the file put in the document's place was written";
        }
    }
}

// Every other connection of the store's (a private context's, the one that
// holds the window's state, one read ahead) opens the file by its path too,
// and shares the log and its index beside the path with the store's own:
// a document put at the path under the window is never read or written
// through one, whether the connection is opened then or was made ready
// before, and the store's own file stays whole. A connection open before
// the swap writes nothing more either.
TEST(StoreFile, AConnectionOpenedAfterAnotherFileTookThePathIsRefused)
{
    struct Case {
        const char *name;
        bool readyBefore;
    };
    const Case cases[] = {
        {"opened after the swap", false},
        {"made ready before the swap", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestStore t;
        ASSERT_TRUE(t.store);
        t.insert(QStringLiteral("Client"))->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
        StoreError error;
        ASSERT_TRUE(t.context->save(&error)) << error.message().toStdString();
        // A connection opened before the swap is the store's own file's.
        auto before = Context::create(t.store, Context::ConcurrencyType::Confinement, &error);
        ASSERT_TRUE(before) << error.message().toStdString();
        if (c.readyBefore)
            t.store->prepareConnection();
        // And a plain connection, whose statements commit one by one.
        std::unique_ptr<Connection> plain = Connection::open(t.path, Connection::Mode::ReadWrite, &error);
        ASSERT_TRUE(plain && plain->exec("SELECT count(*) FROM zmeta", &error)) << error.message().toStdString();
        const QString other = t.dir.filePath(QStringLiteral("other.qvdb"));
        makeStore(other, t.model, 3);
        const QByteArray otherBytes = digest(other);
        const QByteArray logBytes = digest(t.path + QStringLiteral("-wal"));
        ASSERT_FALSE(logBytes.isEmpty()) << "no log beside the document";
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(t.path).constData()), 0);

        error = StoreError();
        EXPECT_FALSE(t.store->openConnection(&error)) << "a connection went to the file put in the document's place";
        EXPECT_EQ(error.code(), StoreError::ChangedElsewhere) << error.message().toStdString();
        error = StoreError();
        auto after = Context::create(t.store, Context::ConcurrencyType::Confinement, &error);
        if (after) {
            ADD_FAILURE() << "a context read the file put in the document's place: "
                          << after->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size() << " clients";
            after.reset();
        }
        EXPECT_EQ(digest(t.path).toHex().toStdString(), otherBytes.toHex().toStdString())
            << "the file put in the document's place was written";
        // What the store's own connections read is still the document's.
        const ObjectList ours = before->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
        ASSERT_EQ(ours.size(), 1);
        EXPECT_EQ(ours.front()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ours"));
        // Nor does one open before commit through the log beside the path,
        // which the other file's next reader (another process, the sqlite3
        // shell) takes for its own: neither the main context's save nor a
        // private one's.
        for (Context *writer : {t.context.get(), before.get()}) {
            writer->insertNewObjectForEntityForName(QStringLiteral("Client"))
                ->setValueForKey(QStringLiteral("Not Theirs"), QStringLiteral("name"));
            error = StoreError();
            EXPECT_FALSE(writer->save(&error)) << "a save went through the log of the file put in the document's place";
            EXPECT_EQ(error.code(), StoreError::ChangedElsewhere) << error.message().toStdString();
        }
        EXPECT_FALSE(plain->exec("INSERT INTO zmeta(key, value) VALUES ('stray', 1)"))
            << "a statement standing alone committed through the log of the file put in the document's place";
        plain.reset();
        EXPECT_EQ(digest(t.path + QStringLiteral("-wal")).toHex().toStdString(), logBytes.toHex().toStdString())
            << "a commit went into the log beside the path, which the other file's reader takes for its own";
        before.reset();
        t.close();
        EXPECT_EQ(digest(t.path).toHex().toStdString(), otherBytes.toHex().toStdString())
            << "closing the document wrote into the file put in its place";
    }
}

// Another file moved over the document's while the document's last save is
// still in the log beside the path: the log goes into the document's own
// file (and is emptied) before the other file's first reader, in another
// process, takes its pages for that file's own.
TEST(StoreFile, TheStoresLogIsFoldedAwayBeforeAnotherFilesReaderComes)
{
    TestStore t;
    ASSERT_TRUE(t.store);
    t.insert(QStringLiteral("Client"))->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
    StoreError error;
    ASSERT_TRUE(t.context->save(&error)) << error.message().toStdString();
    ASSERT_GT(QFileInfo(t.path + QStringLiteral("-wal")).size(), 0) << "the save left nothing in the log";
    const QString kept = t.dir.filePath(QStringLiteral("kept.qvdb"));
    ASSERT_EQ(::link(QFile::encodeName(t.path).constData(), QFile::encodeName(kept).constData()), 0);
    const QString other = t.dir.filePath(QStringLiteral("other.qvdb"));
    makeStore(other, t.model, 3);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(t.path).constData()), 0);
    EXPECT_TRUE(t.store->foldLogAwayFromAnotherFile()) << "the log was not emptied";
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                {t.path, QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM Client; "
                                        "SELECT count(*) FROM Client WHERE name = 'Ours';")});
    ASSERT_TRUE(shell.waitForFinished(30000)) << "the sqlite3 shell does not answer";
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("ok"), QStringLiteral("3"), QStringLiteral("0")}))
        << "the other file's reader took the document's pages for its file's: "
        << shell.readAllStandardError().toStdString();
    t.close();
    OutsideProgram reader(kept);
    EXPECT_EQ(reader.number("SELECT count(*) FROM Client WHERE name = 'Ours'"), 1) << "the document's own file lacks its save";
}

// Once the store lets go of the path another file took, nothing of the
// process reaches the log and index beside it: the store and its contexts
// read the document's own file, whole, through the descriptor still held,
// and another process reads and writes the other file as itself.
TEST(StoreFile, AStoreThatLetGoOfItsPathReadsItsOwnFileAlone)
{
    TestStore t;
    ASSERT_TRUE(t.store);
    t.insert(QStringLiteral("Client"))->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
    StoreError error;
    ASSERT_TRUE(t.context->save(&error)) << error.message().toStdString();
    ASSERT_GT(QFileInfo(t.path + QStringLiteral("-wal")).size(), 0) << "the save left nothing in the log";
    const QString other = t.dir.filePath(QStringLiteral("other.qvdb"));
    makeStore(other, t.model, 3);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(t.path).constData()), 0);
    EXPECT_TRUE(t.store->letGoOfLogAtPath()) << "the store did not let go of the path";
    EXPECT_TRUE(t.context->readHeldFileOnly()) << "the context still reads through the log beside the path";
    EXPECT_FALSE(t.store->logAtPathStillUsed()) << "a connection of ours still reads through the log beside the path";
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains(QFile::encodeName(t.path + QStringLiteral("-shm"))))
        << "the process still maps the index beside the path";
    EXPECT_EQ(QFileInfo(t.path + QStringLiteral("-wal")).size(), 0) << "the log beside the path holds our pages";
    const ObjectList ours = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
    ASSERT_EQ(ours.size(), 1) << "the context does not read the document's own file";
    t.context->reset();
    const ObjectList again = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
    ASSERT_EQ(again.size(), 1) << "the context does not read the document's own file";
    EXPECT_EQ(again.front()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ours"));
    t.insert(QStringLiteral("Client"))->setValueForKey(QStringLiteral("Not Theirs"), QStringLiteral("name"));
    error = StoreError();
    EXPECT_FALSE(t.context->save(&error)) << "a save went somewhere after the path was let go of";
    EXPECT_EQ(error.code(), StoreError::ChangedElsewhere) << error.message().toStdString();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                {t.path, QStringLiteral("INSERT INTO Client(z_pk, z_ent, z_opt, name) SELECT max(z_pk) + 1, z_ent, 1, "
                                        "'Theirs' FROM Client; PRAGMA integrity_check; SELECT count(*) FROM Client; "
                                        "SELECT count(*) FROM Client WHERE name = 'Ours';")});
    ASSERT_TRUE(shell.waitForFinished(30000)) << "the sqlite3 shell does not answer";
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("ok"), QStringLiteral("4"), QStringLiteral("0")}))
        << "the other file does not read and write as itself: " << shell.readAllStandardError().toStdString();
    t.close();
}

// Another program goes on with the file it moved over the document's: its
// commits go into the log beside the path, which the store's connections
// still have open. Nothing the store does after (a fold of its own log, its
// closing, at once or meanwhile) folds, cuts short or removes that log: the
// other program's commit reaches its own file, whole.
TEST(StoreFile, TheStoreLeavesTheLogOfAFileMovedOverItsOwn)
{
    struct Case {
        const char *name;
        bool foldFirst;
        bool meanwhile;
    };
    const Case cases[] = {
        {"closed", false, false},
        {"folded, then closed", true, false},
        {"closed meanwhile", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestStore t;
        ASSERT_TRUE(t.store);
        t.insert(QStringLiteral("Client"))->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
        StoreError error;
        ASSERT_TRUE(t.context->save(&error)) << error.message().toStdString();
        // A private context's connection too, as the window's workers have.
        auto own = Context::create(t.store, Context::ConcurrencyType::Confinement, &error);
        ASSERT_TRUE(own) << error.message().toStdString();
        ASSERT_EQ(own->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(), 1);
        ASSERT_TRUE(t.store->checkpoint(&error)) << error.message().toStdString();
        const QString other = t.dir.filePath(QStringLiteral("other.qvdb"));
        makeStore(other, t.model, 3);
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(t.path).constData()), 0);

        // The other program, in a process of its own, keeps its commit in
        // the log for as long as it runs.
        SqliteShell shell(t.path);
        ASSERT_TRUE(shell.started()) << "the sqlite3 shell does not start";
        ASSERT_EQ(shell.ask("PRAGMA wal_autocheckpoint=0;"
                      "INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT id FROM zentity WHERE name = 'Client'), 1, "
                      "'Theirs After');"),
                  QByteArray("0"));

        if (c.foldFirst)
            t.store->checkpoint(nullptr);
        own.reset();
        t.context.reset();
        if (c.meanwhile) {
            PersistentStore::closeMeanwhile(std::move(t.store));
            PersistentStore::waitForClosingsMeanwhile();
        } else {
            t.store.reset();
        }
        // The other program still reads its commit, and folds it into its
        // file as it ends.
        EXPECT_EQ(shell.ask("SELECT name FROM Client WHERE name = 'Theirs After';"), QByteArray("Theirs After"))
            << "the other program lost its commit from its own view";
        ASSERT_TRUE(shell.finish()) << "the sqlite3 shell does not end";
        const QString alone = t.dir.filePath(QStringLiteral("alone.qvdb"));
        ASSERT_TRUE(QFile::copy(t.path, alone));
        OutsideProgram reader(alone);
        EXPECT_EQ(reader.texts("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        EXPECT_EQ(reader.number("SELECT count(*) FROM Client WHERE name = 'Theirs After'"), 1)
            << "the other program's commit is not in its file";
        EXPECT_EQ(reader.number("SELECT count(*) FROM Client WHERE name = 'Ours'"), 0)
            << "the document's rows went into the other program's file";
    }
}

// The owner's close decides when the store's connections close, whoever
// holds a share of the store: a worker reading through a connection the
// store handed out has its statement stopped and lets go, a share held with
// no connection keeps nothing open, and the file is whole, alone, once the
// close returns. An older copy of the same document renamed onto the path
// (as a sync program does) then opens as itself: none of the closed
// document's pages, in the log beside the path, is read as its own. A
// connection held past the close's wait (its holder busy elsewhere) keeps
// the opening of the file put at the path waiting, and refused past its
// wait, with the file left as it was; once let go, nothing of the closed
// document's stays beside the path, and the file opens as itself. A file
// renamed onto the path as the close folds the log keeps no log or index of
// ours beside it either.
TEST(StoreFile, TheOwnersCloseEndsEveryConnectionBeforeAnotherFileTakesThePath)
{
    enum class Holder { Reader, Share, HeldPastTheWait, RenamedAsItFolds };
    struct Case {
        const char *name;
        Holder holder;
    };
    const Case cases[] = {
        {"a worker reading through a connection of the store's", Holder::Reader},
        {"a worker holding a share of the store", Holder::Share},
        {"a connection held past the close's wait", Holder::HeldPastTheWait},
        {"the older copy renamed in as the close folds the log", Holder::RenamedAsItFolds},
    };
    const auto unhook = qScopeGuard([] { PersistentStore::setClosingCheckpointHookForTesting({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::shared_ptr<const Model> model = makeTestModel();
        const QString path = dir.filePath(QStringLiteral("doc.qvdb"));
        makeStore(path, model, 3);
        // An older copy of the same document: pages of one layout, which
        // the closed document's log would fit without a complaint.
        const QString older = dir.filePath(QStringLiteral("older.qvdb"));
        ASSERT_TRUE(QFile::copy(path, older));
        const QByteArray olderBytes = digest(older);
        auto namesIn = [](const QString &file) {
            return OutsideProgram(file).texts("SELECT name FROM \"Client\" WHERE name NOT LIKE 'Client %'");
        };
        // What of ours is still live beside a path another file took: pages
        // in the log, or a descriptor or mapping of the index. An empty log
        // and an index nobody of ours holds are the next reader's to take
        // over (taken away by name, they could go just as another program
        // opens them for the file now there).
        auto oursBeside = [](const QString &file) {
            QStringList live;
            const QFileInfo log(file + QStringLiteral("-wal"));
            if (log.exists() && log.size() > 0)
                live.append(QStringLiteral("%1 bytes in the log").arg(log.size()));
            const QString index = QFileInfo(file + QStringLiteral("-shm")).absoluteFilePath();
            QFile maps(QStringLiteral("/proc/self/maps"));
            if (maps.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(maps.readAll()).contains(index))
                live.append(QStringLiteral("the index mapped"));
            for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
                if (fd.symLinkTarget().startsWith(index))
                    live.append(QStringLiteral("the index open"));
            return live;
        };

        StoreError error;
        std::shared_ptr<PersistentStore> store = PersistentStore::open(path, model, &error);
        ASSERT_TRUE(store) << error.message().toStdString();

        std::shared_ptr<PersistentStore> share;
        std::unique_ptr<Connection> held;
        std::thread reader;
        std::atomic<bool> reading{false};
        std::atomic<int> readEnded{SQLITE_OK};
        std::atomic<bool> gaveUp{false};
        const auto joined = qScopeGuard([&reader] {
            if (reader.joinable())
                reader.join();
        });
        switch (c.holder) {
        case Holder::Reader:
            reader = std::thread([&store, &reading, &readEnded, &gaveUp] {
                std::unique_ptr<Connection> own = store->openConnection(nullptr);
                if (!own || !own->begin(false) || !own->exec("SELECT count(*) FROM \"Client\"")) {
                    reading = true;
                    return;
                }
                // A statement that runs until it is stopped, or gives up
                // after 10 s.
                struct Limit {
                    QElapsedTimer ran;
                    std::atomic<bool> *reached;
                } limit{QElapsedTimer(), &gaveUp};
                limit.ran.start();
                sqlite3_progress_handler(
                    own->handle(), 1000,
                    [](void *data) {
                        auto *limit = static_cast<Limit *>(data);
                        if (limit->ran.elapsed() < 10000)
                            return 0;
                        *limit->reached = true;
                        return 1;
                    },
                    &limit);
                sqlite3_stmt *s = nullptr;
                sqlite3_prepare_v2(own->handle(),
                                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                   "SELECT count(*) FROM n, \"Client\"",
                                   -1, &s, nullptr);
                reading = true;
                readEnded = sqlite3_step(s);
                sqlite3_finalize(s);
                own->rollback();
            });
            while (!reading)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        case Holder::Share:
            share = store;
            break;
        case Holder::HeldPastTheWait:
            held = store->openConnection(&error);
            ASSERT_TRUE(held) << error.message().toStdString();
            ASSERT_TRUE(held->begin(false, &error) && held->exec("SELECT count(*) FROM \"Client\"", &error))
                << error.message().toStdString();
            break;
        case Holder::RenamedAsItFolds:
            PersistentStore::setClosingCheckpointHookForTesting([older, path] {
                ::rename(QFile::encodeName(older).constData(), QFile::encodeName(path).constData());
            });
            break;
        }

        // The save lands after the readers' state: the close cannot fold it
        // into the file while they read.
        {
            auto context = Context::create(store, Context::ConcurrencyType::Confinement, &error);
            ASSERT_TRUE(context) << error.message().toStdString();
            context->insertNewObjectForEntityForName(QStringLiteral("Client"))
                ->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
            ASSERT_TRUE(context->save(&error)) << error.message().toStdString();
        }
        ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0) << "the save left nothing in the log";

        store->close(c.holder == Holder::HeldPastTheWait ? 50 : PersistentStore::LentConnectionsWaitMilliseconds);
        store.reset();
        PersistentStore::setClosingCheckpointHookForTesting({});
        if (share) {
            EXPECT_FALSE(share->openConnection(&error)) << "a closed store handed out a connection";
            EXPECT_EQ(error.code(), StoreError::CannotOpen) << error.message().toStdString();
        }
        if (c.holder == Holder::RenamedAsItFolds) {
            EXPECT_EQ(oursBeside(path).join(QStringLiteral(", ")).toStdString(), "") << "something of ours stays live beside the path";
        } else if (c.holder != Holder::HeldPastTheWait) {
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "a log of ours stays beside the path";
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm"))) << "an index of ours stays beside the path";
        }
        if (c.holder != Holder::RenamedAsItFolds) {
            EXPECT_EQ(namesIn(path), QStringList{QStringLiteral("Ours")}) << "the closed document's file lacks its save";
            ASSERT_EQ(::rename(QFile::encodeName(older).constData(), QFile::encodeName(path).constData()), 0);
        }

        PersistentStore::Options options;
        options.verifyIntegrity = true;
        if (c.holder == Holder::HeldPastTheWait) {
            options.closedStoresWaitMilliseconds = 50;
            error = StoreError();
            EXPECT_FALSE(PersistentStore::open(path, model, options, &error))
                << "the file put at the path opened while a connection of ours still had the log beside it";
            EXPECT_EQ(error.code(), StoreError::CannotOpen) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("still being closed"))) << error.message().toStdString();
            EXPECT_EQ(digest(path).toHex().toStdString(), olderBytes.toHex().toStdString())
                << "the file refused was written";
            held.reset();
            EXPECT_EQ(oursBeside(path).join(QStringLiteral(", ")).toStdString(), "") << "something of ours stays live beside the path";
        }
        error = StoreError();
        std::shared_ptr<PersistentStore> reopened = PersistentStore::open(path, model, options, &error);
        ASSERT_TRUE(reopened) << error.message().toStdString();
        EXPECT_TRUE(reopened->checkedIntact(&error)) << error.message().toStdString();
        {
            auto context = Context::create(reopened, Context::ConcurrencyType::Confinement, &error);
            ASSERT_TRUE(context) << error.message().toStdString();
            EXPECT_EQ(context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(), 3)
                << "the file put at the path reads with the closed document's clients";
        }
        reopened->close();
        reopened.reset();
        // The file alone, as the next program finds it.
        const QString alone = dir.filePath(QStringLiteral("alone.qvdb"));
        ASSERT_TRUE(QFile::copy(path, alone));
        OutsideProgram file(alone);
        EXPECT_EQ(file.texts("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        EXPECT_EQ(file.number("SELECT count(*) FROM \"Client\""), 3) << "the closed document's pages went into the file put at its path";
        if (reader.joinable())
            reader.join();
        if (c.holder == Holder::Reader) {
            EXPECT_FALSE(gaveUp.load()) << "the worker's statement ran on after the close, until it gave up";
            EXPECT_EQ(readEnded.load() & 0xff, SQLITE_INTERRUPT) << "the worker's statement did not end";
        }
    }
}
