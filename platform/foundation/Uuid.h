#pragma once

#include <QString>

namespace platform {

// New random (version 4) UUIDs as text in the 8-4-4-4-12 form.
class Uuid {
public:
    // Upper-case hexadecimal digits: "5F0C1D2E-...".
    static QString createString();
    // Lower-case hexadecimal digits, for the places that keep them so.
    static QString createLowerCaseString();
    // Whether `text` is a UUID in the 8-4-4-4-12 form (either case).
    static bool isUuidString(const QString &text);
};

} // namespace platform
