#include "platform/ui/EventMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace platform {

const char *const EventMonitor::applicationDidResignActiveNotification = "ApplicationDidResignActiveNotification";

namespace {

EventMonitor *s_sharedMonitor = nullptr;

QWidget *topLevelFor(QObject *watched)
{
    if (watched->isWidgetType())
        return static_cast<QWidget *>(watched)->window();
    if (watched->isWindowType()) {
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            if (w->windowHandle() == watched)
                return w;
        }
    }
    return nullptr;
}

Event::Type mouseType(const QMouseEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    switch (event->button()) {
    case Qt::LeftButton: return press ? Event::LeftMouseDown : Event::LeftMouseUp;
    case Qt::RightButton: return press ? Event::RightMouseDown : Event::RightMouseUp;
    default: return press ? Event::OtherMouseDown : Event::OtherMouseUp;
    }
}

} // namespace

EventMonitor::EventMonitor(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    if (auto *gui = qobject_cast<QGuiApplication *>(qApp)) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                applicationDidResignActive();
        });
    }
}

EventMonitor *EventMonitor::shared()
{
    if (!s_sharedMonitor) {
        Q_ASSERT(qApp);
        s_sharedMonitor = new EventMonitor(qApp);
        connect(s_sharedMonitor, &QObject::destroyed, [] { s_sharedMonitor = nullptr; });
    }
    return s_sharedMonitor;
}

int EventMonitor::addLocalMonitor(unsigned long long mask, Handler handler)
{
    const int id = m_nextMonitor++;
    m_monitors.push_back({id, mask, std::move(handler)});
    return id;
}

void EventMonitor::removeMonitor(int monitor)
{
    m_monitors.erase(std::remove_if(m_monitors.begin(), m_monitors.end(),
                                    [monitor](const Monitor &m) { return m.id == monitor; }),
                     m_monitors.end());
}

void EventMonitor::applicationDidResignActive()
{
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(applicationDidResignActiveNotification),
                                                             this);
}

bool EventMonitor::dispatch(const Event &event)
{
    const unsigned long long bit = 1ull << unsigned(event.type());
    // A handler may add or remove monitors (a pop-up closing removes its own):
    // each monitor of the snapshot runs only while it is still installed.
    const std::vector<int> ids = [this, bit] {
        std::vector<int> out;
        for (const Monitor &m : m_monitors) {
            if (m.mask & bit)
                out.push_back(m.id);
        }
        return out;
    }();
    for (int id : ids) {
        auto it = std::find_if(m_monitors.begin(), m_monitors.end(), [id](const Monitor &m) { return m.id == id; });
        if (it == m_monitors.end() || !it->handler)
            continue;
        // The handler may change the list: call a copy.
        const Handler handler = it->handler;
        if (!handler(event))
            return false;
    }
    return true;
}

bool EventMonitor::handleKey(QObject *watched, QEvent *event)
{
    // What the window system delivers arrives at the top-level's QWindow
    // first, the shortcut override before the press; the widgets then get the
    // same events, and a widget that gets a press not sent by the window
    // system asks for an override of its own. Only the window's are watched,
    // so that every key is seen once.
    if (!watched->isWindowType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QWidget *top = topLevelFor(watched);
    auto *window = qobject_cast<Window *>(top);

    bool swallowed = false;
    if (event->type() == QEvent::KeyPress && m_pendingKey.valid && m_pendingKey.key == key->key() &&
        m_pendingKey.modifiers == int(key->modifiers()) && m_pendingKey.text == key->text()) {
        // Its override was watched already.
        swallowed = m_pendingKey.swallowed;
        m_pendingKey = PendingKey();
    } else {
        if (event->type() != QEvent::KeyRelease)
            m_pendingKey = PendingKey();
        // Modifier keys alone are no key presses for the monitors.
        const int k = key->key();
        const bool modifierOnly = k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt ||
                                  k == Qt::Key_Meta || k == Qt::Key_CapsLock || k == Qt::Key_AltGr;
        const bool repeatedRelease = event->type() == QEvent::KeyRelease && key->isAutoRepeat();
        if (!modifierOnly && !repeatedRelease && !m_monitors.empty())
            swallowed = !dispatch(Event::fromQKeyEvent(*key, window));
        if (event->type() == QEvent::ShortcutOverride) {
            m_pendingKey.valid = true;
            m_pendingKey.key = key->key();
            m_pendingKey.modifiers = int(key->modifiers());
            m_pendingKey.text = key->text();
            m_pendingKey.swallowed = swallowed;
        }
    }
    // An accepted override keeps the key from the shortcuts; the press that
    // follows is swallowed here.
    if (swallowed)
        event->accept();
    return swallowed;
}

bool EventMonitor::handleMouse(QObject *watched, QEvent *event)
{
    // What the window system delivers arrives at the top-level's QWindow
    // first; the widgets get copies of it.
    if (!watched->isWindowType())
        return false;
    QWidget *top = topLevelFor(watched);
    if (!top)
        return false;
    auto *window = qobject_cast<Window *>(top);
    Event e;
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPointF global = wheel->globalPosition();
        const bool precise = !wheel->pixelDelta().isNull();
        // Line deltas: one notch (120) is one line; pixels are points.
        const QPointF delta = precise ? QPointF(wheel->pixelDelta()) : QPointF(wheel->angleDelta()) / 120.0;
        e = Event::scrollEvent(window ? window->convertPointFromScreen(global) : global, delta.x(), delta.y(),
                               precise, Event::modifierFlagsFromQt(wheel->modifiers()), window);
    } else {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF global = mouse->globalPosition();
        const Event::Type type = mouseType(mouse);
        e = Event::mouseEvent(type, window ? window->convertPointFromScreen(global) : global,
                              Event::modifierFlagsFromQt(mouse->modifiers()), window, 1);
        if (type == Event::OtherMouseDown || type == Event::OtherMouseUp)
            e.setButtonNumber(mouse->button() == Qt::MiddleButton ? 2 : 3);
    }
    const bool swallowed = !dispatch(e);
    if (swallowed)
        event->accept();
    return swallowed;
}

bool EventMonitor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (m_monitors.empty() && !m_pendingKey.valid)
            return false;
        return handleKey(watched, event);
    case QEvent::MouseButtonPress: {
        const bool swallowed = !m_monitors.empty() && handleMouse(watched, event);
        if (watched->isWindowType())
            m_pressSwallowed = swallowed;
        return swallowed;
    }
    case QEvent::MouseButtonDblClick:
        // The monitors saw this press already, as the press before it.
        if (watched->isWindowType() && m_pressSwallowed) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        if (m_monitors.empty())
            return false;
        return handleMouse(watched, event);
    default:
        return false;
    }
}

} // namespace platform
