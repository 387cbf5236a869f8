/*
 * Paints the band from the view's current bounds on each draw and keeps no state of its own.
 */
#include "kit/QVGridViewSelectionView.h"

#include "platform/graphics/GraphicsContext.h"

QVGridViewSelectionView::QVGridViewSelectionView(const QRectF &frame)
    : View(frame)
{
}

QVGridViewSelectionView::~QVGridViewSelectionView() = default;

void QVGridViewSelectionView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const double w = bounds().width();
    const double h = bounds().height();
    const platform::Color edge = platform::Color::deviceRGB(0, 0, 0, 0.5);
    const platform::Color fill = platform::Color::deviceRGB(0, 0, 0, 0.1);
    const auto over = platform::CompositingOperation::SourceOver;
    // The side strips start at 1 and are h - 2 high, so no corner is painted twice; in
    // half-transparent black an overlap would show darker. In a 10 by 6 view the sides are 1 by 4.
    const QRectF edges[] = {QRectF(0, 0, w, 1), QRectF(w - 1, 1, 1, h - 2), QRectF(0, h - 1, w, 1),
                            QRectF(0, 1, 1, h - 2)};
    for (const QRectF &r : edges) {
        if (r.width() > 0 && r.height() > 0)
            context->fillRect(r, edge, over);
    }
    const QRectF inside(1, 1, w - 2, h - 2);
    if (inside.width() > 0 && inside.height() > 0)
        context->fillRect(inside, fill, over);
}
