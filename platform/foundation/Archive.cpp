/*
 * Turns a QVariant tree into a short fixed header followed by CBOR, and turns such bytes back into
 * a tree. Archive::encode runs a recursive Encoder over the value, while Archive::decode checks
 * header and size and then lets a Decoder walk the body under limits on depth and element count.
 * The two classes mirror each other, so a change to how one writes a kind of value needs the
 * matching change in the other. Types they do not handle themselves go through a process-wide,
 * mutex-guarded registry of converter pairs, which must be filled by registerType before a value
 * of such a type is encoded or decoded. A failure at one point makes the whole call answer an
 * empty result, never a partial one.
 */
#include "platform/foundation/Archive.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <limits>
#include <mutex>

namespace platform {

namespace {

// "BWAR", a zero byte and the format version.
constexpr char kMagic[] = {'B', 'W', 'A', 'R', '\0', '\1'};
// Counts the terminating version byte too: four letters, a zero and the version make 6 bytes. The
// array is a list of characters rather than a string literal, so no extra trailing zero slips into
// the size.
constexpr qsizetype kHeaderSize = sizeof(kMagic);

// CBOR tags: numeric date-times (seconds since the epoch), URIs, and typed
// values as [type name, payload].
constexpr quint64 kTagEpochDate = 1;
constexpr quint64 kTagUri = 32;
constexpr quint64 kTagTyped = 27;

// Written by the encoder and matched by the decoder without the registry, which is why
// registerType refuses this name.
const QString kDecimalType = QStringLiteral("decimal");

// One registered type. Lookups hand out copies of this, so the converters can be called after the
// registry's lock is released.
struct TypeEntry {
    QString name;
    QMetaType metaType;
    Archive::Converter toPlain;
    Archive::Converter fromPlain;
};

// The two maps change together under the mutex: every name held in nameByMetaType is also a key of
// byName, which lookupByMetaType relies on when it goes from id to name to entry.
struct Registry {
    std::mutex mutex;
    QHash<QString, TypeEntry> byName;
    QHash<int, QString> nameByMetaType;
};

// A function-local static is built on first use, and C++ makes that thread-safe, so registering
// from another file's static initializer works whatever the initialization order.
Registry &registry()
{
    static Registry instance;
    return instance;
}

// Copies the entry out while the lock is held. A pointer into the hash could dangle once another
// thread's insert makes it rehash.
bool lookupByMetaType(QMetaType type, TypeEntry *entry)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.nameByMetaType.constFind(type.id());
    if (it == r.nameByMetaType.cend())
        return false;
    *entry = r.byName.value(*it);
    return true;
}

bool lookupByName(const QString &name, TypeEntry *entry)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.byName.constFind(name);
    if (it == r.byName.cend())
        return false;
    *entry = *it;
    return true;
}

// ---- encoding --------------------------------------------------------------

class Encoder {
public:
    // The writer keeps the pointer it is given, so the array must outlive the encoder.
    explicit Encoder(QByteArray *out) : m_writer(out) {}

    // Writes one value and calls itself, through list() and map(), for what it contains. `nested`
    // is true only for items of a list or map, where an absent value is allowed. On false the
    // output may end in the middle of a container, so the caller has to discard it.
    bool value(const QVariant &v, int depth, bool nested)
    {
        // encode() starts at depth 1, so with the default limit of 100 a call at depth 100 still
        // writes and one at 101 is refused. This also bounds the recursion.
        if (depth > Archive::Limits().maxDepth)
            return false;
        if (!v.isValid()) {
            // Absent values exist only inside containers.
            if (!nested)
                return false;
            m_writer.append(QCborSimpleType::Undefined);
            return true;
        }
        const QMetaType metaType = v.metaType();
        const int type = metaType.id();
        // These types get their ids at run time, so they cannot be case labels and are compared
        // before the switch.
        if (type == qMetaTypeId<Decimal>()) {
            m_writer.append(QCborTag(kTagTyped));
            m_writer.startArray(2);
            m_writer.append(kDecimalType);
            m_writer.append(v.value<Decimal>().toString());
            m_writer.endArray();
            return true;
        }
        if (type == qMetaTypeId<Date>())
            return date(v.value<Date>().secondsSinceEpoch());
        // A list of object references (what a window keeps of a selection)
        // is written as a plain list of URLs.
        if (type == qMetaTypeId<QList<QUrl>>()) {
            QVariantList urls;
            for (const QUrl &url : v.value<QList<QUrl>>())
                urls.append(url);
            return list(urls, depth);
        }
        switch (type) {
        case QMetaType::Nullptr: m_writer.append(nullptr); return true;
        case QMetaType::Bool: m_writer.append(v.toBool()); return true;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
            // Each type listed above fits in qint64 without loss; the largest 32-bit unsigned
            // value, 4294967295, stays positive.
            m_writer.append(v.toLongLong());
            return true;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const quint64 u = v.toULongLong();
            // Integers come back as qint64, so 9223372036854775807 is the largest that can be
            // written; one more is refused rather than wrapped to a negative number.
            if (u > quint64(std::numeric_limits<qint64>::max()))
                return false;
            m_writer.append(qint64(u));
            return true;
        }
        case QMetaType::Double:
        case QMetaType::Float: m_writer.append(v.toDouble()); return true;
        case QMetaType::QString: m_writer.append(v.toString()); return true;
        case QMetaType::QByteArray: m_writer.append(v.toByteArray()); return true;
        case QMetaType::QUrl: {
            const QUrl url = v.toUrl();
            // A default-constructed QUrl is invalid as well, so an empty URL makes the encoding
            // fail instead of being written as empty text.
            if (!url.isValid())
                return false;
            m_writer.append(QCborTag(kTagUri));
            // The fully encoded form is what the decoder's strict parsing expects; a prettier form
            // could carry characters that strict mode rejects.
            m_writer.append(url.toString(QUrl::FullyEncoded));
            return true;
        }
        case QMetaType::QDateTime: {
            const QDateTime dateTime = v.toDateTime();
            if (!dateTime.isValid())
                return false;
            return date(Date::fromDateTime(dateTime).secondsSinceEpoch());
        }
        case QMetaType::QVariantList: return list(v.toList(), depth);
        case QMetaType::QStringList: {
            // The strings are written without a type mark, so the list is read back as a
            // QVariantList of QString values.
            const QStringList strings = v.toStringList();
            m_writer.startArray(quint64(strings.size()));
            for (const QString &s : strings)
                m_writer.append(s);
            m_writer.endArray();
            return true;
        }
        case QMetaType::QVariantMap: return map(v.toMap(), depth);
        case QMetaType::QVariantHash: {
            const QVariantHash hash = v.toHash();
            QVariantMap sorted; // a stable order makes equal values give equal bytes
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                sorted.insert(it.key(), it.value());
            return map(sorted, depth);
        }
        default: break;
        }
        TypeEntry entry;
        if (!lookupByMetaType(metaType, &entry))
            return false;
        // The registry lock is no longer held here, so a converter may itself use the registry
        // without deadlock.
        const QVariant plain = entry.toPlain(v);
        if (!plain.isValid())
            return false;
        m_writer.append(QCborTag(kTagTyped));
        m_writer.startArray(2);
        m_writer.append(entry.name);
        // The payload goes back through value(), so it may hold containers or further registered
        // types. Passing false for `nested` refuses an absent payload, as the decoder does. The
        // extra depth stops a converter that keeps yielding its own type from recursing forever.
        const bool ok = value(plain, depth + 1, false);
        m_writer.endArray();
        return ok;
    }

private:
    QCborStreamWriter m_writer;

    bool date(double seconds)
    {
        // The decoder refuses a date that is NaN or infinite, so one is never written. Plain
        // doubles do not pass through here and may have those values.
        if (!std::isfinite(seconds))
            return false;
        m_writer.append(QCborTag(kTagEpochDate));
        m_writer.append(seconds);
        return true;
    }

    bool list(const QVariantList &items, int depth)
    {
        // The item count is written before the items, so the loop must write exactly that many; an
        // absent item therefore gets its own marker instead of being skipped.
        m_writer.startArray(quint64(items.size()));
        for (const QVariant &item : items) {
            if (!value(item, depth + 1, true))
                return false;
        }
        m_writer.endArray();
        return true;
    }

    bool map(const QVariantMap &items, int depth)
    {
        // QVariantMap iterates in key order, so the order of insertion does not affect the bytes.
        m_writer.startMap(quint64(items.size()));
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            m_writer.append(it.key());
            if (!value(it.value(), depth + 1, true))
                return false;
        }
        m_writer.endMap();
        return true;
    }
};

// ---- decoding --------------------------------------------------------------

class Decoder {
public:
    // m_size is kept because the length checks and the test for trailing bytes compare the
    // reader's offset with it.
    Decoder(const QByteArray &cbor, const Archive::Limits &limits)
        : m_reader(cbor), m_size(cbor.size()), m_limits(limits)
    {
    }

    QVariant document()
    {
        // Success is reported apart from the result, because an invalid QVariant is also the
        // proper value of an absent item.
        bool ok = false;
        QVariant result = value(1, false, &ok);
        if (!ok || m_reader.lastError() != QCborError::NoError)
            return {};
        // Exactly one item: nothing may follow it.
        if (m_reader.currentOffset() != m_size || m_reader.type() != QCborStreamReader::Invalid)
            return {};
        return result;
    }

private:
    QCborStreamReader m_reader;
    qsizetype m_size;
    Archive::Limits m_limits;
    // Runs over the whole document and is never reset: each call of value() adds one and each map
    // key adds one, so many small containers cannot get round the limit.
    qsizetype m_elements = 0;

    qsizetype remaining() const { return m_size - m_reader.currentOffset(); }

    // Reads a text item and moves past it. It checks the item's type itself, because map keys,
    // type names, decimals and URLs call it without looking first.
    bool text(QString *out)
    {
        if (!m_reader.isString())
            return false;
        // A declared length beyond the bytes left is a lie; refuse it before
        // anything is allocated.
        if (m_reader.isLengthKnown() && m_reader.length() > quint64(remaining()))
            return false;
        QString result;
        // The reader delivers a string in chunks and steps to the next item only when it reports
        // EndOfString, so the loop has to run until then, even for an empty string.
        auto chunk = m_reader.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            result += chunk.data;
            chunk = m_reader.readString();
        }
        if (chunk.status != QCborStreamReader::EndOfString)
            return false;
        *out = result;
        return true;
    }

    // Unlike text(), this does not check the item's type; value() calls it only on a byte array.
    bool bytes(QByteArray *out)
    {
        if (m_reader.isLengthKnown() && m_reader.length() > quint64(remaining()))
            return false;
        QByteArray result;
        auto chunk = m_reader.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            result += chunk.data;
            chunk = m_reader.readByteArray();
        }
        if (chunk.status != QCborStreamReader::EndOfString)
            return false;
        // Keep "empty" apart from "absent".
        *out = result.isNull() ? QByteArray("") : result;
        return true;
    }

    // Reads an integer that fits qint64 and moves past it; one outside that range is an error
    // rather than being rounded or wrapped.
    bool integer(qint64 *out)
    {
        if (m_reader.isUnsignedInteger()) {
            const quint64 u = m_reader.toUnsignedInteger();
            if (u > quint64(std::numeric_limits<qint64>::max()))
                return false;
            *out = qint64(u);
        } else if (m_reader.isNegativeInteger()) {
            // QCborNegativeInteger holds the absolute value, with 0 for -2^64.
            const quint64 magnitude = quint64(m_reader.toNegativeInteger());
            // A magnitude of 5 gives -5. The magnitude 2^63 is allowed but chosen apart below,
            // since it stands for the smallest qint64 and has no positive qint64 to negate.
            if (magnitude == 0 || magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
                return false;
            *out = magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                               : -qint64(magnitude);
        } else {
            return false;
        }
        return m_reader.next();
    }

    // Accepts integers as well as the three float widths, because a date's seconds may be written
    // as a whole number. value() calls this only for floats, so the integer branch serves tagged
    // dates.
    bool number(double *out)
    {
        if (m_reader.isDouble())
            *out = m_reader.toDouble();
        else if (m_reader.isFloat())
            *out = double(m_reader.toFloat());
        else if (m_reader.isFloat16())
            *out = double(float(m_reader.toFloat16()));
        else {
            qint64 i = 0;
            if (!integer(&i))
                return false;
            *out = double(i);
            // integer() has already moved the reader on; falling through to next() would skip the
            // following item.
            return true;
        }
        return m_reader.next();
    }

    // Decodes the item at the reader and leaves the reader just after it. `*ok` starts false, so
    // each early return counts as a failure, and callers must test it rather than the result's
    // validity.
    QVariant value(int depth, bool nested, bool *ok)
    {
        *ok = false;
        if (depth > m_limits.maxDepth || ++m_elements > m_limits.maxElements)
            return {};
        switch (m_reader.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger: {
            qint64 i = 0;
            if (!integer(&i))
                return {};
            *ok = true;
            return QVariant(i);
        }
        case QCborStreamReader::Float16:
        case QCborStreamReader::Float:
        case QCborStreamReader::Double: {
            double d = 0;
            if (!number(&d))
                return {};
            *ok = true;
            return QVariant(d);
        }
        case QCborStreamReader::String: {
            QString s;
            if (!text(&s))
                return {};
            *ok = true;
            return QVariant(s);
        }
        case QCborStreamReader::ByteArray: {
            QByteArray b;
            if (!bytes(&b))
                return {};
            *ok = true;
            return QVariant(b);
        }
        // An undefined item inside a container gives an invalid QVariant with `*ok` true, the
        // counterpart of the encoder's absent value. At the top level, or as a typed payload, it
        // is refused, as are other simple types.
        case QCborStreamReader::SimpleType: {
            const QCborSimpleType simple = m_reader.toSimpleType();
            QVariant result;
            if (simple == QCborSimpleType::True || simple == QCborSimpleType::False)
                result = QVariant(simple == QCborSimpleType::True);
            else if (simple == QCborSimpleType::Null)
                result = QVariant::fromValue(nullptr);
            else if (simple == QCborSimpleType::Undefined && nested)
                result = QVariant();
            else
                return {};
            if (!m_reader.next())
                return {};
            *ok = true;
            return result;
        }
        case QCborStreamReader::Array: return list(depth, ok);
        case QCborStreamReader::Map: return map(depth, ok);
        case QCborStreamReader::Tag: return tagged(depth, ok);
        default: return {};
        }
    }

    QVariant list(int depth, bool *ok)
    {
        // Each item takes at least one byte, so an array that declares 1000 items with 10 bytes
        // left is refused before it is entered. An array without a declared length is bounded by
        // the loop and the element limit.
        if (m_reader.isLengthKnown() && m_reader.length() > quint64(remaining()))
            return {};
        if (!m_reader.enterContainer())
            return {};
        QVariantList items;
        while (m_reader.lastError() == QCborError::NoError && m_reader.hasNext()) {
            bool itemOk = false;
            QVariant item = value(depth + 1, true, &itemOk);
            if (!itemOk)
                return {};
            items.append(std::move(item));
        }
        if (m_reader.lastError() != QCborError::NoError || !m_reader.leaveContainer())
            return {};
        *ok = true;
        return QVariant(items);
    }

    QVariant map(int depth, bool *ok)
    {
        // Each entry takes at least two bytes.
        if (m_reader.isLengthKnown() && m_reader.length() > quint64(remaining()) / 2)
            return {};
        if (!m_reader.enterContainer())
            return {};
        QVariantMap items;
        while (m_reader.lastError() == QCborError::NoError && m_reader.hasNext()) {
            QString key;
            // The key is counted here and its value in value(), so a map of 3 plain entries uses 7
            // elements: itself, 3 keys and 3 values. A key that is not text or that repeats makes
            // the decoding fail, so one entry cannot silently replace another.
            if (++m_elements > m_limits.maxElements || !text(&key) || items.contains(key))
                return {};
            bool itemOk = false;
            QVariant item = value(depth + 1, true, &itemOk);
            if (!itemOk)
                return {};
            items.insert(key, std::move(item));
        }
        if (m_reader.lastError() != QCborError::NoError || !m_reader.leaveContainer())
            return {};
        *ok = true;
        return QVariant(items);
    }

    // Step past the tag and read the item it marks directly, not through value(), so each tag
    // accepts only its own kind of content. A tag other than the three known ones fails the
    // decoding instead of being dropped.
    QVariant tagged(int depth, bool *ok)
    {
        const quint64 tag = quint64(m_reader.toTag());
        if (!m_reader.next())
            return {};
        if (tag == kTagEpochDate) {
            double seconds = 0;
            if (!number(&seconds) || !std::isfinite(seconds))
                return {};
            *ok = true;
            return QVariant::fromValue(Date(seconds));
        }
        if (tag == kTagUri) {
            QString text;
            if (!this->text(&text))
                return {};
            // Strict mode rejects malformed text that Qt's tolerant mode would repair, so a URL is
            // not quietly changed on the way in.
            const QUrl url(text, QUrl::StrictMode);
            if (!url.isValid())
                return {};
            *ok = true;
            return QVariant(url);
        }
        if (tag != kTagTyped)
            return {};

        // [type name, payload]
        if (!m_reader.isArray() || !m_reader.isLengthKnown() || m_reader.length() != 2 || !m_reader.enterContainer())
            return {};
        QString typeName;
        if (!text(&typeName) || !m_reader.hasNext())
            return {};
        QVariant result;
        if (typeName == kDecimalType) {
            QString digits;
            // The length is bounded before parsing, to keep the parser's work small.
            if (!text(&digits) || digits.size() > 200)
                return {};
            // Not-a-number is accepted only in this exact spelling; other text that parses to NaN
            // is refused below.
            if (digits == QLatin1String("NaN")) {
                result = QVariant::fromValue(Decimal::notANumber());
            } else {
                bool parsed = false;
                const Decimal d = Decimal::fromString(digits, &parsed);
                if (!parsed || d.isNaN())
                    return {};
                result = QVariant::fromValue(d);
            }
        } else {
            TypeEntry entry;
            if (!lookupByName(typeName, &entry))
                return {};
            bool payloadOk = false;
            const QVariant payload = value(depth + 1, false, &payloadOk);
            if (!payloadOk)
                return {};
            result = entry.fromPlain(payload);
            // Checking the type as well as validity keeps a converter from handing back some other
            // type under this name; callers can count on the registered one.
            if (!result.isValid() || result.metaType() != entry.metaType)
                return {};
        }
        // The payload must have used up the array, and leaving it puts the reader on whatever
        // follows the typed value.
        if (m_reader.hasNext() || !m_reader.leaveContainer())
            return {};
        *ok = true;
        return result;
    }
};

} // namespace

// The body is built apart from the header, so when the encoder gives up halfway its partial output
// is simply dropped.
QByteArray Archive::encode(const QVariant &value)
{
    QByteArray out(kMagic, kHeaderSize);
    QByteArray body;
    Encoder encoder(&body);
    if (!encoder.value(value, 1, false))
        return QByteArray();
    out += body;
    return out;
}

QVariant Archive::decode(const QByteArray &data)
{
    return decode(data, Limits());
}

QVariant Archive::decode(const QByteArray &data, const Limits &limits)
{
    // The limit on bytes includes the header. Data that is only the 6 header bytes is refused
    // here, since there is no item to read.
    if (!hasArchiveHeader(data) || data.size() > limits.maxBytes || data.size() == kHeaderSize)
        return QVariant();
    // Wraps the caller's bytes without copying them, so `data` must stay alive and unchanged while
    // the decoder runs; both locals end with this call.
    const QByteArray body = QByteArray::fromRawData(data.constData() + kHeaderSize, data.size() - kHeaderSize);
    Decoder decoder(body, limits);
    return decoder.document();
}

// Compares all 6 bytes, the version included, so data with another version byte does not count as
// an archive. The size test comes first, so short or null data is never read past its end.
bool Archive::hasArchiveHeader(const QByteArray &data)
{
    return data.size() >= kHeaderSize && std::equal(kMagic, kMagic + kHeaderSize, data.constData());
}

bool Archive::registerType(const QString &typeName, QMetaType metaType, Converter toPlain, Converter fromPlain)
{
    if (typeName.isEmpty() || typeName == kDecimalType || !metaType.isValid() || !toPlain || !fromPlain)
        return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Both keys are checked before either map is changed, and under the same lock as the inserts,
    // so a refused registration leaves no half entry and two threads cannot both claim a name.
    if (r.byName.contains(typeName) || r.nameByMetaType.contains(metaType.id()))
        return false;
    r.byName.insert(typeName, TypeEntry{typeName, metaType, std::move(toPlain), std::move(fromPlain)});
    r.nameByMetaType.insert(metaType.id(), typeName);
    return true;
}

// Answers true for the built-in decimal name although it has no entry in the registry.
bool Archive::isTypeRegistered(const QString &typeName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return typeName == kDecimalType || r.byName.contains(typeName);
}

} // namespace platform
