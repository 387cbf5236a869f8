/*
 * Paints the whole bounds white, replacing earlier pixels; without a current context nothing is
 * drawn.
 */
#include "kit/QVWhiteContainer.h"

#include "platform/graphics/GraphicsContext.h"

void QVWhiteContainer::drawRect(const QRectF &)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(bounds(), platform::Color::white(), platform::CompositingOperation::Copy);
}
