#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace platform {

// The pages of a file as SQLite reads them: a page of which the
// write-ahead log holds a committed frame comes from the last such frame,
// any other from the file. Read through a connection's own handles of the
// file and its log: a descriptor of ours, closed, would drop every lock
// this process holds on the file, and other programs would then take its
// log for unused. For looking at what SQLite's own reading does not show
// (pages it has freed, where a tree's leaves come from), never for
// writing.
class StorePages {
public:
    StorePages(sqlite3 *db, qint64 pageSize);

    // The page `number`, empty where it cannot be read whole.
    QByteArray page(quint32 number);
    // The pages the file lists as free (its freelist's trunk pages and the
    // leaves each lists), read as far as they read; at most `filePages`.
    QSet<quint32> freePages(qint64 filePages);
    // Takes note of the leaves of table trees among `free` that hold rows,
    // for isCopyOfFreedLeaf.
    void noteFreedLeaves(const QSet<quint32> &free);
    // Whether `page`, the page `number` of a tree, holds the very bytes of
    // a leaf the file had freed (another page than it): an old page written
    // where a live one was, whose rows were deleted or replaced or moved.
    bool isCopyOfFreedLeaf(const QByteArray &page, quint32 number) { return freedCopyOf(page, number) != 0; }
    // The freed leaf (another page than `number`) holding the very bytes
    // of `page`; 0 where none does.
    quint32 freedCopyOf(const QByteArray &page, quint32 number);
    // Whether the page freed just before the free leaf `freed` (`before`),
    // or just after it, was taken for a trunk of the list of free pages,
    // its bytes written over with the list, as a table dropped leaves it:
    // that page was then the copy of the leaf next to `freed`'s, which has
    // no copy left. SQLite makes the first page it frees the trunk of an
    // empty list (or of a full one's successor), and drops a table leaf by
    // leaf in their order, each page above them after them, the root
    // emptied: `freed` first on a trunk, the page after it the one above
    // it or the emptied root, or `freed` last on a full trunk.
    bool nextToATrunk(quint32 freed, bool before);

    static quint32 bigEndian32(const uchar *p);
    // SQLite's variable-length integer at `p`, never read past `end`; the
    // bytes it took, none when it does not end before `end`.
    static int varint(const uchar *p, const uchar *end, quint64 *value);
    // Whether `page` is a leaf of a table tree with at least one row.
    static bool isTableLeafWithRows(const QByteArray &page, bool firstPage);

private:
    static QByteArray read(sqlite3_file *file, qint64 offset, qint64 bytes);
    sqlite3_file *m_file = nullptr;
    sqlite3_file *m_log = nullptr;
    qint64 m_pageSize;
    QHash<quint32, qint64> m_frames;
    QMultiHash<size_t, quint32> m_freedLeaves;
    // The free pages first on their trunk's list, with the page listed
    // after each (0 for none), and those last on the list of a trunk that
    // was full.
    QHash<quint32, quint32> m_firstOnTrunk;
    QSet<quint32> m_lastOnFullTrunk;
};

} // namespace platform
