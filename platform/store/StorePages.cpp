/*
 * Reads raw pages of an open SQLite database through SQLite's own file handles, taking the last
 * committed copy from the write-ahead log when there is one. On top of page() it walks the list of
 * free pages and matches table leaves against freed ones with the same bytes. Order matters:
 * freePages() fills the sets that nextToATrunk() consults, and noteFreedLeaves() must run before
 * freedCopyOf() can find anything.
 */
#include "platform/store/StorePages.h"

#include <cstring>

namespace platform {

StorePages::StorePages(sqlite3 *db, qint64 pageSize) : m_pageSize(pageSize)
{
    sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file);
    sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &m_log);
    // A handle without methods is not an open file, and calling through it would crash.
    if (m_file && !m_file->pMethods)
        m_file = nullptr;
    if (m_log && !m_log->pMethods)
        m_log = nullptr;
    sqlite3_int64 logBytes = 0;
    if (!m_log || m_log->pMethods->xFileSize(m_log, &logBytes) != SQLITE_OK || logBytes < 32)
        return;
    const QByteArray header = read(m_log, 0, 32);
    if (header.size() < 32)
        return;
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const quint32 magic = bigEndian32(h);
    // The journal handle may belong to something other than a write-ahead log of this page size.
    // In that case m_frames stays empty and pages come from the main file.
    if ((magic != 0x377f0682 && magic != 0x377f0683) || bigEndian32(h + 8) != quint32(pageSize))
        return;
    // Frames of this log's generation, up to its last commit.
    QHash<quint32, qint64> pending;
    // Each frame is a 24-byte header and one page. With 4096-byte pages the first frame starts at
    // 32 and its page at 56; the next frame starts at 4152.
    const qint64 frame = 24 + pageSize;
    for (qint64 at = 32; at + frame <= logBytes; at += frame) {
        const QByteArray f = read(m_log, at, 24);
        if (f.size() < 24)
            break;
        const auto *b = reinterpret_cast<const uchar *>(f.constData());
        // A restarted log is overwritten from its beginning, so older frames can follow the new
        // ones. Their salt differs from the header's, which ends the scan.
        if (std::memcmp(b + 8, h + 16, 8) != 0)
            break;
        pending.insert(bigEndian32(b), at + 24);
        // A nonzero field marks a commit, and only then do the waiting frames count. Later frames
        // replace earlier ones of the same page; those after the last commit are dropped.
        if (bigEndian32(b + 4) != 0) {
            for (auto it = pending.constBegin(); it != pending.constEnd(); ++it)
                m_frames.insert(it.key(), it.value());
            pending.clear();
        }
    }
}

QByteArray StorePages::page(quint32 number)
{
    if (number == 0)
        return QByteArray();
    const auto logged = m_frames.constFind(number);
    if (logged != m_frames.cend())
        return read(m_log, logged.value(), m_pageSize);
    // Pages count from 1, so page 3 of 4096 bytes starts at offset 8192.
    return read(m_file, qint64(number - 1) * m_pageSize, m_pageSize);
}

QByteArray StorePages::read(sqlite3_file *file, qint64 offset, qint64 bytes)
{
    if (!file)
        return QByteArray();
    QByteArray out(int(bytes), Qt::Uninitialized);
    // A short read fills the rest with zeros and says so: not a page.
    if (file->pMethods->xRead(file, out.data(), int(bytes), offset) != SQLITE_OK)
        return QByteArray();
    return out;
}

QSet<quint32> StorePages::freePages(qint64 filePages)
{
    QSet<quint32> free;
    m_firstOnTrunk.clear();
    m_lastOnFullTrunk.clear();
    const QByteArray first = page(1);
    if (first.size() < 100)
        return free;
    const qint64 pageSize = first.size();
    // SQLite starts a new trunk once one lists this many.
    const quint32 full = quint32((pageSize - uchar(first.at(20))) / 4 - 8);
    quint32 trunk = bigEndian32(reinterpret_cast<const uchar *>(first.constData()) + 32);
    QSet<quint32> trunks;
    // A damaged list may point outside the file or back to itself; the range check and the visited
    // set make sure the walk ends.
    while (trunk != 0 && trunk <= filePages && !trunks.contains(trunk) && free.size() < filePages) {
        trunks.insert(trunk);
        free.insert(trunk);
        const QByteArray bytes = page(trunk);
        if (bytes.size() != pageSize)
            break;
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
        // A trunk that lists more than it has room for is no trunk (a page
        // written over): what it would list could be pages in use, whose
        // rows would be taken for deleted ones.
        const quint32 listed = bigEndian32(p + 4);
        // For 4096-byte pages the limit is 1022 entries. The page itself stays in the result, but
        // the walk stops here.
        if (listed > quint32(pageSize / 4 - 2))
            break;
        for (quint32 i = 0; i < listed; ++i) {
            const quint32 leaf = bigEndian32(p + 8 + 4 * i);
            if (leaf == 0 || leaf > filePages)
                continue;
            free.insert(leaf);
            // Keeps the page listed right after the first one, or 0 when the trunk lists a single
            // page.
            if (i == 0)
                m_firstOnTrunk.insert(leaf, listed > 1 ? bigEndian32(p + 12) : 0);
            if (i + 1 == listed && listed >= full)
                m_lastOnFullTrunk.insert(leaf);
        }
        trunk = bigEndian32(p);
    }
    return free;
}

void StorePages::noteFreedLeaves(const QSet<quint32> &free)
{
    for (const quint32 number : free) {
        const QByteArray bytes = page(number);
        if (isTableLeafWithRows(bytes, number == 1))
            m_freedLeaves.insert(qHash(bytes), number);
    }
}

// Returns 0 when there is no copy, as no page has that number. The hash only narrows the search;
// the bytes are read again and compared, since different pages can share a hash.
quint32 StorePages::freedCopyOf(const QByteArray &bytes, quint32 number)
{
    if (m_freedLeaves.isEmpty() || !isTableLeafWithRows(bytes, number == 1))
        return 0;
    const size_t hash = qHash(bytes);
    for (auto it = m_freedLeaves.constFind(hash); it != m_freedLeaves.cend() && it.key() == hash; ++it)
        if (it.value() != number && page(it.value()) == bytes)
            return it.value();
    return 0;
}

bool StorePages::nextToATrunk(quint32 freed, bool before)
{
    if (!before)
        return m_lastOnFullTrunk.contains(freed);
    // Zero for a page that is not first on a trunk or is alone there.
    const quint32 next = m_firstOnTrunk.value(freed);
    if (next == 0)
        return false;
    const QByteArray above = page(next);
    const int header = next == 1 ? 100 : 0;
    if (above.size() < header + 12)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(above.constData());
    const int cells = (data[header + 3] << 8) | data[header + 4];
    // Accepts the neighbour if it is a table leaf left without rows, or an interior table page
    // whose rightmost child is the freed page.
    return (data[header] == 0x0D && cells == 0) || (data[header] == 0x05 && bigEndian32(data + header + 8) == freed);
}

bool StorePages::isTableLeafWithRows(const QByteArray &bytes, bool firstPage)
{
    // On page 1 the 100-byte file header comes before the page's own header.
    const int header = firstPage ? 100 : 0;
    if (bytes.size() < header + 8)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    return data[header] == 0x0D && ((data[header + 3] << 8) | data[header + 4]) > 0;
}

quint32 StorePages::bigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Returns the number of bytes used, or 0 with `value` untouched when the input ends too soon.
// Bytes 0x81 0x00 give 128 and return 2. A ninth byte adds all its 8 bits, which completes 64.
int StorePages::varint(const uchar *p, const uchar *end, quint64 *value)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return 0;
        if (i == 8) {
            *value = (v << 8) | p[i];
            return 9;
        }
        v = (v << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) {
            *value = v;
            return i + 1;
        }
    }
    return 0;
}

} // namespace platform
