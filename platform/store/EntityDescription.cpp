/*
 * Holds the queries and building steps of an entity, plus the open-addressing hash table behind
 * its lookups by name. The add methods fill only the lists of owned properties; the name lists and
 * lookups read separate members, so an added property does not show up in them by that step alone.
 */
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
    // Starts at this entity, so it counts as its own kind. Pointers are compared, not names: a
    // same-named entity of another model does not match, and a null argument gives false.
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
    // The table holds untyped pointers, so this cast relies on only relationships being inserted
    // in it. Hidden ones are found too, and are turned into null here.
    const auto *r = static_cast<const RelationshipDescription *>(m_relationshipByName.find(name));
    return r && !r->isHidden() ? r : nullptr;
}

ManagedObject *EntityDescription::makeObject() const
{
    // A missing factory and one that returns null both fall back to a plain ManagedObject, so the
    // result is never null.
    ManagedObject *object = m_factory ? m_factory() : nullptr;
    return object ? object : new ManagedObject;
}

AttributeDescription &EntityDescription::addAttribute(const QString &name, AttributeType type)
{
    // Each description is allocated on its own, so the returned reference stays valid when later
    // additions make the vector grow.
    m_ownAttributes.push_back(std::make_unique<AttributeDescription>(name, type));
    return *m_ownAttributes.back();
}

RelationshipDescription &EntityDescription::addRelationship(const QString &name, const QString &destination,
                                                            bool toMany, const QString &inverseName,
                                                            DeleteRule rule)
{
    auto r = std::make_unique<RelationshipDescription>();
    r->m_name = name;
    // Destination and inverse are kept as names and not looked up here, so entities can refer to
    // each other in any order.
    r->m_destinationName = destination;
    r->m_toMany = toMany;
    r->m_inverseName = inverseName;
    r->m_deleteRule = rule;
    m_ownRelationships.push_back(std::move(r));
    return *m_ownRelationships.back();
}

size_t EntityDescription::NameTable::hashOf(QStringView name)
{
    // FNV-1a over the UTF-16 units.
    size_t hash = 1469598103934665603ull;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

void EntityDescription::NameTable::insert(const QString &name, const void *value)
{
    // Grows before the table would pass half full: the first insert makes 16 slots, the eighth
    // still fits (8 * 2 = 16), and the ninth (18 > 16) doubles it to 32. The free slots this
    // leaves are what end the probing loops here and in find.
    if ((m_count + 1) * 2 > m_entries.size()) {
        std::vector<Entry> old;
        old.swap(m_entries);
        m_entries.resize(old.empty() ? 16 : old.size() * 2);
        m_count = 0;
        // A slot depends on the mask, so entries must be placed anew after a resize. The count
        // restarts at zero because these nested inserts count them again.
        for (Entry &entry : old) {
            if (entry.value)
                insert(entry.name, entry.value);
        }
    }
    const size_t mask = m_entries.size() - 1;
    // Linear probing: with 16 slots the mask is 15, and a search that passes slot 15 goes on at
    // slot 0.
    for (size_t i = hashOf(name) & mask;; i = (i + 1) & mask) {
        Entry &entry = m_entries[i];
        // A null value marks a free slot, so stored values must not be null.
        if (!entry.value) {
            entry.name = name;
            entry.value = value;
            ++m_count;
            return;
        }
        if (entry.name == name) {
            entry.value = value;
            return;
        }
    }
}

const void *EntityDescription::NameTable::find(QStringView name) const
{
    // Without slots the mask would wrap to the largest size_t and the first probe would read out
    // of bounds.
    if (m_entries.empty())
        return nullptr;
    const size_t mask = m_entries.size() - 1;
    for (size_t i = hashOf(name) & mask;; i = (i + 1) & mask) {
        const Entry &entry = m_entries[i];
        // A free slot proves the name absent, since insert would have used it. This holds because
        // entries are never removed.
        if (!entry.value)
            return nullptr;
        if (entry.name.size() == name.size() && QStringView(entry.name) == name)
            return entry.value;
    }
}

} // namespace platform
