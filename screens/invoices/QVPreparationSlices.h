#pragma once

#include <QObject>
#include <functional>

class QTimer;

namespace platform {
class View;
}

// Work a view does between events, a slice at a time, once its window is on
// screen: a list's first frame goes before anything is made ready for a
// search. A timer of no interval would fire before that frame (on X11 the
// window shows only after a round trip to the server); while the window is
// not on screen, or is hidden again, a slice only looks again a little later.
// Keys and paints go between slices.
class QVPreparationSlices : public QObject {
    Q_OBJECT
public:
    // `slice` does one slice of the work, and stops the slices when done.
    QVPreparationSlices(platform::View *view, std::function<void()> slice);

    void start();
    void stop();
    // Whether slices are still to come.
    bool isActive() const;

private:
    void tick();

    platform::View *m_view = nullptr;
    std::function<void()> m_slice;
    QTimer *m_timer = nullptr;
};
