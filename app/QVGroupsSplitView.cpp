/*
 * Places a sidebar and a content pane side by side with a divider between them, and lets the mouse
 * move that divider. The divider's position is not stored: it is read back from the sidebar's
 * frame width, so the layout, the drawing and the hit area agree. Setting the panes, moving the
 * divider by call or by mouse, and resizing the view all end in layoutPanes, which sets both
 * frames. A drag lasts from a press in the grab area until the mouse goes up.
 */
#include "app/QVGroupsSplitView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// Widens the mouse target on both sides of the divider; the drawn divider keeps its own thickness.
constexpr double GrabMargin = 3;

} // namespace

QVGroupsSplitView::QVGroupsSplitView(const QRectF &frame) : platform::View(frame) {}

QVGroupsSplitView::~QVGroupsSplitView() = default;

void QVGroupsSplitView::awakeFromNib()
{
    // Its own delegate: the limits below are the only ones.
}

void QVGroupsSplitView::setPanes(platform::View *sidebar, platform::View *content)
{
    m_sidebar = sidebar;
    m_content = content;
    if (sidebar)
        addSubview(sidebar);
    if (content)
        addSubview(content);
    // The sidebar's present width becomes the divider position, so it must have its wanted width
    // before this call.
    layoutPanes(sidebar ? sidebar->frame().width() : 0);
}

double QVGroupsSplitView::splitViewConstrainMinCoordinateOfSubviewAt(double, int) const
{
    return MinimumSidebarWidth;
}

double QVGroupsSplitView::splitViewConstrainMaxCoordinateOfSubviewAt(double, int) const
{
    return MaximumSidebarWidth;
}

double QVGroupsSplitView::minPossiblePositionOfDividerAtIndex(int dividerIndex) const
{
    return dividerIndex == 1 ? MinimumSidebarWidth : 0;
}

double QVGroupsSplitView::maxPossiblePositionOfDividerAtIndex(int) const
{
    return std::max(0.0, bounds().width() - dividerThickness());
}

platform::Color QVGroupsSplitView::dividerColor() const
{
    return platform::Color::deviceRGB(0.3725, 0.4235, 0.4627, 1);
}

double QVGroupsSplitView::positionOfDividerAtIndex(int) const
{
    return m_sidebar ? m_sidebar->frame().width() : 0;
}

void QVGroupsSplitView::setPositionOfDividerAtIndex(double position, int dividerIndex)
{
    const double low = minPossiblePositionOfDividerAtIndex(dividerIndex);
    const double high = maxPossiblePositionOfDividerAtIndex(dividerIndex);
    // std::clamp needs ordered bounds; in a view narrower than the minimum, low would exceed high,
    // so it is cut to high.
    layoutPanes(std::clamp(position, std::min(low, high), high));
}

void QVGroupsSplitView::dragDividerTo(double proposed)
{
    double position = std::clamp(proposed, splitViewConstrainMinCoordinateOfSubviewAt(proposed, 0),
                                 splitViewConstrainMaxCoordinateOfSubviewAt(proposed, 0));
    // The room in the view is applied after the sidebar limits, so in a narrow view it wins over
    // the minimum width.
    position = std::min(position, maxPossiblePositionOfDividerAtIndex(0));
    layoutPanes(std::max(0.0, position));
}

void QVGroupsSplitView::layoutPanes(double position)
{
    const QRectF box = bounds();
    // With a box narrower than the divider the inner value is negative, and the outer max brings
    // it back to 0.
    position = std::max(0.0, std::min(position, box.width() - dividerThickness()));
    if (m_sidebar)
        m_sidebar->setFrame(QRectF(0, 0, position, box.height()));
    if (m_content) {
        const double x = position + dividerThickness();
        m_content->setFrame(QRectF(x, 0, std::max(0.0, box.width() - x), box.height()));
    }
    // The grab area has moved with the divider, so the cursor rects set for the old position no
    // longer fit.
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
    update();
}

void QVGroupsSplitView::resizeSubviewsWithOldSize(const QSizeF &)
{
    // The sidebar keeps its width; the screens take what the window gives.
    layoutPanes(positionOfDividerAtIndex(0));
}

QRectF QVGroupsSplitView::dividerRect() const
{
    return QRectF(positionOfDividerAtIndex(0), 0, dividerThickness(), bounds().height());
}

QRectF QVGroupsSplitView::dividerGrabRect() const
{
    return dividerRect().adjusted(-GrabMargin, 0, GrabMargin, 0);
}

platform::View *QVGroupsSplitView::hitTest(const QPointF &pointInSuperview)
{
    if (isHidden())
        return nullptr;
    const QPointF p = pointFromSuperview(pointInSuperview);
    // Tested before the subviews, because the grab margin overlaps both panes and they would take
    // the press. The bounds test cuts off the margin that sticks out when the divider is at an
    // edge.
    if (mouseInRect(p, bounds()) && dividerGrabRect().contains(p))
        return this;
    return platform::View::hitTest(pointInSuperview);
}

void QVGroupsSplitView::resetCursorRects()
{
    discardCursorRects();
    addCursorRect(dividerGrabRect(), QCursor(Qt::SplitHCursor));
}

void QVGroupsSplitView::mouseDown(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    if (!dividerGrabRect().contains(p)) {
        platform::View::mouseDown(event);
        return;
    }
    m_dragging = true;
    // Keeps the divider from jumping to the pointer: with the divider at 200, a press at 202
    // stores 2, and moving to 252 proposes 250.
    m_dragOffset = p.x() - positionOfDividerAtIndex(0);
}

void QVGroupsSplitView::mouseDragged(const platform::Event &event)
{
    // A drag that began outside the grab area goes to the base class, as its press did.
    if (!m_dragging) {
        platform::View::mouseDragged(event);
        return;
    }
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    dragDividerTo(p.x() - m_dragOffset);
}

void QVGroupsSplitView::mouseUp(const platform::Event &event)
{
    if (!m_dragging) {
        platform::View::mouseUp(event);
        return;
    }
    m_dragging = false;
}

void QVGroupsSplitView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (context)
        context->fillRect(dividerRect(), dividerColor(), platform::CompositingOperation::SourceOver);
}
