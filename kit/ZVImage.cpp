/*
 * Draws one image, or a roll-over image while the mouse is inside, at a given opacity. The setters
 * store what they get and most ask for a redraw; drawRect then picks the image from the stored
 * state. Roll-over tracking is on only while a roll-over image is set, so setting that image or
 * the frame renews it.
 */
#include "kit/ZVImage.h"

#include "kit/ZVGraphics.h"
#include "platform/ui/TrackingArea.h"

using platform::Image;

ZVImage::ZVImage(const QRectF &frame) : ZVView(frame)
{
    updateTrackings();
}

ZVImage::~ZVImage() = default;

void ZVImage::addTracking()
{
    setRollOverTracking(bool(m_overImage));
}

void ZVImage::updateTrackings()
{
    addTracking();
}

void ZVImage::sizeToFit()
{
    setFrame(QRectF(frame().topLeft(), m_minSize));
}

void ZVImage::mouseEntered(const platform::Event &event)
{
    if (!m_mouseOver) {
        m_mouseOver = true;
        update();
    }
    ZVView::mouseEntered(event);
}

void ZVImage::mouseExited(const platform::Event &event)
{
    if (m_mouseOver) {
        m_mouseOver = false;
        update();
    }
    ZVView::mouseExited(event);
}

void ZVImage::setFrame(const QRectF &frame)
{
    ZVView::setFrame(frame);
    updateTrackings();
}

void ZVImage::setImage(const Image &image)
{
    if (image == m_image)
        return;
    m_image = image;
    update();
}

void ZVImage::setOverImage(const Image &image)
{
    m_overImage = image;
    updateTrackings();
    update();
}

void ZVImage::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    update();
}

void ZVImage::drawRect(const QRectF &)
{
    Image choice = m_mouseOver && m_overImage ? m_overImage : m_image;
    if (!choice)
        return;
    // At full opacity the image is drawn as it is, without asking for a faded one.
    if (m_alpha != 1.0)
        choice = ZVGraphics::imageWithAlpha(float(m_alpha), choice);
    // A rectangle without width or height, as it is at first, counts as not set.
    if (m_drawRect.width() > 0 && m_drawRect.height() > 0)
        ZVGraphics::draw(choice, m_drawRect, isFlipped());
    else
        ZVGraphics::draw(choice, this);
}
