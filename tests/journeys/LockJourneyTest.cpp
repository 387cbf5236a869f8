// A document behind its password, driven from the main menu: every item is
// validated the way the menu bar does it, and the shortcuts are typed into
// the window system's window. Nothing of the document is shown, changed or
// handed out until the password is entered; Preferences opens on the
// password pane only.

#include "MenuJourneyFixture.h"

#include "app/QVApplication.h"
#include "app/QVGlobal.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVMainMenu.h"
#include "controls/QVPasswordProtectedView.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "platform/store/Context.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/TabView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"

#include <QClipboard>
#include <QMimeData>

namespace {

const QString LockPassword = QStringLiteral("Open Sesame");
const QString ClipboardText = QStringLiteral("left on the clipboard before");

class LockJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        MenuJourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        // A panel or an alert that should not come would wait for an answer.
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            ++panels;
            return QList<QUrl>();
        });
        platform::Alert::setResponderForTesting([this](const platform::Alert &) {
            ++alerts;
            return int(platform::Alert::FirstButtonReturn);
        });

        reopenLocked(LockPassword);
        if (HasFatalFailure())
            return;
        QGuiApplication::clipboard()->setText(ClipboardText);
        opened = fingerprint();
    }

    void TearDown() override
    {
        if (QVPreferencesController *prefs = QVPreferencesController::sharedInstance()) {
            prefs->hardReload();
            prefs->hide();
            prefs->window()->orderOut();
        }
        platform::SavePanel::setResponderForTesting({});
        platform::Alert::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // The item at the path of titles ("File/Save").
    platform::MenuItem *itemAt(const QString &path) const
    {
        platform::Menu *menu = mainMenu.get();
        platform::MenuItem *item = nullptr;
        for (const QString &title : path.split(QLatin1Char('/'))) {
            item = menu ? menu->itemWithTitle(title) : nullptr;
            menu = item ? item->submenu() : nullptr;
        }
        return item;
    }

    // Every item's path, as the menu bar shows them; the recent files are
    // the user's, not the document's.
    static void collect(platform::Menu *menu, const QString &prefix, QStringList &paths)
    {
        for (platform::MenuItem *item : menu->items()) {
            if (item->isSeparatorItem())
                continue;
            const QString path = prefix.isEmpty() ? item->title() : prefix + QLatin1Char('/') + item->title();
            paths.append(path);
            if (item->submenu() && item->tag() != QVMainMenu::OpenRecentTag)
                collect(item->submenu(), path, paths);
        }
    }

    // Validates every item, submenus included, as the menu bar does before
    // it shows them.
    static void validate(platform::Menu *menu)
    {
        menu->update();
        for (platform::MenuItem *item : menu->items()) {
            if (item->submenu())
                validate(item->submenu());
        }
    }

    // What holds whatever the user did: the cover is up, nothing of the
    // document changed, nothing of it reached the clipboard, and the
    // preferences window keeps the panes of its data closed.
    void expectStillLocked(const QString &step)
    {
        const std::string where = step.toStdString();
        EXPECT_TRUE(document->isLockedWithPassword()) << where;
        EXPECT_FALSE(document->mainWindow()->lockScreenView()->isHidden()) << where;
        EXPECT_TRUE(document->mainWindow()->tabs()->isHidden()) << where;
        // Opening marks the document as changed already (its services bring
        // totals and recurring invoices up to date): what counts is its data.
        EXPECT_FALSE(document->managedObjectContext()->hasChanges()) << where;
        EXPECT_EQ(fingerprint(), opened) << where;
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(clipboard, nullptr) << where;
        EXPECT_EQ(clipboard->text(), ClipboardText) << where;
        EXPECT_EQ(panels, 0) << where;
        EXPECT_EQ(alerts, 0) << where;
        QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
        EXPECT_EQ(prefs->openDoc(), nullptr) << where;
        const QString pane = prefs->currentTabIdentifier();
        EXPECT_TRUE(pane == QVPreferencesController::SecurityPane || pane == QVPreferencesController::CloudPane)
            << where << ": " << pane.toStdString();
    }

    // What the user could change through the menus and the preferences: the
    // number of objects of each kind and the business's own data.
    QStringList fingerprint() const
    {
        QStringList values;
        for (const char *entity : {"Invoice", "RecurringInvoice", "Client", "Project", "Material", "Tax", "Currency",
                                   "CurrencyRate", "InvoiceTemplate"})
            values.append(QStringLiteral("%1 %2").arg(QLatin1String(entity)).arg(count(document, QLatin1String(entity))));
        QVPreferences *settings = document->preferences();
        for (const char *key : {"infoFirstName", "infoLastName", "infoCompany", "infoEmail", "infoAddressStreet",
                                "infoTaxID", "nextInvoiceNumber", "taxesEnabled", "showInvoices", "iCalSyncEnabled"})
            values.append(settings->valueForKey(QLatin1String(key)).toString());
        return values;
    }

    QStringList opened;
    int panels = 0;
    int alerts = 0;
};

TEST_F(LockJourney, EveryMenuItemAndShortcutLeavesALockedDocumentAlone)
{
    struct Row {
        const char *path;
        Qt::Key key;                   // Qt::Key_unknown: no shortcut
        Qt::KeyboardModifiers modifiers;
        bool enabled;                  // after the menu bar's validation
        bool pressed;                  // typed into the document window
    };
    const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers None = Qt::NoModifier;
    // New, Open, Close, Quit, Minimize, the help items and the window items
    // act on no data of the document (they are validated, not typed: they
    // would take the window away). The password field has the focus, so
    // the editing commands reach it and nothing behind the cover; it gives
    // nothing to cut or copy.
    const Row rows[] = {
        {"File", Qt::Key_unknown, None, true, false},
        {"File/New", Qt::Key_N, Ctrl, true, false},
        {"File/Open…", Qt::Key_O, Ctrl, true, false},
        {"File/Open Recent", Qt::Key_unknown, None, true, false},
        {"File/Close", Qt::Key_W, Ctrl, true, false},
        {"File/Save", Qt::Key_S, Ctrl, true, true},
        {"File/Save As…", Qt::Key_S, CtrlShift, false, true},
        {"File/Page Setup…", Qt::Key_P, CtrlShift, false, true},
        {"File/Print…", Qt::Key_P, Ctrl, false, true},
        {"File/Import", Qt::Key_unknown, None, true, false},
        {"File/Import/Farthel 3 Data…", Qt::Key_unknown, None, false, false},
        {"File/Import/Clients from Address Book…", Qt::Key_unknown, None, false, false},
        {"File/Quit", Qt::Key_Q, Ctrl, true, false},
        {"Edit", Qt::Key_unknown, None, true, false},
        // Nothing typed into the password field, nothing to undo behind the
        // cover: Undo and Redo are off, and their keys change nothing.
        {"Edit/Undo", Qt::Key_Z, Ctrl, false, true},
        {"Edit/Redo", Qt::Key_Z, CtrlShift, false, true},
        {"Edit/Cut", Qt::Key_X, Ctrl, false, true},
        {"Edit/Copy", Qt::Key_C, Ctrl, false, true},
        {"Edit/Paste", Qt::Key_V, Ctrl, true, true},
        {"Edit/Delete", Qt::Key_unknown, None, true, false},
        {"Edit/Select All", Qt::Key_A, Ctrl, true, true},
        {"Edit/Find", Qt::Key_F, Ctrl, false, true},
        {"Edit/Preferences…", Qt::Key_Comma, Ctrl, true, true},
        {"Window", Qt::Key_unknown, None, true, false},
        {"Window/Minimize", Qt::Key_M, Ctrl, true, false},
        {"Window/Close Document", Qt::Key_W, CtrlShift, true, false},
        {"Help", Qt::Key_unknown, None, true, false},
        {"Help/Send Feedback…", Qt::Key_unknown, None, true, false},
        {"Help/Welcome to Billwright", Qt::Key_unknown, None, true, false},
        {"Help/About Billwright", Qt::Key_unknown, None, true, false},
    };

    // The table covers the whole menu.
    QStringList all;
    collect(mainMenu.get(), QString(), all);
    QStringList listed;
    for (const Row &row : rows)
        listed.append(QString::fromUtf8(row.path));
    EXPECT_EQ(all, listed);

    validate(mainMenu.get());
    for (const Row &row : rows) {
        platform::MenuItem *item = itemAt(QString::fromUtf8(row.path));
        ASSERT_NE(item, nullptr) << row.path;
        EXPECT_EQ(item->isEnabled(), row.enabled) << row.path;
        // A disabled item does nothing when chosen anyway.
        if (!row.enabled) {
            EXPECT_FALSE(mainMenu->performActionForItem(item)) << row.path;
        }
    }
    expectStillLocked(QStringLiteral("validation"));

    QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
    for (const Row &row : rows) {
        if (!row.pressed)
            continue;
        showAndActivate(window);
        key(row.key, row.modifiers);
        expectStillLocked(QString::fromUtf8(row.path));
    }
    // Preferences came up for the locked document, on a pane without its data.
    ASSERT_TRUE(prefs->window()->isVisible());
    EXPECT_EQ(prefs->prefDoc(), document);

    // The panes of its data do not open when their buttons are clicked.
    showAndActivate(prefs->window());
    YRPrefsPanel *panel = prefs->panel();
    for (int i = 0; i < panel->numberOfItems(); ++i) {
        const QString pane = panel->itemIdentifier(i);
        const bool open = pane == QVPreferencesController::SecurityPane || pane == QVPreferencesController::CloudPane;
        EXPECT_EQ(panel->isItemEnabled(i), open) << pane.toStdString();
        if (open)
            continue;
        click(panel, panel->itemRect(i).center().toPoint());
        expectStillLocked(pane);
    }

    // The password pane asks for the current password before any change.
    int security = -1;
    for (int i = 0; i < panel->numberOfItems(); ++i) {
        if (panel->itemIdentifier(i) == QVPreferencesController::SecurityPane)
            security = i;
    }
    ASSERT_GE(security, 0);
    click(panel, panel->itemRect(security).center().toPoint());
    ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::SecurityPane);
    click(prefs->securitySetPasswordButton());
    EXPECT_TRUE(prefs->securityChangePasswordWindow()->isVisibleWindow());
    EXPECT_FALSE(prefs->securitySetPasswordWindow()->isVisibleWindow());
    prefs->securityChangePasswordCancel();
    expectStillLocked(QStringLiteral("the password pane"));

    // Once the password is entered, the same shortcut opens every pane.
    showAndActivate(window);
    type(LockPassword);
    key(Qt::Key_Return);
    ASSERT_FALSE(document->isLockedWithPassword());
    key(Qt::Key_Comma, Ctrl);
    EXPECT_EQ(prefs->openDoc(), document);
    for (int i = 0; i < panel->numberOfItems(); ++i)
        EXPECT_TRUE(panel->isItemEnabled(i)) << panel->itemIdentifier(i).toStdString();
}

} // namespace
