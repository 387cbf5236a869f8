/*
 * Checks which file wins when several resource folders could supply it. The fixture puts two
 * temporary folders into BILLWRIGHT_RESOURCES, the tests create empty files there, and the
 * returned paths are compared as strings. The variable belongs to the whole process, so SetUp
 * keeps its value and TearDown puts it back. Some tests change folders or the variable halfway, so
 * Resources has to look at them anew on each call.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/foundation/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::Resources;

namespace {

// Two resource folders of our own in front of the usual ones.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = qgetenv("BILLWRIGHT_RESOURCES");
        // The missing folder in the middle has to be dropped from the list: FoldersInSearchOrder
        // expects second() directly after first().
        qputenv("BILLWRIGHT_RESOURCES", (first() + QStringLiteral(":/no/such/folder:") + second()).toUtf8());
    }
    void TearDown() override { qputenv("BILLWRIGHT_RESOURCES", m_previous); }

    // Resolves symbolic links, since the temporary folder may lie behind one and the tests compare
    // whole path strings.
    QString first() const { return QDir(m_first.path()).canonicalPath(); }
    QString second() const { return QDir(m_second.path()).canonicalPath(); }

    // Creates the parent folders and an empty file. A failed ASSERT leaves this helper only, and
    // the calling test goes on.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

private:
    // GoogleTest builds a new fixture for each test and QTemporaryDir deletes its folder when
    // destroyed, so no test sees another's files.
    QTemporaryDir m_first;
    QTemporaryDir m_second;
    QByteArray m_previous;
};

} // namespace

TEST_F(ResourcesTest, FoldersInSearchOrder)
{
    const QStringList folders = Resources::folders();
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders.at(0), first());
    EXPECT_EQ(folders.at(1), second());
    EXPECT_TRUE(folders.contains(QDir(testsupport::sourceResourcesFolder()).canonicalPath()));
    // removeDuplicates() changes the list and returns how many entries it took out, so it works on
    // a copy and has to return 0.
    EXPECT_EQ(QStringList(folders).removeDuplicates(), 0);
}

TEST_F(ResourcesTest, PathTakesTheFirstFolderThatHasTheFile)
{
    touch(second() + QStringLiteral("/strings/en/Only.strings"));
    touch(first() + QStringLiteral("/both.txt"));
    touch(second() + QStringLiteral("/both.txt"));
    EXPECT_EQ(Resources::path(QStringLiteral("strings/en/Only.strings")), second() + QStringLiteral("/strings/en/Only.strings"));
    EXPECT_EQ(Resources::path(QStringLiteral("both.txt")), first() + QStringLiteral("/both.txt"));
    // A folder can be looked up like a file. first() has no "strings" folder, so the one in
    // second() is found.
    EXPECT_EQ(Resources::path(QStringLiteral("strings")), second() + QStringLiteral("/strings"));
    EXPECT_TRUE(Resources::path(QStringLiteral("missing.txt")).isNull());
    // The source tree's folder fills in what ours lack.
    EXPECT_FALSE(Resources::path(QStringLiteral("strings/en/Localizable.strings")).isNull());
}

TEST_F(ResourcesTest, PathRefusesNamesOutsideTheFolders)
{
    touch(first() + QStringLiteral("/inside.txt"));
    // "strings/../../inside.txt" cleans to "../inside.txt", so a check for leading dots alone
    // wouldn't catch it. Absolute paths, the null string and "/" have to give a null path too.
    for (const QString &name : {QStringLiteral("../inside.txt"), QStringLiteral("strings/../../inside.txt"),
                                QStringLiteral("/etc/hostname"), QString(), QStringLiteral("/")})
        EXPECT_TRUE(Resources::path(name).isNull()) << name.toStdString();
}

TEST_F(ResourcesTest, ImagesByName)
{
    // The files are spread so that each rule has a rival to beat: a later folder holding the exact
    // name, a preferred extension outside images, and two formats of one name side by side.
    touch(first() + QStringLiteral("/images/addButton.svg"));
    touch(second() + QStringLiteral("/images/addButton.png"));
    touch(second() + QStringLiteral("/images/logo.pdf"));
    touch(second() + QStringLiteral("/logo.tiff"));
    touch(second() + QStringLiteral("/photo.png"));
    touch(second() + QStringLiteral("/images/Modern.Style.png"));
    touch(second() + QStringLiteral("/images/exact.png"));
    touch(second() + QStringLiteral("/images/exact.svg"));

    // An SVG of the same base name stands in, and earlier folders win.
    EXPECT_EQ(Resources::imagePath(QStringLiteral("addButton.png")), first() + QStringLiteral("/images/addButton.svg"));
    EXPECT_EQ(Resources::imagePath(QStringLiteral("exact.png")), second() + QStringLiteral("/images/exact.png"));
    // Without an extension: .png, .tiff, .pdf, .svg, the images folder first.
    EXPECT_EQ(Resources::imagePath(QStringLiteral("logo")), second() + QStringLiteral("/images/logo.pdf"));
    EXPECT_EQ(Resources::imagePath(QStringLiteral("photo")), second() + QStringLiteral("/photo.png"));
    // ".Style" is no image extension, so the name counts as having none and .png is appended.
    EXPECT_EQ(Resources::imagePath(QStringLiteral("Modern.Style")), second() + QStringLiteral("/images/Modern.Style.png"));
    EXPECT_TRUE(Resources::imagePath(QStringLiteral("nothing.png")).isNull());
    // Seen from the images folder this path leads to a file that exists, so the refusal comes from
    // the name and not from a failed search.
    EXPECT_TRUE(Resources::imagePath(QStringLiteral("../images/exact.png")).isNull());
}

TEST_F(ResourcesTest, AnInstalledCopyFindsItsResourcesBesideItsFolder)
{
    // With the variable unset, the answers depend on the executable's folder alone. TearDown
    // restores it.
    qunsetenv("BILLWRIGHT_RESOURCES");
    QTemporaryDir prefixDir;
    ASSERT_TRUE(prefixDir.isValid());
    const QString prefix = QDir(prefixDir.path()).canonicalPath();
    const QString bin = prefix + QStringLiteral("/bin");
    const QString installed = prefix + QStringLiteral("/share/billwright");
    ASSERT_TRUE(QDir().mkpath(bin));
    // The path is worked out from the bin folder before share/billwright exists; creating that
    // folder later is what marks the copy as installed.
    EXPECT_EQ(Resources::installedFolderFor(bin), installed);

    // Not installed (a build run in place): the build's and the source tree's.
    EXPECT_TRUE(Resources::foldersForExecutableIn(bin).contains(QDir(testsupport::sourceResourcesFolder()).canonicalPath()));

    // Installed: only what was installed, whatever build tree is around.
    ASSERT_TRUE(QDir().mkpath(installed));
    EXPECT_EQ(Resources::foldersForExecutableIn(bin), QStringList{installed});
    ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/resources")));
    EXPECT_EQ(Resources::foldersForExecutableIn(bin), (QStringList{bin + QStringLiteral("/resources"), installed}));
    // The environment still comes first.
    qputenv("BILLWRIGHT_RESOURCES", first().toUtf8());
    EXPECT_EQ(Resources::foldersForExecutableIn(bin), (QStringList{first(), bin + QStringLiteral("/resources"), installed}));
}
