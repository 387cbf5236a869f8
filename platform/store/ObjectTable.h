#pragma once

#include "platform/store/ManagedObject.h"

#include <QtGlobal>
#include <vector>

namespace platform {

// The objects of one table that a context has registered, by key: an open
// table of object pointers (a key is read from its object), so that each
// registration costs about ten bytes. Keys are handed out in sequence, and
// Fibonacci hashing spreads such runs evenly over the table, so it stays
// short to search while seven eighths full. The table does not own its objects.
class ObjectTable {
public:
    ManagedObject *find(qint64 key) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = slotOf(key);; i = (i + 1) & mask) {
            ManagedObject *object = m_slots[i];
            if (!object || object->m_key == key)
                return object;
        }
    }
    // Registers the object under its key; answers an object of the same key
    // that it replaces, if any.
    ManagedObject *insert(ManagedObject *object);
    // The object the key had, now removed; null when there was none.
    ManagedObject *remove(qint64 key);
    qsizetype size() const { return qsizetype(m_count); }

    // Every object, in no particular order; `f` must not change the table.
    template <typename F>
    void forEach(F f) const
    {
        for (ManagedObject *object : m_slots) {
            if (object)
                f(object);
        }
    }

private:
    // Fibonacci hashing: the top bits of the key times 2^64 / φ.
    size_t slotOf(qint64 key) const { return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> m_shift); }
    static qint64 keyOf(const ManagedObject *object) { return object->m_key; }
    void grow();

    std::vector<ManagedObject *> m_slots; // a power of two long, or empty
    size_t m_count = 0;
    int m_shift = 64;
};

} // namespace platform
