/*
 * Draws an image at a centred origin rounded to whole points, provided the cell's own flag is on.
 */
#include "kit/QVImageCell.h"

#include <cmath>

QVImageCell::QVImageCell(const QRectF &frame) : View(frame)
{
    m_visible = false;
}

QPointF QVImageCell::imageOriginInFrame(const QRectF &f) const
{
    const QSizeF size = m_image.isNull() ? QSizeF() : m_image.size();
    // A 16-point image in a frame 41 wide at x 0 gives 12.5, rounded to 13, and 11 after the
    // shift.
    const float dx = std::round(float((f.width() - size.width()) / 2));
    const float dy = std::round(float((f.height() - size.height()) / 2));
    return QPointF(f.x() + double(dx) - 2, f.y() + double(dy));
}

void QVImageCell::drawInteriorWithFrame(const QRectF &cellFrame)
{
    if (!m_image.isValid() || !m_visible)
        return;
    // The mark stays on the image, as the table's other cells expect.
    m_image.setFlipped(true);
    m_image.drawAtPoint(imageOriginInFrame(cellFrame), QRectF(), platform::CompositingOperation::SourceOver, 1.0);
}

void QVImageCell::drawRect(const QRectF &)
{
    drawInteriorWithFrame(bounds());
}
