// Where the windows and sheets of the application open, and what the user is
// told when the desktop takes nothing from it, driven through the window
// system with the application's own delegate and main menu.

#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVFarthel3Importer.h"
#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVWelcomeWindow.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Workspace.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/SavePanel.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/clients/QVClientImportWindow.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// Puts the application's menu and delegate in front of scripted clicks and checks where windows
// open, how they close and which alerts come up. SetUp() installs answers for alerts and save
// panels, so a journey runs on without a person at the screen. The tests open windows through
// choose() or the delegate, then read window geometry or what the alert answer noted in `told` and
// `offered`. Those answers, the opener program and the defaults folder are settings of the whole
// process, so TearDown() puts them back for the next test.
class ShellJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        MenuJourneyFixture::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone, so the failure has
        // to be asked for here before its document and window are used.
        if (HasFatalFailure())
            return;
        // Set before the menu is installed, so that preferences read or written from here on
        // belong to the journey's folder.
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("journey-config")));
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        // Both lists grow by one entry per alert, so the same index in `told` and `offered` means
        // the same alert. The reply is the second button whatever its title is.
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            told.append(alert.messageText());
            offered.append(alert.buttonTitles());
            return int(platform::Alert::SecondButtonReturn);
        });
        // An empty list stands for a panel closed with nothing chosen, so a command that goes on
        // to ask for a file ends there.
        platform::SavePanel::setResponderForTesting([](const platform::SavePanel &) { return QList<QUrl>(); });
        settle();
    }
    void TearDown() override
    {
        if (QVPreferencesController *prefs = QVPreferencesController::existingInstance()) {
            prefs->hide();
            prefs->window()->orderOut();
        }
        // GoogleTest runs TearDown() even when SetUp() stopped at a fatal failure, so the delegate
        // may still be null here.
        if (delegate)
            delegate->welcomeWindow()->orderOut();
        platform::Workspace::setOpenerProgram(QString());
        platform::SavePanel::setResponderForTesting({});
        // The alert answer captures this fixture and must not outlive it.
        platform::Alert::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
        // Comes after the base teardown, so that whatever it does with the defaults still meets
        // the journey's folder.
        platform::UserDefaults::setStandardFolder(QString());
    }

    // Chooses the item at the path of titles ("File/Import/…") in the
    // window's menu bar with clicks, as the user does.
    void choose(platform::Window *in, const QStringList &path)
    {
        QMenu *menu = openMenuBarMenu(in, path.first());
        ASSERT_NE(menu, nullptr) << path.first().toStdString();
        // For File, Import, Clients from Address Book… the first title has opened the menu; i = 1
        // clicks Import and moves on to its submenu, and i = 2 clicks the command, which has no
        // submenu, so the walk ends.
        for (qsizetype i = 1; i < path.size(); ++i) {
            QAction *found = nullptr;
            // The mnemonic mark is taken out of a copy of the text, so "&Import" matches "Import"
            // and the action keeps its own title.
            for (QAction *action : menu->actions())
                if (action->text().remove(QLatin1Char('&')) == path.at(i))
                    found = action;
            ASSERT_NE(found, nullptr) << path.at(i).toStdString();
            ASSERT_TRUE(found->isEnabled()) << path.at(i).toStdString();
            click(menu, menu->actionGeometry(found).center());
            if (QMenu *submenu = found->menu()) {
                // The next title is clicked by its place in this submenu, which has to be on
                // screen first.
                ASSERT_TRUE(waitFor([submenu] { return submenu->isVisible(); })) << path.at(i).toStdString();
                menu = submenu;
            }
        }
    }

    QStringList told;
    // The button titles of each alert, in the order the alert gives them.
    QList<QStringList> offered;
};

TEST_F(ShellJourney, ImportClientsOfTheFileMenuOpensCentredOverTheDocumentWindow)
{
    window->setFrame(QRectF(50, 60, 700, 480));
    settle();
    choose(window, {QStringLiteral("File"), QStringLiteral("Import"), QStringLiteral("Clients from Address Book…")});
    QVClientImportWindow *import = document->clientsController()->clientImportWindow();
    ASSERT_TRUE(import && import->isVisible());
    const QPoint centre = import->geometry().center();
    // QRect::center() rounds to whole pixels, so windows of odd and even sizes can differ slightly
    // though both are centred.
    EXPECT_NEAR(centre.x(), window->geometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), window->geometry().center().y(), 2);
    import->closeWindow();
}

// However the import of clients is closed (its Cancel, Escape, Control-W,
// the title bar's close), it is put away alike: hidden, no longer a child of
// the document's window nor keeping the application waiting, and it opens
// again as before.
TEST_F(ShellJourney, EveryWayOfClosingTheImportOfClientsPutsItAwayAlike)
{
    const QStringList command = {QStringLiteral("File"), QStringLiteral("Import"),
                                 QStringLiteral("Clients from Address Book…")};
    const struct {
        const char *name;
        std::function<void(QVClientImportWindow *)> close;
    } ways[] = {
        {"Cancel",
         [](QVClientImportWindow *import) {
             QPushButton *cancel = buttonTitled(import, QStringLiteral("Cancel"));
             ASSERT_NE(cancel, nullptr);
             click(cancel);
         }},
        {"Escape", [](QVClientImportWindow *import) { keyThatMayClose(import, Qt::Key_Escape, Qt::NoModifier); }},
        {"Control-W", [](QVClientImportWindow *import) { keyThatMayClose(import, Qt::Key_W, Qt::ControlModifier); }},
        {"title bar",
         [](QVClientImportWindow *import) {
             // What the window manager's close button asks.
             if (QPointer<QWindow> handle = handleOf(import))
                 handle->close();
             settle();
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // The rounds share one document window; an import left modal or attached by the round
        // before would get in the way of this one.
        showAndActivate(window);
        choose(window, command);
        // A QPointer turns null if closing deletes the window, which lets the check after the
        // close tell a hidden window from a destroyed one.
        QPointer<QVClientImportWindow> import = document->clientsController()->clientImportWindow();
        ASSERT_TRUE(import && import->isVisible());
        showAndActivate(import);
        // The parent and the modality are pinned down before the close, so that the checks after
        // it prove a change and not a state that was there all along.
        ASSERT_EQ(import->parentWindow(), window);
        ASSERT_EQ(import->windowModality(), Qt::ApplicationModal);
        way.close(import);
        ASSERT_TRUE(import);
        // The hiding may come in a later turn of the event loop. These checks are EXPECTs, so one
        // way that fails still lets the others be tried.
        EXPECT_TRUE(waitFor([&] { return !import->isVisible(); }, 2000)) << "the window stayed open";
        EXPECT_EQ(import->parentWindow(), nullptr) << "still a child of the document's window";
        EXPECT_FALSE(window->childWindows().contains(import.data()));
        EXPECT_EQ(import->windowModality(), Qt::NonModal) << "still keeps the application waiting";
        // Clears the screen for the next way when this one did not close the window.
        if (import->isVisible())
            import->closeWindow();
    }
}

TEST_F(ShellJourney, PreferenceSheetsHangBelowTheToolbar)
{
    delegate->showPreferences(nullptr);
    QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
    ASSERT_TRUE(prefs && prefs->window()->isVisible());
    showAndActivate(prefs->window());
    YRPrefsPanel *panel = prefs->panel();
    // The pane is looked up by its identifier, so the order of the toolbar's items does not
    // matter; -1 remains when none matches and stops the test before the click.
    int security = -1;
    for (int i = 0; i < panel->numberOfItems(); ++i)
        if (panel->itemIdentifier(i) == QVPreferencesController::SecurityPane)
            security = i;
    ASSERT_GE(security, 0);
    click(panel, panel->itemRect(security).center().toPoint());
    click(prefs->securitySetPasswordButton());
    platform::Window *sheet = prefs->securitySetPasswordWindow();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // The panel's height is the first row below it: with its top at 100 and a height of 60 it
    // covers rows 100 to 159, and the sheet has to start at 160.
    const int toolbarBottom = panel->mapToGlobal(QPoint(0, panel->height())).y();
    EXPECT_EQ(sheet->geometry().top(), toolbarBottom) << "the toolbar stays in sight above the sheet";
    const QRect over = prefs->window()->geometry();
    EXPECT_GE(sheet->geometry().left(), over.left());
    EXPECT_LE(sheet->geometry().right(), over.right());
    // Ends the sheet before TearDown() hides the window it hangs on.
    prefs->securitySetPasswordCancel();
}

// Preview hands the PDF to the desktop's opener; when no program takes it
// (xdg-open: "no method available"), an alert says so.
TEST_F(ShellJourney, PreviewSaysSoWhenNoProgramOpensThePdf)
{
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    // Writes a shell script that plays the desktop's opener and returns its path; the script gets
    // the PDF as $1 and finds the shared folder through $0. The file is closed before it is run,
    // because Linux refuses to execute a file still open for writing.
    const auto opener = [&](const char *name, const QByteArray &body) {
        const QString path = programs.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // The slow one finds nothing only after the wait for its answer, once
    // the test lets it end.
    const struct {
        const char *name;
        QByteArray body;
        // Whether an alert is expected; it is read as c.told, apart from the fixture's list of the
        // same name.
        bool told;
    } cases[] = {
        {"no-viewer", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", true},
        {"slow-no-viewer", "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.02; done\nexit 3\n", true},
        {"viewer", "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\nexit 0\n", false},
    };
    document->groupsController()->selectInvoices();
    settle();
    QList<QVInvoiceGridViewItem *> cards = viewsOf<QVInvoiceGridViewItem>(window);
    ASSERT_FALSE(cards.isEmpty());
    click(cards.first());
    QVStatusBarButton *preview = document->statusBarController()->previewButton();
    ASSERT_TRUE(preview && preview->isVisible());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Workspace::setOpenerProgram(opener(c.name, c.body));
        told.clear();
        QFile release(programs.filePath(QStringLiteral("release")));
        // The marker of the round before would let the slow script end at once. It is made again
        // only after the click, so the click has to return while that script is still looping.
        release.remove();
        click(preview);
        release.open(QIODevice::WriteOnly);
        release.close();
        waitFor([&] { return told.size() == (c.told ? 1 : 0); }, 5000);
        // Comparing the whole list also catches a second alert or one with other words.
        EXPECT_EQ(told, c.told ? QStringList{QStringLiteral("Preview error")} : QStringList());
        if (!c.told) {
            // The viewer script writes its argument without a newline, so the content ends exactly
            // with the file's extension.
            QFile opened(programs.filePath(QStringLiteral("opened")));
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << "the opener was run";
            EXPECT_TRUE(QString::fromUtf8(opened.readAll()).endsWith(QStringLiteral(".pdf")));
        }
    }
}

// The welcome window's import makes a document of its own: also with no
// document open it offers the import the File menu offers, which asks for
// the data with Choose… when none is found.
TEST_F(ShellJourney, TheWelcomeWindowsImportAsksForTheDataAsTheMenusDoes)
{
    // Nothing in this test creates that folder, so the import finds no data there and has to ask.
    platform::UserDefaults::standardUserDefaults().setObject(dir.filePath(QStringLiteral("no-farthel-data")),
                                                             QVFarthel3Importer::DataFolderKey);
    choose(window, {QStringLiteral("File"), QStringLiteral("Import"), QStringLiteral("Farthel 3 Data…")});
    ASSERT_EQ(told.size(), 1) << "the menu's import asks for the data";
    // Copied, since `offered` is emptied before the second import is tried.
    const QStringList menuOffers = offered.constFirst();
    EXPECT_TRUE(menuOffers.contains(QStringLiteral("Choose…")));

    told.clear();
    offered.clear();
    // The document's window closes; the welcome window is what is left.
    platform::StoreError error;
    // Saved first, so that closing has no unsaved change to ask about; an alert of that kind would
    // be counted with the import's.
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    closeWindow(document);
    // Both pointers are cleared so that nothing later reaches for the closed document or its
    // window through them.
    document = nullptr;
    window = nullptr;
    delegate->showWelcome(nullptr);
    QVWelcomeWindow *welcome = delegate->welcomeWindow();
    showAndActivate(welcome);
    QPushButton *button = welcome->importButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
    click(button);
    ASSERT_EQ(told.size(), 1) << "the button's import asks for the data";
    // The same titles in the same order show that both ways lead to the same question.
    EXPECT_EQ(offered.constFirst(), menuOffers);
}

} // namespace
