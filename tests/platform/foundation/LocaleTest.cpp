#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/foundation/Locale.h"

TEST(Locale, GuardSetsAndRestoresTheUsersLocale)
{
    EXPECT_EQ(platform::Locale::currentName(), QStringLiteral("en_US"));
    {
        testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
        EXPECT_EQ(platform::Locale::currentName(), QStringLiteral("de_DE"));
        EXPECT_STREQ(platform::Locale::current().getCountry(), "DE");
    }
    EXPECT_EQ(platform::Locale::currentName(), QStringLiteral("en_US"));
    EXPECT_EQ(platform::Locale::timeZoneId(), QStringLiteral("Europe/Berlin"));
}
