/*
 * Checks how a behavior looked up by currency code supplies the scale and rounding that Decimal
 * applies to the results of add, multiply, divide and rounded. Small helpers build decimals and
 * behaviors from literals, and results are compared as printed text where the exact digits matter.
 * Later tests chain operations to pin down when rounding happens and what comes back when an
 * operation fails.
 */
#include "model/QVDecimalConstants.h"
#include "model/QVDecimalNumberBehavior.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using platform::Decimal;

// GoogleTest finds PrintTo through the namespace of its argument, so this overload has to sit in
// the one QString belongs to; failed comparisons then show the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

QVDecimalNumberBehavior in(const char *code) { return QVDecimalNumberBehavior::behaviorWithCurrencyCode(QString::fromLatin1(code)); }

} // namespace

TEST(QVDecimalNumberBehavior, ScaleFollowsTheCurrency)
{
    EXPECT_EQ(in("EUR").scale(), 2);
    EXPECT_EQ(in("JPY").scale(), 0);
    EXPECT_EQ(in("KWD").scale(), 3);
    EXPECT_EQ(in("EUR").currencyCode(), "EUR");
    EXPECT_EQ(in("EUR").roundingMode(), Decimal::RoundingMode::Plain);

    // An absent code takes the locale's currency, not "no scale".
    EXPECT_EQ(QVDecimalNumberBehavior::behaviorWithCurrencyCode(QString()).scale(), 2);
    {
        testsupport::LocaleGuard guard(QStringLiteral("ja_JP"));
        EXPECT_EQ(QVDecimalNumberBehavior::behaviorWithCurrencyCode(QString()).scale(), 0);
    }

    // The scale follows a later change of the code, here from 2 to 3; it is not fixed when the
    // behavior is made.
    QVDecimalNumberBehavior b = in("EUR");
    b.setCurrencyCode(QStringLiteral("KWD"));
    EXPECT_EQ(b.scale(), 3);

    const QVDecimalNumberBehavior plain;
    EXPECT_EQ(plain.scale(), Decimal::NoScale);
    EXPECT_TRUE(plain.currencyCode().isNull());
}

TEST(QVDecimalNumberBehavior, RoundsEveryResultHalfAwayFromZero)
{
    const QVDecimalNumberBehavior eur = in("EUR");
    const struct {
        const char *value, *rounded;
    } cases[] = {{"0.125", "0.13"}, {"-0.125", "-0.13"}, {"0.124", "0.12"}, {"2.344", "2.34"},
                 {"2.345", "2.35"},  {"-2.345", "-2.35"}, {"7", "7"}};
    for (const auto &c : cases) {
        // Adding zero leaves the value alone, so a difference can only come from the behavior, and
        // add() has to agree with rounded(). The scale limits the decimals and does not pad them:
        // "7" stays "7".
        EXPECT_EQ(D(c.value).add(D("0"), &eur).toString(), c.rounded) << c.value;
        EXPECT_EQ(D(c.value).rounded(eur).toString(), c.rounded) << c.value;
    }
    const QVDecimalNumberBehavior yen = in("JPY");
    EXPECT_EQ(D("2.5").rounded(yen).toString(), "3");
    EXPECT_EQ(D("0.5").rounded(yen).toString(), "1");
    const QVDecimalNumberBehavior dinar = in("KWD");
    EXPECT_EQ(D("1.2345").multiply(D("1"), &dinar).toString(), "1.235");
}

TEST(QVDecimalNumberBehavior, RunningSumsAreRoundedAfterEveryTerm)
{
    const QVDecimalNumberBehavior eur = in("EUR");
    Decimal sum;
    // The passes give 0.333 -> 0.33, 0.663 -> 0.66 and 0.993 -> 0.99. Rounding just the final
    // 0.999 would give 1 instead.
    for (int i = 0; i < 3; ++i)
        sum = sum.add(D("0.333"), &eur);
    EXPECT_EQ(sum.toString(), "0.99");
    // A product is rounded before it is added.
    const Decimal tax = D("19.99").multiply(D("0.19"), &eur); // 3.7981
    EXPECT_EQ(tax.toString(), "3.80");
    EXPECT_EQ(D("19.99").add(tax, &eur).toString(), "23.79");
    // A conversion multiplies by the rate in the target currency.
    const QVDecimalNumberBehavior yen = in("JPY");
    // 100 × 161.237 is 16123.7, which the yen scale of 0 rounds up to 16124.
    EXPECT_EQ(D("100").multiply(D("161.237"), &yen).toString(), "16124");
}

TEST(QVDecimalNumberBehavior, FailuresFollowTheTable)
{
    const QVDecimalNumberBehavior eur = in("EUR");
    // Division by zero yields the dividend, unrounded.
    EXPECT_EQ(D("2.345").divide(D("0"), &eur).toString(), "2.345");
    EXPECT_EQ(D("1").divide(D("0.00"), &eur).toString(), "1");
    // Overflow and underflow give NaN.
    EXPECT_TRUE(D("1e127").multiply(D("1e127"), &eur).isNaN());
    const QVDecimalNumberBehavior plain;
    // The true product is 1e-200. Even without a scale it must come back as NaN and not as a
    // silent zero.
    EXPECT_TRUE(D("1e-100").multiply(D("1e-100"), &plain).isNaN());
    // Loss of precision goes on with the cut result.
    EXPECT_EQ(D("1").divide(D("3"), &plain).toString(), "0." + QString(38, QLatin1Char('3')));
    // The same endless quotient under a scale of 2 ends as an ordinary rounded amount.
    EXPECT_EQ(D("1").divide(D("3"), &eur).toString(), "0.33");
}

TEST(QVDecimalConstants, Values)
{
    EXPECT_EQ(QVDecimalConstants::hour().toString(), "3600");
    EXPECT_EQ(QVDecimalConstants::hundred().toString(), "100");
    EXPECT_EQ(QVDecimalConstants::two().toString(), "2");
    EXPECT_EQ(D("5400").divide(QVDecimalConstants::hour()).toString(), "1.5");
    EXPECT_EQ(D("17.5").divide(QVDecimalConstants::hundred()).toString(), "0.175");
}
