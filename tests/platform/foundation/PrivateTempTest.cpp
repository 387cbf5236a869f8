#include "platform/foundation/PrivateTemp.h"

#include "platform/foundation/OwnFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::PrivateTemp;

namespace {

// Marks a folder a test made as a run's own, as PrivateTemp marks its own.
bool markAsARunsOwn(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool marked = fd >= 0 && platform::OwnFolder::mark(fd);
    if (fd >= 0)
        ::close(fd);
    return marked;
}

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

TEST_F(PrivateTempTest, EachNewFolderFileHasAFolderOfItsOwn)
{
    const QString first = PrivateTemp::createFileInNewFolder(QStringLiteral("invoice.pdf"));
    ASSERT_FALSE(first.isNull());
    {
        QFile file(first);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("first");
    }
    const QString second = PrivateTemp::createFileInNewFolder(QStringLiteral("invoice.pdf"));
    ASSERT_FALSE(second.isNull());
    for (const QString &path : {first, second}) {
        const QFileInfo info(path);
        EXPECT_EQ(info.fileName(), QStringLiteral("invoice.pdf"));
        EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), PrivateTemp::folder());
        EXPECT_EQ(modeOf(info.absolutePath()), 0700);
        EXPECT_EQ(modeOf(path), 0600);
    }
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    // The earlier file is left as it was.
    EXPECT_EQ(QFileInfo(first).size(), 5);
    EXPECT_EQ(QFileInfo(second).size(), 0);

    EXPECT_EQ(QFileInfo(PrivateTemp::createFileInNewFolder(QStringLiteral("2024/17.pdf"))).fileName(),
              QStringLiteral("2024_17.pdf"));
    const int folders = QDir(PrivateTemp::folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    for (const char *refused : {"", ".", ".."})
        EXPECT_TRUE(PrivateTemp::createFileInNewFolder(QString::fromUtf8(refused)).isNull()) << refused;
    EXPECT_EQ(QDir(PrivateTemp::folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), folders);
}

TEST_F(PrivateTempTest, ThePathHoldsNoQuoteCommaOrBackslash)
{
    // A hand-off that rebuilds its values into one quoted text must find
    // nothing in the path that ends a value or starts another.
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    for (const char *name : {"it's here", "one,two", "back\\slash", "say \"hi\"", "tab\there"}) {
        SCOPED_TRACE(name);
        const QString temp = parent.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QDir().mkpath(temp));
        qputenv("TMPDIR", QFile::encodeName(temp));
        PrivateTemp::removeFolder();
        const QString path = PrivateTemp::createFileInNewFolder(QStringLiteral("invoice.pdf"));
        ASSERT_FALSE(path.isNull());
        for (const QChar c : {QLatin1Char('\''), QLatin1Char(','), QLatin1Char('\\'), QLatin1Char('"'),
                              QLatin1Char('\t')})
            EXPECT_FALSE(path.contains(c)) << path.toStdString();
        EXPECT_EQ(modeOf(PrivateTemp::folder()), 0700);
    }
    qputenv("TMPDIR", oldTemp);
    PrivateTemp::removeFolder();
    EXPECT_TRUE(PrivateTemp::folder().startsWith(QDir::tempPath()));
}

// A process's folder goes with it when nothing was left in it; a file handed
// to another program keeps it (the mail program may read it later). Each
// process is one of gtest's re-runs of this program.
TEST(PrivateTempAtExit, AnEmptyFolderGoesWithTheProcessAFolderInUseStays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start (with a temporary folder
    // of its own): it learns where to leave its note from the environment the
    // parent set before starting it.
    if (!qEnvironmentVariableIsSet("PRIVATE_TEMP_TEST_NOTE"))
        qputenv("PRIVATE_TEMP_TEST_NOTE", QFile::encodeName(QDir::temp().filePath(QStringLiteral("exit-note"))));
    const QString noted = qEnvironmentVariable("PRIVATE_TEMP_TEST_NOTE");
    for (const bool leaveAFile : {false, true}) {
        EXPECT_EXIT(
            {
                const QString folder = PrivateTemp::folder();
                if (leaveAFile)
                    PrivateTemp::createFile(QStringLiteral("attachment.pdf"));
                QFile note(noted);
                if (folder.isEmpty() || !note.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    std::exit(1);
                note.write(QFile::encodeName(folder));
                note.close();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        QFile note(noted);
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        const QString folder = QFile::decodeName(note.readAll());
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_EQ(QFileInfo::exists(folder), leaveAFile) << folder.toStdString();
        // One that stays is still marked as a run's own, for a later sweep.
        if (leaveAFile) {
            EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + QLatin1String(platform::OwnFolder::markName())).isFile());
        }
        if (leaveAFile)
            QDir(folder).removeRecursively();
    }
    QFile::remove(noted);
    qunsetenv("PRIVATE_TEMP_TEST_NOTE");
}

// A later run tells the folders of processes that ended (killed ones too)
// from those in use: a process holds its folder locked while it runs.
TEST_F(PrivateTempTest, TheFoldersOfEndedProcessesAreTheUnlockedOnes)
{
    const QString own = PrivateTemp::folder();
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(PrivateTemp::foldersOfEndedProcesses().contains(own));

    // A run that was killed: its folder is there, nobody holds it.
    const QByteArray ended = QFile::encodeName(QDir::tempPath() + QStringLiteral("/billwright-XXXXXX"));
    QByteArray endedPath = ended;
    ASSERT_NE(mkdtemp(endedPath.data()), nullptr);
    ASSERT_TRUE(markAsARunsOwn(endedPath));
    // One that runs: a process of its own holds its folder.
    QByteArray runningPath = ended;
    ASSERT_NE(mkdtemp(runningPath.data()), nullptr);
    ASSERT_TRUE(markAsARunsOwn(runningPath));
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(runningPath.constData(), O_RDONLY | O_DIRECTORY);
        char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
        n = ::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);
    // Someone else's folder, or one others may enter, is none of ours.
    QByteArray openPath = ended;
    ASSERT_NE(mkdtemp(openPath.data()), nullptr);
    ASSERT_TRUE(markAsARunsOwn(openPath));
    ASSERT_EQ(::chmod(openPath.constData(), 0755), 0);
    // So is a folder the user made with a name like a run's (mode 0700,
    // nobody holding it), which no run marked as its own.
    QByteArray usersPath = ended;
    ASSERT_NE(mkdtemp(usersPath.data()), nullptr);
    // And a link of such a name, even to a folder a run marked.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray marked = QFile::encodeName(elsewhere.filePath(QStringLiteral("marked")));
    ASSERT_EQ(::mkdir(marked.constData(), 0700), 0);
    ASSERT_TRUE(markAsARunsOwn(marked));
    QByteArray linkPath = ended;
    ASSERT_NE(mkdtemp(linkPath.data()), nullptr);
    ASSERT_EQ(::rmdir(linkPath.constData()), 0);
    ASSERT_EQ(::symlink(marked.constData(), linkPath.constData()), 0);

    const QStringList found = PrivateTemp::foldersOfEndedProcesses();
    EXPECT_TRUE(found.contains(QFile::decodeName(endedPath)));
    EXPECT_FALSE(found.contains(QFile::decodeName(runningPath)));
    EXPECT_FALSE(found.contains(QFile::decodeName(openPath)));
    EXPECT_FALSE(found.contains(QFile::decodeName(usersPath)));
    EXPECT_FALSE(found.contains(QFile::decodeName(linkPath)));
    EXPECT_FALSE(found.contains(own));
    ::unlink(linkPath.constData());

    // Once its process has ended, the other folder is one of them too.
    const char byte = 0;
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    EXPECT_TRUE(PrivateTemp::foldersOfEndedProcesses().contains(QFile::decodeName(runningPath)));
    for (const QByteArray &path : {endedPath, runningPath, openPath, usersPath})
        QDir(QFile::decodeName(path)).removeRecursively();
}
