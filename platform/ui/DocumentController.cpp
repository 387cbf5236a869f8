#include "platform/ui/DocumentController.h"

#include "platform/store/LogOwnership.h"
#include "platform/store/StoreRepair.h"
#include "platform/ui/StoreRepairPanel.h"

#include "platform/foundation/StringTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Document.h"
#include "platform/ui/Window.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace platform {

const QString DocumentController::RecentDocumentsKey = QStringLiteral("RecentDocuments");

namespace {

QPointer<DocumentController> g_shared;

QString canonicalPath(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

} // namespace

DocumentController::DocumentController(DocumentFactory factory, UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_defaults(defaults)
{
    g_shared = this;
    registerAction("newDocument:", [this](QObject *sender) { newDocument(sender); });
    registerAction("openDocument:", [this](QObject *sender) { openDocument(sender); });
}

DocumentController::~DocumentController()
{
    writeRecent();
    for (const std::unique_ptr<Document> &document : m_documents)
        document->setDocumentController(nullptr);
}

DocumentController *DocumentController::sharedDocumentController()
{
    return g_shared.data();
}

UserDefaults &DocumentController::defaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standardUserDefaults();
}

QList<Document *> DocumentController::documents() const
{
    QList<Document *> result;
    for (const std::unique_ptr<Document> &document : m_documents)
        result.append(document.get());
    return result;
}

Document *DocumentController::documentForUrl(const QUrl &url) const
{
    const QString path = canonicalPath(url);
    if (path.isEmpty())
        return nullptr;
    for (const std::unique_ptr<Document> &document : m_documents)
        if (!document->isUntitled() && canonicalPath(document->fileUrl()) == path)
            return document.get();
    return nullptr;
}

Document *DocumentController::currentDocument() const
{
    if (Application *application = Application::existing()) {
        if (Window *window = application->mainWindow()) {
            for (const std::unique_ptr<Document> &document : m_documents)
                if (window->documentResponder() == document.get())
                    return document.get();
        }
    }
    return m_documents.empty() ? nullptr : m_documents.back().get();
}

bool DocumentController::hasEditedDocuments() const
{
    for (const std::unique_ptr<Document> &document : m_documents)
        if (document->isDocumentEdited())
            return true;
    return false;
}

Document *DocumentController::newDocument(QObject *)
{
    StoreError error;
    Document *document = openUntitledDocumentAndDisplay(true, &error);
    if (!document)
        presentError(localized(QStringLiteral("The document could not be created.")), error.message());
    return document;
}

void DocumentController::openDocument(QObject *)
{
    OpenPanel panel;
    panel.setAllowsMultipleSelection(true);
    panel.setAllowedFileTypes(m_fileTypes);
    const QList<QUrl> recent = recentDocumentURLs();
    if (!recent.isEmpty())
        panel.setDirectoryUrl(QUrl::fromLocalFile(QFileInfo(recent.constFirst().toLocalFile()).absolutePath()));
    ++m_openings;
    const bool chosen = panel.runModal() == OpenPanel::OK;
    const QList<QUrl> urls = chosen ? panel.urls() : QList<QUrl>();
    bool opened = false;
    for (const QUrl &url : urls)
        opened |= openDocumentPresentingError(url) != nullptr;
    openingEnded(opened);
}

Document *DocumentController::openDocumentPresentingError(const QUrl &url)
{
    ++m_openings;
    StoreError error;
    Document *document = openDocumentWithContentsOfUrl(url, true, &error);
    if (!document)
        presentOpenError(url, error);
    openingEnded(document != nullptr);
    return document;
}

void DocumentController::openingEnded(bool madeDocument)
{
    --m_openings;
    // An opening inside another (the file chosen in the panel) leaves the
    // word to the outer one, which knows whether anything came of it all.
    if (madeDocument || m_openings > 0)
        return;
    if (Application *application = Application::existing()) {
        if (ApplicationDelegate *delegate = application->applicationDelegate())
            delegate->applicationDidEndOpeningWithoutDocument(application);
    }
}

void DocumentController::presentOpenError(const QUrl &url, const StoreError &error)
{
    const QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString();
    if (error.code() == StoreError::Corrupt && url.isLocalFile()) {
        offerRepairedCopy(url, error);
        return;
    }
    presentError(localized(QStringLiteral("The document “%1” could not be opened.")).arg(name), error.message());
}

Document *DocumentController::offerRepairedCopy(const QUrl &url, const StoreError &damage)
{
    const QString path = url.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    // A repair is offered only where it can make a copy.
    StoreError unrepairable;
    if (!StoreRepair::listOfTablesReads(path, &unrepairable)) {
        presentError(localized(QStringLiteral("The document “%1” could not be opened.")).arg(name),
                     localized(QStringLiteral("It is damaged beyond repair: not even the list of its tables can be "
                                              "read. The file stays as it is.")));
        return nullptr;
    }
    Alert ask;
    ask.setMessageText(localized(QStringLiteral("The document “%1” is damaged.")).arg(name));
    // The reason only where it says more than the title (a file cut off).
    const QString offer = localized(
        QStringLiteral("Billwright can open a repaired copy holding everything that can still be read. The damaged "
                       "file stays as it is."));
    const bool plain = damage.message().endsWith(QStringLiteral(" is damaged."));
    ask.setInformativeText(plain ? offer : damage.message() + QStringLiteral("\n\n") + offer);
    ask.addButtonWithTitle(localized(QStringLiteral("Open Repaired Copy")));
    ask.addButtonWithTitle(localized(QStringLiteral("Cancel")));
    if (ask.runModal() != Alert::FirstButtonReturn)
        return nullptr;

    StoreError error;
    const QString copy = StoreRepair::repairedCopyPath(path);
    // The copy is made with the models a document of ours reads.
    std::unique_ptr<Document> reader = m_factory ? m_factory() : nullptr;
    if (!reader)
        return nullptr;
    const std::vector<std::shared_ptr<const Model>> models = reader->readableModels();
    reader.reset();
    const std::optional<StoreRepair::Result> repaired = StoreRepairPanel::run(path, copy, models, &error);
    if (!repaired && error.code() == StoreError::Cancelled)
        return nullptr;
    Document *document = nullptr;
    if (repaired)
        document = openDocumentWithContentsOfUrl(QUrl::fromLocalFile(copy), true, &error);
    if (!document) {
        presentError(localized(QStringLiteral("No repaired copy of the document “%1” could be opened.")).arg(name),
                     error.message());
        return nullptr;
    }
    const QString leftOut = document->deletedRowsInPlainWords(*repaired);
    if (!repaired->incompleteTables.isEmpty() || !leftOut.isEmpty()) {
        QStringList said;
        if (!repaired->incompleteTables.isEmpty())
            said.append(localized(QStringLiteral("The repaired copy “%1” lacks what could not be read of: %2."))
                            .arg(QFileInfo(copy).fileName(), document->tablesInPlainWords(repaired->incompleteTables)));
        if (!leftOut.isEmpty())
            said.append(leftOut);
        said.append(localized(QStringLiteral("Check its invoices, clients and projects before you rely on them.")));
        presentError(localized(QStringLiteral("Some data of “%1” could not be read.")).arg(name), said.join(u' '));
    }
    return document;
}

void DocumentController::presentLogSetAside(const QUrl &url, const QString &setAside)
{
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    Alert alert;
    alert.setAlertStyle(Alert::Informational);
    alert.setMessageText(localized(QStringLiteral("“%1” was opened as it is on the disk.")).arg(name));
    alert.setInformativeText(
        localized(QStringLiteral("Billwright last had an earlier file of this name open and ended without closing it; "
                                 "another file has taken the name since. The last changes of that earlier file were "
                                 "left beside the name, where they would have been taken for changes of this file "
                                 "and damaged it. They were not put into it: they are kept, unchanged, as “%1”."))
            .arg(QFileInfo(setAside).fileName()));
    alert.addButtonWithTitle(localized(QStringLiteral("OK")));
    alert.runModal();
}

void DocumentController::presentError(const QString &message, const QString &reason)
{
    Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(reason);
    alert.addButtonWithTitle(localized(QStringLiteral("OK")));
    alert.runModal();
}

Document *DocumentController::openUntitledDocumentAndDisplay(bool display, StoreError *error)
{
    std::unique_ptr<Document> document = m_factory ? m_factory() : nullptr;
    if (!document)
        return StoreError::report(error, StoreError::Internal, QStringLiteral("No document could be made.")), nullptr;
    if (!document->initUntitled(error))
        return nullptr;
    Document *made = document.get();
    addDocument(std::move(document));
    if (display) {
        made->makeWindowControllers();
        made->showWindows();
    } else {
        made->releaseIntegrityCheck();
    }
    return made;
}

Document *DocumentController::openDocumentWithContentsOfUrl(const QUrl &url, bool display, StoreError *error)
{
    if (Document *open = documentForUrl(url)) {
        if (display)
            open->showWindows();
        return open;
    }
    std::unique_ptr<Document> document = m_factory ? m_factory() : nullptr;
    if (!document)
        return StoreError::report(error, StoreError::Internal, QStringLiteral("No document could be made.")), nullptr;
    const bool read = document->readFromUrl(url, error);
    // A log that a killed run left beside the name for another file was set
    // aside as the file was read: the user hears where it went.
    const QString setAside = url.isLocalFile() ? LogOwnership::takeSetAside(url.toLocalFile()) : QString();
    if (!read) {
        if (!setAside.isEmpty())
            presentLogSetAside(url, setAside);
        return nullptr;
    }
    Document *made = document.get();
    addDocument(std::move(document));
    if (!setAside.isEmpty()) {
        QPointer<Document> watched(made);
        QTimer::singleShot(0, this, [this, url, setAside, watched] {
            if (watched)
                presentLogSetAside(url, setAside);
        });
    }
    // The file's pages are checked on a thread of their own while its
    // window is built and shown: the check of a large file takes longer than
    // the first screen, which reads only a part of it. Nothing is written to
    // the file before the answer (every save waits for it). Damage the check
    // finds is said at once, as at an opening that waited for it (see
    // integrityAnswered): the window shown meanwhile goes, and the repaired
    // copy is offered.
    if (!display) {
        if (!made->checkedIntact(error)) {
            made->close();
            return nullptr;
        }
        noteNewRecentDocumentURL(made->fileUrl());
        return made;
    }
    made->makeWindowControllers();
    if (made->integrityKnown()) {
        if (!made->checkedIntact(error)) {
            made->close();
            return nullptr;
        }
        noteNewRecentDocumentURL(made->fileUrl());
    } else {
        QPointer<Document> watched(made);
        made->whenIntegrityKnown([this, watched] {
            if (watched)
                integrityAnswered(watched);
        });
    }
    made->showWindows();
    return made;
}

void DocumentController::integrityAnswered(Document *document)
{
    StoreError damage;
    // Only a file found intact is remembered among the recent ones.
    if (document->checkedIntact(&damage)) {
        noteNewRecentDocumentURL(document->fileUrl());
        return;
    }
    // A file another program kept from being read is busy, not damaged:
    // the window stays, and the check's next answer is waited for (a save
    // meanwhile says the file is busy).
    if (damage.code() != StoreError::Corrupt) {
        QPointer<Document> watched(document);
        document->whenIntegrityKnown([this, watched] {
            if (watched)
                integrityAnswered(watched);
        });
        return;
    }
    // Edits made in the moment before the answer stay in the window, which
    // says the file is damaged and offers Save As (as for damage met later
    // in a session): what Save As writes is the repaired copy with them.
    // The opening's own quiet upkeep is no edit.
    if (document->isDocumentEdited()) {
        document->presentDamage();
        return;
    }
    const QUrl url = document->fileUrl();
    for (Window *window : document->windows())
        if (window)
            window->orderOut();
    document->close();
    // The opening goes on: its window went, the repaired copy is offered.
    ++m_openings;
    openingEnded(offerRepairedCopy(url, damage) != nullptr);
}

Document *DocumentController::duplicateDocument(Document *original, bool display, StoreError *error)
{
    if (!original || !original->persistentStore())
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed.")), nullptr;
    std::unique_ptr<Document> document = m_factory ? m_factory() : nullptr;
    if (!document)
        return StoreError::report(error, StoreError::Internal, QStringLiteral("No document could be made.")), nullptr;
    if (!document->initUntitledCopyOf(*original, error))
        return nullptr;
    Document *copy = document.get();
    addDocument(std::move(document));
    if (display) {
        copy->makeWindowControllers();
        copy->showWindows();
    }
    return copy;
}

void DocumentController::addDocument(std::unique_ptr<Document> document)
{
    if (!document)
        return;
    document->setDocumentController(this);
    if (document->isUntitled()) {
        // "Untitled", "Untitled 2", ...: the lowest number no other open
        // untitled document has, so that no two windows share a title.
        QList<int> taken;
        for (const std::unique_ptr<Document> &open : m_documents)
            if (open->isUntitled())
                taken.append(open->untitledNumber());
        int number = 1;
        while (taken.contains(number))
            ++number;
        document->setUntitledNumber(number);
    }
    m_documents.push_back(std::move(document));
    emit documentsChanged();
}

void DocumentController::removeDocument(Document *document)
{
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        if (it->get() != document)
            continue;
        Document *released = it->release();
        m_documents.erase(it);
        released->setDocumentController(nullptr);
        released->deleteLater();
        emit documentsChanged();
        return;
    }
}

void DocumentController::saveAllDocuments()
{
    const QList<Document *> open = documents();
    for (Document *each : open) {
        QPointer<Document> document(each);
        if (document->isUntitled())
            continue;
        // What is being typed counts, and so do changes the user cannot undo
        // (a timer's interval ended, say): they leave no edited mark but
        // belong in the file.
        document->commitEditingBeforeSave();
        if (!document || !document->hasUnautosavedChanges())
            continue;
        document->autosaveWithImplicitCancellability(false, [document](const StoreError &error) {
            if (error && document)
                document->presentSaveError(error);
        });
    }
}

void DocumentController::closeAllDocuments()
{
    const QList<Document *> open = documents();
    for (Document *document : open)
        document->close();
}

QList<QUrl> DocumentController::recentDocumentURLs() const
{
    return recentDocumentURLsIn(defaults(), m_maximumRecent);
}

QList<QUrl> DocumentController::recentDocumentURLsIn(UserDefaults &defaults, int maximum)
{
    // Whatever is stored is read strictly: only texts naming absolute local paths.
    QList<QUrl> urls;
    const QVariantList stored = defaults.arrayForKey(RecentDocumentsKey);
    for (const QVariant &entry : stored) {
        if (entry.typeId() != QMetaType::QString)
            continue;
        const QString path = entry.toString();
        if (path.isEmpty() || !QFileInfo(path).isAbsolute())
            continue;
        const QUrl url = QUrl::fromLocalFile(path);
        if (!urls.contains(url))
            urls.append(url);
        if (urls.size() >= maximum)
            break;
    }
    return urls;
}

void DocumentController::storeRecent(const QList<QUrl> &urls)
{
    QVariantList stored;
    for (const QUrl &url : urls)
        stored.append(url.toLocalFile());
    defaults().setObject(stored, RecentDocumentsKey);
    writeRecentSoon();
    emit recentDocumentsChanged();
}

void DocumentController::writeRecentSoon()
{
    if (std::exchange(m_recentWritePending, true))
        return;
    // Once control is back in the loop, the window of the opening is shown.
    QTimer::singleShot(0, this, [this] {
        if (!Window::afterFirstPaintOfShown(this, [this] { writeRecent(); }))
            writeRecent();
    });
}

void DocumentController::writeRecent()
{
    if (std::exchange(m_recentWritePending, false))
        defaults().synchronize();
}

void DocumentController::noteNewRecentDocumentURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    const QUrl clean = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
    const QList<QUrl> before = recentDocumentURLs();
    QList<QUrl> urls = before;
    urls.removeAll(clean);
    urls.prepend(clean);
    while (urls.size() > m_maximumRecent)
        urls.removeLast();
    // Reopening the most recent document, as most launches do, writes nothing.
    if (urls != before)
        storeRecent(urls);
}

void DocumentController::clearRecentDocuments()
{
    defaults().removeObjectForKey(RecentDocumentsKey);
    m_recentWritePending = false;
    defaults().synchronize();
    emit recentDocumentsChanged();
}

void DocumentController::setMaximumRecentDocumentCount(int count)
{
    m_maximumRecent = qMax(0, count);
    QList<QUrl> urls = recentDocumentURLs();
    storeRecent(urls);
}

} // namespace platform
