// When a document acts on another program's commit to its file: never
// under a modal panel or alert the user has not answered, never in the
// middle of a save or Save As (whose panels and alerts run the event loop),
// on the store the document has by then, and with the file alone holding
// what the window follows once it does.

#include "FileDamage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

std::shared_ptr<const Model> lookModel()
{
    static std::shared_ptr<const Model> model = [] {
        auto made = std::make_shared<Model>(QStringLiteral("1.0"));
        EntityDescription &client = made->addEntity(QStringLiteral("Client"));
        client.addAttribute(QStringLiteral("name"), AttributeType::String);
        made->finalize();
        return std::shared_ptr<const Model>(made);
    }();
    return model;
}

using testsupport::inSqliteShell;

QString lookNamesIn(const QString &path)
{
    return inSqliteShell(path, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM Client ORDER BY name)"));
}

const QString LookInsert = QStringLiteral("INSERT INTO Client(z_ent, z_opt, name) VALUES ((SELECT z_ent FROM Client "
                                          "LIMIT 1), 1, '%1')");

QString lookShown(Document *document)
{
    QStringList names;
    for (ManagedObject *c : document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        names.append(c->valueForKey(QStringLiteral("name")).toString());
    names.sort();
    return names.join(u',');
}

void lookRename(Document *document, const QString &from, const QString &to)
{
    for (ManagedObject *c : document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Client"))))
        if (c->valueForKey(QStringLiteral("name")).toString() == from)
            c->setValueForKey(to, QStringLiteral("name"));
    document->updateChangeCount(Document::ChangeType::Done);
    document->managedObjectContext()->processPendingChanges();
}

void lookSettleFor(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (waited.elapsed() < milliseconds);
}

// A window whose taking of what is typed runs the event loop, as a panel
// or an alert of its own does (a value refused, a question asked) while a
// save or Save As is under way.
class LookAskingWindow : public Window {
public:
    using Window::Window;
    std::function<void()> whileCommitting;
    void commitEditingInPlace() override
    {
        if (whileCommitting)
            whileCommitting();
        Window::commitEditingInPlace();
    }
    void commitEditing() override
    {
        if (whileCommitting)
            whileCommitting();
        Window::commitEditing();
    }
};

class DocumentOutsideLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        controller = std::make_unique<DocumentController>([] { return std::make_unique<Document>(lookModel()); },
                                                          defaults.get());
        Alert::setResponderForTesting([this](const Alert &alert) {
            asked.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
            return int(Alert::FirstButtonReturn);
        });
    }
    void TearDown() override
    {
        if (document && window)
            document->removeWindow(window);
        delete window;
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Alert::setResponderForTesting({});
    }
    // "f.bw" holding Ada and Bo, opened from its file as the application
    // opens it, in a shown window, the idle watch at `watch`.
    void open(int watch)
    {
        Document *made = controller->openUntitledDocumentAndDisplay(false, nullptr);
        for (const char *name : {"Ada", "Bo"})
            made->managedObjectContext()
                ->insertNewObjectForEntityForName(QStringLiteral("Client"))
                ->setValueForKey(QString::fromLatin1(name), QStringLiteral("name"));
        StoreError error;
        ASSERT_TRUE(made->saveToUrl(QUrl::fromLocalFile(path), Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        document = controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), false, &error);
        ASSERT_NE(document, nullptr) << error.message().toStdString();
        ASSERT_TRUE(document->checkedIntact(nullptr));
        document->setWatchInterval(watch);
        window = new LookAskingWindow(QRectF(0, 0, 200, 100));
        document->addWindow(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle(), 2000));
        lookSettleFor(20);
        ASSERT_EQ(lookShown(document), QStringLiteral("Ada,Bo"));
        asked.clear();
    }
    // What the file alone holds: a copy of it without its log, as a backup
    // or sync program takes it.
    QString namesInFileAlone(const QString &file)
    {
        const QString alone = dir.filePath(QStringLiteral("alone.bw"));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(alone + suffix);
        if (!QFile::copy(file, alone))
            return QStringLiteral("<no copy>");
        return lookNamesIn(alone);
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("f.bw"));
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<DocumentController> controller;
    QPointer<Document> document;
    LookAskingWindow *window = nullptr;
    QStringList asked;
};

} // namespace

// An alert left open (the user has not answered it yet) while another
// program commits and the idle watch goes on looking: nothing changes under
// it. Once it is answered, through its own window, the window follows the
// file.
TEST_F(DocumentOutsideLookTest, NothingChangesUnderAnOpenAlertAndTheWindowFollowsOnceItIsAnswered)
{
    open(Document::WatchMilliseconds);
    Alert::setResponderForTesting({});
    QStringList underTheAlert;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        EXPECT_NE(box, nullptr) << "the alert is up";
        EXPECT_EQ(inSqliteShell(path, LookInsert.arg(QStringLiteral("Cleo"))), QString());
        // The moments a window looks: its activation, the idle watch.
        document->lookForOutsideChanges();
        lookSettleFor(Document::WatchMilliseconds * 3);
        underTheAlert.append(lookShown(document));
        underTheAlert.append(lookNamesIn(path));
        if (box && box->windowHandle()) {
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            answered = true;
        }
    });
    Alert alert;
    alert.setMessageText(QStringLiteral("A question of the application's own"));
    alert.addButtonWithTitle(QStringLiteral("OK"));
    EXPECT_EQ(alert.runModal(), int(Alert::FirstButtonReturn));
    ASSERT_TRUE(answered);
    ASSERT_EQ(underTheAlert.size(), 2);
    EXPECT_EQ(underTheAlert[0], QStringLiteral("Ada,Bo")) << "nothing changed under the alert";
    EXPECT_EQ(underTheAlert[1], QStringLiteral("Ada,Bo,Cleo"));
    lookSettleFor(Document::WatchMilliseconds * 3);
    EXPECT_EQ(lookShown(document), QStringLiteral("Ada,Bo,Cleo"));
    EXPECT_FALSE(document->isDocumentEdited());
}

// A look that comes while a save or Save As is under way (an alert or a
// panel of its own runs the event loop) waits for it: the window keeps the
// state it is saving, and takes the file's once the save is over (a save in
// place, which saved alongside) or keeps its own (Save As, whose new file
// holds the window's version).
TEST_F(DocumentOutsideLookTest, ALookWaitsForTheSaveOrSaveAsUnderWay)
{
    const struct {
        const char *name;
        bool saveAs;
        const char *shownAfter;
    } cases[] = {
        {"Save", false, "Ada,Bob,Cleo"},
        {"Save As", true, "Ada,Bob"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(0);
        lookRename(document, QStringLiteral("Bo"), QStringLiteral("Bob"));
        ASSERT_EQ(inSqliteShell(path, LookInsert.arg(QStringLiteral("Cleo"))), QString());
        QStringList duringTheSave;
        window->whileCommitting = [&] {
            lookSettleFor(30);
            duringTheSave.append(lookShown(document));
        };
        // The look comes first (a window activated), the save before it is
        // acted on.
        document->lookForOutsideChanges();
        const QString copy = dir.filePath(QStringLiteral("copy.bw"));
        QFile::remove(copy);
        StoreError error;
        ASSERT_TRUE(c.saveAs ? document->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveAs, &error)
                             : document->save(&error))
            << error.message().toStdString();
        window->whileCommitting = nullptr;
        ASSERT_FALSE(duringTheSave.isEmpty());
        for (const QString &shown : std::as_const(duringTheSave))
            EXPECT_EQ(shown, QStringLiteral("Ada,Bob")) << "nothing changed during the save";
        lookSettleFor(50);
        EXPECT_EQ(lookShown(document), QString::fromLatin1(c.shownAfter));
        EXPECT_EQ(lookNamesIn(c.saveAs ? copy : path), QString::fromLatin1(c.shownAfter));
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
        document->removeWindow(window);
        delete window;
        window = nullptr;
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(path);
    }
}

// A look taken on one file and acted on after Save As moved the document to
// another: what it saw is no news of the new file, which is looked at
// afresh. The window keeps its version (the old file's commit never shows)
// and follows what another program then commits to the new file.
TEST_F(DocumentOutsideLookTest, ALookTakenBeforeSaveAsLooksAgainAtTheNewFile)
{
    open(0);
    ASSERT_EQ(inSqliteShell(path, LookInsert.arg(QStringLiteral("Cleo"))), QString());
    document->lookForOutsideChanges();
    const QString copy = dir.filePath(QStringLiteral("copy.bw"));
    StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    ASSERT_EQ(inSqliteShell(copy, LookInsert.arg(QStringLiteral("Dora"))), QString());
    // The window's watch of the new file takes the commit.
    document->setWatchInterval(50);
    QElapsedTimer waited;
    waited.start();
    while (lookShown(document) != QStringLiteral("Ada,Bo,Dora") && waited.elapsed() < 5000)
        lookSettleFor(20);
    EXPECT_EQ(lookShown(document), QStringLiteral("Ada,Bo,Dora"));
    EXPECT_EQ(lookNamesIn(copy), QStringLiteral("Ada,Bo,Dora"));
    EXPECT_EQ(lookNamesIn(path), QStringLiteral("Ada,Bo,Cleo"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// Once the window follows another program's commit, the file alone (copied
// without its log, as a backup or sync program takes it) holds what the
// window shows, at once, with no idle watch to fold it in later: with
// nothing unsaved, and with changes saved alongside first.
TEST_F(DocumentOutsideLookTest, TheFileAloneHoldsWhatTheWindowFollows)
{
    const struct {
        const char *name;
        bool edited;
        const char *shown;
    } cases[] = {
        {"nothing unsaved", false, "Ada,Bo,Cleo"},
        {"a client renamed here", true, "Ada,Bob,Cleo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(0);
        if (c.edited)
            lookRename(document, QStringLiteral("Bo"), QStringLiteral("Bob"));
        ASSERT_EQ(inSqliteShell(path, LookInsert.arg(QStringLiteral("Cleo"))), QString());
        document->lookForOutsideChanges();
        lookSettleFor(30);
        EXPECT_EQ(lookShown(document), QString::fromLatin1(c.shown));
        // The fold into the file runs beside the window, so on a busy machine
        // it may land a moment after the follow; it must land without a later
        // look or an idle watch to bring it, and the window shows the
        // document as saved once it has.
        QString alone;
        QElapsedTimer waited;
        waited.start();
        while (((alone = namesInFileAlone(path)) != QString::fromLatin1(c.shown) || document->isDocumentEdited())
               && waited.elapsed() < 10000)
            lookSettleFor(50);
        EXPECT_EQ(alone, QString::fromLatin1(c.shown)) << "the file alone after 10 s";
        EXPECT_FALSE(document->isDocumentEdited());
        document->removeWindow(window);
        delete window;
        window = nullptr;
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(path);
    }
}
