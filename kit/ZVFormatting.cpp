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

namespace {

std::shared_ptr<NumberFormatter> typedFormatter(NumberFormatter::Style style, bool negative)
{
    auto formatter = std::make_shared<NumberFormatter>(style);
    formatter->setLenient(true);
    if (!negative)
        formatter->setMinimum(Decimal::zero());
    return formatter;
}

} // namespace

std::shared_ptr<NumberFormatter> ZVFormatting::typedAmountFormatter()
{
    return typedFormatter(NumberFormatter::Style::Currency, false);
}

std::shared_ptr<NumberFormatter> ZVFormatting::typedQuantityFormatter()
{
    return typedFormatter(NumberFormatter::Style::Decimal, false);
}

std::shared_ptr<NumberFormatter> ZVFormatting::typedDiscountFormatter()
{
    return typedFormatter(NumberFormatter::Style::Percent, false);
}

// A withholding tax gives back at most the whole amount: below -100 % is
// no rate. Above 100 % a rate is real (excise, registration taxes) but rare
// enough that 12345 % is more likely a slip of the keys: it is asked about.
std::shared_ptr<NumberFormatter> ZVFormatting::typedTaxRateFormatter()
{
    auto formatter = typedFormatter(NumberFormatter::Style::Percent, true);
    formatter->setMinimum(Decimal::one().negated());
    formatter->setAskedAbove(Decimal::one());
    return formatter;
}

std::shared_ptr<NumberFormatter> ZVFormatting::typedLineTaxRateFormatter()
{
    auto formatter = typedFormatter(NumberFormatter::Style::Percent, false);
    formatter->setAskedAbove(Decimal::one());
    return formatter;
}
