#pragma once

class QVStatusMenuController;

// Where the menu-bar timer shows: the desktop's tray, a small window of the
// application's own where no tray exists, or nowhere (tests). The controller
// owns the host while the item is shown and tells it what changed; the host
// reads everything else from the controller.
class QVStatusItemHost {
public:
    virtual ~QVStatusItemHost();

    // The main timer, its time or its running state changed.
    virtual void mainTimerChanged() = 0;
    // The controller rebuilt its rows (QVStatusMenuController::rows).
    virtual void menuChanged() = 0;
    // Closes the open menu, when one is open.
    virtual void cancelTracking() = 0;
};
