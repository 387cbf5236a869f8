#pragma once

#include <QRectF>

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
    // Where a sheet hangs from: a rectangle of no height along the top edge
    // of the window's content, in the window's bottom-up coordinates (a
    // smaller y is lower). The delegate may move it.
    virtual QRectF windowWillPositionSheet(Window *, Window *, const QRectF &rect) { return rect; }
};

} // namespace platform
