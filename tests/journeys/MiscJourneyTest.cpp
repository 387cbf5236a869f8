// The Window menu, each window's own screen menu, and the About panel,
// driven through the window system as a user does.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVAboutPanel.h"
#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// Builds on the sample document the base fixture opens, adding a main menu built without a
// delegate and installed on the shared application. The tests open a second window on a copy of
// the sample, bring one window or the other forward, and then read the Qt menu bars and popups
// themselves, so what they compare is what the widgets hold. Clicks and keys go to native window
// handles, and settle() follows them before the outcome is checked.
class MiscJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so the failure
        // has to be asked for here before anything is built on it.
        if (HasFatalFailure())
            return;
        mainMenu = QVMainMenu::build(QVApplication::sharedApplication(), nullptr);
        platform::Application::shared()->setMainMenu(mainMenu.get());
        settle();
    }
    // The application is given plain pointers to menus; they are cleared here while mainMenu, a
    // member, is still alive.
    void TearDown() override
    {
        JourneyFixture::TearDown();
        platform::Application::shared()->setMainMenu(nullptr);
        platform::Application::shared()->setWindowsMenu(nullptr);
    }

    // Answers nullptr when the copy fails. QFile::copy never overwrites, so a second call in the
    // same test would fail too.
    QVDocument *openSecondSample()
    {
        const QString second = dir.filePath(QStringLiteral("Second.qvdb"));
        if (!QFile::copy(dir.filePath(QStringLiteral("Sample.qvdb")), second))
            return nullptr;
        // QFile::copy carries the source's permissions over; a read-only sample would otherwise
        // give a read-only copy.
        QFile::setPermissions(second, QFile::ReadOwner | QFile::WriteOwner);
        return open(second);
    }

    // The titles along a window's menu bar.
    static QStringList barTitles(platform::Window *in)
    {
        QStringList titles;
        // A window without a menu bar gives an empty list, which would satisfy a check that a
        // title is absent; the tests therefore also check for a title that must be present.
        if (auto *bar = in->findChild<QMenuBar *>()) {
            for (QAction *action : bar->actions())
                titles.append(action->text());
        }
        return titles;
    }

    // The rows below the menu's last separator: the window list.
    static QList<QAction *> windowRows(QMenu *menu)
    {
        QList<QAction *> rows;
        for (QAction *action : menu->actions()) {
            // Starting again at each separator leaves the last section: A, separator, Sample,
            // Second gives Sample and Second. Without a separator every row is returned.
            if (action->isSeparator())
                rows.clear();
            else
                rows.append(action);
        }
        return rows;
    }

    std::unique_ptr<platform::Menu> mainMenu;
};

TEST_F(MiscJourney, TheWindowMenuListsTheDocumentWindowsAndBringsTheChosenOneForward)
{
    QVDocument *second = openSecondSample();
    ASSERT_NE(second, nullptr);
    showAndActivate(second->mainWindow());
    ASSERT_EQ(platform::Application::shared()->mainWindow(), second->mainWindow());

    QMenu *menu = openMenuBarMenu(second->mainWindow(), QStringLiteral("Window"));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    QStringList checked;
    for (QAction *row : windowRows(menu)) {
        titles.append(row->text());
        if (row->isChecked())
            checked.append(row->text());
        EXPECT_TRUE(row->isEnabled()) << row->text().toStdString();
    }
    EXPECT_EQ(titles, QStringList({QStringLiteral("Sample"), QStringLiteral("Second")}));
    EXPECT_EQ(checked, QStringList{QStringLiteral("Second")}) << "the active window";

    for (QAction *row : windowRows(menu)) {
        if (row->text() == QStringLiteral("Sample")) {
            // actionGeometry is in the menu's own coordinates, so the click goes to the popup's
            // window, not the document's.
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(row).center());
            break;
        }
    }
    settle();
    // Had no row matched, nothing would have been clicked and second would still be the main
    // window, failing here.
    EXPECT_EQ(platform::Application::shared()->mainWindow(), window);
    EXPECT_EQ(platform::Application::shared()->keyWindow(), window);

    // The list follows: the chosen window is the checked one now.
    menu = openMenuBarMenu(window, QStringLiteral("Window"));
    ASSERT_NE(menu, nullptr);
    checked.clear();
    for (QAction *row : windowRows(menu)) {
        if (row->isChecked())
            checked.append(row->text());
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("Sample")});
    QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    settle();
}

TEST_F(MiscJourney, EachWindowKeepsItsOwnScreensMenuAlsoAfterAnotherOneCloses)
{
    ASSERT_TRUE(barTitles(window).contains(QStringLiteral("Invoice")));
    QVDocument *second = openSecondSample();
    ASSERT_NE(second, nullptr);
    // The two windows must show different screens, or their menu bars could not be told apart.
    second->groupsController()->selectProjects();
    showAndActivate(second->mainWindow());
    settle();

    EXPECT_TRUE(barTitles(second->mainWindow()).contains(QStringLiteral("Project")));
    EXPECT_FALSE(barTitles(second->mainWindow()).contains(QStringLiteral("Invoice")));
    EXPECT_TRUE(barTitles(window).contains(QStringLiteral("Invoice")));
    EXPECT_FALSE(barTitles(window).contains(QStringLiteral("Project")));

    // The other window goes, closed from its title bar (the document goes
    // with it).
    QPointer<platform::Window> secondWindow = second->mainWindow();
    secondWindow->windowHandle()->close();
    settle();
    // The QPointer turns null if closing deletes the window; deleted or merely hidden both count
    // as closed.
    ASSERT_FALSE(secondWindow && secondWindow->isVisible());
    showAndActivate(window);
    const QStringList titles = barTitles(window);
    EXPECT_TRUE(titles.contains(QStringLiteral("Invoice"))) << titles.join(QLatin1Char(' ')).toStdString();
    QMenu *invoice = openMenuBarMenu(window, QStringLiteral("Invoice"));
    ASSERT_NE(invoice, nullptr);
    // Stays false when the row is missing as well as when it is disabled.
    bool newInvoiceEnabled = false;
    for (QAction *row : invoice->actions())
        newInvoiceEnabled |= row->text() == QStringLiteral("New Invoice") && row->isEnabled();
    EXPECT_TRUE(newInvoiceEnabled);
    QTest::keyClick(invoice->windowHandle(), Qt::Key_Escape);
    settle();
}

TEST_F(MiscJourney, EscapeClosesTheAboutPanel)
{
    QVAboutPanel panel;
    showAndActivate(&panel);
    // Without this, a panel that never appeared would pass the last check.
    ASSERT_TRUE(panel.isVisible());
    QTest::keyClick(handleOf(&panel), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
