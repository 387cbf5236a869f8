#include "platform/foundation/PrivateTemp.h"

#include "platform/foundation/BeforeExit.h"
#include "platform/foundation/OwnFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <limits.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct TempState {
    std::mutex mutex;
    QString folder;
    // The folder's own descriptor, locked (flock) while the process lives.
    int lock = -1;
    bool swept = false;
    std::future<void> sweep;

    // A folder left empty goes with the process; one that still holds a file
    // handed to another program stays for the sweep of a later run.
    ~TempState()
    {
        // The mark goes first, or the folder would never be empty; one that
        // stays is marked again for the sweep of a later run.
        if (!folder.isEmpty() && lock >= 0) {
            ::unlinkat(lock, OwnFolder::markName(), 0);
            if (rmdir(QFile::encodeName(folder).constData()) != 0)
                OwnFolder::mark(lock);
        }
        if (lock >= 0)
            ::close(lock);
    }
};

TempState &tempState()
{
    static TempState instance;
    return instance;
}

// A mail program may read an attachment long after we handed it over (some
// only when the message is sent), so a folder outlives its process; folders
// of earlier runs are cleared once they are a week old.
constexpr qint64 StaleFolderAgeSeconds = 7 * 24 * 3600;

bool isOurPrivateFolder(const QByteArray &path, struct stat *info)
{
    return lstat(path.constData(), info) == 0 && S_ISDIR(info->st_mode) && info->st_uid == geteuid()
        && (info->st_mode & 0077) == 0;
}

// Whether the process that made the folder still runs: it holds the folder
// locked for its whole life (the lock goes with the process however it ends),
// and a lock belongs to one opening of the folder, so this test, through an
// opening of its own, meets the lock of this very process too. A folder that
// cannot be opened counts as in use.
bool ownerRuns(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The system's temporary folder, unless its path holds a character that a
// hand-off could read as the end of a value.
QString baseFolder()
{
    const QString temp = QDir::tempPath();
    for (const QChar c : temp) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char(',') || c == QLatin1Char('\\')
            || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return QStringLiteral("/tmp");
    }
    return temp;
}

void sweepStaleFolders(const QString &base)
{
    const QDir temp(base);
    const QStringList names = temp.entryList({QStringLiteral("billwright-??????")}, QDir::Dirs | QDir::NoSymLinks);
    const time_t now = time(nullptr);
    for (const QString &name : names) {
        const QString path = temp.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        // Only a folder a run made and marked as its own, never one of the
        // user's of the same name; a process running for a week keeps its
        // folder.
        const int folder = OwnFolder::open(encoded);
        if (folder < 0)
            continue;
        struct stat info = {};
        const bool stale = ::fstat(folder, &info) == 0 && now - info.st_mtime > StaleFolderAgeSeconds;
        ::close(folder);
        if (stale && !ownerRuns(encoded))
            QDir(path).removeRecursively();
    }
}

// Locks the new folder for the process's life. Blocking: another run testing
// whether the folder is in use holds the lock for a moment.
int lockFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// The folder, made when missing; the caller holds the lock.
QString ensureFolder(TempState &s)
{
    if (!s.folder.isEmpty()) {
        // Someone may have cleaned the temporary folder under us.
        struct stat info;
        if (isOurPrivateFolder(QFile::encodeName(s.folder), &info))
            return s.folder;
        s.folder.clear();
    }
    // mkdtemp makes the folder with mode 0700 under a name nobody can guess.
    const QString base = baseFolder();
    QByteArray pattern = QFile::encodeName(base) + "/billwright-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return QString();
    if (s.lock >= 0)
        ::close(s.lock);
    s.lock = lockFolder(pattern);
    // Marked as a run's own: later runs clear only folders that carry the
    // mark, never one of the user's with a name like it.
    if (s.lock >= 0 && !OwnFolder::mark(s.lock)) {
        ::close(s.lock);
        s.lock = -1;
    }
    if (s.lock < 0) {
        // A folder later runs would take for one left behind is no use.
        rmdir(pattern.constData());
        return QString();
    }
    s.folder = QFile::decodeName(pattern);
    if (!s.swept) {
        s.swept = true;
        // Housekeeping that reads the whole temporary folder, which may hold
        // thousands of entries: not on the way to the first window. An exit
        // meanwhile waits for it.
        s.sweep = std::async(std::launch::async, [base] { sweepStaleFolders(base); });
        BeforeExit::add([] {
            TempState &state = tempState();
            std::future<void> sweep;
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                sweep = std::move(state.sweep);
            }
            if (sweep.valid())
                sweep.wait();
        });
    }
    return s.folder;
}

// The name as one safe path component, or a null text.
QString safeName(const QString &name)
{
    QString component = name;
    component.replace(QLatin1Char('/'), QLatin1Char('_'));
    component.replace(QChar(0), QLatin1Char('_'));
    if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
        return QString();
    if (QFile::encodeName(component).size() > NAME_MAX)
        return QString();
    return component;
}

// Opens a new file exclusively; -1 on failure.
int createExclusively(const QString &path, bool replaceExisting)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (replaceExisting && unlink(encoded.constData()) != 0 && errno != ENOENT)
        return -1;
    return open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace

QString PrivateTemp::folder()
{
    TempState &s = tempState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return ensureFolder(s);
}

QString PrivateTemp::filePath(const QString &name)
{
    const QString component = safeName(name);
    if (component.isNull())
        return QString();
    const QString dir = folder();
    if (dir.isNull())
        return QString();
    return dir + QLatin1Char('/') + component;
}

QString PrivateTemp::createFile(const QString &name, bool replaceExisting)
{
    const QString path = filePath(name);
    if (path.isNull())
        return QString();
    const int fd = createExclusively(path, replaceExisting);
    if (fd < 0)
        return QString();
    ::close(fd);
    return path;
}

std::unique_ptr<QFile> PrivateTemp::openNewFile(const QString &name, bool replaceExisting)
{
    const QString path = filePath(name);
    if (path.isNull())
        return nullptr;
    const int fd = createExclusively(path, replaceExisting);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

QString PrivateTemp::createFileInNewFolder(const QString &name)
{
    const QString component = safeName(name);
    if (component.isNull())
        return QString();
    const QString dir = folder();
    if (dir.isNull())
        return QString();
    QByteArray pattern = QFile::encodeName(dir) + "/XXXXXX";
    if (!mkdtemp(pattern.data()))
        return QString();
    const QString path = QFile::decodeName(pattern) + QLatin1Char('/') + component;
    const int fd = createExclusively(path, false);
    if (fd < 0) {
        rmdir(pattern.constData());
        return QString();
    }
    ::close(fd);
    return path;
}

void PrivateTemp::removeFolder()
{
    TempState &s = tempState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.folder.isEmpty())
        return;
    QDir(s.folder).removeRecursively();
    s.folder.clear();
    if (s.lock >= 0)
        ::close(s.lock);
    s.lock = -1;
}

QStringList PrivateTemp::foldersOfEndedProcesses()
{
    QString own;
    {
        TempState &s = tempState();
        std::lock_guard<std::mutex> lock(s.mutex);
        own = s.folder;
    }
    const QDir temp(baseFolder());
    const QStringList names = temp.entryList({QStringLiteral("billwright-??????")}, QDir::Dirs | QDir::NoSymLinks);
    QStringList ended;
    for (const QString &name : names) {
        const QString path = temp.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        if (path == own)
            continue;
        // Only a folder a run made and marked as its own.
        const int folder = OwnFolder::open(encoded);
        if (folder < 0)
            continue;
        ::close(folder);
        if (!ownerRuns(encoded))
            ended.append(path);
    }
    return ended;
}

} // namespace platform
