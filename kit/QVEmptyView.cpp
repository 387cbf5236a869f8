/*
 * Fills just the area being redrawn with an opaque light grey; without a current graphics context
 * it draws nothing.
 */
#include "kit/QVEmptyView.h"

#include "platform/graphics/GraphicsContext.h"

platform::Color QVEmptyView::controlHighlightColor()
{
    return platform::Color::calibratedWhite(0.85, 1);
}

void QVEmptyView::drawRect(const QRectF &dirtyRect)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(dirtyRect, controlHighlightColor(), platform::CompositingOperation::SourceOver);
}
