#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/foundation/Formatter.h"

#include <QString>
#include <optional>

namespace platform {

// Numbers and amounts as text in the user's current locale (Locale::current(),
// read at every call), and back. Formatting goes through ICU with the value's
// exact decimal text and parsing yields ICU's decimal text, so amounts never
// pass through a double.
//
// Made afresh wherever one is needed: a formatter is a few settings; the ICU
// objects behind them are shared, immutable and kept by their settings, and
// each thread finds those of its last few settings without a lock or a
// lookup of locale data.
//
// Setting the style puts the digits and grouping back to the style's own:
//   None      no grouping, 0 fraction digits
//   Decimal   grouping, 0 to 3 fraction digits
//   Currency  grouping, exactly the currency's fraction digits
//   Percent   grouping, 0 fraction digits, the value times 100
// In the currency style, setting the currency code does the same for the
// fraction digits. Rounding is half to even unless set.
class NumberFormatter : public Formatter {
public:
    enum class Style { None, Decimal, Currency, Percent };
    enum class RoundingMode { Ceiling, Floor, Down, Up, HalfEven, HalfDown, HalfUp };

    NumberFormatter();
    explicit NumberFormatter(Style style);

    Style numberStyle() const { return m_style; }
    void setNumberStyle(Style style);

    // An ISO 4217 code. A null code means the currency of the user's locale;
    // the empty code writes no currency symbol (the spacing around where it
    // would stand stays) and keeps two fraction digits.
    QString currencyCode() const { return m_currencyCode; }
    void setCurrencyCode(const QString &code);

    int minimumFractionDigits() const;
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const;
    void setMaximumFractionDigits(int digits);
    int minimumIntegerDigits() const { return m_minimumIntegerDigits; }
    void setMinimumIntegerDigits(int digits);
    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool uses);
    RoundingMode roundingMode() const { return m_roundingMode; }
    void setRoundingMode(RoundingMode mode) { m_roundingMode = mode; }

    // A lenient formatter reads text the way people type numbers into a
    // field rather than only the way it writes them: the style's symbols (a
    // currency symbol or ISO code, a percent sign) may be left out or stand
    // at either end, spaces may stand around them, a sign may lead, and the
    // digits may or may not be grouped by the locale's grouping separator
    // (where grouped, in the locale's group sizes); one decimal separator
    // may follow (the locale's, or the other of point and comma when that is
    // not the locale's grouping separator). Anything else (letters, a second
    // separator, a stray sign) does not read. A percentage still reads as
    // its fraction ("5" and "5 %" are 0.05).
    bool isLenient() const { return m_lenient; }
    void setLenient(bool lenient) { m_lenient = lenient; }
    // Values outside the bounds do not read (getObjectValue fails); none by default.
    std::optional<Decimal> minimum() const { return m_minimum; }
    void setMinimum(const std::optional<Decimal> &minimum) { m_minimum = minimum; }
    std::optional<Decimal> maximum() const { return m_maximum; }
    void setMaximum(const std::optional<Decimal> &maximum) { m_maximum = maximum; }
    // Above this a number is taken only once the user confirms it (see
    // questionForObjectValue); none by default.
    std::optional<Decimal> askedAbove() const { return m_askedAbove; }
    void setAskedAbove(const std::optional<Decimal> &bound) { m_askedAbove = bound; }
    QString questionForObjectValue(const QVariant &value, const QString &text) const override;

    // The text of a number; "NaN" for NaN.
    QString stringFromNumber(const Decimal &number) const;
    // The number a text reads as in the locale, with the style's symbols
    // (leniently when the formatter is lenient); absent when the text does
    // not read, or reads only in part. The bounds play no part here.
    std::optional<Decimal> numberFromString(const QString &text) const;
    // The lenient reading (see setLenient), whatever the formatter's setting.
    std::optional<Decimal> numberFromTypedString(const QString &text) const;

    // The locale's separators (those of plain numbers, also in the currency style).
    QString decimalSeparator() const;
    QString groupingSeparator() const;

    // The standard fraction digits of a currency as the locale data give
    // them (EUR 2, JPY 0, KWD 3); for a null code those of the locale's
    // currency, for an empty or malformed code 2.
    static int fractionDigitsForCurrency(const QString &code);
    // The ISO code of the user's locale's currency; empty when the locale names none.
    static QString localeCurrencyCode();

    // Formatter: values are Decimal, integers or doubles; reading yields a
    // Decimal within the bounds (the empty text reads as no value).
    QString stringForObjectValue(const QVariant &value) const override;
    bool getObjectValue(QVariant *value, const QString &text, QString *errorDescription) const override;

private:
    int defaultMinimumFractionDigits() const;
    int defaultMaximumFractionDigits() const;

    Style m_style = Style::None;
    QString m_currencyCode;
    std::optional<int> m_minimumFractionDigits;
    std::optional<int> m_maximumFractionDigits;
    int m_minimumIntegerDigits = 1;
    std::optional<bool> m_usesGroupingSeparator;
    RoundingMode m_roundingMode = RoundingMode::HalfEven;
    bool m_lenient = false;
    std::optional<Decimal> m_minimum;
    std::optional<Decimal> m_maximum;
    std::optional<Decimal> m_askedAbove;
};

} // namespace platform
