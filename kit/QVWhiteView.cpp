/*
 * Fills the bounds, not just the dirty rectangle, with white when a graphics context is current.
 */
#include "kit/QVWhiteView.h"

#include "platform/graphics/GraphicsContext.h"

void QVWhiteView::drawRect(const QRectF &)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(bounds(), platform::Color::white(), platform::CompositingOperation::Copy);
}
