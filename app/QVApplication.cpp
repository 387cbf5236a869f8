/*
 * Connects menu action names to handlers and does the application-wide work behind them: undo and
 * redo for the current document, the recent documents menu, closing the key window and the version
 * text. Menu items are validated here first, then by the delegate. Undo and redo first settle
 * unfinished edits, so that these count as part of what is undone. Launching and quitting also
 * notify the crash reporter. Two flags, for reverting and for browsing versions, together decide
 * whether the open documents show their undo notices.
 */
#include "app/QVApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <memory>
#include <utility>

#include "BuildConfig.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVWindow.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

// How a missing object prints.
const QString MissingObject = QStringLiteral("(null)");

// An absent key gives an invalid variant and prints as the placeholder; a string that is empty but
// present stays empty.
QString infoText(const QVariantMap &info, const QString &key)
{
    const QVariant value = info.value(key);
    return value.isValid() && !value.isNull() ? value.toString() : MissingObject;
}

} // namespace

// The names must match the action strings that validateMenuItem() compares and menuWillOpen()
// gives its items. A sender that is no menu item reaches openRecent() as null, which ignores it.
QVApplication::QVApplication(QObject *parent) : platform::Application(parent)
{
    registerAction("openRecent:", [this](QObject *sender) { openRecent(qobject_cast<platform::MenuItem *>(sender)); });
    registerAction("openLastRecent:", [this](QObject *sender) { openLastRecent(sender); });
    registerAction("clearRecent:", [this](QObject *sender) { clearRecent(sender); });
    registerAction("closeKeyWindow:", [this](QObject *sender) { closeKeyWindow(sender); });
    registerAction("checkForUpdates:", [this](QObject *sender) { checkForUpdates(sender); });
    registerAction("undo:", [this](QObject *sender) { undo(sender); });
    registerAction("redo:", [this](QObject *sender) { redo(sender); });
    registerAction("terminate:", [this](QObject *sender) { terminate(sender); });
}

QVApplication::~QVApplication() = default;

// Null both when no application object exists and when the existing one is of another class, so
// callers must check.
QVApplication *QVApplication::sharedApplication()
{
    return dynamic_cast<QVApplication *>(platform::Application::existing());
}

namespace {

platform::UndoManager *currentUndoManager()
{
    QVDocument *document = QVGlobal::currentDocument();
    return document ? document->undoManager() : nullptr;
}

// A field still being edited ends its editing first, as if the keyboard
// left it. The lists reload after an undo, and a field whose editing ended
// then would write the old texts of its row back over what was undone.
void endFieldEditing(QVDocument *document)
{
    // The key window comes first, since the typing may be in a panel; the document's main window
    // only stands in when no window has the keys.
    platform::Window *window = platform::Application::shared()->keyWindow();
    if (!window && document)
        window = document->mainWindow();
    platform::Responder *responder = window ? window->firstResponder() : nullptr;
    // Only text editors give up the keyboard; a list or button that has it keeps it.
    if (dynamic_cast<platform::TextField *>(responder) || dynamic_cast<platform::TextView *>(responder))
        window->makeFirstResponder(nullptr);
}

// What is recorded so far belongs to the group that Undo undoes.
void settle(QVDocument *document, platform::UndoManager *undoManager)
{
    // The order matters: ending the editing may change the data, processing the context then takes
    // that change in, and only after that is the open group closed around it.
    endFieldEditing(document);
    if (document && document->managedObjectContext())
        document->managedObjectContext()->processPendingChanges();
    // At level 0 no group is open, so there is none to close.
    if (undoManager && undoManager->groupingLevel() > 0)
        undoManager->closeEventGroup();
}

} // namespace

void QVApplication::undo(QObject *)
{
    platform::UndoManager *undoManager = currentUndoManager();
    settle(QVGlobal::currentDocument(), undoManager);
    // Asked only after settling, because the edit just ended may be the one thing there is to
    // undo. Without a current document nothing is undone, though editing in the key window has
    // still ended.
    if (undoManager && undoManager->canUndo())
        undoManager->undo();
}

void QVApplication::redo(QObject *)
{
    platform::UndoManager *undoManager = currentUndoManager();
    settle(QVGlobal::currentDocument(), undoManager);
    // Settling may record a new change, and that can alter what is left to redo, so the question
    // comes after it.
    if (undoManager && undoManager->canRedo())
        undoManager->redo();
}

// Handles Undo and Redo entirely, and Close only while a modal window is up. Everything else, a
// null item included, goes to the delegate, or to the platform's rules when the delegate is of
// another class.
bool QVApplication::validateMenuItem(platform::MenuItem *item)
{
    if (item && (item->action() == "undo:" || item->action() == "redo:")) {
        const bool isUndo = item->action() == "undo:";
        const QString word = platform::localized(isUndo ? QStringLiteral("Undo") : QStringLiteral("Redo"));
        platform::UndoManager *undoManager = currentUndoManager();
        const bool possible = undoManager && !hasModalWindow() && (isUndo ? undoManager->canUndo() : undoManager->canRedo());
        const QString name = possible ? (isUndo ? undoManager->undoActionName() : undoManager->redoActionName()) : QString();
        // The title is set even when the item is disabled, so an old action name does not linger.
        // "Undo" with the name "Delete Client" reads "Undo Delete Client"; without a name the word
        // stands alone.
        item->setTitle(name.isEmpty() ? word : QStringLiteral("%1 %2").arg(word, name));
        return possible;
    }
    if (item && item->action() == "closeKeyWindow:" && hasModalWindow()) {
        // Close closes the window that has the keys, as its close button
        // does: also one that keeps the rest of the application waiting
        // (the import of clients), but never a window under another's
        // modal panel.
        // A sheet or pop-up in front of it goes by Close as by its Escape.
        platform::Window *key = keyWindow();
        // A pop-up in front is enough to enable Close, whatever the style of the window beneath
        // it.
        if (key && key->isVisible() && key->frontmostPopUp())
            return true;
        // The key window must itself be the modal one, by the platform's account or by Qt's.
        return key && key->isVisible() && (key->styleMask() & platform::Window::Closable) && !key->isSheet()
               && (modalWindow() == key || QApplication::activeModalWidget() == key);
    }
    if (auto *applicationDelegate = dynamic_cast<QVApplicationDelegate *>(delegate()))
        return applicationDelegate->validateMenuItem(item);
    return platform::Application::validateMenuItem(item);
}

void QVApplication::finishLaunching()
{
    platform::Application::finishLaunching();
    // The crash logs are looked at once the window of the launch is on the
    // screen: a report to offer comes up over it, and a launch with none (or
    // the first one, which notes its dates on the disk) shows its window
    // without waiting for them.
    auto look = [] {
        if (ZVCrashReporter *reporter = ZVCrashReporter::sharedInstance())
            reporter->appFinishLaunching();
    };
    // When no first paint will trigger the look, it runs on the next turn of the event loop, after
    // launching has returned.
    if (!platform::Window::afterFirstPaintOfShown(this, look))
        QTimer::singleShot(0, this, look);
    m_versionsFrame = QRectF();
}

bool QVApplication::terminate(QObject *sender)
{
    if (ZVCrashReporter *reporter = ZVCrashReporter::sharedInstance())
        reporter->appTerminate();
    return platform::Application::terminate(sender);
}

void QVApplication::menuWillOpen(platform::Menu *menu)
{
    if (!menu)
        return;
    // Emptied first, or each opening would add the same entries again.
    menu->removeAllItems();
    if (platform::DocumentController *controller = platform::DocumentController::sharedDocumentController()) {
        for (const QUrl &url : controller->recentDocumentURLs()) {
            auto *item = new platform::MenuItem(QFileInfo(url.toLocalFile()).fileName(), "openRecent:");
            item->setTarget(this);
            // The title shows only the file name, so the full URL travels with the item and two
            // files of the same name still open correctly.
            item->setRepresentedObject(url);
            menu->addItem(item);
        }
    }
    // Two recent files give four entries: both files, a separator and Clear Menu. With none, Clear
    // Menu stands alone.
    if (menu->numberOfItems() > 0)
        menu->addItem(platform::MenuItem::separatorItem());
    auto *clear = new platform::MenuItem(platform::localized(QStringLiteral("Clear Menu")), "clearRecent:");
    clear->setTarget(this);
    menu->addItem(clear);
}

void QVApplication::openRecent(platform::MenuItem *item)
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    if (!item || !controller)
        return;
    const QUrl url = item->representedObject().toUrl();
    // An item without a stored URL yields an invalid one and stops here, as does any URL that is
    // not a local file.
    if (url.isValid() && url.isLocalFile())
        controller->openDocumentPresentingError(url);
}

void QVApplication::openLastRecent(QObject *)
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    if (!controller)
        return;
    const QList<QUrl> recent = controller->recentDocumentURLs();
    // The first entry is taken as the most recent; constFirst() must not be called on an empty
    // list.
    if (!recent.isEmpty())
        controller->openDocumentPresentingError(recent.constFirst());
}

void QVApplication::clearRecent(QObject *)
{
    if (platform::DocumentController *controller = platform::DocumentController::sharedDocumentController())
        controller->clearRecentDocuments();
}

void QVApplication::closeKeyWindow(QObject *)
{
    // Closes what is frontmost at the key window, which fits validateMenuItem() enabling Close for
    // a pop-up over it.
    if (platform::Window *window = keyWindow())
        window->closeFrontmost();
}

void QVApplication::checkForUpdates(QObject *)
{
    // Updates come with the system's packages.
}

QVariantMap QVApplication::infoDictionary()
{
    QVariantMap info;
    // The macro must expand to a string literal, as QStringLiteral accepts nothing else.
    info.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(BILLWRIGHT_VERSION));
#ifdef NDEBUG
    info.insert(QStringLiteral("ZFBundleDebugVersion"), QStringLiteral("release"));
#else
    info.insert(QStringLiteral("ZFBundleDebugVersion"), QStringLiteral("debug"));
#endif
    return info;
}

// Version 2.1 of a release build gives "Version 2.1 (release)", and an empty dictionary gives
// "Version (null) ((null))". Each part is filled in separately, so a percent sign in one value
// cannot be taken for the other's placeholder.
QString QVApplication::aboutBoxVersion(const QVariantMap &info)
{
    return platform::localized(QStringLiteral("Version")) +
           QStringLiteral(" %1").arg(infoText(info, QStringLiteral("CFBundleShortVersionString"))) +
           QStringLiteral(" (%1)").arg(infoText(info, QStringLiteral("ZFBundleDebugVersion")));
}

QString QVApplication::aboutBoxVersion() const
{
    return aboutBoxVersion(infoDictionary());
}

void QVApplication::setDocumentsUndoWindowEnabled(bool enabled)
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    if (!controller)
        return;
    // Reaches the documents open at the time of the call; those of another class are skipped.
    for (platform::Document *document : controller->documents()) {
        if (auto *qvDocument = qobject_cast<QVDocument *>(document))
            qvDocument->setUndoWindowEnabled(enabled);
    }
}

void QVApplication::enableDocumentsUndoWindow()
{
    setDocumentsUndoWindowEnabled(true);
}

void QVApplication::disableDocumentsUndoWindow()
{
    setDocumentsUndoWindowEnabled(false);
}

void QVApplication::setReverting(bool reverting)
{
    m_reverting = reverting;
    // The notices return only when both flags are off. If a revert ends while versions are still
    // being browsed, they stay off until setInVersions(false).
    if (!reverting && !m_inVersions)
        enableDocumentsUndoWindow();
    else
        disableDocumentsUndoWindow();
}

void QVApplication::setInVersions(bool inVersions)
{
    m_inVersions = inVersions;
    if (!m_reverting && !inVersions)
        enableDocumentsUndoWindow();
    else
        disableDocumentsUndoWindow();
}

QVDocument *QVApplication::documentInVersions() const
{
    // The pointer does not own the document and turns null when it is destroyed, so the result may
    // be null even after a document was set.
    return qobject_cast<QVDocument *>(m_documentInVersions.data());
}

void QVApplication::setDocumentInVersions(QVDocument *document)
{
    // Leaves the browsing flag alone; setInVersions() changes that separately. Null clears the
    // document.
    m_documentInVersions = document;
}
