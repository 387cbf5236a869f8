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

// The delegate, with the import's own condition (the other application's
// data file) settable without writing such a file.
class Delegate : public QVApplicationDelegate {
public:
    bool validateMenuItem(platform::MenuItem *item) override
    {
        const bool import = item && (item->tag() == ImportFarthel3Tag || item->tag() == ImportFarthel3SubmenuTag);
        if (import && !dataFileExists)
            return false;
        if (import)
            return QVGlobal::currentDocument() != nullptr;
        return QVApplicationDelegate::validateMenuItem(item);
    }
    bool dataFileExists = false;
};

class WelcomeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (!platform::Application::existing())
            new QVApplication(qApp);
        application = QVApplication::sharedApplication();
        ASSERT_NE(application, nullptr);
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("defaults")));
        restoration = std::make_unique<platform::WindowRestoration>(dir.filePath(QStringLiteral("restoration")));
        QVDocument::setWindowRestoration(restoration.get());
        delegate = std::make_unique<Delegate>();
        application->setDelegate(delegate.get());
        controller = std::make_unique<QVDocumentController>();
        application->setDocumentController(controller.get());
        mainMenu = QVMainMenu::build(application, delegate.get());
        application->setMainMenu(mainMenu.get());
        platform::Alert::setResponderForTesting(
            [](const platform::Alert &) { return int(platform::Alert::ThirdButtonReturn); });
    }
    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        controller->closeAllDocuments();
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
        platform::Menu *import = file->itemWithTag(QVMainMenu::ImportTag)->submenu();
        import->update();
        platform::MenuItem *item = import->itemWithTag(QVApplicationDelegate::ImportFarthel3SubmenuTag);
        return item && item->isEnabled();
    }

    QTemporaryDir dir;
    QVApplication *application = nullptr;
    std::unique_ptr<platform::WindowRestoration> restoration;
    std::unique_ptr<Delegate> delegate;
    std::unique_ptr<QVDocumentController> controller;
    std::unique_ptr<platform::Menu> mainMenu;
};

TEST_F(WelcomeWindowTest, TheImportButtonIsEnabledExactlyWhenTheMenuItemIs)
{
    for (const bool dataFileExists : {false, true}) {
        delegate->dataFileExists = dataFileExists;
        delegate->showWelcome(nullptr);
        QVWelcomeWindow *welcome = delegate->welcomeWindow();
        QPushButton *button = welcome->importButton();
        EXPECT_EQ(button->isEnabled(), menuItemEnabled()) << "welcome window in front, file " << dataFileExists;

        // A document's window comes to the front, then the welcome window again.
        QVDocument *document = qobject_cast<QVDocument *>(controller->newDocument(nullptr));
        ASSERT_NE(document, nullptr);
        document->mainWindow()->makeKeyAndOrderFront();
        application->setMainWindow(document->mainWindow());
        welcome->validateImportButton();
        EXPECT_EQ(button->isEnabled(), menuItemEnabled()) << "document in front, file " << dataFileExists;
        EXPECT_EQ(button->isEnabled(), dataFileExists);

        welcome->makeKeyAndOrderFront();
        EXPECT_EQ(button->isEnabled(), menuItemEnabled()) << "welcome window again, file " << dataFileExists;

        // The last document going away is heard at once.
        application->setMainWindow(document->mainWindow());
        welcome->validateImportButton();
        document->mainWindow()->performClose(); // "Don't Save"
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(controller->documents().isEmpty());
        application->setMainWindow(nullptr);
        EXPECT_EQ(button->isEnabled(), menuItemEnabled()) << "documents closed, file " << dataFileExists;
        EXPECT_FALSE(button->isEnabled());
        welcome->orderOut();
    }
}

// The application's own delegate: no data file of the other application
// exists, yet the menu and the welcome window offer the import once there is
// a document, which then asks for the file.
TEST_F(WelcomeWindowTest, WithoutTheOtherApplicationsDataTheImportIsStillOffered)
{
    platform::UserDefaults::standardUserDefaults().setObject(dir.filePath(QStringLiteral("no-farthel-data")),
                                                             QVFarthel3Importer::DataFolderKey);
    QVApplicationDelegate shipped;
    application->setDelegate(&shipped);
    std::unique_ptr<platform::Menu> menu = QVMainMenu::build(application, &shipped);
    mainMenu.swap(menu);
    shipped.showWelcome(nullptr);
    EXPECT_FALSE(shipped.welcomeWindow()->importButton()->isEnabled());
    EXPECT_FALSE(menuItemEnabled());
    auto *document = qobject_cast<QVDocument *>(controller->newDocument(nullptr));
    ASSERT_NE(document, nullptr);
    document->mainWindow()->makeKeyAndOrderFront();
    application->setMainWindow(document->mainWindow());
    shipped.welcomeWindow()->validateImportButton();
    EXPECT_TRUE(shipped.welcomeWindow()->importButton()->isEnabled());
    EXPECT_TRUE(menuItemEnabled());
    application->setMainWindow(nullptr);
    mainMenu.swap(menu);
    application->setDelegate(delegate.get());
}

} // namespace
