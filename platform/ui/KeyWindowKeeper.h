#pragma once

#include <QPointer>

namespace platform {

class Window;

// Our own modal windows (alerts, the save panel, the repair's progress) take
// the keyboard while they are up; as they go, the desktop hands the
// activation to whichever window it picks, often none of ours, or the main
// window under the bubble the user was typing in. A keeper made before such
// a window shows gives the keyboard back to the window that had it, when it
// is still on screen, once the keeper goes.
class KeyWindowKeeper {
public:
    // Keeps the application's key window, or the main window when none is key.
    KeyWindowKeeper();
    explicit KeyWindowKeeper(Window *window);
    ~KeyWindowKeeper();
    KeyWindowKeeper(const KeyWindowKeeper &) = delete;
    KeyWindowKeeper &operator=(const KeyWindowKeeper &) = delete;

    // The window the modal one should stand over.
    Window *window() const { return m_window.data(); }

private:
    QPointer<Window> m_window;
};

} // namespace platform
