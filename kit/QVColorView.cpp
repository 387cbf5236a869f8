/*
 * Fills its bounds with a stored colour in Copy mode, which replaces the pixels there instead of
 * blending with them.
 */
#include "kit/QVColorView.h"

#include "platform/graphics/GraphicsContext.h"

QVColorView::QVColorView(const QRectF &frame) : View(frame)
{
    m_backgroundColor = platform::Color();
}

void QVColorView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (context && m_backgroundColor.isValid())
        context->fillRect(bounds(), m_backgroundColor, platform::CompositingOperation::Copy);
}
