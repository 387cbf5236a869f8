#pragma once

#include <QPointer>
#include <QWidget>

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

    // The window the modal one should stand over; none once it has begun
    // to go away.
    Window *window() const;

private:
    // Held as a widget: the keeper may go with the window's own children
    // (a sheet's button box), when what is left of the window is a widget
    // and no longer a window.
    QPointer<QWidget> m_window;
};

} // namespace platform
