#include "platform/ui/CopiesUnderWay.h"

#include "platform/foundation/OwnFolder.h"
#include "platform/store/Connection.h"
#include "platform/ui/Document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A note names one absolute path; anything longer was never one of ours.
constexpr qsizetype LongestNote = 64 * 1024;

// A note's name: 32 lowercase hexadecimal digits, with a '.' before them
// while it is written.
bool isNoteName(const char *name)
{
    const char *digits = name[0] == '.' ? name + 1 : name;
    size_t count = 0;
    for (; digits[count]; ++count)
        if (!((digits[count] >= '0' && digits[count] <= '9') || (digits[count] >= 'a' && digits[count] <= 'f')))
            return false;
    return count == 32;
}

// The names in an open folder, read through a descriptor of its own.
QList<QByteArray> namesIn(int folder)
{
    QList<QByteArray> names;
    const int listed = ::dup(folder);
    DIR *listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    while (const dirent *each = ::readdir(listing)) {
        if (std::strcmp(each->d_name, ".") != 0 && std::strcmp(each->d_name, "..") != 0)
            names.append(QByteArray(each->d_name));
    }
    ::closedir(listing);
    return names;
}

// The folder of the notes, opened without following a link at "billwright"
// or "copies", and only when this program made it and marked it as its own
// (OwnFolder); -1 otherwise. With `make`, it is made when missing. A folder
// an earlier version made (ours alone, holding nothing but notes) is marked
// now.
int openNotesFolder(bool make)
{
    const QString notes = CopiesUnderWay::folder();
    const QString above = QFileInfo(notes).absolutePath();
    const QString base = QFileInfo(above).absolutePath();
    if (make && !QDir().mkpath(base))
        return -1;
    // The base folder is the user's to place, through a link or not.
    const int baseFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return -1;
    const QByteArray aboveName = QFile::encodeName(QFileInfo(above).fileName());
    if (make && ::mkdirat(baseFd, aboveName.constData(), 0700) != 0 && errno != EEXIST) {
        ::close(baseFd);
        return -1;
    }
    const int aboveFd = ::openat(baseFd, aboveName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(baseFd);
    if (aboveFd < 0)
        return -1;
    struct stat aboveInfo = {};
    if (::fstat(aboveFd, &aboveInfo) != 0 || aboveInfo.st_uid != ::geteuid()) {
        ::close(aboveFd);
        return -1;
    }
    const QByteArray name = QFile::encodeName(QFileInfo(notes).fileName());
    const bool made = make && ::mkdirat(aboveFd, name.constData(), 0700) == 0;
    int folder = OwnFolder::open(name, aboveFd);
    if (folder < 0 && make) {
        const int found = ::openat(aboveFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info = {};
        bool ours = found >= 0 && ::fstat(found, &info) == 0 && info.st_uid == ::geteuid()
                    && (info.st_mode & 0077) == 0;
        if (ours && !made) {
            for (const QByteArray &entry : namesIn(found))
                ours = ours && isNoteName(entry.constData());
        }
        if (ours && OwnFolder::mark(found))
            folder = found;
        else if (found >= 0)
            ::close(found);
    }
    ::close(aboveFd);
    return folder;
}

QByteArray readNote(int fd)
{
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, got);
        if (text.size() > LongestNote)
            return QByteArray();
    }
    return text;
}

// Removes the file at `path` and SQLite's files beside it where it is a
// plain file of ours that no process holds (SQLite locks a file it has
// open): the copy of a stopped repair that got its name before the process
// ended.
bool removeLeftover(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool leftover = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                          && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
    ::close(fd);
    if (!leftover || ::unlink(name.constData()) != 0)
        return false;
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        ::unlink((name + suffix).constData());
    return true;
}

} // namespace

QString CopiesUnderWay::folder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("billwright/copies"));
}

CopiesUnderWay::Note::Note(const QString &target, const QString &read)
{
    if (target.isEmpty())
        return;
    const int folder = openNotesFolder(true);
    if (folder < 0)
        return;
    // Written under a hidden name, and given its own name only once it holds
    // the whole target and is locked: no launch reads half a note, nor takes
    // one being written for one left behind.
    const QByteArray name = QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    const QByteArray hidden = "." + name;
    const int fd = ::openat(folder, hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(folder);
        return;
    }
    // The target, then (after a byte no path holds) the file read, then,
    // once stopped, the word that says so.
    QByteArray text = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    if (!read.isEmpty())
        text += '\0' + QFile::encodeName(QFileInfo(read).absoluteFilePath());
    if (::write(fd, text.constData(), size_t(text.size())) != text.size() || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || ::renameat(folder, hidden.constData(), folder, name.constData()) != 0) {
        ::unlinkat(folder, hidden.constData(), 0);
        ::close(fd);
        ::close(folder);
        return;
    }
    m_fd = fd;
    m_folder = folder;
    m_path = name;
}

void CopiesUnderWay::Note::setStopped()
{
    if (m_fd < 0 || m_stopped)
        return;
    // Added at the end in one write: a launch reads the note only once its
    // process has ended, whole or without the word.
    static const char word[] = "\0stopped";
    m_stopped = ::write(m_fd, word, sizeof word - 1) == qsizetype(sizeof word - 1);
}

CopiesUnderWay::Note::~Note()
{
    if (m_fd < 0)
        return;
    // Gone before its lock: no launch meets it unlocked.
    ::unlinkat(m_folder, m_path.constData(), 0);
    ::close(m_fd);
    ::close(m_folder);
}

int CopiesUnderWay::removeLeftovers()
{
    // Only notes in the folder this program made and marked, reached
    // without following a link: a link there, or a folder of the user's,
    // is nothing of ours.
    const int folder = openNotesFolder(false);
    if (folder < 0)
        return 0;
    int removed = 0;
    for (const QByteArray &name : namesIn(folder)) {
        if (!isNoteName(name.constData()))
            continue;
        const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A note still locked belongs to a copy under way in a running process.
        struct stat info = {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // A hidden note never got its name: its copy had not begun.
        if (!name.startsWith('.')) {
            const QByteArrayList parts = readNote(fd).split('\0');
            const QString target = QFile::decodeName(parts.value(0));
            const bool stopped = parts.size() > 1 && parts.last() == "stopped";
            const QString read = QFile::decodeName(parts.size() > (stopped ? 2 : 1) ? parts.value(1) : QByteArray());
            if (QDir::isAbsolutePath(target)) {
                removed += Document::removeStaleCopies(target);
                if (stopped && removeLeftover(target))
                    ++removed;
            }
            if (QDir::isAbsolutePath(read))
                Connection::removeUnusedLogs(read);
        }
        ::unlinkat(folder, name.constData(), 0);
        ::close(fd);
    }
    ::close(folder);
    return removed;
}

} // namespace platform
