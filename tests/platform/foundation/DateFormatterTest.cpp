/*
 * Checks that dates are written and read correctly by locale style, by explicit pattern and in a
 * fixed form that no locale changes. The two helpers turn wall-clock numbers into an instant and a
 * QString into a std::string, so expectations stay plain literals. Most tests go both ways: a date
 * is formatted, and the expected text is parsed back to the same instant. Expected offsets are
 * Berlin's, and a test that needs another locale puts a LocaleGuard in place before it formats or
 * builds the formatter.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"

#include <QDateTime>
#include <QTimeZone>
#include <thread>

using platform::Date;
using platform::DateFormatter;
using Style = platform::DateFormatter::Style;

namespace {

// The numbers are a wall clock in the given zone. Passing "UTC" names an instant that Berlin time
// alone leaves ambiguous: 00:30 and 01:30 UTC on 25 October 2026 both read 02:30 in Berlin.
Date local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, const char *zone = "Europe/Berlin")
{
    return Date::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(zone)));
}

std::string text(const QString &s)
{
    return s.toStdString();
}

// CLDR puts a narrow no-break space between the time and AM/PM.
const std::string nnbsp = "\u202F";

} // namespace

// Written for Berlin's offsets.
using DateFormatterInBerlin = testsupport::BerlinTimeZoneTest;

TEST_F(DateFormatterInBerlin, StylesInTheUsersLocale)
{
    // An afternoon time with odd seconds tells the cases apart: 14 against 2 PM shows the hour
    // cycle, and the 45 shows whether a time style writes seconds.
    const Date date = local(2026, 3, 15, 14, 30, 45);
    struct Case {
        const char *locale;
        Style dateStyle, timeStyle;
        std::string expected;
    };
    const Case cases[] = {
        {"en_US", Style::Short, Style::None, "3/15/26"},
        {"en_US", Style::Medium, Style::None, "Mar 15, 2026"},
        {"en_US", Style::Long, Style::None, "March 15, 2026"},
        {"en_US", Style::Full, Style::None, "Sunday, March 15, 2026"},
        {"en_US", Style::None, Style::Short, "2:30" + nnbsp + "PM"},
        {"en_US", Style::Short, Style::Short, "3/15/26, 2:30" + nnbsp + "PM"},
        {"en_US", Style::Long, Style::Medium, "March 15, 2026 at 2:30:45" + nnbsp + "PM"},
        {"en_US", Style::None, Style::None, ""},
        {"de_DE", Style::Short, Style::None, "15.03.26"},
        {"de_DE", Style::Medium, Style::None, "15.03.2026"},
        {"de_DE", Style::Long, Style::None, "15. März 2026"},
        {"de_DE", Style::Full, Style::None, "Sonntag, 15. März 2026"},
        {"de_DE", Style::Short, Style::Short, "15.03.26, 14:30"},
        {"de_DE", Style::Long, Style::Medium, "15. März 2026 um 14:30:45"},
    };
    for (const Case &c : cases) {
        // The static call below takes no locale, so the guard has to be in place first. Being
        // local to the loop body, it ends with its row.
        testsupport::LocaleGuard guard(QString::fromLatin1(c.locale));
        EXPECT_EQ(text(DateFormatter::string(date, c.dateStyle, c.timeStyle)), c.expected)
            << c.locale << ' ' << int(c.dateStyle) << '/' << int(c.timeStyle);
    }
}

TEST_F(DateFormatterInBerlin, FollowsTheZoneItWasMadeIn)
{
    // Half past midnight makes a change of zone move the day as well. 00:30 at +01:00 is 23:30 UTC
    // on the 14th, and New York, already on summer time at -04:00, reads 19:30.
    const Date date = local(2026, 3, 15, 0, 30);
    DateFormatter formatter(QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(text(formatter.string(date)), "2026-03-15 00:30");
    formatter.setTimeZoneId(QStringLiteral("America/New_York"));
    EXPECT_EQ(text(formatter.string(date)), "2026-03-14 19:30");
    formatter.setTimeZoneId(QStringLiteral("UTC"));
    EXPECT_EQ(text(formatter.string(date)), "2026-03-14 23:30");
}

TEST_F(DateFormatterInBerlin, PatternsFormatAndParse)
{
    // No pattern here writes fractions of a second, so the instant has whole seconds and can come
    // back equal after parsing.
    const Date date = local(2026, 3, 15, 14, 30, 45);
    struct Case {
        const char *pattern;
        std::string written;
    };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss ZZZZ", "2026-03-15 14:30:45 GMT+01:00"},
        {"yyyy-MM-dd HH:mm:ss ZZZ", "2026-03-15 14:30:45 +0100"},
        {"yyyy-MM-dd HH:mm:ss", "2026-03-15 14:30:45"},
        {"dd.MM.yyyy HH:mm:ss", "15.03.2026 14:30:45"},
    };
    for (const Case &c : cases) {
        const DateFormatter formatter(QString::fromLatin1(c.pattern));
        EXPECT_EQ(text(formatter.pattern()), c.pattern);
        EXPECT_EQ(text(formatter.string(date)), c.written) << c.pattern;
        // Two of the patterns carry the offset in the text; the other two have none, so the digits
        // must be read in the formatter's own zone to give the same instant.
        EXPECT_EQ(formatter.date(QString::fromStdString(c.written)), date) << c.pattern;
    }
}

TEST_F(DateFormatterInBerlin, ParsingReadsTheWholeTextOrNothing)
{
    const DateFormatter formatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(formatter.date(QStringLiteral("2026-03-15 14:30:45")));
    // The first entries have text left over, down to a single space, or too little of it. The last
    // three have the right shape but name a day, month or hour that does not exist.
    for (const char *bad : {"2026-03-15 14:30:45 +0100", "2026-03-15 14:30:45 ", "2026-03-15", "", "yesterday",
                            "2026-02-30 10:00:00", "2026-13-01 10:00:00", "2026-03-15 25:00:00"})
        EXPECT_FALSE(formatter.date(QString::fromLatin1(bad))) << bad;

    // An offset in the text wins over the formatter's zone.
    const DateFormatter withZone(QStringLiteral("yyyy-MM-dd HH:mm:ss ZZZ"));
    // 14:30:45 at -05:00 is 19:30:45 UTC, which is 20:30:45 in Berlin.
    EXPECT_EQ(withZone.date(QStringLiteral("2026-03-15 14:30:45 -0500")), local(2026, 3, 15, 20, 30, 45));

    DateFormatter lenient(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    lenient.setLenient(true);
    // A lenient formatter carries the excess over: February 2026 has 28 days, so the 30th becomes
    // 2 March.
    EXPECT_EQ(lenient.date(QStringLiteral("2026-02-30 10:00:00")), local(2026, 3, 2, 10));

    // With neither pattern nor styles given, even a plain ISO date does not read.
    EXPECT_FALSE(DateFormatter().date(QStringLiteral("2026-03-15")));
}

TEST_F(DateFormatterInBerlin, ParsesTheLocalesStyles)
{
    {
        const DateFormatter formatter(Style::Medium, Style::None);
        // The text has no time, so the result is midnight in the formatter's zone.
        EXPECT_EQ(formatter.date(QStringLiteral("Mar 15, 2026")), local(2026, 3, 15));
        EXPECT_EQ(text(formatter.pattern()), "MMM d, y");
    }
    // The guard precedes the second formatter, which must be built under German to get the German
    // pattern.
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    const DateFormatter formatter(Style::Medium, Style::None);
    EXPECT_EQ(formatter.date(QStringLiteral("15.03.2026")), local(2026, 3, 15));
    EXPECT_EQ(text(formatter.pattern()), "dd.MM.y");
}

TEST_F(DateFormatterInBerlin, FixedDescriptionRoundTrips)
{
    struct Case {
        Date date;
        std::string written;
    };
    // The rows cover winter and summer offsets and an instant before the epoch: 23:59:59 in Berlin
    // on the last day of 1969 is -3601 seconds.
    const Case cases[] = {
        {local(2026, 3, 15, 14, 30), "2026-03-15 14:30:00 +0100"},
        {local(2026, 7, 1, 8, 5, 9), "2026-07-01 08:05:09 +0200"},
        {local(1969, 12, 31, 23, 59, 59), "1969-12-31 23:59:59 +0100"},
        // The two 02:30s of the night the clocks go back stay apart.
        {local(2026, 10, 25, 0, 30, 0, "UTC"), "2026-10-25 02:30:00 +0200"},
        {local(2026, 10, 25, 1, 30, 0, "UTC"), "2026-10-25 02:30:00 +0100"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text(DateFormatter::fixedDescription(c.date)), c.written);
        EXPECT_EQ(DateFormatter::dateFromFixedDescription(QString::fromStdString(c.written)), c.date) << c.written;
    }
    // Any offset reads, and the locale does not change the digits.
    EXPECT_EQ(DateFormatter::dateFromFixedDescription(QStringLiteral("2026-03-15 13:30:00 +0000")),
              local(2026, 3, 15, 14, 30));
    // 09:00 at -04:30 is 13:30 UTC, so the minutes of the offset count too.
    EXPECT_EQ(DateFormatter::dateFromFixedDescription(QStringLiteral("2026-03-15 09:00:00 -0430")),
              local(2026, 3, 15, 14, 30));
    testsupport::LocaleGuard guard(QStringLiteral("ar_EG"));
    EXPECT_EQ(text(DateFormatter::fixedDescription(local(2026, 3, 15, 14, 30))), "2026-03-15 14:30:00 +0100");
}

TEST_F(DateFormatterInBerlin, FixedDescriptionRefusesAnythingElse)
{
    // Each entry breaks one rule: offset missing or written with a colon, a T as separator, a 29
    // February outside a leap year, hour 24, minute 60, offset minutes of 60, a leading space, a
    // two-digit year.
    for (const char *bad : {"", "2026-03-15 14:30:00", "2026-03-15 14:30:00 +01:00", "2026-03-15T14:30:00 +0100",
                            "2026-02-29 10:00:00 +0000", "2026-03-15 24:00:00 +0000", "2026-03-15 14:60:00 +0000",
                            "2026-03-15 14:30:00 +0160", " 2026-03-15 14:30:00 +0100", "26-03-15 14:30:00 +0100"})
        EXPECT_FALSE(DateFormatter::dateFromFixedDescription(QString::fromLatin1(bad))) << bad;
}

TEST_F(DateFormatterInBerlin, SeparateFormattersOnSeparateThreads)
{
    const Date date = local(2026, 3, 15, 14, 30, 45);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        // Capturing by reference is sound because the threads are joined before date and
        // mismatches go out of scope. Failures are only counted here and asserted once on the main
        // thread.
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // A new formatter in each round keeps construction, too, running on several
                // threads at once.
                const DateFormatter formatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (formatter.string(date.addingSeconds(i)) != formatter.string(date.addingSeconds(i))
                    || formatter.date(formatter.string(date.addingSeconds(i))) != date.addingSeconds(i))
                    ++mismatches;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}
