/*
 * Draws the white pop-up's background: the nine-part frame first, then the arrow picture over it.
 * Both places are worked out from the arrow position at each drawing, the arrow's also from the
 * padding. The setters only store their values, so a caller that changes one must ask for a
 * repaint itself.
 */
#include "controls/QVWhitePopUpView.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"

using platform::Image;

QVWhitePopUpView::QVWhitePopUpView(const QRectF &frame) : platform::View(frame) {}

QVWhitePopUpView::~QVWhitePopUpView() = default;

QRectF QVWhitePopUpView::frameRect() const
{
    // Room stays free on the arrow's side. In a view 100 high, a bottom arrow gives a box from y 0
    // to 96, and a top arrow one that starts at y 6.
    const QRectF b = bounds();
    if (m_arrowPosition == 3 || m_arrowPosition == 4)
        return QRectF(0, 0, b.width(), b.height() - 4);
    return QRectF(0, 6, b.width(), b.height() - 5);
}

QPointF QVWhitePopUpView::arrowPoint() const
{
    const QRectF b = bounds();
    const double pad = m_arrowPadding;
    switch (m_arrowPosition) {
    // With a padding of 25 in a view 200 wide, x is 200 - 25 - 13 = 162.
    case 4: return QPointF(b.width() - pad - 13, b.height() - 18);
    case 3: return QPointF(pad, b.height() - 18);
    case 2: return QPointF(b.width() - pad - 13, 0);
    default: return QPointF(pad, 0);
    }
}

void QVWhitePopUpView::drawRect(const QRectF &)
{
    const bool bottom = m_arrowPosition == 3 || m_arrowPosition == 4;
    platform::drawNinePartImage(frameRect(), Image::named(QStringLiteral("whitePopUpWindowTopLeft.png")),
                                Image::named(QStringLiteral("whitePopUpWindowTopCenter.png")),
                                Image::named(QStringLiteral("whitePopUpWindowTopRight.png")),
                                Image::named(QStringLiteral("whitePopUpWindowMiddleLeft.png")),
                                Image::named(QStringLiteral("whitePopUpWindowMiddleCenter.png")),
                                Image::named(QStringLiteral("whitePopUpWindowMiddleRight.png")),
                                Image::named(QStringLiteral("whitePopUpWindowBottomLeft.png")),
                                Image::named(QStringLiteral("whitePopUpWindowBottomCenter.png")),
                                Image::named(QStringLiteral("whitePopUpWindowBottomRight.png")),
                                platform::CompositingOperation::SourceOver, 1.0, true);
    const Image arrow = Image::named(bottom ? QStringLiteral("whitePopUpWindowArrowBottom.png")
                                            : QStringLiteral("whitePopUpWindowArrowTop.png"));
    // Without the arrow picture the box alone is drawn.
    if (!arrow)
        return;
    arrow.setFlipped(isFlipped());
    // The arrow's pixels, transparent ones included, replace the frame's.
    arrow.drawAtPoint(arrowPoint(), ZVGraphics::imageRect(arrow), platform::CompositingOperation::Copy, 1.0);
}
