#include "platform/store/StoreRepair.h"

#include "platform/store/Connection.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/RelationshipDescription.h"
#include "platform/store/StorePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace platform {

namespace {

// Keys stay below this one, as the store has them (see PersistentStore): a
// row keyed here or beyond is none of ours, and its copy would not open. A
// key counter may reach it (no key is then handed out).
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

// The work between two reports: a row read (a kilobyte of it), a seek, a
// key looked up. Counted, not timed, so that a stop is heard as soon on a
// busy machine as on an idle one, and SQLite's own steps between reports
// (RepairSqliteSteps) take about as long.
constexpr qint64 RepairWorkBetweenReports = 16;
constexpr int RepairSqliteSteps = 1000;

// The pages a connection has fetched so far (from its cache or the file):
// the work of a reading, whatever order the pages come in.
qint64 repairPagesFetched(sqlite3 *db)
{
    int hits = 0;
    int misses = 0;
    int highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 0);
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
    return qint64(hits) + qint64(misses);
}

// Where the copy is, and whether it may go on.
struct RepairRun {
    explicit RepairRun(const StoreRepair::Progress &caller) : progress(caller) {}
    const StoreRepair::Progress &progress;
    qint64 reads = 0;
    // The work done, and where the caller last heard of it.
    qint64 work = 0;
    qint64 reported = 0;
    bool stopped = false;
    // False once the caller has said to stop. The bar never goes back: a
    // reading sent back by pages out of order is still work done.
    bool report()
    {
        if (stopped)
            return false;
        shown = std::max(shown, std::clamp(fraction(), 0.0, 1.0));
        if (progress && !progress(shown))
            stopped = true;
        return !stopped;
    }
    // Counts `units` of work done; the caller hears every so many.
    bool step(qint64 units = 1)
    {
        work += units;
        if (work - reported < RepairWorkBetweenReports)
            return !stopped;
        reported = work;
        return report();
    }
    // A part of the work that fills the bar from `start` by `width` as
    // `db` fetches the `pages` it is expected to: by the pages fetched, so
    // that the bar moves with the reading itself, also inside one long
    // statement (SQLite's own steps report too). Pages past those expected
    // (a damaged tree read again around its damage) still move it, ever
    // less, so that it never stands still nor reaches the part's end
    // before the part is over.
    bool begin(sqlite3 *db, double start, double width, qint64 pages)
    {
        partDb = db;
        partStart = start;
        partWidth = width;
        partPages = std::max<qint64>(1, pages);
        partBase = db ? repairPagesFetched(db) : 0;
        partBonus = 0;
        return report();
    }
    // Work of the part under way that its pages fetched do not tell.
    void addWork(double units) { partBonus += units; }
    // Where the part under way began, or the last one ended.
    double at() const { return partStart; }
    // Where the bar stands.
    double shownSoFar() const { return shown; }
    // The part over: the bar stays where its reading brought it, and the
    // parts after it share what is left (see share), so that a part that
    // read fewer pages than expected does not make the bar leap.
    bool end()
    {
        const double reached = std::clamp(fraction(), 0.0, 1.0);
        partDb = nullptr;
        partStart = std::max(shown, reached);
        partWidth = 0;
        return report();
    }

private:
    double fraction() const
    {
        if (!partDb)
            return partStart;
        const double fetched = double(repairPagesFetched(partDb) - partBase) + partBonus;
        const double expected = double(partPages);
        constexpr double Within = 0.75;
        const double filled = fetched <= expected ? Within * fetched / expected
                                                  : Within + (1 - Within) * (1 - expected / fetched);
        return partStart + partWidth * filled;
    }
    double shown = 0;
    sqlite3 *partDb = nullptr;
    double partStart = 0;
    double partWidth = 0;
    qint64 partPages = 1;
    qint64 partBase = 0;
    double partBonus = 0;
};

// SQLite asks between steps of a statement: a stop said meanwhile ends it.
int repairInterrupted(void *run)
{
    return static_cast<RepairRun *>(run)->report() ? 0 : 1;
}

// What the reading of one table may spend, from the size of the file (its
// bytes, never a number it states). A row takes at least five bytes of a
// page (its length, its key, its header and its place in the page's list):
// a table whose reading keeps handing back rows it cannot keep (read
// before, none of its own, or keyed outside what is sought) past that many
// is read no further, and one
// whose reading fails at more places than the file has pages is given up;
// a file whose pages send the reading round in circles ends it so.
struct RepairBounds {
    qint64 rowsLeftOut = 0;
    qint64 failures = 0;
    explicit RepairBounds(qint64 bytes) : rowsLeftOut(bytes / 5 + 1), failures(bytes / 512 + 1) {}
};

// A key a table's rows hold of another table's rows, as the copy has it:
// the column, the entity of the rows that hold it there, and the table
// whose rows it names.
struct RepairReference {
    QByteArray column;
    qint64 entity = 0;
    size_t target = 0;
};

// One column of a row as a page stores it: its serial type and its bytes
// (those the page itself holds: a value that runs on to an overflow page is
// cut short).
struct RepairValue {
    quint64 type = 0;
    QByteArray bytes;
    bool cut = false;
    bool operator==(const RepairValue &other) const
    {
        return type == other.type && bytes == other.bytes && cut == other.cut;
    }
};
// A row as a page stores it, its columns in the table's order.
using RepairRecord = std::vector<RepairValue>;

// Keys above `low` (when `hasLow`) up to `high`: where a page of a tree
// is, by the keys of the pages above it.
struct RepairRange {
    bool hasLow = false;
    qint64 low = 0;
    qint64 high = std::numeric_limits<qint64>::max();
    bool holds(qint64 key) const { return (!hasLow || key > low) && key <= high; }
};

// One table of the model, as read from the damaged file and written into
// the copy.
struct RepairTable {
    // The table, quoted, and its own name (its root entity's).
    QByteArray table;
    QString name;
    // The names the file's tree walk gives the table's pages and its
    // indexes' (ours, as the store makes them).
    QSet<QString> pageOwners;
    // The model's columns the damaged table has (the others start empty).
    std::vector<QByteArray> columns;
    // The entity of each row in the copy, by the one the damaged file gave
    // it; rows of any other are none this table may hold.
    QHash<qint64, qint64> entityIds;
    // When the file's list of entities is lost: the table's one entity;
    // -1 when the damaged table lacks the column that says (none of its
    // rows can be told apart).
    qint64 onlyEntity = 0;
    // The indexes the store keeps on the table (names of our making): each
    // lists the key of every row the table holds.
    std::vector<QByteArray> indexes;
    // The keys its rows hold that never outlive the row they name.
    std::vector<RepairReference> references;
    // Where z_ent and z_opt stand among the damaged table's columns (-1:
    // not there).
    int entityColumn = -1;
    int versionColumn = -1;
    // Where each column the reading selects (the key, z_ent, z_opt, then
    // `columns`) stands among the damaged table's (-1: the key, which the
    // row itself does not hold, or a column it lacks).
    std::vector<int> recordColumns;
    // The rows its tree leads to on pages the file lists as free: deleted
    // or replaced ones, by key, as those pages hold them.
    QHash<qint64, std::vector<RepairRecord>> freedRows;
    // For keys a freed page holds too, the rows of pages in use: the
    // document's, whatever version number each says.
    QHash<qint64, std::vector<RepairRecord>> liveRows;
    // The keys of rows a freed page holds as a page in use does too.
    QSet<qint64> movedRows;
    // The page its tree starts at, as the file's list of tables says (0:
    // none that reads).
    quint32 root = 0;
    // The rows of leaves its tree has where their keys do not belong (a
    // page written over with an older one, a freed page the tree was led
    // to where the file no longer lists it as free), by key: those no leaf
    // in its place holds as they are. An index of the table read whole
    // tells the deleted ones (it lacks their keys); nothing tells an older
    // version of a row whose current one is lost with the leaf it was on.
    QHash<qint64, std::vector<RepairRecord>> misplacedRows;
    // The rows of its leaves that are the very bytes of a leaf the file
    // had freed, by key: deleted or moved rows, of whichever table.
    QHash<qint64, std::vector<RepairRecord>> rowsOfFreedCopies;
    // For keys a misplaced leaf holds, the rows of leaves in their place:
    // the document's, whatever version number each says.
    QHash<qint64, std::vector<RepairRecord>> placedRows;
    // The places below its root where its tree has lost the leaf it had:
    // led to a page the file lists as free, to a leaf whose keys do not
    // belong there, or to the very bytes of a leaf the file had freed (an
    // old page written over the live one). SQLite leaves no leaf below a
    // root empty, so each held rows of the table that were live; the keys
    // it held lie in the place's range, as the pages above it say.
    std::vector<RepairRange> lostPlaces;
    // Whether `key` lies where the tree lost a leaf.
    bool inLostPlace(qint64 key) const
    {
        return std::any_of(lostPlaces.begin(), lostPlaces.end(), [key](const RepairRange &r) { return r.holds(key); });
    }
};

// The leaves of the table tree that starts at `root`, by the tree's own
// pages: `placed`, those whose every key lies where the keys of the pages
// above it place it; `misplaced`, the others (and a leaf the walk meets
// again), whose rows the tree has where they do not belong. Pages the file
// lists as free are left to the rows of freed pages. Each interior page is
// walked through once, in at most twice as many visits as the file has
// pages (by its size, never a number it states): a tree that sends the
// walk round in circles, or deeper than SQLite goes, ends it. A leaf that
// is a copy of one the file had freed is misplaced too, wherever its keys
// lie, unless a leaf next to it is such a copy too (a table copied and the
// copy dropped). `lost` takes the places below the root, their pages above them in
// their own, whose leaf is gone: one misplaced, or freed, or none. False
// when stopped.
bool repairWalkTree(StorePages &reader, quint32 root, qint64 filePages, const QSet<quint32> &free,
                    RepairRun &run, std::vector<quint32> *placed, std::vector<quint32> *misplaced,
                    std::vector<RepairRange> *lost)
{
    qint64 visits = 2 * filePages + 16;
    // A place in the tree: the keys of a page there lie above `low` (when
    // `hasLow`) and up to `high`, if the pages above it are in their own.
    struct Place {
        quint32 page = 0;
        bool hasLow = false;
        qint64 low = 0;
        qint64 high = std::numeric_limits<qint64>::max();
        bool fits = true;
        int depth = 0;
    };
    constexpr int DeepestTree = 20;
    const auto within = [](const Place &at, qint64 key) { return (!at.hasLow || key > at.low) && key <= at.high; };
    std::vector<Place> places{Place{root}};
    QSet<quint32> seen;
    // The leaves whose keys lie in their place, and the freed leaf each is
    // a copy of (0 for none).
    std::vector<std::pair<Place, quint32>> inPlace;
    while (!places.empty()) {
        const Place at = places.back();
        places.pop_back();
        const auto lose = [&] {
            if (at.depth > 0 && at.fits)
                lost->push_back(RepairRange{at.hasLow, at.low, at.high});
        };
        if (at.page == 0 || at.page > filePages || free.contains(at.page)) {
            lose();
            continue;
        }
        if (--visits < 0)
            return true;
        run.addWork(1);
        if (!run.step())
            return false;
        const bool again = seen.contains(at.page);
        seen.insert(at.page);
        const QByteArray page = reader.page(at.page);
        const int header = at.page == 1 ? 100 : 0;
        if (page.size() < header + 12)
            continue;
        const auto *data = reinterpret_cast<const uchar *>(page.constData());
        const uchar *end = data + page.size();
        const int cells = (data[header + 3] << 8) | data[header + 4];
        if (data[header] == 0x0D) {
            bool fits = at.fits && !again;
            bool hasPrevious = false;
            qint64 previous = 0;
            for (int i = 0; fits && i < cells; ++i) {
                const int pointerAt = header + 8 + 2 * i;
                if (pointerAt + 2 > page.size())
                    break;
                const int cellAt = (data[pointerAt] << 8) | data[pointerAt + 1];
                if (cellAt < header + 8 || cellAt >= page.size())
                    continue;
                quint64 payload = 0, key = 0;
                const int n = StorePages::varint(data + cellAt, end, &payload);
                if (!n || !StorePages::varint(data + cellAt + n, end, &key))
                    continue;
                fits = within(at, qint64(key)) && (!hasPrevious || qint64(key) > previous);
                hasPrevious = true;
                previous = qint64(key);
            }
            // The root is left out: a tree that shrank to one page has it
            // as the leaf it freed, byte for byte. A copy is told apart
            // once the walk is done, by its neighbours.
            const quint32 copy = fits && at.depth > 0 ? reader.freedCopyOf(page, at.page) : 0;
            if (fits)
                inPlace.push_back({at, copy});
            if (!fits && !again)
                lose();
            if (!copy)
                (fits ? placed : misplaced)->push_back(at.page);
            continue;
        }
        if (data[header] != 0x05 || again || at.depth >= DeepestTree)
            continue;
        // Each child holds the keys up to its own, the last one (the
        // page's right child) those above the last key.
        std::vector<std::pair<quint32, qint64>> children;
        bool fits = at.fits;
        for (int i = 0; i < cells; ++i) {
            const int pointerAt = header + 12 + 2 * i;
            if (pointerAt + 2 > page.size())
                break;
            const int cellAt = (data[pointerAt] << 8) | data[pointerAt + 1];
            quint64 key = 0;
            if (cellAt < header + 12 || cellAt + 4 >= page.size() || !StorePages::varint(data + cellAt + 4, end, &key)) {
                fits = false;
                continue;
            }
            const qint64 k = qint64(key);
            if (!within(at, k) || (!children.empty() && k <= children.back().second))
                fits = false;
            children.emplace_back(StorePages::bigEndian32(data + cellAt), k);
        }
        Place child = at;
        child.fits = fits;
        child.depth = at.depth + 1;
        for (const auto &[number, key] : children) {
            child.page = number;
            child.high = key;
            places.push_back(child);
            child.hasLow = true;
            child.low = key;
        }
        child.page = StorePages::bigEndian32(data + header + 8);
        child.high = at.high;
        places.push_back(child);
    }
    // A copy of a freed leaf next to another such copy is one of a table's
    // copies another program dropped again (or the old table of a rebuild),
    // which leave a freed copy of every leaf (but the one SQLite took for
    // the list's trunk): the leaf is the table's own. Alone, it is an old
    // page written over a live one.
    std::stable_sort(inPlace.begin(), inPlace.end(), [](const auto &a, const auto &b) {
        return std::pair(a.first.hasLow, a.first.low) < std::pair(b.first.hasLow, b.first.low);
    });
    for (size_t i = 0; i < inPlace.size(); ++i) {
        const auto &[at, copy] = inPlace[i];
        if (!copy)
            continue;
        if ((i > 0 && (inPlace[i - 1].second || reader.nextToATrunk(copy, true)))
            || (i + 1 < inPlace.size() && (inPlace[i + 1].second || reader.nextToATrunk(copy, false)))) {
            placed->push_back(at.page);
        } else {
            misplaced->push_back(at.page);
            lost->push_back(RepairRange{at.hasLow, at.low, at.high});
        }
    }
    return true;
}


// Whether the row `s` hands out (its key, then the values of the columns
// `columns` names by their place in the table) is the one `record` holds.
bool repairRowIs(sqlite3_stmt *s, const std::vector<int> &columns, const RepairRecord &record)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        const int at = columns[i];
        if (at < 0)
            continue;
        const int column = int(i);
        // A column the row was written without (added since) reads as null.
        const RepairValue none;
        const RepairValue &v = size_t(at) < record.size() ? record[size_t(at)] : none;
        const auto *b = reinterpret_cast<const uchar *>(v.bytes.constData());
        const int kind = sqlite3_column_type(s, column);
        if (v.type == 0) {
            if (kind != SQLITE_NULL)
                return false;
        } else if (v.type <= 6 || v.type == 8 || v.type == 9) {
            qint64 n = v.type == 9 ? 1 : 0;
            if (v.type <= 6) {
                if (v.bytes.isEmpty())
                    return false;
                n = (b[0] & 0x80) ? -1 : 0;
                for (qsizetype k = 0; k < v.bytes.size(); ++k)
                    n = qint64(quint64(n) << 8 | b[k]);
            }
            // A column of real numbers keeps a whole one as an integer.
            if (kind == SQLITE_INTEGER ? sqlite3_column_int64(s, column) != n
                                       : kind != SQLITE_FLOAT || sqlite3_column_double(s, column) != double(n))
                return false;
        } else if (v.type == 7) {
            if (kind != SQLITE_FLOAT || v.bytes.size() != 8)
                return false;
            quint64 bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = bits << 8 | b[k];
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            if (sqlite3_column_double(s, column) != d)
                return false;
        } else if (v.type >= 12) {
            if (kind != (v.type % 2 ? SQLITE_TEXT : SQLITE_BLOB))
                return false;
            const void *data = kind == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(s, column))
                                                   : sqlite3_column_blob(s, column);
            const qsizetype bytes = sqlite3_column_bytes(s, column);
            if (bytes != qsizetype((v.type - 12) / 2) || (v.bytes.size() && !data)
                || (v.bytes.size() && std::memcmp(data, v.bytes.constData(), size_t(v.bytes.size())) != 0))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The rows on a page of a table's tree (a leaf of it: any other holds
// none), each by its key, as far as the page itself holds them.
void repairRowsOnPage(const QByteArray &page, bool firstPage, QHash<qint64, std::vector<RepairRecord>> *rows)
{
    const auto *data = reinterpret_cast<const uchar *>(page.constData());
    const uchar *end = data + page.size();
    const int header = firstPage ? 100 : 0;
    if (page.size() < header + 8 || data[header] != 0x0D)
        return;
    // How much of a row a leaf holds itself, as SQLite lays it out.
    const qint64 usable = page.size();
    const qint64 most = usable - 35;
    const qint64 least = (usable - 12) * 32 / 255 - 23;
    const int cells = (data[header + 3] << 8) | data[header + 4];
    for (int i = 0; i < cells; ++i) {
        const int pointerAt = header + 8 + 2 * i;
        if (pointerAt + 2 > page.size())
            return;
        const int cellAt = (data[pointerAt] << 8) | data[pointerAt + 1];
        if (cellAt < header + 8 || cellAt >= page.size())
            continue;
        const uchar *p = data + cellAt;
        quint64 payload = 0, key = 0, headerBytes = 0;
        int n = StorePages::varint(p, end, &payload);
        if (!n)
            continue;
        p += n;
        if (!(n = StorePages::varint(p, end, &key)))
            continue;
        p += n;
        const uchar *record = p;
        qint64 local = qint64(std::min<quint64>(payload, quint64(std::numeric_limits<qint64>::max())));
        if (local > most) {
            const qint64 k = least + (local - least) % (usable - 4);
            local = k <= most ? k : least;
        }
        const uchar *recordEnd = record + std::min<qint64>(local, end - record);
        if (!(n = StorePages::varint(p, recordEnd, &headerBytes)) || headerBytes > quint64(recordEnd - record))
            continue;
        const uchar *types = p + n;
        const uchar *typesEnd = record + headerBytes;
        const uchar *value = typesEnd;
        RepairRecord row;
        bool whole = true;
        while (types < typesEnd) {
            quint64 type = 0;
            if (!(n = StorePages::varint(types, typesEnd, &type)) || type == 10 || type == 11) {
                whole = false;
                break;
            }
            types += n;
            static const int intBytes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
            const quint64 bytes = type < 10 ? quint64(intBytes[type]) : (type - 12) / 2;
            RepairValue v;
            v.type = type;
            const quint64 held = std::min<quint64>(bytes, quint64(std::max<qint64>(0, recordEnd - value)));
            v.cut = held < bytes;
            if (v.cut && type < 12) {
                whole = false;
                break;
            }
            v.bytes = QByteArray(reinterpret_cast<const char *>(value), qsizetype(held));
            value += held;
            row.push_back(std::move(v));
        }
        if (whole)
            (*rows)[qint64(key)].push_back(std::move(row));
    }
}

// Rows a table's tree hands out that another table's entity says are that
// one's: a page of the other table hangs in this one's tree. This table
// lacks nothing for them; the other one lacks each the copy does not hold
// by the end.
struct RepairStrays {
    // The table of each entity number the damaged file gives (empty when
    // its list of entities is lost: its numbers then say nothing sure).
    QHash<qint64, size_t> owners;
    // By table, the keys of its rows met in the others' trees.
    std::vector<QSet<qint64>> keys;
};

// The rows a table's tree gave: of its own entities, of another table's
// (a page of theirs hangs in its tree), and of none of ours (a page of our
// log, or of a table not ours).
struct RepairRowCounts {
    qint64 own = 0;
    qint64 others = 0;
    qint64 foreign = 0;
    // Of another table's, as a leaf the file had freed holds them: deleted
    // or moved rows, which their table lacks nothing for.
    qint64 othersFreed = 0;
};

// Copies the rows of `t` that read. A scan stops at the first page that
// fails; the next row that reads is then found by seeking ahead in steps
// that double until a seek gets past the damage, and back by halves to the
// first key it does: a few dozen reads for each damaged page, whatever the
// keys are, so the work is bounded by what the file holds.
//
// Pages out of order hand keys out of order: a scan past damage, which
// starts after the largest key read, misses rows that lie beyond the
// damage under smaller keys. Once damage was met, each gap between the
// keys copied is sought the same way, a row keyed outside the gap counting
// as damage. A key read again (a scan after a seek meets rows it copied, a
// page is listed twice) is left out; the first of each key stays. Either
// makes the table one the copy lacks rows of: an order that broken hides
// some.
bool copyReadableRepairRows(sqlite3 *from, sqlite3 *to, const RepairTable &t, size_t tableIndex,
                            RepairStrays &strays, const RepairBounds &bounds, RepairRun &run, qint64 *copied,
                            bool *complete, std::vector<QSet<qint64>> *freedLeftOut, RepairRowCounts *counts,
                            QSet<qint64> *uncertain)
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
    RepairStatement scan(from, "SELECT " + selected + " FROM " + t.table + " WHERE rowid >= ? ORDER BY rowid");
    RepairStatement seek(from, "SELECT rowid FROM " + t.table + " WHERE rowid >= ? ORDER BY rowid LIMIT 1");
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
    qint64 leftOut = 0;
    qint64 failures = 0;
    qint64 &own = counts->own;
    qint64 &others = counts->others;
    auto leaveOut = [&] {
        *complete = false;
        ++leftOut;
    };
    // A row of an entity the table may not hold was not written by us: it
    // stays behind; so does a key the copy has already.
    auto copy = [&](sqlite3_stmt *row, qint64 key) {
        qint64 bytes = 0;
        for (int i = 3; i < columns; ++i)
            bytes += sqlite3_column_bytes(row, i);
        if (!run.step(1 + bytes / 1024))
            return false;
        const qint64 stored = sqlite3_column_int64(row, 1);
        // A row as a freed page holds it was deleted, or replaced by a
        // later version: it is left out, and counts for nothing the table
        // lacks, unless a page in use holds it as it is. (Another program
        // may replace a row leaving its version number as it was.) It is
        // told as a row of the table its entity says, whichever tree led
        // to it.
        const auto is = [&](const std::vector<RepairRecord> &records) {
            return std::any_of(records.begin(), records.end(),
                               [&](const RepairRecord &r) { return repairRowIs(row, t.recordColumns, r); });
        };
        // Where the tree lost the leaf the freed page stands in for, a row
        // no page in use holds may be the live one, moved there before the
        // page was freed: it is kept, and said.
        bool lostPlace = false;
        if (const auto freed = t.freedRows.constFind(key); freed != t.freedRows.cend()) {
            const auto live = t.liveRows.constFind(key);
            if (is(*freed) && (live == t.liveRows.cend() || !is(*live))) {
                lostPlace = live == t.liveRows.cend() && t.inLostPlace(key)
                    && (t.onlyEntity > 0 || t.entityIds.contains(stored));
                const auto owner = strays.owners.constFind(stored);
                if (!lostPlace) {
                    (*freedLeftOut)[!t.onlyEntity && owner != strays.owners.cend() ? *owner : tableIndex].insert(key);
                    return true;
                }
            }
        }
        qint64 entity = t.onlyEntity ? t.onlyEntity : t.entityIds.value(stored);
        // Another table's row as a leaf the file had freed holds it, its
        // copy written over one of this table's: deleted or moved, so that
        // its own table lacks nothing for it.
        if (const auto copied = t.rowsOfFreedCopies.constFind(key);
            entity == 0 && copied != t.rowsOfFreedCopies.cend() && is(*copied)) {
            const auto owner = strays.owners.constFind(stored);
            (*freedLeftOut)[!t.onlyEntity && owner != strays.owners.cend() ? *owner : tableIndex].insert(key);
            ++counts->othersFreed;
            return true;
        }
        if (entity == 0) {
            // Its columns are read by this table's list, not by its own: it
            // cannot be copied whole from here.
            const auto owner = strays.owners.constFind(stored);
            if (!t.onlyEntity && owner != strays.owners.cend() && *owner != tableIndex) {
                strays.keys[*owner].insert(key);
                ++others;
            } else {
                ++counts->foreign;
            }
            ++leftOut;
            return true;
        }
        ++own;
        // A row of a leaf where its key does not belong: where a leaf in
        // its place holds another version of it, that one is kept; else it
        // is kept, but may be deleted or old, and is said so.
        bool doubtful = lostPlace;
        if (const auto misplaced = t.misplacedRows.constFind(key);
            misplaced != t.misplacedRows.cend() && is(*misplaced)) {
            const auto placed = t.placedRows.constFind(key);
            if (placed != t.placedRows.cend() && !is(*placed)) {
                (*freedLeftOut)[tableIndex].insert(key);
                return true;
            }
            doubtful = doubtful || placed == t.placedRows.cend();
        }
        sqlite3_bind_int64(insert.stmt, 1, key);
        sqlite3_bind_int64(insert.stmt, 2, entity);
        sqlite3_bind_int64(insert.stmt, 3,
                           sqlite3_column_type(row, 2) == SQLITE_INTEGER ? sqlite3_column_int64(row, 2) : 1);
        for (int i = 3; i < columns; ++i)
            sqlite3_bind_value(insert.stmt, i + 1, sqlite3_column_value(row, i));
        const int rc = sqlite3_step(insert.stmt);
        const bool repeated =
            (rc & 0xff) == SQLITE_CONSTRAINT && sqlite3_extended_errcode(to) == SQLITE_CONSTRAINT_PRIMARYKEY;
        sqlite3_reset(insert.stmt);
        sqlite3_clear_bindings(insert.stmt);
        if (repeated && t.movedRows.contains(key))
            ; // the same row again, as the page it left still holds it
        else if (repeated)
            leaveOut();
        else if (rc == SQLITE_DONE)
            ++*copied;
        if (rc == SQLITE_DONE && doubtful)
            uncertain->insert(key);
        return rc == SQLITE_DONE || repeated;
    };
    // Copies the rows keyed between `low` and `high` (both excluded); a row
    // keyed outside stays behind. False when the copy failed or was
    // stopped.
    auto copyBetween = [&](qint64 low, qint64 high) {
        const auto inside = [low, high](qint64 key) { return key > low && key < high; };
        // The seek from `key`: a row inside, none past it, or damage (or a
        // row outside) in the way.
        enum class Seek { Row, None, Damage };
        auto seekFrom = [&](qint64 key) {
            ++run.reads;
            sqlite3_reset(seek.stmt);
            sqlite3_bind_int64(seek.stmt, 1, key);
            const int rc = sqlite3_step(seek.stmt);
            const qint64 found = rc == SQLITE_ROW ? sqlite3_column_int64(seek.stmt, 0) : 0;
            sqlite3_reset(seek.stmt);
            return rc == SQLITE_DONE ? Seek::None : rc == SQLITE_ROW && inside(found) ? Seek::Row : Seek::Damage;
        };
        // The largest key read, after which a scan past damage starts, so
        // that a key handed back out of order never sends the reading back;
        // and the key each scan starts at, which grows with every scan. (A
        // scan starts at a key rather than after one: a seek finds its way
        // by the key it is given, and the one before may lead into the
        // damage.)
        qint64 largestRead = low;
        qint64 start = low + 1;
        while (start < high) {
            sqlite3_reset(scan.stmt);
            sqlite3_bind_int64(scan.stmt, 1, start);
            int rc = SQLITE_DONE;
            bool outside = false;
            while (leftOut <= bounds.rowsLeftOut) {
                rc = sqlite3_step(scan.stmt);
                if (rc != SQLITE_ROW)
                    break;
                const qint64 key = sqlite3_column_int64(scan.stmt, 0);
                if (!inside(key)) {
                    outside = true;
                    leaveOut();
                    break;
                }
                largestRead = std::max(largestRead, key);
                if (!copy(scan.stmt, key)) {
                    sqlite3_reset(scan.stmt);
                    return false;
                }
            }
            sqlite3_reset(scan.stmt);
            if (run.stopped)
                return false;
            if (leftOut > bounds.rowsLeftOut || (!outside && (rc == SQLITE_ROW || rc == SQLITE_DONE)))
                return true;
            if (!outside) {
                *complete = false;
                if (++failures > bounds.failures)
                    return true;
            }
            // Past the damage: ahead by doubling steps to a key whose seek
            // reads... (A scan that failed before it read past where it
            // started counts its first key as damaged, so that each scan
            // starts after the one before.)
            qint64 failed = largestRead >= start ? largestRead : start;
            qint64 reads = failed;
            Seek answer = Seek::Damage;
            for (qint64 step = 1;;) {
                if (failed >= high - 1)
                    return true;
                reads = failed >= high - 1 - step ? high - 1 : failed + step;
                answer = seekFrom(reads);
                if (!run.step())
                    return false;
                if (answer != Seek::Damage)
                    break;
                failed = reads;
                step = step > RepairLargestKey / 2 ? RepairLargestKey : step * 2;
            }
            // ...then back by halves to the first such key, where the next
            // scan starts.
            while (reads - failed > 1) {
                const qint64 middle = failed + (reads - failed) / 2;
                const Seek there = seekFrom(middle);
                if (!run.step())
                    return false;
                if (there == Seek::Damage) {
                    failed = middle;
                } else {
                    reads = middle;
                    answer = there;
                }
            }
            if (answer == Seek::None)
                return true;
            start = std::max(largestRead + 1, reads);
        }
        return true;
    };
    // A row keyed where no key of ours is (the largest is never handed
    // out: a file holding it would not open) was not written by us either.
    if (!copyBetween(0, RepairLargestKey))
        return false;
    if (failures == 0 || leftOut > bounds.rowsLeftOut || failures > bounds.failures)
        return true;
    // The gaps between the keys copied, up to the largest the file lists.
    std::vector<std::pair<qint64, qint64>> gaps;
    {
        RepairStatement keys(to, "SELECT z_pk FROM " + t.table + " ORDER BY z_pk");
        if (!keys.stmt)
            return false;
        qint64 previous = 0;
        while (sqlite3_step(keys.stmt) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(keys.stmt, 0);
            if (key > previous + 1)
                gaps.emplace_back(previous, key);
            previous = key;
        }
        if (largest > previous && largest < RepairLargestKey)
            gaps.emplace_back(previous, largest + 1);
    }
    for (const auto &[low, high] : gaps) {
        if (!copyBetween(low, high))
            return false;
        if (leftOut > bounds.rowsLeftOut || failures > bounds.failures)
            return true;
    }
    return true;
}

// Whether the copy lacks rows of `t` that the damaged file still knows of:
// one an index of the table lists (an index keeps the key of every row, on
// pages of its own, which often read where the table's do not), or, when
// no index of the table reads whole, one its tree showed under another
// table (`strays`). Beside an index read whole those say nothing: they are
// rows deleted long ago, whose page, free since, another table's tree now
// leads to. An index that fails is read no further; a stop said meanwhile
// ends it (false). `listed` takes the keys every index read whole lists
// (`wholeIndex` says whether one did): a row of the table's tree that no
// such index lists is none of the document's (deleted, on a page the
// file no longer counts as free).
bool repairTableLacksRows(sqlite3 *from, sqlite3 *to, const RepairTable &t, const QSet<qint64> &strays,
                          const RepairBounds &bounds, RepairRun &run, bool *lacks, QSet<qint64> *listed,
                          bool *wholeIndex)
{
    RepairStatement held(to, "SELECT 1 FROM " + t.table + " WHERE z_pk = ?");
    if (!held.stmt)
        return true;
    // False when the caller said to stop; `*lacks` once the copy lacks a
    // key.
    auto holds = [&](qint64 key) {
        if (!run.step())
            return false;
        if (*lacks)
            return true;
        sqlite3_reset(held.stmt);
        sqlite3_bind_int64(held.stmt, 1, key);
        const bool there = sqlite3_step(held.stmt) == SQLITE_ROW;
        sqlite3_reset(held.stmt);
        if (!there)
            *lacks = true;
        return true;
    };
    for (const QByteArray &index : t.indexes) {
        // The damaged file may lack the index: the statement is then none.
        RepairStatement reading(from, "SELECT z_pk FROM " + t.table + " INDEXED BY " + index);
        if (!reading.stmt)
            continue;
        // An index whose pages send its reading round in circles ends as a
        // table's does.
        QSet<qint64> keys;
        int rc = SQLITE_ROW;
        for (qint64 entries = 0; entries <= bounds.rowsLeftOut && (rc = sqlite3_step(reading.stmt)) == SQLITE_ROW;
             ++entries) {
            const qint64 key = sqlite3_column_int64(reading.stmt, 0);
            keys.insert(key);
            if (key > 0 && key < RepairLargestKey && !holds(key))
                return false;
        }
        if (run.stopped)
            return false;
        if (rc == SQLITE_DONE) {
            *wholeIndex = true;
            listed->unite(keys);
        }
    }
    if (*wholeIndex)
        return true;
    for (const qint64 key : strays) {
        if (!holds(key))
            return false;
        if (*lacks)
            break;
    }
    return true;
}

// Takes out of the copy the rows of `t` that `listed` (the keys an index
// of the table read whole lists) lacks, and adds their keys to `dead`.
bool repairTakeOutUnlisted(sqlite3 *to, const RepairTable &t, const QSet<qint64> &listed, RepairRun &run,
                           QSet<qint64> *dead)
{
    std::vector<qint64> unlisted;
    {
        RepairStatement keys(to, "SELECT z_pk FROM " + t.table);
        if (!keys.stmt)
            return false;
        // A page of the copy's table holds a hundred keys or so.
        constexpr double KeysPerPage = 100;
        while (sqlite3_step(keys.stmt) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(keys.stmt, 0);
            if (!listed.contains(key))
                unlisted.push_back(key);
            run.addWork(1 / KeysPerPage);
            if (!run.step())
                return false;
        }
    }
    RepairStatement remove(to, "DELETE FROM " + t.table + " WHERE z_pk = ?");
    if (!remove.stmt)
        return false;
    for (const qint64 key : unlisted) {
        sqlite3_reset(remove.stmt);
        sqlite3_bind_int64(remove.stmt, 1, key);
        if (sqlite3_step(remove.stmt) != SQLITE_DONE)
            return false;
        dead->insert(key);
    }
    return true;
}

// Whether the file's key counter of the table named `name` says a row of
// it was ever made; true where that cannot be read.
bool repairKeysEverHandedOut(sqlite3 *in, const QString &name)
{
    RepairStatement recorded(in, "SELECT value FROM zmeta WHERE key = ?");
    if (!recorded.stmt)
        return true;
    const QByteArray key = (QStringLiteral("nextKey.") + name).toUtf8();
    sqlite3_bind_text(recorded.stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(recorded.stmt);
    if (rc == SQLITE_DONE)
        return false;
    return rc != SQLITE_ROW || sqlite3_column_type(recorded.stmt, 0) != SQLITE_INTEGER
        || sqlite3_column_int64(recorded.stmt, 0) > 1;
}

// The largest key the file's key counter of the table named `name` says it
// handed out (0: none); nothing where that cannot be read.
std::optional<qint64> repairLargestKeyHandedOut(sqlite3 *in, const QString &name)
{
    RepairStatement recorded(in, "SELECT value FROM zmeta WHERE key = ?");
    if (!recorded.stmt)
        return std::nullopt;
    const QByteArray key = (QStringLiteral("nextKey.") + name).toUtf8();
    sqlite3_bind_text(recorded.stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(recorded.stmt);
    if (rc == SQLITE_DONE)
        return 0;
    if (rc != SQLITE_ROW || sqlite3_column_type(recorded.stmt, 0) != SQLITE_INTEGER)
        return std::nullopt;
    const qint64 next = sqlite3_column_int64(recorded.stmt, 0);
    if (next < 1 || next > RepairLargestKey)
        return std::nullopt;
    return next - 1;
}

// Whether the copy lacks rows of `t` where its tree lost a leaf: the leaf
// held at least one live row, keyed in the place's range and no larger
// than the key counter says was ever handed out. Nothing is lost there
// only where the copy holds every such key (the rows the leaf held are
// found elsewhere, or the page standing in for it holds them).
bool repairTableLostPlacedRows(sqlite3 *in, sqlite3 *to, const RepairTable &t, RepairRun &run, char *lacks)
{
    if (t.lostPlaces.empty())
        return true;
    const std::optional<qint64> handedOut = repairLargestKeyHandedOut(in, t.name);
    RepairStatement held(to, "SELECT count(*) FROM " + t.table + " WHERE z_pk > ? AND z_pk <= ?");
    if (!held.stmt)
        return false;
    for (const RepairRange &place : t.lostPlaces) {
        if (!run.step())
            return false;
        const qint64 low = place.hasLow ? std::max<qint64>(place.low, 0) : 0;
        const qint64 high = handedOut ? std::min(place.high, *handedOut) : place.high;
        if (high <= low)
            continue;
        if (!handedOut && place.high == std::numeric_limits<qint64>::max()) {
            *lacks = true;
            return true;
        }
        sqlite3_reset(held.stmt);
        sqlite3_bind_int64(held.stmt, 1, low);
        sqlite3_bind_int64(held.stmt, 2, high);
        const qint64 there = sqlite3_step(held.stmt) == SQLITE_ROW ? sqlite3_column_int64(held.stmt, 0) : 0;
        sqlite3_reset(held.stmt);
        if (there < high - low) {
            *lacks = true;
            return true;
        }
    }
    return true;
}

// Whether rows the copy holds refer to rows of `t` it lacks: a table with
// no index to compare with (or none that reads) is known to have lost rows
// by the others' keys. Only where a deletion never leaves a key behind (the
// other end's rule forgets or deletes it): under any other rule a key of a
// row deleted long ago is the file as it was.
bool repairTableIsReferredToBeyondItsRows(sqlite3 *to, const std::vector<RepairTable> &tables, size_t target,
                                          RepairRun &run, bool *lacks)
{
    for (const RepairTable &source : tables) {
        for (const RepairReference &reference : source.references) {
            if (reference.target != target)
                continue;
            RepairStatement dangling(to, "SELECT 1 FROM " + source.table + " WHERE z_ent = ? AND " + reference.column
                                             + " IS NOT NULL AND " + reference.column + " NOT IN (SELECT z_pk FROM "
                                             + tables[target].table + ") LIMIT 1");
            if (!dangling.stmt)
                continue;
            sqlite3_bind_int64(dangling.stmt, 1, reference.entity);
            const int rc = sqlite3_step(dangling.stmt);
            if (run.stopped)
                return false;
            if (rc == SQLITE_ROW) {
                *lacks = true;
                return true;
            }
        }
    }
    return true;
}

// The pages of each table, and of its indexes, as the file's tree walk
// lists them (a page listed at most once for each the file has, so that
// pages sending the walk round in circles end it); one each where the walk
// cannot be had. Empty when stopped.
struct RepairPages {
    std::vector<qint64> tables;
    std::vector<qint64> indexes;
    // By table, the leaves its tree leads to that the file lists as free,
    // and the others.
    std::vector<std::vector<quint32>> freed;
    std::vector<std::vector<quint32>> leaves;
};
std::optional<RepairPages> repairPages(sqlite3 *in, const std::vector<RepairTable> &tables, qint64 filePages,
                                       const QSet<quint32> &free, RepairRun &run)
{
    QHash<QString, std::pair<size_t, bool>> owners;
    for (size_t i = 0; i < tables.size(); ++i)
        for (const QString &name : tables[i].pageOwners)
            owners.insert(name, {i, name == tables[i].name});
    RepairPages pages;
    pages.tables.assign(tables.size(), 1);
    pages.indexes.assign(tables.size(), 1);
    pages.freed.resize(tables.size());
    pages.leaves.resize(tables.size());
    RepairStatement walk(in, "SELECT name, pageno, pagetype FROM dbstat");
    for (qint64 listed = 0; walk.stmt && listed < filePages && sqlite3_step(walk.stmt) == SQLITE_ROW; ++listed) {
        const auto owner = owners.constFind(repairColumnText(walk.stmt, 0));
        if (owner != owners.cend())
            ++(owner->second ? pages.tables : pages.indexes)[owner->first];
        const quint32 page = quint32(sqlite3_column_int64(walk.stmt, 1));
        if (owner != owners.cend() && owner->second && repairColumnText(walk.stmt, 2) == QLatin1String("leaf"))
            (free.contains(page) ? pages.freed : pages.leaves)[owner->first].push_back(page);
        if (!run.step())
            return std::nullopt;
    }
    if (run.stopped)
        return std::nullopt;
    return pages;
}

// The file's version, as its metadata says; empty when that cannot be read.
QString repairRecordedVersion(sqlite3 *in)
{
    RepairStatement s(in, "SELECT value FROM zmeta WHERE key = 'modelVersion'");
    if (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW)
        return repairColumnText(s.stmt, 0);
    return QString();
}

// Whether the list of tables of the file `in` reads: SQLite reads it whole
// before any statement.
bool repairListOfTablesReads(sqlite3 *in, const QString &source, StoreError *error)
{
    RepairStatement s(in, "SELECT count(*) FROM sqlite_schema");
    if (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW)
        return true;
    return StoreError::report(error, StoreError::Corrupt,
                              QStringLiteral("No copy of \"%1\" could be made: the list of its tables cannot be read.")
                                  .arg(QFileInfo(source).fileName()));
}

} // namespace

bool StoreRepair::listOfTablesReads(const QString &source, StoreError *error)
{
    std::unique_ptr<Connection> from = Connection::openToRead(source, error);
    return from && repairListOfTablesReads(from->handle(), source, error);
}

std::optional<StoreRepair::Result> StoreRepair::writeReadableCopy(const QString &source, const QString &target,
                                                                   const std::vector<std::shared_ptr<const Model>> &models,
                                                                   StoreError *error, const Progress &progress,
                                                                   Checked checked)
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
    // Every row comes from one state of the file, whatever another program
    // commits while the copy is made: the state is taken by the first read.
    from->exec("BEGIN");
    if (!repairListOfTablesReads(in, source, error))
        return std::nullopt;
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
    Result result;
    RepairRun run{progress};
    if (!run.report())
        return fail(StoreError::Cancelled, cancelled);
    // An empty document of the file's model, made as every new one is: its
    // own metadata, list of entities, tables and indexes.
    std::vector<RepairTable> tables;
    // The number of each entity in the copy: the damaged file's own where
    // its list of entities still reads whole, so that every number its rows
    // hold (their own entity's, and their relationships') stays right.
    QHash<QString, qint64> numbers;
    bool renumber = false;
    RepairStrays strays;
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
            t.name = root->name();
            t.pageOwners.insert(root->name());
            QHash<QString, int> present;
            {
                RepairStatement s(in, "SELECT name, cid FROM pragma_table_info(?)");
                if (s.stmt) {
                    const QByteArray name = root->name().toUtf8();
                    sqlite3_bind_text(s.stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
                        const QString column = repairColumnText(s.stmt, 0);
                        const int at = sqlite3_column_int(s.stmt, 1);
                        present.insert(column, at);
                        if (column == QLatin1String("z_ent"))
                            t.entityColumn = at;
                        else if (column == QLatin1String("z_opt"))
                            t.versionColumn = at;
                    }
                }
            }
            {
                RepairStatement s(in, "SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = ?");
                if (s.stmt) {
                    const QByteArray name = root->name().toUtf8();
                    sqlite3_bind_text(s.stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                    if (sqlite3_step(s.stmt) == SQLITE_ROW && sqlite3_column_int64(s.stmt, 0) > 0
                        && sqlite3_column_int64(s.stmt, 0) <= std::numeric_limits<quint32>::max())
                        t.root = quint32(sqlite3_column_int64(s.stmt, 0));
                }
            }
            t.recordColumns = {-1, t.entityColumn, t.versionColumn};
            for (const PersistentStore::Column &column : layout.columns) {
                if (present.contains(column.name)) {
                    t.columns.push_back(quotedIdentifier(column.name));
                    t.recordColumns.push_back(present.value(column.name));
                }
                if (column.kind == PersistentStore::Column::ToOne) {
                    const QString index = QStringLiteral("zidx_%1_%2").arg(root->name(), column.name);
                    t.indexes.push_back(quotedIdentifier(index));
                    t.pageOwners.insert(index);
                }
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
            if (renumber) {
                for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
                    if (family.contains(it.value()))
                        strays.owners.insert(it.key(), tables.size());
                }
            }
            tables.push_back(std::move(t));
        }
        strays.keys.resize(tables.size());
        QHash<const EntityDescription *, size_t> tableOf;
        for (size_t i = 0; i < model->rootEntities().size(); ++i)
            tableOf.insert(model->rootEntities()[i], i);
        for (size_t i = 0; i < tables.size(); ++i) {
            for (const EntityDescription *member : model->rootEntities()[i]->selfAndDescendants()) {
                for (const RelationshipDescription *r : member->allRelationships()) {
                    const RelationshipDescription *inverse = r->inverseRelationship();
                    if (r->isToMany() || !inverse || inverse->deleteRule() == DeleteRule::NoAction
                        || !r->destinationEntity() || !tableOf.contains(r->destinationEntity()->rootEntity()))
                        continue;
                    tables[i].references.push_back({quotedIdentifier(r->columnName()), numbers.value(member->name()),
                                                    tableOf.value(r->destinationEntity()->rootEntity())});
                }
            }
        }
    }

    // The bar, by the pages each part of the work reads: the empty copy up
    // to Walk; the walk of the file's pages, which tells how many each
    // table and its indexes have, up to Rows; from there the tables' rows,
    // the check of what the copy lacks (by the indexes' pages) and that of
    // the keys its rows hold, each by its pages, up to Check; from where
    // they leave it the check of the copy's pages. A copy the caller checks
    // has no check here: the rows fill the bar.
    constexpr double Walk = 0.01, Rows = 0.05, Placed = 0.99;
    const double Check = checked == Checked::Here ? 0.95 : Placed;
    const qint64 fileBytes = QFileInfo(source).size() + QFileInfo(source + QStringLiteral("-wal")).size();
    qint64 pageSize = 0;
    {
        RepairStatement s(in, "PRAGMA page_size");
        if (s.stmt && sqlite3_step(s.stmt) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(s.stmt, 0);
    }
    const qint64 filePages = fileBytes / std::clamp<qint64>(pageSize, 512, 65536) + 1;
    const RepairBounds bounds(fileBytes);
    sqlite3_progress_handler(in, RepairSqliteSteps, repairInterrupted, &run);
    if (!run.begin(in, Walk, Rows - Walk, filePages))
        return fail(StoreError::Cancelled, cancelled);
    // A damaged tree may lead to pages the file had freed, whose rows were
    // deleted or replaced since: those rows are no part of the document.
    StorePages pageReader(in, std::clamp<qint64>(pageSize, 512, 65536));
    const QSet<quint32> free = pageReader.freePages(filePages);
    pageReader.noteFreedLeaves(free);
    const std::optional<RepairPages> pages = repairPages(in, tables, fileBytes / 512 + 1, free, run);
    if (!pages)
        return fail(StoreError::Cancelled, cancelled);
    // Each table's tree walked by its own pages, to tell the leaves whose
    // keys lie where the tree has them from those whose keys do not: a
    // page written over with an older one, or a freed page the tree was
    // led to that the file no longer lists as free (its list written over).
    std::vector<std::vector<quint32>> placedLeaves(tables.size());
    std::vector<std::vector<quint32>> misplacedLeaves(tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].root
            && !repairWalkTree(pageReader, tables[i].root, filePages, free, run, &placedLeaves[i], &misplacedLeaves[i],
                               &tables[i].lostPlaces))
            return fail(StoreError::Cancelled, cancelled);
    }
    if (!run.end())
        return fail(StoreError::Cancelled, cancelled);
    for (size_t i = 0; i < tables.size(); ++i) {
        RepairTable &t = tables[i];
        for (const quint32 page : misplacedLeaves[i]) {
            const QByteArray bytes = pageReader.page(page);
            repairRowsOnPage(bytes, page == 1, &t.misplacedRows);
            if (pageReader.isCopyOfFreedLeaf(bytes, page))
                repairRowsOnPage(bytes, page == 1, &t.rowsOfFreedCopies);
            if (!run.step())
                return fail(StoreError::Cancelled, cancelled);
        }
        // A root that is a leaf holding the very bytes of a freed one is
        // the tree shrunk to it (its own rows, left alone by the walk), or
        // another table's freed leaf written over it: the rows of that one,
        // of another table's entity, were deleted or moved, as on a copy
        // below the root, and their table lacks nothing for them.
        if (t.root && std::find(misplacedLeaves[i].begin(), misplacedLeaves[i].end(), t.root)
                          == misplacedLeaves[i].end()) {
            const QByteArray bytes = pageReader.page(t.root);
            if (StorePages::isTableLeafWithRows(bytes, t.root == 1) && pageReader.isCopyOfFreedLeaf(bytes, t.root))
                repairRowsOnPage(bytes, t.root == 1, &t.rowsOfFreedCopies);
        }
        if (t.misplacedRows.isEmpty())
            continue;
        // A row a leaf in its place holds as it is (the same leaf listed
        // twice, a row moved as the tree was rebalanced) is the
        // document's; where it holds another row of the key, that one is.
        QHash<qint64, std::vector<RepairRecord>> held;
        for (const quint32 page : placedLeaves[i]) {
            held.clear();
            repairRowsOnPage(pageReader.page(page), page == 1, &held);
            for (auto it = held.begin(); it != held.end(); ++it) {
                const auto misplaced = t.misplacedRows.find(it.key());
                if (misplaced == t.misplacedRows.end())
                    continue;
                for (RepairRecord &row : it.value()) {
                    misplaced->erase(std::remove(misplaced->begin(), misplaced->end(), row), misplaced->end());
                    t.placedRows[it.key()].push_back(std::move(row));
                }
                if (misplaced->empty()) {
                    t.misplacedRows.erase(misplaced);
                    t.placedRows.remove(it.key());
                }
            }
            if (!run.step())
                return fail(StoreError::Cancelled, cancelled);
        }
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        RepairTable &t = tables[i];
        if (pages->freed[i].empty())
            continue;
        for (const quint32 page : pages->freed[i])
            repairRowsOnPage(pageReader.page(page), page == 1, &t.freedRows);
        // A row moved to another page as its tree was rebalanced is still
        // on the page it left, freed: where a page in use holds it too,
        // it is the document's. Where a page in use holds another row of
        // its key, that one is.
        QHash<qint64, std::vector<RepairRecord>> live;
        for (const quint32 page : pages->leaves[i]) {
            live.clear();
            repairRowsOnPage(pageReader.page(page), page == 1, &live);
            for (auto it = live.begin(); it != live.end(); ++it) {
                const auto freed = t.freedRows.find(it.key());
                if (freed == t.freedRows.end())
                    continue;
                for (RepairRecord &row : it.value()) {
                    const auto same = std::remove(freed->begin(), freed->end(), row);
                    if (same != freed->end()) {
                        freed->erase(same, freed->end());
                        t.movedRows.insert(it.key());
                    }
                    t.liveRows[it.key()].push_back(std::move(row));
                }
                if (freed->empty()) {
                    t.freedRows.erase(freed);
                    t.liveRows.remove(it.key());
                }
            }
            if (!run.step())
                return fail(StoreError::Cancelled, cancelled);
        }
    }
    // What a page costs in each part, against a page of rows copied (read,
    // written into the copy, its keys sought past damage): a page of an
    // index read to compare its keys with the copy, and a page read to
    // compare the keys the rows hold with the rows they name.
    constexpr double IndexPageCost = 1.0, ReferencePageCost = 0.02;
    const auto referringPages = [&](size_t target) {
        qint64 referring = 0;
        for (size_t i = 0; i < tables.size(); ++i)
            for (const RepairReference &r : tables[i].references)
                if (r.target == target)
                    referring += pages->tables[i] + pages->tables[target];
        return referring;
    };
    double rowsCost = 0;
    for (size_t i = 0; i < tables.size(); ++i)
        rowsCost += double(pages->tables[i]) + IndexPageCost * double(pages->indexes[i])
            + ReferencePageCost * double(referringPages(i));
    // Each part starts where the bar stands and takes the share of what is
    // left of it that its cost has of the cost of what is left to do: a
    // part that read fewer pages than expected, or more, changes the pace
    // of the bar from there, and it never leaps.
    double costLeft = rowsCost;
    const auto share = [&](double cost) {
        return costLeft > 0 ? std::max(0.0, Check - run.shownSoFar()) * cost / costLeft : 0.0;
    };
    // The pages the check of the copy fetches: each once, and those its
    // seeks of the rows' keys in the indexes read (counted as rows go in).
    constexpr qint64 RepairPagesPerSeek = 1;
    qint64 checkPages = filePages;
    {
        StoreError e;
        std::unique_ptr<Connection> made = Connection::open(temporary, Connection::Mode::ReadWrite, &e);
        if (made)
            sqlite3_progress_handler(made->handle(), RepairSqliteSteps, repairInterrupted, &run);
        // The copy is nobody's until it is complete (a stop or a failure
        // removes it): it is written straight into its file, and no log
        // is left to fold in after the last row, where no stop is heard.
        // A small cache: pages written as the rows go in, where a stop is
        // heard, leave few for the commit, where none is.
        bool ok = made && made->exec("PRAGMA journal_mode=DELETE", &e) && made->exec("PRAGMA synchronous=OFF", &e)
            && made->exec("PRAGMA cache_size=32", &e) && made->begin(true, &e);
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
        std::vector<char> lacking(tables.size(), 0);
        std::vector<QSet<qint64>> freedLeftOut(tables.size());
        std::vector<QSet<qint64>> uncertain(tables.size());
        std::vector<qint64> otherRows(tables.size(), 0);
        std::vector<char> indexedWhole(tables.size(), 0);
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            const RepairTable &t = tables[i];
            bool complete = true;
            ok = run.begin(in, run.shownSoFar(), share(double(pages->tables[i])), pages->tables[i]);
            costLeft -= double(pages->tables[i]);
            const qint64 rowsBefore = result.rowsCopied;
            RepairRowCounts counts;
            if (ok && t.onlyEntity < 0)
                complete = false;
            else if (ok)
                ok = copyReadableRepairRows(in, made->handle(), t, i, strays, bounds, run, &result.rowsCopied,
                                            &complete, &freedLeftOut, &counts, &uncertain[i]);
            // A tree that gave only rows of other tables, or of none of
            // ours (a page of our log), has lost its own root to that page,
            // and with it whatever rows it held: none, where its key counter
            // says it never handed one out. Beside rows of its own, a page
            // of none of ours took the place of one of its leaves.
            if (counts.own == 0 && counts.others + counts.othersFreed + counts.foreign > 0) {
                if (repairKeysEverHandedOut(in, t.name))
                    complete = false;
            } else if (counts.foreign > 0) {
                complete = false;
            }
            otherRows[i] = counts.others;
            // The check of the copy seeks each row's key in each of its
            // table's indexes: about a page a seek, the tree above it cached.
            checkPages += (result.rowsCopied - rowsBefore) * qint64(t.indexes.size()) * RepairPagesPerSeek;
            ok = ok && run.end();
            lacking[i] = !complete;
            if (!ok && !run.stopped)
                e = made->lastError(QStringLiteral("Copying"));
        }
        // A table read whole may still lack rows: its tree may have lost a
        // page, to another table's tree or to none; and a table with no
        // index to tell may have lost its every page and yet be named by
        // the keys the others hold.
        // A table known to lack rows is not read again for it: the bar left
        // to these parts goes to the tables that are, by their pages, so
        // that it does not leap over the parts of those that are not.
        const auto indexCost = [&](size_t i) { return IndexPageCost * double(pages->indexes[i]); };
        const auto referenceCost = [&](size_t i) { return ReferencePageCost * double(referringPages(i)); };
        const auto unreadCost = [&](const auto &cost) {
            double sum = 0;
            for (size_t i = 0; i < tables.size(); ++i)
                sum += lacking[i] ? 0 : cost(i);
            return sum;
        };
        // Every table's indexes are read, those of a table known to lack
        // rows too: they tell its deleted rows apart.
        costLeft = unreadCost(referenceCost);
        for (size_t i = 0; i < tables.size(); ++i)
            costLeft += indexCost(i);
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            bool lacks = false;
            const double cost = indexCost(i);
            ok = run.begin(in, run.shownSoFar(), share(cost), pages->indexes[i]);
            costLeft -= cost;
            // The keys an index read whole lists are those of the table's
            // live rows: a row its tree gave that none lists was deleted,
            // its page freed, whatever the file's list of free pages says
            // (or no longer can), and is taken out of the copy again.
            QSet<qint64> listed;
            bool wholeIndex = false;
            if (ok)
                ok = repairTableLacksRows(in, made->handle(), tables[i], strays.keys[i], bounds, run, &lacks, &listed,
                                          &wholeIndex);
            if (ok && wholeIndex) {
                QSet<qint64> dead;
                ok = repairTakeOutUnlisted(made->handle(), tables[i], listed, run, &dead);
                result.rowsCopied -= dead.size();
                freedLeftOut[i].unite(dead);
                uncertain[i].subtract(dead);
                if (!ok && !run.stopped)
                    e = made->lastError(QStringLiteral("Copying"));
            }
            ok = ok && run.end();
            lacking[i] = lacking[i] || lacks;
            indexedWhole[i] = wholeIndex;
        }
        // A table no index read whole tells of lost its leaves where its
        // tree led elsewhere: to a page of another table, or where a leaf
        // of its own is gone.
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            if (lacking[i] || indexedWhole[i])
                continue;
            if (otherRows[i] > 0 && repairKeysEverHandedOut(in, tables[i].name))
                lacking[i] = true;
            else
                ok = repairTableLostPlacedRows(in, made->handle(), tables[i], run, &lacking[i]);
        }
        // A table an index read whole tells of lacks no row the others
        // name: the index lists every row it had, and a key beyond them is
        // of a row deleted (by another program, which left what named it).
        const auto toldByReferences = [&](size_t i) { return !lacking[i] && !indexedWhole[i]; };
        costLeft = 0;
        for (size_t i = 0; i < tables.size(); ++i)
            costLeft += toldByReferences(i) ? referenceCost(i) : 0;
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            const qint64 referring = toldByReferences(i) ? referringPages(i) : 0;
            bool lacks = false;
            const double cost = toldByReferences(i) ? referenceCost(i) : 0;
            ok = run.begin(made->handle(), run.shownSoFar(), share(cost), referring);
            costLeft -= cost;
            if (ok && toldByReferences(i))
                ok = repairTableIsReferredToBeyondItsRows(made->handle(), tables, i, run, &lacks);
            ok = ok && run.end();
            lacking[i] = lacking[i] || lacks;
        }
        ok = ok && run.begin(nullptr, run.shownSoFar(), 0, 1);
        // Rows deleted or replaced, left out: told by the tables they are
        // rows of, which lacked nothing for them.
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            if (freedLeftOut[i].isEmpty())
                continue;
            result.deletedRowsLeftOut += freedLeftOut[i].size();
            result.tablesWithDeletedRows.append(tables[i].name);
        }
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            if (uncertain[i].isEmpty())
                continue;
            result.uncertainRowsKept += uncertain[i].size();
            result.tablesWithUncertainRows.append(tables[i].name);
        }
        for (size_t i = 0; ok && i < tables.size(); ++i) {
            if (lacking[i]) {
                const QString name = QString::fromUtf8(tables[i].table);
                result.incompleteTables.append(name.mid(1, name.size() - 2));
                // The copy says so itself: its rows that name lost rows
                // of the table are known, and no sign of damage to it
                // (see StoreTableCheck).
                const QByteArray key = "lostRows." + tables[i].name.toUtf8();
                RepairStatement write(made->handle(), "INSERT OR REPLACE INTO zmeta(key, value) VALUES (?, 1)");
                if (write.stmt)
                    sqlite3_bind_text(write.stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                ok = write.stmt && sqlite3_step(write.stmt) == SQLITE_DONE;
                if (!ok)
                    e = made->lastError(QStringLiteral("Copying"));
            }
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
        // The copy is offered only once its pages pass the check, which a
        // stop ends too (it reads the whole copy), and it opens as a
        // document does.
        StoreError e;
        std::unique_ptr<Connection> check =
            checked == Checked::Here ? Connection::open(temporary, Connection::Mode::ReadOnlyTold, &e) : nullptr;
        bool whole = checked == Checked::Later;
        // The walk of the copy's trees reads each page once, and reads
        // every row on it: counted as worth as much as the seeks of the
        // rows' keys that follow it.
        qint64 copyPages = filePages;
        if (check) {
            RepairStatement count(check->handle(), "PRAGMA page_count");
            if (count.stmt && sqlite3_step(count.stmt) == SQLITE_ROW)
                copyPages = std::max<qint64>(1, sqlite3_column_int64(count.stmt, 0));
        }
        const double seeks = double(std::max<qint64>(0, checkPages - filePages));
        const double walkedPage = std::max(1.0, seeks / double(copyPages));
        const double from = run.shownSoFar();
        if (check
            && run.begin(check->handle(), from, std::max(0.0, Placed - from),
                         checkPages + qint64(walkedPage * double(copyPages)))) {
            sqlite3_progress_handler(check->handle(), RepairSqliteSteps, repairInterrupted, &run);
            // The full check: a quick one does not compare the indexes
            // with their tables. Its pages go through a cache large enough
            // to keep most of a copy rather than a map, so that the bar
            // moves with them.
            sqlite3_exec(check->handle(), "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
            // The walk of every tree the check starts with is one step of
            // SQLite's, which calls no progress handler: the pages it reads
            // move the bar, and a stop said meanwhile ends the walk.
            sqlite3 *db = check->handle();
            const Connection::PageReadWatch reads([&run, db, walkedPage] {
                run.addWork(walkedPage);
                if (!run.report())
                    sqlite3_interrupt(db);
            });
            whole = Connection::passesIntegrityCheck(check->handle(), nullptr, false);
        }
        run.end();
        check.reset();
        if (run.stopped)
            return fail(StoreError::Cancelled, cancelled);
        if (!whole)
            return fail(StoreError::Corrupt, cannot + QStringLiteral(": its pages do not pass the check."));
        PersistentStore::Options options;
        options.createIfMissing = false;
        options.readOnly = true;
        options.verifyIntegrity = false;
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
