/*
 * Computes period bounds, day counts, duration texts and date texts. The period methods pass a
 * unit and an offset to bound(), which steps by year, month, day or week from the instant it is
 * given; the other day and month arithmetic goes through dayDate(). These helpers hand the
 * calendar field values that may be out of range, let it roll them over, and fall back to the
 * reference date when it gives no answer. The duration methods are plain integer arithmetic on
 * seconds that starts from parseHoursFromSeconds().
 */
#include "kit/ZVDate.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/StringTable.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

using platform::Calendar;
using platform::Date;
using platform::DateComponents;
using platform::DateFormatter;

namespace {

enum class Unit { Year, Month, Day, Week };

// Holds a 64-bit sum at the nearest int limit, because a bare cast of a huge day count would wrap
// to an unrelated date.
int clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Midnight of the day the reference date's year, month and day name after
// the offsets are applied; out-of-range values roll over.
Date dayDate(const Calendar &calendar, Date reference, qint64 years, qint64 months, qint64 days)
{
    const DateComponents c = calendar.components(reference);
    if (!c.year)
        return reference;
    return calendar
        .date(clampToInt(*c.year + years), clampToInt(*c.month + months), clampToInt(*c.day + days))
        .value_or(reference);
}

// The first day of the week `offset` weeks from the reference date's week.
// Weeks are counted in their own year (the last days of December may lie in
// week 1 of the next year), so the bound is always the reference week's
// first day moved by whole weeks, also around New Year.
Date weekStart(const Calendar &calendar, Date reference, int offset)
{
    const DateComponents c = calendar.components(reference);
    if (!c.weekOfYear)
        return reference;
    DateComponents week;
    // The year here has to be the week's own: in a calendar with ISO weeks, 30 December 2024 is in
    // week 1 of 2025, and pairing week 1 with 2024 would land a year too early.
    week.yearForWeekOfYear = c.yearForWeekOfYear;
    // The sum may fall below 1 or past the year's last week; the calendar is relied on to carry it
    // into the neighbouring year.
    week.weekOfYear = *c.weekOfYear + offset;
    week.weekday = calendar.firstWeekday();
    return calendar.date(week).value_or(reference);
}

// One bound of a named period: the start of the period `offset` units away
// from now's.
Date bound(const Calendar &calendar, Date now, Unit unit, int offset)
{
    switch (unit) {
    case Unit::Year: {
        const DateComponents c = calendar.components(now);
        return c.year ? calendar.date(*c.year + offset, 1, 1).value_or(now) : now;
    }
    case Unit::Month: {
        const DateComponents c = calendar.components(now);
        // Day 1 is fixed so that the length of the month cannot matter. In January an offset of -1
        // asks for month 0, which rolls back to December of the year before.
        return c.year ? calendar.date(*c.year, *c.month + offset, 1).value_or(now) : now;
    }
    case Unit::Day:
        return dayDate(calendar, now, 0, 0, offset);
    case Unit::Week:
        return weekStart(calendar, now, offset);
    }
    return now;
}

// Reads the clock on each call, so a start and an end fetched separately can fall on either side
// of midnight; period() gives a pair that belongs together.
Date boundFromNow(Unit unit, int offset)
{
    return bound(Calendar(), platform::now(), unit, offset);
}

// Start and end come from one reading of the clock, so a period asked for
// at the stroke of midnight never ends before it starts.
QVariantMap period(Unit unit, int startOffset)
{
    const Calendar calendar;
    const Date now = platform::now();
    return QVariantMap{
        {QStringLiteral("start"), QVariant::fromValue(bound(calendar, now, unit, startOffset))},
        {QStringLiteral("end"), QVariant::fromValue(bound(calendar, now, unit, startOffset + 1))},
    };
}

// The English text is itself the key for the string table, so changing a literal in this file also
// changes which translation is looked up.
QString word(const char *english)
{
    return platform::localized(QString::fromLatin1(english));
}

QString formatted(const std::optional<Date> &date, DateFormatter::Style dateStyle, DateFormatter::Style timeStyle)
{
    if (!date)
        return QString();
    return DateFormatter(dateStyle, timeStyle).string(*date);
}

QString emptyPeriodName()
{
    return QString(QLatin1String(""));
}

} // namespace

QString ZVDate::datePeriodString(qint32 period)
{
    // Indexed by the ZVDatePeriod number, so the order must follow that enum: 4 gives "Yesterday",
    // 9 gives "Next Week".
    static const char *const names[] = {"Custom Date", "Last Year",  "Last Month", "Last Week",
                                        "Yesterday",   "Today",      "This Week",  "This Month",
                                        "This Year",   "Next Week",  "Next Month", "Next Year"};
    if (period < 0 || period >= static_cast<qint32>(std::size(names)))
        return emptyPeriodName();
    return word(names[period]);
}

// In each start and end pair below, the end uses the start's offset plus one, since a period ends
// where the next one begins: last year runs from offset -1 to offset 0, this year from 0 to 1.
Date ZVDate::lastYearStartDate() { return boundFromNow(Unit::Year, -1); }
Date ZVDate::lastYearEndDate() { return boundFromNow(Unit::Year, 0); }
Date ZVDate::lastMonthStartDate() { return boundFromNow(Unit::Month, -1); }
Date ZVDate::lastMonthEndDate() { return boundFromNow(Unit::Month, 0); }
Date ZVDate::lastWeekStartDate() { return boundFromNow(Unit::Week, -1); }
Date ZVDate::lastWeekEndDate() { return boundFromNow(Unit::Week, 0); }
Date ZVDate::yesterdayStartDate() { return boundFromNow(Unit::Day, -1); }
Date ZVDate::yesterdayEndDate() { return boundFromNow(Unit::Day, 0); }
Date ZVDate::todayStartDate() { return boundFromNow(Unit::Day, 0); }
Date ZVDate::todayEndDate() { return boundFromNow(Unit::Day, 1); }
Date ZVDate::thisWeekStartDate() { return boundFromNow(Unit::Week, 0); }
Date ZVDate::thisWeekEndDate() { return boundFromNow(Unit::Week, 1); }
Date ZVDate::thisMonthStartDate() { return boundFromNow(Unit::Month, 0); }
Date ZVDate::thisMonthEndDate() { return boundFromNow(Unit::Month, 1); }
Date ZVDate::thisYearStartDate() { return boundFromNow(Unit::Year, 0); }
Date ZVDate::thisYearEndDate() { return boundFromNow(Unit::Year, 1); }
Date ZVDate::nextWeekStartDate() { return boundFromNow(Unit::Week, 1); }
Date ZVDate::nextWeekEndDate() { return boundFromNow(Unit::Week, 2); }
Date ZVDate::nextMonthStartDate() { return boundFromNow(Unit::Month, 1); }
Date ZVDate::nextMonthEndDate() { return boundFromNow(Unit::Month, 2); }
Date ZVDate::nextYearStartDate() { return boundFromNow(Unit::Year, 1); }
Date ZVDate::nextYearEndDate() { return boundFromNow(Unit::Year, 2); }

QVariantMap ZVDate::lastYear() { return period(Unit::Year, -1); }
QVariantMap ZVDate::lastMonth() { return period(Unit::Month, -1); }
QVariantMap ZVDate::lastWeek() { return period(Unit::Week, -1); }
QVariantMap ZVDate::yesterday() { return period(Unit::Day, -1); }
QVariantMap ZVDate::today() { return period(Unit::Day, 0); }
QVariantMap ZVDate::thisWeek() { return period(Unit::Week, 0); }
QVariantMap ZVDate::thisMonth() { return period(Unit::Month, 0); }
QVariantMap ZVDate::thisYear() { return period(Unit::Year, 0); }
QVariantMap ZVDate::nextWeek() { return period(Unit::Week, 1); }
QVariantMap ZVDate::nextMonth() { return period(Unit::Month, 1); }
QVariantMap ZVDate::nextYear() { return period(Unit::Year, 1); }

Date ZVDate::todayWithoutHours()
{
    return todayStartDate();
}

Date ZVDate::todayByAddingDays(qint64 days)
{
    // Adds calendar days rather than blocks of 86400 seconds, so the result stays a midnight when
    // the clocks change. On 30 March, 3 days ask for 33 March, which rolls over to 2 April.
    return dayDate(Calendar(), platform::now(), 0, 0, days);
}

qint64 ZVDate::daysFrom(const std::optional<Date> &from, const std::optional<Date> &to)
{
    if (!from || !to)
        return 0;
    return Calendar().daysBetween(*from, *to);
}

qint64 ZVDate::daysFromToday(const std::optional<Date> &date)
{
    // Today is the first date, so tomorrow counts 1 and yesterday -1.
    return daysFrom(platform::now(), date);
}

QString ZVDate::daysStr(qint64 days)
{
    // The magnitude in unsigned arithmetic: the most negative count has no
    // positive twin.
    const quint64 magnitude = days < 0 ? 0 - static_cast<quint64>(days) : static_cast<quint64>(days);
    // The sign is gone here, so -3 and 3 both read "3 days"; daysStrFromDate() tells them apart by
    // its suffix.
    return QString::number(magnitude) + QLatin1Char(' ') + word(magnitude <= 1 ? "day" : "days");
}

QString ZVDate::daysStr(qint64 days, const QString &withSuffix)
{
    return daysStr(days) + QLatin1Char(' ') + withSuffix;
}

QString ZVDate::daysStrFromDate(Date from, Date toDate)
{
    // From 10 May to 12 May the count is 2, giving "2 days left"; with the dates swapped it is -2,
    // giving "2 days overdue".
    const qint64 days = daysFrom(from, toDate);
    if (days > 0)
        return daysStr(days, word("left"));
    if (days == 0)
        return word("Today");
    return daysStr(days, word("overdue"));
}

qint64 ZVDate::toSecondFromHours(qint64 hours, qint64 minutes)
{
    // Minutes need not stay below 60: 1 hour and 90 minutes give 3600 + 5400 = 9000 seconds.
    return hours * 3600 + minutes * 60;
}

qint64 ZVDate::parseHoursFromSeconds(qint64 seconds)
{
    return seconds / 3600;
}

qint64 ZVDate::parseMinutesFromSeconds(qint64 seconds)
{
    // Takes out the whole hours first, so the result stays below 60: 3725 leaves 125, which is 2
    // minutes.
    return (seconds - parseHoursFromSeconds(seconds) * 3600) / 60;
}

qint64 ZVDate::parseSecondsFromSeconds(qint64 seconds)
{
    // What hours and minutes leave over: 3725 - 3600 - 120 = 5. The three parts therefore add up
    // to the input again.
    return seconds - parseHoursFromSeconds(seconds) * 3600 - parseMinutesFromSeconds(seconds) * 60;
}

QString ZVDate::secondsToHMString(qint64 seconds)
{
    // Hours are neither padded nor wrapped at a day, so 90000 seconds read "25:00".
    return QString::asprintf("%lld:%.2lld", parseHoursFromSeconds(seconds), parseMinutesFromSeconds(seconds));
}

QString ZVDate::secondsToHMStringWithSeconds(qint64 seconds)
{
    return QString::asprintf("%lld:%.2lld:%.2lld", parseHoursFromSeconds(seconds), parseMinutesFromSeconds(seconds),
                             parseSecondsFromSeconds(seconds));
}

QString ZVDate::secondsToReadableString(qint64 seconds)
{
    const qint64 h = parseHoursFromSeconds(seconds);
    const qint64 m = parseMinutesFromSeconds(seconds);
    const qint64 s = parseSecondsFromSeconds(seconds);
    // Singular or plural is chosen before the lookup, so both forms need their own entry in the
    // string table. A count of 0 takes the plural.
    const auto part = [](qint64 count, const char *one, const char *many) {
        return QString::number(count) + QLatin1Char(' ') + word(count == 1 ? one : many);
    };
    // From one hour up the seconds are left out: 3725 reads "1 hour 2 minutes", while 125 reads "2
    // minutes 5 seconds".
    if (h >= 1)
        return part(h, "hour", "hours") + QLatin1Char(' ') + part(m, "minute", "minutes");
    if (m < 1)
        return part(s, "second", "seconds");
    return part(m, "minute", "minutes") + QLatin1Char(' ') + part(s, "second", "seconds");
}

qint64 ZVDate::secondsFromDate(const std::optional<Date> &from, const std::optional<Date> &toDate)
{
    if (!from || !toDate)
        return 0;
    const double seconds = std::trunc(*toDate - *from);
    // NaN would fail both range checks below and reach the integer cast, which is undefined for
    // it.
    if (std::isnan(seconds))
        return 0;
    // Beyond ±2^63 seconds there is no meaningful answer; keep to the range.
    if (seconds >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (seconds <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    // Both limits lie just inside 2^63, about 9.22e18, so the cast cannot overflow.
    return static_cast<qint64>(seconds);
}

QString ZVDate::dateFormatterMediumStyle(const std::optional<Date> &date)
{
    return formatted(date, DateFormatter::Style::Medium, DateFormatter::Style::None);
}

QString ZVDate::dateFormatter(const std::optional<Date> &date)
{
    return formatted(date, DateFormatter::Style::Medium, DateFormatter::Style::None);
}

QString ZVDate::fullDateFormatter(const std::optional<Date> &date)
{
    return formatted(date, DateFormatter::Style::Long, DateFormatter::Style::Medium);
}

QString ZVDate::dateFromatterShortStyle(const std::optional<Date> &date)
{
    return formatted(date, DateFormatter::Style::Short, DateFormatter::Style::Short);
}

// Passes on an empty result when the calendar finds no date, where the arithmetic methods fall
// back to their reference date.
std::optional<Date> ZVDate::dateFromComponents(const DateComponents &components)
{
    return Calendar().date(components);
}

std::optional<Date> ZVDate::startOfDayDate(const std::optional<Date> &date)
{
    if (!date)
        return std::nullopt;
    const double seconds = date->secondsSinceEpoch();
    // An infinite or NaN date has no day to start and its fraction would come out as NaN, so it is
    // returned unchanged.
    if (!std::isfinite(seconds))
        return date;
    // The day's real first instant, also on days whose clocks change between
    // midnight and the date, plus the date's fraction of a second, which
    // stays as it always has.
    return Calendar().startOfDay(*date).addingSeconds(seconds - std::floor(seconds));
}

Date ZVDate::date(Date date, qint64 byAddingDays)
{
    return dayDate(Calendar(), date, 0, 0, byAddingDays);
}

Date ZVDate::dateByAddingOneMonth(Date date)
{
    // Month and day shift in one step: 15 January becomes day 14 of month 2. From 31 January it is
    // day 30 of February, which rolls over into March.
    return dayDate(Calendar(), date, 0, 1, -1);
}

Date ZVDate::dateBySubtractingOneMonth(Date date)
{
    // The mirror of the step above: 15 January becomes day 16 of month 0, which is 16 December of
    // the year before.
    return dayDate(Calendar(), date, 0, -1, 1);
}

Date ZVDate::dateToDayEnd(Date date)
{
    // An exclusive end: compare with "before", not "up to and including". 31 December becomes day
    // 32 and rolls over to 1 January.
    return dayDate(Calendar(), date, 0, 0, 1);
}
