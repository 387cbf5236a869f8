#pragma once

// Document windows for the benchmarks: a document controller with defaults
// and window restoration of its own in a temporary folder, as the
// application has them. Everything it opened is closed when it goes, while
// the application object still lives, and the window restoration that was
// in place before it is put back (a benchmark may open a second one beside
// its program's).

#include "app/QVApplication.h"
#include "app/QVDocument.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/StoreError.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/WindowRestoration.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

class BenchDocuments {
public:
    BenchDocuments()
        : m_defaults(m_dir.filePath(QStringLiteral("defaults.plist"))),
          m_restoration(m_dir.filePath(QStringLiteral("state")))
    {
        if (!platform::Application::existing())
            new QVApplication(qApp);
        m_previousRestoration = QVDocument::windowRestoration();
        QVDocument::setWindowRestoration(&m_restoration);
        m_controller = std::make_unique<platform::DocumentController>([] { return std::make_unique<QVDocument>(); },
                                                                     &m_defaults);
    }
    ~BenchDocuments()
    {
        m_controller->closeAllDocuments();
        QCoreApplication::processEvents();
        QVDocument::setWindowRestoration(m_previousRestoration);
    }
    BenchDocuments(const BenchDocuments &) = delete;
    BenchDocuments &operator=(const BenchDocuments &) = delete;

    // A new untitled document shown in its window; the benchmark cannot go
    // on without it.
    QVDocument *openUntitled()
    {
        platform::StoreError error;
        auto *document = qobject_cast<QVDocument *>(m_controller->openUntitledDocumentAndDisplay(true, &error));
        if (!document || !document->database())
            qFatal("no document: %s", qPrintable(error.message()));
        return document;
    }
    // The document at `path` shown in its window.
    QVDocument *open(const QString &path)
    {
        platform::StoreError error;
        auto *document = qobject_cast<QVDocument *>(
            m_controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
        if (!document)
            qFatal("no document: %s", qPrintable(error.message()));
        return document;
    }

    // A folder of the benchmark's own for copies and output, gone with it.
    QString folder() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    platform::DocumentController *controller() const { return m_controller.get(); }

private:
    QTemporaryDir m_dir;
    platform::UserDefaults m_defaults;
    platform::WindowRestoration m_restoration;
    std::unique_ptr<platform::DocumentController> m_controller;
    platform::WindowRestoration *m_previousRestoration = nullptr;
};
