#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/DateComponents.h"

#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>

// The named report periods. The reports screen keeps these numbers as the
// tags of its period menu, so they never change.
enum class ZVDatePeriod : qint32 {
    CustomDate = 0,
    LastYear = 1,
    LastMonth = 2,
    LastWeek = 3,
    Yesterday = 4,
    Today = 5,
    ThisWeek = 6,
    ThisMonth = 7,
    ThisYear = 8,
    NextWeek = 9,
    NextMonth = 10,
    NextYear = 11,
};

// Everything the system computes from the calendar: report periods, day
// counts and due texts, durations, date texts and day and month arithmetic.
// Every operation works in the user's calendar as it is at the moment of the
// call (locale, time zone, first day of the week) and reads the current
// instant once, through platform::now(). Dates built from days carry no time
// of day: they are midnights. Nothing is kept between calls, so any thread
// may call.
class ZVDate {
public:
    ZVDate() = delete;

    // Period names and bounds. A period dictionary holds exactly "start" (its
    // first instant) and "end" (the first instant after it, which is the
    // start of the next period of the same kind), both platform::Date.
    static QString datePeriodString(qint32 period); // empty for numbers outside 0...11

    static platform::Date lastYearStartDate();
    static platform::Date lastYearEndDate();
    static platform::Date lastMonthStartDate();
    static platform::Date lastMonthEndDate();
    static platform::Date lastWeekStartDate();
    static platform::Date lastWeekEndDate();
    static platform::Date yesterdayStartDate();
    static platform::Date yesterdayEndDate();
    static platform::Date todayStartDate();
    static platform::Date todayEndDate();
    static platform::Date thisWeekStartDate();
    static platform::Date thisWeekEndDate();
    static platform::Date thisMonthStartDate();
    static platform::Date thisMonthEndDate();
    static platform::Date thisYearStartDate();
    static platform::Date thisYearEndDate();
    static platform::Date nextWeekStartDate();
    static platform::Date nextWeekEndDate();
    static platform::Date nextMonthStartDate();
    static platform::Date nextMonthEndDate();
    static platform::Date nextYearStartDate();
    static platform::Date nextYearEndDate();

    static QVariantMap lastYear();
    static QVariantMap lastMonth();
    static QVariantMap lastWeek();
    static QVariantMap yesterday();
    static QVariantMap today();
    static QVariantMap thisWeek();
    static QVariantMap thisMonth();
    static QVariantMap thisYear();
    static QVariantMap nextWeek();
    static QVariantMap nextMonth();
    static QVariantMap nextYear();

    static platform::Date todayWithoutHours();
    static platform::Date todayByAddingDays(qint64 days);

    // Day counts and due texts. A count is the number of day boundaries from
    // the first date's day to the second's, whatever the times of day;
    // negative when the second day is earlier. An absent date counts 0.
    static qint64 daysFrom(const std::optional<platform::Date> &from, const std::optional<platform::Date> &to);
    static qint64 daysFromToday(const std::optional<platform::Date> &date);
    static QString daysStr(qint64 days);                             // "3 days", "1 day" (no sign)
    static QString daysStr(qint64 days, const QString &withSuffix);  // "3 days left"
    static QString daysStrFromDate(platform::Date from, platform::Date toDate); // "2 days left", "Today", "1 day overdue"

    // Durations, in whole seconds; divisions truncate toward zero.
    static qint64 toSecondFromHours(qint64 hours, qint64 minutes);
    static qint64 parseHoursFromSeconds(qint64 seconds);
    static qint64 parseMinutesFromSeconds(qint64 seconds);
    static qint64 parseSecondsFromSeconds(qint64 seconds);
    static QString secondsToHMString(qint64 seconds);            // "1:02"
    static QString secondsToHMStringWithSeconds(qint64 seconds); // "1:02:05"
    static QString secondsToReadableString(qint64 seconds);      // "1 hour 2 minutes"
    // Whole seconds from the first instant to the second (a fraction is
    // dropped); 0 when either is absent.
    static qint64 secondsFromDate(const std::optional<platform::Date> &from,
                                  const std::optional<platform::Date> &toDate);

    // Date texts in the user's locale; no text (a null string) for an absent date.
    static QString dateFormatterMediumStyle(const std::optional<platform::Date> &date); // medium date
    static QString dateFormatter(const std::optional<platform::Date> &date);            // medium date
    static QString fullDateFormatter(const std::optional<platform::Date> &date);        // long date, medium time
    static QString dateFromatterShortStyle(const std::optional<platform::Date> &date);  // short date, short time

    // Day and month arithmetic; every result is a midnight except where said.
    static std::optional<platform::Date> dateFromComponents(const platform::DateComponents &components);
    // The start of the date's day; a fraction of a second in the date stays.
    static std::optional<platform::Date> startOfDayDate(const std::optional<platform::Date> &date);
    static platform::Date date(platform::Date date, qint64 byAddingDays);
    static platform::Date dateByAddingOneMonth(platform::Date date);      // 15 Jan -> 14 Feb
    static platform::Date dateBySubtractingOneMonth(platform::Date date); // 14 Feb -> 15 Jan
    static platform::Date dateToDayEnd(platform::Date date);              // the next day's midnight
};
