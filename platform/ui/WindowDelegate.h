#pragma once

namespace platform {

class Window;

// What a window tells its delegate; every hook does nothing by default.
class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    virtual bool windowShouldClose(Window *) { return true; }
    virtual void windowWillClose(Window *) {}
    virtual void windowDidBecomeKey(Window *) {}
    virtual void windowDidResignKey(Window *) {}
    virtual void windowDidBecomeMain(Window *) {}
    virtual void windowDidResignMain(Window *) {}
    virtual void windowDidResize(Window *) {}
    virtual void windowDidMove(Window *) {}
    virtual void windowDidEndLiveResize(Window *) {}
};

} // namespace platform
