#pragma once

#include "screens/reports/QVReportsTotalView.h"

// The total row of the billed-and-collected report, in the default currency.
class QVReportsBilledCollectedOverallTotalView : public QVReportsTotalView {
    Q_OBJECT
public:
    explicit QVReportsBilledCollectedOverallTotalView(const QRectF &frame = QRectF());
    ~QVReportsBilledCollectedOverallTotalView() override;
    bool isOverall() const override { return true; }
};
