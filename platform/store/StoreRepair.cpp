#include "platform/store/StoreRepair.h"

#include "platform/store/Connection.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>
#include <sqlite3.h>
#include <vector>

namespace platform {

namespace {

// Keys stay below 10^18, as the store has them (see PersistentStore): a row
// keyed beyond is none of ours, and its copy would not open.
constexpr qint64 RepairLargestKey = 999'999'999'999'999'999;

// A statement of our own here: rows are copied value for value, whatever
// their type, which the store's Statement does not hand out. Every text
// prepared here is ours: names come from our model, never from the file.
struct RepairStatement {
    sqlite3_stmt *stmt = nullptr;
    RepairStatement(sqlite3 *db, const QByteArray &sql) { sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr); }
    ~RepairStatement() { sqlite3_finalize(stmt); }
    RepairStatement(const RepairStatement &) = delete;
    RepairStatement &operator=(const RepairStatement &) = delete;
};

QByteArray quotedIdentifier(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

QString repairColumnText(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

// Where the copy is, and whether it may go on.
struct RepairRun {
    const StoreRepair::Progress &progress;
    qint64 reads = 0;
    double fraction = 0;
    bool stopped = false;
    // False once the caller has said to stop.
    bool report()
    {
        if (!stopped && progress && !progress(std::clamp(fraction, 0.0, 1.0)))
            stopped = true;
        return !stopped;
    }
};

// SQLite asks between steps of a statement: a stop said meanwhile ends it.
int repairInterrupted(void *run)
{
    return static_cast<RepairRun *>(run)->report() ? 0 : 1;
}

// One table of the model, as read from the damaged file and written into
// the copy.
struct RepairTable {
    QByteArray table;
    // The model's columns the damaged table has (the others start empty).
    std::vector<QByteArray> columns;
    // The entity of each row in the copy, by the one the damaged file gave
    // it; rows of any other are none this table may hold.
    QHash<qint64, qint64> entityIds;
    // When the file's list of entities is lost: the table's one entity;
    // -1 when the damaged table lacks the column that says (none of its
    // rows can be told apart).
    qint64 onlyEntity = 0;
};

// Copies the rows of `t` that read, in key order. A scan stops at the first
// page that fails; the next row that reads is then found by seeking ahead
// in steps that double until a seek gets past the damage, and back by
// halves to the first key it does: a few dozen reads for each damaged
// page, whatever the keys are, so the work is bounded by what the file
// holds.
bool copyReadableRepairRows(sqlite3 *from, sqlite3 *to, const RepairTable &t, RepairRun &run, double tableStart,
                            double tableShare, qint64 *copied, bool *complete)
{
    QByteArray selected = "rowid, z_ent, z_opt";
    QByteArray written = "z_pk, z_ent, z_opt";
    QByteArray placeholders = "?,?,?";
    for (const QByteArray &column : t.columns) {
        selected += ", " + column;
        written += ", " + column;
        placeholders += ",?";
    }
    const int columns = 3 + int(t.columns.size());
    RepairStatement scan(from, "SELECT " + selected + " FROM " + t.table + " WHERE rowid > ? ORDER BY rowid");
    RepairStatement seek(from, "SELECT " + selected + " FROM " + t.table + " WHERE rowid >= ? ORDER BY rowid LIMIT 1");
    RepairStatement insert(to, "INSERT INTO " + t.table + "(" + written + ") VALUES (" + placeholders + ")");
    if (!insert.stmt)
        return false;
    if (!scan.stmt || !seek.stmt) {
        *complete = false;
        return true;
    }
    qint64 largest = 0;
    {
        RepairStatement s(from, "SELECT max(rowid) FROM " + t.table);
        if (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW)
            largest = sqlite3_column_int64(s.stmt, 0);
    }
    qint64 last = 0;
    auto place = [&] {
        run.fraction = tableStart + tableShare * (largest > 0 ? std::min(1.0, double(last) / double(largest)) : 0.0);
    };
    // A row of an entity the table may not hold, or keyed where no key of
    // ours is, was not written by us: it stays behind.
    auto copy = [&](sqlite3_stmt *row) {
        last = sqlite3_column_int64(row, 0);
        if ((++*copied & 63) == 0) {
            place();
            if (!run.report())
                return false;
        }
        const qint64 stored = sqlite3_column_int64(row, 1);
        qint64 entity = t.onlyEntity ? t.onlyEntity : t.entityIds.value(stored);
        if (entity == 0 || last <= 0 || last > RepairLargestKey) {
            --*copied;
            *complete = false;
            return true;
        }
        sqlite3_bind_int64(insert.stmt, 1, last);
        sqlite3_bind_int64(insert.stmt, 2, entity);
        sqlite3_bind_int64(insert.stmt, 3,
                           sqlite3_column_type(row, 2) == SQLITE_INTEGER ? sqlite3_column_int64(row, 2) : 1);
        for (int i = 3; i < columns; ++i)
            sqlite3_bind_value(insert.stmt, i + 1, sqlite3_column_value(row, i));
        const int rc = sqlite3_step(insert.stmt);
        sqlite3_reset(insert.stmt);
        sqlite3_clear_bindings(insert.stmt);
        return rc == SQLITE_DONE;
    };
    // The seek from `key`: a row, none past it, or damage in the way.
    enum class Seek { Row, None, Damage };
    auto seekFrom = [&](qint64 key) {
        ++run.reads;
        sqlite3_reset(seek.stmt);
        sqlite3_bind_int64(seek.stmt, 1, key);
        const int rc = sqlite3_step(seek.stmt);
        return rc == SQLITE_ROW ? Seek::Row : rc == SQLITE_DONE ? Seek::None : Seek::Damage;
    };
    for (;;) {
        sqlite3_reset(scan.stmt);
        sqlite3_bind_int64(scan.stmt, 1, last);
        int rc;
        while ((rc = sqlite3_step(scan.stmt)) == SQLITE_ROW && last < RepairLargestKey) {
            if (!copy(scan.stmt))
                return false;
        }
        sqlite3_reset(scan.stmt);
        if (run.stopped)
            return false;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            *complete = false;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && last < RepairLargestKey) {
            // Past the damage: ahead by doubling steps to a key whose seek
            // reads...
            qint64 failed = last;
            qint64 reads = last;
            Seek answer = Seek::Damage;
            for (qint64 step = 1; answer == Seek::Damage;) {
                reads = failed >= RepairLargestKey - step ? RepairLargestKey : failed + step;
                answer = seekFrom(reads);
                place();
                if (!run.report())
                    return false;
                if (answer != Seek::Damage)
                    break;
                if (reads == RepairLargestKey)
                    return true;
                failed = reads;
                step = step > RepairLargestKey / 2 ? RepairLargestKey : step * 2;
            }
            // ...then back by halves to the first such key.
            while (reads - failed > 1) {
                const qint64 middle = failed + (reads - failed) / 2;
                const Seek there = seekFrom(middle);
                if (!run.report())
                    return false;
                if (there == Seek::Damage) {
                    failed = middle;
                } else {
                    reads = middle;
                    answer = there;
                }
            }
            answer = seekFrom(reads);
            if (answer == Seek::Row) {
                if (!copy(seek.stmt))
                    return false;
                sqlite3_reset(seek.stmt);
                continue;
            }
            sqlite3_reset(seek.stmt);
        }
        return true;
    }
}

// The file's version, as its metadata says; empty when that cannot be read.
QString repairRecordedVersion(sqlite3 *in)
{
    RepairStatement s(in, "SELECT value FROM zmeta WHERE key = 'modelVersion'");
    if (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW)
        return repairColumnText(s.stmt, 0);
    return QString();
}

} // namespace

std::optional<StoreRepair::Result> StoreRepair::writeReadableCopy(const QString &source, const QString &target,
                                                                   const std::vector<std::shared_ptr<const Model>> &models,
                                                                   StoreError *error, const Progress &progress)
{
    const QString cannot = QStringLiteral("No copy of \"%1\" could be made").arg(QFileInfo(source).fileName());
    if (models.empty() || !models.front()) {
        StoreError::report(error, StoreError::InvalidRequest, QStringLiteral("A repair needs the document's model."));
        return std::nullopt;
    }
    std::unique_ptr<Connection> from = Connection::openToRead(source, error);
    if (!from)
        return std::nullopt;
    sqlite3 *in = from->handle();
    {
        // SQLite reads the whole list of tables before any statement.
        RepairStatement s(in, "SELECT count(*) FROM sqlite_schema");
        if (!s.stmt || sqlite3_step(s.stmt) != SQLITE_ROW) {
            StoreError::report(error, StoreError::Corrupt,
                               cannot + QStringLiteral(": the list of its tables cannot be read."));
            return std::nullopt;
        }
    }
    std::shared_ptr<const Model> model = models.front();
    const QString version = repairRecordedVersion(in);
    if (!version.isEmpty() && version != model->versionName()) {
        auto known = std::find_if(models.begin(), models.end(),
                                  [&version](const auto &m) { return m && m->versionName() == version; });
        if (known == models.end()) {
            StoreError::report(error, StoreError::UnknownVersion,
                               cannot + QStringLiteral(": its version (%1) cannot be read by this one.").arg(version));
            return std::nullopt;
        }
        model = *known;
    }

    const QString temporary = Connection::temporaryPathBeside(target);
    const QString cancelled = QStringLiteral("The repair of \"%1\" was stopped.").arg(QFileInfo(source).fileName());
    auto fail = [&](StoreError::Code code, const QString &message) {
        PersistentStore::removeFileAndLogs(temporary);
        StoreError::report(error, code, message);
        return std::nullopt;
    };
    // An empty document of the file's model, made as every new one is: its
    // own metadata, list of entities, tables and indexes.
    std::vector<RepairTable> tables;
    // The number of each entity in the copy: the damaged file's own where
    // its list of entities still reads whole, so that every number its rows
    // hold (their own entity's, and their relationships') stays right.
    QHash<QString, qint64> numbers;
    bool renumber = false;
    {
        PersistentStore::Options options;
        options.createIfMissing = true;
        StoreError e;
        std::shared_ptr<PersistentStore> made = PersistentStore::open(temporary, model, options, &e);
        if (!made)
            return fail(e.code() ? e.code() : StoreError::CannotOpen, cannot + QStringLiteral(": ") + e.message());
        QHash<qint64, QString> stored;
        {
            RepairStatement s(in, "SELECT id, name FROM zentity");
            while (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW)
                if (sqlite3_column_int64(s.stmt, 0) > 0)
                    stored.insert(sqlite3_column_int64(s.stmt, 0), repairColumnText(s.stmt, 1));
        }
        QHash<QString, qint64> storedByName;
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            storedByName.insert(it.value(), it.key());
        renumber = true;
        for (const EntityDescription *entity : model->entities())
            renumber = renumber && storedByName.contains(entity->name());
        for (const EntityDescription *entity : model->entities())
            numbers.insert(entity->name(), renumber ? storedByName.value(entity->name()) : made->entityId(entity));
        for (const EntityDescription *root : model->rootEntities()) {
            const PersistentStore::TableLayout &layout = made->tableLayout(root);
            RepairTable t;
            t.table = layout.table;
            QSet<QString> present;
            {
                RepairStatement s(in, "SELECT name FROM pragma_table_info(?)");
                if (s.stmt) {
                    const QByteArray name = root->name().toUtf8();
                    sqlite3_bind_text(s.stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                    while (sqlite3_step(s.stmt) == SQLITE_ROW)
                        present.insert(repairColumnText(s.stmt, 0));
                }
            }
            for (const PersistentStore::Column &column : layout.columns) {
                if (present.contains(column.name))
                    t.columns.push_back(quotedIdentifier(column.name));
            }
            QHash<QString, qint64> family;
            for (const EntityDescription *member : root->selfAndDescendants())
                family.insert(member->name(), numbers.value(member->name()));
            for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
                if (family.contains(it.value()))
                    t.entityIds.insert(it.key(), family.value(it.value()));
            }
            if (!renumber) {
                // The list is lost: a table of one entity knows its rows'
                // anyway; the others keep the numbers every file made with
                // this model gives.
                if (family.size() == 1)
                    t.onlyEntity = family.cbegin().value();
                else
                    for (qint64 id : std::as_const(family))
                        t.entityIds.insert(id, id);
            }
            if (!present.contains(QStringLiteral("z_ent")))
                t.onlyEntity = -1;
            tables.push_back(std::move(t));
        }
    }

    Result result;
    RepairRun run{progress};
    sqlite3_progress_handler(in, 10000, repairInterrupted, &run);
    {
        StoreError e;
        std::unique_ptr<Connection> made = Connection::open(temporary, Connection::Mode::ReadWrite, &e);
        bool ok = made && made->exec("PRAGMA synchronous=OFF", &e) && made->begin(true, &e);
        if (ok && renumber) {
            ok = made->exec("DELETE FROM zentity", &e);
            RepairStatement number(made->handle(), "INSERT INTO zentity(id, name) VALUES (?, ?)");
            for (auto it = numbers.constBegin(); ok && it != numbers.constEnd(); ++it) {
                const QByteArray name = it.key().toUtf8();
                sqlite3_reset(number.stmt);
                sqlite3_bind_int64(number.stmt, 1, it.value());
                sqlite3_bind_text(number.stmt, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                ok = number.stmt && sqlite3_step(number.stmt) == SQLITE_DONE;
            }
            if (!ok && !e)
                e = made->lastError(QStringLiteral("Copying"));
        }
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            const RepairTable &t = tables[i];
            bool complete = true;
            const double share = 1.0 / double(tables.size());
            if (t.onlyEntity < 0)
                complete = false;
            else
                ok = copyReadableRepairRows(in, made->handle(), t, run, double(i) * share, share, &result.rowsCopied,
                                      &complete);
            if (!complete) {
                QString name = QString::fromUtf8(t.table);
                result.incompleteTables.append(name.mid(1, name.size() - 2));
            }
            if (!ok && !run.stopped)
                e = made->lastError(QStringLiteral("Copying"));
        }
        // Keys go on after the largest the damaged file ever handed out, so
        // that none is given twice, where it still says.
        for (const EntityDescription *root : model->rootEntities()) {
            if (!ok)
                break;
            const QString key = QStringLiteral("nextKey.") + root->name();
            RepairStatement recorded(in, "SELECT value FROM zmeta WHERE key = ?");
            const QByteArray keyText = key.toUtf8();
            if (!recorded.stmt)
                break;
            sqlite3_bind_text(recorded.stmt, 1, keyText.constData(), int(keyText.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(recorded.stmt) != SQLITE_ROW || sqlite3_column_type(recorded.stmt, 0) != SQLITE_INTEGER)
                continue;
            const qint64 next = sqlite3_column_int64(recorded.stmt, 0);
            if (next <= 0 || next > RepairLargestKey)
                continue;
            RepairStatement write(made->handle(), "INSERT OR REPLACE INTO zmeta(key, value) VALUES (?, ?)");
            sqlite3_bind_text(write.stmt, 1, keyText.constData(), int(keyText.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(write.stmt, 2, next);
            ok = write.stmt && sqlite3_step(write.stmt) == SQLITE_DONE;
            if (!ok)
                e = made->lastError(QStringLiteral("Copying"));
        }
        ok = ok && made->commit(&e) && made->exec("PRAGMA wal_checkpoint(TRUNCATE)", &e);
        if (made && made->inTransaction())
            made->rollback();
        made.reset();
        if (run.stopped)
            return fail(StoreError::Cancelled, cancelled);
        if (!ok)
            return fail(e.code() ? e.code() : StoreError::WriteFailed, cannot + QStringLiteral(": ") + e.message());
    }
    from.reset();
    if (result.rowsCopied == 0 && !result.incompleteTables.isEmpty())
        return fail(StoreError::Corrupt, QStringLiteral("Nothing of \"%1\" could be rescued: none of its data can be read.")
                                             .arg(QFileInfo(source).fileName()));
    {
        // The copy is offered only once it opens as a document does.
        PersistentStore::Options options;
        options.createIfMissing = false;
        options.readOnly = true;
        options.verifyIntegrity = true;
        StoreError e;
        if (!PersistentStore::open(temporary, model, options, &e))
            return fail(StoreError::Corrupt, cannot + QStringLiteral(": ") + e.message());
    }
    if (run.stopped || (progress && !progress(1.0)))
        return fail(StoreError::Cancelled, cancelled);
    QString failure;
    if (!Connection::placeCopy(temporary, QFileInfo(target).absoluteFilePath(), &failure))
        return fail(StoreError::WriteFailed, cannot + QStringLiteral(": ") + failure);
    result.readsPastDamage = run.reads;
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
