#pragma once

#include "platform/store/ManagedObject.h"

#include <QString>
#include <QVariantMap>

namespace platform {
class Context;
}

// The base of the four template entities. It keeps no state of its own: the
// entities read and write every value by key, and the hooks pass straight on
// to the store. What the entities share lives here: inserting related
// objects, copying the stored values of an object into a new one, and the
// stored values as a description dictionary.
class FHManagedObject : public platform::ManagedObject {
public:
    FHManagedObject();
    ~FHManagedObject() override;

    void awakeFromInsert() override;
    void awakeFromFetch() override;
    void willChangeValueForKey(const QString &key) override;
    void didChangeValueForKey(const QString &key) override;

    // Every stored (not transient) attribute that has a value, by name.
    QVariantMap storedValuesDictionary() const;
    // Writes the values of `values` whose keys name attributes of the entity;
    // other keys are ignored and missing ones leave the attribute alone.
    void takeValuesFromDictionary(const QVariantMap &values);
    // Whether the entity has an attribute of that name.
    bool hasAttribute(const QString &key) const;

protected:
    // A new object of `entityName` in this object's context, or null outside
    // a context.
    platform::ManagedObject *insertObjectOfEntity(const QString &entityName) const;
    // A new object of this entity in this context with this object's stored
    // attributes (absent values included); relationships are left empty.
    platform::ManagedObject *insertCopyOfStoredAttributes() const;
    void processPendingChanges() const;
    // Whether the context's undo manager is undoing or redoing now.
    bool isUndoingOrRedoing() const;
    // An integer attribute; absent counts as 0.
    qint64 integerForKey(const QString &key) const;
};
