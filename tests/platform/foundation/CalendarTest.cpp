/*
 * Checks calendar arithmetic in both directions: splitting dates into components, building dates
 * from components, and moving or counting by calendar units. Expected dates come from a small
 * helper that goes through Qt's QDateTime, so they don't depend on the class under test. Most
 * cases run in Berlin time, where clock changes make days of 23 and 25 hours. The US and German
 * locales are set against each other because they start the week on different days and number
 * weeks differently.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

#include "platform/foundation/Calendar.h"

#include <QDateTime>
#include <QTimeZone>
#include <limits>

using platform::Calendar;
using platform::Date;
using platform::DateComponents;

namespace {

// Takes real calendar dates only, since QDate does not roll over. The tests therefore pass
// out-of-range numbers to Calendar and the resolved date to this helper.
Date local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, const char *zone = "Europe/Berlin")
{
    return Date::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(zone)));
}

// Shares the zone with the default calendar, so differences between the two come from the locale's
// week rules.
Calendar german()
{
    return Calendar(QStringLiteral("de_DE"), QStringLiteral("Europe/Berlin"));
}

} // namespace

// Written for Berlin's offsets and clock changes.
using CalendarInBerlin = testsupport::BerlinTimeZoneTest;

TEST_F(CalendarInBerlin, TakesTheUsersLocaleAndZone)
{
    const Calendar calendar;
    EXPECT_EQ(calendar.localeName(), QStringLiteral("en_US"));
    EXPECT_EQ(calendar.timeZoneId(), QStringLiteral("Europe/Berlin"));
    // Weekdays count from 1 for Sunday, so the German value of 2 below means Monday.
    EXPECT_EQ(calendar.firstWeekday(), 1);
    EXPECT_EQ(calendar.minimumDaysInFirstWeek(), 1);
    EXPECT_EQ(german().firstWeekday(), 2);
    EXPECT_EQ(german().minimumDaysInFirstWeek(), 4);
}

TEST_F(CalendarInBerlin, ComponentsOfADate)
{
    const DateComponents c = Calendar().components(local(2026, 3, 15, 14, 30, 45));
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 15);
    EXPECT_EQ(c.hour, 14);
    EXPECT_EQ(c.minute, 30);
    EXPECT_EQ(c.second, 45);
    EXPECT_EQ(c.weekday, 1); // a Sunday
    // US week 1 of 2026 starts on Sunday 28 December 2025, and 77 days later week 12 starts on 15
    // March. The German week 11 runs from Monday 9 March to that same Sunday.
    EXPECT_EQ(c.weekOfYear, 12);
    EXPECT_EQ(c.yearForWeekOfYear, 2026);

    // Sunday is the last day of the week in Germany.
    EXPECT_EQ(german().components(local(2026, 3, 15)).weekOfYear, 11);
    // A date that is not a number yields components equal to freshly constructed ones, not
    // arbitrary figures.
    EXPECT_EQ(Calendar().components(Date(std::numeric_limits<double>::quiet_NaN())), DateComponents());
}

TEST_F(CalendarInBerlin, WeeksAroundNewYearBelongToTheirCountingYear)
{
    // This Tuesday's week runs from 28 December to 3 January. One day in the new year is enough
    // under the US rule, so it is week 1 of 2026.
    const DateComponents us = Calendar().components(local(2025, 12, 30));
    EXPECT_EQ(us.year, 2025);
    EXPECT_EQ(us.weekOfYear, 1);
    EXPECT_EQ(us.yearForWeekOfYear, 2026);
    // The week from 28 December 2026 has just three days in 2027, short of the four Germany asks
    // for, so 1 January still belongs to week 53 of 2026.
    const DateComponents de = german().components(local(2027, 1, 1));
    EXPECT_EQ(de.weekOfYear, 53);
    EXPECT_EQ(de.yearForWeekOfYear, 2026);
}

TEST_F(CalendarInBerlin, BuildsDaysWithRollover)
{
    struct Case {
        int year, month, day;
        Date expected;
    };
    // Out-of-range parts count on from the nearest valid one. Month 0 is December 2025, so month
    // -11 is January 2025; day 0 is 31 December, so day -1 is the 30th.
    const Case cases[] = {
        {2026, 3, 15, local(2026, 3, 15)},
        {2026, 0, 15, local(2025, 12, 15)},  // month 0 is December before
        {2026, 13, 1, local(2027, 1, 1)},    // month 13 is January after
        {2026, 3, 0, local(2026, 2, 28)},    // day 0 is the last day of the month before
        {2026, 2, 30, local(2026, 3, 2)},    // 30 February of a common year
        {2024, 2, 30, local(2024, 3, 1)},    // and of a leap year
        {2026, 1, -1, local(2025, 12, 30)},
        {2026, -11, 1, local(2025, 1, 1)},
        {2026, 3, 29, local(2026, 3, 29)},   // the day the clocks go forward
    };
    const Calendar calendar;
    for (const Case &c : cases)
        EXPECT_EQ(calendar.date(c.year, c.month, c.day), c.expected) << c.year << '-' << c.month << '-' << c.day;
}

TEST_F(CalendarInBerlin, BuildsTimesWithRollover)
{
    DateComponents c;
    c.year = 2026;
    c.month = 3;
    c.day = 15;
    // Hour 25 is 01:00 on the 16th, and minute -1 takes that back to 00:59. The unset seconds
    // count as zero.
    c.hour = 25;
    c.minute = -1;
    EXPECT_EQ(Calendar().date(c), local(2026, 3, 16, 0, 59));
}

TEST_F(CalendarInBerlin, BuildsDatesFromWeeks)
{
    struct Case {
        const char *locale;
        std::optional<int> year, yearForWeek;
        int week;
        std::optional<int> weekday;
        Date expected;
    };
    // Without a weekday the result is the first day of the week in that locale. German week 1 of
    // 2026 starts on 29 December 2025, so week 54 lies 53 weeks later, on 4 January 2027.
    const Case cases[] = {
        {"en_US", 2026, std::nullopt, 12, std::nullopt, local(2026, 3, 15)},
        {"de_DE", 2026, std::nullopt, 11, std::nullopt, local(2026, 3, 9)},
        {"en_US", 2026, std::nullopt, 12, 7, local(2026, 3, 21)},
        {"en_US", std::nullopt, 2026, 1, std::nullopt, local(2025, 12, 28)},
        {"de_DE", std::nullopt, 2026, 1, std::nullopt, local(2025, 12, 29)},
        {"en_US", 2026, std::nullopt, 0, std::nullopt, local(2025, 12, 21)},  // week 0 is the week before
        {"de_DE", std::nullopt, 2026, 54, std::nullopt, local(2027, 1, 4)},   // past the last week
        {"en_US", std::nullopt, 2026, -1, std::nullopt, local(2025, 12, 14)},
        {"en_US", 2025, 2026, 1, std::nullopt, local(2025, 12, 28)},          // the counting year wins
    };
    for (const Case &c : cases) {
        DateComponents components;
        // Assigning an empty optional leaves the component unset, which is how a row chooses
        // between the plain year and the counting year.
        components.year = c.year;
        components.yearForWeekOfYear = c.yearForWeek;
        components.weekOfYear = c.week;
        components.weekday = c.weekday;
        const Calendar calendar(QString::fromLatin1(c.locale), QStringLiteral("Europe/Berlin"));
        EXPECT_EQ(calendar.date(components), c.expected) << c.locale << " week " << c.week;
    }
}

TEST_F(CalendarInBerlin, StartOfDay)
{
    const Calendar calendar;
    EXPECT_EQ(calendar.startOfDay(local(2026, 3, 15, 14, 30, 45)), local(2026, 3, 15));
    EXPECT_EQ(calendar.startOfDay(local(2026, 3, 15)), local(2026, 3, 15));
    // Days with a clock change start at their midnight all the same.
    EXPECT_EQ(calendar.startOfDay(local(2026, 3, 29, 12)), local(2026, 3, 29));
    // The clocks go back on this day, so 23:59 is 24 hours and 59 minutes after midnight.
    // Subtracting the wall-clock time would land on 01:00 instead.
    EXPECT_EQ(calendar.startOfDay(local(2026, 10, 25, 23, 59)), local(2026, 10, 25));
    // Where the clocks skip midnight the day starts at 01:00.
    const Calendar santiago(QStringLiteral("es_CL"), QStringLiteral("America/Santiago"));
    EXPECT_EQ(santiago.startOfDay(local(2022, 9, 11, 12, 0, 0, "America/Santiago")),
              local(2022, 9, 11, 1, 0, 0, "America/Santiago"));
}

TEST_F(CalendarInBerlin, AddsDaysMonthsAndComponents)
{
    const Calendar calendar;
    // A calendar day keeps the wall-clock time across a clock change.
    EXPECT_EQ(calendar.addingDays(local(2026, 3, 28, 12), 1), local(2026, 3, 29, 12));
    EXPECT_EQ(calendar.addingDays(local(2026, 3, 1, 12), -1), local(2026, 2, 28, 12));
    // Adding months clamps to the last day of a shorter month. This differs from building 30
    // February from parts, which rolls over into March.
    EXPECT_EQ(calendar.addingMonths(local(2026, 1, 31), 1), local(2026, 2, 28));
    EXPECT_EQ(calendar.addingMonths(local(2024, 1, 31), 1), local(2024, 2, 29));
    EXPECT_EQ(calendar.addingMonths(local(2026, 1, 15), -1), local(2025, 12, 15));
    // The year and month lead to 28 February 2027, clamped from the 31st; the day then gives 1
    // March and the hours take 10:00 to 12:00.
    DateComponents amounts;
    amounts.year = 1;
    amounts.month = 1;
    amounts.day = 1;
    amounts.hour = 2;
    EXPECT_EQ(calendar.adding(local(2026, 1, 31, 10), amounts), local(2027, 3, 1, 12));
}

TEST_F(CalendarInBerlin, DaysBetweenCountsDayBoundaries)
{
    struct Case {
        Date from, to;
        qint64 expected;
    };
    // Two minutes across midnight count as one day, while almost a full day within one date counts
    // as none. The March row spans 47 hours, so dividing by 24 would give 1 instead of 2.
    const Case cases[] = {
        {local(2026, 3, 1, 23, 59), local(2026, 3, 2, 0, 1), 1},
        {local(2026, 3, 2, 0, 1), local(2026, 3, 1, 23, 59), -1},
        {local(2026, 3, 1, 0, 1), local(2026, 3, 1, 23, 59), 0},
        {local(2026, 3, 1, 23, 59), local(2026, 3, 1, 0, 1), 0},
        {local(2026, 3, 28, 12), local(2026, 3, 30, 12), 2},   // a 23-hour day between
        {local(2026, 10, 24, 0), local(2026, 10, 26, 0), 2},   // a 25-hour day between
        {local(2025, 1, 1), local(2026, 1, 1), 365},
        {local(2026, 1, 1), local(2025, 1, 1), -365},
    };
    const Calendar calendar;
    for (const Case &c : cases)
        EXPECT_EQ(calendar.daysBetween(c.from, c.to), c.expected) << c.from.debugText().toStdString();
}

TEST_F(CalendarInBerlin, CopiesAreIndependent)
{
    Calendar a;
    Calendar b = german();
    // Starting as a German calendar makes the copy visible: the first weekday has to change from 2
    // to 1.
    b = a;
    EXPECT_EQ(b.firstWeekday(), 1);
    // The moved-to calendar must still be able to build dates; b is not used again after the move.
    Calendar moved = std::move(b);
    EXPECT_EQ(moved.date(2026, 3, 15), local(2026, 3, 15));
}
