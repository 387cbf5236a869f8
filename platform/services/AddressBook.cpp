#include "platform/services/AddressBook.h"

#include "platform/foundation/UserDefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <limits>
#include <memory>
#include <unicode/ucnv.h>

namespace platform {

const QString AddressBook::MeCardKey = QStringLiteral("AddressBookMeCard");
const QString AddressBook::NameOrderingKey = QStringLiteral("AddressBookNameOrdering");
const QString AddressBook::LocationKey = QStringLiteral("AddressBookLocation");

namespace {

// One content line: "[group.]NAME;PARAM=VALUE;...:value".
struct ContentLine {
    QString name;                       // upper case, without the group
    QHash<QString, QStringList> params; // upper-case keys and values; bare 2.1 parameters under ""
    QByteArray value;                   // as the file has it: still encoded and escaped
    bool quotedPrintable = false;
};

const QLatin1StringView kQuotedPrintable("QUOTED-PRINTABLE");

bool namesQuotedPrintable(const char *text, qsizetype length)
{
    return QLatin1StringView(text, length).contains(kQuotedPrintable, Qt::CaseInsensitive);
}

bool hasQuotedPrintable(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return namesQuotedPrintable(line.constData(), colon < 0 ? line.size() : colon);
}

// Whether the part of a growing content line before its first colon names the
// quoted-printable encoding. A line continued thousands of times is asked
// after every piece, so each call looks only at what was added since the last
// (and at the few bytes before it, where the name may have been cut in two).
// Once the colon is there the answer cannot change.
class EncodingScan {
public:
    void restart()
    {
        m_scanned = 0;
        m_colon = false;
        m_found = false;
    }

    bool quotedPrintable(const QByteArray &line)
    {
        if (m_colon)
            return m_found;
        const qsizetype from = std::min(m_scanned, line.size());
        const qsizetype colon = line.indexOf(':', from);
        const qsizetype end = colon < 0 ? line.size() : colon;
        if (!m_found) {
            const qsizetype back = std::max<qsizetype>(0, from - (kQuotedPrintable.size() - 1));
            m_found = namesQuotedPrintable(line.constData() + back, end - back);
        }
        m_scanned = end;
        m_colon = colon >= 0;
        return m_found;
    }

private:
    qsizetype m_scanned = 0;
    bool m_colon = false;
    bool m_found = false;
};

// Where the line that starts at `start` ends, and where the next one begins.
// A line ends at LF, CR LF, or a CR alone (old Mac files); CRs before an LF
// all belong to the line ending, since files that went through a text-mode
// write more than once end their lines in CR CR LF.
std::pair<qsizetype, qsizetype> lineEnd(const QByteArray &data, qsizetype start)
{
    const char *bytes = data.constData();
    const qsizetype size = data.size();
    qsizetype end = start;
    while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    qsizetype next = end;
    while (next < size && bytes[next] == '\r')
        ++next;
    if (next < size && bytes[next] == '\n')
        ++next;
    else if (next > end + 1)
        next = end + 1; // CRs without an LF: each ends a line of its own
    return {end, next};
}

// Joins folded lines (a continuation starts with a space or tab) and the soft
// line breaks of quoted-printable values, in one pass over the data.
QList<QByteArray> unfold(const QByteArray &data)
{
    QList<QByteArray> lines;
    QByteArray current;
    EncodingScan encoding;
    bool haveCurrent = false;
    bool softBreak = false;
    qsizetype start = 0;
    while (start <= data.size()) {
        const auto [end, next] = lineEnd(data, start);
        const QByteArrayView raw(data.constData() + start, end - start);
        if (haveCurrent && (softBreak || (!raw.isEmpty() && (raw.at(0) == ' ' || raw.at(0) == '\t')))) {
            current.append(softBreak ? raw : raw.sliced(1));
        } else {
            if (haveCurrent)
                lines.append(current);
            current = raw.toByteArray();
            encoding.restart();
            haveCurrent = true;
        }
        softBreak = current.endsWith('=') && encoding.quotedPrintable(current);
        if (softBreak)
            current.chop(1);
        if (next >= data.size())
            break;
        start = next;
    }
    if (haveCurrent)
        lines.append(current);
    return lines;
}

std::optional<ContentLine> parseLine(const QByteArray &line)
{
    ContentLine result;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && line.at(i) != ';' && line.at(i) != ':')
        ++i;
    if (i >= n)
        return std::nullopt;
    QString name = QString::fromLatin1(line.left(i)).trimmed().toUpper();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.isEmpty())
        return std::nullopt;
    result.name = name;
    while (i < n && line.at(i) == ';') {
        ++i;
        QByteArray param;
        bool quoted = false;
        while (i < n) {
            const char c = line.at(i);
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ';' || c == ':'))
                break;
            param.append(c);
            ++i;
        }
        const QString text = QString::fromUtf8(param);
        const qsizetype eq = text.indexOf(u'=');
        if (eq < 0) {
            result.params[QString()].append(text.trimmed().toUpper());
        } else {
            const QString key = text.left(eq).trimmed().toUpper();
            for (QString v : text.mid(eq + 1).split(u',')) {
                v = v.trimmed();
                if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                    v = v.mid(1, v.size() - 2);
                result.params[key].append(v.toUpper());
            }
        }
    }
    if (i >= n || line.at(i) != ':')
        return std::nullopt;
    result.value = line.mid(i + 1);
    result.quotedPrintable = hasQuotedPrintable(line);
    return result;
}

bool hasParam(const ContentLine &line, const QString &key, const QString &value)
{
    return line.params.value(key).contains(value) || (key != QString() && line.params.value(QString()).contains(value));
}

QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            if (next == u'n' || next == u'N')
                out.append(u'\n');
            else
                out.append(next);
        } else {
            out.append(c);
        }
    }
    return out;
}

// The components of a structured value, split at unescaped semicolons.
QStringList components(const QString &value)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            current.append(c);
            current.append(value.at(++i));
        } else if (c == u';') {
            parts.append(unescape(current));
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(unescape(current));
    return parts;
}

// The components of a structured value, each split into its values at
// unescaped commas when `listed`, else one value each.
QList<QStringList> componentValues(const QString &value, bool listed)
{
    QList<QStringList> parts;
    QStringList values;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            current.append(c);
            current.append(value.at(++i));
        } else if (c == u';' || (listed && c == u',')) {
            values.append(unescape(current));
            current.clear();
            if (c == u';') {
                parts.append(values);
                values.clear();
            }
        } else {
            current.append(c);
        }
    }
    values.append(unescape(current));
    parts.append(values);
    return parts;
}

QByteArray decodeQuotedPrintable(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '=' && i + 2 < text.size()) {
            bool ok = false;
            const int byte = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The bytes in the named character set; nothing when ICU does not know the
// set or, when `strict`, a byte does not belong to it (else such bytes
// become U+FFFD).
std::optional<QString> convert(const QByteArray &bytes, const QByteArray &charset, bool strict)
{
    if (bytes.size() > std::numeric_limits<int32_t>::max() / 4)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(charset.constData(), &status));
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    if (strict)
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // At most one UTF-16 unit per byte in every set a card declares, but for
    // the four-byte ones; twice the bytes is always room enough.
    QString text(bytes.size() * 2 + 1, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()),
                                         int32_t(text.size()), bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

// A value's text. Cards name their character set (CHARSET, mostly in 2.1
// files) or are UTF-8; bytes that are neither are read as Windows-1252, which
// older programs write without saying so (and which holds ISO-8859-1).
QString decodeText(const QByteArray &bytes, const QString &charset)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && uchar(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    if (!charset.isEmpty())
        if (const std::optional<QString> text = convert(bytes, charset.toLatin1(), true))
            return *text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return convert(bytes, "windows-1252", false).value_or(QString::fromLatin1(bytes));
}

// The text of a line's value, decoded but still escaped.
QString valueText(const ContentLine &line)
{
    return decodeText(line.quotedPrintable ? decodeQuotedPrintable(line.value) : line.value,
                      line.params.value(QStringLiteral("CHARSET")).value(0));
}

int base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Base64 as the common readers take it: white space anywhere, padding in
// the middle (pieces encoded one after another), a stray "=", and a last
// character or two that make no whole byte are passed over. More than a
// couple of characters outside the alphabet make it no base64 at all.
QByteArray decodeBase64(const QByteArray &text)
{
    constexpr int kMaxStray = 2;
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    quint32 bits = 0;
    int bitCount = 0;
    int digitsInQuantum = 0;
    int stray = 0;
    for (const char c : text) {
        const int digit = base64Digit(c);
        if (digit >= 0) {
            bits = (bits << 6) | quint32(digit);
            bitCount += 6;
            digitsInQuantum = (digitsInQuantum + 1) % 4;
            if (bitCount >= 8) {
                bitCount -= 8;
                out.append(char((bits >> bitCount) & 0xff));
            }
        } else if (c == '=') {
            // Padding ends a quantum and its spare bits; "=" elsewhere is a stray.
            if (digitsInQuantum >= 2) {
                bitCount = 0;
                digitsInQuantum = 0;
            }
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && ++stray > kMaxStray) {
            return QByteArray();
        }
        bits &= (1u << bitCount) - 1;
    }
    return out;
}

bool isBase64Encoded(const ContentLine &line)
{
    return hasParam(line, QStringLiteral("ENCODING"), QStringLiteral("B"))
        || hasParam(line, QStringLiteral("ENCODING"), QStringLiteral("BASE64"));
}

QByteArray photoData(const ContentLine &line)
{
    if (isBase64Encoded(line))
        return decodeBase64(line.value);
    // vCard 4: an inline data URI; any other URI is a link, never followed.
    const QByteArray &value = line.value;
    if (value.left(5).toLower() == "data:") {
        const qsizetype comma = value.indexOf(',');
        if (comma < 0)
            return QByteArray();
        const QByteArray header = value.mid(5, comma - 5);
        if (!header.toLower().endsWith(";base64"))
            return QByteArray();
        return decodeBase64(value.mid(comma + 1));
    }
    return QByteArray();
}

// Whether a raw line continues the base64 value before it: vCard 2.1 ends
// such a value with an empty line, and some of its writers do not indent the
// lines in between.
bool continuesBase64(const QByteArray &raw)
{
    if (raw.trimmed().isEmpty())
        return false;
    for (const char c : raw)
        if (base64Digit(c) < 0 && c != '=' && c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace

QString AddressBook::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("billwright/contacts"));
}

AddressBook &AddressBook::sharedAddressBook()
{
    static AddressBook book(defaultFolder());
    const QString chosen = UserDefaults::standardUserDefaults().stringForKey(LocationKey);
    book.setFolder(chosen.isEmpty() ? defaultFolder() : QDir::cleanPath(chosen));
    return book;
}

AddressBook::AddressBook(const QString &folder) : m_folder(folder) {}

std::optional<AddressBookPerson> AddressBook::me() const
{
    const QString named = UserDefaults::standardUserDefaults().stringForKey(MeCardKey);
    if (named.isEmpty())
        return std::nullopt;
    // Beside the one file when the book is a file.
    const QFileInfo location(m_folder);
    const QString base = location.isFile() ? location.absolutePath() : m_folder;
    const QString path = QFileInfo(named).isAbsolute() ? named : QDir(base).filePath(named);
    const QList<AddressBookPerson> people = peopleFromFile(path);
    if (people.isEmpty())
        return std::nullopt;
    return people.first();
}

QList<AddressBookPerson> AddressBook::peopleFromFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxFileSize)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.read(MaxFileSize + 1);
    if (data.size() > MaxFileSize)
        return {};
    return peopleFromVCardData(data);
}

QList<AddressBookPerson> AddressBook::peopleFromVCardData(const QByteArray &data)
{
    QList<AddressBookPerson> people;
    cardsFromVCardData(data, &people, nullptr);
    return people;
}

namespace {

// A member reference of a group card: "urn:uuid:X" and plain identifiers.
QString memberUid(const QString &value)
{
    QString uid = unescape(value).trimmed();
    if (uid.startsWith(QStringLiteral("urn:uuid:"), Qt::CaseInsensitive))
        uid = uid.mid(9);
    return uid;
}

// The vCard files of the folder, by name, or the one file; `more` tells
// whether the folder holds files past the first MaxFiles.
QStringList vcardFiles(const QString &folder, bool *more = nullptr)
{
    if (more)
        *more = false;
    if (folder.isEmpty())
        return {};
    // A file chosen by the user is read whatever its name; links are not followed.
    const QFileInfo location(folder);
    if (location.isFile())
        return location.isSymLink() ? QStringList() : QStringList{location.absoluteFilePath()};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.vcf"), QStringLiteral("*.vcard")},
                                                    QDir::Files | QDir::NoSymLinks, QDir::Name);
    QStringList paths;
    for (const QFileInfo &info : entries) {
        if (paths.size() >= AddressBook::MaxFiles) {
            if (more)
                *more = true;
            break;
        }
        paths.append(info.absoluteFilePath());
    }
    return paths;
}

// The bytes of a file, or why they cannot be read.
std::optional<QByteArray> readBounded(const QString &path, AddressBookOmission::Reason *why = nullptr)
{
    const auto fail = [why](AddressBookOmission::Reason reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return fail(AddressBookOmission::Unreadable);
    if (info.size() > AddressBook::MaxFileSize)
        return fail(AddressBookOmission::TooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(AddressBookOmission::Unreadable);
    const QByteArray data = file.read(AddressBook::MaxFileSize + 1);
    if (data.size() > AddressBook::MaxFileSize)
        return fail(AddressBookOmission::TooLarge);
    return data;
}

} // namespace

QStringList AddressBook::files() const
{
    return vcardFiles(m_folder);
}

QList<AddressBookPerson> AddressBook::people() const
{
    return people(nullptr);
}

QList<AddressBookPerson> AddressBook::people(QList<AddressBookOmission> *omitted) const
{
    const auto omit = [omitted](const QString &path, AddressBookOmission::Reason reason) {
        if (omitted)
            omitted->append(AddressBookOmission{path, reason});
    };
    QList<AddressBookPerson> all;
    QSet<QString> seen;
    bool more = false;
    for (const QString &path : vcardFiles(m_folder, &more)) {
        AddressBookOmission::Reason why = AddressBookOmission::Unreadable;
        const std::optional<QByteArray> data = readBounded(path, &why);
        if (!data) {
            omit(path, why);
            continue;
        }
        QList<AddressBookPerson> cards;
        QList<AddressBookGroup> groupCards;
        cardsFromVCardData(*data, &cards, &groupCards);
        if (cards.isEmpty() && groupCards.isEmpty())
            omit(path, AddressBookOmission::NoCards);
        for (const AddressBookPerson &card : std::as_const(cards)) {
            if (all.size() >= MaxPeople) {
                omit(path, AddressBookOmission::TooManyCards);
                return all;
            }
            if (seen.contains(card.uid))
                continue;
            seen.insert(card.uid);
            all.append(card);
        }
    }
    if (more)
        omit(m_folder, AddressBookOmission::TooManyFiles);
    return all;
}

QList<AddressBookGroup> AddressBook::groups() const
{
    QList<AddressBookPerson> all = people();
    QList<AddressBookGroup> groupCards;
    for (const QString &path : vcardFiles(m_folder)) {
        QList<AddressBookGroup> found;
        cardsFromVCardData(readBounded(path).value_or(QByteArray()), nullptr, &found);
        groupCards.append(found);
    }
    return mergedGroups(all, groupCards);
}

QList<AddressBookGroup> AddressBook::mergedGroups(const QList<AddressBookPerson> &people,
                                                  const QList<AddressBookGroup> &groupCards)
{
    QList<AddressBookGroup> groups;
    QHash<QString, qsizetype> byName;
    auto groupNamed = [&groups, &byName](const QString &name) -> AddressBookGroup & {
        const QString key = name.toCaseFolded();
        const auto found = byName.constFind(key);
        if (found != byName.constEnd())
            return groups[*found];
        byName.insert(key, groups.size());
        groups.append(AddressBookGroup{name, {}});
        return groups.last();
    };
    for (const AddressBookGroup &card : groupCards) {
        AddressBookGroup &group = groupNamed(card.name);
        for (const QString &uid : card.memberUids)
            if (!group.memberUids.contains(uid))
                group.memberUids.append(uid);
    }
    for (const AddressBookPerson &person : people) {
        for (const QString &category : person.categories) {
            AddressBookGroup &group = groupNamed(category);
            if (!group.memberUids.contains(person.uid))
                group.memberUids.append(person.uid);
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const AddressBookGroup &a, const AddressBookGroup &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return groups;
}

int AddressBook::defaultNameOrdering() const
{
    return int(UserDefaults::standardUserDefaults().integerForKey(NameOrderingKey));
}

namespace {

// How much the card prefers a value: PREF=1 (vCard 4) to 100, TYPE=pref
// (vCard 3) and a bare PREF (vCard 2.1) count as 1, no preference as 101.
int preference(const ContentLine &line)
{
    bool ok = false;
    const int rank = line.params.value(QStringLiteral("PREF")).value(0).toInt(&ok);
    if (ok && rank >= 1 && rank <= 100)
        return rank;
    return hasParam(line, QStringLiteral("TYPE"), QStringLiteral("PREF")) ? 1 : 101;
}

// The card's lines of one property, the preferred first, else in card order.
QList<const ContentLine *> linesNamed(const QList<ContentLine> &lines, QLatin1StringView name)
{
    QList<const ContentLine *> found;
    for (const ContentLine &line : lines)
        if (line.name == name)
            found.append(&line);
    std::stable_sort(found.begin(), found.end(),
                     [](const ContentLine *a, const ContentLine *b) { return preference(*a) < preference(*b); });
    return found;
}

QString firstText(const QList<ContentLine> &lines, QLatin1StringView name)
{
    for (const ContentLine *line : linesNamed(lines, name)) {
        const QString text = unescape(valueText(*line)).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// The delivery lines of an address as a letter carries them, one a line.
QString deliveryLines(const QStringList &parts)
{
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.value(i).trimmed();
        if (!part.isEmpty())
            lines.append(part);
    }
    return lines.join(u'\n');
}

struct Card {
    QList<ContentLine> lines;
    // The line a 2.1 base64 value goes on in, or -1.
    qsizetype base64Line = -1;
};

void readPerson(const Card &card, AddressBookPerson &person)
{
    const QList<ContentLine> &lines = card.lines;
    const QStringList name = [&] {
        const QList<const ContentLine *> found = linesNamed(lines, QLatin1StringView("N"));
        return found.isEmpty() ? QStringList() : components(valueText(*found.first()));
    }();
    person.lastName = name.value(0);
    person.firstName = name.value(1);
    if (const QList<const ContentLine *> orgs = linesNamed(lines, QLatin1StringView("ORG")); !orgs.isEmpty())
        person.organization = components(valueText(*orgs.first())).value(0).trimmed();
    // Without a structured name, the formatted one; a company card's
    // formatted name is mostly its organisation, which is no person's name.
    if (person.firstName.trimmed().isEmpty() && person.lastName.trimmed().isEmpty()) {
        person.firstName.clear();
        person.lastName.clear();
        const QString formatted = firstText(lines, QLatin1StringView("FN"));
        if (formatted.compare(person.organization, Qt::CaseInsensitive) != 0)
            person.firstName = formatted;
    }
    for (const ContentLine *line : linesNamed(lines, QLatin1StringView("EMAIL"))) {
        const QString email = unescape(valueText(*line)).trimmed();
        if (!email.isEmpty())
            person.emails.append(email);
    }
    for (const ContentLine *line : linesNamed(lines, QLatin1StringView("TEL"))) {
        QString phone = unescape(valueText(*line)).trimmed();
        if (phone.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
            phone = phone.mid(4);
        if (!phone.isEmpty())
            person.phones.append(phone);
    }
    // From vCard 3.0 on, an unescaped comma separates the values of a part
    // of an address (a street of two lines); 2.1 escapes no commas.
    const bool listedParts = firstText(lines, QLatin1StringView("VERSION")) != QLatin1String("2.1");
    for (const ContentLine *line : linesNamed(lines, QLatin1StringView("ADR"))) {
        const QList<QStringList> parts = componentValues(valueText(*line), listedParts);
        const auto part = [&parts](int index, QStringView separator) {
            QStringList values;
            for (const QString &value : parts.value(index)) {
                const QString trimmed = value.trimmed();
                if (!trimmed.isEmpty())
                    values.append(trimmed);
            }
            return values.join(separator);
        };
        AddressBookAddress address;
        address.street = deliveryLines({part(0, u"\n"), part(1, u"\n"), part(2, u"\n")});
        address.city = part(3, u", ");
        address.region = part(4, u", ");
        address.postalCode = part(5, u", ");
        address.country = part(6, u", ");
        person.addresses.append(address);
    }
    for (const ContentLine *line : linesNamed(lines, QLatin1StringView("PHOTO"))) {
        person.imageData = photoData(*line);
        if (!person.imageData.isEmpty())
            break;
    }
    for (const ContentLine &line : lines) {
        if (line.name == QLatin1String("UID") && person.uid.isEmpty()) {
            person.uid = unescape(valueText(line)).trimmed();
        } else if (line.name == QLatin1String("X-ABSHOWAS")) {
            person.isCompany = valueText(line).trimmed().compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0;
        } else if (line.name == QLatin1String("KIND") || line.name == QLatin1String("X-ADDRESSBOOKSERVER-KIND")) {
            const QString kind = valueText(line).trimmed().toLower();
            if (kind == QLatin1String("org") || kind == QLatin1String("organization"))
                person.isCompany = true;
        } else if (line.name == QLatin1String("CATEGORIES")) {
            // Categories are separated by unescaped commas.
            QString current;
            QStringList found;
            const QString value = valueText(line);
            for (qsizetype c = 0; c < value.size(); ++c) {
                if (value.at(c) == u'\\' && c + 1 < value.size()) {
                    current.append(value.at(c));
                    current.append(value.at(++c));
                } else if (value.at(c) == u',') {
                    found.append(unescape(current).trimmed());
                    current.clear();
                } else {
                    current.append(value.at(c));
                }
            }
            found.append(unescape(current).trimmed());
            for (const QString &category : std::as_const(found))
                if (!category.isEmpty() && !person.categories.contains(category))
                    person.categories.append(category);
        }
    }
    if (person.uid.isEmpty())
        person.uid = AddressBook::contentIdentifier(person);
}

void readGroup(const Card &card, AddressBookGroup &group)
{
    group.name = firstText(card.lines, QLatin1StringView("FN"));
    for (const ContentLine &line : card.lines) {
        if (line.name != QLatin1String("MEMBER") && line.name != QLatin1String("X-ADDRESSBOOKSERVER-MEMBER"))
            continue;
        const QString uid = memberUid(valueText(line));
        if (!uid.isEmpty() && !group.memberUids.contains(uid))
            group.memberUids.append(uid);
    }
}

bool isGroupCard(const Card &card)
{
    for (const ContentLine &line : card.lines)
        if ((line.name == QLatin1String("KIND") || line.name == QLatin1String("X-ADDRESSBOOKSERVER-KIND"))
            && valueText(line).trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString AddressBook::contentIdentifier(const AddressBookPerson &person)
{
    const auto normal = [](const QString &text) {
        return text.normalized(QString::NormalizationForm_C).simplified().toCaseFolded();
    };
    QStringList said = {normal(person.lastName), normal(person.firstName), normal(person.organization),
                        normal(person.emails.value(0))};
    if (said.join(QString()).isEmpty()) {
        for (const QString &phone : person.phones)
            said.append(normal(phone));
        for (const AddressBookAddress &address : person.addresses)
            said.append(normal(QStringList{address.street, address.postalCode, address.city, address.region,
                                           address.country}
                                   .join(u'\n')));
    }
    const QByteArray digest =
        QCryptographicHash::hash(said.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("card:") + QString::fromLatin1(digest.left(40));
}

namespace {

// vCard text as UTF-8 bytes: files written as UTF-16 start with a byte order
// mark (programs on Windows save them so), which UTF-8 files may have too.
// Sets `unicode` when the text was UTF-16, whose cards' character sets no
// longer apply to the bytes.
QByteArray vcardBytes(const QByteArray &data, bool *unicode)
{
    *unicode = false;
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.mid(3);
    const bool little = data.startsWith("\xFF\xFE");
    if (!little && !data.startsWith("\xFE\xFF"))
        return data;
    *unicode = true;
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(data).sliced(2));
    return text.toUtf8();
}

// A BEGIN:VCARD line, as far as the cards go.
bool beginsCard(const ContentLine &line)
{
    return line.name == QLatin1String("BEGIN")
        && valueText(line).trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
}

} // namespace

void AddressBook::cardsFromVCardData(const QByteArray &data, QList<AddressBookPerson> *peopleOut,
                                     QList<AddressBookGroup> *groupsOut)
{
    if (data.size() > MaxFileSize)
        return;
    bool unicode = false;
    const QByteArray text = vcardBytes(data, &unicode);
    std::optional<Card> card;
    const auto finish = [&card, peopleOut, groupsOut] {
        if (!card)
            return;
        if (isGroupCard(*card)) {
            AddressBookGroup group;
            readGroup(*card, group);
            if (groupsOut && !group.name.isEmpty())
                groupsOut->append(group);
        } else if (peopleOut) {
            AddressBookPerson person;
            readPerson(*card, person);
            peopleOut->append(person);
        }
        card.reset();
    };
    for (const QByteArray &rawLine : unfold(text)) {
        std::optional<ContentLine> line = parseLine(rawLine);
        if (!line) {
            if (card && card->base64Line >= 0 && continuesBase64(rawLine))
                card->lines[card->base64Line].value.append(rawLine);
            else if (card)
                card->base64Line = -1;
            continue;
        }
        if (unicode)
            line->params.remove(QStringLiteral("CHARSET"));
        // A card ends at its END, and where the common readers end it too:
        // at the next card's BEGIN, or at the end of the file.
        if (beginsCard(*line)) {
            if (card && !card->lines.isEmpty())
                finish();
            card = Card();
            continue;
        }
        if (!card)
            continue;
        if (line->name == QLatin1String("END")) {
            // Two files joined without a line break between them:
            // "END:VCARDBEGIN:VCARD".
            QByteArray rest = line->value.trimmed();
            const bool endsCard = rest.left(5).compare("VCARD", Qt::CaseInsensitive) == 0;
            rest = rest.mid(5).trimmed();
            if (rest.startsWith("\xEF\xBB\xBF"))
                rest = rest.mid(3);
            finish();
            if (endsCard && !rest.isEmpty())
                if (const std::optional<ContentLine> next = parseLine(rest); next && beginsCard(*next))
                    card = Card();
            continue;
        }
        card->base64Line = isBase64Encoded(*line) ? card->lines.size() : -1;
        card->lines.append(std::move(*line));
    }
    if (card && !card->lines.isEmpty())
        finish();
}

} // namespace platform
