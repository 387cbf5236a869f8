#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// The frame is the content area, whether it is set whole or only moved, and
// whether the window shows or not (the desktop's decorations lie outside).
TEST(WindowFrameTest, MovingTheFramePutsTheContentAreaThere)
{
    for (bool shown : {false, true}) {
        platform::Window window(QRectF(100, 80, 400, 300));
        if (shown) {
            window.show();
            QCoreApplication::processEvents();
        }
        window.setFrame(QRectF(120, 90, 400, 300));
        EXPECT_EQ(window.frame(), QRectF(120, 90, 400, 300)) << shown;
        window.setFrameOrigin(QPointF(60, 70));
        EXPECT_EQ(window.frame(), QRectF(60, 70, 400, 300)) << shown;
        QCoreApplication::processEvents();
        EXPECT_EQ(window.frame(), QRectF(60, 70, 400, 300)) << shown;
    }
}

// A window made without a place sits in the corner, where the desktop's
// title bar would lie off the screen; centring puts it in the free area,
// across the middle and above it, title bar included.
TEST(WindowFrameTest, CentringPlacesTheWindowInTheFreeAreaWithItsTitleBar)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    const QSizeF sizes[] = {QSizeF(400, 300), QSizeF(area.width() - 40, area.height() - 10)};
    for (const QSizeF &size : sizes) {
        platform::Window window(QRectF(QPointF(0, 0), size), platform::Window::Titled | platform::Window::Closable);
        window.center();
        const QRectF frame = window.frame();
        EXPECT_EQ(frame.size(), size);
        EXPECT_NEAR(frame.center().x(), QRectF(area).center().x(), 1) << size.width();
        EXPECT_GE(frame.top(), area.top() + 20) << "room for the title bar, " << size.height();
        if (size.height() + 40 < area.height()) {
            EXPECT_LE(frame.center().y(), QRectF(area).center().y()) << "above the middle";
            EXPECT_LE(frame.bottom(), area.bottom() + 1);
        }
    }
}

} // namespace
