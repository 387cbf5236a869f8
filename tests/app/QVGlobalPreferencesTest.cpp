/*
 * Checks that the shared preferences object reads and writes through the standard user defaults,
 * and that the application's document controller makes QVDocument objects. The fixture points the
 * standard defaults at a temporary folder before a test and back to an empty path after it, so the
 * first test starts from unset keys.
 */
#include "app/QVDocument.h"
#include "app/QVDocumentController.h"
#include "app/QVGlobalPreferences.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class QVGlobalPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::UserDefaults::setStandardFolder(dir.path());
    }
    void TearDown() override { platform::UserDefaults::setStandardFolder(QString()); }
    QTemporaryDir dir;
};

TEST_F(QVGlobalPreferencesTest, UnsetKeysReadAsTheirDefaultsAndSetValuesAsStored)
{
    QVGlobalPreferences *preferences = QVGlobalPreferences::sharedInstance();
    EXPECT_EQ(preferences, QVGlobalPreferences::sharedInstance());
    EXPECT_TRUE(preferences->showWelcomeWindow());
    EXPECT_EQ(preferences->idleTime(), 300);

    preferences->setShowWelcomeWindow(false);
    // Zero is a stored value, not a missing one: the getter has to answer 0 here and not fall back
    // to 300.
    preferences->setIdleTime(0);
    EXPECT_FALSE(preferences->showWelcomeWindow());
    EXPECT_EQ(preferences->idleTime(), 0);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showWelcomeWindow")));

    preferences->setShowWelcomeWindow(true);
    preferences->setIdleTime(600);
    EXPECT_TRUE(preferences->showWelcomeWindow());
    EXPECT_EQ(preferences->idleTime(), 600);
}

TEST_F(QVGlobalPreferencesTest, TheDocumentControllerMakesInvoicingDocuments)
{
    QVDocumentController controller;
    EXPECT_EQ(platform::DocumentController::sharedDocumentController(), &controller);
    platform::StoreError error;
    platform::Document *document = controller.openUntitledDocumentAndDisplay(false, &error);
    ASSERT_NE(document, nullptr) << error.message().toStdString();
    EXPECT_NE(qobject_cast<QVDocument *>(document), nullptr);
    document->close();
    // No event loop runs in this test, so deferred deletions are carried out by hand before the
    // controller leaves scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
