#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Decimal.h"

#include <optional>

class QVCurrency;

// The exchange rate of one ordered pair of currencies.
class QVCurrencyRate : public QVObject {
public:
    QVCurrencyRate();

    // Units of currTo that one unit of currFrom is worth.
    std::optional<platform::Decimal> oneFromInTo() const;
    void setOneFromInTo(const std::optional<platform::Decimal> &rate);
    // Units of currFrom that one unit of currTo is worth.
    std::optional<platform::Decimal> inFromOneTo() const;
    void setInFromOneTo(const std::optional<platform::Decimal> &rate);
    QVCurrency *currFrom() const;
    void setCurrFrom(QVCurrency *currency);
    QVCurrency *currTo() const;
    void setCurrTo(QVCurrency *currency);
};
