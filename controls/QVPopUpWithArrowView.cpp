/*
 * Paints the pop-up's background: a stretched nine-part panel and, beside it, an arrow picture.
 * The stored position is reduced to a side by side(), and the arrow's size, the gap cut from the
 * panel, the picture and the panel's rectangle follow from that side; only arrowPoint() looks at
 * the exact position. The view is flipped, so y grows downwards and the top side lies at y = 0.
 * The geometry is computed again from the current bounds at every drawing.
 */
#include "controls/QVPopUpWithArrowView.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/PartImages.h"

using platform::Image;

QVPopUpWithArrowView::QVPopUpWithArrowView(const QRectF &frame) : platform::View(frame) {}

QVPopUpWithArrowView::~QVPopUpWithArrowView() = default;

int QVPopUpWithArrowView::side() const
{
    // The range test has to come before the division: integer division truncates towards zero, so
    // position 0 would give (0 - 1) / 4 = 0 and pass for the top side. Within the range, 4 gives
    // 0, 5 gives 1 and 16 gives 3.
    if (m_arrowPosition < 1 || m_arrowPosition > 16)
        return -1;
    return (m_arrowPosition - 1) / 4;
}

QSizeF QVPopUpWithArrowView::arrowSize() const
{
    switch (side()) {
    case 0: return QSizeF(19, 18);
    case 1: return QSizeF(19, 19);
    case 2: return QSizeF(19, 20);
    case 3: return QSizeF(19, 19);
    default: return QSizeF(0, 0);
    }
}

// Equals the arrow's extent across its side: the height in arrowSize() for top and bottom, the
// width for left and right. The two tables must change together, or the arrow overlaps the panel
// or stands apart from it.
double QVPopUpWithArrowView::gap() const
{
    switch (side()) {
    case 0: return 18;
    case 1: return 19;
    case 2: return 20;
    case 3: return 19;
    default: return 0;
    }
}

// With bounds 200 wide and a corner gap of 25, position 2 gives (25, 0), position 3 gives x = (200
// - 19) / 2 = 90.5 and position 12 gives x = 200 - 25 - 19 = 156.
QPointF QVPopUpWithArrowView::arrowPoint() const
{
    const double w = bounds().width();
    const double h = bounds().height();
    const double cg = m_cornerGap;
    const double g = gap();
    const QSizeF a = arrowSize();
    switch (m_arrowPosition) {
    case 1:
    case 2: return QPointF(cg, 0);
    case 3: return QPointF((w - a.width()) / 2, 0);
    case 4: return QPointF(w - cg, 0);
    case 5:
    case 6: return QPointF(w - g, cg);
    case 7: return QPointF(w - g, (h - a.height()) / 2);
    case 8: return QPointF(w - g, h - cg);
    case 9:
    case 10: return QPointF(cg, h - g);
    case 11: return QPointF((w - a.width()) / 2, h - g);
    case 12: return QPointF(w - cg - a.width(), h - g);
    case 13:
    case 14: return QPointF(0, cg);
    case 15: return QPointF(0, (h - a.height()) / 2);
    case 16: return QPointF(0, h - a.height() - cg);
    default: return QPointF(0, 0);
    }
}

QString QVPopUpWithArrowView::arrowImageName() const
{
    switch (side()) {
    case 0: return QStringLiteral("QVPopUpWindowArrowTop.png");
    case 1: return QStringLiteral("QVPopUpWindowArrowRight.png");
    case 2: return QStringLiteral("QVPopUpWindowArrowBottom.png");
    case 3: return QStringLiteral("QVPopUpWindowArrowLeft.png");
    default: return QString();
    }
}

Image QVPopUpWithArrowView::arrowImage() const
{
    const QString name = arrowImageName();
    return name.isEmpty() ? Image() : Image::named(name);
}

QRectF QVPopUpWithArrowView::backgroundRect() const
{
    const QRectF b = bounds();
    const double g = gap();
    switch (side()) {
    case 0: return QRectF(b.x(), b.y() + g, b.width(), b.height() - g);
    case 1: return QRectF(b.x(), b.y(), b.width() - g, b.height());
    case 2: return QRectF(b.x(), b.y(), b.width(), b.height() - g);
    case 3: return QRectF(b.x() + g, b.y(), b.width() - g, b.height());
    default: return b;
    }
}

void QVPopUpWithArrowView::drawRect(const QRectF &)
{
    platform::drawNinePartImage(backgroundRect(), Image::named(QStringLiteral("QVPopUpWindowTopLeft.png")),
                                Image::named(QStringLiteral("QVPopUpWindowTopCenter.png")),
                                Image::named(QStringLiteral("QVPopUpWindowTopRight.png")),
                                Image::named(QStringLiteral("QVPopUpWindowMiddleLeft.png")),
                                Image::named(QStringLiteral("QVPopUpWindowMiddleCenter.png")),
                                Image::named(QStringLiteral("QVPopUpWindowMiddleRight.png")),
                                Image::named(QStringLiteral("QVPopUpWindowBottomLeft.png")),
                                Image::named(QStringLiteral("QVPopUpWindowBottomCenter.png")),
                                Image::named(QStringLiteral("QVPopUpWindowBottomRight.png")),
                                platform::CompositingOperation::SourceOver, 1.0, true);
    const Image arrow = arrowImage();
    if (!arrow)
        return;
    arrow.setFlipped(isFlipped());
    // Copy replaces the pixels under the picture instead of blending with them. The panel keeps
    // its edge as long as the picture is no thicker than the gap left free for it.
    arrow.drawAtPoint(arrowPoint(), ZVGraphics::imageRect(arrow), platform::CompositingOperation::Copy, 1.0);
}
