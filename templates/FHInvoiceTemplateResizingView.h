#pragma once

#include "platform/ui/View.h"

#include <QSizeF>

// The holder of the canvas inside the editor's scroll view: at least as
// large as the visible area and as the page plus 16 points, the canvas
// centred in it on whole points, with a soft shadow under the page.
class FHInvoiceTemplateResizingView : public platform::View {
public:
    static constexpr double Border = 16;

    explicit FHInvoiceTemplateResizingView(const QRectF &frame = QRectF());

    bool isFlipped() const override { return true; }
    // The holder size for a visible size and a page size.
    static QSizeF holderSize(const QSizeF &visible, const QSizeF &page);
    // Where the canvas lies in a holder of that size.
    static QPointF canvasOrigin(const QSizeF &holder, const QSizeF &page);
    // The rectangle of the shadow around a canvas frame.
    static QRectF shadowRect(const QRectF &canvasFrame);

    void needsResize();
    void drawRect(const QRectF &dirtyRect) override;

private:
    bool m_resizing = false;
};
