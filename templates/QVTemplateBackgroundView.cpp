/*
 * Draws the picture 4 points inside the bounds on all sides and then the frame artwork over the
 * full bounds, so the frame lies on top.
 */
#include "templates/QVTemplateBackgroundView.h"

#include "kit/ZVGraphics.h"

QVTemplateBackgroundView::QVTemplateBackgroundView(const QRectF &frame) : platform::View(frame) {}

void QVTemplateBackgroundView::drawRect(const QRectF &dirtyRect)
{
    platform::View::drawRect(dirtyRect);
    const QRectF b = bounds();
    if (m_image.isValid())
        ZVGraphics::draw(m_image, QRectF(4, 4, b.width() - 8, b.height() - 8), isFlipped());
    ZVGraphics::draw(platform::Image::named(QStringLiteral("image_remas.png")), b, isFlipped());
}
