/*
 * Stands between Qt and the responder objects. Qt mouse, wheel and key events are turned into
 * Event values, recorded in m_currentEvent, offered to the monitors and handed to their window;
 * actions go to the first object along a chain of responders that answers to them. It also keeps
 * the list of windows with the key and main ones, fills the Windows menu from that list, and runs
 * modal sessions as nested event loops. The event filter only watches native windows, for tracking
 * areas, the cursor and arriving input.
 */
#include "platform/ui/Application.h"

#include <QScopeGuard>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ApplicationStyle.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/NameOnlyFilePanels.h"
#include "platform/ui/StoreWorkPanel.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDelegate.h"

namespace platform {

namespace {

Application *s_shared = nullptr;

// Holds plain pointers, so a view must be unregistered before it is destroyed. It belongs to the
// process and not to an Application object.
QList<View *> &trackingRegistry()
{
    static QList<View *> views;
    return views;
}

// Keys for which handleQtKeyEvent sends FlagsChanged in place of a key down or up.
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_CapsLock || key == Qt::Key_AltGr;
}

} // namespace

Application::Application(QObject *parent) : QObject(parent)
{
    // The first application object made is the shared one, subclasses included.
    if (!s_shared) {
        // Set this early so that what runs later in this constructor, or in a subclass's, already
        // finds the shared object.
        s_shared = this;
        connect(this, &QObject::destroyed, [this]() {
            if (s_shared == this)
                s_shared = nullptr;
        });
    }
    // A filter on qApp sees the events of the objects in the main thread, so the QApplication has
    // to exist before this object is made.
    qApp->installEventFilter(this);
    ApplicationStyle::install();
    // No panel of this process reads a file to tell its kind: closing what
    // it read would let go of SQLite's locks on an open document.
    NameOnlyFilePanels::install();
    if (auto *app = qobject_cast<QApplication *>(qApp))
        connect(app, &QApplication::focusChanged, this, &Application::focusChanged);
}

Application *Application::shared()
{
    if (!s_shared) {
        Q_ASSERT(qApp);
        // The result is not stored here because the constructor sets s_shared. With qApp as parent
        // the object goes away together with it.
        new Application(qApp);
    }
    return s_shared;
}

Window *Application::keyWindow() const
{
    return m_keyWindow.data();
}

Window *Application::mainWindow() const
{
    return m_mainWindow.data();
}

Menu *Application::mainMenu() const
{
    return m_mainMenu.data();
}

Window *Application::modalWindow() const
{
    // Sessions nest, so the last entry is the innermost one.
    return m_modalWindows.isEmpty() ? nullptr : m_modalWindows.last().data();
}

bool Application::hasModalWindow() const
{
    // Besides the sessions run here this counts Qt's own modal widgets, such as an alert's message
    // box, and a shown store work panel.
    return modalWindow() != nullptr || QApplication::activeModalWidget() != nullptr
           || StoreWorkPanel::shownPanel() != nullptr;
}

Application *Application::existing()
{
    // Null before an application object is made and after the shared one is destroyed; unlike
    // shared(), this creates nothing.
    return s_shared;
}

QList<Window *> Application::windows() const
{
    return m_windows;
}

bool Application::isActive() const
{
    // A key window is enough by itself; Qt's application state is asked only when there is none.
    return m_keyWindow != nullptr || QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void Application::windowCreated(Window *window)
{
    m_windows.append(window);
}

// Clears the pointers directly, since the setters would call the resign methods on the window that
// is going away.
void Application::windowDestroyed(Window *window)
{
    m_windows.removeAll(window);
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
    if (m_mainWindow == window)
        m_mainWindow = nullptr;
}

void Application::setKeyWindow(Window *window)
{
    if (m_keyWindow == window)
        return;
    QPointer<Window> old = m_keyWindow;
    // Stored before either window is told, so that both callbacks already see the new key window.
    // Setting the same window again from a callback then ends at the test above.
    m_keyWindow = window;
    if (old)
        old->resignKeyWindow();
    if (window)
        window->becomeKeyWindow();
}

void Application::setMainWindow(Window *window)
{
    if (m_mainWindow == window)
        return;
    QPointer<Window> old = m_mainWindow;
    m_mainWindow = window;
    if (old)
        old->resignMainWindow();
    if (window)
        window->becomeMainWindow();
    // Sent last, when both windows have been told.
    emit mainWindowChanged();
}

// --- actions ----------------------------------------------------------------

void Application::collectChain(Window *window, std::vector<Responder *> &chain) const
{
    // Appends what can answer for one window, nearest first: the first responder and those after
    // it, the window, its delegate, its controller, its document responder. Entries already in the
    // chain keep their earlier place.
    if (!window)
        return;
    auto add = [&chain](Responder *r) {
        if (r && std::find(chain.begin(), chain.end(), r) == chain.end())
            chain.push_back(r);
    };
    for (Responder *r = window->firstResponder(); r; r = r->nextResponder()) {
        // Stopping at a responder already collected also ends the walk when the links form a loop.
        if (std::find(chain.begin(), chain.end(), r) != chain.end())
            break;
        chain.push_back(r);
    }
    add(window);
    // A delegate need not be a Responder; the cast then gives null, which add skips.
    add(dynamic_cast<Responder *>(window->delegate()));
    add(window->windowController());
    add(window->documentResponder());
}

// Finds who would perform an action without performing it. The search goes through the context
// menu's view and its window, the key window, the main window, this application, the delegate and
// the document controller, and the first that responds wins.
Responder *Application::targetForAction(const QByteArray &action, Responder *target, QObject *sender) const
{
    if (action.isEmpty())
        return nullptr;
    // An explicit target answers alone: when it does not respond the action has no receiver, and
    // the chain is not tried.
    if (target)
        return target->respondsToAction(action) ? target : nullptr;
    std::vector<Responder *> chain;
    // An item of a context menu acts on the view it was shown for, whoever
    // holds the keys.
    const auto *item = qobject_cast<const MenuItem *>(sender);
    View *context = item && item->menu() ? item->menu()->contextView() : nullptr;
    // A context view that has left its window is passed over, and the search starts at the key
    // window.
    if (context && context->window()) {
        for (Responder *r = context; r; r = r->nextResponder()) {
            if (std::find(chain.begin(), chain.end(), r) != chain.end())
                break;
            chain.push_back(r);
        }
        collectChain(context->window(), chain);
    }
    collectChain(m_keyWindow.data(), chain);
    // Usually one window is both key and main, and need not be walked twice.
    if (m_mainWindow != m_keyWindow)
        collectChain(m_mainWindow.data(), chain);
    auto add = [&chain](Responder *r) {
        if (r && std::find(chain.begin(), chain.end(), r) == chain.end())
            chain.push_back(r);
    };
    // The chain holds non-const pointers because the receiver found may go on to perform the
    // action; the search itself changes nothing here.
    add(const_cast<Application *>(this));
    add(m_delegate);
    add(m_documentController);
    for (Responder *r : chain) {
        if (r->respondsToAction(action))
            return r;
    }
    return nullptr;
}

bool Application::sendAction(const QByteArray &action, Responder *target, QObject *sender)
{
    // The same lookup serves validateMenuItemAlongChain, so an item is validated by the object
    // that would receive its action. False means that nobody took it, or is what the receiver
    // returned.
    Responder *r = targetForAction(action, target, sender);
    if (!r)
        return false;
    return r->performAction(action, sender);
}

Responder *Application::nextResponder() const
{
    // A next responder set explicitly goes before the delegate.
    if (Responder *explicitNext = Responder::nextResponder())
        return explicitNext;
    return m_delegate;
}

bool Application::validateMenuItem(MenuItem *item)
{
    return Responder::validateMenuItem(item);
}

bool Application::validateMenuItemAlongChain(MenuItem *item) const
{
    if (!item || item->isSeparatorItem())
        return false;
    // An item without an action is enabled only as the title of a submenu.
    if (item->action().isEmpty())
        return item->hasSubmenu();
    Responder *r = targetForAction(item->action(), item->target(), item);
    if (!r)
        return false;
    return r->validateMenuItem(item);
}

void Application::setMainMenu(Menu *menu)
{
    if (m_mainMenu == menu)
        return;
    m_mainMenu = menu;
    emit mainMenuChanged();
}

Menu *Application::windowsMenu() const
{
    return m_windowsMenu.data();
}

void Application::setWindowsMenu(Menu *menu)
{
    if (m_windowsMenu == menu)
        return;
    // Without this the old menu would go on rebuilding the list each time it opens.
    disconnect(m_windowsMenuConnection);
    // Only the items added by updateWindowsMenu are taken out of the old menu; its other items
    // stay.
    for (const QPointer<MenuItem> &item : std::as_const(m_windowsMenuItems)) {
        if (item && item->menu())
            item->menu()->removeItem(item);
    }
    m_windowsMenuItems.clear();
    m_windowsMenu = menu;
    // The list is rebuilt as the menu opens, so window titles and visibility need not be followed
    // in between.
    if (menu)
        m_windowsMenuConnection = connect(menu, &Menu::menuWillOpen, this, [this]() { updateWindowsMenu(); });
}

void Application::updateWindowsMenu()
{
    Menu *menu = m_windowsMenu.data();
    if (!menu)
        return;
    // An item may have been deleted or moved to another menu since the last rebuild; such items
    // are left alone.
    for (const QPointer<MenuItem> &item : std::as_const(m_windowsMenuItems)) {
        if (item && item->menu() == menu)
            menu->removeItem(item);
    }
    m_windowsMenuItems.clear();
    // The window to get the check mark: the main one, or the key one when there is no main window.
    Window *current = m_mainWindow ? m_mainWindow.data() : m_keyWindow.data();
    bool first = true;
    for (Window *window : std::as_const(m_windows)) {
        if (!window->isVisible() || window->isSheet() || !window->canBecomeMainWindow())
            continue;
        // The title as the desktop shows it, without the place of the
        // edited mark.
        QString title = window->title();
        title.remove(QStringLiteral("[*]"));
        if (title.isEmpty())
            continue;
        // The separator comes with the first window listed, so a menu without windows does not end
        // in a stray line.
        if (first) {
            first = false;
            MenuItem *separator = MenuItem::separatorItem();
            menu->addItem(separator);
            m_windowsMenuItems.append(separator);
        }
        auto *item = new MenuItem(title, QByteArrayLiteral("makeKeyAndOrderFront:"));
        // With an explicit target the item brings up its own window, whichever window is key.
        item->setTarget(window);
        item->setState(window == current ? MenuItem::OnState : MenuItem::OffState);
        menu->addItem(item);
        m_windowsMenuItems.append(item);
    }
}

// --- launching and quitting --------------------------------------------------

ApplicationDelegate *Application::applicationDelegate() const
{
    // Null when no delegate is set or when it is a plain responder, so callers test the result.
    return dynamic_cast<ApplicationDelegate *>(m_delegate);
}

void Application::finishLaunching()
{
    m_launched = true;
}

int Application::run()
{
    finishLaunching();
    if (ApplicationDelegate *d = applicationDelegate())
        d->applicationDidFinishLaunching();
    // The delegate may have called terminate() while launching. QCoreApplication::exit does
    // nothing before exec() runs, so the request is remembered in this flag and honoured here.
    if (m_quitRequested)
        return 0;
    m_running = true;
    const int result = QApplication::exec();
    m_running = false;
    return result;
}

bool Application::terminate(QObject *)
{
    // The delegate may ask the user and so run a nested event loop; a second quit request arriving
    // meanwhile is refused.
    if (m_terminating)
        return false;
    m_terminating = true;
    const TerminateReply reply =
        applicationDelegate() ? applicationDelegate()->applicationShouldTerminate(this) : TerminateNow;
    m_terminating = false;
    // With any other reply the application goes on, and a later call asks the delegate again.
    if (reply != TerminateNow)
        return false;
    // Modal sessions end first, so that their loops do not hold the quit up.
    for (QEventLoop *loop : std::as_const(m_modalLoops))
        loop->exit(Window::ModalResponseAbort);
    m_quitRequested = true;
    QCoreApplication::exit(0);
    return true;
}

bool Application::hasVisibleWindows() const
{
    // Looks at Qt's top-level widgets and not at m_windows, so dialogs and panels count as well.
    // Minimized windows, popups and tool tips do not.
    const QWidgetList tops = QApplication::topLevelWidgets();
    // A window faded out to nothing (the undo notice stays in front so once
    // it has shown) is nothing the user sees.
    return std::any_of(tops.begin(), tops.end(), [](QWidget *w) {
        return w->isVisible() && !w->isMinimized() && w->isWindow() && !(w->windowType() == Qt::Popup) &&
               !(w->windowType() == Qt::ToolTip) && w->windowOpacity() > 0;
    });
}

void Application::activate()
{
    Window *front = m_keyWindow ? m_keyWindow.data() : m_mainWindow.data();
    if (!front || !front->isVisible()) {
        front = nullptr;
        // Without a visible key or main window, the visible window created first is taken.
        for (Window *w : std::as_const(m_windows)) {
            if (w->isVisible()) {
                front = w;
                break;
            }
        }
    }
    if (!front)
        return;
    // Qt counts a minimized window as visible, so one can be chosen above and has to be restored
    // before it is raised.
    if (front->isMinimized())
        front->showNormal();
    front->raise();
    front->activateWindow();
}

void Application::reopen()
{
    const bool visible = hasVisibleWindows();
    if (ApplicationDelegate *d = applicationDelegate()) {
        // A delegate that returns false has dealt with the reopening itself, and no window is
        // touched.
        if (!d->applicationShouldHandleReopen(this, visible))
            return;
    }
    for (Window *w : std::as_const(m_windows)) {
        if (w->isVisible()) {
            // Only the first visible window in order of creation comes forward.
            w->makeKeyAndOrderFront();
            return;
        }
    }
}

// --- monitors and dispatch --------------------------------------------------

int Application::addLocalMonitor(unsigned long long mask, MonitorHandler handler)
{
    // Numbers go up and are not given out again, so an old number cannot remove a monitor added
    // later.
    const int id = m_nextMonitor++;
    m_monitors.push_back({id, mask, std::move(handler)});
    return id;
}

void Application::removeMonitor(int monitor)
{
    // An unknown number removes nothing.
    m_monitors.erase(std::remove_if(m_monitors.begin(), m_monitors.end(),
                                    [monitor](const Monitor &m) { return m.id == monitor; }),
                     m_monitors.end());
}

void Application::sendEvent(const Event &event)
{
    // Set before the monitors run, so it already holds this event while they handle it.
    m_currentEvent = event;
    if (!m_monitors.empty()) {
        // A handler may add or remove monitors, which would upset a loop over the live list. A
        // monitor added during this event sees the next one first.
        const auto monitors = m_monitors;
        const unsigned long long bit = maskForType(event.type());
        for (const Monitor &m : monitors) {
            // The copy can still hold a monitor that an earlier handler has just removed; it must
            // not be called any more.
            const bool stillThere = std::any_of(m_monitors.begin(), m_monitors.end(),
                                                [&m](const Monitor &x) { return x.id == m.id; });
            // A handler that returns false swallows the event: neither the later monitors nor the
            // window get it.
            if (stillThere && (m.mask & bit) && m.handler && !m.handler(event))
                return;
        }
    }
    if (Window *w = event.window())
        w->sendEvent(event);
}

int Application::clickCountForPress(const QMouseEvent *event)
{
    // Qt decides what a double click is (interval and distance, measured by
    // the events' timestamps) and hands a widget the second press of one as a
    // double-click event in place of the press. Qt starts afresh with the
    // press after a double click; when it follows quickly at the same place,
    // it goes on counting the series (a triple click counts three).
    const int button = int(event->button());
    const quint64 time = event->timestamp();
    const QPointF d = event->globalPosition() - m_lastPressPos;
    const QStyleHints *hints = QGuiApplication::styleHints();
    const int distance = std::max(hints->mouseDoubleClickDistance(), 1);
    // Distance is measured from the previous press and not from the first of the series. The order
    // of the times is tested before the subtraction, because an unsigned difference would wrap.
    const bool sameSeries = m_clickCount > 0 && button == m_lastPressButton && time >= m_lastPressTime &&
                            time - m_lastPressTime <= quint64(std::max(hints->mouseDoubleClickInterval(), 0)) &&
                            std::abs(d.x()) <= distance && std::abs(d.y()) <= distance;
    // Four quick presses at one place reach here as press, double click, press, double click and
    // count 1, 2, 3, 4. A double click that does not fit the series by the test above still counts
    // 2, and a plain press after a single one starts again at 1.
    if (event->type() == QEvent::MouseButtonDblClick)
        m_clickCount = sameSeries ? m_clickCount + 1 : 2;
    else
        m_clickCount = sameSeries && m_clickCount >= 2 ? m_clickCount + 1 : 1;
    m_lastPressTime = time;
    m_lastPressPos = event->globalPosition();
    m_lastPressButton = button;
    return m_clickCount;
}

void Application::handleQtMouseEvent(QWidget *receiver, QMouseEvent *event)
{
    // A depth and not a flag, because a handler may run a nested event loop that delivers more
    // input. The guard lowers it on each way out of the method.
    ++m_userInputDepth;
    const auto handled = qScopeGuard([this] { --m_userInputDepth; });
    Window *window = qobject_cast<Window *>(receiver->window());
    const QPointF location = event->scenePosition();
    const unsigned flags = Event::modifierFlagsFromQt(event->modifiers());
    Event::Type type = Event::None;
    // Releases and drags carry the count of the press before them; plain moves are given 0 below.
    int count = m_clickCount;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        count = clickCountForPress(event);
        type = event->button() == Qt::LeftButton    ? Event::LeftMouseDown
               : event->button() == Qt::RightButton ? Event::RightMouseDown
                                                    : Event::OtherMouseDown;
        break;
    case QEvent::MouseButtonRelease:
        type = event->button() == Qt::LeftButton    ? Event::LeftMouseUp
               : event->button() == Qt::RightButton ? Event::RightMouseUp
                                                    : Event::OtherMouseUp;
        break;
    case QEvent::MouseMove:
        // With several buttons held the left one decides, then the right one.
        if (event->buttons() & Qt::LeftButton)
            type = Event::LeftMouseDragged;
        else if (event->buttons() & Qt::RightButton)
            type = Event::RightMouseDragged;
        else if (event->buttons() != Qt::NoButton)
            type = Event::OtherMouseDragged;
        else
            type = Event::MouseMoved;
        break;
    default:
        return;
    }
    Event e = Event::mouseEvent(type, location, flags, window, type == Event::MouseMoved ? 0 : count);
    // The middle button is number 2; the further ones share number 3.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton && event->button() != Qt::NoButton)
        e.setButtonNumber(event->button() == Qt::MiddleButton ? 2 : 3);
    if (window) {
        sendEvent(e);
        if (type == Event::LeftMouseUp || type == Event::RightMouseUp || type == Event::OtherMouseUp) {
            // Tracking was suspended while the button was held.
            window->evaluateTrackingAreas(location, event->buttons(), false);
        }
        return;
    }
    // A view in no window of ours: straight to it.
    m_currentEvent = e;
    auto *view = dynamic_cast<View *>(receiver);
    if (!view)
        return;
    // This path goes round sendEvent, so the monitors do not see these events. A plain move falls
    // to the default and is dropped.
    switch (type) {
    case Event::LeftMouseDown: view->mouseDown(e); break;
    case Event::LeftMouseDragged: view->mouseDragged(e); break;
    case Event::LeftMouseUp: view->mouseUp(e); break;
    case Event::RightMouseDown: view->rightMouseDown(e); break;
    case Event::RightMouseDragged: view->rightMouseDragged(e); break;
    case Event::RightMouseUp: view->rightMouseUp(e); break;
    case Event::OtherMouseDown: view->otherMouseDown(e); break;
    case Event::OtherMouseDragged: view->otherMouseDragged(e); break;
    case Event::OtherMouseUp: view->otherMouseUp(e); break;
    default: break;
    }
}

void Application::handleQtWheelEvent(QWidget *receiver, QWheelEvent *event)
{
    ++m_userInputDepth;
    const auto handled = qScopeGuard([this] { --m_userInputDepth; });
    Window *window = qobject_cast<Window *>(receiver->window());
    // Devices that scroll smoothly report pixels; without them the angle is used, so 240 becomes 2
    // lines and 60 half a line.
    const bool precise = !event->pixelDelta().isNull();
    // Line deltas: one notch (120) is one line; pixels are points.
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    // Qt hands a child widget the wheel with its scene position in the
    // child's own coordinates; take the window's from the child.
    const QPointF location = receiver->mapTo(receiver->window(), event->position());
    Event e = Event::scrollEvent(location, delta.x(), delta.y(), precise,
                                 Event::modifierFlagsFromQt(event->modifiers()), window);
    if (window) {
        sendEvent(e);
        return;
    }
    // As for the mouse, a view outside our windows gets the event without the monitors.
    m_currentEvent = e;
    if (auto *view = dynamic_cast<View *>(receiver))
        view->scrollWheel(e);
}

void Application::handleQtKeyEvent(QWidget *receiver, QKeyEvent *event)
{
    ++m_userInputDepth;
    const auto handled = qScopeGuard([this] { --m_userInputDepth; });
    // Held keys repeat press and release pairs here; a release belongs to the
    // key going up only once.
    if (event->type() == QEvent::KeyRelease && event->isAutoRepeat())
        return;
    Window *window = qobject_cast<Window *>(receiver->window());
    Event e = Event::fromQKeyEvent(*event, window);
    // Both the press and the release of a modifier become FlagsChanged, so the receiver tells them
    // apart by the flags.
    if (isModifierKey(event->key())) {
        e.setType(Event::FlagsChanged);
        Qt::KeyboardModifiers mods = event->modifiers();
        e.setModifierFlags(Event::modifierFlagsFromQt(mods));
    }
    if (window) {
        sendEvent(e);
        return;
    }
    m_currentEvent = e;
    if (auto *view = dynamic_cast<View *>(receiver)) {
        // What is neither down nor up here is the FlagsChanged set above.
        if (e.type() == Event::KeyDown)
            view->keyDown(e);
        else if (e.type() == Event::KeyUp)
            view->keyUp(e);
        else
            view->flagsChanged(e);
    }
}

// Null for native windows that are not ours, such as those of message boxes and menus; the event
// filter then leaves the event alone.
Window *Application::windowForQWindow(QObject *qwindow) const
{
    for (Window *w : m_windows) {
        if (w->windowHandle() == qwindow)
            return w;
    }
    return nullptr;
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    // The application filter sees an input event at the native window and again at the widget it
    // is passed to. Taking only the first handles each one once and gives positions in window
    // coordinates.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        Window *w = windowForQWindow(watched);
        if (!w)
            break;
        auto *me = static_cast<QMouseEvent *>(event);
        const QPointF location = me->position();
        // With a button held the move is a drag, and handleQtMouseEvent records that.
        if (me->buttons() == Qt::NoButton) {
            m_currentEvent = Event::mouseEvent(Event::MouseMoved, location,
                                               Event::modifierFlagsFromQt(me->modifiers()), w, 0);
        }
        w->evaluateTrackingAreas(location, me->buttons(), true);
        // The cursor stays as it is during a drag.
        if (me->buttons() == Qt::NoButton)
            w->updateCursor(location);
        break;
    }
    case QEvent::Leave:
        if (Window *w = windowForQWindow(watched))
            w->exitAllTrackingAreas();
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The filter runs before delivery, so the window hears of the input before its views get
        // it. The argument is true for a key and false for a mouse press.
        if (Window *w = windowForQWindow(watched))
            w->inputDidArrive(event->type() == QEvent::KeyPress);
        break;
    default:
        break;
    }
    // Nothing is consumed; Qt goes on to deliver the event as usual.
    return false;
}

void Application::focusChanged(QWidget *, QWidget *now)
{
    // Focus that leaves for no widget, as when another program comes to the front, leaves the
    // first responder unchanged.
    if (!now)
        return;
    Window *window = qobject_cast<Window *>(now->window());
    if (!window)
        return;
    // A native editor that took focus by a click: its view becomes first
    // responder through the usual handshake.
    for (QWidget *w = now; w && w != window; w = w->parentWidget()) {
        auto *view = dynamic_cast<View *>(w);
        if (!view)
            continue;
        // Also ends the round trip when makeFirstResponder itself moved the focus here.
        if (window->firstResponder() == view)
            return;
        // A view that refuses is passed over and the climb goes on to its parents, stopping below
        // the window.
        if (view->acceptsFirstResponder()) {
            window->makeFirstResponder(view);
            return;
        }
    }
}

// --- tracking registry --------------------------------------------------------

const QList<View *> &Application::trackingViews()
{
    return trackingRegistry();
}

void Application::registerTrackingView(View *view)
{
    // Registered once however often it is asked for, so a single unregister is enough.
    if (!trackingRegistry().contains(view))
        trackingRegistry().append(view);
}

void Application::unregisterTrackingView(View *view)
{
    trackingRegistry().removeAll(view);
}

// --- modal sessions -----------------------------------------------------------

int Application::runModalForWindow(Window *window)
{
    // No session starts without a window; the answer is the one an aborted session gives.
    if (!window)
        return Window::ModalResponseAbort;
    QEventLoop loop;
    m_modalWindows.append(window);
    // The loop lives on this stack frame, so its address may stay in the list only until exec()
    // returns. A session started meanwhile adds its own loop behind it.
    m_modalLoops.append(&loop);
    const Qt::WindowModality oldModality = window->windowModality();
    window->setWindowModality(Qt::ApplicationModal);
    window->makeKeyAndOrderFront();
    // Blocks here while events go on being handled, until stopModalWithCode or terminate() ends
    // the loop.
    const int code = loop.exec();
    m_modalLoops.removeAll(&loop);
    m_modalWindows.removeAll(window);
    if (window) {
        window->setWindowModality(oldModality);
    }
    return code;
}

void Application::stopModal()
{
    stopModalWithCode(Window::ModalResponseStop);
}

void Application::stopModalWithCode(int code)
{
    // Ends the innermost session only, and does nothing when there is none. exit() just marks the
    // loop, so the caller's code goes on first and runModalForWindow returns later with this code.
    if (!m_modalLoops.isEmpty())
        m_modalLoops.last()->exit(code);
}

void Application::abortModal()
{
    stopModalWithCode(Window::ModalResponseAbort);
}

void Application::beep()
{
    // Counted on each call, whether or not the desktop makes a sound.
    ++m_beepCount;
    QApplication::beep();
}

} // namespace platform
