/*
 * Gives the separator a size of 5 by 21 and draws its image 2 points in.
 */
#include "kit/QVItemListHeaderSeparator.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/Image.h"

void QVItemListHeaderSeparator::sizeToFit()
{
    setFrame(QRectF(frame().topLeft(), QSizeF(5, 21)));
}

void QVItemListHeaderSeparator::drawRect(const QRectF &)
{
    const platform::Image image = platform::Image::named("cTableViewHeaderSeperator.png");
    if (!image)
        return;
    image.setFlipped(true);
    QRectF from = ZVGraphics::imageRect(image);
    // setTop moves the top edge alone, so a source 21 high shrinks to 20.
    from.setTop(from.top() + 1);
    image.drawAtPoint(QPointF(2, 0), from, platform::CompositingOperation::SourceOver, 1.0);
}
