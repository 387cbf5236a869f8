/*
 * Finds the enclosing scroll view at each wheel event, so moving the view needs no extra
 * bookkeeping.
 */
#include "kit/QVColumnsScrollView.h"

QVColumnsScrollView::QVColumnsScrollView(const QRectF &frame)
    : ScrollView(frame)
{
}

QVColumnsScrollView::~QVColumnsScrollView() = default;

void QVColumnsScrollView::scrollWheel(const platform::Event &event)
{
    if (platform::ScrollView *outer = enclosingScrollView(this))
        outer->scrollWheel(event);
}
