#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST_F(DocumentTest, ReadOnlyFileOpensAndIsNeverWritten)
{
    Document *document = savedDocument(QStringLiteral("ro.bw"), {QStringLiteral("Ivy")});
    document->close();
    const QString path = dir.filePath(QStringLiteral("ro.bw"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "the file stays writable for this user";
    Document *readOnly = controller->openDocumentWithContentsOfUrl(url(QStringLiteral("ro.bw")), false, nullptr);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_TRUE(readOnly->isLockedOrInReadOnlyMode());
    EXPECT_EQ(clientNames(readOnly->managedObjectContext()), QStringList{QStringLiteral("Ivy")});
    const QDateTime before = QFileInfo(path).lastModified();
    addClient(readOnly, QStringLiteral("Jo"));
    readOnly->autosaveWithImplicitCancellability(false, [](const StoreError &error) { EXPECT_FALSE(error.isError()); });
    readOnly->close();
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
    EXPECT_EQ(namesInFile(path), QStringList{QStringLiteral("Ivy")});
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

TEST_F(DocumentTest, RecentDocumentsAreNewestFirstWithoutRepeatsAndReadStrictly)
{
    controller->setMaximumRecentDocumentCount(3);
    for (const char *name : {"a", "b", "c", "a", "d"})
        controller->noteNewRecentDocumentURL(url(QString::fromLatin1(name)));
    EXPECT_EQ(controller->recentDocumentURLs(), (QList<QUrl>{url("d"), url("a"), url("c")}));

    defaults->setObject(QVariantList{QStringLiteral("relative/path"), 42, dir.filePath(QStringLiteral("ok"))},
                        DocumentController::RecentDocumentsKey);
    EXPECT_EQ(controller->recentDocumentURLs(), QList<QUrl>{url("ok")});
    controller->noteNewRecentDocumentURL(QUrl(QStringLiteral("https://example.com/x")));
    EXPECT_EQ(controller->recentDocumentURLs(), QList<QUrl>{url("ok")});

    controller->clearRecentDocuments();
    EXPECT_TRUE(controller->recentDocumentURLs().isEmpty());
}

} // namespace
