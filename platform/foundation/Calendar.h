#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/DateComponents.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace platform {

// The Gregorian calendar in a locale (which decides the first day of the week
// and how weeks of the year are counted) and a time zone (which decides where
// days begin). The default is the user's calendar as it is at construction:
// make one when you need it rather than keeping one, so that a change of the
// user's locale or zone shows at the next call.
//
// A Calendar is a value; copies are independent. One instance must not be
// used from two threads at once; separate instances may.
class Calendar {
public:
    Calendar(); // the user's locale and time zone
    Calendar(const QString &localeName, const QString &timeZoneId);
    ~Calendar();
    Calendar(const Calendar &other);
    Calendar &operator=(const Calendar &other);
    Calendar(Calendar &&other) noexcept;
    Calendar &operator=(Calendar &&other) noexcept;

    QString localeName() const { return m_localeName; }
    QString timeZoneId() const { return m_timeZoneId; }

    // 1 = Sunday ... 7 = Saturday.
    int firstWeekday() const;
    // How many days of a new year the first week must hold (1 in the US, 4 by ISO).
    int minimumDaysInFirstWeek() const;

    // Every field of the date in this calendar. Empty for a date that is no
    // number (NaN, infinity).
    DateComponents components(Date date) const;

    // The date the fields describe, rolling over values out of range. Fields
    // left out take their smallest value (month 1, day 1, 00:00:00; year
    // 1970). With a day or a month present the date is built from year,
    // month and day; otherwise, with a week of the year present, from the
    // year (the week-counting year when given), the week of the year and the
    // weekday (the first weekday when left out). Weeks counted in the
    // week-counting year run on without a break (week 0 is the last week of
    // the year before, week 54 lies in the next year); against the calendar
    // year, ICU keeps the last weeks inside that year where it can. Absent
    // when ICU cannot represent the result.
    std::optional<Date> date(const DateComponents &components) const;
    // Midnight of the given day, with rollover.
    std::optional<Date> date(int year, int month, int day) const;

    // The first instant of the date's day (midnight, or the first instant
    // after it on days whose midnight a clock change skips).
    Date startOfDay(Date date) const;

    // The same wall-clock time the given number of days later (earlier when
    // negative), whatever clock changes lie between.
    Date addingDays(Date date, qint64 days) const;
    // The same wall-clock time the given number of months later; a day past
    // the end of the target month is clamped to its last day (31 January + 1
    // month = 28 or 29 February).
    Date addingMonths(Date date, int months) const;
    // Adds each present field, largest unit first (years, months, weeks of
    // the year, days, hours, minutes, seconds); weekday and the week-counting
    // year are ignored.
    Date adding(Date date, const DateComponents &amounts) const;

    // Day boundaries from the from-date's day to the to-date's day: the
    // number of days between their midnights, negative when `to` lies on an
    // earlier day. From 23:59 to 00:01 of the next day is 1.
    qint64 daysBetween(Date from, Date to) const;

private:
    QString m_localeName;
    QString m_timeZoneId;
    std::unique_ptr<icu::Calendar> m_calendar;
};

} // namespace platform
