/*
 * Shows a plus picture beside a label and picks the look of both while drawing, from the position
 * of the application's current event. Entering and leaving therefore only ask for a redraw.
 * Presses go to two lists: mouseDown informs the first, mouseUp the second if the pointer is still
 * inside, and performPress both in that order. The constructor sets up the tracking area,
 * updateTrackings replaces it and the destructor takes it off.
 */
#include "kit/QVAddItemView.h"

#include <QPointer>
#include <cmath>

#include "kit/ZVFonts.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Image;

QVAddItemView::QVAddItemView(const QRectF &frame)
    : ZVView(frame)
{
    const double w = frame.width();
    const double h = frame.height();
    m_mouseDownActions = std::make_unique<ZVActionList>();
    m_clickActions = std::make_unique<ZVActionList>();

    // The text starts at 13, clear of the 8 point wide plus, and ends one point before the right
    // edge.
    m_label = new ZVLabel(QRectF(13, 0, w - 14, h));
    m_label->setFont(ZVFonts::myriadProRegularWithSize(12));
    m_label->setColor(normalTextColor());
    m_label->setShadowColor(Color::white());
    m_label->setHorizontalAlignment(0);
    m_label->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_label);

    const Image plus = Image::named(QStringLiteral("plius.png"));
    const double plusHeight = plus ? plus.size().height() : 0;
    // Rounded to a whole point to centre the plus: a height of 20 and a picture 9 high give 5.5,
    // so y is 6.
    const double y = std::round(float((h - plusHeight) * 0.5));
    m_image = new ZVImage(QRectF(0, y, 8, 9));
    m_image->setImage(plus);
    addSubview(m_image);

    _trackingArea.reset();
    updateTrackings();
}

QVAddItemView::~QVAddItemView()
{
    // The area was created with a pointer to this view, so it is taken off before the view goes
    // away.
    if (_trackingArea)
        removeTrackingArea(_trackingArea.get());
}

Color QVAddItemView::normalTextColor()
{
    return Color::deviceRGB(179 / 255.0, 192 / 255.0, 202 / 255.0, 1);
}

Color QVAddItemView::hoverTextColor()
{
    return Color::deviceRGB(102 / 255.0, 120 / 255.0, 138 / 255.0, 1);
}

// The area takes the bounds of this moment. To replace an existing area call updateTrackings,
// which removes the old one first; this method only overwrites the pointer.
void QVAddItemView::addTracking()
{
    _trackingArea = std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways,
        this);
    addTrackingArea(_trackingArea);
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void QVAddItemView::updateTrackings()
{
    if (_trackingArea)
        removeTrackingArea(_trackingArea.get());
    addTracking();
}

void QVAddItemView::mouseDown(const platform::Event &)
{
    m_mouseDownActions->inform(this);
}

void QVAddItemView::mouseUp(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    // Releasing outside the view drops the click, though the press list has already been informed.
    if (mouseInRect(p, bounds()))
        m_clickActions->inform(this);
}

bool QVAddItemView::performPress()
{
    // A press action may delete this view. The pointer is then null, and the click list, which the
    // view owns, is not touched.
    QPointer<QVAddItemView> self(this);
    m_mouseDownActions->inform(this);
    if (self)
        m_clickActions->inform(this);
    return true;
}

void QVAddItemView::mouseEntered(const platform::Event &event)
{
    setNeedsDisplay(true);
    ZVView::mouseEntered(event);
}

void QVAddItemView::mouseExited(const platform::Event &)
{
    setNeedsDisplay(true);
}

void QVAddItemView::drawRect(const QRectF &)
{
    const platform::Event &current = platform::Application::shared()->currentEvent();
    const QPointF p = convertPointFromView(current.locationInWindow(), nullptr);
    // The image and label setters redraw only on a real change, so this
    // does not ask for drawing again and again.
    if (current.window() == window() && mouseInRect(p, bounds())) {
        m_image->setImage(Image::named(QStringLiteral("pliusActive.png")));
        m_label->setColor(hoverTextColor());
    } else {
        m_image->setImage(Image::named(QStringLiteral("plius.png")));
        m_label->setColor(normalTextColor());
    }
}
