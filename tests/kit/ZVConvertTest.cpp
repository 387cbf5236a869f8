/*
 * Checks the ZVConvert conversions between text and amounts, hex digits, encoded bytes, numbers,
 * dates, property lists and archives, along with the free function strToChar. Tables of input and
 * expected value cover the regular readings, and single expectations cover missing or malformed
 * input. Some calls answer such input with null and others with an empty string; since QString
 * treats the two as equal, isNull is asked separately wherever the difference matters. Amounts and
 * date texts depend on the locale and time zone, so guard objects set these for a scope before the
 * calls that need them.
 */
#include "kit/ZVConvert.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using platform::Date;
using platform::Decimal;
using Style = ZVConvert::DateStyle;

namespace {

// Builds expected amounts from decimal text, because a double literal such as 1234.56 would
// already carry a binary rounding error into the comparison.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromUtf8(text));
}

// 2024-03-15 13:30:00 UTC, 14:30 in Berlin.
constexpr double kMarch15 = 1710509400.0;

} // namespace

// Under en_US commas group and are dropped, and the last point splits off the fraction, so "1,5"
// is 15 and "1.234.567" is 1234.567. Under de_DE the two change places: "1.234,56" is 1234.56, and
// the point in ".5" vanishes, leaving 5.
TEST(ZVConvertTest, DecimalNumberFromStringReadsTypedAmounts)
{
    struct Case {
        const char *locale;
        const char *text;
        const char *expected;
    };
    // A leading minus is not read, so "-12.50" gives 12.50. Text without a usable digit gives
    // zero.
    const Case cases[] = {
        {"en_US", "1,234.56", "1234.56"},
        {"en_US", "1.234.567", "1234.567"},
        {"en_US", "1,5", "15"},
        {"en_US", "$ 1 234.50", "1234.50"},
        {"en_US", "1a2", "1.2"},
        {"en_US", "12.", "12"},
        {"en_US", ".5", "0.5"},
        {"en_US", "-12.50", "12.50"},
        {"en_US", "12.50 %", "12.50"},
        {"en_US", "1.2.", "1.2"},
        {"en_US", "1\r\n2", "12"},
        {"en_US", "1\u0662.\u06655", "12.55"},             // inner Arabic-Indic digits
        {"en_US", "\u0661\u0662.\u0665", "0"},              // ... but only ASCII ones survive at the ends
        {"en_US", "12-3", "12"},                            // an inner minus ends the number
        {"en_US", "", "0"},
        {"en_US", "abc", "0"},
        {"en_US", ".", "0"},
        {"en_US", "-", "0"},
        {"de_DE", "1.234,56", "1234.56"},
        {"de_DE", "1,5", "1.5"},
        {"de_DE", "12.", "12"},
        {"de_DE", ".5", "5"},
        {"de_DE", "12,50 €", "12.50"},
        {"fr_FR", "1\u202f234,5", "1234.5"},
        {"de_CH", "1\u2019234.50", "1234.50"},
    };
    for (const Case &c : cases) {
        testsupport::LocaleGuard locale(QString::fromLatin1(c.locale));
        const Decimal value = ZVConvert::decimalNumberFromString(QString::fromUtf8(c.text));
        // Text such as "abc" must become a true zero, so not-a-number is ruled out on its own.
        EXPECT_FALSE(value.isNaN()) << c.locale << " " << c.text;
        EXPECT_EQ(value, dec(c.expected)) << c.locale << " '" << c.text << "' gave " << value.toString().toStdString();
    }
    EXPECT_EQ(ZVConvert::decimalNumberFromString(QString()), Decimal::zero());
    // The digits the text shows are the digits the amount keeps.
    EXPECT_EQ(ZVConvert::decimalNumberFromString(QStringLiteral("12.50")).toString(), QStringLiteral("12.50"));
}

// A filter and not a parser: the accepted characters stay in their order, so both separators and
// the minus survive where decimalNumberFromString would drop or convert them.
TEST(ZVConvertTest, DecimalStringFromStringKeepsDigitsPointsCommasAndMinus)
{
    EXPECT_EQ(ZVConvert::decimalStringFromString(QStringLiteral("€ -1.234,56 ")), QStringLiteral("-1.234,56"));
    EXPECT_EQ(ZVConvert::decimalStringFromString(QStringLiteral("a1\tb2\n,\u0663x")), QStringLiteral("12,\u0663"));
    EXPECT_EQ(ZVConvert::decimalStringFromString(QStringLiteral("$")), QStringLiteral(""));
    EXPECT_FALSE(ZVConvert::decimalStringFromString(QString()).isNull());

    const auto set = ZVConvert::fullDecimalNumberCharacterSet();
    // Digits of other scripts count too. The last one lies beyond 16 bits, which is why the loop
    // uses char32_t and not QChar.
    for (char32_t c : {U',', U'.', U'-', U'0', U'9', U'\u0663', U'\U0001D7CE'})
        EXPECT_TRUE(set.contains(c)) << int(c);
    // Near misses: one half (U+00BD) is numeric but no decimal digit, and the en dash (U+2013)
    // only looks like a minus.
    for (char32_t c : {U'a', U' ', U'+', U'%', U'\u00bd', U'\u2013'})
        EXPECT_FALSE(set.contains(c)) << int(c);
}

TEST(ZVConvertTest, HexadecimalConversions)
{
    // The length is needed because the first byte is zero; without it QByteArray would stop there
    // and be empty.
    const QByteArray bytes("\x00\xab", 2);
    EXPECT_EQ(ZVConvert::hexStringFromData(bytes), QStringLiteral("00AB"));
    EXPECT_EQ(ZVConvert::dataFromHexString(QStringLiteral("00AB")), bytes);
    EXPECT_EQ(ZVConvert::dataFromHexString(QStringLiteral("00ab")), bytes);
    // Digits are taken in pairs from the left, so the odd C at the end is dropped.
    EXPECT_EQ(ZVConvert::dataFromHexString(QStringLiteral("ABC")), QByteArray("\xab", 1));
    EXPECT_TRUE(ZVConvert::dataFromHexString(QStringLiteral("")).isEmpty());
    EXPECT_EQ(ZVConvert::hexStringFromData(QByteArray()), QStringLiteral(""));
    EXPECT_FALSE(ZVConvert::hexStringFromData(QByteArray()).isNull());

    // The text is encoded before it is written as digits. In UTF-8 é takes two bytes, so "Aé"
    // gives three pairs: 41, C3 and A9.
    EXPECT_EQ(ZVConvert::hexStringFromString(QStringLiteral("Aé"), ZVConvert::UTF8StringEncoding),
              QStringLiteral("41C3A9"));
    EXPECT_EQ(ZVConvert::stringFromHexString(QStringLiteral("41C3A9"), ZVConvert::UTF8StringEncoding),
              QStringLiteral("Aé"));
    // The byte FF never occurs in UTF-8, so the hex step succeeds, the decoding step fails, and
    // the result is null.
    EXPECT_TRUE(ZVConvert::stringFromHexString(QStringLiteral("FF"), ZVConvert::UTF8StringEncoding).isNull());
    EXPECT_EQ(ZVConvert::stringFromHexString(QString(), ZVConvert::UTF8StringEncoding), QStringLiteral(""));
    EXPECT_EQ(ZVConvert::hexStringFromString(QString(), ZVConvert::UTF8StringEncoding), QStringLiteral(""));
    // ASCII has no é, so there are no bytes to write out. This comparison would accept null as
    // well as empty.
    EXPECT_EQ(ZVConvert::hexStringFromString(QStringLiteral("é"), ZVConvert::ASCIIStringEncoding),
              QStringLiteral(""));
}

TEST(ZVConvertTest, StrToCharReadsLikeStrtol)
{
    struct Case {
        char high, low;
        unsigned char expected;
    };
    // '4' and 'f' give 4 * 16 + 15 = 79, while 'a' and 'z' stop after the a with 10. '-' and '1'
    // give minus one, which is 255 as an unsigned char.
    const Case cases[] = {
        {'4', 'f', 79}, {'G', '1', 0}, {'0', '0', 0}, {'f', 'F', 255}, {'a', 'z', 10},
        {' ', 'f', 15}, {'-', '1', 255}, {'+', '7', 7}, {'0', 'x', 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(strToChar(c.high, c.low), c.expected) << c.high << c.low;
}

TEST(ZVConvertTest, TextEncodings)
{
    struct Case {
        std::uint32_t encoding;
        QString text;
        QByteArray bytes;
    };
    // Literals are split before a following e or 5 because a \x escape swallows every hex digit
    // after it. The UTF-16 rows pass a length because their bytes include a zero.
    const Case cases[] = {
        {ZVConvert::UTF8StringEncoding, QStringLiteral("Grüße"), QByteArray("Gr\xc3\xbc\xc3\x9f" "e")},
        {ZVConvert::ISOLatin1StringEncoding, QStringLiteral("Grüße"), QByteArray("Gr\xfc\xdf" "e")},
        {ZVConvert::WindowsCP1252StringEncoding, QStringLiteral("€5"), QByteArray("\x80" "5")},
        {ZVConvert::MacOSRomanStringEncoding, QStringLiteral("é"), QByteArray("\x8e")},
        {ZVConvert::UTF16LittleEndianStringEncoding, QStringLiteral("A€"), QByteArray("A\0\xac\x20", 4)},
        {ZVConvert::UTF16BigEndianStringEncoding, QStringLiteral("A€"), QByteArray("\0A\x20\xac", 4)},
        {ZVConvert::ASCIIStringEncoding, QStringLiteral("plain"), QByteArray("plain")},
    };
    // Both directions are held against fixed bytes; a plain round trip would pass even if encoder
    // and decoder shared the same mistake.
    for (const Case &c : cases) {
        EXPECT_EQ(ZVConvert::dataFromString(c.text, c.encoding), c.bytes) << c.encoding;
        EXPECT_EQ(ZVConvert::stringFromData(c.bytes, c.encoding), c.text) << c.encoding;
    }
    // UTF-16 with a byte-order mark reads back whichever order it was written in.
    const QByteArray withMark = ZVConvert::dataFromString(QStringLiteral("Aé"), ZVConvert::UnicodeStringEncoding);
    EXPECT_EQ(ZVConvert::stringFromData(withMark, ZVConvert::UnicodeStringEncoding), QStringLiteral("Aé"));

    // Failures must give null: malformed bytes, characters the encoding cannot hold, and an
    // unknown encoding number.
    EXPECT_TRUE(ZVConvert::stringFromData(QByteArray("\xff\xfe\xfd"), ZVConvert::UTF8StringEncoding).isNull());
    EXPECT_TRUE(ZVConvert::stringFromData(QByteArray("\xe9"), ZVConvert::ASCIIStringEncoding).isNull());
    EXPECT_TRUE(ZVConvert::dataFromString(QStringLiteral("€"), ZVConvert::ISOLatin1StringEncoding).isNull());
    // A lone high surrogate is half a character and has no UTF-8 form.
    EXPECT_TRUE(ZVConvert::dataFromString(QString(QChar(0xD800)), ZVConvert::UTF8StringEncoding).isNull());
    EXPECT_TRUE(ZVConvert::stringFromData(QByteArray("x"), 9999).isNull());
    // No bytes are still valid text, so the result is empty and, as the next line asks, not null.
    EXPECT_EQ(ZVConvert::stringFromData(QByteArray(), ZVConvert::UTF8StringEncoding), QStringLiteral(""));
    EXPECT_FALSE(ZVConvert::stringFromData(QByteArray(), ZVConvert::UTF8StringEncoding).isNull());
    EXPECT_TRUE(ZVConvert::dataFromString(QString(), ZVConvert::UTF8StringEncoding).isNull());
}

TEST(ZVConvertTest, NumbersAsText)
{
    // stringFromNumber cuts the fraction toward zero, whereas the float and double forms below
    // round to the requested digits.
    EXPECT_EQ(ZVConvert::stringFromNumber(12.9), QStringLiteral("12"));
    EXPECT_EQ(ZVConvert::stringFromNumber(-12.9), QStringLiteral("-12"));
    EXPECT_EQ(ZVConvert::stringFromNumber(QVariant::fromValue(dec("12.9"))), QStringLiteral("12"));
    // 4294967297 is 2^32 + 1, so its low 32 bits hold 1.
    EXPECT_EQ(ZVConvert::stringFromNumber(qint64(4294967297LL)), QStringLiteral("1")); // cut to 32 bits
    EXPECT_EQ(ZVConvert::stringFromNumber(true), QStringLiteral("1"));
    EXPECT_EQ(ZVConvert::stringFromNumber(QVariant()), QStringLiteral(""));
    EXPECT_FALSE(ZVConvert::stringFromNumber(QVariant()).isNull());
    EXPECT_EQ(ZVConvert::stringFromInt(-9000000000LL), QStringLiteral("-9000000000"));

    testsupport::LocaleGuard german(QStringLiteral("de_DE")); // printf formats ignore the locale
    // With no precision given, a float shows six digits after the point and a double two.
    EXPECT_EQ(ZVConvert::stringFromFloat(1.5f), QStringLiteral("1.500000"));
    EXPECT_EQ(ZVConvert::stringFromFloat(1.5f, 1), QStringLiteral("1.5"));
    EXPECT_EQ(ZVConvert::stringFromDouble(3.14159), QStringLiteral("3.14"));
    EXPECT_EQ(ZVConvert::stringFromDouble(1.0 / 3.0, 3), QStringLiteral("0.333"));
    // 2.5 and, on the next line, 0.125 are exact in binary, so they are true ties and go to the
    // even digit: 2 and 0.12. Rounding half up would give 3 and 0.13.
    EXPECT_EQ(ZVConvert::stringFromDouble(2.5, 0), QStringLiteral("2"));
    EXPECT_EQ(ZVConvert::stringFromDouble(0.125, 2), QStringLiteral("0.12"));
    EXPECT_EQ(ZVConvert::stringFromDouble(-0.5, 0), QStringLiteral("-0"));

    struct Dots {
        double value;
        int precision;
        const char *expected;
    };
    const Dots dots[] = {
        {1234567.891, 2, "1.234.567.89"},
        {123, 2, "123.00"},
        {1234, 0, "1.234"},
        {123456, 1, "123.456.0"},
        {-1234.5, 1, "-1.234.5"},
        {-123, 0, "-123"},
    };
    for (const Dots &d : dots)
        EXPECT_EQ(ZVConvert::stringFromDouble(d.value, d.precision, true), QString::fromLatin1(d.expected));
    EXPECT_EQ(ZVConvert::stringFromDouble(1234567.891, 2, false), QStringLiteral("1234567.89"));
}

TEST(ZVConvertTest, LeadingPartReadings)
{
    struct DoubleCase {
        const char *text;
        double expected;
    };
    // The longest numeric start counts and the rest is ignored: "1e" lacks exponent digits and
    // stays 1, and "1,5" ends at the comma. Unlike with strtod, 0x does not start a hexadecimal
    // number, so "0x1A" is 0.
    const DoubleCase doubles[] = {
        {"  3.5abc", 3.5}, {"abc", 0}, {"-1e3x", -1000}, {"1e", 1}, {".5", 0.5}, {"+2", 2},
        {"1,5", 1}, {"\n 7", 7}, {"1e-999", 0}, {"-", 0}, {".", 0}, {"0x1A", 0},
    };
    for (const DoubleCase &c : doubles)
        EXPECT_EQ(ZVConvert::doubleFromString(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Too large a value becomes infinity, while intFromString below stops at the limits of int.
    EXPECT_TRUE(std::isinf(ZVConvert::doubleFromString(QStringLiteral("1e999"))));
    EXPECT_EQ(ZVConvert::doubleFromString(QString()), 0.0);

    struct IntCase {
        const char *text;
        int expected;
    };
    const IntCase ints[] = {
        {" 42x", 42}, {"-7", -7}, {"3.9", 3}, {"x", 0}, {"+5", 5},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"-2147483648", INT_MIN},
    };
    for (const IntCase &c : ints)
        EXPECT_EQ(ZVConvert::intFromString(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(ZVConvert::intFromString(QString()), 0);
    EXPECT_EQ(ZVConvert::decimalNumberFromInt(-42), Decimal(-42));
}

TEST(ZVConvertTest, DateFromObject)
{
    const testsupport::TimeZoneGuard berlin(QStringLiteral("Europe/Berlin")); // the texts are Berlin's
    const Date march15(kMarch15);
    struct Case {
        const char *text;
        std::optional<Date> expected;
    };
    // The rows with an offset name one instant: 14:30 at +0100, 13:30 at +0000 and 15:30 at +02:00
    // are all 13:30 UTC.
    const Case cases[] = {
        {"2024-03-15 14:30:00 +0100", march15},
        {"2024-03-15 13:30:00 +0000", march15},
        {"2024-03-15 15:30:00 GMT+02:00", march15},
        {"2024-03-15 14:30:00", march15},                 // the user's zone, Berlin
        {"2024-03-15 14:30:00 and then some", march15},  // first 19 characters
        {"no date at all", std::nullopt},
        {"2024-13-45 99:99:99", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto date = ZVConvert::dateFromObject(QString::fromLatin1(c.text));
        EXPECT_EQ(date.has_value(), c.expected.has_value()) << c.text;
        // EXPECT does not end the test, so both sides must hold a value before they are
        // dereferenced.
        if (date && c.expected) {
            EXPECT_EQ(*date, *c.expected) << c.text;
        }
    }
    EXPECT_FALSE(ZVConvert::dateFromObject(QVariant()).has_value());
    // A bare number is not taken as a timestamp.
    EXPECT_FALSE(ZVConvert::dateFromObject(42).has_value());
    EXPECT_EQ(ZVConvert::dateFromObject(QVariant::fromValue(march15)), march15);

    // The fixed description reads back as the same instant.
    const Date odd(kMarch15 + 86400 * 200 + 17);
    EXPECT_EQ(ZVConvert::dateFromObject(ZVConvert::stringFromDate(odd)), odd);
    EXPECT_EQ(ZVConvert::dateFromObject(ZVConvert::dateDescriptionFromObject(QVariant::fromValue(odd))), odd);
}

TEST(ZVConvertTest, DatesAsText)
{
    const testsupport::TimeZoneGuard berlin(QStringLiteral("Europe/Berlin")); // the texts are Berlin's
    const Date march15(kMarch15);
    EXPECT_EQ(ZVConvert::stringFromDate(march15), QStringLiteral("2024-03-15 14:30:00 +0100"));
    EXPECT_EQ(ZVConvert::stringFromDate(std::nullopt), QStringLiteral(""));
    EXPECT_FALSE(ZVConvert::stringFromDate(std::nullopt).isNull());
    EXPECT_EQ(ZVConvert::stringFromDate(std::nullopt, Style::Short, Style::Short), QStringLiteral(""));
    EXPECT_EQ(ZVConvert::stringFromDateDateStyle(march15, Style::Short), QStringLiteral("3/15/24"));
    EXPECT_EQ(ZVConvert::stringFromDateTimeStyle(march15, Style::Short).contains(QStringLiteral("2:30")), true);
    EXPECT_EQ(ZVConvert::stringFromDate(march15, Style::Medium, Style::None), QStringLiteral("Mar 15, 2024"));

    // Without a style, an object that is no date gives null.
    EXPECT_TRUE(ZVConvert::dateDescriptionFromObject(42).isNull());
    EXPECT_EQ(ZVConvert::dateDescriptionFromObject(QStringLiteral("nothing"), Style::Short), QStringLiteral(""));
    EXPECT_EQ(ZVConvert::dateDescriptionFromObject(QStringLiteral("2024-03-15 14:30:00"), Style::Medium),
              QStringLiteral("Mar 15, 2024"));
    // Set only now, because the texts expected above are the US ones.
    testsupport::LocaleGuard german(QStringLiteral("de_DE"));
    EXPECT_EQ(ZVConvert::stringFromDateDateStyle(march15, Style::Medium), QStringLiteral("15.03.2024"));
}

TEST(ZVConvertTest, PropertyListsAndArchives)
{
    const QVariantMap properties{{QStringLiteral("width"), 12.5}, {QStringLiteral("name"), QStringLiteral("x")}};
    EXPECT_EQ(ZVConvert::propertyListFromData(ZVConvert::dataFromPropertyList(properties)).toMap(), properties);
    EXPECT_TRUE(ZVConvert::dataFromPropertyList(QVariant()).isNull());
    EXPECT_FALSE(ZVConvert::propertyListFromData(QByteArray()).isValid());
    EXPECT_FALSE(ZVConvert::propertyListFromData(QByteArray("garbage")).isValid());

    EXPECT_TRUE(ZVConvert::archiveObjectToData(QVariant()).isNull());
    EXPECT_FALSE(ZVConvert::unarchiveObjectFromData(QByteArray()).isValid());
    const QVariantList three{properties, properties, properties};
    const QByteArray archived = ZVConvert::archiveObjectToData(three);
    EXPECT_EQ(ZVConvert::unarchiveObjectFromData(archived).toList().size(), 3);
    EXPECT_EQ(ZVConvert::noOfItemsInEncodedArrayData(archived), 3);
    // A dictionary is a valid archive but no array, so its two entries count as 0. The caller
    // cannot tell this 0 from the one for unreadable or absent bytes.
    EXPECT_EQ(ZVConvert::noOfItemsInEncodedArrayData(ZVConvert::archiveObjectToData(properties)), 0);
    EXPECT_EQ(ZVConvert::noOfItemsInEncodedArrayData(QByteArray("no archive")), 0);
    EXPECT_EQ(ZVConvert::noOfItemsInEncodedArrayData(QByteArray()), 0);
    // A property list is no archive.
    EXPECT_EQ(ZVConvert::noOfItemsInEncodedArrayData(ZVConvert::dataFromPropertyList(three)), 0);
}
