#include "kit/QVTableRowView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::TrackingArea;

QVTableRowView::QVTableRowView(const QRectF &frame) : View(frame)
{
    updateTrackings();
}

QVTableRowView::~QVTableRowView()
{
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
}

void QVTableRowView::drawRect(const QRectF &dirtyRect)
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->fillRect(dirtyRect, Color::white(), CompositingOperation::SourceOver);
}

void QVTableRowView::addTracking()
{
    m_trackingArea = std::make_shared<TrackingArea>(
        bounds(), TrackingArea::MouseEnteredAndExited | TrackingArea::ActiveAlways, this);
    addTrackingArea(m_trackingArea);
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void QVTableRowView::updateTrackings()
{
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    addTracking();
}

void QVTableRowView::setViewClass(ViewClass viewClass)
{
    m_viewClass = std::move(viewClass);
    if (!m_viewClass)
        return;
    platform::View *view = m_viewClass(bounds());
    if (!view)
        return;
    view->setAutoresizingMask(WidthSizable | HeightSizable);
    m_item = view;
    addSubview(view);
}

void QVTableRowView::mouseEntered(const platform::Event &event)
{
    if (platform::View *view = m_item.data())
        view->mouseEntered(event);
}

void QVTableRowView::mouseExited(const platform::Event &event)
{
    if (platform::View *view = m_item.data())
        view->mouseExited(event);
}

void QVTableRowView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    updateTrackings();
}

void QVTableRowView::drawSelectionInRect(const QRectF &rect)
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->fillRect(rect, Color::fromBytes(237, 242, 247), CompositingOperation::SourceOver);
}

void QVTableRowView::drawBackgroundInRect(const QRectF &)
{
}
