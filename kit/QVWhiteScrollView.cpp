/*
 * Installs the scrollers at construction and again in awakeFromNib, setting the overlay style
 * after each installation.
 */
#include "kit/QVWhiteScrollView.h"

QVWhiteScrollView::QVWhiteScrollView(const QRectF &frame)
    : QVScrollView(frame)
{
    installScrollers();
}

QVWhiteScrollView::~QVWhiteScrollView() = default;

void QVWhiteScrollView::awakeFromNib()
{
    installScrollers();
}

void QVWhiteScrollView::installScrollers()
{
    installCustomScrollers();
    setScrollerStyle(platform::Scroller::Style::Overlay);
}
