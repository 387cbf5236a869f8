/*
 * Checks the ZVDate calendar functions: named periods, day counts, durations, date texts, and
 * month and day arithmetic. The tests run in a Berlin time zone fixture, and those that depend on
 * the present moment freeze the platform clock first, so "today" is a known date. Expected dates
 * are built by the helper local() from Berlin wall-clock time. Cases gather where simple
 * arithmetic goes wrong: the short day when summer time starts, the turn of the year, months of
 * unequal length, negative spans and missing dates.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "kit/ZVDate.h"
#include "platform/foundation/Clock.h"

#include <QDateTime>
#include <QTimeZone>

using platform::Date;
using platform::ScopedFixedClock;

namespace {

// Names the zone outright instead of using the current one, so a zone mistake in the tested code
// cannot creep into the expected value too.
Date local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Date::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Berlin")));
}

// A std::string prints readably when a comparison fails. Null and empty look the same after the
// conversion, so those are asked of the QString itself.
std::string text(const QString &s)
{
    return s.toStdString();
}

// The end is exclusive: it is the midnight at which the next period starts, so March runs from 1
// March to 1 April.
struct Bounds {
    Date start, end;
};

// The periods 1 to 11 in their numbering, each with its dictionary and its
// two bound operations.
struct PeriodOperations {
    const char *name;
    QVariantMap (*dictionary)();
    Date (*start)();
    Date (*end)();
};

// Row i is period number i + 1, since number 0 is the custom date. Expected bounds are matched by
// position, so moving or adding a row calls for the same change in the PeriodCase rows.
const PeriodOperations periodOperations[] = {
    {"Last Year", ZVDate::lastYear, ZVDate::lastYearStartDate, ZVDate::lastYearEndDate},
    {"Last Month", ZVDate::lastMonth, ZVDate::lastMonthStartDate, ZVDate::lastMonthEndDate},
    {"Last Week", ZVDate::lastWeek, ZVDate::lastWeekStartDate, ZVDate::lastWeekEndDate},
    {"Yesterday", ZVDate::yesterday, ZVDate::yesterdayStartDate, ZVDate::yesterdayEndDate},
    {"Today", ZVDate::today, ZVDate::todayStartDate, ZVDate::todayEndDate},
    {"This Week", ZVDate::thisWeek, ZVDate::thisWeekStartDate, ZVDate::thisWeekEndDate},
    {"This Month", ZVDate::thisMonth, ZVDate::thisMonthStartDate, ZVDate::thisMonthEndDate},
    {"This Year", ZVDate::thisYear, ZVDate::thisYearStartDate, ZVDate::thisYearEndDate},
    {"Next Week", ZVDate::nextWeek, ZVDate::nextWeekStartDate, ZVDate::nextWeekEndDate},
    {"Next Month", ZVDate::nextMonth, ZVDate::nextMonthStartDate, ZVDate::nextMonthEndDate},
    {"Next Year", ZVDate::nextYear, ZVDate::nextYearStartDate, ZVDate::nextYearEndDate},
};

struct PeriodCase {
    const char *locale;
    Date now;
    // A shorter list would still compile and leave default dates in the missing rows.
    Bounds expected[11]; // in the order of periodOperations
};

} // namespace

// Written for Berlin's offsets and clock changes.
using ZVDateInBerlin = testsupport::BerlinTimeZoneTest;

// Weeks follow the locale, starting on Sunday for en_US and on Monday for de_DE. On Sunday 15
// March 2026 this week is therefore 15 to 22 March in the one and 9 to 16 March in the other,
// while months and years agree.
TEST_F(ZVDateInBerlin, NamedPeriods)
{
    // The two cases on 1 January sit one second after midnight and one second before the next,
    // where yesterday, last week and last month lie in the old year. March 2026 includes the start
    // of summer time, so its end on 1 April comes out right only as a calendar midnight, not as 31
    // times 24 hours.
    const PeriodCase cases[] = {
        {"en_US", local(2026, 3, 15, 14, 30), {
            {local(2025, 1, 1), local(2026, 1, 1)},
            {local(2026, 2, 1), local(2026, 3, 1)},
            {local(2026, 3, 8), local(2026, 3, 15)},
            {local(2026, 3, 14), local(2026, 3, 15)},
            {local(2026, 3, 15), local(2026, 3, 16)},
            {local(2026, 3, 15), local(2026, 3, 22)},
            {local(2026, 3, 1), local(2026, 4, 1)},
            {local(2026, 1, 1), local(2027, 1, 1)},
            {local(2026, 3, 22), local(2026, 3, 29)},
            {local(2026, 4, 1), local(2026, 5, 1)},
            {local(2027, 1, 1), local(2028, 1, 1)}}},
        {"de_DE", local(2026, 3, 15, 14, 30), {
            {local(2025, 1, 1), local(2026, 1, 1)},
            {local(2026, 2, 1), local(2026, 3, 1)},
            {local(2026, 3, 2), local(2026, 3, 9)},
            {local(2026, 3, 14), local(2026, 3, 15)},
            {local(2026, 3, 15), local(2026, 3, 16)},
            {local(2026, 3, 9), local(2026, 3, 16)},
            {local(2026, 3, 1), local(2026, 4, 1)},
            {local(2026, 1, 1), local(2027, 1, 1)},
            {local(2026, 3, 16), local(2026, 3, 23)},
            {local(2026, 4, 1), local(2026, 5, 1)},
            {local(2027, 1, 1), local(2028, 1, 1)}}},
        {"en_US", local(2026, 1, 1, 0, 0, 1), {
            {local(2025, 1, 1), local(2026, 1, 1)},
            {local(2025, 12, 1), local(2026, 1, 1)},
            {local(2025, 12, 21), local(2025, 12, 28)},
            {local(2025, 12, 31), local(2026, 1, 1)},
            {local(2026, 1, 1), local(2026, 1, 2)},
            {local(2025, 12, 28), local(2026, 1, 4)},
            {local(2026, 1, 1), local(2026, 2, 1)},
            {local(2026, 1, 1), local(2027, 1, 1)},
            {local(2026, 1, 4), local(2026, 1, 11)},
            {local(2026, 2, 1), local(2026, 3, 1)},
            {local(2027, 1, 1), local(2028, 1, 1)}}},
        {"de_DE", local(2026, 1, 1, 23, 59, 59), {
            {local(2025, 1, 1), local(2026, 1, 1)},
            {local(2025, 12, 1), local(2026, 1, 1)},
            {local(2025, 12, 22), local(2025, 12, 29)},
            {local(2025, 12, 31), local(2026, 1, 1)},
            {local(2026, 1, 1), local(2026, 1, 2)},
            {local(2025, 12, 29), local(2026, 1, 5)},
            {local(2026, 1, 1), local(2026, 2, 1)},
            {local(2026, 1, 1), local(2027, 1, 1)},
            {local(2026, 1, 5), local(2026, 1, 12)},
            {local(2026, 2, 1), local(2026, 3, 1)},
            {local(2027, 1, 1), local(2028, 1, 1)}}},
        // 30 December 2025 already lies in the first week of 2026.
        {"en_US", local(2025, 12, 30, 9), {
            {local(2024, 1, 1), local(2025, 1, 1)},
            {local(2025, 11, 1), local(2025, 12, 1)},
            {local(2025, 12, 21), local(2025, 12, 28)},
            {local(2025, 12, 29), local(2025, 12, 30)},
            {local(2025, 12, 30), local(2025, 12, 31)},
            {local(2025, 12, 28), local(2026, 1, 4)},
            {local(2025, 12, 1), local(2026, 1, 1)},
            {local(2025, 1, 1), local(2026, 1, 1)},
            {local(2026, 1, 4), local(2026, 1, 11)},
            {local(2026, 1, 1), local(2026, 2, 1)},
            {local(2026, 1, 1), local(2027, 1, 1)}}},
        {"de_DE", local(2025, 12, 30, 9), {
            {local(2024, 1, 1), local(2025, 1, 1)},
            {local(2025, 11, 1), local(2025, 12, 1)},
            {local(2025, 12, 22), local(2025, 12, 29)},
            {local(2025, 12, 29), local(2025, 12, 30)},
            {local(2025, 12, 30), local(2025, 12, 31)},
            {local(2025, 12, 29), local(2026, 1, 5)},
            {local(2025, 12, 1), local(2026, 1, 1)},
            {local(2025, 1, 1), local(2026, 1, 1)},
            {local(2026, 1, 5), local(2026, 1, 12)},
            {local(2026, 1, 1), local(2026, 2, 1)},
            {local(2026, 1, 1), local(2027, 1, 1)}}},
        // Sunday, 3 January 2027: ISO week 53 of 2026 in Germany.
        {"de_DE", local(2027, 1, 3, 12), {
            {local(2026, 1, 1), local(2027, 1, 1)},
            {local(2026, 12, 1), local(2027, 1, 1)},
            {local(2026, 12, 21), local(2026, 12, 28)},
            {local(2027, 1, 2), local(2027, 1, 3)},
            {local(2027, 1, 3), local(2027, 1, 4)},
            {local(2026, 12, 28), local(2027, 1, 4)},
            {local(2027, 1, 1), local(2027, 2, 1)},
            {local(2027, 1, 1), local(2028, 1, 1)},
            {local(2027, 1, 4), local(2027, 1, 11)},
            {local(2027, 2, 1), local(2027, 3, 1)},
            {local(2028, 1, 1), local(2029, 1, 1)}}},
    };
    for (const PeriodCase &c : cases) {
        testsupport::LocaleGuard locale(QString::fromLatin1(c.locale));
        // Holds the time at c.now for this pass, so the start, end and dictionary calls work from
        // the same moment.
        ScopedFixedClock clock(c.now);
        for (size_t i = 0; i < std::size(periodOperations); ++i) {
            const PeriodOperations &op = periodOperations[i];
            SCOPED_TRACE(std::string(c.locale) + " " + c.now.debugText().toStdString() + " " + op.name);
            EXPECT_EQ(op.start(), c.expected[i].start);
            EXPECT_EQ(op.end(), c.expected[i].end);
            // The dictionary must agree with the two separate operations and hold nothing beyond
            // start and end.
            const QVariantMap period = op.dictionary();
            EXPECT_EQ(period.size(), 2);
            EXPECT_EQ(period.value(QStringLiteral("start")).value<Date>(), c.expected[i].start);
            EXPECT_EQ(period.value(QStringLiteral("end")).value<Date>(), c.expected[i].end);
        }
    }
}

// Berlin skips from 2:00 to 3:00 on 29 March 2026, so that day has 23 hours. Adding 24 hours to
// its midnight would give 1:00 on the 30th, which is why days must be added by the calendar.
TEST_F(ZVDateInBerlin, DaysAroundAClockChange)
{
    ScopedFixedClock clock(local(2026, 3, 29, 12));
    EXPECT_EQ(ZVDate::todayStartDate(), local(2026, 3, 29));
    EXPECT_EQ(ZVDate::todayEndDate(), local(2026, 3, 30));
    EXPECT_EQ(ZVDate::todayEndDate() - ZVDate::todayStartDate(), 23 * 3600.0);
    EXPECT_EQ(ZVDate::todayWithoutHours(), local(2026, 3, 29));
    EXPECT_EQ(ZVDate::todayByAddingDays(3), local(2026, 4, 1));
    // 29 days back from 29 March is 28 February, as 2026 is no leap year.
    EXPECT_EQ(ZVDate::todayByAddingDays(-29), local(2026, 2, 28));
}

TEST_F(ZVDateInBerlin, PeriodNames)
{
    // The position is the period number; 1 to 11 match the rows of periodOperations.
    const char *names[] = {"Custom Date", "Last Year", "Last Month", "Last Week", "Yesterday", "Today",
                           "This Week",   "This Month", "This Year", "Next Week", "Next Month", "Next Year"};
    for (qint32 number = 0; number < 12; ++number)
        EXPECT_EQ(text(ZVDate::datePeriodString(number)), names[number]);
    EXPECT_EQ(text(ZVDate::datePeriodString(static_cast<qint32>(ZVDatePeriod::ThisMonth))), "This Month");
    // 12 is the first number past the names. Such numbers must give an empty string and not null.
    for (qint32 number : {12, -1, std::numeric_limits<qint32>::min()}) {
        EXPECT_TRUE(ZVDate::datePeriodString(number).isEmpty());
        EXPECT_FALSE(ZVDate::datePeriodString(number).isNull());
    }
}

TEST_F(ZVDateInBerlin, DayCounts)
{
    struct Case {
        Date from, to;
        qint64 days;
        std::string due;
    };
    // Midnights crossed are counted, not hours: two minutes around midnight make 1 day, and almost
    // 24 hours within one date make 0. In the last row the whole days from 28 to 30 March hold
    // only 47 hours because of the clock change, so dividing by 24 and cutting would give 1
    // instead of 2.
    const Case cases[] = {
        {local(2026, 3, 1, 23, 59), local(2026, 3, 2, 0, 1), 1, "1 day left"},
        {local(2026, 3, 2, 0, 1), local(2026, 3, 1, 23, 59), -1, "1 day overdue"},
        {local(2026, 3, 1, 0, 1), local(2026, 3, 1, 23, 59), 0, "Today"},
        {local(2026, 3, 1, 23, 59), local(2026, 3, 1, 0, 1), 0, "Today"},
        {local(2026, 3, 1, 12), local(2026, 3, 3, 8), 2, "2 days left"},
        {local(2026, 3, 22, 12), local(2026, 3, 1, 12), -21, "21 days overdue"},
        {local(2026, 3, 28, 12), local(2026, 3, 30), 2, "2 days left"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZVDate::daysFrom(c.from, c.to), c.days) << c.from << " " << c.to;
        EXPECT_EQ(text(ZVDate::daysStrFromDate(c.from, c.to)), c.due);
    }
    // A missing date gives 0, the same answer as for two times on one day, so the caller has to
    // tell them apart beforehand.
    EXPECT_EQ(ZVDate::daysFrom(std::nullopt, local(2026, 3, 1)), 0);

    ScopedFixedClock clock(local(2026, 3, 15, 23, 30));
    // Only forty minutes later, but already the next date.
    EXPECT_EQ(ZVDate::daysFromToday(local(2026, 3, 16, 0, 10)), 1);
    EXPECT_EQ(ZVDate::daysFromToday(local(2026, 3, 1)), -14);
    EXPECT_EQ(ZVDate::daysFromToday(std::nullopt), 0);
}

TEST_F(ZVDateInBerlin, DayWords)
{
    // The sign is dropped and the plural starts at 2, so 0 stays "0 day". The lowest qint64 has a
    // magnitude one larger than the highest qint64, so a plain negation would overflow before the
    // number is written.
    const std::pair<qint64, std::string> cases[] = {
        {0, "0 day"}, {1, "1 day"}, {-1, "1 day"}, {2, "2 days"}, {11, "11 days"}, {21, "21 days"},
        {-12, "12 days"}, {std::numeric_limits<qint64>::min(), "9223372036854775808 days"},
    };
    for (const auto &[days, expected] : cases)
        EXPECT_EQ(text(ZVDate::daysStr(days)), expected);
    EXPECT_EQ(text(ZVDate::daysStr(-3, QStringLiteral("late"))), "3 days late");
}

TEST_F(ZVDateInBerlin, DurationParts)
{
    struct Case {
        qint64 seconds, hours, minutes, rest;
        std::string hm, hms, readable;
    };
    // 3725 is 1 * 3600 + 2 * 60 + 5. Hours are neither padded nor wrapped at a day, so 360000
    // gives "100:00". The readable text names at most two neighbouring parts, so the 5 seconds are
    // left out once there are hours.
    const Case cases[] = {
        {3725, 1, 2, 5, "1:02", "1:02:05", "1 hour 2 minutes"},
        {7200, 2, 0, 0, "2:00", "2:00:00", "2 hours 0 minutes"},
        {3660, 1, 1, 0, "1:01", "1:01:00", "1 hour 1 minute"},
        {125, 0, 2, 5, "0:02", "0:02:05", "2 minutes 5 seconds"},
        {60, 0, 1, 0, "0:01", "0:01:00", "1 minute 0 seconds"},
        {61, 0, 1, 1, "0:01", "0:01:01", "1 minute 1 second"},
        {59, 0, 0, 59, "0:00", "0:00:59", "59 seconds"},
        {45, 0, 0, 45, "0:00", "0:00:45", "45 seconds"},
        {1, 0, 0, 1, "0:00", "0:00:01", "1 second"},
        {0, 0, 0, 0, "0:00", "0:00:00", "0 seconds"},
        {360000, 100, 0, 0, "100:00", "100:00:00", "100 hours 0 minutes"},
        {-3725, -1, -2, -5, "-1:-02", "-1:-02:-05", "-5 seconds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        // Parts are cut toward zero, so a negative duration has negative parts that still add up:
        // -3600 - 120 - 5 is -3725.
        EXPECT_EQ(ZVDate::parseHoursFromSeconds(c.seconds), c.hours);
        EXPECT_EQ(ZVDate::parseMinutesFromSeconds(c.seconds), c.minutes);
        EXPECT_EQ(ZVDate::parseSecondsFromSeconds(c.seconds), c.rest);
        EXPECT_EQ(text(ZVDate::secondsToHMString(c.seconds)), c.hm);
        EXPECT_EQ(text(ZVDate::secondsToHMStringWithSeconds(c.seconds)), c.hms);
        EXPECT_EQ(text(ZVDate::secondsToReadableString(c.seconds)), c.readable);
    }
    EXPECT_EQ(ZVDate::toSecondFromHours(1, 30), 5400);
    EXPECT_EQ(ZVDate::toSecondFromHours(0, -1), -60);
}

TEST_F(ZVDateInBerlin, SecondsBetweenDates)
{
    const Date start = local(2026, 3, 15, 10);
    // The fraction is cut toward zero, so both directions give the same size. Rounding down would
    // turn -90.9 into -91.
    EXPECT_EQ(ZVDate::secondsFromDate(start, start.addingSeconds(90.9)), 90);
    EXPECT_EQ(ZVDate::secondsFromDate(start.addingSeconds(90.9), start), -90);
    EXPECT_EQ(ZVDate::secondsFromDate(start, start.addingSeconds(0.5)), 0);
    EXPECT_EQ(ZVDate::secondsFromDate(std::nullopt, start), 0);
    EXPECT_EQ(ZVDate::secondsFromDate(start, std::nullopt), 0);
}

TEST_F(ZVDateInBerlin, DateTexts)
{
    const Date date = local(2026, 3, 15, 14, 30, 45);
    EXPECT_EQ(text(ZVDate::dateFormatterMediumStyle(date)), "Mar 15, 2026");
    EXPECT_EQ(text(ZVDate::dateFormatter(date)), "Mar 15, 2026");
    // A narrow no-break space (U+202F) stands before PM; an ordinary space looks much the same but
    // would fail.
    EXPECT_EQ(text(ZVDate::fullDateFormatter(date)), "March 15, 2026 at 2:30:45\u202FPM");
    EXPECT_EQ(text(ZVDate::dateFromatterShortStyle(date)), "3/15/26, 2:30\u202FPM");
    // A missing date gives null here, unlike ZVConvert::stringFromDate, which gives an empty
    // string that is not null.
    EXPECT_TRUE(ZVDate::dateFormatter(std::nullopt).isNull());
    EXPECT_TRUE(ZVDate::fullDateFormatter(std::nullopt).isNull());
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    EXPECT_EQ(text(ZVDate::dateFormatterMediumStyle(date)), "15.03.2026");
    EXPECT_EQ(text(ZVDate::fullDateFormatter(date)), "15. März 2026 um 14:30:45");
    EXPECT_EQ(text(ZVDate::dateFromatterShortStyle(date)), "15.03.26, 14:30");
}

TEST_F(ZVDateInBerlin, MonthArithmetic)
{
    struct Case {
        Date from, added, subtracted;
    };
    // Adding moves by the length of the starting month less one day, subtracting by the length of
    // the month before less one day, and both drop the time. From 31 January 2026, 30 days on is 2
    // March; from 31 March 2026, 27 days back is 4 March, but in 2024 February has 29 days and the
    // step of 28 reaches 3 March.
    const Case cases[] = {
        {local(2026, 1, 15, 9, 30), local(2026, 2, 14), local(2025, 12, 16)},
        {local(2026, 3, 1), local(2026, 3, 31), local(2026, 2, 2)},
        {local(2026, 1, 31), local(2026, 3, 2), local(2026, 1, 1)},
        {local(2024, 1, 31), local(2024, 3, 1), local(2024, 1, 1)},
        {local(2026, 2, 14), local(2026, 3, 13), local(2026, 1, 15)},
        {local(2026, 3, 31), local(2026, 4, 30), local(2026, 3, 4)},
        {local(2024, 3, 31), local(2024, 4, 30), local(2024, 3, 3)},
        {local(2026, 1, 1), local(2026, 1, 31), local(2025, 12, 2)},
        {local(2025, 12, 31), local(2026, 1, 30), local(2025, 12, 2)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZVDate::dateByAddingOneMonth(c.from), c.added) << c.from;
        EXPECT_EQ(ZVDate::dateBySubtractingOneMonth(c.from), c.subtracted) << c.from;
    }
}

TEST_F(ZVDateInBerlin, DayArithmetic)
{
    // The end of a day is the next midnight. A time that is itself midnight belongs to the day it
    // opens, so 5 May 0:00 gives 6 May too.
    EXPECT_EQ(ZVDate::dateToDayEnd(local(2026, 5, 5)), local(2026, 5, 6));
    EXPECT_EQ(ZVDate::dateToDayEnd(local(2026, 5, 5, 23, 59)), local(2026, 5, 6));
    EXPECT_EQ(ZVDate::dateToDayEnd(local(2026, 12, 31, 12)), local(2027, 1, 1));
    // The time of day is dropped even when no days are added.
    EXPECT_EQ(ZVDate::date(local(2026, 5, 5, 15, 30), 0), local(2026, 5, 5));
    EXPECT_EQ(ZVDate::date(local(2026, 5, 5, 15, 30), -5), local(2026, 4, 30));
    EXPECT_EQ(ZVDate::date(local(2026, 5, 5, 15, 30), 365), local(2027, 5, 5));

    EXPECT_EQ(ZVDate::startOfDayDate(local(2026, 5, 5, 15, 30, 12)), local(2026, 5, 5));
    // Hours, minutes and seconds are cleared but the fraction of a second stays, so the result
    // equals a plain midnight only if the input held whole seconds.
    EXPECT_EQ(ZVDate::startOfDayDate(local(2026, 5, 5, 15, 30, 12).addingSeconds(0.25)),
              local(2026, 5, 5).addingSeconds(0.25));
    // At 15:00 on this day only 14 hours have passed since midnight. Taking off 15 hours would
    // land at 23:00 on the 28th.
    EXPECT_EQ(ZVDate::startOfDayDate(local(2026, 3, 29, 15)), local(2026, 3, 29));
    EXPECT_FALSE(ZVDate::startOfDayDate(std::nullopt));

    platform::DateComponents components;
    components.year = 2026;
    components.month = 2;
    components.day = 30;
    // A day past the end of the month runs on into the next: February 2026 has 28 days, so the
    // 30th becomes 2 March. With no hour set the result is midnight.
    EXPECT_EQ(ZVDate::dateFromComponents(components), local(2026, 3, 2));
    components.hour = 8;
    EXPECT_EQ(ZVDate::dateFromComponents(components), local(2026, 3, 2, 8));
}
