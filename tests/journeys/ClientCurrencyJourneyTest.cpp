// A client's currency chosen as the user chooses it: the client window's
// currency button and a row of its menu, by the mouse and by the keys, each
// through the window system, then Done.

#include "tests/journeys/MenuJourneyFixture.h"
#include "app/QVGroupsController.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientCurrencyPopUp.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace {

class ClientCurrencyJourney : public MenuJourneyFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Close reaches the bubble through the application's menu, as the
    // program sets it up.
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        installApplicationMenu();
    }

    // The window of the first client of the list, opened by a double click.
    QVClientAddWindow *openFirstClient()
    {
        document->groupsController()->selectClients();
        settle();
        QVClientView *list = document->clientsController()->clientView();
        QVClientViewItem *row = list ? viewsOf<QVClientViewItem>(list).value(0) : nullptr;
        if (!row)
            return nullptr;
        doubleClick(row, QPoint(row->width() / 2, row->height() / 2));
        QVClientAddWindow *bubble = document->clientsController()->clientAddWindow();
        if (!bubble || !waitFor([&] { return bubble->isVisible(); }))
            return nullptr;
        return bubble;
    }
};

TEST_P(ClientCurrencyJourney, ARowOfTheCurrencyMenuBecomesTheClientsCurrency)
{
    const bool byKeys = GetParam();
    QPointer<QVClientAddWindow> bubble = openFirstClient();
    ASSERT_TRUE(bubble);
    QVClient *client = bubble->client();
    ASSERT_NE(client, nullptr);
    QVClientCurrencyPopUp *button = bubble->currencyButton();
    ASSERT_NE(button->selectedCurrency(), nullptr);
    const QString before = button->selectedCurrency()->code();
    const QString wanted = before == QStringLiteral("EUR") ? QStringLiteral("USD") : QStringLiteral("EUR");
    click(button);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the click opens the currency menu";
    QAction *row = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == wanted)
            row = action;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isEnabled()) << "every currency can be chosen";
    QWindow *handle = handleOf(menu);
    if (byKeys) {
        // The menu opens on the chosen row; the arrows go to the wanted one.
        for (int step = 0; step < menu->actions().size() && menu->activeAction() != row; ++step)
            QTest::keyClick(handle, menu->actions().indexOf(row) < menu->actions().indexOf(menu->activeAction())
                                        ? Qt::Key_Up
                                        : Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), row);
        QTest::keyClick(handle, Qt::Key_Return);
    } else {
        const QPoint at = menu->actionGeometry(row).center();
        QTest::mouseMove(handle, at);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    }
    settle();
    ASSERT_TRUE(bubble && bubble->isVisible()) << "choosing a row leaves the window open";
    ASSERT_NE(button->selectedCurrency(), nullptr);
    EXPECT_EQ(button->selectedCurrency()->code(), wanted);
    click(bubble->doneButton());
    ASSERT_NE(client->currencyRelationship(), nullptr);
    EXPECT_EQ(client->currencyRelationship()->code(), wanted);
}

// Ctrl+W in the client's bubble closes the bubble, as Escape does, keeping
// what was typed, and leaves the document's window open: the pop-up goes
// before the window under it.
TEST_F(ClientCurrencyJourney, CtrlWClosesTheBubbleAndNotTheWindow)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}, {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QVClientAddWindow> bubble = openFirstClient();
        ASSERT_TRUE(bubble);
        QVClient *client = bubble->client();
        ASSERT_NE(client, nullptr);
        ZVTextField *name = bubble->companyEmpty() ? bubble->nameField()->field() : bubble->companyField()->field();
        click(name);
        key(Qt::Key_End);
        const QString typed = QStringLiteral(" W%1").arg(++round);
        type(typed);
        QPointer<QWidget> main = window;
        keyThatMayClose(bubble, c.key, c.modifiers);
        ASSERT_TRUE(waitFor([&] { return !bubble || !bubble->isVisible(); })) << "the bubble stayed up";
        ASSERT_TRUE(main && main->isVisible()) << "the document's window closed";
        EXPECT_TRUE(client->displayName().endsWith(typed)) << client->displayName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(MouseAndKeys, ClientCurrencyJourney, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Keys" : "Mouse");
                         });

} // namespace
