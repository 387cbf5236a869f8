/*
 * Turns QVariant trees into XML property-list text and back. On the way out, a Writer walks the
 * value recursively and appends to one text; a refusal deep in the tree passes up as false, and
 * write() then drops the whole text. On the way in, a Reader pulls tokens from one
 * QXmlStreamReader, so its methods depend on where the previous one left the stream: a value is
 * read with the stream on its start tag and, on success, leaves it on its end tag. An invalid
 * QVariant means failure throughout the reader. The calendar functions at the top turn dates into
 * seconds for reading and seconds into dates for writing.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace platform {

namespace {

// ---- calendar arithmetic for the UTC date texts ---------------------------

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March, so the leap day falls at the end of a year and shifts no later
    // month. 2000-03-01 gives era 5, year 0 of the era and day 0, hence 5 * 146097 - 719468 =
    // 11017.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // The days before a month counted from March: April is month 1, (153 + 2) / 5 = 31, and May is
    // month 2, (306 + 2) / 5 = 61.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 Gregorian years, 719468 the days from 0000-03-01 to
    // 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil, with the same years starting in March. Day 0 becomes 719468: era
// 4, day 135080 of the era, year 369, day 306 of the year, month 10 from March. That is 1 January,
// and 1600 + 369 + 1 = 1970.
void civilFromDays(qint64 days, qint64 *year, int *month, int *day)
{
    days += 719468;
    // Integer division rounds towards zero, so days before the epoch of the eras are shifted first
    // to make it round down.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Leap days are taken out before dividing by 365. The last term matters on the final day of an
    // era: day 146096 would otherwise give 146000 / 365 = 400, a year past the end, instead of
    // 399.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    *day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

bool isLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(qint64 year, int month)
{
    // The month must be 1 to 12, as it indexes the table unchecked.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Dates outside years 1 to 9999 have no four-digit text.
constexpr double kMinDateSeconds = -62135596800.0;  // 0001-01-01T00:00:00Z
constexpr double kMaxDateSeconds = 253402300799.0;  // 9999-12-31T23:59:59Z

bool dateText(double seconds, QString *out)
{
    // Has to come before the cast below, since converting a NaN or an infinity to an integer is
    // undefined.
    if (!std::isfinite(seconds))
        return false;
    // Rounds down, also before 1970: -0.5 becomes -1, which is 1969-12-31T23:59:59Z. The range is
    // checked after rounding, so a fraction within the last second of year 9999 still passes.
    const double whole = std::floor(seconds);
    if (whole < kMinDateSeconds || whole > kMaxDateSeconds)
        return false;
    const auto total = static_cast<qint64>(whole);
    qint64 days = total / 86400;
    qint64 rest = total % 86400;
    // The remainder takes the sign of the total. For -1 the division gives day 0 and rest -1,
    // which becomes day -1 and rest 86399, or 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    qint64 year = 0;
    int month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    *out = QString::asprintf("%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year), month, day,
                             int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return true;
}

// Reads `count` ASCII digits. The caller guarantees that the range lies inside the text, and `out`
// is left untouched on failure.
bool readDigits(QStringView text, qsizetype from, qsizetype count, int *out)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    *out = value;
    return true;
}

// "YYYY-MM-DDTHH:MM:SSZ", the only form property lists carry.
bool parseDateText(QStringView text, double *seconds)
{
    // The length is tested first, which makes the fixed positions here and in readDigits valid.
    if (text.size() != 20 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-')
        || text[10] != QLatin1Char('T') || text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':')
        || text[19] != QLatin1Char('Z'))
        return false;
    int year, month, day, hour, minute, second;
    if (!readDigits(text, 0, 4, &year) || !readDigits(text, 5, 2, &month) || !readDigits(text, 8, 2, &day)
        || !readDigits(text, 11, 2, &hour) || !readDigits(text, 14, 2, &minute)
        || !readDigits(text, 17, 2, &second))
        return false;
    // The month is checked before daysInMonth uses it. Second 60 is let through for leap seconds
    // and counts as the first second of the next minute: 2016-12-31T23:59:60Z gives the same value
    // as 2017-01-01T00:00:00Z.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 60)
        return false;
    *seconds = double(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}

// ---- writing ---------------------------------------------------------------

bool isXmlChar(char32_t c)
{
    // The gaps are the surrogates (D800 to DFFF), FFFE, FFFF and the control characters other than
    // tab, line feed and carriage return.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Escapes the text for element content; false when it holds a character that
// XML 1.0 cannot carry at all (control characters, lone surrogates).
bool appendEscaped(QString &out, const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        char32_t code = c.unicode();
        // Characters above FFFF take two QChars. A complete pair stands for 10000 to 10FFFF, all
        // of which XML allows, so both halves are copied as they are.
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !text[i + 1].isLowSurrogate())
                return false;
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isLowSurrogate() || !isXmlChar(code))
            return false;
        switch (code) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        // XML forbids "]]>" in element content, so '>' is escaped as well.
        case '>': out += QLatin1String("&gt;"); break;
        // A reader folds a bare carriage return into a line feed.
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return true;
}

// Appends the XML of a value to `out`. After a false return `out` may hold a partial document, so
// the caller must discard it.
class Writer {
public:
    QString out;

    // Writes one value, calling itself through array() and dictionary() with the depth raised by
    // one. The depth sets the indentation and bounds the recursion: with the default limit of 256
    // the deepest value written is at 255, which the reader meets at 256 inside <plist>.
    bool value(const QVariant &v, int depth)
    {
        // One level less than the reader allows, since <plist> itself counts there.
        if (depth >= PropertyList::Limits().maxDepth)
            return false;
        const int type = v.metaType().id();
        // The ids of Date and Decimal are given out at run time, so they cannot be case labels in
        // the switch below.
        if (type == qMetaTypeId<Date>()) {
            QString text;
            if (!dateText(v.value<Date>().secondsSinceEpoch(), &text))
                return false;
            line(depth, QStringLiteral("<date>") + text + QStringLiteral("</date>"));
            return true;
        }
        if (type == qMetaTypeId<Decimal>()) {
            const Decimal d = v.value<Decimal>();
            // A Decimal has no element of its own: it is written as a real and comes back from the
            // reader as a double.
            return real(depth, d.isNaN() ? QStringLiteral("nan") : d.toString());
        }
        switch (type) {
        case QMetaType::QVariantMap: return dictionary(v.toMap(), depth);
        // A hash has no stable order. Copying it into a map sorts the keys, so equal hashes give
        // the same text.
        case QMetaType::QVariantHash: {
            const QVariantHash hash = v.toHash();
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            return dictionary(map, depth);
        }
        case QMetaType::QVariantList: return array(v.toList(), depth);
        case QMetaType::QStringList: {
            QVariantList list;
            for (const QString &s : v.toStringList())
                list.append(s);
            return array(list, depth);
        }
        case QMetaType::QString: return string(QStringLiteral("string"), v.toString(), depth);
        case QMetaType::Bool:
            line(depth, v.toBool() ? QStringLiteral("<true/>") : QStringLiteral("<false/>"));
            return true;
        // Signed and unsigned types are kept apart because a quint64 above the qint64 maximum
        // would not survive toLongLong().
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::SChar:
            return integer(QString::number(v.toLongLong()), depth);
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return integer(QString::number(v.toULongLong()), depth);
        case QMetaType::Double:
        case QMetaType::Float: return real(depth, realText(v.toDouble()));
        case QMetaType::QByteArray: return data(v.toByteArray(), depth);
        // Converted to a Date and sent through value() again, so the year range that dateText
        // enforces holds here too. The depth stays the same, as no element is added around it.
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                return false;
            return value(QVariant::fromValue(Date::fromDateTime(dt)), depth);
        }
        // An invalid QVariant ends here as well as an unknown type. One such item makes the whole
        // tree fail.
        default: return false;
        }
    }

private:
    void line(int depth, const QString &text)
    {
        out += QString(depth, QLatin1Char('\t'));
        out += text;
        out += QLatin1Char('\n');
    }

    static QString realText(double d)
    {
        // These spellings match what parseReal accepts, so the special values survive a round
        // trip.
        if (std::isnan(d))
            return QStringLiteral("nan");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
        // The fewest digits that read back to the same double, so 0.1 is written as "0.1". A whole
        // value such as 3.0 is written as "3"; the <real> tag is what keeps it a double on
        // reading.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }

    // The text goes in unescaped, so callers must pass number text, as with integer().
    bool real(int depth, const QString &text)
    {
        line(depth, QStringLiteral("<real>") + text + QStringLiteral("</real>"));
        return true;
    }

    bool integer(const QString &text, int depth)
    {
        line(depth, QStringLiteral("<integer>") + text + QStringLiteral("</integer>"));
        return true;
    }

    // Serves both <string> and <key>. The text is escaped aside first, so a refused one adds
    // nothing to `out`. The tag itself is not escaped.
    bool string(const QString &tag, const QString &text, int depth)
    {
        QString escaped;
        escaped.reserve(text.size());
        if (!appendEscaped(escaped, text))
            return false;
        line(depth, QLatin1Char('<') + tag + QLatin1Char('>') + escaped + QStringLiteral("</") + tag
                        + QLatin1Char('>'));
        return true;
    }

    bool data(const QByteArray &bytes, int depth)
    {
        if (bytes.isEmpty()) {
            line(depth, QStringLiteral("<data></data>"));
            return true;
        }
        // Wrapped in lines of 68 characters, as other writers of the format do.
        const QByteArray encoded = bytes.toBase64();
        line(depth, QStringLiteral("<data>"));
        // 68 is a multiple of 4, so a full line holds whole Base64 groups, 51 bytes of data. 100
        // bytes encode to 136 characters, or two lines. The reader drops the line breaks and tabs.
        for (qsizetype at = 0; at < encoded.size(); at += 68)
            line(depth, QString::fromLatin1(encoded.mid(at, 68)));
        line(depth, QStringLiteral("</data>"));
        return true;
    }

    bool dictionary(const QVariantMap &map, int depth)
    {
        if (map.isEmpty()) {
            line(depth, QStringLiteral("<dict/>"));
            return true;
        }
        line(depth, QStringLiteral("<dict>"));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The key must come directly before its value, as readDictionary expects the pairs in
            // that order. Keys come out sorted, since the map is.
            if (!string(QStringLiteral("key"), it.key(), depth + 1) || !value(it.value(), depth + 1))
                return false;
        }
        line(depth, QStringLiteral("</dict>"));
        return true;
    }

    bool array(const QVariantList &list, int depth)
    {
        if (list.isEmpty()) {
            line(depth, QStringLiteral("<array/>"));
            return true;
        }
        line(depth, QStringLiteral("<array>"));
        for (const QVariant &item : list) {
            if (!value(item, depth + 1))
                return false;
        }
        line(depth, QStringLiteral("</array>"));
        return true;
    }
};

// ---- reading ---------------------------------------------------------------

class Reader {
public:
    // A Reader serves one document: the stream moves forward and the element count is not reset.
    // The limits are copied, so the caller's need not outlive the call.
    Reader(const QByteArray &data, const PropertyList::Limits &limits) : m_xml(data), m_limits(limits)
    {
        m_xml.setNamespaceProcessing(false);
        // Entity declarations are refused outright (see nextStart); this only
        // bounds what the parser would expand before we see the DTD.
        m_xml.setEntityExpansionLimit(0);
    }

    // Accepts a value inside <plist> or a bare value as the root. The depth starts at 1 in the
    // first case and 0 in the second, since <plist> takes a level.
    QVariant readDocument()
    {
        if (!nextStart())
            return {};
        QVariant result;
        if (m_xml.name() == QLatin1String("plist")) {
            if (!nextStart())
                return {};
            result = readValue(1);
            // Asking for the end tag here refuses a second value inside <plist>. An empty <plist/>
            // has already failed at nextStart.
            if (!result.isValid() || !nextEnd(QStringLiteral("plist")))
                return {};
        } else {
            result = readValue(0);
            if (!result.isValid())
                return {};
        }
        // Nothing but comments, processing instructions and white space may follow.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (!ignorable(token))
                return {};
        }
        // atEnd() is also true after a parse error, so leaving the loop does not by itself prove
        // the document well formed.
        if (m_xml.hasError())
            return {};
        return result;
    }

private:
    QXmlStreamReader m_xml;
    PropertyList::Limits m_limits;
    // Values read so far in the whole document, not per container. Keys are not counted, as they
    // do not pass through readValue.
    qsizetype m_elements = 0;

    // Tells whether a token may stand between elements. An invalid token is not ignorable, which
    // is also how the loops that use this stop at a parse error.
    bool ignorable(QXmlStreamReader::TokenType token) const
    {
        switch (token) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            return true;
        case QXmlStreamReader::Characters: return m_xml.isWhitespace();
        // A plain DOCTYPE must pass, since write() puts one in its header. One that declares
        // entities or notations is refused.
        case QXmlStreamReader::DTD:
            return m_xml.entityDeclarations().isEmpty() && m_xml.notationDeclarations().isEmpty();
        default: return false;
        }
    }

    // Moves to the next start element, skipping what may lie between
    // elements; false on anything else.
    bool nextStart()
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (!ignorable(token))
                return false;
        }
        return false;
    }

    // Moves to the end of the element `name`, skipping only ignorable tokens.
    bool nextEnd(const QString &name)
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                return m_xml.name() == name;
            if (!ignorable(token))
                return false;
        }
        return false;
    }

    // The text content of the current element, which must hold no elements.
    bool text(QString *out)
    {
        // Content can arrive in several pieces, split by comments for instance, and is joined:
        // "ab<!-- x -->cd" gives "abcd". On success the stream stands on the element's end tag.
        QString result;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            switch (token) {
            case QXmlStreamReader::Characters:
                result += m_xml.text();
                // Checked as the text grows, not at the end. The size is in QChars, compared with
                // the byte limit.
                if (result.size() > m_limits.maxBytes)
                    return false;
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EndElement:
                *out = result;
                return true;
            default: return false;
            }
        }
        return false;
    }

    // Allows <true/> and <true> </true> alike. The call is needed even for an empty element, as it
    // moves the stream to the end tag, where readValue must leave it.
    bool emptyElement()
    {
        QString content;
        return text(&content) && content.trimmed().isEmpty();
    }

    // Reads the element whose start tag is the current token. The caller must pass a depth one
    // higher for nested values.
    QVariant readValue(int depth)
    {
        // Checked before descending, which bounds the recursion and so the stack use. A value
        // exactly at the limit is still read.
        if (depth > m_limits.maxDepth || ++m_elements > m_limits.maxElements)
            return {};
        const QStringView name = m_xml.name();
        if (name == QLatin1String("dict"))
            return readDictionary(depth);
        if (name == QLatin1String("array"))
            return readArray(depth);
        if (name == QLatin1String("true"))
            return emptyElement() ? QVariant(true) : QVariant();
        if (name == QLatin1String("false"))
            return emptyElement() ? QVariant(false) : QVariant();

        // The name is a view into the reader's own data and may not outlast the next token, so the
        // kind is settled before text() moves on.
        enum Kind { String, Integer, Real, DateKind, Data } kind;
        if (name == QLatin1String("string"))
            kind = String;
        else if (name == QLatin1String("integer"))
            kind = Integer;
        else if (name == QLatin1String("real"))
            kind = Real;
        else if (name == QLatin1String("date"))
            kind = DateKind;
        else if (name == QLatin1String("data"))
            kind = Data;
        else
            return {};

        QString content;
        if (!text(&content))
            return {};
        switch (kind) {
        // Strings keep their white space, while the number and date kinds are trimmed before
        // parsing.
        case String: return QVariant(content);
        case Integer: return parseInteger(content.trimmed());
        case Real: return parseReal(content.trimmed());
        case DateKind: {
            double seconds = 0;
            if (!parseDateText(content.trimmed(), &seconds))
                return {};
            return QVariant::fromValue(Date(seconds));
        }
        case Data: {
            QByteArray compact;
            compact.reserve(content.size());
            for (const QChar c : std::as_const(content)) {
                if (c.isSpace())
                    continue;
                // Narrowing to char would otherwise turn a foreign character into a valid one:
                // U+0141 would become 0x41, the letter 'A'.
                if (c.unicode() > 0x7f)
                    return {};
                compact.append(char(c.unicode()));
            }
            // With this option a character outside the Base64 alphabet fails the read; by default
            // it would be skipped. Empty content decodes to an empty array, matching what data()
            // writes for one.
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return {};
            return QVariant(*decoded);
        }
        }
        return {};
    }

    // Takes an optional sign, then decimal digits or "0x" and hexadecimal ones: "-0x10" gives -16.
    // A second sign or a bare "0x" fails as a wrong digit.
    static QVariant parseInteger(const QString &text)
    {
        if (text.isEmpty())
            return {};
        bool negative = false;
        QStringView digits(text);
        if (digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+')) {
            negative = digits.front() == QLatin1Char('-');
            digits = digits.mid(1);
        }
        int base = 10;
        if (digits.size() > 2 && digits[0] == QLatin1Char('0')
            && (digits[1] == QLatin1Char('x') || digits[1] == QLatin1Char('X'))) {
            base = 16;
            digits = digits.mid(2);
        }
        if (digits.isEmpty())
            return {};
        quint64 magnitude = 0;
        for (const QChar c : digits) {
            // isDigit() is also true for the digits of other scripts, hence the ASCII test beside
            // it.
            const int d = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
                : base == 16 && c.unicode() >= 'a' && c.unicode() <= 'f' ? c.unicode() - 'a' + 10
                : base == 16 && c.unicode() >= 'A' && c.unicode() <= 'F' ? c.unicode() - 'A' + 10
                : -1;
            if (d < 0)
                return {};
            // Tests for overflow before multiplying, since unsigned arithmetic would wrap
            // silently. After 1844674407370955161 a decimal 5 still fits, reaching the quint64
            // maximum, while a 6 is refused.
            if (magnitude > (std::numeric_limits<quint64>::max() - quint64(d)) / quint64(base))
                return {};
            magnitude = magnitude * quint64(base) + quint64(d);
        }
        constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
        if (negative) {
            // The negative range reaches one further than the positive. The magnitude of
            // -9223372036854775808 does not fit a qint64, so the minimum is returned directly
            // instead of negating it.
            if (magnitude > maxPositive + 1)
                return {};
            return QVariant(magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min()
                                                         : -qint64(magnitude));
        }
        // Values too large for qint64 keep their size as quint64: 9223372036854775808 is the first
        // of them.
        if (magnitude > maxPositive)
            return QVariant(magnitude);
        return QVariant(qint64(magnitude));
    }

    static QVariant parseReal(const QString &text)
    {
        const QString lower = text.toLower();
        if (lower == QLatin1String("nan"))
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (lower == QLatin1String("+infinity") || lower == QLatin1String("infinity") || lower == QLatin1String("inf")
            || lower == QLatin1String("+inf"))
            return QVariant(std::numeric_limits<double>::infinity());
        if (lower == QLatin1String("-infinity") || lower == QLatin1String("-inf"))
            return QVariant(-std::numeric_limits<double>::infinity());
        bool ok = false;
        // The C locale keeps '.' as the decimal point whatever the user's settings. Empty text is
        // not a number and fails.
        const double d = QLocale::c().toDouble(text, &ok);
        if (!ok)
            return {};
        return QVariant(d);
    }

    // Called on the <dict> start tag; reads key and value pairs until the end tag. One bad entry
    // fails the whole dictionary.
    QVariant readDictionary(int depth)
    {
        QVariantMap map;
        while (true) {
            QXmlStreamReader::TokenType token;
            do {
                token = m_xml.readNext();
            } while (!m_xml.atEnd() && ignorable(token));
            if (token == QXmlStreamReader::EndElement)
                return m_xml.name() == QLatin1String("dict") ? QVariant(map) : QVariant();
            if (token != QXmlStreamReader::StartElement || m_xml.name() != QLatin1String("key"))
                return {};
            QString key;
            // After the key the next tag must open a value. A key directly followed by </dict>
            // makes nextStart return false.
            if (!text(&key) || !nextStart())
                return {};
            const QVariant item = readValue(depth + 1);
            if (!item.isValid())
                return {};
            // A repeated key replaces the earlier entry, so the last one wins.
            map.insert(key, item);
        }
    }

    // Works as readDictionary does, without keys: a start tag is an item, the end tag finishes the
    // list, and one unreadable item fails the whole array.
    QVariant readArray(int depth)
    {
        QVariantList list;
        while (true) {
            QXmlStreamReader::TokenType token;
            do {
                token = m_xml.readNext();
            } while (!m_xml.atEnd() && ignorable(token));
            if (token == QXmlStreamReader::EndElement)
                return m_xml.name() == QLatin1String("array") ? QVariant(list) : QVariant();
            if (token != QXmlStreamReader::StartElement)
                return {};
            const QVariant item = readValue(depth + 1);
            if (!item.isValid())
                return {};
            list.append(item);
        }
    }
};

} // namespace

QByteArray PropertyList::write(const QVariant &value)
{
    Writer writer;
    writer.out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n");
    // The text built so far is dropped on refusal, so a caller gets a complete document or a null
    // array. The value starts at depth 0 and is not indented under <plist>.
    if (!writer.value(value, 0))
        return QByteArray();
    writer.out += QStringLiteral("</plist>\n");
    return writer.out.toUtf8();
}

QVariant PropertyList::read(const QByteArray &data)
{
    return read(data, Limits());
}

QVariant PropertyList::read(const QByteArray &data, const Limits &limits)
{
    // The size is checked before a parser is set up. Data of exactly maxBytes is accepted.
    if (data.isEmpty() || data.size() > limits.maxBytes)
        return {};
    Reader reader(data, limits);
    return reader.readDocument();
}

bool PropertyList::isPropertyList(const QVariant &value)
{
    // Runs the full writer and throws the text away, so the answer agrees with write() by
    // construction but costs about as much. Calling this before write() does the work twice;
    // testing write()'s result for null does it once.
    Writer writer;
    return writer.value(value, 0);
}

} // namespace platform
