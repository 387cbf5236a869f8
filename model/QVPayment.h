#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>
#include <optional>

class QVCurrency;
class QVInvoice;

// One payment received for an invoice, in its own currency, with the rate
// that turns it into the invoice's currency.
class QVPayment : public QVObject {
public:
    QVPayment();

    std::optional<platform::Decimal> amount() const;
    void setAmount(const std::optional<platform::Decimal> &amount);
    QString currencyCode() const;
    void setCurrencyCode(const QString &currencyCode);
    // amount × rate is the payment in the invoice's currency.
    std::optional<platform::Decimal> rate() const;
    void setRate(const std::optional<platform::Decimal> &rate);
    std::optional<platform::Date> date() const;
    void setDate(const std::optional<platform::Date> &date);

    void setInvoiceRelationship(QVInvoice *invoice);
    QVInvoice *invoiceRelationship() const;
    // The document's currency of that code, or null.
    QVCurrency *currency() const;
};
