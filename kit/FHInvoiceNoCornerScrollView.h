#pragma once

#include "platform/ui/ScrollView.h"

// A scroll view that scrolls only up and down: QVScrollers in the overlay
// style with the horizontal one switched off, a dark fill and a thin shadow
// along its left edge.
class FHInvoiceNoCornerScrollView : public platform::ScrollView {
    Q_OBJECT
public:
    explicit FHInvoiceNoCornerScrollView(const QRectF &frame = QRectF());
    ~FHInvoiceNoCornerScrollView() override;

    virtual void awakeFromNib();
    void reflectScrolledClipView(platform::ClipView *clipView) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    void installScrollers();
};
