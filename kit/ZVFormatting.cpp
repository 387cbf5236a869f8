#include "kit/ZVFormatting.h"

#include "kit/ZVFunctions.h"
#include "platform/foundation/NumberFormatter.h"

using platform::Decimal;
using platform::NumberFormatter;

// The shared formatters behave exactly as those of ZVFunctions, so they are
// those; only the percentage formatter is this namespace's own.

std::optional<Decimal> ZVFormatting::decimalFromString(const QString &string)
{
    return ZVFunctions::decimalFromString(string);
}

QString ZVFormatting::decimalFormatter(const Decimal &number)
{
    return ZVFunctions::decimalFormatter(number);
}

QString ZVFormatting::decimalFormatter(const Decimal &number, unsigned toPrecision)
{
    return ZVFunctions::decimalFormatter(number, toPrecision);
}

QString ZVFormatting::decimalFormatter(const Decimal &number, const QString &toPrecisionByCurrency)
{
    return ZVFunctions::decimalFormatter(number, toPrecisionByCurrency);
}

QString ZVFormatting::currencyFormatter(const Decimal &number, const QString &currencyCode)
{
    return ZVFunctions::currencyFormatter(number, currencyCode);
}

std::optional<Decimal> ZVFormatting::numberFromDefaultCurrency(const QString &string)
{
    return ZVFunctions::numberFromDefaultCurrency(string);
}

std::optional<Decimal> ZVFormatting::numberFromCurrency(const QString &string, const QString &currencyCode)
{
    return ZVFunctions::numberFromCurrency(string, currencyCode);
}

QString ZVFormatting::percentFormatter(const Decimal &number)
{
    NumberFormatter formatter(NumberFormatter::Style::Percent);
    formatter.setMaximumFractionDigits(2);
    return formatter.stringFromNumber(number);
}
