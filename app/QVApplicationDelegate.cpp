#include "app/QVApplicationDelegate.h"

#include "screens/projects/QVTimersPool.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>

#include "app/QVAboutPanel.h"
#include "app/QVApplication.h"
#include "app/QVDocument.h"
#include "app/QVFarthel3Importer.h"
#include "app/QVGlobal.h"
#include "app/QVGlobalPreferences.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVWelcomeWindow.h"
#include "app/QVWindow.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/ZVVersionManager.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Workspace.h"
#include "platform/foundation/Log.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/ReaderWaitPanel.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "preferences/QVPreferencesController.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"
#include "templates/FHGeometry.h"
#include "templates/QVTemplateEditorController.h"

const QString QVApplicationDelegate::HasDocumentsKey = QStringLiteral("hasDocuments");
const QString QVApplicationDelegate::SupportUrlKey = QStringLiteral("supportURL");
const QString QVApplicationDelegate::DefaultSupportUrl = QStringLiteral("https://billwright.app/support");

namespace {

platform::DocumentController *documentController()
{
    return platform::DocumentController::sharedDocumentController();
}

QVDocument *currentDocument()
{
    return QVGlobal::currentDocument();
}

} // namespace

QVApplicationDelegate::QVApplicationDelegate(QObject *parent) : QObject(parent)
{
    registerActions();
    QVDocument::setCloseReviewer([this](QVDocument *document) { return reviewUnsavedChanges(document); });
}

QVApplicationDelegate::~QVApplicationDelegate()
{
    QVDocument::setCloseReviewer({});
}

void QVApplicationDelegate::registerActions()
{
    const std::pair<const char *, void (QVApplicationDelegate::*)(QObject *)> actions[] = {
        {"newDocument:", &QVApplicationDelegate::newDocument},
        {"openDocument:", &QVApplicationDelegate::openDocument},
        {"saveAction:", &QVApplicationDelegate::saveAction},
        {"saveAsAction:", &QVApplicationDelegate::saveAsAction},
        {"actionClose:", &QVApplicationDelegate::actionClose},
        {"find:", &QVApplicationDelegate::find},
        {"printAction:", &QVApplicationDelegate::printAction},
        {"printClicked:", &QVApplicationDelegate::printClicked},
        {"importFarthel3:", &QVApplicationDelegate::importFarthel3},
        {"importClients:", &QVApplicationDelegate::importClients},
        {"showPreferences:", &QVApplicationDelegate::showPreferences},
        {"showWelcome:", &QVApplicationDelegate::showWelcome},
        {"sendFeedback:", &QVApplicationDelegate::sendFeedback},
        {"exportFile:", &QVApplicationDelegate::exportFile},
        {"orderFrontAboutPanel:", &QVApplicationDelegate::showAboutPanel},
        {"performMiniaturize:", &QVApplicationDelegate::minimizeWindow},
        {"welcomeNew:", &QVApplicationDelegate::welcomeNew},
        {"welcomeOpenSample:", &QVApplicationDelegate::welcomeOpenSample},
        {"welcomeOpenExisting:", &QVApplicationDelegate::welcomeOpenExisting},
        {"welcomeImportFarthel3:", &QVApplicationDelegate::welcomeImportFarthel3},
        {"welcomeClose:", &QVApplicationDelegate::welcomeClose},
        {"welcomeSwitchShowWindow:", &QVApplicationDelegate::welcomeSwitchShowWindow},
    };
    for (const auto &[name, method] : actions) {
        auto call = method;
        registerAction(name, [this, call](QObject *sender) { (this->*call)(sender); });
    }
}

// --- application callbacks ------------------------------------------------------

void QVApplicationDelegate::applicationDidFinishLaunching()
{
    // A document window of the launch (named on the command line, restored)
    // paints first: the welcome window comes up over it once it is on the
    // screen, rather than being built while the user waits for the document.
    if (!platform::Window::afterFirstPaintOfShown(this, [this] { showWelcomeIfNeeded(); }))
        showWelcomeIfNeeded();
}

platform::Application::TerminateReply QVApplicationDelegate::applicationShouldTerminate(platform::Application *)
{
    if (QVPreferencesController *preferences = QVPreferencesController::existingInstance()) {
        if (preferences->prefDoc())
            preferences->checkIfICalPreferencesHasChanged();
    }
    // A document made with New lives in a temporary file until it gets a name,
    // and one whose file refuses its changes has them only in its window:
    // quitting without asking would lose them.
    if (!reviewAllUnsavedChanges())
        return platform::Application::TerminateCancel;
    // Running timers end their intervals now, as closing their windows
    // does; what that changed is saved while the user can still be asked.
    QVTimersPool::sharedInstance()->stopTimers();
    if (platform::DocumentController *controller = documentController()) {
        for (platform::Document *each : controller->documents()) {
            auto *document = qobject_cast<QVDocument *>(each);
            // What the timers changed in a file that takes no save was asked
            // about above, with everything else unsaved in it.
            if (document && !document->isUntitled() && !document->isStoreDamaged() && !document->isFileGoneOrReplaced()
                && !document->isLockedOrInReadOnlyMode() && !reviewUnsavedChanges(document))
                return platform::Application::TerminateCancel;
        }
        // Saves that another program's read holds out of a file go in once
        // it lets go: the quit waits for that, saying so, unless the user
        // goes back to the window.
        if (!platform::ReaderWaitPanel::run(controller->documents(), platform::ReaderWaitPanel::Purpose::Quit))
            return platform::Application::TerminateCancel;
    }
    m_quitting = true;
    updateWelcomeWindowStatus();
    return platform::Application::TerminateNow;
}

bool QVApplicationDelegate::applicationShouldHandleReopen(platform::Application *, bool hasVisibleWindows)
{
    if (!hasVisibleWindows) {
        platform::DocumentController *controller = documentController();
        QVApplication *application = QVApplication::sharedApplication();
        if (controller && application && !controller->recentDocumentURLs().isEmpty())
            application->openLastRecent(this);
        else
            showWelcome(this);
    }
    return false;
}

bool QVApplicationDelegate::reviewAllUnsavedChanges()
{
    platform::DocumentController *controller = documentController();
    if (!controller)
        return true;
    for (platform::Document *document : controller->documents()) {
        if (!reviewUnsavedChanges(qobject_cast<QVDocument *>(document)))
            return false;
    }
    return true;
}

void QVApplicationDelegate::closeHoverPopUps()
{
    // The menus first: one open over a pop-up closes before it.
    for (int open = 0; open < 16; ++open) {
        QWidget *menu = QApplication::activePopupWidget();
        if (!menu)
            break;
        menu->close();
    }
    QList<QPointer<platform::Window>> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<platform::Window *>(widget); window && window->isVisible()
            && window->isTransient() && !window->canBecomeKeyWindow()
            // Opened over a view: what stands for no view (the timer's item,
            // the undo notice) is no pop-up of the window asked about.
            && (window->kind() == platform::Window::Kind::PopUp || window->ownerView()))
            shown.append(window);
    for (const QPointer<platform::Window> &window : std::as_const(shown))
        if (window && window->isVisible())
            window->closeForAnotherState();
}

bool QVApplicationDelegate::reviewUnrecordedInput(QVDocument *document)
{
    if (!document || document->isClosed())
        return true;
    QList<QPointer<platform::Window>> panels;
    for (platform::Window *panel : document->panelsHoldingUnrecordedInput())
        panels.append(panel);
    for (const QPointer<platform::Window> &panel : std::as_const(panels)) {
        // An earlier answer may have taken it down.
        if (!panel || !panel->isVisible())
            continue;
        const QString held = panel->unrecordedInput();
        if (held.isEmpty())
            continue;
        platform::Alert alert;
        alert.setMessageText(held);
        alert.setInformativeText(platform::localized(
            QStringLiteral("Go Back to finish it, or discard it. A document's save does not take it.")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Go Back")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Discard")));
        // The question is the panel's: it hangs over the panel, which floats
        // above the document's window and would hide it otherwise.
        panel->makeKeyAndOrderFront();
        const int answer = alert.runModal();
        if (!panel)
            continue;
        if (answer != platform::Alert::SecondButtonReturn) {
            // The panel keeps the keyboard it had, in front of its window.
            panel->makeKeyAndOrderFront();
            return false;
        }
        panel->discardUnrecordedInput();
    }
    return true;
}

bool QVApplicationDelegate::reviewUnsavedChanges(QVDocument *document)
{
    // What floats over the window for the pointer alone (the covers grown
    // out of the template strip) goes before any question is asked over it.
    closeHoverPopUps();
    // Input that no save takes is asked about before anything goes.
    if (!reviewUnrecordedInput(document))
        return false;
    // What is being typed counts among the changes asked about.
    QPointer<QVDocument> reviewed(document);
    if (document && !document->isClosed())
        document->commitEditingBeforeSave();
    if (!reviewed)
        return true;
    // A damaged file takes no save: its changes are lost like a new
    // document's unless they go to another file.
    const bool damaged = document && document->isStoreDamaged();
    // A file gone from under the document leaves all it held in the window,
    // saved or not, and so does one another program's file replaced: the
    // file at the path holds none of it, and takes no save without the
    // user's word.
    const bool gone = document && !document->isUntitled() && document->isFileGone();
    const bool replaced = document && !document->isUntitled() && !gone && document->isFileGoneOrReplaced();
    // A file that may only be read (its permissions, the immutable flag, a
    // read-only disk): changes made here can only go to another file.
    const bool readOnly = document && !document->isUntitled() && !damaged && document->isLockedOrInReadOnlyMode();
    if (document && !document->isClosed() && !document->isClosingWindow() && !document->isUntitled() && !damaged
        && !gone && !replaced && !readOnly)
        return saveOrAskAboutFailure(document);
    if (!document || document->isClosed() || document->isClosingWindow()
        || !(document->isUntitled() || damaged || gone || replaced || readOnly)
        || (!document->isDocumentEdited() && !gone && !replaced))
        return true;
    platform::Alert alert;
    if (gone || replaced) {
        alert.setMessageText(platform::localized(gone ? QStringLiteral("The document “%1” can no longer be found.")
                                                      : QStringLiteral("The document “%1” was replaced by another program."))
                                 .arg(document->displayName()));
        alert.setInformativeText(platform::localized(QStringLiteral(
            "Save As writes what this window holds to a file of your choice. It will be lost if you don't save it.")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Save As…")));
    } else if (readOnly) {
        alert.setMessageText(platform::localized(QStringLiteral("The document “%1” is read-only, and your changes "
                                                                "cannot be saved to it."))
                                 .arg(document->displayName()));
        alert.setInformativeText(platform::localized(QStringLiteral(
            "Save As writes what this window holds, with your changes, to a new file. Your changes will be lost if you "
            "don't save them.")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Save As…")));
    } else if (damaged) {
        alert.setMessageText(platform::localized(QStringLiteral("The document “%1” is damaged, and your changes cannot "
                                                                "be saved to it."))
                                 .arg(document->displayName()));
        alert.setInformativeText(platform::localized(QStringLiteral(
            "Save As writes everything that can still be read, with your changes, to a new file. Your changes will be "
            "lost if you don't save them.")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Save As…")));
    } else {
        alert.setMessageText(platform::localized(QStringLiteral("Do you want to save the changes made to the document “%1”?"))
                                 .arg(document->displayName()));
        alert.setInformativeText(platform::localized(QStringLiteral("Your changes will be lost if you don't save them.")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Save…")));
    }
    alert.addButtonWithTitle(platform::localized(QStringLiteral("Cancel")));
    alert.addButtonWithTitle(platform::localized(QStringLiteral("Don't Save")));
    const int answer = alert.runModal();
    if (answer == platform::Alert::SecondButtonReturn)
        return false;
    if (answer == platform::Alert::FirstButtonReturn)
        return saveDocumentAs(document);
    return true;
}

bool QVApplicationDelegate::saveOrAskAboutFailure(QVDocument *document)
{
    QPointer<QVDocument> watched(document);
    for (;;) {
        // What is being typed is a change to save too.
        if (watched && !watched->isClosed())
            watched->commitEditingBeforeSave();
        if (!watched || !watched->managedObjectContext() || !watched->hasUnautosavedChanges()
            || watched->isLockedOrInReadOnlyMode() || watched->isStoreReadOnly())
            return true;
        platform::StoreError error;
        if (watched->save(&error))
            return true;
        if (error.code() == platform::StoreError::Cancelled)
            return false;
        platform::log(QStringLiteral("ERROR: %1").arg(error.message()));
        platform::Alert alert;
        alert.setAlertStyle(platform::Alert::Critical);
        alert.setMessageText(platform::localized(QStringLiteral("The document “%1” could not be saved."))
                                 .arg(watched->displayName()));
        alert.setInformativeText(platform::Document::saveFailureReason(error) + QLatin1Char(' ')
                                 + platform::localized(QStringLiteral("Your changes will be lost if you don't save them.")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Save Again")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Save As…")));
        alert.addButtonWithTitle(platform::localized(QStringLiteral("Cancel")));
        const int dontSave = alert.addButtonWithTitle(platform::localized(QStringLiteral("Don't Save")));
        const int answer = alert.runModal();
        if (!watched)
            return true;
        if (answer == platform::Alert::FirstButtonReturn)
            continue;
        if (answer == platform::Alert::SecondButtonReturn)
            return saveDocumentAs(watched);
        if (answer != dontSave)
            return false;
        // Given up: nothing of it is written any more, here or at the quit.
        if (platform::Context *context = watched->managedObjectContext())
            context->rollback();
        watched->updateChangeCount(platform::Document::ChangeType::Cleared);
        return true;
    }
}

void QVApplicationDelegate::applicationWillTerminate()
{
    platform::DocumentController *controller = documentController();
    QVTimersPool::sharedInstance()->stopTimers();
    if (!controller)
        return;
    controller->saveAllDocuments();
    controller->closeAllDocuments();
}

// --- validation -------------------------------------------------------------------

bool QVApplicationDelegate::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    if (platform::Application *application = platform::Application::existing()) {
        if (application->hasModalWindow())
            return false;
    }
    QVDocument *document = currentDocument();
    switch (item->tag()) {
    case ImportFarthel3Tag:
    case ImportFarthel3SubmenuTag: {
        // Offered without a data file as well: the import then asks for it.
        return document && !document->isLockedWithPassword() && QVFarthel3Importer::sharedInstance();
    }
    case DocumentTag:
        // Find searches the document's data; Close Document stays.
        if (item->action() == "find:")
            return document && !document->isLockedWithPassword();
        return document != nullptr;
    case SaveTag:
        return document != nullptr;
    case ImportClientsTag:
        return document && !document->isLockedWithPassword();
    case SaveAsTag:
    case PageSetupTag:
        return document && !document->isLockedWithPassword();
    case PreferencesTag:
        return true;
    case PrintTag: {
        if (!document || !document->groupsController() || document->isLockedWithPassword())
            return false;
        QVController *current = document->groupsController()->currentController();
        if (!current)
            return false;
        if (qobject_cast<QVInvoicesController *>(current) || qobject_cast<QVRecurringController *>(current)
            || qobject_cast<QVReportsController *>(current))
            return current->validateMenuItem(item);
        return false;
    }
    default:
        return true;
    }
}

// --- commands -----------------------------------------------------------------------

void QVApplicationDelegate::newDocument(QObject *sender)
{
    platform::DocumentController *controller = documentController();
    if (!controller)
        return;
    // Read by the window that loads next, so the new document counts as changed.
    QVGlobal::setMarkAsEdited(true);
    if (!controller->newDocument(sender))
        QVGlobal::setMarkAsEdited(false);
}

void QVApplicationDelegate::openDocument(QObject *sender)
{
    if (platform::DocumentController *controller = documentController())
        controller->openDocument(sender);
}

void QVApplicationDelegate::saveAction(QObject *sender)
{
    QVDocument *document = currentDocument();
    if (!document)
        return;
    if (document->respondsToAction("saveDocument:")) {
        document->performAction("saveDocument:", sender);
        return;
    }
    if (document->isUntitled()) {
        saveDocumentAs(document);
        return;
    }
    platform::StoreError error;
    if (!document->save(&error))
        document->presentSaveError(error);
}

void QVApplicationDelegate::saveAsAction(QObject *sender)
{
    QVDocument *document = currentDocument();
    if (!document)
        return;
    if (QVDatabase *database = document->database()) {
        database->disableUndoRegistration();
        QVPreferences *preferences = document->preferences();
        platform::Window *window = document->mainWindow();
        if (preferences && window)
            preferences->setWindowFrame(FHGeometry::stringFromRect(window->frame()));
        database->enableUndoRegistration();
    }
    if (document->respondsToAction("saveDocumentAs:")) {
        document->performAction("saveDocumentAs:", sender);
        return;
    }
    saveDocumentAs(document);
}

bool QVApplicationDelegate::saveDocumentAs(QVDocument *document)
{
    if (!document)
        return false;
    platform::SavePanel panel;
    panel.setAllowedFileTypes({QStringLiteral("qvdb")});
    panel.setNameFieldStringValue(document->displayName());
    if (!document->isUntitled())
        panel.setDirectoryUrl(QUrl::fromLocalFile(QFileInfo(document->filePath()).absolutePath()));
    if (!document->prepareSavePanel(&panel) || panel.runModal() != platform::SavePanel::OK)
        return false;
    const QUrl url = panel.url();
    platform::StoreError error;
    QPointer<QVDocument> saved(document);
    if (!document->saveToUrl(url, platform::Document::SaveOperation::SaveAs, &error)) {
        // Stopped by the user: nothing to say.
        if (error.code() == platform::StoreError::Cancelled || !saved)
            return false;
        // The document stays on its own file; the reason names the file at
        // fault, which may be the document's own.
        platform::Alert alert;
        alert.setMessageText(platform::localized(QStringLiteral("The document “%1” could not be saved as “%2”."))
                                 .arg(document->displayName(), QFileInfo(url.toLocalFile()).fileName()));
        alert.setInformativeText(platform::Document::saveFailureReason(error));
        alert.runModal();
        return false;
    }
    return true;
}

void QVApplicationDelegate::actionClose(QObject *)
{
    QVDocument *document = currentDocument();
    if (document && document->mainWindow())
        document->mainWindow()->performClose();
}

void QVApplicationDelegate::find(QObject *)
{
    QVDocument *document = currentDocument();
    if (!document || !document->mainWindow() || !document->statusBarController() || document->isLockedWithPassword())
        return;
    QVStatusBarSearchButton *search = document->statusBarController()->searchButton();
    if (search && search->searchField())
        document->mainWindow()->makeFirstResponder(search->searchField());
}

void QVApplicationDelegate::printAction(QObject *sender)
{
    QVDocument *document = currentDocument();
    if (!document || !document->groupsController() || document->isLockedWithPassword())
        return;
    QVController *current = document->groupsController()->currentController();
    if (!current)
        return;
    if (auto *invoices = qobject_cast<QVInvoicesController *>(current))
        invoices->actionPrint(sender);
    else if (auto *recurring = qobject_cast<QVRecurringController *>(current))
        recurring->actionPrint(sender);
    else if (auto *reports = qobject_cast<QVReportsController *>(current))
        reports->printAction(sender);
}

void QVApplicationDelegate::printClicked(QObject *sender)
{
    // The document decides what the sheet works on: the template shown in
    // the editor, or else the print settings alone.
    if (QVDocument *document = currentDocument())
        document->runPageLayout(sender);
}

void QVApplicationDelegate::importFarthel3(QObject *)
{
    importFarthel3Into(currentDocument());
}

void QVApplicationDelegate::importFarthel3Into(QVDocument *document)
{
    QVFarthel3Importer *importer = QVFarthel3Importer::sharedInstance();
    // A locked document shows none of its data and takes none in either.
    if (!document || !importer || document->isLockedWithPassword())
        return;
    if (!importer->farthel3FileExists()) {
        askForFarthel3Data(document);
        return;
    }
    QVDatabase *database = document->database();
    if (database)
        database->beginUndoGroupingWithName(platform::localized(QVFarthel3Importer::UndoActionName));
    const QVFarthel3Importer::Result result = importer->importFarthel3FileToDocument(document);
    if (database)
        database->endUndoGrouping();
    if (QVGroupsController *groups = document->groupsController()) {
        groups->reload();
        groups->refresh();
    }
    // The user learns what came of it; a refused file says why.
    platform::Alert *alert = platform::Alert::alertWithMessage(result.status, result.explanation);
    alert->setAlertStyle(result.imported ? platform::Alert::Informational : platform::Alert::Warning);
    alert->setParent(document);
    platform::Window *window = document->mainWindow();
    alert->beginSheetModalForWindow(window && window->isVisible() ? window : nullptr,
                                    [alert](int) { alert->deleteLater(); });
}

void QVApplicationDelegate::askForFarthel3Data(QVDocument *document)
{
    QVFarthel3Importer *importer = QVFarthel3Importer::sharedInstance();
    auto *alert = new platform::Alert(document);
    alert->setMessageText(platform::localized(QVFarthel3Importer::NoDataFileStatus));
    alert->setInformativeText(importer->whereItLooksText());
    alert->setAlertStyle(platform::Alert::Informational);
    alert->addButtonWithTitle(platform::localized(QStringLiteral("Choose…")));
    alert->addButtonWithTitle(platform::localized(QStringLiteral("Cancel")));
    platform::Window *window = document->mainWindow();
    QPointer<QVDocument> guard(document);
    QPointer<QVApplicationDelegate> self(this);
    alert->beginSheetModalForWindow(window && window->isVisible() ? window : nullptr, [alert, guard, self](int response) {
        alert->deleteLater();
        if (response != platform::Alert::FirstButtonReturn || !guard || !self)
            return;
        auto *panel = new platform::OpenPanel(guard);
        panel->setMessage(platform::localized(QStringLiteral("Choose Farthel 3's data file or the folder that holds it")));
        panel->setCanChooseDirectories(true);
        const QString folder = QVFarthel3Importer::sharedInstance()->applicationSupportFolder();
        panel->setDirectoryUrl(QUrl::fromLocalFile(QFileInfo(folder).isDir() ? folder : QDir::homePath()));
        platform::Window *parent = guard->mainWindow();
        panel->beginSheetModalForWindow(parent && parent->isVisible() ? parent : nullptr, [panel, guard, self](int answer) {
            const QString chosen = answer == platform::SavePanel::OK ? panel->url().toLocalFile() : QString();
            panel->deleteLater();
            if (chosen.isEmpty() || !guard || !self)
                return;
            QVFarthel3Importer::sharedInstance()->rememberDataLocation(chosen);
            // Once the panel has gone: the import shows its own sheet, or
            // asks again when the choice holds no data file either.
            QTimer::singleShot(0, self.data(), [guard, self] {
                if (guard && self && !guard->isLockedWithPassword())
                    self->importFarthel3Into(guard);
            });
        });
    });
}

void QVApplicationDelegate::importClients(QObject *)
{
    QVDocument *document = currentDocument();
    if (!document || !document->clientsController() || document->isLockedWithPassword())
        return;
    // The clients screen's own import: the window opens over the document's.
    document->clientsController()->importClient(nullptr);
}

void QVApplicationDelegate::showPreferences(QObject *)
{
    QVPreferencesController *preferences = QVPreferencesController::sharedInstance();
    if (!preferences)
        return;
    preferences->setPrefDoc(currentDocument());
    preferences->show();
}

void QVApplicationDelegate::showWelcome(QObject *)
{
    welcomeWindow()->makeKeyAndOrderFront();
}

QUrl QVApplicationDelegate::supportUrl() const
{
    // The setting may point to another page, but only to a web page: it is
    // handed to the browser, never run.
    const QUrl configured(platform::UserDefaults::standardUserDefaults().stringForKey(SupportUrlKey));
    if (configured.isValid() && (configured.scheme() == QStringLiteral("https") || configured.scheme() == QStringLiteral("http")) &&
        !configured.host().isEmpty())
        return configured;
    return QUrl(DefaultSupportUrl);
}

void QVApplicationDelegate::sendFeedback(QObject *)
{
    const QUrl url = supportUrl();
    emit feedbackRequested(url);
    if (platform::Workspace::openURL(url))
        return;
    // Without a browser the page never shows: the user learns where it is.
    platform::Alert alert;
    alert.setMessageText(platform::localized(QStringLiteral("The feedback page could not be opened.")));
    alert.setInformativeText(
        platform::localized(QStringLiteral("No web browser was found to open it. To send your feedback, open %1 in a web browser."))
            .arg(url.toString()));
    alert.runModal();
}

void QVApplicationDelegate::exportFile(QObject *)
{
}

void QVApplicationDelegate::showAboutPanel(QObject *)
{
    aboutPanel()->makeKeyAndOrderFront();
}

void QVApplicationDelegate::minimizeWindow(QObject *)
{
    if (platform::Application *application = platform::Application::existing()) {
        if (platform::Window *window = application->keyWindow())
            window->showMinimized();
    }
}

// --- welcome window ---------------------------------------------------------------

QVWelcomeWindow *QVApplicationDelegate::welcomeWindow()
{
    if (!m_welcomeWindow)
        m_welcomeWindow = std::make_unique<QVWelcomeWindow>(this);
    return m_welcomeWindow.get();
}

QVAboutPanel *QVApplicationDelegate::aboutPanel()
{
    if (!m_aboutPanel)
        m_aboutPanel = std::make_unique<QVAboutPanel>();
    return m_aboutPanel.get();
}

void QVApplicationDelegate::showWelcomeIfNeeded()
{
    if (!QVGlobalPreferences::sharedInstance()->showWelcomeWindow() ||
        platform::UserDefaults::standardUserDefaults().boolForKey(HasDocumentsKey))
        return;
    // A document the launch opened (from the file manager, the command line)
    // comes first, with the notices on its window (read-only, damaged): the
    // welcome window waits behind it, and the document keeps the keyboard.
    bool documentShown = false;
    if (platform::DocumentController *controller = documentController()) {
        for (platform::Document *each : controller->documents()) {
            auto *document = qobject_cast<QVDocument *>(each);
            documentShown |= document && document->mainWindow() && document->mainWindow()->isVisible();
        }
    }
    if (documentShown)
        welcomeWindow()->orderBack();
    else
        showWelcome(this);
}

void QVApplicationDelegate::updateWelcomeWindowStatus()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(QVGlobal::documentsCount() > 0, HasDocumentsKey);
    defaults.synchronize();
}

void QVApplicationDelegate::welcomeNew(QObject *sender)
{
    newDocument(sender);
}

void QVApplicationDelegate::welcomeOpenSample(QObject *)
{
    platform::DocumentController *controller = documentController();
    const QString samplePath = platform::Resources::path(QStringLiteral("Sample.qvdb"));
    platform::StoreError error;
    QVDocument *document = nullptr;
    if (controller && !samplePath.isEmpty())
        document = qobject_cast<QVDocument *>(controller->openUntitledDocumentAndDisplay(true, &error));
    if (!document || !document->managedObjectContext()) {
        showWelcome(this);
        return;
    }
    platform::Context *context = document->managedObjectContext();
    QVTemplateEditorController *templateEditor = document->templateEditorController();
    if (templateEditor)
        templateEditor->templates().setManagedObjectContext(nullptr);
    QVDatabase *database = document->database();
    if (database)
        database->disableUndoRegistration();
    context->reset();
    // Resetting empties the undo stacks and, with them, undoes the switch-off:
    // the copy below must not be undoable either.
    if (platform::UndoManager *undo = context->undoManager()) {
        if (undo->isUndoRegistrationEnabled() && database)
            database->disableUndoRegistration();
    }
    // The new document has made its settings and default currency already
    // (and saved them, so resetting keeps them): they make way for the
    // sample's, or the document would go on reading its own empty settings
    // and a default currency without rates beside the sample's. The
    // deletions are processed with the copy, so that nobody looks for the
    // settings in between and makes them again.
    for (const platform::EntityDescription *entity : context->model().entities()) {
        if (entity->isAbstract())
            continue;
        platform::FetchRequest request(entity->name());
        request.setIncludesSubentities(false);
        for (platform::ManagedObject *object : context->executeFetchRequest(request))
            context->deleteObject(object);
    }
    // The stock sample is read from a temporary copy brought to the current
    // model, so the installed file is never opened for writing.
    QVDocument::versionManager()->copyObjectsFromStoreCopy(QUrl::fromLocalFile(samplePath), std::nullopt, context);
    document->resetPreferences();
    if (database)
        database->enableUndoRegistration();
    if (templateEditor)
        templateEditor->templates().setManagedObjectContext(context);
    if (QVGroupsController *groups = document->groupsController())
        groups->reload();
    // The sample comes up as any document opened from the welcome window
    // does: in front, with the keyboard. The welcome window stays, behind it.
    if (m_welcomeWindow && m_welcomeWindow->isVisible())
        m_welcomeWindow->orderBack();
    if (platform::Window *window = document->mainWindow())
        window->makeKeyAndOrderFront();
}

void QVApplicationDelegate::welcomeOpenExisting(QObject *sender)
{
    welcomeWindow()->orderOut();
    // Cancelled with nothing else on screen, the opening's end brings the
    // welcome window back (showSomethingOrQuit).
    openDocument(sender);
}

void QVApplicationDelegate::welcomeImportFarthel3(QObject *sender)
{
    welcomeWindow()->orderOut();
    newDocument(sender);
    importFarthel3(nullptr);
}

void QVApplicationDelegate::welcomeClose(QObject *)
{
    welcomeWindow()->orderOut();
    lastWindowClosed();
}

void QVApplicationDelegate::welcomeSwitchShowWindow(QObject *sender)
{
    bool on = false;
    if (auto *button = qobject_cast<platform::Button *>(sender))
        on = button->state() == platform::Button::OnState;
    else if (sender)
        on = sender->property("checked").toBool();
    welcomeSwitchShowWindowChecked(on);
}

void QVApplicationDelegate::welcomeSwitchShowWindowChecked(bool doNotShow)
{
    QVGlobalPreferences::sharedInstance()->setShowWelcomeWindow(!doNotShow);
}

void QVApplicationDelegate::ensureSomethingVisible()
{
    showSomethingOrQuit(Emptied::Launch);
}

void QVApplicationDelegate::lastWindowClosed()
{
    // Checked once the closing has settled: a window may close to make way for
    // another (the welcome window giving way to a new document).
    showSomethingOrQuitSoon(Emptied::WindowClosed);
}

void QVApplicationDelegate::applicationDidEndOpeningWithoutDocument(platform::Application *)
{
    // Noted now: the closing of the opening's last question may have asked
    // already, and its look must not take the emptied screen for a quit.
    m_openingCameToNothing = true;
    showSomethingOrQuitSoon(Emptied::OpeningCameToNothing);
}

void QVApplicationDelegate::showSomethingOrQuitSoon(Emptied emptied)
{
    QTimer::singleShot(0, this, [this, emptied]() { showSomethingOrQuit(emptied); });
}

void QVApplicationDelegate::showSomethingOrQuit(Emptied emptied)
{
    platform::Application *application = platform::Application::existing();
    if (!application || m_quitting)
        return;
    // A question, a panel or an opening under way: its end looks again.
    platform::DocumentController *controller = documentController();
    if (application->hasModalWindow() || (controller && controller->isOpening()))
        return;
    if (application->hasVisibleWindows()) {
        m_openingCameToNothing = false;
        return;
    }
    if (std::exchange(m_openingCameToNothing, false))
        emptied = Emptied::OpeningCameToNothing;
    switch (emptied) {
    case Emptied::Launch:
        applicationShouldHandleReopen(application, false);
        // The most recent document could not be opened: its opening's end
        // has shown the welcome window, or it shows now.
        if (!application->hasVisibleWindows())
            showWelcome(this);
        m_openingCameToNothing = false;
        return;
    case Emptied::OpeningCameToNothing:
        // Not the most recent document again: it may be the one that just
        // failed, and the user would meet the same question without end.
        showWelcome(this);
        return;
    case Emptied::WindowClosed:
        application->terminate(this);
        return;
    }
}
