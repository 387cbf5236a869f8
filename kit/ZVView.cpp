/*
 * Reports a click when a mouse-up follows a noted mouse-down, informing the click list before the
 * base class gets the event. Drawing puts the background colour down first and the image over it.
 * The roll-over area takes its rectangle from the bounds once, at creation.
 */
#include "kit/ZVView.h"

#include <QPointer>

#include "platform/ui/TrackingArea.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"

ZVView::ZVView(const QRectF &frame)
    : View(frame), m_mouseClickedActions(std::make_unique<ZVActionList>())
{
}

ZVView::~ZVView() = default;

void ZVView::mouseDown(const platform::Event &event)
{
    m_pressNoted = true;
    View::mouseDown(event);
}

void ZVView::mouseUp(const platform::Event &event)
{
    if (m_pressNoted) {
        // Cleared before the handlers run, so a further mouse-up without a new press reports no
        // click.
        m_pressNoted = false;
        // A handler may delete the view; the event then goes no further.
        QPointer<ZVView> self(this);
        m_mouseClickedActions->inform(this);
        if (!self)
            return;
    }
    View::mouseUp(event);
}

void ZVView::sizeToFit()
{
}

void ZVView::animateHide()
{
    animator().setAlphaValue(0);
}

void ZVView::animateUnhide()
{
    animator().setAlphaValue(1);
}

void ZVView::setFlipped(bool flipped)
{
    // An unchanged value returns here, so flippedDidChange follows real changes only.
    if (flipped == m_flipped)
        return;
    m_flipped = flipped;
    flippedDidChange();
}

void ZVView::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (m_backgroundColor && context) {
        // A copy, not a blend: a translucent colour leaves the area translucent.
        context->fillRect(dirtyRect, m_backgroundColor, platform::CompositingOperation::Copy);
    }
    if (m_backgroundImage)
        ZVGraphics::draw(m_backgroundImage, this);
}

void ZVView::setRollOverTracking(bool wanted)
{
    // Taken off the view before the pointer is dropped; otherwise the old area would stay
    // registered.
    if (m_rollOverArea)
        removeTrackingArea(m_rollOverArea.get());
    m_rollOverArea.reset();
    if (!wanted)
        return;
    m_rollOverArea = std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways,
        this);
    addTrackingArea(m_rollOverArea);
}
