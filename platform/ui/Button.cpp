/*
 * Handles a button's state, mouse tracking and drawing. A press on an enabled button starts
 * tracking, drags light or unlight it, and a release inside it ends in performClick, which settles
 * the new state before sending the action. The button type decides both whether a click changes
 * the state and how a press shows. Setters only store values and request a repaint; drawRect reads
 * them when it runs.
 */
#include "platform/ui/Button.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Event.h"

namespace platform {

Button::Button(const QRectF &frame)
    : Control(frame)
{
}

Button::~Button() = default;

// Replaces the highlight mask with the type's default, so a custom mask from setHighlightsBy lasts
// only if it is set after the type.
void Button::setButtonType(ButtonType type)
{
    m_type = type;
    switch (type) {
    case ButtonType::Toggle:
    case ButtonType::MomentaryChange:
        m_highlightsBy = ContentsCellMask;
        break;
    case ButtonType::MomentaryLight:
        m_highlightsBy = ChangeGrayCellMask | ChangeBackgroundCellMask;
        break;
    default:
        m_highlightsBy = PushInCellMask | ChangeGrayCellMask;
        break;
    }
    update();
}

// Normalises before comparing: a mixed state that isn't allowed, or an unknown value, is stored as
// OnState. An unchanged result asks for no repaint, and no action is sent from here.
void Button::setState(int state)
{
    if (state == MixedState && !m_allowsMixedState)
        state = OnState;
    if (state != OffState && state != MixedState)
        state = OnState;
    if (state == m_state)
        return;
    m_state = state;
    update();
}

void Button::setImage(const Image &image)
{
    m_image = image;
    update();
}

void Button::setAlternateImage(const Image &image)
{
    m_alternateImage = image;
    update();
}

void Button::setImagePosition(ImagePosition position)
{
    m_imagePosition = position;
    update();
}

void Button::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void Button::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

void Button::setTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void Button::setHighlightsBy(unsigned mask)
{
    m_highlightsBy = mask;
    update();
}

void Button::highlight(bool on)
{
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    update();
}

void Button::performClick()
{
    if (!isEnabled())
        return;
    const bool flips = m_type == ButtonType::Toggle || m_type == ButtonType::PushOnPushOff
                       || m_type == ButtonType::Switch || m_type == ButtonType::OnOff;
    // A mixed state goes to OnState, since only OnState flips to OffState; clicks alone never
    // bring the mixed state back.
    if (flips)
        setState(m_state == OnState ? OffState : OnState);
    else if (m_type == ButtonType::Radio)
        setState(OnState);
    // Sent last, so a receiver that reads the button's state sees the new one.
    sendAction();
}

bool Button::performPress()
{
    if (!isEnabled())
        return false;
    performClick();
    return true;
}

bool Button::pointIsInside(const Event &event) const
{
    return mouseInRect(convertPointFromView(event.locationInWindow(), nullptr), bounds());
}

void Button::mouseDown(const Event &event)
{
    if (!isEnabled()) {
        // Tracking isn't started here, so the drags and release that follow go to Control as well.
        Control::mouseDown(event);
        return;
    }
    m_tracking = true;
    highlight(true);
}

void Button::mouseDragged(const Event &event)
{
    if (!m_tracking) {
        Control::mouseDragged(event);
        return;
    }
    // Tracking goes on outside the bounds, so moving back in lights the button again.
    highlight(pointIsInside(event));
}

void Button::mouseUp(const Event &event)
{
    if (!m_tracking) {
        Control::mouseUp(event);
        return;
    }
    // Tracking and highlight end before the click, so the action runs with the press already over.
    // A button disabled during the press still gets here, but performClick then does nothing.
    m_tracking = false;
    highlight(false);
    if (pointIsInside(event))
        performClick();
}

// A press with ContentsCellMask inverts the choice made by the state: a Toggle that is on shows
// its main image while held, as it will after release. Without an alternate image the main one is
// used throughout.
Image Button::imageToDraw() const
{
    const bool showsAlternateWhenOn = m_type == ButtonType::Toggle || m_type == ButtonType::PushOnPushOff
                                      || m_type == ButtonType::Switch || m_type == ButtonType::Radio
                                      || m_type == ButtonType::OnOff;
    bool alternate = showsAlternateWhenOn && m_state == OnState;
    if (m_highlighted && (m_highlightsBy & ContentsCellMask))
        alternate = !alternate;
    if (alternate && m_alternateImage)
        return m_alternateImage;
    return m_image;
}

void Button::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    // A transparent button draws nothing but still handles the mouse.
    if (!context || m_transparent)
        return;
    const QRectF box = bounds();
    QPainter *painter = context->painter();
    if (m_bordered) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool pushed = m_highlighted && (m_highlightsBy & (PushInCellMask | ChangeGrayCellMask));
        painter->setBrush(pushed ? QColor(200, 200, 200) : QColor(245, 245, 245));
        painter->setPen(QColor(150, 150, 150));
        // The half-unit inset keeps the one-unit outline, centred on its path, within the bounds.
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->restore();
    }
    const Image shown = imageToDraw();
    if (m_imagePosition != ImagePosition::NoImage && shown) {
        QSizeF size = shown.size();
        // Shrunk to fit, never enlarged.
        const double scale = std::min({1.0, size.width() > 0 ? box.width() / size.width() : 1.0,
                                       size.height() > 0 ? box.height() / size.height() : 1.0});
        size *= scale;
        // Centres the scaled image: 40 by 20 in a 20 by 20 box is scaled by 0.5 to 20 by 10,
        // leaving 5 above and below.
        const QRectF target(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                            size.width(), size.height());
        shown.drawInRect(target, QRectF(), CompositingOperation::SourceOver, isEnabled() ? 1.0 : 0.5,
                         context->isFlipped());
    }
    if (m_imagePosition != ImagePosition::ImageOnly && !m_title.isEmpty()) {
        TextAttributes attributes;
        attributes.font = Font::systemFont(13);
        attributes.color = isEnabled() ? Color::black() : Color::gray();
        attributes.alignment = TextAlignment::Center;
        attributes.lineBreakMode = LineBreakMode::TruncateTail;
        const StyledText text(m_title, attributes);
        // The measured height centres the text vertically: 16 high in a box of 30 starts 7 from
        // its edge.
        const double h = text.size().height();
        text.drawInRect(QRectF(box.x(), box.y() + (box.height() - h) / 2, box.width(), h));
    }
}

} // namespace platform
