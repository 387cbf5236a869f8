#pragma once

#include "platform/foundation/Decimal.h"

#include <QtGlobal>

#include <optional>

// The amount arithmetic that catalogue entries and lines share.
class QVAmounts {
public:
    QVAmounts() = delete;

    // The discount as an amount per unit: price × discount, 0 without a
    // discount. Never rounded.
    static platform::Decimal discountInCash(const platform::Decimal &price,
                                            const std::optional<platform::Decimal> &discount);
    // The price per unit less its discount in cash (0 without a price).
    // Never rounded.
    static platform::Decimal priceWithDiscount(const std::optional<platform::Decimal> &price,
                                               const std::optional<platform::Decimal> &discount);
    // A line counted by quantity: quantity × the unit price, 0 without a
    // quantity. Never rounded.
    static platform::Decimal materialTotal(const std::optional<platform::Decimal> &quantity,
                                           const platform::Decimal &unitPrice);
    // A line counted by time: the unit price per hour for the whole minutes
    // of the seconds (an unfinished minute is not charged), 0 without
    // seconds. Never rounded.
    static platform::Decimal timerTotal(const std::optional<qint64> &seconds, const platform::Decimal &unitPrice);
    // Two times in seconds added up, held at the largest (or smallest) time
    // a file can store when the sum lies beyond it: a file may hold any
    // time, and a total of them then shows as that longest time.
    static qint64 addSeconds(qint64 total, qint64 more);
};
