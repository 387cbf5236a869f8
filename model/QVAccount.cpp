/*
 * Keeps an account's invoices in the "invoices" relationship of the managed object, ignoring a
 * null invoice on adding and removing.
 */
#include "model/QVAccount.h"

#include "model/QVInvoice.h"

namespace {
const QString kInvoices = QStringLiteral("invoices");
} // namespace

QVAccount::QVAccount() = default;

void QVAccount::addInvoiceRelationship(QVInvoice *invoice)
{
    if (invoice)
        addRelatedObject(invoice, kInvoices);
}

void QVAccount::removeInvoiceRelationship(QVInvoice *invoice)
{
    if (invoice)
        removeRelatedObject(invoice, kInvoices);
}

QList<QVInvoice *> QVAccount::invoiceRelationships() const
{
    QList<QVInvoice *> invoices;
    for (platform::ManagedObject *object : relatedObjects(kInvoices)) {
        // An object of another type casts to null and is left out, so the list holds no null
        // entries.
        if (auto *invoice = dynamic_cast<QVInvoice *>(object))
            invoices.append(invoice);
    }
    return invoices;
}
