#include "platform/ui/CopiesUnderWay.h"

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

// The folder of the notes and the one above it, for this user alone.
bool makeNotesFolder(const QString &folder)
{
    const QString above = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(QFileInfo(above).absolutePath()))
        return false;
    for (const QString &each : {above, folder}) {
        if (::mkdir(QFile::encodeName(each).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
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

} // namespace

QString CopiesUnderWay::folder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("billwright/copies"));
}

CopiesUnderWay::Note::Note(const QString &target)
{
    if (target.isEmpty())
        return;
    const QString notes = folder();
    if (!makeNotesFolder(notes))
        return;
    // Written under a hidden name, and given its own name only once it holds
    // the whole target and is locked: no launch reads half a note, nor takes
    // one being written for one left behind.
    const QByteArray name = QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    const QByteArray hidden = QFile::encodeName(notes) + "/." + name;
    const QByteArray path = QFile::encodeName(notes) + '/' + name;
    const int fd = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray text = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    if (::write(fd, text.constData(), size_t(text.size())) != text.size() || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || ::rename(hidden.constData(), path.constData()) != 0) {
        ::unlink(hidden.constData());
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_path = path;
}

CopiesUnderWay::Note::~Note()
{
    if (m_fd < 0)
        return;
    // Gone before its lock: no launch meets it unlocked.
    ::unlink(m_path.constData());
    ::close(m_fd);
}

int CopiesUnderWay::removeLeftovers()
{
    const QByteArray notes = QFile::encodeName(folder());
    QList<QByteArray> names;
    if (DIR *listing = ::opendir(notes.constData())) {
        while (const dirent *each = ::readdir(listing)) {
            if (std::strcmp(each->d_name, ".") != 0 && std::strcmp(each->d_name, "..") != 0)
                names.append(QByteArray(each->d_name));
        }
        ::closedir(listing);
    }
    int removed = 0;
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray path = notes + '/' + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
            const QString target = QFile::decodeName(readNote(fd));
            if (QDir::isAbsolutePath(target))
                removed += Document::removeStaleCopies(target);
        }
        ::unlink(path.constData());
        ::close(fd);
    }
    return removed;
}

} // namespace platform
