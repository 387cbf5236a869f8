#include "platform/services/AddressBook.h"

#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace platform {

const QString AddressBook::MeCardKey = QStringLiteral("AddressBookMeCard");
const QString AddressBook::NameOrderingKey = QStringLiteral("AddressBookNameOrdering");
const QString AddressBook::LocationKey = QStringLiteral("AddressBookLocation");

namespace {

// One content line: "[group.]NAME;PARAM=VALUE;...:value".
struct ContentLine {
    QString name;                       // upper case, without the group
    QHash<QString, QStringList> params; // upper-case keys; bare 2.1 parameters under ""
    QString value;                      // still escaped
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
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        qsizetype rawEnd = end;
        if (rawEnd > start && data.at(rawEnd - 1) == '\r')
            --rawEnd;
        const QByteArrayView raw(data.constData() + start, rawEnd - start);
        start = end + 1;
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
        if (end == data.size())
            break;
    }
    if (haveCurrent)
        lines.append(current);
    return lines;
}

std::optional<ContentLine> parseLine(const QString &line)
{
    ContentLine result;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && line.at(i) != u';' && line.at(i) != u':')
        ++i;
    if (i >= n)
        return std::nullopt;
    QString name = line.left(i).trimmed().toUpper();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.isEmpty())
        return std::nullopt;
    result.name = name;
    while (i < n && line.at(i) == u';') {
        ++i;
        QString param;
        bool quoted = false;
        while (i < n) {
            const QChar c = line.at(i);
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && (c == u';' || c == u':'))
                break;
            param.append(c);
            ++i;
        }
        const qsizetype eq = param.indexOf(u'=');
        if (eq < 0) {
            result.params[QString()].append(param.trimmed().toUpper());
        } else {
            const QString key = param.left(eq).trimmed().toUpper();
            for (QString v : param.mid(eq + 1).split(u',')) {
                v = v.trimmed();
                if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                    v = v.mid(1, v.size() - 2);
                result.params[key].append(v.toUpper());
            }
        }
    }
    if (i >= n || line.at(i) != u':')
        return std::nullopt;
    result.value = line.mid(i + 1);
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

QByteArray decodeBase64(const QString &text)
{
    QByteArray compact = text.toLatin1();
    compact.replace(' ', QByteArray()).replace('\t', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

QByteArray photoData(const ContentLine &line)
{
    if (hasParam(line, QStringLiteral("ENCODING"), QStringLiteral("B"))
        || hasParam(line, QStringLiteral("ENCODING"), QStringLiteral("BASE64")))
        return decodeBase64(line.value);
    // vCard 4: an inline data URI; any other URI is a link, never followed.
    if (line.value.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = line.value.indexOf(u',');
        if (comma < 0)
            return QByteArray();
        const QString header = line.value.mid(5, comma - 5);
        if (!header.endsWith(QStringLiteral(";base64"), Qt::CaseInsensitive))
            return QByteArray();
        return decodeBase64(line.value.mid(comma + 1));
    }
    return QByteArray();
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

QStringList vcardFiles(const QString &folder)
{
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
                                                    QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    QStringList paths;
    for (const QFileInfo &info : entries) {
        if (paths.size() >= AddressBook::MaxFiles)
            break;
        paths.append(info.absoluteFilePath());
    }
    return paths;
}

QByteArray readBounded(const QString &path)
{
    QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() > AddressBook::MaxFileSize)
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray data = file.read(AddressBook::MaxFileSize + 1);
    return data.size() > AddressBook::MaxFileSize ? QByteArray() : data;
}

} // namespace

QStringList AddressBook::files() const
{
    return vcardFiles(m_folder);
}

QList<AddressBookPerson> AddressBook::people() const
{
    QList<AddressBookPerson> all;
    QSet<QString> seen;
    for (const QString &path : vcardFiles(m_folder)) {
        QList<AddressBookPerson> cards;
        cardsFromVCardData(readBounded(path), &cards, nullptr);
        const QString fileName = QFileInfo(path).fileName();
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (all.size() >= MaxPeople)
                return all;
            AddressBookPerson &card = cards[i];
            if (card.uid.isEmpty())
                card.uid = fileName + QLatin1Char('#') + QString::number(i + 1);
            if (seen.contains(card.uid))
                continue;
            seen.insert(card.uid);
            all.append(card);
        }
    }
    return all;
}

QList<AddressBookGroup> AddressBook::groups() const
{
    QList<AddressBookPerson> all = people();
    QList<AddressBookGroup> groupCards;
    for (const QString &path : vcardFiles(m_folder)) {
        QList<AddressBookGroup> found;
        cardsFromVCardData(readBounded(path), nullptr, &found);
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

void AddressBook::cardsFromVCardData(const QByteArray &data, QList<AddressBookPerson> *peopleOut,
                                     QList<AddressBookGroup> *groupsOut)
{
    QList<AddressBookPerson> discardPeople;
    QList<AddressBookPerson> &people = peopleOut ? *peopleOut : discardPeople;
    if (data.size() > MaxFileSize)
        return;
    std::optional<AddressBookPerson> card;
    AddressBookGroup groupCard;
    bool isGroup = false;
    for (const QByteArray &rawLine : unfold(data)) {
        const bool quotedPrintable = hasQuotedPrintable(rawLine);
        std::optional<ContentLine> line = parseLine(QString::fromUtf8(rawLine));
        if (!line)
            continue;
        if (quotedPrintable) {
            const qsizetype colon = rawLine.indexOf(':');
            line->value = QString::fromUtf8(decodeQuotedPrintable(rawLine.mid(colon + 1)));
        }
        const QString &name = line->name;
        if (name == QLatin1String("BEGIN") && line->value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            card = AddressBookPerson();
            groupCard = AddressBookGroup();
            isGroup = false;
            continue;
        }
        if (!card)
            continue;
        if (name == QLatin1String("END")) {
            if (!isGroup)
                people.append(*card);
            else if (groupsOut && !groupCard.name.isEmpty())
                groupsOut->append(groupCard);
            card.reset();
            continue;
        }
        if (name == QLatin1String("FN")) {
            groupCard.name = unescape(line->value).trimmed();
        } else if (name == QLatin1String("MEMBER") || name == QLatin1String("X-ADDRESSBOOKSERVER-MEMBER")) {
            const QString uid = memberUid(line->value);
            if (!uid.isEmpty() && !groupCard.memberUids.contains(uid))
                groupCard.memberUids.append(uid);
        } else if (name == QLatin1String("CATEGORIES")) {
            // Categories are separated by unescaped commas.
            QString current;
            QStringList found;
            const QString &value = line->value;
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
                if (!category.isEmpty() && !card->categories.contains(category))
                    card->categories.append(category);
        }
        if (name == QLatin1String("UID")) {
            card->uid = unescape(line->value);
        } else if (name == QLatin1String("N")) {
            const QStringList parts = components(line->value);
            card->lastName = parts.value(0);
            card->firstName = parts.value(1);
        } else if (name == QLatin1String("ORG")) {
            card->organization = components(line->value).value(0);
        } else if (name == QLatin1String("EMAIL")) {
            const QString email = unescape(line->value).trimmed();
            if (!email.isEmpty())
                card->emails.append(email);
        } else if (name == QLatin1String("TEL")) {
            QString phone = unescape(line->value).trimmed();
            if (phone.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
                phone = phone.mid(4);
            if (!phone.isEmpty())
                card->phones.append(phone);
        } else if (name == QLatin1String("ADR")) {
            const QStringList parts = components(line->value);
            AddressBookAddress address;
            address.street = parts.value(2);
            address.city = parts.value(3);
            address.postalCode = parts.value(5);
            address.country = parts.value(6);
            card->addresses.append(address);
        } else if (name == QLatin1String("PHOTO")) {
            if (card->imageData.isEmpty())
                card->imageData = photoData(*line);
        } else if (name == QLatin1String("X-ABSHOWAS")) {
            card->isCompany = line->value.trimmed().compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0;
        } else if (name == QLatin1String("KIND") || name == QLatin1String("X-ADDRESSBOOKSERVER-KIND")) {
            const QString kind = line->value.trimmed().toLower();
            if (kind == QLatin1String("org") || kind == QLatin1String("organization"))
                card->isCompany = true;
            else if (kind == QLatin1String("group"))
                isGroup = true;
        }
    }
}

} // namespace platform
