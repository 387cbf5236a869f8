#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <functional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Event.h"

namespace platform {
class Menu;
class View;
class Window;
} // namespace platform

// What a pop-up window watches while it shows, so that it can close when the
// user turns elsewhere: mouse presses, keys and scrolls in any window of the
// application, the application losing activation and a menu opening.
//
// The pop-up decides what an event means (closeOnEvent); the monitor only
// hands events and the other reasons on, and forgets them all again at
// stop(). It also keeps the views in which a click must not close the pop-up.
class QVPopUpCloseMonitor {
public:
    using EventHandler = std::function<void(const platform::Event &)>;
    using CloseHandler = std::function<void()>;

    // The window is the pop-up watched for; it is the owner of the observers.
    explicit QVPopUpCloseMonitor(const platform::Window *window);
    ~QVPopUpCloseMonitor();
    QVPopUpCloseMonitor(const QVPopUpCloseMonitor &) = delete;
    QVPopUpCloseMonitor &operator=(const QVPopUpCloseMonitor &) = delete;

    // Hands every mouse press, key and scroll to onEvent, and calls closeNow
    // when the application stops being active or a menu opens. The handlers
    // must check themselves that the pop-up still lives.
    void start(EventHandler onEvent, CloseHandler closeNow);
    // The same for a pop-up with closeOnEvent(event) and close(sender), both
    // called only while it lives.
    template <class PopUp>
    void startFor(PopUp *popUp)
    {
        QPointer<PopUp> self(popUp);
        start(
            [self](const platform::Event &event) {
                if (self)
                    self->closeOnEvent(event);
            },
            [self] {
                if (self)
                    self->close(nullptr);
            });
    }
    void stop();
    bool isMonitoring() const { return m_eventMonitor != 0; }

    // The close rules of the white and arrow pop-ups: a mouse press in another
    // window outside the ignored views, a scroll elsewhere by more than 0.1,
    // or Escape in any window.
    bool shouldClose(const platform::Event &event) const;
    // Whether the event happened outside the pop-up and outside every menu
    // the pop-up opened. A press in an open menu comes from a top-level that
    // is no window of ours: its place on the screen tells where it was.
    bool isElsewhere(const platform::Event &event) const;

    bool shouldIgnoreMouseClick(const platform::Event &event) const;
    void addIgnoreClickInView(platform::View *view);
    void removeIgnoreClickInView(platform::View *view);
    void removeAllIgnoreClickInViews();

private:
    const platform::Window *m_window = nullptr;
    int m_eventMonitor = 0;
    QList<platform::NotificationCenter::Token> m_observers;
    QList<QPointer<platform::View>> m_clickIgnoredInViews;
    // The menus popped up from the pop-up's own views since start().
    QList<QPointer<const platform::Menu>> m_ownMenus;
    // Since the last mouse press in the pop-up or one of its menus.
    QElapsedTimer m_insidePress;
};
