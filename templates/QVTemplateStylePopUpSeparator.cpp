#include "templates/QVTemplateStylePopUpSeparator.h"

#include "platform/graphics/GraphicsContext.h"

void QVTemplateStylePopUpSeparator::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    // In the view's own coordinates y grows upwards: the upper line is at y 1.
    const double width = bounds().width();
    gc->fillRect(QRectF(0, 1, width, 1), platform::Color::deviceRGB(0, 0, 0, 1), platform::CompositingOperation::SourceOver);
    gc->fillRect(QRectF(0, 0, width, 1), platform::Color::deviceRGB(70 / 255.0, 70 / 255.0, 70 / 255.0, 1),
                 platform::CompositingOperation::SourceOver);
}
