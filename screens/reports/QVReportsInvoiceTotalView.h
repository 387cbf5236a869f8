#pragma once

#include "screens/reports/QVReportsTotalView.h"

// A currency's total of the invoices report: discounts, taxes and amounts.
class QVReportsInvoiceTotalView : public QVReportsTotalView {
    Q_OBJECT
public:
    explicit QVReportsInvoiceTotalView(const QRectF &frame = QRectF());
    ~QVReportsInvoiceTotalView() override;
};
