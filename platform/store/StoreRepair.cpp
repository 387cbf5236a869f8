#include "platform/store/StoreRepair.h"

#include "platform/store/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <sqlite3.h>
#include <vector>

namespace platform {

namespace {

// A statement of our own here: rows are copied value for value, whatever
// their type, which the store's Statement does not hand out.
struct RepairStatement {
    sqlite3_stmt *stmt = nullptr;
    RepairStatement(sqlite3 *db, const QByteArray &sql) { sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr); }
    ~RepairStatement() { sqlite3_finalize(stmt); }
    RepairStatement(const RepairStatement &) = delete;
    RepairStatement &operator=(const RepairStatement &) = delete;
};

QByteArray quotedIdentifier(const QByteArray &name)
{
    QByteArray out = name;
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

struct RepairSchemaEntry {
    QByteArray type;
    QByteArray name;
    QByteArray sql;
};

// Copies the rows of `table` that read. A scan in key order stops at the
// first page that fails; the keys after it are then tried one by one, up
// to `lastKey`, until one reads and the scan goes on from there.
bool copyReadableRows(sqlite3 *from, sqlite3 *to, const QByteArray &table, qint64 lastKey, qint64 *copied, bool *complete)
{
    const QByteArray name = quotedIdentifier(table);
    RepairStatement count(from, "SELECT * FROM " + name + " LIMIT 0");
    if (!count.stmt) {
        *complete = false;
        return true;
    }
    const int columns = sqlite3_column_count(count.stmt);
    QByteArray placeholders;
    for (int i = 0; i < columns; ++i)
        placeholders += i ? ",?" : "?";
    RepairStatement insert(to, "INSERT INTO " + name + " VALUES (" + placeholders + ")");
    RepairStatement scan(from, "SELECT rowid, * FROM " + name + " WHERE rowid > ? ORDER BY rowid");
    RepairStatement probe(from, "SELECT rowid, * FROM " + name + " WHERE rowid = ?");
    if (!insert.stmt || !scan.stmt || !probe.stmt)
        return false;
    auto copy = [&](sqlite3_stmt *row) {
        for (int i = 0; i < columns; ++i)
            sqlite3_bind_value(insert.stmt, i + 1, sqlite3_column_value(row, i + 1));
        const int rc = sqlite3_step(insert.stmt);
        sqlite3_reset(insert.stmt);
        sqlite3_clear_bindings(insert.stmt);
        if (rc == SQLITE_DONE)
            ++*copied;
        return rc == SQLITE_DONE;
    };
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        sqlite3_reset(scan.stmt);
        sqlite3_bind_int64(scan.stmt, 1, last);
        int rc;
        while ((rc = sqlite3_step(scan.stmt)) == SQLITE_ROW) {
            last = sqlite3_column_int64(scan.stmt, 0);
            if (!copy(scan.stmt))
                return false;
        }
        sqlite3_reset(scan.stmt);
        if (rc == SQLITE_DONE)
            return true;
        *complete = false;
        // Past a failed page: the next key that reads, if any.
        bool found = false;
        const qint64 first = last == std::numeric_limits<qint64>::min() ? 1 : last + 1;
        for (qint64 key = first; key <= lastKey && !found; ++key) {
            sqlite3_reset(probe.stmt);
            sqlite3_bind_int64(probe.stmt, 1, key);
            if (sqlite3_step(probe.stmt) == SQLITE_ROW) {
                if (!copy(probe.stmt))
                    return false;
                last = key;
                found = true;
            }
        }
        sqlite3_reset(probe.stmt);
        if (!found)
            return true;
    }
}

// The largest key the file says it handed out for `table`, else the
// largest that reads, else a bound past most documents'.
qint64 lastKeyToTry(sqlite3 *from, const QByteArray &table)
{
    RepairStatement recorded(from, "SELECT value FROM zmeta WHERE key = ?");
    if (recorded.stmt) {
        const QByteArray key = "nextKey." + table;
        sqlite3_bind_text(recorded.stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(recorded.stmt) == SQLITE_ROW) {
            const qint64 next = sqlite3_column_int64(recorded.stmt, 0);
            if (next > 0 && next < std::numeric_limits<qint64>::max() / 2)
                return next;
        }
    }
    RepairStatement largest(from, "SELECT max(rowid) FROM " + quotedIdentifier(table));
    if (largest.stmt && sqlite3_step(largest.stmt) == SQLITE_ROW)
        return std::max<qint64>(sqlite3_column_int64(largest.stmt, 0), 1);
    return 100'000;
}

} // namespace

std::optional<StoreRepair::Result> StoreRepair::writeReadableCopy(const QString &source, const QString &target,
                                                                   StoreError *error)
{
    const QString cannot = QStringLiteral("No copy of \"%1\" could be made").arg(QFileInfo(source).fileName());
    std::unique_ptr<Connection> from = Connection::open(source, Connection::Mode::ReadOnly, error);
    if (!from)
        return std::nullopt;
    sqlite3 *in = from->handle();
    std::vector<RepairSchemaEntry> schema;
    {
        RepairStatement s(in, "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'");
        int rc = SQLITE_ERROR;
        while (s.stmt && (rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            auto text = [&s](int column) {
                return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, column)),
                                  sqlite3_column_bytes(s.stmt, column));
            };
            schema.push_back({text(0), text(1), text(2)});
        }
        if (rc != SQLITE_DONE) {
            StoreError::report(error, StoreError::Corrupt,
                               cannot + QStringLiteral(": the list of its tables cannot be read."));
            return std::nullopt;
        }
    }
    int pageSize = 4096;
    int applicationId = 0;
    {
        RepairStatement p(in, "PRAGMA page_size");
        if (p.stmt && sqlite3_step(p.stmt) == SQLITE_ROW)
            pageSize = sqlite3_column_int(p.stmt, 0);
        RepairStatement a(in, "PRAGMA application_id");
        if (a.stmt && sqlite3_step(a.stmt) == SQLITE_ROW)
            applicationId = sqlite3_column_int(a.stmt, 0);
    }

    const QString temporary = Connection::temporaryPathBeside(target);
    auto removeTemporary = [&temporary] {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
    };
    Result result;
    {
        std::unique_ptr<Connection> made = Connection::open(temporary, Connection::Mode::Create, error);
        if (!made)
            return std::nullopt;
        StoreError e;
        // A copy that fails halfway is removed, never opened: no journal.
        bool ok = made->exec("PRAGMA journal_mode=OFF", &e) && made->exec("PRAGMA synchronous=OFF", &e)
            && made->exec("PRAGMA page_size=" + QByteArray::number(pageSize), &e)
            && made->exec("PRAGMA application_id=" + QByteArray::number(applicationId), &e) && made->begin(true, &e);
        for (const RepairSchemaEntry &entry : schema)
            ok = ok && (entry.type != "table" || made->exec(entry.sql, &e));
        for (const RepairSchemaEntry &entry : schema) {
            if (!ok || entry.type != "table")
                continue;
            bool complete = true;
            ok = copyReadableRows(in, made->handle(), entry.name, lastKeyToTry(in, entry.name), &result.rowsCopied, &complete);
            if (!complete)
                result.incompleteTables.append(QString::fromUtf8(entry.name));
            if (!ok)
                e = made->lastError(QStringLiteral("Copying"));
        }
        // Indexes once their rows are in, which builds each in one go.
        for (const RepairSchemaEntry &entry : schema)
            ok = ok && (entry.type == "table" || made->exec(entry.sql, &e));
        ok = ok && made->commit(&e) && made->exec("PRAGMA journal_mode=DELETE", &e);
        if (!ok) {
            made.reset();
            removeTemporary();
            StoreError::report(error, StoreError::CannotOpen, cannot + QStringLiteral(": ") + e.message());
            return std::nullopt;
        }
    }
    QString failure;
    if (!Connection::placeCopy(temporary, QFileInfo(target).absoluteFilePath(), &failure)) {
        removeTemporary();
        StoreError::report(error, StoreError::CannotOpen, cannot + QStringLiteral(": ") + failure);
        return std::nullopt;
    }
    return result;
}

QString StoreRepair::repairedCopyPath(const QString &damaged)
{
    const QFileInfo info(damaged);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    QString path = base + QStringLiteral(" (repaired)") + suffix;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral(" (repaired %1)").arg(n) + suffix;
    return path;
}

} // namespace platform
