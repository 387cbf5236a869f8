#pragma once

#include "screens/reports/QVReportsPaymentsTotalView.h"

// The same row for the grand total in the default currency.
class QVReportsPaymentsOverallTotalView : public QVReportsPaymentsTotalView {
    Q_OBJECT
public:
    using QVReportsPaymentsTotalView::QVReportsPaymentsTotalView;
    bool isOverall() const override { return true; }
};
