/*
 * Paints white over the whole bounds first, then lays one image across the full width as a band 22
 * high; without the image only the white remains.
 */
#include "kit/QVItemListHeaderViewBackground.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PartImages.h"

QVItemListHeaderViewBackground::QVItemListHeaderViewBackground(const QRectF &frame) : View(frame)
{
    initialize();
}

void QVItemListHeaderViewBackground::initialize()
{
}

void QVItemListHeaderViewBackground::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    if (auto *context = platform::GraphicsContext::current())
        context->fillRect(b, platform::Color::white(), platform::CompositingOperation::SourceOver);
    const platform::Image strip = platform::Image::named("cTableViewHeaderBackground.png");
    if (strip) {
        // One image serves as both ends and the middle. The view isn't flipped, so b.y() is the
        // bottom: at a height of 30 the upper 8 points stay white.
        platform::drawThreePartImage(QRectF(b.x(), b.y(), b.width(), 22), strip, strip, strip, false,
                                     platform::CompositingOperation::SourceOver, 1.0, false);
    }
}
