/*
 * Turns dates into text and text into dates through ICU formats that each thread builds on demand
 * and keeps. A formatter holds only settings; on use it packs them into a configuration, whose key
 * finds or creates the matching ICU format. Changing a setter therefore just leads to another
 * cached format at the next call. The fixed description is written through this same path, but
 * read back by a regular expression and a strict UTC calendar, without the cache.
 */
#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace platform {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style)
{
    switch (style) {
    case DateFormatter::Style::Short: return icu::DateFormat::kShort;
    case DateFormatter::Style::Medium: return icu::DateFormat::kMedium;
    case DateFormatter::Style::Long: return icu::DateFormat::kLong;
    case DateFormatter::Style::Full: return icu::DateFormat::kFull;
    // Leaves the switch for kNone, with which ICU omits that half, so a date style alone gives
    // text without a time.
    case DateFormatter::Style::None: break;
    }
    return icu::DateFormat::kNone;
}

// The locale with its calendar pinned to Gregorian, so that a locale whose
// default calendar is another (th_TH, ja_JP@calendar=japanese) still writes
// the years the rest of the system computes with.
icu::Locale gregorianLocale(const QString &name)
{
    icu::Locale locale(name.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

// Everything that shapes an ICU format. Callers fill it by position, so the order of the fields
// matters, and a field added here must also go into key(), or formats with different settings
// would share one cache entry.
struct Configuration {
    QString localeName;
    QString timeZoneId;
    QString pattern;
    DateFormatter::Style dateStyle;
    DateFormatter::Style timeStyle;
    bool lenient;

    QString key() const
    {
        // A medium date without a time, strict, in en_US and UTC gives "en_US|UTC|20S|". Each
        // style is a single digit, so the two need no separator, and the free-form pattern comes
        // last, where a '|' inside it does no harm.
        return localeName + QLatin1Char('|') + timeZoneId + QLatin1Char('|') + QString::number(int(dateStyle))
            + QString::number(int(timeStyle)) + (lenient ? QLatin1Char('L') : QLatin1Char('S')) + QLatin1Char('|')
            + pattern;
    }
};

std::unique_ptr<icu::DateFormat> buildFormat(const Configuration &config)
{
    const icu::Locale locale = gregorianLocale(config.localeName);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format;
    if (!config.pattern.isEmpty()) {
        format = std::make_unique<icu::SimpleDateFormat>(toIcu(config.pattern), locale, status);
    } else {
        format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(config.dateStyle), icuStyle(config.timeStyle), locale));
    }
    // The two branches fail differently: the pattern constructor reports through status, the style
    // factory by returning null.
    if (U_FAILURE(status) || !format)
        return nullptr;
    // The format takes ownership of the zone, so it is not deleted here.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(config.timeZoneId)));
    format->setLenient(config.lenient);
    return format;
}

// ICU's formats take long to build and are not safe to share between
// threads, so each thread keeps the ones it has used, keyed by everything
// that shapes them. A change of the user's locale or zone gives a new key.
icu::DateFormat *cachedFormat(const Configuration &config)
{
    thread_local QHash<QString, std::shared_ptr<icu::DateFormat>> formats;
    const QString key = config.key();
    const auto found = formats.constFind(key);
    if (found != formats.constEnd())
        return found.value().get();
    // A failed build is not stored, so the same configuration is tried again at the next call.
    std::shared_ptr<icu::DateFormat> format(buildFormat(config).release());
    if (!format)
        return nullptr;
    // Clearing comes before the insert so that the new format survives it. It can destroy formats
    // handed out earlier on this thread, so callers use the returned pointer at once and never
    // keep it across another call.
    if (formats.size() >= 48)
        formats.clear(); // a handful are in use at a time; stale ones go together
    formats.insert(key, format);
    return format.get();
}

} // namespace

DateFormatter::DateFormatter() : m_localeName(Locale::currentName()), m_timeZoneId(Locale::timeZoneId()) {}

DateFormatter::DateFormatter(Style dateStyle, Style timeStyle) : DateFormatter()
{
    m_dateStyle = dateStyle;
    m_timeStyle = timeStyle;
}

DateFormatter::DateFormatter(const QString &pattern) : DateFormatter()
{
    m_pattern = pattern;
}

QString DateFormatter::pattern() const
{
    if (!m_pattern.isEmpty())
        return m_pattern;
    if (m_dateStyle == Style::None && m_timeStyle == Style::None)
        return QString();
    icu::DateFormat *format = cachedFormat({m_localeName, m_timeZoneId, m_pattern, m_dateStyle, m_timeStyle, m_lenient});
    // Only SimpleDateFormat can tell its pattern; a null format also ends up as null here.
    auto *simple = dynamic_cast<icu::SimpleDateFormat *>(format);
    if (!simple)
        return QString();
    icu::UnicodeString text;
    simple->toPattern(text);
    return fromIcu(text);
}

QString DateFormatter::string(Date date) const
{
    if (!std::isfinite(date.secondsSinceEpoch()))
        return QString(QLatin1String(""));
    if (m_pattern.isEmpty() && m_dateStyle == Style::None && m_timeStyle == Style::None)
        return QString(QLatin1String(""));
    icu::DateFormat *format = cachedFormat({m_localeName, m_timeZoneId, m_pattern, m_dateStyle, m_timeStyle, m_lenient});
    if (!format)
        return QString(QLatin1String(""));
    icu::UnicodeString text;
    format->format(date.milliseconds(), text);
    return fromIcu(text);
}

std::optional<Date> DateFormatter::date(const QString &text) const
{
    if (text.isEmpty())
        return std::nullopt;
    if (m_pattern.isEmpty() && m_dateStyle == Style::None && m_timeStyle == Style::None)
        return std::nullopt;
    icu::DateFormat *format = cachedFormat({m_localeName, m_timeZoneId, m_pattern, m_dateStyle, m_timeStyle, m_lenient});
    if (!format)
        return std::nullopt;
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    const UDate parsed = format->parse(input, position);
    // ICU stops quietly at the first character it cannot use, so success alone is not enough: with
    // "yyyy-MM-dd", "2026-03-15x" parses up to index 10 of 11 and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return Date::fromMilliseconds(parsed);
}

QString DateFormatter::string(Date date, Style dateStyle, Style timeStyle)
{
    return DateFormatter(dateStyle, timeStyle).string(date);
}

QString DateFormatter::fixedDescription(Date date)
{
    // The pattern letter u is the extended year, which counts 1 BC as 0 and goes negative before
    // that, so no era is needed; the reader sets the same field.
    DateFormatter formatter(QStringLiteral("uuuu-MM-dd HH:mm:ss Z"));
    // Digits and signs must not follow the user's locale: this text is read
    // back by machines.
    formatter.setLocaleName(QStringLiteral("en_US_POSIX"));
    return formatter.string(date);
}

std::optional<Date> DateFormatter::dateFromFixedDescription(const QString &text)
{
    // Groups 1 to 6 are the date and time, 7 the sign, 8 and 9 the offset. At most nine year
    // digits keep the number within an int.
    static const QRegularExpression shape(QStringLiteral(
        "^(-?\\d{4,9})-(\\d\\d)-(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) ([+-])(\\d\\d)(\\d\\d)$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const int month = number(2), day = number(3), hour = number(4), minute = number(5), second = number(6);
    const int offsetHours = number(8), offsetMinutes = number(9);
    // The groups hold plain digits, so only month and day need a lower bound. Whether the day
    // exists in its month is left to the strict calendar below.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59
        || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;

    // The same Gregorian rules the writing formatter uses, on UTC wall time;
    // strict, so that 30 February is refused rather than rolled over.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    calendar.setLenient(false);
    // A new calendar starts at the current time; without clearing, its milliseconds would leak
    // into the result.
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, number(1));
    calendar.set(UCAL_MONTH, month - 1);
    calendar.set(UCAL_DATE, day);
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    // Setting fields checks nothing; the strict calendar refuses an impossible date only here,
    // when it computes the time.
    const UDate wall = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    const int sign = match.capturedView(7) == QLatin1String("-") ? -1 : 1;
    // The sign covers hours and minutes together: -0330 is -12600 seconds. The wall time was read
    // as if it were UTC, so the offset is subtracted: 14:30 +0100 becomes 13:30 UTC.
    const double offsetSeconds = sign * (offsetHours * 3600.0 + offsetMinutes * 60.0);
    return Date::fromMilliseconds(wall).addingSeconds(-offsetSeconds);
}

} // namespace platform
