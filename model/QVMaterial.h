#pragma once

#include "model/QVItem.h"

// A line of goods or fixed-price work, counted in a decimal quantity.
class QVMaterial : public QVItem {
public:
    QVMaterial();

    std::optional<platform::Decimal> quantity() const;
    void setQuantity(const std::optional<platform::Decimal> &quantity);

    // quantity × price with discount.
    platform::Decimal total() const override;
    QVariant totalQuantity() const override;
    QStringList relationshipsToCopy() const override;
    QStringList relationshipsToLink() const override;
    // A timer with this line's values (no time yet, so it totals 0).
    QVTimer *copyAsTimer() override;
    // A material with this line's values, quantity included.
    QVMaterial *copyAsMaterial() override;

    void didChangeValueForKey(const QString &key) override;
};
