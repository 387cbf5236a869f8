#pragma once

// A journey with the application's own delegate and main menu in place, as
// the program sets them up: the menu bar's commands reach the delegate and
// the screens. They are taken down again before the document goes.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"

#include <memory>

class MenuJourneyFixture : public JourneyFixture {
protected:
    // Called by SetUp; after whatever the delegate should find in place
    // (its settings folder, say).
    void installApplicationMenu()
    {
        application = QVApplication::sharedApplication();
        ASSERT_NE(application, nullptr);
        delegate = std::make_unique<QVApplicationDelegate>();
        application->setDelegate(delegate.get());
        mainMenu = QVMainMenu::build(application, delegate.get());
        application->setMainMenu(mainMenu.get());
    }

    // SetUp with the application's menu in place and every alert answered
    // with its first button, its message kept in `asked`; false once a
    // fatal failure has come.
    bool setUpAnsweringAlerts()
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return false;
        installApplicationMenu();
        if (HasFatalFailure())
            return false;
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            asked.append(alert.messageText());
            return int(platform::Alert::FirstButtonReturn);
        });
        answersAlerts = true;
        return true;
    }

    // The bubble of a new client, opened by its row in the Clients screen
    // and holding the keyboard.
    void openNewClientBubble(QPointer<QVClientAddWindow> &bubble)
    {
        document->groupsController()->selectClients();
        wait(50);
        QVClientView *list = document->clientsController()->clientView();
        ASSERT_TRUE(list && list->lastItem());
        click(list->lastItem());
        bubble = document->clientsController()->clientAddWindow();
        ASSERT_TRUE(bubble && waitFor([&] { return bubble->isVisible() && QApplication::activeWindow() == bubble; }));
    }

    void TearDown() override
    {
        // The answers setUpAnsweringAlerts installed go with this test.
        if (answersAlerts)
            platform::Alert::setResponderForTesting({});
        if (application) {
            application->setMainMenu(nullptr);
            application->setDelegate(nullptr);
        }
        JourneyFixture::TearDown();
        // The answer refers to this fixture's `asked`: the next test meets
        // its alerts with its own answer or none, never with this one's.
        platform::Alert::setResponderForTesting({});
        delegate.reset();
        mainMenu.reset();
    }

    QVApplication *application = nullptr;
    std::unique_ptr<QVApplicationDelegate> delegate;
    std::unique_ptr<platform::Menu> mainMenu;
    QStringList asked;
    bool answersAlerts = false;
};
