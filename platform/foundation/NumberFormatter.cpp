/*
 * Turns Decimal amounts into text of the current locale and reads such text back, using ICU
 * objects held in one mutex-guarded cache and looked up by their resolved settings. Formatting
 * first searches a short per-thread list, then the shared cache, and builds an ICU formatter when
 * neither has one. Reading takes one of two paths: a strict ICU parser that must consume the whole
 * text, or a hand-written reader that reduces typed text to plain decimal text first. Digit counts
 * and grouping stay unset until a caller sets them, and are derived from style and currency when
 * asked for, so the style has to be set before the digits. The object-value methods at the end
 * wrap both directions for fields, adding bounds and messages.
 */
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
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/ucurr.h>
#include <unicode/currunit.h>

namespace platform {

namespace {

constexpr int kMaxDigitsSetting = 100; // far beyond what a 38-digit amount shows

// The pointer leads into the string's own buffer, null-terminated, so the string must stay alive
// and unchanged while ICU reads it. Callers pass named strings, not temporaries, for that reason.
const UChar *icuText(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

bool isWellFormedCode(const QString &code)
{
    // Checks the shape alone: "usd" and "QQQ" pass, "EURO" and "U5D" do not. Whether ICU knows the
    // code is a separate question, answered by isKnownCurrencyCode.
    if (code.size() != 3)
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
}

UNumberFormatRoundingMode icuRounding(NumberFormatter::RoundingMode mode)
{
    // There is no default case, so a compiler can warn when a mode is added and not mapped here.
    // The return after the switch covers an integer that was cast to the enum without being one of
    // its values.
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
    // Style and rounding are the enum values as integers; make and makeParser cast them back.
    int style = 0;
    // Keys for parsers leave the digit counts and the rounding at these defaults, because they
    // shape output and not reading. Parsers that differ in nothing else then share one entry.
    int minFraction = 0;
    int maxFraction = 0;
    int minInteger = 1;
    bool grouping = false;
    int rounding = 0;
    bool operator==(const FormatKey &) const = default;
};

size_t qHash(const FormatKey &key, size_t seed = 0)
{
    // Covers the same fields as the equality. A new setting must go into the equality at least: if
    // it were left out there, two different settings would share one ICU object.
    return qHashMulti(seed, key.locale, key.code, key.style, key.minFraction, key.maxFraction, key.minInteger,
                      key.grouping, key.rounding);
}

struct LocaleData {
    QString decimalSeparator;
    QString groupingSeparator;
    QString currencyCode;
    QString currencySymbol;
    QString minusSign;
    QString plusSign;
    QString percentSign;
    // The sizes of the digit groups: the last group before the decimal
    // separator, and the ones before it (0: the same as the last).
    int primaryGrouping = 3;
    // With 3 and 2, as in Indian English, 1234567 is written 12,34,567; with 3 and 0 it is
    // 1,234,567.
    int secondaryGrouping = 0;
};

// Shared, immutable ICU objects by their settings. Formatting objects of
// icu::number are safe to use from several threads at once; the classic
// parsers are cloned for each use.
class IcuCache {
public:
    // Built on first use; the language makes that initialisation happen once even when several
    // threads arrive together.
    static IcuCache &instance()
    {
        static IcuCache cache;
        return cache;
    }

    std::shared_ptr<const icu::number::LocalizedNumberFormatter> formatter(const FormatKey &key)
    {
        {
            // The lock covers the lookup but not the building below, so a slow build does not hold
            // up other threads.
            std::lock_guard lock(m_mutex);
            auto it = m_formatters.constFind(key);
            if (it != m_formatters.constEnd())
                return it.value();
        }
        // Two threads may build the same formatter at once. Both results are equivalent, the later
        // insert replaces the earlier one, and each caller keeps its own through the shared
        // pointer.
        auto made = std::make_shared<const icu::number::LocalizedNumberFormatter>(make(key));
        std::lock_guard lock(m_mutex);
        // The whole map is dropped when it has passed 512 entries, so it holds at most 513.
        // Formatters already handed out survive, because their holders share ownership.
        if (m_formatters.size() > 512) // settings come from code, but locales may change often in tests
            m_formatters.clear();
        m_formatters.insert(key, made);
        return made;
    }

    std::unique_ptr<icu::NumberFormat> parser(const FormatKey &key)
    {
        // Held through building and cloning, unlike in formatter(): the cached parser is the
        // prototype from which each clone is made, and it does not leave this class.
        std::lock_guard lock(m_mutex);
        auto it = m_parsers.constFind(key);
        if (it == m_parsers.constEnd()) {
            // A failed build is returned as null and not stored, so the next call tries again.
            std::shared_ptr<icu::NumberFormat> made = makeParser(key);
            if (!made)
                return nullptr;
            if (m_parsers.size() > 512)
                m_parsers.clear();
            // Clearing the map invalidates iterators, so the iterator is taken anew from the
            // insert.
            it = m_parsers.insert(key, made);
        }
        // The caller owns the clone and may parse with it without holding the lock.
        return std::unique_ptr<icu::NumberFormat>(it.value()->clone());
    }

    LocaleData localeData(const QString &localeName)
    {
        // The lock is held to the end, and the data is returned by value, so that no reference
        // into the map outlives it.
        std::lock_guard lock(m_mutex);
        auto it = m_locales.constFind(localeName);
        if (it != m_locales.constEnd())
            return it.value();
        const icu::Locale locale(localeName.toLatin1().constData());
        LocaleData data;
        UErrorCode status = U_ZERO_ERROR;
        const icu::DecimalFormatSymbols symbols(locale, status);
        // On failure just the two separators get a replacement. The signs and the currency symbol
        // stay empty, and numberFromTypedString skips empty ones.
        if (U_SUCCESS(status)) {
            data.decimalSeparator = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
            data.groupingSeparator = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
            data.currencySymbol = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
            data.minusSign = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
            data.plusSign = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kPlusSignSymbol));
            data.percentSign = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kPercentSymbol));
        } else {
            data.decimalSeparator = QStringLiteral(".");
            data.groupingSeparator = QStringLiteral(",");
        }
        // Three letters and the terminating null.
        UChar buffer[4] = {};
        // ICU functions do nothing when handed a status that already holds a failure, so it is
        // reset before each independent step; otherwise one failed lookup would disable the next.
        status = U_ZERO_ERROR;
        const int32_t length = ucurr_forLocale(locale.getName(), buffer, 4, &status);
        // A locale for which ICU names no currency leaves the code empty, and amounts in it are
        // then shown without a symbol.
        if (U_SUCCESS(status) && length == 3)
            data.currencyCode = QString(reinterpret_cast<const QChar *>(buffer), 3);
        status = U_ZERO_ERROR;
        const std::unique_ptr<icu::NumberFormat> plain(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
        // ICU may return a number format that is not a DecimalFormat and has no grouping sizes;
        // the defaults of 3 and 0 then remain.
        if (const auto *decimal = dynamic_cast<const icu::DecimalFormat *>(plain.get()); U_SUCCESS(status) && decimal) {
            data.primaryGrouping = decimal->getGroupingSize();
            data.secondaryGrouping = decimal->getSecondaryGroupingSize();
        }
        m_locales.insert(localeName, data);
        return data;
    }

private:
    static icu::number::LocalizedNumberFormatter make(const FormatKey &key)
    {
        using namespace icu::number;
        const icu::Locale locale(key.locale.toLatin1().constData());
        const auto style = static_cast<NumberFormatter::Style>(key.style);
        // Each setter returns a new formatter with that setting added, so the order of the chain
        // does not matter. The minimum of fraction digits must not exceed the maximum, which
        // sharedFormatter sees to when it fills the key.
        UnlocalizedNumberFormatter f = icu::number::NumberFormatter::with()
                                           .roundingMode(icuRounding(static_cast<NumberFormatter::RoundingMode>(key.rounding)))
                                           .precision(Precision::minMaxFraction(key.minFraction, key.maxFraction))
                                           .integerWidth(IntegerWidth::zeroFillTo(key.minInteger))
                                           .grouping(key.grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
        if (style == NumberFormatter::Style::Currency) {
            UErrorCode status = U_ZERO_ERROR;
            // XXX is the ISO code for "no currency". Together with the hidden width it keeps the
            // amount in currency formatting while no symbol is printed.
            const QString code = key.code.isEmpty() ? QStringLiteral("XXX") : key.code;
            const icu::CurrencyUnit unit(icuText(code), status);
            f = f.unit(unit).unitWidth(key.code.isEmpty() ? UNUM_UNIT_WIDTH_HIDDEN : UNUM_UNIT_WIDTH_SHORT);
        } else if (style == NumberFormatter::Style::Percent) {
            // The percent unit adds the sign but does not multiply, so the scale does: 0.25 is
            // shown as 25%.
            f = f.unit(icu::NoUnit::percent()).scale(Scale::powerOfTen(2));
        }
        return f.locale(locale);
    }

    static std::shared_ptr<icu::NumberFormat> makeParser(const FormatKey &key)
    {
        const icu::Locale locale(key.locale.toLatin1().constData());
        const auto style = static_cast<NumberFormatter::Style>(key.style);
        // The unit is chosen here by ICU's style; percent parsers divide by 100 on their own, so
        // "25%" gives 0.25.
        UNumberFormatStyle icuStyle = UNUM_DECIMAL;
        // Without a symbol, an amount reads as a plain number.
        if (style == NumberFormatter::Style::Currency && !key.code.isEmpty())
            icuStyle = UNUM_CURRENCY;
        else if (style == NumberFormatter::Style::Percent)
            icuStyle = UNUM_PERCENT;
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<icu::NumberFormat> parser(icu::NumberFormat::createInstance(locale, icuStyle, status));
        // Callers take null as "this text cannot be read".
        if (U_FAILURE(status) || !parser)
            return nullptr;
        if (icuStyle == UNUM_CURRENCY) {
            status = U_ZERO_ERROR;
            parser->setCurrency(icuText(key.code), status);
        }
        // With grouping off, parsing stops at a separator, and parseWith then refuses the text
        // because a part is left over.
        parser->setGroupingUsed(key.grouping);
        // Strict parsing refuses misplaced group separators instead of skipping them.
        parser->setLenient(false);
        return parser;
    }

    // Guards the three maps below. Formatters and cloned parsers are used outside it.
    std::mutex m_mutex;
    QHash<FormatKey, std::shared_ptr<const icu::number::LocalizedNumberFormatter>> m_formatters;
    QHash<FormatKey, std::shared_ptr<icu::NumberFormat>> m_parsers;
    QHash<QString, LocaleData> m_locales;
};

// The code the ICU objects use: the locale's currency for a null code, empty
// (no symbol) for an empty or malformed one.
QString resolvedCode(const QString &code, const QString &localeName)
{
    // Null and empty mean different things here: null follows the locale, empty asks for no
    // symbol. Plain string comparison treats the two as equal, so they have to be told apart by
    // isNull.
    if (code.isNull())
        return IcuCache::instance().localeData(localeName).currencyCode;
    // Upper-casing makes "usd" and "USD" share one cache entry.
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
    // The optionals are kept as set, not resolved. An unset value and an explicit one that equals
    // the default take separate slots, which costs a slot but gives the same formatter.
    std::optional<int> minFraction;
    std::optional<int> maxFraction;
    int minInteger = 1;
    std::optional<bool> grouping;
    int rounding = 0;
    // Null marks a slot not yet filled, which matches() refuses. The shared pointer also keeps the
    // formatter alive after the cache has been cleared.
    std::shared_ptr<const icu::number::LocalizedNumberFormatter> formatter;

    // Must compare every setting that sharedFormatter puts into its key, directly or through a
    // default; one left out would return the formatter of other settings.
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
    // The getters return effective values, so defaults that depend on style and currency are
    // resolved here, before the cache sees them.
    FormatKey key;
    key.locale = localeName;
    key.style = static_cast<int>(f.numberStyle());
    // Other styles leave the code empty, so their formatters are shared whatever currency is set.
    if (f.numberStyle() == NumberFormatter::Style::Currency)
        key.code = resolvedCode(f.currencyCode(), key.locale);
    key.maxFraction = f.maximumFractionDigits();
    // An explicit minimum can outlive a derived maximum. With a null code in a dollar locale, a
    // minimum of 2 leaves the maximum unset; after a switch to a yen locale the maximum is derived
    // as 0, and the minimum is cut to 0 with it.
    key.minFraction = std::min(f.minimumFractionDigits(), key.maxFraction);
    key.minInteger = f.minimumIntegerDigits();
    key.grouping = f.usesGroupingSeparator();
    key.rounding = static_cast<int>(f.roundingMode());
    return IcuCache::instance().formatter(key);
}

// The slots are filled in turn, so the fifth distinct setting replaces the first. Being
// thread-local, they need no lock.
constexpr int RecentCount = 4;
thread_local RecentSettings recentSettings[RecentCount];
thread_local int recentNext = 0;

// The plain decimal text of a number, as ICU reads it, into `buffer`.
int decimalText(const Decimal &number, char *buffer, int size)
{
    const QString text = number.toString();
    // A text longer than the buffer is cut at its size. No terminating null is written, so callers
    // must use the returned length.
    const int length = std::min(int(text.size()), size);
    const QChar *chars = text.constData();
    for (int i = 0; i < length; ++i)
        buffer[i] = char(chars[i].unicode());
    return length;
}

std::optional<Decimal> parseWith(icu::NumberFormat &parser, const QString &text)
{
    // Named because its length is compared with the parser's position below.
    const icu::UnicodeString input = toIcu(text);
    icu::Formattable result;
    icu::ParsePosition position(0);
    parser.parse(input, result, position);
    // ICU accepts a valid beginning and stops there: "12abc" gives 12 at position 2 of 5.
    // Requiring the end of the input turns that into a refusal.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The number is taken as decimal text, not as a double, so 0.1 stays exact. The piece points
    // into the result, which must outlive its use.
    const icu::StringPiece digits = result.getDecimalNumber(status);
    if (U_FAILURE(status))
        return std::nullopt;
    bool ok = false;
    const Decimal value = Decimal::fromString(QString::fromLatin1(digits.data(), digits.length()), &ok);
    if (!ok)
        return std::nullopt; // infinity and NaN are no amounts
    return value;
}


// ---- typed numbers ------------------------------------------------------------

bool isBidiMark(QChar c)
{
    // Left-to-right, right-to-left and Arabic letter marks. They are invisible and come along with
    // text pasted from right-to-left locales, so plainTypedNumber drops them before matching.
    return c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C);
}

// The first character of a symbol, spaces of every width counting as one.
QChar symbolChar(const QString &symbol, QChar fallback)
{
    if (symbol.isEmpty())
        return fallback;
    // French groups digits with a narrow no-break space; it becomes a plain space here, just as
    // plainTypedNumber rewrites the typed text, so the two compare equal.
    const QChar c = symbol.at(0);
    return c.isSpace() ? QLatin1Char(' ') : c;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Whether three letters name a currency ICU knows.
bool isKnownCurrencyCode(const QString &letters)
{
    // ICU gets a pointer into this string, so it needs a name that lasts through the call.
    const QString code = letters.toUpper();
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoice = false;
    int32_t length = 0;
    ucurr_getName(icuText(code), "en", UCURR_LONG_NAME, &isChoice, &length, &status);
    // For a code it does not know, ICU returns the code itself with a default warning. A warning
    // still counts as success, hence the second test.
    return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
}

// The symbols a currency may be typed with: its code and the locale's
// symbols for it.
QStringList currencySymbolsFor(const QString &code, const QString &localeName)
{
    QStringList symbols;
    if (code.isEmpty())
        return symbols;
    // The order and repeated entries do not matter, as the matching functions look for the longest
    // symbol.
    symbols.append(code);
    const QByteArray locale = localeName.toLatin1();
    // The two styles can differ: in Canadian English the US dollar is "US$" and, in narrow form,
    // "$". Both are accepted.
    for (UCurrNameStyle style : {UCURR_SYMBOL_NAME, UCURR_NARROW_SYMBOL_NAME}) {
        UErrorCode status = U_ZERO_ERROR;
        UBool isChoice = false;
        int32_t length = 0;
        const UChar *name = ucurr_getName(icuText(code), locale.constData(), style, &isChoice, &length, &status);
        if (U_SUCCESS(status) && name && length > 0)
            symbols.append(QString(reinterpret_cast<const QChar *>(name), length));
    }
    return symbols;
}

// What the typed text is read against.
struct TypedSyntax {
    // Separators are single characters with any space already turned into a plain one, the form
    // plainTypedNumber compares with.
    QChar decimal;
    QChar alternativeDecimal; // null when there is none
    QChar grouping;
    QChar alternativeGrouping; // null when there is none
    int primaryGrouping = 3;
    // Zero or less means the same size as the primary group.
    int secondaryGrouping = 3;
    QStringList minusSigns;
    QStringList plusSigns;
    QStringList percentSigns;   // empty unless the style is percent
    QStringList currencySymbols; // empty unless the style is currency
    // Kept apart from the list because it allows more than the list holds: any run of currency
    // signs and any code known to ICU.
    bool currency = false;
};

// The length of the symbol of the list that starts at `at` (longest first,
// case aside); 0 when none does.
int symbolAt(const QString &text, int at, const QStringList &symbols)
{
    int best = 0;
    for (const QString &symbol : symbols) {
        // Only a longer match replaces the best one, so "US$" wins over "US", and an empty symbol
        // cannot match. Near the end of the text mid() returns fewer characters, which then
        // compare unequal.
        if (symbol.size() > best && text.mid(at, symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0)
            best = int(symbol.size());
    }
    return best;
}

// The length of the symbol of the list that ends at `end`; 0 when none does.
int symbolBefore(const QString &text, int end, const QStringList &symbols)
{
    int best = 0;
    for (const QString &symbol : symbols) {
        // The position `end` is exclusive, so the symbol's last character stands at end - 1.
        const int start = end - int(symbol.size());
        if (symbol.size() > best && start >= 0
            && text.mid(start, symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0)
            best = int(symbol.size());
    }
    return best;
}

// A currency symbol or code starting at `at`: one of the known symbols, a
// run of currency signs, or three letters naming a currency.
int currencyAt(const QString &text, int at, const TypedSyntax &syntax)
{
    // The length tells how much to skip, not which currency it was: a formatter set to USD reads
    // "€5" as 5.
    int length = symbolAt(text, at, syntax.currencySymbols);
    if (length == 0) {
        while (at + length < text.size() && text.at(at + length).category() == QChar::Symbol_Currency)
            ++length;
    }
    if (length == 0 && at + 3 <= text.size()) {
        const QString letters = text.mid(at, 3);
        // Three letters count as a code when no letter follows, so the start of a longer word is
        // not mistaken for a currency.
        const bool alone = at + 3 == text.size() || !text.at(at + 3).isLetter();
        if (alone && std::all_of(letters.begin(), letters.end(), isAsciiLetter) && isKnownCurrencyCode(letters))
            length = 3;
    }
    // A symbol made of letters must not run into further letters.
    if (length > 0 && text.at(at + length - 1).isLetter() && at + length < text.size()
        && text.at(at + length).isLetter())
        return 0;
    return length;
}

int currencyBefore(const QString &text, int end, const TypedSyntax &syntax)
{
    // The mirror of currencyAt, looking backwards from the exclusive end, with the same three
    // attempts in the same order.
    int length = symbolBefore(text, end, syntax.currencySymbols);
    if (length == 0) {
        while (end - length > 0 && text.at(end - length - 1).category() == QChar::Symbol_Currency)
            ++length;
    }
    if (length == 0 && end >= 3) {
        const QString letters = text.mid(end - 3, 3);
        const bool alone = end == 3 || !text.at(end - 4).isLetter();
        if (alone && std::all_of(letters.begin(), letters.end(), isAsciiLetter) && isKnownCurrencyCode(letters))
            length = 3;
    }
    // As in front, letters must not run on: in "5 akr" the symbol "kr" is preceded by another
    // letter and does not count.
    if (length > 0 && text.at(end - length).isLetter() && end - length > 0 && text.at(end - length - 1).isLetter())
        return 0;
    return length;
}

// The plain decimal text ("-1234.5") of the digits, separators and sign
// read from typed text; empty when the text is no number.
QString plainTypedNumber(const QString &typed, const TypedSyntax &syntax)
{
    // First the text is normalised: marks dropped, each space made plain. Then begin and end close
    // in on the digits as signs and symbols are consumed, and the rest must be digits and
    // separators.
    QString text;
    text.reserve(typed.size());
    for (QChar c : typed) {
        if (isBidiMark(c))
            continue;
        text += c.isSpace() ? QLatin1Char(' ') : c;
    }
    int begin = 0;
    int end = int(text.size());
    bool negative = false;
    bool signSeen = false;
    bool symbolSeen = false;
    const auto skipSpaces = [&] {
        while (begin < end && text.at(begin) == QLatin1Char(' '))
            ++begin;
        while (end > begin && text.at(end - 1) == QLatin1Char(' '))
            --end;
    };
    // In front: a sign and one symbol, in either order.
    for (;;) {
        // At most one sign and one symbol are consumed, so the loop ends after three rounds at the
        // latest. "-$5" and "$ -5" both leave "5" with the negative flag set; in "--5" the second
        // sign remains and is refused among the digits.
        skipSpaces();
        if (begin >= end)
            break;
        if (!signSeen) {
            if (const int length = symbolAt(text, begin, syntax.minusSigns)) {
                begin += length;
                negative = signSeen = true;
                continue;
            }
            if (const int length = symbolAt(text, begin, syntax.plusSigns)) {
                begin += length;
                signSeen = true;
                continue;
            }
        }
        if (!symbolSeen) {
            // The percent list is empty outside percent style and the currency flag is off outside
            // currency style, so a decimal number accepts neither symbol.
            int length = symbolAt(text, begin, syntax.percentSigns);
            if (length == 0 && syntax.currency)
                length = currencyAt(text.left(end), begin, syntax);
            if (length > 0) {
                begin += length;
                symbolSeen = true;
                continue;
            }
        }
        break;
    }
    // Behind: the symbol, when it did not stand in front.
    skipSpaces();
    // A symbol counts once: "$5" and "5 $" are read, while in "$5$" the second one stays and makes
    // the text invalid.
    if (!symbolSeen && begin < end) {
        int length = symbolBefore(text, end, syntax.percentSigns);
        if (length == 0 && syntax.currency)
            length = currencyBefore(text.mid(0, end), end, syntax);
        // The symbol must not reach back over what was already consumed in front.
        if (length > 0 && end - length >= begin) {
            end -= length;
            skipSpaces();
        }
    }
    if (begin >= end)
        return QString();

    const auto isDecimal = [&](QChar c) {
        // Without the null test, a null character in the text would equal an absent alternative.
        return c == syntax.decimal || (!syntax.alternativeDecimal.isNull() && c == syntax.alternativeDecimal);
    };
    const auto isGrouping = [&](QChar c) {
        return c == syntax.grouping || (!syntax.alternativeGrouping.isNull() && c == syntax.alternativeGrouping);
    };
    QString plain = negative ? QStringLiteral("-") : QString();
    // The lengths of the digit runs before the decimal separator: "12,34,567" gives 2, 2 and 3.
    QList<int> groups;
    int run = 0;
    bool fraction = false;
    bool grouped = false;
    bool digits = false;
    for (int i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            // Digits of other scripts, such as Arabic-Indic ones, count as digits and are
            // rewritten as ASCII.
            plain += QLatin1Char(char('0' + c.digitValue()));
            ++run;
            digits = true;
        } else if (!fraction && isDecimal(c)) {
            if (grouped && run == 0)
                return QString();
            // The integer part ends here. The run goes on counting fraction digits, but those are
            // not added to the groups.
            groups.append(run);
            run = 0;
            fraction = true;
            // ".5" becomes "0.5" and "-.5" becomes "-0.5".
            if (plain.isEmpty() || plain == QLatin1String("-"))
                plain += QLatin1Char('0');
            plain += QLatin1Char('.');
        } else if (!fraction && isGrouping(c)) {
            // Between digits only.
            if (run == 0 || i + 1 >= end || !text.at(i + 1).isDigit())
                return QString();
            groups.append(run);
            run = 0;
            grouped = true;
        } else {
            return QString();
        }
    }
    // A lone separator has produced "0." by now without any digit having been typed.
    if (!digits)
        return QString();
    if (!fraction)
        groups.append(run);
    // Text without group separators skips this check, so "1234567" is read as it stands.
    if (grouped && syntax.primaryGrouping > 0) {
        const int secondary = syntax.secondaryGrouping > 0 ? syntax.secondaryGrouping : syntax.primaryGrouping;
        for (int i = 0; i < groups.size(); ++i) {
            const int size = groups.at(i);
            const bool last = i == groups.size() - 1;
            // The last group must have exactly the primary size, the middle ones the secondary
            // size, and the first one from 1 up to it. With 3 and 3, "1,234,567" passes and
            // "12,34" fails; with 3 and 2, "12,34,567" passes and "123,456" fails.
            if (last ? size != syntax.primaryGrouping : (i == 0 ? (size < 1 || size > secondary) : size != secondary))
                return QString();
        }
    }
    // "5." becomes "5.0", so that no text ends in its point.
    if (plain.endsWith(QLatin1Char('.')))
        plain += QLatin1Char('0');
    return plain;
}

} // namespace

NumberFormatter::NumberFormatter() = default;

NumberFormatter::NumberFormatter(Style style) : m_style(style) {}

// Returns digits and grouping to the new style's defaults, so a caller has to choose the style
// first and adjust afterwards. Currency code, rounding and bounds are kept.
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
    // In currency style the digit counts follow the new currency, dropping explicit ones: going
    // from USD to JPY changes two digits to none. In other styles they are kept.
    m_currencyCode = code;
    if (m_style == Style::Currency) {
        m_minimumFractionDigits.reset();
        m_maximumFractionDigits.reset();
    }
}

int NumberFormatter::defaultMinimumFractionDigits() const
{
    // For currencies the minimum equals the maximum, so that 5 dollars are shown as 5.00.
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
    // A default minimum gives way to a lower maximum: dollars with the maximum set to 0 report a
    // minimum of 0, not 2. An explicit minimum is returned as it was set.
    return m_minimumFractionDigits.value_or(std::min(defaultMinimumFractionDigits(), maximumFractionDigits()));
}

void NumberFormatter::setMinimumFractionDigits(int digits)
{
    digits = std::clamp(digits, 0, kMaxDigitsSetting);
    m_minimumFractionDigits = digits;
    // Raises the maximum along with the minimum, whether it was explicit or derived, so the pair
    // stays in order.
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
    // Lowers an explicit minimum only; an unset one is fitted by minimumFractionDigits when asked.
    if (m_minimumFractionDigits && *m_minimumFractionDigits > digits)
        m_minimumFractionDigits = digits;
}

void NumberFormatter::setMinimumIntegerDigits(int digits)
{
    // Zero is allowed and lets 0.5 appear without its leading zero.
    m_minimumIntegerDigits = std::clamp(digits, 0, kMaxDigitsSetting);
}

bool NumberFormatter::usesGroupingSeparator() const { return m_usesGroupingSeparator.value_or(m_style != Style::None); }

void NumberFormatter::setUsesGroupingSeparator(bool uses) { m_usesGroupingSeparator = uses; }

QString NumberFormatter::stringFromNumber(const Decimal &number) const
{
    // The locale is read on each call and is part of the match below, so a change of locale takes
    // effect with the next number.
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
        // Overwrites the slot filled longest ago, whether or not it was used since.
        RecentSettings &slot = recentSettings[recentNext];
        recentNext = (recentNext + 1) % RecentCount;
        slot = RecentSettings{localeName, style, m_currencyCode, m_minimumFractionDigits, m_maximumFractionDigits,
                              m_minimumIntegerDigits, m_usesGroupingSeparator, rounding, formatter};
    }
    // Longest text: a sign, "0.", 128 zeros of exponent and 38 digits.
    char digits[200];
    const int length = decimalText(number, digits, int(sizeof digits));
    UErrorCode status = U_ZERO_ERROR;
    // ICU gets the number as decimal text, so digits that a double could not hold are kept.
    const icu::number::FormattedNumber formatted = formatter->formatDecimal(icu::StringPiece(digits, length), status);
    const icu::UnicodeString &text = formatted.toTempString(status);
    // When ICU fails, the plain decimal text is returned rather than nothing.
    if (U_FAILURE(status))
        return number.toString();
    return fromIcu(text);
}



std::optional<Decimal> NumberFormatter::numberFromString(const QString &text) const
{
    if (text.isEmpty())
        return std::nullopt;
    if (m_lenient)
        return numberFromTypedString(text);
    // Digit counts, integer width and rounding are not filled in, since they do not limit what can
    // be read.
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
        // Each attempt replaces all typed spaces with one kind, no-break first and then narrow
        // no-break.
        for (const QChar space : {QChar(0x00A0), QChar(0x202F)}) {
            QString respaced = text;
            respaced.replace(QLatin1Char(' '), space);
            if (auto value = parseWith(*parser, respaced))
                return value;
        }
    }
    return std::nullopt;
}

// Collects the locale's separators, signs and symbols, lets plainTypedNumber reduce the text to
// plain decimal text, and converts that. The formatter's own grouping setting is not consulted, so
// separators are accepted even where output shows none.
std::optional<Decimal> NumberFormatter::numberFromTypedString(const QString &text) const
{
    const QString localeName = Locale::currentName();
    const LocaleData data = IcuCache::instance().localeData(localeName);
    TypedSyntax syntax;
    syntax.decimal = symbolChar(data.decimalSeparator, QLatin1Char('.'));
    syntax.grouping = symbolChar(data.groupingSeparator, QLatin1Char(','));
    // People type a point or a comma for the decimal separator they do not
    // find on the keyboard, unless it is the grouping separator.
    const QChar other = syntax.decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    // In French, with a space for grouping, "1.5" is read like "1,5". In German the point is the
    // grouping separator, so it gets no second meaning, and "1.5" fails the group check.
    if (other != syntax.grouping && (syntax.decimal == QLatin1Char('.') || syntax.decimal == QLatin1Char(',')))
        syntax.alternativeDecimal = other;
    // The typographic apostrophe, as Swiss locales use it, and the typewriter one on keyboards
    // stand for each other.
    if (syntax.grouping == QChar(0x2019))
        syntax.alternativeGrouping = QLatin1Char('\'');
    else if (syntax.grouping == QLatin1Char('\''))
        syntax.alternativeGrouping = QChar(0x2019);
    syntax.primaryGrouping = data.primaryGrouping;
    syntax.secondaryGrouping = data.secondaryGrouping;
    // The hyphen and the true minus sign are accepted in each locale. The hyphen also covers
    // locale signs that carry a direction mark, since such marks are removed from the typed text.
    syntax.minusSigns = {QStringLiteral("-"), QString(QChar(0x2212))};
    if (!data.minusSign.isEmpty())
        syntax.minusSigns.append(data.minusSign);
    syntax.plusSigns = {QStringLiteral("+")};
    if (!data.plusSign.isEmpty())
        syntax.plusSigns.append(data.plusSign);
    if (m_style == Style::Percent) {
        syntax.percentSigns = {QStringLiteral("%"), QString(QChar(0x066A)), QString(QChar(0xFF05))};
        if (!data.percentSign.isEmpty())
            syntax.percentSigns.append(data.percentSign);
    }
    if (m_style == Style::Currency) {
        syntax.currency = true;
        // With no resolved currency this list starts empty; the locale's own symbol and code are
        // still added below.
        syntax.currencySymbols = currencySymbolsFor(resolvedCode(m_currencyCode, localeName), localeName);
        if (!data.currencySymbol.isEmpty())
            syntax.currencySymbols.append(data.currencySymbol);
        if (!data.currencyCode.isEmpty())
            syntax.currencySymbols.append(data.currencyCode);
    }
    const QString plain = plainTypedNumber(text, syntax);
    if (plain.isEmpty())
        return std::nullopt;
    bool ok = false;
    Decimal value = Decimal::fromString(plain, &ok);
    if (!ok || value.isNaN())
        return std::nullopt;
    // The sign is optional, so in percent style "25" and "25%" both give 0.25.
    if (m_style == Style::Percent)
        value = value.divide(Decimal(100));
    return value;
}

QString NumberFormatter::decimalSeparator() const
{
    // As ICU writes it, without the reduction to one plain character that typed reading applies.
    return IcuCache::instance().localeData(Locale::currentName()).decimalSeparator;
}

QString NumberFormatter::groupingSeparator() const
{
    return IcuCache::instance().localeData(Locale::currentName()).groupingSeparator;
}

int NumberFormatter::fractionDigitsForCurrency(const QString &code)
{
    // Only the locale's own currency (no code) depends on the locale.
    const QString resolved = resolvedCode(code, code.isNull() ? Locale::currentName() : QString());
    // No currency, or a malformed code, counts as having two digits.
    if (resolved.isEmpty())
        return 2;
    // A currency's digits are ICU's fixed data, the same in every locale;
    // amounts ask for them at every step of their arithmetic.
    thread_local QHash<QString, int> digitsByCode;
    // The table belongs to the thread, so a lookup takes no lock. Typical answers are 2 for USD, 0
    // for JPY and 3 for KWD.
    if (const auto known = digitsByCode.constFind(resolved); known != digitsByCode.cend())
        return known.value();
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(icuText(resolved), &status);
    const int answer = U_SUCCESS(status) ? digits : 2;
    // Codes come from documents: a few hundred at most are real ones.
    if (digitsByCode.size() < 1024)
        digitsByCode.insert(resolved, answer);
    return answer;
}

QString NumberFormatter::localeCurrencyCode()
{
    return IcuCache::instance().localeData(Locale::currentName()).currencyCode;
}

QString NumberFormatter::stringForObjectValue(const QVariant &value) const
{
    // Decimal is no built-in type with a constant for the switch, so it is compared on its own
    // first.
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
        // Kept apart from the signed types because values above 9223372036854775807 would turn
        // negative there.
        return stringFromNumber(Decimal(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return stringFromNumber(Decimal::fromDouble(value.toDouble()));
    default:
        // Other types, strings and invalid values included, give a null string.
        return QString();
    }
}

bool NumberFormatter::getObjectValue(QVariant *value, const QString &text, QString *errorDescription) const
{
    // An empty text is valid and stands for "no value": the result is a null variant, and the
    // bounds are not applied. Both output pointers may be null.
    if (text.isEmpty()) {
        if (value)
            *value = QVariant();
        return true;
    }
    const std::optional<Decimal> number = numberFromString(text);
    if (!number) {
        if (errorDescription)
            *errorDescription = localized(QStringLiteral("“%1” is not a number.")).arg(text.trimmed());
        // On failure the value is left as it was.
        return false;
    }
    // Both bounds are inclusive: with a maximum of 100, 100 passes and 100.01 does not.
    if ((m_minimum && *number < *m_minimum) || (m_maximum && *m_maximum < *number)) {
        // The bounds in the field's own style ("-100%", "$0.00"), so that the
        // user reads them as the field shows numbers.
        if (errorDescription) {
            const QString typed = text.trimmed();
            // At least one bound is set here, so the last branch can rely on the maximum. The
            // texts go into one arg() call, which replaces them together; a "%2" typed by the user
            // is not filled in afterwards.
            if (m_minimum && m_maximum)
                *errorDescription = localized(QStringLiteral("“%1” is out of range: type a number from %2 to %3."))
                                        .arg(typed, stringFromNumber(*m_minimum), stringFromNumber(*m_maximum));
            else if (m_minimum)
                *errorDescription = localized(QStringLiteral("“%1” is out of range: type a number of at least %2."))
                                        .arg(typed, stringFromNumber(*m_minimum));
            else
                *errorDescription = localized(QStringLiteral("“%1” is out of range: type a number of at most %2."))
                                        .arg(typed, stringFromNumber(*m_maximum));
        }
        return false;
    }
    if (value)
        *value = QVariant::fromValue(*number);
    return true;
}

QString NumberFormatter::questionForObjectValue(const QVariant &value, const QString &text) const
{
    // A cleared field holds a null variant and so raises no question; an empty result means there
    // is nothing to ask.
    if (!m_askedAbove || value.metaType() != QMetaType::fromType<Decimal>())
        return QString();
    const Decimal number = value.value<Decimal>();
    // The limit itself is not questioned: with 1000 set, 1000 passes silently and 1000.01 is asked
    // about.
    if (number.isNaN() || !(*m_askedAbove < number))
        return QString();
    return localized(QStringLiteral("“%1” is more than %2. Keep it?")).arg(text.trimmed(), stringFromNumber(*m_askedAbove));
}

} // namespace platform
