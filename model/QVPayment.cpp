/*
 * Keeps a payment's amount, currency code, rate and date as attributes, and its invoice as a
 * relationship. The currency is stored only as a code and looked up in the object's context on
 * each call, so no pointer to it is held here.
 */
#include "model/QVPayment.h"

#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVInvoice.h"
#include "model/QVValueAccess.h"

using platform::Decimal;

namespace {
const QString kAmount = QStringLiteral("amount");
const QString kCurrencyCode = QStringLiteral("currencyCode");
const QString kRate = QStringLiteral("rate");
const QString kDate = QStringLiteral("date");
const QString kInvoice = QStringLiteral("invoice");
} // namespace

QVPayment::QVPayment() = default;

std::optional<Decimal> QVPayment::amount() const { return QVValueAccess::decimal(this, kAmount); }
void QVPayment::setAmount(const std::optional<Decimal> &amount) { QVValueAccess::setDecimal(this, kAmount, amount); }
QString QVPayment::currencyCode() const { return QVValueAccess::string(this, kCurrencyCode); }
void QVPayment::setCurrencyCode(const QString &currencyCode) { QVValueAccess::setString(this, kCurrencyCode, currencyCode); }
std::optional<Decimal> QVPayment::rate() const { return QVValueAccess::decimal(this, kRate); }
void QVPayment::setRate(const std::optional<Decimal> &rate) { QVValueAccess::setDecimal(this, kRate, rate); }
std::optional<platform::Date> QVPayment::date() const { return QVValueAccess::date(this, kDate); }
void QVPayment::setDate(const std::optional<platform::Date> &date) { QVValueAccess::setDate(this, kDate, date); }

void QVPayment::setInvoiceRelationship(QVInvoice *invoice)
{
    setRelatedObject(invoice, kInvoice);
}

QVInvoice *QVPayment::invoiceRelationship() const
{
    // Gives null both when no invoice is set and when the related object is of another class.
    return dynamic_cast<QVInvoice *>(relatedObject(kInvoice));
}

QVCurrency *QVPayment::currency() const
{
    const QString code = currencyCode();
    // The lookup needs a code and a context to search in. A payment that belongs to no context
    // therefore has no currency object, even though its code can still be read.
    if (code.isNull() || !managedObjectContext())
        return nullptr;
    return QVContextDatabase::getCurrencyWithCode(code, managedObjectContext());
}
