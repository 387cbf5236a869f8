/*
 * Moves and sizes views by plain rectangle arithmetic and looks up the view tree for containment
 * and focus. A frame operation reads the current frame, changes the part it is about and writes
 * the result back, so successive calls build on each other. The operations that measure against
 * the superview do nothing until the view has one, so add the view first. Nothing is stored here
 * between calls.
 */
#include "kit/ZVGUI.h"

#include <cmath>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::View;

namespace {

// Single precision, then to the nearest whole number with halves away from zero.
double roundedCoordinate(double value)
{
    return std::round(double(float(value)));
}

} // namespace

void ZVGUI::fitIntoSuperview(View *view)
{
    if (!view || !view->superview())
        return;
    // The bounds are in the superview's own coordinates, as a subview's frame is; the superview's
    // frame would bring in its offset in its own parent.
    view->setFrame(view->superview()->bounds());
}

void ZVGUI::fitSubview(View *subview, View *intoView)
{
    if (!subview || !intoView)
        return;
    if (subview->superview() != intoView) {
        // The frame is set before the view goes in, so the new parent receives it at its final
        // size. A view that is already inside is only resized, which keeps its place among its
        // siblings.
        subview->removeFromSuperview();
        subview->setFrame(intoView->bounds());
        intoView->addSubview(subview);
    } else {
        subview->setFrame(intoView->bounds());
    }
}

void ZVGUI::setX(float x, View *view)
{
    if (!view)
        return;
    QRectF f = view->frame();
    f.moveLeft(x);
    view->setFrame(f);
}

void ZVGUI::setY(float y, View *view)
{
    if (!view)
        return;
    QRectF f = view->frame();
    f.moveTop(y);
    view->setFrame(f);
}

void ZVGUI::setX(float x, float width, View *view)
{
    if (!view)
        return;
    QRectF f = view->frame();
    f.moveLeft(x);
    f.setWidth(width);
    view->setFrame(f);
}

void ZVGUI::setWidth(float width, View *view)
{
    if (!view)
        return;
    QRectF f = view->frame();
    f.setWidth(width);
    view->setFrame(f);
}

void ZVGUI::setHeight(float height, View *view)
{
    if (!view)
        return;
    QRectF f = view->frame();
    f.setHeight(height);
    view->setFrame(f);
}

void ZVGUI::setTopBorder(float distance, View *view)
{
    if (!view)
        return;
    QRectF f = view->frame();
    // The far edge stays put: y 10, height 100 and distance 30 give a change of 20, so y 30 and
    // height 80. An unflipped view gets its own frame back.
    if (view->isFlipped()) {
        const float change = float(distance - f.y());
        f = QRectF(f.x(), f.y() + change, f.width(), f.height() - change);
    }
    view->setFrame(f);
}

void ZVGUI::setBottomBorder(float distance, View *view)
{
    if (!view || !view->superview())
        return;
    const QRectF s = view->superview()->frame();
    const QRectF v = view->frame();
    // y stays and only the height changes: superview height 200, y 30 and distance 20 give 150.
    setHeight(float(s.height() - v.y() - double(distance)), view);
}

void ZVGUI::setLeftBorder(float distance, View *view)
{
    if (!view || !view->superview())
        return;
    QRectF f = view->frame();
    // The right edge stays: x 10, width 100 and distance 25 give x 25 and width 85.
    const float change = float(distance - f.x());
    f = QRectF(f.x() + change, f.y(), f.width() - change, f.height());
    view->setFrame(f);
}

void ZVGUI::setRightBorder(float distance, View *view)
{
    if (!view || !view->superview())
        return;
    const QRectF s = view->superview()->frame();
    QRectF f = view->frame();
    // In a superview 200 wide, x 10 and width 100 leave a gap of 90; distance 20 makes the change
    // -70 and the width 170.
    const float gap = float(s.width() - f.x() - f.width());
    const float change = distance - gap;
    f.setWidth(f.width() - change);
    view->setFrame(f);
}

void ZVGUI::enableAutoResizingMaskBits(int bits, const QList<View *> &views)
{
    for (View *v : views) {
        if (v)
            v->setAutoresizingMask(v->autoresizingMask() | unsigned(bits));
    }
}

void ZVGUI::disableAutoResizingMaskBits(int bits, const QList<View *> &views)
{
    for (View *v : views) {
        if (v)
            v->setAutoresizingMask(v->autoresizingMask() & ~unsigned(bits));
    }
}

void ZVGUI::hideViews(const QList<View *> &views)
{
    for (View *v : views) {
        if (v)
            v->setHidden(true);
    }
}

void ZVGUI::unhideViews(const QList<View *> &views)
{
    for (View *v : views) {
        if (v)
            v->setHidden(false);
    }
}

void ZVGUI::alignViewHorizontalAlignment(View *view, int horizontalAlignment)
{
    if (!view || !view->superview())
        return;
    const QRectF s = view->superview()->frame();
    QRectF f = view->frame();
    switch (horizontalAlignment) {
    case 0: f.moveLeft(0); break;
    // A superview 200 wide and a view 51 wide give 74.5, rounded to 75, so the view sits on a
    // whole coordinate.
    case 1: f.moveLeft(roundedCoordinate((s.width() - f.width()) * 0.5)); break;
    case 2: f.moveLeft(roundedCoordinate(s.width() - f.width())); break;
    default: break;
    }
    view->setFrame(f);
}

void ZVGUI::alignViewVerticalAlignment(View *view, int verticalAlignment)
{
    if (!view || !view->superview())
        return;
    const QRectF s = view->superview()->frame();
    QRectF f = view->frame();
    switch (verticalAlignment) {
    case 0: f.moveTop(0); break;
    case 1: f.moveTop(roundedCoordinate((s.height() - f.height()) * 0.5)); break;
    // The largest y is the lower edge in a flipped superview and the upper edge in an unflipped
    // one.
    case 2: f.moveTop(roundedCoordinate(s.height() - f.height())); break;
    default: break;
    }
    view->setFrame(f);
}

void ZVGUI::alignView(View *view, int horizontalAlignment, int verticalAlignment)
{
    if (!view || !view->superview())
        return;
    const QRectF s = view->superview()->frame();
    QRectF f = view->frame();
    // With 1 and 2 swapped against the functions above, this cannot be replaced by calling them
    // with the same numbers.
    switch (horizontalAlignment) {
    case 0: f.moveLeft(0); break;
    case 1: f.moveLeft(roundedCoordinate(s.width() - f.width())); break;
    case 2: f.moveLeft(roundedCoordinate((s.width() - f.width()) * 0.5)); break;
    default: break;
    }
    switch (verticalAlignment) {
    case 0: f.moveTop(0); break;
    case 1: f.moveTop(roundedCoordinate(s.height() - f.height())); break;
    case 2: f.moveTop(roundedCoordinate((s.height() - f.height()) * 0.5)); break;
    default: break;
    }
    view->setFrame(f);
}

bool ZVGUI::view(const View *view, const View *candidate)
{
    if (!view)
        return false;
    for (const View *v = view->superview(); v; v = v->superview()) {
        if (v == candidate)
            return true;
    }
    return false;
}

bool ZVGUI::viewHasFirstResponderSuperView(const View *view)
{
    if (!view)
        return false;
    platform::Window *window = view->window();
    if (!window)
        return false;
    // The first responder need not be a view; then the answer is false. The test runs upward from
    // the view, so focus in one of its subviews does not count.
    auto *first = dynamic_cast<const View *>(window->firstResponder());
    if (!first)
        return false;
    return view == first || view->isDescendantOf(first);
}
