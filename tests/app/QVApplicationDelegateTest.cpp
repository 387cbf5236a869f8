/*
 * These tests run the application's shell as a user meets it: launch, welcome window, menus,
 * saving, quitting and reopening, with real documents in a temporary folder. One application
 * object serves the whole process, while each test gets its own delegate, document controller,
 * defaults and window restoration, hung on that object in SetUp and taken off in TearDown.
 * Questions are answered by responders set on Alert and SavePanel, or by helpers that press real
 * buttons from a timer while a modal loop runs. Other helpers make failures to order: a full disk,
 * a file with overwritten pages, a check or repair held back on its thread. What happens later is
 * awaited by running the event loop up to a time limit, after which the expectations decide.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "app/QVAboutPanel.h"
#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVDocument.h"
#include "app/QVDocumentController.h"
#include "app/QVGlobal.h"
#include "app/QVGlobalPreferences.h"
#include "app/QVGroupsController.h"
#include "app/QVMain.h"
#include "app/QVMainMenu.h"
#include "FileDamage.h"
#include "platform/foundation/Resources.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/StoreRepairPanel.h"
#include <QProgressDialog>
#include <condition_variable>
#include <mutex>
#include "app/QVWelcomeWindow.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Workspace.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/UndoManager.h"
#include "app/QVWindow.h"
#include "controls/DWUndoWindow.h"
#include "screens/invoices/QVInvoicesController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/WindowRestoration.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/clients/QVClientsController.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"
#include "model/QVClient.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "platform/foundation/Clock.h"
#include "screens/projects/QVTimersPool.h"
#include "screens/projects/QVInAppStatusItemHost.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVStatusMenuView.h"
#include "platform/ui/MenuBarView.h"

#include <csignal>
#include <sys/resource.h>

using platform::Menu;
using platform::MenuItem;
using platform::UserDefaults;

// Lets a failed expectation show the text itself. GoogleTest finds PrintTo by the namespace of the
// argument's type, so this stands in the global namespace beside QString and not in the unnamed
// one below, where it would not be found.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The raw keys of the defaults, written directly by the tests so that a setting can also be left
// unwritten, which the shell treats differently from a stored false.
const QString ShowKey = QStringLiteral("showWelcomeWindow");
const QString HasDocumentsKey = QStringLiteral("hasDocuments");

// Gives a menu as one comparable list, with "-" for a separator, so that a single expectation
// covers titles, order and grouping, as in {"b.qvdb", "a.qvdb", "-", "Clear Menu"}.
QStringList titles(const Menu *menu)
{
    QStringList result;
    for (MenuItem *item : menu->items())
        result.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return result;
}

// The fixture of all tests here. The application object is static and outlives each test, so
// whatever a test hangs on it (delegate, controller, main menu) has to come off again before its
// owner is destroyed; the other members are made afresh for each test.
class Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process has one application object: the shell's, made by
        // whichever test needs it first, before anything asks for the
        // platform's own.
        if (!platform::Application::existing())
            new QVApplication(qApp);
        application = QVApplication::sharedApplication();
    }

    // The order matters: the folders for state, configuration and defaults are turned to the
    // temporary folder first, so that the delegate and the controller, made afterwards, meet an
    // empty profile and not that of whoever runs the tests. A failed ASSERT here skips the test's
    // body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(application, nullptr);
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("defaults")));
        restoration = std::make_unique<platform::WindowRestoration>(dir.filePath(QStringLiteral("restoration")));
        // The document class keeps a plain pointer to an object this fixture owns, so TearDown
        // sets it back to null before the fixture's members are destroyed.
        QVDocument::setWindowRestoration(restoration.get());
        delegate = std::make_unique<QVApplicationDelegate>();
        application->setDelegate(delegate.get());
        controller = std::make_unique<QVDocumentController>();
        application->setDocumentController(controller.get());
        // The answer is read from alertAnswer when the alert comes up, not when this is installed,
        // so a test can change it between two steps. The text is kept in alerts whatever the
        // answer, which lets a test count the questions. As the lambda holds this, TearDown
        // removes it first.
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            alerts.append(alert.messageText());
            return alertAnswer;
        });
        // A window an earlier test showed and left to the event loop gets its
        // paint first: while one awaits it, a launch holds its welcome window
        // back.
        QElapsedTimer waited;
        waited.start();
        // Gives up after 5 seconds without failing, so a window that never paints delays the test
        // but does not hang it.
        while (platform::Window::shownAwaitingFirstPaint() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Takes down in the reverse sense of SetUp: documents close while their controller and
    // delegate are still in place, the objects they left to deleteLater are destroyed, and only
    // then does the application let go of the pointers and the owners are reset. Resetting the
    // owners first would leave the application pointing at destroyed objects.
    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        // Reached with these null when SetUp stopped at one of its assertions; there is then
        // nothing to close.
        if (!application || !controller)
            return;
        controller->closeAllDocuments();
        // Deferred deletions normally wait for an event loop to come round. Sending them here
        // makes closed documents and windows go now, before the delegate and controller they may
        // refer to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application->setDelegate(nullptr);
        application->setDocumentController(nullptr);
        application->setMainMenu(nullptr);
        delegate.reset();
        controller.reset();
        QVDocument::setWindowRestoration(nullptr);
        UserDefaults::setStandardFolder(QString());
    }

    UserDefaults &defaults() { return UserDefaults::standardUserDefaults(); }

    // Opens a new, untitled document through the controller, with its window when display is true.
    // A failure is recorded here with the store's message, and null is returned, so callers follow
    // up with an ASSERT before they use the document.
    QVDocument *openDocument(bool display)
    {
        platform::StoreError error;
        auto *document = qobject_cast<QVDocument *>(controller->openUntitledDocumentAndDisplay(display, &error));
        EXPECT_NE(document, nullptr) << error.message().toStdString();
        return document;
    }

    // Asks hasWelcomeWindow() first because welcomeWindow() hands out a window even on a delegate
    // that has shown none; asking for it straight away would bring about what is being tested.
    bool welcomeShown() const { return delegate->hasWelcomeWindow() && delegate->welcomeWindow()->isVisible(); }

    enum class File { Gone, NoDocument, Damaged };
    // A file for an opening to meet: one since deleted, one that is no
    // document at all, or the sample with a leaf of its tables written over.
    QString fileToOpen(File kind, int number)
    {
        // Nothing is written at this path and the number plays no part, so each Gone names the
        // same absent file.
        if (kind == File::Gone)
            return dir.filePath(QStringLiteral("Kept (repaired).qvdb"));
        const QString path = dir.filePath(QStringLiteral("launch%1.qvdb").arg(number));
        if (kind == File::NoDocument) {
            QFile text(path);
            EXPECT_TRUE(text.open(QIODevice::WriteOnly) && text.write("not a document\n") > 0);
            return path;
        }
        const QString sample = platform::Resources::path(QStringLiteral("Sample.qvdb"));
        EXPECT_TRUE(QFile::copy(sample, path)) << sample.toStdString();
        // QFile::copy carries the permissions of the source over, so a sample installed read-only
        // would give a copy that the overwriting below could not open.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The offset is 59 * 4096 + 8 = 241672: 59 whole pages of 4096 bytes are passed over, and
        // the first 8 bytes of the next one are kept. The 4000 bytes written end at 4008 within
        // that page, short of 4096, so the page after it stays as it was.
        EXPECT_TRUE(testsupport::overwriteBytes(path, 59 * 4096 + 8, QByteArray(4000, '\x5A')));
        return path;
    }

    // Until no opening is under way, no question is up and something is on
    // show (or for a while at most); with `said`, until that was told too (a
    // damaged file's window shows until its check answers).
    void waitForOpeningsToSettle(const QString &said)
    {
        QElapsedTimer waited;
        waited.start();
        // All conditions must hold at once, since each alone can be true for a moment between two
        // steps: no opening under way while a question is still up, or a window visible while the
        // check of its file has not answered yet.
        auto settled = [&] {
            return (said.isEmpty() || alerts.contains(said)) && !controller->isOpening()
                   && !application->hasModalWindow() && application->hasVisibleWindows();
        };
        // Running out of the 20 seconds is no failure in itself; the caller's expectations then
        // report what is missing. The limit is longer than the 15 seconds after which a gate of
        // LaunchHolds opens by itself, so even then the openings have time to end.
        while (!settled() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Shared by the whole process and never deleted by the fixture, as there can be one
    // application object only.
    static QVApplication *application;
    // Declared before the objects that keep files in it, and so destroyed after them: the folder
    // is removed once nothing of the fixture uses it any more.
    QTemporaryDir dir;
    std::unique_ptr<platform::WindowRestoration> restoration;
    std::unique_ptr<QVApplicationDelegate> delegate;
    std::unique_ptr<QVDocumentController> controller;
    QStringList alerts;
    // What the next alert is answered with. The meaning of a button depends on the alert: for an
    // unsaved new document the second is Cancel and the third Don't Save, while the alert about a
    // failed save has Cancel third.
    int alertAnswer = platform::Alert::FirstButtonReturn;
};

QVApplication *Shell::application = nullptr;

TEST_F(Shell, TheWelcomeWindowShowsAtStartExactlyWhenWantedAndNoDocumentsWereOpen)
{
    struct Case {
        QVariant showWelcomeWindow; // invalid: never written
        QVariant hasDocuments;
        bool shown;
    };
    // Read as wanted and not hasDocuments, where a setting never written counts as wanted and a
    // missing record as no documents. So {unset, unset} shows the window, {true, true} does not
    // because a document was open at the last quit, and {false, false} does not because the user
    // said no.
    const Case cases[] = {
        {QVariant(), QVariant(), true},
        {QVariant(), true, false},
        {true, true, false},
        {true, false, true},
        {false, QVariant(), false},
        {false, false, false},
    };
    for (const Case &c : cases) {
        // An invalid QVariant stands for a key without a value, which also clears what the case
        // before it stored.
        defaults().setObject(c.showWelcomeWindow, ShowKey);
        defaults().setObject(c.hasDocuments, HasDocumentsKey);
        // A delegate of its own for each case: the window shown by an earlier case would otherwise
        // still be visible and make a later case that expects none fail.
        QVApplicationDelegate fresh;
        application->setDelegate(&fresh);
        fresh.applicationDidFinishLaunching();
        EXPECT_EQ(fresh.hasWelcomeWindow() && fresh.welcomeWindow()->isVisible(), c.shown)
            << "show " << c.showWelcomeWindow.toString().toStdString() << ", has documents "
            << c.hasDocuments.toString().toStdString();
        // Has to happen before the loop body ends, as fresh is destroyed there and the application
        // would be left with a dangling delegate.
        application->setDelegate(delegate.get());
    }
    EXPECT_TRUE(controller->documents().isEmpty()) << "never an untitled document at launch";
    EXPECT_FALSE(delegate->applicationShouldOpenUntitledFile(application));
    EXPECT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed(application));
}

// A launch with a document comes to the document's window first: the
// welcome window of a fresh profile is built and shown once that window has
// painted, not while the user waits for it.
TEST_F(Shell, TheWelcomeWindowOfALaunchWithADocumentComesAfterTheDocumentPainted)
{
    defaults().setObject(QVariant(), ShowKey);
    defaults().setObject(QVariant(), HasDocumentsKey);
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    // The document's own window: one an earlier test left on the screen has
    // painted long ago.
    platform::Window *shown = document->mainWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->isVisible());
    // A precondition of the test: no events have been processed since the window was shown, so its
    // first paint is still to come. Had it painted already, the signal connected below would never
    // arrive.
    ASSERT_FALSE(shown->hasBeenPainted());
    // Starts as true so that a paint that is never reported fails the test too; only the handler,
    // run at the paint with no welcome window on show, can make it false.
    bool welcomeAtPaint = true;
    QObject::connect(shown, &platform::Window::didFinishFirstPaint, shown,
                     [&] { welcomeAtPaint = welcomeShown(); }, Qt::SingleShotConnection);
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(welcomeShown()) << "not before the document's window painted";
    QElapsedTimer waited;
    waited.start();
    while (!welcomeShown() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(shown->hasBeenPainted());
    EXPECT_FALSE(welcomeAtPaint);
    EXPECT_TRUE(welcomeShown()) << "the welcome window still comes";
}

// A document the launch opened comes first: the welcome window of a fresh
// profile waits behind its window, which keeps the keyboard (and the notices
// on it stay in sight), and the menu-bar timer is in its menu bar. Brought to
// the front later and closed, the welcome window leaves the timer to the
// document window's menu bar, nothing floating in its place: also when the
// desktop kept the keyboard in the document window all along, which then
// hears of no activation.
TEST_F(Shell, ADocumentOpenedAtLaunchComesBeforeTheWelcomeWindow)
{
    // The host that shows the timer inside the application's own windows is forced here, so that
    // the outcome does not depend on whether the desktop running the tests has a status area.
    QVStatusMenuController::setHostFactory(
        [](QVStatusMenuController *controller) { return std::make_unique<QVInAppStatusItemHost>(controller); });
    // A scope guard, because the assertions below may return early and the factory is static: the
    // status item is hidden while its host is still the one made here, and then the default
    // factory is put back for later tests.
    const auto restoreFactory = qScopeGuard([] {
        if (QVStatusMenuController *menu = QVStatusMenuController::existingInstance())
            menu->hideStatusMenu(nullptr);
        QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
    });
    defaults().setObject(QVariant(), ShowKey);
    defaults().setObject(QVariant(), HasDocumentsKey);
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    platform::Window *shown = document->mainWindow();
    ASSERT_TRUE(shown && shown->isVisible());
    delegate->applicationDidFinishLaunching();
    // Runs the loop for the full time given, where the other waits stop as soon as their condition
    // holds. It is used where something unwanted might still happen late, such as the welcome
    // window taking the front.
    const auto settleFor = [](int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // Null both while no status controller exists and while its item is not of the in-app kind, so
    // the loop below can simply poll until it gives something.
    const auto hostShown = [] {
        QVStatusMenuController *menu = QVStatusMenuController::existingInstance();
        return menu ? dynamic_cast<QVInAppStatusItemHost *>(menu->statusItem()) : nullptr;
    };
    QElapsedTimer waited;
    waited.start();
    while ((!welcomeShown() || !hostShown()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settleFor(200);
    ASSERT_TRUE(welcomeShown()) << "the welcome window still comes";
    QVInAppStatusItemHost *host = hostShown();
    ASSERT_NE(host, nullptr);
    QVWelcomeWindow *welcome = delegate->welcomeWindow();
    EXPECT_EQ(application->keyWindow(), shown);
    EXPECT_EQ(application->mainWindow(), shown);
    EXPECT_EQ(QApplication::activeWindow(), shown);
    // Used after each step. An ASSERT leaves only this lambda, not the test, so a missing view is
    // recorded without being dereferenced and the test goes on.
    const auto timerInTheDocumentsMenuBar = [&] {
        EXPECT_FALSE(host->window()->isVisible()) << "no timer floats over the windows";
        QVStatusMenuView *item = host->statusMenuView();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->window(), shown);
        EXPECT_NE(dynamic_cast<platform::MenuBarView *>(item->superview()), nullptr);
    };
    timerInTheDocumentsMenuBar();

    // The same closing is tried twice on the same windows. In the first round the welcome window
    // really becomes active; in the second the document window stays Qt's active window while the
    // application believes the welcome window to be in front.
    for (const bool desktopKeptTheKeyboard : {false, true}) {
        SCOPED_TRACE(desktopKeptTheKeyboard ? "the desktop kept the keyboard in the document window"
                                            : "the welcome window took the keyboard");
        delegate->showWelcome(nullptr);
        settleFor(100);
        if (desktopKeptTheKeyboard) {
            shown->activateWindow();
            settleFor(100);
            ASSERT_EQ(QApplication::activeWindow(), shown);
            // What showing the welcome window at the front does where the
            // desktop refuses it the keyboard.
            application->setKeyWindow(welcome);
            application->setMainWindow(welcome);
        }
        // Both rounds must start the closing from the same belief, the welcome window being the
        // main one, or the closing would have nothing to hand back.
        ASSERT_EQ(application->mainWindow(), welcome);
        delegate->welcomeClose(nullptr);
        EXPECT_FALSE(welcome->isVisible());
        // A desktop gives the keyboard back to the window under the one
        // closed (the offscreen platform does not).
        if (!desktopKeptTheKeyboard)
            shown->activateWindow();
        settleFor(100);
        timerInTheDocumentsMenuBar();
        // No window is activated after the closing in this round, so the key and main windows can
        // have come back to the document only through the closing itself.
        if (desktopKeptTheKeyboard) {
            EXPECT_EQ(application->keyWindow(), shown);
            EXPECT_EQ(application->mainWindow(), shown);
        }
    }
}

TEST_F(Shell, TheCheckBoxMeansDoNotShowAndStoresTheInverse)
{
    // The box says "do not show", so its state is the opposite of the stored setting: one click
    // checks it and stores false, the next unchecks it and stores true.
    QCheckBox *box = delegate->welcomeWindow()->welcomeShowButton();
    EXPECT_FALSE(box->isChecked()) << "never written: the window shows";
    box->click();
    // Checks that a value was really stored, since the default is to show and an unwritten key
    // would look the same as a stored true.
    EXPECT_TRUE(defaults().objectForKey(ShowKey).isValid());
    EXPECT_FALSE(QVGlobalPreferences::sharedInstance()->showWelcomeWindow());
    box->click();
    EXPECT_TRUE(QVGlobalPreferences::sharedInstance()->showWelcomeWindow());

    // The box follows the setting when it changes elsewhere.
    QVGlobalPreferences::sharedInstance()->setShowWelcomeWindow(false);
    EXPECT_TRUE(box->isChecked());
}

TEST_F(Shell, QuittingRecordsWhetherADocumentIsOpen)
{
    // Set to true beforehand so that a quit that records nothing is noticed: the value must turn
    // to false, and the key must still hold a value rather than be removed.
    defaults().setBool(true, HasDocumentsKey);
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
    EXPECT_FALSE(defaults().boolForKey(HasDocumentsKey));
    EXPECT_TRUE(defaults().objectForKey(HasDocumentsKey).isValid());

    QVDocument *document = openDocument(false);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
    EXPECT_TRUE(defaults().boolForKey(HasDocumentsKey));
}

TEST_F(Shell, QuittingWithAnUnsavedNewDocumentAsksFirst)
{
    QVDocument *document = openDocument(false);
    ASSERT_NE(document, nullptr);
    // Marks the document as edited without touching its data, which is enough for the question at
    // quit.
    document->updateChangeCount(platform::Document::ChangeType::Done);

    alertAnswer = platform::Alert::SecondButtonReturn; // Cancel
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateCancel);
    // An ASSERT, as the next line takes the first element.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(document->displayName()));
    EXPECT_FALSE(defaults().objectForKey(HasDocumentsKey).isValid()) << "nothing recorded for a cancelled quit";

    alertAnswer = platform::Alert::ThirdButtonReturn; // Don't Save
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
    // The document whose changes were refused is still open when the quit is agreed to, so the
    // record says that there are documents.
    EXPECT_TRUE(defaults().boolForKey(HasDocumentsKey));
}

// A file met damaged takes no save: its unsaved changes are asked about as
// a new document's are, with Save As as the way to keep them.
TEST_F(Shell, QuittingWithChangesToADamagedDocumentAsksFirst)
{
    QVDocument *document = openDocument(false);
    ASSERT_NE(document, nullptr);
    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("failing.qvdb"))),
                                    platform::Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    document->updateChangeCount(platform::Document::ChangeType::Done);
    // Set to Cancel although no question is expected: were one asked, the quit would be cancelled
    // and the next expectation would fail.
    alertAnswer = platform::Alert::SecondButtonReturn; // Cancel
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow)
        << "changes to a sound file are saved in place at quit";
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(document->isDocumentEdited()) << "saved before the quit goes on";

    // The quit above saved the document and cleared its edited state, so it needs a new change.
    // With the store now marked as damaged, the same quit can no longer save in place and has to
    // ask.
    document->updateChangeCount(platform::Document::ChangeType::Done);
    document->persistentStore()->markDamaged();
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateCancel);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], QStringLiteral("The document “failing” is damaged, and your changes cannot be saved to it."));
    alertAnswer = platform::Alert::ThirdButtonReturn; // Don't Save
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
}

// Answers every alert the way a user does: a click, on the alert's own
// window, on the button of the given title. Keeps each alert's text.
class ShellAlertClicker {
public:
    // Removes the fixture's responder so that real alert windows come up, and does not put it
    // back: from here on the alerts list gets nothing, and the texts go to told. The list belongs
    // to the caller and has to outlive this object.
    ShellAlertClicker(const QString &button, QStringList *told)
    {
        platform::Alert::setResponderForTesting({});
        // An alert blocks the call that raised it in a loop of its own. A timer still fires in
        // that loop, so the click can come from the same thread that waits for the answer.
        m_timer.setInterval(20);
        // Connected without a context object, which is sound because the sender is a member: the
        // connection ends with the timer, and the timer with this object.
        QObject::connect(&m_timer, &QTimer::timeout, [this, button, told] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Waits for a later tick until the box is visible and has a native window to click on.
            // A box already answered is passed over, since it can remain the active modal widget
            // for a tick or more, and a second click would add its text to told twice.
            if (!box || box == m_answered.data() || !box->isVisible() || !box->windowHandle())
                return;
            for (QAbstractButton *each : box->buttons()) {
                if (each->text() != button)
                    continue;
                m_answered = box;
                told->append(box->text());
                // Sent to the native window at the middle of the button, with the position mapped
                // from the button to the box, so the click goes through Qt's delivery of mouse
                // events and not straight to the button's click().
                QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, each->mapTo(box, each->rect().center()));
                return;
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    // A QPointer becomes null when the box is destroyed, so a later alert that happens to get the
    // same address is still answered.
    QPointer<QMessageBox> m_answered;
};

// A file that may only be read (here its permissions) takes none of the
// changes made in its window: quitting asks, with Save As as the way to
// keep them, rather than dropping them.
TEST_F(Shell, QuittingWithChangesToAReadOnlyDocumentAsksFirst)
{
    QVDocument *made = openDocument(false);
    ASSERT_NE(made, nullptr);
    const QString path = dir.filePath(QStringLiteral("kept.qvdb"));
    platform::StoreError error;
    ASSERT_TRUE(made->saveToUrl(QUrl::fromLocalFile(path), platform::Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    // The document has to be closed and destroyed before the permissions change, so that the file
    // is opened anew below and its being read-only is noticed then.
    controller->closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    auto *document =
        qobject_cast<QVDocument *>(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), false, &error));
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    // Makes sure the permissions had their effect; without this the test could pass or fail for
    // reasons that have nothing to do with a read-only file.
    ASSERT_TRUE(document->isLockedOrInReadOnlyMode());
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow)
        << "nothing unsaved: nothing to ask";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();

    document->updateChangeCount(platform::Document::ChangeType::Done);
    QStringList told;
    {
        // Lives only in this block, so that its timer is gone before the clicker of the next block
        // looks for a different button. Both write to the same list, hence one entry after the
        // first quit and two after the second.
        const ShellAlertClicker cancel(QStringLiteral("Cancel"), &told);
        EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateCancel);
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], QStringLiteral("The document “kept” is read-only, and your changes cannot be saved to it."));
    EXPECT_TRUE(document->isDocumentEdited());
    {
        const ShellAlertClicker dontSave(QStringLiteral("Don't Save"), &told);
        EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
    }
    EXPECT_EQ(told.size(), 2);
}

// A file deleted (or moved to another disk) under an open document leaves
// all it held in the window: quitting asks, changed or not.
TEST_F(Shell, QuittingWithADocumentWhoseFileIsGoneAsksFirst)
{
    QVDocument *document = openDocument(false);
    ASSERT_NE(document, nullptr);
    const QString path = dir.filePath(QStringLiteral("gone.qvdb"));
    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(path), platform::Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    // No change is made after the save, so the missing file alone must be the reason for the
    // question.
    ASSERT_TRUE(QFile::remove(path));
    alertAnswer = platform::Alert::SecondButtonReturn; // Cancel
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateCancel);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], QStringLiteral("The document “gone” can no longer be found."));
    alertAnswer = platform::Alert::ThirdButtonReturn; // Don't Save
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
}

// Files of this process can grow no further while it lives: every write
// past the first byte fails, as on a full disk.
class NoRoomOnDisk {
public:
    // Lowers the process's own limit on file size, which meets every file it writes to, not just
    // the document. An object of this class should therefore live only as long as the save under
    // test.
    NoRoomOnDisk()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // By default this signal ends the process when a write goes past the limit. Ignored, it
        // lets the write fail with an error that the store can report. The former handler is kept
        // for makeRoom().
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_before;
        // Only the soft limit is lowered. The hard limit stays as it was, and a process without
        // privileges can raise the soft one up to it again, which makeRoom() relies on.
        none.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomOnDisk() { makeRoom(); }
    void makeRoom()
    {
        // makeRoom() can be called by the test and again by the destructor; the second call must
        // not set the limit and the handler once more, as something else may have changed them in
        // between.
        if (m_lifted)
            return;
        m_lifted = true;
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        // Put back after the limit: in the other order, a write between the two steps could still
        // pass the limit and meet the signal's default, which ends the process.
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before = {};
    void (*m_signal)(int) = nullptr;
    bool m_lifted = false;
};

// Lists the company of each client as the document's context has it now, changes not yet saved
// included, so it tells what the window holds; on a document just reopened it tells what the file
// holds. Sorted, because the order of the clients is of no interest.
QStringList companiesIn(QVDocument *document)
{
    QStringList names;
    for (QVClient *client : document->database()->getClients())
        names.append(client->companyValue());
    names.sort();
    return names;
}

// A save that fails (a full disk) keeps every change in the window, says
// which document and why in the user's words, once, and neither closing the
// window nor quitting lets the changes go without asking.
TEST_F(Shell, ASaveThatFailsKeepsTheChangesAndClosingOrQuittingAsks)
{
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    const QString path = dir.filePath(QStringLiteral("full.qvdb"));
    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(path), platform::Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    QStringList presented;
    QObject::connect(document, &platform::Document::errorPresented,
                     [&presented](const QString &text) { presented.append(text); });
    // With no delay, autosave has its turn in the few rounds of the event loop further down, so
    // the test need not wait for it.
    document->setAutosaveDelay(0);
    document->database()->createClient()->setCompanyValue(QStringLiteral("Unsaved"));
    document->managedObjectContext()->processPendingChanges();

    // Held by pointer so that the responder further down can make room in the middle of a
    // question, between the failed save and the second try.
    auto disk = std::make_unique<NoRoomOnDisk>();
    delegate->saveAction(nullptr);
    ASSERT_EQ(presented.size(), 1);
    // Only the beginning is compared, as the reason that follows depends on the error met.
    EXPECT_TRUE(presented[0].startsWith(QStringLiteral("The document “full” could not be saved. The disk ")))
        << presented[0].toStdString();
    EXPECT_TRUE(document->isDocumentEdited());
    // Autosave meets the same failure and keeps quiet about it.
    document->database()->createClient()->setCompanyValue(QStringLiteral("Also unsaved"));
    document->managedObjectContext()->processPendingChanges();
    // Enough rounds for the autosave due at once to run and fail. The count must stay at one: only
    // the save the user asked for tells its failure.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(presented.size(), 1);

    // Closing the window asks; Cancel keeps it.
    QStringList messages;
    QStringList reasons;
    // On this alert the third button is Cancel, unlike the one for a new document, where it is
    // Don't Save. The list serves the closing; once it is empty, the responder falls back to the
    // same button, which then cancels the quit too.
    QList<int> answers = {platform::Alert::ThirdButtonReturn};
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        messages.append(alert.messageText());
        reasons.append(alert.informativeText());
        return answers.isEmpty() ? platform::Alert::ThirdButtonReturn : answers.takeFirst();
    });
    // A refused close returns false and leaves the window visible, with the changes in it.
    EXPECT_FALSE(document->mainWindow()->close());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("The document “full” could not be saved."));
    EXPECT_TRUE(document->mainWindow()->isVisible());

    // So does quitting: Cancel, then Save Again once there is room.
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateCancel);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(document->isDocumentEdited());
    // Room is made while the question is up, just before Save Again is answered. The save that
    // follows the answer therefore succeeds, and the quit goes on without a further question:
    // three messages in all.
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        messages.append(alert.messageText());
        disk->makeRoom();
        return int(platform::Alert::FirstButtonReturn); // Save Again
    });
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
    EXPECT_EQ(messages.size(), 3);
    EXPECT_FALSE(document->isDocumentEdited());
    disk.reset();
    // Called as the application would at its end, which closes the documents; what is opened next
    // is read from the file and not taken from the session.
    delegate->applicationWillTerminate();

    auto *reopened = qobject_cast<QVDocument *>(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(reopened, nullptr) << error.message().toStdString();
    EXPECT_EQ(companiesIn(reopened), (QStringList{QStringLiteral("Also unsaved"), QStringLiteral("Unsaved")}));
}

// A Save As that fails says once which file is at fault and why, and the
// document stays open on its own file with its changes; damage the session
// never read, found as the file is copied, gives a copy of everything that
// still reads instead, which the document moves to.
TEST_F(Shell, ASaveAsThatFailsSaysWhyOnceAndTheDocumentStaysOnItsFile)
{
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    const QString own = dir.filePath(QStringLiteral("own.qvdb"));
    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(own), platform::Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    document->database()->createClient()->setCompanyValue(QStringLiteral("Unsaved"));
    document->managedObjectContext()->processPendingChanges();
    // Places the save panel gives, one for each time it is asked. An empty list means the panel is
    // cancelled, so an unexpected second panel ends the saving instead of repeating it.
    QList<QUrl> answers;
    platform::SavePanel::setResponderForTesting([&answers](const platform::SavePanel &) {
        return answers.isEmpty() ? QList<QUrl>() : QList<QUrl>{answers.takeFirst()};
    });
    auto noPanel = qScopeGuard([] { platform::SavePanel::setResponderForTesting({}); });
    QStringList reasons;
    platform::Alert::setResponderForTesting([this, &reasons](const platform::Alert &alert) {
        alerts.append(alert.messageText());
        reasons.append(alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
    const struct {
        const char *target;
        // Run just before the saving. For folder.qvdb it makes a folder of that name, so no file
        // can be put there; for full.qvdb it does nothing, as the limit on the disk is set in the
        // loop, where its lifetime can be kept short.
        std::function<void()> fault;
    } failures[] = {
        {"folder.qvdb", [this] { ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.qvdb")))); }},
        {"full.qvdb", [] {}},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.target);
        const QString target = dir.filePath(QString::fromLatin1(f.target));
        alerts.clear();
        reasons.clear();
        f.fault();
        answers = {QUrl::fromLocalFile(target)};
        {
            // Emplaced only for the target named "full". The block ends right after the saving, so
            // the limit is lifted before the checks, which may write files themselves.
            std::optional<NoRoomOnDisk> disk;
            if (QFileInfo(target).baseName() == QLatin1String("full"))
                disk.emplace();
            delegate->saveAsAction(nullptr);
        }
        ASSERT_EQ(alerts.size(), 1) << alerts.join(u'\n').toStdString();
        EXPECT_EQ(alerts[0], QStringLiteral("The document “own” could not be saved as “%1”.").arg(f.target));
        EXPECT_TRUE(reasons[0].contains(QStringLiteral("folder.qvdb")) || reasons[0].contains(QStringLiteral("disk")))
            << reasons[0].toStdString();
        // After a failure the document must be as before: on its own file, with a working context,
        // with its unsaved client and still marked as edited.
        EXPECT_EQ(document->filePath(), own);
        EXPECT_NE(document->managedObjectContext(), nullptr);
        EXPECT_TRUE(companiesIn(document).contains(QStringLiteral("Unsaved")));
        EXPECT_TRUE(document->isDocumentEdited());
        // Asks for a file and not for mere existence, since in the first case the folder of that
        // name is there and is meant to stay.
        EXPECT_FALSE(QFileInfo(target).isFile());
        // No hidden file whose name starts like the target's may be left behind by the attempt;
        // names starting with a dot are listed only with QDir::Hidden.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".full*"), QStringLiteral(".folder*")},
                                             QDir::Files | QDir::Hidden),
                  QStringList());
    }

    // The invoice elements' first page goes bad under the open document.
    alerts.clear();
    // Looks up where the table begins through a read-only connection of its own, closed again
    // before the file is written to. The result stays -1 when the file cannot be read or has no
    // such table, which the assertion below catches.
    const qint64 root = [&own] {
        sqlite3 *db = nullptr;
        qint64 page = -1;
        sqlite3_open_v2(QFile::encodeName(own).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'InvoiceElement'", -1, &s, nullptr)
                == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            page = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return page;
    }();
    ASSERT_GT(root, 0);
    {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite counts pages from 1, so page n begins at (n - 1) * 4096: for a root page of 5
        // that would be 16384, and the writing would start at 16392. The first 8 bytes are kept
        // and the remaining 4088 filled, up to the end of the page and no further.
        ASSERT_TRUE(file.seek((root - 1) * 4096 + 8));
        ASSERT_EQ(file.write(QByteArray(4096 - 8, '\x5A')), 4096 - 8);
    }
    const QString rescued = dir.filePath(QStringLiteral("rescued.qvdb"));
    answers = {QUrl::fromLocalFile(rescued)};
    delegate->saveAsAction(nullptr);
    QElapsedTimer saving;
    saving.start();
    // The rescue goes on after saveAsAction() has returned, so the loop waits for both of its
    // signs: the alert, and the document standing on the new file. They need not come in the same
    // round.
    while ((alerts.isEmpty() || document->filePath() != rescued) && saving.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(document->filePath(), rescued);
    ASSERT_EQ(alerts.size(), 1) << alerts.join(u'\n').toStdString();
    EXPECT_EQ(alerts[0], QStringLiteral("The document “own” is damaged."));
    EXPECT_TRUE(companiesIn(document).contains(QStringLiteral("Unsaved")));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->isStoreDamaged());
    // One more change and an ordinary save show that the document really works on the new file: no
    // further alert, and nothing left unsaved.
    document->database()->createClient()->setCompanyValue(QStringLiteral("After"));
    document->managedObjectContext()->processPendingChanges();
    delegate->saveAction(nullptr);
    EXPECT_EQ(alerts.size(), 1) << alerts.join(u'\n').toStdString();
    EXPECT_FALSE(document->isDocumentEdited());
}

// Quitting while a timer runs ends its interval at the quit, as closing the
// window does, and the file has it: also when the session ended the loop
// without asking the delegate (a logout), where the last save before the
// documents close is all there is.
TEST_F(Shell, QuittingWhileATimerRunsRecordsTheTimeCounted)
{
    QVTimersPool *pool = QVTimersPool::sharedInstance();
    // A tick once a day, which means none during the test. The time recorded must then come from
    // the quit and not from a tick that happened to fall before it.
    pool->setTickMilliseconds(24 * 3600 * 1000);
    // The pool is shared by the process, so its tick is put back even when an assertion returns
    // early.
    const auto restoreTick = qScopeGuard([pool] { pool->setTickMilliseconds(QVTimersPool::DefaultTickMilliseconds); });
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "the quit asked first" : "the loop ended without asking");
        QVDocument *document = openDocument(true);
        ASSERT_NE(document, nullptr);
        const QString path = dir.filePath(asked ? QStringLiteral("timed.qvdb") : QStringLiteral("logout.qvdb"));
        platform::StoreError error;
        ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(path), platform::Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
        const platform::Date started = platform::Date::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
        {
            // The clock stands at 9:00:00 while the timer is added to the pool, which starts its
            // interval. The scope ends before the saving, and a second fixed clock takes over for
            // the quit.
            platform::ScopedFixedClock clock(started);
            QVProject *project = document->database()->createProject();
            project->setName(QStringLiteral("Site"));
            QVTimer *timer = document->database()->createTimer();
            timer->setName(QStringLiteral("Design"));
            timer->setProject(project);
            document->managedObjectContext()->processPendingChanges();
            pool->addTimer(timer);
        }
        // Saved while the timer is still running, so the file holds the timer but not yet the end
        // of its interval. The end found later can only have been written by the quit.
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        {
            // Ninety seconds on, 9:01:30. Both the question at the quit and the last save happen
            // at this time, so the interval must measure exactly 90 seconds in either round.
            platform::ScopedFixedClock clock(started.addingSeconds(90));
            if (asked) {
                EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
            }
            // Called in both rounds. In the second it is the only call the delegate gets, and so
            // has to end the interval, save and close by itself.
            delegate->applicationWillTerminate();
        }
        EXPECT_TRUE(pool->timersInPool().isEmpty());
        EXPECT_TRUE(controller->documents().isEmpty());

        auto *reopened =
            qobject_cast<QVDocument *>(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
        ASSERT_NE(reopened, nullptr) << error.message().toStdString();
        const QList<QVTimer *> timers = reopened->database()->getTimers();
        ASSERT_EQ(timers.size(), 1);
        QVTimerInterval *interval = timers[0]->lastTimerInterval();
        ASSERT_NE(interval, nullptr);
        // Both ends are optional, and an interval still running has no end; checked here because
        // the next line dereferences them.
        ASSERT_TRUE(interval->start() && interval->end());
        EXPECT_EQ(interval->end()->secondsSince(*interval->start()), 90);
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Don't Save, once a save failed, gives the changes up: the window goes back
// to what the file holds, and neither the quit nor the last save as the
// application ends writes them.
TEST_F(Shell, DontSaveAfterAFailedSaveGivesTheChangesUp)
{
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    const QString path = dir.filePath(QStringLiteral("given-up.qvdb"));
    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(path), platform::Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    // One client reaches the file and a second stays in the window, so that going back to the
    // file's state can be told from losing everything.
    document->database()->createClient()->setCompanyValue(QStringLiteral("Saved"));
    document->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    document->database()->createClient()->setCompanyValue(QStringLiteral("Given up"));
    document->managedObjectContext()->processPendingChanges();
    ASSERT_EQ(companiesIn(document), (QStringList{QStringLiteral("Given up"), QStringLiteral("Saved")}));

    QStringList messages;
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        messages.append(alert.messageText());
        // The button after the third. This alert has Cancel as its third, so Don't Save is one
        // further on than in the alert for a new document.
        return int(platform::Alert::ThirdButtonReturn) + 1; // Don't Save
    });
    {
        // Full only during the quit. By the time applicationWillTerminate() runs below there is
        // room again, so a change that had survived Don't Save would reach the file and show up
        // when it is reopened.
        NoRoomOnDisk disk;
        EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("The document “given-up” could not be saved.")});
    EXPECT_EQ(companiesIn(document), QStringList{QStringLiteral("Saved")});
    EXPECT_FALSE(document->isDocumentEdited());
    delegate->applicationWillTerminate();

    auto *reopened = qobject_cast<QVDocument *>(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(reopened, nullptr) << error.message().toStdString();
    EXPECT_EQ(companiesIn(reopened), QStringList{QStringLiteral("Saved")});
}

// A window's kept state names rows of the file it was kept for: another
// file put at the same path (a copy, a sync program's version) opens with
// the window's place only, and the file it was kept for gets its screen back.
TEST_F(Shell, AWindowsKeptScreenComesBackOnlyForTheFileItWasKeptFor)
{
    auto saveTo = [this](QVDocument *document, const QString &name) {
        platform::StoreError error;
        EXPECT_TRUE(document->saveToUrl(QUrl::fromLocalFile(dir.filePath(name)),
                                        platform::Document::SaveOperation::SaveAs, &error))
            << error.message().toStdString();
    };
    auto reopen = [this](const QString &name) {
        platform::StoreError error;
        auto *document = qobject_cast<QVDocument *>(
            controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(dir.filePath(name)), true, &error));
        EXPECT_NE(document, nullptr) << error.message().toStdString();
        return document;
    };
    // Closes as the user does, so that the window's state is kept, and then lets the document be
    // destroyed, so that opening the same path afterwards starts from the file and the kept state.
    auto closeIt = [](QVDocument *document) {
        document->mainWindow()->performClose();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Made and closed without its screen being changed, so that it can later take the place of
    // kept.qvdb as a file of different origin.
    QVDocument *other = openDocument(true);
    ASSERT_NE(other, nullptr);
    saveTo(other, QStringLiteral("other.qvdb"));
    closeIt(other);

    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    saveTo(document, QStringLiteral("kept.qvdb"));
    document->groupsController()->selectClients();
    ASSERT_NE(qobject_cast<QVClientsController *>(document->groupsController()->currentController()), nullptr);
    closeIt(document);

    // The same file comes back on the screen it was left on.
    document = reopen(QStringLiteral("kept.qvdb"));
    ASSERT_NE(document, nullptr);
    EXPECT_NE(qobject_cast<QVClientsController *>(document->groupsController()->currentController()), nullptr);
    closeIt(document);

    // Another file at its name does not.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("kept.qvdb")), dir.filePath(QStringLiteral("copy.qvdb"))));
    // The system's rename() replaces an existing file, which QFile::rename() refuses to do. The
    // path kept.qvdb stays the same while the file behind it is now the other document.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath(QStringLiteral("other.qvdb"))).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("kept.qvdb"))).constData()),
              0);
    document = reopen(QStringLiteral("kept.qvdb"));
    ASSERT_NE(document, nullptr);
    // The cast gives null when the current screen is not that of the clients, which is what a file
    // without a kept screen must come up with.
    EXPECT_EQ(qobject_cast<QVClientsController *>(document->groupsController()->currentController()), nullptr);
    closeIt(document);
}

TEST_F(Shell, ClosingTheWindowOfAnUnsavedNewDocumentAsksFirst)
{
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->mainWindow(), nullptr);
    document->updateChangeCount(platform::Document::ChangeType::Done);

    alertAnswer = platform::Alert::SecondButtonReturn; // Cancel
    EXPECT_FALSE(document->mainWindow()->close());
    ASSERT_EQ(alerts.size(), 1);
    // A cancelled close must take this flag back, or the document would go on being treated as one
    // on its way out.
    EXPECT_FALSE(document->isClosingWindow());
    EXPECT_TRUE(document->mainWindow()->isVisible());

    alertAnswer = platform::Alert::ThirdButtonReturn; // Don't Save
    EXPECT_TRUE(document->mainWindow()->close());
    EXPECT_EQ(alerts.size(), 2);
    // Once answered, quitting does not ask again.
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
    EXPECT_EQ(alerts.size(), 2);
}

TEST_F(Shell, ReopeningWithoutWindowsOpensTheMostRecentDocumentOrShowsTheWelcomeWindow)
{
    // With no recent documents and no visible window there is just the welcome window to offer.
    // The false returned says that the delegate has dealt with the reopening itself.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(application, false));
    EXPECT_TRUE(welcomeShown());
    delegate->welcomeWindow()->orderOut();

    // The most recent file is opened (it is gone, so the failure names it).
    controller->noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("older.qvdb"))));
    // Noted last, so it is the most recent. The alert must name it and not older.qvdb, and there
    // must be one alert, as the older file is not tried after it.
    controller->noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("newest.qvdb"))));
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(application, false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("newest.qvdb")));
    EXPECT_FALSE(welcomeShown());

    // With a visible window nothing happens.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(application, true));
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_FALSE(welcomeShown());
}

TEST_F(Shell, ALaunchThatShowsNothingActsAsAReopen)
{
    // "Do not show at start", and the last document is gone: the welcome
    // window shows after all, after the failure was told. The undo notice,
    // once shown, stays in front faded out: nothing the user sees.
    DWUndoWindow::displayString(QStringLiteral("Undo Typing"), QPointF(300, 200));
    // Takes the notice to its faded state at once rather than waiting for the animation.
    DWUndoWindow::finishFading();
    defaults().setBool(false, ShowKey);
    controller->noteNewRecentDocumentURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.qvdb"))));
    delegate->applicationDidFinishLaunching();
    // Finishing the launch honours the setting and shows nothing. It is the separate call to
    // ensureSomethingVisible() that tries the recent document, tells of the failure and then falls
    // back to the welcome window.
    EXPECT_FALSE(welcomeShown());
    delegate->ensureSomethingVisible();
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(welcomeShown());

    // Something on screen already: nothing more happens.
    delegate->ensureSomethingVisible();
    EXPECT_EQ(alerts.size(), 1);
}

// Holds every check of a file's pages and every repair back on their
// threads until let go (or for a while at most, so that a test meeting a
// fault fails rather than hangs), and presses Cancel (Escape) on the
// repair's progress window once it shows.
class LaunchHolds {
public:
    // Has to be made before the opening it is to hold, as a check that started earlier would not
    // meet the gate. With cancelRepair false, repairs are let through from the start and only the
    // checks wait for releaseChecks().
    explicit LaunchHolds(bool cancelRepair)
    {
        // The gate is captured as a shared pointer by value, so a worker thread still waiting in
        // it keeps it alive even after this object is gone.
        platform::PersistentStore::setIntegrityCheckGateForTesting([gate = m_gate] { gate->wait(); });
        platform::StoreRepairPanel::setWorkGateForTesting([gate = m_repairGate] { gate->wait(); });
        if (!cancelRepair)
            m_repairGate->release();
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *panel = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible() || !panel->windowHandle())
                return;
            // Escape is pressed while the repair's work is still held back, and only afterwards is
            // the work let go. The cancelling thus comes before the repair can finish, however
            // fast it is.
            QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
            m_cancelled = true;
            m_poll.stop();
            m_repairGate->release();
        });
        if (cancelRepair)
            m_poll.start();
    }
    // Releases both gates before removing them, so that no thread is left waiting for its time
    // limit after a test that returned early.
    ~LaunchHolds()
    {
        m_gate->release();
        m_repairGate->release();
        platform::PersistentStore::setIntegrityCheckGateForTesting(nullptr);
        platform::StoreRepairPanel::setWorkGateForTesting({});
    }
    void releaseChecks() { m_gate->release(); }
    // Cancel was pressed on the repair's window.
    bool cancelled() const { return m_cancelled; }

private:
    // A door that opens once and stays open: whoever arrives after release() passes at once,
    // because the predicate is tested before waiting.
    struct Gate {
        std::mutex lock;
        std::condition_variable released;
        bool open = false;
        void wait()
        {
            std::unique_lock guard(lock);
            // Returns after 15 seconds even if nobody opened it, and the result is ignored: the
            // work then just goes on, and the test fails at its expectations.
            released.wait_for(guard, std::chrono::seconds(15), [this] { return open; });
        }
        void release()
        {
            std::lock_guard guard(lock);
            open = true;
            released.notify_all();
        }
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    std::shared_ptr<Gate> m_repairGate = std::make_shared<Gate>();
    QTimer m_poll;
    bool m_cancelled = false;
};

// Whatever way the documents of a launch come to nothing (the restored
// state naming files since deleted or failing, a file named that is
// refused, a damaged one whose repair is declined or cancelled after its
// window showed), the application never runs on with nothing on show: once
// the openings have settled, the welcome window is there. The most recent
// document, as the state restored, is a repaired copy since deleted.
TEST_F(Shell, ALaunchWhoseDocumentsAllComeToNothingShowsTheWelcomeWindow)
{
    const struct Case {
        const char *launch;
        QList<File> restored;
        QList<File> named;
        int answer; // to "is damaged"
        bool cancelRepair;
    } cases[] = {
        {"the restored state names a repaired copy since deleted", {File::Gone}, {}, platform::Alert::FirstButtonReturn, false},
        {"every restored document fails", {File::NoDocument, File::NoDocument}, {}, platform::Alert::FirstButtonReturn, false},
        {"a file named that is no document is refused", {File::Gone}, {File::NoDocument}, platform::Alert::FirstButtonReturn, false},
        {"a damaged file named, its repair declined", {File::Gone}, {File::Damaged}, platform::Alert::SecondButtonReturn, false},
        {"a damaged file named, its repair cancelled", {File::Gone}, {File::Damaged}, platform::Alert::FirstButtonReturn, true},
    };
    // Numbers the files over all cases, so that no case meets a file left by an earlier one.
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.launch);
        alerts.clear();
        alertAnswer = c.answer;
        controller->clearRecentDocuments();
        // Cleared and set for each case, so that the one recent document is a file that does not
        // exist and reopening it can bring nothing on show.
        controller->noteNewRecentDocumentURL(QUrl::fromLocalFile(fileToOpen(File::Gone, 0)));
        auto file = [&](File kind) { return fileToOpen(kind, ++made); };
        QList<QUrl> restored;
        for (File kind : c.restored)
            restored.append(QUrl::fromLocalFile(file(kind)));
        QStringList named;
        for (File kind : c.named)
            named.append(file(kind));

        LaunchHolds holds(c.cancelRepair);
        QVMain::openAtLaunch(QVMain::launchOpenings(restored, named), *controller, *delegate);
        // The check answers once the window of the launch is on show.
        holds.releaseChecks();
        // In the cases with damage, the damaged file is the last one made, so made is its number.
        // The first three cases use up 1 to 5; the fourth makes 6 for the restored file and 7 for
        // the named one, which gives "launch7.qvdb", and the fifth gives "launch9.qvdb".
        const QString damaged = QStringLiteral("The document “launch%1.qvdb” is damaged.").arg(made);
        const bool damage = c.named.contains(File::Damaged);
        // An empty text means that there is no particular alert to wait for. For a damaged file
        // the wait includes its alert, since the file's own window is visible before the check
        // answers and would pass for a settled launch.
        waitForOpeningsToSettle(damage ? damaged : QString());
        EXPECT_TRUE(application->hasVisibleWindows()) << "nothing on show after the launch; told: "
                                                      << alerts.join(u'|').toStdString();
        EXPECT_TRUE(welcomeShown()) << "told: " << alerts.join(u'|').toStdString();
        EXPECT_TRUE(controller->documents().isEmpty());
        if (damage) {
            EXPECT_TRUE(alerts.contains(damaged)) << alerts.join(u'|').toStdString();
            EXPECT_EQ(holds.cancelled(), c.cancelRepair);
            // Declined or cancelled, no copy was opened nor left.
            EXPECT_EQ(alerts.size(), 1) << alerts.join(u'|').toStdString();
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("launch%1 (repaired).qvdb").arg(made))));
        }
        // Hidden before the next case, whose launch would otherwise have something on show from
        // the beginning.
        if (delegate->hasWelcomeWindow())
            delegate->welcomeWindow()->orderOut();
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Open an Existing Document… of the welcome window takes it away; an
// opening that comes to nothing (the panel cancelled, the file chosen
// refused, its repair declined or cancelled) brings it back.
TEST_F(Shell, AnOpeningFromTheWelcomeWindowThatComesToNothingBringsItBack)
{
    const struct Case {
        const char *opening;
        std::optional<File> chosen;
        int answer; // to "is damaged"
        bool cancelRepair;
    } cases[] = {
        {"the open panel cancelled", std::nullopt, platform::Alert::FirstButtonReturn, false},
        {"a file chosen that is no document", File::NoDocument, platform::Alert::FirstButtonReturn, false},
        {"a damaged file chosen, its repair declined", File::Damaged, platform::Alert::SecondButtonReturn, false},
        {"a damaged file chosen, its repair cancelled", File::Damaged, platform::Alert::FirstButtonReturn, true},
    };
    // The count goes up only when a case has a file to choose, so the first damaged one here,
    // after one that is no document, is launch102.qvdb.
    int made = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opening);
        alerts.clear();
        alertAnswer = c.answer;
        const QString chosen = c.chosen ? fileToOpen(*c.chosen, ++made) : QString();
        int asked = 0;
        // Counts how often the panel was asked for, which shows that the click reached the button
        // and that the opening went through the panel once.
        platform::SavePanel::setResponderForTesting([chosen, &asked](const platform::SavePanel &) {
            ++asked;
            return chosen.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(chosen)};
        });
        auto noPanel = qScopeGuard([] { platform::SavePanel::setResponderForTesting({}); });
        LaunchHolds holds(c.cancelRepair);
        delegate->showWelcome(nullptr);
        // Guarded, as the welcome window is taken away and brought back in between; the pointer is
        // tested again before its use at the end of the case.
        QPointer<QVWelcomeWindow> welcome = delegate->welcomeWindow();
        QPushButton *open = welcome->openButton();
        ASSERT_TRUE(welcome->windowHandle() && open);
        // A click at the middle of the button through the native window. The panel's responder
        // answers during this call, while the check of the chosen file waits at its gate until the
        // line after it.
        QTest::mouseClick(welcome->windowHandle(), Qt::LeftButton, {}, open->mapTo(welcome, open->rect().center()));
        holds.releaseChecks();
        const QString damaged = QStringLiteral("The document “launch%1.qvdb” is damaged.").arg(made);
        const bool damage = c.chosen == File::Damaged;
        waitForOpeningsToSettle(damage ? damaged : QString());
        EXPECT_EQ(asked, 1) << "the click on Open an Existing Document… opened the panel";
        EXPECT_TRUE(welcomeShown()) << "told: " << alerts.join(u'|').toStdString();
        EXPECT_TRUE(controller->documents().isEmpty());
        // Cancelling the panel is the user's own choice and tells nothing; a file that was chosen
        // and came to nothing must have been explained.
        EXPECT_EQ(alerts.isEmpty(), !c.chosen) << alerts.join(u'|').toStdString();
        if (damage) {
            EXPECT_TRUE(alerts.contains(damaged)) << alerts.join(u'|').toStdString();
            EXPECT_EQ(holds.cancelled(), c.cancelRepair);
        }
        if (welcome)
            welcome->orderOut();
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Shell, OpenRecentListsTheRecentFilesAndAlwaysOffersClearMenu)
{
    std::unique_ptr<Menu> main = QVMainMenu::build(application, delegate.get());
    Menu *recent = QVMainMenu::openRecentMenu(main.get());
    ASSERT_NE(recent, nullptr);
    // The menu is filled when it is about to show, so the test sends that signal before each look
    // at its items.
    emit recent->qMenu()->aboutToShow();
    EXPECT_EQ(titles(recent), QStringList{"Clear Menu"});

    const QUrl a = QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.qvdb")));
    const QUrl b = QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.qvdb")));
    controller->noteNewRecentDocumentURL(a);
    controller->noteNewRecentDocumentURL(b);
    emit recent->qMenu()->aboutToShow();
    EXPECT_EQ(titles(recent), (QStringList{"b.qvdb", "a.qvdb", "-", "Clear Menu"}));
    // The latest file comes first: index 0 is b.qvdb, 1 is a.qvdb, 2 the separator and 3 Clear
    // Menu. The full URL travels with the item, as its title is the bare file name.
    EXPECT_EQ(recent->itemAtIndex(0)->representedObject().toUrl(), b);
    EXPECT_EQ(recent->itemAtIndex(0)->action(), QByteArray("openRecent:"));
    EXPECT_EQ(recent->itemAtIndex(0)->target(), application);
    EXPECT_TRUE(recent->itemAtIndex(0)->keyEquivalent().isEmpty());

    recent->performActionForItem(recent->itemAtIndex(3));
    EXPECT_TRUE(controller->recentDocumentURLs().isEmpty());
    emit recent->qMenu()->aboutToShow();
    EXPECT_EQ(titles(recent), QStringList{"Clear Menu"});
}

TEST_F(Shell, TheMainMenuCarriesTheTagsAndLeavesRoomForTheActionMenu)
{
    std::unique_ptr<Menu> main = QVMainMenu::build(application, delegate.get());
    const int i3 = main->indexOfItemWithTag(3);
    const int i4 = main->indexOfItemWithTag(4);
    ASSERT_GE(i3, 0);
    // The action menu of a screen is put between these two, so they have to be neighbours as long
    // as no screen is shown.
    EXPECT_EQ(i4, i3 + 1) << "nothing between the items tagged 3 and 4 until a screen is shown";

    QList<int> found;
    // A std::function rather than auto, so that the lambda can call itself for the submenus.
    std::function<void(const Menu *)> collect = [&](const Menu *menu) {
        for (MenuItem *item : menu->items()) {
            if (item->tag() > 10 && item->tag() != QVMainMenu::OpenRecentTag && item->tag() != QVMainMenu::ImportTag)
                found.append(item->tag());
            if (item->submenu())
                collect(item->submenu());
        }
    };
    collect(main.get());
    // Asks only that these tags are present; further tags in the menu do not fail the test.
    for (int tag : {2103, 2104, 2105, 2106, 2121, 3131, 21031, 21055})
        EXPECT_TRUE(found.contains(tag)) << tag;
}

TEST_F(Shell, AModalWindowDisablesEveryItem)
{
    const QList<int> tags{0, 19, 2103, 2104, 2105, 2106, 2121, 3131, 21031, 21055};
    MenuItem item(QStringLiteral("Item"), "whatever:");
    item.setTag(2121);
    // Enabled before the dialog shows, so that the refusals below can be put down to the modal
    // window and not to the item.
    EXPECT_TRUE(delegate->validateMenuItem(&item));

    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(application->hasModalWindow());
    for (int tag : tags) {
        item.setTag(tag);
        EXPECT_FALSE(delegate->validateMenuItem(&item)) << tag;
        EXPECT_FALSE(application->validateMenuItem(&item)) << tag;
    }
    modal.hide();
    EXPECT_FALSE(application->hasModalWindow());
}

TEST_F(Shell, TagRulesFollowTheDocumentItsLockAndItsScreen)
{
    MenuItem item(QStringLiteral("Item"), "whatever:");
    // Uses one item with changing tags, so that the answer can depend on nothing but the tag and
    // the state of the shell; the action stays the same throughout.
    auto enabled = [&](int tag) {
        item.setTag(tag);
        return delegate->validateMenuItem(&item);
    };
    const QList<int> documentTags{19, 21031, 2103, 2104, 21055, 2105, 2106, 3131};
    for (int tag : documentTags)
        EXPECT_FALSE(enabled(tag)) << "no document: " << tag;
    EXPECT_TRUE(enabled(2121));
    EXPECT_TRUE(enabled(0));

    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->groupsController(), nullptr);
    struct Row {
        int tag;
        bool unlocked;
        bool locked;
    };
    // The Farthel import is offered without its file too (it then asks for
    // it); imports take data in, so they wait for the password; Close
    // Document (2103) and Save stay.
    const Row rows[] = {{19, true, false},    {21031, true, false}, {2103, true, true}, {2104, true, true},
                        {21055, true, false}, {2105, true, false},   {2106, true, false}, {2121, true, true}};
    for (const Row &row : rows)
        EXPECT_EQ(enabled(row.tag), row.unlocked) << "unlocked: " << row.tag;

    // Print: only on the invoices, recurring-invoices and reports screens.
    const std::pair<QVController *, bool> screens[] = {
        {document->projectsController(), false}, {document->inventoryController(), false},
        {document->clientsController(), false},  {document->invoicesController(), true},
        {document->recurringController(), true}, {document->reportsController(), true},
    };
    // The invoice screens print their one selected invoice.
    QVInvoice *invoice = document->database()->createInvoice();
    QVRecurringInvoice *recurring = document->database()->createRecurringInvoice();
    for (const auto &[screen, printable] : screens) {
        ASSERT_NE(screen, nullptr);
        // The screen alone is not enough for printing: the two invoice screens also get a selected
        // invoice, while the reports screen needs no selection.
        document->groupsController()->setCurrentController(screen);
        if (screen == document->invoicesController())
            document->invoicesController()->setSelectedInvoice(invoice);
        if (screen == document->recurringController())
            document->recurringController()->setSelectedInvoice(recurring);
        EXPECT_EQ(enabled(3131), printable) << screen->metaObject()->className();
    }

    ASSERT_NE(document->preferences(), nullptr);
    // Setting a password locks the document at once, which the next line confirms before the
    // locked column of the table is used.
    ASSERT_TRUE(document->preferences()->setLockPassword(QStringLiteral("secret")));
    ASSERT_TRUE(document->isLockedWithPassword());
    for (const Row &row : rows)
        EXPECT_EQ(enabled(row.tag), row.locked) << "locked: " << row.tag;
    // Find searches the data and Print prints it, on any screen.
    MenuItem find(QStringLiteral("Find"), "find:");
    // The same tag as Close Document, which stays enabled under a lock. The different answer for
    // this item therefore has to come from its action, find:.
    find.setTag(2103);
    EXPECT_FALSE(delegate->validateMenuItem(&find));
    // Back to a screen and a selection that could be printed before, so that the lock is the only
    // reason left for Print to be refused.
    document->groupsController()->setCurrentController(document->invoicesController());
    document->invoicesController()->setSelectedInvoice(invoice);
    EXPECT_FALSE(enabled(3131));

    document->unlockWithoutReload();
    EXPECT_TRUE(delegate->validateMenuItem(&find));
    EXPECT_TRUE(enabled(3131));
    EXPECT_TRUE(enabled(21055));
}

TEST_F(Shell, UndoNoticesAreOnOnlyWhileNoDocumentRevertsOrBrowsesVersions)
{
    QVDocument *first = openDocument(false);
    QVDocument *second = openDocument(false);
    ASSERT_TRUE(first && second);
    // Requires both documents to agree, as the setting goes to each open document and not just to
    // the current one.
    auto noticesOn = [&]() {
        EXPECT_EQ(first->isUndoWindowEnabled(), second->isUndoWindowEnabled());
        return first->isUndoWindowEnabled();
    };
    // Two independent reasons turn the notices off, and both must be gone for them to return.
    // Clearing the one that was not set, as in the next step, must not turn them on while the
    // other still holds.
    application->setInVersions(true);
    EXPECT_FALSE(noticesOn());
    application->setReverting(false);
    EXPECT_FALSE(noticesOn()) << "still in the version browser";
    application->setInVersions(false);
    EXPECT_TRUE(noticesOn());
    application->setReverting(true);
    EXPECT_FALSE(noticesOn());
    application->setInVersions(false);
    EXPECT_FALSE(noticesOn()) << "still reverting";
    application->setReverting(false);
    EXPECT_TRUE(noticesOn());
}

TEST_F(Shell, SaveAsAsksForAPlaceAddsTheExtensionAndKeepsTheWindowFrame)
{
    // Another open document, with a file.
    QVDocument *other = openDocument(false);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->saveToUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("other.qvdb"))),
                                 platform::Document::SaveOperation::SaveAs, nullptr));
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(QVGlobal::currentDocument(), document);
    // Given without an extension, to see it added: "invoices" becomes "invoices.qvdb". The
    // responder reads this variable when it is asked, so assigning to it sets the next answer.
    QString chosen = dir.filePath(QStringLiteral("invoices"));
    QStringList offeredTypes;
    platform::SavePanel::setResponderForTesting([&](const platform::SavePanel &panel) {
        offeredTypes = panel.allowedFileTypes();
        return chosen.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(chosen)};
    });

    // Save of a document that has no file yet asks where to put it.
    delegate->saveAction(nullptr);
    EXPECT_EQ(offeredTypes, QStringList{"qvdb"});
    EXPECT_EQ(document->filePath(), dir.filePath(QStringLiteral("invoices.qvdb")));
    EXPECT_TRUE(QFileInfo::exists(document->filePath()));

    chosen = dir.filePath(QStringLiteral("copy.qvdb"));
    delegate->saveAsAction(nullptr);
    EXPECT_EQ(document->filePath(), chosen);
    ASSERT_NE(document->preferences(), nullptr);
    // The frame is stored in the document's own preferences, so a new file has it only if it was
    // put there in the course of the saving.
    EXPECT_FALSE(document->preferences()->windowFrame().isEmpty());

    // Onto the file of another open document: refused with its reason, and
    // the panel asks again, at the refused place.
    QStringList offered;
    // The first answer is the refused place, the second a free one. The names offered show both
    // panels: "copy" from the document's present file, then "other.qvdb", the choice just refused.
    QList<QUrl> answers{QUrl::fromLocalFile(other->filePath()), QUrl::fromLocalFile(dir.filePath(QStringLiteral("third.qvdb")))};
    platform::SavePanel::setResponderForTesting([&](const platform::SavePanel &panel) {
        offered.append(panel.nameFieldStringValue());
        return answers.isEmpty() ? QList<QUrl>() : QList<QUrl>{answers.takeFirst()};
    });
    delegate->saveAsAction(nullptr);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], QStringLiteral("Another file saved in this location is already opened. Please close it and try again."));
    EXPECT_EQ(offered, QStringList({QStringLiteral("copy"), QStringLiteral("other.qvdb")}));
    EXPECT_EQ(document->filePath(), dir.filePath(QStringLiteral("third.qvdb")));

    // A panel that keeps offering the other document's file gives up; nothing moves.
    platform::SavePanel::setResponderForTesting([&](const platform::SavePanel &) {
        return QList<QUrl>{QUrl::fromLocalFile(other->filePath())};
    });
    delegate->saveAsAction(nullptr);
    EXPECT_EQ(document->filePath(), dir.filePath(QStringLiteral("third.qvdb")));
    EXPECT_TRUE(QFileInfo::exists(other->filePath()));

    // Cancelled: nothing happens.
    platform::SavePanel::setResponderForTesting([](const platform::SavePanel &) { return QList<QUrl>(); });
    delegate->saveAsAction(nullptr);
    EXPECT_EQ(document->filePath(), dir.filePath(QStringLiteral("third.qvdb")));
    platform::SavePanel::setResponderForTesting({});
}

TEST_F(Shell, SaveAsStartsInTheDocumentsFolderOrBesideTheDocumentsFile)
{
    // The user's documents folder as the desktop names it.
    const QString documents = dir.filePath(QStringLiteral("My Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
    // The file in which a Linux desktop names the user's folders. It is looked for under
    // XDG_CONFIG_HOME, which SetUp has turned to this test's folder, so the real one is neither
    // read nor changed.
    QFile userDirs(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    userDirs.close();
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));

    QList<QUrl> startedIn;
    QString chosen;
    platform::SavePanel::setResponderForTesting([&](const platform::SavePanel &panel) {
        startedIn.append(panel.directoryUrl());
        return chosen.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(chosen)};
    });
    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    chosen = QDir(elsewhere).filePath(QStringLiteral("Kept.qvdb"));
    delegate->saveAsAction(nullptr);
    ASSERT_EQ(document->filePath(), chosen);
    // Empty, so that the second panel is cancelled: it is opened just to record the folder it
    // starts in, and the document stays where it is.
    chosen.clear();
    delegate->saveAsAction(nullptr);
    ASSERT_EQ(startedIn.size(), 2);
    EXPECT_EQ(startedIn[0], QUrl::fromLocalFile(documents)) << "a new document";
    EXPECT_EQ(startedIn[1], QUrl::fromLocalFile(elsewhere)) << "a document with a file";
    platform::SavePanel::setResponderForTesting({});
}

TEST_F(Shell, UndoAndRedoOfTheMainMenuActOnTheCurrentDocument)
{
    std::unique_ptr<Menu> main = QVMainMenu::build(application, delegate.get());
    application->setMainMenu(main.get());
    Menu *edit = main->itemWithTag(QVMainMenu::EditTag)->submenu();
    MenuItem *undo = edit->itemAtIndex(0);
    MenuItem *redo = edit->itemAtIndex(1);
    // Brings the items' titles and enabled states up to date, as opening the menu would; it is
    // called again after each change below, before the items are looked at.
    edit->update();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->title(), QStringLiteral("Undo"));

    QVDocument *document = openDocument(true);
    ASSERT_NE(document, nullptr);
    platform::Context *context = document->managedObjectContext();
    const platform::FetchRequest clients(QStringLiteral("Client"));
    // Counted beforehand, so the test does not depend on how many clients a new document has.
    const qsizetype before = context->countForFetchRequest(clients);
    // The name of the group becomes part of the menu titles, and all changes made within it are
    // undone in one step.
    document->database()->beginUndoGroupingWithName(QStringLiteral("Create Client"));
    document->database()->createClient();
    document->database()->endUndoGrouping();
    edit->update();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->title(), QStringLiteral("Undo Create Client"));

    EXPECT_TRUE(edit->performActionForItem(undo));
    EXPECT_EQ(context->countForFetchRequest(clients), before);
    edit->update();
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->title(), QStringLiteral("Redo Create Client"));
    EXPECT_TRUE(edit->performActionForItem(redo));
    EXPECT_EQ(context->countForFetchRequest(clients), before + 1);
    // The menu belongs to this function and is destroyed at its end, before TearDown runs, so the
    // application must let go of it here.
    application->setMainMenu(nullptr);
}

TEST_F(Shell, AboutBoxVersionWritesAMissingKeyAsAMissingObject)
{
    const QVariantMap both{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4")},
                           {QStringLiteral("ZFBundleDebugVersion"), QStringLiteral("381")}};
    EXPECT_EQ(QVApplication::aboutBoxVersion(both), QStringLiteral("Version 2.4 (381)"));
    // The inner brackets are part of the text for a missing object, "(null)", and the outer ones
    // belong to the format, hence two pairs.
    EXPECT_EQ(QVApplication::aboutBoxVersion({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4")}}),
              QStringLiteral("Version 2.4 ((null))"));
    EXPECT_TRUE(application->aboutBoxVersion().startsWith(QStringLiteral("Version ")));
    EXPECT_EQ(delegate->aboutPanel()->versionText(), application->aboutBoxVersion());
}

TEST_F(Shell, SendFeedbackOpensOnlyAWebPage)
{
    // The command true does nothing and reports success, so no browser opens while the tests run,
    // and the page asked for is learned from the signal.
    platform::Workspace::setOpenerProgram(QStringLiteral("true"));
    QList<QUrl> requested;
    QObject::connect(delegate.get(), &QVApplicationDelegate::feedbackRequested, delegate.get(),
                     [&requested](const QUrl &url) { requested.append(url); });
    // A setting is used when it is a web address. One that is missing, names a local file or is no
    // address at all gives way to the default page.
    const struct {
        QVariant setting;
        QString expected;
    } cases[] = {
        {QVariant(), QVApplicationDelegate::DefaultSupportUrl},
        {QStringLiteral("https://example.org/help"), QStringLiteral("https://example.org/help")},
        {QStringLiteral("file:///etc/passwd"), QVApplicationDelegate::DefaultSupportUrl},
        {QStringLiteral("not a url at all"), QVApplicationDelegate::DefaultSupportUrl},
    };
    for (const auto &c : cases) {
        defaults().setObject(c.setting, QVApplicationDelegate::SupportUrlKey);
        delegate->sendFeedback(nullptr);
        ASSERT_FALSE(requested.isEmpty());
        // Takes the entry out, so that the next case has to bring its own request and cannot pass
        // on this one.
        EXPECT_EQ(requested.takeLast(), QUrl(c.expected)) << c.setting.toString().toStdString();
    }
    EXPECT_TRUE(alerts.isEmpty());
    platform::Workspace::setOpenerProgram(QString());
}

TEST_F(Shell, SendFeedbackSaysSoWhenNoBrowserTakesThePage)
{
    QStringList informative;
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        alerts.append(alert.messageText());
        informative.append(alert.informativeText());
        return alertAnswer;
    });
    // Three ways an opener can end: it succeeds, it runs and reports failure, or it cannot be
    // started. The last two must be told alike.
    const struct {
        const char *opener;
        bool told;
    } cases[] = {
        {"true", false},
        {"false", true}, // xdg-open found no browser
        {"/nonexistent/xdg-open", true},
    };
    for (const auto &c : cases) {
        platform::Workspace::setOpenerProgram(QString::fromLatin1(c.opener));
        alerts.clear();
        informative.clear();
        delegate->sendFeedback(nullptr);
        ASSERT_EQ(alerts.size(), c.told ? 1 : 0) << c.opener;
        if (c.told) {
            // With no browser to show it, the address is put in the alert for the user to copy.
            EXPECT_TRUE(informative.constFirst().contains(QVApplicationDelegate::DefaultSupportUrl)) << c.opener;
        }
    }
    platform::Workspace::setOpenerProgram(QString());
}

TEST_F(Shell, TheSampleOpensAsANewDocumentFilledFromTheStockSample)
{
    delegate->showWelcome(nullptr);
    delegate->welcomeOpenSample(nullptr);
    ASSERT_EQ(controller->documents().size(), 1);
    auto *document = qobject_cast<QVDocument *>(controller->documents().constFirst());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->isUntitled());
    platform::Context *context = document->managedObjectContext();
    EXPECT_EQ(context->countForFetchRequest(platform::FetchRequest(QStringLiteral("Client"))), 4);
    ASSERT_NE(context->undoManager(), nullptr);
    // Undo must neither take the sample apart piece by piece nor stay switched off after the
    // copying, so the empty stack and the enabled registration are checked together.
    EXPECT_FALSE(context->undoManager()->canUndo()) << "the copy is not undoable";
    EXPECT_TRUE(context->undoManager()->isUndoRegistrationEnabled());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(welcomeShown()) << "the welcome window stays where it is";
    // Behind the sample's window, which has the keyboard, once the window
    // system has told of the activation.
    ASSERT_NE(document->mainWindow(), nullptr);
    EXPECT_TRUE(document->mainWindow()->isVisible());
    QElapsedTimer waited;
    waited.start();
    // Activation is told by the window system and arrives through the event loop, so the key
    // window may change only after the call has returned.
    while (application->keyWindow() != document->mainWindow() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(application->keyWindow(), document->mainWindow()) << "the welcome window stays over the sample";
    EXPECT_NE(QApplication::activeWindow(), delegate->welcomeWindow()) << "the welcome window stays over the sample";
}

TEST_F(Shell, TheOpenedSampleKeepsItsOwnSettingsCurrenciesAndTemplates)
{
    delegate->welcomeOpenSample(nullptr);
    ASSERT_EQ(controller->documents().size(), 1);
    auto *document = qobject_cast<QVDocument *>(controller->documents().constFirst());
    ASSERT_NE(document, nullptr);
    platform::Context *context = document->managedObjectContext();
    // As many of each as the sample holds: none of the new document's own
    // defaults beside them.
    const struct {
        const char *entity;
        qsizetype count;
    } counts[] = {{"Preferences", 1}, {"Currency", 2}, {"CurrencyRate", 2}, {"Tax", 2}, {"InvoiceTemplate", 5}};
    // Exact counts: if the defaults of a new document stayed beside the sample's records, each of
    // these could come out too high, Preferences as 2 instead of 1, for example.
    for (const auto &c : counts) {
        EXPECT_EQ(context->countForFetchRequest(platform::FetchRequest(QString::fromLatin1(c.entity))), c.count)
            << c.entity;
    }
    ASSERT_NE(document->preferences(), nullptr);
    EXPECT_EQ(document->preferences()->nextInvoiceNumber(), QStringLiteral("INV-0006"));
    EXPECT_EQ(document->preferences()->infoCompany(), QStringLiteral("Morgan Design Studio"));
    ASSERT_NE(document->database(), nullptr);
    ASSERT_NE(document->database()->getDefaultCurrency(), nullptr);
    EXPECT_EQ(document->database()->getDefaultCurrency()->code(), QStringLiteral("USD"));
}

TEST_F(Shell, MainMenuShortcutsWorkInTheWelcomeWindow)
{
    std::unique_ptr<Menu> main = QVMainMenu::build(application, delegate.get());
    application->setMainMenu(main.get());
    delegate->showWelcome(nullptr);
    QVWelcomeWindow *welcome = delegate->welcomeWindow();
    // Sends the key to a button inside the window and not to the window itself, so the shortcut
    // has to find its way from the widget with the focus to the main menu. Control takes the part
    // of the command key.
    auto press = [&](QWidget *target, Qt::Key key, const QString &text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, text);
        QCoreApplication::sendEvent(target, &event);
    };

    press(welcome->newButton(), Qt::Key_N, QStringLiteral("n"));
    ASSERT_EQ(controller->documents().size(), 1);
    EXPECT_FALSE(controller->documents().constFirst()->isDocumentEdited()) << "nothing of the user's is in it yet";
    EXPECT_FALSE(QVGlobal::markAsEdited());

    // Needed because the new document may have taken the front; Ctrl+W must be aimed at the
    // welcome window, or it would be the document's window that it closes.
    welcome->makeKeyAndOrderFront();
    ASSERT_EQ(application->keyWindow(), welcome);
    press(welcome->newButton(), Qt::Key_W, QStringLiteral("w"));
    EXPECT_FALSE(welcome->isVisible());
    // As the menu is destroyed when this function returns, the application must not keep it.
    application->setMainMenu(nullptr);
}

// Once the application has agreed to quit it stays so, and no event loop of
// the process runs any more: watched in a process of its own (gtest's re-run
// of this program), so that the tests after it keep theirs.
TEST_F(Shell, ALaunchAfterAQuitRequestFinishesLaunchingAndReturnsAtOnce)
{
    // In this style the child process starts the program anew and runs this one test from its
    // beginning, SetUp included, instead of carrying on from a fork of a process that may already
    // have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child collects what went wrong, prints it to stderr and puts the result in its exit
    // code: 0 for none, 1 for some and 2 when there was no document to start with. It first checks
    // that Cancel stops the quit, then quits for good and calls run(), which must finish launching
    // and return 0 without waiting. Because std::exit ends the child there, its TearDown does not
    // run, and nothing it changed in memory reaches the parent.
    EXPECT_EXIT(
        {
            QStringList wrong;
            QVDocument *document = openDocument(false);
            if (!document)
                std::exit(2);
            document->updateChangeCount(platform::Document::ChangeType::Done);
            alertAnswer = platform::Alert::SecondButtonReturn; // Cancel
            if (application->terminate(nullptr))
                wrong << QStringLiteral("quit although Cancel was chosen");
            alertAnswer = platform::Alert::ThirdButtonReturn; // Don't Save
            document->close();
            if (!application->terminate(nullptr))
                wrong << QStringLiteral("no quit without documents");
            if (defaults().boolForKey(HasDocumentsKey))
                wrong << QStringLiteral("documents recorded as open");

            application->setVersionsFrame(QRectF(10, 10, 300, 200));
            if (application->run() != 0)
                wrong << QStringLiteral("run did not return 0");
            if (!application->hasFinishedLaunching())
                wrong << QStringLiteral("launching not finished");
            if (!application->versionsFrame().isNull())
                wrong << QStringLiteral("the versions frame is kept");
            if (!welcomeShown())
                wrong << QStringLiteral("no documents at the quit, yet no welcome window");
            fprintf(stderr, "%s\n", qPrintable(wrong.join(QStringLiteral("; "))));
            std::exit(wrong.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
