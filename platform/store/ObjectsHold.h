#pragma once

#include <QList>
#include <QVariant>
#include <memory>
#include <vector>

namespace platform {

class Context;
class ManagedObject;

// A counted hold on the objects of the contexts whose objects a view,
// control, menu or list keeps. A context that goes (the document reads the
// file again, reverts, moves to a copy) while a hold on its objects remains
// leaves them alive as inert objects, and they are freed off the window's
// thread once the last hold goes (see Context::letGo): whatever keeps an
// object past a change of state holds one, and reaches no freed memory
// however late it is refilled, or if never.
//
// Taken on the thread of the objects' context, while it lives; an object
// whose context has already gone adds nothing (its memory is held by
// whatever held it then).
class ObjectsHold {
public:
    ObjectsHold() = default;
    // The objects of `object`'s context.
    static ObjectsHold of(const ManagedObject *object);
    // The contexts of every object `value` holds: an object, a list of
    // objects or of values holding them (a represented object, a table's
    // items, a pop-up's list).
    static ObjectsHold of(const QVariant &value);
    static ObjectsHold of(const QVariantList &values);
    static ObjectsHold of(const QList<ManagedObject *> &objects);

    // Holds what `other` holds too.
    void add(const ObjectsHold &other);
    bool isEmpty() const { return m_kept.empty(); }
    // How many contexts' objects it holds.
    qsizetype contexts() const { return qsizetype(m_kept.size()); }
    void clear() { m_kept.clear(); }

private:
    void add(const ManagedObject *object);
    void add(const QVariant &value);

    std::vector<std::shared_ptr<void>> m_kept;
};

} // namespace platform
