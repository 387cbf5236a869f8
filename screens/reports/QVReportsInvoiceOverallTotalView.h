#pragma once

#include "screens/reports/QVReportsInvoiceTotalView.h"

// The same row for the grand total in the default currency.
class QVReportsInvoiceOverallTotalView : public QVReportsInvoiceTotalView {
    Q_OBJECT
public:
    using QVReportsInvoiceTotalView::QVReportsInvoiceTotalView;
    bool isOverall() const override { return true; }
};
