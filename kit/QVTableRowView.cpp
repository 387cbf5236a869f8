#include "kit/QVTableRowView.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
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
    QPointer<QVTableRowView> self(this);
    bool wasInside = false;
    if (std::shared_ptr<TrackingArea> old = m_trackingArea) {
        wasInside = old->isInside();
        removeTrackingArea(old.get());
        m_trackingArea.reset();
        // The view is handed out again (for another row, or the list read
        // again): it no longer stands where the mouse entered it, and its
        // new area starts outside, so no exit would ever come. Its item
        // hears the exit now, or it would keep the look of the row under
        // the mouse (its fields drawn as fields) wherever it goes.
        if (wasInside) {
            old->setInside(false);
            platform::Window *w = window();
            const platform::Event exited = platform::Event::enterExitEvent(
                platform::Event::MouseExited, w ? w->mouseLocationOutsideOfEventStream() : QPointF(), 0, w, old);
            mouseExited(exited);
            if (!self)
                return;
        }
    }
    addTracking();
    // The row now under the mouse hears its entry once the list has placed
    // its rows, without waiting for the mouse to move.
    if (QPointer<platform::Window> w = window(); w && wasInside)
        QTimer::singleShot(0, w, [w] {
            if (w)
                w->evaluateTrackingAreas(w->mouseLocationOutsideOfEventStream(), QGuiApplication::mouseButtons(),
                                         false);
        });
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
