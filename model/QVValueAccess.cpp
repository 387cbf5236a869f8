/*
 * Turns stored attribute values into typed ones and back for the entity accessors. A read finds
 * the attribute's description by key, takes the typed path of the store when the declared type
 * matches, and otherwise converts the generic value. A null object, an unknown key and an absent
 * value all read as nothing. Writes pass a value, or an invalid QVariant for nothing, to
 * setValueForKey and do nothing on a null object.
 */
#include "model/QVValueAccess.h"

#include "platform/store/AttributeDescription.h"
#include "platform/store/ManagedObject.h"

#include <QByteArray>

using platform::Decimal;

QVariant QVValueAccess::stored(const platform::ManagedObject *object, const QString &key)
{
    if (!object)
        return QVariant();
    if (const platform::AttributeDescription *attribute = object->attributeForKey(key))
        return object->attributeValue(attribute);
    return QVariant();
}

std::optional<Decimal> QVValueAccess::toDecimal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Decimal is a custom type whose id is given at run time, so it cannot be a case label in the
    // switch below and is tested first.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        // The signed kinds all fit in 64 bits, so one widening call serves them.
        return Decimal::fromInt64(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        // Unsigned kinds keep their own path because a value above 9223372036854775807 does not
        // fit in a signed 64-bit integer.
        return Decimal(static_cast<unsigned long long>(value.toULongLong()));
    case QMetaType::Bool:
        return Decimal(value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(value.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const Decimal d = Decimal::fromString(value.toString(), &ok);
        // Text counts only when it parses: "12.5" gives 12.5, while "abc" gives nothing rather
        // than 0.
        return ok ? std::optional<Decimal>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QVariant QVValueAccess::fromDecimal(const std::optional<Decimal> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

std::optional<Decimal> QVValueAccess::decimal(const platform::ManagedObject *object, const QString &key)
{
    // A null object and an unknown key end up as the same null attribute, so one test covers both.
    const platform::AttributeDescription *attribute = object ? object->attributeForKey(key) : nullptr;
    if (!attribute)
        return std::nullopt;
    // Goes by the declared type of the attribute, not by the kind of value found. Attributes
    // declared otherwise are converted by toDecimal.
    if (attribute->attributeType() == platform::AttributeType::Decimal)
        return object->decimalAttributeValue(attribute);
    return toDecimal(object->attributeValue(attribute));
}

Decimal QVValueAccess::decimalOrZero(const platform::ManagedObject *object, const QString &key)
{
    return decimal(object, key).value_or(Decimal());
}

std::optional<qint64> QVValueAccess::integer(const platform::ManagedObject *object, const QString &key)
{
    const platform::AttributeDescription *attribute = object ? object->attributeForKey(key) : nullptr;
    if (!attribute)
        return std::nullopt;
    // The three integer widths share one typed read. Any other declared type leaves the switch and
    // is converted from its generic value.
    switch (attribute->attributeType()) {
    case platform::AttributeType::Integer16:
    case platform::AttributeType::Integer32:
    case platform::AttributeType::Integer64:
        return object->integerAttributeValue(attribute);
    default:
        break;
    }
    const QVariant value = object->attributeValue(attribute);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // QVariant's own integer conversion is meant for built-in types, so a Decimal is unpacked and
    // converted by its own method.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toInt64();
    bool ok = false;
    const qint64 result = value.toLongLong(&ok);
    // The flag tells a real 0 from a failed conversion: "0" reads as 0, "abc" as nothing.
    return ok ? std::optional<qint64>(result) : std::nullopt;
}

std::optional<bool> QVValueAccess::boolean(const platform::ManagedObject *object, const QString &key)
{
    const QVariant value = stored(object, key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Any Decimal other than zero is true, so 0.5 reads as true.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return !value.value<Decimal>().isZero();
    return value.toBool();
}

// No conversion is tried: text or a number under the key reads as nothing, even if it could be
// understood as a date.
std::optional<platform::Date> QVValueAccess::date(const platform::ManagedObject *object, const QString &key)
{
    const platform::AttributeDescription *attribute = object ? object->attributeForKey(key) : nullptr;
    if (!attribute)
        return std::nullopt;
    if (attribute->attributeType() == platform::AttributeType::Date)
        return object->dateAttributeValue(attribute);
    const QVariant value = object->attributeValue(attribute);
    if (value.metaType() == QMetaType::fromType<platform::Date>())
        return value.value<platform::Date>();
    return std::nullopt;
}

QString QVValueAccess::string(const platform::ManagedObject *object, const QString &key)
{
    const QVariant value = stored(object, key);
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

QByteArray QVValueAccess::data(const platform::ManagedObject *object, const QString &key)
{
    const QVariant value = stored(object, key);
    if (!value.isValid() || value.isNull())
        return QByteArray();
    return value.toByteArray();
}

void QVValueAccess::setDecimal(platform::ManagedObject *object, const QString &key, const std::optional<Decimal> &value)
{
    // An absent number arrives as an invalid QVariant, which keeps "no value" apart from a stored
    // 0.
    if (object)
        object->setValueForKey(fromDecimal(value), key);
}

void QVValueAccess::setInteger(platform::ManagedObject *object, const QString &key, const std::optional<qint64> &value)
{
    if (object)
        object->setValueForKey(value ? QVariant::fromValue(*value) : QVariant(), key);
}

void QVValueAccess::setBoolean(platform::ManagedObject *object, const QString &key, const std::optional<bool> &value)
{
    if (object)
        object->setValueForKey(value ? QVariant(*value) : QVariant(), key);
}

void QVValueAccess::setDate(platform::ManagedObject *object, const QString &key,
                            const std::optional<platform::Date> &value)
{
    if (object)
        object->setValueForKey(value ? QVariant::fromValue(*value) : QVariant(), key);
}

void QVValueAccess::setString(platform::ManagedObject *object, const QString &key, const QString &value)
{
    // Null and empty differ here: a null QString clears the attribute, while an empty one is
    // stored as a value. Callers that want to clear a text must pass QString().
    if (object)
        object->setValueForKey(value.isNull() ? QVariant() : QVariant(value), key);
}

void QVValueAccess::setData(platform::ManagedObject *object, const QString &key, const QByteArray &value)
{
    // The same rule as for text: a null array clears the attribute, an empty one is stored.
    if (object)
        object->setValueForKey(value.isNull() ? QVariant() : QVariant(value), key);
}
