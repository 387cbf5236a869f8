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
    if (m_window && m_window->isVisible())
        m_window->makeKeyWindow();
}

} // namespace platform
