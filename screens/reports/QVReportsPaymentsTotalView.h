#pragma once

#include "screens/reports/QVReportsTotalView.h"

// A currency's total of the payments report: the sum of its payments.
class QVReportsPaymentsTotalView : public QVReportsTotalView {
    Q_OBJECT
public:
    explicit QVReportsPaymentsTotalView(const QRectF &frame = QRectF());
    ~QVReportsPaymentsTotalView() override;
};
