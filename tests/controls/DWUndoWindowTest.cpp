#include "controls/DWUndoWindow.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

TEST(DWUndoWindowTest, OneNoticeCentredOnThePointThatNeverTakesTheFocus)
{
    DWUndoWindow::displayString(QStringLiteral("Undo Create Invoice"), QPointF(400, 300));
    platform::Window *window = DWUndoWindow::window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(DWUndoWindow::isShowing());
    EXPECT_EQ(window->frame().center(), QPointF(400, 300));
    EXPECT_FALSE(window->canBecomeKeyWindow());
    const double shortWidth = window->frame().width();

    // A second notice replaces the first in the same window, grown to its text.
    DWUndoWindow::displayString(QStringLiteral("Redo Change of the Invoice Number and the Due Date"), QPointF(10, 20));
    EXPECT_EQ(DWUndoWindow::window(), window);
    EXPECT_EQ(DWUndoWindow::text(), QStringLiteral("Redo Change of the Invoice Number and the Due Date"));
    EXPECT_EQ(window->frame().center(), QPointF(10, 20));
    EXPECT_GT(window->frame().width(), shortWidth);

    DWUndoWindow::finishFading();
    EXPECT_FALSE(DWUndoWindow::isShowing());
}

} // namespace
