/*
 * Tiles an image from the left edge at its natural size, one draw call per tile.
 */
#include "kit/QVHorizontalTailImage.h"

void QVHorizontalTailImage::setImage(const platform::Image &image)
{
    if (image != m_image)
        m_image = image;
    update();
}

void QVHorizontalTailImage::drawRect(const QRectF &)
{
    if (!m_image)
        return;
    const QSizeF size = m_image.size();
    // An image without width would never end the row.
    if (size.width() <= 0)
        return;
    const QRectF whole(QPointF(0, 0), size);
    // The last tile may run past the right edge: a width of 25 with a 10-point image draws at 0,
    // 10 and 20.
    for (double x = 0; x < bounds().width(); x += size.width())
        m_image.drawAtPoint(QPointF(x, 0), whole, platform::CompositingOperation::SourceOver, 1.0);
}
