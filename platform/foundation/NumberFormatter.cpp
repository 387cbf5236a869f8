#include "platform/foundation/NumberFormatter.h"

#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/StringTable.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/dcfmtsym.h>
#include <unicode/fmtable.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/ucurr.h>
#include <unicode/currunit.h>

namespace platform {

namespace {

constexpr int kMaxDigitsSetting = 100; // far beyond what a 38-digit amount shows

const UChar *icuText(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

bool isWellFormedCode(const QString &code)
{
    if (code.size() != 3)
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
}

UNumberFormatRoundingMode icuRounding(NumberFormatter::RoundingMode mode)
{
    switch (mode) {
    case NumberFormatter::RoundingMode::Ceiling:
        return UNUM_ROUND_CEILING;
    case NumberFormatter::RoundingMode::Floor:
        return UNUM_ROUND_FLOOR;
    case NumberFormatter::RoundingMode::Down:
        return UNUM_ROUND_DOWN;
    case NumberFormatter::RoundingMode::Up:
        return UNUM_ROUND_UP;
    case NumberFormatter::RoundingMode::HalfEven:
        return UNUM_ROUND_HALFEVEN;
    case NumberFormatter::RoundingMode::HalfDown:
        return UNUM_ROUND_HALFDOWN;
    case NumberFormatter::RoundingMode::HalfUp:
        return UNUM_ROUND_HALFUP;
    }
    return UNUM_ROUND_HALFEVEN;
}

// What the ICU objects depend on. The code is resolved: an ISO code in upper
// case, or empty for "no symbol".
struct FormatKey {
    QString locale;
    QString code;
    int style = 0;
    int minFraction = 0;
    int maxFraction = 0;
    int minInteger = 1;
    bool grouping = false;
    int rounding = 0;
    bool operator==(const FormatKey &) const = default;
};

size_t qHash(const FormatKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.locale, key.code, key.style, key.minFraction, key.maxFraction, key.minInteger,
                      key.grouping, key.rounding);
}

struct LocaleData {
    QString decimalSeparator;
    QString groupingSeparator;
    QString currencyCode;
};

// Shared, immutable ICU objects by their settings. Formatting objects of
// icu::number are safe to use from several threads at once; the classic
// parsers are cloned for each use.
class IcuCache {
public:
    static IcuCache &instance()
    {
        static IcuCache cache;
        return cache;
    }

    std::shared_ptr<const icu::number::LocalizedNumberFormatter> formatter(const FormatKey &key)
    {
        {
            std::lock_guard lock(m_mutex);
            auto it = m_formatters.constFind(key);
            if (it != m_formatters.constEnd())
                return it.value();
        }
        auto made = std::make_shared<const icu::number::LocalizedNumberFormatter>(make(key));
        std::lock_guard lock(m_mutex);
        if (m_formatters.size() > 512) // settings come from code, but locales may change often in tests
            m_formatters.clear();
        m_formatters.insert(key, made);
        return made;
    }

    std::unique_ptr<icu::NumberFormat> parser(const FormatKey &key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_parsers.constFind(key);
        if (it == m_parsers.constEnd()) {
            std::shared_ptr<icu::NumberFormat> made = makeParser(key);
            if (!made)
                return nullptr;
            if (m_parsers.size() > 512)
                m_parsers.clear();
            it = m_parsers.insert(key, made);
        }
        return std::unique_ptr<icu::NumberFormat>(it.value()->clone());
    }

    LocaleData localeData(const QString &localeName)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_locales.constFind(localeName);
        if (it != m_locales.constEnd())
            return it.value();
        const icu::Locale locale(localeName.toLatin1().constData());
        LocaleData data;
        UErrorCode status = U_ZERO_ERROR;
        const icu::DecimalFormatSymbols symbols(locale, status);
        if (U_SUCCESS(status)) {
            data.decimalSeparator = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
            data.groupingSeparator = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
        } else {
            data.decimalSeparator = QStringLiteral(".");
            data.groupingSeparator = QStringLiteral(",");
        }
        UChar buffer[4] = {};
        status = U_ZERO_ERROR;
        const int32_t length = ucurr_forLocale(locale.getName(), buffer, 4, &status);
        if (U_SUCCESS(status) && length == 3)
            data.currencyCode = QString(reinterpret_cast<const QChar *>(buffer), 3);
        m_locales.insert(localeName, data);
        return data;
    }

private:
    static icu::number::LocalizedNumberFormatter make(const FormatKey &key)
    {
        using namespace icu::number;
        const icu::Locale locale(key.locale.toLatin1().constData());
        const auto style = static_cast<NumberFormatter::Style>(key.style);
        UnlocalizedNumberFormatter f = icu::number::NumberFormatter::with()
                                           .roundingMode(icuRounding(static_cast<NumberFormatter::RoundingMode>(key.rounding)))
                                           .precision(Precision::minMaxFraction(key.minFraction, key.maxFraction))
                                           .integerWidth(IntegerWidth::zeroFillTo(key.minInteger))
                                           .grouping(key.grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
        if (style == NumberFormatter::Style::Currency) {
            UErrorCode status = U_ZERO_ERROR;
            const QString code = key.code.isEmpty() ? QStringLiteral("XXX") : key.code;
            const icu::CurrencyUnit unit(icuText(code), status);
            f = f.unit(unit).unitWidth(key.code.isEmpty() ? UNUM_UNIT_WIDTH_HIDDEN : UNUM_UNIT_WIDTH_SHORT);
        } else if (style == NumberFormatter::Style::Percent) {
            f = f.unit(icu::NoUnit::percent()).scale(Scale::powerOfTen(2));
        }
        return f.locale(locale);
    }

    static std::shared_ptr<icu::NumberFormat> makeParser(const FormatKey &key)
    {
        const icu::Locale locale(key.locale.toLatin1().constData());
        const auto style = static_cast<NumberFormatter::Style>(key.style);
        UNumberFormatStyle icuStyle = UNUM_DECIMAL;
        // Without a symbol, an amount reads as a plain number.
        if (style == NumberFormatter::Style::Currency && !key.code.isEmpty())
            icuStyle = UNUM_CURRENCY;
        else if (style == NumberFormatter::Style::Percent)
            icuStyle = UNUM_PERCENT;
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<icu::NumberFormat> parser(icu::NumberFormat::createInstance(locale, icuStyle, status));
        if (U_FAILURE(status) || !parser)
            return nullptr;
        if (icuStyle == UNUM_CURRENCY) {
            status = U_ZERO_ERROR;
            parser->setCurrency(icuText(key.code), status);
        }
        parser->setGroupingUsed(key.grouping);
        parser->setLenient(false);
        return parser;
    }

    std::mutex m_mutex;
    QHash<FormatKey, std::shared_ptr<const icu::number::LocalizedNumberFormatter>> m_formatters;
    QHash<FormatKey, std::shared_ptr<icu::NumberFormat>> m_parsers;
    QHash<QString, LocaleData> m_locales;
};

// The code the ICU objects use: the locale's currency for a null code, empty
// (no symbol) for an empty or malformed one.
QString resolvedCode(const QString &code, const QString &localeName)
{
    if (code.isNull())
        return IcuCache::instance().localeData(localeName).currencyCode;
    return isWellFormedCode(code) ? code.toUpper() : QString(QLatin1String(""));
}

// The ICU formatters of the last settings used on this thread, by the
// settings as a NumberFormatter holds them: the lists and totals make a new
// formatter of the same few settings for every amount they show, and this
// finds its ICU formatter without resolving the currency, reading the
// currency's digits or taking the cache's lock.
struct RecentSettings {
    QString locale;
    int style = -1;
    QString code;
    std::optional<int> minFraction;
    std::optional<int> maxFraction;
    int minInteger = 1;
    std::optional<bool> grouping;
    int rounding = 0;
    std::shared_ptr<const icu::number::LocalizedNumberFormatter> formatter;

    bool matches(const QString &localeName, int styleValue, const QString &codeValue,
                 const std::optional<int> &minimum, const std::optional<int> &maximum, int integers,
                 const std::optional<bool> &groups, int roundingValue) const
    {
        // A null code (the locale's currency) differs from an empty one (none).
        return formatter && style == styleValue && minInteger == integers && rounding == roundingValue
            && minFraction == minimum && maxFraction == maximum && grouping == groups
            && code.isNull() == codeValue.isNull() && code == codeValue && locale == localeName;
    }
};

// The shared ICU formatter of a formatter's settings in the locale.
std::shared_ptr<const icu::number::LocalizedNumberFormatter> sharedFormatter(const NumberFormatter &f,
                                                                             const QString &localeName)
{
    FormatKey key;
    key.locale = localeName;
    key.style = static_cast<int>(f.numberStyle());
    if (f.numberStyle() == NumberFormatter::Style::Currency)
        key.code = resolvedCode(f.currencyCode(), key.locale);
    key.maxFraction = f.maximumFractionDigits();
    key.minFraction = std::min(f.minimumFractionDigits(), key.maxFraction);
    key.minInteger = f.minimumIntegerDigits();
    key.grouping = f.usesGroupingSeparator();
    key.rounding = static_cast<int>(f.roundingMode());
    return IcuCache::instance().formatter(key);
}

constexpr int RecentCount = 4;
thread_local RecentSettings recentSettings[RecentCount];
thread_local int recentNext = 0;

// The plain decimal text of a number, as ICU reads it, into `buffer`.
int decimalText(const Decimal &number, char *buffer, int size)
{
    const QString text = number.toString();
    const int length = std::min(int(text.size()), size);
    const QChar *chars = text.constData();
    for (int i = 0; i < length; ++i)
        buffer[i] = char(chars[i].unicode());
    return length;
}

std::optional<Decimal> parseWith(icu::NumberFormat &parser, const QString &text)
{
    const icu::UnicodeString input = toIcu(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    parser.parse(input, result, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece digits = result.getDecimalNumber(status);
    if (U_FAILURE(status))
        return std::nullopt;
    bool ok = false;
    const Decimal value = Decimal::fromString(QString::fromLatin1(digits.data(), digits.length()), &ok);
    if (!ok)
        return std::nullopt; // infinity and NaN are no amounts
    return value;
}

} // namespace

NumberFormatter::NumberFormatter() = default;

NumberFormatter::NumberFormatter(Style style) : m_style(style) {}

void NumberFormatter::setNumberStyle(Style style)
{
    m_style = style;
    m_minimumFractionDigits.reset();
    m_maximumFractionDigits.reset();
    m_usesGroupingSeparator.reset();
    m_minimumIntegerDigits = 1;
}

void NumberFormatter::setCurrencyCode(const QString &code)
{
    m_currencyCode = code;
    if (m_style == Style::Currency) {
        m_minimumFractionDigits.reset();
        m_maximumFractionDigits.reset();
    }
}

int NumberFormatter::defaultMinimumFractionDigits() const
{
    return m_style == Style::Currency ? fractionDigitsForCurrency(m_currencyCode) : 0;
}

int NumberFormatter::defaultMaximumFractionDigits() const
{
    switch (m_style) {
    case Style::Decimal:
        return 3;
    case Style::Currency:
        return fractionDigitsForCurrency(m_currencyCode);
    default:
        return 0;
    }
}

int NumberFormatter::minimumFractionDigits() const
{
    return m_minimumFractionDigits.value_or(std::min(defaultMinimumFractionDigits(), maximumFractionDigits()));
}

void NumberFormatter::setMinimumFractionDigits(int digits)
{
    digits = std::clamp(digits, 0, kMaxDigitsSetting);
    m_minimumFractionDigits = digits;
    if (maximumFractionDigits() < digits)
        m_maximumFractionDigits = digits;
}

int NumberFormatter::maximumFractionDigits() const
{
    return m_maximumFractionDigits.value_or(defaultMaximumFractionDigits());
}

void NumberFormatter::setMaximumFractionDigits(int digits)
{
    digits = std::clamp(digits, 0, kMaxDigitsSetting);
    m_maximumFractionDigits = digits;
    if (m_minimumFractionDigits && *m_minimumFractionDigits > digits)
        m_minimumFractionDigits = digits;
}

void NumberFormatter::setMinimumIntegerDigits(int digits)
{
    m_minimumIntegerDigits = std::clamp(digits, 0, kMaxDigitsSetting);
}

bool NumberFormatter::usesGroupingSeparator() const { return m_usesGroupingSeparator.value_or(m_style != Style::None); }

void NumberFormatter::setUsesGroupingSeparator(bool uses) { m_usesGroupingSeparator = uses; }

QString NumberFormatter::stringFromNumber(const Decimal &number) const
{
    const QString localeName = Locale::currentName();
    const int style = static_cast<int>(m_style);
    const int rounding = static_cast<int>(m_roundingMode);
    std::shared_ptr<const icu::number::LocalizedNumberFormatter> formatter;
    for (const RecentSettings &recent : recentSettings) {
        if (recent.matches(localeName, style, m_currencyCode, m_minimumFractionDigits, m_maximumFractionDigits,
                           m_minimumIntegerDigits, m_usesGroupingSeparator, rounding)) {
            formatter = recent.formatter;
            break;
        }
    }
    if (!formatter) {
        formatter = sharedFormatter(*this, localeName);
        RecentSettings &slot = recentSettings[recentNext];
        recentNext = (recentNext + 1) % RecentCount;
        slot = RecentSettings{localeName, style, m_currencyCode, m_minimumFractionDigits, m_maximumFractionDigits,
                              m_minimumIntegerDigits, m_usesGroupingSeparator, rounding, formatter};
    }
    // Longest text: a sign, "0.", 128 zeros of exponent and 38 digits.
    char digits[200];
    const int length = decimalText(number, digits, int(sizeof digits));
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = formatter->formatDecimal(icu::StringPiece(digits, length), status);
    const icu::UnicodeString &text = formatted.toTempString(status);
    if (U_FAILURE(status))
        return number.toString();
    return fromIcu(text);
}



std::optional<Decimal> NumberFormatter::numberFromString(const QString &text) const
{
    if (text.isEmpty())
        return std::nullopt;
    FormatKey key;
    key.locale = Locale::currentName();
    key.style = static_cast<int>(m_style);
    if (m_style == Style::Currency)
        key.code = resolvedCode(m_currencyCode, key.locale);
    key.grouping = usesGroupingSeparator();
    const std::unique_ptr<icu::NumberFormat> parser = IcuCache::instance().parser(key);
    if (!parser)
        return std::nullopt;
    if (auto value = parseWith(*parser, text))
        return value;
    // Locales write no-break spaces (around symbols, and as grouping
    // separators) that nobody types: a typed space stands for them.
    if (text.contains(QLatin1Char(' '))) {
        for (const QChar space : {QChar(0x00A0), QChar(0x202F)}) {
            QString respaced = text;
            respaced.replace(QLatin1Char(' '), space);
            if (auto value = parseWith(*parser, respaced))
                return value;
        }
    }
    return std::nullopt;
}

QString NumberFormatter::decimalSeparator() const
{
    return IcuCache::instance().localeData(Locale::currentName()).decimalSeparator;
}

QString NumberFormatter::groupingSeparator() const
{
    return IcuCache::instance().localeData(Locale::currentName()).groupingSeparator;
}

int NumberFormatter::fractionDigitsForCurrency(const QString &code)
{
    const QString resolved = resolvedCode(code, Locale::currentName());
    if (resolved.isEmpty())
        return 2;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(icuText(resolved), &status);
    return U_SUCCESS(status) ? digits : 2;
}

QString NumberFormatter::localeCurrencyCode()
{
    return IcuCache::instance().localeData(Locale::currentName()).currencyCode;
}

QString NumberFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return stringFromNumber(value.value<Decimal>());
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return stringFromNumber(Decimal(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return stringFromNumber(Decimal(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return stringFromNumber(Decimal::fromDouble(value.toDouble()));
    default:
        return QString();
    }
}

bool NumberFormatter::getObjectValue(QVariant *value, const QString &text, QString *errorDescription) const
{
    if (text.isEmpty()) {
        if (value)
            *value = QVariant();
        return true;
    }
    const std::optional<Decimal> number = numberFromString(text);
    if (!number) {
        if (errorDescription)
            *errorDescription = localized(QStringLiteral("Invalid number"));
        return false;
    }
    if (value)
        *value = QVariant::fromValue(*number);
    return true;
}

} // namespace platform
