#include "kit/FilterBlurs.h"

#include "kit/FilterRaster.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Values in rows from the top, given as whole numbers of sixteenths so that
// every median (a middle value or the mean of two) is exact in floats.
struct Table {
    int width;
    int height;
    std::vector<double> values;

    double at(int x, int y) const { return values[size_t(y) * width + x]; }
};

// A picture whose red channel holds the table and whose green holds it
// mirrored left to right; blue and alpha are fixed. A median taken pixel by
// pixel instead of channel by channel, or one that is not mirror-symmetric,
// shows in green.
FilterImage pictureOf(const Table &table)
{
    QImage pixels(table.width, table.height, QImage::Format_RGBA32FPx4_Premultiplied);
    for (int y = 0; y < table.height; ++y) {
        auto *line = reinterpret_cast<float *>(pixels.scanLine(y));
        for (int x = 0; x < table.width; ++x) {
            line[4 * x + 0] = float(table.at(x, y) / 16);
            line[4 * x + 1] = float(table.at(table.width - 1 - x, y) / 16);
            line[4 * x + 2] = 0.25f;
            line[4 * x + 3] = 1.0f;
        }
    }
    return FilterImage::fromRaster(pixels, QPoint(-2, 5));
}

struct MedianCase {
    const char *name;
    double threshold; // sixteenths
    Table in;
    Table expected;
};

} // namespace

TEST(FilterBlursTest, MedianOfEachChannelOverTheWindowCutAtTheBorder)
{
    const MedianCase cases[] = {
        // Corners see four values, sides six: an even count takes the mean
        // of the middle two.
        {"counting up", 0,
         {3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
         {3, 3, {3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7}}},
        // Two inner pixels side by side, whose windows share two columns.
        {"shuffled", 0,
         {4, 3, {9, 1, 8, 2, 3, 7, 4, 6, 5, 0, 6, 1}},
         {4, 3, {5, 5.5, 5, 5, 4, 5, 4, 5, 4, 4.5, 5, 5}}},
        {"stray pixels", 0,
         {5, 3, {0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 9}},
         {5, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"one column", 0, {1, 4, {4, 0, 8, 2}}, {1, 4, {2, 4, 2, 5}}},
        {"one row", 0, {3, 1, {6, 0, 3}}, {3, 1, {3, 3, 1.5}}},
        {"two rows", 0, {3, 2, {1, 5, 2, 8, 3, 7}}, {3, 2, {4, 4, 4, 4, 4, 4}}},
        {"one pixel", 0, {1, 1, {7}}, {1, 1, {7}}},
        // With a threshold only values that close to the centre's count:
        // the centre 3 keeps 2, 2 and 3 where the plain median is 9.
        {"threshold", 1.5,
         {3, 3, {1, 2, 9, 2, 3, 9, 9, 9, 9}},
         {3, 3, {2, 2, 9, 2, 2, 9, 9, 9, 9}}},
        // A value exactly the threshold away still counts.
        {"threshold reached", 1, {1, 3, {2, 3, 5}}, {1, 3, {2.5, 2.5, 5}}},
        {"threshold in a row", 2, {5, 1, {0, 2, 9, 7, 4}}, {5, 1, {1, 1, 8, 8, 4}}},
    };
    for (const MedianCase &c : cases) {
        SCOPED_TRACE(c.name);
        const FilterImage source = pictureOf(c.in);
        const FilterImage median = FilterBlurs::medianOf(source, float(c.threshold / 16));
        const QRect grid = FilterRaster::gridOf(source);
        ASSERT_EQ(FilterRaster::gridOf(median), grid);
        const FilterRaster out(median, grid);
        for (int y = 0; y < c.in.height; ++y)
            for (int x = 0; x < c.in.width; ++x) {
                SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
                const FilterRaster::Pixel p = out.at(x, y);
                EXPECT_EQ(p.r, float(c.expected.at(x, y) / 16));
                EXPECT_EQ(p.g, float(c.expected.at(c.in.width - 1 - x, y) / 16));
                EXPECT_EQ(p.b, 0.25f);
                EXPECT_EQ(p.a, 1.0f);
            }
    }
}

TEST(FilterBlursTest, MedianMatchesSortingEachWindowOnNoise)
{
    // Few distinct levels, so that windows are full of ties.
    std::mt19937 random(3);
    const int width = 23;
    const int height = 17;
    QImage pixels(width, height, QImage::Format_RGBA32FPx4_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<float *>(pixels.scanLine(y));
        for (int i = 0; i < 4 * width; ++i)
            line[i] = float(random() % 6) / 8;
    }
    const FilterImage source = FilterImage::fromRaster(pixels, QPoint(0, 0));
    const QRect grid = FilterRaster::gridOf(source);
    const FilterRaster in(source, grid);
    for (float threshold : {0.0f, 0.125f, 0.25f}) {
        SCOPED_TRACE(threshold);
        const FilterRaster out(FilterBlurs::medianOf(source, threshold), grid);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const float centre = in.row(y)[4 * x + c];
                    std::vector<float> window;
                    for (int wy = std::max(y - 1, 0); wy <= std::min(y + 1, height - 1); ++wy)
                        for (int wx = std::max(x - 1, 0); wx <= std::min(x + 1, width - 1); ++wx) {
                            const float v = in.row(wy)[4 * wx + c];
                            if (threshold == 0 || std::abs(v - centre) <= threshold)
                                window.push_back(v);
                        }
                    std::sort(window.begin(), window.end());
                    const size_t n = window.size();
                    const float expected = n % 2 ? window[n / 2] : (window[n / 2 - 1] + window[n / 2]) / 2;
                    ASSERT_EQ(out.row(y)[4 * x + c], expected) << x << ", " << y << " channel " << c;
                }
    }
}

TEST(FilterBlursTest, SobelSlopesWithTheEdgeRepeatedBeyondTheBorder)
{
    const double r2 = std::sqrt(2.0);
    const double r5 = std::sqrt(5.0);
    const double r17 = std::sqrt(17.0);
    const struct {
        const char *name;
        Table in;
        std::vector<double> expected;
    } cases[] = {
        {"flat", {3, 3, {5, 5, 5, 5, 5, 5, 5, 5, 5}}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A step between the second and third columns: the last column sees
        // itself beyond the border, so it keeps the step; nothing across rows.
        {"step", {3, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1}}, {0, 1, 1, 0, 1, 1, 0, 1, 1}},
        {"bright pixel", {3, 3, {0, 0, 0, 0, 4, 0, 0, 0, 0}}, {r2, 2, r2, 2, 0, 2, r2, 2, r2}},
        // A ramp of 1 a column and 2 a row: across and down are told apart,
        // and the border halves the difference it sees.
        {"ramp", {3, 3, {0, 1, 2, 2, 3, 4, 4, 5, 6}}, {r5, 2 * r2, r5, r17, 2 * r5, r17, r5, 2 * r2, r5}},
        {"one row", {3, 1, {0, 2, 6}}, {2, 6, 4}},
        {"one column", {1, 3, {0, 2, 6}}, {2, 6, 4}},
        {"one value", {1, 1, {3}}, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> values(c.in.values.begin(), c.in.values.end());
        const std::vector<float> slopes = FilterBlurs::sobelMagnitudes(values, c.in.width, c.in.height);
        ASSERT_EQ(slopes.size(), c.expected.size());
        for (size_t i = 0; i < slopes.size(); ++i)
            EXPECT_FLOAT_EQ(slopes[i], float(c.expected[i])) << "at " << i % c.in.width << ", " << i / c.in.width;
    }
}

TEST(FilterBlursTest, SobelOfValuesThatDoNotFillTheGridIsFlat)
{
    EXPECT_EQ(FilterBlurs::sobelMagnitudes({1, 2, 3}, 2, 2), std::vector<float>(3, 0.0f));
    EXPECT_EQ(FilterBlurs::sobelMagnitudes({}, 0, 0), std::vector<float>());
}
