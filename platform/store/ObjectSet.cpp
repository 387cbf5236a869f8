/*
 * Keeps the member pointers without duplicates in a vector, searched linearly until an insertion
 * takes it past 24 members; from then on a hash from member to vector position answers lookups.
 * The hash, once filled, must mirror the vector exactly, so insertions and removals update both.
 * It stays in use when the set shrinks again, until no member is left.
 */
#include "platform/store/ObjectSet.h"

#include <algorithm>

namespace platform {

bool ObjectSet::contains(ManagedObject *object) const
{
    if (!m_index.isEmpty())
        return m_index.contains(object);
    return std::find(m_items.begin(), m_items.end(), object) != m_items.end();
}

bool ObjectSet::insert(ManagedObject *object)
{
    if (!object || contains(object))
        return false;
    m_items.push_back(object);
    if (!m_index.isEmpty()) {
        m_index.insert(object, m_items.size() - 1);
    } else if (m_items.size() > IndexThreshold) {
        // The 25th member triggers this, indexing the 24 earlier ones with it.
        for (size_t i = 0; i < m_items.size(); ++i)
            m_index.insert(m_items[i], i);
    }
    return true;
}

bool ObjectSet::remove(ManagedObject *object)
{
    size_t position;
    if (!m_index.isEmpty()) {
        auto it = m_index.find(object);
        if (it == m_index.end())
            return false;
        position = it.value();
        m_index.erase(it);
    } else {
        auto it = std::find(m_items.begin(), m_items.end(), object);
        if (it == m_items.end())
            return false;
        position = size_t(it - m_items.begin());
    }
    // Membership has no order, so the last member fills the gap.
    if (position + 1 != m_items.size()) {
        m_items[position] = m_items.back();
        if (!m_index.isEmpty())
            m_index[m_items[position]] = position;
    }
    m_items.pop_back();
    return true;
}

void ObjectSet::clear()
{
    m_items.clear();
    m_index.clear();
}

} // namespace platform
