/*
 * Each view starts where the previous view's sized bottom edge plus the spacing falls, so list
 * order matters.
 */
#include "kit/ZVVerticalList.h"

void ZVVerticalList::sizeToFit()
{
    double y = m_topBorder;
    const double width = frame().width() - m_leftBorder - m_rightBorder;
    for (platform::View *view : std::as_const(m_views)) {
        const QRectF f = sizeView(view, QRectF(m_leftBorder, y, width, 0));
        y = f.y() + f.height() + m_verticalSpacing;
    }
    finishHeight();
}
