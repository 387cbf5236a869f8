// A document's stock templates come from a copy of the stock store made in
// the application's private temporary folder, never in the shared one.

#include "ModelTestFixture.h"

#include "platform/foundation/PrivateTemp.h"

#include <QDir>
#include <QFile>

using namespace modeltest;

namespace {

class StockTemplatesCopyTest : public ModelTest {};

TEST_F(StockTemplatesCopyTest, TheCopyOfTheStockStoreIsMadeInThePrivateFolder)
{
    const QString privateFolder = platform::PrivateTemp::folder();
    ASSERT_FALSE(privateFolder.isNull());
    const QStringList before = QDir(privateFolder).entryList(QDir::Files | QDir::Hidden);
    // The shared temporary folder's name is taken by a plain file: nothing
    // can be written in it.
    const QString blocked = m_dir.filePath(QStringLiteral("shared-temporary-folder"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray shared = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(blocked));
    ASSERT_EQ(QDir::tempPath(), blocked);
    const platform::ObjectList templates = QVContextDatabase::getTemplatesInContext(context.get());
    qputenv("TMPDIR", shared);

    EXPECT_FALSE(templates.isEmpty());
    // The copy is gone again.
    EXPECT_EQ(QDir(privateFolder).entryList(QDir::Files | QDir::Hidden), before);
}

} // namespace
