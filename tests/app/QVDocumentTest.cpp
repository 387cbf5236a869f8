#include "QVDocumentHeldCheck.h"
#include "QVDocumentTestFixture.h"

#include "app/QVApplicationDelegate.h"
#include "app/QVDocument.h"
#include "app/QVMainMenu.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Alert.h"

#include <QScopeGuard>
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreRepair.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/TabView.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/reports/QVReportsController.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplateEditorController.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QRegularExpression>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <QApplication>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QVClient *addClient(QVDocument *document, const QString &company)
{
    QVClient *client = document->database()->createClient();
    client->setCompanyValue(company);
    return client;
}

class QVDocumentTest : public QVDocumentFixture {
protected:
    // The file several tests start from: a new document with one client,
    // saved under `name` and closed. Empty when no document could be made.
    QString savedWithOneClient(const QString &name)
    {
        QVDocument *document = newDocument();
        if (!document)
            return QString();
        addClient(document, QStringLiteral("Acme"));
        const QString path = saveAs(document, name);
        closeWindow(document);
        return path;
    }
};

QStringList companies(QVDocument *document)
{
    QStringList names;
    for (QVClient *client : document->database()->getClients())
        names.append(client->companyValue());
    names.sort();
    return names;
}

// Sets or clears the file system's immutable flag; false when we may not.
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

TEST_F(QVDocumentTest, NewDocumentHasItsDefaultsAndCountsAsUnchanged)
{
    QVGlobal::setMarkAsEdited(true);
    platform::StoreError error;
    auto *document = qobject_cast<QVDocument *>(controller->openUntitledDocumentAndDisplay(true, &error));
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    EXPECT_FALSE(QVGlobal::markAsEdited());
    // Nothing of the user's is in it yet: closed untouched, it asks nothing.
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->isLockedOrInReadOnlyMode());

    EXPECT_NE(document->preferences(), nullptr);
    EXPECT_NE(document->database()->getDefaultCurrency(), nullptr);
    // The stock templates and their editor come once the window has been
    // painted.
    EXPECT_EQ(document->templateEditorControllerIfBuilt(), nullptr);
    waitForTemplateEditor(document);
    EXPECT_GT(count(document, QStringLiteral("InvoiceTemplate")), 0);
    ASSERT_NE(document->templateEditorControllerIfBuilt(), nullptr);
    EXPECT_EQ(document->templateEditorControllerIfBuilt()->templates().arrangedObjects().size(),
              count(document, QStringLiteral("InvoiceTemplate")));
    // Making the defaults is nothing the user can undo, nor a change.
    EXPECT_FALSE(document->isDocumentEdited());
    ASSERT_NE(document->undoManager(), nullptr);
    EXPECT_FALSE(document->undoManager()->canUndo());

    // The screens fill the first six content tabs.
    platform::TabView *tabs = document->tabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->numberOfTabViewItems(), 7);
    // A screen is built when its controller is first asked for, and its tab
    // takes its view then: each is asked for before its tab is looked at.
    const platform::View *invoices = document->invoicesController()->view();
    EXPECT_EQ(tabs->tabViewItemAtIndex(0)->view(), invoices);
    const platform::View *reports = document->reportsController()->view();
    EXPECT_EQ(tabs->tabViewItemAtIndex(5)->view(), reports);
    EXPECT_EQ(tabs->indexOfTabViewItemWithIdentifier(QStringLiteral("Empty")), 6);

    ASSERT_NE(document->recurringInvoiceTimer(), nullptr);
    ASSERT_NE(document->currenciesUpdateTimer(), nullptr);
    EXPECT_EQ(document->recurringInvoiceTimer()->interval(), 60 * 1000);
    EXPECT_EQ(document->currenciesUpdateTimer()->interval(), 300 * 1000);
    EXPECT_TRUE(document->isUndoWindowEnabled());
    EXPECT_TRUE(document->cacheUpdaterEnabled());
}

// The timers' status item shows while a document is open, also when the
// documents close other than by their windows (as at a quit).
TEST_F(QVDocumentTest, TheStatusItemGoesWithTheLastDocumentHoweverItCloses)
{
    QVDocument *first = newDocument();
    QVDocument *second = newDocument();
    ASSERT_TRUE(first && second);
    QVStatusMenuController *statusMenu = QVStatusMenuController::sharedInstance();
    ASSERT_TRUE(statusMenu->isStatusMenuShown());
    first->close();
    EXPECT_TRUE(statusMenu->isStatusMenuShown()) << "another document is open";
    second->close();
    EXPECT_FALSE(statusMenu->isStatusMenuShown());
}

TEST_F(QVDocumentTest, ClosingAndReopeningShowsTheSameData)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    addClient(document, QStringLiteral("Acme"));
    addClient(document, QStringLiteral("Zeta Ltd"));
    // Saved at once, before its window's first idle moment, it still gets
    // the stock templates.
    const QString path = saveAs(document, QStringLiteral("books.qvdb"));
    const qsizetype templates = count(document, QStringLiteral("InvoiceTemplate"));
    EXPECT_GT(templates, 0);
    closeWindow(document);
    EXPECT_TRUE(controller->documents().isEmpty());

    platform::StoreError error;
    auto *reopened = qobject_cast<QVDocument *>(
        controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(reopened, nullptr) << error.message().toStdString();
    EXPECT_EQ(companies(reopened), (QStringList{QStringLiteral("Acme"), QStringLiteral("Zeta Ltd")}));
    EXPECT_EQ(count(reopened, QStringLiteral("InvoiceTemplate")), templates);
    EXPECT_NE(reopened->database()->getDefaultCurrency(), nullptr);
    // Its template editor, built once the window is up, changes nothing.
    const quint64 serial = reopened->managedObjectContext()->changeSerial();
    waitForTemplateEditor(reopened);
    EXPECT_NE(reopened->templateEditorControllerIfBuilt(), nullptr);
    EXPECT_EQ(reopened->managedObjectContext()->changeSerial(), serial);
    EXPECT_FALSE(reopened->isDocumentEdited());
    EXPECT_FALSE(reopened->managedObjectContext()->hasChanges());
}

// Timers on neither a project nor an invoice are left behind by nobody's
// work: the opening deletes them, but a document only opened neither looks
// edited nor offers to undo that, and its next save writes them away.
TEST_F(QVDocumentTest, AnOpeningDeletesLooseTimersWithoutMarkingTheDocumentEdited)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVProject *project = document->database()->createProject();
    QVTimer *kept = document->database()->createTimer();
    kept->setProject(project);
    document->database()->createTimer();
    document->database()->createTimer();
    const QString path = saveAs(document, QStringLiteral("timers.qvdb"));
    ASSERT_EQ(count(document, QStringLiteral("Timer")), 3);
    closeWindow(document);
    ASSERT_TRUE(controller->documents().isEmpty());

    QVDocument *reopened = open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(count(reopened, QStringLiteral("Timer")), 1);
    EXPECT_FALSE(reopened->isDocumentEdited());
    ASSERT_NE(reopened->mainWindow(), nullptr);
    EXPECT_FALSE(reopened->mainWindow()->isWindowModified());
    EXPECT_FALSE(reopened->undoManager()->canUndo());

    platform::StoreError error;
    ASSERT_TRUE(reopened->saveToUrl(QUrl(), platform::Document::SaveOperation::Save, &error))
        << error.message().toStdString();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT count(*) FROM Item i JOIN zentity e ON e.id = i.z_ent WHERE e.name = 'Timer'",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1) << "the save writes the loose timers away";
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(QVDocumentTest, FilesThatAreNoDocumentsAreRefusedAndLeftAlone)
{
    // A document to damage.
    const QString good = savedWithOneClient(QStringLiteral("good.qvdb"));
    ASSERT_FALSE(good.isEmpty());
    QByteArray damaged = bytes(good);
    ASSERT_GT(damaged.size(), 8192);
    for (qsizetype i = 4096; i < damaged.size(); i += 7)
        damaged[i] = char(0xA5);

    // Another application's database.
    const QString foreign = dir.filePath(QStringLiteral("foreign.qvdb"));
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) VALUES('x');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    struct Case {
        const char *name;
        QByteArray content; // empty: the file is there already
    };
    const Case cases[] = {
        {"text.qvdb", QByteArray("Just some notes, no database.\n")},
        {"empty.qvdb", QByteArray()},
        {"damaged.qvdb", damaged},
        {"foreign.qvdb", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const QByteArray before = bytes(path);
        platform::StoreError error;
        QVDocument *opened = open(path, &error);
        EXPECT_EQ(opened, nullptr);
        EXPECT_FALSE(error.message().isEmpty());
        EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.name))) << error.message().toStdString();
        settle();
        EXPECT_EQ(bytes(path), before);
    }
    EXPECT_TRUE(controller->documents().isEmpty());
}

// Lets the event loop run until `done`, for at most ten seconds.
bool QVDocumentTestWaitFor(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
}

// Damage that only the check of every page finds. The window shows before
// the check has answered; the answer then closes it and offers the repaired
// copy, as an opening refused at once does; a window holding the user's
// changes stays and says the file is damaged instead. Either way no page of
// the file is ever written (a save waits for the answer, then is refused),
// and it is not remembered as a recent document.
TEST_F(QVDocumentTest, ADocumentDamagedDeepInsideIsRefusedWhenItsCheckAnswers)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    for (int i = 0; i < 400; ++i)
        addClient(document, QStringLiteral("Client %1 with a name long enough to fill pages").arg(i));
    const QString path = saveAs(document, QStringLiteral("deep.qvdb"));
    closeWindow(document);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8 * 4096);
        // The page of an early client: neither the opening's own reads (the
        // largest keys, the first screen) nor a new client's meet it.
        const qsizetype at = file.readAll().indexOf("Client 17 with");
        ASSERT_GE(at, 0);
        file.seek((at / 4096) * 4096);
        file.write(QByteArray(4096, char(0x5A)));
    }
    const QByteArray before = bytes(path);
    controller->clearRecentDocuments();
    QStringList told;
    platform::Alert::setResponderForTesting([&told](const platform::Alert &alert) {
        told.append(alert.messageText());
        return int(platform::Alert::SecondButtonReturn); // no repaired copy
    });
    const QString damaged = QStringLiteral("The document “deep.qvdb” is damaged.");
    enum class Answer { AtOnce, AfterTheWindowShows, AfterAChangeAndASave };
    for (Answer answer : {Answer::AtOnce, Answer::AfterTheWindowShows, Answer::AfterAChangeAndASave}) {
        SCOPED_TRACE(int(answer));
        told.clear();
        std::optional<QVDocumentHeldCheck> held;
        if (answer != Answer::AtOnce)
            held.emplace();
        platform::StoreError error;
        QPointer<platform::Document> opened =
            controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error);
        if (!opened) {
            // A check quicker than the window: refused at once, and told.
            ASSERT_EQ(answer, Answer::AtOnce) << "a check held back cannot have answered";
            EXPECT_EQ(error.code(), platform::StoreError::Corrupt);
            EXPECT_TRUE(error.message().contains(QStringLiteral("deep.qvdb"))) << error.message().toStdString();
            controller->presentOpenError(QUrl::fromLocalFile(path), error);
        } else if (answer == Answer::AfterAChangeAndASave) {
            auto *shown = qobject_cast<QVDocument *>(opened.data());
            ASSERT_NE(shown, nullptr);
            ASSERT_TRUE(shown->mainWindow() && shown->mainWindow()->isVisible());
            ASSERT_FALSE(shown->isStoreDamaged()) << "the opening met the damage itself";
            addClient(shown, QStringLiteral("Typed before the answer"));
            shown->managedObjectContext()->processPendingChanges();
            EXPECT_TRUE(shown->isDocumentEdited());
            // The save waits for the answer, then is refused.
            held->releaseAfter(200);
            platform::StoreError saveError;
            EXPECT_FALSE(shown->saveToUrl(shown->fileUrl(), platform::Document::SaveOperation::Save, &saveError));
            EXPECT_TRUE(held->released()) << "the save did not wait for the check";
            EXPECT_TRUE(bytes(path) == before) << "a save wrote a damaged file";
            EXPECT_TRUE(QVDocumentTestWaitFor([&] { return !told.isEmpty(); }));
            // The window stays with the change, and says the file is damaged.
            EXPECT_EQ(told, QStringList{QStringLiteral("The document “deep” is damaged.")});
            ASSERT_TRUE(opened);
            EXPECT_TRUE(shown->mainWindow() && shown->mainWindow()->isVisible());
            EXPECT_TRUE(shown->isDocumentEdited()) << "the change is kept";
            shown->close();
            settle();
        } else {
            if (answer == Answer::AfterTheWindowShows) {
                EXPECT_FALSE(opened->integrityKnown());
                auto *shown = qobject_cast<QVDocument *>(opened.data());
                ASSERT_TRUE(shown && shown->mainWindow());
                EXPECT_TRUE(shown->mainWindow()->isVisible()) << "the window waited for the check";
                held->release();
            }
            EXPECT_TRUE(QVDocumentTestWaitFor([&] { return !opened && !told.isEmpty(); }))
                << "the damage the check found closed nothing, or was not said";
            // Told, with the offer of a repaired copy (declined here).
            EXPECT_EQ(told, QStringList{damaged});
        }
        held.reset();
        settle();
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->isVisible() && widget->windowTitle().contains(QStringLiteral("deep")));
        EXPECT_TRUE(controller->documents().isEmpty());
        const QByteArray after = bytes(path);
        EXPECT_TRUE(after == before) << "a damaged file was written";
        EXPECT_TRUE(controller->recentDocumentURLs().isEmpty());
    }
    platform::Alert::setResponderForTesting({});
}

// The check of every page runs while the window is built and shown: the
// window does not wait for it, a save made meanwhile does, and the file is
// remembered as a recent document once it proved intact.
TEST_F(QVDocumentTest, AnOpenedFilesWindowShowsWhileItsCheckRunsAndASaveWaitsForIt)
{
    const QString path = savedWithOneClient(QStringLiteral("painted.qvdb"));
    ASSERT_FALSE(path.isEmpty());
    controller->clearRecentDocuments();
    QVDocumentHeldCheck held;
    QVDocument *opened = open(path);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->mainWindow(), nullptr);
    EXPECT_TRUE(opened->mainWindow()->isVisible());
    EXPECT_FALSE(opened->integrityKnown());
    EXPECT_EQ(companies(opened), QStringList{QStringLiteral("Acme")});
    EXPECT_TRUE(controller->recentDocumentURLs().isEmpty()) << "remembered before it proved intact";
    addClient(opened, QStringLiteral("Bolt"));
    held.releaseAfter(200);
    platform::StoreError error;
    EXPECT_TRUE(opened->saveToUrl(opened->fileUrl(), platform::Document::SaveOperation::Save, &error))
        << error.message().toStdString();
    EXPECT_TRUE(held.released()) << "the save did not wait for the check";
    EXPECT_TRUE(opened->integrityKnown());
    EXPECT_TRUE(opened->checkedIntact(nullptr));
    EXPECT_TRUE(QVDocumentTestWaitFor([&] { return !controller->recentDocumentURLs().isEmpty(); }));
    EXPECT_EQ(controller->recentDocumentURLs(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(opened->mainWindow()->isVisible());
}

TEST_F(QVDocumentTest, WriteProtectedFilesOpenShowTheirDataAndAreNeverWritten)
{
    const QString protectedPath = savedWithOneClient(QStringLiteral("protected.qvdb"));
    ASSERT_FALSE(protectedPath.isEmpty());
    const QString immutablePath = dir.filePath(QStringLiteral("immutable.qvdb"));
    ASSERT_TRUE(QFile::copy(protectedPath, immutablePath));
    ASSERT_TRUE(QFile::setPermissions(protectedPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const bool canMakeImmutable = setImmutable(immutablePath, true);
    QVApplicationDelegate delegate; // asks before changes are lost
    QStringList asked;
    int answer = platform::Alert::SecondButtonReturn; // Cancel
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        asked.append(alert.messageText());
        return answer;
    });
    const auto noResponder = qScopeGuard([] { platform::Alert::setResponderForTesting({}); });

    for (const QString &path : {protectedPath, immutablePath}) {
        if (path == immutablePath && !canMakeImmutable)
            continue; // the file system or our rights do not allow the flag
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = bytes(path);
        QVDocument *opened = open(path);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isLockedOrInReadOnlyMode());
        EXPECT_EQ(companies(opened), QStringList{QStringLiteral("Acme")});

        // Changes stay in memory: autosave answers without error and writes nothing.
        addClient(opened, QStringLiteral("Beta"));
        bool completed = false;
        opened->autosaveWithImplicitCancellability(true, [&completed](const platform::StoreError &error) {
            completed = true;
            EXPECT_FALSE(error);
        });
        EXPECT_TRUE(completed);
        // Closing the window asks rather than drop the changes; cancelled,
        // the window stays.
        asked.clear();
        answer = platform::Alert::SecondButtonReturn;
        closeWindow(opened);
        const QString question = QStringLiteral("The document “%1” is read-only, and your changes cannot be saved to it.")
                                     .arg(QFileInfo(path).completeBaseName());
        EXPECT_EQ(asked, QStringList{question});
        ASSERT_EQ(controller->documents().size(), 1);
        answer = platform::Alert::ThirdButtonReturn; // Don't Save
        closeWindow(opened);
        EXPECT_EQ(asked, (QStringList{question, question}));
        EXPECT_TRUE(controller->documents().isEmpty());
        EXPECT_EQ(bytes(path), before);
    }
    if (canMakeImmutable)
        setImmutable(immutablePath, false);
}

TEST_F(QVDocumentTest, SavingOntoAnotherOpenDocumentsFileIsRefused)
{
    QVDocument *first = newDocument(false);
    ASSERT_NE(first, nullptr);
    const QString path = saveAs(first, QStringLiteral("first.qvdb"));
    const QByteArray before = bytes(path);
    QVDocument *second = newDocument(false);
    ASSERT_NE(second, nullptr);
    const QUrl url = QUrl::fromLocalFile(path);

    QString domain, description;
    int code = 0;
    EXPECT_FALSE(second->panelValidateUrl(nullptr, url, &domain, &code, &description));
    EXPECT_EQ(domain, QStringLiteral("FileIsOpen"));
    EXPECT_EQ(code, 830001);
    EXPECT_EQ(description,
              QStringLiteral("Another file saved in this location is already opened. Please close it and try again."));
    EXPECT_TRUE(first->panelValidateUrl(nullptr, url, &domain, &code, &description));
    EXPECT_TRUE(second->panelValidateUrl(nullptr, QUrl::fromLocalFile(dir.filePath(QStringLiteral("new.qvdb"))),
                                         nullptr, nullptr, nullptr));
    EXPECT_EQ(second->panelUserEnteredFilename(nullptr, QStringLiteral("My Books "), true), QStringLiteral("My Books "));

    platform::StoreError error;
    EXPECT_FALSE(second->saveToUrl(url, platform::Document::SaveOperation::SaveAs, &error));
    EXPECT_EQ(bytes(path), before);
    EXPECT_TRUE(first->saveToUrl(url, platform::Document::SaveOperation::Save, &error));
}

TEST_F(QVDocumentTest, RevertReadsTheFileAgainAndRestartsTheServices)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    addClient(document, QStringLiteral("Acme"));
    const QString path = saveAs(document, QStringLiteral("revert.qvdb"));
    addClient(document, QStringLiteral("Unsaved"));

    platform::StoreError error;
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    EXPECT_EQ(companies(document), QStringList{QStringLiteral("Acme")});
    EXPECT_EQ(document->fileModificationDate(), QFileInfo(path).lastModified());
    ASSERT_NE(document->recurringInvoiceTimer(), nullptr);
    ASSERT_NE(document->currenciesUpdateTimer(), nullptr);
    EXPECT_TRUE(document->recurringInvoiceTimer()->isActive());
    EXPECT_TRUE(document->currenciesUpdateTimer()->isActive());
    EXPECT_TRUE(document->isUndoWindowEnabled());
    EXPECT_TRUE(document->cacheUpdaterEnabled());
    // The data access works on the new context.
    EXPECT_EQ(document->database()->context(), document->managedObjectContext());

    // Closing the window stops them for good.
    closeWindow(document);
}

// A new document has no file to go back to: the screen it showed, emptied
// for the revert, shows the same invoice again.
TEST_F(QVDocumentTest, ARevertWithNoFileLeavesTheScreenAsItWas)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVInvoice *invoice = document->database()->createInvoice();
    QVInvoicesController *invoices = document->invoicesController();
    invoices->switchToInvoiceInfoView(invoice);
    settle();
    ASSERT_TRUE(invoices->isInInvoicesInfoView());

    platform::StoreError error;
    EXPECT_FALSE(document->revertToContentsOfUrl(QUrl(), &error));
    settle();
    EXPECT_TRUE(invoices->isInInvoicesInfoView());
    EXPECT_EQ(invoices->openInvoice(), invoice);
    ASSERT_NE(invoices->infoView(), nullptr);
    EXPECT_EQ(invoices->infoView()->invoice(), invoice);
}

// A revert whose file no longer reads (gone, or changed by another program
// into one this version does not read) changes nothing: the window keeps
// the document as it showed it, says why once, and Save As writes it whole.
// (What the document held may be only in its window now.)
TEST_F(QVDocumentTest, ARevertThatCannotReadTheFileSaysWhyAndKeepsTheWindowsVersion)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    addClient(document, QStringLiteral("Acme"));
    const QString path = saveAs(document, QStringLiteral("gone.qvdb"));
    QStringList told;
    platform::Alert::setResponderForTesting([&told](const platform::Alert &alert) {
        told.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
    const auto noResponder = qScopeGuard([] { platform::Alert::setResponderForTesting({}); });
    const QPointer<QVDocument> watched = document;
    ASSERT_TRUE(QFile::remove(path));

    platform::StoreError error;
    EXPECT_FALSE(document->revertToContentsOfUrl(document->fileUrl(), &error));
    EXPECT_TRUE(error);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(watched.isNull());
    EXPECT_FALSE(document->isClosed());
    // Said by the revert (a later save in place asks about the file gone).
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.first().contains(QStringLiteral("does not exist"))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("Save As"))) << told.first().toStdString();
    EXPECT_EQ(companies(document), QStringList{QStringLiteral("Acme")});
    const QString kept = saveAs(document, QStringLiteral("kept.qvdb"));
    EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(kept));
    EXPECT_EQ(companies(document), QStringList{QStringLiteral("Acme")});
}

TEST_F(QVDocumentTest, SaveAsHandsEverythingOnShowTheReopenedContext)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    document->invoicesController()->setSelectedInvoice(document->database()->createInvoice());
    saveAs(document, QStringLiteral("moved.qvdb"));

    platform::Context *context = document->managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(document->database()->context(), context);
    // The selection is found again among the reopened file's invoices.
    QVInvoice *selected = document->invoicesController()->selectedInvoice();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->managedObjectContext(), context);
    const QVTemplateEditorController::Templates &templates = document->templateEditorController()->templates();
    EXPECT_EQ(templates.managedObjectContext(), context);
    ASSERT_FALSE(templates.arrangedObjects().isEmpty());
    for (platform::ManagedObject *invoiceTemplate : templates.arrangedObjects())
        EXPECT_EQ(invoiceTemplate->managedObjectContext(), context);
    ASSERT_NE(document->recurringInvoiceTimer(), nullptr);
    EXPECT_TRUE(document->recurringInvoiceTimer()->isActive());
    EXPECT_TRUE(document->isUndoWindowEnabled());
}

// A user who has just saved sees what was saved: every way the document
// takes another file as its own (Save As, a revert) leaves the invoices
// screen showing the invoices the file holds.
TEST_F(QVDocumentTest, TheInvoicesScreenShowsTheInvoicesAgainAfterTheFileIsSwapped)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    for (int i = 0; i < 3; ++i)
        document->database()->createInvoice();
    QVInvoicesController *invoices = document->invoicesController();
    ASSERT_NE(invoices, nullptr);
    invoices->reload();
    settle();
    ASSERT_NE(invoices->gridView(), nullptr);
    ASSERT_EQ(invoices->gridView()->displayedInvoices(false).size(), 3);

    saveAs(document, QStringLiteral("swapped.qvdb"));
    settle();
    EXPECT_EQ(document->invoicesController()->gridView()->displayedInvoices(false).size(), 3) << "after Save As";

    platform::StoreError error;
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    settle();
    EXPECT_EQ(document->invoicesController()->gridView()->displayedInvoices(false).size(), 3) << "after Revert";
}

TEST_F(QVDocumentTest, PresentedErrorsGoToTheSystemLogFirst)
{
    QStringList lines;
    platform::setLogSink([&lines](platform::LogLevel, const QString &line) { lines.append(line); });
    QVDocument *document = newDocument(false);
    ASSERT_NE(document, nullptr);
    // Also without its window a document has its settings.
    EXPECT_NE(document->preferences(), nullptr);
    QStringList shown;
    QObject::connect(document, &platform::Document::errorPresented,
                     [&shown](const QString &error) { shown.append(error); });
    document->presentError(QStringLiteral("The disk is full."));
    platform::setLogSink({});
    EXPECT_EQ(lines, QStringList{QStringLiteral("ERROR: The disk is full.")});
    EXPECT_EQ(shown, QStringList{QStringLiteral("The disk is full.")});

    // Over a window the user reads it in an alert.
    QStringList alerts;
    platform::Alert::setResponderForTesting([&alerts](const platform::Alert &alert) {
        alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
    QVDocument *shownDocument = newDocument();
    ASSERT_NE(shownDocument, nullptr);
    shownDocument->presentError(QStringLiteral("The file could not be written."));
    platform::Alert::setResponderForTesting({});
    EXPECT_EQ(alerts, QStringList{QStringLiteral("The file could not be written.")});
}

// A new document lives in a temporary file that goes with it: once changed,
// autosaving into that file must not let its window close, or the
// application quit, without asking whether to save it.
TEST_F(QVDocumentTest, ANewDocumentAsksBeforeItIsClosedAlsoAfterAutosave)
{
    QVApplicationDelegate delegate; // asks the question
    QStringList asked;
    int answer = platform::Alert::SecondButtonReturn; // Cancel
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        asked.append(alert.messageText());
        return answer;
    });
    const QString question = QStringLiteral("Do you want to save the changes made to the document “Untitled”?");
    const struct {
        const char *document;
        bool sample;
    } rows[] = {{"made with New and changed", false}, {"the sample's copy", true}};
    for (const auto &row : rows) {
        if (row.sample) {
            delegate.welcomeOpenSample(nullptr);
        } else {
            QVGlobal::setMarkAsEdited(true);
            newDocument();
        }
        ASSERT_EQ(controller->documents().size(), 1) << row.document;
        auto *document = qobject_cast<QVDocument *>(controller->documents().constFirst());
        ASSERT_TRUE(document && document->mainWindow()) << row.document;
        if (!row.sample) {
            document->database()->createClient();
            document->managedObjectContext()->processPendingChanges();
        }

        // Five seconds after the last change the document is written to its
        // temporary file.
        document->setAutosaveDelay(0);
        document->scheduleAutosaving();
        for (int i = 0; i < 20 && document->hasUnautosavedChanges(); ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(document->hasUnautosavedChanges()) << row.document;
        EXPECT_TRUE(document->isUntitled()) << row.document;
        EXPECT_TRUE(document->isDocumentEdited()) << row.document;
        EXPECT_TRUE(document->mainWindow()->isWindowModified()) << row.document;

        // Cancelled, the window stays and so does the document.
        asked.clear();
        answer = platform::Alert::SecondButtonReturn;
        closeWindow(document);
        EXPECT_EQ(asked, QStringList{question}) << row.document;
        ASSERT_EQ(controller->documents().size(), 1) << row.document;
        EXPECT_TRUE(document->mainWindow()->isVisible()) << row.document;
        EXPECT_EQ(delegate.applicationShouldTerminate(QVApplication::sharedApplication()),
                  platform::Application::TerminateCancel)
            << row.document;
        EXPECT_EQ(asked, (QStringList{question, question})) << row.document;

        // Told not to save, it goes.
        asked.clear();
        answer = platform::Alert::ThirdButtonReturn;
        closeWindow(document);
        EXPECT_EQ(asked, QStringList{question}) << row.document;
        EXPECT_TRUE(controller->documents().isEmpty()) << row.document;
    }
    platform::Alert::setResponderForTesting({});
}

// The totals cache writes invoices from a context of its own: the document's
// save must not fail on its rows.
TEST_F(QVDocumentTest, AWriteFromASecondContextDoesNotMakeTheDocumentsSaveFail)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    const QString path = saveAs(document, QStringLiteral("conflict.qvdb"));
    platform::Context *context = document->managedObjectContext();
    EXPECT_EQ(context->mergePolicy(), platform::Context::MergePolicy::Overwrite);
    QVInvoice *invoice = document->database()->createInvoice();
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    invoice->setNotes(QStringLiteral("from the window"));

    auto cache = platform::Context::create(context->persistentStorePointer(), platform::Context::ConcurrencyType::PrivateQueue);
    ASSERT_TRUE(cache);
    bool written = false;
    cache->performAndWait([&] {
        platform::ManagedObject *same = cache->existingObjectWithID(invoice->objectID());
        ASSERT_NE(same, nullptr);
        same->setValueForKey(QVariant::fromValue(platform::Decimal(42)), QStringLiteral("total"));
        written = cache->save();
    });
    ASSERT_TRUE(written);
    cache.reset();

    EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_FALSE(document->hasUnautosavedChanges());
    closeWindow(document);
    QVDocument *reopened = open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->managedObjectContext()->mergePolicy(), platform::Context::MergePolicy::Overwrite);
    const QList<QVInvoice *> invoices = reopened->database()->getInvoices();
    ASSERT_EQ(invoices.size(), 1);
    EXPECT_EQ(invoices.constFirst()->notes(), QStringLiteral("from the window"));
    EXPECT_EQ(invoices.constFirst()->valueForKey(QStringLiteral("total")).value<platform::Decimal>(), platform::Decimal(42));

    // So does every context the document is given later.
    ASSERT_TRUE(reopened->revertToContentsOfUrl(reopened->fileUrl(), &error)) << error.message().toStdString();
    EXPECT_EQ(reopened->managedObjectContext()->mergePolicy(), platform::Context::MergePolicy::Overwrite);
}

TEST_F(QVDocumentTest, NewWindowsAreTitledInTurnAndCascade)
{
    QList<QVDocument *> documents;
    for (int i = 0; i < 3; ++i) {
        documents.append(newDocument());
        ASSERT_NE(documents.constLast(), nullptr);
    }
    const QStringList titles = {QStringLiteral("Untitled[*]"), QStringLiteral("Untitled 2[*]"),
                                QStringLiteral("Untitled 3[*]")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(documents[i]->mainWindow()->title(), titles[i]);
        EXPECT_EQ(documents[i]->displayName(), QString(titles[i]).remove(QStringLiteral("[*]")));
    }
    // Each window steps down and right from the one before: none covers another.
    for (int i = 1; i < 3; ++i) {
        const QRectF before = documents[i - 1]->mainWindow()->frame();
        const QRectF frame = documents[i]->mainWindow()->frame();
        EXPECT_EQ(frame.size(), before.size());
        EXPECT_GT(frame.x(), before.x()) << i;
        EXPECT_GT(frame.y(), before.y()) << i;
    }
    // Many windows start again at the top left of the screen rather than
    // stepping off it.
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(newDocument(), nullptr);
    const QRectF screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (platform::Document *document : controller->documents()) {
        const QRectF frame = qobject_cast<QVDocument *>(document)->mainWindow()->frame();
        EXPECT_TRUE(screen.contains(frame.topLeft())) << document->displayName().toStdString();
    }

    // A document saved under a name keeps its name; the next new one takes
    // the lowest free number.
    saveAs(documents[0], QStringLiteral("Named.qvdb"));
    EXPECT_EQ(documents[0]->mainWindow()->title(), QStringLiteral("Named[*]"));
    QVDocument *next = newDocument();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->mainWindow()->title(), QStringLiteral("Untitled[*]"));
}

// What the user reads in the document's window and the main menu are texts,
// never the keys they are looked up by.
TEST_F(QVDocumentTest, TheWindowAndTheMainMenuShowNoBareKeys)
{
    static const QRegularExpression keyLike(QStringLiteral("[A-Za-z0-9]_[A-Za-z0-9]|^[a-z]+[A-Z][A-Za-z]*$"));
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QStringList shown = {document->mainWindow()->title(), document->displayName()};
    QVApplicationDelegate delegate;
    std::unique_ptr<platform::Menu> menu = QVMainMenu::build(QVApplication::sharedApplication(), &delegate);
    std::function<void(const platform::Menu *)> collect = [&](const platform::Menu *m) {
        shown.append(m->title());
        for (platform::MenuItem *item : m->items()) {
            shown.append(item->title());
            if (item->submenu())
                collect(item->submenu());
        }
    };
    collect(menu.get());
    for (platform::ManagedObject *invoiceTemplate : document->database()->getTemplates()) {
        invoiceTemplate->setValueForKey(QString(), QStringLiteral("name"));
        if (auto *templateClass = dynamic_cast<FHInvoiceTemplateClass *>(invoiceTemplate))
            shown.append(templateClass->coverTitle());
    }
    ASSERT_GT(shown.size(), 20);
    for (const QString &text : std::as_const(shown))
        EXPECT_FALSE(keyLike.match(text).hasMatch()) << text.toStdString();
}

} // namespace

// What a repaired copy lacks is said in words the user knows, never by the
// names of the store's tables: every table has its own.
TEST_F(QVDocumentTest, WhatARepairedCopyLacksIsSaidInPlainWords)
{
    QVDocument document;
    QStringList said;
    for (const platform::EntityDescription *root : QVDocModel::model()->rootEntities()) {
        SCOPED_TRACE(root->name().toStdString());
        const QString words = document.tablesInPlainWords({root->name()});
        EXPECT_FALSE(words.isEmpty());
        EXPECT_NE(words, root->name());
        EXPECT_FALSE(said.contains(words)) << words.toStdString();
        said.append(words);
    }
    EXPECT_EQ(document.tablesInPlainWords({QStringLiteral("Item"), QStringLiteral("InvoiceElement")}),
              QStringLiteral("lines of invoices and projects (timers and materials), elements of invoice templates"));
}

// Rows a repaired copy kept that may be deleted or old ones are said with
// the rows it left out, in the same words: an alert that said only what it
// left out would pass them off as the document's.
TEST_F(QVDocumentTest, RowsARepairedCopyKeptInDoubtAreSaid)
{
    QVDocument document;
    platform::StoreRepair::Result copied;
    EXPECT_EQ(document.deletedRowsInPlainWords(copied), QString()) << "nothing to say";
    copied.uncertainRowsKept = 7;
    copied.tablesWithUncertainRows = {QStringLiteral("InvoiceTemplate")};
    const QString templates = document.tablesInPlainWords({QStringLiteral("InvoiceTemplate")});
    QString said = document.deletedRowsInPlainWords(copied);
    EXPECT_TRUE(said.contains(QStringLiteral("7 entries of ") + templates)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("may be ones that had been deleted or replaced"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("left out"))) << said.toStdString();
    copied.deletedRowsLeftOut = 3;
    copied.tablesWithDeletedRows = {QStringLiteral("Client")};
    said = document.deletedRowsInPlainWords(copied);
    EXPECT_TRUE(said.contains(QStringLiteral("3 entries of ") + document.tablesInPlainWords({QStringLiteral("Client")})
                              + QStringLiteral(" that had been deleted or replaced; they were left out.")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("7 entries of ") + templates)) << said.toStdString();
}
