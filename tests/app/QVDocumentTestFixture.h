#pragma once

#include "app/QVApplication.h"
#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVWindow.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRestoration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

// Documents made through a document controller of their own, with their
// defaults and window state in a temporary folder.
class QVDocumentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application object of the shell, made before anything asks
        // for the platform's own.
        if (!platform::Application::existing())
            new QVApplication(qApp);
        ASSERT_NE(QVApplication::sharedApplication(), nullptr);
        defaults = std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        restoration = std::make_unique<platform::WindowRestoration>(dir.filePath(QStringLiteral("state")));
        QVDocument::setWindowRestoration(restoration.get());
        controller = std::make_unique<platform::DocumentController>(
            [] { return std::make_unique<QVDocument>(); }, defaults.get());
    }
    void TearDown() override
    {
        controller->closeAllDocuments();
        settle();
        QVDocument::setWindowRestoration(nullptr);
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lets the event loop run until the document has built what waits for
    // its window's first paint.
    static void waitForTemplateEditor(QVDocument *document)
    {
        QElapsedTimer waited;
        waited.start();
        while (!document->templateEditorControllerIfBuilt() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // A document as the user first meets it: with what waits for its
    // window's first paint (templates, template editor) already made, so
    // that no test sees it arrive halfway through.
    static QVDocument *ready(QVDocument *document)
    {
        if (document)
            document->completeOpening();
        return document;
    }
    QVDocument *newDocument(bool display = true)
    {
        platform::StoreError error;
        auto *document = qobject_cast<QVDocument *>(controller->openUntitledDocumentAndDisplay(display, &error));
        EXPECT_NE(document, nullptr) << error.message().toStdString();
        return ready(document);
    }
    QVDocument *open(const QString &path, platform::StoreError *error = nullptr)
    {
        platform::StoreError local;
        return ready(qobject_cast<QVDocument *>(
            controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, error ? error : &local)));
    }
    // Saves a new document under the name in the temporary folder.
    QString saveAs(QVDocument *document, const QString &name)
    {
        const QString path = dir.filePath(name);
        platform::StoreError error;
        EXPECT_TRUE(document->saveToUrl(QUrl::fromLocalFile(path), platform::Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
        return path;
    }
    // Closes the document's window, as the user does.
    static void closeWindow(QVDocument *document)
    {
        if (platform::Window *window = document->mainWindow())
            window->performClose();
        settle();
    }
    static qsizetype count(QVDocument *document, const QString &entity)
    {
        return document->managedObjectContext()->countForFetchRequest(platform::FetchRequest(entity));
    }
    // Lets the event loop run until `condition` holds, for `limitMs` at the
    // most; whether it held.
    static bool waitUntil(const std::function<bool()> &condition, int limitMs = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return condition();
    }
    // Until the document's opening check has answered and its totals' work
    // is over (or the document is gone); whether it came to that.
    static bool waitUntilSettled(const QPointer<QVDocument> &document, int limitMs = 20000)
    {
        return waitUntil([&document] { return !document || (document->integrityKnown() && !document->isUpdatingCache()); },
                         limitMs);
    }
    // Another program's commit of `sql` to the file at `path`, through a
    // connection of its own (triggers and all); whether it committed.
    static bool commitToFileElsewhere(const QString &path, const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        sqlite3_busy_timeout(db, 10000);
        char *message = nullptr;
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << sql.constData() << ": " << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
        return rc == SQLITE_OK;
    }
    // Another program's commit of `sql` to the document's file, taken by the
    // window's own watch; whether the window followed it, once.
    static bool followCommitElsewhere(const QPointer<QVDocument> &document, const QByteArray &sql)
    {
        if (!document)
            return false;
        const quint64 followed = document->followedInPlace();
        if (!commitToFileElsewhere(document->fileUrl().toLocalFile(), sql))
            return false;
        document->setWatchInterval(1);
        waitUntil([&document, followed] { return !document || document->followedInPlace() != followed; });
        if (document)
            document->setWatchInterval(0);
        return document && document->followedInPlace() == followed + 1;
    }
    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::WindowRestoration> restoration;
    std::unique_ptr<platform::DocumentController> controller;
};
