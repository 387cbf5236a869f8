/*
 * Watches for the user turning away from a pop-up and supplies the rules by which an event should
 * close it. start() registers one event monitor and two notification observers, and stop() takes
 * them back, as does the destructor. Events go to the pop-up's handler, which can ask
 * shouldClose(); the notifications call the close handler directly, without that question. The
 * list of views whose clicks are ignored is independent of start() and stop() and lasts until it
 * is changed.
 */
#include "controls/QVPopUpCloseMonitor.h"

#include "platform/ui/Application.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::Application;
using platform::Event;
using platform::NotificationCenter;

QVPopUpCloseMonitor::QVPopUpCloseMonitor(const platform::Window *window)
    : m_window(window)
{
}

QVPopUpCloseMonitor::~QVPopUpCloseMonitor()
{
    stop();
}

// Pair each call with stop(): the monitor's number is overwritten here and the observers are
// appended to those already kept.
void QVPopUpCloseMonitor::start(EventHandler onEvent, CloseHandler closeNow)
{
    const unsigned long long mask =
        Application::maskForType(Event::LeftMouseDown) | Application::maskForType(Event::RightMouseDown) |
        Application::maskForType(Event::OtherMouseDown) | Application::maskForType(Event::KeyDown) |
        Application::maskForType(Event::ScrollWheel);
    // Events in other applications cannot be watched here: the application
    // losing activation, observed below, stands in for them.
    m_eventMonitor =
        platform::EventMonitor::shared()->addLocalMonitor(mask, [onEvent = std::move(onEvent)](const Event &event) {
            onEvent(event);
            return true;
        });
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Both observers below use this handler, so it owns closeNow and is copied into each of them.
    const auto closeOnNotification = [closeNow = std::move(closeNow)](const platform::Notification &) { closeNow(); };
    m_observers.append(center.addObserver(
        m_window, QString::fromLatin1(platform::EventMonitor::applicationDidResignActiveNotification), nullptr,
        closeOnNotification));
    // A menu of the pop-up's own (its currency button's list) is part of it:
    // the pop-up stays while the user picks from it.
    const platform::Window *watched = m_window;
    // The window is captured as a plain pointer and merely compared, never followed, so the check
    // itself does not need the pop-up to be alive. A menu without a view that popped it up counts
    // as foreign and closes the pop-up.
    m_observers.append(center.addObserver(m_window, QString::fromLatin1(platform::Menu::didBeginTrackingNotification),
                                          nullptr, [watched, closeOnNotification](const platform::Notification &note) {
                                              const auto *menu = static_cast<const platform::Menu *>(note.sender);
                                              const platform::View *from = menu ? menu->popUpView() : nullptr;
                                              if (from && watched && from->window() == watched)
                                                  return;
                                              closeOnNotification(note);
                                          }));
}

// A repeated call, or one without start(), finds an empty list and a zero number and does nothing.
// Zero is also what isMonitoring() reads as not watching.
void QVPopUpCloseMonitor::stop()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (platform::NotificationCenter::Token token : std::as_const(m_observers))
        center.removeObserver(token);
    m_observers.clear();
    if (m_eventMonitor) {
        platform::EventMonitor::shared()->removeMonitor(m_eventMonitor);
        m_eventMonitor = 0;
    }
}

// Escape counts wherever it is pressed, whereas a mouse press inside the pop-up's own window never
// closes it. For a press in another window the ignored views have the last word.
bool QVPopUpCloseMonitor::shouldClose(const Event &event) const
{
    const Event::Type type = event.type();
    const bool elsewhere = event.window() != m_window;
    if (type == Event::KeyDown)
        return event.keyCode() == Event::KeyEscape;
    if (type == Event::ScrollWheel)
        return elsewhere && (event.scrollingDeltaX() > 0.1 || event.scrollingDeltaY() > 0.1);
    return elsewhere && !shouldIgnoreMouseClick(event);
}

bool QVPopUpCloseMonitor::shouldIgnoreMouseClick(const Event &event) const
{
    switch (event.type()) {
    case Event::LeftMouseDown:
    case Event::LeftMouseUp:
    case Event::RightMouseDown:
    case Event::RightMouseUp:
    case Event::OtherMouseDown:
    case Event::OtherMouseUp:
        break;
    default:
        return false;
    }
    const QPointF location = event.locationInWindow();
    for (const QPointer<platform::View> &view : m_clickIgnoredInViews) {
        // Positions are relative to a window, so comparing them makes sense only within the same
        // one. A view that has been destroyed reads as null and is passed over.
        if (!view || !event.window() || view->window() != event.window())
            continue;
        const QRectF r = view->convertRectToView(view->bounds(), nullptr);
        // The left and top edges belong to the view, the right and bottom ones do not: for a view
        // from 10 to 50, a click at 10 is inside and one at 50 is outside. QRectF::contains would
        // count both edges, and neighbouring views would share their border.
        if (location.x() >= r.left() && location.x() < r.right() && location.y() >= r.top() &&
            location.y() < r.bottom())
            return true;
    }
    return false;
}

void QVPopUpCloseMonitor::addIgnoreClickInView(platform::View *view)
{
    if (view)
        m_clickIgnoredInViews.append(view);
}

// Removes every entry for the view, even if it was added twice, and uses the occasion to drop
// entries whose views have been destroyed.
void QVPopUpCloseMonitor::removeIgnoreClickInView(platform::View *view)
{
    m_clickIgnoredInViews.removeAll(QPointer<platform::View>(view));
    m_clickIgnoredInViews.removeAll(QPointer<platform::View>());
}

void QVPopUpCloseMonitor::removeAllIgnoreClickInViews()
{
    m_clickIgnoredInViews.clear();
}
