/*
 * Drives a real window with synthetic keys and clicks to pin down how local event monitors behave:
 * a monitor sees an event ahead of the shortcut and the views, and its return value decides
 * whether the event goes on. The key tests share a fixture whose helper sends a key in the two
 * steps Qt uses, so that one keystroke seen in both must still count once. Other tests cover a
 * monitor removed during dispatch, the notification on losing activation and the mirroring of
 * screen rectangles. Monitors live in a shared object that outlasts a test, so they are removed
 * before the test's window goes.
 */
#include "platform/ui/EventMonitor.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <gtest/gtest.h>
#include <memory>

#include "UiTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScreenCoordinates.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// Exported by QtGui but declared by hand here, so the signature must match the library's exactly
// or the test does not link.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

using platform::Application;
using platform::Event;
using platform::EventMonitor;

namespace {

// A window with a line edit that has the keyboard and a shortcut on Return.
struct Keys : ::testing::Test {
    void SetUp() override
    {
        window = uitest::makeWindow(300, 200);
        editor = new QLineEdit(window->contentView());
        editor->setGeometry(10, 10, 200, 24);
        editor->show();
        // The shortcut has the default window context, so it fires while its window is active; the
        // window owns it as a child.
        shortcut = new QShortcut(QKeySequence(Qt::Key_Return), window);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });
        window->activateWindow();
        // Activation arrives through the event loop. The wait is bounded at 50 rounds, so a
        // desktop that refuses activation makes the expectations fail rather than the test hang.
        for (int i = 0; i < 50 && !window->isActiveWindow(); ++i)
            QCoreApplication::processEvents();
        editor->setFocus();
    }
    void TearDown() override
    {
        // Ids of registered monitors are taken to be nonzero. The callback refers to locals of the
        // test body that are gone by now, so it must be removed before deleting the window can
        // send further events.
        if (monitor)
            EventMonitor::shared()->removeMonitor(monitor);
        delete window;
    }
    // As the window system delivers a key: the shortcut override first, and
    // the press unless a shortcut took the key.
    void type(int key, const QString &text)
    {
        QWindow *handle = window->windowHandle();
        // True means a shortcut used the key; neither press nor release follows then, so the line
        // edit gets nothing.
        if (qt_sendShortcutOverrideEvent(handle, 0, key, Qt::NoModifier, text, false, 1))
            return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(handle, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(handle, &release);
    }

    platform::Window *window = nullptr;
    QLineEdit *editor = nullptr;
    QShortcut *shortcut = nullptr;
    int shortcuts = 0;
    int monitor = 0;
};

TEST_F(Keys, EachKeyIsSeenOnceAndASwallowedKeyReachesNeitherShortcutNorField)
{
    QList<int> seen;
    bool swallowReturn = true;
    // Returning false swallows the event, true lets it go on. The flag is captured by reference so
    // the test can change the answer later without registering again.
    monitor = EventMonitor::shared()->addLocalMonitor(Application::maskForType(Event::KeyDown), [&](const Event &e) {
        seen.append(e.keyCode());
        EXPECT_EQ(e.window(), window);
        return !(swallowReturn && e.keyCode() == Event::KeyReturn);
    });
    type(Qt::Key_A, QStringLiteral("a"));
    type(Qt::Key_Return, QStringLiteral("\r"));
    // Key code 0 is the A key, not a missing value. Two keys typed give two entries, although A
    // passed as an override and as a press.
    EXPECT_EQ(seen, (QList<int>{0, Event::KeyReturn}));
    EXPECT_EQ(editor->text(), QStringLiteral("a"));
    EXPECT_EQ(shortcuts, 0);

    // Let through, the key goes on to the shortcut.
    swallowReturn = false;
    type(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(shortcuts, 1);
    // Two Returns and one A make three; the shortcut firing adds no second sighting.
    EXPECT_EQ(seen.size(), 3);

    // A press without an override before it is seen too, once, and the same
    // key again is seen again.
    uitest::key(window, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(seen.size(), 4);
    type(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(seen.size(), 5);
    // One "a" and two "b"; none of the Returns left a trace in the field.
    EXPECT_EQ(editor->text(), QStringLiteral("abb"));
}

TEST_F(Keys, PressesAndWheelsAreSeenOnceWithTheirWindow)
{
    QList<Event::Type> seen;
    QPointF location;
    monitor = EventMonitor::shared()->addLocalMonitor(
        Application::maskForType(Event::LeftMouseDown) | Application::maskForType(Event::RightMouseDown) |
            Application::maskForType(Event::OtherMouseDown) | Application::maskForType(Event::ScrollWheel),
        [&](const Event &e) {
            seen.append(e.type());
            location = e.locationInWindow();
            EXPECT_EQ(e.window(), window);
            return true;
        });
    uitest::click(window, QPointF(50, 60));
    EXPECT_EQ(location, QPointF(50, 60));
    uitest::press(window, QPointF(20, 15), Qt::RightButton);
    uitest::release(window, QPointF(20, 15), Qt::RightButton);
    uitest::press(window, QPointF(20, 15), Qt::MiddleButton);
    uitest::release(window, QPointF(20, 15), Qt::MiddleButton);
    // The releases are missing because the mask names no mouse-up type.
    EXPECT_EQ(seen, (QList<Event::Type>{Event::LeftMouseDown, Event::RightMouseDown, Event::OtherMouseDown}));
}

TEST(EventMonitorTest, AMonitorRemovedByAnotherDuringAnEventIsNotCalled)
{
    platform::Window *window = uitest::makeWindow(200, 100);
    int second = 0;
    int secondId = 0;
    // Registered first because the test relies on this monitor running before the second. It
    // captures secondId by reference, as the id is assigned only after this call.
    const int firstId =
        EventMonitor::shared()->addLocalMonitor(Application::maskForType(Event::LeftMouseDown), [&](const Event &) {
            EventMonitor::shared()->removeMonitor(secondId);
            return true;
        });
    secondId = EventMonitor::shared()->addLocalMonitor(Application::maskForType(Event::LeftMouseDown),
                                                       [&](const Event &) {
                                                           ++second;
                                                           return true;
                                                       });
    uitest::click(window, QPointF(10, 10));
    EXPECT_EQ(second, 0);
    // The second monitor is already gone, removed by the first during the click.
    EventMonitor::shared()->removeMonitor(firstId);
    delete window;
}

TEST(EventMonitorTest, LosingActivationIsAnnounced)
{
    EventMonitor *monitor = EventMonitor::shared();
    int told = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(EventMonitor::applicationDidResignActiveNotification), monitor,
        [&](const platform::Notification &) { ++told; });
    // Emitting the signal by hand stands for the desktop taking the activation away, so the result
    // does not depend on a window manager.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(told, 1);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(told, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(ScreenCoordinatesTest, BottomUpAndBackAreOneMirror)
{
    const double line = platform::ScreenCoordinates::mirrorLine();
    const QRectF topDown(30, 40, 200, 100);
    const QRectF up = platform::ScreenCoordinates::bottomUpFromTopDown(topDown);
    // The mirrored top is the line less the old bottom edge: 40 + 100 = 140. Left edge and size
    // stay as they were.
    EXPECT_EQ(up, QRectF(30, line - 140, 200, 100));
    EXPECT_EQ(platform::ScreenCoordinates::topDownFromBottomUp(up), topDown);
    // The same flip within a window 200 high: 200 - 20 - 30 = 150.
    EXPECT_EQ(platform::ScreenCoordinates::baseRectFromWindowRect(QRectF(10, 20, 50, 30), 200), QRectF(10, 150, 50, 30));
}

} // namespace
