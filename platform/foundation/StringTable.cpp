/*
 * Turns .strings files into tables of key and text, and looks words up in them for the current
 * locale. localized() tries up to three languages in turn; for each, entries() returns the cached
 * table or has loadTable() find the file through Resources and parse it. Loaded tables, empty ones
 * included, stay in one process-wide cache behind a read-write lock until clearCache().
 */
#include "platform/foundation/StringTable.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/Resources.h"

#include <QFile>
#include <QReadWriteLock>
#include <QStringDecoder>

namespace platform {

namespace {

// Tables bigger than this are not ours; refuse rather than read them whole.
constexpr qint64 MaxTableSize = 16 * 1024 * 1024;

struct TableCache {
    QReadWriteLock lock;
    QHash<QString, QHash<QString, QString>> tables; // "<language>/<table>"
};

TableCache &tableCache()
{
    static TableCache cache;
    return cache;
}

// Reads the text in one forward pass. m_pos only grows, and the helpers that move it leave it at
// the first character not yet consumed.
class Parser {
public:
    explicit Parser(QString text) : m_text(std::move(text)) {}

    QHash<QString, QString> run()
    {
        // A key that occurs twice keeps its later value. Each turn of the loop moves m_pos on,
        // also for broken input, because skipStatement() steps over at least one character unless
        // the text is at its end.
        QHash<QString, QString> result;
        while (true) {
            skipSpaceAndComments();
            if (atEnd())
                break;
            QString key;
            if (!readString(key)) {
                skipStatement();
                continue;
            }
            skipSpaceAndComments();
            QString value;
            if (peek() == QLatin1Char(';')) {
                // "key"; on its own means the key is its own value.
                ++m_pos;
                result.insert(key, key);
                continue;
            }
            if (peek() != QLatin1Char('=')) {
                skipStatement();
                continue;
            }
            ++m_pos;
            skipSpaceAndComments();
            if (!readString(value)) {
                skipStatement();
                continue;
            }
            skipSpaceAndComments();
            // The semicolon may be missing: after "a" = "b" the next turn simply starts at the
            // next key.
            if (peek() == QLatin1Char(';'))
                ++m_pos;
            result.insert(key, value);
        }
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The null character given at the end equals none of the characters the callers test for, so
    // they need no check of their own.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }

    void skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos);
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == QLatin1Char('/') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('*')) {
                const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                // A comment that is never closed swallows the rest of the text.
                m_pos = end < 0 ? m_text.size() : end + 2;
            } else if (c == QLatin1Char('/') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('/')) {
                const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos + 2);
                m_pos = end < 0 ? m_text.size() : end + 1;
            } else {
                break;
            }
        }
    }

    // Steps past the rest of a broken entry so that the next one still reads.
    void skipStatement()
    {
        // Stops after the nearer of semicolon and line end. In `oops; "a" = "b";` the semicolon is
        // at 4, so reading resumes at 5 and the entry for "a" survives. With neither left, the
        // rest is skipped.
        const qsizetype end = m_text.indexOf(QLatin1Char(';'), m_pos);
        const qsizetype line = m_text.indexOf(QLatin1Char('\n'), m_pos);
        qsizetype stop = end < 0 ? line : (line < 0 ? end : std::min(end, line));
        m_pos = stop < 0 ? m_text.size() : stop + 1;
    }

    // Without an opening quote this fails and leaves m_pos where it was. Without a closing quote
    // it runs to the end of the text, so later entries are lost too. A line break inside the
    // quotes belongs to the string.
    bool readString(QString &out)
    {
        if (peek() != QLatin1Char('"'))
            return false;
        ++m_pos;
        out.clear();
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                return true;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (atEnd())
                return false;
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 'U':
            case 'u': {
                // Four hexadecimal digits; anything else keeps the letter.
                bool ok = false;
                // "\U00e9" reads "00e9" as 233, the letter é. Each escape gives one UTF-16 unit,
                // so a character above U+FFFF takes two, one for each surrogate. With fewer than
                // four characters left, `ok` stays false.
                const ushort code = m_pos + 4 <= m_text.size() ? m_text.mid(m_pos, 4).toUShort(&ok, 16) : 0;
                if (ok) {
                    out += QChar(code);
                    m_pos += 4;
                } else {
                    out += e;
                }
                break;
            }
            default: out += e; break; // \" \\ \' and any other escaped character
            }
        }
        return false; // no closing quote
    }

    QString m_text;
    qsizetype m_pos = 0;
};

QString decode(const QByteArray &data)
{
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // This decoder takes the byte order from the mark at the front, so one branch serves both
        // orders.
        QStringDecoder decoder(QStringConverter::Utf16);
        return decoder.decode(data);
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    // A mark left in place is neither space nor quote, and the parser would skip the first
    // statement or line as broken.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QHash<QString, QString> loadTable(const QString &language, const QString &table)
{
    const QString file = Resources::path(QStringLiteral("strings/%1/%2.strings").arg(language, table));
    if (file.isEmpty())
        return {};
    QFile in(file);
    // The size is asked before opening, so a file that is too big is never opened. It gives an
    // empty table, just as a missing or unreadable one does.
    if (in.size() > MaxTableSize || !in.open(QIODevice::ReadOnly))
        return {};
    return StringTable::parse(in.readAll());
}

bool isSafeName(const QString &name)
{
    // Both names become parts of a path and of the cache key. Without the slash rule, "a/b" with
    // "c" and "a" with "b/c" would share one key.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..")
        && name != QLatin1String(".");
}

} // namespace

QHash<QString, QString> StringTable::parse(const QByteArray &data)
{
    return Parser(decode(data)).run();
}

QHash<QString, QString> StringTable::entries(const QString &language, const QString &table)
{
    if (!isSafeName(language) || !isSafeName(table))
        return {};
    const QString cacheKey = language + QLatin1Char('/') + table;
    TableCache &cache = tableCache();
    {
        // This block must end before the write lock is taken below: a thread that still held the
        // read lock would wait for itself.
        QReadLocker read(&cache.lock);
        const auto found = cache.tables.constFind(cacheKey);
        if (found != cache.tables.constEnd())
            return found.value();
    }
    // Load outside the lock; two threads racing on a first load read the
    // same file and the second insert changes nothing.
    QHash<QString, QString> loaded = loadTable(language, table);
    QWriteLocker write(&cache.lock);
    // A missing table is stored as an empty one, so its file is not searched for at every lookup.
    // The caller gets an implicitly shared copy that outlives clearCache().
    return *cache.tables.insert(cacheKey, std::move(loaded));
}

QString StringTable::localized(const QString &key, const QString &table)
{
    if (key.isEmpty())
        return key;
    const QString localeName = Locale::currentName();
    const QString language = localeName.section(QLatin1Char('_'), 0, 0);

    // "de_CH" gives de_CH, de, en; "en_US" gives en_US, en, as English is not added twice; an
    // empty locale name gives en alone.
    QStringList languages;
    if (localeName.contains(QLatin1Char('_')))
        languages << localeName;
    if (!language.isEmpty())
        languages << language;
    if (!languages.contains(QLatin1String("en")))
        languages << QStringLiteral("en");

    for (const QString &candidate : std::as_const(languages)) {
        const QHash<QString, QString> found = entries(candidate, table);
        const auto it = found.constFind(key);
        // An entry with an empty text counts as found and ends the search.
        if (it != found.constEnd())
            return it.value();
    }
    return key;
}

void StringTable::clearCache()
{
    TableCache &cache = tableCache();
    QWriteLocker write(&cache.lock);
    // The cache does not notice a changed folder list or an edited file; old texts are given out
    // until this runs.
    cache.tables.clear();
}

QString localized(const QString &key, const QString &table)
{
    return StringTable::localized(key, table);
}

} // namespace platform
