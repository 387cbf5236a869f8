#include "platform/foundation/PrivateTemp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using platform::PrivateTemp;

namespace {

int modeOf(const QString &path)
{
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

class PrivateTempTest : public ::testing::Test {
protected:
    void TearDown() override { PrivateTemp::removeFolder(); }
};

} // namespace

TEST_F(PrivateTempTest, OneFolderOnlyTheUserCanEnter)
{
    const QString folder = PrivateTemp::folder();
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(folder, PrivateTemp::folder());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()));

    PrivateTemp::removeFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString again = PrivateTemp::folder();
    EXPECT_NE(again, folder);
    EXPECT_TRUE(QFileInfo(again).isDir());
}

TEST_F(PrivateTempTest, CreatesFilesExclusively)
{
    const QString path = PrivateTemp::createFile(QStringLiteral("invoice.pdf"));
    ASSERT_FALSE(path.isNull());
    EXPECT_EQ(path, PrivateTemp::folder() + QStringLiteral("/invoice.pdf"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_TRUE(PrivateTemp::createFile(QStringLiteral("invoice.pdf")).isNull());

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    const QString replaced = PrivateTemp::createFile(QStringLiteral("invoice.pdf"), true);
    EXPECT_EQ(replaced, path);
    EXPECT_EQ(QFileInfo(path).size(), 0);

    auto file = PrivateTemp::openNewFile(QStringLiteral("note.txt"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isWritable());
    EXPECT_EQ(file->write("hello"), 5);
    file->close();
    EXPECT_EQ(QFileInfo(PrivateTemp::folder() + QStringLiteral("/note.txt")).size(), 5);
    EXPECT_FALSE(PrivateTemp::openNewFile(QStringLiteral("note.txt")));
}

TEST_F(PrivateTempTest, NamesNeverLeaveTheFolder)
{
    const QString folder = PrivateTemp::folder();
    struct Case {
        const char *name;
        const char *expected; // file name inside the folder; null when refused
    };
    const Case cases[] = {
        {"2024/17.pdf", "2024_17.pdf"},
        {"../escape", ".._escape"},
        {"/etc/passwd", "_etc_passwd"},
        {"a..b", "a..b"},
        {"..", nullptr},
        {".", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const QString path = PrivateTemp::filePath(QString::fromUtf8(c.name));
        if (!c.expected) {
            EXPECT_TRUE(path.isNull()) << c.name;
            EXPECT_TRUE(PrivateTemp::createFile(QString::fromUtf8(c.name)).isNull()) << c.name;
        } else {
            EXPECT_EQ(path, folder + QLatin1Char('/') + QString::fromUtf8(c.expected)) << c.name;
        }
    }
    EXPECT_TRUE(PrivateTemp::filePath(QString(300, QLatin1Char('x'))).isNull());
}

TEST_F(PrivateTempTest, DoesNotWriteThroughALink)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("target"));
    const QString link = PrivateTemp::folder() + QStringLiteral("/report.pdf");
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(PrivateTemp::createFile(QStringLiteral("report.pdf")).isNull());
    EXPECT_FALSE(QFileInfo::exists(target));
    // Replacing removes the link itself, never what it points at.
    EXPECT_FALSE(PrivateTemp::createFile(QStringLiteral("report.pdf"), true).isNull());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}
