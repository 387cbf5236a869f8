#pragma once

// Synthetic input for view tests: events are handed to the window's QWindow,
// as the window system would, so that Qt's own routing (widget under the
// pointer, implicit grab of the pressed widget) runs before ours.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <ostream>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace uitest {

inline void mouse(platform::Window *window, QEvent::Type type, const QPointF &pointInWindow,
                  Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons buttons = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!window->windowHandle())
        window->winId();
    const QPointF global = window->mapToGlobal(pointInWindow);
    QMouseEvent event(type, pointInWindow, pointInWindow, global, button, buttons, modifiers);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

inline void press(platform::Window *w, const QPointF &p, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers m = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonPress, p, b, b, m);
}

inline void drag(platform::Window *w, const QPointF &p, Qt::MouseButton b = Qt::LeftButton)
{
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, b);
}

inline void release(platform::Window *w, const QPointF &p, Qt::MouseButton b = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

inline void move(platform::Window *w, const QPointF &p)
{
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}

inline void click(platform::Window *w, const QPointF &p)
{
    press(w, p);
    release(w, p);
}

inline void key(platform::Window *window, QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString &text = QString(), bool autoRepeat = false)
{
    if (!window->windowHandle())
        window->winId();
    QKeyEvent event(type, qtKey, modifiers, text, autoRepeat);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// A window of the given size, shown on the offscreen screen.
inline platform::Window *makeWindow(double width = 400, double height = 300)
{
    auto *w = new platform::Window(QRectF(100, 100, width, height));
    w->show();
    for (int i = 0; i < 50 && !(w->windowHandle() && w->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    return w;
}

// Makes the window key and waits until the window system has made it the
// active one, which keys typed into its fields need: a window that an earlier
// test closed may hand the activation on a moment later.
inline bool activate(platform::Window *window)
{
    window->makeKeyWindow();
    QElapsedTimer waited;
    waited.start();
    while (QGuiApplication::focusWindow() != window->windowHandle() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return QGuiApplication::focusWindow() == window->windowHandle();
}

} // namespace uitest
