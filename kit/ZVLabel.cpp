/*
 * Draws a line of text from stored fonts, colours and alignment, and turns a press and release
 * inside the label into a click. Whether the mouse is over it is not stored: drawRect asks
 * mouseIsOver, so entering and leaving only request a redraw. The press is kept in _gotDown and
 * _isInView, which drags update. For a number label, changes of text, font or frame pass through
 * frameHoldingNumber, which may widen the frame beyond the one asked for.
 */
#include "kit/ZVLabel.h"

#include <QPointer>
#include <cmath>

#include "kit/ZVAmountText.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"

using platform::Color;
using platform::Event;

namespace {

ZVLabel::TextMeasurer &textMeasurer()
{
    // One measurer serves all labels; while it is empty, sizeOfText uses the platform's measure.
    static ZVLabel::TextMeasurer measurer;
    return measurer;
}

bool insideEdgesIncluded(const QPointF &p, const QSizeF &size)
{
    // The far edges count as inside: in a label 100 wide, x = 100 is in and 100.5 is out.
    return p.x() >= 0 && p.x() <= size.width() && p.y() >= 0 && p.y() <= size.height();
}

} // namespace

ZVLabel::ZVLabel(const QRectF &frame)
    : ZVView(frame), m_clickActions(std::make_unique<ZVActionList>())
{
    // Empty, not null: sizeToFit and textShown treat a null text as no text at all.
    setText(QStringLiteral(""));
    setColor(Color::black());
    setFont(platform::Font::systemFont(12));
    setHorizontalAlignment(0);
    updateTrackings();
}

ZVLabel::~ZVLabel() = default;

QSizeF ZVLabel::sizeOfText(const QString &text, const platform::Font &font)
{
    if (textMeasurer())
        return textMeasurer()(text, font);
    platform::TextAttributes attributes;
    attributes.font = font;
    return platform::StyledText::sizeOfString(text, attributes);
}

void ZVLabel::setTextMeasurer(TextMeasurer measurer)
{
    textMeasurer() = std::move(measurer);
}

void ZVLabel::addTracking()
{
    setRollOverTracking(m_overColor || m_overShadowColor);
}

void ZVLabel::updateTrackings()
{
    addTracking();
}

void ZVLabel::mouseEntered(const Event &event)
{
    update();
    ZVView::mouseEntered(event);
}

void ZVLabel::mouseExited(const Event &event)
{
    update();
    ZVView::mouseExited(event);
}

void ZVLabel::mouseDown(const Event &event)
{
    _gotDown = true;
    _isInView = true;
    ZVView::mouseDown(event);
}

void ZVLabel::mouseDragged(const Event &event)
{
    // The parent may delete the label as it follows the drag (a list header
    // whose handler hides it).
    QPointer<ZVLabel> self(this);
    ZVView::mouseDragged(event);
    if (!self)
        return;
    // Worked out after the parent's turn, so a label the parent moved is tested where it now
    // stands.
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const bool inside = insideEdgesIncluded(p, frame().size());
    if (inside != _isInView) {
        _isInView = inside;
        update();
    }
}

void ZVLabel::mouseUp(const Event &event)
{
    // Only drags change _isInView after the press, so a mouse that leaves and comes back before
    // the release still clicks.
    if (_isInView && _gotDown) {
        // A handler may delete the label (a list row removing itself).
        QPointer<ZVLabel> self(this);
        m_clickActions->inform(this);
        if (!self)
            return;
    }
    _gotDown = false;
    ZVView::mouseUp(event);
}

platform::Menu *ZVLabel::menuForEvent(const Event &event)
{
    return ZVView::menuForEvent(event);
}

void ZVLabel::sizeToFit()
{
    QRectF f = frame();
    if (m_text.isNull()) {
        f.setSize(m_minSize);
        setFrame(f);
        return;
    }
    const double measured = sizeOfText(m_text, m_font).width();
    // Always a whole number greater than the measured width: 40.0 and 40.6 both give 41. The
    // height is not measured; it stays as it is unless the minimum is larger.
    double width = std::floor(measured) + 1;
    double height = f.height();
    width = std::max(width, m_minSize.width());
    height = std::max(height, m_minSize.height());
    f.setSize(QSizeF(width, height));
    setFrame(f);
}

namespace {

// The frame a number label takes for the frame given: wide enough for the
// whole amount at the smallest size amounts shrink to, grown away from the
// edge the text keeps (to the left of a right-aligned amount).
QRectF frameHoldingNumber(const ZVLabel &label, const QRectF &frame)
{
    if (!label.showsNumber() || label.text().isEmpty())
        return frame;
    // The left spacing counts too, because textRect takes it away from the width the text gets.
    const double need = ZVAmountText::widthAtSmallest(label.text(), label.font()) + double(label.leftSpacing()) + 1;
    if (need <= frame.width())
        return frame;
    const double more = need - frame.width();
    // Alignment 1 keeps the right edge, 2 the centre and other values the left edge. A frame from
    // 100 to 160 that needs 90 lacks 30, so it becomes 70 to 160, 85 to 175 or 100 to 190.
    QRectF grown = frame;
    if (label.horizontalAlignment() == 1)
        grown.setLeft(frame.left() - more);
    else if (label.horizontalAlignment() == 2)
        grown.adjust(-more / 2, 0, more / 2, 0);
    else
        grown.setRight(frame.right() + more);
    return grown;
}

// A number label whose text or font changed takes the room its amount needs.
void holdWholeNumber(ZVLabel &label)
{
    const QRectF f = label.frame();
    const QRectF grown = frameHoldingNumber(label, f);
    // This only widens: a shorter amount set later keeps the wider frame until someone sets
    // another.
    if (grown != f)
        label.setFrame(grown);
}

} // namespace

void ZVLabel::setFrame(const QRectF &frame)
{
    ZVView::setFrame(frameHoldingNumber(*this, frame));
    updateTrackings();
}

void ZVLabel::setText(const QString &text)
{
    // A null and an empty QString compare equal, so nullness is compared as well; otherwise a
    // change between the two would be lost.
    if (text == m_text && text.isNull() == m_text.isNull())
        return;
    m_text = text;
    holdWholeNumber(*this);
    update();
}

void ZVLabel::setColor(const Color &color)
{
    // A change of validity counts even where the comparison finds the colours equal.
    if (color == m_color && color.isValid() == m_color.isValid())
        return;
    m_color = color;
    update();
}

void ZVLabel::setFont(const platform::Font &font)
{
    if (font == m_font)
        return;
    m_font = font;
    holdWholeNumber(*this);
    update();
}

void ZVLabel::setOverColor(const Color &color)
{
    m_overColor = color;
    updateTrackings();
    update();
}

void ZVLabel::setOverShadowColor(const Color &color)
{
    m_overShadowColor = color;
    updateTrackings();
    update();
}

bool ZVLabel::mouseIsOver() const
{
    const Event &current = platform::Application::shared()->currentEvent();
    // Only a mouse event in the label's own window has a usable position. If the label is redrawn
    // after a key press, it shows its normal colours even with the mouse over it.
    if (current.type() == Event::None || !current.isMouseEvent() || !window() || current.window() != window())
        return false;
    const QPointF p = convertPointFromView(current.locationInWindow(), nullptr);
    return mouseInRect(p, bounds());
}

void ZVLabel::drawRect(const QRectF &)
{
    const bool over = mouseIsOver();
    Color color = over && m_overColor ? m_overColor : m_color;
    Color shadow = over && m_overShadowColor ? m_overShadowColor : m_shadowColor;
    // Pressed colours win over the roll-over ones, but only while the press is inside. One that is
    // not set leaves the colour chosen above.
    if (_gotDown && _isInView) {
        if (m_pressedColor)
            color = m_pressedColor;
        if (m_pressedShadowColor)
            shadow = m_pressedShadowColor;
    }
    ZVGraphics::drawText(m_text, textRect(), m_font, smallestSize(), m_horizontalAlignment, color, shadow,
                         float(m_yShadowOffset), false);
}

void ZVLabel::setShowsNumber(bool on)
{
    if (m_showsNumber == on)
        return;
    m_showsNumber = on;
    holdWholeNumber(*this);
    update();
}

QRectF ZVLabel::textRect() const
{
    QRectF rect = bounds();
    // Moves the left edge only, so the width shrinks: with a spacing of 8, bounds from 0 to 100
    // become 8 to 100, 92 wide.
    rect.setLeft(rect.left() + double(m_leftSpacing));
    return rect;
}

double ZVLabel::smallestSize() const
{
    // For a number label m_autosizeToSize has no effect.
    return m_showsNumber ? ZVAmountText::smallestSizeFor(m_font) : m_autosizeToSize;
}

platform::StyledText ZVLabel::textShown() const
{
    if (m_text.isNull())
        return platform::StyledText();
    // Uses the same width, font and smallest size as drawRect, so both fit the text alike; the
    // colour is the normal one, whatever the mouse does.
    return ZVGraphics::textFittedToWidth(m_text, textRect().width(), m_font, smallestSize(), m_color);
}
