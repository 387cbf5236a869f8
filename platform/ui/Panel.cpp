/*
 * Handles Escape for a closable window by calling performClose(), and passes other keys on to
 * Window.
 */
#include "platform/ui/Panel.h"

#include "platform/ui/Event.h"

namespace platform {

Panel::Panel(const QRectF &contentRect, unsigned styleMask) : Window(contentRect, styleMask)
{
}

void Panel::keyDown(const Event &event)
{
    // Shift is not tested, so Shift+Escape closes too.
    if (event.keyCode() == Event::KeyEscape && (styleMask() & Closable) &&
        !(event.modifierFlags() & (Event::CommandKeyMask | Event::AlternateKeyMask | Event::ControlKeyMask))) {
        performClose();
        return;
    }
    Window::keyDown(event);
}

} // namespace platform
