#pragma once

#include "platform/foundation/Decimal.h"

// Named decimal numbers of amount arithmetic; each call makes a new value
// from its decimal text.
class QVDecimalConstants {
public:
    QVDecimalConstants() = delete;

    // The seconds of an hour (3600): timer totals divide seconds by it.
    static platform::Decimal hour();
    // 100: a typed percentage divided by it gives the stored fraction.
    static platform::Decimal hundred();
    static platform::Decimal two();
};
