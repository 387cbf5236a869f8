#pragma once

#include "model/QVObject.h"

#include <QList>

class QVInvoice;

// An account that invoices may be booked to.
class QVAccount : public QVObject {
public:
    QVAccount();

    void addInvoiceRelationship(QVInvoice *invoice);
    void removeInvoiceRelationship(QVInvoice *invoice);
    QList<QVInvoice *> invoiceRelationships() const;
};
