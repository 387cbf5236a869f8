/*
 * Turns colours, fonts, styled texts and images into plain maps, lists, numbers, strings and bytes
 * for Archive, and back. registerAll() hands Archive a pair of functions for each type. The styled
 * text pair builds on the attribute helpers, and those on the font and colour helpers, so a colour
 * has one form whether it stands alone or inside a run's shadow. An absent value is written as an
 * invalid QVariant. Reading reports failure the same way, and a malformed part deep inside a text
 * rejects the whole text instead of being dropped.
 */
#include "platform/graphics/GraphicsArchiveTypes.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/foundation/Archive.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"

namespace platform {

namespace {

// Largest font size and image side read from an archive; beyond that the data
// is not a value we wrote.
constexpr double kMaxFontSize = 1000.0;
constexpr double kMaxImageSide = 20000.0;

std::optional<double> number(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double v = value.toDouble();
        // Callers test ranges with < and >, which are both false for NaN, so a NaN let through
        // here would pass as a colour component.
        if (std::isfinite(v))
            return v;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Takes whole number types only: a double is refused even when it holds a whole value, so
// positions and enumerators are never rounded into place.
std::optional<qint64> integer(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toLongLong();
    default: return std::nullopt;
    }
}

// toMap() gives an empty map for a value of another type. For attributes an empty map is valid and
// means that none are set, so a wrong type has to be caught before the conversion.
bool isMap(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QVariantMap;
}

QVariant colorPlain(const Color &color)
{
    return QVariantMap{{QStringLiteral("r"), color.redComponent()},
                       {QStringLiteral("g"), color.greenComponent()},
                       {QStringLiteral("b"), color.blueComponent()},
                       {QStringLiteral("a"), color.alphaComponent()}};
}

std::optional<Color> colorFrom(const QVariant &plain)
{
    if (!isMap(plain))
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    double components[4];
    const char *keys[4] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        const auto v = number(map.value(QLatin1String(keys[i])));
        // All four components are required, and one outside 0 to 1 is refused, not clamped: 1.5
        // makes the whole colour unreadable.
        if (!v || *v < 0.0 || *v > 1.0)
            return std::nullopt;
        components[i] = *v;
    }
    return Color::deviceRGB(components[0], components[1], components[2], components[3]);
}

QVariant fontPlain(const Font &font)
{
    // "bold" is read back only for the system font, which is chosen by weight and not by name. For
    // other fonts the name already tells the face.
    return QVariantMap{{QStringLiteral("name"), font.fontName()},
                       {QStringLiteral("size"), font.pointSize()},
                       {QStringLiteral("system"), font.isSystemFont()},
                       {QStringLiteral("bold"), font.isBold()}};
}

std::optional<Font> fontFrom(const QVariant &plain)
{
    if (!isMap(plain))
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    const QVariant name = map.value(QStringLiteral("name"));
    const auto size = number(map.value(QStringLiteral("size")));
    if (name.metaType().id() != QMetaType::QString || !size || *size <= 0 || *size > kMaxFontSize)
        return std::nullopt;
    const bool bold = map.value(QStringLiteral("bold")).toBool();
    // Tested before the name is used, so a system font comes back as the system font of the
    // process that reads it, whatever family name was stored.
    if (map.value(QStringLiteral("system")).toBool())
        return bold ? Font::boldSystemFont(*size) : Font::systemFont(*size);
    // A font this process does not have is read as the system font of its size,
    // as a missing font is everywhere else.
    const Font font = Font::named(name.toString(), *size);
    return font.isNull() ? Font::systemFont(*size) : font;
}

// Only attributes that are set get a key; a missing key is how "not set" is recorded. Enumerators
// are stored as their numbers, so reordering TextAlignment or LineBreakMode would change the
// meaning of archives already written.
QVariant attributesPlain(const TextAttributes &attributes)
{
    QVariantMap map;
    if (!attributes.font.isNull())
        map.insert(QStringLiteral("font"), fontPlain(attributes.font));
    if (attributes.color.isValid())
        map.insert(QStringLiteral("color"), colorPlain(attributes.color));
    if (attributes.alignment)
        map.insert(QStringLiteral("alignment"), qint64(*attributes.alignment));
    if (attributes.lineBreakMode)
        map.insert(QStringLiteral("lineBreakMode"), qint64(*attributes.lineBreakMode));
    if (attributes.underlineStyle)
        map.insert(QStringLiteral("underline"), qint64(*attributes.underlineStyle));
    if (attributes.shadow) {
        const Shadow &shadow = *attributes.shadow;
        map.insert(QStringLiteral("shadow"),
                   QVariantMap{{QStringLiteral("dx"), shadow.offset().width()},
                               {QStringLiteral("dy"), shadow.offset().height()},
                               {QStringLiteral("blur"), shadow.blurRadius()},
                               {QStringLiteral("color"), colorPlain(shadow.color())}});
    }
    return map;
}

// A missing key leaves its attribute unset, but a key that is present must hold a good value, or
// all the attributes are refused.
std::optional<TextAttributes> attributesFrom(const QVariant &plain)
{
    if (!isMap(plain))
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    TextAttributes attributes;
    if (map.contains(QStringLiteral("font"))) {
        const auto font = fontFrom(map.value(QStringLiteral("font")));
        if (!font)
            return std::nullopt;
        attributes.font = *font;
    }
    if (map.contains(QStringLiteral("color"))) {
        const auto color = colorFrom(map.value(QStringLiteral("color")));
        if (!color)
            return std::nullopt;
        attributes.color = *color;
    }
    if (map.contains(QStringLiteral("alignment"))) {
        const auto v = integer(map.value(QStringLiteral("alignment")));
        // The bound is a named enumerator, here and for the line break mode below. An enumerator
        // numbered above it would be written but refused on reading until the bound is moved.
        if (!v || *v < 0 || *v > qint64(TextAlignment::Natural))
            return std::nullopt;
        attributes.alignment = TextAlignment(*v);
    }
    if (map.contains(QStringLiteral("lineBreakMode"))) {
        const auto v = integer(map.value(QStringLiteral("lineBreakMode")));
        if (!v || *v < 0 || *v > qint64(LineBreakMode::TruncateMiddle))
            return std::nullopt;
        attributes.lineBreakMode = LineBreakMode(*v);
    }
    if (map.contains(QStringLiteral("underline"))) {
        const auto v = integer(map.value(QStringLiteral("underline")));
        if (!v || *v < 0 || *v > 0xFFFF)
            return std::nullopt;
        attributes.underlineStyle = int(*v);
    }
    if (map.contains(QStringLiteral("shadow"))) {
        const QVariant shadowPlain = map.value(QStringLiteral("shadow"));
        if (!isMap(shadowPlain))
            return std::nullopt;
        const QVariantMap shadow = shadowPlain.toMap();
        const auto dx = number(shadow.value(QStringLiteral("dx")));
        const auto dy = number(shadow.value(QStringLiteral("dy")));
        const auto blur = number(shadow.value(QStringLiteral("blur")));
        const auto color = colorFrom(shadow.value(QStringLiteral("color")));
        // Offsets may be negative, since a shadow can fall to either side; a blur radius may not.
        if (!dx || !dy || !blur || !color || *blur < 0)
            return std::nullopt;
        attributes.shadow = Shadow(QSizeF(*dx, *dy), *blur, *color);
    }
    return attributes;
}

} // namespace

bool GraphicsArchiveTypes::registerAll()
{
    static std::once_flag once;
    // Repeated calls register the types once, and a thread that arrives during the first call
    // waits until it has finished.
    std::call_once(once, [] {
        Archive::registerType(QStringLiteral("color"), QMetaType::fromType<Color>(), colorToPlain, colorFromPlain);
        Archive::registerType(QStringLiteral("font"), QMetaType::fromType<Font>(), fontToPlain, fontFromPlain);
        Archive::registerType(QStringLiteral("styledText"), QMetaType::fromType<StyledText>(), styledTextToPlain,
                              styledTextFromPlain);
        Archive::registerType(QStringLiteral("image"), QMetaType::fromType<Image>(), imageToPlain, imageFromPlain);
    });
    return true;
}

QVariant GraphicsArchiveTypes::colorToPlain(const QVariant &value)
{
    const Color color = value.value<Color>();
    return color.isValid() ? colorPlain(color) : QVariant();
}

QVariant GraphicsArchiveTypes::colorFromPlain(const QVariant &plain)
{
    const auto color = colorFrom(plain);
    return color ? QVariant::fromValue(*color) : QVariant();
}

QVariant GraphicsArchiveTypes::fontToPlain(const QVariant &value)
{
    const Font font = value.value<Font>();
    return font.isNull() ? QVariant() : fontPlain(font);
}

QVariant GraphicsArchiveTypes::fontFromPlain(const QVariant &plain)
{
    const auto font = fontFrom(plain);
    return font ? QVariant::fromValue(*font) : QVariant();
}

QVariant GraphicsArchiveTypes::styledTextToPlain(const QVariant &value)
{
    const StyledText text = value.value<StyledText>();
    if (text.isNull())
        return QVariant();
    QVariantList runs;
    // Start and length count QString's 16-bit units, the same units as the size() that the reader
    // checks them against.
    for (const StyledText::Run &run : text.runs())
        runs.append(QVariantMap{{QStringLiteral("start"), qint64(run.start)},
                                {QStringLiteral("length"), qint64(run.length)},
                                {QStringLiteral("attributes"), attributesPlain(run.attributes)}});
    return QVariantMap{{QStringLiteral("text"), text.string()}, {QStringLiteral("runs"), runs}};
}

QVariant GraphicsArchiveTypes::styledTextFromPlain(const QVariant &plain)
{
    if (!isMap(plain))
        return QVariant();
    const QVariantMap map = plain.toMap();
    const QVariant textValue = map.value(QStringLiteral("text"));
    const QVariant runsValue = map.value(QStringLiteral("runs"));
    if (textValue.metaType().id() != QMetaType::QString || runsValue.metaType().id() != QMetaType::QVariantList)
        return QVariant();
    const QString string = textValue.toString();
    StyledText text(string);
    // Runs must cover the text in order, without gaps or overlaps.
    qint64 expected = 0;
    // For "abcde" with runs 0+2 and 2+3, the expected start goes 0, 2, 5 and ends at the text's
    // size. A second run starting at 3 would leave a gap and one starting at 1 would overlap; both
    // are refused.
    for (const QVariant &runValue : runsValue.toList()) {
        if (!isMap(runValue))
            return QVariant();
        const QVariantMap run = runValue.toMap();
        const auto start = integer(run.value(QStringLiteral("start")));
        const auto length = integer(run.value(QStringLiteral("length")));
        const auto attributes = attributesFrom(run.value(QStringLiteral("attributes")));
        if (!start || !length || !attributes || *start != expected || *length < 0
            || *start + *length > string.size())
            return QVariant();
        // An empty text can still carry attributes, in a run of start 0 and length 0.
        if (string.isEmpty())
            text.setAttributes(*attributes, 0, 0);
        else
            text.setAttributes(*attributes, int(*start), int(*length));
        expected = *start + *length;
    }
    // Catches runs that stop before the end of the text, including an empty list for a text that
    // has characters. An empty text with no runs passes.
    if (expected != string.size())
        return QVariant();
    return QVariant::fromValue(text);
}

QVariant GraphicsArchiveTypes::imageToPlain(const QVariant &value)
{
    const Image image = value.value<Image>();
    const QByteArray png = image.pngData();
    if (png.isEmpty())
        return QVariant();
    // The size is kept beside the PNG because it can differ from the pixel count: an image of 200
    // by 200 pixels shown at 100 by 100 gets that size back when it is read.
    return QVariantMap{{QStringLiteral("png"), png},
                       {QStringLiteral("width"), image.size().width()},
                       {QStringLiteral("height"), image.size().height()},
                       {QStringLiteral("flipped"), image.isFlipped()}};
}

QVariant GraphicsArchiveTypes::imageFromPlain(const QVariant &plain)
{
    if (!isMap(plain))
        return QVariant();
    const QVariantMap map = plain.toMap();
    const QVariant png = map.value(QStringLiteral("png"));
    const auto width = number(map.value(QStringLiteral("width")));
    const auto height = number(map.value(QStringLiteral("height")));
    // The size must be positive and within the limit before the PNG is decoded, so a bad size
    // costs no decoding.
    if (png.metaType().id() != QMetaType::QByteArray || !width || !height || *width <= 0 || *height <= 0
        || *width > kMaxImageSide || *height > kMaxImageSide)
        return QVariant();
    const Image image = Image::fromData(png.toByteArray());
    if (!image.isValid())
        return QVariant();
    // Decoding knows nothing of the stored size and orientation, so both are set again here,
    // before the image is wrapped for the caller. A missing "flipped" reads as false.
    image.setSize(QSizeF(*width, *height));
    image.setFlipped(map.value(QStringLiteral("flipped")).toBool());
    return QVariant::fromValue(image);
}

} // namespace platform
