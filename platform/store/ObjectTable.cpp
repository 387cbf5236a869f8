#include "platform/store/ObjectTable.h"

#include "platform/store/ManagedObject.h"

#include <bit>

namespace platform {

void ObjectTable::grow()
{
    std::vector<ManagedObject *> old;
    old.swap(m_slots);
    const size_t capacity = old.empty() ? 16 : old.size() * 2;
    m_slots.assign(capacity, nullptr);
    m_shift = 64 - std::countr_zero(capacity);
    const size_t mask = capacity - 1;
    for (ManagedObject *object : old) {
        if (!object)
            continue;
        size_t i = slotOf(keyOf(object));
        while (m_slots[i])
            i = (i + 1) & mask;
        m_slots[i] = object;
    }
}

ManagedObject *ObjectTable::insert(ManagedObject *object)
{
    // At most seven eighths full.
    if ((m_count + 1) * 8 > m_slots.size() * 7)
        grow();
    const qint64 key = keyOf(object);
    const size_t mask = m_slots.size() - 1;
    size_t i = slotOf(key);
    for (; m_slots[i]; i = (i + 1) & mask) {
        if (keyOf(m_slots[i]) == key) {
            ManagedObject *replaced = m_slots[i];
            m_slots[i] = object;
            return replaced == object ? nullptr : replaced;
        }
    }
    m_slots[i] = object;
    ++m_count;
    return nullptr;
}

ManagedObject *ObjectTable::remove(qint64 key)
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    size_t i = slotOf(key);
    while (m_slots[i] && keyOf(m_slots[i]) != key)
        i = (i + 1) & mask;
    ManagedObject *removed = m_slots[i];
    if (!removed)
        return nullptr;
    // Backward shift: every later object of the run that may move into the
    // hole does, so that no search stops early at it.
    size_t hole = i;
    for (size_t j = (i + 1) & mask; m_slots[j]; j = (j + 1) & mask) {
        const size_t home = slotOf(keyOf(m_slots[j]));
        // The object at j may fill the hole unless its home lies cyclically
        // in (hole, j].
        const bool homeAfterHole = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeAfterHole) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = nullptr;
    --m_count;
    return removed;
}

} // namespace platform
