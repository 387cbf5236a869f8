#pragma once

#include "platform/store/ManagedObject.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

// The base of every entity of the document: the copy rules that decide what
// a copy dictionary carries, duplication, copying the shared attributes from
// an object of another entity, and the property bag kept as an XML property
// list in the `properties` attribute.
class QVObject : public platform::ManagedObject {
public:
    QVObject();
    ~QVObject() override;

    // Copy rules: the attributes a copy carries (every attribute of the
    // entity, transient ones and `properties` included), the owned
    // relationships copied whole, and the ones carried as references.
    virtual QStringList attributesToCopy() const;
    virtual QStringList relationshipsToCopy() const;
    virtual QStringList relationshipsToLink() const;

    // A new object of the same entity made through the copy dictionaries of
    // the data layer, or null when no data layer is there to make it.
    QVObject *duplicate();
    // The data layer sets how duplicates are made; one per process. Returns
    // the handler it replaces, so that whoever stands in for a while can put
    // the data layer's back.
    using DuplicateHandler = std::function<QVObject *(QVObject *)>;
    static DuplicateHandler setDuplicateHandler(DuplicateHandler handler);

    // Sets the stored, non-transient attributes this entity shares with
    // `source`'s entity to `source`'s values (absent ones clear). Relationships
    // are left alone.
    void copyAttributesFromObject(platform::ManagedObject *source);

    // The property bag.
    void initializePropertiesIfNeeded();
    void updateProperties();
    QVariant valueForProperty(const QString &key);
    // An absent value removes the key.
    void setValueForProperty(const QVariant &value, const QString &key);
    void removeValueForProperty(const QString &key);

private:
    // Decoded once per object and kept; absent until the first bag operation.
    std::unique_ptr<QVariantMap> m_propertyList;
};
