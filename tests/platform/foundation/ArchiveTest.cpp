/*
 * Drives the archive encoder and decoder from both sides: values go out and come back for
 * comparison, and hand-built or damaged bytes go straight into the decoder. An encoder failure
 * shows as a null byte array and a decoder failure as an invalid QVariant, so the refusal tests
 * check for those two results. Comparison runs through a pair of helpers that call each other and
 * follow nested maps and lists down to their leaves. Type registration is state shared by the
 * whole process, so the tests that need the sample type first call a helper that registers it
 * once.
 */
#include "platform/foundation/Archive.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <gtest/gtest.h>

#include <QCborStreamWriter>
#include <QPoint>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>
#include <cmath>
#include <limits>

using platform::Archive;
using platform::Date;
using platform::Decimal;

namespace {

// The length 6 is given because the text holds a zero byte. Without it the array would stop after
// the first four characters.
const QByteArray kHeader("BWAR\0\1", 6);

// A stand-in for a higher layer's value type, registered as the graphics
// layer registers its colours.
struct Swatch {
    int red = 0;
    int green = 0;
    bool operator==(const Swatch &o) const { return red == o.red && green == o.green; }
};

} // namespace

// The macro specialises a template at global scope, so the unnamed namespace closes before it and
// opens again after it. It has to come before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(Swatch)

namespace {

// Registers the sample type with a pair of converters: the first turns a value into plain archive
// values, the second rebuilds the value or returns an invalid QVariant to refuse it.
void registerSwatch()
{
    // The static makes registration run once per process, however many tests call this and in
    // whatever order. A repeated call could fail, because the name would already be taken.
    static const bool registered = Archive::registerType(
        QStringLiteral("test.swatch"), QMetaType::fromType<Swatch>(),
        [](const QVariant &v) {
            // The parts are widened to qint64, the integer type the decoder hands back, so the
            // reader below can insist on exactly that type.
            const Swatch s = v.value<Swatch>();
            return QVariant(QVariantList{qint64(s.red), qint64(s.green)});
        },
        [](const QVariant &plain) {
            // The metatype is tested as well as the size because toList() also converts other list
            // types, such as a string list.
            const QVariantList parts = plain.toList();
            if (plain.metaType().id() != QMetaType::QVariantList || parts.size() != 2)
                return QVariant();
            for (const QVariant &p : parts) {
                // Both the type and the range 0 to 255 must hold. A part of 10 passes, while 999
                // makes the whole value invalid.
                if (p.metaType().id() != QMetaType::LongLong || p.toLongLong() < 0 || p.toLongLong() > 255)
                    return QVariant();
            }
            // The range check above keeps both casts to int lossless.
            return QVariant::fromValue(Swatch{int(parts[0].toLongLong()), int(parts[1].toLongLong())});
        });
    ASSERT_TRUE(registered);
}

// Builds one map with a wide mix of values an archive can carry, nested and empty containers
// included. Integers are qint64 on purpose: a plain int comes back as qint64, and the strict type
// check in expectSame would then fail. The key "absent" holds an invalid QVariant, which is
// accepted inside a map although encode refuses one at the top.
QVariantMap copyDictionary()
{
    return QVariantMap{
        {QStringLiteral("entity"), QStringLiteral("Invoice")},
        {QStringLiteral("uri"), QUrl(QStringLiteral("x-qvdb://4F2A/Invoice/p12"))},
        {QStringLiteral("total"), QVariant::fromValue(Decimal::fromString(QStringLiteral("1234.50")))},
        {QStringLiteral("rate"), QVariant::fromValue(Decimal::fromString(QStringLiteral("-0.000000000000000000000000000000000001")))},
        {QStringLiteral("date"), QVariant::fromValue(Date(1700000000.25))},
        {QStringLiteral("status"), qint64(2)},
        {QStringLiteral("minimum"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("seconds"), 3600.5},
        {QStringLiteral("paid"), false},
        {QStringLiteral("note"), QStringLiteral("Grüße 😀")},
        {QStringLiteral("photo"), QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {QStringLiteral("empty"), QByteArray("")},
        {QStringLiteral("nothing"), QVariant::fromValue(nullptr)},
        {QStringLiteral("absent"), QVariant()},
        {QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Design")}},
                                               QVariantList(), QVariantMap()}},
    };
}

// Declared early because the two comparison helpers call each other.
void expectSame(const QVariant &a, const QVariant &b);

void expectSameMap(const QVariantMap &a, const QVariantMap &b)
{
    // Equal key lists let the loop walk one map and still cover both. ASSERT leaves only this
    // helper on a mismatch, so the caller carries on.
    ASSERT_EQ(a.keys(), b.keys());
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        // Traces stack up through the recursion, so a failure deep inside prints the path of keys
        // that leads to it.
        SCOPED_TRACE(it.key().toStdString());
        expectSame(it.value(), b.value(it.key()));
    }
}

void expectSame(const QVariant &a, const QVariant &b)
{
    // Types are compared first because QVariant's own equality converts between numeric types: an
    // int 7 and a qint64 7 would count as equal.
    ASSERT_EQ(a.metaType(), b.metaType()) << a.typeName() << " vs " << b.typeName();
    if (a.metaType() == QMetaType::fromType<Decimal>()) {
        // Comparing the text checks the digits as they are written out, which is stricter than
        // numeric equality.
        EXPECT_EQ(a.value<Decimal>().toString(), b.value<Decimal>().toString());
    } else if (a.metaType() == QMetaType::fromType<Date>()) {
        EXPECT_EQ(a.value<Date>(), b.value<Date>());
    } else if (a.metaType().id() == QMetaType::QVariantMap) {
        expectSameMap(a.toMap(), b.toMap());
    } else if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        ASSERT_EQ(la.size(), lb.size());
        // Indexing both lists is in range because the sizes were asserted equal just above.
        for (qsizetype i = 0; i < la.size(); ++i)
            expectSame(la[i], lb[i]);
    } else if (a.isValid()) {
        // Two invalid values have already matched by type, so they need no further comparison.
        EXPECT_EQ(a, b);
    }
}

// Hand-made archives of arbitrary CBOR, for the shapes our writer never makes.
QByteArray archiveOf(const std::function<void(QCborStreamWriter &)> &write)
{
    // The writer appends to body as the callback runs, so body is read after the callback returns.
    // The valid header in front gets the decoder past its header check and on to the bytes under
    // test.
    QByteArray body;
    QCborStreamWriter writer(&body);
    write(writer);
    return kHeader + body;
}

} // namespace

TEST(ArchiveTest, RoundTripsCopyDictionaries)
{
    // Two equal dictionaries in one list also exercise repeated keys and values in separate maps.
    const QVariantList payload{copyDictionary(), copyDictionary()};
    const QByteArray data = Archive::encode(payload);
    ASSERT_FALSE(data.isNull());
    EXPECT_TRUE(Archive::hasArchiveHeader(data));
    const QVariant back = Archive::decode(data);
    expectSame(QVariant(payload), back);
    // Equal values give equal bytes.
    EXPECT_EQ(Archive::encode(back), data);
}

TEST(ArchiveTest, WritesConvenienceTypesAsTheirPlainForms)
{
    // A hash has no fixed key order and no type of its own in the archive, so it comes back as a
    // map, with its int values widened.
    QVariantHash hash{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}};
    const QVariant back = Archive::decode(Archive::encode(hash));
    EXPECT_EQ(back.metaType().id(), QMetaType::QVariantMap);
    EXPECT_EQ(back.toMap().value(QStringLiteral("a")).toLongLong(), 2);

    const QVariant strings = Archive::decode(Archive::encode(QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(strings.metaType().id(), QMetaType::QVariantList);
    EXPECT_EQ(strings.toStringList(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));

    // A typed list loses its element type and returns as a QVariantList, yet each element is still
    // a URL.
    const QList<QUrl> references{QUrl(QStringLiteral("x-qvdb://store/Invoice/p1")),
                                 QUrl(QStringLiteral("x-qvdb://store/Client/p2"))};
    const QVariant urls = Archive::decode(Archive::encode(QVariant::fromValue(references)));
    ASSERT_EQ(urls.metaType().id(), QMetaType::QVariantList);
    ASSERT_EQ(urls.toList().size(), 2);
    EXPECT_EQ(urls.toList()[1].toUrl(), references[1]);

    const QVariant i = Archive::decode(Archive::encode(7));
    EXPECT_EQ(i.metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(i.toLongLong(), 7);

    // 1.5 is exact in both float and double, so widening it allows an exact comparison.
    const QVariant f = Archive::decode(Archive::encode(1.5f));
    EXPECT_EQ(f.metaType().id(), QMetaType::Double);
    EXPECT_EQ(f.toDouble(), 1.5);

    // Tested with isNaN() instead of equality, since NaN is not expected to compare like an
    // ordinary number.
    const QVariant nan = Archive::decode(Archive::encode(QVariant::fromValue(Decimal::notANumber())));
    EXPECT_TRUE(nan.value<Decimal>().isNaN());

    // Decimals keep every digit at both ends of their range.
    const Decimal extremes[] = {
        Decimal::fromString(QStringLiteral("-99999999999999999999999999999999999999")).multiply(
            Decimal::fromParts(1, Decimal::MaxExponent - 37)),
        Decimal::fromParts(1, Decimal::MinExponent),
        Decimal::fromString(QStringLiteral("12.50")),
    };
    // Asserting that each input is a number guards the test itself: an overflow while building the
    // extremes would otherwise pass as NaN equal to NaN.
    for (const Decimal &d : extremes) {
        ASSERT_FALSE(d.isNaN());
        const QVariant back = Archive::decode(Archive::encode(QVariant::fromValue(d)));
        ASSERT_EQ(back.metaType(), QMetaType::fromType<Decimal>()) << d.toString().toStdString();
        EXPECT_EQ(back.value<Decimal>().toString(), d.toString());
    }
}

TEST(ArchiveTest, RefusesWhatItCannotCarry)
{
    // One row per reason to refuse: no value at all, a type nobody registered, the same type
    // hidden inside a list, an integer above the qint64 range, a date that is not finite, and an
    // empty URL. The list row shows that one bad element fails the whole encode instead of being
    // dropped.
    const QVariant cases[] = {
        QVariant(),
        QVariant::fromValue(QPoint(1, 2)),
        QVariant(QVariantList{QVariant::fromValue(QPoint(1, 2))}),
        QVariant(std::numeric_limits<quint64>::max()),
        QVariant::fromValue(Date(std::numeric_limits<double>::infinity())),
        QVariant(QUrl()),
    };
    for (const QVariant &v : cases)
        EXPECT_TRUE(Archive::encode(v).isNull()) << v.typeName();

    // 200 nested lists go past the writer's depth limit, so encode must give up cleanly even
    // though each level is valid by itself.
    QVariant deep = 1;
    for (int i = 0; i < 200; ++i)
        deep = QVariantList{deep};
    EXPECT_TRUE(Archive::encode(deep).isNull());
}

TEST(ArchiveTest, RegisteredTypesRoundTripAndAreValidated)
{
    registerSwatch();
    EXPECT_TRUE(Archive::isTypeRegistered(QStringLiteral("test.swatch")));
    // Neither a name already registered nor a built-in one can be claimed again. QPoint must also
    // stay unregistered, because another test relies on encode refusing it.
    EXPECT_FALSE(Archive::registerType(QStringLiteral("test.swatch"), QMetaType::fromType<QPoint>(),
                                       [](const QVariant &v) { return v; }, [](const QVariant &v) { return v; }));
    EXPECT_FALSE(Archive::registerType(QStringLiteral("decimal"), QMetaType::fromType<QPoint>(),
                                       [](const QVariant &v) { return v; }, [](const QVariant &v) { return v; }));

    const QVariantMap value{{QStringLiteral("colour"), QVariant::fromValue(Swatch{10, 200})}};
    const QVariant back = Archive::decode(Archive::encode(value));
    ASSERT_EQ(back.toMap().value(QStringLiteral("colour")).metaType(), QMetaType::fromType<Swatch>());
    EXPECT_EQ(back.toMap().value(QStringLiteral("colour")).value<Swatch>(), (Swatch{10, 200}));

    // A payload the type's reader refuses spoils the whole archive.
    const QByteArray bad = archiveOf([](QCborStreamWriter &w) {
        w.append(QCborTag(27));
        w.startArray(2);
        w.append(QStringLiteral("test.swatch"));
        w.startArray(2);
        w.append(qint64(10));
        w.append(qint64(999));
        w.endArray();
        w.endArray();
    });
    EXPECT_FALSE(Archive::decode(bad).isValid());
}

TEST(ArchiveTest, RefusesForeignAndHostileShapes)
{
    // The rows below reuse this body through mid(6), which strips the six header bytes.
    const QByteArray valid = Archive::encode(QVariantList{1, 2, 3});
    struct Case {
        const char *what;
        QByteArray data;
    };
    // The first rows damage the framing, the middle ones are well-formed CBOR that breaks the
    // archive's own rules, and the last ones are raw bytes. In the "huge declared" rows the length
    // is far larger than the few bytes that follow, so the decoder must not reserve memory on the
    // strength of it. For "integer above int64", 1 << 63 is 9223372036854775808, one more than a
    // qint64 can hold.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", kHeader},
        {"wrong magic", QByteArray("bplist00") + valid.mid(6)},
        {"future version", QByteArray("BWAR\0\2", 6) + valid.mid(6)},
        {"trailing bytes", valid + QByteArray(1, '\0')},
        {"two items", valid + valid.mid(6)},
        {"unknown type name", archiveOf([](QCborStreamWriter &w) {
             w.append(QCborTag(27));
             w.startArray(2);
             w.append(QStringLiteral("NSKeyedArchiver"));
             w.append(QStringLiteral("x"));
             w.endArray();
         })},
        {"typed value of three", archiveOf([](QCborStreamWriter &w) {
             w.append(QCborTag(27));
             w.startArray(3);
             w.append(QStringLiteral("decimal"));
             w.append(QStringLiteral("1"));
             w.append(QStringLiteral("2"));
             w.endArray();
         })},
        {"bad decimal", archiveOf([](QCborStreamWriter &w) {
             w.append(QCborTag(27));
             w.startArray(2);
             w.append(QStringLiteral("decimal"));
             w.append(QStringLiteral("12abc"));
             w.endArray();
         })},
        {"unknown tag", archiveOf([](QCborStreamWriter &w) {
             w.append(QCborTag(0));
             w.append(QStringLiteral("2020-01-01T00:00:00Z"));
         })},
        {"date of text", archiveOf([](QCborStreamWriter &w) {
             w.append(QCborTag(1));
             w.append(QStringLiteral("yesterday"));
         })},
        {"date of NaN", archiveOf([](QCborStreamWriter &w) {
             w.append(QCborTag(1));
             w.append(std::numeric_limits<double>::quiet_NaN());
         })},
        {"bad URI", archiveOf([](QCborStreamWriter &w) {
             w.append(QCborTag(32));
             w.append(QStringLiteral("http://exa mple.com/%zz"));
         })},
        {"integer map key", archiveOf([](QCborStreamWriter &w) {
             w.startMap(1);
             w.append(1);
             w.append(2);
             w.endMap();
         })},
        {"duplicate map key", archiveOf([](QCborStreamWriter &w) {
             w.startMap(2);
             w.append(QStringLiteral("a"));
             w.append(1);
             w.append(QStringLiteral("a"));
             w.append(2);
             w.endMap();
         })},
        {"undefined at the top", archiveOf([](QCborStreamWriter &w) { w.append(QCborSimpleType::Undefined); })},
        {"other simple value", archiveOf([](QCborStreamWriter &w) { w.append(QCborSimpleType(99)); })},
        {"integer below int64", archiveOf([](QCborStreamWriter &w) { w.append(QCborNegativeInteger(0)); })},
        {"integer above int64", archiveOf([](QCborStreamWriter &w) { w.append(quint64(1) << 63); })},
        {"huge declared text", kHeader + QByteArray::fromHex("7B7FFFFFFFFFFFFFFF") + "abc"},
        {"huge declared bytes", kHeader + QByteArray::fromHex("5BFFFFFFFFFFFFFFF0") + "abc"},
        {"huge declared array", kHeader + QByteArray::fromHex("9B7FFFFFFFFFFFFFFF01")},
        {"huge declared map", kHeader + QByteArray::fromHex("BB7FFFFFFFFFFFFFFF616101")},
        {"invalid UTF-8 text", kHeader + QByteArray::fromHex("62C328")},
        {"unterminated indefinite array", kHeader + QByteArray::fromHex("9F0102")},
        {"break outside container", kHeader + QByteArray::fromHex("FF")},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(Archive::decode(c.data).isValid()) << c.what;
}

TEST(ArchiveTest, BoundsDepthSizeAndCount)
{
    // Nesting far beyond the limit, in data no writer of ours would make.
    QByteArray deep = kHeader + QByteArray(100000, char(0x81)) + QByteArray(1, char(0x01));
    // Each byte opens another one-element array, so a decoder that recursed without a limit would
    // exhaust the stack here.
    EXPECT_FALSE(Archive::decode(deep).isValid());
    QByteArray deepTags = kHeader;
    // The same attempt through typed values, so nesting by tag has to count towards the depth
    // limit as well as nesting by plain arrays.
    for (int i = 0; i < 50000; ++i)
        deepTags += QByteArray::fromHex("D81B8267646563696D616C");  // 27(["decimal", ...
    EXPECT_FALSE(Archive::decode(deepTags).isValid());

    // Whatever the writer accepts, the reader reads back.
    QVariant nested = QStringLiteral("leaf");
    // 99 maps around the text are accepted and read back. Wrapping them in one more list makes 100
    // containers, which the writer refuses, so this pins the limit exactly.
    for (int i = 0; i < 99; ++i)
        nested = QVariantMap{{QStringLiteral("k"), nested}};
    ASSERT_FALSE(Archive::encode(nested).isNull());
    EXPECT_TRUE(Archive::decode(Archive::encode(nested)).isValid());
    EXPECT_TRUE(Archive::encode(QVariantList{nested}).isNull());

    const QByteArray list = Archive::encode(QVariantList{1, 2, 3, 4});
    Archive::Limits few;
    // The list itself counts as an element: four integers plus their list make five, so a limit of
    // 4 fails and 5 passes.
    few.maxElements = 4;
    EXPECT_FALSE(Archive::decode(list, few).isValid());
    few.maxElements = 5;
    EXPECT_TRUE(Archive::decode(list, few).isValid());
    Archive::Limits small;
    // The byte limit applies to the entire archive, header included, so one byte less than its
    // size is enough to refuse it.
    small.maxBytes = list.size() - 1;
    EXPECT_FALSE(Archive::decode(list, small).isValid());
}

TEST(ArchiveTest, TruncationsAndRandomBytesNeverCrash)
{
    registerSwatch();
    QVariantMap value = copyDictionary();
    value.insert(QStringLiteral("colour"), QVariant::fromValue(Swatch{1, 2}));
    const QByteArray valid = Archive::encode(QVariantList{value});
    ASSERT_FALSE(valid.isNull());
    // Tries each proper prefix, from zero bytes up to one byte short. None may decode, because a
    // cut archive must not pass for a shorter complete one.
    for (qsizetype n = 0; n < valid.size(); ++n)
        EXPECT_FALSE(Archive::decode(valid.left(n)).isValid()) << n;

    // Whatever a damaged archive decodes to, it holds only archive values.
    std::function<bool(const QVariant &)> plain = [&](const QVariant &v) -> bool {
        const int t = v.metaType().id();
        if (t == QMetaType::QVariantList) {
            for (const QVariant &item : v.toList())
                if (!plain(item))
                    return false;
            return true;
        }
        if (t == QMetaType::QVariantMap) {
            for (const QVariant &item : v.toMap())
                if (!plain(item))
                    return false;
            return true;
        }
        // Invalid values are allowed here because they may sit inside containers; the callers have
        // already ruled out an invalid top level.
        return !v.isValid() || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Bool
            || t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QUrl
            || t == QMetaType::Nullptr || v.metaType() == QMetaType::fromType<Decimal>()
            || v.metaType() == QMetaType::fromType<Date>() || v.metaType() == QMetaType::fromType<Swatch>();
    };

    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    QRandomGenerator random(7341);
    for (int round = 0; round < 3000; ++round) {
        // Each round starts from a fresh copy, so damage does not build up; bounded(6) gives 0 to
        // 5, hence one to six edits.
        QByteArray mutated = valid;
        const int edits = 1 + random.bounded(6);
        for (int i = 0; i < edits; ++i) {
            // Offsetting by the header size leaves the header intact. Otherwise some rounds would
            // be refused there and would not test the body.
            const int at = kHeader.size() + random.bounded(int(mutated.size() - kHeader.size()));
            mutated[at] = char(random.bounded(256));
        }
        const QVariant v = Archive::decode(mutated);
        // Either outcome is acceptable, since an edit may still leave a valid archive. What
        // matters is that the decoder returns and yields known types.
        if (v.isValid()) {
            EXPECT_TRUE(plain(v));
        }
    }
    for (int round = 0; round < 2000; ++round) {
        QByteArray noise = kHeader;
        // Lengths run from 0 to 63, so a bare header can occur too.
        const int length = random.bounded(64);
        for (int i = 0; i < length; ++i)
            noise += char(random.bounded(256));
        const QVariant v = Archive::decode(noise);
        if (v.isValid()) {
            EXPECT_TRUE(plain(v));
        }
    }
}
