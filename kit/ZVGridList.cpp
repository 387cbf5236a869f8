/*
 * Arranges child views by writing their frames directly, in the order held by m_views, which is
 * kept in step with the subviews by the add and remove methods. A layout pass picks one strategy
 * by alignment; each strategy measures a view through sizeView before fixing its position. The
 * list's own height is set last, because it is read from the final view's frame. Adding or
 * removing a view leaves existing frames untouched until the next sizeToFit.
 */
#include "kit/ZVGridList.h"

#include <cmath>

#include "kit/ZVGUI.h"
#include "kit/ZVGridListItem.h"
#include "kit/ZVView.h"

using platform::View;

ZVGridList::ZVGridList(const QRectF &frame) : View(frame)
{
}

ZVGridList::~ZVGridList() = default;

QRectF ZVGridList::sizeView(View *view, const QRectF &start)
{
    view->setFrame(start);
    // Every view that answers sizeToFit sizes itself: the kit's layout items
    // (other lists among them) and every kit view; any other view keeps the
    // zero size it was given.
    if (auto *item = dynamic_cast<ZVGridListItem *>(view))
        item->sizeToFit();
    else if (auto *kitView = qobject_cast<ZVView *>(view))
        kitView->sizeToFit();
    return view->frame();
}

// An empty list gets the sum of its top and bottom borders. A last view at y 30 with height 20 and
// a bottom border of 5 gives 55.
void ZVGridList::finishHeight()
{
    double h = m_topBorder;
    if (!m_views.isEmpty()) {
        const QRectF last = m_views.last()->frame();
        h = last.y() + last.height();
    }
    QRectF f = frame();
    f.setHeight(h + m_bottomBorder);
    setFrame(f);
}

void ZVGridList::sizeToFit()
{
    switch (m_horizontalAlignment) {
    case 1: layoutRight(); break;
    case 2: layoutCentred(); break;
    default: layoutFlowing(); break;
    }
    finishHeight();
}

void ZVGridList::layoutFlowing()
{
    const double listWidth = frame().width();
    double x = m_leftBorder;
    double y = m_topBorder;
    double rowHeight = 0;
    for (View *view : std::as_const(m_views)) {
        const QRectF f = sizeView(view, QRectF(x, y, 0, 0));
        // The position is read back because a view's own sizeToFit may have moved it.
        x = f.x();
        y = f.y();
        const double w = f.width();
        const double h = f.height();
        rowHeight = std::max(rowHeight, h);
        // The first test keeps a view too wide for any row from wrapping when it already starts
        // one.
        if (x > m_leftBorder && x + w + m_rightBorder > listWidth) {
            x = m_leftBorder;
            y = y + rowHeight + m_verticalSpacing;
            view->setFrame(QRectF(x, y, w, h));
            rowHeight = h;
        }
        if (x + w + m_rightBorder > listWidth) {
            x = m_leftBorder;
            y = y + rowHeight + m_verticalSpacing;
            rowHeight = h;
        } else {
            x = x + w + m_horizontalSpacing;
        }
    }
}

// Here x is a right edge: with width 200, right border 10 and spacing 5, views 50 and 30 wide land
// at 140 and 105.
void ZVGridList::layoutRight()
{
    double x = frame().width() - m_rightBorder;
    const double y = m_topBorder;
    for (View *view : std::as_const(m_views)) {
        const QRectF f = sizeView(view, QRectF(x, y, 0, 0));
        view->setFrame(QRectF(f.x() - f.width(), f.y(), f.width(), f.height()));
        x = f.x() - f.width() - m_horizontalSpacing;
    }
}

// Needs two passes, since the starting x depends on the total width. Each view keeps its own y,
// and the side borders play no part.
void ZVGridList::layoutCentred()
{
    const int n = int(m_views.size());
    if (n == 0)
        return;
    double total = 0;
    for (View *view : std::as_const(m_views)) {
        const QRectF f = sizeView(view, QRectF(view->frame().topLeft(), QSizeF(0, 0)));
        total = std::trunc(total + f.width());
    }
    double x = std::round((frame().width() - total - (n - 1) * m_horizontalSpacing) * 0.5);
    for (View *view : std::as_const(m_views)) {
        ZVGUI::setX(float(x), view);
        x = std::trunc(x + view->frame().width() + m_horizontalSpacing);
    }
}

void ZVGridList::addView(View *view)
{
    if (!view)
        return;
    m_views.append(view);
    addSubview(view);
}

void ZVGridList::insertView(View *view, int atIndex)
{
    // An index equal to the size is valid and appends.
    if (!view || atIndex < 0 || atIndex > m_views.size())
        return;
    m_views.insert(atIndex, view);
    addSubview(view);
}

void ZVGridList::removeView(View *view)
{
    if (!view)
        return;
    view->removeFromSuperview();
    m_views.removeOne(view);
}

void ZVGridList::removeAllViews()
{
    for (View *view : std::as_const(m_views))
        view->removeFromSuperview();
    m_views.clear();
}
