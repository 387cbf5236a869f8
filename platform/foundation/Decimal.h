#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <functional>
#include <iosfwd>

namespace platform {

class DecimalBehavior;

// A decimal number: sign, a base-10 mantissa of at most 38 significant digits
// and a power-of-ten exponent, or NaN. Amounts never pass through floating
// point. Arithmetic without a behaviour keeps up to 38 significant digits and
// yields NaN on errors; it never throws.
//
// Range: the exponent of a value lies in MinExponent..MaxExponent. A result
// that would need a larger exponent, even with its mantissa widened to 38
// digits, overflows; a non-zero result that rounds to zero at the smallest
// exponent underflows. A result that needs more than 38 significant digits is
// cut to 38 (by the behaviour's rounding mode) and reports a loss of
// precision; rounding to the behaviour's scale is asked for and reports
// nothing. Every result is rounded once, from its exact value.
//
// Rounding modes: Plain rounds to nearest, an exact half away from zero;
// Down goes towards negative infinity, Up towards positive infinity; Bankers
// rounds to nearest, an exact half to the even neighbour.
class Decimal {
public:
    enum class RoundingMode { Plain, Down, Up, Bankers };
    enum class CalculationError { None, LossOfPrecision, Underflow, Overflow, DivideByZero };
    enum class Operation { Add, Subtract, Multiply, Divide, Round };

    static constexpr int MaxDigits = 38;
    static constexpr int16_t NoScale = 32767;
    static constexpr int MinExponent = -128;
    static constexpr int MaxExponent = 127;

    Decimal();                      // zero
    Decimal(int value);             // NOLINT: amounts are built from small integers everywhere
    Decimal(long value);
    Decimal(long long value);
    Decimal(unsigned int value);
    Decimal(unsigned long value);
    Decimal(unsigned long long value);
    static Decimal fromInt64(int64_t value);
    // Mantissa times ten to the exponent.
    static Decimal fromParts(int64_t mantissa, int exponent);
    static Decimal notANumber();
    static Decimal zero();
    static Decimal one();
    // The shortest decimal text that reads back as the double; NaN for
    // infinities and NaN. For numbers that arrive as doubles (settings,
    // imported values), never for amounts computed here.
    static Decimal fromDouble(double value);

    // Exact text in: an optional sign, digits with at most one decimal
    // separator, an optional exponent ("1.5E3"). Returns NaN for anything
    // else; `ok` tells which. The separator is '.' unless one is given.
    static Decimal fromString(const QString &text, bool *ok = nullptr, QChar decimalSeparator = QLatin1Char('.'));
    // Exact text out: plain notation, '.' as separator, no exponent, no
    // trailing zeros beyond those the value carries ("2.50" stays "2.50"
    // only if built with that exponent); "NaN" for NaN.
    QString toString() const;

    bool isNaN() const;
    bool isZero() const;
    bool isNegative() const;
    int compare(const Decimal &other) const; // -1, 0, 1; NaN sorts before everything
    double toDouble() const;
    int64_t toInt64() const;  // truncated towards zero, clamped
    // The power of ten of the last mantissa digit (0 for NaN).
    int exponent() const;

    Decimal add(const Decimal &other, const DecimalBehavior *behavior = nullptr) const;
    Decimal subtract(const Decimal &other, const DecimalBehavior *behavior = nullptr) const;
    Decimal multiply(const Decimal &other, const DecimalBehavior *behavior = nullptr) const;
    Decimal divide(const Decimal &other, const DecimalBehavior *behavior = nullptr) const;
    Decimal rounded(const DecimalBehavior &behavior) const;
    Decimal rounded(int scale, RoundingMode mode) const;
    Decimal negated() const;
    Decimal abs() const;

    Decimal operator+(const Decimal &o) const { return add(o); }
    Decimal operator-(const Decimal &o) const { return subtract(o); }
    Decimal operator*(const Decimal &o) const { return multiply(o); }
    Decimal operator/(const Decimal &o) const { return divide(o); }
    Decimal operator-() const { return negated(); }
    bool operator==(const Decimal &o) const { return compare(o) == 0 && isNaN() == o.isNaN(); }
    bool operator!=(const Decimal &o) const { return !(*this == o); }
    bool operator<(const Decimal &o) const { return compare(o) < 0; }
    bool operator<=(const Decimal &o) const { return compare(o) <= 0; }
    bool operator>(const Decimal &o) const { return compare(o) > 0; }
    bool operator>=(const Decimal &o) const { return compare(o) >= 0; }

    // Representation: kept small and trivially copyable so amounts can be
    // passed and stored by value at no cost.
private:
    friend struct DecimalAccess;
    unsigned __int128 m_mantissa = 0; // at most 38 decimal digits
    int32_t m_exponent = 0;
    bool m_negative = false;
    bool m_nan = false;
};

// What an operation does with its result: rounding mode, scale (NoScale for
// none) and the hook that decides what a failing operation yields.
class DecimalBehavior {
public:
    virtual ~DecimalBehavior() = default;
    virtual Decimal::RoundingMode roundingMode() const = 0;
    virtual int16_t scale() const = 0;
    // Called when an operation meets a calculation error; the returned value
    // replaces the operation's result. Return NaN to yield NaN; to go on as
    // though nothing happened, set *proceed = true (the result is then the
    // operation's own, cut to 38 digits and rounded to the scale: zero after
    // an underflow, NaN after an overflow or a division by zero). Operations
    // on NaN yield NaN without asking. For rounding, `right` is NaN.
    virtual Decimal exceptionDuringOperation(Decimal::Operation operation, Decimal::CalculationError error,
                                             const Decimal &left, const Decimal &right, bool *proceed) const = 0;
};

// A behaviour with fixed values, for callers that need no hook of their own.
class SimpleDecimalBehavior : public DecimalBehavior {
public:
    SimpleDecimalBehavior(Decimal::RoundingMode mode, int16_t scale) : m_mode(mode), m_scale(scale) {}
    Decimal::RoundingMode roundingMode() const override { return m_mode; }
    int16_t scale() const override { return m_scale; }
    Decimal exceptionDuringOperation(Decimal::Operation, Decimal::CalculationError error, const Decimal &,
                                     const Decimal &, bool *proceed) const override
    {
        *proceed = error == Decimal::CalculationError::LossOfPrecision;
        return Decimal::notANumber();
    }

private:
    Decimal::RoundingMode m_mode;
    int16_t m_scale;
};

// Test output and debugging.
std::ostream &operator<<(std::ostream &stream, const Decimal &value);

} // namespace platform

Q_DECLARE_METATYPE(platform::Decimal)
