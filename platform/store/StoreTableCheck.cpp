#include "platform/store/StoreTableCheck.h"

#include "platform/store/StorePages.h"

#include <QFileInfo>
#include <QHash>
#include <limits>
#include <optional>

namespace platform {

namespace {

struct TableCheckStatement {
    sqlite3_stmt *stmt = nullptr;
    int rc = SQLITE_OK;
    TableCheckStatement(sqlite3 *db, const QByteArray &sql) { rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr); }
    ~TableCheckStatement() { sqlite3_finalize(stmt); }
    TableCheckStatement(const TableCheckStatement &) = delete;
    TableCheckStatement &operator=(const TableCheckStatement &) = delete;
    int step() { return rc == SQLITE_OK ? sqlite3_step(stmt) : rc; }
};

// The key of the first row a table leaf holds and the whole number its
// second column holds (a row of ours: its entity); false when the page
// holds none such.
bool tableCheckFirstRow(const QByteArray &page, bool firstPage, qint64 *key, qint64 *entity, qint64 *last)
{
    const int header = firstPage ? 100 : 0;
    if (!StorePages::isTableLeafWithRows(page, firstPage))
        return false;
    const auto *data = reinterpret_cast<const uchar *>(page.constData());
    const uchar *end = data + page.size();
    const int cellAt = (data[header + 8] << 8) | data[header + 9];
    if (cellAt < header + 8 || cellAt >= page.size())
        return false;
    const uchar *p = data + cellAt;
    quint64 payload = 0, k = 0, headerBytes = 0, type0 = 0, type1 = 0;
    int n = StorePages::varint(p, end, &payload);
    if (!n)
        return false;
    p += n;
    if (!(n = StorePages::varint(p, end, &k)))
        return false;
    p += n;
    const uchar *record = p;
    if (!(n = StorePages::varint(p, end, &headerBytes)))
        return false;
    const uchar *types = p + n;
    const uchar *typesEnd = record + headerBytes;
    if (typesEnd > end || !(n = StorePages::varint(types, typesEnd, &type0)))
        return false;
    types += n;
    if (!(n = StorePages::varint(types, typesEnd, &type1)))
        return false;
    static const int intBytes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type0 >= 10 || type1 > 9 || type1 == 7)
        return false;
    const uchar *value = typesEnd + intBytes[type0];
    if (value + intBytes[type1] > end)
        return false;
    qint64 v = type1 == 9 ? 1 : 0;
    if (type1 >= 1 && type1 <= 6) {
        v = (value[0] & 0x80) ? -1 : 0;
        for (int i = 0; i < intBytes[type1]; ++i)
            v = qint64(quint64(v) << 8 | value[i]);
    }
    // The last row's key: its cell's length, then the key.
    const int cells = (data[header + 3] << 8) | data[header + 4];
    const int lastPointer = header + 8 + 2 * (cells - 1);
    quint64 l = k;
    if (lastPointer + 2 <= page.size()) {
        const int lastAt = (data[lastPointer] << 8) | data[lastPointer + 1];
        quint64 length = 0;
        const uchar *q = data + lastAt;
        if (lastAt >= header + 8 && lastAt < page.size() && (n = StorePages::varint(q, end, &length)))
            StorePages::varint(q + n, end, &l);
    }
    *key = qint64(k);
    *entity = v;
    *last = qint64(l);
    return true;
}

// Whether `page` is a leaf of the kind `type` (a table's 0x0D, an index's
// 0x0A) that holds nothing.
bool tableCheckIsEmptyLeaf(const QByteArray &page, bool firstPage, uchar type)
{
    const int header = firstPage ? 100 : 0;
    if (page.size() < header + 8)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(page.constData());
    return data[header] == type && ((data[header + 3] << 8) | data[header + 4]) == 0;
}

// The leaf of the table tree at `root` where the row keyed `key` would be;
// 0 when the way down does not read.
quint32 tableCheckLeafFor(StorePages &pages, quint32 root, qint64 key)
{
    constexpr int DeepestTree = 20;
    quint32 at = root;
    for (int depth = 0; at != 0 && depth < DeepestTree; ++depth) {
        const QByteArray page = pages.page(at);
        const int header = at == 1 ? 100 : 0;
        if (page.size() < header + 12)
            return 0;
        const auto *data = reinterpret_cast<const uchar *>(page.constData());
        if (data[header] == 0x0D)
            return at;
        if (data[header] != 0x05)
            return 0;
        const int cells = (data[header + 3] << 8) | data[header + 4];
        quint32 next = StorePages::bigEndian32(data + header + 8);
        for (int i = 0; i < cells; ++i) {
            const int pointerAt = header + 12 + 2 * i;
            if (pointerAt + 2 > page.size())
                return 0;
            const int cellAt = (data[pointerAt] << 8) | data[pointerAt + 1];
            quint64 divider = 0;
            if (cellAt < header + 12 || cellAt + 4 >= page.size()
                || !StorePages::varint(data + cellAt + 4, data + page.size(), &divider))
                return 0;
            if (key <= qint64(divider)) {
                next = StorePages::bigEndian32(data + cellAt);
                break;
            }
        }
        at = next;
    }
    return 0;
}

} // namespace

Connection::CheckAnswer StoreTableCheck::check(sqlite3 *db, const std::vector<Table> &tables)
{
    const bool own = sqlite3_get_autocommit(db);
    if (own && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Connection::checkAnswerAfterFailure(db);
    struct End {
        sqlite3 *db;
        bool own;
        ~End()
        {
            if (own)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    } end{db, own};

    // The entity numbers of each table's rows, by the file's own list.
    QHash<QString, qint64> numbers;
    {
        TableCheckStatement s(db, "SELECT id, name FROM zentity");
        int rc;
        while ((rc = s.step()) == SQLITE_ROW)
            numbers.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 1))),
                           sqlite3_column_int64(s.stmt, 0));
        if (rc != SQLITE_DONE)
            return Connection::checkAnswerAfterFailure(db);
    }
    std::vector<QByteArray> entities;
    for (const Table &t : tables) {
        QByteArrayList listed;
        for (const QString &name : t.entities)
            if (numbers.contains(name))
                listed.append(QByteArray::number(numbers.value(name)));
        entities.push_back(listed.join(", "));
    }
    // Each table's rows are of its own entities.
    for (size_t i = 0; i < tables.size(); ++i) {
        const Table &t = tables[i];
        if (entities[i].isEmpty())
            continue;
        TableCheckStatement s(db, "SELECT 1 FROM " + t.quoted + " NOT INDEXED WHERE z_ent NOT IN (" + entities[i]
                                      + ") LIMIT 1");
        const int rc = s.step();
        if (rc == SQLITE_ROW)
            return Connection::CheckAnswer::Damaged;
        if (rc != SQLITE_DONE)
            return Connection::checkAnswerAfterFailure(db);
    }

    // Where each table's tree starts, and each of its indexes'.
    QHash<QString, quint32> roots;
    QMultiHash<QString, quint32> indexRoots;
    {
        TableCheckStatement s(db, "SELECT type = 'table', name, tbl_name, rootpage FROM sqlite_schema "
                                  "WHERE type IN ('table', 'index')");
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            const bool table = sqlite3_column_int(s.stmt, 0);
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, table ? 1 : 2)));
            const quint32 root = quint32(std::clamp<sqlite3_int64>(sqlite3_column_int64(s.stmt, 3), 0,
                                                                   std::numeric_limits<quint32>::max()));
            if (table)
                roots.insert(name, root);
            else
                indexRoots.insert(name, root);
        }
        if (rc != SQLITE_DONE)
            return Connection::checkAnswerAfterFailure(db);
    }
    qint64 pageSize = 0;
    {
        TableCheckStatement s(db, "PRAGMA page_size");
        if (s.step() == SQLITE_ROW)
            pageSize = sqlite3_column_int64(s.stmt, 0);
    }
    if (pageSize < 512 || pageSize > 65536)
        return Connection::CheckAnswer::Damaged;
    // The root of the table of each entity number.
    QHash<qint64, quint32> rootOf;
    for (const Table &t : tables)
        for (const QString &name : t.entities)
            if (numbers.contains(name))
                rootOf.insert(numbers.value(name), roots.value(t.name));
    const char *file = sqlite3_db_filename(db, "main");
    const qint64 fileBytes = file ? QFileInfo(QString::fromUtf8(file)).size() + QFileInfo(QString::fromUtf8(file) + QStringLiteral("-wal")).size() : 0;
    StorePages pages(db, pageSize);

    // A table whose root is an empty leaf where the file still says it held
    // rows: an index of its own lists some, or, of a table with no index,
    // rows of other tables name its rows while its key counter says it
    // handed keys out. Emptied as SQLite empties a table, its indexes are
    // empty too, and the store (or a careful program) clears what named
    // its rows.
    for (const Table &t : tables) {
        const quint32 root = roots.value(t.name);
        if (root == 0 || !tableCheckIsEmptyLeaf(pages.page(root), root == 1, 0x0D))
            continue;
        bool indexed = false;
        for (auto it = indexRoots.constFind(t.name); it != indexRoots.cend() && it.key() == t.name; ++it) {
            if (it.value() != 0 && !tableCheckIsEmptyLeaf(pages.page(it.value()), it.value() == 1, 0x0A))
                return Connection::CheckAnswer::Damaged;
            indexed = indexed || it.value() != 0;
        }
        // Empty indexes beside it say its rows were deleted, whatever still
        // names them (another program deletes rows without the references
        // to them): only a table with no index is told by those.
        if (indexed || t.references.empty())
            continue;
        // A repaired copy that lost the table's rows says so: what names
        // them is the damaged file's, and known.
        const auto meta = [db](const QByteArray &key) -> std::optional<qint64> {
            TableCheckStatement s(db, "SELECT value FROM zmeta WHERE key = ?");
            if (s.rc == SQLITE_OK)
                sqlite3_bind_text(s.stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (s.step() != SQLITE_ROW)
                return std::nullopt;
            return sqlite3_column_int64(s.stmt, 0);
        };
        if (meta("lostRows." + t.name.toUtf8()) || meta("nextKey." + t.name.toUtf8()).value_or(0) <= 1)
            continue;
        for (const Table::Reference &r : t.references) {
            TableCheckStatement named(db, "SELECT 1 FROM " + r.table + " WHERE " + r.column + " IS NOT NULL LIMIT 1");
            const int rc = named.step();
            if (rc == SQLITE_ROW)
                return Connection::CheckAnswer::Damaged;
            if (rc != SQLITE_DONE)
                return Connection::checkAnswerAfterFailure(db);
        }
    }

    // No leaf of a table is a copy of a page the file had freed, but for
    // a copy whose neighbours in the tree are copies too: a table another
    // program copied and dropped again, or the old table of a rebuild,
    // leaves a freed copy of every leaf of the table (the first of them
    // taken for the list of free pages, and the root emptied as it goes),
    // where an old page written over a live one leaves only that one. The
    // first of them SQLite takes for the list's trunk where the list was
    // empty, or its trunk full: the leaf next to it has no copy left.
    const QSet<quint32> free = pages.freePages(fileBytes / pageSize + 1);
    bool freedLeavesNoted = false;
    const auto isCopyOfAFreedLeaf = [&](quint32 number) {
        if (!freedLeavesNoted) {
            pages.noteFreedLeaves(free);
            freedLeavesNoted = true;
        }
        return number != 0 && pages.isCopyOfFreedLeaf(pages.page(number), number);
    };
    for (const quint32 number : free) {
        const QByteArray freed = pages.page(number);
        qint64 key = 0, entity = 0, last = 0;
        if (!tableCheckFirstRow(freed, number == 1, &key, &entity, &last))
            continue;
        const quint32 root = rootOf.value(entity);
        if (root == 0)
            continue;
        // A tree that shrank to its root has the leaf it freed there, byte
        // for byte.
        const quint32 leaf = tableCheckLeafFor(pages, root, key);
        if (leaf == 0 || leaf == root || leaf == number || pages.page(leaf) != freed)
            continue;
        const quint32 before = key > std::numeric_limits<qint64>::min() ? tableCheckLeafFor(pages, root, key - 1) : 0;
        const quint32 after = last < std::numeric_limits<qint64>::max() ? tableCheckLeafFor(pages, root, last + 1) : 0;
        // The copy of the leaf before (or after) it may be the page taken
        // for a trunk of the list, as the table was dropped.
        const auto copied = [&](quint32 neighbour, bool side) {
            return neighbour != 0 && neighbour != leaf
                && (isCopyOfAFreedLeaf(neighbour) || pages.nextToATrunk(number, side));
        };
        if (copied(before, true) || copied(after, false))
            continue;
        return Connection::CheckAnswer::Damaged;
    }
    return Connection::CheckAnswer::Intact;
}

} // namespace platform
