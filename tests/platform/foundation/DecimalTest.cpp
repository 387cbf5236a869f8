/*
 * Checks Decimal, a base-ten number of up to 38 digits, from reading and writing text through
 * conversion, arithmetic, rounding and comparison. Most tests build values from text with D and
 * compare the text that S gives back, because text shows the exponent that == ignores. Arithmetic
 * can take a DecimalBehavior, which sets the rounding mode and scale and is called when an
 * operation fails or loses digits; without one, failed operations give NaN. RecordingBehavior
 * stands in for such a hook, so a test can see both what was reported and how the answer was used.
 */
#include "platform/foundation/Decimal.h"

#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using platform::Decimal;
using platform::DecimalBehavior;
using platform::SimpleDecimalBehavior;
using Mode = Decimal::RoundingMode;
using Error = Decimal::CalculationError;
using Op = Decimal::Operation;

// gtest finds PrintTo by argument-dependent lookup, so the overload must sit in QString's own
// namespace. These macros open that namespace where Qt is built with one and are empty otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// A literal that does not read fails the test with its text but does not stop it, so a typo here
// is not mistaken for an arithmetic fault.
Decimal D(const char *text)
{
    bool ok = false;
    const Decimal d = Decimal::fromString(QString::fromLatin1(text), &ok);
    EXPECT_TRUE(ok) << text;
    return d;
}

// Trailing zeros survive in the text: 2.5 and 2.50 are equal as values but differ here.
QString S(const Decimal &d) { return d.toString(); }

// Records every call and answers as configured.
class RecordingBehavior : public DecimalBehavior {
public:
    RecordingBehavior(Mode mode, int16_t scale) : m_mode(mode), m_scale(scale) {}
    Mode roundingMode() const override { return m_mode; }
    int16_t scale() const override { return m_scale; }
    Decimal exceptionDuringOperation(Op operation, Error error, const Decimal &left, const Decimal &right,
                                     bool *proceed) const override
    {
        // The hook is const in the interface, which is why calls is mutable. Operands are copied,
        // so they can be inspected after the operation is over.
        calls.push_back({operation, error, left, right});
        *proceed = proceedOn == error;
        // The substitute is returned even when proceeding. The tests rely on the caller ignoring
        // it in that case.
        return substitute;
    }

    struct Call {
        Op operation;
        Error error;
        Decimal left, right;
    };
    mutable std::vector<Call> calls;
    // Reported errors are never None, so by default the hook refuses every one.
    Error proceedOn = Error::None;
    // A value none of the sums below would produce, so seeing -42 proves that the hook's answer
    // was used.
    Decimal substitute = Decimal::fromParts(-42, 0);

private:
    Mode m_mode;
    int16_t m_scale;
};

} // namespace

TEST(DecimalText, RoundTripsExactly)
{
    // The zero in 2.50 must survive, and the longest entries fill all 38 digits, before or after
    // the point.
    const char *cases[] = {"0", "0.1", "-0.1", "2.50", "123456789.987654321", "0.000001", "-7",
                           "99999999999999999999999999999999999999", "0.00000000000000000000000000000000000001",
                           "1701411834604692317316873037158841057.2"};
    for (const char *text : cases)
        EXPECT_EQ(S(D(text)), QString::fromLatin1(text)) << text;
}

TEST(DecimalText, ReadsSignsExponentsAndSeparators)
{
    EXPECT_EQ(S(D("+1.5")), "1.5");
    EXPECT_EQ(S(D("1.5E3")), "1500");
    EXPECT_EQ(S(D("1.5e-3")), "0.0015");
    EXPECT_EQ(S(D(".5")), "0.5");
    EXPECT_EQ(S(D("5.")), "5");
    EXPECT_EQ(S(D("007.10")), "7.10");
    EXPECT_EQ(S(D("-0")), "0");
    EXPECT_FALSE(D("-0").isNegative());
    bool ok = false;
    EXPECT_EQ(S(Decimal::fromString("1,25", &ok, QLatin1Char(','))), "1.25");
    EXPECT_TRUE(ok);
}

TEST(DecimalText, RefusesWhatDoesNotRead)
{
    // "1,5" fails because the separator is a point unless another is passed.
    const char *cases[] = {"", "-", ".", "abc", "1.2.3", "1,5", " 1", "1 ", "1e", "1e+", "NaN", "0x10", "1.5x"};
    for (const char *text : cases) {
        // Starts as true so that the refusal has to clear it.
        bool ok = true;
        EXPECT_TRUE(Decimal::fromString(QString::fromLatin1(text), &ok).isNaN()) << text;
        EXPECT_FALSE(ok) << text;
    }
    EXPECT_EQ(Decimal::notANumber().toString(), "NaN");
}

TEST(DecimalText, RoundsLongTextTo38Digits)
{
    // 40 significant digits: the last two are rounded off, half away from zero.
    EXPECT_EQ(S(D("1234567890123456789012345678901234567850")), "1234567890123456789012345678901234567900");
    // The surplus 449 is judged in one step and is below half. Rounding digit by digit would turn
    // it into 45, then 5, and wrongly round up.
    EXPECT_EQ(S(D("0.12345678901234567890123456789012345678449")), "0.12345678901234567890123456789012345678");
    // The carry runs through all the nines into the units, and the zeros it leaves remain as
    // digits.
    EXPECT_EQ(S(D("-0.99999999999999999999999999999999999999999")), "-1.0000000000000000000000000000000000000");
    // Trailing zeros beyond 38 digits are exact and only shift the exponent.
    EXPECT_EQ(S(D("10000000000000000000000000000000000000000000")), "10000000000000000000000000000000000000000000");
}

TEST(DecimalText, RangeLimits)
{
    EXPECT_FALSE(D("1e127").isNaN());
    // 1e164 fits as 10^37 with exponent 127, which is 38 digits. 1e166 would need 10^39, which is
    // 40.
    EXPECT_FALSE(D("1e164").isNaN()); // widened mantissa keeps it in range
    bool ok = true;
    EXPECT_TRUE(Decimal::fromString("1e166", &ok).isNaN());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(D("1e-128").isNaN());
    EXPECT_TRUE(Decimal::fromString("1e-130", &ok).isNaN());
    EXPECT_FALSE(ok);
    // Zero has no digits to lose, so an exponent far below the range does no harm.
    EXPECT_TRUE(D("0e-300").isZero());
}

TEST(DecimalConstruction, IntegersAndParts)
{
    EXPECT_EQ(S(Decimal(-5)), "-5");
    // The magnitude of INT64_MIN is one more than INT64_MAX, so it cannot be negated as a signed
    // 64-bit number.
    EXPECT_EQ(S(Decimal(static_cast<long long>(INT64_MIN))), "-9223372036854775808");
    EXPECT_EQ(S(Decimal(static_cast<unsigned long long>(UINT64_MAX))), "18446744073709551615");
    EXPECT_EQ(S(Decimal::fromParts(12345, -2)), "123.45");
    EXPECT_EQ(S(Decimal::fromParts(-5, 3)), "-5000");
    EXPECT_EQ(Decimal::fromInt64(INT64_MAX).toInt64(), INT64_MAX);
    // The result is the short decimal the double prints as, not its exact binary value, which
    // begins 0.1000000000000000055.
    EXPECT_EQ(S(Decimal::fromDouble(0.1)), "0.1");
    EXPECT_EQ(S(Decimal::fromDouble(-1234.5)), "-1234.5");
    EXPECT_EQ(S(Decimal::fromDouble(1e20)), "100000000000000000000");
    EXPECT_TRUE(Decimal::fromDouble(std::numeric_limits<double>::infinity()).isNaN());
}

TEST(DecimalConversion, ToDoubleAndInt)
{
    EXPECT_DOUBLE_EQ(D("0.1").toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(D("-1234.5678").toDouble(), -1234.5678);
    EXPECT_DOUBLE_EQ(D("1e100").toDouble(), 1e100);
    EXPECT_TRUE(std::isnan(Decimal::notANumber().toDouble()));
    // Conversion cuts towards zero on both sides; flooring would give -3.
    EXPECT_EQ(D("-2.9").toInt64(), -2);
    EXPECT_EQ(D("2.9").toInt64(), 2);
    // Values outside the 64-bit range stop at the nearest limit instead of wrapping.
    EXPECT_EQ(D("1e30").toInt64(), INT64_MAX);
    EXPECT_EQ(D("-1e30").toInt64(), INT64_MIN);
    EXPECT_EQ(D("1e-50").toInt64(), 0);
}

// The double is the correctly rounded value of the decimal, bit for bit
// the one its text reads as, on both sides of the shortcut for mantissas a
// double holds and powers of ten it holds exactly.
TEST(DecimalConversion, ToDoubleIsTheCorrectlyRoundedValue)
{
    // 9007199254740991 is 2^53 - 1 and fits a double, while 9007199254740993 is 2^53 + 1 and does
    // not. Likewise 1e22 is the last power of ten a double holds exactly, and 1e23 must be
    // rounded.
    const char *cases[] = {"0", "0.07", "-2927.40", "123456789.123456789", "9007199254740991",
                           "9007199254740993", "-9007199254740992e-22", "1e22", "1e23", "3e-22", "3e-23",
                           "0.1234567890123456789012345678901234567", "-7.0000000000000000000000000000000000001"};
    for (const char *text : cases) {
        const double expected = std::strtod(text, nullptr);
        const double got = D(text).toDouble();
        // Comparing bytes leaves no tolerance and also tells 0 from -0, which == would not.
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << text << ": " << got << " for " << expected;
    }
}

TEST(DecimalArithmetic, IsExact)
{
    EXPECT_EQ(S(D("0.1") + D("0.2")), "0.3");
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ(S(D("1.25") + D("1.25")), "2.50");
    EXPECT_EQ(S(D("1") - D("0.001")), "0.999");
    EXPECT_EQ(S(D("-1.5") + D("1.5")), "0.0");
    // The product of the mantissas is 12345 × 119 = 1469055, and the exponents add up to -4,
    // giving 146.9055. The same rule leaves the zero in -2.0 below.
    EXPECT_EQ(S(D("123.45") * D("1.19")), "146.9055");
    EXPECT_EQ(S(D("-0.5") * D("4")), "-2.0");
    EXPECT_EQ(S(D("5400") / D("3600")), "1.5");
    EXPECT_EQ(S(D("1") / D("4")), "0.25");
    EXPECT_EQ(S(D("300") / D("3")), "100");
    EXPECT_EQ(S(D("2.50") / D("1")), "2.50");
    EXPECT_EQ(S(D("17.5") / D("100")), "0.175");
    EXPECT_EQ(S(D("-9") / D("0.3")), "-30");
}

TEST(DecimalArithmetic, KeepsThirtyEightDigits)
{
    EXPECT_EQ(S(D("1") / D("3")), "0." + QString(38, QLatin1Char('3')));
    // The digit after the cut is a 6, so the last one kept goes up to 7.
    EXPECT_EQ(S(D("2") / D("3")), "0." + QString(37, QLatin1Char('6')) + "7");
    EXPECT_EQ(S(D("10") / D("3")), "3." + QString(37, QLatin1Char('3')));
    // A divisor wider than 64 bits takes the long road to the same answer.
    const Decimal wide = D("30000000000000000000000000");
    EXPECT_EQ(S(D("10000000000000000000000000") / wide), "0." + QString(38, QLatin1Char('3')));
    EXPECT_EQ(S(D("1") / D("12345678901234567890123")), S(D("8.1000000729000006633903057361254495222E-23")));
    // 38 nines plus one carries into a 39th digit position.
    const Decimal nines = D("99999999999999999999999999999999999999");
    EXPECT_EQ(S(nines + D("1")), "100000000000000000000000000000000000000");
    // The exact sum has 39 digits. The dropped 5 is exactly half and rounds away from zero, which
    // carries to 10^38; the dropped 4 in the next case changes nothing.
    EXPECT_EQ(S(nines + D("0.5")), "100000000000000000000000000000000000000");
    EXPECT_EQ(S(nines + D("0.4")), "99999999999999999999999999999999999999");
    // Products wider than 128 bits.
    EXPECT_EQ(S(nines * nines), QString(37, QLatin1Char('9')) + "8" + QString(38, QLatin1Char('0')));
    // Operands far apart.
    EXPECT_EQ(S(D("1e100") + D("1e-100")), "1" + QString(100, QLatin1Char('0')));
    EXPECT_EQ(S(D("1e100") - D("1")), "1" + QString(100, QLatin1Char('0')));
    // The exact result has just 38 digits, so nothing may be rounded here, unlike in the case
    // above.
    EXPECT_EQ(S(D("1e37") - D("0.1")), QString(37, QLatin1Char('9')) + ".9");
}

TEST(DecimalArithmetic, ErrorsWithoutBehaviourGiveNaN)
{
    EXPECT_TRUE((D("1") / D("0")).isNaN());
    EXPECT_TRUE((D("0") / D("0")).isNaN());
    // 1e254 is far above the range and 1e-200 in the next line far below it; without a hook both
    // end as NaN, not as a limit or zero.
    EXPECT_TRUE((D("1e127") * D("1e127")).isNaN());
    EXPECT_TRUE((D("1e-100") * D("1e-100")).isNaN());
    EXPECT_TRUE((Decimal::notANumber() + D("1")).isNaN());
    EXPECT_TRUE((D("1") * Decimal::notANumber()).isNaN());
    EXPECT_TRUE((Decimal::notANumber() / D("1")).isNaN());
    EXPECT_TRUE(Decimal::notANumber().negated().isNaN());
    EXPECT_TRUE(Decimal::notANumber().rounded(2, Mode::Plain).isNaN());
    // The smallest exponent still holds what fits in it.
    EXPECT_EQ(S(D("1e-120") * D("1e-8")), "0." + QString(127, QLatin1Char('0')) + "1");
}

TEST(DecimalRounding, ModesAtAScale)
{
    struct Case {
        const char *value;
        int scale;
        const char *plain, *down, *up, *bankers;
    };
    // Plain takes halves away from zero, Bankers takes them to the even digit. Down and Up go
    // towards minus and plus infinity, so -2.345 becomes -2.35 and -2.34. A negative scale rounds
    // before the point: 1250 at -2 is 12.5 hundreds, which Bankers takes to 1200. Rounding never
    // pads, so 1.2 stays 1.2, and a negative value rounded to zero loses its sign.
    const Case cases[] = {
        {"2.344", 2, "2.34", "2.34", "2.35", "2.34"},     {"2.345", 2, "2.35", "2.34", "2.35", "2.34"},
        {"2.355", 2, "2.36", "2.35", "2.36", "2.36"},     {"-2.345", 2, "-2.35", "-2.35", "-2.34", "-2.34"},
        {"2.3451", 2, "2.35", "2.34", "2.35", "2.35"},    {"2.5", 0, "3", "2", "3", "2"},
        {"3.5", 0, "4", "3", "4", "4"},                   {"0.5", 0, "1", "0", "1", "0"},
        {"-0.5", 0, "-1", "-1", "0", "0"},                {"1.2", 2, "1.2", "1.2", "1.2", "1.2"},
        {"9.995", 2, "10.00", "9.99", "10.00", "10.00"},  {"1250", -2, "1300", "1200", "1300", "1200"},
        {"0.000001", 2, "0.00", "0.00", "0.01", "0.00"},
    };
    for (const Case &c : cases) {
        const Decimal v = D(c.value);
        EXPECT_EQ(S(v.rounded(c.scale, Mode::Plain)), c.plain) << c.value;
        EXPECT_EQ(S(v.rounded(c.scale, Mode::Down)), c.down) << c.value;
        EXPECT_EQ(S(v.rounded(c.scale, Mode::Up)), c.up) << c.value;
        EXPECT_EQ(S(v.rounded(c.scale, Mode::Bankers)), c.bankers) << c.value;
    }
    // NoScale means no rounding to a place, so all digits stay.
    EXPECT_EQ(S(D("1.23456").rounded(Decimal::NoScale, Mode::Plain)), "1.23456");
}

TEST(DecimalRounding, BehaviourRoundsEveryResultOnce)
{
    const SimpleDecimalBehavior two(Mode::Plain, 2);
    EXPECT_EQ(S(D("0.125").add(D("0"), &two)), "0.13");
    EXPECT_EQ(S(D("-0.125").add(D("0"), &two)), "-0.13");
    EXPECT_EQ(S(D("0.124").add(D("0"), &two)), "0.12");
    EXPECT_EQ(S(D("123.45").multiply(D("1.19"), &two)), "146.91");
    EXPECT_EQ(S(D("100").divide(D("3"), &two)), "33.33");
    EXPECT_EQ(S(D("200").divide(D("3"), &two)), "66.67");
    EXPECT_EQ(S(D("1").subtract(D("0.005"), &two)), "1.00");
    // Rounded from the exact quotient, not from a 38-digit cut of it.
    const SimpleDecimalBehavior wide(Mode::Plain, 37);
    EXPECT_EQ(S(D("1").divide(D("3"), &wide)), "0." + QString(37, QLatin1Char('3')));
    const SimpleDecimalBehavior none(Mode::Plain, Decimal::NoScale);
    EXPECT_EQ(S(D("1").divide(D("3"), &none)), "0." + QString(38, QLatin1Char('3')));
    const SimpleDecimalBehavior zero(Mode::Bankers, 0);
    // The quotient 2.5 goes to the even 2, and 3.5 in the next line to the even 4.
    EXPECT_EQ(S(D("5").divide(D("2"), &zero)), "2");
    EXPECT_EQ(S(D("7").divide(D("2"), &zero)), "4");
    EXPECT_EQ(S(D("2.5").rounded(zero)), "2");
    const SimpleDecimalBehavior down(Mode::Down, 2);
    // Down means towards minus infinity, so -0.333… becomes -0.34 rather than -0.33.
    EXPECT_EQ(S(D("-1").divide(D("3"), &down)), "-0.34");
}

TEST(DecimalBehaviourHook, ReceivesErrorsAndDecidesTheResult)
{
    RecordingBehavior b(Mode::Plain, 2);
    const Decimal left = D("2.345");
    EXPECT_EQ(S(left.divide(D("0"), &b)), "-42");
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0].operation, Op::Divide);
    EXPECT_EQ(b.calls[0].error, Error::DivideByZero);
    // The hook gets the operands as they were passed, not rounded to its scale of 2.
    EXPECT_EQ(S(b.calls[0].left), "2.345");
    EXPECT_TRUE(b.calls[0].right.isZero());

    // The list keeps growing across operations, so it is emptied before each new count.
    b.calls.clear();
    EXPECT_EQ(S(D("1e127").multiply(D("1e127"), &b)), "-42");
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0].error, Error::Overflow);

    b.calls.clear();
    b.proceedOn = Error::Overflow;
    // 9.9e165 would need 99 × 10^37, which is 39 digits, at exponent 127. Proceeding on overflow
    // gives NaN and not the substitute -42.
    EXPECT_TRUE(D("10").multiply(D("9.9e164"), &b).isNaN());

    b.calls.clear();
    EXPECT_EQ(S(D("1").add(D("2"), &b)), "3");
    EXPECT_TRUE(b.calls.empty());
}

TEST(DecimalBehaviourHook, LossOfPrecisionOnlyWhenDigitsRunOut)
{
    RecordingBehavior none(Mode::Plain, Decimal::NoScale);
    none.proceedOn = Error::LossOfPrecision;
    // One third never ends, so the 38 digits run out and the loss is reported. Because the hook
    // proceeds, the rounded quotient stands.
    EXPECT_EQ(S(D("1").divide(D("3"), &none)), "0." + QString(38, QLatin1Char('3')));
    ASSERT_EQ(none.calls.size(), 1u);
    EXPECT_EQ(none.calls[0].error, Error::LossOfPrecision);

    RecordingBehavior two(Mode::Plain, 2);
    EXPECT_EQ(S(D("1").divide(D("3"), &two)), "0.33");
    // Digits dropped by the requested scale are ordinary rounding and are not reported as a loss.
    EXPECT_TRUE(two.calls.empty());

    // Without proceeding, the hook's value replaces the result.
    RecordingBehavior refusing(Mode::Plain, Decimal::NoScale);
    EXPECT_EQ(S(D("1").divide(D("3"), &refusing)), "-42");
}

TEST(DecimalBehaviourHook, UnderflowIsReported)
{
    RecordingBehavior b(Mode::Plain, Decimal::NoScale);
    // With NaN as the substitute, the refused product is NaN and the one that proceeds is zero, so
    // the two outcomes cannot be confused.
    b.substitute = Decimal::notANumber();
    EXPECT_TRUE(D("1e-100").multiply(D("1e-100"), &b).isNaN());
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0].error, Error::Underflow);
    b.proceedOn = Error::Underflow;
    EXPECT_TRUE(D("1e-100").multiply(D("1e-100"), &b).isZero());
}

TEST(DecimalCompare, OrdersByValue)
{
    EXPECT_EQ(D("2.5").compare(D("2.50")), 0);
    EXPECT_EQ(D("2.5"), D("2.50"));
    EXPECT_LT(D("-3"), D("-2.999"));
    EXPECT_LT(D("0.1"), D("1e-0"));
    EXPECT_GT(D("1e10"), D("9999999999"));
    // The two mantissas have different exponents, so comparing them unaligned would give a wrong
    // order.
    EXPECT_LT(D("9999999999.5"), D("1e10"));
    EXPECT_EQ(D("0"), D("-0.000"));
    EXPECT_LT(D("-0.001"), D("0"));
    EXPECT_EQ(D("1e5").compare(D("100000")), 0);
    // NaN sorts below even a huge negative number and equals itself, unlike a floating-point NaN,
    // which keeps sorting and equality consistent.
    EXPECT_LT(Decimal::notANumber(), D("-1e127"));
    EXPECT_EQ(Decimal::notANumber(), Decimal::notANumber());
    EXPECT_NE(Decimal::notANumber(), D("0"));
    EXPECT_EQ(D("12.3456").compare(D("12.3457")), -1);
}

TEST(DecimalMisc, SignsAndPredicates)
{
    EXPECT_EQ(S(D("2.5").negated()), "-2.5");
    EXPECT_EQ(S(D("-2.5").abs()), "2.5");
    // Zero has no negative form, so flipping its sign must leave it unsigned.
    EXPECT_FALSE(D("0").negated().isNegative());
    EXPECT_TRUE(D("0.00").isZero());
    EXPECT_FALSE(Decimal::notANumber().isZero());
    // 1.50 is held as 150 with exponent -2; stripping the zero would give -1.
    EXPECT_EQ(D("1.50").exponent(), -2);
}

TEST(DecimalVariant, LivesInAVariantAndCompares)
{
    const QVariant a = QVariant::fromValue(D("2.5"));
    const QVariant b = QVariant::fromValue(D("2.50"));
    const QVariant c = QVariant::fromValue(D("3"));
    EXPECT_TRUE(a.canConvert<Decimal>());
    EXPECT_EQ(S(a.value<Decimal>()), "2.5");
    // The variants compare by the value inside, so the different exponents do not matter.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(QVariant::compare(a, c), QPartialOrdering::Less);
}
