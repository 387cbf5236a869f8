#include "platform/store/EntityDescription.h"

#include "platform/store/ManagedObject.h"

namespace platform {

EntityDescription::EntityDescription(Model *model, const QString &name, ObjectFactory factory,
                                     const QString &superName)
    : m_model(model), m_name(name), m_superName(superName), m_factory(std::move(factory))
{
}

bool EntityDescription::isKindOfEntity(const EntityDescription *other) const
{
    for (const EntityDescription *e = this; e; e = e->m_super) {
        if (e == other)
            return true;
    }
    return false;
}

QStringList EntityDescription::attributeNames() const
{
    QStringList names;
    names.reserve(int(m_attributes.size()));
    for (const AttributeDescription *a : m_attributes)
        names.append(a->name());
    return names;
}

QStringList EntityDescription::relationshipNames() const
{
    QStringList names;
    for (const RelationshipDescription *r : m_relationships)
        names.append(r->name());
    return names;
}

const RelationshipDescription *EntityDescription::relationshipNamed(const QString &name) const
{
    const RelationshipDescription *r = m_relationshipByName.value(name);
    return r && !r->isHidden() ? r : nullptr;
}

ManagedObject *EntityDescription::makeObject() const
{
    ManagedObject *object = m_factory ? m_factory() : nullptr;
    return object ? object : new ManagedObject;
}

AttributeDescription &EntityDescription::addAttribute(const QString &name, AttributeType type)
{
    m_ownAttributes.push_back(std::make_unique<AttributeDescription>(name, type));
    return *m_ownAttributes.back();
}

RelationshipDescription &EntityDescription::addRelationship(const QString &name, const QString &destination,
                                                            bool toMany, const QString &inverseName,
                                                            DeleteRule rule)
{
    auto r = std::make_unique<RelationshipDescription>();
    r->m_name = name;
    r->m_destinationName = destination;
    r->m_toMany = toMany;
    r->m_inverseName = inverseName;
    r->m_deleteRule = rule;
    m_ownRelationships.push_back(std::move(r));
    return *m_ownRelationships.back();
}

} // namespace platform
