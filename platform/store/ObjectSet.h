#pragma once

#include <QHash>
#include <vector>

namespace platform {

class ManagedObject;

// The members of one object's to-many relationship: an unordered set that
// stays cheap for the few members most relationships have and for the many
// that a client's invoices can reach.
class ObjectSet {
public:
    bool contains(ManagedObject *object) const;
    // Both answer whether the set changed.
    bool insert(ManagedObject *object);
    bool remove(ManagedObject *object);
    void clear();
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const std::vector<ManagedObject *> &items() const { return m_items; }

private:
    static constexpr size_t IndexThreshold = 24;
    std::vector<ManagedObject *> m_items;
    QHash<ManagedObject *, size_t> m_index; // filled only past the threshold
};

} // namespace platform
