#include "kit/ZVFormatting.h"

#include "platform/foundation/NumberFormatter.h"

#include <algorithm>

using platform::Decimal;
using platform::NumberFormatter;

namespace {

NumberFormatter currencyStyle(const QString &currencyCode)
{
    NumberFormatter formatter;
    if (!currencyCode.isNull())
        formatter.setCurrencyCode(currencyCode);
    formatter.setNumberStyle(NumberFormatter::Style::Currency);
    return formatter;
}

} // namespace

std::optional<Decimal> ZVFormatting::decimalFromString(const QString &string)
{
    return NumberFormatter(NumberFormatter::Style::Decimal).numberFromString(string);
}

QString ZVFormatting::decimalFormatter(const Decimal &number)
{
    return NumberFormatter(NumberFormatter::Style::Decimal).stringFromNumber(number);
}

QString ZVFormatting::decimalFormatter(const Decimal &number, unsigned toPrecision)
{
    NumberFormatter formatter;
    const int digits = static_cast<int>(std::min(toPrecision, 100u));
    formatter.setMinimumFractionDigits(digits);
    formatter.setMaximumFractionDigits(digits);
    formatter.setMinimumIntegerDigits(1);
    return formatter.stringFromNumber(number);
}

QString ZVFormatting::decimalFormatter(const Decimal &number, const QString &toPrecisionByCurrency)
{
    const int digits = currencyStyle(toPrecisionByCurrency).maximumFractionDigits();
    return decimalFormatter(number, static_cast<unsigned>(digits));
}

QString ZVFormatting::currencyFormatter(const Decimal &number, const QString &currencyCode)
{
    return currencyStyle(currencyCode).stringFromNumber(number);
}

std::optional<Decimal> ZVFormatting::numberFromDefaultCurrency(const QString &string)
{
    return currencyStyle(QString()).numberFromString(string);
}

std::optional<Decimal> ZVFormatting::numberFromCurrency(const QString &string, const QString &currencyCode)
{
    return currencyStyle(currencyCode).numberFromString(string);
}

QString ZVFormatting::percentFormatter(const Decimal &number)
{
    NumberFormatter formatter(NumberFormatter::Style::Percent);
    formatter.setMaximumFractionDigits(2);
    return formatter.stringFromNumber(number);
}
