/*
 * Paints a picture into a rectangle measured from the vertical scroller's frame at each drawing,
 * so moving or resizing the scroller changes it.
 */
#include "kit/HXScrollViewCornerView.h"

#include "kit/QVDrawnArtwork.h"
#include "platform/ui/ScrollView.h"

HXScrollViewCornerView::HXScrollViewCornerView(const QRectF &frame)
    : View(frame)
{
    m_cornerImage = QVDrawnArtwork::imageNamed(QStringLiteral("scrollCorner2.png"));
    if (m_cornerImage)
        m_cornerImage.setFlipped(true);
}

HXScrollViewCornerView::~HXScrollViewCornerView() = default;

QRectF HXScrollViewCornerView::cornerRect() const
{
    platform::Scroller *v = m_scrollView ? m_scrollView->verticalScroller() : nullptr;
    if (!v)
        return QRectF();
    // A scroller 15 wide that begins at y 17 gives a 15 by 17 rectangle.
    return QRectF(0, 0, v->frame().width(), v->frame().y());
}

void HXScrollViewCornerView::drawRect(const QRectF &dirtyRect)
{
    const QRectF r = cornerRect();
    // With no vertical scroller, the base class draws instead.
    if (r.isNull()) {
        View::drawRect(dirtyRect);
        return;
    }
    if (m_cornerImage && r.width() > 0 && r.height() > 0) {
        m_cornerImage.drawInRect(r, QRectF(QPointF(0, 0), m_cornerImage.size()),
                                 platform::CompositingOperation::SourceOver, 1.0);
    }
}
