#pragma once

#include "screens/reports/QVReportsTotalView.h"

// A currency's total of the clients summary: its five sums.
class QVReportsClientsSummaryTotalView : public QVReportsTotalView {
    Q_OBJECT
public:
    explicit QVReportsClientsSummaryTotalView(const QRectF &frame = QRectF());
    ~QVReportsClientsSummaryTotalView() override;
};
