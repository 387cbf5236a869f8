#pragma once

#include "platform/ui/View.h"

// The corner above the invoices table's vertical scroller, drawn to match
// the header: its background and the line one point below the top.
class QVInvoiceTableViewCornerView : public platform::View {
    Q_OBJECT
public:
    explicit QVInvoiceTableViewCornerView(const QRectF &frame = QRectF());
    ~QVInvoiceTableViewCornerView() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
};
