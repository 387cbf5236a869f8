/*
 * Turns mouse and keyboard presses into a toggle state, repaints and calls to two action lists.
 * mouseDown starts the press, mouseDragged follows whether the pointer is inside, and mouseUp
 * completes the click only when both flags still hold; performPress does the whole in one step.
 * Handlers may delete the button, so after a list is told, members are touched only while a
 * QPointer still holds it. drawRect picks one image from the flags and the state these methods
 * leave.
 */
#include "kit/ZVButton.h"

#include <QPointer>

#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/ui/Event.h"
#include "platform/ui/TrackingArea.h"

using platform::Event;
using platform::Image;

ZVButton::ZVButton(const QRectF &frame)
    : ZVView(frame),
      m_clickActions(std::make_unique<ZVActionList>()),
      m_mouseDownActions(std::make_unique<ZVActionList>())
{
    m_label = new ZVLabel(QRectF(QPointF(0, 0), frame.size()));
    m_label->setAutoresizingMask(WidthSizable | HeightSizable);
    m_label->setHorizontalAlignment(2);
    addSubview(m_label);
    updateTrackings();
}

ZVButton::~ZVButton() = default;

void ZVButton::setLabel(ZVLabel *label)
{
    if (label == m_label)
        return;
    // m_label moves on to the new label before the old one is deleted, so it does not point at a
    // dead view. A null label leaves the button without a title.
    ZVLabel *old = m_label;
    m_label = label;
    if (label && label->superview() != this)
        addSubview(label);
    if (old) {
        old->removeFromSuperview();
        delete old;
    }
}

void ZVButton::addTracking()
{
    // Pointer tracking is needed only for the over image, so it goes on and off with it.
    setRollOverTracking(bool(m_overImage));
}

void ZVButton::updateTrackings()
{
    addTracking();
}

bool ZVButton::acceptsFirstResponder() const
{
    return m_disabled ? false : ZVView::acceptsFirstResponder();
}

bool ZVButton::canBecomeKeyView() const
{
    return m_disabled ? false : ZVView::canBecomeKeyView();
}

void ZVButton::setImage(const Image &image)
{
    if (image == m_image)
        return;
    m_image = image;
    update();
}

void ZVButton::setPressedImage(const Image &image)
{
    if (image == m_pressedImage)
        return;
    m_pressedImage = image;
    update();
}

void ZVButton::setDownImage(const Image &image)
{
    if (image == m_downImage)
        return;
    m_downImage = image;
    update();
}

void ZVButton::setDownPressedImage(const Image &image)
{
    if (image == m_downPressedImage)
        return;
    m_downPressedImage = image;
    update();
}

void ZVButton::setOverImage(const Image &image)
{
    m_overImage = image;
    updateTrackings();
    update();
}

void ZVButton::setButtonDown(bool down)
{
    const int state = down ? 1 : 0;
    if (state == m_state)
        return;
    m_state = state;
    update();
}

bool ZVButton::buttonDown() const
{
    // Without a down image this is false even in state 1; toggleState gives the bare state.
    return m_downImage && m_state == 1;
}

void ZVButton::setDisabled(bool disabled)
{
    // A repeated disable has to stop here, or the disabled colour would be kept as the title's own
    // and enabling could not bring that back.
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    if (disabled && m_disabledColor) {
        m_keptTitleColor = m_label ? m_label->color() : platform::Color();
        if (m_label)
            m_label->setColor(m_disabledColor);
    } else if (!disabled && m_keptTitleColor && m_label) {
        m_label->setColor(m_keptTitleColor);
    }
    update();
}

void ZVButton::sizeToFit()
{
    // The size comes from m_minSize alone, not from the title or image; at its default of 0 by 0
    // the button shrinks to nothing.
    setFrame(QRectF(frame().topLeft(), m_minSize));
}

void ZVButton::mouseEntered(const Event &event)
{
    if (!m_mouseOver) {
        m_mouseOver = true;
        update();
    }
    ZVView::mouseEntered(event);
}

void ZVButton::mouseExited(const Event &event)
{
    if (m_mouseOver) {
        m_mouseOver = false;
        update();
    }
    ZVView::mouseExited(event);
}

void ZVButton::mouseDown(const Event &event)
{
    if (m_disabled) {
        ZVView::mouseDown(event);
        return;
    }
    // A handler may delete the button (a list row removing itself).
    QPointer<ZVButton> self(this);
    // Told before the flags below change, so these handlers run before the button looks pressed.
    m_mouseDownActions->inform(this);
    if (!self)
        return;
    _gotDown = true;
    _isInView = true;
    update();
}

void ZVButton::mouseDragged(const Event &event)
{
    if (m_disabled) {
        ZVView::mouseDragged(event);
        return;
    }
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const QSizeF size = frame().size();
    // The edges count as inside: in a button 80 wide, x = 80 is in and 80.5 is out.
    const bool inside = p.x() >= 0 && p.x() <= size.width() && p.y() >= 0 && p.y() <= size.height();
    if (inside != _isInView) {
        _isInView = inside;
        update();
    }
}

void ZVButton::mouseUp(const Event &event)
{
    if (m_disabled) {
        ZVView::mouseUp(event);
        return;
    }
    if (_isInView && _gotDown) {
        // The toggle comes before the click actions, so a handler reads the new state. With both
        // permissions on, clicks give 0, 1, 0; with the defaults a button at 0 stays there.
        if (m_state == 1 && m_canUnpress)
            m_state = 0;
        else if (m_state == 0 && m_canPressDown)
            m_state = 1;
        QPointer<ZVButton> self(this);
        m_clickActions->inform(this);
        if (!self)
            return;
    }
    // A release outside also ends the press, with no toggle and no click.
    _gotDown = false;
    update();
}

bool ZVButton::performPress()
{
    if (m_disabled)
        return false;
    // A handler may delete the button.
    QPointer<ZVButton> self(this);
    // The press flags are left alone here, so a keyboard press does not bring up the pressed
    // image.
    m_mouseDownActions->inform(this);
    if (!self)
        return true;
    if (m_state == 1 && m_canUnpress)
        m_state = 0;
    else if (m_state == 0 && m_canPressDown)
        m_state = 1;
    m_clickActions->inform(this);
    if (self)
        update();
    // True even when a handler deleted the button, as the press was still carried out.
    return true;
}

void ZVButton::drawRect(const QRectF &dirtyRect)
{
    const bool pressedInside = _gotDown && _isInView;
    const Image base = pressedInside && m_pressedImage ? m_pressedImage : m_image;
    // A missing pressed variant falls back to the plain image of the same state, and state 1
    // without any down image falls back to the base choice.
    const Image down = pressedInside && m_downPressedImage ? m_downPressedImage : m_downImage;
    Image choice = down && m_state == 1 ? down : base;
    // The over image gives way to a press only when there is a pressed image to show instead.
    if (m_overImage && m_state == 0 && m_mouseOver && (!m_pressedImage || !_gotDown))
        choice = m_overImage;
    // Chosen last, so it wins over every other image.
    if (m_disabled && m_disabledImage)
        choice = m_disabledImage;
    if (choice) {
        // An empty frame at the origin counts as not set; an empty one placed elsewhere counts as
        // set.
        if (!m_imageFrame.isNull() || m_imageFrame.topLeft() != QPointF(0, 0))
            ZVGraphics::draw(choice, m_imageFrame, true);
        else
            ZVGraphics::draw(choice, this);
    }
    ZVView::drawRect(dirtyRect);
}
