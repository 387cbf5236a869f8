#include "QVDocumentTestFixture.h"

#include "kit/QVDocumentSettingsService.h"
#include "model/QVPreferences.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/View.h"

namespace {

using QVDocumentViewSettings = QVDocumentFixture;

} // namespace

TEST_F(QVDocumentViewSettings, TheGridsFindTheirDocumentThroughTheirWindow)
{
    QVDocument *document = newDocument(true);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->mainWindow(), nullptr);
    platform::View *view = document->mainWindow()->contentView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(QVDocumentSettingsService::forView(view), static_cast<QVDocumentSettingsService *>(document));
    platform::View loose;
    EXPECT_EQ(QVDocumentSettingsService::forView(&loose), nullptr);
}

TEST_F(QVDocumentViewSettings, ViewStateIsWrittenWithoutAnUndoEntry)
{
    QVDocument *document = newDocument(true);
    ASSERT_NE(document, nullptr);
    const QString key = QStringLiteral("invoicesGridShowArchived");
    // Never stored: reads as collapsed.
    EXPECT_FALSE(document->settingsValueForKeyPath(key).toBool());
    document->undoManager()->removeAllActions();

    document->setSettingsValueWithoutUndo(true, key);
    EXPECT_TRUE(document->settingsValueForKeyPath(key).toBool());
    EXPECT_TRUE(document->preferences()->valueForKeyPath(key).toBool());
    EXPECT_FALSE(document->undoManager()->canUndo());
    // Kept with the document, but no edit of the user's.
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->hasUnautosavedChanges());
}
