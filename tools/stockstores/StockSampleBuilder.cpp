/*
 * Turns a JSON seed into store objects in two passes over the same array. The first inserts the
 * objects, converts their values to the types the model declares and records them by identifier;
 * the second looks up the targets of their links. Templates that links name have to be registered
 * with addTemplate before build is called. The first problem ends the build with a message, but
 * objects inserted until then stay in the context, so the caller has to discard them. Nothing is
 * saved here.
 */
#include "StockSampleBuilder.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/RelationshipDescription.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

using platform::AttributeType;
using platform::ManagedObject;

namespace {

// "2012-03-01", "2012-03-01T09:30:00Z", or a day counted from the day the
// store is built: "today", "today+14", "today-3", each optionally followed by
// a time of day ("today-3 09:00", local time). A day alone is noon in UTC, so
// that it is the same calendar day everywhere.
QDateTime dateTimeFrom(const QString &text)
{
    // The anchors make the whole text match, so "today+14 09:30" gives the groups "+14", "09" and
    // "30", while ISO texts fall through to the parser below.
    static const QRegularExpression relative(QStringLiteral(R"(^today(?:([+-]\d+))?(?: (\d\d):(\d\d))?$)"));
    const QRegularExpressionMatch match = relative.match(text);
    if (match.hasMatch()) {
        // For a plain "today" the first group is empty and toInt gives 0, so no day is added. The
        // sign is part of the group: "today-3" adds -3 days.
        const QDate day = QDate::currentDate().addDays(match.captured(1).toInt());
        if (match.captured(2).isEmpty())
            return QDateTime(day, QTime(12, 0), Qt::UTC);
        return QDateTime(day, QTime(match.captured(2).toInt(), match.captured(3).toInt()));
    }
    QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    // Ten characters mean a day without a time, such as "2012-03-01", which Qt reads as local
    // midnight. It is replaced by noon UTC, while a longer text such as "2012-03-01T09:30:00Z"
    // keeps its time.
    if (at.isValid() && text.size() == 10)
        at = QDateTime(at.date(), QTime(12, 0), Qt::UTC);
    return at;
}

// A seed value as the attribute stores it; an invalid QVariant when it does
// not fit.
QVariant valueFor(AttributeType type, const QJsonValue &value)
{
    // The JSON kind has to match the attribute: the text "5" is refused for an integer, and the
    // number 1 for a Boolean.
    switch (type) {
    case AttributeType::String:
        return value.isString() ? QVariant(value.toString()) : QVariant();
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        // JSON numbers arrive as doubles, and the conversion cuts off a fraction, so 2.9 becomes
        // 2.
        return value.isDouble() ? QVariant(qlonglong(value.toDouble())) : QVariant();
    case AttributeType::Boolean:
        return value.isBool() ? QVariant(value.toBool()) : QVariant();
    case AttributeType::Double:
        return value.isDouble() ? QVariant(value.toDouble()) : QVariant();
    case AttributeType::Float:
        return value.isDouble() ? QVariant(float(value.toDouble())) : QVariant();
    case AttributeType::Decimal: {
        bool ok = false;
        // Decimals are read from texts so that an amount such as 0.1 does not pass through a
        // double, which cannot hold it exactly.
        const platform::Decimal d = platform::Decimal::fromString(value.toString(), &ok);
        return ok ? QVariant::fromValue(d) : QVariant();
    }
    case AttributeType::Date: {
        const QDateTime at = dateTimeFrom(value.toString());
        return at.isValid() ? QVariant::fromValue(platform::Date::fromDateTime(at)) : QVariant();
    }
    case AttributeType::Binary:
    // Binary values do not come this way, as build makes them from pictures itself. Archived
    // values cannot be given in a seed, so they are reported as not fitting.
    case AttributeType::Archived:
        return QVariant();
    }
    return QVariant();
}

} // namespace

// The context is kept as a plain pointer and is not owned, so it has to outlive the builder.
StockSampleBuilder::StockSampleBuilder(platform::Context *context, const QString &pictureFolder)
    : m_context(context), m_pictureFolder(pictureFolder)
{
}

// Whatever the source format, the result is PNG. Each failure, from a missing prefix to an
// unreadable file, gives empty data, which build then reports as a value that does not fit.
QByteArray StockSampleBuilder::pictureData(const QString &reference) const
{
    static const QString picturePrefix = QStringLiteral("@picture:");
    if (!reference.startsWith(picturePrefix))
        return QByteArray();
    // A plain file name: the seed names a file of its own folder, nothing else.
    const QString name = reference.mid(picturePrefix.size());
    // "@picture:logo.svg" passes as "logo.svg", whereas "../logo.svg" is refused for its slash and
    // ".." for its leading dot.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QByteArray();
    const QString path = QDir(m_pictureFolder).filePath(name);
    QImage picture;
    // The ending alone decides, in upper or lower case. Drawings take this path so that they can
    // be enlarged without losing sharpness.
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgRenderer drawing(path);
        // A drawing without a size of its own would lead to a null image, which cannot be painted
        // on.
        if (!drawing.isValid() || drawing.defaultSize().isEmpty())
            return QByteArray();
        // A drawing of 200 by 50 becomes an image of 600 by 150 pixels at three pixels per point.
        picture = QImage(drawing.defaultSize() * PicturePixelsPerPoint, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before a drawing that may not
        // cover it all.
        picture.fill(Qt::transparent);
        // The painter ends with this block, before the image is saved below.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawing.render(&painter);
    } else {
        // Other images keep their own pixel size. A file that cannot be read gives a null image,
        // which is caught below.
        picture = QImageReader(path).read();
    }
    if (picture.isNull())
        return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "PNG") ? png : QByteArray();
}

void StockSampleBuilder::addTemplate(const QString &name, ManagedObject *invoiceTemplate)
{
    // A second template of the same name replaces the first. The pointer is not owned.
    m_templates.insert(name, invoiceTemplate);
}

ManagedObject *StockSampleBuilder::resolve(const QString &reference) const
{
    static const QString templatePrefix = QStringLiteral("@template:");
    // The prefix keeps template names apart from seed identifiers: "@template:Classic" is looked
    // up as "Classic" among the templates only. An unknown name gives null in both tables.
    if (reference.startsWith(templatePrefix))
        return m_templates.value(reference.mid(templatePrefix.size()));
    return m_objects.value(reference);
}

bool StockSampleBuilder::build(const QJsonArray &objects, QString *error)
{
    // Objects first, so that links may point forward.
    for (const QJsonValue &entry : objects) {
        const QJsonObject seed = entry.toObject();
        const QString entityName = seed.value(QStringLiteral("entity")).toString();
        const platform::EntityDescription *entity = m_context->model().entityNamed(entityName);
        const QString id = seed.value(QStringLiteral("id")).toString();
        if (!entity || entity->isAbstract()) {
            *error = QStringLiteral("object \"%1\": no entity \"%2\"").arg(id, entityName);
            return false;
        }
        // The table is kept between calls, so an identifier has to be new across all builds of
        // this builder, and a later seed may link to objects of an earlier one.
        if (id.isEmpty() || m_objects.contains(id)) {
            *error = QStringLiteral("an object of \"%1\" needs an identifier of its own").arg(entityName);
            return false;
        }
        ManagedObject *object = m_context->insertNewObjectForEntityForName(entityName);
        m_objects.insert(id, object);
        const QJsonObject values = seed.value(QStringLiteral("values")).toObject();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const platform::AttributeDescription *attribute = entity->attributeNamed(it.key());
            QVariant value;
            if (attribute && attribute->attributeType() == AttributeType::Binary) {
                const QByteArray picture = pictureData(it.value().toString());
                if (!picture.isEmpty())
                    value = picture;
            } else if (attribute) {
                value = valueFor(attribute->attributeType(), it.value());
            }
            // One check covers three cases that leave the value invalid: an attribute the entity
            // does not have, a value of the wrong kind, and a picture that gave no data.
            if (!value.isValid()) {
                *error = QStringLiteral("object \"%1\": the value of \"%2\" does not fit").arg(id, it.key());
                return false;
            }
            object->setValueForKey(value, it.key());
        }
    }
    for (const QJsonValue &entry : objects) {
        const QJsonObject seed = entry.toObject();
        const QString id = seed.value(QStringLiteral("id")).toString();
        // Never null here, as the first pass has recorded an object for each entry or ended the
        // build.
        ManagedObject *object = m_objects.value(id);
        const QJsonObject links = seed.value(QStringLiteral("links")).toObject();
        for (auto it = links.begin(); it != links.end(); ++it) {
            const platform::RelationshipDescription *relationship = object->entity()->relationshipNamed(it.key());
            if (!relationship) {
                *error = QStringLiteral("object \"%1\": no relationship \"%2\"").arg(id, it.key());
                return false;
            }
            // A single link and an array of links become the same list, so the loop below handles
            // both.
            QStringList targets;
            if (it.value().isArray()) {
                for (const QJsonValue &t : it.value().toArray())
                    targets << t.toString();
            } else {
                targets << it.value().toString();
            }
            // A to-one link accepts a text or an array with exactly one entry. A to-many link
            // accepts any number, and an empty array adds nothing.
            if (!relationship->isToMany() && targets.size() != 1) {
                *error = QStringLiteral("object \"%1\": \"%2\" links one object").arg(id, it.key());
                return false;
            }
            for (const QString &target : targets) {
                ManagedObject *other = resolve(target);
                if (!other) {
                    *error = QStringLiteral("object \"%1\": \"%2\" names the unknown \"%3\"").arg(id, it.key(), target);
                    return false;
                }
                if (relationship->isToMany())
                    object->addRelatedObject(other, it.key());
                else
                    object->setRelatedObject(other, it.key());
            }
        }
    }
    return true;
}
