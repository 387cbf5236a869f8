/*
 * Installs its scrollers on construction and again in awakeFromNib, and pins the overlay style by
 * ignoring the style argument.
 */
#include "kit/QVSmallScrollView.h"

QVSmallScrollView::QVSmallScrollView(const QRectF &frame)
    : QVScrollView(frame)
{
    installScrollers();
}

QVSmallScrollView::~QVSmallScrollView() = default;

void QVSmallScrollView::awakeFromNib()
{
    // Replaces whatever scrollers were set since construction.
    installScrollers();
}

void QVSmallScrollView::installScrollers()
{
    installCustomScrollers();
    setScrollerStyle(platform::Scroller::Style::Overlay);
}

void QVSmallScrollView::setScrollerStyle(platform::Scroller::Style)
{
    QVScrollView::setScrollerStyle(platform::Scroller::Style::Overlay);
}
