/*
 * Paints a scroll bar and turns presses and drags on it into calls of one action callback.
 * rectForPart() derives each part from the frame, value and knob proportion, and hit testing,
 * dragging and drawing all go through it, so they agree on where a part is. A press records its
 * part in m_hitPart. Dragging the knob changes the value here before the action runs; for an arrow
 * or page area the value stays as it is, and moving it is left to the action, which a timer
 * repeats.
 */
#include "platform/ui/Scroller.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"

namespace platform {

namespace {

// Each scroller copies the style when it is constructed, so a later change reaches only new
// scrollers. The arrows preference is read again on each geometry query instead.
Scroller::Style s_preferredStyle = Scroller::Style::Overlay;
Scroller::ArrowsPosition s_preferredArrows = Scroller::ArrowsPosition::None;

// A held arrow or page area repeats after a short pause, then steadily.
constexpr int kFirstRepeatDelay = 350;
constexpr int kRepeatInterval = 50;

// The right and bottom edges are excluded, so a point on the border of two adjoining parts belongs
// to the later one. An empty rectangle contains no point, which keeps hidden parts out of
// testPart().
bool pointInRect(const QPointF &p, const QRectF &r)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

Scroller::Scroller(const QRectF &frame)
    : View(frame), m_style(s_preferredStyle)
{
    m_repeat.setSingleShot(false);
    connect(&m_repeat, &QTimer::timeout, this, [this]() { repeatPressedPart(); });
}

Scroller::~Scroller() = default;

bool Scroller::isCompatibleWithOverlayScrollers() const
{
    // A subclass paints its own way; it floats over content only when it says so.
    return typeid(*this) == typeid(Scroller);
}

Scroller::Style Scroller::preferredScrollerStyle()
{
    return s_preferredStyle;
}

void Scroller::setPreferredScrollerStyle(Style style)
{
    s_preferredStyle = style;
}

Scroller::ArrowsPosition Scroller::preferredArrowsPosition()
{
    return s_preferredArrows;
}

void Scroller::setPreferredArrowsPosition(ArrowsPosition position)
{
    s_preferredArrows = position;
}

void Scroller::setScrollerStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

Scroller::ArrowsPosition Scroller::arrowsPosition() const
{
    return m_style == Style::Legacy ? s_preferredArrows : ArrowsPosition::None;
}

void Scroller::setDoubleValue(double value)
{
    // NaN has to go before the comparison below: it never equals itself, so it would be stored and
    // cause a repaint on each call. Infinity becomes 0 too, not 1. The setter does not fire the
    // action, so the action may call it.
    value = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void Scroller::setKnobProportion(double proportion)
{
    proportion = std::isfinite(proportion) ? std::clamp(proportion, 0.0, 1.0) : 0.0;
    if (proportion == m_proportion)
        return;
    m_proportion = proportion;
    update();
}

void Scroller::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

QRectF Scroller::spanRect(double start, double len) const
{
    if (isHorizontal())
        return QRectF(start, 0, len, frame().height());
    return QRectF(0, start, frame().width(), len);
}

QRectF Scroller::rectForPart(Part part) const
{
    const double total = length();
    const double a = arrowLength();
    // The arrows come and go as a pair: below a length of 32 neither is shown and the slot takes
    // the whole length.
    const bool arrows = arrowsPosition() == ArrowsPosition::AtFarEnd && total >= 2 * a;
    const double slot = arrows ? total - 2 * a : std::max(0.0, total);

    // The knob: none while disabled, when everything is visible, or when the
    // slot cannot hold even the shortest knob.
    const bool hasKnob = m_enabled && m_proportion < 1.0 && slot >= minimumKnobLength();
    double knob = 0;
    double knobStart = 0;
    if (hasKnob) {
        // Rounding can push the knob past a fractional slot (18.58 becomes 19 in a slot of 18.6),
        // hence the outer limit.
        knob = std::min(slot, std::round(std::max(minimumKnobLength(), slot * m_proportion)));
        knobStart = std::round(m_value * (slot - knob));
    }

    switch (part) {
    case KnobSlot:
        return spanRect(0, slot);
    case DecrementLine:
        return arrows ? spanRect(total - 2 * a, a) : QRectF();
    case IncrementLine:
        return arrows ? spanRect(total - a, a) : QRectF();
    case Knob:
        return hasKnob ? spanRect(knobStart, knob) : QRectF();
    case DecrementPage:
        return hasKnob && knobStart > 0 ? spanRect(0, knobStart) : QRectF();
    case IncrementPage:
        return hasKnob && knobStart + knob < slot ? spanRect(knobStart + knob, slot - knobStart - knob) : QRectF();
    case NoPart:
        break;
    }
    return QRectF();
}

Scroller::Part Scroller::testPart(const QPointF &point) const
{
    if (!pointInRect(point, bounds()))
        return NoPart;
    // KnobSlot is not tried, because it overlaps the knob and page areas. Without a knob those are
    // empty, so a press on the bare slot gives NoPart.
    for (Part part : {DecrementLine, IncrementLine, Knob, DecrementPage, IncrementPage}) {
        if (pointInRect(point, rectForPart(part)))
            return part;
    }
    return NoPart;
}

// --- mouse ----------------------------------------------------------------

void Scroller::mouseDown(const Event &event)
{
    if (!m_enabled)
        return;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const Part part = testPart(p);
    if (part == NoPart)
        return;
    m_hitPart = part;
    update();
    if (part == Knob) {
        // Remembers how far into the knob the press was, so that the knob does not jump to the
        // mouse. Pressed at 70 on a knob starting at 63, it keeps 7; a drag to 80 then puts the
        // start at 73.
        m_knobGrab = along(p) - along(rectForPart(Knob).topLeft());
        return;
    }
    m_pressPoint = p;
    // The action may delete this scroller or let the release arrive before it returns; in either
    // case the timer must not start.
    QPointer<Scroller> self(this);
    fireAction();
    if (self && m_hitPart != NoPart)
        m_repeat.start(kFirstRepeatDelay);
}

void Scroller::mouseDragged(const Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    if (m_hitPart == Knob) {
        trackKnobTo(p);
        return;
    }
    m_pressPoint = p;
}

void Scroller::mouseUp(const Event &)
{
    m_repeat.stop();
    if (m_hitPart == NoPart)
        return;
    m_hitPart = NoPart;
    update();
    // The action hears the release too, so that the owner knows the press ended.
    fireAction();
}

void Scroller::trackKnobTo(const QPointF &point)
{
    const QRectF slot = rectForPart(KnobSlot);
    const QRectF knob = rectForPart(Knob);
    const double room = (isHorizontal() ? slot.width() - knob.width() : slot.height() - knob.height());
    // A knob that fills its slot has no travel, and the division below would have no meaning.
    if (room <= 0)
        return;
    const double start = along(point) - m_knobGrab - along(slot.topLeft());
    const double value = std::clamp(start / room, 0.0, 1.0);
    // Dragging on past an end gives the same clamped value, so the action stays quiet.
    if (value == m_value)
        return;
    setDoubleValue(value);
    fireAction();
}

void Scroller::repeatPressedPart()
{
    // The first tick came after the longer delay; this shortens the following ones. mouseDown()
    // sets the long delay again for the next press.
    m_repeat.setInterval(kRepeatInterval);
    // A page area stops repeating once the knob has reached the mouse.
    if (m_hitPart == NoPart || testPart(m_pressPoint) != m_hitPart) {
        m_repeat.stop();
        return;
    }
    fireAction();
}

// Callers make this their last step, as the action may delete the scroller; mouseDown() goes on
// afterwards only once it has checked.
void Scroller::fireAction()
{
    if (m_action)
        m_action(this);
}

// --- drawing --------------------------------------------------------------

void Scroller::drawRect(const QRectF &)
{
    // The slot goes first because in the legacy style it fills the whole bounds and would cover
    // the other pieces.
    drawKnobSlotInRect(rectForPart(KnobSlot), false);
    drawArrow(IncrementArrow, m_hitPart == IncrementLine);
    drawArrow(DecrementArrow, m_hitPart == DecrementLine);
    drawKnob();
}

void Scroller::drawKnobSlotInRect(const QRectF &slotRect, bool)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || m_style == Style::Overlay)
        return;
    QPainter *painter = context->painter();
    if (isDrawableRect(bounds()))
        painter->fillRect(bounds(), QColor(238, 238, 238));
    if (!isDrawableRect(slotRect))
        return;
    // A hairline on the side that faces the content.
    painter->fillRect(isHorizontal() ? QRectF(0, 0, frame().width(), 1) : QRectF(0, 0, 1, frame().height()),
                      QColor(212, 212, 212));
}

void Scroller::drawArrow(Arrow arrow, bool highlight)
{
    GraphicsContext *context = GraphicsContext::current();
    const QRectF r = rectForPart(arrow == IncrementArrow ? IncrementLine : DecrementLine);
    if (!context || !isDrawableRect(r))
        return;
    QPainter *painter = context->painter();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (highlight)
        painter->fillRect(r, QColor(200, 200, 200));
    const QPointF c = r.center();
    const double s = 3.5;
    QPainterPath triangle;
    const bool forward = arrow == IncrementArrow;
    if (isHorizontal()) {
        const double d = forward ? s : -s;
        triangle.moveTo(c.x() + d, c.y());
        triangle.lineTo(c.x() - d, c.y() - s);
        triangle.lineTo(c.x() - d, c.y() + s);
    } else {
        // The sign of d mirrors the triangle. For an increment arrow centred at (7.5, 192) the tip
        // is at y 195.5 and the base at y 188.5, from x 4 to 11.
        const double d = forward ? s : -s;
        triangle.moveTo(c.x(), c.y() + d);
        triangle.lineTo(c.x() - s, c.y() - d);
        triangle.lineTo(c.x() + s, c.y() - d);
    }
    triangle.closeSubpath();
    painter->fillPath(triangle, m_enabled ? QColor(90, 90, 90) : QColor(170, 170, 170));
    painter->restore();
}

void Scroller::drawKnob()
{
    GraphicsContext *context = GraphicsContext::current();
    QRectF knob = rectForPart(Knob);
    if (!context)
        return;
    // Three points off each side across the thickness, one along the length.
    knob = isHorizontal() ? knob.adjusted(1, 3, -1, -3) : knob.adjusted(3, 1, -3, -1);
    // A hidden knob comes as an empty rectangle, which the inset above turns negative; this test
    // drops it.
    if (!isDrawableRect(knob))
        return;
    QPainter *painter = context->painter();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(knob.width(), knob.height()) / 2;
    const QColor color = m_style == Style::Overlay ? QColor(0, 0, 0, 128) : QColor(140, 140, 140);
    QPainterPath path;
    path.addRoundedRect(knob, radius, radius);
    painter->fillPath(path, color);
    painter->restore();
}

} // namespace platform
