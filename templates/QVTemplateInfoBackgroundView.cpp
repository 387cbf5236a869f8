/*
 * Fills the view's whole bounds with one colour at each redraw, whatever the dirty rectangle;
 * without a current graphics context it draws nothing.
 */
#include "templates/QVTemplateInfoBackgroundView.h"

#include "platform/graphics/GraphicsContext.h"

QVTemplateInfoBackgroundView::QVTemplateInfoBackgroundView(const QRectF &frame) : platform::View(frame) {}

void QVTemplateInfoBackgroundView::drawRect(const QRectF &)
{
    if (platform::GraphicsContext *gc = platform::GraphicsContext::current())
        gc->fillRect(bounds(), platform::Color::fromBytes(115, 132, 146), platform::CompositingOperation::SourceOver);
}
