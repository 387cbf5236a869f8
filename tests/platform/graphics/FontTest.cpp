/*
 * Looks fonts up by PostScript name and checks which installed family serves them, then their
 * metrics and conversions. A font keeps the name it was asked for while its family name tells the
 * substitute, and the conversions of FontManager are judged by the name they arrive at. The
 * results depend on the fonts installed on the machine, so several tests first assert that the
 * family is there.
 */
#include <QFontDatabase>
#include <gtest/gtest.h>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontManager.h"

using platform::Font;
using platform::FontManager;

TEST(Font, TheSystemsNamesAreServedByTheirFreeSubstitutes)
{
    struct Case {
        const char *name;
        const char *family;
        bool bold;
        bool italic;
    };
    // The semibold italic row expects isBold to be false: semibold does not count as bold.
    const Case cases[] = {
        {"MyriadPro-Regular", "Open Sans", false, false},
        {"MyriadPro-Bold", "Open Sans", true, false},
        {"MyriadPro-It", "Open Sans", false, true},
        {"MyriadPro-SemiboldIt", "Open Sans", false, true},
        {"Helvetica", "Nimbus Sans", false, false},
        {"Helvetica-Bold", "Nimbus Sans", true, false},
        {"Helvetica-Oblique", "Nimbus Sans", false, true},
        {"Georgia", "C059", false, false},
        {"Georgia-BoldItalic", "C059", true, true},
        {"LucidaGrande", "DejaVu Sans", false, false},
        {"Blokletters-Viltstift", "Humor Sans", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT leaves the whole test, so one missing family also skips the rows after
        // it.
        ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(c.family)))
            << c.family << " is not installed (build.sh installs the fonts)";
        const Font font = Font::named(QString::fromLatin1(c.name), 13);
        ASSERT_FALSE(font.isNull());
        EXPECT_EQ(font.fontName(), QString::fromLatin1(c.name));
        EXPECT_EQ(font.familyName(), QString::fromLatin1(c.family));
        EXPECT_EQ(font.pointSize(), 13);
        EXPECT_EQ(font.isBold(), c.bold);
        EXPECT_EQ(font.isItalic(), c.italic);
    }
    // Semibold is its own face, not the bold one.
    const Font semibold = Font::named(QStringLiteral("MyriadPro-Semibold"), 12);
    const Font bold = Font::named(QStringLiteral("MyriadPro-Bold"), 12);
    EXPECT_NE(semibold.styleName(), bold.styleName());
}

TEST(Font, PostScriptStyleNamesAndUnknownNames)
{
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) << "fonts-dejavu-core is not installed";
    // The PostScript name has no space, yet it must lead to the family "DejaVu Sans".
    EXPECT_EQ(Font::named(QStringLiteral("DejaVuSans-Bold"), 10).familyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(Font::named(QStringLiteral("DejaVuSans-Bold"), 10).isBold());
    EXPECT_TRUE(Font::isAvailable(QStringLiteral("DejaVuSans")));
    EXPECT_FALSE(Font::isAvailable(QStringLiteral("NoSuchFont-Bold")));
    // An unknown name gives a null font, not a fallback, so callers have to check isNull.
    EXPECT_TRUE(Font::named(QStringLiteral("NoSuchFont-Bold"), 10).isNull());
    EXPECT_TRUE(Font::named(QString(), 10).isNull());
    // Holds on machines with and without the family: it fails just when the font is called
    // available though Qt does not have it.
    EXPECT_FALSE(Font::isAvailable(QStringLiteral("ArialHebrew")) && !QFontDatabase::hasFamily(QStringLiteral("Arial Hebrew")));
}

TEST(Font, MetricsAreInPointsAndLinesOnWholePoints)
{
    const Font font = Font::named(QStringLiteral("Helvetica"), 20);
    ASSERT_FALSE(font.isNull()) << "fonts-urw-base35 is not installed";
    // At 20 points this allows 15 to 23, wide enough for differences between Helvetica substitutes
    // but not for a value in other units.
    EXPECT_NEAR(font.ascender(), 20 * 0.95, 20 * 0.2);
    // The descender is negative, so subtracting it from the ascender below adds the two extents.
    EXPECT_LT(font.descender(), 0);
    EXPECT_EQ(font.lineHeight(), std::ceil(font.lineHeight()));
    EXPECT_GE(font.lineHeight(), font.ascender() - font.descender());
    const double width = font.widthOfString(QStringLiteral("MMMM"));
    // Half the size must give half the width to within 0.05 point, which rounding each glyph's
    // advance to whole points could break.
    EXPECT_NEAR(font.withSize(10).widthOfString(QStringLiteral("MMMM")), width / 2, 0.05);
}

TEST(Font, SystemFontAndManagerConversions)
{
    const Font system = Font::systemFont(13);
    EXPECT_FALSE(system.isNull());
    EXPECT_TRUE(system.isSystemFont());
    EXPECT_EQ(system.pointSize(), 13);
    // Fonts compare by value: two separate calls give equal fonts, and the size takes part in the
    // comparison.
    EXPECT_EQ(system, Font::systemFont(13));
    EXPECT_NE(system, Font::systemFont(12));
    EXPECT_TRUE(Font::boldSystemFont(13).isBold());

    const Font regular = Font::named(QStringLiteral("MyriadPro-Regular"), 11);
    ASSERT_FALSE(regular.isNull()) << "fonts-open-sans is not installed";
    EXPECT_EQ(FontManager::convertFont(regular, 9).pointSize(), 9);
    EXPECT_EQ(FontManager::convertFont(regular, 9).fontName(), regular.fontName());
    // Adding a trait replaces the style part of the name: MyriadPro-Regular becomes
    // MyriadPro-Bold, not a regular font with a bold flag.
    EXPECT_EQ(FontManager::convertFontToHaveTrait(regular, Font::Bold).fontName(), QStringLiteral("MyriadPro-Bold"));
    EXPECT_EQ(FontManager::convertFontToHaveTrait(regular, Font::Italic).fontName(), QStringLiteral("MyriadPro-It"));
    const Font georgiaBold = Font::named(QStringLiteral("Georgia-Bold"), 11);
    // Georgia's plain face has no style suffix, so removing bold must give "Georgia" and not
    // "Georgia-Regular".
    EXPECT_EQ(FontManager::convertFontToNotHaveTrait(georgiaBold, Font::Bold).fontName(), QStringLiteral("Georgia"));
    EXPECT_TRUE(FontManager::convertFont(Font(), 9).isNull());
}
