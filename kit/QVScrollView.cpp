/*
 * Works out scroll positions from the visible size alone and swaps in the custom scrollers.
 */
#include "kit/QVScrollView.h"

#include "kit/QVScroller.h"
#include "platform/ui/ClipView.h"

QVScrollView::QVScrollView(const QRectF &frame)
    : ScrollView(frame)
{
}

QVScrollView::~QVScrollView() = default;

void QVScrollView::scrollToRect(const QRectF &rect)
{
    const QSizeF visible = contentView()->documentVisibleRect().size();
    // With 300 visible, a rectangle from 400 to 450 scrolls to 150, and one that ends at 280
    // scrolls to 0.
    const double y = rect.y() + rect.height() > visible.height() ? rect.y() + rect.height() - visible.height() : 0;
    const double x = rect.x() + rect.width() > visible.width() ? rect.x() + rect.width() - visible.width() : 0;
    contentView()->scrollToPoint(QPointF(x, y));
    // The clip view was moved directly, so the scrollers have to be brought into line with it.
    reflectScrolledClipView(contentView());
}

void QVScrollView::installCustomScrollers()
{
    auto *horizontal = new QVScroller(horizontalScroller() ? horizontalScroller()->frame() : QRectF());
    setHorizontalScroller(horizontal);
    auto *vertical = new QVScroller(verticalScroller() ? verticalScroller()->frame() : QRectF());
    setVerticalScroller(vertical);
    horizontal->setEnabled(true);
    vertical->setEnabled(true);
}
