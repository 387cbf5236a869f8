#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>

// The rounding behaviour of amount arithmetic: every result is rounded to the
// fraction digits of one currency, half away from zero. A division by zero
// yields the dividend unchanged, a result too long for 38 digits is cut and
// kept, and an overflow or underflow yields NaN; nothing is raised.
//
// Made for one computation and dropped after it; never shared between threads.
class QVDecimalNumberBehavior : public platform::DecimalBehavior {
public:
    // Plain rounding, no scale, no currency: results keep up to 38 digits.
    QVDecimalNumberBehavior();

    // A behaviour for the amounts of one currency; an absent code means the
    // currency of the user's locale.
    static QVDecimalNumberBehavior behaviorWithCurrencyCode(const QString &currencyCode);
    // An amount the user gave in a currency (a payment, a price, a discount)
    // held to that currency's digits, rounded as its arithmetic rounds:
    // 459.685 in a currency of two digits is 459.69.
    static platform::Decimal roundedToCurrency(const platform::Decimal &amount, const QString &currencyCode);

    QString currencyCode() const { return m_currencyCode; }
    // Stores the code and takes the scale from the currency's fraction digits.
    void setCurrencyCode(const QString &currencyCode);

    platform::Decimal::RoundingMode roundingMode() const override { return m_roundingMode; }
    void setRoundingMode(platform::Decimal::RoundingMode mode) { m_roundingMode = mode; }
    int16_t scale() const override { return m_scale; }
    void setScale(int16_t scale) { m_scale = scale; }

    platform::Decimal exceptionDuringOperation(platform::Decimal::Operation operation,
                                               platform::Decimal::CalculationError error,
                                               const platform::Decimal &leftOperand,
                                               const platform::Decimal &rightOperand, bool *proceed) const override;

private:
    QString m_currencyCode;
    platform::Decimal::RoundingMode m_roundingMode = platform::Decimal::RoundingMode::Plain;
    int16_t m_scale = platform::Decimal::NoScale;
};
