#pragma once

#include "screens/reports/QVReportsClientsSummaryTotalView.h"

// The same row for the grand total in the default currency.
class QVReportsClientsSummaryOverallTotalView : public QVReportsClientsSummaryTotalView {
    Q_OBJECT
public:
    using QVReportsClientsSummaryTotalView::QVReportsClientsSummaryTotalView;
    bool isOverall() const override { return true; }
};
