/*
 * Sends colours, fonts, styled text and images through the archive and back, and feeds damaged
 * plain forms to the decoders. Valid values go through Archive::encode and Archive::decode, which
 * find the types by their registration. The malformed ones are handed straight to the fromPlain
 * functions as hand-built maps, where a refusal shows as an invalid QVariant. A known good map
 * often goes first, so that a later refusal can be put down to the one field that differs.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "platform/foundation/Archive.h"
#include "platform/graphics/GraphicsArchiveTypes.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"

using platform::Archive;
using platform::Color;
using platform::Font;
using platform::GraphicsArchiveTypes;
using platform::StyledText;

namespace {
// Encodes and decodes one value and returns the copy for comparison. The checks are EXPECT and not
// ASSERT because a function that returns a value cannot use GoogleTest's fatal assertions.
template <typename T>
T roundTrip(const T &value)
{
    const QByteArray data = Archive::encode(QVariant::fromValue(value));
    EXPECT_FALSE(data.isEmpty());
    const QVariant back = Archive::decode(data);
    // Without this check a wrong type could pass unnoticed: value<T>() gives a default T when it
    // cannot convert.
    EXPECT_EQ(back.metaType(), QMetaType::fromType<T>());
    return back.value<T>();
}
} // namespace

TEST(GraphicsArchiveTypes, RegisteredWhenLinkedIn)
{
    // Nothing in this file calls registerAll before this loop, so the names must already be known
    // from linking alone.
    for (const char *name : {"color", "font", "styledText", "image"})
        EXPECT_TRUE(Archive::isTypeRegistered(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(GraphicsArchiveTypes::registerAll()); // again: harmless
}

TEST(GraphicsArchiveTypes, ValuesRoundTrip)
{
    const Color color = Color::calibratedRGB(0.25, 0.5, 0.75, 0.8);
    EXPECT_EQ(roundTrip(color), color);

    const Font font = Font::named(QStringLiteral("MyriadPro-Semibold"), 13);
    // The font is null where no family serves the name, and the round trip is then skipped, not
    // failed.
    if (!font.isNull()) {
        EXPECT_EQ(roundTrip(font), font);
    }
    EXPECT_EQ(roundTrip(Font::boldSystemFont(11)), Font::boldSystemFont(11));

    platform::TextAttributes attributes;
    attributes.font = Font::systemFont(12);
    attributes.color = Color::red();
    attributes.alignment = platform::TextAlignment::Right;
    attributes.underlineStyle = 1;
    attributes.shadow = platform::Shadow(QSizeF(1, -1), 2, Color::white());
    StyledText text(QStringLiteral("Paid in full"), attributes);
    platform::TextAttributes blue;
    blue.color = Color::blue();
    // Characters 5 and 6 are the "in" of "Paid in full", so the text has three stretches, 0 to 4,
    // 5 to 6 and 7 to 11, and the run boundaries have to survive too.
    text.addAttributes(blue, 5, 2);
    EXPECT_EQ(roundTrip(text), text);
    EXPECT_EQ(roundTrip(StyledText(QStringLiteral(""))), StyledText(QStringLiteral("")));

    QImage pixels(3, 2, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(10, 20, 30, 255));
    // The scale is pixels per point: 3 by 2 pixels at 2.0 make 1.5 by 1 points, the size expected
    // after the round trip.
    const platform::Image image = platform::Image::fromQImage(pixels, 2.0);
    // setFlipped can be called on a const Image, so const does not keep this flag from changing.
    image.setFlipped(true);
    const platform::Image back = roundTrip(image);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.size(), QSizeF(1.5, 1));
    EXPECT_TRUE(back.isFlipped());
    // Pixel (2, 1) is the last one of the 3 by 2 raster.
    EXPECT_EQ(back.toQImage().pixelColor(2, 1), QColor(10, 20, 30));
}

TEST(GraphicsArchiveTypes, MalformedValuesAreRefused)
{
    const QVariantMap goodColor{{"r", 0.1}, {"g", 0.2}, {"b", 0.3}, {"a", 1.0}};
    EXPECT_TRUE(GraphicsArchiveTypes::colorFromPlain(goodColor).isValid());
    // In turn: a component above 1, a component that is text, a missing component, a value that is
    // no map, and no value.
    for (const QVariant &bad : {QVariant(QVariantMap{{"r", 2.0}, {"g", 0.2}, {"b", 0.3}, {"a", 1.0}}),
                                QVariant(QVariantMap{{"r", "x"}, {"g", 0.2}, {"b", 0.3}, {"a", 1.0}}),
                                QVariant(QVariantMap{{"g", 0.2}, {"b", 0.3}, {"a", 1.0}}),
                                QVariant(QStringLiteral("red")), QVariant()})
        EXPECT_FALSE(GraphicsArchiveTypes::colorFromPlain(bad).isValid());

    EXPECT_FALSE(GraphicsArchiveTypes::fontFromPlain(QVariantMap{{"name", "Helvetica"}, {"size", -3}}).isValid());
    EXPECT_FALSE(GraphicsArchiveTypes::fontFromPlain(QVariantMap{{"name", 7}, {"size", 12}}).isValid());
    // A font the process lacks comes back as the system font of its size.
    const QVariant missing = GraphicsArchiveTypes::fontFromPlain(QVariantMap{{"name", "NoSuch-Font"}, {"size", 12}});
    ASSERT_TRUE(missing.isValid());
    EXPECT_EQ(missing.value<Font>(), Font::systemFont(12));

    // Varies the runs over a fixed text of four characters. The runs must cover 0 to 4 with no gap
    // and no overrun.
    auto styled = [](const QVariantList &runs) {
        return GraphicsArchiveTypes::styledTextFromPlain(QVariantMap{{"text", "abcd"}, {"runs", runs}});
    };
    // This one run covers the text exactly and is accepted, so the refusals below come from what
    // each changes.
    const QVariantMap whole{{"start", 0}, {"length", 4}, {"attributes", QVariantMap{}}};
    EXPECT_TRUE(styled({whole}).isValid());
    EXPECT_FALSE(styled({}).isValid());                                                          // a gap
    EXPECT_FALSE(styled({QVariantMap{{"start", 0}, {"length", 9}, {"attributes", QVariantMap{}}}}).isValid()); // too long
    // The run ends at 4 as it should, but character 0 belongs to no run.
    EXPECT_FALSE(styled({QVariantMap{{"start", 1}, {"length", 3}, {"attributes", QVariantMap{}}}}).isValid()); // not from 0
    // The coverage is right here; the alignment value alone gets the run refused.
    EXPECT_FALSE(styled({QVariantMap{{"start", 0}, {"length", 4}, {"attributes", QVariantMap{{"alignment", 42}}}}}).isValid());

    EXPECT_FALSE(GraphicsArchiveTypes::imageFromPlain(QVariantMap{{"png", QByteArray("nope")}, {"width", 3}, {"height", 2}}).isValid());
    // The bytes are a real PNG this time, so the refusal has to come from the declared width.
    EXPECT_FALSE(GraphicsArchiveTypes::imageFromPlain(QVariantMap{{"png", platform::Image(QSizeF(2, 2)).pngData()}, {"width", 1e9}, {"height", 2}}).isValid());
}

// Archives come from outside (pasted copies, window states): a few bytes of
// picture that declare a huge size are refused before anything is decoded,
// and a vector picture travels as pixels.
TEST(GraphicsArchiveTypes, PicturesBeyondTheBoundsAreRefused)
{
    const QByteArray wall = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9999\" height=\"9999\">"
                            "<rect width=\"9999\" height=\"9999\" fill=\"red\"/></svg>";
    // The map declares a modest 100 by 100, while the picture itself claims 9999 by 9999, about
    // 100 million pixels. The refusal must therefore rest on the size inside the data, not on the
    // map's fields.
    const QVariantMap plain{{"png", wall}, {"width", 100}, {"height", 100}, {"flipped", false}};
    EXPECT_FALSE(GraphicsArchiveTypes::imageFromPlain(plain).isValid());

    // A vector picture travels as its pixels, twice its size in points.
    const platform::Image badge = platform::Image::fromData(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\">"
        "<rect width=\"30\" height=\"20\" fill=\"#00ff00\"/></svg>");
    // Asserted first, because the doubled pixel count below is expected of a vector picture.
    ASSERT_TRUE(badge.isVector());
    const platform::Image back = roundTrip(badge);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.size(), QSizeF(30, 20));
    EXPECT_EQ(back.toQImage().size(), QSize(60, 40));
    EXPECT_EQ(back.toQImage().pixelColor(10, 10), QColor(0, 255, 0));
}
