/*
 * Turns key presses on a part into calls of the callbacks its control supplied. keyDown goes
 * through performPress, which asks canBePressed first, so the enabled state is evaluated at each
 * press.
 */
#include "platform/ui/KeyPart.h"

#include "platform/ui/Event.h"

namespace platform {

KeyPart::KeyPart(const QRectF &frame, std::function<bool()> enabled, std::function<void()> press)
    : View(frame), m_enabled(std::move(enabled)), m_press(std::move(press))
{
}

KeyPart::~KeyPart() = default;

View *KeyPart::hitTest(const QPointF &)
{
    return nullptr;
}

bool KeyPart::canBePressed() const
{
    // Without a press callback the part can never be pressed; without an enabled callback it
    // counts as enabled.
    return m_press && (!m_enabled || m_enabled());
}

bool KeyPart::performPress()
{
    if (!canBePressed())
        return false;
    // The press may take the part away with its control.
    const std::function<void()> press = m_press;
    press();
    return true;
}

void KeyPart::keyDown(const Event &event)
{
    const unsigned chords = Event::CommandKeyMask | Event::ControlKeyMask | Event::AlternateKeyMask;
    const unsigned short code = event.keyCode();
    // performPress stands last because it acts: it runs only for an unchorded Return or Enter. If
    // it refuses, the key goes on to View.
    if (!(event.modifierFlags() & chords) && (code == Event::KeyReturn || code == Event::KeyEnter) && performPress())
        return;
    View::keyDown(event);
}

} // namespace platform
