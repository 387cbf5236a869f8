#include "QVDocumentTestFixture.h"

#include "app/QVDocument.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Alert.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/TabView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/reports/QVReportsController.h"
#include "templates/QVTemplateEditorController.h"

#include <QFileInfo>
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using QVDocumentTest = QVDocumentFixture;

QVClient *addClient(QVDocument *document, const QString &company)
{
    QVClient *client = document->database()->createClient();
    client->setCompanyValue(company);
    return client;
}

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

TEST_F(QVDocumentTest, NewDocumentHasItsDefaultsAndCountsAsChanged)
{
    QVGlobal::setMarkAsEdited(true);
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(QVGlobal::markAsEdited());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_FALSE(document->isLockedOrInReadOnlyMode());

    EXPECT_NE(document->preferences(), nullptr);
    EXPECT_NE(document->database()->getDefaultCurrency(), nullptr);
    EXPECT_GT(count(document, QStringLiteral("InvoiceTemplate")), 0);
    // Making the defaults is nothing the user can undo.
    ASSERT_NE(document->undoManager(), nullptr);
    EXPECT_FALSE(document->undoManager()->canUndo());

    // The screens fill the first six content tabs.
    platform::TabView *tabs = document->tabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->numberOfTabViewItems(), 7);
    EXPECT_EQ(tabs->tabViewItemAtIndex(0)->view(), document->invoicesController()->view());
    EXPECT_EQ(tabs->tabViewItemAtIndex(5)->view(), document->reportsController()->view());
    EXPECT_EQ(tabs->indexOfTabViewItemWithIdentifier(QStringLiteral("Empty")), 6);

    ASSERT_NE(document->recurringInvoiceTimer(), nullptr);
    ASSERT_NE(document->currenciesUpdateTimer(), nullptr);
    EXPECT_EQ(document->recurringInvoiceTimer()->interval(), 60 * 1000);
    EXPECT_EQ(document->currenciesUpdateTimer()->interval(), 300 * 1000);
    EXPECT_TRUE(document->isUndoWindowEnabled());
    EXPECT_TRUE(document->cacheUpdaterEnabled());
}

TEST_F(QVDocumentTest, ClosingAndReopeningShowsTheSameData)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    addClient(document, QStringLiteral("Acme"));
    addClient(document, QStringLiteral("Zeta Ltd"));
    const qsizetype templates = count(document, QStringLiteral("InvoiceTemplate"));
    const QString path = saveAs(document, QStringLiteral("books.qvdb"));
    closeWindow(document);
    EXPECT_TRUE(controller->documents().isEmpty());

    QVDocument *reopened = open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(companies(reopened), (QStringList{QStringLiteral("Acme"), QStringLiteral("Zeta Ltd")}));
    EXPECT_EQ(count(reopened, QStringLiteral("InvoiceTemplate")), templates);
    EXPECT_NE(reopened->database()->getDefaultCurrency(), nullptr);
}

TEST_F(QVDocumentTest, FilesThatAreNoDocumentsAreRefusedAndLeftAlone)
{
    // A document to damage.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    addClient(document, QStringLiteral("Acme"));
    const QString good = saveAs(document, QStringLiteral("good.qvdb"));
    closeWindow(document);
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

TEST_F(QVDocumentTest, WriteProtectedFilesOpenShowTheirDataAndAreNeverWritten)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    addClient(document, QStringLiteral("Acme"));
    const QString protectedPath = saveAs(document, QStringLiteral("protected.qvdb"));
    closeWindow(document);
    const QString immutablePath = dir.filePath(QStringLiteral("immutable.qvdb"));
    ASSERT_TRUE(QFile::copy(protectedPath, immutablePath));
    ASSERT_TRUE(QFile::setPermissions(protectedPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const bool canMakeImmutable = setImmutable(immutablePath, true);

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
        closeWindow(opened);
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

TEST_F(QVDocumentTest, ARevertThatCannotReadTheFileSaysWhyAndClosesTheDocument)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    addClient(document, QStringLiteral("Acme"));
    const QString path = saveAs(document, QStringLiteral("gone.qvdb"));
    QStringList presented;
    QObject::connect(document, &platform::Document::errorPresented,
                     [&presented](const QString &error) { presented.append(error); });
    const QPointer<QVDocument> watched = document;
    ASSERT_TRUE(QFile::remove(path));

    platform::StoreError error;
    EXPECT_FALSE(document->revertToContentsOfUrl(document->fileUrl(), &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(presented.size(), 1);
    // The window closes and the document goes with it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull() || watched->isClosed());
    EXPECT_FALSE(QFile::exists(path));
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
    EXPECT_EQ(document->invoicesController()->selectedInvoice(), nullptr);
    const QVTemplateEditorController::Templates &templates = document->templateEditorController()->templates();
    EXPECT_EQ(templates.managedObjectContext(), context);
    ASSERT_FALSE(templates.arrangedObjects().isEmpty());
    for (platform::ManagedObject *invoiceTemplate : templates.arrangedObjects())
        EXPECT_EQ(invoiceTemplate->managedObjectContext(), context);
    ASSERT_NE(document->recurringInvoiceTimer(), nullptr);
    EXPECT_TRUE(document->recurringInvoiceTimer()->isActive());
    EXPECT_TRUE(document->isUndoWindowEnabled());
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

} // namespace
