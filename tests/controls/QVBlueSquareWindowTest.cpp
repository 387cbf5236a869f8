/*
 * Checks how the blue window's frame, background picture and document view change together. Most
 * tests call setFrame() and then read back the frame, the image size or the number of background
 * builds. The two ways to construct the window differ: with a size it has built its background
 * once, without one it starts at 254 by 177 showing a named picture. The rest covers the centring
 * arithmetic and whether the background lets the mouse move the window.
 */
#include "controls/QVBlueSquareWindow.h"

#include <gtest/gtest.h>

#include "controls/QVBlueSquareWindowBackgroundView.h"
#include "kit/ZVView.h"
#include "platform/graphics/Image.h"

namespace {

TEST(QVBlueSquareWindowTest, AHeightThatIsNoWholeNumberIsRoundedKeepingTheTopEdge)
{
    QVBlueSquareWindow window(QSizeF(300, 200));
    window.setFrame(QRectF(100, 120, 300, 200));
    // The height 300.4 becomes 300, and y stays at the earlier 120 instead of the given 10. The
    // new x and width are taken as given.
    window.setFrame(QRectF(140, 10, 320, 300.4));
    EXPECT_EQ(window.frame(), QRectF(140, 120, 320, 300)) << "the top edge where it was";
    // A whole height is used as it is.
    window.setFrame(QRectF(140, 60, 320, 250));
    EXPECT_EQ(window.frame(), QRectF(140, 60, 320, 250));
    EXPECT_EQ(window.backgroundView()->image().size(), QSizeF(320, 250));
    EXPECT_EQ(window.documentView()->frame(), QRectF(0, 0, 320, 250));
    EXPECT_TRUE(window.documentView()->isFlipped());
}

TEST(QVBlueSquareWindowTest, TheSameSizeAgainKeepsTheBackground)
{
    QVBlueSquareWindow window(QSizeF(300, 200));
    const int builds = window.backgroundBuilds();
    EXPECT_EQ(builds, 1);
    // Only the origin changes, so no build is due. One point more in width, 301 for 300, then
    // costs exactly one.
    window.setFrame(QRectF(10, 10, 300, 200));
    EXPECT_EQ(window.backgroundBuilds(), builds);
    window.setFrame(QRectF(10, 10, 301, 200));
    EXPECT_EQ(window.backgroundBuilds(), builds + 1);
}

TEST(QVBlueSquareWindowTest, CentredOnTheMainScreen)
{
    // (1440 - 254) / 2 is 593 and (900 - 177) / 2 is 361.5, so half points are kept, not rounded.
    EXPECT_EQ(QVBlueSquareWindow::centeredOrigin(QSizeF(1440, 900), QSizeF(254, 177)), QPointF(593, 361.5));
    QVBlueSquareWindow window;
    window.moveToCenter();
    EXPECT_TRUE(window.canBecomeKeyWindow());
}

TEST(QVBlueSquareWindowTest, TheFirstInitializerShowsThePictureUnstretchedUntilTheFrameChanges)
{
    QVBlueSquareWindow window;
    EXPECT_EQ(window.frame().size(), QSizeF(254, 177));
    EXPECT_FALSE(window.documentView()->isFlipped());
    const platform::Image picture = platform::Image::named(QStringLiteral("popUpBlueSquareWindow.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(window.backgroundView()->image(), picture);
    // The size is the one the window already has, so a check on size alone would wrongly keep the
    // starting picture.
    window.setFrame(QRectF(0, 0, 254, 177));
    EXPECT_EQ(window.backgroundView()->image().size(), QSizeF(254, 177));
    EXPECT_NE(window.backgroundView()->image(), picture);
}

TEST(QVBlueSquareWindowTest, ThePictureMovesTheWindowOnlyWhenAllowed)
{
    QVBlueSquareWindow window;
    EXPECT_FALSE(window.backgroundView()->mouseDownCanMoveWindow());
    window.backgroundView()->setCanWindowBeMovedByMouse(true);
    EXPECT_TRUE(window.backgroundView()->mouseDownCanMoveWindow());
}

} // namespace
