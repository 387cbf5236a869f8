/*
 * Keeps the template canvas centred in a scroll view and paints the field and the shadow around
 * it. A change of this view's frame leads to needsResize, which measures the visible area and the
 * page, sizes this view and then places the canvas. The static functions hold the arithmetic and
 * touch no state. The canvas is expected to be the last subview.
 */
#include "templates/FHInvoiceTemplateResizingView.h"

#include "templates/FHInvoiceTemplateView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/ScrollView.h"

#include <cmath>

FHInvoiceTemplateResizingView::FHInvoiceTemplateResizingView(const QRectF &frame) : platform::View(frame)
{
    connect(this, &platform::View::frameDidChange, this, [this](platform::View *) { needsResize(); });
}

QSizeF FHInvoiceTemplateResizingView::holderSize(const QSizeF &visible, const QSizeF &page)
{
    // Each direction is settled on its own. A page of 612 x 792 needs 628 x 808; in a visible area
    // of 800 x 600 the holder becomes 800 x 808, so it scrolls only vertically.
    float width = float(page.width()) + float(Border);
    float height = float(page.height()) + float(Border);
    if (visible.width() > width)
        width = float(visible.width());
    if (visible.height() > height)
        height = float(visible.height());
    return QSizeF(width, height);
}

QPointF FHInvoiceTemplateResizingView::canvasOrigin(const QSizeF &holder, const QSizeF &page)
{
    // In a holder of 800 x 808 a page of 612 x 792 starts at (94, 8). Rounding down keeps the
    // origin on whole points when the spare space is odd.
    return QPointF(std::floor((holder.width() - page.width()) / 2), std::floor((holder.height() - page.height()) / 2));
}

QRectF FHInvoiceTemplateResizingView::shadowRect(const QRectF &canvasFrame)
{
    return QRectF(canvasFrame.x() - 4, canvasFrame.y(), canvasFrame.width() + 8, canvasFrame.height() + 5);
}

void FHInvoiceTemplateResizingView::needsResize()
{
    // Setting the frame tells the observers again; one pass is enough.
    if (m_resizing)
        return;
    m_resizing = true;
    platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(this);
    const QSizeF visible = scroll ? scroll->contentSize() : QSizeF(0, 0);
    auto *canvas = subviews().isEmpty() ? nullptr : dynamic_cast<FHInvoiceTemplateView *>(subviews().constLast());
    const QSizeF page = canvas ? canvas->pageSizeWithMargins() : QSizeF(0, 0);
    const QSizeF size = holderSize(visible, page);
    // Setting the frame only when the size differs avoids needless change signals. The canvas is
    // placed afterwards from the same size, so both always agree.
    if (size != frame().size())
        setFrameSize(size);
    if (canvas)
        canvas->setFrame(QRectF(canvasOrigin(size, page), page));
    setNeedsDisplay(true);
    if (canvas)
        canvas->setNeedsDisplay(true);
    m_resizing = false;
}

void FHInvoiceTemplateResizingView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    // The field around the page is the canvas's own grey.
    gc->fillRect(bounds(), platform::Color::deviceRGB(0.6745098, 0.6980392, 0.7333333, 1),
                 platform::CompositingOperation::SourceOver);
    // The subview's frame is read at drawing time, so the shadow follows the canvas. Without a
    // subview the rectangle is empty.
    const QRectF canvasFrame = subviews().isEmpty() ? QRectF() : subviews().constLast()->frame();
    const QRectF shadow = shadowRect(canvasFrame);
    const platform::Image artwork = platform::Image::named(QStringLiteral("lapo-seselis.png"));
    // The picture is stretched over the widened shadow rectangle. The drawn shadow starts from the
    // canvas frame itself, because its blur spreads outwards on its own.
    if (artwork.isValid())
        artwork.drawInRect(shadow, QRectF(), platform::CompositingOperation::SourceOver, 1.0, true);
    else
        gc->drawBlurredRectShadow(canvasFrame, platform::Shadow(QSizeF(0, 2), 6, platform::Color::black().withAlphaComponent(0.45)));
}
