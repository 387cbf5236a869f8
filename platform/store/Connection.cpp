#include "platform/store/Connection.h"

#include "platform/store/LogOwnership.h"
#include "platform/store/Statement.h"
#include "platform/foundation/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <sqlite3.h>

namespace platform {

namespace {

// Texts in the order QString::compare gives them (UTF-16 code units), so
// that a sort done by SQLite agrees with one done in memory.
int compareUtf16(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const auto *x = static_cast<const char16_t *>(a);
    const auto *y = static_cast<const char16_t *>(b);
    const int n = std::min(lengthA, lengthB) / 2;
    for (int i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

// The files of ReadOnlyTold connections: SQLite's own, with each read
// told to the thread's watch first. The file SQLite's own system opens
// lies right after ours, in the memory SQLite gives the file.
thread_local const std::function<void()> *pageReadWatch = nullptr;

// The files connections of this process have open, and how many each. A
// file the first of them found with no log and no index beside it has ours
// beside it from then on. SQLite takes them away as the last connection
// closes only when that one may write: a reader closing last, after a
// writer that made them (a repair's, after the store that met the damage
// and closed while the repair read), would leave them. Such a reader takes
// them away, where nobody else uses them.
// Both live until the process ends and are never destroyed: a connection
// held by a static (a document kept for a whole program) closes after the
// statics of this file would have gone, and still looks its file up here.
struct OpenFile {
    int connections = 0;
    bool logsOurs = false;
    // The files (device and inode) those connections have open: after
    // another file took the path, a connection of ours may have each.
    QHash<QPair<quint64, quint64>, int> files;
};
QMutex &openFilesLock()
{
    static QMutex *lock = new QMutex;
    return *lock;
}
QHash<QString, OpenFile> &openFiles()
{
    static auto *files = new QHash<QString, OpenFile>;
    return *files;
}

// One name for the file, however the path to it is written.
QString openFileKey(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
}

constexpr const char *ToldSystemName = "billwright-told";

struct ToldFile {
    sqlite3_file base;
    sqlite3_file *own() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

sqlite3_file *ownFile(sqlite3_file *file)
{
    return reinterpret_cast<ToldFile *>(file)->own();
}

int toldClose(sqlite3_file *f)
{
    return ownFile(f)->pMethods->xClose(ownFile(f));
}
int toldRead(sqlite3_file *f, void *into, int amount, sqlite3_int64 offset)
{
    if (const std::function<void()> *watch = pageReadWatch)
        (*watch)();
    return ownFile(f)->pMethods->xRead(ownFile(f), into, amount, offset);
}
int toldWrite(sqlite3_file *f, const void *from, int amount, sqlite3_int64 offset)
{
    return ownFile(f)->pMethods->xWrite(ownFile(f), from, amount, offset);
}
int toldTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return ownFile(f)->pMethods->xTruncate(ownFile(f), size);
}
int toldSync(sqlite3_file *f, int flags)
{
    return ownFile(f)->pMethods->xSync(ownFile(f), flags);
}
int toldFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return ownFile(f)->pMethods->xFileSize(ownFile(f), size);
}
int toldLock(sqlite3_file *f, int level)
{
    return ownFile(f)->pMethods->xLock(ownFile(f), level);
}
int toldUnlock(sqlite3_file *f, int level)
{
    return ownFile(f)->pMethods->xUnlock(ownFile(f), level);
}
int toldCheckReservedLock(sqlite3_file *f, int *out)
{
    return ownFile(f)->pMethods->xCheckReservedLock(ownFile(f), out);
}
int toldFileControl(sqlite3_file *f, int op, void *arg)
{
    return ownFile(f)->pMethods->xFileControl(ownFile(f), op, arg);
}
int toldSectorSize(sqlite3_file *f)
{
    return ownFile(f)->pMethods->xSectorSize(ownFile(f));
}
int toldDeviceCharacteristics(sqlite3_file *f)
{
    return ownFile(f)->pMethods->xDeviceCharacteristics(ownFile(f));
}
int toldShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **at)
{
    return ownFile(f)->pMethods->xShmMap(ownFile(f), region, size, extend, at);
}
int toldShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return ownFile(f)->pMethods->xShmLock(ownFile(f), offset, n, flags);
}
void toldShmBarrier(sqlite3_file *f)
{
    ownFile(f)->pMethods->xShmBarrier(ownFile(f));
}
int toldShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return ownFile(f)->pMethods->xShmUnmap(ownFile(f), deleteFlag);
}
// Pages are never mapped: each is read, and so told.
int toldFetch(sqlite3_file *, sqlite3_int64, int, void **at)
{
    *at = nullptr;
    return SQLITE_OK;
}
int toldUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

const sqlite3_io_methods toldMethods = {
    3,
    toldClose,
    toldRead,
    toldWrite,
    toldTruncate,
    toldSync,
    toldFileSize,
    toldLock,
    toldUnlock,
    toldCheckReservedLock,
    toldFileControl,
    toldSectorSize,
    toldDeviceCharacteristics,
    toldShmMap,
    toldShmLock,
    toldShmBarrier,
    toldShmUnmap,
    toldFetch,
    toldUnfetch,
};

sqlite3_vfs *ownSystem = nullptr;

int toldOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *told = reinterpret_cast<ToldFile *>(file);
    told->base.pMethods = nullptr;
    const int rc = ownSystem->xOpen(ownSystem, name, told->own(), flags, outFlags);
    // Only a file SQLite's own system opened is one to close.
    if (told->own()->pMethods) {
        // The file's own methods go as far as the shared memory of the log
        // at least (a Unix file's do), which ours hand on.
        told->base.pMethods = told->own()->pMethods->iVersion >= 2 ? &toldMethods : nullptr;
        if (!told->base.pMethods) {
            told->own()->pMethods->xClose(told->own());
            return SQLITE_CANTOPEN;
        }
    }
    return rc;
}

// SQLite's own system, opening files of ours.
sqlite3_vfs *toldSystem()
{
    static sqlite3_vfs *registered = [] {
        ownSystem = sqlite3_vfs_find(nullptr);
        if (!ownSystem)
            return static_cast<sqlite3_vfs *>(nullptr);
        static sqlite3_vfs told = *ownSystem;
        told.iVersion = std::min(ownSystem->iVersion, 2);
        told.szOsFile = int(sizeof(ToldFile)) + ownSystem->szOsFile;
        told.pNext = nullptr;
        told.zName = ToldSystemName;
        told.xOpen = toldOpen;
        // Every other call goes to SQLite's own system, which is given its
        // own record (not ours) by our calls below.
        told.xDelete = [](sqlite3_vfs *, const char *name, int sync) { return ownSystem->xDelete(ownSystem, name, sync); };
        told.xAccess = [](sqlite3_vfs *, const char *name, int flags, int *out) {
            return ownSystem->xAccess(ownSystem, name, flags, out);
        };
        told.xFullPathname = [](sqlite3_vfs *, const char *name, int size, char *out) {
            return ownSystem->xFullPathname(ownSystem, name, size, out);
        };
        told.xDlOpen = [](sqlite3_vfs *, const char *name) { return ownSystem->xDlOpen(ownSystem, name); };
        told.xDlError = [](sqlite3_vfs *, int size, char *out) { ownSystem->xDlError(ownSystem, size, out); };
        told.xDlSym = [](sqlite3_vfs *, void *handle, const char *name) { return ownSystem->xDlSym(ownSystem, handle, name); };
        told.xDlClose = [](sqlite3_vfs *, void *handle) { ownSystem->xDlClose(ownSystem, handle); };
        told.xRandomness = [](sqlite3_vfs *, int size, char *out) { return ownSystem->xRandomness(ownSystem, size, out); };
        told.xSleep = [](sqlite3_vfs *, int micro) { return ownSystem->xSleep(ownSystem, micro); };
        told.xCurrentTime = [](sqlite3_vfs *, double *out) { return ownSystem->xCurrentTime(ownSystem, out); };
        told.xGetLastError = [](sqlite3_vfs *, int size, char *out) {
            return ownSystem->xGetLastError ? ownSystem->xGetLastError(ownSystem, size, out) : 0;
        };
        told.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *out) {
            return ownSystem->xCurrentTimeInt64(ownSystem, out);
        };
        if (sqlite3_vfs_register(&told, 0) != SQLITE_OK)
            return static_cast<sqlite3_vfs *>(nullptr);
        return &told;
    }();
    return registered;
}

// A file of ours that another took the path of, read through the kernel's
// link of a descriptor we hold on it (/proc/self/fd/N), as it lies: SQLite's
// own system follows no such link (it opens with O_NOFOLLOW, and makes a
// full path of a name by following each link, back to the path's name).
// Read only, with no lock (nobody else reaches the file) and no shared
// memory (it has no log: the connection opens it immutable).
struct HeldFile {
    sqlite3_file base;
    int descriptor;
};

int heldDescriptor(sqlite3_file *file)
{
    return reinterpret_cast<HeldFile *>(file)->descriptor;
}

const sqlite3_io_methods heldMethods = {
    1,
    [](sqlite3_file *f) {
        ::close(heldDescriptor(f));
        return SQLITE_OK;
    },
    [](sqlite3_file *f, void *into, int amount, sqlite3_int64 offset) {
        auto *at = static_cast<char *>(into);
        int got = 0;
        while (got < amount) {
            const ssize_t read = ::pread(heldDescriptor(f), at + got, size_t(amount - got), off_t(offset + got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                return SQLITE_IOERR_READ;
            if (read == 0)
                break;
            got += int(read);
        }
        if (got < amount) {
            std::memset(at + got, 0, size_t(amount - got));
            return SQLITE_IOERR_SHORT_READ;
        }
        return SQLITE_OK;
    },
    [](sqlite3_file *, const void *, int, sqlite3_int64) { return SQLITE_READONLY; },
    [](sqlite3_file *, sqlite3_int64) { return SQLITE_READONLY; },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *f, sqlite3_int64 *size) {
        struct stat info = {};
        if (::fstat(heldDescriptor(f), &info) != 0)
            return SQLITE_IOERR_FSTAT;
        *size = sqlite3_int64(info.st_size);
        return SQLITE_OK;
    },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *, int *reserved) {
        *reserved = 0;
        return SQLITE_OK;
    },
    [](sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; },
    [](sqlite3_file *) { return 4096; },
    [](sqlite3_file *) { return SQLITE_IOCAP_IMMUTABLE; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

sqlite3_vfs *heldSystem()
{
    static sqlite3_vfs *registered = [] {
        static sqlite3_vfs *system = sqlite3_vfs_find(nullptr);
        if (!system)
            return static_cast<sqlite3_vfs *>(nullptr);
        static sqlite3_vfs held = *system;
        held.iVersion = std::min(system->iVersion, 2);
        held.szOsFile = int(sizeof(HeldFile));
        held.pNext = nullptr;
        held.zName = "billwright-held";
        held.pAppData = nullptr;
        held.xOpen = [](sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
            file->pMethods = nullptr;
            // The main file alone: an immutable connection opens nothing else.
            if (!name || !(flags & SQLITE_OPEN_MAIN_DB) || (flags & SQLITE_OPEN_READWRITE)
                || std::strncmp(name, "/proc/self/fd/", 14) != 0)
                return SQLITE_CANTOPEN;
            const int descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                return SQLITE_CANTOPEN;
            reinterpret_cast<HeldFile *>(file)->descriptor = descriptor;
            file->pMethods = &heldMethods;
            if (outFlags)
                *outFlags = SQLITE_OPEN_READONLY;
            return SQLITE_OK;
        };
        held.xDelete = [](sqlite3_vfs *, const char *, int) { return SQLITE_READONLY; };
        held.xAccess = [](sqlite3_vfs *, const char *, int, int *out) {
            *out = 0;
            return SQLITE_OK;
        };
        held.xFullPathname = [](sqlite3_vfs *, const char *name, int size, char *out) {
            if (int(std::strlen(name)) >= size)
                return SQLITE_CANTOPEN;
            std::strcpy(out, name);
            return SQLITE_OK;
        };
        held.xDlOpen = [](sqlite3_vfs *, const char *) -> void * { return nullptr; };
        held.xDlError = [](sqlite3_vfs *, int size, char *out) {
            if (size > 0)
                out[0] = 0;
        };
        held.xDlSym = [](sqlite3_vfs *, void *, const char *) -> void (*)(void) { return nullptr; };
        held.xDlClose = [](sqlite3_vfs *, void *) {};
        held.xRandomness = [](sqlite3_vfs *, int size, char *out) { return system->xRandomness(system, size, out); };
        held.xSleep = [](sqlite3_vfs *, int micro) { return system->xSleep(system, micro); };
        held.xCurrentTime = [](sqlite3_vfs *, double *out) { return system->xCurrentTime(system, out); };
        held.xGetLastError = [](sqlite3_vfs *, int, char *) { return 0; };
        held.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *out) {
            return system->xCurrentTimeInt64(system, out);
        };
        if (sqlite3_vfs_register(&held, 0) != SQLITE_OK)
            return static_cast<sqlite3_vfs *>(nullptr);
        return &held;
    }();
    return registered;
}

} // namespace

Connection::PageReadWatch::PageReadWatch(std::function<void()> read) : m_read(std::move(read)), m_previous(pageReadWatch)
{
    pageReadWatch = m_read ? &m_read : nullptr;
}

Connection::PageReadWatch::~PageReadWatch()
{
    pageReadWatch = m_previous;
}

std::unique_ptr<Connection> Connection::open(const QString &path, Mode mode, StoreError *error)
{
    std::unique_ptr<Connection> c(new Connection);
    c->m_path = path;
    {
        // Counted before SQLite makes anything beside the file.
        const QString key = openFileKey(path);
        QMutexLocker locked(&openFilesLock());
        // The first connection of ours on the file is the first to read a
        // log beside it: one written for another file is set aside first.
        if (mode != Mode::Create && mode != Mode::ReadOnlyAtRest && openFiles().value(key).connections == 0
            && !LogOwnership::admit(path, error))
            return nullptr;
        OpenFile &file = openFiles()[key];
        if (file.connections++ == 0)
            file.logsOurs = !QFileInfo::exists(path + QStringLiteral("-wal"))
                && !QFileInfo::exists(path + QStringLiteral("-shm"));
        c->m_openFile = key;
    }
    c->m_readsOnly = mode == Mode::ReadOnly || mode == Mode::ReadOnlyTold;
    // A connection is used by one thread at a time: each context has its
    // own, used on its own thread, and one opened elsewhere is handed over
    // whole. So SQLite's lock around every call on it is left out: taken for
    // every column of every row, it cost a quarter of a large report.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW;
    switch (mode) {
    case Mode::ReadOnly:
    case Mode::ReadOnlyTold:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadOnlyAtRest:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    // As a URI, every character of the path that means something there
    // ('?', '#', '%') is escaped.
    const QByteArray file = mode == Mode::ReadOnlyAtRest
        ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::FullyEncoded) + "?immutable=1"
        : QFile::encodeName(path);
    sqlite3_vfs *system = mode == Mode::ReadOnlyTold ? toldSystem() : nullptr;
    const int rc = mode == Mode::ReadOnlyTold && !system
        ? SQLITE_CANTOPEN
        : sqlite3_open_v2(file.constData(), &c->m_db, flags, system ? system->zName : nullptr);
    if (rc != SQLITE_OK) {
        const QString message = c->m_db ? QString::fromUtf8(sqlite3_errmsg(c->m_db)) : QStringLiteral("out of memory");
        StoreError::report(error, StoreError::CannotOpen,
                           QStringLiteral("The file “%1” could not be opened (%2).").arg(QFileInfo(path).fileName(), message));
        return nullptr;
    }
    // A file is outside input: its schema must not be able to run our
    // functions, alter itself, or act behind our back through triggers.
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(c->m_db, 10000);
    sqlite3_create_collation_v2(c->m_db, "utf16order", SQLITE_UTF16, nullptr, compareUtf16, nullptr);
    c->exec("PRAGMA trusted_schema=OFF");
    c->exec("PRAGMA foreign_keys=OFF");
    c->exec("PRAGMA cell_size_check=ON");
    c->m_opened = c->fileIdentity();
    if (c->m_opened) {
        QMutexLocker locked(&openFilesLock());
        ++openFiles()[c->m_openFile].files[{c->m_opened->device, c->m_opened->inode}];
    }
    // Every commit, whatever statement made it (one inside BEGIN, one
    // standing alone), asks last whether the path still names the file
    // opened: the log it goes into is found by the path's name, and once
    // another file stands there, it is that file's log. Refused, the
    // commit is rolled back, and nothing of it is read by anyone.
    sqlite3_commit_hook(
        c->m_db, [](void *self) { return static_cast<const Connection *>(self)->stillAtItsPath() ? 0 : 1; },
        c.get());
    return c;
}

bool Connection::admitLog(const QString &path, StoreError *error)
{
    QMutexLocker locked(&openFilesLock());
    // A log a connection of ours uses is read already, and is no one
    // else's to move.
    if (openFiles().value(openFileKey(path)).connections > 0)
        return true;
    return LogOwnership::admit(path, error);
}

std::unique_ptr<Connection> Connection::openHeldFileAtRest(const FileIdentity &file, const QString &name,
                                                           StoreError *error)
{
    // The file has no name of its own any more (or one we do not know):
    // it is reached through a descriptor of ours on it, which the kernel
    // names in /proc/self/fd whether or not the file is still linked.
    QByteArray held;
    if (DIR *listing = ::opendir("/proc/self/fd")) {
        while (const dirent *each = ::readdir(listing)) {
            if (each->d_name[0] == '.')
                continue;
            const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + each->d_name;
            struct stat info = {};
            if (::stat(link.constData(), &info) == 0 && S_ISREG(info.st_mode) && quint64(info.st_dev) == file.device
                && quint64(info.st_ino) == file.inode) {
                held = link;
                break;
            }
        }
        ::closedir(listing);
    }
    if (held.isEmpty())
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("The document “%1” is no longer held open.").arg(name)),
               nullptr;
    std::unique_ptr<Connection> c(new Connection);
    c->m_path = QFile::decodeName(held);
    c->m_heldFileName = name;
    // Immutable: SQLite reads the file alone, takes no lock and looks for
    // no log beside the descriptor's name. Not NOFOLLOW: the descriptor's
    // name is the kernel's link to the file.
    const QByteArray uri = "file:" + held + "?immutable=1";
    sqlite3_vfs *system = heldSystem();
    const int rc = system ? sqlite3_open_v2(uri.constData(), &c->m_db,
                                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                                                | SQLITE_OPEN_EXRESCODE,
                                            system->zName)
                          : SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        const QString message = c->m_db ? QString::fromUtf8(sqlite3_errmsg(c->m_db)) : QStringLiteral("out of memory");
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("The document “%1” could not be read (%2).").arg(name, message)),
               nullptr;
    }
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(c->m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_create_collation_v2(c->m_db, "utf16order", SQLITE_UTF16, nullptr, compareUtf16, nullptr);
    c->exec("PRAGMA trusted_schema=OFF");
    c->exec("PRAGMA foreign_keys=OFF");
    c->exec("PRAGMA cell_size_check=ON");
    // The descriptor's number may have gone to another file between the
    // look and the opening.
    struct stat opened = {};
    if (::stat(held.constData(), &opened) != 0 || quint64(opened.st_dev) != file.device
        || quint64(opened.st_ino) != file.inode)
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("The document “%1” is no longer held open.").arg(name)),
               nullptr;
    c->m_opened = file;
    return c;
}

int Connection::openThroughLogAt(const QString &path, const FileIdentity &file)
{
    QMutexLocker locked(&openFilesLock());
    const auto open = openFiles().constFind(openFileKey(path));
    return open == openFiles().cend() ? 0 : open->files.value(qMakePair(file.device, file.inode), 0);
}

std::optional<Connection::FileIdentity> Connection::fileIdentity() const
{
    if (!m_db)
        return std::nullopt;
    // SQLite knows the inode of the descriptor it holds and tells whether
    // the path still names it; the path is looked at on either side of its
    // answer, so that the file named both times is the one it has open
    // (a file swapped in between shows as a change of either look).
    const QByteArray name = QFile::encodeName(m_path);
    struct stat before = {};
    struct stat after = {};
    int moved = 1;
    if (::stat(name.constData(), &before) != 0
        || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0
        || ::stat(name.constData(), &after) != 0 || before.st_dev != after.st_dev || before.st_ino != after.st_ino)
        return std::nullopt;
    return FileIdentity{quint64(after.st_dev), quint64(after.st_ino)};
}

std::unique_ptr<Connection> Connection::openToRead(const QString &path, StoreError *error)
{
    const QByteArray name = QFile::encodeName(path);
    const bool logExisted = ::access((name + "-wal").constData(), F_OK) == 0;
    if (!logExisted && readsOnlyAtRest(path))
        return open(path, Mode::ReadOnlyAtRest, error);
    const bool indexExisted = ::access((name + "-shm").constData(), F_OK) == 0;
    std::unique_ptr<Connection> c = open(path, Mode::ReadOnly, error);
    if (c && (!indexExisted || !logExisted))
        c->m_madeLogs = true;
    return c;
}

bool Connection::readsOnlyAtRest(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct statx info = {};
    if (::statx(AT_FDCWD, name.constData(), AT_STATX_SYNC_AS_STAT, STATX_TYPE, &info) == 0
        && (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (info.stx_attributes & STATX_ATTR_IMMUTABLE))
        return true;
    struct statvfs volume = {};
    if (::statvfs(name.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return true;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) != 0;
}

void Connection::removeUnusedLogs(const QString &path)
{
    // Only plain files that no other process holds: a connection elsewhere
    // keeps a lock on the index for as long as it uses it.
    const QByteArray index = QFile::encodeName(path + QStringLiteral("-shm"));
    const int fd = ::open(index.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool unused = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fcntl(fd, F_GETLK, &lock) == 0
        && lock.l_type == F_UNLCK;
    ::close(fd);
    if (!unused)
        return;
    // A log with commits in it is another program's to fold in.
    const QByteArray log = QFile::encodeName(path + QStringLiteral("-wal"));
    struct stat logInfo = {};
    if (::lstat(log.constData(), &logInfo) == 0 && S_ISREG(logInfo.st_mode) && logInfo.st_size == 0)
        ::unlink(log.constData());
    ::unlink(index.constData());
}

Connection::~Connection()
{
    const std::function<void(bool)> told = std::exchange(m_whenClosing, nullptr);
    if (told)
        told(false);
    const auto closed = qScopeGuard([&told] {
        if (told)
            told(true);
    });
    for (Statement *s : std::as_const(m_statements))
        delete s;
    m_statements.clear();
    // Once another file stands at the path, the log and its index there are
    // that file's, also for another program writing it now: SQLite's own
    // closing would fold that log into the file this connection has open
    // (marking the other program's pages as folded into its own file, which
    // never gets them), and remove the log and its index by their names.
    // The connection closes without touching either.
    // So also where nobody uses them yet: SQLite's closing would take them
    // away by their names, which another program may be opening at that
    // very moment for the file now there (it would then write a log nobody
    // else finds). What the log held of this file went into it as the
    // other file was noticed (PersistentStore::foldLogAwayFromAnotherFile),
    // and a log left empty beside the path is found empty by the other
    // file's reader, who takes it over.
    const bool replaced = m_db && m_heldFileName.isEmpty() && !stillAtItsPath();
    // Where nobody else uses the log, though, it holds only this file's
    // pages (a connection held past the document's closing, whose window
    // never noticed the other file): the last connection of ours on the
    // file folds them into it here, without waiting, so that the log left
    // beside the path is an empty one the other file's reader takes over.
    const bool movedAway = replaced && !m_readsOnly && lastOnItsFile() && !logUsedByAnotherFile();
    if (movedAway) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(m_db, 0);
        sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    if (replaced)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (m_db)
        sqlite3_close_v2(m_db);
    // (The descriptor opened there drops no lock of ours: this connection,
    // the one that had any, is closed.)
    if (m_madeLogs && !replaced)
        removeUnusedLogs(m_path);
    if (m_openFile.isEmpty())
        return;
    // A reader that is the last connection of ours on the file takes away
    // the log and index ours made, whichever connection made them (a writer
    // closing last has SQLite do it). Held meanwhile, so that a connection
    // opened now finds them either there, or gone.
    QMutexLocker locked(&openFilesLock());
    auto file = openFiles().find(m_openFile);
    if (file == openFiles().end())
        return;
    if (m_opened) {
        const QPair<quint64, quint64> opened(m_opened->device, m_opened->inode);
        if (--file->files[opened] <= 0)
            file->files.remove(opened);
    }
    if (--file->connections > 0)
        return;
    const bool logsOurs = file->logsOurs;
    openFiles().erase(file);
    // Beside a file another put at the path, the log and index, empty, are
    // left for that file's next reader to take over: taken away by their
    // names, they could go just as another program opens them for that file.
    if (logsOurs && m_readsOnly && !replaced)
        removeUnusedLogs(m_path);
}

bool Connection::lastOnItsFile() const
{
    if (!m_opened || m_openFile.isEmpty())
        return false;
    QMutexLocker locked(&openFilesLock());
    const auto file = openFiles().constFind(m_openFile);
    return file != openFiles().cend() && file->files.value(qMakePair(m_opened->device, m_opened->inode)) == 1;
}

Statement *Connection::cached(const QByteArray &sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        it.value()->reset();
        return it.value();
    }
    auto *s = new Statement(m_db, sql);
    if (!s->isValid()) {
        delete s;
        return nullptr;
    }
    m_statements.insert(sql, s);
    return s;
}

bool Connection::exec(const QByteArray &sql, StoreError *error)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        StoreError::report(error, codeFor(rc), text);
        return false;
    }
    return true;
}

std::optional<qint64> Connection::dataVersion()
{
    Statement *s = cached("PRAGMA data_version");
    if (!s)
        return std::nullopt;
    const int rc = s->step();
    const std::optional<qint64> version = rc == SQLITE_ROW ? std::optional<qint64>(s->columnInt64(0)) : std::nullopt;
    s->reset();
    return version;
}

namespace {

Connection::WriteWait &writeWaitOfThisThread()
{
    thread_local Connection::WriteWait wait;
    return wait;
}

// How long a write waits inside SQLite, on a thread with a wait of its own,
// before that wait takes over: the usual moment another program's commit
// takes, unseen.
constexpr int WriteWaitInsideMs = 200;

} // namespace

Connection::WriteWaitScope::WriteWaitScope(WriteWait wait) : m_previous(std::move(writeWaitOfThisThread()))
{
    writeWaitOfThisThread() = std::move(wait);
}

Connection::WriteWaitScope::~WriteWaitScope()
{
    writeWaitOfThisThread() = std::move(m_previous);
}

bool Connection::stillAtItsPath(StoreError *error) const
{
    // The log and its index are found by the path's name: once another file
    // stands at the path (moved or copied over it by another program), they
    // are that file's, and a commit of ours through them would land in it
    // for the next reader of the path. A path that names nothing leaves the
    // log ours.
    if (!m_heldFileName.isEmpty())
        return StoreError::report(error, StoreError::ChangedElsewhere,
                                  QStringLiteral("The document “%1” was replaced by another program; nothing was "
                                                 "written to it.")
                                      .arg(m_heldFileName));
    if (!m_opened)
        return true;
    if (pathNamesAnotherFile())
        return StoreError::report(error, StoreError::ChangedElsewhere,
                                  QStringLiteral("The document “%1” was replaced by another program; nothing was "
                                                 "written to it.")
                                      .arg(QFileInfo(m_path).fileName()));
    // A write through a log nobody else reads any more would never reach
    // the other programs, and its fold would put back, page by page, what
    // they changed since.
    if (ownLogTakenAway())
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("Another program took the log of “%1” away while it was open here, so "
                                                 "this window no longer sees the file as it is; nothing was written "
                                                 "to it. Save your changes to a new file with Save As, then close the "
                                                 "document and open it again.")
                                      .arg(QFileInfo(m_path).fileName()));
    return true;
}

bool Connection::ownLogTakenAway() const
{
    if (!m_db || !m_opened)
        return false;
    // While another file of ours at the same path is open too (the one a
    // file put in its place replaced), the index it mapped there, gone
    // since, is that file's: the path's index is not judged from here.
    {
        QMutexLocker locked(&openFilesLock());
        const auto file = openFiles().constFind(m_openFile);
        if (file != openFiles().cend())
            for (auto other = file->files.cbegin(); other != file->files.cend(); ++other)
                if (other.value() > 0 && other.key() != qMakePair(m_opened->device, m_opened->inode))
                    return false;
    }
    return logTakenAway(m_path);
}

bool Connection::pathNamesAnotherFile() const
{
    struct stat now = {};
    return m_opened && ::stat(QFile::encodeName(m_path).constData(), &now) == 0
           && (quint64(now.st_dev) != m_opened->device || quint64(now.st_ino) != m_opened->inode);
}

bool Connection::logTakenAway(const QString &path)
{
    // The kernel names an open file by its path with every link resolved,
    // " (deleted)" after it once it is gone from its folder.
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    const QByteArray index = QFile::encodeName(canonical.isEmpty() ? file.absoluteFilePath() : canonical) + "-shm";
    // The index found ours last time is looked at by its name alone: the
    // process's descriptors are looked through only when the file at the
    // name is another or gone.
    static QMutex knownLock;
    // By inode and change time: a file made anew may take the number of one
    // gone.
    static QHash<QByteArray, QPair<quint64, qint64>> known;
    struct stat now = {};
    const bool there = ::stat(index.constData(), &now) == 0;
    {
        QMutexLocker locked(&knownLock);
        if (there
            && known.value(index)
                   == qMakePair(quint64(now.st_ino), qint64(now.st_ctim.tv_sec) * 1000000000 + now.st_ctim.tv_nsec))
            return false;
    }
    // SQLite keeps the index it maps open for as long as it maps it: the
    // process's descriptors name it (by their links alone, nothing read).
    const QByteArray deleted = index + " (deleted)";
    bool mapped = false;
    QSet<quint64> mappedThere;
    if (DIR *listing = ::opendir("/proc/self/fd")) {
        while (const dirent *each = ::readdir(listing)) {
            if (each->d_name[0] == '.')
                continue;
            const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + each->d_name;
            char target[4096];
            const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            const QByteArray name(target, int(length));
            const bool named = name == index;
            if (!named && name != deleted)
                continue;
            mapped = true;
            struct stat info = {};
            if (named && ::stat(link.constData(), &info) == 0)
                mappedThere.insert(quint64(info.st_ino));
        }
        ::closedir(listing);
    }
    if (!mapped)
        return false;
    if (!there || !mappedThere.contains(quint64(now.st_ino)))
        return true;
    QMutexLocker locked(&knownLock);
    known.insert(index,
                 qMakePair(quint64(now.st_ino), qint64(now.st_ctim.tv_sec) * 1000000000 + now.st_ctim.tv_nsec));
    return false;
}

bool Connection::logUsedByAnotherFile() const
{
    // Where the path still names this file, the log beside it is this
    // file's unless another program took it away.
    if (!pathNamesAnotherFile())
        return ownLogTakenAway();
    {
        QMutexLocker locked(&openFilesLock());
        const auto file = openFiles().constFind(m_openFile);
        if (file != openFiles().cend()) {
            for (auto other = file->files.cbegin(); other != file->files.cend(); ++other) {
                if (other.value() > 0 && (!m_opened || other.key() != qMakePair(m_opened->device, m_opened->inode)))
                    return true;
            }
        }
    }
    // Another process's connection keeps a lock on the log's index for as
    // long as it uses the log. Looked up in the kernel's list of locks: a
    // descriptor of ours on the index, once closed, would drop every lock
    // this process holds on it, those of connections still using it too.
    return LogOwnership::lockedByAnotherProcess(m_path + QStringLiteral("-shm"));
}

bool Connection::begin(bool immediate, StoreError *error)
{
    if (!immediate)
        return exec("BEGIN", error);
    if (!stillAtItsPath(error))
        return false;
    StoreError refused;
    const WriteWait &wait = writeWaitOfThisThread();
    if (wait) {
        // A write held off longer than a moment is waited for by the
        // thread's own wait (one that keeps a window answering), asking
        // again now and then, rather than inside SQLite.
        sqlite3_busy_timeout(m_db, WriteWaitInsideMs);
        bool begun = exec("BEGIN IMMEDIATE", &refused);
        if (!begun && (sqlite3_errcode(m_db) & 0xff) == SQLITE_BUSY) {
            sqlite3_busy_timeout(m_db, 0);
            begun = wait([this, &refused] {
                return exec("BEGIN IMMEDIATE", &refused) || (sqlite3_errcode(m_db) & 0xff) != SQLITE_BUSY;
            }) && inTransaction();
        }
        const bool held = !begun && (sqlite3_errcode(m_db) & 0xff) == SQLITE_BUSY;
        sqlite3_busy_timeout(m_db, 10000);
        if (begun)
            return true;
        if (!held) {
            if (error)
                *error = refused;
            return false;
        }
    } else if (exec("BEGIN IMMEDIATE", &refused)) {
        return true;
    }
    // Another program writing the file for longer than a write waits for
    // it: said in plain words, not as SQLite's "database is locked".
    if (wait || (sqlite3_errcode(m_db) & 0xff) == SQLITE_BUSY)
        refused = StoreError(StoreError::CannotOpen,
                             QStringLiteral("Another program is writing to the document “%1” and has not finished "
                                            "yet. Save again in a moment, or save the document somewhere else with "
                                            "Save As.")
                                 .arg(QFileInfo(m_path).fileName()));
    if (error)
        *error = refused;
    return false;
}

bool Connection::commit(StoreError *error)
{
    // Looked at again as the write ends: a file put at the path while the
    // transaction wrote takes none of its pages, which no reader takes
    // before the commit.
    if (inTransaction() && !stillAtItsPath(error)) {
        rollback();
        return false;
    }
    return exec("COMMIT", error);
}

void Connection::rollback()
{
    if (inTransaction())
        exec("ROLLBACK");
}

bool Connection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

StoreError::Code Connection::codeFor(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return StoreError::None;
    case SQLITE_NOTADB:
        return StoreError::NotAStore;
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return StoreError::Corrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreError::CannotOpen;
    case SQLITE_READONLY:
        return StoreError::ReadOnly;
    case SQLITE_FULL:
        return StoreError::DiskFull;
    case SQLITE_IOERR:
        return StoreError::WriteFailed;
    default:
        return StoreError::Internal;
    }
}

StoreError Connection::lastError(const QString &what) const
{
    const int rc = sqlite3_extended_errcode(m_db);
    return StoreError(codeFor(rc), QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

QString Connection::temporaryPathBeside(const QString &destination)
{
    const QFileInfo target(destination);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
}

Connection::PlacedInto Connection::writeCopyInto(const QString &temporary, const QString &destination,
                                                 QString *failure)
{
    std::unique_ptr<Connection> into = open(destination, Mode::ReadWrite, nullptr);
    std::unique_ptr<Connection> from = into ? open(temporary, Mode::ReadOnly, nullptr) : nullptr;
    if (!into || !from)
        return PlacedInto::NotTaken;
    // The destination's own pages decide: not a database, or one of another
    // page size in write-ahead mode (which a backup cannot change), is
    // placed by name instead.
    Statement pageSize(into->handle(), "PRAGMA main.page_size");
    Statement sourcePageSize(from->handle(), "PRAGMA main.page_size");
    if (pageSize.step() != SQLITE_ROW || sourcePageSize.step() != SQLITE_ROW
        || pageSize.columnInt64(0) != sourcePageSize.columnInt64(0))
        return PlacedInto::NotTaken;
    pageSize.reset();
    sourcePageSize.reset();
    sqlite3_backup *backup = sqlite3_backup_init(into->handle(), "main", from->handle(), "main");
    if (!backup)
        return PlacedInto::NotTaken;
    // One step: the destination's write lock is taken once (waiting, as
    // every write does, for another program's write under way) and the
    // whole copy is one commit.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        if (failure)
            *failure = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
                ? QStringLiteral("another program is writing to it and has not finished")
                : QString::fromUtf8(sqlite3_errstr(rc));
        return PlacedInto::Failed;
    }
    from.reset();
    into.reset();
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(temporary + QLatin1String(suffix));
    return PlacedInto::Written;
}

bool Connection::placeCopy(const QString &temporary, const QString &destination, QString *failure)
{
    QFile file(temporary);
    const bool flushed = file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
    file.close();
    if (!flushed) {
        if (failure)
            *failure = QStringLiteral("The copy could not be written to disk.");
        return false;
    }
    // A stale journal beside the old file would be applied to the new one.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(destination + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        if (failure)
            *failure = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

namespace {

std::function<void()> &betweenCopySteps()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(bool full)> &beforeCheck()
{
    static std::function<void(bool full)> hook;
    return hook;
}

} // namespace

void Connection::setBetweenCopySteps(std::function<void()> hook)
{
    betweenCopySteps() = std::move(hook);
}

void Connection::setBeforeCheck(std::function<void(bool full)> hook)
{
    beforeCheck() = std::move(hook);
}

bool Connection::passesQuickCheck(sqlite3 *db)
{
    return quickCheckOf(db) == CheckAnswer::Intact;
}

Connection::CheckAnswer Connection::checkAnswerAfterFailure(sqlite3 *db)
{
    switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
        return CheckAnswer::NotRun;
    default:
        return CheckAnswer::Damaged;
    }
}

Connection::CheckAnswer Connection::quickCheckOf(sqlite3 *db, QString *complaint)
{
    if (const std::function<void(bool)> &hook = beforeCheck())
        hook(false);
    sqlite3_stmt *check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(check);
    CheckAnswer answer = CheckAnswer::Damaged;
    if (rc == SQLITE_ROW) {
        // A finding comes as a row, the statement itself succeeding: the
        // connection's error then says "not an error".
        const QByteArray first(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        if (first == "ok")
            answer = CheckAnswer::Intact;
        else if (complaint)
            *complaint = QString::fromUtf8(first);
    } else {
        if (complaint)
            *complaint = QString::fromUtf8(sqlite3_errmsg(db));
        answer = checkAnswerAfterFailure(db);
    }
    sqlite3_finalize(check);
    return answer;
}

bool Connection::passesIntegrityCheck(sqlite3 *db, QString *complaint, bool mapped)
{
    return integrityOf(db, complaint, mapped) == CheckAnswer::Intact;
}

Connection::CheckAnswer Connection::integrityOf(sqlite3 *db, QString *complaint, bool mapped)
{
    if (const std::function<void(bool)> &hook = beforeCheck())
        hook(true);
    // Each page is read several times (once per index of its table): mapped
    // into memory rather than through a small cache, the check of a 90 MB
    // copy takes a third of the time. Only copies of our own are checked so,
    // which nobody else changes under the map.
    if (mapped)
        sqlite3_exec(db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    sqlite3_stmt *check = nullptr;
    CheckAnswer answer = CheckAnswer::NotRun;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const QByteArray first(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        answer = first == "ok" ? CheckAnswer::Intact : CheckAnswer::Damaged;
        if (answer != CheckAnswer::Intact && complaint)
            *complaint = QString::fromUtf8(first);
    } else {
        // Pages too broken for the check to walk are damage; a check that
        // could not run for want of memory, a lock or a stop says nothing.
        const int code = rc & 0xff;
        answer = code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT ? CheckAnswer::Damaged
                                                                                          : CheckAnswer::NotRun;
        if (complaint)
            *complaint = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(check);
    return answer;
}

Connection::CopyCheck Connection::checkedLater()
{
    return [](const QString &, QString *) { return CheckAnswer::Intact; };
}

namespace {
std::function<void()> &copyCheckGate()
{
    static std::function<void()> gate;
    return gate;
}
} // namespace

void Connection::setCopyCheckGateForTesting(std::function<void()> gate)
{
    copyCheckGate() = std::move(gate);
}

Connection::CheckAnswer Connection::copyIntegrity(const QString &path, QString *complaint,
                                                  const std::function<void(double)> &progress)
{
    if (const std::function<void()> &gate = copyCheckGate())
        gate();
    StoreError e;
    std::unique_ptr<Connection> check = open(path, progress ? Mode::ReadOnlyTold : Mode::ReadOnly, &e);
    if (!check) {
        if (complaint)
            *complaint = e.message();
        return CheckAnswer::NotRun;
    }
    if (!progress)
        return integrityOf(check->handle(), complaint);
    // Told by the pages it has fetched against those the check of a file
    // of ours fetches: it walks every tree once, reading each page, then
    // seeks each row's key in each index of its table, a few pages a seek
    // (about 150 fetches a page of the file, in our documents of 10,000
    // and 100,000 invoices alike). The walk reads every row of each page
    // it reads, and is counted by those reads, as a quarter of the whole.
    // Read through a cache rather than a map, which counts none.
    constexpr double FetchesPerPage = 150;
    qint64 pages = 1;
    {
        Statement *count = check->cached("PRAGMA page_count");
        if (count && count->step() == SQLITE_ROW)
            pages = std::max<qint64>(1, count->columnInt64(0));
        if (count)
            count->reset();
    }
    struct Watch {
        sqlite3 *db;
        double expected;
        double perRead;
        // The pages read from the file by the walk: one step of SQLite's,
        // over before its first report between steps.
        qint64 walked;
        bool walking;
        const std::function<void(double)> *progress;
    } watch{check->handle(), FetchesPerPage * double(pages) * 4 / 3, FetchesPerPage / 3, 0, true, &progress};
    const auto tell = [](void *data) {
        auto *w = static_cast<Watch *>(data);
        int hits = 0, misses = 0, highest = 0;
        sqlite3_db_status(w->db, SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 0);
        sqlite3_db_status(w->db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        const double work = double(hits) + double(misses) + w->perRead * double(w->walked);
        // Past the work expected the bar still moves, ever less.
        (*w->progress)(work <= w->expected ? 0.9 * work / w->expected : 0.9 + 0.1 * (1 - w->expected / work));
        return 0;
    };
    sqlite3_progress_handler(
        check->handle(), 1000,
        [](void *data) {
            static_cast<Watch *>(data)->walking = false;
            return decltype(tell)()(data);
        },
        &watch);
    // Every page read from the file is told (a read costs more than the
    // telling); those of the walk count for the rows they hold.
    const PageReadWatch reads([&watch, tell] {
        if (watch.walking)
            ++watch.walked;
        tell(&watch);
    });
    // The copy is ours, and the full check looks at every cell itself:
    // SQLite's check of each cell's size as a page is loaded, paid again at
    // every load of a page the cache let go, is left out. Through SQLite's
    // usual cache: a larger one took memory page by page and checked no
    // faster.
    check->exec("PRAGMA cell_size_check=OFF");
    const CheckAnswer answer = integrityOf(check->handle(), complaint, false);
    sqlite3_progress_handler(check->handle(), 0, nullptr, nullptr);
    progress(1.0);
    return answer;
}

bool Connection::backupInto(Connection &from, const QString &destination, StoreError *error, const CopyCheck &check)
{
    const QString temporary = temporaryPathBeside(destination);
    auto removeTemporary = [&temporary] {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
    };
    // Every page comes from one state of the file: SQLite's backup takes a
    // read transaction per step when the source has none, and pages of a
    // log stitched across another program's commits make a copy whose
    // indexes disagree with their tables. The state is taken by the first
    // read, not by BEGIN.
    bool ownRead = false;
    if (!from.inTransaction() && from.exec("BEGIN")) {
        ownRead = true;
        sqlite3_stmt *first = nullptr;
        if (sqlite3_prepare_v2(from.handle(), "SELECT count(*) FROM sqlite_schema", -1, &first, nullptr) == SQLITE_OK)
            sqlite3_step(first);
        sqlite3_finalize(first);
    }
    sqlite3 *to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    bool ok = rc == SQLITE_OK;
    QString failure;
    if (ok) {
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from.handle(), "main");
        if (!backup) {
            ok = false;
            failure = QString::fromUtf8(sqlite3_errmsg(to));
        } else {
            while ((rc = sqlite3_backup_step(backup, CopyStepPages)) == SQLITE_OK) {
                if (const std::function<void()> &hook = betweenCopySteps())
                    hook();
            }
            sqlite3_backup_finish(backup);
            ok = rc == SQLITE_DONE;
            if (!ok)
                failure = QString::fromUtf8(sqlite3_errstr(rc));
        }
    } else {
        failure = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QString::fromUtf8(sqlite3_errstr(rc));
    }
    if (ownRead)
        from.rollback();
    // The copy is page for page what the source holds: damage no read of
    // the source met yet shows here, and such a copy takes no name. Only
    // the full check compares each index with its table.
    StoreError::Code code = rc == SQLITE_FULL ? StoreError::DiskFull : StoreError::CannotOpen;
    QString complaint;
    CheckAnswer answer = CheckAnswer::Intact;
    if (ok && !check && (answer = integrityOf(to, &complaint)) != CheckAnswer::Intact) {
        ok = false;
        code = answer == CheckAnswer::Damaged ? StoreError::Corrupt : StoreError::CannotOpen;
        failure = QStringLiteral("its check could not run (%1)").arg(complaint);
    }
    // One self-contained file at rest, whatever the source's journal was.
    if (ok && sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        ok = false;
        failure = QString::fromUtf8(sqlite3_errmsg(to));
    }
    sqlite3_close_v2(to);
    // Checked where the caller has it checked, whole and closed.
    if (ok && check && (answer = check(temporary, &complaint)) != CheckAnswer::Intact) {
        ok = false;
        code = answer == CheckAnswer::Damaged ? StoreError::Corrupt : StoreError::CannotOpen;
        failure = QStringLiteral("its check could not run (%1)").arg(complaint);
    }
    if (code == StoreError::Corrupt) {
        removeTemporary();
        // What the check found is for the log; the user is told in plain words.
        log(QStringLiteral("WARNING: a copy of \"%1\" failed its check: %2").arg(QFileInfo(from.path()).fileName(), complaint));
        return StoreError::report(error, code,
                                  QStringLiteral("The document “%1” is damaged: some of its data can no longer be read.")
                                      .arg(QFileInfo(from.path()).fileName()));
    }
    ok = ok && placeCopy(temporary, destination, &failure);
    if (!ok) {
        removeTemporary();
        return StoreError::report(error, code,
                                  QStringLiteral("The document could not be copied to \"%1\": %2")
                                      .arg(destination, failure));
    }
    return true;
}

} // namespace platform
