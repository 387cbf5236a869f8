#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "platform/ui/Event.h"

class QEvent;
class QWidget;

namespace platform {

// Application-wide event monitors: each handler sees the matching input
// events of the whole process before anything else does, whichever window or
// widget they are meant for (our windows, native editors inside them, dialogs
// and menus), and may swallow an event by answering false.
//
// - Events are seen as the window system delivers them, at the top-level's
//   window, once each (events sent straight to a widget are not seen).
// - Keys reach the monitors before Qt's shortcuts: the key's shortcut
//   override is monitored, and a swallowed key neither fires a shortcut nor
//   reaches the focus widget.
// - The event's window is our Window of the top-level the event is for, and
//   its location is in that window's coordinates; for a top-level that is no
//   Window of ours (a menu, a dialog) the window is null and the location is
//   in screen coordinates.
//
// Unlike Application's monitors, which see what our windows dispatch, these
// also see what native widgets and other top-levels get. Events aimed at
// other applications cannot be seen here; in their place the monitors' users
// watch for the application losing activation, which this class announces
// by posting applicationDidResignActiveNotification (object: the monitor).
class EventMonitor : public QObject {
    Q_OBJECT
public:
    // False swallows the event.
    using Handler = std::function<bool(const Event &)>;

    static EventMonitor *shared();

    // A mask is a set of 1 << Event::Type bits (Application::maskForType).
    int addLocalMonitor(unsigned long long mask, Handler handler);
    void removeMonitor(int monitor);
    int monitorCount() const { return int(m_monitors.size()); }

    static const char *const applicationDidResignActiveNotification;
    // Posts the notification (called when Qt reports the application inactive).
    void applicationDidResignActive();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EventMonitor(QObject *parent);

    struct Monitor {
        int id;
        unsigned long long mask;
        Handler handler;
    };
    // Runs the monitors for the event; false when one swallowed it.
    bool dispatch(const Event &event);
    bool handleKey(QObject *watched, QEvent *event);
    bool handleMouse(QObject *watched, QEvent *event);

    std::vector<Monitor> m_monitors;
    int m_nextMonitor = 1;

    // A key whose shortcut override was monitored; its press is not monitored again.
    struct PendingKey {
        bool valid = false;
        int key = 0;
        int modifiers = 0;
        QString text;
        bool swallowed = false;
    };
    PendingKey m_pendingKey;
    // Whether a monitor swallowed the last press a window received: the
    // double-click event Qt sends after the second press of a double click
    // goes with it.
    bool m_pressSwallowed = false;
};

} // namespace platform
