/*
 * Checks that the scoped locale and time zone guards change what platform::Locale and Qt report,
 * and that both fall back to the earlier values when the guard's block ends.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/foundation/Locale.h"

#include <QDateTime>

TEST(Locale, GuardsSetAndRestoreTheUsersLocaleAndZone)
{
    EXPECT_EQ(platform::Locale::currentName(), QStringLiteral("en_US"));
    {
        testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
        EXPECT_EQ(platform::Locale::currentName(), QStringLiteral("de_DE"));
        EXPECT_STREQ(platform::Locale::current().getCountry(), "DE");
    }
    EXPECT_EQ(platform::Locale::currentName(), QStringLiteral("en_US"));

    // The zone guard moves our zone and Qt's local time together.
    const QString zone = platform::Locale::timeZoneId();
    const QDateTime noon(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    const int offset = noon.toLocalTime().offsetFromUtc();
    {
        testsupport::TimeZoneGuard guard(QStringLiteral("Asia/Kathmandu"));
        EXPECT_EQ(platform::Locale::timeZoneId(), QStringLiteral("Asia/Kathmandu"));
        // 5 h 45 min is 18000 + 2700 = 20700 seconds. An offset that is no whole hour is unlikely
        // to equal the machine's own by chance.
        EXPECT_EQ(noon.toLocalTime().offsetFromUtc(), 5 * 3600 + 45 * 60);
    }
    EXPECT_EQ(platform::Locale::timeZoneId(), zone);
    EXPECT_EQ(noon.toLocalTime().offsetFromUtc(), offset);
}
