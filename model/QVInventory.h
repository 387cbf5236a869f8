#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Decimal.h"

#include <QString>
#include <optional>

class QVItem;
class QVTax;

// A catalogue entry: something the business sells again and again, by
// quantity or by time, from which new lines are made.
class QVInventory : public QVObject {
public:
    QVInventory();

    QString name() const;
    void setName(const QString &name);
    QString sku() const;
    void setSku(const QString &sku);
    std::optional<platform::Decimal> price() const;
    void setPrice(const std::optional<platform::Decimal> &price);
    std::optional<platform::Decimal> discount() const;
    void setDiscount(const std::optional<platform::Decimal> &discount);
    // The entry's own rate, used when no named tax is linked.
    std::optional<platform::Decimal> customTax() const;
    void setCustomTax(const std::optional<platform::Decimal> &customTax);
    // True: the entry makes materials; false or absent: timers.
    std::optional<bool> isMaterial() const;
    void setIsMaterial(const std::optional<bool> &isMaterial);
    std::optional<qint64> sortIndex() const;
    void setSortIndex(const std::optional<qint64> &sortIndex);
    QVTax *tax() const;
    void setTax(QVTax *tax);

    // price × discount when both are there, else 0.
    platform::Decimal discountInCash() const;
    // Absent when the entry has no price.
    std::optional<platform::Decimal> priceWithDiscount() const;
    QStringList relationshipsToLink() const override;
    // The linked tax's rate, else the entry's own.
    std::optional<platform::Decimal> taxValue() const;
    // A new line made from the entry, on no project and no invoice yet.
    QVItem *createItem();

    QVariant valueForKey(const QString &key) const override;
};
