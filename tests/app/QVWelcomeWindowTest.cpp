/*
 * Checks that the welcome window's import button stays enabled with no document open, with a
 * document in front and after the last one has closed, and sets it against the import item of the
 * main menu, which needs a document. The fixture wires delegate, document controller and main menu
 * into the one shared application for each test, with user defaults and restoration state in a
 * temporary folder. TearDown closes the documents while that wiring still stands, then clears the
 * application's pointers before their targets are destroyed.
 */
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVDocument.h"
#include "app/QVDocumentController.h"
#include "app/QVFarthel3Importer.h"
#include "app/QVGlobal.h"
#include "app/QVMainMenu.h"
#include "app/QVWelcomeWindow.h"
#include "app/QVWindow.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/WindowRestoration.h"

namespace {

class WelcomeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application object outlives a single test: the first SetUp creates it and later ones
        // find it here. That is why TearDown has to clear what was set on it.
        if (!platform::Application::existing())
            new QVApplication(qApp);
        application = QVApplication::sharedApplication();
        ASSERT_NE(application, nullptr);
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("defaults")));
        restoration = std::make_unique<platform::WindowRestoration>(dir.filePath(QStringLiteral("restoration")));
        QVDocument::setWindowRestoration(restoration.get());
        delegate = std::make_unique<QVApplicationDelegate>();
        application->setDelegate(delegate.get());
        controller = std::make_unique<QVDocumentController>();
        application->setDocumentController(controller.get());
        mainMenu = QVMainMenu::build(application, delegate.get());
        application->setMainMenu(mainMenu.get());
        // Alerts are answered with their third button without waiting for a person, which lets a
        // changed document close in the test.
        platform::Alert::setResponderForTesting(
            [](const platform::Alert &) { return int(platform::Alert::ThirdButtonReturn); });
    }
    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        controller->closeAllDocuments();
        // Objects handed to deleteLater are destroyed here, while the delegate, the controller and
        // the menu they may still use are alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application->setMainMenu(nullptr);
        application->setDelegate(nullptr);
        application->setDocumentController(nullptr);
        delegate.reset();
        controller.reset();
        QVDocument::setWindowRestoration(nullptr);
        platform::UserDefaults::setStandardFolder(QString());
    }
    // The File menu's import item, validated as when its menu opens.
    bool menuItemEnabled() const
    {
        platform::Menu *file = mainMenu->itemWithTag(QVMainMenu::FileTag)->submenu();
        // No menu opens in a test, so the submenu is updated by hand; otherwise isEnabled would
        // tell the result of an earlier validation. A missing item counts as disabled.
        platform::Menu *import = file->itemWithTag(QVMainMenu::ImportTag)->submenu();
        import->update();
        platform::MenuItem *item = import->itemWithTag(QVApplicationDelegate::ImportFarthel3SubmenuTag);
        return item && item->isEnabled();
    }

    // Members are destroyed in reverse order, so the folder, declared first, goes after the
    // objects that were given paths inside it.
    QTemporaryDir dir;
    QVApplication *application = nullptr;
    std::unique_ptr<platform::WindowRestoration> restoration;
    std::unique_ptr<QVApplicationDelegate> delegate;
    std::unique_ptr<QVDocumentController> controller;
    std::unique_ptr<platform::Menu> mainMenu;
};

// No data file of the other application exists: the menu offers the import
// while a document is in front, which then asks for the file; the welcome
// window's button, which makes a document of its own, offers it all along.
TEST_F(WelcomeWindowTest, TheImportButtonIsOfferedWheneverTheMenuOffersTheImportAndWithoutADocument)
{
    platform::UserDefaults::standardUserDefaults().setObject(dir.filePath(QStringLiteral("no-farthel-data")),
                                                             QVFarthel3Importer::DataFolderKey);
    delegate->showWelcome(nullptr);
    QVWelcomeWindow *welcome = delegate->welcomeWindow();
    QPushButton *button = welcome->importButton();
    EXPECT_TRUE(button->isEnabled()) << "no document yet";
    EXPECT_FALSE(menuItemEnabled()) << "the menu has no document to import into";

    // A document's window comes to the front, then the welcome window again.
    auto *document = qobject_cast<QVDocument *>(controller->newDocument(nullptr));
    ASSERT_NE(document, nullptr);
    document->mainWindow()->makeKeyAndOrderFront();
    application->setMainWindow(document->mainWindow());
    welcome->validateImportButton();
    EXPECT_TRUE(menuItemEnabled()) << "document in front";
    EXPECT_TRUE(button->isEnabled()) << "document in front";
    welcome->makeKeyAndOrderFront();
    EXPECT_TRUE(button->isEnabled()) << "welcome window again";

    // The last document going away changes nothing for the button.
    application->setMainWindow(document->mainWindow());
    document->mainWindow()->performClose(); // "Don't Save"
    // Processing events outside a running event loop does not carry out deferred deletions, so the
    // next line asks for them by type before the document list is checked.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(controller->documents().isEmpty());
    application->setMainWindow(nullptr);
    EXPECT_TRUE(button->isEnabled()) << "documents closed";
    welcome->orderOut();
}

} // namespace
