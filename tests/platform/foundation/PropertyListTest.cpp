/*
 * Checks the property list writer and reader against each other and against fixed XML text. Values
 * go as QVariant through PropertyList::write to bytes and come back through PropertyList::read; a
 * null byte array means the writer refused, an invalid variant means the reader did. One sample
 * dictionary feeds the round trip, the isPropertyList check and the mutation test, so an entry
 * added there reaches all three. The tests share no state and can run in any order.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Date.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRandomGenerator>
#include <cmath>
#include <limits>

using platform::Date;
using platform::PropertyList;

namespace {

// The string holds characters XML has to escape, a carriage return that an XML parser would turn
// into a line feed if it were written raw, and an emoji that takes a surrogate pair in UTF-16. The
// byte array gives its length of 3 because the literal starts with a zero byte, which would
// otherwise end it at once. Date(-86401.0) is 1969-12-30 23:59:59 UTC, one second past a full day
// before 1970.
QVariantMap sampleDictionary()
{
    // Placed inside the "columns" list, so the round trip passes through a dictionary in an array
    // in a dictionary.
    QVariantMap inner{{QStringLiteral("width"), 120.5}, {QStringLiteral("hidden"), false}};
    return QVariantMap{
        {QStringLiteral("name"), QStringLiteral("Müller & Söhne <GmbH>\r\nline\ttab 😀")},
        {QStringLiteral("count"), qint64(-42)},
        {QStringLiteral("big"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("rate"), 0.1},
        {QStringLiteral("on"), true},
        {QStringLiteral("when"), QVariant::fromValue(Date(1700000000.0))},
        {QStringLiteral("before1970"), QVariant::fromValue(Date(-86401.0))},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3) + QByteArray(" binary and more than sixty-eight bytes of it, so it wraps").repeated(2)},
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("columns"), QVariantList{inner, QString(), QVariantList(), QVariantMap()}},
    };
}

// The length comes from the terminating zero, so this suits text literals only; data with embedded
// zero bytes needs a QByteArray of explicit size.
QVariant readText(const char *xml)
{
    return PropertyList::read(QByteArray(xml));
}

} // namespace

TEST(PropertyListTest, RoundTripsEveryType)
{
    const QVariantMap original = sampleDictionary();
    const QByteArray xml = PropertyList::write(original);
    ASSERT_FALSE(xml.isNull());
    const QVariant back = PropertyList::read(xml);
    // Checked before toMap(), which would turn a value of another type into an empty map and hide
    // what was really read.
    ASSERT_EQ(back.metaType().id(), QMetaType::QVariantMap);
    const QVariantMap map = back.toMap();
    // Stops here when a key is lost or added: operator[] on a const map answers a missing key with
    // an invalid variant, and the checks below would then report confusing values.
    ASSERT_EQ(map.keys(), original.keys());
    EXPECT_EQ(map[QStringLiteral("name")].toString(), original[QStringLiteral("name")].toString());
    // The stored type is compared besides the value, because toLongLong() also converts strings
    // and doubles and would let a changed type pass.
    EXPECT_EQ(map[QStringLiteral("count")].metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(map[QStringLiteral("count")].toLongLong(), -42);
    EXPECT_EQ(map[QStringLiteral("big")].toLongLong(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(map[QStringLiteral("rate")].metaType().id(), QMetaType::Double);
    // An exact comparison on purpose: the writer has to print enough digits for the same double to
    // be parsed again.
    EXPECT_EQ(map[QStringLiteral("rate")].toDouble(), 0.1);
    EXPECT_EQ(map[QStringLiteral("on")].metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(map[QStringLiteral("on")].toBool());
    EXPECT_EQ(map[QStringLiteral("when")].value<Date>(), Date(1700000000.0));
    EXPECT_EQ(map[QStringLiteral("before1970")].value<Date>(), Date(-86401.0));
    EXPECT_EQ(map[QStringLiteral("bytes")].toByteArray(), original[QStringLiteral("bytes")].toByteArray());
    // Empty values keep their type: an empty byte array must not return as a string, nor an empty
    // list as a map.
    EXPECT_EQ(map[QStringLiteral("empty")].metaType().id(), QMetaType::QByteArray);
    EXPECT_TRUE(map[QStringLiteral("empty")].toByteArray().isEmpty());
    const QVariantList columns = map[QStringLiteral("columns")].toList();
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].toMap()[QStringLiteral("width")].toDouble(), 120.5);
    EXPECT_EQ(columns[0].toMap()[QStringLiteral("hidden")].toBool(), false);
    EXPECT_EQ(columns[1].metaType().id(), QMetaType::QString);
    EXPECT_EQ(columns[2].metaType().id(), QMetaType::QVariantList);
    EXPECT_EQ(columns[3].metaType().id(), QMetaType::QVariantMap);
}

TEST(PropertyListTest, WritesTheStandardText)
{
    // QVariantMap iterates in key order, so "a" comes before "d" and the output can be compared as
    // one fixed text.
    const QByteArray xml = PropertyList::write(QVariantMap{
        {QStringLiteral("a"), QVariantList{qint64(1), true}},
        {QStringLiteral("d"), QVariant::fromValue(Date(978307200.0))},
    });
    // The dictionary stands at the same indent as the plist element and its children go one tab
    // deeper. 978307200 seconds are 11323 days after 1970-01-01, which gives 2001-01-01.
    EXPECT_EQ(QString::fromUtf8(xml),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">\n"
                             "<dict>\n"
                             "\t<key>a</key>\n"
                             "\t<array>\n"
                             "\t\t<integer>1</integer>\n"
                             "\t\t<true/>\n"
                             "\t</array>\n"
                             "\t<key>d</key>\n"
                             "\t<date>2001-01-01T00:00:00Z</date>\n"
                             "</dict>\n"
                             "</plist>\n"));
}

TEST(PropertyListTest, ReadsWhatOtherWritersProduce)
{
    // Covers forms the writer test doesn't show: a comment, base64 with line breaks and tabs
    // around it, a hexadecimal integer, CDATA and a character reference. AAH/ decodes to the bytes
    // 00 01 FF.
    const QVariant v = readText(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- a comment -->
<dict>
	<key>data</key>
	<data>
	AAH/
	</data>
	<key>hex</key><integer>0x1F</integer>
	<key>huge</key><integer>18446744073709551615</integer>
	<key>min</key><integer>-9223372036854775808</integer>
	<key>inf</key><real>-infinity</real>
	<key>s</key><string><![CDATA[a<b]]> &amp; &#65;</string>
	<key>e</key><string/>
	<key>f</key><false/>
</dict>
</plist>)");
    ASSERT_EQ(v.metaType().id(), QMetaType::QVariantMap);
    const QVariantMap m = v.toMap();
    EXPECT_EQ(m[QStringLiteral("data")].toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(m[QStringLiteral("hex")].toLongLong(), 31);
    // 18446744073709551615 is 2^64 - 1, beyond qint64, so it has to be kept and read as unsigned.
    EXPECT_EQ(m[QStringLiteral("huge")].toULongLong(), std::numeric_limits<quint64>::max());
    EXPECT_EQ(m[QStringLiteral("min")].toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(std::isinf(m[QStringLiteral("inf")].toDouble()));
    // Text arriving in pieces must be joined: "a<b" from CDATA, a space, "&" from the entity, a
    // space, and "A" from &#65;.
    EXPECT_EQ(m[QStringLiteral("s")].toString(), QStringLiteral("a<b & A"));
    EXPECT_EQ(m[QStringLiteral("e")].toString(), QString());
    EXPECT_EQ(m[QStringLiteral("f")].toBool(), false);

    // A value without XML header, DOCTYPE or plist element is accepted too.
    EXPECT_EQ(readText("<string>bare</string>").toString(), QStringLiteral("bare"));
}

TEST(PropertyListTest, RefusesMalformedInput)
{
    // Each text breaks one rule: a root without exactly one value, keys and values out of step,
    // numbers or dates that don't parse, content where none belongs, bad nesting, or text around
    // the value. 99999999999999999999 is above 2^64 - 1 and -9223372036854775809 is one below the
    // qint64 minimum. 30 February has the right pattern but is no day. Entities declared in a
    // DOCTYPE are refused even when they expand to just ten letters.
    const char *cases[] = {
        "",
        "not xml at all",
        "<plist version=\"1.0\"></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string><true/></dict></plist>",
        "<plist><dict><key>a</key><true/><key>b</key></dict></plist>",
        "<plist><integer>12a</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><integer>-9223372036854775809</integer></plist>",
        "<plist><integer></integer></plist>",
        "<plist><real>1.5.5</real></plist>",
        "<plist><date>2001-02-30T00:00:00Z</date></plist>",
        "<plist><date>2001-01-01 00:00:00</date></plist>",
        "<plist><data>!!!!</data></plist>",
        "<plist><true>x</true></plist>",
        "<plist><string>a<b/></string></plist>",
        "<plist><unknown/></plist>",
        "<plist><array><string>a</string></dict></plist>",
        "<plist><array><string>a</string>",
        "<plist><string>a</string></plist><string>b</string>",
        "<plist><string>a</string></plist>trailing",
        "<plist>text<string>a</string></plist>",
        "<plist><string>&undefined;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">]><plist><string>&a;</string></plist>",
        "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><plist><string>&x;</string></plist>",
    };
    for (const char *text : cases)
        EXPECT_FALSE(readText(text).isValid()) << text;
}

TEST(PropertyListTest, BoundsDepthSizeAndCount)
{
    // 300 nested arrays are well formed, so depth is the only reason left to refuse them.
    QByteArray deep = "<plist>";
    for (int i = 0; i < 300; ++i)
        deep += "<array>";
    for (int i = 0; i < 300; ++i)
        deep += "</array>";
    deep += "</plist>";
    EXPECT_FALSE(PropertyList::read(deep).isValid());

    // The 100 letters alone exceed 64 bytes. Reading the same text with the default limits first
    // shows that size is what makes the second read fail.
    PropertyList::Limits small;
    small.maxBytes = 64;
    const QByteArray text = PropertyList::write(QString(100, QLatin1Char('x')));
    EXPECT_TRUE(PropertyList::read(text).isValid());
    EXPECT_FALSE(PropertyList::read(text, small).isValid());

    PropertyList::Limits few;
    // The numbers fit a count that includes the array itself: two integers make 3 elements and
    // pass, three make 4 and fail.
    few.maxElements = 3;
    EXPECT_TRUE(PropertyList::read(PropertyList::write(QVariantList{1, 2}), few).isValid());
    EXPECT_FALSE(PropertyList::read(PropertyList::write(QVariantList{1, 2, 3}), few).isValid());

    // Whatever the writer accepts, the reader reads back.
    QVariant nested = QString();
    // Each pass wraps the value once more. 255 arrays around a string are written and read; the
    // 256th, added in the last check, makes the writer refuse.
    for (int i = 0; i < 255; ++i)
        nested = QVariantList{nested};
    const QByteArray written = PropertyList::write(nested);
    ASSERT_FALSE(written.isNull());
    EXPECT_TRUE(PropertyList::read(written).isValid());
    EXPECT_TRUE(PropertyList::write(QVariantList{nested}).isNull());
}

TEST(PropertyListTest, RefusesWhatItCannotWrite)
{
    // An invalid variant is refused on its own and inside a list, so the check has to reach nested
    // values. XML 1.0 has no place for the bell character, a lone surrogate has no UTF-8 form, and
    // 1e13 seconds lead to a year of six digits.
    const QVariant cases[] = {
        QVariant(),
        QVariant::fromValue(QPoint(1, 2)),
        QVariant(QVariantList{QVariant()}),
        QVariant(QStringLiteral("bell\x07")),
        QVariant(QString(QChar(0xD800))),
        QVariant::fromValue(Date(1e13)),
        QVariant::fromValue(Date(std::numeric_limits<double>::quiet_NaN())),
    };
    for (const QVariant &v : cases) {
        // write and isPropertyList have to agree on each case, so a caller can ask before writing.
        EXPECT_TRUE(PropertyList::write(v).isNull()) << v.typeName();
        EXPECT_FALSE(PropertyList::isPropertyList(v));
    }
    EXPECT_TRUE(PropertyList::isPropertyList(sampleDictionary()));
}

TEST(PropertyListTest, DatesKeepWholeSeconds)
{
    // Fractions are rounded down, not towards zero: 1700000000.75 becomes 1700000000, and -0.5
    // becomes -1 where cutting off the fraction would give 0.
    const QVariant v = PropertyList::read(PropertyList::write(QVariant::fromValue(Date(1700000000.75))));
    EXPECT_EQ(v.value<Date>(), Date(1700000000.0));
    const QVariant early = PropertyList::read(PropertyList::write(QVariant::fromValue(Date(-0.5))));
    EXPECT_EQ(early.value<Date>(), Date(-1.0));
}

TEST(PropertyListTest, RandomBytesAndTruncationsNeverCrash)
{
    const QByteArray valid = PropertyList::write(sampleDictionary());
    // A prefix that lacks just the last line feed is still a complete document, so the bound
    // leaves it out. The longest prefix tried has lost at least the closing ">" as well.
    for (qsizetype n = 0; n < valid.size() - 1; n += 7) // all but the final line feed
        EXPECT_FALSE(PropertyList::read(valid.left(n)).isValid()) << n;

    // The fixed seed repeats the same mutations on each run, so a failure can be reproduced.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 500; ++round) {
        QByteArray mutated = valid;
        // bounded(8) yields 0 to 7, hence one to eight edits; two may hit the same byte.
        const int edits = 1 + random.bounded(8);
        for (int i = 0; i < edits; ++i)
            mutated[random.bounded(int(mutated.size()))] = char(random.bounded(256));
        const QVariant v = PropertyList::read(mutated); // any answer, but no crash
        // A change inside a string's text can leave the document readable, so a valid result is no
        // failure as long as it's a property list or a string.
        if (v.isValid()) {
            EXPECT_TRUE(PropertyList::isPropertyList(v) || v.metaType().id() == QMetaType::QString);
        }
    }
}
