// A launch removes what killed runs left in their private temporary folders:
// the files of new documents and the temporary copies, not what was handed
// to other programs, and nothing of a run that goes on.

#include "app/QVLeftovers.h"

#include "platform/foundation/OwnFolder.h"
#include "platform/foundation/PrivateTemp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// A run's private folder, as PrivateTemp makes one: marked as the run's own
// unless `marked` is off (a folder the user made with a name like it).
QString makeRunFolder(bool marked = true)
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/billwright-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return QString();
    const int fd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool ok = fd >= 0 && (!marked || platform::OwnFolder::mark(fd));
    if (fd >= 0)
        ::close(fd);
    return ok ? QFile::decodeName(pattern) : QString();
}

} // namespace

TEST(QVLeftoversTest, TheWorkingFilesOfEndedRunsGoWhatWasHandedOverStays)
{
    // No notes of copies of this user's real runs are read.
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));

    const QString uuid = QStringLiteral("0F8A2C1E-5B3D-4E6F-9A7B-1C2D3E4F5A6B");
    const QString untitled = QStringLiteral("untitled-0f8a2c1e-5b3d-4e6f-9a7b-1c2d3e4f5a6b.billwright");
    const QStringList working = {
        untitled,
        untitled + QStringLiteral("-wal"),
        untitled + QStringLiteral("-shm"),
        QLatin1Char('.') + untitled + QStringLiteral(".00112233445566778899aabbccddeeff.tmp"),
        QLatin1Char('.') + untitled + QStringLiteral(".00112233445566778899aabbccddeeff.tmp-journal"),
        uuid,
        uuid + QStringLiteral("-journal"),
        uuid + QStringLiteral(".qvdb"),
        uuid + QStringLiteral(".qvdb-wal"),
        QStringLiteral("qt_temp.Ab12Cd"),
    };
    const QStringList handedOver = {QStringLiteral("invoice.pdf"), QStringLiteral("report.csv")};

    const QString ended = makeRunFolder();
    const QString running = makeRunFolder();
    ASSERT_FALSE(ended.isEmpty());
    ASSERT_FALSE(running.isEmpty());
    for (const QString &folder : {ended, running}) {
        for (const QString &name : working + handedOver)
            writeFile(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("aB3dE6")));
        writeFile(folder + QStringLiteral("/aB3dE6/") + untitled);
    }
    // A run that goes on holds its folder locked.
    const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // And this process's own working files stay.
    const QString own = platform::PrivateTemp::filePath(uuid);
    ASSERT_FALSE(own.isNull());
    writeFile(own);

    EXPECT_EQ(QVLeftovers::removeLeftoversOfEndedRuns(), working.size());
    for (const QString &name : working) {
        EXPECT_FALSE(QFileInfo::exists(ended + QLatin1Char('/') + name)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(running + QLatin1Char('/') + name)) << name.toStdString();
    }
    for (const QString &folder : {ended, running}) {
        for (const QString &name : handedOver)
            EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/aB3dE6/") + untitled));
    }
    EXPECT_TRUE(QFileInfo::exists(own));

    ::close(lock);
    QFile::remove(own);
    for (const QString &folder : {ended, running})
        QDir(folder).removeRecursively();
    qputenv("XDG_STATE_HOME", stateHome);
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
}

// Only what a run made goes: a folder the user made with a name like a
// run's loses nothing, and in a run's folder a link of a working file's name
// goes neither itself nor with what it leads to.
TEST(QVLeftoversTest, AFolderOfTheUsersOrALinkLosesNothing)
{
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QString untitled = QStringLiteral("untitled-0f8a2c1e-5b3d-4e6f-9a7b-1c2d3e4f5a6b.billwright");
    const QString uuid = QStringLiteral("0F8A2C1E-5B3D-4E6F-9A7B-1C2D3E4F5A6B");

    const QString users = makeRunFolder(false);
    ASSERT_FALSE(users.isEmpty());
    for (const QString &name : {untitled, uuid})
        writeFile(users + QLatin1Char('/') + name);
    const QString ended = makeRunFolder();
    ASSERT_FALSE(ended.isEmpty());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString precious = elsewhere.filePath(QStringLiteral("precious.qvdb"));
    writeFile(precious);
    ASSERT_TRUE(QFile::link(precious, ended + QLatin1Char('/') + untitled));

    QVLeftovers::removeLeftoversOfEndedRuns();
    for (const QString &name : {untitled, uuid})
        EXPECT_TRUE(QFileInfo::exists(users + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(ended + QLatin1Char('/') + untitled).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(precious));

    for (const QString &folder : {users, ended})
        QDir(folder).removeRecursively();
    qputenv("XDG_STATE_HOME", stateHome);
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
}
