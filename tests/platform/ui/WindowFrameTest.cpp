#include "platform/ui/Window.h"

#include <QCoreApplication>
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

} // namespace
