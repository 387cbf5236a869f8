/*
 * Checks that Date behaves as a number of seconds since the epoch, through arithmetic, ordering,
 * Qt date-times and QVariant, and that the clock can be pinned. A ScopedFixedClock fixes what
 * now() returns, nests, and gives back the previous state when it goes out of scope.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariant>
#include <thread>

using platform::Clock;
using platform::Date;
using platform::ScopedFixedClock;

TEST(Date, ArithmeticAndOrder)
{
    const Date a(1000.5);
    const Date b = a.addingSeconds(59.5);
    EXPECT_DOUBLE_EQ(b.secondsSinceEpoch(), 1060.0);
    EXPECT_DOUBLE_EQ(b.secondsSince(a), 59.5);
    EXPECT_DOUBLE_EQ(a - b, -59.5);
    EXPECT_LT(a, b);
    EXPECT_EQ(a + 59.5, b);
    EXPECT_EQ(Date::earlier(b, a), a);
    EXPECT_EQ(Date::later(a, b), b);
    EXPECT_DOUBLE_EQ(Date::fromMilliseconds(1500).secondsSinceEpoch(), 1.5);
}

TEST(Date, ConvertsToAndFromQtDateTimes)
{
    const QDateTime berlin(QDate(2026, 3, 15), QTime(14, 30), QTimeZone("Europe/Berlin"));
    const Date date = Date::fromDateTime(berlin);
    // 14:30 in Berlin is 13:30 UTC in March, the hour that debugText shows below.
    EXPECT_DOUBLE_EQ(date.secondsSinceEpoch(), 1773581400.0);
    EXPECT_EQ(date.toDateTime(), berlin);
    EXPECT_EQ(date.debugText(), QStringLiteral("2026-03-15T13:30:00.000Z"));
}

TEST(Date, LivesInVariantsAndComparesThere)
{
    const QVariant early = QVariant::fromValue(Date(10));
    const QVariant late = QVariant::fromValue(Date(20));
    ASSERT_TRUE(early.canConvert<Date>());
    EXPECT_EQ(early.value<Date>(), Date(10));
    EXPECT_EQ(early, QVariant::fromValue(Date(10)));
    EXPECT_NE(early, late);
    EXPECT_EQ(QVariant::compare(early, late), QPartialOrdering::Less);
}

TEST(Clock, FixedNowIsRestoredByTheGuard)
{
    // The test needs a running clock at the start, since the guard restores whatever state it
    // found.
    ASSERT_FALSE(Clock::fixedNow());
    const Date before = platform::now();
    {
        ScopedFixedClock clock(Date(1000));
        EXPECT_EQ(platform::now(), Date(1000));
        {
            ScopedFixedClock inner(Date(5));
            EXPECT_EQ(platform::now(), Date(5));
        }
        EXPECT_EQ(platform::now(), Date(1000));
        clock.advance(60);
        EXPECT_EQ(platform::now(), Date(1060));
        // Other threads see the same fixed instant.
        Date seen;
        // Joining at once makes the thread's write to seen visible before it is compared.
        std::thread([&seen] { seen = platform::now(); }).join();
        EXPECT_EQ(seen, Date(1060));
    }
    EXPECT_FALSE(Clock::fixedNow());
    // Real time is running again, so it cannot still be at 1060.
    EXPECT_GE(platform::now(), before);
}
