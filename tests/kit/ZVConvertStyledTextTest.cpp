/*
 * Checks how ZVConvert turns plain text, HTML, rich text archives and PNG data into styled text or
 * images, and back again. The round trips build a value with known attributes, convert it both
 * ways and compare the result, for styled text often at single character positions. Absent input,
 * and archive or PNG data that cannot be read, must give a null result, which callers can tell
 * from a real one with isNull().
 */
#include <QImage>
#include <gtest/gtest.h>

#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"

using platform::Color;
using platform::Font;
using platform::StyledText;

namespace {
// A single character, so a text cut down to nothing but this mark has length 1.
const QChar kEllipsis(0x2026);
}

TEST(ZVConvertStyledText, FromPlainText)
{
    const Font font = ZVFonts::helveticaWithSize(12);
    EXPECT_TRUE(ZVConvert::attributedStringFromString(QString(), font, Color::black()).isNull());

    // An invalid font or colour and an omitted alignment stay unset in the result; no defaults are
    // filled in.
    const StyledText plain = ZVConvert::attributedStringFromString(QStringLiteral("Total"), Font(), Color());
    ASSERT_FALSE(plain.isNull());
    EXPECT_TRUE(plain.attributesAt(0).font.isNull());
    EXPECT_FALSE(plain.attributesAt(0).color.isValid());
    EXPECT_FALSE(plain.attributesAt(0).alignment.has_value());

    const StyledText styled = ZVConvert::attributedStringFromString(QStringLiteral("Total"), font, Color::red(),
                                                                    platform::TextAlignment::Right);
    // Position 4 is the last letter of "Total", so the attributes reach the end of the text.
    EXPECT_EQ(styled.attributesAt(4).font, font);
    EXPECT_EQ(styled.attributesAt(4).color, Color::red());
    EXPECT_EQ(styled.attributesAt(0).alignment, platform::TextAlignment::Right);
    // A left alignment that is asked for is stored, and so differs from the missing one above.
    EXPECT_EQ(ZVConvert::attributedStringFromString(QStringLiteral("x"), Font(), Color(), platform::TextAlignment::Left)
                  .attributesAt(0)
                  .alignment,
              platform::TextAlignment::Left);
}

TEST(ZVConvertStyledText, ShortenedToAWidth)
{
    const Font font = ZVFonts::myriadProRegularWithSize(13);
    const QString text = QStringLiteral("Website redesign, second milestone");
    const StyledText whole = ZVConvert::attributedStringFromStringMaxWidth(text, font, Color::black(), 1000);
    EXPECT_EQ(whole.string(), text);

    const StyledText cut = ZVConvert::attributedStringFromStringMaxWidth(text, font, Color::black(), 90);
    EXPECT_TRUE(cut.string().endsWith(kEllipsis));
    // The limit of 90 includes the ellipsis, not just the letters kept before it.
    EXPECT_LE(cut.size().width(), 90);
    EXPECT_EQ(cut.attributesAt(0).font, font);

    // Two points leave no room for a letter, yet the result is the ellipsis alone and not an empty
    // text.
    EXPECT_EQ(ZVConvert::attributedStringFromStringMaxWidth(text, font, Color::black(), 2).string(), QString(kEllipsis));
    EXPECT_TRUE(ZVConvert::attributedStringFromStringMaxWidth(QString(), font, Color::black(), 90).isNull());

    platform::TextAttributes attributes;
    attributes.font = ZVFonts::myriadProBoldWithSize(20);
    // This overload takes its font from the attributes. At 20 points instead of 13 fewer letters
    // fit into the same 90.
    const StyledText bold = ZVConvert::attributedStringFromString(text, attributes, 90.0f);
    EXPECT_LT(bold.length(), cut.length()); // measured with the given, larger font
    EXPECT_EQ(bold.attributesAt(0).font, attributes.font);
}

TEST(ZVConvertStyledText, HtmlBothWays)
{
    platform::TextAttributes heading;
    heading.font = ZVFonts::myriadProSemiboldWithSize(14);
    heading.color = Color::fromBytes(200, 30, 40);
    heading.alignment = platform::TextAlignment::Center;
    // With its line break this run fills positions 0 to 7, so position 10, read below, lies in the
    // body text.
    StyledText text(QStringLiteral("Invoice\n"), heading);
    platform::TextAttributes body;
    body.font = ZVFonts::georgiaWithSize(11);
    body.color = Color::black();
    body.underlineStyle = 1;
    text.append(StyledText(QStringLiteral("Due in 14 days"), body));

    const QByteArray html = ZVConvert::htmlFromAttributedString(text);
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(html.contains("Invoice"));
    const StyledText back = ZVConvert::attributedStringFromHTML(html);
    // Equal only if the line break survives and the conversion adds none at the end.
    EXPECT_EQ(back.string(), text.string());
    EXPECT_EQ(back.attributesAt(0).font.fontName(), QStringLiteral("MyriadPro-Semibold"));
    EXPECT_EQ(back.attributesAt(0).font.pointSize(), 14);
    EXPECT_EQ(back.attributesAt(0).color.toQColor(), QColor(200, 30, 40));
    EXPECT_EQ(back.attributesAt(0).alignment, platform::TextAlignment::Center);
    EXPECT_EQ(back.attributesAt(10).font.fontName(), QStringLiteral("Georgia"));
    EXPECT_EQ(back.attributesAt(10).underlineStyle, 1);

    // HTML from elsewhere.
    const StyledText pasted = ZVConvert::attributedStringFromHTML("<p>Hello <b>World</b><img src='x.png'></p>");
    // The image is dropped, and the closing paragraph leaves no line break behind.
    EXPECT_EQ(pasted.string(), QStringLiteral("Hello World"));
    // "World" starts at position 6, so 8 lies within the bold part and 0 before it.
    EXPECT_TRUE(pasted.attributesAt(8).font.isBold());
    EXPECT_FALSE(pasted.attributesAt(0).font.isBold());
    EXPECT_TRUE(ZVConvert::attributedStringFromHTML(QByteArray()).isNull());
}

TEST(ZVConvertStyledText, RichTextArchivesAndPng)
{
    platform::TextAttributes attributes;
    attributes.font = ZVFonts::helveticaBoldWithSize(10);
    attributes.color = Color::blue();
    const StyledText text(QStringLiteral("Paid"), attributes);
    const QByteArray data = ZVConvert::rtfdFromAttributedString(text);
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(ZVConvert::attributedStringFromRTFD(data), text);
    EXPECT_TRUE(ZVConvert::rtfdFromAttributedString(StyledText()).isNull());
    EXPECT_TRUE(ZVConvert::attributedStringFromRTFD(QByteArray()).isNull());
    // Starts like RTF but is not the archive written above, so it is refused rather than read as
    // text.
    EXPECT_TRUE(ZVConvert::attributedStringFromRTFD("{\\rtf1 not ours}").isNull());
    // A readable archive holding a plain string: the type of the content is checked too.
    EXPECT_TRUE(ZVConvert::attributedStringFromRTFD(ZVConvert::archiveObjectToData(QStringLiteral("text"))).isNull());

    // Unequal sides would reveal a swapped width and height.
    QImage pixels(5, 4, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0, 128, 255));
    const QByteArray png = ZVConvert::pngRepresentationFromImage(platform::Image::fromQImage(pixels));
    // The escape ends before the P, which is no hex digit, so this compares the first four bytes
    // of the PNG signature.
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const platform::Image image = ZVConvert::imageFromPNGRepresentation(png);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.size(), QSizeF(5, 4));
    // PNG is lossless, so the colour must come back exactly.
    EXPECT_EQ(image.toQImage().pixelColor(2, 2), QColor(0, 128, 255));
    EXPECT_TRUE(ZVConvert::pngRepresentationFromImage(platform::Image()).isNull());
    EXPECT_TRUE(ZVConvert::imageFromPNGRepresentation(QByteArray()).isNull());
    EXPECT_TRUE(ZVConvert::imageFromPNGRepresentation("not an image").isNull());
}
