/*
 * Rewrites the top and height of frames passed to setFrame.
 */
#include "kit/QVScroller.h"

#include <typeinfo>

QVScroller::QVScroller(const QRectF &frame)
    : Scroller(frame)
{
}

QVScroller::~QVScroller() = default;

bool QVScroller::isCompatibleWithOverlayScrollers() const
{
    return typeid(*this) == typeid(QVScroller);
}

void QVScroller::setFrame(const QRectF &frame)
{
    QRectF moved = frame;
    // Spacing 30 turns y 10, height 100 into y 30, height 80.
    const double shift = double(m_topSpacing) - frame.y();
    moved.setY(frame.y() + shift);
    moved.setHeight(frame.height() - shift);
    Scroller::setFrame(moved);
}
