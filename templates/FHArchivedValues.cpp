/*
 * Turns colours, pictures, styled texts and text attributes into maps of plain values and back. On
 * the way out a value becomes a map, archived() marks it with its kind and the archive encodes it;
 * on the way in unarchived() decodes the data and checks the kind, and the reader then checks
 * types and ranges before it builds anything. Strictness differs by value: one bad component voids
 * a colour and one bad run voids a whole styled text, while a bad entry among text attributes
 * costs that entry alone. The functions keep no state, so they can be called in any order.
 */
#include "templates/FHArchivedValues.h"

#include "platform/foundation/Archive.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontManager.h"
#include "platform/graphics/Shadow.h"

#include <QVariantList>
#include <cmath>

using platform::Color;
using platform::Font;
using platform::Image;
using platform::StyledText;
using platform::TextAttributes;

namespace {

const QString KindKey = QStringLiteral("kind");

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A finite number in [low, high], or nothing.
std::optional<double> number(const QVariant &v, double low, double high)
{
    if (!isNumber(v))
        return std::nullopt;
    const double d = v.toDouble();
    // A NaN compares false with both limits and would pass the range test alone, hence isfinite().
    if (!std::isfinite(d) || d < low || d > high)
        return std::nullopt;
    return d;
}

// Takes signed integers only: a stored double 1.0 gives nothing. The writers below cast to qint64
// so that their values come back through here.
std::optional<qint64> integer(const QVariant &v, qint64 low, qint64 high)
{
    if (v.metaType().id() != QMetaType::LongLong && v.metaType().id() != QMetaType::Int)
        return std::nullopt;
    const qint64 i = v.toLongLong();
    if (i < low || i > high)
        return std::nullopt;
    return i;
}

QVariantMap archived(const QString &kind, QVariantMap map)
{
    map.insert(KindKey, kind);
    return map;
}

// The dictionary of an archive of the given kind, or nothing.
std::optional<QVariantMap> unarchived(const QByteArray &data, const QString &kind)
{
    if (data.isEmpty())
        return std::nullopt;
    const QVariant value = platform::Archive::decode(data);
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap map = value.toMap();
    // The type is tested along with the text, since toString() would also turn a number or another
    // simple type into a string.
    if (map.value(KindKey).toString() != kind || map.value(KindKey).metaType().id() != QMetaType::QString)
        return std::nullopt;
    return map;
}

QVariantMap fontToPlain(const Font &font)
{
    QVariantMap map;
    map.insert(QStringLiteral("size"), font.pointSize());
    map.insert(QStringLiteral("traits"), qint64(font.traits()));
    // A system font is stored without a name, and the missing name is what leads fontFromPlain()
    // back to the system font.
    if (font.isSystemFont())
        map.insert(QStringLiteral("system"), true);
    else
        map.insert(QStringLiteral("name"), font.fontName());
    return map;
}

Font fontFromPlain(const QVariant &plain)
{
    if (plain.metaType().id() != QMetaType::QVariantMap)
        return Font();
    const QVariantMap map = plain.toMap();
    // The size is the one entry a font cannot do without: when it is missing, not a number or
    // outside 0.5 to MaxFontSize, the result is a null font. Unreadable traits merely count as
    // none.
    const auto size = number(map.value(QStringLiteral("size")), 0.5, FHArchivedValues::MaxFontSize);
    if (!size)
        return Font();
    const qint64 traits = integer(map.value(QStringLiteral("traits")), 0, 3).value_or(0);
    const QVariant name = map.value(QStringLiteral("name"));
    Font font;
    // A name longer than 256 characters is treated like a missing one and leads to the system
    // font.
    if (name.metaType().id() == QMetaType::QString && !name.toString().isEmpty() && name.toString().size() <= 256) {
        font = Font::named(name.toString(), *size);
        if (font.isNull()) {
            // A font that cannot be had is drawn in the system font of the
            // same size and weight, as the rest of the system does.
            font = Font::systemFont(*size);
        } else {
            return font;
        }
    } else {
        font = Font::systemFont(*size);
    }
    // Reached only with a system font, either stored as such or standing in for a name that was
    // not found. A named font that was found has been returned as it is, without its stored traits
    // being applied.
    if (traits & Font::Bold)
        font = platform::FontManager::convertFontToHaveTrait(font, Font::Bold);
    if (traits & Font::Italic)
        font = platform::FontManager::convertFontToHaveTrait(font, Font::Italic);
    return font;
}

QVariantList pair(double a, double b)
{
    return QVariantList{a, b};
}

// The QSizeF is merely a carrier for two numbers: it also holds shadow offsets, which may be
// negative. Both numbers must lie within the same limits, and a list of any other length than two
// is refused.
std::optional<QSizeF> pairFromPlain(const QVariant &plain, double low, double high)
{
    if (plain.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = plain.toList();
    if (list.size() != 2)
        return std::nullopt;
    const auto a = number(list.at(0), low, high);
    const auto b = number(list.at(1), low, high);
    if (!a || !b)
        return std::nullopt;
    return QSizeF(*a, *b);
}

} // namespace

QVariantMap FHArchivedValues::colorToPlain(const Color &color)
{
    QVariantMap map;
    // An invalid colour gives an empty map, which colorFromPlain() reads back as an invalid colour
    // because there is no "rgba" list in it.
    if (!color.isValid())
        return map;
    map.insert(QStringLiteral("rgba"), QVariantList{color.redComponent(), color.greenComponent(),
                                                    color.blueComponent(), color.alphaComponent()});
    return map;
}

Color FHArchivedValues::colorFromPlain(const QVariant &plain)
{
    if (plain.metaType().id() != QMetaType::QVariantMap)
        return Color();
    const QVariant rgba = plain.toMap().value(QStringLiteral("rgba"));
    if (rgba.metaType().id() != QMetaType::QVariantList)
        return Color();
    const QVariantList list = rgba.toList();
    if (list.size() != 4)
        return Color();
    double c[4];
    for (int i = 0; i < 4; ++i) {
        // One bad component drops the whole colour rather than being clamped: 0.2, 0.4, 1.5, 1
        // gives an invalid colour because 1.5 is above 1.
        const auto v = number(list.at(i), 0.0, 1.0);
        if (!v)
            return Color();
        c[i] = *v;
    }
    return Color::calibratedRGB(c[0], c[1], c[2], c[3]);
}

// Writes only the attributes that are set, so that one left unset is still unset after reading and
// does not come back as a default value.
QVariantMap FHArchivedValues::attributesToPlain(const TextAttributes &attributes)
{
    QVariantMap map;
    if (!attributes.font.isNull())
        map.insert(QStringLiteral("font"), fontToPlain(attributes.font));
    if (attributes.color.isValid())
        map.insert(QStringLiteral("color"), colorToPlain(attributes.color));
    if (attributes.alignment)
        map.insert(QStringLiteral("alignment"), qint64(*attributes.alignment));
    if (attributes.lineBreakMode)
        map.insert(QStringLiteral("lineBreakMode"), qint64(*attributes.lineBreakMode));
    if (attributes.underlineStyle)
        map.insert(QStringLiteral("underline"), qint64(*attributes.underlineStyle));
    if (attributes.shadow) {
        QVariantMap shadow;
        shadow.insert(QStringLiteral("offset"), pair(attributes.shadow->offset().width(),
                                                     attributes.shadow->offset().height()));
        shadow.insert(QStringLiteral("blur"), attributes.shadow->blurRadius());
        shadow.insert(QStringLiteral("color"), colorToPlain(attributes.shadow->color()));
        map.insert(QStringLiteral("shadow"), shadow);
    }
    return map;
}

std::optional<TextAttributes> FHArchivedValues::attributesFromPlain(const QVariant &plain)
{
    // Only something other than a map gives no result at all; an empty map is a sound set of
    // attributes with nothing set.
    if (plain.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    TextAttributes attributes;
    // Each entry is taken when it is sound; an unknown or broken entry is
    // left out rather than spoiling the others.
    if (map.contains(QStringLiteral("font")))
        attributes.font = fontFromPlain(map.value(QStringLiteral("font")));
    if (map.contains(QStringLiteral("color")))
        attributes.color = colorFromPlain(map.value(QStringLiteral("color")));
    // A missing entry reaches integer() as an invalid variant and gives nothing, so no contains()
    // is needed. The cast to the enumeration comes after the range check: an alignment of 7 is
    // left unset instead of becoming a value the enumeration lacks.
    if (const auto a = integer(map.value(QStringLiteral("alignment")), 0, 4))
        attributes.alignment = platform::TextAlignment(*a);
    if (const auto b = integer(map.value(QStringLiteral("lineBreakMode")), 0, 5))
        attributes.lineBreakMode = platform::LineBreakMode(*b);
    if (const auto u = integer(map.value(QStringLiteral("underline")), 0, 1))
        attributes.underlineStyle = int(*u);
    const QVariant shadow = map.value(QStringLiteral("shadow"));
    if (shadow.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap s = shadow.toMap();
        const auto offset = pairFromPlain(s.value(QStringLiteral("offset")), -1000, 1000);
        const auto blur = number(s.value(QStringLiteral("blur")), 0, 1000);
        // Offset and blur must both be sound for there to be a shadow. The colour need not be: a
        // broken one leaves the shadow with an invalid colour.
        if (offset && blur)
            attributes.shadow = platform::Shadow(*offset, *blur, colorFromPlain(s.value(QStringLiteral("color"))));
    }
    return attributes;
}

QByteArray FHArchivedValues::archiveColor(const Color &color)
{
    if (!color.isValid())
        return QByteArray();
    return platform::Archive::encode(archived(QStringLiteral("color"), colorToPlain(color)));
}

Color FHArchivedValues::unarchiveColor(const QByteArray &data)
{
    const auto map = unarchived(data, QStringLiteral("color"));
    // The map still holds the kind next to "rgba"; colorFromPlain() looks at "rgba" alone.
    return map ? colorFromPlain(*map) : Color();
}

QByteArray FHArchivedValues::archiveImage(const Image &image)
{
    if (!image.isValid())
        return QByteArray();
    const QByteArray png = image.pngData();
    if (png.isEmpty())
        return QByteArray();
    QVariantMap map;
    map.insert(QStringLiteral("png"), png);
    // The size is kept apart from the PNG because unarchiveImage() sets it on the decoded picture,
    // whatever the number of pixels.
    map.insert(QStringLiteral("size"), pair(image.size().width(), image.size().height()));
    if (image.isFlipped())
        map.insert(QStringLiteral("flipped"), true);
    return platform::Archive::encode(archived(QStringLiteral("image"), map));
}

namespace {

// What archivedImage() hands to unarchiveImage(). The size is the stored one to be set on the
// picture, not the pixel size declared in the PNG header.
struct ArchivedImage {
    QByteArray png;
    QSizeF size;
    bool flipped = false;
};

// The parts of an archived picture, checked as far as can be done without
// decoding it: a PNG whose header declares a sane size.
std::optional<ArchivedImage> archivedImage(const QByteArray &data)
{
    const auto map = unarchived(data, QStringLiteral("image"));
    if (!map)
        return std::nullopt;
    const QVariant png = map->value(QStringLiteral("png"));
    const auto size = pairFromPlain(map->value(QStringLiteral("size")), 0, FHArchivedValues::MaxImageExtent);
    if (png.metaType().id() != QMetaType::QByteArray || !size)
        return std::nullopt;
    const QByteArray bytes = png.toByteArray();
    if (bytes.isEmpty() || bytes.size() > FHArchivedValues::MaxImageBytes)
        return std::nullopt;
    // The sides and the area are both limited, before any decoding. A header of 12000 by 5000
    // passes for each side but is refused for its 60,000,000 pixels; 8000 by 6000 makes 48,000,000
    // and passes.
    const std::optional<Image::DataHeader> header = Image::headerOfData(bytes);
    if (!header || header->format != "png" || header->size.width() > FHArchivedValues::MaxImagePixelsPerSide
        || header->size.height() > FHArchivedValues::MaxImagePixelsPerSide
        || header->size.width() * header->size.height() > double(FHArchivedValues::MaxImagePixels))
        return std::nullopt;
    const QVariant flipped = map->value(QStringLiteral("flipped"));
    return ArchivedImage{bytes, *size, flipped.metaType().id() == QMetaType::Bool && flipped.toBool()};
}

} // namespace

Image FHArchivedValues::unarchiveImage(const QByteArray &data)
{
    const std::optional<ArchivedImage> archived = archivedImage(data);
    if (!archived)
        return Image();
    Image image = Image::fromData(archived->png);
    if (!image.isValid())
        return Image();
    // The range check lets a stored extent of 0 through; the picture then keeps the size it was
    // decoded with.
    if (archived->size.width() > 0 && archived->size.height() > 0)
        image.setSize(archived->size);
    image.setFlipped(archived->flipped);
    return image;
}

bool FHArchivedValues::isImageArchive(const QByteArray &data)
{
    // True means that the archive and the PNG header pass the checks. The pixels are not looked
    // at, so unarchiveImage() can still answer an invalid image when decoding fails.
    return archivedImage(data).has_value();
}

QByteArray FHArchivedValues::archiveStyledText(const StyledText &text)
{
    if (text.isNull())
        return QByteArray();
    QVariantList runs;
    // Runs are stored as lengths without positions, each starting where the one before it ended:
    // "ab" followed by "cde" gives 2 and 3. Their order in the list therefore matters.
    for (const StyledText::Run &run : text.runs()) {
        QVariantMap r;
        r.insert(QStringLiteral("length"), qint64(run.length));
        r.insert(QStringLiteral("attributes"), attributesToPlain(run.attributes));
        runs.append(r);
    }
    QVariantMap map;
    map.insert(QStringLiteral("string"), text.string());
    map.insert(QStringLiteral("runs"), runs);
    return platform::Archive::encode(archived(QStringLiteral("styledText"), map));
}

StyledText FHArchivedValues::unarchiveStyledText(const QByteArray &data)
{
    const auto map = unarchived(data, QStringLiteral("styledText"));
    if (!map)
        return StyledText();
    const QVariant string = map->value(QStringLiteral("string"));
    const QVariant runs = map->value(QStringLiteral("runs"));
    if (string.metaType().id() != QMetaType::QString || runs.metaType().id() != QMetaType::QVariantList)
        return StyledText();
    const QString s = string.toString();
    const QVariantList list = runs.toList();
    // Both sizes are checked before the loop builds anything.
    if (s.size() > MaxTextLength || list.size() > MaxRuns)
        return StyledText();
    StyledText text;
    qsizetype at = 0;
    for (const QVariant &entry : list) {
        if (entry.metaType().id() != QMetaType::QVariantMap)
            return StyledText();
        const QVariantMap r = entry.toMap();
        // The upper limit is what remains of the text: with 10 characters and 7 already covered, a
        // run may have at most 3. So the position cannot pass the end, and mid() is not asked for
        // more than there is.
        const auto length = integer(r.value(QStringLiteral("length")), 0, s.size() - at);
        const auto attributes = attributesFromPlain(r.value(QStringLiteral("attributes")));
        if (!length || !attributes)
            return StyledText();
        text.appendString(s.mid(at, *length), *attributes);
        at += *length;
    }
    // The runs must cover the text exactly; a text without runs is plain.
    if (list.isEmpty())
        return StyledText(s);
    // Runs that stop short void the text: lengths 4 and 3 over 10 characters leave the position at
    // 7. The empty list has to be dealt with before this test, or every non-empty text without
    // runs would fail it.
    if (at != s.size())
        return StyledText();
    return text;
}

// Unlike the other writers this one has no absent value: attributes with nothing set are archived
// too, as an empty map.
QByteArray FHArchivedValues::archiveTextAttributes(const TextAttributes &attributes)
{
    QVariantMap map;
    map.insert(QStringLiteral("attributes"), attributesToPlain(attributes));
    return platform::Archive::encode(archived(QStringLiteral("textAttributes"), map));
}

std::optional<TextAttributes> FHArchivedValues::unarchiveTextAttributes(const QByteArray &data)
{
    const auto map = unarchived(data, QStringLiteral("textAttributes"));
    if (!map)
        return std::nullopt;
    return attributesFromPlain(map->value(QStringLiteral("attributes")));
}
