#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"

class QVAboutPanel;
class QVDocument;
class QVWelcomeWindow;

namespace platform {
class MenuItem;
} // namespace platform

// The application's delegate: launch, reopen and quit, the main menu's
// commands and their validation by item tag, and the welcome window.
//
// Nearly every command acts on the current document and, through it, on the
// screen its window shows; without a document those commands do nothing.
class QVApplicationDelegate : public QObject, public platform::Responder, public platform::ApplicationDelegate {
    Q_OBJECT
public:
    // Tags of the main-menu items whose enabling depends on the document.
    enum MenuTag {
        ImportFarthel3Tag = 19,
        DocumentTag = 2103,
        SaveTag = 2104,
        SaveAsTag = 2105,
        PageSetupTag = 2106,
        PreferencesTag = 2121,
        PrintTag = 3131,
        ImportFarthel3SubmenuTag = 21031,
        ImportClientsTag = 21055,
    };

    static const QString HasDocumentsKey;
    // The address of the support page opened by Send Feedback.
    static const QString SupportUrlKey;
    static const QString DefaultSupportUrl;

    explicit QVApplicationDelegate(QObject *parent = nullptr);
    ~QVApplicationDelegate() override;

    QObject *responderObject() override { return this; }

    // Application callbacks.
    void applicationDidFinishLaunching() override;
    bool applicationShouldOpenUntitledFile(platform::Application *) override { return false; }
    bool applicationShouldTerminateAfterLastWindowClosed(platform::Application *) override { return false; }
    platform::Application::TerminateReply applicationShouldTerminate(platform::Application *application) override;
    bool applicationShouldHandleReopen(platform::Application *application, bool hasVisibleWindows) override;
    void applicationDidEndOpeningWithoutDocument(platform::Application *application) override;
    void applicationWillEncodeRestorableState(platform::Application *) override {}
    void applicationDidDecodeRestorableState(platform::Application *) override {}

    bool validateMenuItem(platform::MenuItem *item) override;

    // Main-menu commands.
    void newDocument(QObject *sender);
    void openDocument(QObject *sender);
    void saveAction(QObject *sender);
    void saveAsAction(QObject *sender);
    void actionClose(QObject *sender);
    void find(QObject *sender);
    void printAction(QObject *sender);
    void printClicked(QObject *sender);
    void importFarthel3(QObject *sender);
    // Imports the other application's data into the document; without a
    // data file, says where it looked and offers to choose one.
    void importFarthel3Into(QVDocument *document);
    void importClients(QObject *sender);
    void showPreferences(QObject *sender);
    void showWelcome(QObject *sender);
    void sendFeedback(QObject *sender);
    void exportFile(QObject *sender);
    void showAboutPanel(QObject *sender);
    void minimizeWindow(QObject *sender);

    // The welcome window.
    void showWelcomeIfNeeded();
    void updateWelcomeWindowStatus();
    void welcomeNew(QObject *sender);
    void welcomeOpenSample(QObject *sender);
    void welcomeOpenExisting(QObject *sender);
    void welcomeImportFarthel3(QObject *sender);
    void welcomeClose(QObject *sender);
    // The sender is the "do not show at start" check box.
    void welcomeSwitchShowWindow(QObject *sender);
    void welcomeSwitchShowWindowChecked(bool doNotShow);

    // Made on first use; owned.
    QVWelcomeWindow *welcomeWindow();
    bool hasWelcomeWindow() const { return m_welcomeWindow != nullptr; }
    QVAboutPanel *aboutPanel();

    // After launching (restored documents and files opened): with nothing
    // on screen the application acts as when it is reopened (the most recent
    // document, else the welcome window), so that it never runs unseen.
    void ensureSomethingVisible();
    // Linux has no dock to bring a window-less application back: when the
    // last visible window goes, the application quits.
    void lastWindowClosed();

    // The support page: the setting "supportURL" when it holds an http(s)
    // address, else the maker's page.
    QUrl supportUrl() const;

    // The one question every quit and every closing of a document's window
    // goes through, whatever state its file is in. A new document that was
    // never saved and has changes: asks whether to save it (Save…, Cancel,
    // Don't Save). One whose file takes no save (read-only, damaged, gone or
    // replaced) and has changes: offers Save As…, Cancel, Don't Save. A
    // document with a file and unsaved changes is saved there first; when
    // that fails (a save refused beside another program's, a full disk),
    // the user is asked (Save Again, Save As…, Cancel, Don't Save) rather
    // than losing the changes. A panel of the document holding input that
    // only its own button records (a payment being typed) is asked about
    // first: Go Back keeps the window, the panel and what it holds; Discard
    // lets the input go. False when the user cancelled or the save did not
    // happen.
    bool reviewUnsavedChanges(QVDocument *document);

    // The last steps of a quit, after the loop has ended: running timers
    // stop (their intervals end now), what is unsaved is written, and every
    // document closes.
    void applicationWillTerminate();

signals:
    // Send Feedback asked for this page (also when it could not be opened).
    void feedbackRequested(const QUrl &url);

private:
    void askForFarthel3Data(QVDocument *document);
    void registerActions();
    // reviewUnsavedChanges of every document before the quit; false when
    // the user cancelled.
    bool reviewAllUnsavedChanges();
    // The question about each panel of the document that holds unrecorded
    // input; false when the user went back to it.
    bool reviewUnrecordedInput(QVDocument *document);
    // Takes down every pop-up that would stand, drawn but dead, over a
    // question about closing: an open menu, the windows shown for the
    // pointer (the template covers, a calendar) and the pickers that float
    // without the keyboard (the template Style list). Each closes its own
    // way, so that whoever opened it hears of it. A panel that takes the
    // keyboard has a question of its own and stays.
    static void closeHoverPopUps();
    bool saveDocumentAs(QVDocument *document);
    // Saves a document with a file in place; on a failure asks until it is
    // saved, saved elsewhere or given up. False when the user cancelled.
    bool saveOrAskAboutFailure(QVDocument *document);

    // What left the screen empty, for the one rule about an application
    // running with nothing on show (see showSomethingOrQuit).
    enum class Emptied { Launch, OpeningCameToNothing, WindowClosed };
    // With no window, no panel and no question on show and no opening under
    // way: a launch reopens the most recent document, else shows the
    // welcome window; an opening that came to nothing (failed, refused, its
    // repair cancelled) shows the welcome window; the closing of the last
    // window quits. An opening that came to nothing since the last look
    // wins over a closing: the windows its questions took down are no
    // window the user closed.
    void showSomethingOrQuit(Emptied emptied);
    // The same, once what is under way has settled.
    void showSomethingOrQuitSoon(Emptied emptied);

    std::unique_ptr<QVWelcomeWindow> m_welcomeWindow;
    std::unique_ptr<QVAboutPanel> m_aboutPanel;
    bool m_quitting = false;
    bool m_openingCameToNothing = false;
};
