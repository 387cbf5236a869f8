#pragma once

// Synthetic input for the pop-up tests, delivered as the window system
// delivers it: to the top-level's QWindow, keys preceded by their shortcut
// override (which runs Qt's shortcuts when nobody takes the key).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace popuptest {

inline void showAndWait(QWidget *window)
{
    window->show();
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
}

// A shown, active window with a line editor holding the focus: the field a
// list opens under. The editor belongs to the window.
inline std::unique_ptr<platform::Window> windowWithEditor(QLineEdit **editor)
{
    auto window = std::make_unique<platform::Window>(QRectF(100, 100, 500, 400));
    auto *content = new platform::View(QRectF(0, 0, 500, 400));
    window->setContentView(content);
    auto *field = new platform::View(QRectF(20, 20, 200, 24));
    content->addSubview(field);
    *editor = new QLineEdit(field);
    (*editor)->setGeometry(0, 0, 200, 24);
    showAndWait(window.get());
    window->activateWindow();
    (*editor)->setFocus();
    return window;
}

// A key typed into the window: its shortcut override (and, unless someone
// took it, the shortcuts), then the press and the release.
inline void typeKey(QWidget *window, int qtKey, const QString &text = QString(),
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!window->windowHandle())
        window->winId();
    QWindow *handle = window->windowHandle();
    if (qt_sendShortcutOverrideEvent(handle, 0, qtKey, modifiers, text, false, 1))
        return; // a shortcut took the key
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QCoreApplication::sendEvent(handle, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QCoreApplication::sendEvent(handle, &release);
}

// A press of the button at a point of the window's content (top-down).
inline void press(QWidget *window, const QPointF &point, Qt::MouseButton button = Qt::LeftButton)
{
    if (!window->windowHandle())
        window->winId();
    const QPointF global = window->mapToGlobal(point);
    QMouseEvent event(QEvent::MouseButtonPress, point, point, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

inline void release(QWidget *window, const QPointF &point, Qt::MouseButton button = Qt::LeftButton)
{
    if (!window->windowHandle())
        window->winId();
    const QPointF global = window->mapToGlobal(point);
    QMouseEvent event(QEvent::MouseButtonRelease, point, point, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// The pointer arriving at a point of the window, no button held.
inline void hover(QWidget *window, const QPointF &point)
{
    if (!window->windowHandle())
        window->winId();
    const QPointF global = window->mapToGlobal(point);
    QMouseEvent event(QEvent::MouseMove, point, point, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// A click, as a mouse makes it: the pointer comes to the point first, so Qt
// knows the window under it (without that, a pop-up closed by the press would
// have Qt tell the window it last knew under the pointer that the pointer left).
inline void click(QWidget *window, const QPointF &point, Qt::MouseButton button = Qt::LeftButton)
{
    hover(window, point);
    press(window, point, button);
    release(window, point, button);
}

// A wheel turned over a point of the window, by pixel deltas (positive y:
// the content moves down, as the other platform counts it).
inline void scroll(QWidget *window, const QPointF &point, double dx, double dy)
{
    if (!window->windowHandle())
        window->winId();
    const QPointF global = window->mapToGlobal(point);
    QWheelEvent event(point, global, QPoint(int(dx), int(dy)), QPoint(int(dx * 120), int(dy * 120)), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

} // namespace popuptest
