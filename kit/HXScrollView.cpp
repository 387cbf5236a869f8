/*
 * Swaps in its own scrollers, then paints the corner between them and an optional border. The
 * corner picture is loaded in awakeFromNib; before that, drawing a corner gives the outline alone.
 * Each drawRect asks cornerSquare which way to go: paint the corner, or let the vertical scroller
 * run down and leave the rest to the base class.
 */
#include "kit/HXScrollView.h"

#include "kit/HXScroller.h"
#include "kit/QVDrawnArtwork.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

HXScrollView::HXScrollView(const QRectF &frame)
    : ScrollView(frame)
{
}

HXScrollView::~HXScrollView() = default;

void HXScrollView::awakeFromNib()
{
    // The frame has to be read before the new scroller takes the old one's place; with no old
    // scroller it starts empty.
    auto *horizontal = new HXScroller(horizontalScroller() ? horizontalScroller()->frame() : QRectF());
    horizontal->setEnabled(true);
    setHorizontalScroller(horizontal);
    auto *vertical = new HXScroller(verticalScroller() ? verticalScroller()->frame() : QRectF());
    vertical->setEnabled(true);
    setVerticalScroller(vertical);
    m_cornerImage = QVDrawnArtwork::imageNamed(QStringLiteral("scrollerCorner.png"));
    if (m_cornerImage)
        m_cornerImage.setFlipped(true);
}

void HXScrollView::drawBorderInRect(const QRectF &rect)
{
    if (!m_drawsBorder)
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context || !(rect.width() > 0 && rect.height() > 0))
        return;
    // A one-point frame just inside the rectangle.
    const platform::Color gray = platform::Color::gray();
    const auto over = platform::CompositingOperation::SourceOver;
    context->fillRect(QRectF(rect.x(), rect.y(), rect.width(), 1), gray, over);
    context->fillRect(QRectF(rect.x(), rect.bottom() - 1, rect.width(), 1), gray, over);
    // The sides leave out the rows already filled at top and bottom: a height of 20 gives sides of
    // 18. At 2 or less those two rows cover everything.
    if (rect.height() > 2) {
        context->fillRect(QRectF(rect.x(), rect.y() + 1, 1, rect.height() - 2), gray, over);
        context->fillRect(QRectF(rect.right() - 1, rect.y() + 1, 1, rect.height() - 2), gray, over);
    }
}

QRectF HXScrollView::cornerSquare() const
{
    platform::Scroller *v = verticalScroller();
    platform::Scroller *h = horizontalScroller();
    if (!hasVerticalScroller() || !hasHorizontalScroller() || !v || !h || v->isHidden() || h->isHidden())
        return QRectF();
    // A horizontal scroller ending at x 285 with height 15, and a vertical one ending at y 185
    // with width 15, give a 15 by 15 square at (285, 185).
    return QRectF(h->frame().right(), v->frame().bottom(), v->frame().width(), h->frame().height());
}

void HXScrollView::drawRect(const QRectF &dirtyRect)
{
    const QRectF inset = dirtyRect.adjusted(1, 1, -1, -1);
    const QRectF square = cornerSquare();
    // A null rectangle has both sides zero; one with a single zero side still comes in here, so
    // the picture checks both sizes itself.
    if (!square.isNull()) {
        if (m_cornerImage && square.width() > 0 && square.height() > 0) {
            m_cornerImage.drawInRect(square, QRectF(QPointF(0, 0), m_cornerImage.size()),
                                     platform::CompositingOperation::SourceOver, 1.0);
        }
        // Saving the state keeps the stroke colour from staying on the context.
        platform::GraphicsContext::saveGraphicsState();
        platform::Color::calibratedRGB(0.606, 0.606, 0.606, 1).setStroke();
        platform::BezierPath::rect(square).stroke();
        platform::GraphicsContext::restoreGraphicsState();
    } else {
        platform::Scroller *v = verticalScroller();
        platform::Scroller *h = horizontalScroller();
        if (v && !v->isHidden() && (!h || h->isHidden() || !hasHorizontalScroller())) {
            // Down to the far edge when no horizontal scroller takes the room.
            QRectF f = v->frame();
            // In a view 200 high, a scroller starting at y 20 becomes 180 high.
            f.setHeight(frame().height() - f.y());
            v->setFrame(f);
        }
        ScrollView::drawRect(inset);
    }
    drawBorderInRect(dirtyRect);
}
