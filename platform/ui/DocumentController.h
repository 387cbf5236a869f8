#pragma once

#include "platform/store/StoreError.h"
#include "platform/ui/Responder.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Document;
class UserDefaults;

// Keeps the open documents, makes new ones, opens files (a file that is open
// already is only brought to the front), and remembers the recently opened
// files in the user's defaults under "RecentDocuments", newest first.
class DocumentController : public QObject, public Responder {
    Q_OBJECT
public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;

    static const QString RecentDocumentsKey;

    // `defaults` null: the standard user defaults.
    explicit DocumentController(DocumentFactory factory, UserDefaults *defaults = nullptr, QObject *parent = nullptr);
    ~DocumentController() override;

    // The controller made last that still exists.
    static DocumentController *sharedDocumentController();

    QList<Document *> documents() const;
    Document *documentForUrl(const QUrl &url) const;
    // The document of the main window, else the last one opened.
    Document *currentDocument() const;
    bool hasEditedDocuments() const;

    // The New and Open commands (also the actions "newDocument:" and
    // "openDocument:"): failures are shown to the user in an alert.
    Document *newDocument(QObject *sender);
    // The open panel limited to the document types, then every chosen file.
    void openDocument(QObject *sender);
    // Opens and displays the file; a failure is shown in an alert.
    Document *openDocumentPresentingError(const QUrl &url);
    // The file extensions of documents (without the dot); the open panel's filter.
    QStringList documentFileTypes() const { return m_fileTypes; }
    void setDocumentFileTypes(const QStringList &types) { m_fileTypes = types; }
    // Shows a failure to open or make a document.
    virtual void presentError(const QString &message, const QString &reason);
    // That the document at `url` could not be opened, and why; for a damaged
    // file, the offer of a repaired copy.
    void presentOpenError(const QUrl &url, const StoreError &error);
    // Asks whether to make and open a copy of the damaged file at `url` from
    // everything that still reads, and says what could not be read; the
    // copy opened, if any.
    Document *offerRepairedCopy(const QUrl &url, const StoreError &damage);
    // That a log left beside the name of the file at `url` for another file
    // was set aside as `setAside` (see LogOwnership), not read into it.
    void presentLogSetAside(const QUrl &url, const QString &setAside);

    Document *openUntitledDocumentAndDisplay(bool display, StoreError *error);
    // Opens the file; with `display`, its window shows before the check of
    // every page has answered, and damage that check finds then closes the
    // window and offers the repaired copy (or, once the user has changed
    // something, is said in the window, which keeps the changes).
    Document *openDocumentWithContentsOfUrl(const QUrl &url, bool display, StoreError *error);
    // A new untitled document holding a copy of the document's data.
    Document *duplicateDocument(Document *document, bool display, StoreError *error);

    // Takes ownership; the document learns its controller, and an untitled
    // one its number.
    void addDocument(std::unique_ptr<Document> document);
    // Lets go of the document (deleted once control returns to the event loop).
    void removeDocument(Document *document);

    // At quit: saves every edited document in place; then closes them all.
    void saveAllDocuments();
    void closeAllDocuments();

    // Recent documents.
    QList<QUrl> recentDocumentURLs() const;
    // The list as `defaults` keep it, read before any controller is made.
    static QList<QUrl> recentDocumentURLsIn(UserDefaults &defaults, int maximum);
    void noteNewRecentDocumentURL(const QUrl &url);
    void clearRecentDocuments();
    int maximumRecentDocumentCount() const { return m_maximumRecent; }
    void setMaximumRecentDocumentCount(int count);

    // Whether an opening is under way: a file being read and checked, the
    // question about a damaged file, its repair, the open panel.
    bool isOpening() const { return m_openings > 0; }

signals:
    void documentsChanged();
    void recentDocumentsChanged();

private:
    void integrityAnswered(Document *document);
    // Every opening of the user's ends here: when it made no document, the
    // application's delegate hears of it (once nothing else is opening).
    void openingEnded(bool madeDocument);

    UserDefaults &defaults() const;
    void storeRecent(const QList<QUrl> &urls);
    // The recent documents kept reach the file once the window being shown
    // has first painted (or at once, with none awaiting its paint): a launch
    // that opens a file not among them waited for the settings to be written
    // to the disk before its first paint.
    void writeRecentSoon();
    void writeRecent();

    DocumentFactory m_factory;
    UserDefaults *m_defaults = nullptr;
    std::vector<std::unique_ptr<Document>> m_documents;
    int m_maximumRecent = 10;
    bool m_recentWritePending = false;
    int m_openings = 0;
    QStringList m_fileTypes;
};

} // namespace platform
