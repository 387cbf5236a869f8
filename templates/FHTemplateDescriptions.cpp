/*
 * Turns description dictionaries into archive bytes and reads such bytes back into checked
 * dictionaries. On the way in, decodedDictionary bounds the size, depth and element count and
 * insists on a dictionary; the sanitized functions then build a new map by copying known keys one
 * at a time. A page does this for its elements and an element for its columns and rows, through
 * sanitizedList. A value that fails its check is left out of the result and does not make the
 * whole payload fail, so readers must expect absent keys.
 */
#include "templates/FHTemplateDescriptions.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceElementClass.h"

#include "platform/foundation/Archive.h"
#include "platform/graphics/Image.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Goes by the stored type and not by what QVariant could convert, so the text "5" and a boolean
// are no integers. ULongLong is not in the list either, so an unsigned value too large for qint64
// cannot wrap in takeInteger.
bool isInteger(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Short
        || id == QMetaType::UShort;
}

// Integers count as well, so a width stored as the integer 80 is accepted.
bool isReal(const QVariant &v)
{
    return isInteger(v) || v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

// Both bounds are inclusive, and a value outside them is dropped, not clamped: with 0 to 1000,
// 1000 is kept and 1001 leaves no key. Whatever integer type came in, a qint64 is stored.
void takeInteger(const QVariantMap &from, QVariantMap &to, const char *key, qint64 low, qint64 high)
{
    const QVariant v = from.value(QLatin1String(key));
    if (isInteger(v) && v.toLongLong() >= low && v.toLongLong() <= high)
        to.insert(QLatin1String(key), qint64(v.toLongLong()));
}

// Only a real boolean passes; an integer 1 is dropped.
void takeBoolean(const QVariantMap &from, QVariantMap &to, const char *key)
{
    const QVariant v = from.value(QLatin1String(key));
    if (v.metaType().id() == QMetaType::Bool)
        to.insert(QLatin1String(key), v.toBool());
}

void takeText(const QVariantMap &from, QVariantMap &to, const char *key, qsizetype maxLength)
{
    const QVariant v = from.value(QLatin1String(key));
    if (v.metaType().id() == QMetaType::QString && v.toString().size() <= maxLength)
        to.insert(QLatin1String(key), v.toString());
}

// Archived data that reads back as a value of its kind.
template <typename Check>
void takeArchived(const QVariantMap &from, QVariantMap &to, const char *key, Check check)
{
    const QVariant v = from.value(QLatin1String(key));
    if (v.metaType().id() != QMetaType::QByteArray)
        return;
    const QByteArray data = v.toByteArray();
    // The size is tested before the check runs, so oversized data is never handed to an
    // unarchiver. What is stored is the original bytes, not a value archived again.
    if (!data.isEmpty() && data.size() <= FHArchivedValues::MaxImageBytes && check(data))
        to.insert(QLatin1String(key), data);
}

// A rectangle text of four finite numbers of sane size, written anew.
std::optional<QString> checkedFrame(const QVariant &v)
{
    // The length limit comes before the expression, which bounds the matching work.
    if (v.metaType().id() != QMetaType::QString || v.toString().size() > 256)
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(v.toString());
    if (!match.hasMatch())
        return std::nullopt;
    double n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(n[i]) || std::fabs(n[i]) > FHTemplateDescriptions::MaxCoordinate)
            return std::nullopt;
    }
    // The origin may be negative, the size may not; a width or height of zero passes.
    if (n[2] < 0 || n[3] < 0)
        return std::nullopt;
    return FHGeometry::stringFromRect(QRectF(n[0], n[1], n[2], n[3]));
}

bool isSaneThumbnail(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > FHTemplateDescriptions::MaxThumbnailBytes)
        return false;
    // The dimensions come from the image's header: 4096 by 4096 passes, 4097 in either direction
    // does not.
    const std::optional<platform::Image::DataHeader> header = platform::Image::headerOfData(data);
    return header && header->size.width() <= 4096 && header->size.height() <= 4096;
}

// Anything but a list gives an empty list. The limit counts the entries kept, so entries that are
// no dictionaries are skipped without using it up. A dictionary with nothing usable in it still
// adds an empty map.
QVariantList sanitizedList(const QVariant &v, qsizetype maxCount, QVariantMap (*sanitize)(const QVariantMap &))
{
    QVariantList result;
    if (v.metaType().id() != QMetaType::QVariantList)
        return result;
    for (const QVariant &entry : v.toList()) {
        if (result.size() >= maxCount)
            break;
        if (entry.metaType().id() == QMetaType::QVariantMap)
            result.append(sanitize(entry.toMap()));
    }
    return result;
}

std::optional<QVariantMap> decodedDictionary(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > FHTemplateDescriptions::MaxPayloadBytes)
        return std::nullopt;
    platform::Archive::Limits limits;
    limits.maxBytes = FHTemplateDescriptions::MaxPayloadBytes;
    // A full page nests five containers (page, element list, element, column list, column), so a
    // lower limit must still leave room for them.
    limits.maxDepth = 8;
    limits.maxElements = 1'000'000;
    const QVariant value = platform::Archive::decode(data, limits);
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

} // namespace

const QString FHTemplateDescriptions::ElementCopyType = QStringLiteral("FHInvoiceElementCopyType");
const QString FHTemplateDescriptions::PagesCopyType = QStringLiteral("FHInvoicePagesCopyType");

QByteArray FHTemplateDescriptions::archivedDescription(const QVariantMap &description)
{
    return platform::Archive::encode(description);
}

// Nothing is returned only when the payload yields no dictionary. A dictionary without a single
// usable key gives an empty map, so callers must not take a result as proof that a key such as
// "type" or "frame" is there.
std::optional<QVariantMap> FHTemplateDescriptions::elementDescriptionFromData(const QByteArray &data)
{
    const auto map = decodedDictionary(data);
    if (!map)
        return std::nullopt;
    return sanitizedElementDescription(*map);
}

std::optional<QVariantMap> FHTemplateDescriptions::pageDescriptionFromData(const QByteArray &data)
{
    const auto map = decodedDictionary(data);
    if (!map)
        return std::nullopt;
    return sanitizedPageDescription(*map);
}

QVariantMap FHTemplateDescriptions::sanitizedColumnDescription(const QVariantMap &d)
{
    QVariantMap result;
    takeText(d, result, "colID", 128);
    takeText(d, result, "name", 1024);
    takeInteger(d, result, "nr", 0, 1000);
    takeBoolean(d, result, "visible");
    // The finite test keeps out NaN and infinity, and an integer width is stored as a double.
    const QVariant width = d.value(QStringLiteral("width"));
    if (isReal(width) && std::isfinite(width.toDouble()) && width.toDouble() >= 0 && width.toDouble() <= MaxCoordinate)
        result.insert(QStringLiteral("width"), width.toDouble());
    takeArchived(d, result, "textAttributes",
                 [](const QByteArray &data) { return FHArchivedValues::unarchiveTextAttributes(data).has_value(); });
    return result;
}

QVariantMap FHTemplateDescriptions::sanitizedElementDescription(const QVariantMap &d)
{
    QVariantMap result;
    takeInteger(d, result, "type", 0, FHInvoiceElementClass::LastType);
    if (const auto frame = checkedFrame(d.value(QStringLiteral("frame"))))
        result.insert(QStringLiteral("frame"), *frame);
    takeInteger(d, result, "orderNr", -1'000'000, 1'000'000);
    takeBoolean(d, result, "isHidden");
    takeInteger(d, result, "style", 0, FHInvoiceElementClass::LastStyle);
    takeArchived(d, result, "text",
                 [](const QByteArray &data) { return !FHArchivedValues::unarchiveStyledText(data).isNull(); });
    takeArchived(d, result, "textAttributes",
                 [](const QByteArray &data) { return FHArchivedValues::unarchiveTextAttributes(data).has_value(); });
    takeArchived(d, result, "color",
                 [](const QByteArray &data) { return FHArchivedValues::unarchiveColor(data).isValid(); });
    takeArchived(d, result, "image",
                 [](const QByteArray &data) { return FHArchivedValues::isImageArchive(data); });
    // Each of the two lists may hold up to MaxColumns records. An empty one is left out, so an
    // empty list and a missing key look the same afterwards.
    for (const char *key : {"columns", "rows"}) {
        const QVariantList records = sanitizedList(d.value(QLatin1String(key)), MaxColumns, &sanitizedColumnDescription);
        if (!records.isEmpty())
            result.insert(QLatin1String(key), records);
    }
    return result;
}

QVariantMap FHTemplateDescriptions::sanitizedPageDescription(const QVariantMap &d)
{
    QVariantMap result;
    takeInteger(d, result, "tag", 0, 10000);
    // Two size limits apply here, the one in takeArchived and the one in isSaneThumbnail, and the
    // smaller decides.
    takeArchived(d, result, "previewImageData", &isSaneThumbnail);
    // Unlike the other keys, this one is always written, with an empty list when there are no
    // usable elements.
    result.insert(QStringLiteral("elements"),
                  sanitizedList(d.value(QStringLiteral("elements")), MaxElements, &sanitizedElementDescription));
    return result;
}
