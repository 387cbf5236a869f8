#include "platform/ui/KeyWindowKeeper.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

Window *currentKeyOrMainWindow()
{
    Application *app = Application::existing();
    if (!app)
        return nullptr;
    return app->keyWindow() ? app->keyWindow() : app->mainWindow();
}

} // namespace

KeyWindowKeeper::KeyWindowKeeper() : m_window(currentKeyOrMainWindow()) {}

KeyWindowKeeper::KeyWindowKeeper(Window *window) : m_window(window) {}

KeyWindowKeeper::~KeyWindowKeeper()
{
    Window *kept = window();
    if (kept && kept->isVisible())
        kept->makeKeyWindow();
}

Window *KeyWindowKeeper::window() const
{
    // Asked of the object as it is now: while the window's own part is
    // destroyed it answers as a plain widget.
    return qobject_cast<Window *>(m_window.data());
}

} // namespace platform
