/*
 * Checks that generated UUID strings are well formed and distinct in both letter cases, and that
 * the recogniser takes just the hyphenated form.
 */
#include "platform/foundation/Uuid.h"

#include <gtest/gtest.h>

#include <QSet>

using platform::Uuid;

TEST(UuidTest, FormsAndUniqueness)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString upper = Uuid::createString();
        const QString lower = Uuid::createLowerCaseString();
        ASSERT_TRUE(Uuid::isUuidString(upper)) << upper.toStdString();
        ASSERT_TRUE(Uuid::isUuidString(lower)) << lower.toStdString();
        EXPECT_EQ(upper, upper.toUpper());
        EXPECT_EQ(lower, lower.toLower());
        // Eight digits, a hyphen, four digits and a hyphen fill indexes 0 to 13, so index 14 is
        // the version digit.
        EXPECT_EQ(upper[14], QLatin1Char('4')); // random UUIDs
        seen.insert(upper);
        // Folded to upper case so that a value repeated in the other case would collide; 200
        // rounds of two give 400.
        seen.insert(lower.toUpper());
    }
    EXPECT_EQ(seen.size(), 400);
}

TEST(UuidTest, RecognisesOnlyTheHyphenatedForm)
{
    EXPECT_TRUE(Uuid::isUuidString(QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")));
    EXPECT_FALSE(Uuid::isUuidString(QStringLiteral("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}")));
    EXPECT_FALSE(Uuid::isUuidString(QStringLiteral("6BA7B8109DAD11D180B400C04FD430C8")));
    EXPECT_FALSE(Uuid::isUuidString(QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430CG")));
    EXPECT_FALSE(Uuid::isUuidString(QString()));
}
