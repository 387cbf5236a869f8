/*
 * Turns seconds into hours:minutes text and typed durations back into seconds. Typing meets two
 * tests: a loose pattern lets unfinished text stand, and a strict reading settles the value when
 * getObjectValue asks for it. The strict reading hands colon forms to the scanner, works out
 * decimal hours and units in whole minutes, and holds the result to maximumSeconds. Sums run in
 * 128 bits, so the range is checked before narrowing.
 */
#include "controls/QVTimeFormatter.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "platform/foundation/Decimal.h"
#include "platform/foundation/StringTable.h"

namespace {

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();

// The beginnings of typed durations.
const QRegularExpression &timePattern()
{
    // Text on the way to a duration must match too, or its next key could not be typed: "5mi"
    // passes here, though unitsPattern refuses it.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*(:([0-9]|[0-5][0-9])?)?"
                                                           "|[0-9]*[.,][0-9]*( *h)?"
                                                           "|[0-9]+([.,][0-9]*)? *h *([0-9]+ *(m|mi|min)?)?"
                                                           "|[0-9]+ *(m|mi|min)?")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Whole typed durations: hours and minutes with a colon; minutes; decimal
// hours; hours and minutes with units.
const QRegularExpression &colonPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]*):([0-9]|[0-5][0-9])?")));
    return pattern;
}

const QRegularExpression &unitsPattern()
{
    // The first group is filled only before an "h", so "90" falls to the minutes and "1.5h 20"
    // gives "1.5" and "20". Empty text and a lone "h" match as well, so the groups must be checked
    // afterwards.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("(?:([0-9]*[.,]?[0-9]*) *h *)?(?:([0-9]+) *(m|min)?)?")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Minutes of hours written with a decimal separator or without, to the
// nearest minute; none past the longest duration.
std::optional<__int128> minutesOfHours(const QString &hours)
{
    qsizetype separator = hours.indexOf(QLatin1Char('.'));
    if (separator < 0)
        separator = hours.indexOf(QLatin1Char(','));
    const QString whole = separator < 0 ? hours : hours.left(separator);
    const QString fraction = separator < 0 ? QString() : hours.mid(separator + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // More digits than a duration can use change nothing but the range.
    if (whole.size() > 12)
        return __int128(QVTimeFormatter::maximumSeconds);
    __int128 minutes = __int128(whole.isEmpty() ? 0 : whole.toLongLong()) * 60;
    // Eighteen digits still fit 64 bits; toLongLong answers 0 for a number past its range.
    const QString digits = fraction.left(18);
    if (!digits.isEmpty()) {
        __int128 scale = 1;
        for (qsizetype i = 0; i < digits.size(); ++i)
            scale *= 10;
        // Rounds half up in integers: "1,33" gives 33 * 60 = 1980 over a scale of 100, and (3960 +
        // 100) / 200 is 20, so 80 minutes in all.
        const __int128 sixtieths = __int128(digits.toLongLong()) * 60;
        minutes += (2 * sixtieths + scale) / (2 * scale);
    }
    return minutes;
}

int64_t heldToTheLongest(__int128 seconds)
{
    if (seconds < 0 || seconds > QVTimeFormatter::maximumSeconds)
        return QVTimeFormatter::maximumSeconds;
    return int64_t(seconds);
}

QString twoDigits(int64_t value)
{
    // "%02ld": at least two digits, the sign counting as one of them.
    QString digits = QString::number(value);
    if (digits.size() < 2)
        digits.prepend(QLatin1Char('0'));
    return digits;
}

} // namespace

// Seconds short of a full minute are cut off: 3725 leaves 125 after the hour, 125 / 60 is 2, and
// the text is "1:02", or "01:02" with the leading zero.
QString QVTimeFormatter::stringForObjectValue(const QVariant &value) const
{
    const int64_t seconds = integerFromValue(value);
    const int64_t hours = seconds / 3600;
    const int64_t minutes = (seconds - hours * 3600) / 60;
    const QString hoursText = m_hoursLeadingZero ? twoDigits(hours) : QString::number(hours);
    return hoursText + QLatin1Char(':') + twoDigits(minutes);
}

bool QVTimeFormatter::getObjectValue(QVariant *value, const QString &text, QString *errorDescription) const
{
    const std::optional<int64_t> seconds = secondsFromTypedString(text);
    if (!seconds) {
        if (errorDescription)
            *errorDescription = platform::localized(QStringLiteral("Invalid time"));
        return false;
    }
    if (value)
        *value = QVariant::fromValue<qint64>(*seconds);
    return true;
}

bool QVTimeFormatter::isPartialStringValid(ProposedEdit *proposed, const QString &, Range, QString *) const
{
    return proposed && isTimeStringValid(proposed->text);
}

bool QVTimeFormatter::isTimeStringValid(const QString &text)
{
    return timePattern().match(text).hasMatch();
}

// Empty text is a duration of 0; text that fits no form gives nullopt, which getObjectValue
// reports as an error. "1:30", "1.5", "90" and "1h30" all come to 5400.
std::optional<int64_t> QVTimeFormatter::secondsFromTypedString(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return 0;
    // secondsFromString calls back here only for text that fails the colon pattern, so this test
    // keeps the two from recursing without end.
    if (colonPattern().match(typed).hasMatch())
        return secondsFromString(typed);
    // A bare whole number is minutes; a bare decimal number is hours.
    static const QRegularExpression decimalHours(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*[.,][0-9]*")));
    if (decimalHours.match(typed).hasMatch()) {
        const std::optional<__int128> minutes = minutesOfHours(typed);
        if (!minutes)
            return std::nullopt;
        // For overlong hours minutesOfHours answers maximumSeconds as a count of minutes; times 60
        // that passes the limit and is held to it.
        return heldToTheLongest(*minutes * 60);
    }
    const QRegularExpressionMatch units = unitsPattern().match(typed);
    if (!units.hasMatch())
        return std::nullopt;
    const QString hours = units.captured(1);
    const QString minutes = units.captured(2);
    // Without an "h" the minutes stand alone ("90", "90m").
    const bool hasHours = typed.contains(QLatin1Char('h'), Qt::CaseInsensitive);
    __int128 total = 0;
    if (hasHours) {
        const std::optional<__int128> ofHours = minutesOfHours(hours);
        if (!ofHours)
            return std::nullopt;
        total = *ofHours;
    } else if (minutes.isEmpty()) {
        return std::nullopt;
    }
    if (!minutes.isEmpty()) {
        // Checked before the conversion, since toLongLong would turn an overflowing number into 0
        // minutes.
        if (minutes.size() > 12)
            return maximumSeconds;
        total += minutes.toLongLong();
    }
    return heldToTheLongest(total * 60);
}

// Yields a number even where secondsFromTypedString gives none: "1:75" fits no pattern, so its
// parts are scanned as they stand, 3600 + 4500 = 8100.
int64_t QVTimeFormatter::secondsFromString(const QString &text)
{
    const QString typed = text.trimmed();
    if (!colonPattern().match(typed).hasMatch() && !typed.isEmpty()) {
        if (const std::optional<int64_t> seconds = secondsFromTypedString(typed))
            return *seconds;
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString hoursText = colon < 0 ? QString() : text.left(colon);
    const QString minutesText = colon < 0 ? text : text.mid(colon + 1);
    // Worked out exactly, wide enough for any two scanned integers, then held
    // to the durations a timer can count on from.
    const __int128 seconds = __int128(scanInteger(hoursText)) * 3600 + __int128(scanInteger(minutesText)) * 60;
    if (seconds < 0 || seconds > maximumSeconds)
        return maximumSeconds;
    return int64_t(seconds);
}

// Reads up to the first character that is no digit, so "12ab" is 12 and text without digits is 0.
int64_t QVTimeFormatter::scanInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    __int128 value = 0;
    bool held = false;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        // Once held, multiplying stops, as a long run of digits would overflow even 128 bits. The
        // bound is one past kLargest because kSmallest has that magnitude.
        if (!held) {
            value = value * 10 + (c - u'0');
            // Past the range the reading stays at its end, however many digits follow.
            if (value > __int128(kLargest) + 1)
                held = true;
        }
    }
    if (negative)
        return held || -value < __int128(kSmallest) ? kSmallest : int64_t(-value);
    return held || value > __int128(kLargest) ? kLargest : int64_t(value);
}

// A string is scanned as a plain count of seconds, not as a duration: "1:30" gives 1. Invalid,
// null or unconvertible values give 0.
int64_t QVTimeFormatter::integerFromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        // This bound is 2 to the power 63, one past kLargest, hence the inclusive comparison.
        // Casting a double outside the range is undefined, so both ends are settled first.
        if (d >= 9.2233720368547758e18)
            return kLargest;
        if (d <= -9.2233720368547758e18)
            return kSmallest;
        return int64_t(std::trunc(d));
    }
    case QMetaType::QString:
        return scanInteger(value.toString());
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        return u > qulonglong(kLargest) ? kLargest : int64_t(u);
    }
    default:
        break;
    }
    // Only a Decimal itself is read this way; a type merely convertible to one goes on to
    // toLongLong.
    if (value.canConvert<platform::Decimal>() && value.metaType() == QMetaType::fromType<platform::Decimal>())
        return value.value<platform::Decimal>().toInt64();
    bool ok = false;
    const qlonglong integer = value.toLongLong(&ok);
    return ok ? int64_t(integer) : 0;
}
