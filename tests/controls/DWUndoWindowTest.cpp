/*
 * Checks the notice that opens out of a point, stays fully visible for a while and then fades
 * away. One window serves the whole process, so the tests reach it through static calls and the
 * fixture ends any fade left over. Time is never waited for: a test stops the running animation,
 * then sets its progress by hand and reads the frame or the opacity at that moment. The text
 * measurer is replaced as well, which makes the expected sizes exact.
 */
#include "controls/DWUndoWindow.h"

#include <QPointer>
#include <gtest/gtest.h>

#include "controls/DWUndoContentView.h"
#include "kit/ZVAnimation.h"
#include "kit/ZVLabel.h"
#include "platform/ui/ScreenCoordinates.h"
#include "platform/ui/Window.h"

using platform::ScreenCoordinates;

namespace {

// Texts measure 93.7 by 15 points here, whatever fonts the computer has.
struct FixedMeasure : ::testing::Test {
    void SetUp() override
    {
        ZVLabel::setTextMeasurer([](const QString &, const platform::Font &) { return QSizeF(93.7, 15); });
    }
    // The window outlives the test, so its notice is finished first, while the fixed measurer is
    // still in place; only then is the measurer reset.
    void TearDown() override
    {
        DWUndoWindow::finishFading();
        ZVLabel::setTextMeasurer({});
    }
};

TEST_F(FixedMeasure, TheBoxIsTheTextAndTenAroundCentredOnTheRoundedPoint)
{
    DWUndoWindow::displayString(QStringLiteral("Undo Create Invoice"), QPointF(400.4, 300.6));
    DWUndoWindow *window = DWUndoWindow::window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(DWUndoWindow::text(), QStringLiteral("Undo Create Invoice"));

    // Counted bottom-up from the rounded point (400, 301): halves of the
    // whole-point sizes 113 and 25, rounded down.
    const QPointF point = ScreenCoordinates::bottomUpPoint(QPointF(400, 301));
    const QRectF box = ScreenCoordinates::bottomUpFromTopDown(window->noticeFrame());
    EXPECT_DOUBLE_EQ(box.x(), point.x() - 56);
    EXPECT_DOUBLE_EQ(box.y(), point.y() - 12);
    // The margins differ by direction: 93.7 + 20 = 113.7 across, but 15 + 10 = 25 in height.
    EXPECT_DOUBLE_EQ(box.width(), 113.7);
    EXPECT_DOUBLE_EQ(box.height(), 25);
    EXPECT_EQ(window->undoContentView()->drawImage().size(), QSizeF(113.7, 25));

    // The box opens out of the point in a quarter of a second.
    ZVAnimation *opening = window->openingAnimation();
    ASSERT_NE(opening, nullptr);
    EXPECT_DOUBLE_EQ(opening->duration(), DWUndoWindow::openingDuration);
    EXPECT_EQ(window->frame(), QRectF(400, 301, 0, 0));
    // The timer has to stop before progress is set by hand, or it could move the frame again.
    opening->stopAnimation();
    opening->setCurrentProgress(1.0f);
    // The final frame is the smallest whole-point rectangle around the notice: from a whole left
    // edge, a width of 113.7 becomes 114.
    EXPECT_EQ(window->frame(), QRectF(window->noticeFrame().toAlignedRect()));
}

TEST_F(FixedMeasure, FullyVisibleForThreeTenthsOfTheFadeThenFadingToNothing)
{
    DWUndoWindow::displayString(QStringLiteral("Redo Delete Invoices"), QPointF(300, 200));
    DWUndoWindow *window = DWUndoWindow::window();
    ZVAnimation *fade = window->undoContentView()->animation();
    ASSERT_NE(fade, nullptr);
    fade->stopAnimation();
    EXPECT_FLOAT_EQ(float(fade->duration()), 1.6f);
    EXPECT_EQ(fade->animationCurve(), platform::Animation::Linear);
    EXPECT_EQ(fade->frameRate(), 100);

    // Seconds into the fade, and the opacity then: full for 0.48 s, then a
    // straight fade over the remaining 1.12 s.
    struct Step {
        double seconds;
        double opacity;
    };
    const Step steps[] = {{0, 1}, {0.24, 1}, {0.47, 1}, {0.48, 1}, {0.76, 0.75}, {1.04, 0.5}, {1.32, 0.25}, {1.6, 0}};
    for (const Step &step : steps) {
        // Opacity falls linearly from progress 0.3 to 1. At 0.76 s the progress is 0.475, and 1 -
        // (0.475 - 0.3) / 0.7 = 0.75. The steps must run forwards, because the last one ends the
        // notice, as the checks after the loop expect.
        fade->setCurrentProgress(float(step.seconds / 1.6));
        EXPECT_NEAR(window->windowOpacity(), step.opacity, 0.01) << step.seconds << " s";
    }
    EXPECT_FALSE(DWUndoWindow::isShowing());
    // Faded out, the panel is ordered out: nothing of it stays in front.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FixedMeasure, ASecondNoticeRestartsAtFullOpacityAndTheOldFadeNoLongerCounts)
{
    DWUndoWindow::displayString(QStringLiteral("Undo Typing"), QPointF(300, 200));
    DWUndoWindow *window = DWUndoWindow::window();
    // A QPointer, because the second notice may delete this animation; it then turns null instead
    // of dangling.
    QPointer<ZVAnimation> first = window->undoContentView()->animation();
    first->stopAnimation();
    // By the same fade, 1 - (0.8 - 0.3) / 0.7 is about 0.29, clearly below full opacity before the
    // next notice arrives.
    first->setCurrentProgress(0.8f);
    EXPECT_LT(window->windowOpacity(), 0.5);

    DWUndoWindow::displayString(QStringLiteral("Redo Typing"), QPointF(300, 200));
    EXPECT_EQ(DWUndoWindow::window(), window) << "one panel for the process";
    ZVAnimation *second = window->undoContentView()->animation();
    // If the first animation is already gone, first.data() is null, and this line then checks that
    // the second one exists.
    ASSERT_NE(second, first.data());
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    EXPECT_TRUE(DWUndoWindow::isShowing());
    // A late report of the first fade changes nothing.
    if (first)
        first->setCurrentProgress(0.95f);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    second->stopAnimation();
    second->setCurrentProgress(0.65f);
    // Half of 255 is 127.5, which cannot be stored: 127 gives 0.498 and 128 gives 0.502, both
    // within the tolerance.
    EXPECT_NEAR(window->windowOpacity(), 0.5, 0.005) << "opacity is kept in 255ths";
}

TEST_F(FixedMeasure, ClicksPassThroughTheNoticeWhichNeverTakesTheFocus)
{
    DWUndoWindow::displayString(QStringLiteral("Undo Paste"), QPointF(300, 200));
    DWUndoWindow *window = DWUndoWindow::window();
    // The flags keep the window system from sending input or focus here; the null hit tests are
    // the views' own answer to the same question.
    EXPECT_TRUE(window->ignoresMouseEvents());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(window->canBecomeKeyWindow());
    EXPECT_EQ(window->contentView()->hitTest(QPointF(5, 5)), nullptr);
    EXPECT_EQ(window->undoContentView()->hitTest(QPointF(50, 10)), nullptr);
}

TEST(DWUndoContentViewTest, OpacityByProgress)
{
    EXPECT_EQ(DWUndoContentView::opacityForProgress(0), 1);
    // Just under the threshold the result is exactly 1. From 0.3 on it is computed in floating
    // point, so the later checks allow a tiny error.
    EXPECT_EQ(DWUndoContentView::opacityForProgress(0.2999f), 1);
    EXPECT_NEAR(DWUndoContentView::opacityForProgress(0.3f), 1, 1e-6);
    EXPECT_NEAR(DWUndoContentView::opacityForProgress(0.65f), 0.5, 1e-6);
    EXPECT_NEAR(DWUndoContentView::opacityForProgress(1), 0, 1e-6);
}

} // namespace
