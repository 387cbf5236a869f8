/*
 * Turns pictures into printed-looking screens by comparing each pixel with a periodic threshold.
 * The four black and white screens share one routine and differ only in the pattern they hand it;
 * the colour halftone splits each pixel into four inks and runs the dot pattern once for each at
 * its own angle. The comparison is softened by the sharpness input. Lightness and ink amounts are
 * taken from unpremultiplied colour, and the alpha of the source is kept and multiplied back in at
 * the end.
 */
#include "kit/FilterHalftones.h"

#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <cmath>
#include <numbers>

using Pixel = FilterImage::Pixel;

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

// The screen's threshold at a point of its own frame, from 0 to 1.
using Pattern = std::function<float(double u, double v, double width)>;

// The product peaks at 1 at the origin and again half a width away on both axes at once, and drops
// to 0 half a width away on one axis, so the dots stand in a staggered grid.
float dots(double u, double v, double width)
{
    return float((std::cos(TwoPi * u / width) * std::cos(TwoPi * v / width) + 1) / 2);
}

// Only v counts, so the lines run along u: the threshold is 0.5 at v = 0, 1 at a quarter of the
// width and 0 at three quarters.
float lineAcross(double, double v, double width)
{
    return float((std::sin(TwoPi * v / width) + 1) / 2);
}

// How much white shows where the lightness meets the threshold.
float inked(float level, float threshold, float sharpness)
{
    // Sharpness 1 leaves 0.01 and 0.7 gives 0.16, so a threshold of 0.5 then turns from black to
    // white between levels 0.34 and 0.66. The added 0.01 keeps the two edges of the smoothstep
    // apart.
    const float softness = (1.0f - FilterRaster::clamp01(sharpness)) * 0.5f + 0.01f;
    return FilterRaster::smoothstep(threshold - softness, threshold + softness, level);
}

FilterImage screened(const ImageFilter &filter, const Pattern &pattern, bool radial)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const double width = std::max(filter.number(filterKey("inputWidth"), 6), 1.0);
    const float sharpness = float(filter.number(filterKey("inputSharpness"), 0.7));
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        const Pixel p = image.sampleNearest(x, y);
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        float threshold;
        // The radial case has to be decided before the pattern is called: circularScreen passes an
        // empty one, and calling an empty std::function throws.
        if (radial)
            threshold = float((std::sin(TwoPi * std::hypot(dx, dy) / width) + 1) / 2);
        else
            threshold = pattern(dx * c + dy * s, -dx * s + dy * c, width);
        // Lightness is measured without alpha, so half-transparent white still counts as 1 and not
        // as 0.5.
        const float level = FilterRaster::luminance(FilterRaster::unpremultiplied(p));
        const float white = inked(level, threshold, sharpness) * p.a;
        return Pixel{white, white, white, p.a};
    });
    return out.image();
}

} // namespace

FilterImage FilterHalftones::circularScreen(const ImageFilter &filter)
{
    return screened(filter, Pattern(), true);
}

FilterImage FilterHalftones::dotScreen(const ImageFilter &filter)
{
    return screened(filter, dots, false);
}

FilterImage FilterHalftones::hatchedScreen(const ImageFilter &filter)
{
    // The lower of two crossed line patterns is the threshold, so black stays only where both are
    // high and a mid grey breaks up into separate spots.
    return screened(
        filter, [](double u, double v, double width) { return std::min(lineAcross(u, v, width), lineAcross(v, u, width)); },
        false);
}

FilterImage FilterHalftones::lineScreen(const ImageFilter &filter)
{
    return screened(filter, lineAcross, false);
}

FilterImage FilterHalftones::cmykHalftone(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const double width = std::max(filter.number(filterKey("inputWidth"), 6), 1.0);
    const float sharpness = float(filter.number(filterKey("inputSharpness"), 0.7));
    const float gcr = FilterRaster::clamp01(float(filter.number(filterKey("inputGCR"), 1)));
    // Both shares are held to 0 to 1, so taking black out of the inks below cannot make one
    // negative.
    const float ucr = FilterRaster::clamp01(float(filter.number(filterKey("inputUCR"), 0.5)));
    // The usual screen angles: cyan 15°, magenta 75°, yellow 0°, black 45°.
    const double inkAngles[4] = {15, 75, 0, 45};
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        const Pixel premultiplied = image.sampleNearest(x, y);
        const Pixel p = FilterRaster::unpremultiplied(premultiplied);
        float cyan = 1 - FilterRaster::clamp01(p.r);
        float magenta = 1 - FilterRaster::clamp01(p.g);
        float yellow = 1 - FilterRaster::clamp01(p.b);
        // Black replaces part of what the three inks have in common. A colour of 0.2, 0.4, 0.6
        // gives inks 0.8, 0.6, 0.4; with GCR 1 black is 0.4, and UCR 0.5 takes 0.2 from each,
        // leaving 0.6, 0.4, 0.2.
        const float black = std::min({cyan, magenta, yellow}) * gcr;
        cyan -= black * ucr;
        magenta -= black * ucr;
        yellow -= black * ucr;
        const float amounts[4] = {cyan, magenta, yellow, black};
        float coverage[4];
        for (int i = 0; i < 4; ++i) {
            // The input angle is in radians and turns all four screens together; only the table is
            // in degrees. The differing angles keep the dots of the inks from falling on top of
            // one another.
            const double a = angle + inkAngles[i] * std::numbers::pi / 180;
            const double dx = x - centre.x();
            const double dy = y - centre.y();
            const float threshold =
                dots(dx * std::cos(a) + dy * std::sin(a), -dx * std::sin(a) + dy * std::cos(a), width);
            // Ink where the amount of the ink beats the screen.
            coverage[i] = 1.0f - inked(1.0f - amounts[i], threshold, sharpness);
        }
        // Each ink blocks its own channel and black blocks all three, so the factors multiply:
        // full cyan alone gives red 0, and full black gives 0 everywhere.
        const float k = 1 - coverage[3];
        return Pixel{(1 - coverage[0]) * k * p.a, (1 - coverage[1]) * k * p.a, (1 - coverage[2]) * k * p.a, p.a};
    });
    return out.image();
}
