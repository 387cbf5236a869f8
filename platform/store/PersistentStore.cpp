#include "platform/store/StoreTableCheck.h"
#include "platform/store/PersistentStore.h"

#include "platform/store/Connection.h"
#include "platform/store/LogOwnership.h"
#include "platform/store/Statement.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace platform {

namespace {

// "BWLD" in the header's application-ID field marks our documents.
constexpr quint32 ApplicationId = 0x42574C44;
// The layout of our own tables; a file of a later format is a newer version.
constexpr int SchemaFormat = 1;
// Keys stay below 10^18: an object's URI carries at most 18 digits, and no
// document comes anywhere near it. A file whose keys or key counters reach
// it was not written by us, and continuing its counters could run past the
// end of the integer.
constexpr qint64 LargestKey = 999'999'999'999'999'999;
// The nice value of the thread that checks every page of an opened file:
// below the main thread, not starved (a save waits for its answer).
constexpr int CheckNiceness = 5;
// How long a statement of the store's own connection waits for another
// program's lock (as Connection sets it).
constexpr int BusyTimeoutMilliseconds = 10000;
// How long the opening's check tries again to read a file it cannot read yet.
constexpr int CheckAttempts = 50;
constexpr int CheckRetryMilliseconds = 100;
// How long the checkpoint of a store that goes waits for readers.
constexpr int ClosingCheckpointWaitMilliseconds = 250;
// Pages of the log past which a commit folds it into the file itself (32
// MiB; SQLite's default is a thousand).
constexpr int LogPagesFoldedByCommit = 8192;
// The document's own values in zmeta, kept apart from the store's entries.
const QString DocumentValuePrefix = QStringLiteral("document.");
// A save's mark in the log: the key of one that names no rows is its
// writer's id; one that names them has a negative key, its writer's id
// above the number of entries its rows take (see PersistentStore::saveMark).
// An earlier version of ours takes either for another copy's save that it
// has to read whole.
constexpr int MarkRowsBits = 13;
constexpr int WriterIdBits = 49;
static_assert(PersistentStore::MostRowsNamed < (qint64(1) << MarkRowsBits));
static_assert(WriterIdBits + MarkRowsBits < 63);

// The log of other programs' writes (see PersistentStore::keepsChangeLog),
// as its statement stands in the schema.
QByteArray changeLogTableSql()
{
    return "CREATE TABLE " + PersistentStore::ChangeLogTable + "(seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL, pk INTEGER NOT NULL)";
}

// How many stores of this process have the file at `path` open, after
// adding `change`.
int storesOpenAt(const QString &path, int change)
{
    struct OpenStores {
        QMutex lock;
        QHash<QString, int> open;
    };
    // Never destroyed: a store let go as the program ends (one a static
    // object keeps, or one made ahead that nobody took) still counts itself
    // out after every static made later than it is gone.
    static OpenStores *const stores = new OpenStores;
    QMutexLocker locked(&stores->lock);
    int &count = stores->open[path];
    count += change;
    const int now = count;
    if (now <= 0)
        stores->open.remove(path);
    return now;
}

// SQLite's count of changes to the file's tables and indexes, as the
// connection reads the file now (or within its transaction).
std::optional<qint64> readSchemaVersion(Connection &connection)
{
    Statement *s = connection.cached("PRAGMA schema_version");
    if (!s)
        return std::nullopt;
    const std::optional<qint64> version = s->step() == SQLITE_ROW ? std::optional(s->columnInt64(0)) : std::nullopt;
    s->reset();
    return version;
}

QByteArray quoted(const QString &name)
{
    return '"' + name.toUtf8() + '"';
}

const char *declaredType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
    case AttributeType::Decimal:
        return "TEXT";
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        return "INTEGER";
    case AttributeType::Double:
    case AttributeType::Float:
    case AttributeType::Date:
        return "REAL";
    case AttributeType::Binary:
    case AttributeType::Archived:
        return "BLOB";
    }
    return "BLOB";
}

struct Layouts {
    std::vector<PersistentStore::TableLayout> tables;
    std::vector<int> tableOfEntity;
    std::vector<PersistentStore::EntityLayout> entities;
};

Layouts buildLayouts(const Model &model)
{
    Layouts out;
    out.tableOfEntity.assign(model.entities().size(), -1);
    out.entities.resize(model.entities().size());
    for (const EntityDescription *root : model.rootEntities()) {
        PersistentStore::TableLayout table;
        table.root = root;
        table.table = quoted(root->name());
        auto addColumn = [&table](const QString &name, PersistentStore::Column::Kind kind, AttributeType type) {
            auto it = table.columnByName.constFind(name);
            if (it != table.columnByName.constEnd())
                return it.value();
            table.columns.push_back(PersistentStore::Column{name, kind, type});
            const int index = int(table.columns.size()) - 1;
            table.columnByName.insert(name, index);
            return index;
        };
        for (const EntityDescription *member : root->selfAndDescendants()) {
            out.tableOfEntity[size_t(member->index())] = int(out.tables.size());
            PersistentStore::EntityLayout &layout = out.entities[size_t(member->index())];
            for (const AttributeDescription *a : member->attributes()) {
                layout.attributeColumn.push_back(
                    a->isTransient() ? -1 : addColumn(a->name(), PersistentStore::Column::Attribute, a->attributeType()));
            }
            for (const RelationshipDescription *r : member->allRelationships()) {
                if (r->isToMany()) {
                    layout.relationshipColumn.push_back(-1);
                    layout.relationshipEntityColumn.push_back(-1);
                    continue;
                }
                layout.relationshipColumn.push_back(
                    addColumn(r->columnName(), PersistentStore::Column::ToOne, AttributeType::Integer64));
                layout.relationshipEntityColumn.push_back(
                    r->hasEntityColumn() ? addColumn(r->columnName() + QStringLiteral("_ent"),
                                                     PersistentStore::Column::ToOneEntity, AttributeType::Integer64)
                                         : -1);
            }
        }
        table.selectList = "z_pk, z_ent, z_opt";
        for (const PersistentStore::Column &c : table.columns)
            table.selectList += ", " + quoted(c.name);
        out.tables.push_back(std::move(table));
    }
    return out;
}

QSet<QString> existingColumns(Connection &c, const QByteArray &table)
{
    QSet<QString> names;
    Statement s(c.handle(), "PRAGMA table_info(" + table + ")");
    while (s.isValid() && s.step() == SQLITE_ROW)
        names.insert(s.columnText(1));
    return names;
}

bool tableExists(Connection &c, const QString &name)
{
    Statement s(c.handle(), "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
    s.bindText(1, name);
    return s.isValid() && s.step() == SQLITE_ROW;
}

// The identity every kept copy of a new file carries in place of a
// document's own (see keepAsTemplate): no document has it, since a document
// with a null identity is refused.
const QByteArray TemplateIdentity = QByteArrayLiteral("00000000-0000-0000-0000-000000000000");
constexpr qint64 MaximumTemplateSize = 16 * 1024 * 1024;

// Puts `to` in the one place `bytes` holds `from` (as long); false when it is
// not there exactly once.
bool replaceOnce(QByteArray &bytes, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = bytes.indexOf(from);
    if (at < 0 || from.size() != to.size() || bytes.indexOf(from, at + 1) >= 0)
        return false;
    std::memcpy(bytes.data() + at, to.constData(), size_t(to.size()));
    return true;
}

// Keeps a copy of a file just made, whole and not yet used, for the next new
// file of its schema. Its identity, which appears once in the file (as a text
// of the store's own table), is replaced by TemplateIdentity, and replaced in
// turn by each new file's own: a new file is then made without opening it.
// The copy takes its name only once it is complete (QSaveFile); a copy that
// cannot be made is no loss.
void keepAsTemplate(const QString &file, const QString &identity, const QString &templatePath)
{
    QFile made(file);
    if (!made.open(QIODevice::ReadOnly) || made.size() > MaximumTemplateSize)
        return;
    QByteArray bytes = made.readAll();
    made.close();
    if (!replaceOnce(bytes, identity.toLatin1(), TemplateIdentity))
        return;
    const QFileInfo info(templatePath);
    if (!QDir().mkpath(info.absolutePath()))
        return;
    QSaveFile copy(templatePath);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
        return;
    // The copies of other schemas are another version's, which makes its own
    // again when it needs one.
    const QDir folder = info.absoluteDir();
    for (const QString &other : folder.entryList({QStringLiteral("new-document-*.qvdb")}, QDir::Files))
        if (other != info.fileName())
            QFile::remove(folder.filePath(other));
}

// Runs a cached statement that writes, ready for its next use; the
// connection's error, named after `what`, when it fails.
bool stepWrite(Connection &connection, Statement *s, const QString &what, StoreError *error)
{
    const int rc = s->step();
    s->reset();
    if (rc == SQLITE_DONE)
        return true;
    if (error)
        *error = connection.lastError(what);
    return false;
}

} // namespace

const QByteArray PersistentStore::ChangeLogTable = QByteArrayLiteral("zchange");
const QByteArray PersistentStore::ValuesLogEndKey = QByteArrayLiteral("valuesLogEnd");

namespace {

// Guards every store's lent connections, and tells of each one closed.
std::mutex &lentLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}

std::condition_variable &lentClosed()
{
    static auto *closed = new std::condition_variable;
    return *closed;
}

} // namespace

struct PersistentStore::Lent {
    // The handles of the connections handed out that are not closing yet,
    // which the owner's close may interrupt, and how many are not closed.
    std::set<sqlite3 *> open;
    int unclosed = 0;
    bool revoked = false;
    // Once revoked: the file the store had open, and its path.
    QString path;
    std::optional<Connection::FileIdentity> file;
};

std::vector<std::shared_ptr<PersistentStore::Lent>> &PersistentStore::closedWithConnectionsOut()
{
    static auto *closed = new std::vector<std::shared_ptr<Lent>>;
    return *closed;
}

bool PersistentStore::waitForStoresClosedAt(const QString &path, int milliseconds, StoreError *error)
{
    // The log and its index are found by the path's name: a connection of
    // ours still open on the file that had it (closed by its owner, held
    // on by a worker) has them live, and the file now there (or one made
    // there) would read that file's pages as its own.
    const QString key = QFileInfo(path).absoluteFilePath();
    struct stat now = {};
    const bool named = ::stat(QFile::encodeName(path).constData(), &now) == 0;
    auto another = [&] {
        for (const std::shared_ptr<Lent> &lent : closedWithConnectionsOut())
            if (lent->path == key && lent->unclosed > 0
                && (!named || !lent->file || lent->file->device != quint64(now.st_dev)
                    || lent->file->inode != quint64(now.st_ino)))
                return true;
        return false;
    };
    std::unique_lock<std::mutex> locked(lentLock());
    if (lentClosed().wait_for(locked, std::chrono::milliseconds(std::max(0, milliseconds)), [&] { return !another(); }))
        return true;
    qCWarning(lcStore) << "an opening waited in vain for a document closed at the same path:" << path;
    return StoreError::report(error, StoreError::CannotOpen,
                              QStringLiteral("The document “%1” cannot be opened yet: the document that had its "
                                             "place before is still being closed. Try again in a moment.")
                                  .arg(QFileInfo(path).fileName()));
}

std::shared_ptr<PersistentStore> PersistentStore::open(const QString &path, std::shared_ptr<const Model> model,
                                                       const Options &options, StoreError *error)
{
    if (!model || !model->isFinal()) {
        StoreError::report(error, StoreError::InvalidRequest, QStringLiteral("A store needs a final model."));
        return nullptr;
    }
    if (!waitForStoresClosedAt(path, options.closedStoresWaitMilliseconds, error))
        return nullptr;
    std::shared_ptr<PersistentStore> store(new PersistentStore);
    store->m_lent = std::make_shared<Lent>();
    if (!store->setUp(path, std::move(model), options, error))
        return nullptr;
    storesOpenAt(store->m_path, 1);
    store->m_counted = true;
    return store;
}

bool PersistentStore::setUp(const QString &path, std::shared_ptr<const Model> model, const Options &options,
                            StoreError *error)
{
    m_path = path;
    m_model = std::move(model);
    m_olderModels = options.olderModels;
    m_readOnly = options.readOnly;
    if (options.holdIntegrityCheck)
        m_integrityHold = std::make_shared<IntegrityHold>();
    Layouts layouts = buildLayouts(*m_model);
    m_tables = std::move(layouts.tables);
    m_tableOfEntity = std::move(layouts.tableOfEntity);
    m_entityLayouts = std::move(layouts.entities);

    const QFileInfo info(path);
    enum class Made { Before, Now, FromTemplate } made = Made::Before;
    QString pristine;
    if (!info.exists()) {
        if (!options.createIfMissing || options.readOnly)
            return StoreError::report(error, StoreError::CannotOpen,
                                      QStringLiteral("The file “%1” does not exist.").arg(QFileInfo(path).fileName()));
        pristine = templatePath(options);
        bool copied = false;
        if (!createFile(pristine, &copied, error))
            return false;
        made = copied ? Made::FromTemplate : Made::Now;
    } else if (!info.isFile()) {
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("\"%1\" is not a file.").arg(path));
    }
    auto openAndCheck = [&](Made how) {
        // A file in write-ahead mode with no log beside it is whole in
        // itself: the file stays in that mode between sessions.
        bool atRest = false;
        if (!Connection::admitLog(path, error) || !checkHeader(error, &atRest, &m_claimedId))
            return false;
        // Only a file nobody can change is read without looking at anyone's
        // log: one that is merely ours to read only (its permissions) may
        // still be written by others, and is read as it is when it is read.
        const bool untouchable = atRest && Connection::readsOnlyAtRest(path);
        m_readAtRest = options.readOnly && untouchable;
        m_madeLogs = options.readOnly && atRest && !untouchable;
        m_connection = Connection::open(path,
                                        options.readOnly ? (m_readAtRest ? Connection::Mode::ReadOnlyAtRest
                                                                         : Connection::Mode::ReadOnly)
                                                         : Connection::Mode::ReadWrite,
                                        error);
        if (!m_connection)
            return false;
        // A file we may not write (locked, or on a read-only volume) still
        // opens, for reading only.
        Options effective = options;
        if (sqlite3_db_readonly(m_connection->handle(), "main") == 1) {
            m_readOnly = true;
            effective.readOnly = true;
            m_madeLogs = atRest && !untouchable;
            if (untouchable && !m_readAtRest) {
                m_readAtRest = true;
                m_connection = Connection::open(path, Connection::Mode::ReadOnlyAtRest, error);
                if (!m_connection)
                    return false;
            }
        }
        // Before anything of ours lands in the log beside the name: which
        // file it belongs to, so that no later opening takes it for another
        // file's (see LogOwnership).
        const auto noteLog = [&] {
            if (m_readOnly)
                return;
            if (const std::optional<Connection::FileIdentity> file = m_connection->fileIdentity()) {
                LogOwnership::note(path, file->device, file->inode);
                m_notedLog = true;
            }
        };
        noteLog();
        // A file this store has just made whole holds no damage to look for;
        // one copied from a kept copy is checked page by page before use, as
        // the copy may have been damaged where it was kept.
        if (how == Made::Now)
            effective.verifyIntegrity = false;
        else if (how == Made::FromTemplate)
            effective.verifyIntegrity = true, effective.checkIntegrityMeanwhile = false;
        if (!readAndCheck(effective, error)) {
            m_connection.reset();
            return false;
        }
        // The log itself too, now that the opening has made it.
        noteLog();
        // The file the store has open, by what the disk knows it as: a fold
        // made on a thread of its own (checkpointMeanwhile) opens the path
        // anew, and goes into nothing else.
        m_fileIdentity = m_connection->fileIdentity();
        return true;
    };
    // A file made here is flushed to the disk while the caller goes on, and
    // before anything is saved to it (every save waits for checkedIntact): a
    // save's log would otherwise be on the disk before the file it is the log
    // of, and a power cut could leave the log and no file. A flush that fails
    // is logged, not held against the document: what it holds is whole for
    // this run, and each save and the file's return to one piece flush again.
    auto flushMeanwhile = [this, &path] {
        startIntegrityWork([path] {
            // Through SQLite's own descriptor, not one of ours: closing any
            // descriptor of the file would drop every POSIX lock the process
            // holds on it, and another program's connection would take the
            // file for unused. SQLite keeps a closed connection's descriptor
            // open while other connections of the process hold locks.
            std::unique_ptr<Connection> own = Connection::open(path, Connection::Mode::ReadOnly, nullptr);
            sqlite3_file *file = nullptr;
            const bool flushed = own
                && sqlite3_file_control(own->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK
                && file && file->pMethods && file->pMethods->xSync(file, SQLITE_SYNC_FULL) == SQLITE_OK;
            if (!flushed)
                qCCritical(lcStore) << "a new document could not be flushed to the disk:" << path;
            return true;
        });
    };
    if (openAndCheck(made)) {
        if (made != Made::Before)
            flushMeanwhile();
        return true;
    }
    if (made != Made::FromTemplate)
        return false;
    // The kept copy was no good: it goes, and the file is made from nothing.
    qCWarning(lcStore) << "the kept copy for new documents could not be used and is removed:" << pristine;
    for (const QString &file : {path, pristine})
        removeFileAndLogs(file);
    m_readOnly = options.readOnly;
    m_documentValues.clear();
    if (error)
        *error = StoreError();
    if (!createFile(QString(), nullptr, error) || !openAndCheck(Made::Now))
        return false;
    flushMeanwhile();
    return true;
}

QString PersistentStore::templatePath(const Options &options) const
{
    if (options.newFileTemplateFolder.isEmpty())
        return QString();
    // Named after everything a new file's contents follow from, so that a
    // copy is only ever used for the schema it was made with. The revision
    // counts changes to how a new file is made.
    constexpr int Revision = 2;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto add = [&hash](const QString &text) {
        hash.addData(text.toUtf8());
        hash.addData(QByteArrayView("\n", 1));
    };
    add(QStringLiteral("%1 %2 %3 %4").arg(Revision).arg(SchemaFormat).arg(ApplicationId).arg(m_model->versionName()));
    for (const EntityDescription *entity : m_model->entities())
        add(entity->name());
    for (const TableLayout &table : m_tables) {
        add(QString::fromUtf8(table.table));
        for (const Column &column : table.columns)
            add(QStringLiteral("%1 %2 %3").arg(column.name, QLatin1String(declaredType(column.type))).arg(int(column.kind)));
    }
    return options.newFileTemplateFolder + QStringLiteral("/new-document-")
        + QString::fromLatin1(hash.result().toHex().left(32)) + QStringLiteral(".qvdb");
}

bool PersistentStore::copyTemplate(const QString &templatePath, const QString &temporary)
{
    QFile kept(templatePath);
    if (!kept.open(QIODevice::ReadOnly))
        return false;
    // A kept copy is a new file with empty tables: one far larger is not ours.
    QByteArray bytes = kept.size() <= MaximumTemplateSize ? kept.readAll() : QByteArray();
    kept.close();
    // The copy gets an identity of its own, in place of the one every kept
    // copy carries.
    const QString identity = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    QFile copy(temporary);
    const bool ok = replaceOnce(bytes, TemplateIdentity, identity.toLatin1())
        && copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) && copy.write(bytes) == bytes.size() && copy.flush();
    copy.close();
    if (!ok) {
        qCWarning(lcStore) << "the kept copy for new documents could not be used and is removed:" << templatePath;
        QFile::remove(templatePath);
        QFile::remove(temporary);
        return false;
    }
    m_uuid = identity;
    return true;
}

namespace {

// The header is read through SQLite's own file layer, never through a
// descriptor of our own: closing any descriptor of a file drops every lock
// this process holds on it (POSIX), the locks by which our open connections
// tell other programs that the file is in use. Without them, another
// program closing its connection takes itself for the last one and deletes
// the log that holds our unfolded commits. SQLite keeps a descriptor whose
// file still has locks of this process open until they are let go.
bool readHeaderKeepingLocks(const QString &path, QByteArray *header, qint64 *size, QString *why)
{
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) {
        *why = QStringLiteral("no file layer");
        return false;
    }
    QByteArray name(vfs->mxPathname + 1, '\0');
    const QByteArray encoded = QFile::encodeName(path);
    if (vfs->xFullPathname(vfs, encoded.constData(), vfs->mxPathname + 1, name.data()) != SQLITE_OK) {
        *why = QStringLiteral("its name cannot be resolved");
        return false;
    }
    // SQLite keeps the name for the file's life, in the form it makes
    // itself.
    const auto made = std::unique_ptr<const char, void (*)(const char *)>(
        sqlite3_create_filename(name.constData(), "", "", 0, nullptr),
        [](const char *filename) { sqlite3_free_filename(filename); });
    if (!made) {
        *why = QStringLiteral("out of memory");
        return false;
    }
    std::vector<std::max_align_t> memory(size_t(vfs->szOsFile) / sizeof(std::max_align_t) + 1);
    auto *file = reinterpret_cast<sqlite3_file *>(memory.data());
    std::memset(static_cast<void *>(file), 0, size_t(vfs->szOsFile));
    int flags = 0;
    const int opened = vfs->xOpen(vfs, made.get(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
    if (opened != SQLITE_OK) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        *why = QString::fromUtf8(sqlite3_errstr(opened));
        return false;
    }
    sqlite3_int64 bytes = 0;
    int rc = file->pMethods->xFileSize(file, &bytes);
    QByteArray read(100, '\0');
    if (rc == SQLITE_OK && bytes > 0)
        rc = file->pMethods->xRead(file, read.data(), int(std::min<sqlite3_int64>(bytes, 100)), 0);
    file->pMethods->xClose(file);
    if (rc != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    read.truncate(int(std::min<sqlite3_int64>(bytes, 100)));
    *header = read;
    *size = bytes;
    return true;
}

} // namespace

bool PersistentStore::checkHeader(StoreError *error, bool *writeAheadAtRest, quint32 *claimedId) const
{
    QByteArray header;
    qint64 size = 0;
    QString why;
    if (!readHeaderKeepingLocks(m_path, &header, &size, &why))
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("The file “%1” could not be read (%2).").arg(QFileInfo(m_path).fileName(), why));
    const QString notOurs = QStringLiteral("The file “%1” is not a Billwright document.").arg(QFileInfo(m_path).fileName());
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return StoreError::report(error, StoreError::NotAStore, notOurs);
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    quint32 pageSize = qFromBigEndian<quint16>(bytes + 16);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return StoreError::report(error, StoreError::Corrupt,
                                  QStringLiteral("The document “%1” is damaged.").arg(documentName()));
    if (claimedId)
        *claimedId = qFromBigEndian<quint32>(bytes + 68);
    // A file shorter than its header says was cut off. (While a write-ahead
    // log is beside it, the log may hold the missing pages.)
    const QFileInfo wal(m_path + QStringLiteral("-wal"));
    const quint32 pages = qFromBigEndian<quint32>(bytes + 28);
    const bool sizeValid = pages != 0 && std::memcmp(bytes + 24, bytes + 92, 4) == 0;
    if (sizeValid && (!wal.exists() || wal.size() == 0) && qint64(pages) * pageSize > size)
        return StoreError::report(error, StoreError::Corrupt,
                                  QStringLiteral("The document “%1” is incomplete: it was cut off.").arg(documentName()));
    if (writeAheadAtRest)
        *writeAheadAtRest = bytes[18] == 2 && bytes[19] == 2 && !wal.exists();
    return true;
}

bool PersistentStore::createFile(const QString &templatePath, bool *fromTemplate, StoreError *error)
{
    const QString temporary = m_path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    const bool copied = !templatePath.isEmpty() && copyTemplate(templatePath, temporary);
    if (fromTemplate)
        *fromTemplate = copied;
    auto fail = [&](const StoreError &e) {
        QFile::remove(temporary);
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(temporary + QLatin1String(suffix));
        if (error)
            *error = e;
        return false;
    };
    if (!copied) {
        StoreError openError;
        std::unique_ptr<Connection> c = Connection::open(temporary, Connection::Mode::Create, &openError);
        if (!c)
            return fail(openError);
        StoreError e;
        m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        std::swap(c, m_connection);
        // A file that fails halfway is removed, never opened: it needs no
        // journal, and one flush once it is whole (see setUp) in place of a
        // flush for every step of every commit. (Set first: the application
        // id is written to the file at once.)
        const bool ok = m_connection->exec("PRAGMA journal_mode=OFF", &e)
            && m_connection->exec("PRAGMA synchronous=OFF", &e)
            && m_connection->exec("PRAGMA page_size=4096", &e)
            && m_connection->exec("PRAGMA application_id=" + QByteArray::number(ApplicationId), &e)
            && m_connection->begin(true, &e)
            && m_connection->exec("CREATE TABLE zmeta(key TEXT PRIMARY KEY NOT NULL, value)", &e)
            && m_connection->exec("CREATE TABLE zentity(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)", &e)
            && bringSchemaTo(*m_model, &e);
        bool written = ok;
        if (ok) {
            Statement s(m_connection->handle(), "INSERT INTO zmeta(key, value) VALUES (?, ?), (?, ?)");
            s.bindText(1, QStringLiteral("uuid"));
            s.bindText(2, m_uuid);
            s.bindText(3, QStringLiteral("format"));
            s.bindInt64(4, SchemaFormat);
            written = s.step() == SQLITE_DONE && m_connection->commit(&e);
            if (!written && !e)
                e = m_connection->lastError(QStringLiteral("Creating the document"));
            // The file opens in write-ahead mode: set here, it needs no
            // journal and no flushes of its own when it is opened.
            if (written) {
                Statement mode(m_connection->handle(), "PRAGMA journal_mode=WAL");
                written = mode.step() == SQLITE_ROW && mode.columnText(0) == QLatin1String("wal");
                if (!written)
                    e = m_connection->lastError(QStringLiteral("Creating the document"));
            }
        }
        std::swap(c, m_connection);
        if (!written) {
            c->rollback();
            return fail(e);
        }
    }
    if (!copied && !templatePath.isEmpty())
        keepAsTemplate(temporary, m_uuid, templatePath);
    // Only a complete file takes the name, and never over a file that
    // appeared in the meantime. (It reaches the disk on a thread of its own
    // meanwhile: see setUp.)
    if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(StoreError(StoreError::CannotOpen,
                               QStringLiteral("The document “%1” could not be created.").arg(documentName())));
    QFile::remove(temporary);
    return true;
}

bool PersistentStore::bringSchemaTo(const Model &model, StoreError *error)
{
    Connection &c = *m_connection;
    const Layouts layouts = buildLayouts(model);
    for (const EntityDescription *e : model.entities()) {
        Statement s(c.handle(), "INSERT OR IGNORE INTO zentity(name) VALUES (?)");
        s.bindText(1, e->name());
        if (s.step() != SQLITE_DONE) {
            if (error)
                *error = c.lastError(QStringLiteral("Recording the entities"));
            return false;
        }
    }
    QHash<QString, qint64> ids;
    {
        Statement s(c.handle(), "SELECT id, name FROM zentity");
        while (s.step() == SQLITE_ROW)
            ids.insert(s.columnText(1), s.columnInt64(0));
    }
    for (const TableLayout &table : layouts.tables) {
        QSet<QString> added;
        if (!tableExists(c, table.root->name())) {
            QByteArray sql = "CREATE TABLE " + table.table
                + "(z_pk INTEGER PRIMARY KEY, z_ent INTEGER NOT NULL, z_opt INTEGER NOT NULL DEFAULT 1";
            for (const Column &column : table.columns)
                sql += ", " + quoted(column.name) + ' ' + declaredType(column.type);
            sql += ')';
            if (!c.exec(sql, error))
                return false;
        } else {
            const QSet<QString> existing = existingColumns(c, table.table);
            for (const Column &column : table.columns) {
                if (existing.contains(column.name))
                    continue;
                if (!c.exec("ALTER TABLE " + table.table + " ADD COLUMN " + quoted(column.name) + ' '
                                + declaredType(column.type),
                            error))
                    return false;
                added.insert(column.name);
            }
            for (const QString &name : existing) {
                if (name.startsWith(QLatin1String("z_")) || table.columnByName.contains(name))
                    continue;
                const QByteArray index = quoted(QStringLiteral("zidx_%1_%2").arg(table.root->name(), name));
                if (!c.exec("DROP INDEX IF EXISTS " + index, error)
                    || !c.exec("ALTER TABLE " + table.table + " DROP COLUMN " + quoted(name), error))
                    return false;
            }
            // Rows of entities the model no longer has could not be read.
            QByteArray keep;
            for (const EntityDescription *member : table.root->selfAndDescendants())
                keep += (keep.isEmpty() ? "" : ", ") + QByteArray::number(ids.value(member->name()));
            if (!c.exec("DELETE FROM " + table.table + " WHERE z_ent NOT IN (" + keep + ")", error))
                return false;
        }
        for (const Column &column : table.columns) {
            if (column.kind != Column::ToOne)
                continue;
            const QByteArray index = quoted(QStringLiteral("zidx_%1_%2").arg(table.root->name(), column.name));
            if (!c.exec("CREATE INDEX IF NOT EXISTS " + index + " ON " + table.table + '(' + quoted(column.name) + ')',
                        error))
                return false;
        }
        // Attributes new in this version start with their default value.
        for (const EntityDescription *member : table.root->selfAndDescendants()) {
            for (const AttributeDescription *a : member->attributes()) {
                if (a->isTransient() || !a->defaultValue().isValid() || !added.contains(a->name())
                    || a->index() < 0 || (member->superentity() && member->superentity()->attributeNamed(a->name())))
                    continue;
                QByteArray family;
                for (const EntityDescription *f : member->selfAndDescendants())
                    family += (family.isEmpty() ? "" : ", ") + QByteArray::number(ids.value(f->name()));
                Statement s(c.handle(), "UPDATE " + table.table + " SET " + quoted(a->name()) + " = ? WHERE z_ent IN ("
                                            + family + ')');
                s.bindValue(1, a->attributeType(), a->defaultValue());
                if (s.step() != SQLITE_DONE) {
                    if (error)
                        *error = c.lastError(QStringLiteral("Upgrading the document"));
                    return false;
                }
            }
        }
    }
    Statement version(c.handle(), "INSERT OR REPLACE INTO zmeta(key, value) VALUES ('modelVersion', ?)");
    version.bindText(1, model.versionName());
    if (version.step() != SQLITE_DONE) {
        if (error)
            *error = c.lastError(QStringLiteral("Upgrading the document"));
        return false;
    }
    return true;
}

bool PersistentStore::readAndCheck(const Options &options, StoreError *error)
{
    Connection &c = *m_connection;
    const QString damaged = QStringLiteral("The document “%1” is damaged.").arg(documentName());
    // A file that holds none of our metadata is another's; one whose header
    // names another application says so.
    const QString notOurs = m_claimedId != 0 && m_claimedId != ApplicationId
        ? QStringLiteral("The file “%1” belongs to another application.").arg(QFileInfo(m_path).fileName())
        : QStringLiteral("The file “%1” is not a Billwright document.").arg(QFileInfo(m_path).fileName());
    QHash<QString, QString> meta;
    {
        Statement s(c.handle(), "SELECT key, value FROM zmeta");
        if (!s.isValid()) {
            const StoreError e = c.lastError(QStringLiteral("Reading the document"));
            if (e.code() == StoreError::Corrupt || e.code() == StoreError::NotAStore)
                return StoreError::report(error, e.code(), damaged);
            if (e.code() == StoreError::CannotOpen)
                return StoreError::report(error, e.code(), e.message());
            return StoreError::report(error, StoreError::ForeignStore, notOurs);
        }
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            meta.insert(s.columnText(0), s.columnText(1));
        if (rc != SQLITE_DONE)
            return StoreError::report(error, Connection::codeFor(rc) == StoreError::Corrupt ? StoreError::Corrupt
                                                                                           : Connection::codeFor(rc),
                                      damaged);
    }
    m_uuid = meta.value(QStringLiteral("uuid")).toLower();
    const QString version = meta.value(QStringLiteral("modelVersion"));
    if (QUuid::fromString(m_uuid).isNull() || version.isEmpty())
        return StoreError::report(error, StoreError::ForeignStore, notOurs);
    const QString newer = QStringLiteral("The document “%1” was made by a newer version of Billwright.").arg(documentName());
    if (meta.value(QStringLiteral("format")).toInt() > SchemaFormat)
        return StoreError::report(error, StoreError::NewerVersion, newer);
    if (!checkSchemaObjects(c, error))
        return false;
    // A file to upgrade is checked before anything is written to it; so is
    // one to be put in write-ahead mode, which rewrites its header.
    bool writeAhead = false;
    {
        Statement mode(c.handle(), "PRAGMA journal_mode");
        writeAhead = mode.isValid() && mode.step() == SQLITE_ROW && mode.columnText(0) == QLatin1String("wal");
    }
    const bool checkMeanwhile = options.verifyIntegrity && options.checkIntegrityMeanwhile
        && version == m_model->versionName() && (writeAhead || options.readOnly);
    if (options.verifyIntegrity && !checkMeanwhile) {
        QString complaint;
        if (Connection::quickCheckOf(c.handle(), &complaint) != Connection::CheckAnswer::Intact) {
            qCWarning(lcStore).noquote() << "the quick check at opening failed:" << complaint;
            return StoreError::report(error, StoreError::Corrupt, damaged);
        }
    }
    // What SQLite's check cannot see (rows of a table's tree that are none
    // of its rows, a freed page written over a leaf), in a file of this
    // model, whose tables are the model's: checked with it.
    std::vector<StoreTableCheck::Table> tableChecks;
    for (const TableLayout &layout : m_tables) {
        StoreTableCheck::Table t{layout.root->name(), layout.table, {}, {}};
        for (const EntityDescription *member : layout.root->selfAndDescendants())
            t.entities.append(member->name());
        tableChecks.push_back(std::move(t));
    }
    // The columns that hold keys of each table's rows (each has its index).
    for (const TableLayout &layout : m_tables)
        for (const EntityDescription *member : layout.root->selfAndDescendants())
            for (const RelationshipDescription *r : member->relationships()) {
                if (r->isToMany() || !r->destinationEntity())
                    continue;
                for (size_t i = 0; i < m_tables.size(); ++i) {
                    if (m_tables[i].root != r->destinationEntity()->rootEntity())
                        continue;
                    const StoreTableCheck::Table::Reference reference{layout.table, quoted(r->columnName())};
                    auto &references = tableChecks[i].references;
                    if (std::none_of(references.begin(), references.end(), [&](const auto &known) {
                            return known.table == reference.table && known.column == reference.column;
                        }))
                        references.push_back(reference);
                }
            }
    if (options.verifyIntegrity && !checkMeanwhile && version == m_model->versionName()
        && StoreTableCheck::check(c.handle(), tableChecks) == Connection::CheckAnswer::Damaged) {
        qCWarning(lcStore) << "the opening's check found rows out of their tables' place";
        return StoreError::report(error, StoreError::Corrupt, damaged);
    }
    // The largest key of each table, and where its counter stands, from a
    // state of the file; false when a key is out of range. A table whose
    // keys cannot be read gives 0 (said by `unreadable`).
    const QString keysOutOfRange =
        QStringLiteral("The document “%1” is damaged: its object keys are out of range.").arg(documentName());
    const auto keysInRange = [this, &c](const QHash<QString, QString> &values, std::vector<qint64> *largestKeys,
                                        QStringList *unreadable) {
        for (size_t i = 0; i < m_tables.size(); ++i) {
            Statement s(c.handle(), "SELECT max(z_pk) FROM " + m_tables[i].table);
            qint64 largest = 0;
            const bool read = s.isValid() && s.step() == SQLITE_ROW;
            if (read)
                largest = s.columnInt64(0);
            if (largestKeys)
                largestKeys->push_back(largest);
            if (unreadable)
                unreadable->append(read ? QString() : c.lastError(QStringLiteral("Reading")).message());
            const QString recordedText = values.value(QStringLiteral("nextKey.") + m_tables[i].root->name());
            bool readable = true;
            const qint64 recorded = recordedText.isNull() ? 0 : recordedText.toLongLong(&readable);
            if (largest >= LargestKey || !readable || recorded > LargestKey)
                return false;
        }
        return true;
    };
    // Every reason to refuse the file is looked for before anything is
    // written to it (an upgrade, the switch to the log, a trigger taken
    // away): a file refused is left as it was, byte for byte.
    if (!keysInRange(meta, nullptr, nullptr))
        return StoreError::report(error, StoreError::Corrupt, keysOutOfRange);
    if (version != m_model->versionName()) {
        bool known = false;
        for (const auto &older : options.olderModels)
            known = known || (older && older->versionName() == version);
        if (!known) {
            if (QString::compare(version, m_model->versionName()) > 0)
                return StoreError::report(error, StoreError::NewerVersion, newer);
            return StoreError::report(error, StoreError::UnknownVersion,
                                      QStringLiteral("The document “%1” has a version (%2) that cannot be read.")
                                          .arg(documentName(), version));
        }
        if (options.readOnly)
            return StoreError::report(error, StoreError::ReadOnly,
                                      QStringLiteral("The document “%1” needs an upgrade but is opened read-only.")
                                          .arg(documentName()));
        if (!migrate(version, options, error))
            return false;
    }
    // The checks and the keys below read in one transaction: the file is
    // locked and its cache checked once rather than once per statement.
    struct ReadTogether {
        Connection &connection;
        bool begun;
        explicit ReadTogether(Connection &c) : connection(c), begun(c.begin(false)) {}
        ~ReadTogether()
        {
            if (begun)
                connection.commit();
        }
    };
    std::optional<ReadTogether> together(std::in_place, c);
    if (!checkTables(c, error) || !loadEntities(error))
        return false;
    // The journal's mode changes outside any transaction.
    together.reset();
    if (!options.readOnly) {
        StoreError e;
        if (!c.exec("PRAGMA journal_mode=WAL", &e))
            return StoreError::report(error, e.code() ? e.code() : StoreError::CannotOpen, e.message());
        // A file that was of one piece (a copy made by Save As) is switched
        // by this connection, which takes up the log only at its next read.
        // Until then it knows no log: its checkpoints fold nothing in, its
        // closing leaves the log by the name the file had (lost once the
        // file was moved), and a copy of the file through it reads the file
        // without the log. It reads once now, as every later opening does.
        if (!writeAhead) {
            Statement read(c.handle(), "SELECT count(*) FROM zmeta");
            if (!read.isValid() || read.step() != SQLITE_ROW)
                return StoreError::report(error, StoreError::CannotOpen,
                                          c.lastError(QStringLiteral("Reading the document")).message());
        }
    }
    // Triggers of ours whose log another program took away, or replaced by
    // anything but our table (a view, a table of other columns), would fail
    // every write of that program's: they go at once, if the file lets us
    // write without waiting (else with the next save, which puts the log
    // back or, where the name is taken, drops them). An earlier version's
    // triggers, which cost other programs' writes more, make way for ours
    // at an opening only, and only while no other program has the file
    // open (Options::replaceEarlierLogTriggers): otherwise they are left as
    // that version puts them.
    if (!options.readOnly) {
        bool ourTable = false;
        bool ourTriggers = false;
        {
            Statement s(c.handle(), "SELECT type, name, sql FROM sqlite_schema WHERE name = ? OR type = 'trigger'");
            s.bindText(1, QString::fromLatin1(ChangeLogTable));
            std::vector<QHash<QString, QByteArray>> sets = earlierChangeLogTriggers();
            sets.push_back(changeLogTriggers());
            while (s.isValid() && s.step() == SQLITE_ROW) {
                const QString name = s.columnText(1);
                if (s.columnText(0) == QLatin1String("trigger")) {
                    for (const QHash<QString, QByteArray> &set : sets)
                        ourTriggers = ourTriggers || set.contains(name);
                } else if (name == QLatin1String(ChangeLogTable)) {
                    ourTable = s.columnText(0) == QLatin1String("table") && s.columnText(2).toUtf8() == changeLogTableSql();
                }
            }
        }
        const bool orphaned = !ourTable && ourTriggers;
        const bool earlier = m_changesLogged && m_earlierTriggers && options.replaceEarlierLogTriggers;
        const bool guards = m_earlierGuards && options.replaceEarlierLogTriggers;
        if (orphaned || earlier || guards) {
            sqlite3_busy_timeout(c.handle(), 0);
            StoreError e;
            const bool done = c.begin(true, &e) && (!orphaned || dropChangeLogTriggers(c, &e))
                && (!earlier || installChangeLogTriggers(c, &e)) && (!guards || dropValueGuards(c, &e)) && c.commit(&e);
            if (!done) {
                c.rollback();
                m_earlierTriggers = earlier;
                qCWarning(lcStore).noquote() << "the log's triggers stay as they are for now:" << e.message();
            } else if (guards) {
                m_earlierGuards = false;
            }
            sqlite3_busy_timeout(c.handle(), BusyTimeoutMilliseconds);
        }
    }
    // What the file says of itself (its document values, its key counters)
    // is read in one state, after the switch to the log (which moves the
    // connection's data version), so that the data version taken with it
    // is the one the document's first state is compared with
    // (changedSinceOpening).
    together.emplace(c);
    {
        Statement s(c.handle(), "SELECT key, value FROM zmeta");
        QHash<QString, QString> now;
        int rc = SQLITE_ERROR;
        while (s.isValid() && (rc = s.step()) == SQLITE_ROW)
            now.insert(s.columnText(0), s.columnText(1));
        if (rc != SQLITE_DONE) {
            qCWarning(lcStore).noquote() << c.lastError(QStringLiteral("Reading the document's values again at opening")).message();
            return StoreError::report(error, StoreError::Corrupt, damaged);
        }
        if (now.value(QStringLiteral("modelVersion")) != m_model->versionName()
            || now.value(QStringLiteral("uuid")).toLower() != m_uuid)
            return StoreError::report(error, StoreError::CannotOpen,
                                      QStringLiteral("The document “%1” was changed by another program while it "
                                                     "was being opened.")
                                          .arg(documentName()));
        meta = std::move(now);
        m_valuesGuarded = m_changesLogged && logEndsWithOurSave(c).value_or(false);
        QMutexLocker lock(&m_documentValuesLock);
        m_documentValues.clear();
        if (m_valuesGuarded)
            for (auto it = meta.constBegin(); it != meta.constEnd(); ++it)
                if (it.key().startsWith(DocumentValuePrefix))
                    m_documentValues.insert(it.key().mid(DocumentValuePrefix.size()), it.value());
    }
    m_openingDataVersion = c.dataVersion();
    m_schemaVersion = readSchemaVersion(c).value_or(-1);
    m_openingSchemaVersion = m_schemaVersion;
    // Where the log of other programs' writes stood in the state the
    // opening read, which the first state of a context follows from.
    m_openingLogEntry.reset();
    if (m_changesLogged) {
        Statement s(c.handle(), "SELECT max(seq) FROM " + ChangeLogTable);
        if (s.isValid() && s.step() == SQLITE_ROW && !s.isNull(0))
            m_openingLogEntry = s.columnInt64(0);
    }
    // Keys continue after the largest ever handed out.
    m_nextKey.assign(m_tables.size(), 1);
    {
        std::vector<qint64> largest;
        QStringList unreadable;
        // Again in this state: another program may have written meanwhile.
        if (!keysInRange(meta, &largest, &unreadable))
            return StoreError::report(error, StoreError::Corrupt, keysOutOfRange);
        for (size_t i = 0; i < m_tables.size(); ++i) {
            if (!unreadable[qsizetype(i)].isNull()) {
                // Unchecked damage met here: the store opens for reading
                // what can be read and refuses to save, so no key is ever
                // reused.
                markDamaged();
                qCCritical(lcStore) << "the document is damaged: its largest keys cannot be read:"
                                    << unreadable[qsizetype(i)];
            }
            const qint64 recorded = meta.value(QStringLiteral("nextKey.") + m_tables[i].root->name()).toLongLong();
            m_nextKey[i] = std::max<qint64>({m_nextKey[i], largest[i] + 1, recorded});
        }
    }
    together.reset();
    if (checkMeanwhile) {
        // On a connection of its own, which reads the file as it is now:
        // nothing is written to it before the answer is in. It starts once
        // the file is in WAL mode, where its long read holds up no writer:
        // begun before, it kept the switch to WAL waiting till it was done.
        const QString path = m_path;
        const Connection::Mode mode = readOnlyMode();
        m_checkNotRun = std::make_shared<std::atomic<bool>>(false);
        auto gateFirst = std::make_shared<std::function<void()>>(integrityGate());
        m_checkWork = [path, mode, gateFirst, notRun = m_checkNotRun, tables = std::move(tableChecks)] {
            // The check runs while the window is built and the user starts
            // working: where the cores are busy, the main thread goes first
            // (a thread's nice value is its own on Linux).
            ::setpriority(PRIO_PROCESS, ::gettid(), CheckNiceness);
            if (const std::function<void()> gate = std::exchange(*gateFirst, nullptr))
                gate();
            // A check that cannot read the file yet (its connection is
            // refused for a moment, another connection is setting up the
            // log) is tried again for a while: only what it reads can say
            // the file is damaged.
            for (int attempt = 1;; ++attempt) {
                StoreError refused;
                Connection::CheckAnswer answer = Connection::CheckAnswer::NotRun;
                QString complaint;
                if (std::unique_ptr<Connection> own = Connection::open(path, mode, &refused)) {
                    // The check reads each page once: a cache of a quarter of
                    // a megabyte checks as fast as the usual two, whose
                    // memory, taken page by page while the window is built,
                    // slowed the opening.
                    own->exec("PRAGMA cache_size=-256");
                    answer = Connection::quickCheckOf(own->handle(), &complaint);
                    if (answer == Connection::CheckAnswer::Intact) {
                        answer = StoreTableCheck::check(own->handle(), tables);
                        if (answer == Connection::CheckAnswer::Damaged)
                            complaint = QStringLiteral("rows out of their tables' place");
                    }
                    if (answer == Connection::CheckAnswer::NotRun)
                        refused = own->lastError(QStringLiteral("Checking the document"));
                }
                if (answer == Connection::CheckAnswer::Damaged)
                    qCWarning(lcStore).noquote() << "the opening's check found damage:" << complaint;
                if (answer != Connection::CheckAnswer::NotRun)
                    return answer == Connection::CheckAnswer::Intact;
                if (attempt >= CheckAttempts) {
                    qCWarning(lcStore).noquote() << "the opening's check could not read the file:" << refused.message();
                    *notRun = true;
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(CheckRetryMilliseconds));
            }
        };
        startIntegrityWork(m_checkWork);
    }
    return true;
}

bool PersistentStore::migrate(const QString &fromVersion, const Options &options, StoreError *error)
{
    std::vector<std::shared_ptr<const Model>> chain;
    bool started = false;
    for (const auto &older : options.olderModels) {
        if (older && older->versionName() == fromVersion)
            started = true;
        else if (started && older)
            chain.push_back(older);
    }
    chain.push_back(m_model);
    StoreError e;
    const QString failed = QStringLiteral("The document “%1” could not be upgraded; it is unchanged.").arg(documentName());
    // Every step in one transaction: either the file reaches the current
    // version, or it stays exactly as it was.
    if (!m_connection->begin(true, &e))
        return StoreError::report(error, StoreError::MigrationFailed, failed + QLatin1Char(' ') + e.message());
    for (const auto &step : chain) {
        if (!bringSchemaTo(*step, &e)) {
            m_connection->rollback();
            return StoreError::report(error, StoreError::MigrationFailed, failed + QLatin1Char(' ') + e.message());
        }
    }
    {
        Statement drop(m_connection->handle(), "DELETE FROM zmeta WHERE substr(key, 1, ?) = ?");
        drop.bindInt64(1, DocumentValuePrefix.size());
        drop.bindText(2, DocumentValuePrefix);
        if (!drop.isValid() || drop.step() != SQLITE_DONE) {
            e = m_connection->lastError(QStringLiteral("Upgrading the document"));
            m_connection->rollback();
            return StoreError::report(error, StoreError::MigrationFailed, failed + QLatin1Char(' ') + e.message());
        }
    }
    if (!m_connection->commit(&e)) {
        m_connection->rollback();
        return StoreError::report(error, StoreError::MigrationFailed, failed + QLatin1Char(' ') + e.message());
    }
    QMutexLocker lock(&m_documentValuesLock);
    m_documentValues.clear();
    return true;
}

bool PersistentStore::checkSchemaObjects(Connection &connection, StoreError *error)
{
    // What may carry our names, of this version and of the versions it may
    // be upgraded from. Names are compared as SQLite compares them, without
    // regard to case.
    QSet<QString> tables = {QStringLiteral("zmeta"), QStringLiteral("zentity")};
    QHash<QString, QSet<QString>> indexes; // index name -> the tables it may be on
    auto collect = [&](const Model &model) {
        for (const TableLayout &table : buildLayouts(model).tables) {
            const QString name = table.root->name().toLower();
            tables.insert(name);
            for (const Column &column : table.columns) {
                if (column.kind == Column::ToOne)
                    indexes[QStringLiteral("zidx_%1_%2").arg(table.root->name(), column.name).toLower()].insert(name);
            }
        }
    };
    collect(*m_model);
    for (const auto &older : m_olderModels) {
        if (older)
            collect(*older);
    }
    // A view, a virtual table or a trigger in the place of one of our tables
    // would hide its rows and fail every save that touches it.
    Statement s(connection.handle(), "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_schema");
    int rc = SQLITE_DONE;
    const QHash<QString, QByteArray> guards = valueGuards();
    const QHash<QString, QByteArray> logTriggers = changeLogTriggers();
    const std::vector<QHash<QString, QByteArray>> earlierTriggers = earlierChangeLogTriggers();
    qsizetype guardsFound = 0;
    qsizetype logTriggersFound = 0;
    std::vector<qsizetype> earlierTriggersFound(earlierTriggers.size(), 0);
    bool trimFound = false;
    bool logTable = false;
    while (s.isValid() && (rc = s.step()) == SQLITE_ROW) {
        const QString type = s.columnText(0);
        if (type == QLatin1String("trigger")) {
            const auto guard = guards.constFind(s.columnText(1));
            if (guard != guards.constEnd() && s.columnText(4).toUtf8() == guard.value())
                ++guardsFound;
            const auto logging = logTriggers.constFind(s.columnText(1));
            if (logging != logTriggers.constEnd() && s.columnText(4).toUtf8() == logging.value()) {
                ++logTriggersFound;
                trimFound = trimFound || logging.key() == QLatin1String("zlog_trim");
            }
            for (size_t set = 0; set < earlierTriggers.size(); ++set) {
                const auto earlier = earlierTriggers[set].constFind(s.columnText(1));
                if (earlier != earlierTriggers[set].constEnd() && s.columnText(4).toUtf8() == earlier.value())
                    ++earlierTriggersFound[set];
            }
        }
        if (type == QLatin1String("table") && s.columnText(1) == QLatin1String(ChangeLogTable)
            && s.columnText(4).toUtf8() == changeLogTableSql())
            logTable = true;
        const QString name = s.columnText(1).toLower();
        const auto index = indexes.constFind(name);
        const bool ours = tables.contains(name) || index != indexes.constEnd();
        const bool table = tables.contains(name) && type == QLatin1String("table") && s.columnInt64(3) > 0;
        const bool ourIndex = index != indexes.constEnd() && type == QLatin1String("index")
            && index->contains(s.columnText(2).toLower());
        if (ours && !table && !ourIndex)
            return StoreError::report(error, StoreError::Corrupt,
                                      QStringLiteral("The document “%1” is damaged: \"%2\" is not one of its tables.")
                                          .arg(documentName(), s.columnText(1)));
    }
    if (!s.isValid() || rc != SQLITE_DONE) {
        qCWarning(lcStore).noquote() << connection.lastError(QStringLiteral("Reading the schema at opening")).message();
        return StoreError::report(error, StoreError::Corrupt, QStringLiteral("The document “%1” is damaged.").arg(documentName()));
    }
    // The other version's triggers log every write as well as ours: they
    // stay as they are (see the opening for when ours take their place).
    const bool ourTriggers = logTriggersFound == logTriggers.size();
    bool earlier = false;
    for (size_t set = 0; set < earlierTriggers.size(); ++set)
        earlier = earlier || (earlierTriggersFound[set] == earlierTriggers[set].size() && (set == 0 || trimFound));
    earlier = earlier && !ourTriggers;
    m_changesLogged = logTable && (ourTriggers || earlier);
    m_earlierTriggers = logTable && earlier;
    m_earlierGuards = guardsFound > 0;
    return true;
}

std::optional<bool> PersistentStore::logEndsWithOurSave(Connection &connection)
{
    // Every write of another program's that the log sees comes after the
    // end our last save noted, and a log taken away or emptied ends
    // nowhere: neither reads anything another program put in the log.
    Statement *s = connection.cached("SELECT coalesce((SELECT value FROM zmeta WHERE key = '" + ValuesLogEndKey
                                     + "') = CAST((SELECT max(seq) FROM " + ChangeLogTable + ") AS TEXT), 0)");
    if (!s)
        return std::nullopt;
    const auto resetting = qScopeGuard([s] { s->reset(); });
    if (s->step() != SQLITE_ROW)
        return std::nullopt;
    return s->columnInt64(0) == 1;
}

bool PersistentStore::dropValueGuards(Connection &connection, StoreError *error) const
{
    const QHash<QString, QByteArray> guards = valueGuards();
    for (auto guard = guards.constBegin(); guard != guards.constEnd(); ++guard)
        if (!connection.exec("DROP TRIGGER IF EXISTS " + quoted(guard.key()), error))
            return false;
    return true;
}

QHash<QString, QByteArray> PersistentStore::valueGuards() const
{
    QHash<QString, QByteArray> guards;
    // Compared as SQLite keeps it in the schema, character for character:
    // a trigger of that name that does anything else is none of ours. The
    // keys are compared by range, so that the trigger calls no function.
    const QByteArray clear = " BEGIN DELETE FROM zmeta WHERE key >= '" + DocumentValuePrefix.toUtf8() + "' AND key < '"
        + DocumentValuePrefix.chopped(1).toUtf8() + "/'; END";
    for (const TableLayout &table : m_tables) {
        for (const char *change : {"INSERT", "UPDATE", "DELETE"}) {
            const QString name = QStringLiteral("zguard_%1_%2").arg(table.root->name(), QLatin1String(change).toString().toLower());
            guards.insert(name, "CREATE TRIGGER " + quoted(name) + " AFTER " + change + " ON " + table.table + clear);
        }
    }
    return guards;
}

QHash<QString, QByteArray> PersistentStore::changeLogTriggers() const
{
    QHash<QString, QByteArray> triggers;
    // The table's name goes in as a literal (root entity names are plain
    // identifiers). A write of another program's costs one insert into the
    // log and nothing more: the old key of an update that changed it is
    // noted by a trigger of its own, which SQLite leaves out of every
    // update that does not set the key, and the log is trimmed by a trigger
    // on the log itself once every ChangeLogTrimEvery entries (never its
    // first entry, which keeps the numbers going), so that it stays that
    // short however long nobody follows it; a follower that far behind
    // reads the whole file anyway. Nothing in them calls a function, which
    // the program writing could define as it likes.
    for (const TableLayout &table : m_tables) {
        const QByteArray name = table.root->name().toUtf8();
        const QByteArray note = " BEGIN INSERT INTO " + ChangeLogTable + "(tbl, pk) VALUES ('" + name + "', ";
        const std::pair<const char *, QByteArray> changes[] = {
            {"insert", " AFTER INSERT ON " + table.table + note + "NEW.z_pk); END"},
            {"update", " AFTER UPDATE ON " + table.table + note + "NEW.z_pk); END"},
            {"rekey", " AFTER UPDATE OF z_pk ON " + table.table + " WHEN OLD.z_pk IS NOT NEW.z_pk" + note + "OLD.z_pk); END"},
            {"delete", " AFTER DELETE ON " + table.table + note + "OLD.z_pk); END"}};
        for (const auto &[change, text] : changes) {
            const QString trigger = QStringLiteral("zlog_%1_%2").arg(table.root->name(), QLatin1String(change));
            triggers.insert(trigger, "CREATE TRIGGER " + quoted(trigger) + text);
        }
    }
    const QString trim = QStringLiteral("zlog_trim");
    triggers.insert(trim, "CREATE TRIGGER " + quoted(trim) + " AFTER INSERT ON " + ChangeLogTable + " WHEN NEW.seq % "
                              + QByteArray::number(ChangeLogTrimEvery) + " = 0 BEGIN DELETE FROM " + ChangeLogTable
                              + " WHERE seq > 1 AND seq <= NEW.seq - "
                              + QByteArray::number(ChangeLogEntriesKept - ChangeLogTrimEvery) + "; END");
    return triggers;
}

std::vector<QHash<QString, QByteArray>> PersistentStore::earlierChangeLogTriggers() const
{
    // As the versions before this one write them, character for character.
    // The last one's notes each forget the entries fallen
    // ChangeLogEntriesKept behind the last, which keeps that log as short;
    // the one before it forgets nothing, and is taken for ours only beside
    // our trigger that trims the log (which it leaves in place).
    std::vector<QHash<QString, QByteArray>> sets(2);
    const QByteArray forget = " DELETE FROM " + ChangeLogTable + " WHERE seq > 1 AND seq <= (SELECT seq FROM "
        + ChangeLogTable + " ORDER BY seq DESC LIMIT 1) - " + QByteArray::number(ChangeLogEntriesKept) + ";";
    for (const TableLayout &table : m_tables) {
        const QByteArray name = table.root->name().toUtf8();
        const QByteArray note = " INSERT INTO " + ChangeLogTable + "(tbl, pk) ";
        const QByteArray row = "VALUES ('" + name + "', ";
        const std::pair<const char *, QByteArray> last[] = {
            {"INSERT", note + row + "NEW.z_pk);" + forget},
            {"UPDATE", note + row + "NEW.z_pk);" + note + "SELECT '" + name + "', OLD.z_pk WHERE OLD.z_pk IS NOT NEW.z_pk;" + forget},
            {"DELETE", note + row + "OLD.z_pk);" + forget}};
        const std::pair<const char *, QByteArray> before[] = {
            {"INSERT", note + row + "NEW.z_pk);"},
            {"UPDATE", note + row + "OLD.z_pk);" + note + row + "NEW.z_pk);"},
            {"DELETE", note + row + "OLD.z_pk);"}};
        for (size_t set = 0; set < sets.size(); ++set) {
            for (const auto &[change, body] : set == 0 ? last : before) {
                const QString trigger =
                    QStringLiteral("zlog_%1_%2").arg(table.root->name(), QLatin1String(change).toString().toLower());
                sets[set].insert(trigger, "CREATE TRIGGER " + quoted(trigger) + " AFTER " + change + " ON "
                                              + table.table + " BEGIN" + body + " END");
            }
        }
    }
    return sets;
}

bool PersistentStore::dropChangeLogTriggers(Connection &connection, StoreError *error)
{
    QSet<QString> names;
    std::vector<QHash<QString, QByteArray>> sets = earlierChangeLogTriggers();
    sets.push_back(changeLogTriggers());
    for (const QHash<QString, QByteArray> &set : sets)
        for (auto it = set.constBegin(); it != set.constEnd(); ++it)
            names.insert(it.key());
    for (const QString &name : std::as_const(names)) {
        if (!connection.exec("DROP TRIGGER IF EXISTS " + quoted(name), error))
            return false;
    }
    return true;
}

bool PersistentStore::installChangeLogTriggers(Connection &connection, StoreError *error)
{
    if (!dropChangeLogTriggers(connection, error))
        return false;
    const QHash<QString, QByteArray> triggers = changeLogTriggers();
    for (auto trigger = triggers.constBegin(); trigger != triggers.constEnd(); ++trigger) {
        if (!connection.exec(trigger.value(), error))
            return false;
    }
    m_earlierTriggers = false;
    return true;
}

bool PersistentStore::keepChangeLog(Connection &connection, qint64 before, const std::vector<WrittenRow> *rows,
                                    StoreError *error)
{
    auto failed = [&](const StoreError &e) {
        return StoreError::report(error, e.code() ? e.code() : StoreError::Internal,
                                  QStringLiteral("Keeping the log of other programs' changes: %1").arg(e.message()));
    };
    StoreError e;
    if (!m_changesLogged) {
        // A name of ours that something else took: the document goes on
        // without the log (and follows other programs by reading again).
        bool exists = false;
        {
            Statement *s = connection.cached("SELECT type, sql FROM sqlite_schema WHERE name = ?");
            if (!s)
                return failed(connection.lastError(QStringLiteral("Reading the schema")));
            const auto resetting = qScopeGuard([s] { s->reset(); });
            s->bindText(1, QString::fromLatin1(ChangeLogTable));
            const int rc = s->step();
            // Nor does anything of ours write into it: our triggers would
            // fail every write of other programs' there.
            if (rc == SQLITE_ROW && (s->columnText(0) != QLatin1String("table") || s->columnText(1).toUtf8() != changeLogTableSql())) {
                s->reset();
                return dropChangeLogTriggers(connection, &e) || failed(e);
            }
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                return failed(connection.lastError(QStringLiteral("Reading the schema")));
            exists = rc == SQLITE_ROW;
        }
        // The first entry is ours and stays: the numbers go on after the
        // largest one kept, and a follower whose last entry is gone knows
        // that entries it had not read were forgotten.
        if ((!exists && !connection.exec(changeLogTableSql(), &e))
            || !connection.exec("INSERT OR IGNORE INTO " + ChangeLogTable + "(seq, tbl, pk) VALUES (1, '', 0)", &e))
            return failed(e);
        if (!installChangeLogTriggers(connection, &e))
            return failed(e);
        // Our own change of the schema is no news to the next look.
        if (const std::optional<qint64> version = readSchemaVersion(connection))
            m_schemaVersion.store(*version, std::memory_order_release);
        m_changesLogged = true;
        return markChangeLog(connection, rows, error);
    }
    // A save forgets no more than the log keeps, oldest first: a file that
    // came with a log of any length costs each save as little. Deleting a
    // row reads every page of its values, and the log is another program's
    // to write: only entries of a table's name and a key, which a record on
    // one page holds, are forgotten here, each told by its record's header
    // (a name's length through a blob handle, which reads none of it).
    // Whatever else another program put in goes with the trimming trigger,
    // at that program's cost.
    //
    // Another copy of this program may still stand at an entry this save's
    // window has read (it follows its window's file on its own clock, and
    // saves of ours, the totals worked out after a follow among them, may
    // come several at once): a save forgets only what the log's trimming
    // trigger would, the entries fallen behind its last
    // ChangeLogEntriesKept - ChangeLogTrimEvery, which no follow takes in
    // place any more. The log then keeps as many entries whoever writes it.
    if (before > 1) {
        Statement *top = connection.cached("SELECT max(seq) FROM " + ChangeLogTable);
        if (!top)
            return failed(connection.lastError(QStringLiteral("Trimming the log")));
        {
            const auto resetting = qScopeGuard([top] { top->reset(); });
            if (top->step() != SQLITE_ROW)
                return failed(connection.lastError(QStringLiteral("Trimming the log")));
            const qint64 last = top->isNull(0) ? 0 : top->columnInt64(0);
            constexpr qint64 kept = ChangeLogEntriesKept - ChangeLogTrimEvery;
            before = last <= kept ? 0 : std::min(before, last - kept + 1);
        }
    }
    if (before > 1) {
        Statement *entries = connection.cached("SELECT seq FROM " + ChangeLogTable + " WHERE seq > 1 AND seq < ? AND "
                                               "typeof(tbl) = 'text' AND typeof(pk) = 'integer' ORDER BY seq LIMIT "
                                               + QByteArray::number(ChangeLogEntriesKept));
        Statement *forget = connection.cached("DELETE FROM " + ChangeLogTable + " WHERE seq = ?");
        if (!entries || !forget)
            return failed(connection.lastError(QStringLiteral("Trimming the log")));
        int longestName = 0;
        for (const TableLayout &table : m_tables)
            longestName = std::max(longestName, int(table.root->name().toUtf8().size()));
        std::vector<qint64> small;
        {
            const auto resetting = qScopeGuard([entries] { entries->reset(); });
            entries->bindInt64(1, before);
            sqlite3_blob *blob = nullptr;
            const auto closing = qScopeGuard([&blob] {
                if (blob)
                    sqlite3_blob_close(blob);
            });
            int rc;
            while ((rc = entries->step()) == SQLITE_ROW) {
                const qint64 seq = entries->columnInt64(0);
                const int opened = blob ? sqlite3_blob_reopen(blob, seq)
                                        : sqlite3_blob_open(connection.handle(), "main", ChangeLogTable.constData(), "tbl",
                                                            seq, 0, &blob);
                if (opened != SQLITE_OK) {
                    if (blob)
                        sqlite3_blob_close(blob);
                    blob = nullptr;
                    continue;
                }
                if (sqlite3_blob_bytes(blob) <= longestName)
                    small.push_back(seq);
            }
            if (rc != SQLITE_DONE)
                return failed(connection.lastError(QStringLiteral("Trimming the log")));
        }
        for (const qint64 seq : small) {
            forget->bindInt64(1, seq);
            if (!stepWrite(connection, forget, QStringLiteral("Trimming the log"), error))
                return false;
        }
    }
    return markChangeLog(connection, rows, error);
}

bool PersistentStore::markChangeLog(Connection &connection, const std::vector<WrittenRow> *rows, StoreError *error)
{
    if (!writeSaveEntries(connection, rows, error))
        return false;
    // Where the log ends with this save: the document's values, which the
    // save keeps right, hold for as long as it ends there (see
    // logEndsWithOurSave).
    Statement *end = connection.cached("INSERT OR REPLACE INTO zmeta(key, value) VALUES ('" + ValuesLogEndKey
                                       + "', CAST((SELECT max(seq) FROM " + ChangeLogTable + ") AS TEXT))");
    if (!end) {
        if (error)
            *error = connection.lastError(QStringLiteral("Marking the log"));
        return false;
    }
    return stepWrite(connection, end, QStringLiteral("Marking the log"), error);
}

bool PersistentStore::writeSaveEntries(Connection &connection, const std::vector<WrittenRow> *rows, StoreError *error)
{
    const QString what = QStringLiteral("Marking the log");
    auto failed = [&] {
        if (error)
            *error = connection.lastError(what);
        return false;
    };
    // The save's entries go right after the last one, numbered here rather
    // than by SQLite, so that they follow the mark without a gap whatever
    // numbers the log holds: nobody else writes while the save does. A log
    // numbered too near the end of the integer, or a save of more rows
    // than a follow takes, leaves the mark alone.
    std::optional<qint64> first;
    if (rows && qint64(rows->size()) <= MostRowsNamed) {
        Statement *last = connection.cached("SELECT max(seq) FROM " + ChangeLogTable);
        if (!last)
            return failed();
        const auto resetting = qScopeGuard([last] { last->reset(); });
        const int rc = last->step();
        if (rc != SQLITE_ROW)
            return failed();
        const qint64 top = last->isNull(0) ? 0 : last->columnInt64(0);
        if (top >= 0 && top < std::numeric_limits<qint64>::max() - qint64(rows->size()) - 1)
            first = top + 1;
    }
    if (!first) {
        Statement *mark = connection.cached("INSERT INTO " + ChangeLogTable + "(tbl, pk) VALUES ('', ?)");
        if (!mark)
            return failed();
        mark->bindInt64(1, m_writerId);
        return stepWrite(connection, mark, what, error);
    }
    Statement *entry = connection.cached("INSERT INTO " + ChangeLogTable + "(seq, tbl, pk) VALUES (?, ?, ?)");
    if (!entry)
        return failed();
    entry->bindInt64(1, *first);
    entry->bindText(2, QString());
    entry->bindInt64(3, -((m_writerId << MarkRowsBits) | qint64(rows->size())));
    if (!stepWrite(connection, entry, what, error))
        return false;
    qint64 seq = *first;
    for (const WrittenRow &row : *rows) {
        entry->bindInt64(1, ++seq);
        entry->bindText(2, row.root->name());
        entry->bindInt64(3, row.key);
        if (!stepWrite(connection, entry, what, error))
            return false;
    }
    return true;
}

PersistentStore::SaveMark PersistentStore::saveMark(qint64 key)
{
    SaveMark mark;
    if (key >= 0) {
        mark.writer = key;
        return mark;
    }
    // The log is another program's to write: a key no save of ours writes
    // (the least integer, which has no negation) is a mark of no store.
    if (key == std::numeric_limits<qint64>::min())
        return mark;
    const qint64 value = -key;
    mark.writer = value >> MarkRowsBits;
    mark.namesRows = true;
    mark.rows = value & ((qint64(1) << MarkRowsBits) - 1);
    return mark;
}

qint64 PersistentStore::newWriterId()
{
    qint64 id = 0;
    while (id == 0)
        id = qint64(QRandomGenerator::system()->generate64() >> (64 - WriterIdBits));
    return id;
}

bool PersistentStore::readDocumentValues(Connection &connection)
{
    Statement *s = connection.cached("SELECT key, value FROM zmeta WHERE key >= ? AND key < ?");
    if (!s)
        return false;
    const auto resetting = qScopeGuard([s] { s->reset(); });
    s->bindText(1, DocumentValuePrefix);
    s->bindText(2, DocumentValuePrefix.chopped(1) + QLatin1Char('/'));
    QHash<QString, QString> values;
    int rc;
    while ((rc = s->step()) == SQLITE_ROW)
        values.insert(s->columnText(0).mid(DocumentValuePrefix.size()), s->columnText(1));
    if (rc != SQLITE_DONE)
        return false;
    m_valuesGuarded = m_changesLogged && logEndsWithOurSave(connection).value_or(false);
    QMutexLocker lock(&m_documentValuesLock);
    m_documentValues = m_valuesGuarded ? values : QHash<QString, QString>();
    return true;
}

QString PersistentStore::documentName() const
{
    return QFileInfo(m_path).fileName();
}

bool PersistentStore::checkTables(Connection &connection, StoreError *error, QString *refusedIndex)
{
    const QString mismatch = QStringLiteral("The document “%1” is damaged: its tables do not match its version.")
                                 .arg(documentName());
    // An index another program added or changed is no damage: the file is
    // whole, we only cannot keep that index in step with our saves.
    auto refuseIndex = [&](const QString &index) {
        if (refusedIndex)
            *refusedIndex = index;
        return StoreError::report(error, StoreError::ChangedElsewhere,
                                  QStringLiteral("The document “%1” has an index, “%2”, that another program added or "
                                                 "changed and that Billwright cannot keep up to date.")
                                      .arg(documentName(), index));
    };
    for (const TableLayout &table : m_tables) {
        QSet<QString> existing;
        bool keyed = false;
        {
            Statement s(connection.handle(), "PRAGMA table_info(" + table.table + ")");
            while (s.isValid() && s.step() == SQLITE_ROW) {
                existing.insert(s.columnText(1));
                // The key must be the row's own id, so that a key names
                // exactly one row.
                if (s.columnText(1) == QLatin1String("z_pk"))
                    keyed = s.columnText(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0
                        && s.columnInt64(5) == 1;
            }
        }
        bool complete = keyed && existing.contains(QStringLiteral("z_ent")) && existing.contains(QStringLiteral("z_opt"));
        for (const Column &column : table.columns)
            complete = complete && existing.contains(column.name);
        if (!complete)
            return StoreError::report(error, StoreError::Corrupt, mismatch);
        // Our indexes are plain ones on one column, named after it. Another
        // program's index on plain columns is only kept in step by SQLite,
        // running nothing of the file's, and is taken as it is. Any other
        // (unique, partial, on an expression or an unknown collation) would
        // fail our saves or run the file's own SQL at every write.
        std::vector<QString> indexNames;
        {
            Statement s(connection.handle(), "PRAGMA index_list(" + table.table + ")");
            while (s.isValid() && s.step() == SQLITE_ROW) {
                // An index SQLite made for a constraint of the table's own
                // is the table's definition, not an index anyone added.
                if (s.columnText(3) != QLatin1String("c"))
                    return StoreError::report(error, StoreError::Corrupt, mismatch);
                if (s.columnInt64(2) != 0 || s.columnInt64(4) != 0)
                    return refuseIndex(s.columnText(1));
                indexNames.push_back(s.columnText(1));
            }
        }
        for (const QString &index : indexNames) {
            Statement s(connection.handle(), "PRAGMA index_xinfo(" + quoted(index) + ")");
            QStringList keyColumns;
            bool plain = s.isValid();
            bool ascending = true;
            bool binary = true;
            while (plain && s.step() == SQLITE_ROW) {
                if (s.columnInt64(5) == 0)
                    continue; // the row id that every index entry carries
                const QString collation = s.columnText(4);
                const bool byBytes = collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
                binary = binary && byBytes;
                plain = s.columnInt64(1) >= 0
                    && (byBytes || collation.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0
                        || collation.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0);
                ascending = ascending && s.columnInt64(3) == 0;
                keyColumns.append(s.columnText(2));
            }
            if (!plain || keyColumns.isEmpty())
                return refuseIndex(index);
            if (!index.startsWith(QLatin1String("zidx_"), Qt::CaseInsensitive))
                continue;
            if (!ascending || !binary || keyColumns.size() != 1
                || QStringLiteral("zidx_%1_%2").arg(table.root->name(), keyColumns.first()).compare(index, Qt::CaseInsensitive) != 0)
                return refuseIndex(index);
        }
    }
    return true;
}

bool PersistentStore::loadEntities(StoreError *error)
{
    QHash<QString, int> ids;
    {
        Statement s(m_connection->handle(), "SELECT id, name FROM zentity");
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            ids.insert(s.columnText(1), int(s.columnInt64(0)));
        if (!s.isValid() || rc != SQLITE_DONE)
            return StoreError::report(error, StoreError::Corrupt,
                                      QStringLiteral("The document “%1” is damaged.").arg(documentName()));
    }
    m_entityIds.assign(m_model->entities().size(), 0);
    m_entityById.clear();
    for (const EntityDescription *e : m_model->entities()) {
        const int id = ids.value(e->name());
        if (id <= 0)
            return StoreError::report(error, StoreError::Corrupt,
                                      QStringLiteral("The document “%1” is damaged: an entity is missing.").arg(documentName()));
        m_entityIds[size_t(e->index())] = id;
        m_entityById.insert(id, e);
    }
    return true;
}

void PersistentStore::removeFileAndLogs(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

std::optional<QVariantMap> PersistentStore::metadataForFile(const QString &path, StoreError *error)
{
    PersistentStore probe;
    probe.m_path = path;
    if (!QFileInfo(path).isFile()) {
        StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The file “%1” does not exist.").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    if (!probe.checkHeader(error))
        return std::nullopt;
    // Only read: nothing is left beside the file.
    std::unique_ptr<Connection> c = Connection::openToRead(path, error);
    if (!c)
        return std::nullopt;
    Statement s(c->handle(), "SELECT key, value FROM zmeta");
    if (!s.isValid()) {
        StoreError::report(error, StoreError::ForeignStore,
                           QStringLiteral("The file “%1” is not a Billwright document.").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    QVariantMap meta;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        meta.insert(s.columnText(0), s.columnText(1));
    if (rc != SQLITE_DONE) {
        StoreError::report(error, StoreError::Corrupt, QStringLiteral("The document “%1” is damaged.").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    // Ours by what it holds, whatever its header claims.
    if (QUuid::fromString(meta.value(QStringLiteral("uuid")).toString()).isNull()
        || meta.value(QStringLiteral("modelVersion")).toString().isEmpty()) {
        StoreError::report(error, StoreError::ForeignStore,
                           QStringLiteral("The file “%1” is not a Billwright document.").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    return meta;
}

namespace {

// The stores let go of by closeMeanwhile whose closing has not ended yet.
struct ClosingsMeanwhile {
    std::mutex lock;
    std::condition_variable ended;
    int underWay = 0;
};

ClosingsMeanwhile &closingsMeanwhile()
{
    // Never freed: a closing may end as the process goes.
    static auto *closings = new ClosingsMeanwhile;
    return *closings;
}

} // namespace

std::function<void()> &PersistentStore::closingCheckpointHook()
{
    static std::function<void()> hook;
    return hook;
}

void PersistentStore::setClosingCheckpointHookForTesting(std::function<void()> hook)
{
    closingCheckpointHook() = std::move(hook);
}

void PersistentStore::closeMeanwhile(std::shared_ptr<PersistentStore> store)
{
    if (!store)
        return;
    ClosingsMeanwhile &closings = closingsMeanwhile();
    {
        std::lock_guard<std::mutex> hold(closings.lock);
        ++closings.underWay;
    }
    // A thread of its own rather than a pool's: the closing waits (for a
    // check of the pages under way, for readers of the log) and must not
    // hold back other work, nor wait behind it.
    std::thread([store = std::move(store), &closings]() mutable {
        store->close();
        store.reset();
        std::lock_guard<std::mutex> hold(closings.lock);
        --closings.underWay;
        closings.ended.notify_all();
    }).detach();
}

bool PersistentStore::fileReplacedAtPath() const
{
    if (!m_fileIdentity)
        return false;
    struct stat now = {};
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0)
        return false;
    return quint64(now.st_dev) != m_fileIdentity->device || quint64(now.st_ino) != m_fileIdentity->inode;
}

void PersistentStore::waitForClosingsMeanwhile()
{
    ClosingsMeanwhile &closings = closingsMeanwhile();
    std::unique_lock<std::mutex> hold(closings.lock);
    closings.ended.wait(hold, [&closings] { return closings.underWay == 0; });
}

PersistentStore::~PersistentStore()
{
    close(0);
}

void PersistentStore::close(int waitMilliseconds)
{
    if (std::exchange(m_closed, true))
        return;
    // Nothing more is handed out; what was is stopped below.
    if (m_lent) {
        std::lock_guard<std::mutex> locked(lentLock());
        m_lent->revoked = true;
    }
    // The check reads the file; it ends before the file goes back to one piece,
    // which no other connection of ours may hold open.
    m_closing = true;
    checkedIntact();
    // A fold under way uses a connection of its own, which goes first: the
    // closing checkpoint below, as the last connection's, ends the log.
    waitForFold();
    m_folding->connection.reset();
    {
        QMutexLocker locked(&m_spareLock);
        m_spareConnection.reset();
    }
    // The connections handed out (a worker's context, a reading ahead)
    // close before the store's own: each statement they run is stopped
    // (again and again, as an interrupt ends with the statements it meets)
    // until their holders let go of them. One held past the wait stays
    // counted, so that no opening of the path reads its log for another
    // file's.
    if (m_lent) {
        std::unique_lock<std::mutex> locked(lentLock());
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMilliseconds));
        while (m_lent->unclosed > 0) {
            if (waitMilliseconds > 0)
                for (sqlite3 *db : m_lent->open)
                    sqlite3_interrupt(db);
            const auto now = std::chrono::steady_clock::now();
            if (now >= until)
                break;
            lentClosed().wait_until(locked, std::min(until, now + std::chrono::milliseconds(10)));
        }
        if (m_lent->unclosed > 0) {
            m_lent->path = QFileInfo(m_path).absoluteFilePath();
            m_lent->file = m_fileIdentity;
            closedWithConnectionsOut().push_back(m_lent);
            if (waitMilliseconds > 0)
                qCWarning(lcStore) << m_lent->unclosed << "connections of a closed document are still held:" << m_path;
        }
    }
    const int othersOpen = m_counted ? storesOpenAt(m_path, -1) : 0;
    // The log beside a path another file has taken is that file's (see
    // ~Connection): it is neither folded nor started afresh from here.
    // So is a log another program took away (folding it would put back what
    // that program changed since).
    const bool replaced = m_letGoOfLog || (m_connection && m_connection->logUsedByAnotherFile());
    if (m_connection && !m_readOnly && !replaced) {
        // Back to one self-contained file at rest: everything in the log
        // goes into the file, and the log and its index go once the last
        // connection closes. The file stays in write-ahead mode: switching
        // it back, and again at the next opening, rewrote its header through
        // a journal each time, with four flushes to the disk each way, even
        // after a session that changed nothing.
        // The wait is short: a checkpoint that waits holds off every writer
        // meanwhile (another program's, and our own next opening of the
        // file), and a reader that outlives it (a context of ours still
        // working, another program) leaves the log for the last connection
        // to fold in as it closes. While another store of ours has the
        // file open (a revert's), the log is not started afresh: to that
        // store's readers, a log started afresh looks like another
        // program's commit.
        sqlite3_busy_timeout(m_connection->handle(), ClosingCheckpointWaitMilliseconds);
        if (const std::function<void()> &hook = closingCheckpointHook())
            hook();
        m_connection->exec(othersOpen > 0 ? "PRAGMA main.wal_checkpoint(FULL)" : "PRAGMA main.wal_checkpoint(TRUNCATE)");
    }
    // What reading a write-protected file made beside it goes with the last
    // store of ours on it, once nobody else uses it either.
    if (m_readOnly && m_madeLogs && othersOpen == 0 && !replaced) {
        m_connection.reset();
        Connection::removeUnusedLogs(m_path);
    }
    // The note of which file the log belongs to goes with the log.
    if (m_notedLog && othersOpen == 0) {
        m_connection.reset();
        LogOwnership::forgetWhenGone(m_path);
    }
    m_connection.reset();
}

QVariantMap PersistentStore::metadata() const
{
    QVariantMap meta;
    meta.insert(QStringLiteral("uuid"), m_uuid);
    meta.insert(QStringLiteral("modelVersion"), m_model->versionName());
    meta.insert(QStringLiteral("format"), SchemaFormat);
    return meta;
}

std::unique_ptr<Connection> PersistentStore::openConnection(StoreError *error) const
{
    auto revoked = [this, error] {
        if (!m_lent)
            return false;
        {
            std::lock_guard<std::mutex> locked(lentLock());
            if (!m_lent->revoked)
                return false;
        }
        return !StoreError::report(error, StoreError::CannotOpen,
                                   QStringLiteral("The document “%1” is closed.").arg(documentName()));
    };
    if (revoked())
        return nullptr;
    std::unique_ptr<Connection> c;
    {
        QMutexLocker lock(&m_spareLock);
        c = std::move(m_spareConnection);
    }
    const bool spare = c != nullptr;
    // A spare one, counted among those handed out as it was opened, may
    // have been taken just as the store closed.
    if (spare && revoked())
        return nullptr;
    if (!c)
        c = Connection::open(m_path, m_readOnly ? readOnlyMode() : Connection::Mode::ReadWrite, error);
    if (!c)
        return c;
    // The log and its index beside the path are found by name, and are the
    // store's own connection's: a connection to another file put in the
    // document's place (a sync program's copy, a file moved over it) would
    // share them with it, and what either reads or writes through them would
    // tear the other's pages. Nothing is read through a connection before it
    // is known to hold the store's own file, still at its path.
    if (m_fileIdentity && c->fileIdentity() != m_fileIdentity) {
        StoreError::report(error, StoreError::ChangedElsewhere,
                           QStringLiteral("The document “%1” was moved or replaced on the disk.").arg(documentName()));
        return nullptr;
    }
    if (!spare) {
        c->exec("PRAGMA synchronous=FULL");
        // The log goes into the file after a save, a follow and the saves
        // the application makes by itself, the last two on a thread of
        // their own (see Document::foldLogIntoFile). SQLite's own fold, at
        // the commit that grows the log past a thousand pages, made the
        // window that committed copy them and flush the file: it stays
        // only for a log that grew far past that meanwhile.
        c->exec("PRAGMA wal_autocheckpoint=" + QByteArray::number(LogPagesFoldedByCommit));
        // Counted until it is closed: the owner's close stops it and waits
        // for it (see close).
        if (m_lent) {
            bool refused = false;
            {
                std::lock_guard<std::mutex> locked(lentLock());
                refused = m_lent->revoked;
                if (!refused) {
                    m_lent->open.insert(c->handle());
                    ++m_lent->unclosed;
                    c->setWhenClosing([lent = m_lent, db = c->handle()](bool closed) {
                        std::lock_guard<std::mutex> locked(lentLock());
                        if (!closed) {
                            lent->open.erase(db);
                            return;
                        }
                        if (--lent->unclosed == 0 && lent->revoked) {
                            auto &out = closedWithConnectionsOut();
                            out.erase(std::remove(out.begin(), out.end(), lent), out.end());
                        }
                        lentClosed().notify_all();
                    });
                }
            }
            if (refused) {
                c.reset();
                revoked();
                return nullptr;
            }
        }
    }
    return c;
}

void PersistentStore::prepareConnection()
{
    std::unique_ptr<Connection> c = openConnection(nullptr);
    QMutexLocker lock(&m_spareLock);
    if (!m_spareConnection)
        m_spareConnection = std::move(c);
}

std::optional<qint64> PersistentStore::allocateKey(const EntityDescription *entity, StoreError *error)
{
    QMutexLocker lock(&m_keyLock);
    const int table = m_tableOfEntity[size_t(entity->index())];
    qint64 &next = m_nextKey[size_t(table)];
    // The open check refuses a key of LargestKey and a counter past it: the
    // last key handed out is one below, so that the file it is saved to
    // still opens.
    if (next >= LargestKey) {
        StoreError::report(error, StoreError::InvalidRequest,
                           QStringLiteral("The document “%1” cannot take another %2: it has used up the keys for "
                                          "new objects of that kind.")
                               .arg(documentName(), entity->name()));
        return std::nullopt;
    }
    return next++;
}

qint64 PersistentStore::nextKey(const EntityDescription *entity) const
{
    QMutexLocker lock(&m_keyLock);
    return m_nextKey[size_t(m_tableOfEntity[size_t(entity->index())])];
}

bool PersistentStore::saveKeyCounters(Connection &connection, StoreError *error)
{
    std::vector<qint64> next;
    {
        QMutexLocker lock(&m_keyLock);
        next = m_nextKey;
    }
    for (size_t i = 0; i < m_tables.size(); ++i) {
        Statement *s = connection.cached(
            "INSERT INTO zmeta(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)");
        if (!s)
            return StoreError::report(error, StoreError::Internal, QStringLiteral("Saving the key counters failed."));
        s->bindText(1, QStringLiteral("nextKey.") + m_tables[i].root->name());
        s->bindInt64(2, next[i]);
        if (!stepWrite(connection, s, QStringLiteral("Saving the key counters"), error))
            return false;
    }
    return true;
}

std::optional<std::vector<qint64>> PersistentStore::keysAfterFile(Connection &connection) const
{
    std::vector<qint64> next(m_tables.size(), 1);
    for (size_t i = 0; i < m_tables.size(); ++i) {
        Statement *largest = connection.cached("SELECT max(z_pk) FROM " + m_tables[i].table);
        if (!largest || largest->step() != SQLITE_ROW)
            return std::nullopt;
        next[i] = std::max<qint64>(next[i], largest->columnInt64(0) + 1);
        largest->reset();
        Statement *recorded = connection.cached("SELECT value FROM zmeta WHERE key = ?");
        if (!recorded)
            return std::nullopt;
        recorded->bindText(1, QStringLiteral("nextKey.") + m_tables[i].root->name());
        const int rc = recorded->step();
        if (rc == SQLITE_ROW) {
            bool number = false;
            const qint64 value = recorded->columnText(0).toLongLong(&number);
            recorded->reset();
            if (!number)
                return std::nullopt;
            next[i] = std::max(next[i], value);
        } else {
            recorded->reset();
            if (rc != SQLITE_DONE)
                return std::nullopt;
        }
    }
    return next;
}

bool PersistentStore::changedSinceOpening()
{
    if (!m_connection || m_readAtRest || m_letGoOfLog || !m_openingDataVersion
        || m_commitsMade.load(std::memory_order_acquire) != 0)
        return false;
    const std::optional<qint64> now = m_connection->dataVersion();
    return !now || *now != *m_openingDataVersion;
}

bool PersistentStore::checkSchemaUnchanged(Connection &connection, StoreError *error)
{
    const QString refusal =
        QStringLiteral("Another program changed how the document \"%1\" keeps its data (%2), so this window does not "
                       "write to it.")
            .arg(documentName());
    // The document's identity and version, which another program may have
    // changed without touching a table.
    {
        Statement *s = connection.cached("SELECT key, value FROM zmeta WHERE key IN ('uuid', 'modelVersion', 'format')");
        if (!s)
            return StoreError::report(error, StoreError::ChangedElsewhere,
                                      refusal.arg(QStringLiteral("its tables no longer match its version")));
        QHash<QString, QString> meta;
        int rc;
        while ((rc = s->step()) == SQLITE_ROW)
            meta.insert(s->columnText(0), s->columnText(1));
        s->reset();
        if (rc != SQLITE_DONE)
            return StoreError::report(error, StoreError::ChangedElsewhere,
                                      refusal.arg(QStringLiteral("its tables no longer match its version")));
        if (meta.value(QStringLiteral("uuid")).toLower() != m_uuid
            || meta.value(QStringLiteral("modelVersion")) != m_model->versionName()
            || meta.value(QStringLiteral("format")).toInt() > SchemaFormat)
            return StoreError::report(error, StoreError::ChangedElsewhere,
                                      refusal.arg(QStringLiteral("it now says it is of another version")));
    }
    const std::optional<qint64> version = readSchemaVersion(connection);
    if (version && *version == m_schemaVersion.load(std::memory_order_acquire))
        return true;
    // The tables and indexes changed: they are checked as at an opening.
    StoreError e;
    QString refusedIndex;
    if (!version || !checkSchemaObjects(connection, &e) || !checkTables(connection, &e, &refusedIndex))
        return StoreError::report(error, StoreError::ChangedElsewhere,
                                  refusal.arg(refusedIndex.isEmpty()
                                                  ? QStringLiteral("its tables no longer match its version")
                                                  : QStringLiteral("it added or changed the index “%1”").arg(refusedIndex)));
    m_schemaVersion.store(*version, std::memory_order_release);
    return true;
}

bool PersistentStore::keepKeysClearOfFile(Connection &connection, StoreError *error)
{
    const std::optional<std::vector<qint64>> next = keysAfterFile(connection);
    if (!next)
        return StoreError::report(error, StoreError::Corrupt,
                                  QStringLiteral("The document “%1” is damaged: its object keys cannot be read.")
                                      .arg(documentName()));
    QMutexLocker keys(&m_keyLock);
    for (size_t i = 0; i < m_nextKey.size() && i < next->size(); ++i) {
        if ((*next)[i] > LargestKey)
            return StoreError::report(error, StoreError::Corrupt,
                                      QStringLiteral("The document “%1” is damaged: its object keys are out of range.")
                                          .arg(documentName()));
        m_nextKey[i] = std::max(m_nextKey[i], (*next)[i]);
    }
    return true;
}

void PersistentStore::keepKeysClearOf(const PersistentStore &other)
{
    if (&other == this)
        return;
    std::vector<qint64> theirs;
    {
        QMutexLocker lock(&other.m_keyLock);
        theirs = other.m_nextKey;
    }
    QMutexLocker lock(&m_keyLock);
    for (size_t i = 0; i < m_nextKey.size() && i < theirs.size(); ++i)
        m_nextKey[i] = std::max(m_nextKey[i], theirs[i]);
}

namespace {
std::function<void()> &commitHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void PersistentStore::setCommitHookForTesting(std::function<void()> hook)
{
    commitHook() = std::move(hook);
}

void PersistentStore::commitLanded()
{
    if (commitHook())
        commitHook()();
}

std::function<void()> &PersistentStore::integrityGate()
{
    static std::function<void()> gate;
    return gate;
}

void PersistentStore::setIntegrityCheckGateForTesting(std::function<void()> gate)
{
    integrityGate() = std::move(gate);
}

template <typename Work>
void PersistentStore::startIntegrityWork(Work work)
{
    auto notice = std::make_shared<IntegrityNotice>();
    m_integrityNotice = notice;
    m_integrityCheck = std::async(std::launch::async, [work = std::move(work), notice, hold = m_integrityHold] {
        if (hold)
            hold->wait();
        const bool answer = work();
        notice->finished();
        return answer;
    });
}

void PersistentStore::IntegrityNotice::finished()
{
    QMutexLocker locked(&lock);
    done = true;
    if (receiver)
        post(receiver);
}

void PersistentStore::IntegrityNotice::post(QObject *to)
{
    // Delivered only if still wanted then: forgetIntegrityNotice may come
    // between the posting and the delivery.
    QMetaObject::invokeMethod(
        to,
        [notice = shared_from_this()] {
            std::function<void()> run;
            {
                QMutexLocker locked(&notice->lock);
                run = std::move(notice->then);
                notice->then = nullptr;
                notice->receiver = nullptr;
            }
            if (run)
                run();
        },
        Qt::QueuedConnection);
}

bool PersistentStore::integrityKnown()
{
    QMutexLocker lock(&m_integrityLock);
    return !m_integrityCheck.valid() || m_integrityCheck.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void PersistentStore::whenIntegrityKnown(QObject *receiver, std::function<void()> then)
{
    std::shared_ptr<IntegrityNotice> notice;
    {
        QMutexLocker lock(&m_integrityLock);
        notice = m_integrityNotice;
    }
    if (!notice) {
        // No check was started: the answer is known.
        notice = std::make_shared<IntegrityNotice>();
        notice->done = true;
        QMutexLocker lock(&m_integrityLock);
        m_integrityNotice = notice;
    }
    QMutexLocker locked(&notice->lock);
    notice->receiver = receiver;
    notice->then = std::move(then);
    if (notice->done)
        notice->post(receiver);
}

void PersistentStore::forgetIntegrityNotice()
{
    std::shared_ptr<IntegrityNotice> notice;
    {
        QMutexLocker lock(&m_integrityLock);
        notice = m_integrityNotice;
    }
    if (!notice)
        return;
    QMutexLocker locked(&notice->lock);
    notice->receiver = nullptr;
    notice->then = nullptr;
}

void PersistentStore::releaseIntegrityCheck()
{
    if (m_integrityHold)
        m_integrityHold->release();
}

void PersistentStore::IntegrityHold::release()
{
    {
        std::lock_guard<std::mutex> locked(lock);
        open = true;
    }
    opened.notify_all();
}

void PersistentStore::IntegrityHold::wait()
{
    std::unique_lock<std::mutex> locked(lock);
    opened.wait(locked, [this] { return open; });
}

bool PersistentStore::checkedIntact(StoreError *error)
{
    // Whoever needs the answer waits for the check, not for its release.
    releaseIntegrityCheck();
    QMutexLocker lock(&m_integrityLock);
    if (m_integrityCheck.valid()) {
        m_intact = m_integrityCheck.get();
        if (!m_intact && m_checkNotRun && m_checkNotRun->exchange(false)) {
            // Nothing was read of the file's pages: it is busy, never called
            // damaged for that, and the check runs again for the next asker.
            if (!m_closing)
                startIntegrityWork(m_checkWork);
            return StoreError::report(error, StoreError::CannotOpen,
                                      QStringLiteral("The document “%1” could not be checked: another program kept it "
                                                     "from being read. Try again once that program has let go of it.")
                                          .arg(documentName()));
        }
        if (!m_intact)
            markDamaged();
    }
    if (m_intact)
        return true;
    return StoreError::report(error, StoreError::Corrupt, QStringLiteral("The document “%1” is damaged.").arg(documentName()));
}

bool PersistentStore::writeCopyAsRead(const QString &destination, StoreError *error)
{
    if (!m_connection)
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
    return Connection::backupInto(*m_connection, destination, error);
}

bool PersistentStore::checkpoint(StoreError *error)
{
    // What the log holds goes into the file only once the file proved
    // intact: a log left by a session that ended early could otherwise be
    // folded into a damaged file before its check has answered.
    if (!m_connection || m_readOnly || isDamaged() || !checkedIntact())
        return true;
    if (m_letGoOfLog)
        return m_connection->stillAtItsPath(error);
    // The log beside a path another file has taken is that file's once it
    // is used for it: a fold through it would copy the other program's
    // pages into this store's file and mark them folded, lost to the file
    // they belong to.
    if (m_connection->logUsedByAnotherFile())
        return m_connection->stillAtItsPath(error);
    // A fold under way meanwhile holds SQLite's lock of the checkpoint:
    // this one would only be refused.
    waitForFold();
    // PASSIVE never waits: it copies every frame no reader of an older
    // state still needs, and syncs the file once it has them all; the
    // caller asks again later for the rest. A reader of this thread ends
    // only once the caller returns, and another program's whenever it
    // likes: waiting here would only stop the window. The log's frames stay
    // for reuse rather than being cut off and grown again at every save.
    // Only the main file has a log: a checkpoint of every schema would also
    // meet the temporary one, which a statement of this connection may
    // hold locked.
    int logFrames = 0;
    int copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_connection->handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                             &copiedFrames);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
        return StoreError::report(error, StoreError::Internal,
                                  m_connection->lastError(QStringLiteral("Writing the document's log into it")).message());
    if (rc != SQLITE_OK || (logFrames > 0 && copiedFrames < logFrames))
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("The document “%1” is busy: its last save stays in its log for now.")
                                      .arg(documentName()));
    return true;
}

bool PersistentStore::foldLogAwayFromAnotherFile()
{
    if (!m_connection || m_readOnly || m_letGoOfLog || !fileReplacedAtPath() || m_connection->logUsedByAnotherFile())
        return false;
    // As every fold: nothing goes into a file not proved intact.
    if (isDamaged() || !integrityKnown() || !checkedIntact())
        return false;
    waitForFold();
    // Emptied where no reader of ours needs the log; else as much as can
    // go without waiting (a reader of ours holds only pages of this file,
    // which then read as folded to every new reader).
    sqlite3_busy_timeout(m_connection->handle(), 0);
    int logFrames = 0;
    int copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_connection->handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                             &copiedFrames);
    sqlite3_busy_timeout(m_connection->handle(), 10000);
    return rc == SQLITE_OK;
}

bool PersistentStore::letGoOfLogAtPath()
{
    if (m_letGoOfLog)
        return true;
    if (!m_connection || !m_fileIdentity || !fileReplacedAtPath())
        return false;
    // Our pages go into our own file while nobody uses the log for the
    // other one; one that somebody already uses is theirs, and nothing of
    // it is folded anywhere (what a save of ours left unfolded there is
    // lost to our file: every save folds its log at once, so it is rare).
    if (!m_readOnly && !m_connection->logUsedByAnotherFile() && !foldLogAwayFromAnotherFile())
        return false;
    StoreError error;
    std::unique_ptr<Connection> held = Connection::openHeldFileAtRest(*m_fileIdentity, documentName(), &error);
    if (!held) {
        qCWarning(lcStore) << "the document's own file cannot be read apart from its path:" << error.message();
        return false;
    }
    // Every connection through the log closes now, none folding or taking
    // away anything by its name (see ~Connection).
    waitForFold();
    {
        std::lock_guard<std::mutex> locked(m_folding->lock);
        m_folding->connection.reset();
    }
    {
        QMutexLocker lock(&m_spareLock);
        m_spareConnection.reset();
    }
    m_connection = std::move(held);
    m_letGoOfLog = true;
    // The log beside the path is the other file's from now on (empty of
    // ours, or already used for it): the note that it was written for ours
    // goes, or the next opening of that file would set aside the commits
    // another program makes into it.
    LogOwnership::forgetWhenGone(m_path);
    return true;
}

bool PersistentStore::logAtPathStillUsed() const
{
    return m_fileIdentity && Connection::openThroughLogAt(m_path, *m_fileIdentity) > 0;
}

std::unique_ptr<Connection> PersistentStore::openHeldFile(StoreError *error) const
{
    if (!m_letGoOfLog || !m_fileIdentity)
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("The document “%1” still reads its file at its path.").arg(documentName())),
               nullptr;
    return Connection::openHeldFileAtRest(*m_fileIdentity, documentName(), error);
}

namespace {
std::atomic<quint64> foldsMeanwhile{0};
}

std::function<void()> &PersistentStore::checkpointGate()
{
    static std::function<void()> gate;
    return gate;
}

void PersistentStore::setCheckpointGateForTesting(std::function<void()> gate)
{
    checkpointGate() = std::move(gate);
}

quint64 PersistentStore::checkpointsMeanwhileForTesting()
{
    return foldsMeanwhile.load();
}

void PersistentStore::waitForFold()
{
    if (m_fold.valid())
        m_fold.wait();
}

void PersistentStore::checkpointMeanwhile(QObject *receiver, std::function<void(bool, const StoreError &)> then)
{
    // As checkpoint: nothing goes into a file not proved intact, and a
    // file that takes no fold answers at once that nothing is left to fold.
    // The check's answer is asked for only once known: the caller never
    // waits for it.
    if (m_letGoOfLog) {
        // Nothing to fold: the store's file took its log as the path was
        // let go of, and the file at the path is another's.
        QMetaObject::invokeMethod(
            receiver,
            [then = std::move(then), name = documentName()] {
                then(false, StoreError(StoreError::ChangedElsewhere,
                                       QStringLiteral("The document “%1” was moved or replaced on the disk: its log is "
                                                      "not folded into the file now in its place.")
                                           .arg(name)));
            },
            Qt::QueuedConnection);
        return;
    }
    const bool known = integrityKnown();
    if (!known || !m_connection || m_readOnly || isDamaged() || !checkedIntact()) {
        QMetaObject::invokeMethod(
            receiver,
            [then = std::move(then), known] {
                then(known, known ? StoreError()
                                  : StoreError(StoreError::CannotOpen,
                                               QStringLiteral("The document's check of its pages has not answered yet.")));
            },
            Qt::QueuedConnection);
        return;
    }
    // The receiver is looked at on its own thread only, as the answer
    // arrives: a window closed meanwhile takes none.
    QPointer<QObject> answerTo(receiver);
    std::shared_ptr<Folding> folding = m_folding;
    std::shared_future<void> before = m_fold.valid() ? m_fold.share() : std::shared_future<void>();
    foldsMeanwhile.fetch_add(1);
    m_fold = std::async(std::launch::async, [folding, before, answerTo, then = std::move(then), path = m_path,
                                             name = documentName(), gate = checkpointGate(),
                                             identity = m_fileIdentity]() mutable {
        if (before.valid())
            before.wait();
        if (gate)
            gate();
        StoreError error;
        bool folded = false;
        {
            std::lock_guard<std::mutex> locked(folding->lock);
            const bool opening = !folding->connection;
            if (opening)
                folding->connection = Connection::open(path, Connection::Mode::ReadWrite, &error);
            // The path may name another file by now (a sync program put
            // its copy there, the file was moved or deleted): its log
            // beside the path is still the document's, and a fold through
            // that file would write the document's pages into it. The
            // fold's connection must have the document's own file open,
            // looked at just before it folds; one that does not is let go,
            // and the next fold opens the path again.
            // Nor is a log another program took away folded (see
            // Connection::logTakenAway).
            if (folding->connection && identity && folding->connection->fileIdentity() == identity
                && folding->connection->logUsedByAnotherFile()) {
                folding->connection.reset();
                error = StoreError(StoreError::CannotOpen,
                                   QStringLiteral("Another program took the log of “%1” away: it is not folded into "
                                                  "the file.")
                                       .arg(name));
            } else if (folding->connection && (!identity || folding->connection->fileIdentity() != identity)) {
                folding->connection.reset();
                error = StoreError(StoreError::ChangedElsewhere,
                                   QStringLiteral("The document “%1” was moved or replaced on the disk: its log is "
                                                  "not folded into the file now in its place.")
                                       .arg(name));
            }
            // Only now is anything read through it (the setting reads the
            // schema, and with it the log).
            if (folding->connection && opening)
                folding->connection->exec("PRAGMA synchronous=FULL");
            if (folding->connection) {
                // PASSIVE, as checkpoint: never waits for a reader.
                int logFrames = 0;
                int copiedFrames = 0;
                const int rc = sqlite3_wal_checkpoint_v2(folding->connection->handle(), "main",
                                                         SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
                if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    error = folding->connection->lastError(QStringLiteral("Writing the document's log into it"));
                else if (rc != SQLITE_OK || (logFrames > 0 && copiedFrames < logFrames))
                    error = StoreError(StoreError::CannotOpen,
                                       QStringLiteral("The document “%1” is busy: its last save stays in its log for now.")
                                           .arg(name));
                else
                    folded = true;
            }
        }
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [answerTo, then = std::move(then), folded, error] {
                if (answerTo)
                    then(folded, error);
            },
            Qt::QueuedConnection);
    });
}

void PersistentStore::markDamaged()
{
    if (!m_damaged.exchange(true))
        postDamageNotice();
}

void PersistentStore::whenDamaged(QObject *receiver, std::function<void()> then)
{
    {
        QMutexLocker lock(&m_damageNoticeLock);
        m_damageReceiver = receiver;
        m_damageNotice = receiver ? std::move(then) : nullptr;
    }
    if (receiver && m_damaged.load())
        postDamageNotice();
}

void PersistentStore::postDamageNotice()
{
    QMutexLocker lock(&m_damageNoticeLock);
    if (!m_damageReceiver || !m_damageNotice)
        return;
    // Posted to the receiver, so that a receiver gone before the delivery
    // takes its call with it.
    QMetaObject::invokeMethod(m_damageReceiver, std::move(m_damageNotice), Qt::QueuedConnection);
    m_damageNotice = nullptr;
}

std::optional<QString> PersistentStore::documentValue(const QString &key) const
{
    QMutexLocker lock(&m_documentValuesLock);
    const auto found = m_documentValues.constFind(key);
    if (found == m_documentValues.constEnd())
        return std::nullopt;
    return *found;
}

bool PersistentStore::writeDocumentValue(Connection &connection, const QString &key,
                                         const std::optional<QString> &value, StoreError *error)
{
    Statement *s = value ? connection.cached("INSERT OR REPLACE INTO zmeta(key, value) VALUES (?, ?)")
                         : connection.cached("DELETE FROM zmeta WHERE key = ?");
    if (!s)
        return StoreError::report(error, StoreError::Internal, QStringLiteral("Saving a document value failed."));
    s->bindText(1, DocumentValuePrefix + key);
    if (value)
        s->bindText(2, *value);
    return stepWrite(connection, s, QStringLiteral("Saving a document value"), error);
}

void PersistentStore::noteDocumentValue(const QString &key, const std::optional<QString> &value)
{
    if (value)
        m_valuesGuarded = true;
    QMutexLocker lock(&m_documentValuesLock);
    if (value)
        m_documentValues.insert(key, *value);
    else
        m_documentValues.remove(key);
}

ObjectID PersistentStore::objectIDFor(const EntityDescription *entity, qint64 key) const
{
    return ObjectID(entity, key, m_uuid);
}

std::optional<qint64> PersistentStore::schemaVersion(Connection &connection)
{
    return readSchemaVersion(connection);
}

std::optional<ObjectID> PersistentStore::managedObjectIDForURIRepresentation(const QUrl &uri) const
{
    if (!uri.isValid() || uri.scheme() != QLatin1String("x-qvdb")
        || uri.host().compare(m_uuid, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    static const QRegularExpression path(QStringLiteral("^/([A-Za-z_][A-Za-z0-9_]*)/p([1-9][0-9]{0,17})$"));
    const QRegularExpressionMatch match = path.match(uri.path());
    if (!match.hasMatch())
        return std::nullopt;
    const EntityDescription *entity = m_model->entityNamed(match.captured(1));
    if (!entity)
        return std::nullopt;
    return ObjectID(entity, match.captured(2).toLongLong(), m_uuid);
}

const PersistentStore::TableLayout &PersistentStore::tableLayout(const EntityDescription *entity) const
{
    return m_tables[size_t(m_tableOfEntity[size_t(entity->index())])];
}

const PersistentStore::EntityLayout &PersistentStore::entityLayout(const EntityDescription *entity) const
{
    return m_entityLayouts[size_t(entity->index())];
}

int PersistentStore::entityId(const EntityDescription *entity) const
{
    return m_entityIds[size_t(entity->index())];
}

QByteArray PersistentStore::entityIdList(const std::vector<const EntityDescription *> &entities) const
{
    QByteArray out;
    for (const EntityDescription *e : entities) {
        if (!out.isEmpty())
            out += ", ";
        out += QByteArray::number(entityId(e));
    }
    return out;
}

} // namespace platform
