/*
 * Works on the attributes of a store object through its entity description, so an attribute added
 * to the model is picked up here without a change. Values leave as a dictionary and come back from
 * one, or go straight into a newly inserted object of the same entity. The context supplies
 * insertion, pending changes and undo state. An object that has no entity or no context yet gets
 * an empty or null result, or nothing happens.
 */
#include "templates/FHManagedObject.h"

#include "platform/store/AttributeDescription.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/UndoManager.h"

FHManagedObject::FHManagedObject() = default;
FHManagedObject::~FHManagedObject() = default;

void FHManagedObject::awakeFromInsert()
{
    ManagedObject::awakeFromInsert();
}

void FHManagedObject::awakeFromFetch()
{
    ManagedObject::awakeFromFetch();
}

void FHManagedObject::willChangeValueForKey(const QString &key)
{
    ManagedObject::willChangeValueForKey(key);
}

void FHManagedObject::didChangeValueForKey(const QString &key)
{
    ManagedObject::didChangeValueForKey(key);
}

QVariantMap FHManagedObject::storedValuesDictionary() const
{
    QVariantMap values;
    if (!entity())
        return values;
    for (const platform::AttributeDescription *attribute : entity()->attributes()) {
        if (attribute->isTransient())
            continue;
        const QVariant value = attributeValue(attribute);
        // An attribute without a value gets no entry, so writing this dictionary to another object
        // with takeValuesFromDictionary does not clear what that object already holds there.
        if (value.isValid())
            values.insert(attribute->name(), value);
    }
    return values;
}

void FHManagedObject::takeValuesFromDictionary(const QVariantMap &values)
{
    if (!entity())
        return;
    // Walking the entity's attributes instead of the dictionary's keys is what drops unknown keys.
    // Transient attributes are not skipped here, unlike in storedValuesDictionary.
    for (const platform::AttributeDescription *attribute : entity()->attributes()) {
        const auto it = values.constFind(attribute->name());
        if (it != values.constEnd() && it->isValid())
            setValueForKey(*it, attribute->name());
    }
}

platform::ManagedObject *FHManagedObject::insertObjectOfEntity(const QString &entityName) const
{
    platform::Context *context = managedObjectContext();
    // A name the model lacks gives null here and never reaches the insert call.
    if (!context || !context->model().entityNamed(entityName))
        return nullptr;
    return context->insertNewObjectForEntityForName(entityName);
}

// A round trip through the dictionary would not do here: both of its halves skip invalid values,
// so a default set on insertion would survive in the copy.
platform::ManagedObject *FHManagedObject::insertCopyOfStoredAttributes() const
{
    if (!entity())
        return nullptr;
    platform::ManagedObject *copy = insertObjectOfEntity(entity()->name());
    if (!copy)
        return nullptr;
    // Values the insertion hook wrote are replaced by ours, absent ones too.
    for (const platform::AttributeDescription *attribute : entity()->attributes()) {
        if (!attribute->isTransient())
            copy->setValueForKey(attributeValue(attribute), attribute->name());
    }
    return copy;
}

void FHManagedObject::processPendingChanges() const
{
    if (platform::Context *context = managedObjectContext())
        context->processPendingChanges();
}

bool FHManagedObject::isUndoingOrRedoing() const
{
    const platform::Context *context = managedObjectContext();
    // No context and no undo manager both count as not undoing.
    const platform::UndoManager *undo = context ? context->undoManager() : nullptr;
    return undo && (undo->isUndoing() || undo->isRedoing());
}

qint64 FHManagedObject::integerForKey(const QString &key) const
{
    const QVariant value = valueForKey(key);
    // Text that is no number also comes out as 0, as toLongLong gives 0 when it cannot convert.
    return value.isValid() ? value.toLongLong() : 0;
}

bool FHManagedObject::hasAttribute(const QString &key) const
{
    return entity() && entity()->attributeNamed(key);
}
