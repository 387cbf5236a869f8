#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include "screens/invoices/QVInvoiceSearch.h"
#include "screens/invoices/QVInvoiceSearchKeys.h"

class QVInvoice;

// The search of one invoices list (the table or the grid) keystroke after
// keystroke: it keeps each invoice's search texts, and the last result of
// each of the list's parts (live and archived), so that a phrase that grows
// looks only among what the shorter phrase found, as long as the list and
// the invoices' texts stayed the same.
class QVInvoiceListSearch {
public:
    enum Part { Live = 0, Archived = 1 };

    // The invoices of the part that match, in their order.
    QList<QVInvoice *> filter(Part part, const QVInvoiceSearch &search, const QList<QVInvoice *> &invoices);
    QVariantList filter(Part part, const QVInvoiceSearch &search, const QVariantList &invoices);

private:
    // The positions in `invoices` of those that match.
    QList<qsizetype> positionsFound(Part part, const QVInvoiceSearch &search, const QList<QVInvoice *> &invoices);

    struct Last {
        bool valid = false;
        QList<QVInvoice *> invoices;
        QString phrase;
        qint64 category = 0;
        quint64 generation = 0;
        QList<qsizetype> found;
    };
    QVInvoiceSearchKeys m_keys;
    Last m_last[2];
};
