#include "platform/store/LogOwnership.h"

#include "platform/foundation/Log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// A log of no more than its header holds no page of anyone's.
constexpr qint64 LogHeaderBytes = 32;

// One name for a file, however the path to it is written: its folder with
// every link resolved, and its own name (which may be a file not there yet).
QString canonical(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
}

QByteArray markText(const LogOwnership::FileMark &mark)
{
    return QByteArray::number(mark.device) + ' ' + QByteArray::number(mark.inode) + ' '
        + QByteArray::number(mark.bornSeconds) + ' ' + QByteArray::number(mark.bornNanoseconds);
}

std::optional<LogOwnership::FileMark> markFromText(const QByteArray &text)
{
    const QList<QByteArray> fields = text.trimmed().split(' ');
    if (fields.size() != 4)
        return std::nullopt;
    bool ok[4] = {};
    LogOwnership::FileMark mark;
    mark.device = fields[0].toULongLong(&ok[0]);
    mark.inode = fields[1].toULongLong(&ok[1]);
    mark.bornSeconds = fields[2].toLongLong(&ok[2]);
    mark.bornNanoseconds = fields[3].toUInt(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
        return std::nullopt;
    return mark;
}

struct Note {
    QString logPath;
    LogOwnership::FileMark file;
    std::optional<LogOwnership::FileMark> log;
};

QByteArray noteText(const Note &note)
{
    QByteArray text = "path " + QFile::encodeName(note.logPath).toPercentEncoding() + '\n';
    text += "file " + markText(note.file) + '\n';
    if (note.log)
        text += "log " + markText(*note.log) + '\n';
    return text;
}

std::optional<Note> readNote(const QString &notePath)
{
    QFile file(notePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return std::nullopt;
    Note note;
    bool hasFile = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        if (key == "path") {
            note.logPath = QFile::decodeName(QByteArray::fromPercentEncoding(value));
        } else if (key == "file") {
            const std::optional<LogOwnership::FileMark> mark = markFromText(value);
            if (!mark)
                return std::nullopt;
            note.file = *mark;
            hasFile = true;
        } else if (key == "log") {
            note.log = markFromText(value);
        }
    }
    if (!hasFile)
        return std::nullopt;
    return note;
}


struct SetAsideNotices {
    QMutex lock;
    QHash<QString, QString> byPath;
};

SetAsideNotices &setAsideNotices()
{
    // Never destroyed: an opening on another thread may end as the process goes.
    static auto *notices = new SetAsideNotices;
    return *notices;
}

} // namespace

QString LogOwnership::folder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("billwright/logs"));
}

QString LogOwnership::notePath(const QString &logPath)
{
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(logPath), QCryptographicHash::Sha256).toHex();
    return QDir(folder()).filePath(QString::fromLatin1(hash.left(40)) + QStringLiteral(".note"));
}

std::optional<LogOwnership::FileMark> LogOwnership::markOf(const QString &path)
{
    struct statx info = {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_INO | STATX_BTIME, &info)
            != 0
        || !S_ISREG(info.stx_mode))
        return std::nullopt;
    FileMark mark;
    mark.device = quint64(makedev(info.stx_dev_major, info.stx_dev_minor));
    mark.inode = quint64(info.stx_ino);
    if (info.stx_mask & STATX_BTIME) {
        mark.bornSeconds = qint64(info.stx_btime.tv_sec);
        mark.bornNanoseconds = quint32(info.stx_btime.tv_nsec);
    }
    return mark;
}

void LogOwnership::note(const QString &path, quint64 device, quint64 inode)
{
    const QString logName = canonical(path) + QStringLiteral("-wal");
    const std::optional<FileMark> file = markOf(path);
    // The file a connection of ours has open, as it stands at the path now
    // (its birth time read from the path, so only while it is that file).
    if (!file || file->device != device || file->inode != inode)
        return;
    const QString where = notePath(logName);
    const Note note{logName, *file, markOf(logName)};
    const QByteArray text = noteText(note);
    if (const std::optional<Note> was = readNote(where); was && noteText(*was) == text)
        return;
    if (!QDir().mkpath(folder())) {
        log(LogLevel::Warning, QStringLiteral("WARNING: the note of which file the log %1 belongs to could not be "
                                              "written (no folder %2).")
                                   .arg(logName, folder()));
        return;
    }
    QSaveFile out(where);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        log(LogLevel::Warning, QStringLiteral("WARNING: the note of which file the log %1 belongs to could not be "
                                              "written (%2).")
                                   .arg(logName, out.errorString()));
}

void LogOwnership::forgetWhenGone(const QString &path)
{
    const QString base = canonical(path);
    const QString logName = base + QStringLiteral("-wal");
    const QString where = notePath(logName);
    if (!QFileInfo::exists(where))
        return;
    // A log still there is kept noted while the path names the file it was
    // noted for (another program goes on using it for that file); beside
    // another file, it is that file's now, used by whoever left it there.
    if (markOf(logName)) {
        const std::optional<Note> note = readNote(where);
        if (note && markOf(base) == std::optional<FileMark>(note->file))
            return;
    }
    QFile::remove(where);
}

QString LogOwnership::setAsideName(const QString &path)
{
    return path + QStringLiteral("-wal.set-aside-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool LogOwnership::admit(const QString &path, StoreError *error)
{
    const QString base = canonical(path);
    const QString logName = base + QStringLiteral("-wal");
    struct stat logInfo = {};
    // Nothing to read: no log, or one with no page in it.
    if (::lstat(QFile::encodeName(logName).constData(), &logInfo) != 0 || !S_ISREG(logInfo.st_mode)
        || logInfo.st_size <= LogHeaderBytes)
        return true;
    const QString where = notePath(logName);
    const std::optional<Note> note = readNote(where);
    // A log we never wrote is another program's, beside its own file.
    if (!note || note->logPath != logName)
        return true;
    const std::optional<FileMark> logMark = markOf(logName);
    // A log made anew since our note (ours was folded in and taken away,
    // and another program made this one) is that program's.
    if (note->log && logMark != note->log) {
        QFile::remove(where);
        return true;
    }
    // Beside the very file it was written for, the log is that file's: its
    // pages are folded in as usual.
    if (markOf(base) == std::optional<FileMark>(note->file))
        return true;

    const QString name = QFileInfo(base).fileName();
    // Another program reads the log now (as that file's): moving it away
    // under that program would lose what it reads, so nothing is touched.
    if (LogOwnership::lockedByAnotherProcess(base + QStringLiteral("-shm")))
        return StoreError::report(
            error, StoreError::CannotOpen,
            QStringLiteral("The document “%1” cannot be opened now. Beside it lies the log of the last changes of an "
                           "earlier file of the same name, which another program is using as this file’s own. Quit "
                           "that program, then open the document again.")
                .arg(name));
    QString aside = setAsideName(base);
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = setAsideName(base) + QStringLiteral("-%1").arg(n);
    if (::renameat2(AT_FDCWD, QFile::encodeName(logName).constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                    RENAME_NOREPLACE)
        != 0) {
        const QString why = QString::fromLocal8Bit(::strerror(errno));
        return StoreError::report(
            error, StoreError::CannotOpen,
            QStringLiteral("The document “%1” cannot be opened: beside it lies the log of the last changes of an "
                           "earlier file of the same name, which would be taken for changes of this file, and it "
                           "could not be moved aside (%2). The file stays as it is.")
                .arg(name, why));
    }
    QFile::remove(where);
    log(LogLevel::Warning, QStringLiteral("WARNING: the log beside %1 was written for another file; set aside as %2.")
                               .arg(base, aside));
    SetAsideNotices &notices = setAsideNotices();
    QMutexLocker locked(&notices.lock);
    notices.byPath.insert(base, aside);
    return true;
}

QString LogOwnership::takeSetAside(const QString &path)
{
    SetAsideNotices &notices = setAsideNotices();
    QMutexLocker locked(&notices.lock);
    return notices.byPath.take(canonical(path));
}

// Whether another process holds a lock on the file at `path` (a
// connection's lock on a log's index, for as long as it uses the log).
// Read from the kernel's list of locks: a descriptor of ours on the file,
// once closed, would drop every lock this process holds on it.
bool LogOwnership::lockedByAnotherProcess(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(quint64(info.st_ino));
    const QByteArray own = QByteArray::number(qint64(::getpid()));
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the holder's
    // process, then the file.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        for (qsizetype i = 1; i < fields.size(); ++i) {
            if (fields[i] == file && fields[i - 1] != own)
                return true;
        }
    }
    return false;
}

} // namespace platform
