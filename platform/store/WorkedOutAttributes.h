#pragma once

#include <QString>

namespace platform {

// Attributes whose values the program works out or keeps for itself rather
// than takes from the user (a counter that follows the numbers the user
// confirms, say): a save of a context that holds its state of the file (see
// Context::setHoldsFileState) writes its value of one over another program's
// change of it since the state was read, instead of refusing the save.
// Another copy of this program working out the same value from what its own
// user did meets no refusal over it; what either user typed stays: a value
// the user typed in such an attribute (Context::beginTypedValues) meets
// another program's change of it as any typed value does.
class WorkedOutAttributes {
public:
    // Named by the entity whose objects are saved and the attribute's name;
    // declared with the model, before any save.
    static void add(const QString &entity, const QString &attribute);
    static bool contains(const QString &entity, const QString &attribute);
};

} // namespace platform
