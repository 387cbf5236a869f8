/*
 * Overrides the wheel handler without calling the base, which is what stops the scrolling.
 */
#include "kit/QVScrollViewWithoutScroll.h"

QVScrollViewWithoutScroll::QVScrollViewWithoutScroll(const QRectF &frame)
    : ScrollView(frame)
{
}

QVScrollViewWithoutScroll::~QVScrollViewWithoutScroll() = default;

void QVScrollViewWithoutScroll::scrollWheel(const platform::Event &)
{
}
