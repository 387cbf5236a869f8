#pragma once

#include "platform/store/AttributeDescription.h"
#include "platform/store/ObjectValues.h"
#include "platform/store/RelationshipDescription.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class ManagedObject;
class Model;

// Makes the bare object of an entity's class; the context sets it up.
using ObjectFactory = std::function<ManagedObject *()>;

// One entity of a model: its class, place in the inheritance tree, attributes
// and relationships. Built through Model, read-only once the model is final.
class EntityDescription {
public:
    const QString &name() const { return m_name; }
    bool isAbstract() const { return m_abstract; }
    const EntityDescription *superentity() const { return m_super; }
    const std::vector<const EntityDescription *> &subentities() const { return m_subentities; }
    // The topmost ancestor; its table holds the rows of the whole tree.
    const EntityDescription *rootEntity() const { return m_root; }
    // This entity and every descendant, this one first, in model order.
    const std::vector<const EntityDescription *> &selfAndDescendants() const { return m_family; }
    // Whether this entity is `other` or one of its descendants.
    bool isKindOfEntity(const EntityDescription *other) const;
    const Model *model() const { return m_model; }
    // Position in the model's entity table.
    int index() const { return m_index; }

    // Every attribute, inherited ones first, in declaration order.
    const std::vector<const AttributeDescription *> &attributes() const { return m_attributes; }
    QStringList attributeNames() const;
    const AttributeDescription *attributeNamed(const QString &name) const
    {
        return static_cast<const AttributeDescription *>(m_attributeByName.find(name));
    }

    // Every relationship the model declares, inherited ones first; the
    // store's hidden inverses are left out.
    const std::vector<const RelationshipDescription *> &relationships() const { return m_relationships; }
    QStringList relationshipNames() const;
    const RelationshipDescription *relationshipNamed(const QString &name) const;
    // All relationships including hidden ones; objects keep their
    // relationship slots in this order (RelationshipDescription::index()).
    const std::vector<const RelationshipDescription *> &allRelationships() const { return m_allRelationships; }

    ManagedObject *makeObject() const;
    // How its objects keep their values (attributes, then every relationship).
    const ObjectValues::Layout &valueLayout() const { return m_valueLayout; }

    // Building (before Model::finalize).
    EntityDescription &setAbstract(bool abstract) { m_abstract = abstract; return *this; }
    AttributeDescription &addAttribute(const QString &name, AttributeType type);
    RelationshipDescription &addRelationship(const QString &name, const QString &destination, bool toMany,
                                             const QString &inverseName = QString(),
                                             DeleteRule rule = DeleteRule::Nullify);

private:
    friend class Model;
    EntityDescription(Model *model, const QString &name, ObjectFactory factory, const QString &superName);

    Model *m_model;
    QString m_name;
    QString m_superName;
    ObjectFactory m_factory;
    bool m_abstract = false;
    int m_index = -1;
    const EntityDescription *m_super = nullptr;
    const EntityDescription *m_root = nullptr;
    std::vector<const EntityDescription *> m_subentities;
    std::vector<const EntityDescription *> m_family;
    // Declared here (owned) ...
    std::vector<std::unique_ptr<AttributeDescription>> m_ownAttributes;
    std::vector<std::unique_ptr<RelationshipDescription>> m_ownRelationships;
    // ... and all of them, inherited first.
    std::vector<const AttributeDescription *> m_attributes;
    std::vector<const RelationshipDescription *> m_relationships;
    std::vector<const RelationshipDescription *> m_allRelationships;
    // Names to properties, found with a hash that is cheap for the short
    // names of a model: key-value access looks a name up at every read and
    // write, and QHash hashes texts with a keyed hash that costs more than
    // the rest of such a read.
    class NameTable {
    public:
        void insert(const QString &name, const void *value);
        const void *find(QStringView name) const;

    private:
        struct Entry {
            QString name;
            const void *value = nullptr;
        };
        static size_t hashOf(QStringView name);
        std::vector<Entry> m_entries; // a power of two long, at most half full
        size_t m_count = 0;
    };
    NameTable m_attributeByName;
    NameTable m_relationshipByName;
    ObjectValues::Layout m_valueLayout;
};

} // namespace platform
