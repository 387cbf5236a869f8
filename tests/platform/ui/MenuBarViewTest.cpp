#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationStyle.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/MenuItem.h"

using platform::Menu;
using platform::MenuItem;

namespace {

QStringList barTitles(platform::MenuBarView &bar)
{
    QStringList titles;
    for (QAction *action : bar.menuBar()->actions())
        titles.append(action->text());
    return titles;
}

Menu *addTopLevel(Menu &main, const QString &title, int tag)
{
    auto *item = new MenuItem(title);
    item->setTag(tag);
    item->setSubmenu(new Menu(title));
    main.addItem(item);
    return item->submenu();
}

} // namespace

TEST(MenuBarView, FollowsTheMainMenuAsTopLevelItemsComeAndGo)
{
    Menu main;
    addTopLevel(main, QStringLiteral("File"), 1);
    addTopLevel(main, QStringLiteral("Edit"), 3);
    addTopLevel(main, QStringLiteral("Window"), 4);
    platform::Application::shared()->setMainMenu(&main);
    platform::MenuBarView bar;
    EXPECT_EQ(barTitles(bar), (QStringList{"File", "Edit", "Window"}));

    // A menu owned elsewhere, placed between two items and taken out again.
    auto actions = std::make_unique<Menu>(QStringLiteral("Invoices"));
    actions->addItemWithTitle(QStringLiteral("New Invoice"), "newInvoice:");
    auto *placed = new MenuItem(QStringLiteral("Invoices"));
    placed->setSubmenu(actions.get(), false);
    main.insertItem(placed, main.indexOfItemWithTag(4));
    EXPECT_EQ(barTitles(bar), (QStringList{"File", "Edit", "Invoices", "Window"}));
    main.removeItem(placed);
    EXPECT_EQ(barTitles(bar), (QStringList{"File", "Edit", "Window"}));
    ASSERT_EQ(actions->numberOfItems(), 1) << "the item did not own the menu";

    // The owner deletes its menu while it is shown: the item lets go of it.
    placed = new MenuItem(QStringLiteral("Invoices"));
    placed->setSubmenu(actions.get(), false);
    main.insertItem(placed, 2);
    actions.reset();
    EXPECT_EQ(placed->submenu(), nullptr);
    main.removeItem(placed);

    // Another main menu: the bar follows it.
    Menu other;
    addTopLevel(other, QStringLiteral("Help"), 5);
    platform::Application::shared()->setMainMenu(&other);
    EXPECT_EQ(barTitles(bar), QStringList{"Help"});
    platform::Application::shared()->setMainMenu(nullptr);
    EXPECT_TRUE(barTitles(bar).isEmpty());
}

TEST(MenuBarView, ItemsAddedWhileTheMenuOpensAreShownAndValidated)
{
    Menu menu(QStringLiteral("Open Recent"));
    QObject::connect(&menu, &Menu::menuWillOpen, &menu, [](Menu *opening) {
        opening->removeAllItems();
        opening->addItemWithTitle(QStringLiteral("a.qvdb"), "nobodyAnswersThis:");
        opening->addItemWithTitle(QStringLiteral("Clear Menu"), QByteArray());
    });
    QMenu *qmenu = menu.qMenu();
    emit qmenu->aboutToShow();
    ASSERT_EQ(qmenu->actions().size(), 2);
    EXPECT_EQ(qmenu->actions().at(0)->text(), QStringLiteral("a.qvdb"));
    // Validated after the refill: nobody answers the action.
    EXPECT_FALSE(menu.itemAtIndex(0)->isEnabled());
}

TEST(Alert, TheTestResponderAnswersByButtonPlace)
{
    platform::Alert::setResponderForTesting([](const platform::Alert &alert) {
        return platform::Alert::FirstButtonReturn + int(alert.buttonTitles().indexOf(QStringLiteral("Cancel")));
    });
    platform::Alert alert;
    alert.setMessageText(QStringLiteral("Quit?"));
    EXPECT_EQ(alert.addButtonWithTitle(QStringLiteral("Save")), platform::Alert::FirstButtonReturn);
    EXPECT_EQ(alert.addButtonWithTitle(QStringLiteral("Cancel")), platform::Alert::SecondButtonReturn);
    EXPECT_EQ(alert.runModal(), platform::Alert::SecondButtonReturn);
    int answered = 0;
    alert.beginSheetModalForWindow(nullptr, [&answered](int response) { answered = response; });
    EXPECT_EQ(answered, platform::Alert::SecondButtonReturn);

    // Without buttons an alert still has one to answer with.
    platform::Alert bare;
    platform::Alert::setResponderForTesting([](const platform::Alert &a) {
        return a.buttonTitles().size() == 1 ? platform::Alert::FirstButtonReturn : 0;
    });
    EXPECT_EQ(bare.runModal(), platform::Alert::FirstButtonReturn);
    platform::Alert::setResponderForTesting({});
}

// Qt reads a single "&" as a mnemonic mark and shows the letter after it
// underlined instead of the ampersand; titles are the system's strings and
// the user's names, which mean the ampersand itself.
TEST(MenuBarView, TitlesShowTheirAmpersandsAsTheyStand)
{
    const QString title = QStringLiteral("Billed & Collected");
    Menu main;
    Menu *reports = addTopLevel(main, QStringLiteral("Tom & Jerry"), 1);
    MenuItem *item = reports->addItemWithTitle(title, "showReport:");
    auto *sub = new MenuItem(QStringLiteral("R&D"));
    sub->setSubmenu(new Menu(QStringLiteral("R&D")));
    reports->addItem(sub);
    platform::Application::shared()->setMainMenu(&main);
    platform::MenuBarView bar;

    QMenu *qmenu = reports->qMenu();
    ASSERT_NE(item->qAction(), nullptr);
    // iconText() is the text with Qt's mnemonic marks taken out: what shows.
    EXPECT_EQ(item->qAction()->iconText(), title);
    EXPECT_EQ(sub->qAction()->iconText(), QStringLiteral("R&D"));
    EXPECT_EQ(bar.menuBar()->actions().at(0)->iconText(), QStringLiteral("Tom & Jerry"));
    item->setTitle(QStringLiteral("A & B"));
    EXPECT_EQ(item->qAction()->iconText(), QStringLiteral("A & B"));
    EXPECT_EQ(qmenu->actions().size(), 2);
    platform::Application::shared()->setMainMenu(nullptr);
}

// The overflow button's icon is read only when the button first needs it: a
// bar too narrow for its menus still shows the style's own icon.
TEST(MenuBarView, ABarTooNarrowForItsMenusShowsTheOverflowIcon)
{
    platform::Application::shared();
    ASSERT_TRUE(qobject_cast<platform::ApplicationStyle *>(QApplication::style()));
    Menu main;
    for (int i = 0; i < 12; ++i)
        addTopLevel(main, QStringLiteral("Menu number %1").arg(i), i + 1);
    platform::MenuBarView bar(&main);
    bar.setFrame(QRectF(0, 0, 160, bar.preferredHeight()));
    bar.show();
    QCoreApplication::processEvents();

    auto *overflow = bar.menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(overflow, nullptr);
    EXPECT_TRUE(overflow->isVisible());
    QStyle *base = static_cast<platform::ApplicationStyle *>(QApplication::style())->baseStyle();
    const QImage expected =
        base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(16, 16)).toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_FALSE(overflow->icon().isNull());
    EXPECT_EQ(overflow->icon().pixmap(QSize(16, 16)).toImage(), expected);
    EXPECT_FALSE(overflow->grab().isNull());
}
