#pragma once

#include <QPointF>
#include <QString>

namespace platform {
class Window;
}

// The notice that tells what an undo or a redo just did: one shared
// borderless panel that never takes the focus, with the text centred on a
// screen point, fading out by itself.
class DWUndoWindow {
public:
    DWUndoWindow() = delete;

    // Shows the text centred on the point (screen coordinates), replacing a
    // notice still on show, and fades it out over fadeDuration().
    static void displayString(const QString &text, const QPointF &pos);

    static constexpr int fadeDuration() { return 1600; }

    // The shared panel (null until the first notice) and its text.
    static platform::Window *window();
    static QString text();
    static bool isShowing();
    // Ends the fade at once: the notice goes away.
    static void finishFading();
};
