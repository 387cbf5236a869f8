#include "platform/foundation/Calendar.h"

#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace platform {

namespace {

// Building a calendar loads the zone's rules and the locale's week data;
// cloning a prepared one is far cheaper, so each (locale, zone) pair is built
// once and cloned from then on.
struct PrototypeCache {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const icu::Calendar>> prototypes;
};

PrototypeCache &prototypeCache()
{
    static PrototypeCache cache;
    return cache;
}

std::unique_ptr<icu::Calendar> makeCalendar(const QString &localeName, const QString &timeZoneId)
{
    const QString key = localeName + QLatin1Char('|') + timeZoneId;
    PrototypeCache &cache = prototypeCache();
    QMutexLocker lock(&cache.mutex);
    auto found = cache.prototypes.constFind(key);
    if (found == cache.prototypes.constEnd()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::TimeZone *zone = icu::TimeZone::createTimeZone(toIcu(timeZoneId));
        // Always Gregorian, whatever calendar the locale would pick, but with
        // the locale's week rules.
        auto calendar = std::make_shared<icu::GregorianCalendar>(zone, icu::Locale(localeName.toLatin1().constData()), status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            calendar = std::make_shared<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), icu::Locale::getUS(), status);
        }
        calendar->setLenient(true);
        found = cache.prototypes.insert(key, calendar);
        if (cache.prototypes.size() > 64) {
            // Locales and zones change rarely; a runaway caller must not grow this forever.
            auto keep = *found;
            cache.prototypes.clear();
            found = cache.prototypes.insert(key, keep);
        }
    }
    return std::unique_ptr<icu::Calendar>(found.value()->clone());
}

int32_t clampToInt32(qint64 value)
{
    return static_cast<int32_t>(std::clamp<qint64>(value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

bool usable(Date date)
{
    return std::isfinite(date.secondsSinceEpoch());
}

} // namespace

Calendar::Calendar() : Calendar(Locale::currentName(), Locale::timeZoneId()) {}

Calendar::Calendar(const QString &localeName, const QString &timeZoneId)
    : m_localeName(localeName), m_timeZoneId(timeZoneId), m_calendar(makeCalendar(localeName, timeZoneId))
{
}

Calendar::~Calendar() = default;

Calendar::Calendar(const Calendar &other)
    : m_localeName(other.m_localeName), m_timeZoneId(other.m_timeZoneId), m_calendar(other.m_calendar->clone())
{
}

Calendar &Calendar::operator=(const Calendar &other)
{
    if (this != &other) {
        m_localeName = other.m_localeName;
        m_timeZoneId = other.m_timeZoneId;
        m_calendar.reset(other.m_calendar->clone());
    }
    return *this;
}

Calendar::Calendar(Calendar &&other) noexcept = default;
Calendar &Calendar::operator=(Calendar &&other) noexcept = default;

int Calendar::firstWeekday() const
{
    return static_cast<int>(m_calendar->getFirstDayOfWeek());
}

int Calendar::minimumDaysInFirstWeek() const
{
    return m_calendar->getMinimalDaysInFirstWeek();
}

DateComponents Calendar::components(Date date) const
{
    DateComponents result;
    if (!usable(date))
        return result;
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(date.milliseconds(), status);
    if (U_FAILURE(status))
        return result;
    // The extended year counts 1 BC as 0, so that building a date from these
    // components gives the same day back without an era.
    result.year = m_calendar->get(UCAL_EXTENDED_YEAR, status);
    result.month = m_calendar->get(UCAL_MONTH, status) + 1;
    result.day = m_calendar->get(UCAL_DATE, status);
    result.hour = m_calendar->get(UCAL_HOUR_OF_DAY, status);
    result.minute = m_calendar->get(UCAL_MINUTE, status);
    result.second = m_calendar->get(UCAL_SECOND, status);
    result.weekday = m_calendar->get(UCAL_DAY_OF_WEEK, status);
    result.weekOfYear = m_calendar->get(UCAL_WEEK_OF_YEAR, status);
    result.yearForWeekOfYear = m_calendar->get(UCAL_YEAR_WOY, status);
    if (U_FAILURE(status))
        return DateComponents();
    return result;
}

std::optional<Date> Calendar::date(const DateComponents &c) const
{
    m_calendar->clear();
    const bool byDay = c.day || c.month || !c.weekOfYear;
    if (byDay) {
        if (c.year)
            m_calendar->set(UCAL_EXTENDED_YEAR, *c.year);
        m_calendar->set(UCAL_MONTH, c.month.value_or(1) - 1);
        m_calendar->set(UCAL_DATE, c.day.value_or(1));
    } else {
        // ICU reads weeks against YEAR or YEAR_WOY only (whichever was set
        // last), never against the extended year. The week-counting year is
        // set after the calendar year so that it wins when both are given.
        if (c.year)
            m_calendar->set(UCAL_YEAR, *c.year);
        if (c.yearForWeekOfYear)
            m_calendar->set(UCAL_YEAR_WOY, *c.yearForWeekOfYear);
        m_calendar->set(UCAL_WEEK_OF_YEAR, *c.weekOfYear);
        m_calendar->set(UCAL_DAY_OF_WEEK, static_cast<UCalendarDaysOfWeek>(c.weekday.value_or(firstWeekday())));
    }
    // Hours, minutes and seconds go in as amounts rather than fields: a
    // field of 25 hours or -1 minutes rolls over just the same, and this way
    // it rolls over from a valid midnight.
    UErrorCode status = U_ZERO_ERROR;
    const UDate midnight = m_calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    if (!c.hour && !c.minute && !c.second)
        return Date::fromMilliseconds(midnight);
    m_calendar->setTime(midnight, status);
    m_calendar->set(UCAL_HOUR_OF_DAY, c.hour.value_or(0));
    m_calendar->set(UCAL_MINUTE, c.minute.value_or(0));
    m_calendar->set(UCAL_SECOND, c.second.value_or(0));
    m_calendar->set(UCAL_MILLISECOND, 0);
    const UDate result = m_calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date::fromMilliseconds(result);
}

std::optional<Date> Calendar::date(int year, int month, int day) const
{
    DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    return date(c);
}

Date Calendar::startOfDay(Date date) const
{
    const DateComponents c = components(date);
    if (!c.year)
        return date;
    return this->date(*c.year, *c.month, *c.day).value_or(date);
}

Date Calendar::addingDays(Date date, qint64 days) const
{
    if (!usable(date))
        return date;
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(date.milliseconds(), status);
    m_calendar->add(UCAL_DATE, clampToInt32(days), status);
    const UDate result = m_calendar->getTime(status);
    return U_FAILURE(status) ? date : Date::fromMilliseconds(result);
}

Date Calendar::addingMonths(Date date, int months) const
{
    DateComponents amounts;
    amounts.month = months;
    return adding(date, amounts);
}

Date Calendar::adding(Date date, const DateComponents &amounts) const
{
    if (!usable(date))
        return date;
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(date.milliseconds(), status);
    const std::pair<const std::optional<int> *, UCalendarDateFields> steps[] = {
        {&amounts.year, UCAL_EXTENDED_YEAR}, {&amounts.month, UCAL_MONTH},   {&amounts.weekOfYear, UCAL_WEEK_OF_YEAR},
        {&amounts.day, UCAL_DATE},           {&amounts.hour, UCAL_HOUR_OF_DAY}, {&amounts.minute, UCAL_MINUTE},
        {&amounts.second, UCAL_SECOND},
    };
    for (const auto &[amount, field] : steps) {
        if (*amount && **amount != 0)
            m_calendar->add(field, **amount, status);
    }
    const UDate result = m_calendar->getTime(status);
    return U_FAILURE(status) ? date : Date::fromMilliseconds(result);
}

qint64 Calendar::daysBetween(Date from, Date to) const
{
    if (!usable(from) || !usable(to))
        return 0;
    const Date start = startOfDay(from);
    const Date end = startOfDay(to);
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(start.milliseconds(), status);
    const int32_t days = m_calendar->fieldDifference(end.milliseconds(), UCAL_DATE, status);
    if (U_FAILURE(status)) {
        // Beyond what ICU counts in one go (millions of years): whole days
        // of elapsed time are the only sensible answer left.
        return static_cast<qint64>(std::llround((end - start) / 86400.0));
    }
    return days;
}

} // namespace platform
