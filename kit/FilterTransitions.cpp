/*
 * Works out one frame of a change from a source picture to a target picture at a given time. Each
 * public method takes the shared inputs from transitionOf, turns its own parameters into geometry
 * over the scene, and hands rendered a function that picks or blends two pixels. The straight
 * sweeps project the scene on a direction with spanAlong and compare each pixel's projection with
 * a moving edge; the other two work from a pixel's offset to a centre. No state is kept between
 * calls, so a frame depends on the filter's inputs alone.
 */
#include "kit/FilterTransitions.h"

#include "kit/FilterGenerators.h"
#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <cmath>
#include <limits>
#include <numbers>

using Pixel = FilterImage::Pixel;

namespace {

struct Transition {
    FilterImage source;
    FilterImage target;
    QRect grid;   // where the result has pixels
    QRectF scene; // the extent the transition sweeps over
    float time = 0;
};

// The inputs every transition shares; the grid covers the input (or the
// target when the input is missing).
Transition transitionOf(const ImageFilter &filter)
{
    // Grid and scene are kept apart: a smaller extent changes where a sweep starts and ends, but
    // the result still covers the whole grid. The extent counts only with four components and a
    // rectangle that is not empty; otherwise the scene is the grid itself.
    Transition t;
    t.source = filter.image(filterKey("inputImage"));
    t.target = filter.image(filterKey("inputTargetImage"));
    t.grid = FilterRaster::gridOf(t.source);
    if (t.grid.isEmpty())
        t.grid = FilterRaster::gridOf(t.target);
    const FilterVector extent = filter.vector(filterKey("inputExtent"));
    t.scene = extent.count() >= 4 && !extent.rect().isEmpty() ? extent.rect() : QRectF(t.grid);
    // The methods rely on a time within 0 to 1: their edges are laid out to start and finish the
    // sweep at these two ends.
    t.time = FilterRaster::clamp01(float(filter.number(filterKey("inputTime"), 0)));
    return t;
}

// The span of the scene's corners along the direction.
void spanAlong(const QRectF &scene, double ux, double uy, double *low, double *high)
{
    *low = std::numeric_limits<double>::max();
    *high = std::numeric_limits<double>::lowest();
    // A projection is linear, so its extremes over a rectangle lie at corners, and four values are
    // enough. For a 400 by 300 scene at the origin and the direction (0.6, 0.8) the corners give
    // 0, 240, 240 and 480, hence low 0 and high 480.
    for (const QPointF &corner : {scene.topLeft(), scene.topRight(), scene.bottomLeft(), scene.bottomRight()}) {
        const double u = corner.x() * ux + corner.y() * uy;
        *low = std::min(*low, u);
        *high = std::max(*high, u);
    }
}

// Both pictures are sampled at the same coordinates, with no scaling to make them fit each other.
// The callers' functions hold their locals by reference, so the mixing has to be finished before
// the calling method returns.
FilterImage rendered(const Transition &t, const std::function<Pixel(double, double, const Pixel &, const Pixel &)> &mix)
{
    if (t.grid.isEmpty())
        return t.source;
    FilterRaster out(t.grid);
    out.fill([&](double x, double y) { return mix(x, y, t.source.sampleNearest(x, y), t.target.sampleNearest(x, y)); });
    return out.image();
}

} // namespace

FilterImage FilterTransitions::barsSwipe(const ImageFilter &filter)
{
    const Transition t = transitionOf(filter);
    const double angle = filter.number(filterKey("inputAngle"), 3.14);
    const double width = std::max(filter.number(filterKey("inputWidth"), 30), 1.0);
    const double offset = std::abs(filter.number(filterKey("inputBarOffset"), 10));
    const double ux = std::cos(angle);
    const double uy = std::sin(angle);
    double low = 0;
    double high = 0;
    spanAlong(t.scene, ux, uy, &low, &high);
    // Bars of the width across the direction sweep the target in, every
    // other bar behind by the offset.
    return rendered(t, [&](double x, double y, const Pixel &from, const Pixel &to) {
        // The pixel is given in turned axes: along runs with the sweep, across counts the bars
        // side by side.
        const double along = x * ux + y * uy;
        const double across = -x * uy + y * ux;
        // Taking the floor before the absolute value keeps the bars alternating through zero. With
        // width 30, across 10 lies in bar 0 with no lag, while across -10 lies in bar -1, which
        // becomes 1 and lags by the offset.
        const double lag = int(std::fmod(std::abs(std::floor(across / width)), 2.0)) * offset;
        // The sweep is lengthened by the offset at both ends, so the lagging bars still reach high
        // at time 1. With low 0, high 100 and offset 10, time 0.5 puts the edge at 50 for the
        // leading bars and at 40 for the lagging ones.
        const double edge = low - offset + t.time * (high - low + 2 * offset) - lag;
        // A lagging edge ends exactly at high, and the strict comparison below would leave a pixel
        // there, or one beyond a smaller scene, on the source.
        if (t.time >= 1)
            return to;
        return along < edge ? to : from;
    });
}

FilterImage FilterTransitions::copyMachine(const ImageFilter &filter)
{
    const Transition t = transitionOf(filter);
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const double width = std::max(filter.number(filterKey("inputWidth"), 200), 1.0);
    // Opacity is cut to 1, so the default of 1.3 acts as full strength.
    const float opacity = FilterRaster::clamp01(float(filter.number(filterKey("inputOpacity"), 1.3)));
    const platform::Color color = filter.color(filterKey("inputColor"));
    const Pixel glow = color.isValid() ? FilterRaster::fromColor(color.redComponent(), color.greenComponent(),
                                                                 color.blueComponent(), color.alphaComponent())
                                       : FilterRaster::fromColor(0.6, 1, 0.8, 1);
    const double ux = std::cos(angle);
    const double uy = std::sin(angle);
    double low = 0;
    double high = 0;
    spanAlong(t.scene, ux, uy, &low, &high);
    // A bar of light moves across; behind it the target shows.
    const double bar = low - width + t.time * (high - low + 2 * width);
    // The bar starts one width before low and ends one width past high, so the light is outside
    // the scene at both ends. With low 0, high 400 and width 200, time 0.5 puts the bar at 200 and
    // the light between 200 and 400.
    return rendered(t, [&](double x, double y, const Pixel &from, const Pixel &to) {
        const double along = x * ux + y * uy;
        if (along < bar)
            return to;
        if (along < bar + width) {
            // Half a sine wave gives no light at either side of the band and the most in its
            // middle.
            const float strength = opacity * float(std::sin(std::numbers::pi * (along - bar) / width));
            return FilterRaster::over(FilterRaster::scaled(glow, strength), from);
        }
        return from;
    });
}

FilterImage FilterTransitions::flash(const ImageFilter &filter)
{
    const Transition t = transitionOf(filter);
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const platform::Color color = filter.color(filterKey("inputColor"));
    const Pixel glow = color.isValid() ? FilterRaster::fromColor(color.redComponent(), color.greenComponent(),
                                                                 color.blueComponent(), color.alphaComponent())
                                       : FilterRaster::fromColor(1, 0.8, 0.6, 1);
    const double reach = std::max(filter.number(filterKey("inputMaxStriationRadius"), 2.58), 0.01);
    const double strength = filter.number(filterKey("inputStriationStrength"), 0.5);
    const double contrast = filter.number(filterKey("inputStriationContrast"), 1.375);
    // Keeping the threshold off 0 and 1 keeps both divisors below, fade and 1 - fade, above zero.
    const float fade = std::clamp(float(filter.number(filterKey("inputFadeThreshold"), 0.85)), 0.01f, 0.99f);
    const double size = std::hypot(t.scene.width(), t.scene.height());
    // A flash grows from the centre, brightest at the fade threshold; after it
    // the target fades in as the flash dies away.
    const float rise = t.time < fade ? t.time / fade : (1 - t.time) / (1 - fade);
    // With a threshold of 0.85, time 0.925 gives a rise of 0.5 and a fadeIn of 0.5. At time 1 the
    // rise is 0 and fadeIn is 1, which leaves the target alone.
    const float fadeIn = t.time <= fade ? 0.0f : (t.time - fade) / (1 - fade);
    // The light's fall-off length grows until the threshold and then stays. At the default reach
    // it ends as the scene's diagonal; the floor of 1 prevents a division by zero at time 0.
    const double radius = std::max(1.0, size * std::min(1.0f, t.time / fade) * reach / 2.58);
    return rendered(t, [&](double x, double y, const Pixel &from, const Pixel &to) {
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        const double d = std::hypot(dx, dy);
        // The striation depends on the direction from the centre alone, so streaks run outwards. A
        // value of 0.5 leaves the light as it is, and strength scales the departure from that.
        const double streaks = 1 + strength * (FilterGenerators::striation(std::atan2(dy, dx), 0, contrast) - 0.5);
        const float light = FilterRaster::clamp01(float(rise * std::exp(-d / radius) * streaks));
        return FilterRaster::over(FilterRaster::scaled(glow, light), FilterRaster::mix(from, to, fadeIn));
    });
}

FilterImage FilterTransitions::mod(const ImageFilter &filter)
{
    const Transition t = transitionOf(filter);
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double angle = filter.number(filterKey("inputAngle"), 2);
    const double radius = std::max(filter.number(filterKey("inputRadius"), 150), 1.0);
    const double compression = std::max(filter.number(filterKey("inputCompression"), 300), 1.0);
    // Wavy rings round the centre, each point with a place from 0 to 1 in the
    // pattern; the target shows where the place lies below the time.
    return rendered(t, [&](double x, double y, const Pixel &from, const Pixel &to) {
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        const double u = dx * std::cos(angle) + dy * std::sin(angle);
        const double v = -dx * std::sin(angle) + dy * std::cos(angle);
        // Distance across the angle is stretched, less so as compression grows. With radius 150
        // and compression 300, a point at u 0 and v 150 gives 200 / 150, about 1.33, so its place
        // is 0.33 and it turns to the target once the time passes that.
        const double wave = std::hypot(u, v * (1 + 100 / compression)) / radius + 0.25 * std::sin(u / radius * 3);
        const double place = wave - std::floor(wave);
        return place < t.time ? to : from;
    });
}

FilterImage FilterTransitions::swipe(const ImageFilter &filter)
{
    const Transition t = transitionOf(filter);
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const double width = std::max(filter.number(filterKey("inputWidth"), 300), 1.0);
    const float opacity = FilterRaster::clamp01(float(filter.number(filterKey("inputOpacity"), 0)));
    const platform::Color color = filter.color(filterKey("inputColor"));
    const Pixel tint = color.isValid() ? FilterRaster::fromColor(color.redComponent(), color.greenComponent(),
                                                                 color.blueComponent(), color.alphaComponent())
                                       : FilterRaster::fromColor(1, 1, 1, 1);
    const double ux = std::cos(angle);
    const double uy = std::sin(angle);
    double low = 0;
    double high = 0;
    spanAlong(t.scene, ux, uy, &low, &high);
    // A soft edge of the width sweeps across, tinted with the colour.
    const double edge = low - width + t.time * (high - low + width);
    // At time 0 the soft band ends at low, and at time 1 it begins at high. With low 0, high 600
    // and width 300, time 0.5 puts the edge at 150 and the band between 150 and 450.
    return rendered(t, [&](double x, double y, const Pixel &from, const Pixel &to) {
        const double along = x * ux + y * uy;
        if (along < edge)
            return to;
        if (along < edge + width) {
            const float f = float((along - edge) / width);
            const Pixel blended = FilterRaster::mix(to, from, f);
            // The tint vanishes at both sides of the band, where f is 0 or 1, so it meets the
            // plain pictures without a seam. The default opacity of 0 leaves just the blend.
            return FilterRaster::over(FilterRaster::scaled(tint, opacity * float(std::sin(std::numbers::pi * f))), blended);
        }
        return from;
    });
}
