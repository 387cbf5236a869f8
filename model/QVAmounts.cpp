#include "model/QVAmounts.h"

using platform::Decimal;

Decimal QVAmounts::discountInCash(const Decimal &price, const std::optional<Decimal> &discount)
{
    if (!discount)
        return Decimal();
    return price.multiply(*discount);
}
