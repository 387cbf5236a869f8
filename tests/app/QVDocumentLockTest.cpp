/*
 * Checks that a password keeps a document's content hidden until it is typed, and that typing it
 * opens the document only until it is closed. Tests work on real documents and windows from the
 * fixture: openLocked makes, closes and reopens a file, enter submits a password through the
 * cover, and waitUntil runs the event loop so that the shake and the fade can advance. The main
 * menu, the preferences controller and the status menu controller are shared by the whole process,
 * so what a test binds to them has to be undone or bound afresh.
 */
#include "QVDocumentTestFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "app/QVApplicationDelegate.h"
#include "app/QVController.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarView.h"
#include "controls/QVPasswordProtectedView.h"
#include "kit/ZVGridList.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/printing/PrintOperation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SecureTextField.h"
#include "platform/ui/TabView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInAppStatusItemHost.h"
#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVStatusMenuController.h"
#include "kit/ZVFonts.h"
#include "model/QVProject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QVariantAnimation>

namespace {

// A screen with an action menu, so that its place in the main menu shows.
class MenuScreen : public QVController {
public:
    MenuScreen() { setActionMenu(std::make_unique<platform::Menu>(QStringLiteral("Actions"))); }
};

class DocumentLockTest : public QVDocumentFixture {
protected:
    // Gives the application a main menu of five tagged items. Only tags 3 and 4 matter to the
    // tests: between() reads what a screen puts between them.
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        mainMenu = std::make_unique<platform::Menu>(QStringLiteral("Main"));
        for (int tag : {1, 2, 3, 4, 5}) {
            auto *item = new platform::MenuItem(QStringLiteral("Item %1").arg(tag));
            item->setTag(tag);
            mainMenu->addItem(item);
        }
        // The application gets a bare pointer while the fixture keeps ownership, so TearDown has
        // to take it back.
        platform::Application::shared()->setMainMenu(mainMenu.get());
    }
    // The menu stays installed while the base fixture tears down, and is withdrawn before mainMenu
    // is destroyed with the fixture, so the application is not left pointing at a destroyed menu.
    void TearDown() override
    {
        QVDocumentFixture::TearDown();
        platform::Application::shared()->setMainMenu(nullptr);
    }
    // Titles strictly between the items tagged 3 and 4. At first these sit at indexes 2 and 3, so
    // the loop has nothing to visit; with one menu inserted, tag 4 moves to index 4 and the title
    // at index 3 is returned.
    QStringList between() const
    {
        QStringList titles;
        for (int i = mainMenu->indexOfItemWithTag(3) + 1; i < mainMenu->indexOfItemWithTag(4); ++i)
            titles.append(mainMenu->itemAtIndex(i)->title());
        return titles;
    }
    // A document with a password and one invoice, saved and opened again:
    // it opens locked.
    QVDocument *openLocked(const QString &password = QStringLiteral("Open Sesame"))
    {
        QVDocument *document = newDocument();
        // ASSERT_NE returns without a value and cannot be used in a function that returns one,
        // hence the check followed by a plain return. Callers assert on the result.
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        // The invoice gives the printing checks something to ask for, so that a refusal cannot be
        // put down to an empty document.
        document->database()->createInvoice()->setIdentification(QStringLiteral("INV-1"));
        EXPECT_TRUE(document->preferences()->setLockPassword(password));
        const QString path = saveAs(document, QStringLiteral("locked.qvdb"));
        closeWindow(document);
        return open(path);
    }
    static QVPasswordProtectedView *cover(QVDocument *document)
    {
        return document->mainWindow()->passwordView();
    }
    // Goes through the cover's own field and its enter action rather than unlocking the document
    // directly, so the comparison of the password is tested too.
    static void enter(QVDocument *document, const QString &typed)
    {
        cover(document)->password()->setStringValue(typed);
        cover(document)->passwordEnter();
    }
    // Gives up after five seconds without failing the test, so callers check the awaited state
    // again afterwards. A condition already met returns before any event is processed.
    static void waitUntil(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::unique_ptr<platform::Menu> mainMenu;
};

TEST_F(DocumentLockTest, ADocumentWithAPasswordOpensBehindTheCover)
{
    QVDocument *document = openLocked();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->isLockedWithPassword());
    QVWindow *window = document->mainWindow();
    EXPECT_FALSE(window->lockScreenView()->isHidden());
    EXPECT_TRUE(window->tabs()->isHidden());
    EXPECT_TRUE(window->sidebarView()->isHidden());
    for (platform::View *area : document->lockScreenBarAreas())
        EXPECT_TRUE(area->isHidden());
    EXPECT_EQ(window->firstResponder(), cover(document)->password());

    // What it would show or hand out of its data, it does not.
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    // The lock does not empty the database: the invoice is still found, so the refusals below come
    // from the lock and not from a missing object.
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(document->printOperationForInvoice(invoice, {}), nullptr);
    EXPECT_FALSE(document->printInvoiceToPdf(invoice, dir.filePath(QStringLiteral("out.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
    // Nor does the preferences window show it: bound to the document, it
    // keeps the panes of its data closed.
    QVPreferencesController *preferences = QVPreferencesController::sharedInstance();
    // Called directly, so that binding the shared preferences window does not depend on the
    // platform really activating this one.
    document->windowDidBecomeKey(window);
    EXPECT_EQ(preferences->prefDoc(), document);
    EXPECT_EQ(preferences->openDoc(), nullptr);
    // The comparison works both ways: the security and cloud panes must be enabled, and every
    // other pane must be disabled.
    for (int i = 0; i < preferences->panel()->numberOfItems(); ++i) {
        const QString pane = preferences->panel()->itemIdentifier(i);
        EXPECT_EQ(preferences->panel()->isItemEnabled(i),
                  pane == QVPreferencesController::SecurityPane || pane == QVPreferencesController::CloudPane)
            << qPrintable(pane);
    }

    // The same document without a password is never locked.
    document->database()->disableUndoRegistration();
    // Undo registration is off around the change so that clearing the password leaves no undo
    // step.
    document->preferences()->clearLockPassword();
    document->database()->enableUndoRegistration();
    EXPECT_FALSE(document->isLockedWithPassword());
}

TEST_F(DocumentLockTest, AWrongPasswordShakesTheWindowOnceAndKeepsTheLock)
{
    QVDocument *document = openLocked();
    ASSERT_NE(document, nullptr);
    QVWindow *window = document->mainWindow();
    // The swing is a hundredth of the width, so a width of 800 gives the 8 points expected below.
    window->setFrame(QRectF(100, 80, 800, 600));
    const QPointF origin = window->frame().topLeft();

    // Differs from the password only in case, so the comparison must be case-sensitive.
    enter(document, QStringLiteral("open sesame"));
    EXPECT_TRUE(document->isLockedWithPassword());
    QPointer<QVariantAnimation> shaking = document->animation();
    ASSERT_FALSE(shaking.isNull());
    EXPECT_EQ(cover(document)->password()->stringValue(), QStringLiteral("open sesame"));
    // A second wrong entry while it shakes: no second shake.
    enter(document, QStringLiteral("Open Sesame "));
    // The second entry differs from the password only by a trailing space, so typed text must not
    // be trimmed. The same pointer shows that the first shake is still the one running.
    EXPECT_EQ(document->animation(), shaking.data());
    EXPECT_TRUE(document->isLockedWithPassword());

    // The window swings 8 points each way and comes back.
    double left = origin.x();
    double right = origin.x();
    // The frame is sampled between rounds of events, so the exact extremes may be missed. The
    // checks therefore ask for some movement to each side and none beyond 8 points.
    waitUntil([&] {
        left = std::min(left, window->frame().x());
        right = std::max(right, window->frame().x());
        return document->animation() == nullptr;
    });
    EXPECT_EQ(document->animation(), nullptr);
    EXPECT_GE(left, origin.x() - 8);
    EXPECT_LE(right, origin.x() + 8);
    EXPECT_LT(left, origin.x());
    EXPECT_GT(right, origin.x());
    EXPECT_EQ(window->frame().topLeft(), origin);
    EXPECT_FALSE(window->lockScreenView()->isHidden());
}

// 800 × 0.01 is 8 points, so x goes from 100 to 92 and 108, twice, then back to 100. Those six
// positions are five steps apart, which puts the second at 0.2 of the 400 ms.
TEST_F(DocumentLockTest, TheShakeIsTwoSwingsOfAHundredthOfTheWidth)
{
    std::unique_ptr<QVariantAnimation> shake = QVDocument::shakeAnimation(QRectF(100, 50, 800, 600), 2, 0.4, 0.01);
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->duration(), 400);
    QList<QPointF> path;
    for (const auto &[at, value] : shake->keyValues())
        path.append(value.toPointF());
    EXPECT_EQ(path, (QList<QPointF>{{100, 50}, {92, 50}, {108, 50}, {92, 50}, {108, 50}, {100, 50}}));
    EXPECT_EQ(shake->keyValues().value(1).first, 0.2);
}

TEST_F(DocumentLockTest, TheRightPasswordOpensTheDocumentForTheSession)
{
    QVDocument *document = openLocked();
    ASSERT_NE(document, nullptr);
    MenuScreen screen;
    screen.setDocument(document);
    document->groupsController()->setCurrentController(&screen);
    document->groupsController()->reload();
    EXPECT_TRUE(between().isEmpty()) << "no action menu while locked";
    QVPreferencesController *preferences = QVPreferencesController::sharedInstance();
    document->windowDidBecomeKey(document->mainWindow());
    // Must hold before the password is entered, or the later check would not show that unlocking
    // is what opened the panes.
    ASSERT_EQ(preferences->openDoc(), nullptr);

    enter(document, QStringLiteral("Open Sesame"));
    EXPECT_FALSE(document->isLockedWithPassword());
    // The preferences window opens the panes it kept closed.
    EXPECT_EQ(preferences->openDoc(), document);
    for (int i = 0; i < preferences->panel()->numberOfItems(); ++i)
        EXPECT_TRUE(preferences->panel()->isItemEnabled(i)) << qPrintable(preferences->panel()->itemIdentifier(i));
    EXPECT_EQ(document->animation(), nullptr) << "no shake";
    // The screen's menu is back at once; the cover fades over the content.
    EXPECT_EQ(between(), QStringList{QStringLiteral("Actions")});
    QVWindow *window = document->mainWindow();
    EXPECT_FALSE(window->tabs()->isHidden());
    EXPECT_FALSE(window->sidebarView()->isHidden());
    // The content is already shown beneath the cover; the cover itself counts as hidden only once
    // its fade is over.
    waitUntil([&] { return !cover(document)->isFading(); });
    EXPECT_TRUE(window->lockScreenView()->isHidden());
    for (platform::View *area : document->lockScreenBarAreas()) {
        EXPECT_FALSE(area->isHidden());
        // A view can be unhidden and still transparent, so the opacity is checked as well.
        EXPECT_EQ(area->alphaValue(), 1.0);
    }
    // Rebuilding the sidebar keeps it open.
    document->groupsController()->reload();
    EXPECT_TRUE(window->lockScreenView()->isHidden());
    EXPECT_EQ(between(), QStringList{QStringLiteral("Actions")});
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    EXPECT_NE(document->printOperationForInvoice(invoice, {}), nullptr);
    document->windowDidBecomeKey(window);
    EXPECT_EQ(QVPreferencesController::sharedInstance()->openDoc(), document);
    // The screen lives on this function's stack, so another controller takes its place before the
    // document closes.
    document->groupsController()->setCurrentController(document->invoicesController());

    // Closed and opened again, it is locked again.
    const QString path = document->filePath();
    closeWindow(document);
    QVDocument *again = open(path);
    ASSERT_NE(again, nullptr);
    // Entering the password does not change the file: the unlocked state belongs to the open
    // document alone.
    EXPECT_TRUE(again->isLockedWithPassword());
}

TEST_F(DocumentLockTest, AFreshPasswordDoesNotLockOutWhoSetIt)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->preferences()->setLockPassword(QStringLiteral("new one")));
    // Unlocks without rebuilding the sidebar, so the reload is made here by hand; it must not
    // bring the cover back.
    document->unlockWithoutReload();
    document->groupsController()->reload();
    EXPECT_FALSE(document->isLockedWithPassword());
    EXPECT_TRUE(document->mainWindow()->lockScreenView()->isHidden());
}

TEST_F(DocumentLockTest, TheCoverOverADocumentWindowLooksFinished)
{
    QVDocument *document = openLocked();
    ASSERT_NE(document, nullptr);
    QVWindow *window = document->mainWindow();
    window->setFrame(QRectF(40, 40, 1000, 680));
    window->show();
    QCoreApplication::processEvents();
    // A format without alpha, so that the pixels compare with an opaque colour.
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(testsupport::ScreenshotFolder::filePath(QStringLiteral("billwright-lock-window.png"))));
    // The grey-blue surface covers the window below the menu bar: the
    // sidebar's place and the bottom bar's included.
    const double scale = shot.width() / window->frame().width();
    // The image may have more pixels than the window has points: at a scale of 2, the point (50,
    // 300) is read at pixel (100, 600). The second point lies 20 points above the bottom edge of
    // the 680-point window, where the bottom bar would be.
    const QColor surface(115, 132, 146);
    EXPECT_EQ(QColor(shot.pixel(int(50 * scale), int(300 * scale))), surface);
    EXPECT_EQ(QColor(shot.pixel(int(900 * scale), int(660 * scale))), surface);
}

// The timer menu of the process lists nothing of a locked document: with
// only such documents open it says why, in a row short enough for the menu,
// rather than asking for a project the document has.
TEST_F(DocumentLockTest, TheTimerMenuOfOnlyLockedDocumentsSaysTheDocumentIsLocked)
{
    // Built here rather than by openLocked, since the file needs a project that the menu could
    // have listed.
    QVDocument *made = newDocument();
    ASSERT_NE(made, nullptr);
    QVProject *project = made->database()->createProject();
    ASSERT_NE(project, nullptr);
    project->setName(QStringLiteral("Kitchen"));
    project->setStatus(1);
    ASSERT_TRUE(made->preferences()->setLockPassword(QStringLiteral("Open Sesame")));
    const QString path = saveAs(made, QStringLiteral("locked-timers.qvdb"));
    closeWindow(made);
    QVDocument *document = open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->isLockedWithPassword());

    using Row = QVStatusMenuController::Row;
    QVStatusMenuController *menu = QVStatusMenuController::sharedInstance();
    // Hidden before the factory is replaced, so that the next showing makes its host with the new
    // one.
    menu->hideStatusMenu(nullptr);
    QVStatusMenuController::setHostFactory([](QVStatusMenuController *controller) {
        return std::make_unique<QVInAppStatusItemHost>(controller, false);
    });
    // Restores the default host from a destructor, because a failed ASSERT leaves the test early
    // and the controller is shared with later tests.
    struct DefaultHost {
        ~DefaultHost()
        {
            QVStatusMenuController::sharedInstance()->hideStatusMenu(nullptr);
            QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
        }
    } defaultHostAfterwards;
    menu->showStatusMenu(nullptr);
    auto *host = dynamic_cast<QVInAppStatusItemHost *>(menu->statusItem());
    ASSERT_NE(host, nullptr);
    menu->menuWillOpen();
    // An ASSERT, as the rows are then read by index: the disabled timer row first, the notice
    // second.
    ASSERT_EQ(menu->rows().size(), 2);
    EXPECT_FALSE(menu->rows().at(0).enabled) << "no timer is made in a locked document";
    EXPECT_EQ(menu->rows().at(1).kind, Row::DocumentLocked);
    ASSERT_EQ(host->statusMenu()->numberOfItems(), 2);
    auto *notice = qobject_cast<QVSMItemView *>(host->statusMenu()->itemAtIndex(1)->view());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->disabled());
    EXPECT_EQ(notice->text(), QStringLiteral("The document is locked"));
    // The row's text is drawn 230 points wide at most.
    EXPECT_LE(QFontMetricsF(ZVFonts::myriadProRegularWithSize(13).qfont()).horizontalAdvance(notice->text()), 230);
    menu->menuDidClose();

    // Opened, its project counts again.
    enter(document, QStringLiteral("Open Sesame"));
    ASSERT_FALSE(document->isLockedWithPassword());
    // The rows were built while the document was locked, so they are asked for again.
    menu->reloadStatusMenu();
    ASSERT_FALSE(menu->rows().isEmpty());
    EXPECT_TRUE(menu->rows().at(0).enabled);
    for (const Row &row : menu->rows())
        EXPECT_NE(row.kind, Row::DocumentLocked);
}

} // namespace
