#pragma once

#include "platform/store/AttributeDescription.h"

#include <QVariant>
#include <optional>

namespace platform {

class ManagedObject;

// How the store reads, converts and compares the QVariant values of
// attributes, predicates and sorts, so that an integer 3, a decimal 3 and a
// double 3.0 are the same number wherever they meet.
class StoreValues {
public:
    // `value` as the type stores it; an invalid QVariant stays invalid, and
    // so does a value that cannot be converted (a text into an integer).
    static QVariant coerce(AttributeType type, const QVariant &value);
    // Whether `value` already has the in-memory representation of `type`.
    static bool hasType(AttributeType type, const QVariant &value);

    static bool isNumber(const QVariant &value);
    static bool isNull(const QVariant &value); // invalid, or a null object pointer
    // Semantic equality: numbers by value across types, texts exactly,
    // dates by instant, objects by identity, lists element-wise.
    static bool equals(const QVariant &a, const QVariant &b);
    // The order of two values of comparable kinds (-1, 0, 1); nothing when
    // they cannot be ordered (a text against a number, an absent value).
    static std::optional<int> compare(const QVariant &a, const QVariant &b);

    static QVariant fromObject(ManagedObject *object);
    // The object a value holds (a managed object pointer), or null.
    static ManagedObject *toObject(const QVariant &value);
    static bool holdsObject(const QVariant &value);
};

} // namespace platform
