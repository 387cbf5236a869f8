#include "model/QVDecimalNumberBehavior.h"

#include "platform/foundation/NumberFormatter.h"

using platform::Decimal;

QVDecimalNumberBehavior::QVDecimalNumberBehavior() = default;

QVDecimalNumberBehavior QVDecimalNumberBehavior::behaviorWithCurrencyCode(const QString &currencyCode)
{
    QVDecimalNumberBehavior behavior;
    behavior.setCurrencyCode(currencyCode);
    return behavior;
}

Decimal QVDecimalNumberBehavior::roundedToCurrency(const Decimal &amount, const QString &currencyCode)
{
    if (amount.isNaN())
        return amount;
    return amount.rounded(behaviorWithCurrencyCode(currencyCode));
}

void QVDecimalNumberBehavior::setCurrencyCode(const QString &currencyCode)
{
    m_currencyCode = currencyCode;
    // The digits a currency-style formatter of the user's locale shows for the code.
    platform::NumberFormatter formatter;
    formatter.setNumberStyle(platform::NumberFormatter::Style::Currency);
    formatter.setCurrencyCode(currencyCode);
    m_scale = static_cast<int16_t>(formatter.maximumFractionDigits());
}

Decimal QVDecimalNumberBehavior::exceptionDuringOperation(Decimal::Operation, Decimal::CalculationError error,
                                                          const Decimal &leftOperand, const Decimal &,
                                                          bool *proceed) const
{
    // Only a loss of precision lets the operation go on with its own (cut) result.
    if (proceed)
        *proceed = error == Decimal::CalculationError::LossOfPrecision;
    // x divided by 0 is x: a zero rate or quantity leaves the amount as it was.
    if (error == Decimal::CalculationError::DivideByZero)
        return leftOperand;
    return Decimal::notANumber();
}
