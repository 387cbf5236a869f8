/*
 * Turns a managed object into a nested map for copying and checks maps that come back. Writing
 * recurses through the relationships an object copies, while those it links become small records
 * of URI text and entity name. Checking walks the same shape with one Checker, which carries the
 * model and a running count of objects. Both directions take the relationship lists from the
 * entity's own class and share the key names and the null marker.
 */
#include "model/QVCopyDictionary.h"

#include "model/QVObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectID.h"
#include "platform/store/RelationshipDescription.h"
#include "platform/store/StoreValues.h"

#include <QUrl>
#include <cmath>
#include <limits>
#include <memory>

using platform::AttributeDescription;
using platform::AttributeType;
using platform::EntityDescription;

const QString QVCopyDictionary::URIRepresentationKey = QStringLiteral("URIRepresentation");
const QString QVCopyDictionary::EntityKey = QStringLiteral("entity");
const QString QVCopyDictionary::LinkIDKey = QStringLiteral("id");

namespace {

enum class Rules { Copy, Link };

// The copy rules belong to the entity classes; a bare object of the class,
// never inserted anywhere, answers them without a dictionary having to make
// anything first.
QStringList rulesOf(const EntityDescription *entity, Rules which)
{
    if (!entity)
        return QStringList();
    // The prototype is owned here and destroyed on return; the lists go out by value, so nothing
    // refers to it afterwards.
    std::unique_ptr<platform::ManagedObject> prototype(entity->makeObject());
    const auto *object = dynamic_cast<const QVObject *>(prototype.get());
    // An entity whose class is no QVObject has no copy rules, so it copies and links nothing.
    if (!object)
        return QStringList();
    return which == Rules::Copy ? object->relationshipsToCopy() : object->relationshipsToLink();
}

// Bool is left out on purpose of this list: attributeValue admits it separately, and just for
// integer and boolean attributes.
bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool integerFits(const QVariant &value, AttributeType type)
{
    // An unsigned value above the signed maximum would turn negative in toLongLong(). For example
    // 18446744073709551615 would read as -1 and pass even as a 16-bit integer, so it is refused
    // before the conversion.
    if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong) {
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
    }
    const qint64 v = value.toLongLong();
    switch (type) {
    case AttributeType::Integer16:
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    case AttributeType::Integer32:
        return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    // The remaining types have no narrower range to keep; whatever fits 64 signed bits passes.
    default:
        return true;
    }
}

// State of one check. The count runs through the whole recursion and is not reset, so a check
// needs a Checker of its own.
struct Checker {
    const platform::Model &model;
    int objects = 0;

    bool linkList(const QVariant &value)
    {
        if (QVCopyDictionary::isNull(value))
            return true; // a missing relationship reads as an empty one
        if (value.metaType().id() != QMetaType::QVariantList)
            return false;
        const QVariantList records = value.toList();
        // The bound holds for one list of links; link records do not add to the object count.
        if (records.size() > QVCopyDictionary::MaxObjects)
            return false;
        for (const QVariant &record : records) {
            if (record.metaType().id() != QMetaType::QVariantMap)
                return false;
            const QVariantMap map = record.toMap();
            const QVariant id = map.value(QVCopyDictionary::LinkIDKey);
            const QVariant entity = map.value(QVCopyDictionary::EntityKey);
            // A missing key gives an invalid QVariant, whose type is not a string, so both keys
            // are required.
            if (id.metaType().id() != QMetaType::QString || entity.metaType().id() != QMetaType::QString)
                return false;
            if (id.toString().size() > 4096 || entity.toString().size() > 256)
                return false;
        }
        return true;
    }

    bool dictionary(const QVariant &value, const EntityDescription *requiredKind, const QStringList &accepted,
                    int depth)
    {
        // The root has depth 0, so depths 0 to 8 pass, nine levels in all. The count is raised
        // before it is compared: object 200000 passes and the next one fails.
        if (depth > QVCopyDictionary::MaxDepth || ++objects > QVCopyDictionary::MaxObjects)
            return false;
        if (value.metaType().id() != QMetaType::QVariantMap)
            return false;
        const QVariantMap map = value.toMap();
        const QVariant entityValue = map.value(QVCopyDictionary::EntityKey);
        if (entityValue.metaType().id() != QMetaType::QString)
            return false;
        const QString entityName = entityValue.toString();
        if (!QVCopyDictionary::creatableEntityNames().contains(entityName))
            return false;
        // The accepted names restrict the root alone. Nested calls pass an empty list and are held
        // to the kind of the relationship's destination instead.
        if (!accepted.isEmpty() && !accepted.contains(entityName))
            return false;
        const EntityDescription *entity = model.entityNamed(entityName);
        if (!entity || entity->isAbstract())
            return false;
        if (requiredKind && !entity->isKindOfEntity(requiredKind))
            return false;

        // Walks the declared attributes rather than the map's keys, so a key that the entity does
        // not declare has no influence on the result.
        for (const AttributeDescription *attribute : entity->attributes()) {
            const auto it = map.constFind(attribute->name());
            if (it == map.constEnd())
                continue;
            bool ok = false;
            QVCopyDictionary::attributeValue(*it, attribute, &ok);
            if (!ok)
                return false;
        }
        for (const QString &name : QVCopyDictionary::relationshipsToCopy(entity)) {
            const platform::RelationshipDescription *relationship = entity->relationshipNamed(name);
            const QVariant children = map.value(name);
            // A null or missing list of children counts as an empty one, as it does for links.
            if (!relationship || QVCopyDictionary::isNull(children))
                continue;
            if (children.metaType().id() != QMetaType::QVariantList)
                return false;
            const QVariantList list = children.toList();
            for (const QVariant &child : list) {
                if (!dictionary(child, relationship->destinationEntity(), QStringList(), depth + 1))
                    return false;
            }
        }
        for (const QString &name : QVCopyDictionary::relationshipsToLink(entity)) {
            if (!linkList(map.value(name)))
                return false;
        }
        return true;
    }
};

} // namespace

const QStringList &QVCopyDictionary::creatableEntityNames()
{
    // createObjectForEntityName() in QVDatabase has a branch for each of these names; a name added
    // here needs one there.
    static const QStringList names = {
        QStringLiteral("Project"),  QStringLiteral("Invoice"),   QStringLiteral("RecurringInvoice"),
        QStringLiteral("Client"),   QStringLiteral("Payment"),   QStringLiteral("Timer"),
        QStringLiteral("Material"), QStringLiteral("Inventory"), QStringLiteral("Account"),
        QStringLiteral("Currency"), QStringLiteral("Tax"),       QStringLiteral("TimerInterval"),
    };
    return names;
}

QStringList QVCopyDictionary::relationshipsToCopy(const EntityDescription *entity)
{
    return rulesOf(entity, Rules::Copy);
}

QStringList QVCopyDictionary::relationshipsToLink(const EntityDescription *entity)
{
    return rulesOf(entity, Rules::Link);
}

bool QVCopyDictionary::isNull(const QVariant &value)
{
    return !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
}

QVariant QVCopyDictionary::nullValue()
{
    // This variant is valid, so the key stays in the map with an explicit "no value", yet isNull()
    // treats it like a missing entry.
    return QVariant::fromValue(nullptr);
}

// Works in two steps: the value's own type must suit the attribute, and then the store's coercion
// must give a valid result. Text is not parsed, so the string "12" fails for an integer attribute
// although QVariant could convert it.
QVariant QVCopyDictionary::attributeValue(const QVariant &value, const AttributeDescription *attribute, bool *ok)
{
    *ok = true;
    if (isNull(value) || !attribute)
        return QVariant();
    const int id = value.metaType().id();
    const AttributeType type = attribute->attributeType();
    bool good = false;
    // A type without a case leaves `good` false and is refused.
    switch (type) {
    case AttributeType::String:
        good = id == QMetaType::QString && value.toString().size() <= MaxTextLength;
        break;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        // Booleans and integers may stand for each other, here and in the Boolean case.
        good = (isIntegerType(id) && integerFits(value, type)) || id == QMetaType::Bool;
        break;
    case AttributeType::Boolean:
        good = id == QMetaType::Bool || (isIntegerType(id) && integerFits(value, type));
        break;
    case AttributeType::Decimal:
        good = value.metaType() == QMetaType::fromType<platform::Decimal>() || (isIntegerType(id) && integerFits(value, type));
        break;
    case AttributeType::Double:
    case AttributeType::Float:
        good = id == QMetaType::Double || id == QMetaType::Float || (isIntegerType(id) && integerFits(value, type));
        // Infinity and NaN are refused; integers skip this test because they are finite.
        if (good && (id == QMetaType::Double || id == QMetaType::Float))
            good = std::isfinite(value.toDouble());
        break;
    case AttributeType::Date:
        good = value.metaType() == QMetaType::fromType<platform::Date>()
               && std::isfinite(value.value<platform::Date>().secondsSinceEpoch());
        break;
    case AttributeType::Binary:
    case AttributeType::Archived:
        // The limit is 64 << 20, that is 67108864 bytes for one value.
        good = id == QMetaType::QByteArray && value.toByteArray().size() <= MaxDataSize;
        break;
    }
    if (!good) {
        *ok = false;
        return QVariant();
    }
    const QVariant coerced = platform::StoreValues::coerce(type, value);
    if (!coerced.isValid())
        *ok = false;
    return coerced;
}

bool QVCopyDictionary::isAcceptable(const QVariant &dictionary, const platform::Model &model,
                                    const QStringList &accepted)
{
    Checker checker{model};
    return checker.dictionary(dictionary, nullptr, accepted, 0);
}

// Recurses into the copied relationships without a depth limit, so the copy rules of the classes
// must not lead in a circle. A null object or one without an entity gives an empty map.
QVariantMap QVCopyDictionary::copyDictionaryForObject(QVObject *object)
{
    QVariantMap dictionary;
    if (!object || !object->entity())
        return dictionary;
    const EntityDescription *entity = object->entity();
    dictionary.insert(URIRepresentationKey, object->objectID().URIRepresentation());

    const QVariantMap attributes = object->dictionaryWithValuesForKeys(object->attributesToCopy());
    // An absent value is written as the null marker, so the key is still there for the reader.
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        dictionary.insert(it.key(), it.value().isValid() ? it.value() : nullValue());

    // Inserted after the attributes, so that an attribute with the same key could not replace the
    // entity name.
    dictionary.insert(EntityKey, entity->name());

    for (const QString &name : object->relationshipsToCopy()) {
        QVariantList children;
        const platform::RelationshipDescription *relationship = entity->relationshipNamed(name);
        if (relationship && relationship->isToMany()) {
            const platform::ObjectList members = object->relatedObjects(name);
            children.reserve(members.size());
            for (platform::ManagedObject *member : members)
                children.append(copyDictionaryForObject(dynamic_cast<QVObject *>(member)));
        } else if (relationship) {
            // A to-one relationship is also written as a list, with no or one element, so the
            // checker and the builder need no second form.
            if (auto *member = dynamic_cast<QVObject *>(object->relatedObject(name)))
                children.append(copyDictionaryForObject(member));
        }
        dictionary.insert(name, children);
    }

    // Linked objects are recorded and not entered, so a reference back to an owner does not start
    // the walk again.
    for (const QString &name : object->relationshipsToLink()) {
        QVariantList links;
        const platform::RelationshipDescription *relationship = entity->relationshipNamed(name);
        platform::ObjectList targets;
        if (relationship && relationship->isToMany()) {
            targets = object->relatedObjects(name);
        } else if (relationship) {
            if (platform::ManagedObject *target = object->relatedObject(name))
                targets.append(target);
        }
        links.reserve(targets.size());
        for (platform::ManagedObject *target : targets) {
            // The ID goes in as text because linkList() demands a string, unlike the URL under
            // URIRepresentationKey that QVDatabase reads.
            links.append(QVariantMap{{LinkIDKey, target->objectID().URIText()},
                                     {EntityKey, target->entity()->name()}});
        }
        dictionary.insert(name, links);
    }
    return dictionary;
}
