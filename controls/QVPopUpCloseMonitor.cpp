#include "controls/QVPopUpCloseMonitor.h"

#include "platform/ui/Application.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::Application;
using platform::Event;
using platform::NotificationCenter;

namespace {

// How long after a click in the pop-up the application losing activation is
// still taken for the window manager's focus hand-over, in milliseconds.
constexpr qint64 kFocusHandOverMs = 1500;

} // namespace

QVPopUpCloseMonitor::QVPopUpCloseMonitor(const platform::Window *window)
    : m_window(window)
{
}

QVPopUpCloseMonitor::~QVPopUpCloseMonitor()
{
    stop();
}

void QVPopUpCloseMonitor::start(EventHandler onEvent, CloseHandler closeNow)
{
    const unsigned long long mask =
        Application::maskForType(Event::LeftMouseDown) | Application::maskForType(Event::RightMouseDown) |
        Application::maskForType(Event::OtherMouseDown) | Application::maskForType(Event::KeyDown) |
        Application::maskForType(Event::ScrollWheel);
    // Events in other applications cannot be watched here: the application
    // losing activation, observed below, stands in for them.
    m_insidePress.invalidate();
    m_eventMonitor = platform::EventMonitor::shared()->addLocalMonitor(
        mask, [this, onEvent = std::move(onEvent)](const Event &event) {
            const Event::Type type = event.type();
            if ((type == Event::LeftMouseDown || type == Event::RightMouseDown || type == Event::OtherMouseDown) &&
                !isElsewhere(event))
                m_insidePress.start();
            onEvent(event);
            return true;
        });
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto closeOnNotification = [closeNow = std::move(closeNow)](const platform::Notification &) { closeNow(); };
    // A window manager may take the focus away from all of the application's
    // windows for a while when one of them is clicked (a floating panel, a
    // menu's row): the application going inactive just after a click in the
    // pop-up is that, not the user turning to another application.
    m_observers.append(center.addObserver(
        m_window, QString::fromLatin1(platform::EventMonitor::applicationDidResignActiveNotification), nullptr,
        [this, closeOnNotification](const platform::Notification &note) {
            if (m_insidePress.isValid() && m_insidePress.elapsed() < kFocusHandOverMs) {
                // The keys belong to the pop-up the user clicked into: it
                // asks for the focus back.
                QWidget *window = const_cast<platform::Window *>(m_window);
                if (window && window->isVisible() && !window->testAttribute(Qt::WA_ShowWithoutActivating))
                    window->activateWindow();
                return;
            }
            closeOnNotification(note);
        }));
    // A menu of the pop-up's own (its currency button's list) is part of it:
    // the pop-up stays while the user picks from it.
    m_observers.append(center.addObserver(m_window, QString::fromLatin1(platform::Menu::didBeginTrackingNotification),
                                          nullptr, [this, closeOnNotification](const platform::Notification &note) {
                                              const auto *menu = static_cast<const platform::Menu *>(note.sender);
                                              const platform::View *from = menu ? menu->popUpView() : nullptr;
                                              if (from && m_window && from->window() == m_window) {
                                                  m_ownMenus.removeAll(QPointer<const platform::Menu>());
                                                  if (!m_ownMenus.contains(menu))
                                                      m_ownMenus.append(menu);
                                                  return;
                                              }
                                              closeOnNotification(note);
                                          }));
}

void QVPopUpCloseMonitor::stop()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (platform::NotificationCenter::Token token : std::as_const(m_observers))
        center.removeObserver(token);
    m_observers.clear();
    m_ownMenus.clear();
    if (m_eventMonitor) {
        platform::EventMonitor::shared()->removeMonitor(m_eventMonitor);
        m_eventMonitor = 0;
    }
}

bool QVPopUpCloseMonitor::shouldClose(const Event &event) const
{
    const Event::Type type = event.type();
    const bool elsewhere = isElsewhere(event);
    if (type == Event::KeyDown)
        return event.keyCode() == Event::KeyEscape;
    if (type == Event::ScrollWheel)
        return elsewhere && (event.scrollingDeltaX() > 0.1 || event.scrollingDeltaY() > 0.1);
    return elsewhere && !shouldIgnoreMouseClick(event);
}

bool QVPopUpCloseMonitor::isElsewhere(const Event &event) const
{
    const platform::Window *window = event.window();
    if (window == m_window)
        return false;
    if (window || event.type() == Event::KeyDown || event.type() == Event::KeyUp)
        return true;
    const QPointF screen = event.locationInWindow();
    for (const QPointer<const platform::Menu> &menu : m_ownMenus) {
        if (menu && menu->showsAtScreenPoint(screen))
            return false;
    }
    // A press over the pop-up while its menu holds the mouse is meant for
    // the pop-up.
    if (m_window && m_window->isVisible() && m_window->contentView()) {
        const QPointF local = m_window->convertPointFromScreen(screen);
        if (m_window->contentView()->bounds().contains(local))
            return false;
    }
    return true;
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
        if (!view || !event.window() || view->window() != event.window())
            continue;
        const QRectF r = view->convertRectToView(view->bounds(), nullptr);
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

void QVPopUpCloseMonitor::removeIgnoreClickInView(platform::View *view)
{
    m_clickIgnoredInViews.removeAll(QPointer<platform::View>(view));
    m_clickIgnoredInViews.removeAll(QPointer<platform::View>());
}

void QVPopUpCloseMonitor::removeAllIgnoreClickInViews()
{
    m_clickIgnoredInViews.clear();
}
