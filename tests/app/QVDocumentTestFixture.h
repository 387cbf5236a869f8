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
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
