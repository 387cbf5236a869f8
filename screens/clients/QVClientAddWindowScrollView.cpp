/*
 * Switches off the focus ring and both scrollers of a scroll view, and redraws its whole bounds
 * whatever part was asked for.
 */
#include "screens/clients/QVClientAddWindowScrollView.h"

QVClientAddWindowScrollView::QVClientAddWindowScrollView(const QRectF &frame) : platform::ScrollView(frame)
{
    setShowsFocusRing(false);
    setHasVerticalScroller(false);
    setHasHorizontalScroller(false);
}

QVClientAddWindowScrollView::~QVClientAddWindowScrollView() = default;

void QVClientAddWindowScrollView::drawRect(const QRectF &)
{
    platform::ScrollView::drawRect(bounds());
}
