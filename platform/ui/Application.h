#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/ui/Event.h"
#include "platform/ui/Responder.h"

class QEventLoop;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace platform {

class ApplicationDelegate;
class Menu;
class MenuItem;
class View;
class Window;

// The application object of the view layer: the current event, the key and
// main windows, the top of the responder chain for actions and menu
// validation, application-local event monitors and modal sessions.
//
// It exists once per process, made on first use after the QApplication; the
// document shell hangs its delegate and document controller on it. A shell
// that needs its own kind of application object makes its subclass before
// anything asks for the shared one: the first application object made is the
// shared one.
class Application : public QObject, public Responder {
    Q_OBJECT
public:
    enum TerminateReply { TerminateCancel = 0, TerminateNow = 1 };

    static Application *shared();
    // The application object when it exists (never makes one; for clean-ups).
    static Application *existing();

    // The event being handled, or the last one received.
    const Event &currentEvent() const { return m_currentEvent; }
    void setCurrentEvent(const Event &event) { m_currentEvent = event; }
    // Whether a key, a click or the wheel of the user is being handled now
    // (what code does then, the user asked for; a timer's or a followed
    // commit's work comes at other times).
    bool isHandlingUserInput() const { return m_userInputDepth > 0; }

    Window *keyWindow() const;
    Window *mainWindow() const;
    QList<Window *> windows() const;
    bool isActive() const;

    // Sends an action: to the target when given (if it answers the action),
    // else along the chain: key window's first responder, its superviews, the
    // window, its delegate, controller and document; the same for the main
    // window when it is another; then the application, its delegate and the
    // document controller. True when some responder performed it.
    bool sendAction(const QByteArray &action, Responder *target, QObject *sender);
    Responder *targetForAction(const QByteArray &action, Responder *target = nullptr,
                               QObject *sender = nullptr) const;
    // Enables or disables a menu item by asking the responder that would get
    // its action; an item without action is enabled only with a submenu.
    bool validateMenuItem(MenuItem *item) override;
    bool validateMenuItemAlongChain(MenuItem *item) const;

    // The delegate answers actions after the application; when it is also an
    // ApplicationDelegate it hears the launch, reopen and quit callbacks.
    Responder *delegate() const { return m_delegate; }
    void setDelegate(Responder *delegate) { m_delegate = delegate; }
    ApplicationDelegate *applicationDelegate() const;

    // Launching: finishLaunching, then the delegate's
    // applicationDidFinishLaunching. Returns the event loop's result.
    virtual void finishLaunching();
    int run();
    bool isRunning() const { return m_running; }
    bool hasFinishedLaunching() const { return m_launched; }
    // Quitting: asks the delegate, then leaves the event loop (or, before it
    // runs, makes run() return at once). True when the application quits.
    virtual bool terminate(QObject *sender);
    // Brings the application's front window forward (the key or main
    // window, else the first visible one).
    void activate();
    // The user activated the application (a second launch without files):
    // the delegate decides; without one, the first visible window comes front.
    void reopen();
    // Whether any window of ours (or any other top-level widget) is visible
    // and not faded out to nothing.
    bool hasVisibleWindows() const;
    Responder *documentController() const { return m_documentController; }
    void setDocumentController(Responder *controller) { m_documentController = controller; }
    Responder *nextResponder() const override;
    QObject *responderObject() override { return this; }

    Menu *mainMenu() const;
    void setMainMenu(Menu *menu);
    // The Window menu: after its own items it lists the windows a user can
    // bring forward (those that can be main: the document windows and the
    // like), the main one checked; choosing one brings it to the front. The
    // list is made afresh each time the menu opens.
    Menu *windowsMenu() const;
    void setWindowsMenu(Menu *menu);
    void updateWindowsMenu();

    // Application-local monitors: each sees matching events (a mask of
    // 1 << type bits) before they are dispatched; returning false swallows
    // the event.
    using MonitorHandler = std::function<bool(const Event &)>;
    int addLocalMonitor(unsigned long long mask, MonitorHandler handler);
    void removeMonitor(int monitor);
    static unsigned long long maskForType(Event::Type type) { return 1ull << unsigned(type); }

    // Runs the monitors, records the event as current and hands it to its window.
    void sendEvent(const Event &event);

    // Modal sessions.
    int runModalForWindow(Window *window);
    void stopModal();
    void stopModalWithCode(int code);
    void abortModal();
    Window *modalWindow() const;
    // A modal session of ours, or any application-modal dialog (alerts, file
    // panels) that Qt runs.
    bool hasModalWindow() const;

    void beep();
    // How many beeps sounded so far (a beep leaves no other trace).
    int beepCount() const { return m_beepCount; }

    // Translation of Qt's input events for views and windows.
    void handleQtMouseEvent(QWidget *receiver, QMouseEvent *event);
    void handleQtWheelEvent(QWidget *receiver, QWheelEvent *event);
    void handleQtKeyEvent(QWidget *receiver, QKeyEvent *event);

    // Views that own tracking areas (evaluated by their windows).
    static const QList<View *> &trackingViews();
    static void registerTrackingView(View *view);
    static void unregisterTrackingView(View *view);

    // Bookkeeping of windows.
    void windowCreated(Window *window);
    void windowDestroyed(Window *window);
    void setKeyWindow(Window *window);
    void setMainWindow(Window *window);

signals:
    void mainMenuChanged();
    // Another window (or none) became the main window.
    void mainWindowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    explicit Application(QObject *parent);

private:
    int clickCountForPress(const QMouseEvent *event);
    Window *windowForQWindow(QObject *qwindow) const;
    void focusChanged(QWidget *old, QWidget *now);
    void collectChain(Window *window, std::vector<Responder *> &chain) const;

    Event m_currentEvent;
    int m_userInputDepth = 0;
    QPointer<Window> m_keyWindow;
    QPointer<Window> m_mainWindow;
    QList<Window *> m_windows;
    Responder *m_delegate = nullptr;
    Responder *m_documentController = nullptr;
    bool m_running = false;
    bool m_launched = false;
    bool m_quitRequested = false;
    bool m_terminating = false;
    QPointer<Menu> m_mainMenu;
    QPointer<Menu> m_windowsMenu;
    QMetaObject::Connection m_windowsMenuConnection;
    // The rows updateWindowsMenu added, separator included.
    QList<QPointer<MenuItem>> m_windowsMenuItems;
    struct Monitor {
        int id;
        unsigned long long mask;
        MonitorHandler handler;
    };
    std::vector<Monitor> m_monitors;
    int m_nextMonitor = 1;
    QList<QPointer<Window>> m_modalWindows;
    QList<QEventLoop *> m_modalLoops;
    // Click counting, by the events' own timestamps.
    quint64 m_lastPressTime = 0;
    QPointF m_lastPressPos;
    int m_lastPressButton = -1;
    int m_clickCount = 0;
    int m_beepCount = 0;
};

} // namespace platform
