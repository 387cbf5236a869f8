#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>
#include <QVariant>
#include <optional>

class QVCurrency;
class QVInventory;
class QVInvoice;
class QVMaterial;
class QVProject;
class QVTimer;

// One chargeable line of a project or an invoice: a material counted by
// quantity or a timer counted by time. The line amounts are computed on
// demand and never rounded; the invoice, the project and the client round
// their sums in their own currency.
class QVItem : public QVObject {
public:
    QVItem();

    QString name() const;
    void setName(const QString &name);
    QString sku() const;
    void setSku(const QString &sku);
    std::optional<platform::Decimal> price() const;
    void setPrice(const std::optional<platform::Decimal> &price);
    // A fraction of the price (0.1 is 10 %).
    std::optional<platform::Decimal> discount() const;
    void setDiscount(const std::optional<platform::Decimal> &discount);
    // The line's tax rate as a fraction. A stored negative rate (no field
    // takes one) is no tax: it reads as zero, with no name.
    std::optional<platform::Decimal> tax() const;
    void setTax(const std::optional<platform::Decimal> &tax);
    QString taxName() const;
    void setTaxName(const QString &taxName);
    std::optional<platform::Date> added() const;
    void setAdded(const std::optional<platform::Date> &added);
    std::optional<platform::Date> updateDate() const;
    void setUpdateDate(const std::optional<platform::Date> &updateDate);
    std::optional<qint64> sortIndex() const;
    void setSortIndex(const std::optional<qint64> &sortIndex);
    std::optional<qint64> invoiceSortIndex() const;
    void setInvoiceSortIndex(const std::optional<qint64> &invoiceSortIndex);

    QVInvoice *invoice() const;
    void setInvoice(QVInvoice *invoice);
    QVProject *project() const;
    void setProject(QVProject *project);

    // The discount as an amount per unit: price × discount, 0 without a discount.
    virtual platform::Decimal discountInCash() const;
    virtual platform::Decimal priceWithDiscount() const;
    // The line total; each kind computes its own.
    virtual platform::Decimal total() const;
    // The quantity the lists show: the quantity of a material, the seconds of
    // a timer.
    virtual QVariant totalQuantity() const;
    // 0 when the other item has the same tax rate and tax name, -1 otherwise.
    virtual int compareTaxes(const QVItem *other) const;
    // The currency the line is priced in: its invoice's client's, else its
    // project's, else the document's default.
    virtual QVCurrency *currency() const;
    // A new catalogue entry made from the line.
    virtual QVInventory *copyAsInventory();
    // A new line of the other (or the same) kind with this line's values, on
    // the same invoice and project; the caller removes the source if wanted.
    virtual QVTimer *copyAsTimer();
    virtual QVMaterial *copyAsMaterial();

    QVariant valueForKey(const QString &key) const override;
    void awakeFromInsert() override;
    void awakeFromSnapshotEvents(unsigned events) override;
    void didChangeValueForKey(const QString &key) override;
    void didChangeValueForKeyWithSetMutation(const QString &key, SetMutation mutation,
                                             const platform::ObjectList &objects) override;

protected:
    // Whether the stored rate is below zero (from a file or an import).
    bool holdsNegativeTax() const;
    // Queues the line's invoice for the document's totals cache.
    void queueInvoiceForCacheUpdate();
    // A new line of the kind with this line's values, on the same invoice
    // and project; null without a context.
    QVTimer *copyIntoNewTimer();
    QVMaterial *copyIntoNewMaterial();
};
