#include "platform/store/Context.h"

#include "platform/foundation/WorkPool.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Connection.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/KeyValueException.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectSet.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/Statement.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/store/WorkedOutAttributes.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcStore, "billwright.store")

namespace platform {

const QString Context::ObjectsDidChangeNotification = QStringLiteral("ContextObjectsDidChangeNotification");
const QString Context::DidSaveNotification = QStringLiteral("ContextDidSaveNotification");
const QString Context::ObjectIDsDidChangeNotification = QStringLiteral("ContextObjectIDsDidChangeNotification");
const QString Context::ObjectIDsKey = QStringLiteral("objectIDs");
const QString Context::InsertedObjectsKey = QStringLiteral("inserted");
const QString Context::UpdatedObjectsKey = QStringLiteral("updated");
const QString Context::DeletedObjectsKey = QStringLiteral("deleted");

namespace {

// Resets a statement when a read is over, so that a statement never holds
// the context's read transaction open past its own end.
struct ResetOnExit {
    Statement *statement;
    ~ResetOnExit()
    {
        if (statement)
            statement->reset();
    }
};

// Holds a connection's page cache small while it lives, then gives back the
// size it had. A read that passes every page once gains nothing from a large
// cache: it would only grow it by each page it passes, and a new
// connection's cache is new memory, which costs more to touch than the rows
// cost to read.
class SmallPageCache {
public:
    explicit SmallPageCache(Connection &connection) : m_connection(connection)
    {
        Statement *size = connection.cached("PRAGMA cache_size");
        if (!size)
            return;
        if (size->step() == SQLITE_ROW)
            m_before = size->columnInt64(0);
        size->reset();
        if (m_before && connection.exec("PRAGMA cache_size=" + QByteArray::number(SmallSize)))
            m_changed = true;
    }
    ~SmallPageCache()
    {
        if (m_changed)
            m_connection.exec("PRAGMA cache_size=" + QByteArray::number(*m_before));
    }
    SmallPageCache(const SmallPageCache &) = delete;
    SmallPageCache &operator=(const SmallPageCache &) = delete;

private:
    static constexpr int SmallSize = -256; // KiB: the B-tree's inner pages and some
    Connection &m_connection;
    std::optional<qint64> m_before;
    bool m_changed = false;
};

// Saves through any context of this process, so that a context that keeps a
// read transaction open notices a newer commit before its next read.
std::atomic<quint64> commitCount{0};

// Each context's change serials start far from every other context's, so a
// serial remembered from a context that is gone is never taken for one of a
// new context made at the same address.
std::atomic<quint64> contextsMade{0};

QByteArray quoted(const QString &name)
{
    return '"' + name.toUtf8() + '"';
}

// The columns of `keys` for a statement's list, each after a comma; false
// when a key names no value stored in the entity's own column.
bool storedColumns(const PersistentStore::TableLayout &table, const EntityDescription *entity, const QStringList &keys,
                   QByteArray *columns, StoreError *error)
{
    for (const QString &key : keys) {
        const int column = table.columnByName.value(key, -1);
        if (column < 0 || table.columns[size_t(column)].kind == PersistentStore::Column::ToOneEntity)
            return StoreError::report(error, StoreError::InvalidRequest,
                                      QStringLiteral("%1 has no stored value \"%2\".").arg(entity->name(), key));
        *columns += ", " + quoted(key);
    }
    return true;
}

ObjectList toList(const QSet<ManagedObject *> &set, const EntityDescription *root = nullptr)
{
    // Keys grow with insertion, so this is a stable, meaningful order. The
    // sort keys are read once per object, not once per comparison.
    struct Entry {
        int table;
        qint64 key;
        ManagedObject *object;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(set.size()));
    for (ManagedObject *o : set) {
        const EntityDescription *r = o->entity()->rootEntity();
        if (!root || r == root)
            entries.push_back({r->index(), o->objectID().key(), o});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.table != b.table ? a.table < b.table : a.key < b.key;
    });
    ObjectList list;
    list.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries)
        list.append(e.object);
    return list;
}

// The SQL form of a predicate over one entity's table, when there is one.
// Every value is a bound parameter; leaves are two-valued (IS, or an AND
// with IS NOT NULL) so that NOT agrees with the in-memory evaluation and the
// indexes still serve.
class SqlTranslator {
public:
    struct Binding {
        AttributeType type;
        QVariant value;
    };

    SqlTranslator(const PersistentStore &store, const EntityDescription *entity) : m_store(store), m_entity(entity) {}

    bool translate(const Predicate &p, QByteArray &sql)
    {
        switch (p.kind()) {
        case Predicate::Kind::True:
            sql += "1";
            return true;
        case Predicate::Kind::False:
            sql += "0";
            return true;
        case Predicate::Kind::Not:
            sql += "NOT (";
            if (!translate(*p.subpredicates().value(0), sql))
                return false;
            sql += ')';
            return true;
        case Predicate::Kind::And:
        case Predicate::Kind::Or: {
            sql += '(';
            bool first = true;
            for (const PredicatePtr &sub : p.subpredicates()) {
                if (!first)
                    sql += p.kind() == Predicate::Kind::And ? " AND " : " OR ";
                first = false;
                sql += '(';
                if (!translate(*sub, sql))
                    return false;
                sql += ')';
            }
            sql += ')';
            return true;
        }
        case Predicate::Kind::Comparison:
            return comparison(p, sql);
        }
        return false;
    }

    const QList<Binding> &bindings() const { return m_bindings; }

private:
    using Op = Predicate::Operator;

    bool constantsOf(const Expression &e, QVariantList &out) const
    {
        if (e.kind() == Expression::Kind::Constant) {
            const QVariant &v = e.constantValue();
            if (v.metaType().id() == QMetaType::QVariantList) {
                out = v.toList();
                return true;
            }
            if (v.metaType() == QMetaType::fromType<ObjectList>()) {
                for (ManagedObject *o : v.value<ObjectList>())
                    out.append(StoreValues::fromObject(o));
                return true;
            }
            return false;
        }
        if (e.kind() != Expression::Kind::Aggregate)
            return false;
        for (const Expression &item : e.items()) {
            if (item.kind() != Expression::Kind::Constant)
                return false;
            out.append(item.constantValue());
        }
        return true;
    }

    // The key of an object value for a to-one column, when it belongs here.
    bool objectKey(const QVariant &v, const EntityDescription *destination, qint64 *key) const
    {
        if (ManagedObject *o = StoreValues::toObject(v)) {
            const ObjectID id = o->objectID();
            if (!id.isValid() || id.storeIdentifier() != m_store.identifier())
                return false;
            if (!o->entity()->isKindOfEntity(destination) && !destination->isKindOfEntity(o->entity()))
                return false;
            *key = id.key();
            return true;
        }
        if (v.metaType() == QMetaType::fromType<ObjectID>()) {
            const ObjectID id = v.value<ObjectID>();
            if (!id.isValid() || id.storeIdentifier().compare(m_store.identifier(), Qt::CaseInsensitive) != 0)
                return false;
            *key = id.key();
            return true;
        }
        return false;
    }

    bool valueFits(AttributeType type, const QVariant &v) const
    {
        switch (type) {
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
        case AttributeType::Boolean:
        case AttributeType::Double:
        case AttributeType::Float:
            return StoreValues::isNumber(v) && v.metaType() != QMetaType::fromType<Decimal>();
        case AttributeType::Date:
            return v.metaType() == QMetaType::fromType<Date>();
        case AttributeType::String:
            return v.metaType().id() == QMetaType::QString;
        default:
            return false;
        }
    }

    void bind(AttributeType type, const QVariant &v, QByteArray &sql)
    {
        // Keep numbers as they are: an integer column compared with 2.5 must
        // not become a comparison with 2.
        if (StoreValues::isNumber(v) && type != AttributeType::Date && type != AttributeType::String) {
            const int id = v.metaType().id();
            m_bindings.append({id == QMetaType::Double || id == QMetaType::Float ? AttributeType::Double
                                                                                  : AttributeType::Integer64,
                               v});
        } else {
            m_bindings.append({type, v});
        }
        sql += '?';
    }

    bool comparison(const Predicate &p, QByteArray &sql)
    {
        Expression key = p.leftExpression();
        Expression value = p.rightExpression();
        Op op = p.comparisonOperator();
        if (key.kind() == Expression::Kind::Constant && value.kind() == Expression::Kind::KeyPath) {
            std::swap(key, value);
            switch (op) {
            case Op::Less: op = Op::Greater; break;
            case Op::LessOrEqual: op = Op::GreaterOrEqual; break;
            case Op::Greater: op = Op::Less; break;
            case Op::GreaterOrEqual: op = Op::LessOrEqual; break;
            case Op::Equal:
            case Op::NotEqual:
                break;
            default:
                return false;
            }
        }
        if (value.kind() == Expression::Kind::Variable || value.hasVariables())
            return false;
        QByteArray column;
        AttributeType type = AttributeType::Integer64;
        const EntityDescription *destination = nullptr;
        if (key.kind() == Expression::Kind::EvaluatedObject) {
            column = "z_pk";
            destination = m_entity;
        } else if (key.kind() == Expression::Kind::KeyPath && !key.keyPath().contains(QLatin1Char('.'))) {
            const QString &name = key.keyPath();
            if (const AttributeDescription *a = m_entity->attributeNamed(name)) {
                if (a->isTransient())
                    return false;
                type = a->attributeType();
            } else if (const RelationshipDescription *r = m_entity->relationshipNamed(name)) {
                if (r->isToMany())
                    return false;
                destination = r->destinationEntity();
            } else {
                return false;
            }
            column = quoted(name);
        } else {
            return false;
        }

        if (op == Op::In || op == Op::Between) {
            QVariantList values;
            if (!constantsOf(value, values))
                return false;
            if (op == Op::Between) {
                if (destination || values.size() != 2 || p.options() || !valueFits(type, values[0])
                    || !valueFits(type, values[1]) || type == AttributeType::String)
                    return false;
                sql += "(" + column + " BETWEEN ";
                bind(type, values[0], sql);
                sql += " AND ";
                bind(type, values[1], sql);
                sql += " AND " + column + " IS NOT NULL)";
                return true;
            }
            if (p.options() && type == AttributeType::String)
                return false;
            QByteArray list;
            bool withNull = false;
            for (const QVariant &v : values) {
                if (StoreValues::isNull(v)) {
                    withNull = true;
                    continue;
                }
                if (!list.isEmpty())
                    list += ", ";
                if (destination) {
                    qint64 k;
                    if (!objectKey(v, destination, &k))
                        return false;
                    m_bindings.append({AttributeType::Integer64, QVariant(qlonglong(k))});
                    list += '?';
                } else {
                    if (!valueFits(type, v))
                        return false;
                    bind(type, v, list);
                }
            }
            sql += '(';
            sql += list.isEmpty() ? QByteArray("0") : "(" + column + " IN (" + list + ") AND " + column + " IS NOT NULL)";
            if (withNull)
                sql += " OR " + column + " IS NULL";
            sql += ')';
            return true;
        }
        if (value.kind() != Expression::Kind::Constant)
            return false;
        const QVariant v = value.constantValue();
        if (StoreValues::isNull(v)) {
            if (op == Op::Equal)
                sql += column + " IS NULL";
            else if (op == Op::NotEqual)
                sql += column + " IS NOT NULL";
            else
                sql += "0"; // nothing orders against nil
            return true;
        }
        const char *sqlOp = nullptr;
        switch (op) {
        case Op::Equal: sqlOp = " = "; break;
        case Op::NotEqual: sqlOp = " = "; break;
        case Op::Less: sqlOp = " < "; break;
        case Op::LessOrEqual: sqlOp = " <= "; break;
        case Op::Greater: sqlOp = " > "; break;
        case Op::GreaterOrEqual: sqlOp = " >= "; break;
        default: return false;
        }
        if (destination) {
            if (op != Op::Equal && op != Op::NotEqual)
                return false;
            qint64 k;
            if (!objectKey(v, destination, &k)) {
                // An object of another entity or store is never equal.
                if (!StoreValues::holdsObject(v) && v.metaType() != QMetaType::fromType<ObjectID>())
                    return false;
                sql += op == Op::Equal ? "0" : "1";
                return true;
            }
            sql += column + (op == Op::NotEqual ? " IS NOT ?" : " IS ?");
            m_bindings.append({AttributeType::Integer64, QVariant(qlonglong(k))});
            return true;
        }
        if (p.options() || !valueFits(type, v))
            return false;
        // Texts order by UTF-16 code units in memory; only equality is the
        // same in SQL.
        if (type == AttributeType::String && op != Op::Equal && op != Op::NotEqual)
            return false;
        if (op == Op::Equal || op == Op::NotEqual) {
            sql += column + (op == Op::NotEqual ? " IS NOT " : " IS ");
            bind(type, v, sql);
            return true;
        }
        sql += '(' + column + sqlOp;
        bind(type, v, sql);
        sql += " AND " + column + " IS NOT NULL)";
        return true;
    }

    const PersistentStore &m_store;
    const EntityDescription *m_entity;
    QList<Binding> m_bindings;
};

// Runs its functions on the thread it lives in.
class Worker : public QObject {
public:
    using QObject::QObject;
};

// A decimal column's text as the store writes it ("-1234.50"), read without
// a detour through QString; anything else (an exponent, more than 18 digits)
// goes to Decimal::fromString, which gives the same result for these.
Decimal decimalFromText(const char *text, int bytes)
{
    const char *p = text;
    const char *end = text + bytes;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    int64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    bool separator = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 18)
                break;
            mantissa = mantissa * 10 + (*p - '0');
            if (separator)
                ++fraction;
        } else if (*p == '.' && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    if (p != end || digits == 0)
        return Decimal::fromString(QString::fromLatin1(text, bytes));
    return Decimal::fromParts(negative ? -mantissa : mantissa, -fraction);
}

// The entries of the file's log from `from` on, in order, at most `limit`
// of them, each read with work that nothing it holds sets: the log is
// another program's to write, and a value of any length in it would
// otherwise be read whole (SQLite reads a text whole to compare it, and
// to give its length). The kinds and length of an entry's values come
// from its record's header; a table's name is read only when it is no
// longer than `longestName`, and the key only then.
class BoundedLogReader {
public:
    enum Kind { Mark, Row, Other };
    struct Entry {
        qint64 seq = 0;
        Kind kind = Other;
        QByteArray name;
        qint64 key = 0;
    };
    BoundedLogReader(Connection &connection, qint64 from, qint64 limit, int longestName)
        : m_connection(connection), m_longestName(longestName)
    {
        m_entries = connection.cached("SELECT seq, typeof(tbl) = 'text', typeof(pk) = 'integer' FROM "
                                      + PersistentStore::ChangeLogTable + " WHERE seq >= ? ORDER BY seq LIMIT ?");
        m_key = connection.cached("SELECT pk FROM " + PersistentStore::ChangeLogTable + " WHERE seq = ?");
        if (m_entries) {
            m_entries->bindInt64(1, from);
            m_entries->bindInt64(2, limit);
        }
        m_left = limit;
    }
    ~BoundedLogReader()
    {
        if (m_blob)
            sqlite3_blob_close(m_blob);
        if (m_entries)
            m_entries->reset();
    }
    BoundedLogReader(const BoundedLogReader &) = delete;
    BoundedLogReader &operator=(const BoundedLogReader &) = delete;

    // SQLITE_ROW with `entry` filled, SQLITE_DONE past the last, or the
    // error that stopped the read.
    int next(Entry *entry)
    {
        if (!m_entries || !m_key)
            return SQLITE_ERROR;
        if (m_left <= 0)
            return SQLITE_DONE;
        const int rc = m_entries->step();
        if (rc != SQLITE_ROW)
            return rc;
        --m_left;
        entry->seq = m_entries->columnInt64(0);
        entry->kind = Other;
        entry->name.clear();
        entry->key = 0;
        if (m_entries->columnInt64(1) != 1 || m_entries->columnInt64(2) != 1)
            return SQLITE_ROW;
        // The name's length from the record's header, through a handle
        // that reads none of the value to open.
        const int opened = m_blob ? sqlite3_blob_reopen(m_blob, entry->seq)
                                  : sqlite3_blob_open(m_connection.handle(), "main", PersistentStore::ChangeLogTable.constData(),
                                                      "tbl", entry->seq, 0, &m_blob);
        if (opened != SQLITE_OK) {
            if (m_blob)
                sqlite3_blob_close(m_blob);
            m_blob = nullptr;
            return SQLITE_ROW;
        }
        const int bytes = sqlite3_blob_bytes(m_blob);
        if (bytes > m_longestName)
            return SQLITE_ROW;
        entry->name.resize(bytes);
        if (bytes > 0 && sqlite3_blob_read(m_blob, entry->name.data(), bytes, 0) != SQLITE_OK)
            return SQLITE_ROW;
        // A record this short holds its key on the same page.
        m_key->bindInt64(1, entry->seq);
        const int found = m_key->step();
        if (found == SQLITE_ROW && sqlite3_column_type(m_key->handle(), 0) == SQLITE_INTEGER) {
            entry->key = m_key->columnInt64(0);
            entry->kind = bytes == 0 ? Mark : Row;
        }
        m_key->reset();
        return SQLITE_ROW;
    }

    // Goes on after `seq` (the last entry of a save of ours, which names
    // rows that are in the objects already) without reading what comes
    // before it; what is left of the limit stays.
    void skipThrough(qint64 seq)
    {
        if (!m_entries)
            return;
        m_entries->reset();
        if (seq == std::numeric_limits<qint64>::max()) {
            m_left = 0;
            return;
        }
        m_entries->bindInt64(1, seq + 1);
        m_entries->bindInt64(2, m_left);
    }

private:
    Connection &m_connection;
    int m_longestName;
    qint64 m_left = 0;
    Statement *m_entries = nullptr;
    Statement *m_key = nullptr;
    sqlite3_blob *m_blob = nullptr;
};

} // namespace

// Texts read in one pass over rows: equal texts of a column share one buffer
// (the few names and tax names of many lines, a note repeated on many
// invoices). A column whose texts hardly repeat (numbers, titles) is no
// longer looked up after its first rows.
class Context::TextPool {
public:
    QString text(int column, const char *utf8, int bytes)
    {
        if (bytes > MaxLength || !utf8)
            return QString::fromUtf8(utf8, bytes);
        if (size_t(column) >= m_columns.size())
            m_columns.resize(size_t(column) + 1);
        Column &c = m_columns[size_t(column)];
        if (c.off)
            return QString::fromUtf8(utf8, bytes);
        ++c.lookups;
        const std::string_view key(utf8, size_t(bytes));
        if (const auto it = c.texts.find(key); it != c.texts.end()) {
            ++c.hits;
            return it->second;
        }
        QString made = QString::fromUtf8(utf8, bytes);
        if (c.lookups >= 64 && c.hits * 4 < c.lookups) {
            c.off = true;
            c.texts.clear();
        } else if (c.texts.size() < MaxTexts) {
            c.texts.emplace(keep(key), made);
        }
        return made;
    }

private:
    static constexpr int MaxLength = 256;
    static constexpr size_t MaxTexts = 65536;
    static constexpr size_t ChunkSize = 16384;
    struct Column {
        std::unordered_map<std::string_view, QString> texts;
        int lookups = 0;
        int hits = 0;
        bool off = false;
    };

    // A copy of the key's bytes that lives as long as the pool.
    std::string_view keep(std::string_view key)
    {
        // Before the first chunk there is nowhere to copy to, even nothing.
        if (key.empty())
            return {};
        if (key.size() > m_left) {
            m_chunks.push_back(std::make_unique<char[]>(ChunkSize));
            m_next = m_chunks.back().get();
            m_left = ChunkSize;
        }
        std::memcpy(m_next, key.data(), key.size());
        const std::string_view kept(m_next, key.size());
        m_next += key.size();
        m_left -= key.size();
        return kept;
    }

    std::vector<Column> m_columns;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char *m_next = nullptr;
    size_t m_left = 0;
};

// ---------------------------------------------------------------------------
// Change sets

bool Context::ChangeSet::insert(ManagedObject *object)
{
    const qsizetype before = m_objects.size();
    m_objects.insert(object);
    if (m_objects.size() == before)
        return false;
    const size_t root = size_t(object->entity()->rootEntity()->index());
    if (m_byRoot.size() <= root)
        m_byRoot.resize(root + 1, 0);
    ++m_byRoot[root];
    return true;
}

bool Context::ChangeSet::remove(ManagedObject *object)
{
    if (!m_objects.remove(object))
        return false;
    --m_byRoot[size_t(object->entity()->rootEntity()->index())];
    return true;
}

void Context::ChangeSet::clear()
{
    m_objects.clear();
    m_byRoot.clear();
}

bool Context::ChangeSet::hasRoot(const EntityDescription *root) const
{
    const size_t index = size_t(root->index());
    return index < m_byRoot.size() && m_byRoot[index] > 0;
}

// ---------------------------------------------------------------------------
// Set-up

namespace {
Context::ObjectsFreedHook &objectsFreedMeanwhileHook()
{
    static Context::ObjectsFreedHook hook;
    return hook;
}
} // namespace

// The objects of a context that went, for as long as a hold on them
// remains: the last hold to go hands them to the pool's thread.
struct Context::KeptObjects {
    std::vector<ManagedObject *> objects;
    // The objects' values are laid out by the model's entities, which stay
    // for as long as the objects do.
    std::shared_ptr<const Model> model;
    KeptObjects() = default;
    KeptObjects(const KeptObjects &) = delete;
    KeptObjects &operator=(const KeptObjects &) = delete;
    ~KeptObjects()
    {
        if (objects.empty())
            return;
        // What the objects hold is theirs alone (texts shared by reference
        // counts, pieces of an arena that counts its pieces atomically), so
        // that freeing them elsewhere touches nothing the window uses.
        auto free = [owned = std::move(objects), model = std::move(model), hook = objectsFreedMeanwhileHook()] {
            if (hook)
                hook(owned);
            for (ManagedObject *o : owned)
                delete o;
        };
        // A hold that goes as the program ends, after the pool has gone,
        // frees them where it is.
        if (WorkPool *pool = WorkPool::freeing())
            pool->start(std::move(free));
        else
            free();
    }
};

std::unique_ptr<Context> Context::create(std::shared_ptr<PersistentStore> store, ConcurrencyType type,
                                         StoreError *error)
{
    if (!store) {
        StoreError::report(error, StoreError::InvalidRequest, QStringLiteral("A context needs a store."));
        return nullptr;
    }
    std::unique_ptr<Context> context(new Context(std::move(store), type));
    context->m_connection = context->m_store->openConnection(error);
    if (!context->m_connection)
        return nullptr;
    if (type == ConcurrencyType::PrivateQueue) {
        context->m_thread = new QThread;
        context->m_thread->setObjectName(QStringLiteral("Context"));
        context->m_worker = new Worker;
        context->m_worker->moveToThread(context->m_thread);
        context->m_thread->start();
    }
    return context;
}

Context::Context(std::shared_ptr<PersistentStore> store, ConcurrencyType type)
    : m_store(std::move(store)), m_type(type)
{
    m_changeSerial = (contextsMade.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
    m_journalFrom = m_changeSerial;
    const Model &model = m_store->model();
    m_identity.resize(model.rootEntities().size());
    m_insertSql.resize(model.rootEntities().size());
    m_tableOf.resize(model.entities().size());
    for (const EntityDescription *e : model.entities()) {
        const auto &roots = model.rootEntities();
        m_tableOf[size_t(e->index())] = int(std::find(roots.begin(), roots.end(), e->rootEntity()) - roots.begin());
    }
    if (type == ConcurrencyType::MainQueue)
        setUndoManager(std::make_unique<UndoManager>());
    m_kept = std::make_shared<KeptObjects>();
}

namespace {

std::function<void(const Context *, const EntityDescription *, qsizetype)> &fetchedHook()
{
    static std::function<void(const Context *, const EntityDescription *, qsizetype)> hook;
    return hook;
}
} // namespace

void Context::setObjectsFreedMeanwhileHookForTesting(ObjectsFreedHook hook)
{
    objectsFreedMeanwhileHook() = std::move(hook);
}

namespace {
std::function<void()> &outsideLookHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void Context::setOutsideLookHookForTesting(std::function<void()> hook)
{
    outsideLookHook() = std::move(hook);
}

void Context::keepObjects()
{
    // The saved values name their objects: they go first, here.
    for (auto &[object, saved] : m_snapshots)
        saved.release(object->layout());
    m_snapshots.clear();
    std::vector<ManagedObject *> &kept = m_kept->objects;
    forEachObject([&kept](ManagedObject *o) {
        // Inert from now on: an object without a context reads the values
        // it holds and reads, writes and tells nothing else.
        o->m_context = nullptr;
        kept.push_back(o);
    });
    m_identity.clear();
    m_unregistered.clear();
    m_kept->model = m_store->modelPointer();
}

void Context::destroyMeanwhile(std::unique_ptr<Context> context)
{
    freeMeanwhile(letGo(std::move(context)));
}

Context::ObjectsLetGo Context::letGo(std::unique_ptr<Context> context)
{
    if (!context)
        return {};
    context->keepObjects();
    ObjectsLetGo letGo{context->m_kept, qsizetype(context->m_kept->objects.size())};
    context.reset();
    return letGo;
}

void Context::freeMeanwhile(ObjectsLetGo objects)
{
    // The owner's hold goes; the objects go with the last one.
    objects.kept.reset();
}

Context::~Context()
{
    QObject::disconnect(m_idleConnection);
    QObject::disconnect(m_readIdleConnection);
    if (m_undoObserver)
        NotificationCenter::defaultCenter().removeObserver(m_undoObserver);
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        delete m_thread;
    }
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
    endRead(true);
    m_writer.reset();
    // Objects something still holds stay until it lets go.
    if (m_kept.use_count() > 1) {
        keepObjects();
    } else {
        for (auto &[object, saved] : m_snapshots)
            saved.release(object->layout());
        m_snapshots.clear();
        std::vector<ManagedObject *> owned;
        forEachObject([&owned](ManagedObject *o) { owned.push_back(o); });
        m_identity.clear();
        m_unregistered.clear();
        for (ManagedObject *o : owned)
            delete o;
    }
    m_kept.reset();
    m_connection.reset();
}

const Model &Context::model() const
{
    return m_store->model();
}

void Context::setUndoManager(std::unique_ptr<UndoManager> undoManager)
{
    if (m_undoObserver) {
        NotificationCenter::defaultCenter().removeObserver(m_undoObserver);
        m_undoObserver = 0;
    }
    m_undoManager = std::move(undoManager);
    if (m_undoManager) {
        // Pending changes belong to the group that is open when they were
        // made: every group boundary and every undo processes them first.
        // An undo or redo settles everything it set off (delete rules,
        // inverses, what objects do when they wake from the restored state)
        // before its own group closes, so all of it becomes one redo or undo
        // step; anything left for later would land outside the group.
        m_undoObserver = NotificationCenter::defaultCenter().addObserver(
            this, QString(), m_undoManager.get(), [this](const Notification &n) {
                if (n.name == UndoManager::CheckpointNotification || n.name == UndoManager::DidUndoChangeNotification
                    || n.name == UndoManager::DidRedoChangeNotification)
                    checkpoint();
                else if (n.name == UndoManager::WillCloseUndoGroupNotification)
                    settleUndoStep();
            });
    }
}

void Context::checkpoint()
{
    processPendingChanges();
    if (m_undoManager && !m_undoManager->isUndoing() && !m_undoManager->isRedoing())
        deliverSnapshotEvents();
}

void Context::settleUndoStep()
{
    // Only the outermost group of an undo or redo: the objects wake once
    // every action of the step has run, while the group is still open.
    if (!m_undoManager || (!m_undoManager->isUndoing() && !m_undoManager->isRedoing())
        || m_undoManager->groupingLevel() != 1)
        return;
    // Waking objects may change more, which may set off delete rules and
    // inverses in turn; the rounds are bounded against objects that never
    // stop answering a wake-up with another change.
    for (int round = 0; round < 16; ++round) {
        processPendingChanges();
        if (m_undoTouched.isEmpty())
            break;
        deliverSnapshotEvents();
    }
    processPendingChanges();
}

void Context::deliverSnapshotEvents()
{
    if (m_undoTouched.isEmpty())
        return;
    const QHash<ManagedObject *, unsigned> touched = std::exchange(m_undoTouched, {});
    for (auto it = touched.constBegin(); it != touched.constEnd(); ++it)
        it.key()->awakeFromSnapshotEvents(it.value());
}

void Context::perform(std::function<void()> block)
{
    auto run = [this, block = std::move(block)] {
        endRead();
        block();
        processPendingChanges();
    };
    switch (m_type) {
    case ConcurrencyType::PrivateQueue:
        QMetaObject::invokeMethod(m_worker, run, Qt::QueuedConnection);
        break;
    case ConcurrencyType::MainQueue:
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
        else
            run();
        break;
    case ConcurrencyType::Confinement:
        run();
        break;
    }
}

void Context::performAndWait(const std::function<void()> &block)
{
    auto run = [this, &block] {
        endRead();
        block();
        processPendingChanges();
    };
    QObject *target = nullptr;
    if (m_type == ConcurrencyType::PrivateQueue)
        target = m_worker;
    else if (m_type == ConcurrencyType::MainQueue)
        target = QCoreApplication::instance();
    if (!target || target->thread() == QThread::currentThread()) {
        run();
        return;
    }
    // A task of our pools waits for nobody's thread: the window's may be
    // waiting for that pool (a reading it asked for), and on a machine of
    // one core the two would wait for each other for good.
    if (WorkPool::current() && m_type == ConcurrencyType::MainQueue)
        qFatal("A task of the pool \"%s\" waited for the window's thread.", qPrintable(WorkPool::current()->name()));
    QMetaObject::invokeMethod(target, run, Qt::BlockingQueuedConnection);
}

// ---------------------------------------------------------------------------
// Objects

ManagedObject *Context::registered(const EntityDescription *entity, qint64 key) const
{
    return m_identity[size_t(tableOf(entity))].find(key);
}

ManagedObject *Context::adopt(const EntityDescription *entity, qint64 key, bool fault)
{
    ManagedObject *object = ManagedObject::make(entity, &m_loadArena);
    object->m_context = this;
    object->m_entity = entity;
    object->m_key = key;
    object->set(ManagedObject::Registered, true);
    if (fault)
        object->set(ManagedObject::Fault, true);
    registerObject(object);
    return object;
}

void Context::registerObject(ManagedObject *object)
{
    m_unregistered.remove(object);
    // Another object of the same key (which cannot happen while keys are
    // never handed out twice) would stay owned, out of the map.
    if (ManagedObject *replaced = m_identity[size_t(tableOf(object->m_entity))].insert(object))
        m_unregistered.insert(replaced);
}

void Context::unregisterObject(ManagedObject *object)
{
    ObjectTable &table = m_identity[size_t(tableOf(object->m_entity))];
    if (table.find(object->m_key) == object)
        table.remove(object->m_key);
    m_unregistered.insert(object);
}

ManagedObject *Context::faultFor(const EntityDescription *entity, qint64 key)
{
    if (ManagedObject *existing = registered(entity, key))
        return existing;
    ManagedObject *object = adopt(entity, key, true);
    object->set(ManagedObject::InStore, true);
    return object;
}

void Context::clearValues(ManagedObject *object)
{
    dropSnapshot(object);
    object->m_values.release(object->layout());
}

const ObjectValues *Context::snapshotOf(const ManagedObject *object) const
{
    const auto it = m_snapshots.find(object);
    return it == m_snapshots.end() ? nullptr : &it->second;
}

void Context::dropSnapshot(ManagedObject *object)
{
    const auto it = m_snapshots.find(object);
    if (it == m_snapshots.end())
        return;
    it->second.release(object->layout());
    m_snapshots.erase(it);
}

template <typename Cell>
void Context::fillFromCells(ManagedObject *object, const Cell &cell, TextPool *texts)
{
    const EntityDescription *entity = object->m_entity;
    const PersistentStore::EntityLayout &layout = m_store->entityLayout(entity);
    const ObjectValues::Layout &values = entity->valueLayout();
    const auto &attributes = entity->attributes();
    const auto &relationships = entity->allRelationships();
    // Each column is taken from SQLite once, as a value that is then read
    // without going back to the statement. First which values the row has,
    // so that the block is made once at its size; then the values, in order.
    const int columns = int(m_store->tableLayout(entity).columns.size()) + 3;
    QVarLengthArray<sqlite3_value *, 64> cells(columns);
    QVarLengthArray<int, 64> types(columns);
    auto take = [&](int c) {
        cells[c] = cell(c);
        types[c] = sqlite3_value_type(cells[c]);
        return types[c];
    };
    ObjectValues::Builder block(values);
    QVarLengthArray<QVariant, 2> decoded; // archived values, decoded once
    for (size_t i = 0; i < attributes.size(); ++i) {
        const int column = layout.attributeColumn[i];
        if (column < 0) {
            if (attributes[i]->defaultValue().isValid())
                block.willSet(int(i));
            continue;
        }
        const int c = column + 3;
        if (take(c) == SQLITE_NULL)
            continue;
        if (values.kind(int(i)) == ObjectValues::Kind::Archived) {
            // Anything that does not decode reads as absent, never as garbage.
            const void *data = sqlite3_value_blob(cells[c]);
            decoded.append(Archive::decode(
                data ? QByteArray(static_cast<const char *>(data), sqlite3_value_bytes(cells[c])) : QByteArray("")));
            if (!decoded.back().isValid())
                continue;
        }
        block.willSet(int(i));
    }
    for (size_t i = 0; i < relationships.size(); ++i) {
        const int column = layout.relationshipColumn[i];
        if (column >= 0 && take(column + 3) != SQLITE_NULL)
            block.willSet(values.relationshipProperty(int(i)));
    }
    block.start(&m_loadArena);
    qsizetype nextDecoded = 0;
    for (size_t i = 0; i < attributes.size(); ++i) {
        const int property = int(i);
        const int column = layout.attributeColumn[i];
        if (column < 0) {
            if (attributes[i]->defaultValue().isValid())
                block.setVariant(property, attributes[i]->defaultValue());
            continue;
        }
        const int c = column + 3;
        const int storage = types[c];
        if (storage == SQLITE_NULL)
            continue;
        sqlite3_value *stored = cells[c];
        switch (values.kind(property)) {
        case ObjectValues::Kind::String:
            if (storage == SQLITE_TEXT) {
                block.setString(property, texts->text(c, reinterpret_cast<const char *>(sqlite3_value_text(stored)),
                                                      sqlite3_value_bytes(stored)));
            } else {
                const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(stored));
                block.setString(property, text ? QString::fromUtf16(text, sqlite3_value_bytes16(stored) / 2) : QString());
            }
            break;
        case ObjectValues::Kind::Integer:
            block.setInteger(property, sqlite3_value_int64(stored));
            break;
        case ObjectValues::Kind::Boolean:
            block.setBoolean(property, sqlite3_value_int64(stored) != 0);
            break;
        case ObjectValues::Kind::Decimal:
            if (storage == SQLITE_INTEGER)
                block.setDecimal(property, Decimal::fromInt64(sqlite3_value_int64(stored)));
            else
                block.setDecimal(property, decimalFromText(reinterpret_cast<const char *>(sqlite3_value_text(stored)),
                                                           sqlite3_value_bytes(stored)));
            break;
        case ObjectValues::Kind::Double:
            block.setDouble(property, sqlite3_value_double(stored));
            break;
        case ObjectValues::Kind::Float:
            block.setFloat(property, float(sqlite3_value_double(stored)));
            break;
        case ObjectValues::Kind::Date:
            block.setDate(property, sqlite3_value_double(stored));
            break;
        case ObjectValues::Kind::Binary: {
            const void *data = sqlite3_value_blob(stored);
            block.setBinary(property, data ? QByteArray(static_cast<const char *>(data), sqlite3_value_bytes(stored))
                                           : QByteArray(""));
            break;
        }
        case ObjectValues::Kind::Archived: {
            const QVariant &value = decoded[nextDecoded++];
            if (value.isValid())
                block.setVariant(property, value);
            break;
        }
        case ObjectValues::Kind::ToOne:
        case ObjectValues::Kind::ToMany:
            break;
        }
    }
    for (size_t i = 0; i < relationships.size(); ++i) {
        const int column = layout.relationshipColumn[i];
        if (column < 0 || types[column + 3] == SQLITE_NULL)
            continue;
        const RelationshipDescription *r = relationships[i];
        const EntityDescription *destination = r->destinationEntity();
        const int entityColumn = layout.relationshipEntityColumn[i];
        if (entityColumn >= 0) {
            sqlite3_value *kind = cell(entityColumn + 3);
            if (sqlite3_value_type(kind) != SQLITE_NULL) {
                const EntityDescription *actual = m_store->entityForId(int(sqlite3_value_int64(kind)));
                if (actual && actual->isKindOfEntity(destination))
                    destination = actual;
            }
        }
        block.setToOne(values.relationshipProperty(int(i)), faultFor(destination, sqlite3_value_int64(cells[column + 3])));
    }
    object->m_values.release(values);
    object->m_values = block.finish();
    object->m_version = qint32(sqlite3_value_int64(cell(2)));
    object->set(ManagedObject::Fault, false);
    object->set(ManagedObject::InStore, true);
}

void Context::fillFromRow(ManagedObject *object, const Statement &row, TextPool *texts)
{
    sqlite3_stmt *stmt = row.handle();
    fillFromCells(object, [stmt](int c) { return sqlite3_column_value(stmt, c); }, texts);
}

ObjectSet *Context::loadedSet(const ManagedObject *object, const RelationshipDescription *relationship)
{
    return object->m_values.isNull() ? nullptr : object->m_values.toMany(object->layout(), relationship->index());
}

ManagedObject *Context::objectFromRow(const Statement &row, std::vector<ManagedObject *> &awakened, TextPool *texts)
{
    const qint64 key = row.columnInt64(0);
    const EntityDescription *entity = m_store->entityForId(int(row.columnInt64(1)));
    if (!entity || entity->isAbstract())
        return nullptr;
    ManagedObject *object = registered(entity, key);
    if (object && !object->has(ManagedObject::Fault))
        return object;
    if (!object)
        object = adopt(entity, key, true);
    if (object->m_entity != entity) {
        // A fault made from a relationship knew only the destination entity;
        // the row names the real one. Keep the pointer, correct the class.
        qCWarning(lcStore) << "row" << key << "of" << entity->name() << "was referenced as" << object->m_entity->name();
    }
    fillFromRow(object, row, texts);
    awakened.push_back(object);
    return object;
}

bool Context::fire(ManagedObject *object)
{
    if (!object->has(ManagedObject::Fault))
        return true;
    if (object->m_batch && fireBatch(object))
        return true;
    const PersistentStore::TableLayout &table = m_store->tableLayout(object->m_entity);
    beginRead();
    Statement *s = m_connection->cached("SELECT " + table.selectList + " FROM " + table.table + " WHERE z_pk = ?");
    ResetOnExit guard{s};
    int rc = SQLITE_ERROR;
    if (s) {
        s->bindInt64(1, object->m_key);
        rc = s->step();
    }
    if (rc == SQLITE_ROW) {
        TextPool texts;
        fillFromRow(object, *s, &texts);
        guard.statement = nullptr;
        s->reset();
        object->awakeFromFetch();
        return true;
    }
    if (rc != SQLITE_DONE) {
        noteStoreError(m_connection->lastError(QStringLiteral("Reading an object")));
        m_unreadable.insert(object);
    }
    // The row is gone (deleted by another context, or a dangling reference):
    // the object reads as empty rather than failing its caller.
    qCWarning(lcStore) << "no row for" << object->objectID().URIText();
    object->m_values.release(object->layout());
    object->m_values = ObjectValues::empty(object->layout());
    object->set(ManagedObject::Fault, false);
    object->set(ManagedObject::InStore, false);
    object->set(ManagedObject::Missing, true);
    return false;
}

ManagedObject *Context::objectRegisteredForID(const ObjectID &id) const
{
    if (!id.isValid() || id.storeIdentifier().compare(m_store->identifier(), Qt::CaseInsensitive) != 0
        || id.entity()->model() != &model())
        return nullptr;
    ManagedObject *object = registered(id.entity(), id.key());
    if (object && object->has(ManagedObject::Forgotten))
        return nullptr;
    return object;
}

ManagedObject *Context::objectWithID(const ObjectID &id)
{
    if (!id.isValid() || id.storeIdentifier().compare(m_store->identifier(), Qt::CaseInsensitive) != 0
        || id.entity()->model() != &model())
        return nullptr;
    if (ManagedObject *object = registered(id.entity(), id.key()))
        return object->has(ManagedObject::Forgotten) ? nullptr : object;
    const EntityDescription *entity = id.entity();
    if (!entity->subentities().empty()) {
        // The class must be right from the start: ask the row for its entity.
        const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
        beginRead();
        Statement *s = m_connection->cached("SELECT z_ent FROM " + table.table + " WHERE z_pk = ?");
        ResetOnExit guard{s};
        if (s) {
            s->bindInt64(1, id.key());
            if (s->step() == SQLITE_ROW) {
                const EntityDescription *actual = m_store->entityForId(int(s->columnInt64(0)));
                if (actual && actual->isKindOfEntity(entity))
                    entity = actual;
            }
        }
    }
    if (entity->isAbstract())
        return nullptr;
    return faultFor(entity, id.key());
}

ManagedObject *Context::existingObjectWithID(const ObjectID &id, StoreError *error)
{
    ManagedObject *object = objectWithID(id);
    if (object && !object->has(ManagedObject::DeletionProcessed) && fire(object)
        && !object->has(ManagedObject::Missing))
        return object;
    if (object && object->has(ManagedObject::Inserted) && !object->has(ManagedObject::DeletionProcessed))
        return object;
    StoreError::report(error, StoreError::ObjectNotFound,
                       QStringLiteral("No object for %1.").arg(id.isValid() ? id.URIText() : QStringLiteral("an invalid ID")));
    return nullptr;
}

std::optional<ObjectID> Context::managedObjectIDForURIRepresentation(const QUrl &uri) const
{
    return m_store->managedObjectIDForURIRepresentation(uri);
}

ManagedObject *Context::insertNewObjectForEntityForName(const QString &entityName, StoreError *error)
{
    const EntityDescription *entity = model().entityNamed(entityName);
    if (!entity || entity->isAbstract()) {
        qCWarning(lcStore) << "cannot insert an object of" << entityName;
        StoreError::report(error, StoreError::InvalidRequest,
                           QStringLiteral("There is no kind of object named \"%1\" to insert.").arg(entityName));
        return nullptr;
    }
    StoreError refused;
    const std::optional<qint64> key = m_store->allocateKey(entity, &refused);
    if (!key) {
        // Callers of an insert that cannot happen get no object; the log says
        // why, since most of them cannot show an error themselves.
        qCCritical(lcStore).noquote() << refused.message();
        if (error)
            *error = refused;
        return nullptr;
    }
    ManagedObject *object = adopt(entity, *key, false);
    const ObjectValues::Layout &values = entity->valueLayout();
    const auto &attributes = entity->attributes();
    const auto &relationships = entity->allRelationships();
    // A new object has nothing to load: its sets start empty, not unloaded.
    ObjectValues::Builder block(values);
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i]->defaultValue().isValid())
            block.willSet(int(i));
    }
    for (size_t i = 0; i < relationships.size(); ++i) {
        if (relationships[i]->isToMany())
            block.willSet(values.relationshipProperty(int(i)));
    }
    block.start();
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i]->defaultValue().isValid())
            block.setVariant(int(i), attributes[i]->defaultValue());
    }
    for (size_t i = 0; i < relationships.size(); ++i) {
        if (relationships[i]->isToMany())
            block.setToMany(values.relationshipProperty(int(i)), new ObjectSet);
    }
    object->m_values = block.finish();
    object->set(ManagedObject::Inserted, true);
    m_inserted.insert(object);
    m_pendingInserted.insert(object);
    registerUndo([this, object] { deleteObject(object); touchedByUndo(object, ManagedObject::UndoInsertion); });
    noteChanged(object);
    scheduleProcessing();
    object->awakeFromInsert();
    return object;
}

void Context::deleteObject(ManagedObject *object)
{
    if (!object || object->m_context != this || object->has(ManagedObject::Deleted)
        || object->has(ManagedObject::Forgotten))
        return;
    object->fire();
    object->set(ManagedObject::Deleted, true);
    object->set(ManagedObject::PendingDelete, true);
    m_deleted.insert(object);
    m_pendingDeleted.insert(object);
    registerUndo([this, object] { undelete(object); touchedByUndo(object, ManagedObject::UndoDeletion); });
    noteChanged(object);
    scheduleProcessing();
}

void Context::undelete(ManagedObject *object)
{
    if (!object->has(ManagedObject::Deleted) && !object->has(ManagedObject::Forgotten))
        return;
    object->set(ManagedObject::Deleted, false);
    object->set(ManagedObject::DeletionProcessed, false);
    object->set(ManagedObject::PendingDelete, false);
    object->set(ManagedObject::Forgotten, false);
    m_deleted.remove(object);
    m_pendingDeleted.remove(object);
    registerObject(object);
    if (!object->has(ManagedObject::InStore)) {
        object->set(ManagedObject::Inserted, true);
        m_inserted.insert(object);
        m_pendingInserted.insert(object);
        indexToOnes(object);
    }
    registerUndo([this, object] { deleteObject(object); touchedByUndo(object, ManagedObject::UndoInsertion); });
    noteChanged(object);
    scheduleProcessing();
}

// ---------------------------------------------------------------------------
// Changes

void Context::registerUndo(std::function<void()> action)
{
    if (m_undoManager && m_undoManager->isUndoRegistrationEnabled())
        m_undoManager->registerUndo(this, std::move(action));
}

namespace {
// Open scopes of Context::beginTypedOverChange (main thread only).
int s_typedOverChange = 0;
} // namespace

void Context::beginTypedOverChange()
{
    ++s_typedOverChange;
}

void Context::endTypedOverChange()
{
    if (s_typedOverChange > 0)
        --s_typedOverChange;
}

void Context::disableUndoRegistration()
{
    // What was changed before belongs to the user's step: it is recorded
    // while registration is still on.
    processPendingChanges();
    m_serialsAtDisable.push_back(m_changeSerial);
    if (m_undoManager)
        m_undoManager->disableUndoRegistration();
}

bool Context::enableUndoRegistration()
{
    // The changes made meanwhile are processed while registration is off.
    processPendingChanges();
    bool changed = true;
    if (!m_serialsAtDisable.empty()) {
        changed = m_serialsAtDisable.back() != m_changeSerial;
        m_serialsAtDisable.pop_back();
    }
    if (m_undoManager)
        m_undoManager->enableUndoRegistration();
    return changed;
}

void Context::touchedByUndo(ManagedObject *object, unsigned event)
{
    if (m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing()))
        m_undoTouched[object] |= event;
}

void Context::willChange(ManagedObject *object)
{
    // The first change of a saved object keeps its saved state for
    // rollback, for writing only what changed, and for changedValues.
    if (object->has(ManagedObject::InStore) && !object->m_values.isNull() && !m_snapshots.count(object))
        m_snapshots.emplace(object, object->m_values.copyWithoutToMany(object->layout()));
}

void Context::noteChanged(const ManagedObject *object)
{
    ++m_changeSerial;
    // Kept while it is worth more than asking everything again: beyond
    // that, what came before cannot be told.
    constexpr size_t Kept = 1 << 16;
    if (!object || m_journal.size() >= Kept) {
        m_journal.clear();
        m_journalFrom = m_changeSerial;
        return;
    }
    m_journal.emplace_back(m_changeSerial, object);
}

bool Context::objectsChangedSince(quint64 serial, std::vector<const ManagedObject *> &changed) const
{
    if (serial < m_journalFrom || serial > m_changeSerial)
        return false;
    for (auto entry = m_journal.crbegin(); entry != m_journal.crend() && entry->first > serial; ++entry)
        changed.push_back(entry->second);
    return true;
}

void Context::noteUpdated(ManagedObject *object)
{
    noteChanged(object);
    if (object->has(ManagedObject::Inserted) || object->has(ManagedObject::Forgotten))
        return;
    object->set(ManagedObject::Updated, true);
    if (m_updated.insert(object))
        indexToOnes(object);
    if (!object->has(ManagedObject::Deleted))
        m_pendingUpdated.insert(object);
    scheduleProcessing();
}

void Context::setAttribute(ManagedObject *object, const AttributeDescription *attribute, const QVariant &raw,
                           bool hooks)
{
    object->fire();
    if (object->m_values.isNull())
        return;
    if (hooks && isInShownValues() && object->has(ManagedObject::InStore))
        return;
    const QVariant value = StoreValues::coerce(attribute->attributeType(), raw);
    if (raw.isValid() && !value.isValid()) {
        qCWarning(lcStore) << "a value of type" << raw.typeName() << "does not fit"
                           << object->m_entity->name() + QLatin1Char('.') + attribute->name();
        return;
    }
    const QVariant old = object->m_values.attribute(object->layout(), attribute->index());
    const bool same = old.isValid() == value.isValid() && StoreValues::equals(old, value)
        && old.metaType() == value.metaType();
    // Setting the value an object already holds is no change: nobody is
    // told, so nothing derived from it (a modification date, a cached total)
    // is written, and the user's step gets no extra undo entry.
    if (same) {
        // Typed again over a saved value: the save checks it against the
        // file as a change (see checkChangesAgainstFile).
        if (m_typedValues > 0 && hooks && object->has(ManagedObject::InStore)
            && !object->has(ManagedObject::Deleted)) {
            willChange(object);
            m_restated[object].insert(attribute->index());
            if (s_typedOverChange > 0)
                m_typedOver[object].insert(attribute->index());
            noteUpdated(object);
        }
        return;
    }
    if (hooks)
        object->willChangeValueForKey(attribute->name());
    willChange(object);
    object->m_values.setAttribute(object->layout(), attribute->index(), value);
    // Typed away and back before a save (an editor that sets each
    // keystroke): the value ends as it was saved, and is the user's still.
    if (m_typedValues > 0 && hooks && object->has(ManagedObject::InStore)) {
        m_restated[object].insert(attribute->index());
        if (s_typedOverChange > 0)
            m_typedOver[object].insert(attribute->index());
    }
    noteUpdated(object);
    registerUndo([this, object, attribute, old] {
        setAttribute(object, attribute, old, true);
        touchedByUndo(object, ManagedObject::UndoUpdate);
    });
    if (hooks)
        object->didChangeValueForKey(attribute->name());
}

void Context::setToOneSlot(ManagedObject *object, const RelationshipDescription *relationship, ManagedObject *target)
{
    object->fire();
    if (object->m_values.isNull())
        return;
    ManagedObject *old = object->m_values.toOne(object->layout(), relationship->index());
    if (old == target)
        return;
    willChange(object);
    object->m_values.setToOne(object->layout(), relationship->index(), target);
    if (target)
        m_pointedBy.insert(target, object);
    noteUpdated(object);
    registerUndo([this, object, relationship, old] {
        setToOne(object, relationship, old, relationship->isHidden() ? NoHooks : AllHooks);
        touchedByUndo(object, ManagedObject::UndoUpdate);
    });
}

void Context::setToOne(ManagedObject *object, const RelationshipDescription *r, ManagedObject *target,
                       unsigned hooks)
{
    object->fire();
    if (object->m_values.isNull())
        return;
    if (target && (target->m_context != this || !target->m_entity->isKindOfEntity(r->destinationEntity()))) {
        qCWarning(lcStore) << "an object of another context or entity cannot be set as"
                           << object->m_entity->name() + QLatin1Char('.') + r->name();
        return;
    }
    const bool ownHooks = (hooks & OwnHooks) && !r->isHidden();
    if (ownHooks && isInShownValues() && object->has(ManagedObject::InStore))
        return;
    const bool inverseHooks = (hooks & InverseHooks) != 0;
    ManagedObject *old = object->m_values.toOne(object->layout(), r->index());
    if (ownHooks)
        object->willChangeValueForKey(r->name());
    if (old != target) {
        const RelationshipDescription *inverse = r->inverseRelationship();
        if (inverse && inverse->isToMany()) {
            const bool visible = inverseHooks && !inverse->isHidden();
            const ObjectList members{object};
            // The hooks tell the other end even when its members are not
            // loaded: a cached total may depend on them.
            if (old) {
                if (visible)
                    old->willChangeValueForKeyWithSetMutation(inverse->name(), ManagedObject::SetMutation::Minus, members);
                if (ObjectSet *members = loadedSet(old, inverse))
                    members->remove(object);
                if (visible)
                    old->didChangeValueForKeyWithSetMutation(inverse->name(), ManagedObject::SetMutation::Minus, members);
            }
            if (target) {
                target->fire();
                if (visible)
                    target->willChangeValueForKeyWithSetMutation(inverse->name(), ManagedObject::SetMutation::Union, members);
                if (ObjectSet *members = loadedSet(target, inverse))
                    members->insert(object);
                if (visible)
                    target->didChangeValueForKeyWithSetMutation(inverse->name(), ManagedObject::SetMutation::Union, members);
            }
        } else if (inverse) {
            // One to one: the old partner lets go, and the new partner's
            // previous owner loses it.
            const bool visible = inverseHooks && !inverse->isHidden();
            if (old && old->toOneValue(inverse) == object) {
                if (visible)
                    old->willChangeValueForKey(inverse->name());
                setToOneSlot(old, inverse, nullptr);
                if (visible)
                    old->didChangeValueForKey(inverse->name());
            }
            if (target) {
                ManagedObject *previous = target->toOneValue(inverse);
                if (previous && previous != object) {
                    if (!r->isHidden())
                        previous->willChangeValueForKey(r->name());
                    setToOneSlot(previous, r, nullptr);
                    if (!r->isHidden())
                        previous->didChangeValueForKey(r->name());
                }
                if (visible)
                    target->willChangeValueForKey(inverse->name());
                setToOneSlot(target, inverse, object);
                if (visible)
                    target->didChangeValueForKey(inverse->name());
            }
        }
        setToOneSlot(object, r, target);
    }
    if (ownHooks)
        object->didChangeValueForKey(r->name());
}

ObjectSet &Context::toManySet(ManagedObject *object, const RelationshipDescription *r)
{
    object->fire();
    if (ObjectSet *loaded = loadedSet(object, r))
        return *loaded;
    if (object->m_values.isNull()) // a missing row reads as empty
        object->m_values = ObjectValues::empty(object->layout());
    auto *made = new ObjectSet;
    object->m_values.setToMany(object->layout(), r->index(), made);
    ObjectSet &set = *made;
    const RelationshipDescription *inverse = r->inverseRelationship();
    const EntityDescription *destination = r->destinationEntity();
    if (object->has(ManagedObject::InStore)) {
        const PersistentStore::TableLayout &table = m_store->tableLayout(destination);
        const QByteArray sql = "SELECT z_pk, z_ent FROM " + table.table + " WHERE " + quoted(inverse->columnName())
            + " = ? AND z_ent IN (" + m_store->entityIdList(destination->selfAndDescendants()) + ") ORDER BY z_pk";
        beginRead();
        Statement *s = m_connection->cached(sql);
        ResetOnExit guard{s};
        std::vector<std::pair<const EntityDescription *, qint64>> rows;
        int rc = SQLITE_ERROR;
        if (s) {
            s->bindInt64(1, object->m_key);
            while ((rc = s->step()) == SQLITE_ROW) {
                if (const EntityDescription *e = m_store->entityForId(int(s->columnInt64(1))))
                    rows.emplace_back(e, s->columnInt64(0));
            }
        }
        if (rc != SQLITE_DONE) {
            noteStoreError(m_connection->lastError(QStringLiteral("Reading a relationship")));
            m_unreadable.insert(object);
        }
        for (const auto &[entity, key] : rows) {
            ManagedObject *member = faultFor(entity, key);
            // A loaded member knows better than the store where it belongs now.
            if (!member->has(ManagedObject::Fault) && !member->m_values.isNull()
                && member->m_values.toOne(member->layout(), inverse->index()) != object)
                continue;
            if (member->has(ManagedObject::Forgotten))
                continue;
            set.insert(member);
        }
    }
    // Unsaved members: only changed objects that point here can be one.
    for (auto it = m_pointedBy.constFind(object); it != m_pointedBy.cend() && it.key() == object; ++it) {
        ManagedObject *member = it.value();
        if ((m_inserted.contains(member) || m_updated.contains(member)) && member->m_entity->isKindOfEntity(destination)
            && !member->m_values.isNull() && member->m_values.toOne(member->layout(), inverse->index()) == object)
            set.insert(member);
    }
    return set;
}

void Context::readRowsOfKeys(const EntityDescription *entity, std::vector<qint64> &keys)
{
    if (keys.empty())
        return;
    QByteArray marks;
    for (int i = 0; i < KeysPerReading; ++i)
        marks += i ? ",?" : "?";
    const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
    std::sort(keys.begin(), keys.end());
    std::vector<ManagedObject *> awakened;
    const QByteArray rowsSql = "SELECT " + table.selectList + " FROM " + table.table + " WHERE z_pk IN (" + marks + ')';
    for (size_t first = 0; first < keys.size(); first += KeysPerReading) {
        beginRead();
        Statement *s = m_connection->cached(rowsSql);
        if (!s) {
            noteStoreError(m_connection->lastError(QStringLiteral("Reading objects")));
            break;
        }
        ResetOnExit guard{s};
        for (size_t i = 0; i < size_t(KeysPerReading); ++i)
            s->bindInt64(int(i) + 1, keys[std::min(first + i, keys.size() - 1)]);
        TextPool texts;
        int rc;
        while ((rc = s->step()) == SQLITE_ROW)
            objectFromRow(*s, awakened, &texts);
        if (rc != SQLITE_DONE) {
            noteStoreError(m_connection->lastError(QStringLiteral("Reading objects")));
            break;
        }
    }
    // Hooks run once the statements are done, so that they may fetch too.
    for (ManagedObject *member : awakened)
        member->awakeFromFetch();
}

void Context::loadFaults(const ObjectList &objects)
{
    QHash<const EntityDescription *, std::vector<qint64>> faults;
    for (ManagedObject *object : objects) {
        if (object && object->m_context == this && object->has(ManagedObject::Fault)
            && object->has(ManagedObject::InStore) && !object->has(ManagedObject::Forgotten)
            && !object->has(ManagedObject::Deleted))
            faults[object->m_entity->rootEntity()].push_back(object->m_key);
    }
    for (auto group = faults.begin(); group != faults.end(); ++group) {
        // One alone loads as it is first touched.
        if (group.value().size() > 1)
            readRowsOfKeys(group.key(), group.value());
    }
}

void Context::prefetchToManyRelationship(const ObjectList &objects, const QString &key)
{
    // The owners still to load, by relationship and key; rows name their
    // owner by key.
    QHash<const RelationshipDescription *, QHash<qint64, ManagedObject *>> owners;
    QHash<const EntityDescription *, std::vector<qint64>> faultMembers;
    for (ManagedObject *object : objects) {
        if (!object || object->m_context != this || object->has(ManagedObject::Forgotten)
            || object->has(ManagedObject::Deleted))
            continue;
        const RelationshipDescription *r = object->m_entity->relationshipNamed(key);
        if (!r || !r->isToMany() || !r->inverseRelationship() || !r->destinationEntity())
            continue;
        if (!fire(object) || !object->has(ManagedObject::InStore))
            continue;
        if (const ObjectSet *loaded = loadedSet(object, r)) {
            // Loaded as keys only: its members' rows are read below.
            for (ManagedObject *member : loaded->items()) {
                if (member->has(ManagedObject::Fault) && !member->has(ManagedObject::Forgotten))
                    faultMembers[r->destinationEntity()].push_back(member->m_key);
            }
            continue;
        }
        owners[r].insert(object->m_key, object);
    }
    // Keys go to SQLite a fixed number at a time, so one prepared statement
    // serves every batch (the last one repeats its final key).
    constexpr int Batch = KeysPerReading;
    QByteArray marks;
    for (int i = 0; i < Batch; ++i)
        marks += i ? ",?" : "?";
    for (auto group = faultMembers.begin(); group != faultMembers.end(); ++group)
        readRowsOfKeys(group.key(), group.value());
    for (auto group = owners.cbegin(); group != owners.cend(); ++group) {
        const RelationshipDescription *r = group.key();
        const QHash<qint64, ManagedObject *> &byKey = group.value();
        const RelationshipDescription *inverse = r->inverseRelationship();
        const EntityDescription *destination = r->destinationEntity();
        const PersistentStore::TableLayout &table = m_store->tableLayout(destination);
        // First the members' keys, then the rows of the members not loaded
        // yet: members are often loaded already (a list shows them), and
        // their rows would be read, and sorted, for nothing. Every row of a
        // root entity's table is of its family: then the keys come from the
        // index on the owner alone, and a member this context does not know
        // yet learns its entity from its row.
        const bool wholeTable = destination->rootEntity() == destination;
        const QByteArray keysSql = wholeTable
            ? "SELECT z_pk, " + quoted(inverse->columnName()) + " FROM " + table.table + " WHERE "
                + quoted(inverse->columnName()) + " IN (" + marks + ')'
            : "SELECT z_pk, " + quoted(inverse->columnName()) + ", z_ent FROM " + table.table + " WHERE "
                + quoted(inverse->columnName()) + " IN (" + marks + ") AND z_ent IN ("
                + m_store->entityIdList(destination->selfAndDescendants()) + ')';
        QList<qint64> keys = byKey.keys();
        std::sort(keys.begin(), keys.end());
        // The members by owner, and the keys of the members to read.
        QHash<qint64, std::vector<qint64>> members;
        std::vector<qint64> unread;
        bool complete = true;
        for (qsizetype first = 0; first < keys.size() && complete; first += Batch) {
            beginRead();
            Statement *s = m_connection->cached(keysSql);
            if (!s) {
                noteStoreError(m_connection->lastError(QStringLiteral("Reading a relationship")));
                complete = false;
                break;
            }
            ResetOnExit guard{s};
            for (int i = 0; i < Batch; ++i)
                s->bindInt64(i + 1, keys.at(std::min(first + i, keys.size() - 1)));
            int rc;
            while ((rc = s->step()) == SQLITE_ROW) {
                const qint64 key = s->columnInt64(0);
                ManagedObject *known = registered(destination, key);
                if (!wholeTable && !known) {
                    const EntityDescription *entity = m_store->entityForId(int(s->columnInt64(2)));
                    if (!entity || entity->isAbstract())
                        continue;
                    known = faultFor(entity, key);
                }
                members[s->columnInt64(1)].push_back(key);
                if (!known || known->has(ManagedObject::Fault))
                    unread.push_back(key);
            }
            if (rc != SQLITE_DONE) {
                noteStoreError(m_connection->lastError(QStringLiteral("Reading a relationship")));
                complete = false;
            }
        }
        // What could not be read is left to load one object at a time.
        if (!complete)
            continue;
        readRowsOfKeys(destination, unread);
        for (auto owner = byKey.cbegin(); owner != byKey.cend(); ++owner) {
            ManagedObject *object = owner.value();
            // A hook of a member may have loaded the relationship meanwhile.
            if (object->has(ManagedObject::Forgotten) || loadedSet(object, r))
                continue;
            if (object->m_values.isNull())
                object->m_values = ObjectValues::empty(object->layout());
            auto *made = new ObjectSet;
            object->m_values.setToMany(object->layout(), r->index(), made);
            // As toManySet: the stored members, unless a loaded member now
            // points elsewhere, then the unsaved ones that point here.
            // Keys grow with the rows: key order is the order toManySet reads.
            std::vector<qint64> &own = members[owner.key()];
            std::sort(own.begin(), own.end());
            for (qint64 key : own) {
                // A row gone between the two readings has no object.
                ManagedObject *member = registered(destination, key);
                if (!member || member->has(ManagedObject::Forgotten) || !member->m_entity->isKindOfEntity(destination))
                    continue;
                if (!member->has(ManagedObject::Fault) && !member->m_values.isNull()
                    && member->m_values.toOne(member->layout(), inverse->index()) != object)
                    continue;
                made->insert(member);
            }
            for (auto it = m_pointedBy.constFind(object); it != m_pointedBy.cend() && it.key() == object; ++it) {
                ManagedObject *member = it.value();
                if ((m_inserted.contains(member) || m_updated.contains(member))
                    && member->m_entity->isKindOfEntity(destination) && !member->m_values.isNull()
                    && member->m_values.toOne(member->layout(), inverse->index()) == object)
                    made->insert(member);
            }
        }
    }
}

void Context::addToMany(ManagedObject *object, const RelationshipDescription *r, ManagedObject *member, bool hooks)
{
    if (!member || member->m_context != this || !member->m_entity->isKindOfEntity(r->destinationEntity()))
        return;
    ObjectSet &set = toManySet(object, r);
    if (set.contains(member))
        return;
    const ObjectList members{member};
    if (hooks)
        object->willChangeValueForKeyWithSetMutation(r->name(), ManagedObject::SetMutation::Union, members);
    setToOne(member, r->inverseRelationship(), object, hooks ? OwnHooks : NoHooks);
    if (hooks)
        object->didChangeValueForKeyWithSetMutation(r->name(), ManagedObject::SetMutation::Union, members);
}

void Context::removeFromToMany(ManagedObject *object, const RelationshipDescription *r, ManagedObject *member,
                               bool hooks)
{
    ObjectSet &set = toManySet(object, r);
    if (!set.contains(member))
        return;
    const ObjectList members{member};
    if (hooks)
        object->willChangeValueForKeyWithSetMutation(r->name(), ManagedObject::SetMutation::Minus, members);
    setToOne(member, r->inverseRelationship(), nullptr, hooks ? OwnHooks : NoHooks);
    if (hooks)
        object->didChangeValueForKeyWithSetMutation(r->name(), ManagedObject::SetMutation::Minus, members);
}

void Context::replaceToMany(ManagedObject *object, const RelationshipDescription *r, const ObjectList &members,
                            bool hooks)
{
    const std::vector<ManagedObject *> current = toManySet(object, r).items();
    if (hooks)
        object->willChangeValueForKeyWithSetMutation(r->name(), ManagedObject::SetMutation::Set, members);
    for (ManagedObject *m : current) {
        if (!members.contains(m))
            setToOne(m, r->inverseRelationship(), nullptr, hooks ? OwnHooks : NoHooks);
    }
    for (ManagedObject *m : members) {
        if (m && m->m_context == this && m->m_entity->isKindOfEntity(r->destinationEntity()))
            setToOne(m, r->inverseRelationship(), object, hooks ? OwnHooks : NoHooks);
    }
    if (hooks)
        object->didChangeValueForKeyWithSetMutation(r->name(), ManagedObject::SetMutation::Set, members);
}

void Context::applyDeleteRules(ManagedObject *object, std::vector<ManagedObject *> &work)
{
    if (object->m_values.isNull())
        return;
    for (const RelationshipDescription *r : object->m_entity->allRelationships()) {
        const DeleteRule rule = r->deleteRule();
        if (rule == DeleteRule::NoAction || rule == DeleteRule::Deny)
            continue;
        if (!r->isToMany()) {
            ManagedObject *target = object->m_values.toOne(object->layout(), r->index());
            if (!target)
                continue;
            if (rule == DeleteRule::Cascade && !target->has(ManagedObject::Deleted)) {
                deleteObject(target);
                work.push_back(target);
            }
            setToOne(object, r, nullptr, AllHooks);
            continue;
        }
        const std::vector<ManagedObject *> members = toManySet(object, r).items();
        for (ManagedObject *member : members) {
            if (rule == DeleteRule::Cascade && !member->has(ManagedObject::Deleted)) {
                deleteObject(member);
                work.push_back(member);
            }
            if (!member->m_values.isNull()
                && member->m_values.toOne(member->layout(), r->inverseRelationship()->index()) == object)
                setToOne(member, r->inverseRelationship(), nullptr, r->inverseRelationship()->isHidden() ? NoHooks : AllHooks);
        }
    }
}

void Context::scheduleProcessing()
{
    if (m_idleConnection)
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    m_idleConnection = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [this] {
            QObject::disconnect(m_idleConnection);
            m_idleConnection = QMetaObject::Connection();
            processPendingChanges();
        },
        Qt::DirectConnection);
}

void Context::processPendingChanges()
{
    if (m_processing)
        return;
    m_processing = true;
    for (int round = 0; round < 64; ++round) {
        if (m_pendingInserted.isEmpty() && m_pendingUpdated.isEmpty() && m_pendingDeleted.isEmpty())
            break;
        // Delete rules, until cascades reach no further.
        std::vector<ManagedObject *> work;
        for (ManagedObject *o : std::as_const(m_pendingDeleted)) {
            if (!o->has(ManagedObject::DeletionProcessed))
                work.push_back(o);
        }
        std::sort(work.begin(), work.end(), [](ManagedObject *a, ManagedObject *b) { return a->m_key < b->m_key; });
        std::vector<ManagedObject *> processed;
        while (!work.empty()) {
            ManagedObject *o = work.back();
            work.pop_back();
            if (o->has(ManagedObject::DeletionProcessed) || !o->has(ManagedObject::Deleted))
                continue;
            o->set(ManagedObject::DeletionProcessed, true);
            processed.push_back(o);
            applyDeleteRules(o, work);
        }
        const QSet<ManagedObject *> inserted = std::exchange(m_pendingInserted, {});
        const QSet<ManagedObject *> updated = std::exchange(m_pendingUpdated, {});
        const QSet<ManagedObject *> deleted = std::exchange(m_pendingDeleted, {});
        ObjectList insertedList;
        ObjectList updatedList;
        ObjectList deletedList;
        for (ManagedObject *o : deleted) {
            o->set(ManagedObject::PendingDelete, false);
            if (o->has(ManagedObject::Inserted)) {
                // Never saved: it simply goes away (until an undo brings it back).
                o->set(ManagedObject::Inserted, false);
                o->set(ManagedObject::Forgotten, true);
                o->set(ManagedObject::Updated, false);
                m_inserted.remove(o);
                m_deleted.remove(o);
                m_updated.remove(o);
                unregisterObject(o);
                if (!inserted.contains(o))
                    deletedList.append(o);
            } else if (o->has(ManagedObject::Deleted)) {
                deletedList.append(o);
            }
        }
        for (ManagedObject *o : inserted) {
            if (o->has(ManagedObject::Inserted) && !o->has(ManagedObject::Deleted))
                insertedList.append(o);
        }
        for (ManagedObject *o : updated) {
            if (!o->has(ManagedObject::Deleted) && !o->has(ManagedObject::Inserted) && !o->has(ManagedObject::Forgotten)
                && !inserted.contains(o))
                updatedList.append(o);
        }
        if (insertedList.isEmpty() && updatedList.isEmpty() && deletedList.isEmpty())
            continue;
        QVariantMap info;
        info.insert(InsertedObjectsKey, QVariant::fromValue(insertedList));
        info.insert(UpdatedObjectsKey, QVariant::fromValue(updatedList));
        info.insert(DeletedObjectsKey, QVariant::fromValue(deletedList));
        NotificationCenter::defaultCenter().postNotificationName(ObjectsDidChangeNotification, this, info);
    }
    m_processing = false;
    endRead();
}

bool Context::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty();
}

ObjectList Context::insertedObjects() const
{
    return toList(m_inserted.objects());
}

ObjectList Context::updatedObjects() const
{
    QSet<ManagedObject *> set;
    for (ManagedObject *o : m_updated) {
        if (!o->has(ManagedObject::Deleted))
            set.insert(o);
    }
    return toList(set);
}

ObjectList Context::deletedObjects() const
{
    return toList(m_deleted.objects());
}

ObjectList Context::registeredObjects() const
{
    QSet<ManagedObject *> set;
    for (const ObjectTable &table : m_identity)
        table.forEach([&set](ManagedObject *o) { set.insert(o); });
    return toList(set);
}

bool Context::isDirtyFamily(const EntityDescription *root) const
{
    return m_inserted.hasRoot(root) || m_updated.hasRoot(root) || m_deleted.hasRoot(root);
}

void Context::indexToOnes(ManagedObject *object)
{
    if (object->m_values.isNull())
        return;
    const auto &relationships = object->m_entity->allRelationships();
    for (size_t i = 0; i < relationships.size(); ++i) {
        if (relationships[i]->isToMany())
            continue;
        if (ManagedObject *target = object->m_values.toOne(object->layout(), int(i)))
            m_pointedBy.insert(target, object);
    }
}

namespace {
// Per thread: a private context of background work never meets a control.
thread_local int shownValuesDepth = 0;
} // namespace

void Context::beginShownValues()
{
    ++shownValuesDepth;
}

void Context::endShownValues()
{
    --shownValuesDepth;
}

bool Context::isInShownValues()
{
    return shownValuesDepth > 0;
}

quint64 Context::commitsOfProcess()
{
    return commitCount.load(std::memory_order_acquire);
}

namespace {

std::function<void(qsizetype)> &rollbackVisitHook()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}

} // namespace

void Context::setRollbackVisitHookForTesting(std::function<void(qsizetype)> hook)
{
    rollbackVisitHook() = std::move(hook);
}

void Context::rollback(RollbackFor use)
{
    endRead();
    noteChanged(nullptr);
    m_processing = true;
    QSet<ManagedObject *> restored;
    for (ManagedObject *o : std::as_const(m_inserted)) {
        o->set(ManagedObject::Inserted, false);
        o->set(ManagedObject::Forgotten, true);
        unregisterObject(o);
    }
    for (ManagedObject *o : std::as_const(m_updated)) {
        // The saved values come back whole; the sets they leave behind are
        // loaded again on use (below).
        const auto saved = m_snapshots.find(o);
        if (saved != m_snapshots.end() && !o->m_values.isNull()) {
            o->m_values.release(o->layout());
            o->m_values = std::move(saved->second);
            m_snapshots.erase(saved);
        }
        o->set(ManagedObject::Updated, false);
        restored.insert(o);
    }
    for (ManagedObject *o : std::as_const(m_deleted)) {
        if (o->has(ManagedObject::InStore)) {
            o->set(ManagedObject::Deleted, false);
            o->set(ManagedObject::DeletionProcessed, false);
            o->set(ManagedObject::PendingDelete, false);
            registerObject(o);
            restored.insert(o);
        }
    }
    // Memberships follow the restored to-ones: load them again on use.
    // A context let go reads nothing again.
    qsizetype visited = 0;
    if (use == RollbackFor::GoingOn) {
        forEachObject([&visited](ManagedObject *o) {
            ++visited;
            if (!o->m_values.isNull() && !o->has(ManagedObject::Forgotten) && o->has(ManagedObject::InStore))
                o->m_values.dropToMany(o->layout());
        });
    }
    if (const std::function<void(qsizetype)> &hook = rollbackVisitHook())
        hook(visited);
    m_inserted.clear();
    m_updated.clear();
    m_restated.clear();
    m_typedOver.clear();
    m_pointedBy.clear();
    m_deleted.clear();
    m_pendingInserted.clear();
    m_pendingUpdated.clear();
    m_pendingDeleted.clear();
    m_undoTouched.clear();
    m_processing = false;
    if (m_undoManager)
        m_undoManager->removeAllActions();
    for (ManagedObject *o : restored)
        o->awakeFromSnapshotEvents(ManagedObject::Rollback);
}

void Context::reset()
{
    rollback();
    forEachObject([this](ManagedObject *o) {
        if (o->has(ManagedObject::Forgotten) || !o->has(ManagedObject::InStore))
            return;
        clearValues(o);
        o->set(ManagedObject::Fault, true);
        o->set(ManagedObject::Missing, false);
    });
}

void Context::refreshObject(ManagedObject *object, bool mergeChanges)
{
    if (!object || object->m_context != this || object->has(ManagedObject::Fault)
        || !object->has(ManagedObject::InStore) || object->has(ManagedObject::Deleted))
        return;
    if (object->has(ManagedObject::Updated)) {
        if (mergeChanges)
            return;
        object->set(ManagedObject::Updated, false);
        m_updated.remove(object);
        m_pendingUpdated.remove(object);
    }
    // Other objects' memberships may point at it; they stay, and the object
    // re-reads its own row, from the last commit.
    endRead();
    noteChanged(object);
    clearValues(object);
    object->set(ManagedObject::Fault, true);
    fire(object);
    object->awakeFromSnapshotEvents(ManagedObject::Refresh);
}

// ---------------------------------------------------------------------------
// Fetching

void Context::noteStoreError(const StoreError &error)
{
    if (error.code() == StoreError::Corrupt || error.code() == StoreError::NotAStore) {
        m_store->markDamaged();
        qCCritical(lcStore) << "the document is damaged:" << error.message();
    } else if (error) {
        qCWarning(lcStore) << error.message();
    }
}

// Every read of a context between two boundaries shares one read transaction:
// SQLite then takes its file locks once, not once per fetch, fault and
// relationship. The snapshot it pins ends at each boundary: a save (which
// writes from the last commit), processPendingChanges, rollback, reset and
// refresh, the start of each perform block, and the moment the thread's
// event loop next goes idle. A save by any context of this process ends it
// too, before the next read, so no context misses a commit made here.
bool Context::readHeldFileOnly()
{
    if (!m_store || !m_store->hasLetGoOfLogAtPath())
        return false;
    if (m_readsHeldFile)
        return true;
    // Never inside a write of its own, which the commit refuses anyway.
    if (m_connection && m_connection->inTransaction() && !m_reading)
        return false;
    StoreError error;
    std::unique_ptr<Connection> held = m_store->openHeldFile(&error);
    if (!held) {
        noteStoreError(error);
        return false;
    }
    setHoldsFileState(false);
    endRead(true);
    m_connection = std::move(held);
    m_readsHeldFile = true;
    return true;
}

void Context::beginRead()
{
    // Another file took the path: from now on, the store's own file alone.
    if (!m_readsHeldFile && m_store && m_store->hasLetGoOfLogAtPath())
        readHeldFileOnly();
    const quint64 commits = commitCount.load(std::memory_order_acquire);
    if (m_reading) {
        if (commits == m_readCommits && m_connection->inTransaction())
            return;
        // Another file's save: a state held is still the file's, as long
        // as no other context of this process saved to it.
        if (m_holdsState && m_connection->inTransaction() && m_store->commitsMade() == m_storeCommitsAtRead) {
            m_readCommits = commits;
            return;
        }
        endRead(true);
    }
    if (m_connection->inTransaction())
        return; // our own write transaction: reads join it
    if (m_holdsState && !m_heldBefore)
        takeFirstState();
    Statement *begin = m_connection->cached("BEGIN");
    if (!begin || begin->step() != SQLITE_DONE) {
        if (begin)
            begin->reset();
        return; // read without one, as single statements
    }
    begin->reset();
    m_reading = true;
    m_readCommits = commits;
    if (m_holdsState) {
        m_storeCommitsAtRead = m_store->commitsMade();
        // The state is taken now rather than at the read that follows, so
        // that whatever the writer finds from here on is news to it.
        m_connection->dataVersion();
        if (m_heldBefore)
            lookForOutsideCommits(false);
        else {
            m_logSeen = m_store->openingLogEntry();
            m_schemaSeen = m_store->openingSchemaVersion();
        }
        m_heldBefore = true;
        return;
    }
    if (!m_readIdleConnection) {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
            m_readIdleConnection = QObject::connect(
                dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                [this] {
                    QObject::disconnect(m_readIdleConnection);
                    m_readIdleConnection = QMetaObject::Connection();
                    endRead();
                },
                Qt::DirectConnection);
        }
    }
}

void Context::endRead(bool release)
{
    if (!m_reading || (m_holdsState && !release))
        return;
    m_reading = false;
    ++m_readEpoch;
    if (!m_connection->inTransaction())
        return;
    Statement *commit = m_connection->cached("COMMIT");
    if (!commit || commit->step() != SQLITE_DONE)
        m_connection->rollback(); // a read has nothing to lose
    if (commit)
        commit->reset();
}

// ---------------------------------------------------------------------------
// Holding the state of the file

void Context::setHoldsFileState(bool holds)
{
    if (holds == m_holdsState)
        return;
    if (!holds) {
        endRead(true);
        m_writer.reset();
        m_holdsState = false;
        return;
    }
    StoreError error;
    m_writer = m_store->openConnection(&error);
    if (!m_writer) {
        // Without a connection to look out with, the context reads the file
        // as every other context does.
        qCWarning(lcStore) << "the document's state cannot be held:" << error.message();
        return;
    }
    m_holdsState = true;
    m_heldBefore = false;
    m_writerVersion.reset();
}

bool Context::lookForOutsideCommits(bool absorb) const
{
    if (!m_writer)
        return false;
    // A write of the store's contexts moves the writer's version when it
    // starts the file's log afresh, before its commit lands, and again at
    // its commit; its commit is counted after it landed. So the counts are
    // read round the version in this order: a move of one of our writes is
    // then always seen with that write under way, begun since the last
    // look, or counted since, however the threads are scheduled.
    const quint64 made = m_store->commitsMade();
    const bool underWay = m_store->writesUnderWay() > 0;
    if (const std::function<void()> &hook = outsideLookHook())
        hook();
    const std::optional<qint64> version = m_writer->dataVersion();
    const quint64 begun = m_store->writesBegun();
    if (!version)
        return false;
    const bool moved = m_writerVersion && *version != *m_writerVersion;
    // The writer's own commits leave its version as it was; another
    // context's of this process move it as another program's would. Our
    // own are told apart by the log, not by when they were seen: a move
    // while one of ours was about is another program's only when the log
    // holds an entry after m_logSeen that is not a mark of ours.
    const bool ours = made != m_storeCommitsAtLook || underWay || begun != m_storeWritesAtLook;
    m_writerVersion = version;
    m_storeCommitsAtLook = made;
    m_storeWritesAtLook = begun;
    if (!moved || absorb)
        return false;
    if (ours && !logHoldsOthersEntries(*m_writer))
        return false;
    ++m_outsideSeen;
    m_changedElsewhere = true;
    return true;
}

void Context::takeFirstState()
{
    // What another program commits from here on is news to the state about
    // to be taken; what it committed since the store's opening read the
    // file is news too, since what the opening read (the keys in use, the
    // values kept beside the data) describes the earlier state. Between
    // the two, a commit is part of the state taken, not news.
    lookForOutsideCommits(true);
    if (m_store->changedSinceOpening()) {
        ++m_outsideSeen;
        m_changedElsewhere = true;
    }
}

bool Context::fileChangedElsewhere() const
{
    if (!m_holdsState)
        return false;
    if (m_heldBefore && !m_changedElsewhere)
        lookForOutsideCommits(false);
    return m_changedElsewhere;
}

namespace {
std::optional<qint64> lastLogEntryOf(Connection &connection)
{
    Statement *s = connection.cached("SELECT max(seq) FROM " + PersistentStore::ChangeLogTable);
    if (!s)
        return std::nullopt;
    ResetOnExit guard{s};
    if (s->step() != SQLITE_ROW || s->isNull(0))
        return std::nullopt;
    return s->columnInt64(0);
}
} // namespace

std::optional<qint64> Context::logEndNow() const
{
    if (!m_holdsState || !m_writer || !m_store->keepsChangeLog() || m_writer->inTransaction())
        return std::nullopt;
    return lastLogEntryOf(*m_writer);
}

std::optional<qint64> Context::logEndOf(const QString &path)
{
    std::unique_ptr<Connection> file = Connection::open(path, Connection::Mode::ReadOnly, nullptr);
    return file ? lastLogEntryOf(*file) : std::nullopt;
}

quint64 Context::outsideCommitsSeen() const
{
    if (!m_holdsState)
        return 0;
    // The state whose news these are is taken first.
    if (!m_reading)
        const_cast<Context *>(this)->beginRead();
    lookForOutsideCommits(false);
    return m_outsideSeen;
}

bool Context::moveToStore(std::shared_ptr<PersistentStore> store, StoreError *error, bool othersInCopy)
{
    if (!store)
        return StoreError::report(error, StoreError::InvalidRequest, QStringLiteral("A context needs a store."));
    if (store == m_store)
        return true;
    if (m_saving || m_type != ConcurrencyType::MainQueue)
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("The context cannot move to another store now."));
    // The objects' IDs name the store, and their values are laid out by
    // its model: only a copy of the same store takes them as they are.
    if (store->modelPointer() != m_store->modelPointer() || store->identifier() != m_store->identifier())
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("\"%1\" is no copy of the context's store.").arg(store->path()));
    // Everything that can fail comes first: the context stays as it was.
    std::unique_ptr<Connection> connection = store->openConnection(error);
    if (!connection)
        return false;
    std::unique_ptr<Connection> writer;
    if (m_holdsState) {
        writer = store->openConnection(error);
        if (!writer)
            return false;
    }
    // Objects inserted since the copy was taken have keys the copy never
    // recorded: the copy's new keys go on after them.
    store->keepKeysClearOf(*m_store);
    // Where the objects stand in the log the copy carries along.
    const std::optional<qint64> logSeen = m_logSeen;
    endRead(true);
    QObject::disconnect(m_readIdleConnection);
    m_readIdleConnection = QMetaObject::Connection();
    m_writer = std::move(writer);
    m_connection = std::move(connection);
    m_store = std::move(store);
    // The copy's state is taken as a context's first state is (see
    // takeFirstState): what another program commits to the copy from then
    // on is news, followed as any other file's.
    m_heldBefore = false;
    m_writerVersion.reset();
    m_storeCommitsAtLook = 0;
    m_storeWritesAtLook = 0;
    m_storeCommitsAtRead = 0;
    m_changedElsewhere = false;
    m_logSeen.reset();
    m_schemaSeen = -1;
    // A value typed over another program's change met that change in the
    // file left behind: a copy that took none of that program's commits
    // since is the window's own, and the value typed is the user's to
    // write there (Save As from a save that was refused for it).
    if (!othersInCopy)
        m_typedOver.clear();
    // Lookups read through the other file are read again.
    m_remembered.clear();
    ++m_readEpoch;
    // The copy's state is taken now, before anyone else can write to it:
    // a look for other programs' commits finds them from here on, also
    // when nothing is read for a while.
    if (m_holdsState)
        beginRead();
    if (othersInCopy && m_holdsState) {
        // The other program's rows are read into the objects as its
        // commits to the file are, by a follow from the objects' place in
        // the log (or a reading of the whole, without one); its keys are
        // the file's at the next save, whatever this store counted.
        m_logSeen = logSeen;
        ++m_outsideSeen;
        m_changedElsewhere = true;
    }
    return true;
}

bool Context::writeCopyAsRead(const QString &destination, StoreError *error, const Connection::CopyCheck &check)
{
    // The backup reads through the context's own read transaction, so the
    // copy is the state the context reads.
    beginRead();
    return Connection::backupInto(*m_connection, destination, error, check);
}

std::optional<qint64> Context::readLastLogEntry()
{
    return lastLogEntryOf(*m_connection);
}

void Context::leaveInverseSets(ManagedObject *object, const RelationshipDescription *relationship,
                               ManagedObject *keep)
{
    const RelationshipDescription *inverse = relationship->inverseRelationship();
    if (!inverse || !inverse->isToMany())
        return;
    const EntityDescription *owner = inverse->sourceEntity();
    m_identity[size_t(tableOf(relationship->destinationEntity()))].forEach([&](ManagedObject *candidate) {
        if (candidate == keep || !candidate->m_entity->isKindOfEntity(owner))
            return;
        if (ObjectSet *set = loadedSet(candidate, inverse))
            set->remove(object);
    });
}

// How long following waits for a write of another program's under way
// (see followFile), and how long the writer waits otherwise (as every
// connection does).
constexpr int WriteUnderWayWaitMilliseconds = 100;
constexpr int WriterBusyTimeoutMilliseconds = 10000;

// Entries the log forgot are a reason to read the whole file: never those a
// follower could have taken in place.
static_assert(Context::MostRowsFollowed < PersistentStore::ChangeLogEntriesKept - PersistentStore::ChangeLogTrimEvery);
// Another copy's save that names its rows is one a follow takes in place.
static_assert(PersistentStore::MostRowsNamed <= Context::MostRowsFollowed);
// The entries one following reads at most (the one it stands at, the rows
// it takes and marks of saves besides).
constexpr qint64 EntriesReadAtMost = 2 * Context::MostRowsFollowed + 2;

namespace {

// An entry of the log a follow takes: a row of a root entity's table.
struct FollowEntry {
    const EntityDescription *root;
    qint64 key;
};

// What the log says after the entry a context stands at.
struct LogAfter {
    std::vector<FollowEntry> entries;
    qint64 last = 0;
    QString why;
    bool sawNoEntry = false;
    // Marks of saves whose rows are known: ours, and another copy's that
    // named its rows.
    qsizetype marks = 0;
    qsizetype rowsRead = 0;
};

// The entries after `logSeen` (the last one the objects stand for), in one
// state of the file through `connection`; false, with the reason, when
// they do not tell what changed. On any thread: it reads only the store's
// layout and the connection.
bool readLogAfter(const PersistentStore &store, Connection &connection, qint64 logSeen, qint64 schemaSeen,
                  LogAfter &out)
{
    out = LogAfter();
    out.last = logSeen;
    // The schema of the state held: another program's change of tables,
    // indexes or triggers since (the log's among them) is for the whole
    // reading, even once a save of ours found it acceptable. (Another
    // version of ours puts its log's triggers in at a save, which marks
    // the log as another copy's save: that is read whole anyway.)
    if (PersistentStore::schemaVersion(connection) != std::optional(schemaSeen)) {
        out.why = QStringLiteral("the schema changed");
        return false;
    }
    // The log is another program's to write: an entry is looked at as
    // bytes, and only as far as one of our tables' names reaches.
    QHash<QByteArray, const EntityDescription *> tableByName;
    int longestName = 0;
    for (const EntityDescription *root : store.model().rootEntities()) {
        const QByteArray name = root->name().toUtf8();
        tableByName.insert(name, root);
        longestName = std::max(longestName, int(name.size()));
    }
    // As many entries as can be taken in place, and as many marks of
    // saves besides: a log that goes on past them is read again whole.
    BoundedLogReader log(connection, logSeen, EntriesReadAtMost, longestName);
    // The last entry the objects stand for must still be there: the
    // log forgets only what a follower had read.
    bool sawLast = false;
    int rc;
    BoundedLogReader::Entry entry;
    while ((rc = log.next(&entry)) == SQLITE_ROW) {
        ++out.rowsRead;
        if (entry.seq == logSeen) {
            sawLast = true;
            continue;
        }
        if (entry.kind == BoundedLogReader::Other) {
            out.why = QStringLiteral("the log names a table of no entity");
            return false;
        }
        // A save's mark: ours is in the objects already, and so are
        // the rows it names, which are not read; another copy's names
        // the rows it wrote in the entries after it, which are taken
        // as any other program's, unless it named none (an earlier
        // version's, or a save of more rows than are taken in place).
        if (entry.kind == BoundedLogReader::Mark) {
            const PersistentStore::SaveMark mark = PersistentStore::saveMark(entry.key);
            out.last = entry.seq;
            if (mark.writer == store.writerId()) {
                if (mark.namesRows && mark.rows > 0 && entry.seq <= std::numeric_limits<qint64>::max() - mark.rows) {
                    out.last = entry.seq + mark.rows;
                    log.skipThrough(out.last);
                }
            } else if (!mark.namesRows) {
                out.why = QStringLiteral("another copy of the program saved rows the log does not name");
                return false;
            }
            ++out.marks;
            continue;
        }
        if (out.entries.size() >= size_t(Context::MostRowsFollowed)) {
            out.why = QStringLiteral("too many rows changed");
            return false;
        }
        const auto table = tableByName.constFind(entry.name);
        if (table == tableByName.constEnd()) {
            out.why = QStringLiteral("the log names a table of no entity");
            return false;
        }
        out.entries.push_back({*table, entry.key});
        out.last = entry.seq;
    }
    out.sawNoEntry = rc == SQLITE_DONE && sawLast && out.entries.empty() && out.marks == 0;
    if (rc != SQLITE_DONE)
        out.why = QStringLiteral("the log cannot be read");
    else if (out.rowsRead >= EntriesReadAtMost)
        out.why = QStringLiteral("too many entries in the log");
    else if (!sawLast)
        out.why = QStringLiteral("entries of the log were forgotten");
    // A commit seen with nothing logged came from a writer that keeps
    // no log (an older build of ours): nothing tells what it changed.
    // Saves of ours alone are nothing to take.
    else if (out.entries.empty() && out.marks == 0)
        out.why = QStringLiteral("a commit left no entry in the log");
    else
        return true;
    return false;
}

} // namespace

bool Context::followFile(FileChanges *changes, StoreError *error, const FollowRead *read)
{
    // The pages read in all, from the two connections' counts of pages
    // they had to fetch.
    auto pagesFetched = [this] {
        qint64 pages = 0;
        for (Connection *connection : {m_connection.get(), m_writer.get()}) {
            int current = 0;
            int highest = 0;
            if (connection && sqlite3_db_status(connection->handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 0) == SQLITE_OK)
                pages += current;
        }
        return pages;
    };
    const qint64 pagesBefore = pagesFetched();
    qsizetype rowsRead = 0;
    const auto refuse = [error, changes, &pagesFetched, pagesBefore, &rowsRead](const QString &why) {
        qCInfo(lcStore).noquote() << "another program's commits are read again as a whole:" << why;
        if (changes) {
            changes->pagesRead = pagesFetched() - pagesBefore;
            changes->rowsRead = rowsRead;
        }
        return StoreError::report(error, StoreError::ChangedElsewhere, why);
    };
    if (!m_holdsState || !m_heldBefore || hasChanges() || m_processing)
        return refuse(QStringLiteral("the context does not hold a state it can follow"));
    if (!m_logSeen || !m_store->keepsChangeLog())
        return refuse(QStringLiteral("the file keeps no log of other programs' changes"));
    // The entries after the last one the objects stand for, in one state
    // of the file through `connection`; false, with the reason, when they
    // do not tell what changed.
    std::vector<FollowEntry> entries;
    qint64 last = *m_logSeen;
    QString why;
    bool sawNoEntry = false;
    // Marks of saves whose rows are known: ours, and another copy's that
    // named its rows.
    qsizetype marks = 0;
    auto readEntries = [&](Connection &connection) {
        LogAfter read;
        const bool followable = readLogAfter(*m_store, connection, *m_logSeen, m_schemaSeen, read);
        entries = std::move(read.entries);
        last = read.last;
        why = read.why;
        sawNoEntry = read.sawNoEntry;
        marks = read.marks;
        rowsRead = read.rowsRead;
        return followable;
    };
    // The writer looks at the file as it now is first: what it cannot
    // follow leaves the state held as it is, for the whole file to be read
    // again (or kept, when it no longer reads).
    {
        if (!m_writer || !m_writer->begin(false))
            return refuse(QStringLiteral("the file cannot be read"));
        bool followable = readEntries(*m_writer);
        m_writer->commit();
        // A program that starts writing after a checkpoint took in the
        // whole log starts the log afresh first, which readers see as a
        // change before its commit lands: under the write lock, taken as
        // soon as its commit is in, the log tells whether a commit really
        // left no entry. A write that holds the lock longer than the
        // moment waited here (a slow disk's sync, a busy machine, a large
        // transaction) is still under way, and tells nothing yet: the
        // state held stays and the caller looks again later.
        if (!followable && sawNoEntry) {
            // Only the moment above: never a wait of the thread's own (a
            // save's, whose loop may run this), which would begin on the
            // writer while that save tries to.
            const Connection::WriteWaitScope noWait{Connection::WriteWait()};
            sqlite3_busy_timeout(m_writer->handle(), WriteUnderWayWaitMilliseconds);
            bool underWay = false;
            if (m_writer->begin(true)) {
                followable = readEntries(*m_writer);
                m_writer->rollback();
            } else {
                underWay = (sqlite3_errcode(m_writer->handle()) & 0xff) == SQLITE_BUSY;
            }
            sqlite3_busy_timeout(m_writer->handle(), WriterBusyTimeoutMilliseconds);
            if (underWay) {
                if (changes) {
                    changes->pagesRead = pagesFetched() - pagesBefore;
                    changes->rowsRead = rowsRead;
                }
                return StoreError::report(error, StoreError::CannotOpen,
                                          QStringLiteral("another program's write is under way"));
            }
        }
        if (!followable)
            return refuse(why);
    }
    // Rows read ahead before other commits landed stand for the state the
    // follow takes wherever no later entry names them: the rows those
    // entries name are read here, which takes no longer than the rows read
    // ahead would (more than that, and the rows are read ahead again).
    // Thrown away at every later commit, they never came in beside a
    // program that commits more often than they take to read. Rows read
    // ahead from another start (the objects followed since, or another
    // schema) would have the objects stand for a state of the file that
    // never was: nothing changes, and the caller reads them ahead again.
    // Read ahead in part only, they are read here.
    const auto readLater = [read](qint64 lastNow, qsizetype entriesNow) {
        return read->last > lastNow || read->entries > entriesNow || entriesNow - read->entries > read->entries;
    };
    if (read && (read->logSeen != *m_logSeen || read->schemaSeen != m_schemaSeen
                 || readLater(last, qsizetype(entries.size())))) {
        if (changes) {
            changes->pagesRead = pagesFetched() - pagesBefore;
            changes->rowsRead = rowsRead;
        }
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("the rows read ahead are of an earlier state of the file"));
    }
    // The state held goes; the file as it now is comes in its place, through
    // the same connection, so that the log and the rows are read in the one
    // state that the objects then stand for. The writer looks first, so that
    // whatever lands after this state is news again.
    lookForOutsideCommits(false);
    endRead(true);
    beginRead();
    if (!m_reading)
        return refuse(QStringLiteral("the file cannot be read"));
    if (!readEntries(*m_connection))
        return refuse(why);

    // The rows read ahead stand for this state when they were read after
    // the same entry, in the same schema, and no entry after the last one
    // they were read up to names them: what another program commits is
    // logged, and so is every save of ours. The log only grows after the
    // entry the objects stand for, so the entries read ahead are the first
    // ones here.
    const bool takeRead = read && read->complete && read->logSeen == *m_logSeen && read->schemaSeen == m_schemaSeen
        && !readLater(last, qsizetype(entries.size()));
    QSet<QPair<const EntityDescription *, qint64>> namedLater;
    if (takeRead) {
        for (size_t i = size_t(read->entries); i < entries.size(); ++i)
            namedLater.insert({entries[i].root, entries[i].key});
    }
    FileChanges found;
    found.rowsRead = rowsRead;
    QSet<QPair<const EntityDescription *, qint64>> done;
    std::vector<ManagedObject *> awakened;
    TextPool texts;
    for (const FollowEntry &entry : entries) {
        if (done.contains({entry.root, entry.key}))
            continue;
        done.insert({entry.root, entry.key});
        const EntityDescription *root = entry.root;
        // The row as read ahead, or read here.
        Statement *row = nullptr;
        const std::vector<sqlite3_value *> *cells = nullptr;
        int rc = SQLITE_DONE;
        const qsizetype readAt =
            takeRead && !namedLater.contains({root, entry.key}) ? read->rowIndex.value({root, entry.key}, -1) : -1;
        if (readAt >= 0) {
            cells = &read->rows[size_t(readAt)];
            rc = cells->empty() ? SQLITE_DONE : SQLITE_ROW;
            ++found.rowsReadAhead;
        } else {
            const PersistentStore::TableLayout &table = m_store->tableLayout(root);
            row = m_connection->cached("SELECT " + table.selectList + " FROM " + table.table + " WHERE z_pk = ?");
            if (!row)
                return refuse(QStringLiteral("a row cannot be read"));
            row->bindInt64(1, entry.key);
            rc = row->step();
        }
        ResetOnExit guard{row};
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            noteStoreError(m_connection->lastError(QStringLiteral("Reading an object")));
            return refuse(QStringLiteral("a row cannot be read"));
        }
        ++found.rowsRead;
        const auto fill = [this, row, cells, &texts](ManagedObject *object) {
            if (cells)
                fillFromCells(object, [cells](int c) { return (*cells)[size_t(c)]; }, &texts);
            else
                fillFromRow(object, *row, &texts);
        };
        const qint64 entityId = rc != SQLITE_ROW ? 0 : cells ? sqlite3_value_int64((*cells)[1]) : row->columnInt64(1);
        const EntityDescription *entity = rc == SQLITE_ROW ? m_store->entityForId(int(entityId)) : nullptr;
        if (entity && (entity->isAbstract() || !entity->isKindOfEntity(root)))
            entity = nullptr;
        ManagedObject *object = m_identity[size_t(tableOf(root))].find(entry.key);
        const auto &relationships = [](const ManagedObject *o) -> const auto & { return o->m_entity->allRelationships(); };
        // The row is gone (or became one of another entity): the object
        // goes as a deletion saved does, out of the sets it was in.
        if (object && (!entity || !entity->isKindOfEntity(object->m_entity))) {
            ObjectList former;
            const bool loaded = !object->has(ManagedObject::Fault) && !object->m_values.isNull();
            for (const RelationshipDescription *r : relationships(object)) {
                if (r->isToMany() || r->columnName().isEmpty())
                    continue;
                if (loaded) {
                    ManagedObject *target = object->m_values.toOne(object->layout(), r->index());
                    const RelationshipDescription *inverse = r->inverseRelationship();
                    if (target) {
                        former.append(target);
                        if (inverse && inverse->isToMany())
                            if (ObjectSet *set = loadedSet(target, inverse))
                                set->remove(object);
                    }
                } else {
                    leaveInverseSets(object, r, nullptr);
                }
            }
            object->set(ManagedObject::Deleted, true);
            object->set(ManagedObject::DeletionProcessed, true);
            object->set(ManagedObject::Updated, false);
            object->set(ManagedObject::InStore, false);
            unregisterObject(object);
            found.deleted.append(object);
            found.formerTargets.insert(object, former);
            object = nullptr;
        }
        if (!entity)
            continue;
        if (!object) {
            // A row the context has no object for: what shows it is fetched
            // afresh, but a loaded set it belongs to must have it.
            object = adopt(entity, entry.key, true);
            fill(object);
            awakened.push_back(object);
            found.inserted.append(object);
            const auto &all = entity->allRelationships();
            for (size_t i = 0; i < all.size(); ++i) {
                const RelationshipDescription *inverse = all[i]->inverseRelationship();
                ManagedObject *target = all[i]->isToMany() ? nullptr : object->m_values.toOne(object->layout(), int(i));
                if (target && inverse && inverse->isToMany())
                    if (ObjectSet *set = loadedSet(target, inverse))
                        set->insert(object);
            }
            continue;
        }
        // A fault made from a relationship may know only the destination
        // entity: it keeps its class, as a fetch keeps it.
        entity = object->m_entity;
        const ObjectValues::Layout &values = entity->valueLayout();
        const auto &all = entity->allRelationships();
        if (object->has(ManagedObject::Fault) || object->m_values.isNull() || object->has(ManagedObject::Missing)) {
            // Whatever it held before is not known: it reads the row on use,
            // and leaves the sets of what it no longer points to.
            fill(object);
            object->set(ManagedObject::Missing, false);
            for (size_t i = 0; i < all.size(); ++i) {
                if (all[i]->isToMany() || all[i]->columnName().isEmpty())
                    continue;
                ManagedObject *target = object->m_values.toOne(values, int(i));
                leaveInverseSets(object, all[i], target);
                const RelationshipDescription *inverse = all[i]->inverseRelationship();
                if (target && inverse && inverse->isToMany())
                    if (ObjectSet *set = loadedSet(target, inverse))
                        set->insert(object);
            }
            awakened.push_back(object);
            found.updated.append(object);
            found.formerTargets.insert(object, {});
            continue;
        }
        // A loaded object takes the row's values; its loaded sets and the
        // values that are not stored stay.
        ObjectValues before = std::move(object->m_values);
        fill(object);
        bool changed = false;
        const auto &attributes = entity->attributes();
        const PersistentStore::EntityLayout &layout = m_store->entityLayout(entity);
        for (size_t i = 0; i < attributes.size(); ++i) {
            const QVariant then = before.attribute(values, int(i));
            if (layout.attributeColumn[i] < 0) {
                object->m_values.setAttribute(values, int(i), then);
                continue;
            }
            const QVariant now = object->m_values.attribute(values, int(i));
            if (now.isValid() != then.isValid() || (now.isValid() && !StoreValues::equals(now, then)))
                changed = true;
        }
        ObjectList former;
        for (size_t i = 0; i < all.size(); ++i) {
            const RelationshipDescription *inverse = all[i]->inverseRelationship();
            if (all[i]->isToMany()) {
                if (ObjectSet *set = before.toMany(values, int(i)))
                    object->m_values.setToMany(values, int(i), new ObjectSet(*set));
                continue;
            }
            ManagedObject *then = before.toOne(values, int(i));
            ManagedObject *now = object->m_values.toOne(values, int(i));
            if (then)
                former.append(then);
            if (then == now)
                continue;
            changed = true;
            if (!inverse || !inverse->isToMany())
                continue;
            if (then)
                if (ObjectSet *set = loadedSet(then, inverse))
                    set->remove(object);
            if (now)
                if (ObjectSet *set = loadedSet(now, inverse))
                    set->insert(object);
        }
        before.release(values);
        if (changed) {
            found.updated.append(object);
            found.formerTargets.insert(object, former);
        }
    }
    // Keys the other program took are not handed out again, and the values
    // kept beside the data are the file's (its writes cleared them).
    StoreError keys;
    if (!m_store->keepKeysClearOfFile(*m_connection, &keys))
        noteStoreError(keys);
    m_store->readDocumentValues(*m_connection);
    m_logSeen = last;
    // A commit that landed while the state was being taken (after the
    // writer's last look, before this state) is news still.
    m_changedElsewhere = false;
    if (m_writer && logHoldsOthersEntries(*m_writer)) {
        ++m_outsideSeen;
        m_changedElsewhere = true;
    }
    // Each row read again is a change of its object; the state read is one
    // change all the same.
    bool named = false;
    for (const ObjectList *objects : {&found.inserted, &found.updated, &found.deleted})
        for (const ManagedObject *object : *objects) {
            noteChanged(object);
            named = true;
        }
    if (!named)
        ++m_changeSerial;
    m_remembered.clear();
    // Undo would put back values over the file's: the steps go, as they go
    // with a window that reads the file again.
    if (m_undoManager)
        m_undoManager->removeAllActions();
    for (ManagedObject *object : awakened)
        if (!object->has(ManagedObject::Deleted))
            object->awakeFromFetch();
    found.pagesRead = pagesFetched() - pagesBefore;
    if (changes)
        *changes = std::move(found);
    return true;
}

Context::FollowRead::~FollowRead()
{
    for (std::vector<sqlite3_value *> &row : rows)
        for (sqlite3_value *value : row)
            sqlite3_value_free(value);
}

std::optional<Context::FollowStart> Context::followReadAheadStart(qint64 entries)
{
    if (!m_holdsState || !m_heldBefore || hasChanges() || m_processing || !m_logSeen || !m_writer
        || !m_store->keepsChangeLog())
        return std::nullopt;
    // The log's last entry as the file now is, through the writer (which
    // holds no state): the entries are numbered one after another.
    Statement *s = m_writer->cached("SELECT max(seq) FROM " + PersistentStore::ChangeLogTable);
    if (!s)
        return std::nullopt;
    ResetOnExit guard{s};
    if (s->step() != SQLITE_ROW || s->isNull(0) || s->columnInt64(0) < *m_logSeen
        || s->columnInt64(0) - *m_logSeen < entries)
        return std::nullopt;
    return FollowStart{m_store, *m_logSeen, m_schemaSeen};
}

std::shared_ptr<const Context::FollowRead> Context::readAheadForFollow(const FollowStart &start)
{
    auto read = std::make_shared<FollowRead>();
    read->logSeen = start.logSeen;
    read->schemaSeen = start.schemaSeen;
    const std::shared_ptr<const PersistentStore> held = start.store.lock();
    if (!held)
        return read;
    const PersistentStore &store = *held;
    std::unique_ptr<Connection> connection = store.openConnection(nullptr);
    if (!connection || !connection->begin(false))
        return read;
    // The entries and the rows in one read transaction: one state of the
    // file, which the follow then compares with its own by the entries.
    LogAfter log;
    bool whole = readLogAfter(store, *connection, start.logSeen, start.schemaSeen, log);
    for (size_t i = 0; whole && i < log.entries.size(); ++i) {
        const FollowEntry &entry = log.entries[i];
        if (read->rowIndex.contains({entry.root, entry.key}))
            continue;
        const PersistentStore::TableLayout &table = store.tableLayout(entry.root);
        Statement *row = connection->cached("SELECT " + table.selectList + " FROM " + table.table + " WHERE z_pk = ?");
        if (!row) {
            whole = false;
            break;
        }
        ResetOnExit guard{row};
        row->bindInt64(1, entry.key);
        const int rc = row->step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            whole = false;
            break;
        }
        // Each column copied out of the statement, readable on any thread
        // once the reading is over.
        std::vector<sqlite3_value *> cells;
        if (rc == SQLITE_ROW) {
            const int columns = int(table.columns.size()) + 3;
            cells.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) {
                sqlite3_value *value = sqlite3_value_dup(sqlite3_column_value(row->handle(), c));
                if (!value) {
                    whole = false;
                    break;
                }
                cells.push_back(value);
            }
        }
        read->rowIndex.insert({entry.root, entry.key}, qsizetype(read->rows.size()));
        read->rows.push_back(std::move(cells));
    }
    connection->commit();
    read->last = log.last;
    read->entries = qsizetype(log.entries.size());
    read->complete = whole;
    return read;
}

bool Context::logHoldsOthersEntries(Connection &connection) const
{
    // Without a log, our commits are told by the counts alone.
    if (!m_logSeen || !m_store->keepsChangeLog())
        return false;
    // Past the largest number an entry can have, SQLite numbers the next
    // ones at random (and the log's trimming forgets them): the log tells
    // nothing of what came after, and our commits are told by the counts
    // alone, as without a log. (Taken for another program's, each of them,
    // and the state read again after it, would be read again whole.)
    if (*m_logSeen == std::numeric_limits<qint64>::max())
        return false;
    // A few entries tell: the marks of our saves come one a save, and the
    // rows such a mark names are passed over unread.
    constexpr qint64 Looked = 64;
    BoundedLogReader log(connection, *m_logSeen + 1, Looked, 0);
    BoundedLogReader::Entry entry;
    int rc;
    qint64 read = 0;
    while ((rc = log.next(&entry)) == SQLITE_ROW) {
        ++read;
        if (entry.kind != BoundedLogReader::Mark)
            return true;
        const PersistentStore::SaveMark mark = PersistentStore::saveMark(entry.key);
        if (mark.writer != m_store->writerId())
            return true;
        if (mark.namesRows && mark.rows > 0) {
            if (entry.seq > std::numeric_limits<qint64>::max() - mark.rows)
                return true;
            log.skipThrough(entry.seq + mark.rows);
        }
    }
    return rc != SQLITE_DONE || read >= Looked;
}

bool Context::checkChangesAgainstFile(Connection &writer, StoreError *error)
{
    auto clash = [error](const ManagedObject *object, const char *why) {
        qCWarning(lcStore).noquote() << "a save meets another program's change:" << object->objectID().URIText() << why;
        return StoreError::report(error, StoreError::ChangedElsewhere,
                                  QStringLiteral("Another program changed the file since it was read here, and some "
                                                 "of the same records were changed here too."));
    };
    auto rowStatement = [&](const EntityDescription *entity) {
        const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
        return writer.cached("SELECT " + table.selectList + " FROM " + table.table + " WHERE z_pk = ?");
    };
    auto same = [](const QVariant &file, const QVariant &then) {
        if (StoreValues::isNull(file) || StoreValues::isNull(then))
            return StoreValues::isNull(file) == StoreValues::isNull(then);
        return StoreValues::equals(file, then);
    };
    auto readFailed = [&]() {
        if (error)
            *error = writer.lastError(QStringLiteral("Reading the document"));
        return false;
    };
    QSet<const ManagedObject *> targetsChecked;
    // What the objects saved point to must still be there.
    auto targetsStand = [&](ManagedObject *o, bool &ok) {
        const auto &relationships = o->m_entity->allRelationships();
        const PersistentStore::EntityLayout &layout = m_store->entityLayout(o->m_entity);
        for (size_t i = 0; i < relationships.size(); ++i) {
            if (layout.relationshipColumn[i] < 0)
                continue;
            ManagedObject *target = o->m_values.toOne(o->layout(), int(i));
            if (!target || !target->has(ManagedObject::InStore) || target->has(ManagedObject::Deleted)
                || targetsChecked.contains(target))
                continue;
            targetsChecked.insert(target);
            Statement *s = writer.cached("SELECT 1 FROM " + m_store->tableLayout(target->m_entity).table
                                         + " WHERE z_pk = ?");
            if (!s) {
                ok = readFailed();
                return false;
            }
            ResetOnExit guard{s};
            s->bindInt64(1, target->m_key);
            const int rc = s->step();
            if (rc == SQLITE_DONE) {
                ok = clash(o, "points to a record deleted elsewhere");
                return false;
            }
            if (rc != SQLITE_ROW) {
                ok = readFailed();
                return false;
            }
        }
        return true;
    };
    for (ManagedObject *o : toList(m_updated.objects())) {
        if (o->has(ManagedObject::Deleted) || !o->has(ManagedObject::InStore))
            continue;
        bool ok = true;
        if (!targetsStand(o, ok))
            return ok;
        const ObjectValues *saved = snapshotOf(o);
        if (!saved)
            continue;
        Statement *row = rowStatement(o->m_entity);
        if (!row)
            return readFailed();
        ResetOnExit guard{row};
        row->bindInt64(1, o->m_key);
        const int rc = row->step();
        if (rc == SQLITE_DONE)
            return clash(o, "was deleted elsewhere");
        if (rc != SQLITE_ROW)
            return readFailed();
        // Only what this save changes must still be as it was read: the
        // other program's changes to the rest of the record stay.
        const PersistentStore::EntityLayout &layout = m_store->entityLayout(o->m_entity);
        const ObjectValues::Layout &values = o->m_entity->valueLayout();
        const auto &attributes = o->m_entity->attributes();
        const auto restatedIt = m_restated.constFind(o);
        const QSet<int> *restated = restatedIt == m_restated.cend() ? nullptr : &*restatedIt;
        const auto typedOverIt = m_typedOver.constFind(o);
        const QSet<int> *typedOver = typedOverIt == m_typedOver.cend() ? nullptr : &*typedOverIt;
        for (size_t i = 0; i < attributes.size(); ++i) {
            const int column = layout.attributeColumn[i];
            if (column < 0)
                continue;
            const QVariant now = o->m_values.attribute(values, int(i));
            const QVariant then = saved->attribute(values, int(i));
            // A value the user typed again is the user's too.
            if (now.isValid() == then.isValid() && StoreValues::equals(now, then)
                && !(restated && restated->contains(int(i))))
                continue;
            // The same value written there (another copy of this program
            // working out the same total or default) is no clash: nothing
            // of either side is lost. A value typed over another program's
            // change, taken here while the user typed, meets that change
            // even though the objects hold it now.
            const QVariant file = row->columnValue(column + 3, attributes[i]->attributeType());
            const bool over = typedOver && typedOver->contains(int(i));
            // A value the program works out gives way to nobody, but one
            // the user typed in it (a counter set by hand) is the user's:
            // it meets another program's change like any typed value.
            const bool typed = over || (restated && restated->contains(int(i)));
            if ((over || !same(file, then)) && !same(file, now)
                && (typed || !WorkedOutAttributes::contains(o->m_entity->name(), attributes[i]->name())))
                return clash(o, "has a value changed both here and elsewhere");
        }
        const auto &relationships = o->m_entity->allRelationships();
        for (size_t i = 0; i < relationships.size(); ++i) {
            const int column = layout.relationshipColumn[i];
            if (column < 0)
                continue;
            const ManagedObject *then = saved->toOne(values, int(i));
            const ManagedObject *now = o->m_values.toOne(values, int(i));
            if (now == then)
                continue;
            const qint64 stored = row->isNull(column + 3) ? 0 : row->columnInt64(column + 3);
            const bool sameThere = now ? now->has(ManagedObject::InStore) && stored == now->m_key : stored == 0;
            if (stored != (then ? then->m_key : 0) && !sameThere)
                return clash(o, "has a relationship changed both here and elsewhere");
        }
        o->m_version = qint32(row->columnInt64(2));
    }
    for (ManagedObject *o : toList(m_inserted.objects())) {
        bool ok = true;
        if (!o->has(ManagedObject::Deleted) && !targetsStand(o, ok))
            return ok;
    }
    for (ManagedObject *o : toList(m_deleted.objects())) {
        if (!o->has(ManagedObject::InStore))
            continue;
        Statement *row = rowStatement(o->m_entity);
        if (!row)
            return readFailed();
        {
            ResetOnExit guard{row};
            row->bindInt64(1, o->m_key);
            const int rc = row->step();
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                return readFailed();
            if (rc == SQLITE_DONE)
                continue; // deleted both here and elsewhere
            // A record deleted here must be the one read: a change made to
            // it elsewhere would go with it.
            const ObjectValues *saved = snapshotOf(o);
            const ObjectValues &then = saved ? *saved : o->m_values;
            const PersistentStore::EntityLayout &layout = m_store->entityLayout(o->m_entity);
            const ObjectValues::Layout &values = o->m_entity->valueLayout();
            const auto &attributes = o->m_entity->attributes();
            for (size_t i = 0; i < attributes.size(); ++i) {
                const int column = layout.attributeColumn[i];
                if (column >= 0
                    && !same(row->columnValue(column + 3, attributes[i]->attributeType()),
                             then.attribute(values, int(i))))
                    return clash(o, "was changed elsewhere and deleted here");
            }
            const auto &relationships = o->m_entity->allRelationships();
            for (size_t i = 0; i < relationships.size(); ++i) {
                const int column = layout.relationshipColumn[i];
                if (column < 0)
                    continue;
                const ManagedObject *target = then.toOne(values, int(i));
                const qint64 stored = row->isNull(column + 3) ? 0 : row->columnInt64(column + 3);
                if (stored != (target ? target->m_key : 0))
                    return clash(o, "was changed elsewhere and deleted here");
            }
            o->m_version = qint32(row->columnInt64(2));
        }
        // Nor may a record that this context does not know point to it: it
        // would point to nothing.
        for (const RelationshipDescription *r : o->m_entity->allRelationships()) {
            const RelationshipDescription *inverse = r->isToMany() ? r->inverseRelationship() : nullptr;
            if (!inverse || inverse->isToMany() || inverse->columnName().isEmpty())
                continue;
            const PersistentStore::TableLayout &table = m_store->tableLayout(inverse->sourceEntity());
            Statement *s = writer.cached("SELECT z_pk, z_ent FROM " + table.table + " WHERE "
                                         + quoted(inverse->columnName()) + " = ?");
            if (!s)
                return readFailed();
            ResetOnExit guard{s};
            s->bindInt64(1, o->m_key);
            int rc;
            while ((rc = s->step()) == SQLITE_ROW) {
                const EntityDescription *entity = m_store->entityForId(int(s->columnInt64(1)));
                if (!entity || !registered(entity, s->columnInt64(0)))
                    return clash(o, "has records added elsewhere that point to it");
            }
            if (rc != SQLITE_DONE)
                return readFailed();
        }
    }
    return true;
}

bool Context::giveNewObjectsFreeKeys(Connection &writer, QVariantList *changedIDs, StoreError *error)
{
    ObjectList inserted;
    for (ManagedObject *o : std::as_const(m_inserted))
        if (!o->has(ManagedObject::Deleted))
            inserted.append(o);
    if (inserted.isEmpty())
        return true;
    if (!m_store->keepKeysClearOfFile(writer, error))
        return false;
    std::sort(inserted.begin(), inserted.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return a->m_key < b->m_key;
    });
    for (ManagedObject *o : std::as_const(inserted)) {
        Statement *s = writer.cached("SELECT 1 FROM " + m_store->tableLayout(o->m_entity).table + " WHERE z_pk = ?");
        if (!s) {
            if (error)
                *error = writer.lastError(QStringLiteral("Reading the document"));
            return false;
        }
        ResetOnExit guard{s};
        s->bindInt64(1, o->m_key);
        const int rc = s->step();
        if (rc == SQLITE_DONE)
            continue;
        if (rc != SQLITE_ROW) {
            if (error)
                *error = writer.lastError(QStringLiteral("Reading the document"));
            return false;
        }
        const std::optional<qint64> key = m_store->allocateKey(o->m_entity, error);
        if (!key)
            return false;
        const ObjectID before = o->objectID();
        changeKey(o, *key);
        if (changedIDs) {
            changedIDs->append(QVariant::fromValue(before));
            changedIDs->append(QVariant::fromValue(o->objectID()));
        }
    }
    return true;
}

void Context::changeKey(ManagedObject *object, qint64 key)
{
    ObjectTable &table = m_identity[size_t(tableOf(object->m_entity))];
    const bool registeredThere = table.find(object->m_key) == object;
    if (registeredThere)
        table.remove(object->m_key);
    object->m_key = key;
    if (registeredThere)
        registerObject(object);
}

ManagedObject *Context::rememberedObject(const QString &key) const
{
    const auto found = m_remembered.constFind(key);
    if (found == m_remembered.cend() || found->changeSerial != m_changeSerial || found->readEpoch != m_readEpoch
        || found->commits != commitCount.load(std::memory_order_acquire) || !m_reading)
        return nullptr;
    ManagedObject *object = found->object;
    if (!object || object->has(ManagedObject::Deleted) || object->has(ManagedObject::Forgotten))
        return nullptr;
    return object;
}

void Context::rememberObject(const QString &key, ManagedObject *object)
{
    // Only an answer read inside a read transaction has a known end.
    if (!object || object->m_context != this || !m_reading) {
        m_remembered.remove(key);
        return;
    }
    m_remembered.insert(key, Remembered{object, m_changeSerial, commitCount.load(std::memory_order_acquire),
                                        m_readEpoch});
}

bool Context::loadRows(const QByteArray &sql, const std::function<void(Statement &)> &bind,
                       std::vector<ManagedObject *> &out, StoreError *error)
{
    beginRead();
    Statement *s = m_connection->cached(sql);
    if (!s)
        return readFailed(error, QStringLiteral("Fetching"));
    std::vector<ManagedObject *> awakened;
    TextPool texts;
    int rc;
    {
        ResetOnExit guard{s};
        if (bind)
            bind(*s);
        while ((rc = s->step()) == SQLITE_ROW) {
            if (ManagedObject *o = objectFromRow(*s, awakened, &texts))
                out.push_back(o);
        }
        if (rc != SQLITE_DONE)
            readFailed(error, QStringLiteral("Fetching"));
    }
    // Hooks run once the statement is done, so that they may fetch too.
    for (ManagedObject *o : awakened)
        o->awakeFromFetch();
    return rc == SQLITE_DONE;
}

Statement *Context::rowsByKeyStatement(const EntityDescription *entity)
{
    const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
    static const QByteArray marks = [] {
        QByteArray list;
        for (int i = 0; i < KeysFirstBatch; ++i)
            list += i ? ",?" : "?";
        return list;
    }();
    return m_connection->cached("SELECT " + table.selectList + " FROM " + table.table + " WHERE z_pk IN (" + marks + ')');
}

std::optional<bool> Context::loadRowsKeysFirst(const QByteArray &keysSql, const EntityDescription *entity,
                                               const std::function<void(Statement &)> &bind,
                                               std::vector<ManagedObject *> &out, StoreError *error)
{
    beginRead();
    Statement *s = m_connection->cached(keysSql);
    if (!s)
        return std::nullopt;
    // The rows' objects in order; the ones still to read as null, with
    // their keys.
    std::vector<ManagedObject *> found;
    std::vector<std::pair<size_t, qint64>> unread;
    int rc;
    {
        ResetOnExit guard{s};
        if (bind)
            bind(*s);
        while ((rc = s->step()) == SQLITE_ROW) {
            const qint64 key = s->columnInt64(0);
            const EntityDescription *rowEntity = m_store->entityForId(int(s->columnInt64(1)));
            if (!rowEntity || rowEntity->isAbstract())
                continue;
            ManagedObject *object = registered(rowEntity, key);
            if (object && !object->has(ManagedObject::Fault)) {
                found.push_back(object);
                continue;
            }
            unread.emplace_back(found.size(), key);
            found.push_back(nullptr);
            // Mostly not loaded so far (the rest of a long answer is likely
            // the same): the keys read no further.
            if (found.size() == KeysFirstSample && unread.size() * 4 > found.size())
                return std::nullopt;
        }
    }
    if (rc != SQLITE_DONE) {
        return readFailed(error, QStringLiteral("Fetching"));
    }
    // Mostly rows not loaded: one reading of them all costs less.
    if (unread.size() > size_t(KeysFirstBatch) && unread.size() * 4 > found.size())
        return std::nullopt;
    std::vector<ManagedObject *> awakened;
    if (!unread.empty()) {
        std::vector<std::pair<qint64, size_t>> byKey;
        byKey.reserve(unread.size());
        for (const auto &[slot, key] : unread)
            byKey.emplace_back(key, slot);
        std::sort(byKey.begin(), byKey.end());
        Statement *rowsStatement = rowsByKeyStatement(entity);
        if (!rowsStatement)
            return std::nullopt;
        QHash<qint64, ManagedObject *> read;
        read.reserve(qsizetype(byKey.size()));
        for (size_t first = 0; first < byKey.size(); first += KeysFirstBatch) {
            ResetOnExit guard{rowsStatement};
            for (size_t i = 0; i < size_t(KeysFirstBatch); ++i)
                rowsStatement->bindInt64(int(i) + 1, byKey[std::min(first + i, byKey.size() - 1)].first);
            TextPool texts;
            while ((rc = rowsStatement->step()) == SQLITE_ROW) {
                const qint64 key = rowsStatement->columnInt64(0);
                if (ManagedObject *object = objectFromRow(*rowsStatement, awakened, &texts))
                    read.insert(key, object);
            }
            if (rc != SQLITE_DONE) {
                readFailed(error, QStringLiteral("Fetching"));
                break;
            }
        }
        for (const auto &[key, slot] : byKey)
            found[slot] = read.value(key);
    }
    out.reserve(out.size() + found.size());
    for (ManagedObject *object : found) {
        if (object)
            out.push_back(object);
    }
    // Hooks run once the statements are done, so that they may fetch too.
    for (ManagedObject *o : awakened)
        o->awakeFromFetch();
    return rc == SQLITE_DONE;
}

namespace {

// A sort value as SQLite orders it: nothing first, then numbers by value,
// then texts by their UTF-16 code units (the "utf16order" collation).
struct SortValue {
    enum Rank : unsigned char { Null, Number, Text };
    Rank rank = Null;
    bool integral = false;
    qint64 integer = 0;
    double real = 0;
    // A text: its UTF-8 bytes, in the keys' text pool.
    quint32 offset = 0;
    quint32 bytes = 0;
};

int compareSortValues(const SortValue &a, const SortValue &b, const QByteArray &texts)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
    case SortValue::Null:
        return 0;
    case SortValue::Number: {
        if (a.integral && b.integral)
            return a.integer < b.integer ? -1 : a.integer > b.integer;
        // A long double holds every 64-bit integer and every double exactly.
        const long double x = a.integral ? static_cast<long double>(a.integer) : static_cast<long double>(a.real);
        const long double y = b.integral ? static_cast<long double>(b.integer) : static_cast<long double>(b.real);
        return x < y ? -1 : x > y;
    }
    case SortValue::Text: {
        // Without characters beyond the Basic Multilingual Plane (which the
        // reading turns away), UTF-8 bytes order as UTF-16 code units do.
        const int compared = std::memcmp(texts.constData() + a.offset, texts.constData() + b.offset,
                                         std::min(a.bytes, b.bytes));
        if (compared)
            return compared < 0 ? -1 : 1;
        return a.bytes < b.bytes ? -1 : a.bytes > b.bytes;
    }
    }
    return 0;
}

// A place of the list with its first column's order as one integer.
struct RealPlace {
    quint64 order;
    quint32 place;
};

// The places of a list whose first column holds nothing but reals and
// nulls (dates, amounts), each with an integer that orders as
// compareSortValues orders that column (descending when not `ascending`);
// false for any other column.
bool realOrder(const std::vector<SortValue> &values, size_t width, bool ascending, std::vector<RealPlace> &out)
{
    const size_t count = width ? values.size() / width : 0;
    out.clear();
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const SortValue &value = values[i * width];
        quint64 order = 0; // null: before every number
        if (value.rank == SortValue::Number && !value.integral) {
            // SQLite keeps no NaN. The sign bit flipped for a positive real,
            // every bit for a negative one: the integers then order as the
            // reals do. Both zeros are one.
            const double real = value.real == 0 ? 0.0 : value.real;
            quint64 bits = 0;
            std::memcpy(&bits, &real, sizeof bits);
            constexpr quint64 Sign = quint64(1) << 63;
            order = (bits & Sign) ? ~bits : (bits | Sign);
        } else if (value.rank != SortValue::Null) {
            out.clear();
            return false;
        }
        out.push_back({ascending ? order : ~order, quint32(i)});
    }
    return true;
}

} // namespace

bool Context::orderedKeys(const KeyOrder &order, const std::function<void(Statement &)> &bind,
                          std::vector<std::pair<qint64, int>> &keys)
{
    keys.clear();
    if (!order.columns.empty()) {
        QByteArray sql = "SELECT z_pk, z_ent";
        for (const KeyOrder::Column &column : order.columns)
            sql += ", " + column.name;
        Statement *s = m_connection->cached(sql + ' ' + order.from);
        if (!s)
            return false;
        const size_t width = order.columns.size();
        std::vector<SortValue> values;
        QByteArray texts;
        bool sortable = true;
        int rc;
        {
            ResetOnExit guard{s};
            if (bind)
                bind(*s);
            sqlite3_stmt *statement = s->handle();
            while (sortable && (rc = s->step()) == SQLITE_ROW) {
                keys.emplace_back(sqlite3_column_int64(statement, 0), int(sqlite3_column_int64(statement, 1)));
                for (size_t c = 0; c < width && sortable; ++c) {
                    const int column = int(c) + 2;
                    SortValue &value = values.emplace_back();
                    switch (sqlite3_column_type(statement, column)) {
                    case SQLITE_NULL:
                        break;
                    case SQLITE_INTEGER:
                        value.rank = SortValue::Number;
                        value.integral = true;
                        value.integer = sqlite3_column_int64(statement, column);
                        break;
                    case SQLITE_FLOAT:
                        value.rank = SortValue::Number;
                        value.real = sqlite3_column_double(statement, column);
                        break;
                    case SQLITE_TEXT: {
                        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                        const int bytes = sqlite3_column_bytes(statement, column);
                        // A column without its collation, or a character
                        // that UTF-16 writes in two units: SQLite sorts.
                        if (!order.columns[c].text || texts.size() + bytes > std::numeric_limits<qint32>::max()
                            || std::any_of(text, text + bytes, [](char b) { return uchar(b) >= 0xF0; })) {
                            sortable = false;
                            break;
                        }
                        value.rank = SortValue::Text;
                        value.offset = quint32(texts.size());
                        value.bytes = quint32(bytes);
                        texts.append(text, bytes);
                        break;
                    }
                    default:
                        sortable = false; // bytes: SQLite sorts
                    }
                }
            }
        }
        if (sortable) {
            if (rc != SQLITE_DONE)
                return false;
            std::vector<quint32> places(keys.size());
            for (size_t i = 0; i < places.size(); ++i)
                places[i] = quint32(i);
            // From column `from` on, then by key.
            auto before = [&](quint32 a, quint32 b, size_t from) {
                for (size_t c = from; c < width; ++c) {
                    int compared = compareSortValues(values[a * width + c], values[b * width + c], texts);
                    if (!order.columns[c].ascending)
                        compared = -compared;
                    if (compared)
                        return compared < 0;
                }
                return keys[a].first < keys[b].first;
            };
            std::vector<RealPlace> real;
            if (realOrder(values, width, order.columns.front().ascending, real)) {
                // The first column's order in one integer beside each
                // place: the sort of a large list reads the values only
                // where the first column ties.
                std::sort(real.begin(), real.end(), [&](const RealPlace &a, const RealPlace &b) {
                    if (a.order != b.order)
                        return a.order < b.order;
                    return before(a.place, b.place, 1);
                });
                for (size_t i = 0; i < real.size(); ++i)
                    places[i] = real[i].place;
            } else {
                std::sort(places.begin(), places.end(), [&](quint32 a, quint32 b) { return before(a, b, 0); });
            }
            std::vector<std::pair<qint64, int>> sorted;
            sorted.reserve(keys.size());
            for (quint32 place : places)
                sorted.push_back(keys[place]);
            keys = std::move(sorted);
            return true;
        }
        keys.clear();
    }
    Statement *s = m_connection->cached("SELECT z_pk, z_ent " + order.from + " ORDER BY " + order.order + "z_pk");
    if (!s)
        return false;
    ResetOnExit guard{s};
    if (bind)
        bind(*s);
    int rc;
    while ((rc = s->step()) == SQLITE_ROW)
        keys.emplace_back(s->columnInt64(0), int(s->columnInt64(1)));
    return rc == SQLITE_DONE;
}

bool Context::loadKeysAsFaults(const KeyOrder &order, const EntityDescription *entity,
                               const std::function<void(Statement &)> &bind, int batchSize,
                               std::vector<ManagedObject *> &out, StoreError *error)
{
    beginRead();
    std::vector<std::pair<qint64, int>> keys;
    if (!orderedKeys(order, bind, keys)) {
        return readFailed(error, QStringLiteral("Fetching"));
    }
    m_lastBatchId = quint16(m_lastBatchId + 1 ? m_lastBatchId + 1 : 1);
    FaultBatch &batch = m_faultBatches[m_lastBatchId % m_faultBatches.size()];
    batch.id = m_lastBatchId;
    batch.size = std::clamp(batchSize, 1, int(KeysFirstBatch));
    batch.entity = entity;
    batch.keys.clear();
    batch.byKey.clear();
    out.reserve(out.size() + keys.size());
    for (const auto &[key, entityId] : keys) {
        const EntityDescription *rowEntity = m_store->entityForId(entityId);
        if (!rowEntity || rowEntity->isAbstract())
            continue;
        ManagedObject *object = registered(rowEntity, key);
        if (!object) {
            object = adopt(rowEntity, key, true);
            object->set(ManagedObject::InStore, true);
        }
        if (object->has(ManagedObject::Fault)) {
            object->m_batch = batch.id;
            batch.byKey.emplace_back(key, quint32(batch.keys.size()));
            batch.keys.push_back(key);
        }
        out.push_back(object);
    }
    std::sort(batch.byKey.begin(), batch.byKey.end());
    return true;
}

bool Context::fireBatch(ManagedObject *object)
{
    const quint16 id = object->m_batch;
    object->m_batch = 0;
    const FaultBatch &batch = m_faultBatches[id % m_faultBatches.size()];
    if (batch.id != id)
        return false;
    const auto at = std::lower_bound(batch.byKey.begin(), batch.byKey.end(), std::pair<qint64, quint32>(object->m_key, 0));
    if (at == batch.byKey.end() || at->first != object->m_key)
        return false;
    // The fault, and the faults of the same answer that follow it.
    std::vector<ManagedObject *> picked{object};
    for (size_t slot = at->second + 1; slot < batch.keys.size() && picked.size() < size_t(batch.size); ++slot) {
        ManagedObject *next = registered(batch.entity, batch.keys[slot]);
        if (next && next->m_batch == id && next->has(ManagedObject::Fault) && !next->has(ManagedObject::Forgotten)) {
            next->m_batch = 0;
            picked.push_back(next);
        }
    }
    beginRead();
    Statement *s = rowsByKeyStatement(batch.entity);
    if (!s)
        return false;
    std::vector<ManagedObject *> awakened;
    int rc;
    {
        ResetOnExit guard{s};
        for (int i = 0; i < KeysFirstBatch; ++i)
            s->bindInt64(i + 1, picked[std::min(size_t(i), picked.size() - 1)]->m_key);
        TextPool texts;
        while ((rc = s->step()) == SQLITE_ROW)
            objectFromRow(*s, awakened, &texts);
    }
    if (rc != SQLITE_DONE)
        noteStoreError(m_connection->lastError(QStringLiteral("Reading an object")));
    // Hooks run once the statement is done, so that they may fetch too.
    for (ManagedObject *o : awakened)
        o->awakeFromFetch();
    // A row not read leaves its object a fault, to be read on its own.
    return !object->has(ManagedObject::Fault);
}

std::optional<bool> Context::loadRowsInKeyOrder(const KeyOrder &order, const QByteArray &rowsSql,
                                                const std::function<void(Statement &)> &bind,
                                                std::vector<ManagedObject *> &out, StoreError *error)
{
    // Both statements must read one state of the file: without a read
    // transaction, or when another commit ends it between them, the one
    // sorted statement reads the rows.
    beginRead();
    if (!m_reading)
        return std::nullopt;
    const quint64 snapshot = m_readCommits;
    std::vector<std::pair<qint64, int>> keys;
    if (!orderedKeys(order, bind, keys))
        return std::nullopt;
    // Each key with its place in the order.
    std::vector<std::pair<qint64, size_t>> places;
    places.reserve(keys.size());
    for (const auto &[key, entityId] : keys)
        places.emplace_back(key, places.size());
    std::vector<ManagedObject *> read;
    read.reserve(places.size());
    if (!loadRows(rowsSql, bind, read, error))
        return false;
    if (!m_reading || m_readCommits != snapshot)
        return std::nullopt;
    std::sort(places.begin(), places.end());
    std::vector<ManagedObject *> placed(places.size(), nullptr);
    for (ManagedObject *object : read) {
        const auto at = std::lower_bound(places.begin(), places.end(), std::pair<qint64, size_t>(object->m_key, 0));
        if (at != places.end() && at->first == object->m_key)
            placed[at->second] = object;
    }
    out.reserve(out.size() + read.size());
    for (ManagedObject *object : placed) {
        if (object)
            out.push_back(object);
    }
    return true;
}

bool Context::runFetch(const FetchRequest &request, const EntityDescription *entity, ObjectList &out,
                       StoreError *error)
{
    std::vector<const EntityDescription *> family;
    for (const EntityDescription *e :
         request.includesSubentities() ? entity->selfAndDescendants() : std::vector<const EntityDescription *>{entity}) {
        if (!e->isAbstract())
            family.push_back(e);
    }
    if (family.empty())
        return true;
    const PredicatePtr &predicate = request.predicate();
    if (predicate && predicate->hasVariables())
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("The fetch has unbound variables: %1").arg(predicate->predicateFormat()));

    const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
    const bool dirty = isDirtyFamily(entity->rootEntity());
    QByteArray where = "z_ent IN (" + m_store->entityIdList(family) + ")";
    SqlTranslator translator(*m_store, entity);
    bool sqlPredicate = true;
    if (predicate) {
        QByteArray condition;
        sqlPredicate = translator.translate(*predicate, condition);
        if (sqlPredicate)
            where += " AND (" + condition + ')';
    }
    // Order, limit and offset go to SQLite only when every object's values
    // are the stored ones and every key is a stored, plainly ordered column.
    bool sqlOrder = sqlPredicate && !dirty;
    QByteArray order;
    KeyOrder keyOrder;
    for (const SortDescriptor &sort : request.sortDescriptors()) {
        const AttributeDescription *a = entity->attributeNamed(sort.key());
        if (!a || a->isTransient() || sort.comparison() != SortDescriptor::Comparison::Plain) {
            sqlOrder = false;
            break;
        }
        switch (a->attributeType()) {
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
        case AttributeType::Boolean:
        case AttributeType::Double:
        case AttributeType::Float:
        case AttributeType::Date:
            break;
        case AttributeType::String:
            break;
        default:
            sqlOrder = false;
        }
        if (!sqlOrder)
            break;
        order += quoted(a->name());
        const bool text = a->attributeType() == AttributeType::String;
        if (text)
            order += " COLLATE utf16order";
        order += sort.ascending() ? " ASC, " : " DESC, ";
        keyOrder.columns.push_back({quoted(a->name()), sort.ascending(), text});
    }
    keyOrder.from = "FROM " + table.table + " WHERE " + where;
    keyOrder.order = order;
    QByteArray sql = "SELECT " + table.selectList + " FROM " + table.table + " WHERE " + where + " ORDER BY " + order
        + "z_pk";
    if (sqlOrder && (request.fetchLimit() || request.fetchOffset())) {
        sql += " LIMIT ? OFFSET ?";
    }
    const auto bindings = translator.bindings();
    const int bindCount = sqlPredicate ? int(bindings.size()) : 0;
    auto bind = [&](Statement &s) {
        for (int i = 0; i < bindCount; ++i)
            s.bindValue(i + 1, bindings[i].type, bindings[i].value);
        if (sqlOrder && (request.fetchLimit() || request.fetchOffset())) {
            s.bindInt64(bindCount + 1, request.fetchLimit() ? qint64(std::min<quint64>(request.fetchLimit(), INT64_MAX)) : -1);
            s.bindInt64(bindCount + 2, qint64(std::min<quint64>(request.fetchOffset(), INT64_MAX)));
        }
    };
    std::vector<ManagedObject *> rows;
    // With many of the table's objects loaded (a list shows them), the keys
    // come first and only the rows not loaded yet are read: the others'
    // rows would be read for nothing.
    std::optional<bool> loaded;
    const bool paged = sqlOrder && !request.fetchLimit() && !request.fetchOffset();
    if (paged && request.fetchBatchSize()) {
        loaded = loadKeysAsFaults(keyOrder, entity, bind, int(std::min<quint64>(request.fetchBatchSize(), INT_MAX)), rows,
                                  error);
    } else if (m_identity[size_t(tableOf(entity))].size() >= KeysFirstObjects) {
        const QByteArray keysSql = "SELECT z_pk, z_ent FROM " + table.table + " WHERE " + where + " ORDER BY " + order
            + "z_pk" + (sqlOrder && (request.fetchLimit() || request.fetchOffset()) ? " LIMIT ? OFFSET ?" : "");
        loaded = loadRowsKeysFirst(keysSql, entity, bind, rows, error);
    }
    // Sorted by its own statement, SQLite would copy every whole row into
    // its sorter (and out to files for a large table): the keys are sorted
    // alone, and the rows read in the table's own order are put in theirs.
    if (!loaded && sqlOrder && !order.isEmpty() && !request.fetchLimit() && !request.fetchOffset())
        loaded = loadRowsInKeyOrder(keyOrder,
                                    "SELECT " + table.selectList + " FROM " + table.table + " WHERE " + where
                                        + " ORDER BY z_pk",
                                    bind, rows, error);
    if (!loaded)
        loaded = loadRows(sql, bind, rows, error);
    if (!*loaded)
        return false;

    if (sqlOrder) {
        out.reserve(qsizetype(rows.size()));
        for (ManagedObject *o : rows) {
            if (!o->has(ManagedObject::Forgotten))
                out.append(o);
        }
        return true;
    }
    // In memory: the stored candidates as this context sees them now, and
    // the unsaved objects that match. Without unsaved changes in the table
    // the rows are all there is, each once.
    const QVariantMap none;
    bool ok = true;
    QSet<ManagedObject *> seen;
    auto consider = [&](ManagedObject *o) {
        if (dirty) {
            if (seen.contains(o))
                return;
            seen.insert(o);
        }
        if (o->has(ManagedObject::Deleted) || o->has(ManagedObject::Forgotten) || o->has(ManagedObject::Missing))
            return;
        if (std::find(family.begin(), family.end(), o->m_entity) == family.end())
            return;
        const bool changed = o->has(ManagedObject::Updated) || o->has(ManagedObject::Inserted);
        if (predicate && (!sqlPredicate || changed) && !predicate->evaluate(StoreValues::fromObject(o), none, &ok))
            return;
        out.append(o);
    };
    try {
        for (ManagedObject *o : rows)
            consider(o);
        if (dirty) {
            const EntityDescription *root = entity->rootEntity();
            for (ManagedObject *o : toList(m_inserted.objects(), root) + toList(m_updated.objects(), root))
                consider(o);
        }
        if (!ok)
            return StoreError::report(error, StoreError::InvalidRequest,
                                      QStringLiteral("The fetch could not be evaluated: %1").arg(predicate->predicateFormat()));
        SortDescriptor::sortObjects(out, request.sortDescriptors());
    } catch (const KeyValueException &e) {
        out.clear();
        return StoreError::report(error, StoreError::InvalidRequest, QString::fromUtf8(e.what()));
    }
    const qsizetype offset = qsizetype(std::min<quint64>(request.fetchOffset(), quint64(out.size())));
    if (offset)
        out.remove(0, offset);
    if (request.fetchLimit() && quint64(out.size()) > request.fetchLimit())
        out.resize(qsizetype(request.fetchLimit()));
    return true;
}

ObjectList Context::executeFetchRequest(const FetchRequest &request, StoreError *error)
{
    const EntityDescription *entity = request.entity() && request.entity()->model() == &model()
        ? request.entity()
        : model().entityNamed(request.entityName());
    if (!entity) {
        StoreError::report(error, StoreError::InvalidRequest,
                           QStringLiteral("No entity named \"%1\".").arg(request.entityName()));
        return ObjectList();
    }
    ObjectList out;
    if (!runFetch(request, entity, out, error))
        return ObjectList();
    if (const auto &hook = fetchedHook())
        hook(this, entity, out.size());
    return out;
}

void Context::setFetchedHookForTesting(std::function<void(const Context *, const EntityDescription *, qsizetype)> hook)
{
    fetchedHook() = std::move(hook);
}

qsizetype Context::countForFetchRequest(const FetchRequest &request, StoreError *error)
{
    return executeFetchRequest(request, error).size();
}

bool Context::hasChangesForEntity(const EntityDescription *entity) const
{
    return entity && entity->model() == &model() && isDirtyFamily(entity->rootEntity());
}

ManagedObject *Context::StoredRow::registeredObject() const
{
    return m_context->registered(m_entity, m_key);
}

bool Context::StoredRow::isNull(int value) const
{
    return sqlite3_value_type(m_values[size_t(value)]) == SQLITE_NULL;
}

std::optional<Decimal> Context::StoredRow::decimal(int value) const
{
    sqlite3_value *cell = m_values[size_t(value)];
    switch (sqlite3_value_type(cell)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return Decimal::fromInt64(sqlite3_value_int64(cell));
    default:
        // As a loaded object reads the column.
        return decimalFromText(reinterpret_cast<const char *>(sqlite3_value_text(cell)), sqlite3_value_bytes(cell));
    }
}

std::optional<qint64> Context::StoredRow::integer(int value) const
{
    sqlite3_value *cell = m_values[size_t(value)];
    if (sqlite3_value_type(cell) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_value_int64(cell);
}

QString Context::StoredRow::text(int value) const
{
    sqlite3_value *cell = m_values[size_t(value)];
    if (sqlite3_value_type(cell) == SQLITE_NULL)
        return QString();
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(cell));
    const int bytes = sqlite3_value_bytes16(cell);
    return text ? QString::fromUtf16(text, bytes / 2) : QString();
}

bool Context::readStoredValues(const FetchRequest &request, const QStringList &keys,
                               const std::function<void(const StoredRow &row)> &each, StoreError *error)
{
    const EntityDescription *entity = request.entity() && request.entity()->model() == &model()
        ? request.entity()
        : model().entityNamed(request.entityName());
    if (!entity)
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("No entity named \"%1\".").arg(request.entityName()));
    std::vector<const EntityDescription *> family;
    for (const EntityDescription *e :
         request.includesSubentities() ? entity->selfAndDescendants() : std::vector<const EntityDescription *>{entity}) {
        if (!e->isAbstract())
            family.push_back(e);
    }
    if (family.empty())
        return true;
    const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
    QByteArray columns;
    if (!storedColumns(table, entity, keys, &columns, error))
        return false;
    QByteArray where = "z_ent IN (" + m_store->entityIdList(family) + ")";
    SqlTranslator translator(*m_store, entity);
    if (const PredicatePtr &predicate = request.predicate()) {
        QByteArray condition;
        if (predicate->hasVariables() || !translator.translate(*predicate, condition))
            return StoreError::report(error, StoreError::InvalidRequest,
                                      QStringLiteral("The values of %1 cannot be read with %2.")
                                          .arg(entity->name(), predicate->predicateFormat()));
        where += " AND (" + condition + ')';
    }
    QByteArray order;
    for (const SortDescriptor &sort : request.sortDescriptors()) {
        const AttributeDescription *a = entity->attributeNamed(sort.key());
        const bool plain = sort.comparison() == SortDescriptor::Comparison::Plain;
        const bool stored = a ? !a->isTransient() && a->attributeType() != AttributeType::Decimal
                && a->attributeType() != AttributeType::Binary && a->attributeType() != AttributeType::Archived
                              : entity->relationshipNamed(sort.key()) && table.columnByName.value(sort.key(), -1) >= 0;
        if (!plain || !stored)
            return StoreError::report(error, StoreError::InvalidRequest,
                                      QStringLiteral("The values of %1 cannot be read in the order of \"%2\".")
                                          .arg(entity->name(), sort.key()));
        order += quoted(sort.key());
        if (a && a->attributeType() == AttributeType::String)
            order += " COLLATE utf16order";
        order += sort.ascending() ? " ASC, " : " DESC, ";
    }
    beginRead();
    Statement *s = m_connection->cached("SELECT z_pk, z_ent" + columns + " FROM " + table.table + " WHERE " + where
                                        + " ORDER BY " + order + "z_pk");
    if (!s)
        return readFailed(error);
    const SmallPageCache cache(*m_connection);
    ResetOnExit guard{s};
    const auto &bindings = translator.bindings();
    for (int i = 0; i < int(bindings.size()); ++i)
        s->bindValue(i + 1, bindings[i].type, bindings[i].value);
    if (const auto &hook = storedValuesReadHook())
        hook(this, entity);
    return eachStoredRow(s, keys.size(), each, error);
}

std::function<void(const Context *, const EntityDescription *)> &Context::storedValuesReadHook()
{
    static std::function<void(const Context *, const EntityDescription *)> hook;
    return hook;
}

void Context::setStoredValuesReadHookForTesting(std::function<void(const Context *, const EntityDescription *)> hook)
{
    storedValuesReadHook() = std::move(hook);
}

bool Context::readStoredValuesOfMembers(const ManagedObject *object, const QString &relationship,
                                        const QStringList &keys, const std::function<void(const StoredRow &row)> &each,
                                        StoreError *error)
{
    const RelationshipDescription *r = object && object->m_context == this ? object->m_entity->relationshipNamed(relationship)
                                                                           : nullptr;
    if (!r || !r->isToMany() || !r->inverseRelationship() || !r->destinationEntity())
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("No to-many relationship \"%1\" to read.").arg(relationship));
    if (!object->has(ManagedObject::InStore) || object->has(ManagedObject::Inserted))
        return StoreError::report(error, StoreError::InvalidRequest, QStringLiteral("The object is not stored yet."));
    const EntityDescription *destination = r->destinationEntity();
    const PersistentStore::TableLayout &table = m_store->tableLayout(destination);
    // Asked once for each of many objects in a row: the statement's text is
    // made once per relationship and keys.
    QByteArray &sql = m_memberSql[qMakePair(r, keys.join(QLatin1Char(',')))];
    if (sql.isEmpty()) {
        QByteArray columns;
        if (!storedColumns(table, destination, keys, &columns, error))
            return false;
        // The same rows, in the same order, as toManySet reads. Every row of
        // a root entity's table is of its family: no test of the entity then,
        // which would cost SQLite a temporary table for each reading.
        sql = "SELECT z_pk, z_ent" + columns + " FROM " + table.table + " WHERE "
            + quoted(r->inverseRelationship()->columnName()) + " = ?";
        if (destination->rootEntity() != destination)
            sql += " AND z_ent IN (" + m_store->entityIdList(destination->selfAndDescendants()) + ')';
        sql += " ORDER BY z_pk";
    }
    beginRead();
    Statement *s = m_connection->cached(sql);
    if (!s)
        return readFailed(error);
    ResetOnExit guard{s};
    s->bindInt64(1, object->m_key);
    return eachStoredRow(s, keys.size(), each, error);
}

bool Context::eachStoredRow(Statement *s, qsizetype values, const std::function<void(const StoredRow &row)> &each,
                            StoreError *error)
{
    // The statement gives z_pk, z_ent and then the values asked for.
    StoredRow row;
    row.m_context = this;
    row.m_values.resize(size_t(values));
    sqlite3_stmt *statement = s->handle();
    int rc;
    while ((rc = s->step()) == SQLITE_ROW) {
        row.m_entity = m_store->entityForId(int(sqlite3_column_int64(statement, 1)));
        if (!row.m_entity)
            continue;
        row.m_key = sqlite3_column_int64(statement, 0);
        for (int i = 0; i < int(values); ++i)
            row.m_values[size_t(i)] = sqlite3_column_value(statement, i + 2);
        each(row);
    }
    if (rc != SQLITE_DONE)
        return readFailed(error);
    return true;
}

bool Context::readFailed(StoreError *error, const QString &what)
{
    const StoreError e = m_connection->lastError(what);
    noteStoreError(e);
    if (error)
        *error = e;
    return false;
}

// ---------------------------------------------------------------------------
// Saving

void Context::setDocumentValueForSaves(const QString &key, std::function<std::optional<QString>()> value)
{
    m_documentValueKey = key;
    m_documentValue = std::move(value);
}

bool Context::save(StoreError *error)
{
    if (m_saving)
        return StoreError::report(error, StoreError::Cancelled,
                                  QStringLiteral("Another save of the document is under way."));
    const QScopedValueRollback<bool> saving(m_saving, true);
    processPendingChanges();
    std::optional<QString> documentValue;
    const bool writesValue = bool(m_documentValue);
    if (writesValue)
        documentValue = m_documentValue();
    const bool valueChanged = writesValue && documentValue != m_store->documentValue(m_documentValueKey);
    // A value alone is no reason to touch a file that may not be written.
    if (!hasChanges() && (!valueChanged || m_store->isReadOnly() || m_store->isDamaged()))
        return true;
    if (m_store->isReadOnly())
        return StoreError::report(error, StoreError::ReadOnly, QStringLiteral("The document is read-only."));
    if (m_store->isDamaged())
        return StoreError::report(error, StoreError::Corrupt,
                                  QStringLiteral("The document is damaged and cannot be saved. Choose Save As to save "
                                                 "everything that can still be read, with your changes, to a new "
                                                 "file."));
    for (ManagedObject *o : std::as_const(m_deleted)) {
        for (const RelationshipDescription *r : o->m_entity->relationships()) {
            if (r->deleteRule() != DeleteRule::Deny)
                continue;
            const bool empty = r->isToMany() ? toManySet(o, r).isEmpty() : o->toOneValue(r) == nullptr;
            if (!empty)
                return StoreError::report(error, StoreError::DenyRule,
                                          QStringLiteral("%1 cannot be deleted while its %2 is not empty.")
                                              .arg(o->m_entity->name(), r->name()));
        }
    }
    // Nothing is written to a file before its check found it intact.
    if (!m_store->checkedIntact(error))
        return false;
    std::optional<Connection::WriteWaitScope> waiting;
    if (m_writeWait)
        waiting.emplace(m_writeWait);
    if (m_holdsState)
        return saveHeld(writesValue, documentValue, error);
    // A write starts from the last commit, not from our read's snapshot.
    endRead();
    StoreError e;
    QVariantList changedIDs;
    auto tellChangedKeys = [this, &changedIDs] {
        if (!changedIDs.isEmpty())
            NotificationCenter::defaultCenter().postNotificationName(ObjectIDsDidChangeNotification, this,
                                                                     {{ObjectIDsKey, changedIDs}});
    };
    // Counted as under way before anything can move the file's version.
    PersistentStore::OwnWrite writing(*m_store);
    if (!m_connection->begin(true, &e)) {
        noteStoreError(e);
        if (error)
            *error = e;
        return false;
    }
    if (!m_store->checkSchemaUnchanged(*m_connection, &e) || !checkBeforeWriting(*m_connection, true, &e)
        || !giveNewObjectsFreeKeys(*m_connection, &changedIDs, &e)
        || !keepChangeLog(0, &e)
        || !writeChanges(&e)
        || !m_store->saveKeyCounters(*m_connection, &e)
        || (writesValue && !m_store->writeDocumentValue(*m_connection, m_documentValueKey, documentValue, &e))
        || !m_connection->commit(&e)) {
        m_connection->rollback();
        noteStoreError(e);
        tellChangedKeys();
        if (error)
            *error = e;
        return false;
    }
    PersistentStore::commitLanded();
    if (writesValue)
        m_store->noteDocumentValue(m_documentValueKey, documentValue);
    didSave();
    tellChangedKeys();
    return true;
}

bool Context::checkBeforeWriting(Connection &file, bool othersWrote, StoreError *error)
{
    if (!m_checkBeforeWriting)
        return true;
    if (!m_checkBeforeWriting(file, othersWrote, error))
        return false;
    // What the check changed is written with the rest.
    processPendingChanges();
    return true;
}

static std::function<void(const EntityDescription *, qsizetype)> &fileValuesReadHook()
{
    static std::function<void(const EntityDescription *, qsizetype)> hook;
    return hook;
}

void Context::setFileValuesReadHookForTesting(std::function<void(const EntityDescription *, qsizetype)> hook)
{
    fileValuesReadHook() = std::move(hook);
}

bool Context::readFileValues(Connection &file, const EntityDescription *entity, const QString &attribute,
                             const std::function<void(qint64, const QVariant &)> &each, StoreError *error) const
{
    return readFileValuesWhere(file, entity, attribute, {}, {}, each, error);
}

bool Context::readFileValuesAmong(Connection &file, const EntityDescription *entity, const QString &attribute,
                                  const QStringList &among, const std::function<void(qint64, const QVariant &)> &each,
                                  StoreError *error) const
{
    if (among.isEmpty())
        return true;
    // One statement for any number of values: they travel as one JSON
    // array, never as SQL text.
    const QByteArray values = QJsonDocument(QJsonArray::fromStringList(among)).toJson(QJsonDocument::Compact);
    return readFileValuesWhere(
        file, entity, attribute, [](const QByteArray &column) { return column + " IN (SELECT value FROM json_each(?2))"; },
        [&values](Statement &s) { s.bindText(2, QString::fromUtf8(values)); }, each, error);
}

bool Context::readFileValueOfRow(Connection &file, const EntityDescription *entity, const QString &attribute,
                                 qint64 key, const std::function<void(qint64, const QVariant &)> &each,
                                 StoreError *error) const
{
    return readFileValuesWhere(
        file, entity, attribute, [](const QByteArray &) { return QByteArray("z_pk = ?2"); },
        [key](Statement &s) { s.bindInt64(2, key); }, each, error);
}

bool Context::readFileValuesWhere(Connection &file, const EntityDescription *entity, const QString &attribute,
                                  const std::function<QByteArray(const QByteArray &column)> &where,
                                  const std::function<void(Statement &)> &bind,
                                  const std::function<void(qint64, const QVariant &)> &each, StoreError *error) const
{
    const AttributeDescription *described = entity ? entity->attributeNamed(attribute) : nullptr;
    if (!described)
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("There is no stored value named \"%1\".").arg(attribute));
    const auto &attributes = entity->attributes();
    const auto found = std::find(attributes.begin(), attributes.end(), described);
    const int column = m_store->entityLayout(entity).attributeColumn[size_t(found - attributes.begin())];
    if (column < 0)
        return StoreError::report(error, StoreError::InvalidRequest,
                                  QStringLiteral("\"%1\" is not stored.").arg(attribute));
    const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
    const QByteArray name = quoted(table.columns[size_t(column)].name);
    Statement *s = file.cached("SELECT z_pk, " + name + " FROM " + table.table + " WHERE z_ent = ?1"
                               + (where ? " AND " + where(name) : QByteArray()));
    if (!s) {
        if (error)
            *error = file.lastError(QStringLiteral("Reading the document"));
        return false;
    }
    ResetOnExit guard{s};
    s->bindInt64(1, m_store->entityId(entity));
    if (bind)
        bind(*s);
    int rc;
    qsizetype rows = 0;
    while ((rc = s->step()) == SQLITE_ROW) {
        ++rows;
        each(s->columnInt64(0), s->columnValue(1, described->attributeType()));
    }
    if (const auto &hook = fileValuesReadHook())
        hook(entity, rows);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = file.lastError(QStringLiteral("Reading the document"));
        return false;
    }
    return true;
}

bool Context::saveHeld(bool writesValue, const std::optional<QString> &value, StoreError *error)
{
    StoreError e;
    QVariantList changedIDs;
    auto failed = [&] {
        noteStoreError(e);
        if (!changedIDs.isEmpty())
            NotificationCenter::defaultCenter().postNotificationName(ObjectIDsDidChangeNotification, this,
                                                                     {{ObjectIDsKey, changedIDs}});
        if (error)
            *error = e;
        return false;
    };
    // A context that saves before it ever read holds the file as it is now.
    if (!m_heldBefore) {
        takeFirstState();
        m_heldBefore = true;
        m_schemaSeen = m_store->openingSchemaVersion();
    }
    if (!m_writer->begin(true, &e))
        return failed();
    // Nobody else commits while the write lock is held: what the writer
    // reads now is what this save writes over.
    lookForOutsideCommits(false);
    // From here on, a move of the file's version may be this save's (its
    // first page starts the file's log afresh).
    PersistentStore::OwnWrite writing(*m_store);
    const bool elsewhere = m_changedElsewhere;
    // A value typed over another program's change that this context took
    // meanwhile meets that change, though the file moved on no further.
    const bool check = elsewhere || !m_typedOver.isEmpty();
    // Whatever this context saw of other programs, a key of a new record
    // may have gone to one of theirs since the store counted its keys (at
    // the opening, before this context's first state): every save looks.
    // A file whose tables another program changed takes nothing of ours.
    if (!m_store->checkSchemaUnchanged(*m_writer, &e) || !checkBeforeWriting(*m_writer, elsewhere, &e)
        || (check && !checkChangesAgainstFile(*m_writer, &e))
        || !giveNewObjectsFreeKeys(*m_writer, &changedIDs, &e)) {
        // The state held stays: the window goes on with what it read.
        m_writer->rollback();
        return failed();
    }
    // The state held goes before a page is written, so that the log can
    // start afresh when nobody else reads it.
    endRead(true);
    std::swap(m_connection, m_writer);
    // A value kept beside the data vouches for what this process wrote:
    // not for a file another program wrote too.
    const std::optional<QString> written = elsewhere ? std::nullopt : value;
    // The schema as the state held had it, unless another program changed
    // it since: what this save changes of it (the log, the guards of the
    // document values) is then no news to the next look.
    const std::optional<qint64> schemaBefore = PersistentStore::schemaVersion(*m_connection);
    bool saved = keepChangeLog(m_logSeen.value_or(0), &e) && writeChanges(&e)
        && m_store->saveKeyCounters(*m_connection, &e)
        && (!writesValue || m_store->writeDocumentValue(*m_connection, m_documentValueKey, written, &e));
    // When nobody else wrote since the state held, the log is followed from
    // where this save leaves it (a log it began, or its own mark): the next
    // save forgets what came before, so that the marks do not pile up.
    std::optional<qint64> logAtSave;
    if (saved && !elsewhere && m_store->keepsChangeLog())
        logAtSave = readLastLogEntry();
    const std::optional<qint64> schemaAfter = saved ? PersistentStore::schemaVersion(*m_connection) : std::nullopt;
    saved = saved && m_connection->commit(&e);
    if (saved)
        PersistentStore::commitLanded();
    if (!saved)
        m_connection->rollback();
    std::swap(m_connection, m_writer);
    if (!saved)
        return failed();
    if (writesValue)
        m_store->noteDocumentValue(m_documentValueKey, written);
    // The writer's own commit leaves its data version as it was.
    ++m_storeCommitsAtLook;
    if (logAtSave)
        m_logSeen = logAtSave;
    if (schemaBefore == std::optional(m_schemaSeen) && schemaAfter)
        m_schemaSeen = *schemaAfter;
    didSave();
    // The file as this save left it is the state held from now on; what
    // other programs committed since the lock went is news.
    beginRead();
    if (!changedIDs.isEmpty())
        NotificationCenter::defaultCenter().postNotificationName(ObjectIDsDidChangeNotification, this,
                                                                 {{ObjectIDsKey, changedIDs}});
    return true;
}

void Context::didSave()
{
    ++m_ownCommits;
    commitCount.fetch_add(1, std::memory_order_acq_rel);
    m_store->noteCommitMade();
    // The transaction is in: bring the objects' saved state up to date.
    ObjectList inserted = toList(m_inserted.objects());
    ObjectList updated = updatedObjects();
    ObjectList deleted = toList(m_deleted.objects());
    for (ManagedObject *o : inserted) {
        o->set(ManagedObject::Inserted, false);
        o->set(ManagedObject::InStore, true);
        o->m_version = 1;
    }
    for (ManagedObject *o : updated) {
        o->set(ManagedObject::Updated, false);
        dropSnapshot(o);
    }
    for (ManagedObject *o : deleted) {
        o->set(ManagedObject::Deleted, true);
        o->set(ManagedObject::Updated, false);
        o->set(ManagedObject::InStore, false);
        dropSnapshot(o);
        unregisterObject(o);
    }
    m_inserted.clear();
    m_updated.clear();
    m_restated.clear();
    m_typedOver.clear();
    m_pointedBy.clear();
    m_deleted.clear();
    QVariantMap info;
    info.insert(InsertedObjectsKey, QVariant::fromValue(inserted));
    info.insert(UpdatedObjectsKey, QVariant::fromValue(updated));
    info.insert(DeletedObjectsKey, QVariant::fromValue(deleted));
    NotificationCenter::defaultCenter().postNotificationName(DidSaveNotification, this, info);
}

bool Context::writeChangesInto(const QString &path, StoreError *error, const QStringList &wholeTables)
{
    processPendingChanges();
    std::unique_ptr<Connection> other = Connection::open(path, Connection::Mode::ReadWrite, error);
    if (!other)
        return false;
    endRead();
    // The rows go where the context's own would; its objects keep the state
    // of the file it reads.
    std::vector<std::pair<ManagedObject *, qint32>> versions;
    for (ManagedObject *o : updatedObjects())
        versions.emplace_back(o, o->m_version);
    const MergePolicy policy = m_mergePolicy;
    m_mergePolicy = MergePolicy::Overwrite;
    std::swap(m_connection, other);
    StoreError e;
    // The copy's value kept beside its data says what this context's would.
    const bool writesValue = bool(m_documentValue);
    const bool written = m_connection->begin(true, &e) && writeChanges(&e)
        && writeLoadedObjectsLacking(wholeTables, &e) && m_store->saveKeyCounters(*m_connection, &e)
        && (!writesValue || m_store->writeDocumentValue(*m_connection, m_documentValueKey, m_documentValue(), &e))
        && m_connection->commit(&e);
    if (!written)
        m_connection->rollback();
    std::swap(m_connection, other);
    m_mergePolicy = policy;
    for (const auto &[object, version] : versions)
        object->m_version = version;
    if (!written && error)
        *error = e;
    return written;
}

bool Context::writeLoadedObjectsLacking(const QStringList &tables, StoreError *error)
{
    if (tables.isEmpty())
        return true;
    bool ok = true;
    forEachObject([&](ManagedObject *o) {
        if (!ok || o->has(ManagedObject::Fault) || o->has(ManagedObject::Deleted) || o->has(ManagedObject::Inserted)
            || !o->has(ManagedObject::InStore) || !o->has(ManagedObject::Registered))
            return;
        const PersistentStore::TableLayout &table = m_store->tableLayout(o->m_entity);
        if (!tables.contains(table.root->name()))
            return;
        Statement *s = m_connection->cached("SELECT 1 FROM " + table.table + " WHERE z_pk = ?");
        if (!s) {
            if (error)
                *error = m_connection->lastError(QStringLiteral("Saving"));
            ok = false;
            return;
        }
        int rc = SQLITE_ERROR;
        {
            ResetOnExit guard{s};
            s->bindInt64(1, o->m_key);
            rc = s->step();
        }
        if (rc == SQLITE_DONE)
            ok = insertRow(o, error);
        else if (rc != SQLITE_ROW) {
            if (error)
                *error = m_connection->lastError(QStringLiteral("Saving"));
            ok = false;
        }
    });
    return ok;
}

bool Context::keepChangeLog(qint64 before, StoreError *error)
{
    // The rows writeChanges writes, each once, as far as the log names
    // them; past that, none.
    std::vector<PersistentStore::WrittenRow> rows;
    bool named = true;
    auto note = [&](const ManagedObject *o) {
        if (!named)
            return;
        if (qint64(rows.size()) >= PersistentStore::MostRowsNamed) {
            named = false;
            rows.clear();
            return;
        }
        rows.push_back({m_store->tableLayout(o->m_entity).root, o->m_key});
    };
    for (const ManagedObject *o : m_deleted)
        if (o->has(ManagedObject::InStore))
            note(o);
    for (const ManagedObject *o : m_inserted)
        if (!o->has(ManagedObject::Deleted))
            note(o);
    for (const ManagedObject *o : m_updated)
        if (!o->has(ManagedObject::Deleted) && o->has(ManagedObject::InStore))
            note(o);
    return m_store->keepChangeLog(*m_connection, before, named ? &rows : nullptr, error);
}

bool Context::writeChanges(StoreError *error)
{
    for (ManagedObject *o : toList(m_deleted.objects())) {
        if (o->has(ManagedObject::InStore) && !deleteRow(o, error))
            return false;
    }
    for (ManagedObject *o : toList(m_inserted.objects())) {
        if (!o->has(ManagedObject::Deleted) && !insertRow(o, error))
            return false;
    }
    for (ManagedObject *o : toList(m_updated.objects())) {
        if (!o->has(ManagedObject::Deleted) && o->has(ManagedObject::InStore) && !updateRow(o, error))
            return false;
    }
    return true;
}

bool Context::insertRow(ManagedObject *o, StoreError *error)
{
    const EntityDescription *entity = o->m_entity;
    const PersistentStore::EntityLayout &layout = m_store->entityLayout(entity);
    // The statement's text is made once per table.
    QByteArray &sql = m_insertSql[size_t(tableOf(entity))];
    if (sql.isEmpty()) {
        const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
        QByteArray columns = "z_pk, z_ent, z_opt";
        QByteArray placeholders = "?, ?, ?";
        for (const PersistentStore::Column &c : table.columns) {
            columns += ", " + quoted(c.name);
            placeholders += ", ?";
        }
        sql = "INSERT INTO " + table.table + " (" + columns + ") VALUES (" + placeholders + ")";
    }
    Statement *s = m_connection->cached(sql);
    if (!s) {
        if (error)
            *error = m_connection->lastError(QStringLiteral("Saving"));
        return false;
    }
    ResetOnExit guard{s};
    s->bindInt64(1, o->m_key);
    s->bindInt64(2, m_store->entityId(entity));
    s->bindInt64(3, 1);
    const ObjectValues::Layout &values = entity->valueLayout();
    const auto &attributes = entity->attributes();
    for (size_t i = 0; i < attributes.size(); ++i) {
        const int column = layout.attributeColumn[i];
        if (column >= 0)
            s->bindValue(column + 4, attributes[i]->attributeType(), o->m_values.attribute(values, int(i)));
    }
    const auto &relationships = entity->allRelationships();
    for (size_t i = 0; i < relationships.size(); ++i) {
        const int column = layout.relationshipColumn[i];
        ManagedObject *target = column >= 0 ? o->m_values.toOne(values, int(i)) : nullptr;
        if (!target)
            continue;
        s->bindInt64(column + 4, target->m_key);
        if (layout.relationshipEntityColumn[i] >= 0)
            s->bindInt64(layout.relationshipEntityColumn[i] + 4, m_store->entityId(target->m_entity));
    }
    const int rc = s->step();
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_CONSTRAINT) {
            qCWarning(lcStore).noquote() << "a record of that key is in the file already:" << o->objectID().URIText();
            return StoreError::report(error, StoreError::Conflict,
                                      QStringLiteral("Another program added a record to the file at the same time."));
        }
        if (error)
            *error = m_connection->lastError(QStringLiteral("Saving"));
        return false;
    }
    return true;
}

namespace {

// A record saved elsewhere since it was read: said in plain words, its
// address only logged.
bool conflict(const ManagedObject *o, StoreError *error)
{
    qCWarning(lcStore).noquote() << "saved elsewhere since it was read:" << o->objectID().URIText();
    return StoreError::report(error, StoreError::Conflict,
                              QStringLiteral("A record was changed elsewhere since it was read here."));
}

} // namespace

bool Context::updateRow(ManagedObject *o, StoreError *error)
{
    const ObjectValues *saved = snapshotOf(o);
    if (!saved)
        return true;
    const EntityDescription *entity = o->m_entity;
    const PersistentStore::TableLayout &table = m_store->tableLayout(entity);
    const PersistentStore::EntityLayout &layout = m_store->entityLayout(entity);
    struct Change {
        int column;
        AttributeType type;
        QVariant value;
    };
    std::vector<Change> changes;
    const ObjectValues::Layout &values = entity->valueLayout();
    const auto &attributes = entity->attributes();
    for (size_t i = 0; i < attributes.size(); ++i) {
        const int column = layout.attributeColumn[i];
        if (column < 0)
            continue;
        const QVariant now = o->m_values.attribute(values, int(i));
        const QVariant then = saved->attribute(values, int(i));
        if (column >= 0 && (now.isValid() != then.isValid() || !StoreValues::equals(now, then)))
            changes.push_back({column, attributes[i]->attributeType(), now});
    }
    const auto &relationships = entity->allRelationships();
    for (size_t i = 0; i < relationships.size(); ++i) {
        const int column = layout.relationshipColumn[i];
        ManagedObject *target = column >= 0 ? o->m_values.toOne(values, int(i)) : nullptr;
        if (column < 0 || target == saved->toOne(values, int(i)))
            continue;
        changes.push_back({column, AttributeType::Integer64, target ? QVariant(qlonglong(target->m_key)) : QVariant()});
        if (layout.relationshipEntityColumn[i] >= 0)
            changes.push_back({layout.relationshipEntityColumn[i], AttributeType::Integer64,
                               target ? QVariant(qlonglong(m_store->entityId(target->m_entity))) : QVariant()});
    }
    if (changes.empty())
        return true;
    QByteArray sql = "UPDATE " + table.table + " SET z_opt = z_opt + 1";
    for (const Change &c : changes)
        sql += ", " + quoted(table.columns[size_t(c.column)].name) + " = ?";
    sql += " WHERE z_pk = ?";
    const bool checkVersion = m_mergePolicy == MergePolicy::Error;
    if (checkVersion)
        sql += " AND z_opt = ?";
    Statement *s = m_connection->cached(sql);
    if (!s) {
        if (error)
            *error = m_connection->lastError(QStringLiteral("Saving"));
        return false;
    }
    ResetOnExit guard{s};
    int index = 1;
    for (const Change &c : changes)
        s->bindValue(index++, c.type, c.value);
    s->bindInt64(index++, o->m_key);
    if (checkVersion)
        s->bindInt64(index++, o->m_version);
    if (s->step() != SQLITE_DONE) {
        if (error)
            *error = m_connection->lastError(QStringLiteral("Saving"));
        return false;
    }
    if (sqlite3_changes(m_connection->handle()) == 0) {
        if (checkVersion)
            return conflict(o, error);
        // Deleted elsewhere: our changes win, so the object is written back whole.
        guard.statement = nullptr;
        s->reset();
        return insertRow(o, error);
    }
    ++o->m_version;
    return true;
}

bool Context::deleteRow(ManagedObject *o, StoreError *error)
{
    const PersistentStore::TableLayout &table = m_store->tableLayout(o->m_entity);
    const bool checkVersion = m_mergePolicy == MergePolicy::Error;
    Statement *s = m_connection->cached("DELETE FROM " + table.table + " WHERE z_pk = ?"
                                        + QByteArray(checkVersion ? " AND z_opt = ?" : ""));
    if (!s) {
        if (error)
            *error = m_connection->lastError(QStringLiteral("Saving"));
        return false;
    }
    ResetOnExit guard{s};
    s->bindInt64(1, o->m_key);
    if (checkVersion)
        s->bindInt64(2, o->m_version);
    if (s->step() != SQLITE_DONE) {
        if (error)
            *error = m_connection->lastError(QStringLiteral("Saving"));
        return false;
    }
    if (checkVersion && sqlite3_changes(m_connection->handle()) == 0) {
        // Gone already is fine; changed by someone else is a conflict.
        Statement *probe = m_connection->cached("SELECT 1 FROM " + table.table + " WHERE z_pk = ?");
        ResetOnExit probeGuard{probe};
        if (probe) {
            probe->bindInt64(1, o->m_key);
            if (probe->step() == SQLITE_ROW)
                return conflict(o, error);
        }
    }
    return true;
}

} // namespace platform
