/*
 * Checks how a progress bar turns a value and its range into a filled share, first through
 * fraction() and then in the pixels it paints.
 */
#include "platform/ui/ProgressIndicator.h"

#include <gtest/gtest.h>

#include <QImage>
#include <limits>

namespace {

TEST(ProgressIndicatorTest, TheFilledShareFollowsTheValueWithinItsRange)
{
    platform::ProgressIndicator bar(QRectF(0, 0, 200, 12));
    struct Case {
        double min;
        double max;
        double value;
        double fraction;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One bar runs through all the cases. An empty range (0..0), a reversed one (5..1) and a NaN
    // value each have to give 0; 15 in 10..20 gives 5/10 = 0.5.
    for (const Case &c : {Case{0, 100, 25, 0.25}, Case{10, 20, 15, 0.5}, Case{0, 4, -1, 0}, Case{0, 4, 9, 1},
                          Case{0, 0, 0, 0}, Case{5, 1, 3, 0}, Case{0, 10, nan, 0}}) {
        bar.setMinValue(c.min);
        bar.setMaxValue(c.max);
        bar.setDoubleValue(c.value);
        EXPECT_DOUBLE_EQ(bar.fraction(), c.fraction) << c.min << ".." << c.max << " at " << c.value;
    }
    bar.setMinValue(0);
    bar.setMaxValue(8);
    bar.setDoubleValue(0);
    bar.incrementBy(2);
    bar.incrementBy(4);
    EXPECT_DOUBLE_EQ(bar.fraction(), 0.75);

    // The fill reaches as far as the share, no farther.
    const QImage drawn = bar.grab().toImage();
    // Positions are shares of the image width, so the pixel ratio doesn't matter: with the fill
    // ending at 0.75, 0.5 is inside and 0.9 outside.
    const auto blue = [&drawn](double x) {
        const QColor c = drawn.pixelColor(int(x * drawn.width()), drawn.height() / 2);
        return c.blue() > 200 && c.red() < 120;
    };
    EXPECT_TRUE(blue(0.5));
    EXPECT_FALSE(blue(0.9));
}

} // namespace
