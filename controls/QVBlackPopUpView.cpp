#include "controls/QVBlackPopUpView.h"

#include "kit/ZVGraphics.h"

using platform::Image;

QVBlackPopUpView::QVBlackPopUpView(const QRectF &frame) : platform::View(frame) {}

QVBlackPopUpView::~QVBlackPopUpView() = default;

void QVBlackPopUpView::resetCachedImage()
{
    m_cachedImage = Image();
    setNeedsDisplay(true);
}

void QVBlackPopUpView::setFrame(const QRectF &frame)
{
    platform::View::setFrame(frame);
    resetCachedImage();
}

void QVBlackPopUpView::setFrameRotation(double degrees)
{
    platform::View::setFrameRotation(degrees);
    resetCachedImage();
}

double QVBlackPopUpView::middleOffset(double width)
{
    return int(width - 69) / 2;
}

Image QVBlackPopUpView::backgroundImage(const QSizeF &size, bool flipped)
{
    const Image source = Image::named(QStringLiteral("blackPopUpWindowNoShadow.png"));
    if (!source)
        return Image();
    const double height = size.height();
    // The middle part (the arrow) is first pressed against the left side,
    // then the left side is widened to half the room, then the whole to the
    // width: the arrow's columns keep their width and end up in the middle.
    Image pass = ZVGraphics::resizeImage(source, QSizeF(112, height), 90, 20, 14, 22, flipped);
    pass = ZVGraphics::resizeImage(pass, QSizeF(69, height), 20, 45, 14, 22, flipped);
    const double w3 = 69 + middleOffset(size.width());
    pass = ZVGraphics::resizeImage(pass, QSizeF(w3, height), 14, 45, 14, 22, flipped);
    return ZVGraphics::resizeImage(pass, QSizeF(size.width(), height), int(w3 - 22), 17, 14, 22, flipped);
}

void QVBlackPopUpView::drawRect(const QRectF &)
{
    if (!m_cachedImage)
        m_cachedImage = backgroundImage(frame().size(), isFlipped());
    if (m_cachedImage)
        ZVGraphics::draw(m_cachedImage, this);
}
