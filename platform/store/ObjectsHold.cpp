/*
 * Collects shared ownership of the kept objects of whole contexts, reached from single objects,
 * lists or variants. Each factory starts from an empty hold and feeds the private adders, which
 * all end in the one taking an object; that one shares its context's m_kept.
 */
#include "platform/store/ObjectsHold.h"

#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/StoreValues.h"

#include <algorithm>

namespace platform {

ObjectsHold ObjectsHold::of(const ManagedObject *object)
{
    ObjectsHold hold;
    hold.add(object);
    return hold;
}

ObjectsHold ObjectsHold::of(const QVariant &value)
{
    ObjectsHold hold;
    hold.add(value);
    return hold;
}

ObjectsHold ObjectsHold::of(const QVariantList &values)
{
    ObjectsHold hold;
    for (const QVariant &value : values)
        hold.add(value);
    return hold;
}

ObjectsHold ObjectsHold::of(const QList<ManagedObject *> &objects)
{
    ObjectsHold hold;
    for (const ManagedObject *object : objects)
        hold.add(object);
    return hold;
}

void ObjectsHold::add(const ObjectsHold &other)
{
    // Adding a hold to itself is harmless: every entry is found, so the vector never grows while
    // it is iterated.
    for (const std::shared_ptr<void> &kept : other.m_kept) {
        if (std::find(m_kept.cbegin(), m_kept.cend(), kept) == m_kept.cend())
            m_kept.push_back(kept);
    }
}

void ObjectsHold::add(const ManagedObject *object)
{
    const Context *context = object ? object->owningContext() : nullptr;
    // A null object adds nothing, so a hold made from nulls alone stays empty.
    if (!context || !context->m_kept)
        return;
    // A list's objects come from one context or a few: the hold counts
    // each once.
    const std::shared_ptr<Context::KeptObjects> &kept = context->m_kept;
    if (std::none_of(m_kept.cbegin(), m_kept.cend(), [&](const std::shared_ptr<void> &k) { return k == kept; }))
        m_kept.push_back(kept);
}

void ObjectsHold::add(const QVariant &value)
{
    if (ManagedObject *object = StoreValues::toObject(value)) {
        add(object);
    } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        // Lists may nest: [A, [B, C]], with A and B of one context and C of another, gives two
        // entries.
        for (const QVariant &each : value.toList())
            add(each);
    } else if (value.metaType() == QMetaType::fromType<QList<ManagedObject *>>()) {
        for (const ManagedObject *each : value.value<QList<ManagedObject *>>())
            add(each);
    }
}

} // namespace platform
