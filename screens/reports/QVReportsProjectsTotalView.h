#pragma once

#include "screens/reports/QVReportsTotalView.h"

// A currency's total of the projects report: the sum of the prices.
class QVReportsProjectsTotalView : public QVReportsTotalView {
    Q_OBJECT
public:
    explicit QVReportsProjectsTotalView(const QRectF &frame = QRectF());
    ~QVReportsProjectsTotalView() override;
};
