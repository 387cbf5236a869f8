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

} // namespace platform
