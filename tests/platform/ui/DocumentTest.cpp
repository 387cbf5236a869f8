#include "CommitsBeforeStoreWork.h"
#include "FileDamage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StorePreparation.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/CopiesUnderWay.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/StoreRepairPanel.h"
#include "platform/ui/StoreWorkPanel.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>
#include <sys/wait.h>
#include <csignal>
#include <vector>
#include <unistd.h>

using namespace platform;

namespace {

std::shared_ptr<const Model> clientModel()
{
    static std::shared_ptr<const Model> model = [] {
        auto made = std::make_shared<Model>(QStringLiteral("1.0"));
        made->addEntity(QStringLiteral("Client")).addAttribute(QStringLiteral("name"), AttributeType::String);
        made->finalize();
        return std::shared_ptr<const Model>(made);
    }();
    return model;
}

QStringList clientNames(Context *context)
{
    QStringList names;
    if (!context)
        return names;
    for (ManagedObject *object : context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        names.append(object->valueForKey(QStringLiteral("name")).toString());
    names.sort();
    return names;
}

// The names a file holds, read through a store of its own.
QStringList namesInFile(const QString &path)
{
    PersistentStore::Options options;
    options.createIfMissing = false;
    options.readOnly = true;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, clientModel(), options, nullptr);
    if (!store)
        return {QStringLiteral("<unreadable>")};
    std::unique_ptr<Context> context = Context::create(store, Context::ConcurrencyType::Confinement);
    return clientNames(context.get());
}

void addClient(Document *document, const QString &name)
{
    ManagedObject *client = document->managedObjectContext()->insertNewObjectForEntityForName(QStringLiteral("Client"));
    client->setValueForKey(name, QStringLiteral("name"));
    document->managedObjectContext()->processPendingChanges();
}

// A window with text typed that is not in the document's objects yet.
class DocumentTestTypingWindow : public Window {
public:
    Document *document = nullptr;
    QString typed;
    int asked = 0;
    void commitEditing() override
    {
        ++asked;
        if (!typed.isEmpty())
            addClient(document, std::exchange(typed, QString()));
    }
};

// A window on screen with typing under way: a save takes it into the
// document's objects, and the typing goes on.
class DocumentTestEditorWindow : public Window {
public:
    Document *document = nullptr;
    QString typed;
    void commitEditingInPlace() override
    {
        if (!typed.isEmpty())
            addClient(document, std::exchange(typed, QString()));
    }
    bool hasEditingUnderWay() const override { return !typed.isEmpty(); }
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        controller = std::make_unique<DocumentController>(
            [] { return std::make_unique<Document>(clientModel()); }, defaults.get());
        setLogSink([this](LogLevel, const QString &line) { logged.append(line); });
    }
    void TearDown() override
    {
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setLogSink(LogSink());
        Alert::setResponderForTesting({});
    }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(dir.filePath(name)); }
    Document *savedDocument(const QString &name, const QStringList &clients)
    {
        Document *document = controller->openUntitledDocumentAndDisplay(false, nullptr);
        if (!document) {
            ADD_FAILURE() << "no new document";
            return nullptr;
        }
        for (const QString &client : clients)
            addClient(document, client);
        StoreError error;
        EXPECT_TRUE(document->saveToUrl(url(name), Document::SaveOperation::SaveAs, &error)) << error.message().toStdString();
        return document;
    }

    void closeAllAndDelete()
    {
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An empty folder with a "moved" folder in it and another program's
    // "theirs.bw", ready for a document's own file to be moved or replaced.
    void folderWithTheirs()
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("moved")));
        savedDocument(QStringLiteral("theirs.bw"), {QStringLiteral("Theirs")});
        closeAllAndDelete();
    }
    // "f.bw" holding Ada, read from its file as the application opens it.
    Document *reopenedFromItsFile()
    {
        savedDocument(QStringLiteral("f.bw"), {QStringLiteral("Ada")});
        closeAllAndDelete();
        return controller->openDocumentWithContentsOfUrl(url(QStringLiteral("f.bw")), false, nullptr);
    }
    // Another program moves, replaces or deletes the file at path; any other
    // change is a save as "copy.bw". Sets where the document's file then is.
    void changeTheFile(const QString &change, const QString &path, QString *where)
    {
        *where = path;
        if (change.startsWith(QLatin1String("moved"))) {
            *where = dir.filePath(QStringLiteral("moved/f.bw"));
            ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(*where).constData()), 0);
        } else if (change.startsWith(QLatin1String("replaced"))) {
            ASSERT_EQ(std::rename(QFile::encodeName(dir.filePath(QStringLiteral("theirs.bw"))).constData(),
                                  QFile::encodeName(path).constData()),
                      0);
        } else if (change.startsWith(QLatin1String("deleted"))) {
            ASSERT_TRUE(QFile::remove(path));
        } else {
            *where = dir.filePath(QStringLiteral("copy.bw"));
        }
    }

    // A window of the document with "Typed" under way, the file at path
    // changed as changeTheFile says, and every alert answered with answer
    // until the test ends.
    void typeWhileTheFileChanges(Document *document, DocumentTestTypingWindow *window, const char *change, int answer,
                                 const QString &path, QString *where)
    {
        window->document = document;
        document->addWindow(window);
        ASSERT_NO_FATAL_FAILURE(changeTheFile(QString::fromUtf8(change), path, where));
        Alert::setResponderForTesting([answer](const Alert &) { return answer; });
        window->typed = QStringLiteral("Typed");
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<DocumentController> controller;
    QStringList logged;
};

TEST_F(DocumentTest, NewDocumentCountsChangesAndSaveAsMovesItToTheFile)
{
    StoreError error;
    Document *document = controller->openUntitledDocumentAndDisplay(false, &error);
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    EXPECT_TRUE(document->isUntitled());
    EXPECT_FALSE(document->isLockedOrInReadOnlyMode());
    EXPECT_FALSE(document->isDocumentEdited());
    // No window will paint: the new file's flush is not held back for one.
    QElapsedTimer flushing;
    flushing.start();
    while (!document->integrityKnown() && flushing.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_TRUE(document->integrityKnown());

    addClient(document, QStringLiteral("Ada"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->isAutosaveScheduled());

    ASSERT_TRUE(document->saveToUrl(url(QStringLiteral("a.bw")), Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    EXPECT_FALSE(document->isUntitled());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(document->displayName(), QStringLiteral("a"));
    EXPECT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Ada")});
    EXPECT_EQ(document->fileModificationDate(), QFileInfo(dir.filePath(QStringLiteral("a.bw"))).lastModified());
    EXPECT_EQ(controller->recentDocumentURLs(), QList<QUrl>{url(QStringLiteral("a.bw"))});

    // Still editable after the move, and saved in place.
    addClient(document, QStringLiteral("Bo"));
    ASSERT_TRUE(document->save(&error));
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("a.bw"))), (QStringList{"Ada", "Bo"}));
}

// What another program's SQLite reads of a file, as a user's own look with
// the sqlite3 shell does.
QString readWithSqliteShell(const QString &path, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, sql});
    if (!shell.waitForFinished(30000) || shell.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromLocal8Bit(shell.readAllStandardError()));
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// While a document is open, another program's read must not find the file
// unused: it would fold the log into the file and delete it, and every save
// after went into a deleted log, lost at the next crash.
TEST_F(DocumentTest, AnotherProgramsReadLeavesTheOpenDocumentsLogAndLaterSavesInPlace)
{
    const QString saved = dir.filePath(QStringLiteral("shared.bw"));
    savedDocument(QStringLiteral("shared.bw"), {QStringLiteral("Ada")});
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const struct {
        const char *name;
        std::function<Document *()> open;
    } cases[] = {
        {"a file opened", [&] { return controller->openDocumentWithContentsOfUrl(url(QStringLiteral("shared.bw")), false, nullptr); }},
        {"a new document", [&] {
             Document *made = controller->openUntitledDocumentAndDisplay(false, nullptr);
             if (made)
                 addClient(made, QStringLiteral("Ada"));
             return made;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Document *document = c.open();
        ASSERT_NE(document, nullptr);
        // The opening's check, or a new file's flush, has run and ended.
        ASSERT_TRUE(document->checkedIntact(nullptr));
        ASSERT_TRUE(document->save(nullptr));
        const QString path = document->managedObjectContext()->persistentStore()->path();
        // What the window asks all the time.
        EXPECT_FALSE(document->isLockedOrInReadOnlyMode());

        EXPECT_EQ(readWithSqliteShell(path, QStringLiteral("SELECT count(*) FROM Client")), QStringLiteral("1"));
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "the log of the open document was deleted";

        addClient(document, QStringLiteral("Bo"));
        ASSERT_TRUE(document->save(nullptr));
        EXPECT_FALSE(document->isLockedOrInReadOnlyMode());
        // Seen by another program now, with this one still running: a save
        // into a deleted log would be seen by nobody, and lost at a crash.
        EXPECT_EQ(readWithSqliteShell(path, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)")),
                  QStringLiteral("Ada,Bo"));
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(namesInFile(saved), (QStringList{"Ada", "Bo"}));
}

// A lock another process holds on a file until the object goes: a flock of
// the whole file (as `flock` and backup tools take), or a record lock on
// `length` bytes from `first` (0: to the end), as SQLite takes on its lock
// bytes.
class OtherProcessLock {
public:
    enum class Kind { Flock, Record };
    OtherProcessLock(const QString &path, Kind kind, qint64 first = 0, qint64 length = 0)
    {
        if (::pipe(m_ready) != 0 || ::pipe(m_release) != 0)
            return;
        const QByteArray file = QFile::encodeName(path);
        m_child = ::fork();
        if (m_child == 0) {
            const int fd = ::open(file.constData(), O_RDWR);
            bool locked = false;
            if (fd >= 0 && kind == Kind::Flock) {
                locked = ::flock(fd, LOCK_SH) == 0;
            } else if (fd >= 0) {
                struct flock lock = {};
                lock.l_type = F_RDLCK;
                lock.l_whence = SEEK_SET;
                lock.l_start = off_t(first);
                lock.l_len = off_t(length);
                locked = ::fcntl(fd, F_SETLK, &lock) == 0;
            }
            char byte = locked ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(m_ready[1], &byte, 1);
            n = ::read(m_release[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        m_holding = m_child > 0 && ::read(m_ready[0], &byte, 1) == 1 && byte == 1;
    }
    ~OtherProcessLock() { release(); }
    OtherProcessLock(const OtherProcessLock &) = delete;
    OtherProcessLock &operator=(const OtherProcessLock &) = delete;
    bool holding() const { return m_holding; }
    void release()
    {
        if (m_child > 0) {
            const char byte = 0;
            [[maybe_unused]] ssize_t n = ::write(m_release[1], &byte, 1);
            int status = 0;
            ::waitpid(m_child, &status, 0);
            m_child = -1;
        }
        for (int &fd : {std::ref(m_ready[0]), std::ref(m_ready[1]), std::ref(m_release[0]), std::ref(m_release[1])}) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
        m_holding = false;
    }

private:
    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_holding = false;
};

// Only the locks SQLite takes tell that another program holds the file: a
// lock on the whole file, as a backup tool takes while it copies it, is no
// writer's and leaves the file to be opened for writing.
TEST_F(DocumentTest, OnlySQLitesOwnLocksMakeAFileInUseElsewhere)
{
    savedDocument(QStringLiteral("locks.bw"), {QStringLiteral("Ada")});
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString path = dir.filePath(QStringLiteral("locks.bw"));
    const QString index = path + QStringLiteral("-shm");
    {
        QFile made(index);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(QByteArray(32768, '\0'));
    }
    constexpr qint64 pending = 0x40000000;
    struct Case {
        const char *what;
        QString file;
        OtherProcessLock::Kind kind;
        qint64 first;
        qint64 length;
        bool inUse;
    };
    const std::vector<Case> cases = {
        {"flock of the file", path, OtherProcessLock::Kind::Flock, 0, 0, false},
        {"flock of the index", index, OtherProcessLock::Kind::Flock, 0, 0, false},
        {"record lock of the whole file", path, OtherProcessLock::Kind::Record, 0, 0, false},
        {"record lock of the file's first page", path, OtherProcessLock::Kind::Record, 0, 4096, false},
        {"SQLite's shared bytes", path, OtherProcessLock::Kind::Record, pending + 2, 510, true},
        {"SQLite's pending byte", path, OtherProcessLock::Kind::Record, pending, 1, true},
        {"a read slot of the index", index, OtherProcessLock::Kind::Record, 123, 1, true},
        {"the index's in-use byte", index, OtherProcessLock::Kind::Record, 128, 1, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        OtherProcessLock lock(each.file, each.kind, each.first, each.length);
        ASSERT_TRUE(lock.holding());
        EXPECT_EQ(Document::isOpenInAnotherProcess(path), each.inUse);
    }

    // While a backup tool holds the whole file, it opens for writing and
    // takes a save.
    QFile::remove(index);
    OtherProcessLock backup(path, OtherProcessLock::Kind::Flock);
    ASSERT_TRUE(backup.holding());
    Document *document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("locks.bw")), false, nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->isLockedOrInReadOnlyMode());
    addClient(document, QStringLiteral("Bo"));
    StoreError error;
    EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_EQ(namesInFile(path), (QStringList{"Ada", "Bo"}));
}

// Another program holding the file at the very moment of the opening (the
// sqlite3 shell with the file open, in a read, or in a write it has begun)
// is no reason of the file's own: the file opens for writing and says
// nothing of it. A write the other program has begun is waited out by the
// save, which goes in beside it; a read it holds keeps the save in the log
// only until it lets go, and then the file alone holds it.
TEST_F(DocumentTest, AFileAnotherProgramHoldsAtTheOpeningOpensForWriting)
{
    const struct {
        const char *what;
        const char *holds;
        const char *letsGo;
        const char *names;
    } cases[] = {
        {"the file open, as a running copy keeps it", "SELECT count(*) FROM Client;\n", "", "Ada,Bo"},
        {"a read under way", "BEGIN; SELECT count(*) FROM Client;\n", "COMMIT;\n", "Ada,Bo"},
        {"a write begun",
         "BEGIN IMMEDIATE; INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM Client LIMIT 1), 1, "
         "'Other'); SELECT count(*) FROM Client;\n",
         ".shell sleep 0.4\nCOMMIT;\n", "Ada,Bo,Other"},
    };
    const QString names = QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)");
    QStringList told;
    Alert::setResponderForTesting([&told](const Alert &alert) {
        told.append(alert.messageText());
        return int(Alert::FirstButtonReturn);
    });
    const auto noResponder = qScopeGuard([] { Alert::setResponderForTesting({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("held-%1.bw").arg(int(&c - cases));
        savedDocument(name, {QStringLiteral("Ada")});
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString path = dir.filePath(name);
        const QString alone = dir.filePath(QStringLiteral("alone.bw"));
        const auto inFileAlone = [&] {
            QFile::remove(alone);
            return QFile::copy(path, alone) ? readWithSqliteShell(alone, names) : QStringLiteral("<no copy>");
        };

        QProcess other;
        other.start(QStringLiteral("sqlite3"), {path});
        ASSERT_TRUE(other.waitForStarted(10000));
        other.write(c.holds);
        ASSERT_TRUE(other.waitForReadyRead(10000));
        other.readAllStandardOutput();
        const auto stopOther = qScopeGuard([&other] {
            other.closeWriteChannel();
            if (!other.waitForFinished(10000))
                other.kill();
        });
        ASSERT_TRUE(Document::isOpenInAnotherProcess(path));

        told.clear();
        Document *document = controller->openDocumentWithContentsOfUrl(url(name), false, nullptr);
        ASSERT_NE(document, nullptr);
        Window window;
        document->addWindow(&window);
        document->showWindows();
        EXPECT_FALSE(document->isLockedOrInReadOnlyMode());
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();

        addClient(document, QStringLiteral("Bo"));
        // The other program lets go of its write while the save waits.
        if (*c.letsGo) {
            other.write(c.letsGo);
            ASSERT_TRUE(other.waitForBytesWritten(10000));
        }
        StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        EXPECT_FALSE(document->isLockedOrInReadOnlyMode());
        EXPECT_EQ(readWithSqliteShell(path, names), QString::fromLatin1(c.names));

        other.closeWriteChannel();
        ASSERT_TRUE(other.waitForFinished(10000));
        EXPECT_FALSE(document->savesWaitForReader());
        EXPECT_EQ(inFileAlone(), QString::fromLatin1(c.names));
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
        document->removeWindow(&window);
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(inFileAlone(), QString::fromLatin1(c.names));
    }
}

// A file its permissions keep us from writing may still be written by
// others (its owner, the superuser): it is read through SQLite's log like
// any other, so the window sees their commits, and the log that reading
// made beside the file goes with the document when nobody wrote into it.
TEST_F(DocumentTest, AWriteProtectedFileSeesOtherProgramsCommits)
{
    savedDocument(QStringLiteral("protected.bw"), {QStringLiteral("Ada")});
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString path = dir.filePath(QStringLiteral("protected.bw"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto writable = qScopeGuard([&path] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));

    Document *document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("protected.bw")), false, nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->isLockedOrInReadOnlyMode());
    EXPECT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Ada")});
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char *beside : {"-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(beside))) << beside;

    document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("protected.bw")), false, nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Ada")});
    // The file's owner lifts the protection for a moment and writes with
    // the sqlite3 shell, then puts it back, as the superuser writes without
    // lifting it: the test runs as either. SQLite made the log and its index
    // beside the file with the file's mode, so they are lifted too.
    QStringList protectedFiles;
    for (const char *beside : {"", "-wal", "-shm"})
        if (QFileInfo::exists(path + QLatin1String(beside)))
            protectedFiles.append(path + QLatin1String(beside));
    for (const QString &file : std::as_const(protectedFiles))
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) << file.toStdString();
    const QString written = readWithSqliteShell(path, QStringLiteral("INSERT INTO Client(z_ent, z_opt, name) VALUES "
                                                                     "((SELECT z_ent FROM Client LIMIT 1), 1, 'Outside')"));
    for (const QString &file : std::as_const(protectedFiles))
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
            << file.toStdString();
    ASSERT_EQ(written, QString());
    EXPECT_TRUE(document->managedObjectContext()->fileChangedElsewhere());
    StoreError error;
    EXPECT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    EXPECT_EQ(clientNames(document->managedObjectContext()), (QStringList{QStringLiteral("Ada"), QStringLiteral("Outside")}));
    EXPECT_TRUE(document->isLockedOrInReadOnlyMode());
}

// A leaf page in the middle of the clients' rows, as plain SQLite finds it.
qint64 middleClientPage(const QString &path)
{
    return testsupport::sqliteNumber(
        path, "SELECT pageno FROM dbstat WHERE name = 'Client' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 4");
}

QStringList manyClients()
{
    QStringList names;
    for (int n = 0; n < 1200; ++n)
        names.append(QStringLiteral("Client %1 of a good many").arg(n, 4, 10, QLatin1Char('0')));
    return names;
}

// A file whose check fails is never written to, and is offered as a copy of
// what still reads; the user is told what could not be read.
TEST_F(DocumentTest, ADamagedFileIsOfferedAsARepairedCopyAndNeverWritten)
{
    const struct {
        const char *file;
        bool writeAheadAtRest;
        bool rowsLost;
    } cases[] = {
        {"a file in rollback mode, as other programs leave it, a page of clients lost", false, true},
        {"a file left in write-ahead mode, its count of free pages wrong", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QStringLiteral("%1.bw").arg(c.writeAheadAtRest ? QStringLiteral("wal") : QStringLiteral("rollback"));
        const QString path = dir.filePath(name);
        savedDocument(name, manyClients());
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.writeAheadAtRest) {
            ASSERT_NE(controller->openDocumentWithContentsOfUrl(url(name), false, nullptr), nullptr);
            controller->closeAllDocuments();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            // As SQLite makes a file, and as other programs leave it.
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        if (c.rowsLost) {
            const qint64 page = middleClientPage(path);
            ASSERT_GT(page, 0);
            ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\x5A')));
        } else {
            ASSERT_TRUE(testsupport::overwriteBytes(path, 36, QByteArray("\x00\x00\x02\x00", 4)));
        }
        const QByteArray damaged = testsupport::fileDigest(path);

        QStringList told;
        Alert::setResponderForTesting([&told](const Alert &alert) {
            told.append(alert.messageText());
            return int(Alert::FirstButtonReturn);
        });
        auto noResponder = qScopeGuard([] { Alert::setResponderForTesting({}); });
        controller->openDocumentPresentingError(url(name));
        QElapsedTimer waiting;
        waiting.start();
        while (controller->documents().size() != 1 || controller->documents().first()->fileUrl() == url(name)) {
            if (waiting.elapsed() > 20000)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_EQ(controller->documents().size(), 1);
        const QString copy = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(" (repaired).bw"));
        EXPECT_EQ(controller->documents().first()->fileUrl(), QUrl::fromLocalFile(copy));
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.first(), QStringLiteral("The document “%1” is damaged.").arg(name));
        EXPECT_EQ(told.size() > 1, c.rowsLost) << told.join(u'|').toStdString();
        if (c.rowsLost) {
            EXPECT_EQ(told.last(), QStringLiteral("Some data of “%1” could not be read.").arg(name));
        }
        EXPECT_EQ(testsupport::fileDigest(path), damaged) << "nothing is written to a file before its check answers";
        const QStringList names = clientNames(controller->documents().first()->managedObjectContext());
        if (c.rowsLost) {
            // A page holds a hundred rows or so.
            EXPECT_LT(names.size(), 1200);
            EXPECT_GT(names.size(), 1000);
        } else {
            EXPECT_EQ(names, manyClients());
        }
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A damaged file no copy can be made of (not even its list of tables
// reads) is not offered a repair that can only fail: the user is told it
// cannot be opened, and nothing is made beside it nor written to it.
TEST_F(DocumentTest, AFileNoCopyCanBeMadeOfIsNotOfferedARepair)
{
    const struct {
        const char *file;
        std::function<bool(const QString &path)> damage;
    } cases[] = {
        {"its header says another size of page",
         [](const QString &path) { return testsupport::overwriteBytes(path, 16, QByteArray("\x04\x00", 2)); }},
        {"cut in half",
         [](const QString &path) {
             QFile file(path);
             return file.resize(file.size() / 2);
         }},
        {"its pages past the header look encrypted",
         [](const QString &path) {
             QByteArray noise(int(QFileInfo(path).size()) - 100, Qt::Uninitialized);
             quint32 x = 2463534242u;
             for (char &c : noise) {
                 x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                 c = char(x);
             }
             return testsupport::overwriteBytes(path, 100, noise);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QStringLiteral("beyond.bw");
        const QString path = dir.filePath(name);
        QFile::remove(path);
        savedDocument(name, manyClients());
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        ASSERT_TRUE(c.damage(path));
        const QByteArray damaged = testsupport::fileDigest(path);
        // The file, its logs, a copy (hidden while it is written).
        const auto besideIt = [this] {
            return QDir(dir.path()).entryList({QStringLiteral("beyond*"), QStringLiteral(".beyond*")},
                                              QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList beside = besideIt();

        QStringList told;
        Alert::setResponderForTesting([&told](const Alert &alert) {
            told.append(alert.messageText());
            return int(Alert::FirstButtonReturn);
        });
        auto noResponder = qScopeGuard([] { Alert::setResponderForTesting({}); });
        EXPECT_EQ(controller->openDocumentPresentingError(url(name)), nullptr);
        EXPECT_EQ(told, QStringList{QStringLiteral("The document “%1” could not be opened.").arg(name)});
        EXPECT_TRUE(controller->documents().isEmpty());
        EXPECT_EQ(besideIt(), beside);
        EXPECT_EQ(testsupport::fileDigest(path), damaged);
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Damage met after the opening's check: the user is told once; a save in
// place is refused, and Save As writes what still reads with the session's
// changes to a new file, which then opens clean, and says what it lacks.
TEST_F(DocumentTest, DamageMetInASessionIsToldOnceAndSaveAsKeepsWhatReadsWithTheChanges)
{
    const QString path = dir.filePath(QStringLiteral("failing.bw"));
    savedDocument(QStringLiteral("failing.bw"), manyClients());
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StoreError error;
    Document *document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("failing.bw")), false, &error);
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    ASSERT_TRUE(document->checkedIntact(nullptr));
    addClient(document, QStringLiteral("Zed, added before"));
    ASSERT_TRUE(document->save(&error));

    QStringList told;
    QString lacks;
    Alert::setResponderForTesting([&told, &lacks](const Alert &alert) {
        told.append(alert.messageText());
        lacks = alert.informativeText();
        return int(Alert::FirstButtonReturn);
    });
    auto noResponder = qScopeGuard([] { Alert::setResponderForTesting({}); });
    // The disk fails under the open document.
    const qint64 page = middleClientPage(path);
    ASSERT_GT(page, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4000, '\x33')));
    clientNames(document->managedObjectContext());
    addClient(document, QStringLiteral("Zoe, added after"));
    clientNames(document->managedObjectContext());
    QElapsedTimer told1;
    told1.start();
    while (told.isEmpty() && told1.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(document->isStoreDamaged());
    EXPECT_EQ(told, QStringList{QStringLiteral("The document “failing” is damaged.")});

    EXPECT_FALSE(document->save(&error));
    EXPECT_TRUE(error.message().contains(QStringLiteral("Save As"))) << error.message().toStdString();
    EXPECT_TRUE(document->isDocumentEdited());
    error = StoreError();
    ASSERT_TRUE(document->saveToUrl(url(QStringLiteral("rescued.bw")), Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    EXPECT_FALSE(document->isStoreDamaged());
    EXPECT_FALSE(document->isDocumentEdited());
    const QStringList rescued = namesInFile(dir.filePath(QStringLiteral("rescued.bw")));
    EXPECT_TRUE(rescued.contains(QStringLiteral("Zoe, added after")));
    EXPECT_TRUE(rescued.contains(QStringLiteral("Zed, added before")));
    EXPECT_GT(rescued.size(), 1000);
    EXPECT_LT(rescued.size(), 1202);
    // Once saved, the copy says what it lacks.
    QElapsedTimer told2;
    told2.start();
    while (told.size() < 2 && told2.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(told, (QStringList{QStringLiteral("The document “failing” is damaged."),
                                 QStringLiteral("Some data of “failing” could not be read.")}));
    EXPECT_TRUE(lacks.contains(QStringLiteral("“rescued.bw”"))) << lacks.toStdString();
    EXPECT_TRUE(lacks.endsWith(QStringLiteral("lacks what could not be read of: Client. Check its invoices, clients "
                                              "and projects before you rely on them.")))
        << lacks.toStdString();
}

// Presses Cancel (Escape) on the repair's progress window once it shows,
// while the repair is held back on its thread; true once it was pressed.
class RepairCancelling {
public:
    RepairCancelling()
    {
        // The repair's thread may outlive the window it was cancelled in:
        // what it waits on is its own too.
        // Held for a while at most: a repair that keeps the window from
        // answering never meets the press that lets it go, and the test
        // then fails instead of hanging.
        StoreRepairPanel::setWorkGateForTesting([gate = m_gate] {
            std::unique_lock lock(gate->lock);
            if (!gate->released.wait_for(lock, std::chrono::seconds(15), [&gate] { return gate->open; }))
                gate->gaveUp = true;
        });
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *panel = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible() || !panel->windowHandle())
                return;
            ++m_ticksWhileShown;
            if (m_ticksWhileShown < 3)
                return; // the application goes on answering meanwhile
            QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
            m_pressed = panel->wasCanceled();
            m_poll.stop();
            release();
        });
        m_poll.start();
    }
    ~RepairCancelling()
    {
        release();
        StoreRepairPanel::setWorkGateForTesting({});
    }
    bool pressed() const { return m_pressed; }
    int ticksWhileShown() const { return m_ticksWhileShown; }
    // Whether the repair went on by the gate's own time limit.
    bool gaveUp() const
    {
        std::lock_guard lock(m_gate->lock);
        return m_gate->gaveUp;
    }

private:
    void release()
    {
        std::lock_guard lock(m_gate->lock);
        m_gate->open = true;
        m_gate->released.notify_all();
    }
    struct Gate {
        std::mutex lock;
        std::condition_variable released;
        bool open = false;
        bool gaveUp = false;
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    bool m_pressed = false;
    int m_ticksWhileShown = 0;
    QTimer m_poll;
};

// Damage the session never read, found by Save As while it copies the file:
// the copy is made of what still reads, with the session's changes, and the
// document moves to it; the user is told once, naming the damaged file. A
// Save As that fails (the repair stopped, a folder at the name) leaves the
// document open on its own file with its changes, no file at the name, and
// a save in place of a file found damaged is refused.
TEST_F(DocumentTest, ASaveAsThatMeetsDamageOrFailsLeavesTheDocumentWhole)
{
    enum class Outcome { Rescued, RepairCancelled, FolderAtTheName };
    const struct {
        const char *how;
        Outcome outcome;
    } cases[] = {
        {"damage found while copying goes to a repaired copy", Outcome::Rescued},
        {"the repair stopped with Cancel", Outcome::RepairCancelled},
        {"a folder at the chosen name", Outcome::FolderAtTheName},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const QString name = QStringLiteral("unread-%1.bw").arg(int(c.outcome));
        const QString target = dir.filePath(QStringLiteral("chosen-%1.bw").arg(int(c.outcome)));
        const QString path = dir.filePath(name);
        savedDocument(name, manyClients());
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StoreError error;
        Document *document = controller->openDocumentWithContentsOfUrl(url(name), false, &error);
        ASSERT_NE(document, nullptr) << error.message().toStdString();
        ASSERT_TRUE(document->checkedIntact(nullptr));
        QPointer<Document> alive(document);
        addClient(document, QStringLiteral("Zoe, added in the session"));
        ManagedObject *zoe = nullptr;
        for (ManagedObject *o : document->managedObjectContext()->insertedObjects())
            zoe = o;
        ASSERT_NE(zoe, nullptr);
        if (c.outcome != Outcome::FolderAtTheName) {
            // A page the session never reads goes bad under it.
            const qint64 page = middleClientPage(path);
            ASSERT_GT(page, 0);
            ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4088, '\x5A')));
        } else {
            ASSERT_TRUE(QDir().mkpath(target));
        }
        QStringList told;
        Alert::setResponderForTesting([&told](const Alert &alert) {
            told.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
            return int(Alert::FirstButtonReturn);
        });
        auto noResponder = qScopeGuard([] { Alert::setResponderForTesting({}); });
        std::optional<RepairCancelling> cancelling;
        if (c.outcome == Outcome::RepairCancelled)
            cancelling.emplace();
        error = StoreError();
        const bool saved = document->saveToUrl(QUrl::fromLocalFile(target), Document::SaveOperation::SaveAs, &error);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(alive);
        if (c.outcome == Outcome::Rescued) {
            ASSERT_TRUE(saved) << error.message().toStdString();
            EXPECT_EQ(document->filePath(), target);
            EXPECT_FALSE(document->isStoreDamaged());
            EXPECT_FALSE(document->isDocumentEdited());
            ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
            EXPECT_TRUE(told.first().startsWith(QStringLiteral("The document “%1” is damaged.")
                                                    .arg(QFileInfo(name).completeBaseName())))
                << told.first().toStdString();
            const QStringList names = clientNames(document->managedObjectContext());
            EXPECT_TRUE(names.contains(QStringLiteral("Zoe, added in the session")));
            EXPECT_GT(names.size(), 1000);
            EXPECT_LT(names.size(), 1201);
            EXPECT_EQ(testsupport::sqliteNumber(target, "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"),
                      1);
            continue;
        }
        EXPECT_FALSE(saved);
        if (cancelling) {
            EXPECT_TRUE(cancelling->pressed());
            EXPECT_FALSE(cancelling->gaveUp()) << "the repair was held until its time ran out";
            EXPECT_GE(cancelling->ticksWhileShown(), 3);
            EXPECT_EQ(error.code(), StoreError::Cancelled) << error.message().toStdString();
        } else {
            EXPECT_TRUE(error.message().contains(target)) << error.message().toStdString();
        }
        EXPECT_TRUE(told.isEmpty()) << "the caller says it once: " << told.join(u'\n').toStdString();
        EXPECT_EQ(document->filePath(), path);
        ASSERT_NE(document->managedObjectContext(), nullptr);
        // The session's object is still the document's (a fetch of every
        // client would meet the damage).
        EXPECT_EQ(document->managedObjectContext()->objectWithID(zoe->objectID()), zoe);
        EXPECT_EQ(zoe->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Zoe, added in the session"));
        EXPECT_TRUE(document->isDocumentEdited());
        if (c.outcome == Outcome::FolderAtTheName) {
            EXPECT_TRUE(QFileInfo(target).isDir());
            EXPECT_TRUE(QDir(target).isEmpty());
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_TRUE(document->isStoreDamaged());
            const QByteArray before = testsupport::fileDigest(path);
            addClient(document, QStringLiteral("Zack, added after"));
            EXPECT_FALSE(document->save(&error));
            EXPECT_EQ(error.code(), StoreError::Corrupt);
            EXPECT_EQ(testsupport::fileDigest(path), before) << "a file found damaged takes no save";
        }
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".chosen*")}, QDir::Files | QDir::Hidden), QStringList());
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// After a save the file alone holds everything saved: a copy of just the
// file, taken by another program while the document stays open, is whole,
// also when a reader of an older state held the log up at the save.
TEST_F(DocumentTest, AfterASaveTheFileAloneHoldsEverythingSaved)
{
    savedDocument(QStringLiteral("held.bw"), {QStringLiteral("Ada")});
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const bool readerHoldsOn : {false, true}) {
        SCOPED_TRACE(readerHoldsOn);
        Document *document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("held.bw")), false, nullptr);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->checkedIntact(nullptr));
        // Another context of this thread reads, and keeps its state until
        // the event loop runs.
        std::unique_ptr<Context> reader =
            Context::create(document->managedObjectContext()->persistentStorePointer(), Context::ConcurrencyType::MainQueue);
        if (readerHoldsOn)
            clientNames(reader.get());
        const QString name = readerHoldsOn ? QStringLiteral("Cy") : QStringLiteral("Bo");
        addClient(document, name);
        StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        QElapsedTimer waiting;
        waiting.start();
        // As the application's loop does: it waits for events when idle.
        QTimer tick;
        tick.start(20);
        while (waiting.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Copied by another program, the file without its log.
        const QString copy = dir.filePath(QStringLiteral("copy-%1.bw").arg(name));
        QProcess cp;
        cp.start(QStringLiteral("cp"), {dir.filePath(QStringLiteral("held.bw")), copy});
        ASSERT_TRUE(cp.waitForFinished(10000));
        EXPECT_TRUE(namesInFile(copy).contains(name)) << namesInFile(copy).join(u',').toStdString();
        reader.reset();
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the event loop, as the application's does (it waits for events when
// idle), until `done` answers true or `milliseconds` have passed.
bool runUntil(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer waiting;
    waiting.start();
    QTimer tick;
    tick.start(20);
    while (!done() && waiting.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// A program that reads the file in a transaction of its own (a backup tool,
// the sqlite3 shell) may hold on for longer than the first tries to fold a
// save into the file: the save goes in as soon as it lets go, while the
// document stays open and the user goes on editing.
TEST_F(DocumentTest, ASaveHeldUpByAnotherProgramsLongReadGoesIntoTheFileWhenItEnds)
{
    savedDocument(QStringLiteral("long.bw"), {QStringLiteral("Ada")});
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString path = dir.filePath(QStringLiteral("long.bw"));
    Document *document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("long.bw")), false, nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->checkedIntact(nullptr));
    // No later save folds the log in on its way: only the first one's tries.
    document->setAutosaveDelay(3600 * 1000);

    QProcess reader;
    reader.start(QStringLiteral("sqlite3"), {path});
    ASSERT_TRUE(reader.waitForStarted(10000));
    const auto stopReader = qScopeGuard([&reader] {
        reader.closeWriteChannel();
        if (!reader.waitForFinished(10000))
            reader.kill();
    });
    reader.write("BEGIN;\nSELECT count(*) FROM Client;\n");
    ASSERT_TRUE(reader.waitForReadyRead(10000));
    ASSERT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray("1"));

    // The file alone, as another program copies it.
    int copies = 0;
    auto namesInCopy = [&] {
        const QString copy = dir.filePath(QStringLiteral("copy-%1.bw").arg(++copies));
        QProcess cp;
        cp.start(QStringLiteral("cp"), {path, copy});
        if (!cp.waitForFinished(10000) || cp.exitCode() != 0)
            return QStringList{QStringLiteral("<no copy>")};
        const QStringList names = namesInFile(copy);
        QFile::remove(copy);
        return names;
    };
    addClient(document, QStringLiteral("Bo"));
    StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    // The reader holds on past the first tries, which say so in the log.
    ASSERT_TRUE(runUntil([this] { return logged.join(u'\n').contains(QLatin1String("busy")); }, 30000));
    // And longer still.
    runUntil([] { return false; }, 1500);
    EXPECT_EQ(namesInCopy(), QStringList{QStringLiteral("Ada")}) << "held back by the reader";
    EXPECT_TRUE(document->isDocumentEdited()) << "the file alone lacks the save";
    // The user goes on: a change not saved yet goes nowhere.
    addClient(document, QStringLiteral("Cy"));

    reader.write("COMMIT;\nSELECT 'done';\n");
    ASSERT_TRUE(reader.waitForReadyRead(10000));
    ASSERT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray("done"));
    QStringList names;
    EXPECT_TRUE(runUntil(
        [&] {
            names = namesInCopy();
            return names.contains(QStringLiteral("Bo"));
        },
        15000));
    EXPECT_EQ(names, (QStringList{"Ada", "Bo"}));
    EXPECT_TRUE(document->isDocumentEdited());
}

// What other programs do to an open document's file on a desktop: a file
// manager moves it, a sync program renames its own copy over it, or the
// file is deleted. A save never goes into a file nobody will see again.
TEST_F(DocumentTest, ASaveFollowsAMovedFileAndAsksAboutOneReplacedOrGone)
{
    const struct {
        const char *change;
        int answer;
        QStringList inFileAfterSave;
        QStringList shownAfterSave;
        const char *asked;
    } cases[] = {
        {"moved within its folder's disk", 0, {"Ada", "Bo"}, {"Ada", "Bo"}, nullptr},
        {"replaced, my version kept", Alert::FirstButtonReturn, {"Ada", "Bo"}, {"Ada", "Bo"},
         "The document “f” was replaced by another program."},
        {"replaced, reverted", Alert::SecondButtonReturn, {"Theirs"}, {"Theirs"},
         "The document “f” was replaced by another program."},
        {"deleted, saved where it was", Alert::FirstButtonReturn, {"Ada", "Bo"}, {"Ada", "Bo"},
         "The document “f” can no longer be found."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        folderWithTheirs();
        const QString path = dir.filePath(QStringLiteral("f.bw"));
        Document *document = reopenedFromItsFile();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->checkedIntact(nullptr));

        const QString change = QString::fromUtf8(c.change);
        QString where;
        ASSERT_NO_FATAL_FAILURE(changeTheFile(change, path, &where));
        QStringList asked;
        Alert::setResponderForTesting([&asked, &c](const Alert &alert) {
            asked.append(alert.messageText());
            return c.answer;
        });
        auto noResponder = qScopeGuard([] { Alert::setResponderForTesting({}); });
        addClient(document, QStringLiteral("Bo"));
        StoreError error;
        EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
        EXPECT_EQ(asked, c.asked ? QStringList{QString::fromUtf8(c.asked)} : QStringList());
        EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(where));
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_EQ(clientNames(document->managedObjectContext()), c.shownAfterSave);
        // Read by another program while the document stays open.
        EXPECT_EQ(readWithSqliteShell(where, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)")),
                  c.inFileAfterSave.join(u','));
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(namesInFile(where), c.inFileAfterSave);
        if (change.startsWith(QLatin1String("moved"))) {
            EXPECT_EQ(controller->recentDocumentURLs().value(0), QUrl::fromLocalFile(where));
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "no log is left by the old name";
        }
    }
}

// Before the document takes its file again, or moves to a copy, what is
// being typed in its windows goes into its objects: the write before the
// swap takes it along, and the new context has it.
TEST_F(DocumentTest, WhatIsBeingTypedGoesAlongWhenTheDocumentTakesItsFileAgain)
{
    const struct {
        const char *swap;
        int answer;
    } cases[] = {
        {"moved within its folder's disk", 0},
        {"replaced, my version kept", Alert::FirstButtonReturn},
        {"deleted, saved where it was", Alert::FirstButtonReturn},
        {"saved as a copy", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.swap);
        folderWithTheirs();
        const QString path = dir.filePath(QStringLiteral("f.bw"));
        Document *document = reopenedFromItsFile();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->checkedIntact(nullptr));
        DocumentTestTypingWindow window;
        QString where;
        ASSERT_NO_FATAL_FAILURE(typeWhileTheFileChanges(document, &window, c.swap, c.answer, path, &where));
        StoreError error;
        if (where.endsWith(QLatin1String("copy.bw")))
            EXPECT_TRUE(document->saveToUrl(QUrl::fromLocalFile(where), Document::SaveOperation::SaveAs, &error))
                << error.message().toStdString();
        else
            EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
        EXPECT_EQ(window.asked, 1);
        EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(where));
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_EQ(clientNames(document->managedObjectContext()), (QStringList{"Ada", "Typed"}));
        EXPECT_EQ(namesInFile(where), (QStringList{"Ada", "Typed"}));
        document->removeWindow(&window);
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A document made with New and saved under a name takes its file again as
// one read from the file does: what was typed goes into the file where it
// now is, which another program reads while the document stays open.
TEST_F(DocumentTest, ADocumentSavedUnderANameTakesItsFileAgainAsOneOpenedFromIt)
{
    const char *origins[] = {"opened from its file", "made new and saved as",
                             "made new, saved as and saved in place"};
    const struct {
        const char *swap;
        int answer;
    } swaps[] = {
        {"moved within its folder's disk", 0},
        {"replaced, my version kept", Alert::FirstButtonReturn},
        {"deleted, saved where it was", Alert::FirstButtonReturn},
    };
    for (const char *origin : origins) {
        for (const auto &c : swaps) {
            SCOPED_TRACE(std::string(origin) + ", " + c.swap);
            folderWithTheirs();
            const QString path = dir.filePath(QStringLiteral("f.bw"));
            Document *document = savedDocument(QStringLiteral("f.bw"), {QStringLiteral("Ada")});
            ASSERT_NE(document, nullptr);
            if (QLatin1String(origin).startsWith(QLatin1String("opened"))) {
                // Read from the file, as the application opens it.
                controller->closeAllDocuments();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("f.bw")), false, nullptr);
                ASSERT_NE(document, nullptr);
            }
            ASSERT_TRUE(document->checkedIntact(nullptr));
            addClient(document, QStringLiteral("Bo"));
            // A save in place first, whose log is folded into the file.
            const QString names =
                QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)");
            if (QLatin1String(origin).endsWith(QLatin1String("in place"))) {
                ASSERT_TRUE(document->save(nullptr));
                // The file alone holds the save: a copy of it without its log.
                const QString alone = dir.filePath(QStringLiteral("alone.bw"));
                ASSERT_TRUE(QFile::copy(path, alone));
                EXPECT_EQ(readWithSqliteShell(alone, names), QStringLiteral("Ada,Bo"));
            }
            DocumentTestTypingWindow window;
            QString where;
            ASSERT_NO_FATAL_FAILURE(typeWhileTheFileChanges(document, &window, c.swap, c.answer, path, &where));
            StoreError error;
            EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
            EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(where));
            EXPECT_FALSE(document->isDocumentEdited());
            EXPECT_EQ(clientNames(document->managedObjectContext()), (QStringList{"Ada", "Bo", "Typed"}));
            EXPECT_EQ(readWithSqliteShell(where, names), QStringLiteral("Ada,Bo,Typed"));
            const QString swapped = dir.filePath(QStringLiteral("alone-swapped.bw"));
            ASSERT_TRUE(QFile::copy(where, swapped));
            EXPECT_EQ(readWithSqliteShell(swapped, names), QStringLiteral("Ada,Bo,Typed")) << "the file alone holds it";
            ASSERT_NE(document->managedObjectContext(), nullptr);
            // A save after the swap goes into the file too.
            addClient(document, QStringLiteral("Cy"));
            EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
            EXPECT_EQ(readWithSqliteShell(where, names), QStringLiteral("Ada,Bo,Cy,Typed"));
            document->removeWindow(&window);
            controller->closeAllDocuments();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(readWithSqliteShell(where, names), QStringLiteral("Ada,Bo,Cy,Typed"));
            if (where != path) {
                EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "no log is left by the old name";
            }
        }
    }
}

// Every way the document is saved takes what is being typed first: the
// file alone (a copy of it without its log) holds it, and nothing is left
// edited.
TEST_F(DocumentTest, EverySaveTakesWhatIsBeingTypedIntoTheFile)
{
    const QString path = dir.filePath(QStringLiteral("f.bw"));
    const QString copy = dir.filePath(QStringLiteral("copy.bw"));
    const struct {
        const char *save;
        std::function<void(Document *)> run;
        QString where;
        bool stays;
    } cases[] = {
        {"save", [](Document *d) { EXPECT_TRUE(d->save(nullptr)); }, path, true},
        {"save as",
         [&](Document *d) {
             EXPECT_TRUE(d->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveAs, nullptr));
         },
         copy, true},
        {"save to",
         [&](Document *d) {
             EXPECT_TRUE(d->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveTo, nullptr));
         },
         copy, true},
        {"autosave at the quit", [](Document *d) { d->autosaveWithImplicitCancellability(false, {}); }, path, true},
        {"every document saved at the quit", [this](Document *) { controller->saveAllDocuments(); }, path, true},
        {"close", [](Document *d) { d->close(); }, path, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.save);
        QFile::remove(copy);
        Document *document = reopenedFromItsFile();
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->checkedIntact(nullptr));
        DocumentTestEditorWindow window;
        window.document = document;
        document->addWindow(&window);
        window.show();
        window.typed = QStringLiteral("Typed");
        EXPECT_TRUE(document->hasEditingUnderWay());
        // The window says at once that the file lacks what is typed.
        EXPECT_TRUE(document->isDocumentEdited()) << "typing the file lacks shows as an edit";
        c.run(document);
        EXPECT_TRUE(window.typed.isEmpty()) << "the typing went into the objects";
        if (c.stays) {
            // Save To leaves the document as it was, changes and all.
            if (document->filePath() == c.where) {
                EXPECT_FALSE(document->isDocumentEdited());
            }
            EXPECT_EQ(clientNames(document->managedObjectContext()), (QStringList{"Ada", "Typed"}));
        }
        const QString alone = dir.filePath(QStringLiteral("alone.bw"));
        QFile::remove(alone);
        ASSERT_TRUE(QFile::copy(c.where, alone));
        EXPECT_EQ(readWithSqliteShell(alone, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)")),
                  QStringLiteral("Ada,Typed"));
        if (!document->isClosed())
            document->removeWindow(&window);
        closeAllAndDelete();
    }
}

// The autosave of a timer comes under the user's hands: it writes every
// other change, but leaves the typing under way where it is, and the
// document shows edited until the typing has ended and is in the file too.
TEST_F(DocumentTest, TheTimersAutosaveLeavesTypingUnderWayAndStaysEditedUntilItIsIn)
{
    const QString path = dir.filePath(QStringLiteral("f.bw"));
    Document *document = reopenedFromItsFile();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->checkedIntact(nullptr));
    DocumentTestEditorWindow window;
    window.document = document;
    window.setTitle(QStringLiteral("f[*]"));
    document->addWindow(&window);
    window.show();
    window.typed = QStringLiteral("Typed");
    document->setAutosaveDelay(10);
    addClient(document, QStringLiteral("Bo"));
    const QString names = QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)");
    const QString alone = dir.filePath(QStringLiteral("alone.bw"));
    const auto inFileAlone = [&] {
        QFile::remove(alone);
        return QFile::copy(path, alone) ? readWithSqliteShell(alone, names) : QStringLiteral("<no copy>");
    };
    EXPECT_TRUE(runUntil([&] { return inFileAlone() == QStringLiteral("Ada,Bo"); }, 10000)) << inFileAlone().toStdString();
    runUntil([] { return false; }, 100);
    EXPECT_EQ(window.typed, QStringLiteral("Typed")) << "the typing is left where it is";
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_EQ(inFileAlone(), QStringLiteral("Ada,Bo"));

    // The typing ends, as when the user leaves the field: the next autosave
    // takes it in.
    addClient(document, std::exchange(window.typed, QString()));
    EXPECT_TRUE(runUntil([&] { return inFileAlone() == QStringLiteral("Ada,Bo,Typed"); }, 10000)) << inFileAlone().toStdString();
    EXPECT_TRUE(runUntil([&] { return !document->isDocumentEdited(); }, 2000));
    EXPECT_FALSE(window.isWindowModified());
    document->removeWindow(&window);
}

TEST_F(DocumentTest, AutosaveWritesInPlaceAfterTheLastChange)
{
    Document *document = savedDocument(QStringLiteral("auto.bw"), {});
    document->setAutosaveDelay(0);
    addClient(document, QStringLiteral("Cy"));
    for (int i = 0; i < 20 && document->isDocumentEdited(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("auto.bw"))), QStringList{QStringLiteral("Cy")});
}

TEST_F(DocumentTest, SaveAsOntoAnotherOpenDocumentIsRefused)
{
    Document *first = savedDocument(QStringLiteral("first.bw"), {QStringLiteral("One")});
    Document *second = savedDocument(QStringLiteral("second.bw"), {QStringLiteral("Two")});

    QString message;
    EXPECT_FALSE(second->validateSaveUrl(url(QStringLiteral("first.bw")), &message));
    EXPECT_EQ(message, QStringLiteral("Another file saved in this location is already opened. Please close it and try again."));
    EXPECT_TRUE(second->validateSaveUrl(url(QStringLiteral("second.bw")), nullptr));
    EXPECT_TRUE(first->validateSaveUrl(url(QStringLiteral("first.bw")), nullptr));

    StoreError error;
    EXPECT_FALSE(second->saveToUrl(url(QStringLiteral("first.bw")), Document::SaveOperation::SaveAs, &error));
    EXPECT_EQ(error.message(), message);
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("first.bw"))), QStringList{QStringLiteral("One")});
    EXPECT_EQ(clientNames(first->managedObjectContext()), QStringList{QStringLiteral("One")});
}

TEST_F(DocumentTest, SaveToWritesACopyAndStays)
{
    Document *document = savedDocument(QStringLiteral("orig.bw"), {QStringLiteral("Di")});
    addClient(document, QStringLiteral("Ed"));
    StoreError error;
    ASSERT_TRUE(document->saveToUrl(url(QStringLiteral("copy.bw")), Document::SaveOperation::SaveTo, &error));
    EXPECT_EQ(document->fileUrl(), url(QStringLiteral("orig.bw")));
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("copy.bw"))), (QStringList{"Di", "Ed"}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("copy.bw-wal"))));

    // A copy into a folder that does not exist fails and leaves nothing behind.
    EXPECT_FALSE(document->saveToUrl(url(QStringLiteral("missing/copy.bw")), Document::SaveOperation::SaveTo, &error));
    EXPECT_TRUE(error.isError());
}

TEST_F(DocumentTest, RevertThrowsAwayUnsavedChanges)
{
    Document *document = savedDocument(QStringLiteral("rev.bw"), {QStringLiteral("Fay")});
    addClient(document, QStringLiteral("Gus"));
    ASSERT_TRUE(document->isDocumentEdited());
    StoreError error;
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Fay")});
    EXPECT_EQ(document->fileModificationDate(), QFileInfo(dir.filePath(QStringLiteral("rev.bw"))).lastModified());
}

// A revert has the store in hand from its first step, the reading of the
// file, on: an autosave due as it starts waits for it instead of writing
// the changes the revert lets go into the file while it is read (the
// reading would take them for the file's own).
TEST_F(DocumentTest, ARevertHoldsTheAutosaveFromItsFirstStep)
{
    const QString name = QStringLiteral("revert-autosave.bw");
    Document *document = savedDocument(name, {QStringLiteral("Fay")});
    QPointer<Document> guard(document);
    document->setAutosaveDelay(0);
    // Every commit from the revert's start until its reading begins is
    // counted; the reading begins once the window's thread has taken a turn
    // after the autosave's timer was due.
    CommitsBeforeStoreWork commits;
    // The change starts the autosave's timer, due at the event loop's next
    // turn, which is the revert's reading.
    addClient(document, QStringLiteral("Gus"));
    ASSERT_TRUE(document->hasUnautosavedChanges());
    StoreError error;
    commits.start();
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    commits.stop();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(commits.turnTaken()) << "the window's thread took no turn while the file was read";
    EXPECT_EQ(commits.commits(), 0) << "the autosave wrote into the file while the revert read it";
    EXPECT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Fay")})
        << "the revert brought back a change it let go";
    EXPECT_EQ(namesInFile(dir.filePath(name)), QStringList{QStringLiteral("Fay")})
        << "the file holds a change the revert let go";
}

TEST_F(DocumentTest, OpeningAnOpenFileAnswersTheOpenDocumentAndCloseSaves)
{
    Document *document = savedDocument(QStringLiteral("open.bw"), {});
    EXPECT_EQ(controller->openDocumentWithContentsOfUrl(url(QStringLiteral("open.bw")), false, nullptr), document);
    EXPECT_EQ(controller->documents().size(), 1);

    addClient(document, QStringLiteral("Hal"));
    document->close();
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("open.bw"))), QStringList{QStringLiteral("Hal")});

    Document *again = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("open.bw")), false, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, document);
    EXPECT_EQ(clientNames(again->managedObjectContext()), QStringList{QStringLiteral("Hal")});
}

TEST_F(DocumentTest, ChangesMadeWithUndoOffAreSavedWithoutTheEditedMark)
{
    Document *document = savedDocument(QStringLiteral("quiet.bw"), {});
    Context *context = document->managedObjectContext();
    context->disableUndoRegistration();
    addClient(document, QStringLiteral("Ivy"));
    EXPECT_TRUE(context->enableUndoRegistration()) << "something changed inside the pair";
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->hasUnautosavedChanges());
    context->disableUndoRegistration();
    EXPECT_FALSE(context->enableUndoRegistration()) << "nothing changed inside the pair";

    document->close();
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("quiet.bw"))), QStringList{QStringLiteral("Ivy")});
}

TEST_F(DocumentTest, OnlyATitleWithThePlaceholderCarriesTheEditedMark)
{
    Document *document = savedDocument(QStringLiteral("marks.bw"), {});
    Window main;
    main.setTitle(QStringLiteral("marks[*]"));
    Window panel;
    panel.setTitle(QStringLiteral("Client"));
    for (Window *window : {&main, &panel}) {
        window->winId();
        document->addWindow(window);
    }
    static int complaints = 0;
    complaints = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (text.contains(QLatin1String("[*]")))
            ++complaints;
    });
    addClient(document, QStringLiteral("Jo"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(main.isWindowModified());
    EXPECT_FALSE(panel.isWindowModified());
    EXPECT_EQ(complaints, 0);
    document->close();
}

TEST_F(DocumentTest, FilesThatAreNotStoresFailCleanlyAndAreLogged)
{
    const QString path = dir.filePath(QStringLiteral("junk.bw"));
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    StoreError error;
    EXPECT_EQ(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), false, &error), nullptr);
    EXPECT_TRUE(error.isError());
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), 4096);

    Document document(clientModel());
    document.presentError(QStringLiteral("broken"));
    EXPECT_EQ(logged, QStringList{QStringLiteral("ERROR: broken")});
}

// While it lives, the whole process acts as an unprivileged user ("nobody"),
// whom the file system refuses what it refuses any user, where root may
// write anything; root's saved user id brings root back at its end. The
// folders of this program's own temporary folder down to `folder` let others
// pass through (not read) while it lives. Says why when it cannot be set up.
class DocumentTestOtherUser {
public:
    explicit DocumentTestOtherUser(const QString &folder)
    {
        const struct passwd *nobody = getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        const QString ours = QFileInfo(QDir::tempPath()).canonicalFilePath();
        for (QString path = QFileInfo(folder).canonicalFilePath(); !path.isEmpty();) {
            struct stat status {};
            if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
                failure = QStringLiteral("cannot look at ") + path;
                return;
            }
            if (!(status.st_mode & S_IXOTH)) {
                const bool own = path == ours || path.startsWith(ours + QLatin1Char('/'));
                if (!own || ::chmod(QFile::encodeName(path).constData(), (status.st_mode & 07777) | S_IXOTH) != 0) {
                    failure = path + QStringLiteral(" cannot be passed through by other users");
                    return;
                }
                m_opened.append({path, status.st_mode & 07777});
            }
            if (path == QStringLiteral("/"))
                break;
            path = QFileInfo(path).absolutePath();
        }
        const int groups = ::getgroups(0, nullptr);
        m_groups.resize(std::max(groups, 0));
        if (groups < 0 || ::getgroups(groups, m_groups.data()) != groups) {
            failure = QStringLiteral("cannot read the groups");
            return;
        }
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, 0) != 0 || ::setresuid(uid, uid, 0) != 0
            || ::geteuid() != uid) {
            failure = QStringLiteral("cannot act as user %1: %2").arg(uid).arg(QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        m_switched = true;
    }
    ~DocumentTestOtherUser()
    {
        if (m_switched) {
            // Back to root, for the tests that follow, or nothing of them holds.
            if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0
                || ::setgroups(m_groups.size(), m_groups.data()) != 0)
                std::abort();
        }
        for (const auto &[path, mode] : m_opened)
            ::chmod(QFile::encodeName(path).constData(), mode);
    }
    DocumentTestOtherUser(const DocumentTestOtherUser &) = delete;
    DocumentTestOtherUser &operator=(const DocumentTestOtherUser &) = delete;

    QString failure;

private:
    bool m_switched = false;
    std::vector<gid_t> m_groups;
    QList<QPair<QString, mode_t>> m_opened;
};

// A file opens for reading only, and is never written, nor anything made
// beside it: when its user may not write it nor its folder (root is made
// another user for that, as root may write anything), and when its mode lets
// nobody write it, which root could do all the same.
TEST_F(DocumentTest, ReadOnlyFileOpensAndIsNeverWritten)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char *name;
        bool userMayNotWrite;
    } rows[] = {
        {"a file and folder its user may not write", true},
        {"a file whose mode lets nobody write it, in a folder that may be written", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = row.userMayNotWrite ? QStringLiteral("denied.bw") : QStringLiteral("moded.bw");
        Document *document = savedDocument(name, {QStringLiteral("Ivy")});
        ASSERT_NE(document, nullptr);
        document->close();
        const QString path = dir.filePath(name);
        const QFileDevice::Permissions folder = QFile::permissions(dir.path());
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir.path(), folder);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        });
        std::optional<DocumentTestOtherUser> otherUser;
        if (row.userMayNotWrite) {
            // Another user may read the file and pass through the folder,
            // and write neither; its own user may not write them at all.
            QFile::setPermissions(path, root ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
                                             : QFile::ReadOwner);
            QFile::setPermissions(dir.path(), root ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                         | QFile::ExeOther
                                                   : QFile::ReadOwner | QFile::ExeOwner);
            if (root) {
                otherUser.emplace(dir.path());
                ASSERT_TRUE(otherUser->failure.isEmpty()) << otherUser->failure.toStdString();
            }
            ASSERT_FALSE(QFileInfo(path).isWritable());
            ASSERT_FALSE(QFileInfo(dir.path()).isWritable());
        } else {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        const QDateTime before = QFileInfo(path).lastModified();
        Document *readOnly = controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), false, nullptr);
        ASSERT_NE(readOnly, nullptr);
        EXPECT_TRUE(readOnly->isLockedOrInReadOnlyMode());
        EXPECT_EQ(clientNames(readOnly->managedObjectContext()), QStringList{QStringLiteral("Ivy")});
        addClient(readOnly, QStringLiteral("Jo"));
        readOnly->autosaveWithImplicitCancellability(false, [](const StoreError &error) { EXPECT_FALSE(error.isError()); });
        readOnly->close();
        otherUser.reset();
        EXPECT_EQ(QFileInfo(path).lastModified(), before);
        EXPECT_EQ(namesInFile(path), QStringList{QStringLiteral("Ivy")});
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
    }
}

TEST_F(DocumentTest, DuplicateIsAnEditedUntitledCopy)
{
    Document *document = savedDocument(QStringLiteral("dup.bw"), {QStringLiteral("Kim")});
    addClient(document, QStringLiteral("Lu"));
    Document *copy = controller->duplicateDocument(document, false, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isUntitled());
    EXPECT_TRUE(copy->isDocumentEdited());
    EXPECT_EQ(clientNames(copy->managedObjectContext()), (QStringList{"Kim", "Lu"}));
    addClient(copy, QStringLiteral("Max"));
    EXPECT_EQ(clientNames(document->managedObjectContext()), (QStringList{"Kim", "Lu"}));
}

// The temporary file of a document never saved under a name goes with the
// document: autosaving into it must not make the document look saved.
TEST_F(DocumentTest, AnUntitledDocumentStaysEditedThroughAutosaveUntilItHasAName)
{
    const struct {
        const char *document;
        bool named;
        bool duplicate;
        bool editedAfterAutosave;
    } rows[] = {
        {"a new document", false, false, true},
        {"a duplicate", false, true, true},
        {"a document with a file", true, false, false},
    };
    for (const auto &row : rows) {
        Document *document = nullptr;
        if (row.named)
            document = savedDocument(QStringLiteral("named.bw"), {});
        else if (row.duplicate)
            document = controller->duplicateDocument(savedDocument(QStringLiteral("original.bw"), {}), false, nullptr);
        else
            document = controller->openUntitledDocumentAndDisplay(false, nullptr);
        ASSERT_NE(document, nullptr) << row.document;
        addClient(document, QStringLiteral("Nia"));
        ASSERT_TRUE(document->isDocumentEdited()) << row.document;

        // Autosave runs a while after the last change.
        document->setAutosaveDelay(0);
        for (int i = 0; i < 20 && document->hasUnautosavedChanges(); ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(document->hasUnautosavedChanges()) << row.document;
        EXPECT_FALSE(document->isAutosaveScheduled()) << row.document;
        EXPECT_EQ(document->isDocumentEdited(), row.editedAfterAutosave) << row.document;
        EXPECT_EQ(controller->hasEditedDocuments(), row.editedAfterAutosave) << row.document;

        // A name ends it.
        if (!row.named) {
            StoreError error;
            ASSERT_TRUE(document->saveToUrl(url(QStringLiteral("named-now.bw")), Document::SaveOperation::SaveAs, &error))
                << error.message().toStdString();
            EXPECT_FALSE(document->isDocumentEdited()) << row.document;
            EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("named-now.bw"))), QStringList{QStringLiteral("Nia")});
        }
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(dir.filePath(QStringLiteral("named-now.bw")));
    }

    // Undoing every change since it was made leaves nothing to ask about.
    Document *document = controller->openUntitledDocumentAndDisplay(false, nullptr);
    ASSERT_NE(document, nullptr);
    document->updateChangeCount(Document::ChangeType::Done);
    document->autosaveWithImplicitCancellability(false, {});
    EXPECT_TRUE(document->isDocumentEdited());
    document->updateChangeCount(Document::ChangeType::Undone);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->hasUnautosavedChanges()) << "the file still holds the change";
}

// The untitled documents' files in the private temporary folder.
QStringList untitledFiles()
{
    return QDir(PrivateTemp::folder()).entryList({QStringLiteral("untitled-*.billwright")}, QDir::Files | QDir::Hidden);
}

// A launch reads the files it opens while it sets itself up: a document takes
// what was read meanwhile, and meets the same answers it would have met
// reading the file itself.
TEST_F(DocumentTest, WhatALaunchPreparesIsWhatItsDocumentsOpen)
{
    const auto model = [] { return clientModel(); };
    savedDocument(QStringLiteral("ready.bw"), {QStringLiteral("Ada")})->close();
    const QString junkPath = dir.filePath(QStringLiteral("junk.bw"));
    QFile junk(junkPath);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();

    // A file read meanwhile opens from that reading, to be edited and saved.
    Document::prepareToRead(url(QStringLiteral("ready.bw")), model);
    StoreError error;
    Document *ready = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("ready.bw")), false, &error);
    ASSERT_NE(ready, nullptr) << error.message().toStdString();
    EXPECT_FALSE(ready->isLockedOrInReadOnlyMode());
    EXPECT_EQ(clientNames(ready->managedObjectContext()), QStringList{QStringLiteral("Ada")});
    addClient(ready, QStringLiteral("Bo"));
    ASSERT_TRUE(ready->save(&error)) << error.message().toStdString();
    ready->close();
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("ready.bw"))), (QStringList{"Ada", "Bo"}));

    // A file that is no document is refused as it would be otherwise.
    Document::prepareToRead(QUrl::fromLocalFile(junkPath), model);
    EXPECT_EQ(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(junkPath), false, &error), nullptr);
    EXPECT_EQ(error.code(), StoreError::NotAStore);
    EXPECT_EQ(QFileInfo(junkPath).size(), 4096);

    // A file that became read-only after it was prepared opens read-only: what
    // was prepared for writing is dropped.
    const QString path = dir.filePath(QStringLiteral("ready.bw"));
    Document::prepareToRead(url(QStringLiteral("ready.bw")), model);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    Document *readOnly = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("ready.bw")), false, &error);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_NE(readOnly, nullptr) << error.message().toStdString();
    EXPECT_TRUE(readOnly->isStoreReadOnly());
    readOnly->close();

    // A new document's file made meanwhile is the next new document's; one
    // nobody asked for goes at the end.
    const QStringList before = untitledFiles();
    Document::prepareUntitled(model);
    Document *fresh = controller->openUntitledDocumentAndDisplay(false, &error);
    ASSERT_NE(fresh, nullptr) << error.message().toStdString();
    EXPECT_EQ(untitledFiles().size(), before.size() + 1);
    addClient(fresh, QStringLiteral("Cy"));
    ASSERT_TRUE(fresh->saveToUrl(url(QStringLiteral("fresh.bw")), Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("fresh.bw"))), QStringList{QStringLiteral("Cy")});
    EXPECT_EQ(untitledFiles(), before);
    Document::prepareUntitled(model);
    Document::prepareToRead(url(QStringLiteral("fresh.bw")), model);
    StorePreparation::discardAll();
    EXPECT_EQ(untitledFiles(), before);
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("fresh.bw"))), QStringList{QStringLiteral("Cy")});
}

TEST_F(DocumentTest, UntitledDocumentsAreNumberedWithTheLowestFreeNumber)
{
    auto make = [this] { return controller->openUntitledDocumentAndDisplay(false, nullptr); };
    Document *first = make();
    Document *second = make();
    Document *third = make();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(third->displayName(), QStringLiteral("Untitled 3"));

    second->close();
    Document *again = make();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->displayName(), QStringLiteral("Untitled 2"));

    // A document with a name gives its number back.
    StoreError error;
    ASSERT_TRUE(first->saveToUrl(url(QStringLiteral("first.bw")), Document::SaveOperation::SaveAs, &error));
    EXPECT_EQ(first->displayName(), QStringLiteral("first"));
    Document *fresh = make();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->displayName(), QStringLiteral("Untitled"));
    Document *copy = controller->duplicateDocument(first, false, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->displayName(), QStringLiteral("Untitled 4"));
}

// Writes a file of the given size.
void writeFile(const QString &path, qsizetype size = 64)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(size, 'x'));
}

// A kill during Save As or Save To leaves its partial copy beside the target;
// the next copy there, or the next opening of the file, removes it, and
// nothing but such copies.
TEST_F(DocumentTest, PartialCopiesOfAKilledSaveAreRemovedAtTheNextSaveThereOrOpen)
{
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    const struct {
        QString name;
        bool stale;
    } entries[] = {
        {QStringLiteral(".target.bw.%1.tmp").arg(hex), true},
        {QStringLiteral(".target.bw.%1.tmp-journal").arg(hex), true},
        {QStringLiteral(".target.bw.%1.tmp").arg(QString(hex).replace(QLatin1Char('0'), QLatin1Char('f'))), true},
        {QStringLiteral(".target.bw.%1.tmp").arg(hex.toUpper()), false},
        {QStringLiteral(".target.bw.%1.tmp").arg(hex.left(31)), false},
        {QStringLiteral(".target.bw.%1g.tmp").arg(hex.left(31)), false},
        {QStringLiteral(".target.bw.%1.tmp.keep").arg(hex), false},
        {QStringLiteral(".target.bw.%1.TMP").arg(hex), false},
        {QStringLiteral(".other.bw.%1.tmp").arg(hex), false},
        {QStringLiteral("x.target.bw.%1.tmp").arg(hex), false},
        {QStringLiteral(".target.bw.bak.%1.tmp").arg(hex), false},
        {QStringLiteral("target.bw.%1.tmp").arg(hex), false},
    };
    auto plant = [&] {
        for (const auto &entry : entries)
            writeFile(dir.filePath(entry.name));
    };
    auto check = [&](const char *when) {
        for (const auto &entry : entries)
            EXPECT_EQ(QFileInfo::exists(dir.filePath(entry.name)), !entry.stale) << when << ": " << entry.name.toStdString();
    };

    // Save To.
    plant();
    Document *document = savedDocument(QStringLiteral("source.bw"), {QStringLiteral("Oda")});
    ASSERT_NE(document, nullptr);
    StoreError error;
    ASSERT_TRUE(document->saveToUrl(url(QStringLiteral("target.bw")), Document::SaveOperation::SaveTo, &error));
    check("Save To");
    // Save As.
    plant();
    ASSERT_TRUE(document->saveToUrl(url(QStringLiteral("target.bw")), Document::SaveOperation::SaveAs, &error));
    check("Save As");
    // Opening.
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    plant();
    ASSERT_NE(controller->openDocumentWithContentsOfUrl(url(QStringLiteral("target.bw")), false, &error), nullptr);
    check("opening");
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("target.bw"))), QStringList{QStringLiteral("Oda")});
}

TEST_F(DocumentTest, OnlyPlainFilesOfOursThatNobodyWritesCountAsPartialCopies)
{
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeff");
    const QString target = dir.filePath(QStringLiteral("t.bw"));
    auto copyName = [&](const QString &digits) { return dir.filePath(QStringLiteral(".t.bw.%1.tmp").arg(digits)); };

    // A link of the pattern is none of ours: it stays, and so does what it
    // points to.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    writeFile(elsewhere);
    const QString link = copyName(hex);
    ASSERT_TRUE(QFile::link(elsewhere, link));
    // A folder of the pattern stays.
    const QString folder = copyName(QString(hex).replace(QLatin1Char('0'), QLatin1Char('1')));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A copy another process is writing (SQLite holds it locked) stays.
    const QString busy = copyName(QString(hex).replace(QLatin1Char('0'), QLatin1Char('2')));
    writeFile(busy);
    const QString busyJournal = busy + QStringLiteral("-journal");
    writeFile(busyJournal);
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const QByteArray busyPath = QFile::encodeName(busy);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(busyPath.constData(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        char byte = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
        n = ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);

    // One plain leftover beside them goes.
    const QString leftover = copyName(QString(hex).replace(QLatin1Char('0'), QLatin1Char('3')));
    writeFile(leftover);
    EXPECT_EQ(Document::removeStaleCopies(target), 1);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo::exists(busy)) << "locked by the process writing it";
    EXPECT_TRUE(QFileInfo::exists(busyJournal)) << "the journal of a copy being written";

    const char byte = 0;
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    // Once nobody holds it, it is a leftover like any other.
    EXPECT_EQ(Document::removeStaleCopies(target), 2);
    EXPECT_FALSE(QFileInfo::exists(busy));
    EXPECT_FALSE(QFileInfo::exists(busyJournal));
}

TEST_F(DocumentTest, RecentDocumentsAreNewestFirstWithoutRepeatsAndReadStrictly)
{
    controller->setMaximumRecentDocumentCount(3);
    for (const char *name : {"a", "b", "c", "a", "d"})
        controller->noteNewRecentDocumentURL(url(QString::fromLatin1(name)));
    EXPECT_EQ(controller->recentDocumentURLs(), (QList<QUrl>{url("d"), url("a"), url("c")}));
    // Reopening the newest one, as most launches do, changes nothing and writes nothing.
    QSignalSpy changed(controller.get(), &DocumentController::recentDocumentsChanged);
    controller->noteNewRecentDocumentURL(url("d"));
    EXPECT_EQ(changed.count(), 0);
    controller->noteNewRecentDocumentURL(url("c"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller->recentDocumentURLs(), (QList<QUrl>{url("c"), url("d"), url("a")}));

    defaults->setObject(QVariantList{QStringLiteral("relative/path"), 42, dir.filePath(QStringLiteral("ok"))},
                        DocumentController::RecentDocumentsKey);
    EXPECT_EQ(controller->recentDocumentURLs(), QList<QUrl>{url("ok")});
    controller->noteNewRecentDocumentURL(QUrl(QStringLiteral("https://example.com/x")));
    EXPECT_EQ(controller->recentDocumentURLs(), QList<QUrl>{url("ok")});

    controller->clearRecentDocuments();
    EXPECT_TRUE(controller->recentDocumentURLs().isEmpty());
}

TEST_F(DocumentTest, RecentDocumentsReachTheFileAfterTheFirstPaintOfTheWindowBeingShown)
{
    // What the file on the disk holds (the process's own settings objects
    // share what is not written yet).
    const QString file = defaults->filePath();
    const auto written = [&] {
        QFile plist(file);
        QList<QUrl> urls;
        if (!plist.open(QIODevice::ReadOnly))
            return urls;
        const QVariantList paths =
            PropertyList::read(plist.readAll()).toMap().value(DocumentController::RecentDocumentsKey).toList();
        for (const QVariant &path : paths)
            urls.append(QUrl::fromLocalFile(path.toString()));
        return urls;
    };
    // A window shown and not painted yet: the list waits for its paint.
    Window window(QRectF(0, 0, 300, 200));
    window.makeKeyAndOrderFront();
    ASSERT_EQ(Window::shownAwaitingFirstPaint(), &window);
    controller->noteNewRecentDocumentURL(url("shown"));
    EXPECT_EQ(controller->recentDocumentURLs(), QList<QUrl>{url("shown")});
    EXPECT_TRUE(written().isEmpty()) << "written before the window painted";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.hasBeenPainted(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(written(), QList<QUrl>{url("shown")});
    window.close();
    // With no window to wait for, once control is back in the loop; and a
    // controller that goes before that writes what it kept.
    controller->noteNewRecentDocumentURL(url("loop"));
    EXPECT_EQ(written().value(0), url("shown"));
    QCoreApplication::processEvents();
    EXPECT_EQ(written().value(0), url("loop"));
    controller->noteNewRecentDocumentURL(url("gone"));
    controller = std::make_unique<DocumentController>([] { return std::make_unique<Document>(clientModel()); },
                                                      defaults.get());
    EXPECT_EQ(written().value(0), url("gone"));
}

} // namespace

namespace {

// Holds the work of every StoreWorkPanel on its thread until released, and
// counts the runs.
class StoreWorkHeld {
public:
    StoreWorkHeld()
    {
        // Held for a while at most: work that keeps the window from
        // answering never meets the timer that lets it go, and the test
        // then fails instead of hanging.
        StoreWorkPanel::setWorkGateForTesting([this] {
            std::unique_lock lock(m_lock);
            ++m_runs;
            if (!m_released.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; }))
                m_gaveUp = true;
        });
    }
    ~StoreWorkHeld()
    {
        release();
        StoreWorkPanel::setWorkGateForTesting({});
    }
    void release()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_released.notify_all();
    }
    int runs()
    {
        std::lock_guard lock(m_lock);
        return m_runs;
    }
    // Whether the work went on by the gate's own time limit.
    bool gaveUp()
    {
        std::lock_guard lock(m_lock);
        return m_gaveUp;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_open = false;
    bool m_gaveUp = false;
    int m_runs = 0;
};

// Counts the checks of files' pages (the full one, the quick one) made
// while it lives, on any thread.
class ChecksCounted {
public:
    ChecksCounted()
    {
        Connection::setBeforeCheck([this](bool full) { ++(full ? m_full : m_quick); });
    }
    ~ChecksCounted() { Connection::setBeforeCheck({}); }
    ChecksCounted(const ChecksCounted &) = delete;
    ChecksCounted &operator=(const ChecksCounted &) = delete;
    int full() const { return m_full; }
    int quick() const { return m_quick; }

private:
    std::atomic<int> m_full{0};
    std::atomic<int> m_quick{0};
};

} // namespace

// The full check of a copy runs on a thread of its own, once per copy, and
// no other check of its pages is made before the document is the copy:
// the window goes on answering (its timers fire) while the check is held
// back, and the copy takes its name once the check has passed. So also
// where the copy is made of the window's own version, or of what still
// reads of a damaged file.
TEST_F(DocumentTest, ACopysCheckLeavesTheWindowAnsweringAndRunsOnce)
{
    const struct {
        const char *how;
        Document::SaveOperation operation;
        // What another program does to the file first: Save As then writes
        // the window's own version, with its changes, into its copy; one
        // whose tables it changed, through a file made by our own code.
        const char *theirs;
        // The disk fails under the open file: the copy is made of what
        // still reads of it.
        bool damaged;
    } cases[] = {
        {"Save To", Document::SaveOperation::SaveTo, nullptr, false},
        {"Save As", Document::SaveOperation::SaveAs, nullptr, false},
        {"Save As of a file another program changed", Document::SaveOperation::SaveAs,
         "UPDATE Client SET name = 'Ada (theirs)'", false},
        {"Save As of a file whose tables another program changed", Document::SaveOperation::SaveAs,
         "CREATE INDEX theirs_ix ON Client(lower(name))", false},
        {"Save As of a damaged file", Document::SaveOperation::SaveAs, nullptr, true},
    };
    Alert::setResponderForTesting([](const Alert &) { return int(Alert::FirstButtonReturn); });
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        closeAllAndDelete();
        const QString name = QStringLiteral("held-%1.bw").arg(++n);
        QStringList clients{QStringLiteral("Ada")};
        if (c.damaged)
            clients = manyClients();
        savedDocument(name, clients);
        closeAllAndDelete();
        StoreError error;
        Document *document = controller->openDocumentWithContentsOfUrl(url(name), false, &error);
        ASSERT_NE(document, nullptr) << error.message().toStdString();
        ASSERT_TRUE(document->checkedIntact(nullptr));
        if (c.theirs) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(name)).constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, c.theirs, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            document->lookForOutsideChanges();
        }
        if (c.damaged) {
            const qint64 page = middleClientPage(dir.filePath(name));
            ASSERT_GT(page, 0);
            ASSERT_TRUE(testsupport::overwriteBytes(dir.filePath(name), (page - 1) * 4096 + 8, QByteArray(4000, '\x33')));
            clientNames(document->managedObjectContext());
            ASSERT_TRUE(document->isStoreDamaged());
        }
        addClient(document, QStringLiteral("Bo"));
        const QString copy = dir.filePath(QStringLiteral("copy-%1.bw").arg(n));
        std::optional<ChecksCounted> checks(std::in_place);
        std::optional<StoreWorkHeld> held(std::in_place);
        int ticks = 0;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (held->runs() == 1 && ++ticks == 5) {
                EXPECT_FALSE(QFileInfo::exists(copy)) << "no name before the check has passed";
                held->release();
            }
        });
        answering.start();
        // Released in time or not, the save ends (and the timer goes
        // with this case).
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&held] { held->release(); });
        giveUp.start(10000);
        EXPECT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), c.operation, &error)) << error.message().toStdString();
        answering.stop();
        EXPECT_FALSE(held->gaveUp()) << "the copy's check held the window until its time ran out";
        EXPECT_GE(ticks, 5) << "the window answered while the copy was checked";
        EXPECT_EQ(held->runs(), 1) << "one check per copy";
        held.reset();
        EXPECT_EQ(checks->full(), 1) << "one check per copy";
        EXPECT_EQ(checks->quick(), 0) << "no check more of what was checked";
        checks.reset();
        EXPECT_TRUE(namesInFile(copy).contains(QStringLiteral("Bo")));
        EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1);
    }
}

// What the window changes while Save As takes and checks the copy (a key,
// a timer's tick) stays in the document, which moves to the copy: it shows
// edited, and the next save writes the change into the copy's file alone.
// So whichever way the copy is made; a copy of the window's version, which
// the document goes on over with its undo steps, takes the change with the
// others at once.
TEST_F(DocumentTest, AChangeMadeWhileTheCopyIsCheckedStaysForTheNextSave)
{
    const struct {
        const char *how;
        const char *theirs;
        bool damaged;
        bool takenAtOnce = false;
    } cases[] = {
        {"a copy of the file", nullptr, false},
        {"a copy of the window's version of a file another program changed", "UPDATE Client SET name = 'Ada (theirs)'",
         false, true},
        {"a copy of what still reads of a damaged file", nullptr, true},
    };
    Alert::setResponderForTesting([](const Alert &) { return int(Alert::FirstButtonReturn); });
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        closeAllAndDelete();
        const QString name = QStringLiteral("meanwhile-%1.bw").arg(++n);
        QStringList clients{QStringLiteral("Ada")};
        if (c.damaged)
            clients = manyClients();
        savedDocument(name, clients);
        closeAllAndDelete();
        StoreError error;
        Document *document = controller->openDocumentWithContentsOfUrl(url(name), false, &error);
        ASSERT_NE(document, nullptr) << error.message().toStdString();
        ASSERT_TRUE(document->checkedIntact(nullptr));
        if (c.damaged) {
            const qint64 page = middleClientPage(dir.filePath(name));
            ASSERT_GT(page, 0);
            ASSERT_TRUE(testsupport::overwriteBytes(dir.filePath(name), (page - 1) * 4096 + 8, QByteArray(4000, '\x33')));
            clientNames(document->managedObjectContext());
            ASSERT_TRUE(document->isStoreDamaged());
        }
        // Two clients the copy takes (saved first, or unsaved into a copy
        // of the window's version); one is renamed, the other deleted
        // while the copy is checked.
        addClient(document, QStringLiteral("Bo"));
        addClient(document, QStringLiteral("Dee"));
        QPointer<Document> guard(document);
        ManagedObject *bo = nullptr;
        ManagedObject *dee = nullptr;
        for (ManagedObject *client : document->managedObjectContext()->insertedObjects()) {
            const QString was = client->valueForKey(QStringLiteral("name")).toString();
            if (was == QLatin1String("Bo"))
                bo = client;
            else if (was == QLatin1String("Dee"))
                dee = client;
        }
        ASSERT_TRUE(bo && dee);
        if (c.theirs) {
            // Both change Ada: the file refuses the window's changes, and
            // the copy is made of the window's version.
            for (ManagedObject *client :
                 document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
                if (client->valueForKey(QStringLiteral("name")).toString() == QLatin1String("Ada"))
                    client->setValueForKey(QStringLiteral("Ada (ours)"), QStringLiteral("name"));
            document->managedObjectContext()->processPendingChanges();
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(name)).constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, c.theirs, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const QString copy = dir.filePath(QStringLiteral("meanwhile-copy-%1.bw").arg(n));
        // A window the user types in while the copy is checked.
        DocumentTestEditorWindow typing;
        typing.document = document;
        document->addWindow(&typing);
        typing.show();
        const auto away = qScopeGuard([&] {
            if (guard)
                document->removeWindow(&typing);
        });
        std::optional<StoreWorkHeld> held(std::in_place);
        bool changed = false;
        QTimer meanwhile;
        meanwhile.setInterval(10);
        QObject::connect(&meanwhile, &QTimer::timeout, [&] {
            if (held->runs() == 0 || changed)
                return;
            // A new client, one renamed and one deleted, as the user would.
            if (!guard)
                return;
            Context *context = document->managedObjectContext();
            addClient(document, QStringLiteral("Cy"));
            bo->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
            context->deleteObject(dee);
            context->processPendingChanges();
            typing.typed = QStringLiteral("Dot");
            changed = true;
            held->release();
        });
        meanwhile.start();
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&held] { held->release(); });
        giveUp.start(10000);
        EXPECT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
        meanwhile.stop();
        held.reset();
        ASSERT_TRUE(changed) << "nothing was changed while the copy was checked";
        ASSERT_EQ(document->filePath(), copy);
        const QStringList shown = clientNames(document->managedObjectContext());
        EXPECT_TRUE(shown.contains(QStringLiteral("Cy"))) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Bob")));
        EXPECT_FALSE(shown.contains(QStringLiteral("Bo")));
        EXPECT_FALSE(shown.contains(QStringLiteral("Dee")));
        EXPECT_EQ(shown.count(QStringLiteral("Cy")), 1);
        EXPECT_EQ(shown.count(QStringLiteral("Dot")), 1) << "what was typed meanwhile";
        EXPECT_EQ(document->isDocumentEdited(), !c.takenAtOnce) << "the change made meanwhile counts as saved, or not";
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
        // The copy's file alone, as a backup program copying it would find it.
        const QString alone = dir.filePath(QStringLiteral("meanwhile-alone-%1.bw").arg(n));
        QFile::remove(alone);
        ASSERT_TRUE(QFile::copy(copy, alone));
        const QStringList written = namesInFile(alone);
        EXPECT_EQ(written.count(QStringLiteral("Cy")), 1) << written.join(u',').toStdString();
        EXPECT_EQ(written.count(QStringLiteral("Dot")), 1);
        EXPECT_TRUE(written.contains(QStringLiteral("Bob")));
        EXPECT_FALSE(written.contains(QStringLiteral("Bo")));
        EXPECT_FALSE(written.contains(QStringLiteral("Dee")));
        EXPECT_EQ(written.size(), shown.size());
        if (c.theirs) {
            EXPECT_TRUE(written.contains(QStringLiteral("Ada (ours)"))) << written.join(u',').toStdString();
        }
    }
}

// Save As of a copy of the file goes on with the document's own objects and
// undo steps: a step made while the copy was checked and one made before it
// are each one undo, by name; an object made meanwhile keeps its key apart
// from those the copy hands out afterwards; and another program's commit to
// the copy is followed as any file's is.
TEST_F(DocumentTest, SaveAsKeepsTheObjectsAndEveryUndoStep)
{
    savedDocument(QStringLiteral("steps.bw"), {QStringLiteral("Ada")});
    closeAllAndDelete();
    StoreError error;
    Document *document = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("steps.bw")), false, &error);
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    ASSERT_TRUE(document->checkedIntact(nullptr));
    QPointer<Document> guard(document);
    Context *context = document->managedObjectContext();
    UndoManager *undo = context->undoManager();
    ASSERT_NE(undo, nullptr);
    auto step = [&](const QString &name, const std::function<void()> &change) {
        undo->beginUndoGrouping();
        change();
        undo->setActionName(name);
        undo->endUndoGrouping();
        context->processPendingChanges();
    };
    step(QStringLiteral("Add Bo"), [&] { addClient(document, QStringLiteral("Bo")); });
    const QString copy = dir.filePath(QStringLiteral("steps-copy.bw"));
    std::optional<StoreWorkHeld> held(std::in_place);
    bool changed = false;
    QTimer meanwhile;
    meanwhile.setInterval(10);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (held->runs() == 0 || changed || !guard)
            return;
        step(QStringLiteral("Add Cy"), [&] { addClient(document, QStringLiteral("Cy")); });
        changed = true;
        held->release();
    });
    meanwhile.start();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&held] { held->release(); });
    giveUp.start(10000);
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    meanwhile.stop();
    held.reset();
    ASSERT_TRUE(changed) << "nothing was changed while the copy was checked";
    ASSERT_EQ(document->filePath(), copy);
    EXPECT_EQ(document->managedObjectContext(), context) << "the objects on show were replaced";
    ASSERT_EQ(document->managedObjectContext()->undoManager(), undo);
    EXPECT_TRUE(document->isDocumentEdited());
    // One more after Save As: a key of its own beside Cy's, which the copy
    // never recorded.
    step(QStringLiteral("Add Dee"), [&] { addClient(document, QStringLiteral("Dee")); });
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_EQ(namesInFile(copy), (QStringList{"Ada", "Bo", "Cy", "Dee"}));
    EXPECT_EQ(namesInFile(dir.filePath(QStringLiteral("steps.bw"))), (QStringList{"Ada", "Bo"}))
        << "the original took a save after Save As";
    const struct {
        const char *name;
        QStringList left;
    } undone[] = {
        {"Add Dee", {"Ada", "Bo", "Cy"}},
        {"Add Cy", {"Ada", "Bo"}},
        {"Add Bo", {"Ada"}},
    };
    for (const auto &each : undone) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(undo->canUndo()) << "the step is gone";
        EXPECT_EQ(undo->undoActionName(), QString::fromLatin1(each.name));
        undo->undo();
        context->processPendingChanges();
        EXPECT_EQ(clientNames(context), each.left);
    }
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_EQ(namesInFile(copy), QStringList{"Ada"});
    // Another program's commit to the copy shows in the window.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE Client SET name = 'Ada (theirs)'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The window's own watch looks at the file.
    DocumentTestEditorWindow window;
    window.document = document;
    document->addWindow(&window);
    window.show();
    const auto away = qScopeGuard([&] {
        if (guard)
            guard->removeWindow(&window);
    });
    document->setWatchInterval(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard && clientNames(guard->managedObjectContext()) == QStringList{"Ada (theirs)"}; }, 5000))
        << (guard ? clientNames(guard->managedObjectContext()).join(u',').toStdString() : std::string("closed"));
}

// A save that meets another program's write waits for it with the window
// answering, and goes into the file once the other program has committed.
TEST_F(DocumentTest, ASaveWaitsForAnotherProgramsWriteWithTheWindowAnswering)
{
    Document *document = reopenedFromItsFile();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->checkedIntact(nullptr));
    const QString path = dir.filePath(QStringLiteral("f.bw"));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE zmeta SET value = value WHERE key = 'uuid'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    addClient(document, QStringLiteral("Bo"));
    // The other program ends its write only once the window has answered
    // for a while: a wait that held the window would never see it end.
    int ticks = 0;
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (++ticks == 30) {
            EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    });
    answering.start();
    StoreError error;
    const bool saved = document->save(&error);
    answering.stop();
    if (ticks < 30)
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_TRUE(saved) << error.message().toStdString();
    EXPECT_GE(ticks, 30);
    EXPECT_EQ(namesInFile(path), (QStringList{"Ada", "Bo"}));
}

namespace {

// Once a modal progress panel whose text starts with the given words is up
// with its Cancel, presses Cancel through the window system, as a user
// would, and notes that it did; `afterCancel` runs at every turn of the
// poll from then on, for as long as anything still runs the event loop.
void pressCancelOfPanelSaying(QTimer &poll, const QString &words, bool &pressed,
                              std::function<void()> afterCancel = {})
{
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, words, &pressed, afterCancel] {
        if (pressed) {
            if (afterCancel)
                afterCancel();
            else
                poll.stop();
            return;
        }
        auto *panel = qobject_cast<QProgressDialog *>(
            platform::StoreWorkPanel::shownPanel() ? platform::StoreWorkPanel::shownPanel() : QApplication::activeModalWidget());
        if (!panel || !panel->isVisible() || !panel->windowHandle() || !panel->labelText().startsWith(words))
            return;
        auto *cancel = panel->findChild<QPushButton *>();
        if (!cancel || !cancel->isVisible())
            return;
        pressed = true;
        QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          cancel->mapTo(panel, cancel->rect().center()));
    });
    poll.start();
}

} // namespace

// Cancel in the panel that waits for another program's write, pressed
// there: the save stops at once, while the other program still writes; the
// document keeps its change and the file is as the other program left it,
// and a save once it has finished writes the change.
TEST_F(DocumentTest, CancelInTheWaitForAnotherProgramsWriteStopsTheSave)
{
    Document *document = reopenedFromItsFile();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->checkedIntact(nullptr));
    const QString path = dir.filePath(QStringLiteral("f.bw"));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    bool otherWriting = true;
    const auto closeOther = qScopeGuard([other, &otherWriting] {
        if (otherWriting)
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE zmeta SET value = value WHERE key = 'uuid'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    addClient(document, QStringLiteral("Bo"));
    // The other program lets go a few turns of the window's event loop
    // after Cancel: a wait that went on past Cancel sees it let go and
    // saves; one that Cancel stopped has returned before that.
    constexpr int TurnsBeforeTheOtherLetsGo = 5;
    int turnsAfterCancel = 0;
    bool pressed = false;
    QTimer poll;
    pressCancelOfPanelSaying(poll, QStringLiteral("Waiting for another program to finish writing"), pressed, [&] {
        if (++turnsAfterCancel == TurnsBeforeTheOtherLetsGo && otherWriting) {
            EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            otherWriting = false;
        }
    });
    StoreError error;
    const bool saved = document->save(&error);
    poll.stop();
    ASSERT_TRUE(pressed) << "the panel came up with its Cancel";
    EXPECT_FALSE(saved) << "the save went on past Cancel";
    EXPECT_TRUE(otherWriting) << "the wait went on past Cancel until the other program let go ("
                              << turnsAfterCancel << " turns after Cancel)";
    EXPECT_TRUE(document->isDocumentEdited()) << "the change was dropped";
    if (otherWriting) {
        EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        otherWriting = false;
    }
    EXPECT_EQ(namesInFile(path), QStringList{QStringLiteral("Ada")});
    EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_EQ(namesInFile(path), (QStringList{"Ada", "Bo"}));
}

// Cancel in the repair's window is heard at once, whatever holds the repair
// up on its thread (a disk slow to answer): the window goes back to the
// user, and the repair, once it gets on, stops and takes away what it wrote.
TEST_F(DocumentTest, ACancelledRepairGoesBackToTheUserAtOnce)
{
    const QString name = QStringLiteral("slow.bw");
    const QString path = dir.filePath(name);
    const QString target = dir.filePath(QStringLiteral("chosen.bw"));
    savedDocument(name, manyClients());
    closeAllAndDelete();
    StoreError error;
    Document *document = controller->openDocumentWithContentsOfUrl(url(name), false, &error);
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    ASSERT_TRUE(document->checkedIntact(nullptr));
    addClient(document, QStringLiteral("Zoe"));
    const qint64 page = middleClientPage(path);
    ASSERT_GT(page, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4088, '\x5A')));
    Alert::setResponderForTesting([](const Alert &) { return int(Alert::FirstButtonReturn); });

    // The repair is held on its thread until the test lets it go.
    struct Held {
        std::mutex lock;
        std::condition_variable released;
        bool open = false;
        void release()
        {
            std::lock_guard guard(lock);
            open = true;
            released.notify_all();
        }
    };
    auto held = std::make_shared<Held>();
    // Held for a while at most, so that a repair that keeps the window from
    // answering fails the test instead of hanging it.
    StoreRepairPanel::setWorkGateForTesting([held] {
        std::unique_lock guard(held->lock);
        held->released.wait_for(guard, std::chrono::seconds(20), [&held] { return held->open; });
    });
    const auto letGo = qScopeGuard([held] {
        held->release();
        StoreRepairPanel::setWorkGateForTesting({});
    });
    bool pressed = false;
    QTimer poll;
    pressCancelOfPanelSaying(poll, QStringLiteral("Reading what can still be read"), pressed);
    // Only a guard against a window that never comes back: it lets the
    // repair go, and the test then fails below, the window having come back
    // only once the repair's thread got on.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [held] { held->release(); });
    giveUp.start(15000);
    EXPECT_FALSE(document->saveToUrl(QUrl::fromLocalFile(target), Document::SaveOperation::SaveAs, &error));
    const bool stillHeld = [&held] {
        std::lock_guard guard(held->lock);
        return !held->open;
    }();
    giveUp.stop();
    ASSERT_TRUE(pressed) << "the repair's window came up";
    EXPECT_TRUE(stillHeld) << "the window came back only once the repair's thread got on, not at Cancel";
    EXPECT_EQ(error.code(), StoreError::Cancelled) << error.message().toStdString();
    EXPECT_EQ(document->filePath(), path);
    held->release();
    // The repair gets on, stops, and leaves nothing behind.
    EXPECT_TRUE(runUntil(
        [&] {
            return QDir(dir.path()).entryList({QStringLiteral(".chosen*"), QStringLiteral("chosen*")},
                                             QDir::Files | QDir::Hidden)
                .isEmpty();
        },
        10000));
}

namespace {

// What the notes of copies under way say, each part of a note (the
// target first) on its own: by note.
QList<QStringList> copyNotes()
{
    QList<QStringList> said;
    const QDir notes(CopiesUnderWay::folder());
    for (const QString &note : notes.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(notes.filePath(note));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList parts;
        for (const QByteArray &part : file.readAll().split('\0'))
            parts.append(QFile::decodeName(part));
        said.append(parts);
    }
    return said;
}

// The targets the notes of copies under way name.
QStringList notedCopyTargets()
{
    QStringList targets;
    for (const QStringList &note : copyNotes())
        targets.append(note.value(0));
    return targets;
}

} // namespace

// A repair cancelled while its thread is still writing (as the opening of a
// damaged file makes one) leaves nothing beside its target once the window
// is back, whatever comes next: a quit then, which ends the thread where it
// stands, leaves a note naming the target until the thread is done, by
// which the next launch takes away anything it wrote meanwhile.
TEST_F(DocumentTest, ACancelledRepairLeavesNothingBesideItsTargetAndANoteWhileItRuns)
{
    const QString name = QStringLiteral("damaged.bw");
    const QString path = dir.filePath(name);
    savedDocument(name, manyClients());
    closeAllAndDelete();
    const qint64 page = middleClientPage(path);
    ASSERT_GT(page, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096 + 8, QByteArray(4088, '\x5A')));
    const QString target = StoreRepair::repairedCopyPath(path);
    const QString hidden = QLatin1Char('.') + QFileInfo(target).fileName() + QStringLiteral(".*");
    const auto beside = [&] { return QDir(dir.path()).entryList({hidden}, QDir::Files | QDir::Hidden); };
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-shm")))
        << "the damaged file is at rest";

    // The repair is held on its thread once it has begun to write its copy.
    struct Held {
        std::mutex lock;
        std::condition_variable released;
        bool holding = false;
        bool open = false;
        void release()
        {
            std::lock_guard guard(lock);
            open = true;
            released.notify_all();
        }
    };
    auto held = std::make_shared<Held>();
    StoreRepairPanel::setStepGateForTesting([held](double done) {
        if (done < 0.01)
            return;
        std::unique_lock guard(held->lock);
        held->holding = true;
        held->released.wait(guard, [&held] { return held->open; });
    });
    const auto letGo = qScopeGuard([held] {
        held->release();
        StoreRepairPanel::setStepGateForTesting({});
    });
    QStringList writtenWhenCancelled;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *panel = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        {
            std::lock_guard guard(held->lock);
            if (!held->holding)
                return;
        }
        if (!panel || !panel->isVisible() || !panel->windowHandle())
            return;
        writtenWhenCancelled = beside();
        QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        poll.stop();
    });
    poll.start();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [held] { held->release(); });
    giveUp.start(15000);
    StoreError error;
    const std::optional<StoreRepair::Result> repaired =
        StoreRepairPanel::run(path, target, {clientModel()}, &error);
    EXPECT_FALSE(repaired);
    EXPECT_EQ(error.code(), StoreError::Cancelled) << error.message().toStdString();
    ASSERT_FALSE(writtenWhenCancelled.isEmpty()) << "the repair had begun to write its copy when cancelled";
    // The thread is still held where it was writing.
    EXPECT_EQ(beside(), QStringList()) << "what the repair wrote is gone once the window is back";
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-shm")))
        << "nor is the log its reading made beside the damaged file, which a quit now would leave";
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(notedCopyTargets().contains(QFileInfo(target).absoluteFilePath()))
        << "while the repair's thread runs, a note names its target: "
        << notedCopyTargets().join(u' ').toStdString();
    // A quit now would end the thread where it stands: the note has the
    // next launch take away its copy, whole or not, and the log beside the
    // damaged file its reading may yet make.
    QStringList said;
    for (const QStringList &note : copyNotes())
        if (note.value(0) == QFileInfo(target).absoluteFilePath())
            said = note;
    EXPECT_EQ(said, QStringList({QFileInfo(target).absoluteFilePath(), QFileInfo(path).absoluteFilePath(),
                                 QStringLiteral("stopped")}))
        << said.join(u'|').toStdString();
    held->release();
    EXPECT_TRUE(runUntil([&] { return !notedCopyTargets().contains(QFileInfo(target).absoluteFilePath()); }, 10000))
        << "the note goes once the repair is done";
    EXPECT_EQ(beside(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(target));
}

namespace {

// Whether this process holds a POSIX lock on the file (SQLite's, on a file
// it has open), as the kernel lists the locks of every process.
bool holdsLockOn(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino));
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields.at(1) == "POSIX" && fields.at(4) == pid && fields.at(5).endsWith(inode))
            return true;
    }
    return false;
}

} // namespace

// The save panel lists the folder of an open document and tells the kind
// of each file there without reading it: a read of the document's file by
// a descriptor of this process, once closed, would drop the locks SQLite
// holds on it, and another program would take the file's log for unused.
TEST_F(DocumentTest, TheSavePanelListsAnOpenDocumentsFolderLeavingItsLocks)
{
    Document *document = reopenedFromItsFile();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->checkedIntact(nullptr));
    const QString path = dir.filePath(QStringLiteral("f.bw"));
    EXPECT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Ada")});
    ASSERT_TRUE(holdsLockOn(path)) << "the open document's file is locked as SQLite locks it";

    QFileDialog panel(nullptr, QStringLiteral("Save As"));
    SavePanel::prepare(panel);
    // The desktop's own panel (GTK's, KDE's) would list the folder in this
    // process, reading each file to tell its kind: ours is always shown.
    EXPECT_TRUE(panel.testOption(QFileDialog::DontUseNativeDialog));
    panel.setDirectory(dir.path());
    panel.show();
    auto *listing = panel.findChild<QFileSystemModel *>();
    ASSERT_NE(listing, nullptr);
    // Once the panel says what kind of file it is, it has looked at it.
    EXPECT_TRUE(runUntil(
        [&] {
            const QModelIndex kind = listing->index(path, 2);
            return kind.isValid() && !kind.data().toString().isEmpty();
        },
        10000));
    panel.hide();
    EXPECT_TRUE(holdsLockOn(path)) << "the document's file is still locked";
}

// A whole reading of the file again runs on a thread of its own: the window
// goes on answering (its timers fire), a panel with a bar comes up after a
// moment, and the window shows the state before until the new one is taken
// in whole. What is changed meanwhile goes along into the new state, for
// the next save.
TEST_F(DocumentTest, AWholeReadingAgainLeavesTheWindowAnsweringAndKeepsWhatChangedMeanwhile)
{
    closeAllAndDelete();
    const QString name = QStringLiteral("read-again.bw");
    savedDocument(name, {QStringLiteral("Ada")});
    closeAllAndDelete();
    StoreError error;
    Document *document = controller->openDocumentWithContentsOfUrl(url(name), false, &error);
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    QPointer<Document> guard(document);
    // The objects on show, as the window holds them.
    Context *before = document->managedObjectContext();
    const QList<ManagedObject *> onShow = before->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
    ASSERT_EQ(onShow.size(), 1);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(name)).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE Client SET name = 'Ada (theirs)'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    DocumentTestEditorWindow window;
    window.document = document;
    document->addWindow(&window);
    window.show();
    const auto away = qScopeGuard([&] {
        if (guard)
            document->removeWindow(&window);
    });
    std::optional<StoreWorkHeld> held(std::in_place);
    int ticks = 0;
    bool panelShown = false;
    bool changed = false;
    QString shownMeanwhile;
    bool sameStateMeanwhile = false;
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (held->runs() != 1 || changed || !guard)
            return;
        ++ticks;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog *>(widget) && widget->isVisible())
                panelShown = true;
        if (!panelShown)
            return;
        sameStateMeanwhile = document->managedObjectContext() == before;
        if (sameStateMeanwhile)
            shownMeanwhile = onShow.first()->valueForKey(QStringLiteral("name")).toString();
        addClient(document, QStringLiteral("Bo"));
        changed = true;
        held->release();
    });
    answering.start();
    // Released in time or not, the reading ends.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&held] { held->release(); });
    giveUp.start(10000);
    const bool reverted = document->revertToContentsOfUrl(document->fileUrl(), &error);
    answering.stop();
    EXPECT_FALSE(held->gaveUp()) << "the reading held the window until its time ran out";
    held.reset();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(reverted) << error.message().toStdString();
    EXPECT_GE(ticks, 2) << "the window answered while the file was read";
    EXPECT_TRUE(panelShown) << "no panel said the file was being read";
    EXPECT_TRUE(sameStateMeanwhile) << "the state before stays on show meanwhile";
    EXPECT_EQ(shownMeanwhile, QStringLiteral("Ada"));
    ASSERT_TRUE(changed) << "nothing was changed while the file was read";
    const QStringList shown = clientNames(document->managedObjectContext());
    EXPECT_TRUE(shown.contains(QStringLiteral("Ada (theirs)"))) << shown.join(u',').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Bo"))) << "a change made meanwhile is kept";
    EXPECT_TRUE(document->hasUnautosavedChanges());
    EXPECT_TRUE(document->saveToUrl(document->fileUrl(), Document::SaveOperation::Save, &error))
        << error.message().toStdString();
    const QStringList inFile = namesInFile(dir.filePath(name));
    EXPECT_TRUE(inFile.contains(QStringLiteral("Bo"))) << inFile.join(u',').toStdString();
    EXPECT_TRUE(inFile.contains(QStringLiteral("Ada (theirs)")));
}

// While the file is read again the window answers, and what the user does
// meanwhile may give the document another state first: Save As moves it to
// a copy, another reading of the file ends before this one, the window is
// closed. The reading then gives way: the document stays with the state it
// took, and nothing of the reading is left behind.
TEST_F(DocumentTest, AReadingAgainGivesWayToAStateTakenMeanwhile)
{
    const struct {
        const char *meanwhile;
        // What the window shows afterwards, and from which file.
        QStringList shown;
        const char *file;
    } cases[] = {
        {"Save As", {QStringLiteral("Ada")}, "moved.bw"},
        {"another reading", {QStringLiteral("Ada (theirs)")}, "read.bw"},
        {"close", {}, nullptr},
    };
    Alert::setResponderForTesting([](const Alert &) { return int(Alert::FirstButtonReturn); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meanwhile);
        closeAllAndDelete();
        QFile::remove(dir.filePath(QStringLiteral("moved.bw")));
        const QString name = QStringLiteral("read.bw");
        QFile::remove(dir.filePath(name));
        savedDocument(name, {QStringLiteral("Ada")});
        closeAllAndDelete();
        StoreError error;
        Document *document = controller->openDocumentWithContentsOfUrl(url(name), false, &error);
        ASSERT_NE(document, nullptr) << error.message().toStdString();
        QPointer<Document> guard(document);
        // On show.
        ASSERT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Ada")});
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir.filePath(name)).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE Client SET name = 'Ada (theirs)'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        std::optional<StoreWorkHeld> held(std::in_place);
        bool done = false;
        bool meanwhileDone = false;
        QTimer meanwhile;
        meanwhile.setInterval(10);
        QObject::connect(&meanwhile, &QTimer::timeout, [&] {
            if (done || held->runs() != 1 || !guard)
                return;
            done = true;
            // Whatever it runs itself is let go as well.
            QTimer::singleShot(50, [&held] { held->release(); });
            const QString what = QString::fromLatin1(c.meanwhile);
            StoreError failed;
            if (what == QLatin1String("Save As"))
                meanwhileDone = guard->saveToUrl(url(QStringLiteral("moved.bw")), Document::SaveOperation::SaveAs, &failed);
            else if (what == QLatin1String("another reading"))
                meanwhileDone = guard->revertToContentsOfUrl(guard->fileUrl(), &failed);
            else
                guard->close(), meanwhileDone = true;
            EXPECT_TRUE(meanwhileDone) << failed.message().toStdString();
        });
        meanwhile.start();
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&held] { held->release(); });
        giveUp.start(10000);
        const bool reverted = document->revertToContentsOfUrl(document->fileUrl(), &error);
        meanwhile.stop();
        EXPECT_FALSE(held->gaveUp()) << "the reading held the window until its time ran out";
        held.reset();
        ASSERT_TRUE(done) << "nothing was done while the file was read";
        EXPECT_FALSE(reverted) << "the reading went on over the state taken meanwhile";
        if (!c.file) {
            EXPECT_TRUE(!guard || !guard->managedObjectContext()) << "the closed document took the reading";
            continue;
        }
        ASSERT_TRUE(guard);
        EXPECT_EQ(QFileInfo(document->fileUrl().toLocalFile()).fileName(), QString::fromLatin1(c.file));
        EXPECT_EQ(clientNames(document->managedObjectContext()), c.shown);
        // It goes on from that state: a change is saved to its file.
        addClient(document, QStringLiteral("Bo"));
        EXPECT_TRUE(document->saveToUrl(document->fileUrl(), Document::SaveOperation::Save, &error))
            << error.message().toStdString();
        const QStringList inFile = namesInFile(document->fileUrl().toLocalFile());
        EXPECT_TRUE(inFile.contains(QStringLiteral("Bo"))) << inFile.join(u',').toStdString();
    }
}

// Killed while its document's file had been replaced by another program's
// (the question about it up, say), the application left its log beside the
// name. Opened again, the file now there opens as it is, whole, without
// our pages; the user hears in plain words where the log was set aside,
// and no alert calls the file damaged or says it stays as it is.
TEST_F(DocumentTest, AFileThatTookTheNameOfAKilledRunsDocumentOpensAsItIsAndTheUserIsTold)
{
    folderWithTheirs();
    const QString path = dir.filePath(QStringLiteral("f.bw"));
    savedDocument(QStringLiteral("f.bw"), {QStringLiteral("Ada")});
    closeAllAndDelete();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The killed run: its save is in the log beside the name only.
        ::close(ready[0]);
        auto *store = new std::shared_ptr<PersistentStore>(PersistentStore::open(path, clientModel(), nullptr));
        auto context = *store ? Context::create(*store, Context::ConcurrencyType::Confinement) : nullptr;
        bool saved = false;
        if (context) {
            for (int i = 0; i < 200; ++i)
                context->insertNewObjectForEntityForName(QStringLiteral("Client"))
                    ->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
            saved = context->save() && QFileInfo(path + QStringLiteral("-wal")).size() > 32;
            context.release();
        }
        const char done = saved ? 1 : 0;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(4);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool saved = ::read(ready[0], &done, 1) == 1 && done == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(saved) << "the killed run did not save";
    ASSERT_EQ(std::rename(QFile::encodeName(dir.filePath(QStringLiteral("theirs.bw"))).constData(),
                          QFile::encodeName(path).constData()),
              0);

    QStringList told;
    Alert::setResponderForTesting([&told](const Alert &alert) {
        told.append(alert.messageText() + QStringLiteral(" / ") + alert.informativeText());
        return int(Alert::FirstButtonReturn);
    });
    auto noResponder = qScopeGuard([] { Alert::setResponderForTesting({}); });
    Document *document = controller->openDocumentPresentingError(url(QStringLiteral("f.bw")));
    ASSERT_NE(document, nullptr) << "the file at the name was not opened: " << told.join(u'|').toStdString();
    QElapsedTimer waiting;
    waiting.start();
    while (told.isEmpty() && waiting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("f.bw-wal.set-aside-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << "the log was not set aside";
    ASSERT_EQ(told.size(), 1) << "the user was not told, or told more: " << told.join(u'|').toStdString();
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("“f.bw” was opened as it is on the disk.")))
        << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(aside.first())) << "the alert does not say where the log is kept";
    EXPECT_FALSE(told.first().contains(QStringLiteral("stays as it is"))) << told.first().toStdString();
    EXPECT_EQ(clientNames(document->managedObjectContext()), QStringList{QStringLiteral("Theirs")});
    closeAllAndDelete();
    EXPECT_EQ(namesInFile(path), QStringList{QStringLiteral("Theirs")}) << "the file took the killed run's pages";
}
