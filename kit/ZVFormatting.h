#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/foundation/NumberFormatter.h"

#include <QString>
#include <memory>
#include <optional>

// The formatters of ZVFunctions again, with the percentage formatter; the
// item rows, the tax field and the invoice totals format through these.
class ZVFormatting {
public:
    ZVFormatting() = delete;

    static std::optional<platform::Decimal> decimalFromString(const QString &string);
    static QString decimalFormatter(const platform::Decimal &number);
    static QString decimalFormatter(const platform::Decimal &number, unsigned toPrecision);
    static QString decimalFormatter(const platform::Decimal &number, const QString &toPrecisionByCurrency);
    static QString currencyFormatter(const platform::Decimal &number, const QString &currencyCode);
    static std::optional<platform::Decimal> numberFromDefaultCurrency(const QString &string);
    static std::optional<platform::Decimal> numberFromCurrency(const QString &string, const QString &currencyCode);
    // A fraction as a percentage (0.05 is 5%), at most two fraction digits.
    static QString percentFormatter(const platform::Decimal &number);

    // What the number fields take from the user, each a lenient formatter
    // (platform::NumberFormatter::setLenient) for one field: the text must
    // read as a number, or the field refuses it. Amounts (with or without
    // a currency symbol), quantities and discounts (with or without "%")
    // are never negative; a tax rate may be (a withholding tax), and lies
    // between -100 % and 100 %.
    static std::shared_ptr<platform::NumberFormatter> typedAmountFormatter();
    static std::shared_ptr<platform::NumberFormatter> typedQuantityFormatter();
    static std::shared_ptr<platform::NumberFormatter> typedDiscountFormatter();
    static std::shared_ptr<platform::NumberFormatter> typedTaxRateFormatter();
    // The same without negative rates: a line's tax, 0 % to 100 %.
    static std::shared_ptr<platform::NumberFormatter> typedLineTaxRateFormatter();
};
