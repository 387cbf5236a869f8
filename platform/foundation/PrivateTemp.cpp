#include "platform/foundation/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct TempState {
    std::mutex mutex;
    QString folder;
    bool swept = false;

    // A folder left empty goes with the process; one that still holds a file
    // handed to another program stays for the sweep of a later run.
    ~TempState()
    {
        if (!folder.isEmpty())
            rmdir(QFile::encodeName(folder).constData());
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
        struct stat info;
        if (isOurPrivateFolder(QFile::encodeName(path), &info) && now - info.st_mtime > StaleFolderAgeSeconds)
            QDir(path).removeRecursively();
    }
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
    s.folder = QFile::decodeName(pattern);
    if (!s.swept) {
        s.swept = true;
        // Housekeeping that reads the whole temporary folder, which may hold
        // thousands of entries: not on the way to the first window.
        QThreadPool::globalInstance()->start([base] { sweepStaleFolders(base); });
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
}

} // namespace platform
