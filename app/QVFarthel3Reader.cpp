/*
 * Reads an SQLite file laid out as an object store into lists of records, one list per entity of a
 * fixed table of names. read() copies the file and its write-ahead log into a private folder, and
 * readCopy() opens that copy, checks its soundness and schema, works out the entity tree and then
 * selects the rows. The table in entityLayouts() drives both the SQL and the check of each value
 * in readValue(). Refusals go through fail(), which drops what was gathered and keeps the reason,
 * so the outcome is the whole file or nothing. The checks must come before the selects, because
 * the later steps rely on plain tables and an unbroken tree.
 */
#include "app/QVFarthel3Reader.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/foundation/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// These spellings match the names in entityLayouts(), under which the records are stored.
const QString QVFarthel3Reader::PayeeEntity = QStringLiteral("Payee");
const QString QVFarthel3Reader::InvoiceEntity = QStringLiteral("Invoice");
const QString QVFarthel3Reader::InventorEntity = QStringLiteral("Inventor");
const QString QVFarthel3Reader::TemplateEntity = QStringLiteral("InvoiceTemplate");
const QString QVFarthel3Reader::TemplatePageEntity = QStringLiteral("InvoiceTemplatePage");
const QString QVFarthel3Reader::ElementEntity = QStringLiteral("InvoiceElement");
const QString QVFarthel3Reader::TemplateColumnEntity = QStringLiteral("InvoiceTemplateColumn");

namespace {

// What a column may hold. Anything else in it refuses the file.
enum class Kind {
    Text,       // TEXT
    // An integer 42 gives the text "42", so codes compare alike whichever way they were stored.
    Identifier, // TEXT, or INTEGER read as its text (numbers and codes)
    Integer,    // INTEGER
    Boolean,    // INTEGER, non-zero is true
    Decimal,    // INTEGER or REAL, as a decimal through its shortest text
    Real,       // INTEGER or REAL
    Date,       // INTEGER or REAL seconds since the reference date
    Data,       // BLOB
    // Only its being an integer is checked here; whether a row with that key exists is not looked
    // up.
    Key,        // INTEGER: the Z_PK of a row of the relationship's entity
};

// The name is the key in a record's values and, through columnName(), the column in the file.
struct KeyLayout {
    const char *name;
    Kind kind;
};

// The keys are wishes, not demands: readCopy() leaves out those whose column the file lacks.
struct EntityLayout {
    const char *name;
    std::vector<KeyLayout> keys;
};

// The only entities, tables and columns this reader ever names in SQL.
const std::vector<EntityLayout> &entityLayouts()
{
    // Built once and then constant. readCopy() keeps pointers to its KeyLayout entries while it
    // reads rows, so the vectors must not change after this.
    static const std::vector<EntityLayout> layouts = {
        {"Payee",
         {{"address", Kind::Text},
          {"company", Kind::Text},
          {"email", Kind::Text},
          {"phone", Kind::Text},
          {"iscompany", Kind::Boolean},
          {"firstname", Kind::Text},
          {"lastname", Kind::Text}}},
        {"Invoice",
         {{"date", Kind::Date},
          {"dueDate", Kind::Date},
          {"nr", Kind::Identifier},
          {"comments", Kind::Text},
          {"tax2", Kind::Decimal},
          {"discountPercent", Kind::Decimal},
          {"status", Kind::Integer},
          {"billPayee", Kind::Key},
          {"template", Kind::Key},
          {"style", Kind::Integer}}},
        {"Inventor",
         {{"item", Kind::Text},
          {"sku", Kind::Identifier},
          {"unitPrice", Kind::Decimal},
          {"tax", Kind::Decimal},
          {"quantity", Kind::Decimal},
          {"invoice", Kind::Key}}},
        {"InvoiceTemplate",
         {{"name", Kind::Text},
          {"creationDate", Kind::Date},
          {"size", Kind::Text},
          {"positions", Kind::Text},
          {"backgroundType", Kind::Integer},
          {"backgroundColor", Kind::Data},
          {"backgroundColor2", Kind::Data},
          {"backgroundGradientAngle", Kind::Integer},
          {"backgroundImage", Kind::Data},
          {"backgroundImageType", Kind::Integer},
          {"previewImageData", Kind::Data}}},
        {"InvoiceTemplatePage", {{"tag", Kind::Integer}, {"previewImageData", Kind::Data}, {"template", Kind::Key}}},
        {"InvoiceElement",
         {{"type", Kind::Integer},
          {"frame", Kind::Text},
          {"orderNr", Kind::Integer},
          {"isHidden", Kind::Boolean},
          {"style", Kind::Integer},
          {"text", Kind::Data},
          {"textAttributes", Kind::Data},
          {"color", Kind::Data},
          {"image", Kind::Data},
          {"page", Kind::Key}}},
        {"InvoiceTemplateColumn",
         {{"colID", Kind::Text},
          {"name", Kind::Text},
          {"nr", Kind::Integer},
          {"visible", Kind::Boolean},
          {"width", Kind::Real},
          {"textAttributes", Kind::Data},
          {"element", Kind::Key}}},
    };
    return layouts;
}

// The object store's column of a key: "Z" and the key upper-cased.
QByteArray columnName(const char *key)
{
    // "dueDate" gives "ZDUEDATE". Root entities get their table name the same way:
    // "InvoiceTemplate" gives "ZINVOICETEMPLATE".
    return "Z" + QByteArray(key).toUpper();
}

QByteArray quoted(const QByteArray &identifier)
{
    // Only names of the fixed list come here ([A-Z0-9_]); quoting keeps even
    // those from ever reading as a keyword.
    return '"' + identifier + '"';
}

// Dates before year 1 or after year 9999 are no dates Farthel wrote.
constexpr double EarliestDate = -63.2e9;
constexpr double LatestDate = 252.5e9;

// Entities of the file's model: more than any real model has is damage.
constexpr int MaxEntities = 4096;
// Bounds the walk from an entity up to its root in chainOf().
constexpr int MaxEntityDepth = 64;

// Also right for a handle whose opening failed, which SQLite still expects to be closed; null is
// ignored.
struct DatabaseCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Missing stands apart from Failed because a missing log is normal while a missing data file
// refuses the import.
enum class CopyResult { Copied, Missing, NotAFile, TooLarge, Failed };

// Copies `source` into `target` (which exists, empty, when `create` is off;
// which must not exist when it is on). The source is opened read-only and
// without blocking, so that a pipe or device put in the file's place can
// neither hang nor feed us: only a regular file is read.
CopyResult copyFile(const QString &source, const QString &target, bool create, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(source);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // errno has to be read before any other call can change it.
    if (fd < 0)
        return errno == ENOENT ? CopyResult::Missing : CopyResult::Failed;
    const FileCloser closer{fd};
    struct stat info {};
    // Asks the open descriptor, so the answer holds for the file being copied even if the path
    // changes.
    if (::fstat(fd, &info) != 0)
        return CopyResult::Failed;
    if (!S_ISREG(info.st_mode))
        return CopyResult::NotAFile;
    if (info.st_size > maxBytes)
        return CopyResult::TooLarge;

    QFile out(target);
    // NewOnly makes the opening fail when something already has the target's name, so nothing
    // there is overwritten.
    if (!out.open(QIODevice::WriteOnly | (create ? QIODevice::NewOnly : QIODevice::ExistingOnly)))
        return CopyResult::Failed;
    // The log holds the same private data as the file, so only the owner may read its copy.
    if (create)
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    std::vector<char> buffer(1 << 20);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CopyResult::Failed;
        if (n == 0)
            break;
        total += n;
        // Counted again while copying, since the file may grow after its size was taken.
        if (total > maxBytes)
            return CopyResult::TooLarge;
        // A short write, as on a full disk, would leave a truncated copy, so it fails.
        if (out.write(buffer.data(), n) != n)
            return CopyResult::Failed;
    }
    // QFile buffers its writes, so an error in the last of them may show only when they are
    // flushed.
    return out.flush() ? CopyResult::Copied : CopyResult::Failed;
}

// The folder of the private copy goes with everything SQLite made beside it.
struct FolderRemover {
    QString folder;
    ~FolderRemover()
    {
        // The test matters: QDir takes an empty path as the current directory, which would then be
        // deleted with all it holds.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
};

// Gives a null statement on failure. The error code stays on the connection, where run() picks it
// up.
Statement prepare(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), 0, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return Statement();
    }
    return Statement(raw);
}

// Reasons are shown to the user, so each passes through the string table.
QString text(const char *key)
{
    return platform::localized(QString::fromUtf8(key));
}

QString reasonForSQLite(int code)
{
    // Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779
    // & 0xff is 11, SQLITE_CORRUPT.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return text("It is not a data file of Farthel.");
    case SQLITE_CORRUPT:
        return text("It is damaged.");
    case SQLITE_TOOBIG:
        return text("It holds a value that is too large.");
    case SQLITE_NOMEM:
        return text("There is not enough memory to read it.");
    default:
        return text("It can't be read.");
    }
}

// A checked reading of one value of a row.
enum class ValueResult { Present, Absent, WrongKind, TooLarge };

// Judges the value by how this row stores it, not by the column's declared type, because SQLite
// lets the two differ. On Present, `value` is set; `bytes` grows by the size of texts and blobs
// only, and numbers are not counted.
ValueResult readValue(sqlite3_stmt *row, int column, Kind kind, const QVFarthel3Reader::Limits &limits,
                      QVariant *value, qint64 *bytes)
{
    // Asked before any other access, since reading a column in another form may convert it and
    // leave its type undefined.
    const int type = sqlite3_column_type(row, column);
    if (type == SQLITE_NULL)
        return ValueResult::Absent;
    switch (kind) {
    case Kind::Text:
    case Kind::Identifier: {
        // Only identifiers may be integers; an integer in a plain text key refuses the file.
        if (type == SQLITE_INTEGER && kind == Kind::Identifier) {
            *value = QString::number(sqlite3_column_int64(row, column));
            return ValueResult::Present;
        }
        if (type != SQLITE_TEXT)
            return ValueResult::WrongKind;
        // The size in UTF-8, even when the database stores UTF-16, so the limit is tested on the
        // bytes that are copied.
        const int size = sqlite3_column_bytes(row, column);
        if (size > limits.maxTextBytes)
            return ValueResult::TooLarge;
        const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
        if (!utf8)
            return ValueResult::TooLarge; // out of memory
        *bytes += size;
        *value = QString::fromUtf8(utf8, size);
        return ValueResult::Present;
    }
    case Kind::Integer:
    case Kind::Key:
        // A REAL is refused even when whole: 1.0 is not taken as 1.
        if (type != SQLITE_INTEGER)
            return ValueResult::WrongKind;
        *value = qint64(sqlite3_column_int64(row, column));
        return ValueResult::Present;
    case Kind::Boolean:
        if (type != SQLITE_INTEGER)
            return ValueResult::WrongKind;
        *value = sqlite3_column_int64(row, column) != 0;
        return ValueResult::Present;
    case Kind::Decimal: {
        // Whole numbers skip the detour through double, which would round those beyond 2^53.
        if (type == SQLITE_INTEGER) {
            *value = QVariant::fromValue(platform::Decimal::fromInt64(sqlite3_column_int64(row, column)));
            return ValueResult::Present;
        }
        if (type != SQLITE_FLOAT)
            return ValueResult::WrongKind;
        const platform::Decimal decimal = platform::Decimal::fromDouble(sqlite3_column_double(row, column));
        if (decimal.isNaN())
            return ValueResult::WrongKind;
        *value = QVariant::fromValue(decimal);
        return ValueResult::Present;
    }
    case Kind::Real:
    case Kind::Date: {
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
            return ValueResult::WrongKind;
        // SQLite converts an integer to double here, so both storage classes take one path.
        const double number = sqlite3_column_double(row, column);
        // SQLite can store an infinity, which would be of no use as a width or a date.
        if (!std::isfinite(number))
            return ValueResult::WrongKind;
        if (kind == Kind::Real) {
            *value = number;
            return ValueResult::Present;
        }
        // The limits apply to the stored number, before the shift to the epoch. A stored 0 is the
        // reference date itself.
        if (number < EarliestDate || number > LatestDate)
            return ValueResult::WrongKind;
        *value = QVariant::fromValue(
            platform::Date::fromSecondsSinceEpoch(number + QVFarthel3Reader::ReferenceDateSinceEpoch));
        return ValueResult::Present;
    }
    case Kind::Data: {
        if (type != SQLITE_BLOB)
            return ValueResult::WrongKind;
        const int size = sqlite3_column_bytes(row, column);
        if (size > limits.maxDataBytes)
            return ValueResult::TooLarge;
        // Must come before the blob is fetched: SQLite returns a null pointer for an empty blob,
        // which the next test would take for lack of memory.
        if (size == 0)
            return ValueResult::Absent;
        const void *data = sqlite3_column_blob(row, column);
        if (!data)
            return ValueResult::TooLarge; // out of memory
        *bytes += size;
        *value = QByteArray(static_cast<const char *>(data), size);
        return ValueResult::Present;
    }
    }
    return ValueResult::WrongKind;
}

// One row of the model's table of entities. A parent of 0 marks a root.
struct EntityRow {
    qint64 number = 0;
    QString name;
    qint64 parent = 0;
};

} // namespace

QStringList QVFarthel3Reader::entityNames()
{
    QStringList names;
    for (const EntityLayout &entry : entityLayouts())
        names << QString::fromLatin1(entry.name);
    return names;
}

// An unknown name gives an empty list; the comparison is case-sensitive.
QStringList QVFarthel3Reader::keysOfEntity(const QString &entityName)
{
    QStringList keys;
    for (const EntityLayout &entry : entityLayouts()) {
        if (entityName == QLatin1String(entry.name)) {
            for (const KeyLayout &key : entry.keys)
                keys << QString::fromLatin1(key.name);
        }
    }
    return keys;
}

QVFarthel3Reader::QVFarthel3Reader() = default;

QVFarthel3Reader::QVFarthel3Reader(const Limits &limits) : m_limits(limits) {}

// Returns false in every case, so that callers can refuse and leave in one statement. Clearing
// both containers keeps entities read before the failure from reaching a caller.
bool QVFarthel3Reader::fail(const QString &reason)
{
    m_error = reason;
    m_present.clear();
    m_records.clear();
    platform::log(platform::LogLevel::Warning, QStringLiteral("Farthel data file refused: %1").arg(reason));
    return false;
}

bool QVFarthel3Reader::read(const QString &path)
{
    // Starts from nothing, so one reader can read several files in turn without mixing them.
    m_error.clear();
    m_present.clear();
    m_records.clear();

    // A copy of our own, in a folder of its own that nobody else can enter:
    // SQLite may add its shared-memory file beside it, never beside the original.
    const QString copy = platform::PrivateTemp::createFileInNewFolder(QStringLiteral("Farthel.sqlite"));
    if (copy.isEmpty())
        return fail(text("No private copy of it can be made."));
    // Declared before the copying starts, so that each return from here on removes the folder, a
    // half-written copy included.
    const FolderRemover remover{QFileInfo(copy).absolutePath()};

    // The target was already created with the folder, hence no creation here. The limit applies to
    // the data file and to its log separately.
    switch (copyFile(path, copy, false, m_limits.maxFileBytes)) {
    case CopyResult::Copied:
        break;
    case CopyResult::Missing:
        return fail(text("It no longer exists."));
    case CopyResult::NotAFile:
        return fail(text("It is not a file."));
    case CopyResult::TooLarge:
        return fail(text("It is larger than any data file of Farthel."));
    case CopyResult::Failed:
        return fail(text("It can't be read."));
    }
    // Recent changes may still sit in the write-ahead log beside the file.
    switch (copyFile(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"), true, m_limits.maxFileBytes)) {
    // A database that was closed in good order usually has no log, so a missing one is no error.
    case CopyResult::Copied:
    case CopyResult::Missing:
        break;
    case CopyResult::NotAFile:
    case CopyResult::Failed:
        return fail(text("It can't be read."));
    case CopyResult::TooLarge:
        return fail(text("It is larger than any data file of Farthel."));
    }
    // SQLite finds the log by its name, the database's name with "-wal" added, which is why the
    // copy kept that suffix. readCopy() closes the database before it returns, so the folder is
    // removed afterwards.
    return readCopy(copy);
}

// Goes from the general to the particular: connection settings, soundness, forbidden schema
// objects, the entity tree, then the rows of each entity. Each stage relies on what the earlier
// ones refused.
bool QVFarthel3Reader::readCopy(const QString &copyPath)
{
    sqlite3 *raw = nullptr;
    const QByteArray file = QFile::encodeName(copyPath);
    // NOMUTEX is enough because the connection stays within this call. EXRESCODE makes SQLite
    // return extended codes, which reasonForSQLite() reduces again.
    const int opened = sqlite3_open_v2(file.constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE
                                           | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE,
                                       nullptr);
    // Takes ownership before the result is looked at, because a failed opening can still leave a
    // handle to close.
    const Database db(raw);
    if (opened != SQLITE_OK)
        return fail(reasonForSQLite(opened));

    // The file's schema must not be able to run anything of ours, change
    // itself or act behind our back; values are bounded before they are
    // copied out.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // With this off, expressions inside the schema may not call functions that SQLite does not
    // count as harmless.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Triggers and views are also refused further down, but queries run before that check, so they
    // are switched off first.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // The 16 MiB on top let a value slightly over its limit still reach readValue(), whose refusal
    // names the key. One far over it ends in SQLITE_TOOBIG, with a general reason.
    const qint64 lengthLimit = std::max(m_limits.maxDataBytes, m_limits.maxTextBytes) + (qint64(16) << 20);
    // sqlite3_limit() takes an int, so a larger sum is capped rather than wrapped.
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, int(std::min<qint64>(lengthLimit, INT_MAX)));
    sqlite3_limit(db.get(), SQLITE_LIMIT_ATTACHED, 0);
    // query_only stops statements that would change the database, and cell_size_check tests the
    // cells of a page as it is loaded, so damage shows as an error early.
    for (const char *pragma : {"PRAGMA trusted_schema=OFF", "PRAGMA query_only=ON", "PRAGMA cell_size_check=ON"}) {
        const int rc = sqlite3_exec(db.get(), pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return fail(reasonForSQLite(rc));
    }

    // Runs a statement of ours to its end; false (with the reason) when
    // SQLite refuses it or the file breaks while it runs.
    const auto run = [&](const QByteArray &sql, const std::function<bool(sqlite3_stmt *)> &bind,
                         const std::function<bool(sqlite3_stmt *)> &eachRow) -> bool {
        // The statement is finalized on each way out of the lambda.
        Statement statement = prepare(db.get(), sql);
        if (!statement)
            return fail(reasonForSQLite(sqlite3_extended_errcode(db.get())));
        // An empty function means the statement has no parameters.
        if (bind && !bind(statement.get()))
            return fail(text("It can't be read."));
        for (;;) {
            const int rc = sqlite3_step(statement.get());
            if (rc == SQLITE_DONE)
                return true;
            if (rc != SQLITE_ROW)
                return fail(reasonForSQLite(rc));
            // Stops without calling fail(), so a callback that returns false must leave its own
            // reason for the caller.
            if (!eachRow(statement.get()))
                return false;
        }
    };

    // The whole file must be sound.
    int checkRows = 0;
    bool sound = false;
    if (!run("PRAGMA quick_check", {}, [&](sqlite3_stmt *row) {
            ++checkRows;
            // A sound file gives the single row "ok". The flag is worked out anew for each row, so
            // a second row turns it false again. A null text becomes an empty array and does not
            // match.
            sound = checkRows == 1
                    && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(row, 0))) == "ok";
            return true;
        }))
        return false;
    if (!sound)
        return fail(text("It is damaged."));

    // No views, triggers or virtual tables: the object store never
    // writes any, and reading must never run code the file brought along.
    qint64 foreign = -1;
    // LIKE ignores the case of ASCII letters, so the spelling of the stored statement does not
    // matter.
    if (!run("SELECT count(*) FROM sqlite_schema WHERE type IN ('view', 'trigger')"
             " OR (type = 'table' AND sql LIKE 'CREATE VIRTUAL%')",
             {}, [&](sqlite3_stmt *row) {
                 foreign = sqlite3_column_int64(row, 0);
                 return true;
             }))
        return false;
    // The count starts at -1, so a query that gave no row refuses the file too.
    if (foreign != 0)
        return fail(text("It holds views, triggers or virtual tables, which a data file of Farthel never has."));

    // Held in one variable because the check of Z_PRIMARYKEY compares m_error with it, to tell a
    // missing table from SQLite's own errors.
    const QString layout = text("Its layout is not one of Farthel's data files.");

    // A table of the fixed list, as it is in this file: a plain table, with
    // which of the wanted columns it has. False when it is missing or not
    // plain, or a wanted column is generated or hidden.
    const auto columnsOfTable = [&](const QByteArray &table, const QList<QByteArray> &wanted,
                                    QSet<QByteArray> *present) -> bool {
        int tables = 0;
        bool plain = false;
        // Table names in SQLite ignore case, so the search does too. The type is not part of the
        // condition, so an index or view of this name is found and then refused.
        if (!run("SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE",
                 [&](sqlite3_stmt *s) {
                     // The name is bound as a value, not pasted into the SQL; SQLITE_TRANSIENT
                     // makes SQLite take its own copy.
                     return sqlite3_bind_text(s, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT)
                            == SQLITE_OK;
                 },
                 [&](sqlite3_stmt *row) {
                     ++tables;
                     plain = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(row, 0))) == "table";
                     return true;
                 }))
            return false;
        // No match means the table is missing, and more than one leaves it unclear which is meant.
        if (tables != 1 || !plain)
            return fail(layout);
        bool hidden = false;
        if (!run("SELECT name, hidden FROM pragma_table_xinfo(?1)",
                 [&](sqlite3_stmt *s) {
                     return sqlite3_bind_text(s, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT)
                            == SQLITE_OK;
                 },
                 [&](sqlite3_stmt *row) {
                     // Column names ignore case as well; the wanted names are in capitals, so the
                     // file's are brought to the same form.
                     const QByteArray name =
                         QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(row, 0))).toUpper();
                     for (const QByteArray &column : wanted) {
                         if (name == column) {
                             present->insert(column);
                             // Only wanted columns count; a generated column that is not read does
                             // not refuse the file.
                             hidden = hidden || sqlite3_column_int64(row, 1) != 0;
                         }
                     }
                     return true;
                 }))
            return false;
        if (hidden)
            return fail(text("It holds generated columns, which a data file of Farthel never has."));
        return true;
    };

    // The entities of the file's model.
    QSet<QByteArray> keyTableColumns;
    if (!columnsOfTable("Z_PRIMARYKEY", {"Z_ENT", "Z_NAME", "Z_SUPER"}, &keyTableColumns)) {
        // Without its table of entities this is no file of the object store.
        if (m_error == layout)
            m_error = text("It is not a data file of Farthel.");
        return false;
    }
    // All three columns are needed here, while for the entities' own tables a missing key column
    // is tolerated.
    if (keyTableColumns.size() != 3)
        return fail(layout);
    // The two maps mirror each other: number to entity for walking up the tree, name to number for
    // finding the entities of the fixed list.
    QHash<qint64, EntityRow> entities;
    QHash<QString, qint64> numberOfName;
    bool wellFormed = true;
    if (!run("SELECT \"Z_ENT\", \"Z_NAME\", \"Z_SUPER\" FROM \"Z_PRIMARYKEY\"", {}, [&](sqlite3_stmt *row) {
            EntityRow entity;
            // The types are checked before the values are fetched, since SQLite would otherwise
            // convert them silently. Only Z_SUPER may be null.
            if (sqlite3_column_type(row, 0) != SQLITE_INTEGER || sqlite3_column_type(row, 1) != SQLITE_TEXT
                || (sqlite3_column_type(row, 2) != SQLITE_INTEGER && sqlite3_column_type(row, 2) != SQLITE_NULL)
                || sqlite3_column_bytes(row, 1) > 256 || entities.size() >= MaxEntities) {
                // Goes on to the next row instead of stopping: a false return would end run()
                // without a reason. The flag is looked at afterwards.
                wellFormed = false;
                return true;
            }
            entity.number = sqlite3_column_int64(row, 0);
            entity.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 1)),
                                            sqlite3_column_bytes(row, 1));
            // A null parent and a stored 0 both mean a root, where chainOf() stops.
            entity.parent = sqlite3_column_type(row, 2) == SQLITE_NULL ? 0 : sqlite3_column_int64(row, 2);
            // 0 is taken as "no parent", so no entity may bear it. A repeated number or name would
            // make one of the maps ambiguous.
            if (entity.number <= 0 || entities.contains(entity.number) || numberOfName.contains(entity.name)) {
                wellFormed = false;
                return true;
            }
            entities.insert(entity.number, entity);
            numberOfName.insert(entity.name, entity.number);
            return true;
        }))
        return false;
    if (!wellFormed)
        return fail(layout);

    // The chain of an entity up to its root; empty for a broken chain.
    const auto chainOf = [&](qint64 number) -> QList<qint64> {
        // For an entity 5 under 3, with 3 a root, the chain is {5, 3}: the entity itself first,
        // its root last.
        QList<qint64> chain;
        while (number != 0) {
            // An unknown parent, a loop or too great a depth breaks the chain. The size is tested
            // before adding, so 65 entities still pass and a 66th does not.
            if (!entities.contains(number) || chain.contains(number) || chain.size() > MaxEntityDepth)
                return {};
            chain << number;
            number = entities.value(number).parent;
        }
        return chain;
    };

    // The objects of each entity of the fixed list.
    const QStringList ours = entityNames();
    // Both totals run over all entities, so the limits hold for the file as a whole and not for
    // each table.
    qint64 rows = 0;
    qint64 bytes = 0;
    for (const EntityLayout &entry : entityLayouts()) {
        const QString entityName = QString::fromLatin1(entry.name);
        // Such an entity is skipped and stays out of m_present, which is no error.
        if (!numberOfName.contains(entityName))
            continue; // an older model without it
        const qint64 number = numberOfName.value(entityName);
        const QList<qint64> chain = chainOf(number);
        if (chain.isEmpty())
            return fail(layout);
        // The store keeps the rows of a whole entity tree in the table of its root, so the root's
        // name gives the table.
        const QString root = entities.value(chain.last()).name;
        // The root's name goes into the SQL as a table name, so it must be one of the fixed list
        // and not whatever the file says.
        if (!ours.contains(root))
            return fail(layout);
        // The entity and every entity below it.
        QList<qint64> numbers;
        for (auto it = entities.constBegin(); it != entities.constEnd(); ++it) {
            const QList<qint64> other = chainOf(it.key());
            // A broken chain anywhere in the model refuses the file, even for an entity that is
            // not imported.
            if (other.isEmpty())
                return fail(layout);
            // The entity is in its own chain, so `numbers` holds at least that one. With 3 wanted
            // and 5 below it, both 3 and 5 are taken.
            if (other.contains(number))
                numbers << it.key();
        }
        // A QHash has no fixed order; sorting gives the same parameter order on each run.
        std::sort(numbers.begin(), numbers.end());

        const QByteArray table = columnName(root.toLatin1().constData());
        QList<QByteArray> wanted{"Z_PK", "Z_ENT"};
        for (const KeyLayout &key : entry.keys)
            wanted << columnName(key.name);
        QSet<QByteArray> present;
        // Fills `present` with the wanted columns this file has; older layouts may lack some.
        if (!columnsOfTable(table, wanted, &present))
            return false;
        if (!present.contains("Z_PK") || !present.contains("Z_ENT"))
            return fail(layout);

        // Z_PK is result column 0, so the key read[i] stands in column i + 1. The SQL and `read`
        // must grow together to keep that match.
        QByteArray sql = "SELECT " + quoted("Z_PK");
        std::vector<const KeyLayout *> read;
        for (const KeyLayout &key : entry.keys) {
            if (present.contains(columnName(key.name))) {
                sql += ", " + quoted(columnName(key.name));
                read.push_back(&key);
            }
        }
        // The table may also hold rows of sibling entities, which the condition on Z_ENT keeps
        // out.
        sql += " FROM " + quoted(table) + " WHERE " + quoted("Z_ENT") + " IN (";
        // Three numbers give "IN (?, ?, ?)".
        for (qsizetype i = 0; i < numbers.size(); ++i)
            sql += i == 0 ? "?" : ", ?";
        sql += ") ORDER BY " + quoted("Z_PK");

        QList<Record> records;
        // Made anew for each entity, because keys need to be unique only within one list of
        // records.
        QSet<qint64> keys;
        // The row callback leaves its reason here, since run() adds none when a callback stops it.
        QString refusal;
        const bool completed = run(
            sql,
            [&](sqlite3_stmt *s) {
                for (qsizetype i = 0; i < numbers.size(); ++i) {
                    // SQLite counts parameters from 1, the list from 0.
                    if (sqlite3_bind_int64(s, int(i + 1), numbers.at(i)) != SQLITE_OK)
                        return false;
                }
                return true;
            },
            [&](sqlite3_stmt *row) {
                // Exactly maxRows objects pass; the next one refuses the file.
                if (++rows > m_limits.maxRows) {
                    refusal = text("It holds more objects than can be imported at once.");
                    return false;
                }
                Record record;
                if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) {
                    refusal = text("It is damaged.");
                    return false;
                }
                record.key = sqlite3_column_int64(row, 0);
                // Relationships refer to rows by this key, so a repeated one would leave their
                // target unclear.
                if (keys.contains(record.key)) {
                    refusal = text("It is damaged.");
                    return false;
                }
                keys.insert(record.key);
                for (size_t i = 0; i < read.size(); ++i) {
                    QVariant value;
                    switch (readValue(row, int(i + 1), read[i]->kind, m_limits, &value, &bytes)) {
                    case ValueResult::Present:
                        // Stored under the layout's name, such as "dueDate", not under the
                        // column's.
                        record.values.insert(QString::fromLatin1(read[i]->name), value);
                        break;
                    // The key is left out of the record, so a null, an empty blob and a column the
                    // file lacks all look the same to the caller.
                    case ValueResult::Absent:
                        break;
                    case ValueResult::WrongKind:
                        refusal = text("Its value “%1” of “%2” has the wrong kind.")
                                      .arg(QString::fromLatin1(read[i]->name), entityName);
                        return false;
                    case ValueResult::TooLarge:
                        refusal = text("Its value “%1” of “%2” is too large.")
                                      .arg(QString::fromLatin1(read[i]->name), entityName);
                        return false;
                    }
                }
                // Tested after the whole row was read, so the total can pass the limit by at most
                // one row's data before reading stops.
                if (bytes > m_limits.maxTotalBytes) {
                    refusal = text("It holds more data than can be imported at once.");
                    return false;
                }
                records.append(std::move(record));
                return true;
            });
        // Looked at before `completed`, because a refusal by the callback has not gone through
        // fail() yet. Without one, an incomplete run has already set its own reason.
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!completed)
            return false;
        // An entity without rows is listed too, with an empty list of records, which tells it
        // apart from one the model lacks.
        m_present << entityName;
        m_records.insert(entityName, records);
    }
    return true;
}
