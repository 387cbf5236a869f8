#include "platform/foundation/Decimal.h"

namespace platform {

Decimal::Decimal() = default;
Decimal::Decimal(int value) : Decimal(static_cast<long long>(value)) {}
Decimal::Decimal(long value) : Decimal(static_cast<long long>(value)) {}
Decimal::Decimal(long long value)
{
    m_negative = value < 0;
    m_mantissa = m_negative ? static_cast<unsigned __int128>(-(value + 1)) + 1 : static_cast<unsigned __int128>(value);
}
Decimal Decimal::fromInt64(int64_t value) { return Decimal(static_cast<long long>(value)); }
Decimal Decimal::fromParts(int64_t mantissa, int exponent)
{
    Decimal d(static_cast<long long>(mantissa));
    d.m_exponent = exponent;
    return d;
}
Decimal Decimal::notANumber()
{
    Decimal d;
    d.m_nan = true;
    return d;
}
Decimal Decimal::zero() { return Decimal(); }
Decimal Decimal::one() { return Decimal(1); }
Decimal Decimal::fromString(const QString &, bool *ok, QChar)
{
    if (ok)
        *ok = false;
    return notANumber();
}
QString Decimal::toString() const { return QStringLiteral("NaN"); }
bool Decimal::isNaN() const { return m_nan; }
bool Decimal::isZero() const { return !m_nan && m_mantissa == 0; }
bool Decimal::isNegative() const { return !m_nan && m_negative && m_mantissa != 0; }
int Decimal::compare(const Decimal &) const { return 0; }
double Decimal::toDouble() const { return 0; }
int64_t Decimal::toInt64() const { return 0; }
Decimal Decimal::add(const Decimal &, const DecimalBehavior *) const { return notANumber(); }
Decimal Decimal::subtract(const Decimal &, const DecimalBehavior *) const { return notANumber(); }
Decimal Decimal::multiply(const Decimal &, const DecimalBehavior *) const { return notANumber(); }
Decimal Decimal::divide(const Decimal &, const DecimalBehavior *) const { return notANumber(); }
Decimal Decimal::rounded(const DecimalBehavior &) const { return notANumber(); }
Decimal Decimal::rounded(int, RoundingMode) const { return notANumber(); }
Decimal Decimal::negated() const { return *this; }
Decimal Decimal::abs() const { return *this; }

} // namespace platform
