#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "screens/invoices/QVInvoiceSearch.h"

class QVRecurringInvoice;

// The search of the recurring grid and table, driven by the bottom bar's
// search item: an invoice search (a recurring invoice is an invoice) that
// looks in the client's shown name (category 1), the purchase order (2) or
// either (0, and any other category).
class QVRecurringSearch : public QVInvoiceSearch {
public:
    QVRecurringSearch() = default;
    QVRecurringSearch(const QString &phrase, qint64 category);

    // The phrase and category the search item of the view's document shows
    // now; no phrase when the view has no document or the field is empty.
    static QVRecurringSearch currentSearchForView(const platform::View *view);
    // The localized category titles, in menu order.
    static QStringList searchCategories();

    using QVInvoiceSearch::filter;
    QList<QVRecurringInvoice *> filter(const QList<QVRecurringInvoice *> &invoices) const;
};
