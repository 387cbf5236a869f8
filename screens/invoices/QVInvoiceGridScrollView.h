#pragma once

#include "kit/QVBlueScrollView.h"

// The scroll view of the invoices grid: its vertical scroller starts below
// the header strip that covers the top 33 points.
class QVInvoiceGridScrollView : public QVBlueScrollView {
    Q_OBJECT
public:
    explicit QVInvoiceGridScrollView(const QRectF &frame = QRectF());
    ~QVInvoiceGridScrollView() override;

    static constexpr int HeaderHeight = 33;

    void awakeFromNib() override;
};
