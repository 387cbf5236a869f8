#pragma once

#include "platform/foundation/Decimal.h"

#include <optional>

// The amount arithmetic that catalogue entries and lines share.
class QVAmounts {
public:
    QVAmounts() = delete;

    // The discount as an amount per unit: price × discount, 0 without a
    // discount. Never rounded.
    static platform::Decimal discountInCash(const platform::Decimal &price,
                                            const std::optional<platform::Decimal> &discount);
};
