/*
 * Works out unit discounts and line totals, counting a missing price, discount, quantity or time
 * as zero, and adds up times without overflow.
 */
#include "model/QVAmounts.h"

#include "model/QVDecimalConstants.h"

#include <limits>

using platform::Decimal;

Decimal QVAmounts::discountInCash(const Decimal &price, const std::optional<Decimal> &discount)
{
    if (!discount)
        return Decimal();
    return price.multiply(*discount);
}

Decimal QVAmounts::priceWithDiscount(const std::optional<Decimal> &price, const std::optional<Decimal> &discount)
{
    // A line without a price has nothing to discount.
    const Decimal unit = price.value_or(Decimal());
    // The discount is a fraction, not a percentage: a price of 50 with 0.2 gives 50 - 10 = 40.
    return unit.subtract(discountInCash(unit, discount));
}

Decimal QVAmounts::materialTotal(const std::optional<Decimal> &quantity, const Decimal &unitPrice)
{
    const Decimal count = quantity.value_or(Decimal());
    if (count.isZero() && unitPrice.isZero())
        return Decimal();
    return count.multiply(unitPrice);
}

Decimal QVAmounts::timerTotal(const std::optional<qint64> &seconds, const Decimal &unitPrice)
{
    if (!seconds)
        return Decimal();
    // The seconds of an unfinished minute are not charged.
    const qint64 charged = (*seconds / 60) * 60;
    // At 40 an hour, 5430 seconds are charged as 5400, which gives 60. Dividing last avoids a
    // fraction such as 300/3600, which has no finite decimal form.
    return unitPrice.multiply(Decimal::fromInt64(charged)).divide(QVDecimalConstants::hour());
}

qint64 QVAmounts::addSeconds(qint64 total, qint64 more)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(total, more, &sum))
        return sum;
    // Only two numbers of the same sign can overflow, so the sign of one tells which limit was
    // passed.
    return more > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
