#pragma once

#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"

namespace platform {

// For as long as it lives, what an editor sets on an object is what the
// user typed, when the user typed it: a value typed again as the object
// holds it is the user's all the same, and the save checks it against the
// file (Context::beginTypedValues). Without typing it is an ordinary set,
// so that a field the user only passed through claims nothing.
class TypedValues {
public:
    TypedValues(const ManagedObject *object, bool typed)
        : m_context(typed && object ? object->managedObjectContext() : nullptr)
    {
        if (m_context)
            m_context->beginTypedValues();
    }
    ~TypedValues()
    {
        if (m_context)
            m_context->endTypedValues();
    }
    TypedValues(const TypedValues &) = delete;
    TypedValues &operator=(const TypedValues &) = delete;

private:
    // Only setters run inside: the context outlives the scope.
    Context *m_context;
};

// For as long as it lives, when `shownOnly`, what is set on objects of the
// file goes nowhere (Context::beginShownValues): a control the user did not
// change tells its end inside one, so that no listener writes back what it
// only showed.
class ShownValues {
public:
    explicit ShownValues(bool shownOnly = true) : m_on(shownOnly)
    {
        if (m_on)
            Context::beginShownValues();
    }
    ~ShownValues()
    {
        if (m_on)
            Context::endShownValues();
    }
    ShownValues(const ShownValues &) = delete;
    ShownValues &operator=(const ShownValues &) = delete;

private:
    bool m_on;
};

// What an editor writes from one of its controls: the user's value, set as
// typed, when the user changed the control (typed, picked, pasted,
// dragged); nothing at all when the control only shows it.
class UserValue {
public:
    UserValue(const ManagedObject *object, bool changedByUser) : m_typed(object, changedByUser), m_shown(!changedByUser)
    {
    }

private:
    TypedValues m_typed;
    ShownValues m_shown;
};

} // namespace platform
