/*
 * Holds a picture and a visible flag, and asks imageOrigin for the position when there is
 * something to paint.
 */
#include "screens/projects/QVProjectTableViewImageCell.h"

#include "kit/ZVGraphics.h"

#include <cmath>

QVProjectTableViewImageCell::QVProjectTableViewImageCell(const QRectF &frame) : platform::View(frame)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QVProjectTableViewImageCell::~QVProjectTableViewImageCell() = default;

void QVProjectTableViewImageCell::setImage(const platform::Image &image)
{
    m_image = image;
    setNeedsDisplay(true);
}

void QVProjectTableViewImageCell::setIconVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    setNeedsDisplay(true);
}

QPointF QVProjectTableViewImageCell::imageOrigin(const QRectF &frame) const
{
    if (!m_visible || !m_image.isValid())
        return QPointF();
    const QSizeF size = m_image.size();
    // A picture 16 wide in a frame 31 wide leaves 15; half is 7.5, rounded to 8, and the 2
    // subtracted below gives 6.
    const double h = std::round(float((frame.width() - size.width()) / 2));
    const double v = std::round(float((frame.height() - size.height()) / 2));
    return QPointF(frame.x() + h - 2, frame.y() + v);
}

void QVProjectTableViewImageCell::drawRect(const QRectF &)
{
    // Tested again here because the null point from imageOrigin is also a valid position to draw
    // at.
    if (!m_visible || !m_image.isValid())
        return;
    ZVGraphics::draw(m_image, this, imageOrigin(bounds()));
}
