#pragma once

#include "screens/reports/QVReportsProjectsTotalView.h"

// The same row for the grand total in the default currency.
class QVReportsProjectsOverallTotalView : public QVReportsProjectsTotalView {
    Q_OBJECT
public:
    using QVReportsProjectsTotalView::QVReportsProjectsTotalView;
    bool isOverall() const override { return true; }
};
