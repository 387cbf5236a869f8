/*
 * Checks number to text and text to number conversion across styles, currency codes and locales,
 * against expected strings written out by hand. The format and parse helpers build a new formatter
 * for each call and handle values as decimal text, so binary floating point cannot blur a result.
 * Expectations outside a LocaleGuard need en_US as the locale of the test process. Later tests
 * cover use from several threads, many settings used in turn, lenient reading of typed text, and
 * bounds.
 */
#include "platform/foundation/NumberFormatter.h"

#include "TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

using platform::Decimal;
using platform::NumberFormatter;
using Style = NumberFormatter::Style;

// gtest looks for PrintTo in the namespace of the argument's type, and Qt can be built inside a
// namespace of its own. The macros put the function where QString lives, so failures show readable
// text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The no-break space that stands between number and symbol in formatted text. It looks like a
// plain space in a failure message but does not compare equal to one.
const QChar NBSP(0x00A0);

Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// A null code leaves the locale's currency in place, while an empty one is set and means a
// currency without a symbol. The test therefore has to be isNull, not isEmpty. The code is set
// before the style here, the other way round from parse.
QString format(Style style, const char *value, const QString &code = QString())
{
    NumberFormatter f;
    if (!code.isNull())
        f.setCurrencyCode(code);
    f.setNumberStyle(style);
    return f.stringFromNumber(D(value));
}

// Returns the value as text so that expectations can be plain strings. Trailing zeros are gone by
// then: "1,234.50" comes back as "1234.5".
std::optional<QString> parse(Style style, const QString &text, const QString &code = QString())
{
    NumberFormatter f(style);
    if (!code.isNull())
        f.setCurrencyCode(code);
    const auto value = f.numberFromString(text);
    if (!value)
        return std::nullopt;
    return value->toString();
}

} // namespace

TEST(NumberFormatter, StylesInEnglish)
{
    // Three fraction digits at most. The value is a tie at the fourth, and the kept digit 1 is
    // odd, so .8915 becomes .892.
    EXPECT_EQ(format(Style::Decimal, "1234567.8915"), "1,234,567.892");
    EXPECT_EQ(format(Style::Decimal, "2.0005"), "2"); // half to even
    EXPECT_EQ(format(Style::Decimal, "2.0015"), "2.002");
    EXPECT_EQ(format(Style::Decimal, "-0.5"), "-0.5");
    EXPECT_EQ(format(Style::Currency, "1234.5", "EUR"), QString::fromUtf8("€1,234.50"));
    EXPECT_EQ(format(Style::Currency, "-1234.5", "USD"), "-$1,234.50");
    EXPECT_EQ(format(Style::Currency, "1234.5", "JPY"), QString::fromUtf8("¥1,234")); // half to even
    // The dinar has no symbol in this locale, so its code takes that place, set off by a no-break
    // space. It also has three fraction digits.
    EXPECT_EQ(format(Style::Currency, "1234.5", "KWD"), "KWD" + QString(NBSP) + "1,234.500");
    // With an empty code the symbol disappears but two fraction digits remain.
    EXPECT_EQ(format(Style::Currency, "1234.5", ""), "1,234.50");
    EXPECT_EQ(format(Style::Currency, "1234.5"), "$1,234.50"); // the locale's currency
    EXPECT_EQ(format(Style::Percent, "0.05"), "5%");
    // Rounding happens after the scaling by 100: 17.5 is a tie, and 17 is odd, so it becomes 18.
    EXPECT_EQ(format(Style::Percent, "0.175"), "18%");
    // This style has no fraction digits and no grouping. 1234 is even and stays, while 1235.5
    // below goes up to 1236.
    EXPECT_EQ(format(Style::None, "1234.5"), "1234");
    EXPECT_EQ(format(Style::None, "1235.5"), "1236");
    EXPECT_EQ(NumberFormatter().stringFromNumber(Decimal::notANumber()), "NaN");
}

TEST(NumberFormatter, StylesInGerman)
{
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    EXPECT_EQ(format(Style::Decimal, "1234567.8915"), "1.234.567,892");
    EXPECT_EQ(format(Style::Currency, "1234.5", "EUR"), QString::fromUtf8("1.234,50") + NBSP + QString::fromUtf8("€"));
    // German puts the symbol after the number, and the no-break space before it stays even when
    // the symbol is empty.
    EXPECT_EQ(format(Style::Currency, "1234.5", ""), "1.234,50" + QString(NBSP));
    EXPECT_EQ(format(Style::Currency, "1234.5", "USD"), "1.234,50" + QString(NBSP) + "$");
    EXPECT_EQ(format(Style::Percent, "0.05"), "5" + QString(NBSP) + "%");
    NumberFormatter f;
    EXPECT_EQ(f.decimalSeparator(), ",");
    EXPECT_EQ(f.groupingSeparator(), ".");
}

TEST(NumberFormatter, DigitsAndGroupingSettings)
{
    NumberFormatter plain;
    // The minimum pads and the maximum rounds, so with both at 2 there are exactly two fraction
    // digits: 3 becomes 3.00.
    plain.setMinimumFractionDigits(2);
    plain.setMaximumFractionDigits(2);
    plain.setMinimumIntegerDigits(1);
    EXPECT_EQ(plain.stringFromNumber(D("3")), "3.00");
    EXPECT_EQ(plain.stringFromNumber(D("1234567")), "1234567.00");
    // A tie between 0.12 and 0.13 goes to the even 2. With HalfUp below, the same value gives
    // 0.13.
    EXPECT_EQ(plain.stringFromNumber(D("0.125")), "0.12");
    EXPECT_EQ(plain.stringFromNumber(D("0.135")), "0.14");
    plain.setRoundingMode(NumberFormatter::RoundingMode::HalfUp);
    EXPECT_EQ(plain.stringFromNumber(D("0.125")), "0.13");

    NumberFormatter percent(Style::Percent);
    percent.setMaximumFractionDigits(2);
    // The digits are counted in the percentage, not in the value: 0.123456 is 12.3456 %, rounded
    // to 12.35.
    EXPECT_EQ(percent.stringFromNumber(D("0.123456")), "12.35%");
    // Only the maximum was raised, so no zeros are added.
    EXPECT_EQ(percent.stringFromNumber(D("0.5")), "50%");

    NumberFormatter decimal(Style::Decimal);
    decimal.setUsesGroupingSeparator(false);
    EXPECT_EQ(decimal.stringFromNumber(D("1234567.5")), "1234567.5");

    // 38 digits pass through unharmed.
    NumberFormatter wide(Style::None);
    wide.setMaximumFractionDigits(20);
    // 18 integer and 20 fraction digits. A double keeps about 17 in all, so a detour through one
    // would show here.
    EXPECT_EQ(wide.stringFromNumber(D("123456789012345678.12345678901234567891")),
              "123456789012345678.12345678901234567891");
}

TEST(NumberFormatter, CurrencyDigitsComeFromTheCode)
{
    // An empty code and one that is no currency, such as EURO, get the default of two digits.
    // Lower case is accepted.
    const struct {
        const char *code;
        int digits;
    } cases[] = {{"EUR", 2}, {"JPY", 0}, {"KWD", 3}, {"usd", 2}, {"", 2}, {"EURO", 2}, {"CHF", 2}};
    for (const auto &c : cases) {
        NumberFormatter f(Style::Currency);
        f.setCurrencyCode(QString::fromLatin1(c.code));
        EXPECT_EQ(f.maximumFractionDigits(), c.digits) << c.code;
        EXPECT_EQ(NumberFormatter::fractionDigitsForCurrency(QString::fromLatin1(c.code)), c.digits) << c.code;
        // Code before style gives the same.
        NumberFormatter g;
        g.setCurrencyCode(QString::fromLatin1(c.code));
        g.setNumberStyle(Style::Currency);
        EXPECT_EQ(g.maximumFractionDigits(), c.digits) << c.code;
    }
    EXPECT_EQ(NumberFormatter::localeCurrencyCode(), "USD");
    EXPECT_EQ(NumberFormatter::fractionDigitsForCurrency(QString()), 2);
    testsupport::LocaleGuard guard(QStringLiteral("ja_JP"));
    // A null code asks for the current locale's currency: two digits for the dollar above, none
    // for the yen here. An empty code, in contrast, is tied to no currency.
    EXPECT_EQ(NumberFormatter::fractionDigitsForCurrency(QString()), 0);
}

TEST(NumberFormatter, ParsesExactlyInTheLocale)
{
    EXPECT_EQ(parse(Style::Decimal, "1,234.5"), "1234.5");
    EXPECT_EQ(parse(Style::Decimal, "0.1"), "0.1");
    EXPECT_EQ(parse(Style::Decimal, "-12.75"), "-12.75");
    // 30 integer and 8 fraction digits, so the text has to be read as a decimal without passing
    // through a double.
    EXPECT_EQ(parse(Style::Decimal, "123456789012345678901234567890.12345678"),
              "123456789012345678901234567890.12345678");
    EXPECT_EQ(parse(Style::Currency, QString::fromUtf8("€1,234.50"), "EUR"), "1234.5");
    EXPECT_EQ(parse(Style::Currency, "$1,234.50"), "1234.5");
    // The sign is part of the style, and the result is the fraction: 5 / 100 = 0.05.
    EXPECT_EQ(parse(Style::Percent, "5%"), "0.05");
    EXPECT_EQ(parse(Style::Currency, "1,234.50", ""), "1234.5");
    // The whole text has to be a number, so "12x" is not read as 12. The words for special values
    // are refused too, although Decimal has a value that is not a number.
    for (const char *bad : {"", "abc", "12x", "1.2.3", "NaN", "Infinity"})
        EXPECT_EQ(parse(Style::Decimal, QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(parse(Style::Decimal, QString::fromUtf8("∞")), std::nullopt);
}

TEST(NumberFormatter, ParsesGermanTextWithTypedSpaces)
{
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    EXPECT_EQ(parse(Style::Decimal, "1.234,5"), "1234.5");
    // The user types a plain space where the formatter writes a no-break space. Both have to read
    // the same.
    EXPECT_EQ(parse(Style::Currency, QString::fromUtf8("1.234,50 €"), "EUR"), "1234.5");
    EXPECT_EQ(parse(Style::Currency, QString::fromUtf8("1.234,50") + NBSP + QString::fromUtf8("€"), "EUR"), "1234.5");
    EXPECT_EQ(parse(Style::Percent, "5 %"), "0.05");
    // The dot groups digits in German, and one digit is no full group. Refusing the text avoids
    // reading 1.5 as 15.
    EXPECT_EQ(parse(Style::Decimal, "1.5"), std::nullopt);
}

TEST(NumberFormatter, FormatterInterface)
{
    NumberFormatter f(Style::Decimal);
    EXPECT_EQ(f.stringForObjectValue(QVariant::fromValue(D("1234.5"))), "1,234.5");
    EXPECT_EQ(f.stringForObjectValue(QVariant(42)), "42");
    EXPECT_EQ(f.stringForObjectValue(QVariant(0.25)), "0.25");
    // A variant that holds no number gives a null string, which a caller can tell from formatted
    // text.
    EXPECT_TRUE(f.stringForObjectValue(QVariant(QStringLiteral("x"))).isNull());
    QVariant value;
    QString error;
    EXPECT_TRUE(f.getObjectValue(&value, QStringLiteral("2.5"), &error));
    EXPECT_EQ(value.value<Decimal>(), D("2.5"));
    // A failed reading is reported by the return value and also leaves a message in error.
    EXPECT_FALSE(f.getObjectValue(&value, QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(NumberFormatter, SharedFormattersServeSeveralThreads)
{
    // Counted by four threads at once, hence atomic. The workers only count, and the check is made
    // on the test's own thread.
    std::atomic<int> wrong = 0;
    auto work = [&wrong] {
        for (int i = 0; i < 300; ++i) {
            NumberFormatter f(Style::Currency);
            // The code changes on every pass, so each thread keeps switching between formatters
            // with two fraction digits and with none.
            f.setCurrencyCode(i % 2 ? QStringLiteral("EUR") : QStringLiteral("JPY"));
            const QString text = f.stringFromNumber(Decimal::fromParts(100 + i, -1));
            // Counts a text that is empty or that the same formatter cannot read back.
            if (text.isEmpty() || !f.numberFromString(text))
                ++wrong;
        }
    };
    std::unique_ptr<QThread> threads[3];
    for (auto &t : threads) {
        t.reset(QThread::create(work));
        t->start();
    }
    // The test's own thread works alongside the three others, which makes 4 * 300 = 1200 passes.
    work();
    // The threads use wrong and work by reference, and a QThread must not be destroyed while it
    // runs, so all are waited for before the array goes.
    for (auto &t : threads)
        t->wait();
    EXPECT_EQ(wrong, 0);
}

// Formatters of many settings used in turn, more than the recently used ones
// kept per thread, and again in another locale: each text is its own
// settings' text, never one of a formatter used just before.
TEST(NumberFormatter, EachSettingsFormatsAsItselfWhateverWasUsedBefore)
{
    struct Settings {
        Style style;
        const char *code; // null: the locale's currency
        int maximumDigits; // -1: the style's own
        bool grouping;
        const char *english;
        const char *german;
    };
    // Every row formats 1234.5671: two digits give .57, three give .567 and none gives 1235.
    // Neighbouring rows often differ in one setting only. The row with a null code changes its
    // currency with the locale, from dollar to euro, although its settings stay the same.
    const Settings settings[] = {
        {Style::Currency, "EUR", -1, true, "€1,234.57", "1.234,57\u00a0€"},
        {Style::Currency, "JPY", -1, true, "¥1,235", "1.235\u00a0¥"},
        {Style::Currency, "EUR", 3, true, "€1,234.567", "1.234,567\u00a0€"},
        {Style::Currency, nullptr, -1, true, "$1,234.57", "1.234,57\u00a0€"},
        {Style::Currency, "EUR", -1, false, "€1234.57", "1234,57\u00a0€"},
        {Style::Decimal, nullptr, -1, true, "1,234.567", "1.234,567"},
        {Style::None, nullptr, -1, false, "1235", "1235"},
    };
    // en_US comes back after de_DE, so a formatter kept from either locale and wrongly used in the
    // other would give the wrong text.
    for (const char *locale : {"en_US", "de_DE", "en_US"}) {
        testsupport::LocaleGuard guard(QString::fromLatin1(locale));
        // Later rounds meet settings that were already used in this locale, where the first round
        // meets them new.
        for (int round = 0; round < 3; ++round) {
            for (const Settings &s : settings) {
                NumberFormatter f;
                if (s.code)
                    f.setCurrencyCode(QString::fromLatin1(s.code));
                f.setNumberStyle(s.style);
                if (s.maximumDigits >= 0)
                    f.setMaximumFractionDigits(s.maximumDigits);
                f.setUsesGroupingSeparator(s.grouping);
                const QString expected = QString::fromUtf8(QLatin1String(locale) == QLatin1String("de_DE") ? s.german
                                                                                                            : s.english);
                EXPECT_EQ(f.stringFromNumber(D("1234.5671")), expected) << locale << " round " << round;
            }
        }
    }
}

// What people type into a number field, read leniently: symbols optional at
// either end, grouping optional but in the locale's group sizes, one decimal
// separator; anything else does not read.
TEST(NumberFormatter, LenientReadingOfTypedText)
{
    struct Case {
        const char *locale;
        Style style;
        const char *text;
        const char *value; // null: refused
    };
    // Symbols do not convert anything: a euro sign or "eur" is accepted under a dollar formatter
    // and the number is kept. A separator that groups in the locale needs full groups, so "1,2"
    // fails in en_US. A dot or comma that does not group there can serve as the decimal separator,
    // as in "2.5" for fr_FR and "2,5" for de_CH. Some literals are split in two because a hex
    // escape would otherwise swallow the digits that follow it.
    const Case cases[] = {
        {"en_US", Style::Currency, "12", "12"},
        {"en_US", Style::Currency, "12.5", "12.5"},
        {"en_US", Style::Currency, "$12.50", "12.5"},
        {"en_US", Style::Currency, "$ 12.50", "12.5"},
        {"en_US", Style::Currency, "12.50 $", "12.5"},
        {"en_US", Style::Currency, " 1,234.50 ", "1234.5"},
        {"en_US", Style::Currency, "$1,234,567.5", "1234567.5"},
        {"en_US", Style::Currency, "\xe2\x82\xac" "12", "12"},
        {"en_US", Style::Currency, "USD 12", "12"},
        {"en_US", Style::Currency, "12 eur", "12"},
        {"en_US", Style::Currency, ".5", "0.5"},
        {"en_US", Style::Currency, "12.", "12"},
        {"en_US", Style::Currency, "-12", "-12"},
        {"en_US", Style::Currency, "-$12", "-12"},
        {"en_US", Style::Currency, "$-12", "-12"},
        {"en_US", Style::Currency, "\xe2\x88\x92" "3", "-3"},
        {"en_US", Style::Currency, "abc", nullptr},
        {"en_US", Style::Currency, "12abc", nullptr},
        {"en_US", Style::Currency, "a12", nullptr},
        {"en_US", Style::Currency, "1.2.3", nullptr},
        {"en_US", Style::Currency, "1,2", nullptr},
        {"en_US", Style::Currency, "12,34.5", nullptr},
        {"en_US", Style::Currency, "1,234.5,6", nullptr},
        {"en_US", Style::Currency, ",5", nullptr},
        {"en_US", Style::Currency, "5,", nullptr},
        {"en_US", Style::Currency, "1 234", nullptr},
        {"en_US", Style::Currency, "12%", nullptr},
        {"en_US", Style::Currency, "$12$", nullptr},
        {"en_US", Style::Currency, "(12)", nullptr},
        {"en_US", Style::Currency, "1e3", nullptr},
        {"en_US", Style::Currency, "12-", nullptr},
        {"en_US", Style::Currency, "--12", nullptr},
        {"en_US", Style::Currency, "ABC 12", nullptr},
        {"en_US", Style::Currency, "12 dollars", nullptr},
        {"en_US", Style::Currency, "$", nullptr},
        {"en_US", Style::Currency, "-", nullptr},
        {"en_US", Style::Currency, "Thank you - payable within 30 days", nullptr},
        {"en_US", Style::Percent, "5", "0.05"},
        {"en_US", Style::Percent, "5%", "0.05"},
        {"en_US", Style::Percent, "5 %", "0.05"},
        {"en_US", Style::Percent, "12.5%", "0.125"},
        {"en_US", Style::Percent, "-30", "-0.3"},
        {"en_US", Style::Percent, "%5", "0.05"},
        {"en_US", Style::Percent, "5$", nullptr},
        {"en_US", Style::Percent, "5%%", nullptr},
        {"en_US", Style::Percent, "five", nullptr},
        {"en_US", Style::Decimal, "1,234.5", "1234.5"},
        {"en_US", Style::Decimal, "1.5", "1.5"},
        {"en_US", Style::Decimal, "5%", nullptr},
        {"en_US", Style::Decimal, "$5", nullptr},
        {"de_DE", Style::Currency, "12,50", "12.5"},
        {"de_DE", Style::Currency, "12,50 \xe2\x82\xac", "12.5"},
        {"de_DE", Style::Currency, "1.234,50\xc2\xa0\xe2\x82\xac", "1234.5"},
        {"de_DE", Style::Currency, "\xe2\x82\xac" "12,5", "12.5"},
        {"de_DE", Style::Currency, "1.234", "1234"},
        {"de_DE", Style::Currency, "2.5", nullptr},
        {"de_DE", Style::Currency, "12.50", nullptr},
        {"de_DE", Style::Currency, "1,2,3", nullptr},
        {"de_DE", Style::Percent, "5 %", "0.05"},
        {"de_DE", Style::Percent, "12,5%", "0.125"},
        {"fr_FR", Style::Decimal, "1 234,5", "1234.5"},
        {"fr_FR", Style::Decimal, "1\xe2\x80\xaf" "234,5", "1234.5"},
        {"fr_FR", Style::Decimal, "2.5", "2.5"},
        {"de_CH", Style::Currency, "1\xe2\x80\x99" "234.50", "1234.5"},
        {"de_CH", Style::Currency, "1'234.50", "1234.5"},
        {"de_CH", Style::Currency, "2,5", "2.5"},
        {"de_CH", Style::Currency, "CHF 12.50", "12.5"},
    };
    for (const Case &c : cases) {
        // Each row gets its locale before its formatter is made, and the guard restores the old
        // one before the next row.
        testsupport::LocaleGuard guard(QString::fromLatin1(c.locale));
        NumberFormatter f(c.style);
        f.setLenient(true);
        const QString text = QString::fromUtf8(c.text);
        // Adds the locale and the text to any failure below, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.text + "\"");
        const std::optional<Decimal> read = f.numberFromString(text);
        if (!c.value) {
            EXPECT_EQ(read, std::nullopt);
            continue;
        }
        // Has to be an ASSERT, because the next line dereferences the optional. A failure here
        // ends the whole test, so later rows are not tried.
        ASSERT_NE(read, std::nullopt);
        EXPECT_EQ(*read, D(c.value));
        // The typed reading is the lenient one, whatever the setting.
        f.setLenient(false);
        EXPECT_EQ(f.numberFromTypedString(text), read);
    }
}

TEST(NumberFormatter, BoundsRefuseValuesOutside)
{
    NumberFormatter f(Style::Percent);
    f.setLenient(true);
    // The bounds apply to the value, not to the typed percentage: 0 to 1 means 0 % to 100 %.
    f.setMinimum(Decimal::zero());
    f.setMaximum(Decimal::one());
    QVariant value;
    QString error;
    EXPECT_TRUE(f.getObjectValue(&value, QStringLiteral("0"), &error));
    // Read as 1, which equals the maximum, so the bounds themselves are allowed.
    EXPECT_TRUE(f.getObjectValue(&value, QStringLiteral("100 %"), &error));
    EXPECT_EQ(value.value<Decimal>(), Decimal::one());
    // Empty text is accepted as no value. The variant still holds 1 from the step before, so the
    // next check shows that it was cleared.
    EXPECT_TRUE(f.getObjectValue(&value, QString(), &error));
    EXPECT_FALSE(value.isValid());
    // These read as -0.3, -0.005 and 1.005, each outside 0 to 1. A number without a percent sign
    // is a percentage too.
    for (const char *outside : {"-30", "-0.5%", "100.5"}) {
        // Emptied on each pass so that an earlier message cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(f.getObjectValue(&value, QString::fromLatin1(outside), &error)) << outside;
        EXPECT_FALSE(error.isEmpty()) << outside;
    }
    // The bounds are no part of reading.
    EXPECT_EQ(f.numberFromString(QStringLiteral("-30")), D("-0.3"));
}
