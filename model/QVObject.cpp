/*
 * Supplies the default copy rules, the hook for duplication and the property bag. The bag is
 * decoded from the `properties` attribute on first use and then served from memory. Each set or
 * remove encodes the whole bag again, so a direct write to the attribute after decoding is not
 * seen by the bag and is replaced by its next write.
 */
#include "model/QVObject.h"

#include "kit/ZVConvert.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"

#include <QMutex>
#include <utility>

namespace {

const QString PropertiesKey = QStringLiteral("properties");

QMutex handlerLock;
QVObject::DuplicateHandler &duplicateHandler()
{
    static QVObject::DuplicateHandler handler;
    return handler;
}

} // namespace

QVObject::QVObject() = default;

QVObject::~QVObject() = default;

QStringList QVObject::attributesToCopy() const
{
    return entity() ? entity()->attributeNames() : QStringList();
}

QStringList QVObject::relationshipsToCopy() const
{
    return QStringList();
}

QStringList QVObject::relationshipsToLink() const
{
    return QStringList();
}

QVObject::DuplicateHandler QVObject::setDuplicateHandler(DuplicateHandler handler)
{
    QMutexLocker lock(&handlerLock);
    return std::exchange(duplicateHandler(), std::move(handler));
}

QVObject *QVObject::duplicate()
{
    DuplicateHandler handler;
    {
        // The handler is copied under the lock and called after its release. QMutex is not
        // recursive, so a handler that itself calls duplicate() would otherwise deadlock.
        QMutexLocker lock(&handlerLock);
        handler = duplicateHandler();
    }
    return handler ? handler(this) : nullptr;
}

void QVObject::copyAttributesFromObject(platform::ManagedObject *source)
{
    if (!source || !source->entity() || !entity())
        return;
    QStringList keys;
    // Only names known to both entities are asked for, since the dictionary is read from one
    // object and written to the other.
    for (const platform::AttributeDescription *attribute : entity()->attributes()) {
        if (!attribute->isTransient() && source->entity()->attributeNamed(attribute->name()))
            keys.append(attribute->name());
    }
    setValuesForKeysWithDictionary(source->dictionaryWithValuesForKeys(keys));
}

void QVObject::initializePropertiesIfNeeded()
{
    if (m_propertyList)
        return;
    // Created before the decoding, so unreadable data also counts as loaded and is not parsed
    // again.
    m_propertyList = std::make_unique<QVariantMap>();
    const QVariant stored = valueForKey(PropertiesKey);
    if (!stored.isValid())
        return;
    // Anything but a dictionary reads as an empty bag; the stored data stays
    // until the next write replaces it.
    const QVariant list = ZVConvert::propertyListFromData(stored.toByteArray());
    if (list.metaType().id() == QMetaType::QVariantMap)
        *m_propertyList = list.toMap();
}

void QVObject::updateProperties()
{
    // Without a decoded bag there is nothing to write, and the stored data must not be cleared.
    if (!m_propertyList)
        return;
    if (m_propertyList->isEmpty())
        setValueForKey(QVariant(), PropertiesKey);
    else
        setValueForKey(ZVConvert::dataFromPropertyList(QVariant(*m_propertyList)), PropertiesKey);
}

QVariant QVObject::valueForProperty(const QString &key)
{
    initializePropertiesIfNeeded();
    return m_propertyList->value(key);
}

void QVObject::setValueForProperty(const QVariant &value, const QString &key)
{
    initializePropertiesIfNeeded();
    if (value.isValid())
        m_propertyList->insert(key, value);
    else
        m_propertyList->remove(key);
    updateProperties();
}

void QVObject::removeValueForProperty(const QString &key)
{
    initializePropertiesIfNeeded();
    m_propertyList->remove(key);
    updateProperties();
}
