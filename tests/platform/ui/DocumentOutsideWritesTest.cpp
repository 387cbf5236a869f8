// Another program (the sqlite3 shell, in a process of its own) writing the
// file of an open document: every path of what the document then does, and
// Save As writing the window's own version whatever the file holds.

#include "FileDamage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

std::shared_ptr<const Model> outsideWritesModel()
{
    static std::shared_ptr<const Model> model = [] {
        auto made = std::make_shared<Model>(QStringLiteral("1.0"));
        EntityDescription &client = made->addEntity(QStringLiteral("Client"));
        client.addAttribute(QStringLiteral("name"), AttributeType::String);
        client.addAttribute(QStringLiteral("email"), AttributeType::String);
        client.addRelationship(QStringLiteral("notes"), QStringLiteral("Note"), true, QStringLiteral("client"));
        EntityDescription &note = made->addEntity(QStringLiteral("Note"));
        note.addAttribute(QStringLiteral("text"), AttributeType::String);
        note.addRelationship(QStringLiteral("client"), QStringLiteral("Client"), false, QStringLiteral("notes"));
        made->finalize();
        return std::shared_ptr<const Model>(made);
    }();
    return model;
}

using testsupport::inSqliteShell;

QString namesInSqliteShell(const QString &path)
{
    return inSqliteShell(path, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)"));
}

QString shownNames(Document *document)
{
    QStringList names;
    for (ManagedObject *c : document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        names.append(c->valueForKey(QStringLiteral("name")).toString());
    names.sort();
    return names.join(u',');
}

ManagedObject *clientNamed(Document *document, const QString &name)
{
    for (ManagedObject *c : document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        if (c->valueForKey(QStringLiteral("name")).toString() == name)
            return c;
    return nullptr;
}

class OutsideWritesDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        controller = std::make_unique<DocumentController>(
            [] { return std::make_unique<Document>(outsideWritesModel()); }, defaults.get());
        Alert::setResponderForTesting([this](const Alert &alert) {
            asked.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
            return answer;
        });
    }
    void TearDown() override
    {
        closeAll();
        Alert::setResponderForTesting({});
    }
    void closeAll()
    {
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // "f.bw" holding Ada and Bo, opened from its file as the application
    // opens it (read-only when write-protected).
    Document *opened(bool writeProtected = false, const char *beforeOpening = nullptr)
    {
        closeAll();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        Document *made = controller->openUntitledDocumentAndDisplay(false, nullptr);
        for (const char *name : {"Ada", "Bo"})
            made->managedObjectContext()
                ->insertNewObjectForEntityForName(QStringLiteral("Client"))
                ->setValueForKey(QString::fromLatin1(name), QStringLiteral("name"));
        StoreError error;
        EXPECT_TRUE(made->saveToUrl(QUrl::fromLocalFile(path), Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
        closeAll();
        if (beforeOpening) {
            EXPECT_EQ(inSqliteShell(path, QString::fromLatin1(beforeOpening)), QString());
        }
        if (writeProtected)
            QFile::setPermissions(path, QFile::ReadOwner);
        Document *document = controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), false, &error);
        EXPECT_NE(document, nullptr) << error.message().toStdString();
        if (document) {
            EXPECT_TRUE(document->checkedIntact(nullptr));
            EXPECT_EQ(shownNames(document), QStringLiteral("Ada,Bo"));
        }
        asked.clear();
        return document;
    }
    // A moment the document looks at the file (a window becoming key, a
    // screen switch), and what it then does once the event loop runs.
    static void lookAndSettle(Document *document)
    {
        document->lookForOutsideChanges();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The save a window makes before it takes another program's commit
    // folds into the file on a thread of its own: the document shows as
    // edited until the file alone holds that save, then as saved.
    static bool showsSavedWithin(Document *document, int ms)
    {
        const QPointer<Document> shown(document);
        QElapsedTimer waited;
        waited.start();
        while (shown && shown->isDocumentEdited() && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return shown && !shown->isDocumentEdited();
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("f.bw"));
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<DocumentController> controller;
    QStringList asked;
    int answer = Alert::FirstButtonReturn;
};

} // namespace

// What a document does once another program has committed to its file, by
// what the window holds that the file lacks.
TEST_F(OutsideWritesDocumentTest, TheWindowTakesTheFilesStateOrKeepsItsOwnAndSaysSo)
{
    const struct {
        const char *name;
        // This window's change (none: nothing unsaved), then the other program's.
        std::function<void(Document *)> ours;
        const char *theirs;
        const char *shown;
        const char *inFile;
        bool keptOwnState;
    } cases[] = {
        {"nothing unsaved", nullptr, "INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM Client LIMIT 1), 1, 'Cleo')",
         "Ada,Bo,Cleo", "Ada,Bo,Cleo", false},
        {"a client added here, one there taking its key",
         [](Document *d) {
             d->managedObjectContext()
                 ->insertNewObjectForEntityForName(QStringLiteral("Client"))
                 ->setValueForKey(QStringLiteral("Mine"), QStringLiteral("name"));
         },
         "INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM Client LIMIT 1), 1, 'Outside Client')",
         "Ada,Bo,Mine,Outside Client", "Ada,Bo,Mine,Outside Client", false},
        {"one client, a value of its own changed on each side",
         [](Document *d) { clientNamed(d, QStringLiteral("Bo"))->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name")); },
         "UPDATE Client SET email = 'ada@example.com' WHERE name = 'Ada'", "Ada,Bob", "Ada,Bob", false},
        {"one client renamed on both sides",
         [](Document *d) { clientNamed(d, QStringLiteral("Bo"))->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name")); },
         "UPDATE Client SET name = 'Boris', z_opt = z_opt + 1 WHERE name = 'Bo'", "Ada,Bob", "Ada,Boris", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Document *document = opened();
        ASSERT_NE(document, nullptr);
        // Which context the document has: a new one has a serial of its own
        // (its address may be the old one's).
        const auto contextNumber = [document] { return document->managedObjectContext()->changeSerial() >> 40; };
        const quint64 before = contextNumber();
        const quint64 followedBefore = document->followedInPlace();
        if (c.ours) {
            c.ours(document);
            document->managedObjectContext()->processPendingChanges();
        }
        ASSERT_EQ(inSqliteShell(path, QString::fromLatin1(c.theirs)), QString());
        // Until the document looks, the window shows the state it held.
        EXPECT_EQ(document->managedObjectContext()->countForFetchRequest(FetchRequest(QStringLiteral("Client"))),
                  2 + (c.name[0] == 'a' ? 1 : 0));
        lookAndSettle(document);
        EXPECT_EQ(shownNames(document), QString::fromLatin1(c.shown));
        EXPECT_EQ(namesInSqliteShell(path), QString::fromLatin1(c.inFile));
        EXPECT_EQ(document->keepsOwnState(), c.keptOwnState);
        if (c.keptOwnState)
            EXPECT_TRUE(document->isDocumentEdited());
        else
            EXPECT_TRUE(showsSavedWithin(document, 10000)) << "the document never showed as saved";
        if (!c.keptOwnState) {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
            // Taken in place: the same context, no reading of the whole file.
            EXPECT_EQ(contextNumber(), before) << "the file was read again";
            EXPECT_EQ(document->followedInPlace(), followedBefore + 1);
            EXPECT_FALSE(document->managedObjectContext()->fileChangedElsewhere());
            continue;
        }
        // Said once, in plain words, with Save As and Revert offered.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked.first().startsWith(QStringLiteral("The document “f” could not be saved.")))
            << asked.first().toStdString();
        EXPECT_TRUE(asked.first().contains(QStringLiteral("Another program changed the file"))) << asked.first().toStdString();
        EXPECT_FALSE(asked.first().contains(QStringLiteral("x-qvdb"))) << asked.first().toStdString();
        EXPECT_EQ(contextNumber(), before);
        lookAndSettle(document);
        EXPECT_EQ(asked.size(), 1) << "said once";
        // The user's own save says it again.
        StoreError error;
        EXPECT_FALSE(document->save(&error));
        EXPECT_EQ(error.code(), StoreError::ChangedElsewhere);
        document->presentSaveError(error);
        EXPECT_EQ(asked.size(), 2);
        EXPECT_EQ(namesInSqliteShell(path), QString::fromLatin1(c.inFile));
    }
}

// Save As writes the window's own version, with its changes, to the new
// file, whatever the file it came from now holds or refuses: through that
// file while it holds what the window shows, else as the window shows it.
TEST_F(OutsideWritesDocumentTest, SaveAsWritesTheWindowsVersionWhateverTheFileHoldsOrRefuses)
{
    const struct {
        const char *name;
        const char *theirs;
        bool writeProtected;
        const char *fileAfter;
    } cases[] = {
        {"the file as it was", nullptr, false, "Ada,Bob"},
        {"another program renamed the same client", "UPDATE Client SET name = 'Boris' WHERE name = 'Bo'", false,
         "Ada,Boris"},
        {"another program added a client",
         "INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM Client LIMIT 1), 1, 'Cleo')", false,
         "Ada,Bo,Cleo"},
        {"the file takes no save", nullptr, true, "Ada,Bo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Document *document = opened(c.writeProtected);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->isStoreReadOnly(), c.writeProtected);
        clientNamed(document, QStringLiteral("Bo"))->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
        document->managedObjectContext()->processPendingChanges();
        if (c.theirs) {
            ASSERT_EQ(inSqliteShell(path, QString::fromLatin1(c.theirs)), QString());
        }
        const QString copy = dir.filePath(QStringLiteral("copy.bw"));
        QFile::remove(copy);
        StoreError error;
        ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
        EXPECT_EQ(namesInSqliteShell(copy), QStringLiteral("Ada,Bob"));
        EXPECT_EQ(namesInSqliteShell(path), QString::fromLatin1(c.fileAfter));
        EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(copy));
        EXPECT_EQ(shownNames(document), QStringLiteral("Ada,Bob"));
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
        closeAll();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// What is being typed is the user's: while a shown window of the document
// has a field being edited, the window keeps the state it shows, says
// nothing, and takes the file's once nothing is typed any more. A window put
// away (a closed bubble) keeps its field for the next time, and types nothing.
TEST_F(OutsideWritesDocumentTest, TheWindowWaitsForWhatIsBeingTyped)
{
    Document *document = opened();
    ASSERT_NE(document, nullptr);
    auto *window = new Window(QRectF(0, 0, 200, 100));
    auto *field = new TextField(QRectF(10, 10, 100, 20));
    window->contentView()->addSubview(field);
    document->addWindow(window);
    const auto cleanUp = qScopeGuard([&] {
        document->removeWindow(window);
        delete window;
    });
    window->show();
    ASSERT_TRUE(window->makeFirstResponder(field));
    // A field that only holds the keyboard is typed in by nobody.
    // How many times the window took the file's state (in place).
    const auto contextNumber = [document] { return document->followedInPlace(); };
    quint64 before = contextNumber();
    const QString insertCleo = QStringLiteral("INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM "
                                              "Client LIMIT 1), 1, 'Cleo')");
    ASSERT_EQ(inSqliteShell(path, insertCleo), QString());
    lookAndSettle(document);
    EXPECT_NE(contextNumber(), before);
    EXPECT_EQ(shownNames(document), QStringLiteral("Ada,Bo,Cleo"));
    ASSERT_TRUE(window->makeFirstResponder(field));
    QTest::keyClick(window->windowHandle(), 'x');
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->hasEditingUnderWay());
    before = contextNumber();
    ASSERT_EQ(inSqliteShell(path, QStringLiteral("DELETE FROM Client WHERE name = 'Cleo'")), QString());
    lookAndSettle(document);
    EXPECT_EQ(document->outsideChangeAction(), Document::OutsideChangeAction::KeepOwnState);
    EXPECT_EQ(contextNumber(), before);
    EXPECT_EQ(shownNames(document), QStringLiteral("Ada,Bo,Cleo"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(document->keepsOwnState()) << "typing only puts the file's state off";
    // Put away with its field still first responder.
    window->hide();
    lookAndSettle(document);
    EXPECT_NE(contextNumber(), before);
    EXPECT_EQ(shownNames(document), QStringLiteral("Ada,Bo"));
    EXPECT_TRUE(asked.isEmpty());
}

// The moments nobody calls the look for: a window the user comes back to
// from another program's (activated through the window system, while it
// stayed key), a window only looked at (the idle watch), and the user's own
// save meeting another program's commit. Each ends with the window on the
// file's state, and the file alone (copied without its log) holding it.
TEST_F(OutsideWritesDocumentTest, TheWindowFollowsTheFileAtEveryMomentNobodyAsksFor)
{
    const QString insertCleo = QStringLiteral("INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM "
                                              "Client LIMIT 1), 1, 'Cleo')");
    // What the file alone holds: a copy of it without its log, as a backup
    // or sync program takes it.
    const auto namesInFileAlone = [this] {
        const QString alone = dir.filePath(QStringLiteral("alone.bw"));
        QFile::remove(alone);
        QFile::remove(alone + QStringLiteral("-wal"));
        QFile::remove(alone + QStringLiteral("-shm"));
        if (!QFile::copy(path, alone))
            return QStringLiteral("<no copy>");
        return namesInSqliteShell(alone);
    };
    const auto settleFor = [](int milliseconds) {
        QElapsedTimer waited;
        waited.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while (waited.elapsed() < milliseconds);
    };
    const struct {
        const char *name;
        // 0: the watch off, so that only the moment itself looks.
        int watch;
        std::function<void(Document *, Window *, QWidget *)> moment;
        const char *shown;
    } cases[] = {
        {"coming back to the window from another program's", 0,
         [settleFor](Document *, Window *window, QWidget *other) {
             other->activateWindow();
             other->windowHandle()->requestActivate();
             EXPECT_TRUE(QTest::qWaitForWindowActive(other->windowHandle(), 2000));
             window->windowHandle()->requestActivate();
             EXPECT_TRUE(QTest::qWaitForWindowActive(window->windowHandle(), 2000));
             settleFor(20);
         },
         "Ada,Bo,Cleo"},
        {"a window left alone", Document::WatchMilliseconds,
         [settleFor](Document *, Window *, QWidget *) { settleFor(Document::WatchMilliseconds * 2 + 200); },
         "Ada,Bo,Cleo"},
        {"the user's own save, the keyboard in a field", 0,
         [this, settleFor](Document *document, Window *, QWidget *) {
             clientNamed(document, QStringLiteral("Bo"))->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
             document->managedObjectContext()->processPendingChanges();
             StoreError error;
             EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
             EXPECT_EQ(namesInSqliteShell(path), QStringLiteral("Ada,Bob,Cleo"));
             settleFor(300);
         },
         "Ada,Bob,Cleo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Document *document = opened();
        ASSERT_NE(document, nullptr);
        document->setWatchInterval(c.watch);
        auto *window = new Window(QRectF(0, 0, 200, 100));
        auto *field = new TextField(QRectF(10, 10, 100, 20));
        window->contentView()->addSubview(field);
        document->addWindow(window);
        QWidget other;
        other.resize(100, 100);
        other.show();
        const auto cleanUp = qScopeGuard([&] {
            document->removeWindow(window);
            delete window;
        });
        window->show();
        window->activateWindow();
        window->windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->windowHandle(), 2000));
        ASSERT_TRUE(window->makeFirstResponder(field));
        settleFor(20);
        ASSERT_EQ(inSqliteShell(path, insertCleo), QString());
        // Nothing has looked yet.
        settleFor(20);
        ASSERT_EQ(shownNames(document), QStringLiteral("Ada,Bo"));
        c.moment(document, window, &other);
        EXPECT_EQ(shownNames(document), QString::fromLatin1(c.shown));
        EXPECT_FALSE(document->managedObjectContext()->fileChangedElsewhere());
        EXPECT_FALSE(document->isDocumentEdited());
        // The fold after a follow runs on a thread of its own and may take
        // a while on a busy machine.
        const bool landed = QTest::qWaitFor([&] { return namesInFileAlone() == QString::fromLatin1(c.shown); }, 10000);
        EXPECT_TRUE(landed) << "the file alone after 10 s holds " << namesInFileAlone().toStdString();
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    }
}

// Another program changes the file's tables or version while the window is
// open: an index on plain columns runs nothing of the file's and is taken
// as it is; anything else leaves the window with its version, its changes
// and its context, said once in plain words, and Save As writes that
// version whole. The window never goes.
TEST_F(OutsideWritesDocumentTest, AChangeOfTheFilesTablesLeavesTheWindowWithItsVersion)
{
    const struct {
        const char *theirs;
        bool edited;
        bool taken;
    } cases[] = {
        {"CREATE INDEX evil_ix ON Client(email)", true, true},
        {"CREATE INDEX evil_ix ON Client(email)", false, true},
        {"CREATE INDEX evil_ix ON Client(lower(name))", true, false},
        {"CREATE INDEX evil_ix ON Client(name) WHERE email IS NULL", true, false},
        {"DROP TABLE Client", true, false},
        {"DROP TABLE Client", false, false},
        {"ALTER TABLE Client RENAME TO Customer", true, false},
        {"ALTER TABLE Client DROP COLUMN email", true, false},
        {"UPDATE zmeta SET value = '0.5' WHERE key = 'modelVersion'", true, false},
        {"UPDATE zmeta SET value = '7.0' WHERE key = 'modelVersion'", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.theirs) + (c.edited ? ", a client added here" : ", nothing unsaved"));
        Document *document = opened();
        ASSERT_NE(document, nullptr);
        const QPointer<Document> alive(document);
        if (c.edited) {
            document->managedObjectContext()
                ->insertNewObjectForEntityForName(QStringLiteral("Client"))
                ->setValueForKey(QStringLiteral("Cy"), QStringLiteral("name"));
            document->updateChangeCount(Document::ChangeType::Done);
            document->managedObjectContext()->processPendingChanges();
        }
        const QString expected = QString::fromLatin1(c.edited ? "Ada,Bo,Cy" : "Ada,Bo");
        ASSERT_EQ(inSqliteShell(path, QString::fromLatin1(c.theirs)), QString());
        lookAndSettle(document);
        lookAndSettle(document);
        ASSERT_TRUE(alive) << "the document stays";
        ASSERT_NE(document->managedObjectContext(), nullptr);
        EXPECT_FALSE(document->isClosed());
        EXPECT_EQ(shownNames(document), expected);
        if (c.taken) {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
            EXPECT_FALSE(document->keepsOwnState());
            EXPECT_FALSE(document->managedObjectContext()->fileChangedElsewhere());
            EXPECT_EQ(namesInSqliteShell(path), expected);
            continue;
        }
        EXPECT_TRUE(document->keepsOwnState());
        ASSERT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(asked.first().contains(QStringLiteral("Save As"))) << asked.first().toStdString();
        EXPECT_FALSE(asked.first().contains(QStringLiteral("x-qvdb"))) << asked.first().toStdString();
        lookAndSettle(document);
        EXPECT_EQ(asked.size(), 1) << "said once";
        const QString copy = dir.filePath(QStringLiteral("copy.bw"));
        QFile::remove(copy);
        StoreError error;
        ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
        EXPECT_EQ(namesInSqliteShell(copy), expected);
        EXPECT_EQ(shownNames(document), expected);
        EXPECT_FALSE(document->isDocumentEdited());
    }
}

// A file another program altered (a table dropped, one of our index names
// taken for another index) is refused, and the window keeps its version;
// Save As writes that version, whatever state of the file the window holds
// by then: the state it read at first, or one that already has the other
// program's change in it (its state taken anew). The copy has our own
// tables and indexes, the rows of the state the window holds, the objects
// it has read of a table that state lacks, and its changes; it passes the
// full check, says what it may lack, and the window goes on with it.
TEST_F(OutsideWritesDocumentTest, SaveAsOfAnAlteredFileWritesTheWindowsVersionInOurOwnTables)
{
    const char *notes = "INSERT INTO Note(z_ent, z_opt, text, client) SELECT (SELECT id FROM zentity WHERE name = "
                        "'Note'), 1, 'About ' || name, z_pk FROM Client";
    const struct {
        const char *theirs;
        bool stateTakenAnew;
        const char *notesInCopy;
        bool lacksNotes;
    } cases[] = {
        {"DROP TABLE Note", false, "About Ada,About Bo", false},
        {"DROP TABLE Note", true, "About Ada", true},
        {"DROP INDEX zidx_Note_client; CREATE INDEX zidx_Note_client ON Note(text)", false, "About Ada,About Bo", false},
        {"DROP INDEX zidx_Note_client; CREATE INDEX zidx_Note_client ON Note(text)", true, "About Ada,About Bo", false},
        {"DROP INDEX zidx_Note_client; CREATE INDEX zidx_Note_client ON Client(email)", true, "About Ada,About Bo",
         false},
        {"DROP INDEX zidx_Note_client; CREATE TABLE zidx_Note_client(x)", true, "About Ada,About Bo", false},
        {"UPDATE zmeta SET value = '0.5' WHERE key = 'modelVersion'", true, "About Ada,About Bo", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.theirs) + (c.stateTakenAnew ? ", the state taken anew" : ", the first state held"));
        Document *document = opened(false, notes);
        ASSERT_NE(document, nullptr);
        // The window has read its clients and Ada's notes, not Bo's.
        document->managedObjectContext()->prefetchToManyRelationship({clientNamed(document, QStringLiteral("Ada"))},
                                                                     QStringLiteral("notes"));
        document->managedObjectContext()
            ->insertNewObjectForEntityForName(QStringLiteral("Client"))
            ->setValueForKey(QStringLiteral("Cy"), QStringLiteral("name"));
        document->updateChangeCount(Document::ChangeType::Done);
        document->managedObjectContext()->processPendingChanges();
        ASSERT_EQ(inSqliteShell(path, QString::fromLatin1(c.theirs)), QString());
        lookAndSettle(document);
        ASSERT_TRUE(document->keepsOwnState());
        if (c.stateTakenAnew) {
            document->managedObjectContext()->setHoldsFileState(false);
            document->managedObjectContext()->setHoldsFileState(true);
        }
        // Save To first, which leaves the window on its file; then Save As.
        const QString copy = dir.filePath(QStringLiteral("copy.bw"));
        for (const Document::SaveOperation operation : {Document::SaveOperation::SaveTo, Document::SaveOperation::SaveAs}) {
            SCOPED_TRACE(operation == Document::SaveOperation::SaveTo ? "Save To" : "Save As");
            asked.clear();
            PersistentStore::removeFileAndLogs(copy);
            StoreError error;
            ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), operation, &error))
                << error.message().toStdString();
            EXPECT_EQ(inSqliteShell(copy, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            EXPECT_EQ(namesInSqliteShell(copy), QStringLiteral("Ada,Bo,Cy"));
            EXPECT_EQ(inSqliteShell(copy, QStringLiteral("SELECT group_concat(text, ',') FROM (SELECT text FROM Note "
                                                         "ORDER BY text)")),
                      QString::fromLatin1(c.notesInCopy));
            EXPECT_EQ(inSqliteShell(copy, QStringLiteral("SELECT s.tbl_name || ':' || group_concat(i.name) FROM "
                                                         "pragma_index_info('zidx_Note_client') i, sqlite_schema s "
                                                         "WHERE s.name = 'zidx_Note_client'")),
                      QStringLiteral("Note:client"));
            if (c.lacksNotes) {
                ASSERT_EQ(asked.size(), 1);
                EXPECT_TRUE(asked.first().contains(QStringLiteral("lacks what could not be read of: Note")))
                    << asked.first().toStdString();
            } else {
                EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
            }
            EXPECT_EQ(document->fileUrl(),
                      QUrl::fromLocalFile(operation == Document::SaveOperation::SaveTo ? path : copy));
        }
        StoreError error;
        // The window works on the copy, which takes its saves.
        EXPECT_FALSE(document->isDocumentEdited());
        document->managedObjectContext()
            ->insertNewObjectForEntityForName(QStringLiteral("Client"))
            ->setValueForKey(QStringLiteral("Dee"), QStringLiteral("name"));
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        EXPECT_EQ(namesInSqliteShell(copy), QStringLiteral("Ada,Bo,Cy,Dee"));
        EXPECT_EQ(inSqliteShell(copy, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
}

// Opened while another program read the file: it opens for writing all the
// same, and a save goes in beside that program's older state. That program
// lets go, and yet another adds a client, taking the key of the one added
// here next: the save writes both, and the file alone holds everything.
TEST_F(OutsideWritesDocumentTest, AnOpeningBesideAReaderIsWritableAndSavesAlongside)
{
    Document *made = opened();
    ASSERT_NE(made, nullptr);
    closeAll();
    QProcess reader;
    reader.start(QStringLiteral("sqlite3"), {path});
    ASSERT_TRUE(reader.waitForStarted(10000));
    reader.write("BEGIN; SELECT count(*) FROM Client;\n");
    ASSERT_TRUE(reader.waitForReadyRead(10000));
    const auto stopReader = qScopeGuard([&reader] {
        reader.closeWriteChannel();
        if (!reader.waitForFinished(10000))
            reader.kill();
    });
    StoreError error;
    Document *document = controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), false, &error);
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    EXPECT_FALSE(document->isStoreReadOnly());
    auto add = [document](const QString &name) {
        document->managedObjectContext()
            ->insertNewObjectForEntityForName(QStringLiteral("Client"))
            ->setValueForKey(name, QStringLiteral("name"));
        document->updateChangeCount(Document::ChangeType::Done);
    };
    add(QStringLiteral("Mine"));
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_EQ(namesInSqliteShell(path), QStringLiteral("Ada,Bo,Mine"));

    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished(10000));
    ASSERT_EQ(inSqliteShell(path, QStringLiteral("INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM "
                                                 "Client LIMIT 1), 1, 'Outside Client')")),
              QString());
    add(QStringLiteral("Later"));
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_FALSE(document->isStoreReadOnly());
    EXPECT_EQ(namesInSqliteShell(path), QStringLiteral("Ada,Bo,Later,Mine,Outside Client"));
    const QString alone = dir.filePath(QStringLiteral("alone.bw"));
    QFile::remove(alone);
    ASSERT_TRUE(QFile::copy(path, alone));
    EXPECT_EQ(namesInSqliteShell(alone), QStringLiteral("Ada,Bo,Later,Mine,Outside Client"));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}
