/*
 * Computes endless pictures from a filter's inputs, one colour per point asked for. Each generator
 * reads its inputs once, bounds the sizes it will divide by, and hands a sampler that holds copies
 * of those values, so the sampler does not need the filter afterwards. The board and the stripes
 * choose between two colours and soften the borders. The halo, the star and the sun turn distance
 * and direction into a strength of light, and the halo and the sun take their streaks from the
 * same striation function. Coordinates are measured from the centre input, except in the noise,
 * which depends on the pixel position alone.
 */
#include "kit/FilterGenerators.h"

#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <cmath>
#include <numbers>

using Pixel = FilterImage::Pixel;

namespace {


Pixel premultipliedOf(const platform::Color &color)
{
    return FilterRaster::fromColor(color.redComponent(), color.greenComponent(), color.blueComponent(),
                                   color.alphaComponent());
}

// Light of the colour with the strength (0 to 1 and more): the colour
// scaled, as light adds up.
Pixel light(const platform::Color &color, double strength)
{
    // The clamped product serves as alpha and also scales the colour, so the result is
    // premultiplied. Strength 0.5 with colour alpha 0.8 gives 0.4, and a full red comes out as 0.4
    // too. Strengths above 1 can lift a translucent colour up to alpha 1 but no further, which
    // lets callers add up several lights without a limit of their own.
    const float s = FilterRaster::clamp01(float(strength * color.alphaComponent()));
    return {float(color.redComponent()) * s, float(color.greenComponent()) * s, float(color.blueComponent()) * s, s};
}

// Two colours alternating in bands of the width along one coordinate,
// their borders softened by (1 − sharpness) of half a band.
Pixel banded(double u, double width, const Pixel &first, const Pixel &second, double sharpness, int *parity)
{
    // floor keeps the bands even across zero: with width 80, u = -10 falls in cell -1 at 0.875 of
    // the band, where truncation would make cell 0 twice as wide. The absolute value then gives
    // parity 1 for cell -1, and so the second colour.
    const double cell = std::floor(u / width);
    *parity = int(std::fmod(std::abs(cell), 2.0));
    const double within = u / width - cell; // 0 to 1 across the band
    const double toEdge = std::min(within, 1.0 - within) * width;
    // Half the band is the widest softening: for width 80, sharpness 0 gives 40, 0.5 gives 20 and
    // 1 gives 0. At 0 the smoothstep is skipped, since its two edges would coincide.
    const double soft = std::max(0.0, 1.0 - std::clamp(sharpness, 0.0, 1.0)) * width / 2;
    const float t = soft > 0 ? FilterRaster::smoothstep(0.0f, float(soft), float(toEdge)) : 1.0f;
    const Pixel own = *parity == 0 ? first : second;
    const Pixel average = FilterRaster::mix(first, second, 0.5f);
    // At a border t is 0 on both sides, so both neighbours arrive at the same average and the
    // blend has no jump.
    return FilterRaster::mix(average, own, t);
}

} // namespace

// Interpolates between one hash value per sector and the next, so equal inputs give equal streaks.
// Direction 0 at time 0 lands on u = 32, exactly the value of sector 32. One unit of time turns
// the streaks by 7 sectors.
float FilterGenerators::striation(double direction, double time, double contrast)
{
    // Smooth noise over 64 sectors of the circle.
    const double sectors = 64;
    const double u = (direction / (2 * std::numbers::pi) + 0.5) * sectors + time * 7.0;
    const double cell = std::floor(u);
    const double t = u - cell;
    const auto i = std::int64_t(cell);
    // The index wraps round 64 sectors so that the directions -pi and pi, u = 0 and u = 64 at time
    // 0, meet without a seam. The remainder of a negative number is negative in C++, hence the
    // added 64: sector -1 becomes 63. Both ends of the interpolation need the same wrapping and
    // the same seed.
    const float a = FilterRaster::hash(i % 64 < 0 ? i % 64 + 64 : i % 64, 0, 11);
    const float b = FilterRaster::hash((i + 1) % 64 < 0 ? (i + 1) % 64 + 64 : (i + 1) % 64, 0, 11);
    // The cubic has slope zero at both ends, so neighbouring sectors join without a visible kink.
    const float s = float(t * t * (3 - 2 * t));
    const float value = a + (b - a) * s;
    // Contrast stretches the value about 0.5: 0.8 at contrast 2 becomes 1.1 and is cut to 1, while
    // contrast 0 or less gives a flat 0.5.
    return FilterRaster::clamp01(float(0.5 + (value - 0.5) * std::max(contrast, 0.0)));
}

FilterImage FilterGenerators::checkerboard(const ImageFilter &filter)
{
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const Pixel first = premultipliedOf(filterColorOr(filter, "inputColor0", platform::Color::white()));
    const Pixel second = premultipliedOf(filterColorOr(filter, "inputColor1", platform::Color::black()));
    // The width is a divisor in the sampler, so zero and negative inputs are raised to 0.001.
    const double width = std::max(filter.number(filterKey("inputWidth"), 80), 1e-3);
    const double sharpness = filter.number(filterKey("inputSharpness"), 1);
    // Squares of the width with a corner at the centre: the first colour in
    // the square up and right of it.
    return FilterImage::fromSampler([=](double x, double y) {
        const double u = (x - centre.x()) / width;
        const double v = (y - centre.y()) / width;
        const double cu = std::floor(u);
        const double cv = std::floor(v);
        // Adding the absolute cell numbers keeps the parity of their sum: cells (-1, 0) give 1,
        // the second colour, and (-1, -1) give 2, the first again.
        const int parity = int(std::fmod(std::abs(cu) + std::abs(cv), 2.0));
        // The nearest of the four sides decides the softening, so a corner is blended like an
        // edge. Multiplying by the width turns the fraction back into picture units, the unit of
        // soft.
        const double toEdge = std::min({u - cu, 1 - (u - cu), v - cv, 1 - (v - cv)}) * width;
        const double soft = std::max(0.0, 1.0 - std::clamp(sharpness, 0.0, 1.0)) * width / 2;
        const float t = soft > 0 ? FilterRaster::smoothstep(0.0f, float(soft), float(toEdge)) : 1.0f;
        const Pixel own = parity == 0 ? first : second;
        return FilterRaster::mix(FilterRaster::mix(first, second, 0.5f), own, t);
    });
}

FilterImage FilterGenerators::stripes(const ImageFilter &filter)
{
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const Pixel first = premultipliedOf(filterColorOr(filter, "inputColor0", platform::Color::white()));
    const Pixel second = premultipliedOf(filterColorOr(filter, "inputColor1", platform::Color::black()));
    const double width = std::max(filter.number(filterKey("inputWidth"), 80), 1e-3);
    const double sharpness = filter.number(filterKey("inputSharpness"), 1);
    // Upright stripes of the width, the first colour right of the centre.
    return FilterImage::fromSampler([=](double x, double) {
        // banded writes the parity through its pointer without a check, so it has to be given a
        // real variable.
        int parity = 0;
        return banded(x - centre.x(), width, first, second, sharpness, &parity);
    });
}

FilterImage FilterGenerators::lenticularHalo(const ImageFilter &filter)
{
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const platform::Color color = filterColorOr(filter, "inputColor", platform::Color::deviceRGB(1, 0.9, 0.8));
    const double radius = filter.number(filterKey("inputHaloRadius"), 70);
    const double width = std::max(filter.number(filterKey("inputHaloWidth"), 87), 1.0);
    const double overlap = std::clamp(filter.number(filterKey("inputHaloOverlap"), 0.77), 0.0, 1.0);
    const double strength = filter.number(filterKey("inputStriationStrength"), 0.5);
    const double contrast = filter.number(filterKey("inputStriationContrast"), 1);
    const double time = filter.number(filterKey("inputTime"), 0);
    // A ring of light whose red, green and blue sit at slightly different
    // radii (less so the more they overlap), streaked round its circle.
    return FilterImage::fromSampler([=](double x, double y) {
        const double d = std::hypot(x - centre.x(), y - centre.y());
        // The streaks swing round 1 and leave the mean brightness near the ring's own: strength
        // 0.5 gives factors from 0.75 to 1.25.
        const double streaks =
            1.0 + strength * (FilterGenerators::striation(std::atan2(y - centre.y(), x - centre.x()), time, contrast) - 0.5);
        float channel[3];
        for (int c = 0; c < 3; ++c) {
            // Red lies inside, green on the radius and blue outside. With the defaults the shift
            // is 87 * 0.23 * 0.5, about 10, so the rings sit near 60, 70 and 80; overlap 1 puts
            // all three at 70.
            const double r = radius + (c - 1) * width * (1 - overlap) * 0.5;
            const double off = (d - r) / (width / 2);
            channel[c] = float(std::exp(-off * off * 2) * streaks);
        }
        // The brightest channel sets the alpha. Each colour is clamped to 1 before it is
        // multiplied by that alpha, so none can exceed it, as premultiplied pixels require.
        const float a = FilterRaster::clamp01(std::max({channel[0], channel[1], channel[2]}) * float(color.alphaComponent()));
        return Pixel{FilterRaster::clamp01(channel[0] * float(color.redComponent())) * a,
                     FilterRaster::clamp01(channel[1] * float(color.greenComponent())) * a,
                     FilterRaster::clamp01(channel[2] * float(color.blueComponent())) * a, a};
    });
}

FilterImage FilterGenerators::starShine(const ImageFilter &filter)
{
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const platform::Color color = filterColorOr(filter, "inputColor", platform::Color::deviceRGB(1, 0.8, 0.6));
    const double radius = std::max(filter.number(filterKey("inputRadius"), 50), 0.5);
    const double crossScale = std::max(filter.number(filterKey("inputCrossScale"), 15), 0.0);
    const double crossAngle = filter.number(filterKey("inputCrossAngle"), 0.6);
    const double crossOpacity = filter.number(filterKey("inputCrossOpacity"), -2);
    const double crossWidth = std::max(filter.number(filterKey("inputCrossWidth"), 2.5), 0.1);
    const double epsilon = filter.number(filterKey("inputEpsilon"), -2);
    // The opacity input is an exponent: -2 gives rays of about 0.14 and 0 gives rays of full
    // strength, so negative values are ordinary input.
    const double flare = std::exp(crossOpacity);
    // A larger epsilon lowers this factor and widens the core. At -2 it is about 3.5, which leaves
    // roughly 0.03 of the light at one radius from the centre.
    const double core = 4.0 / (1.0 + std::exp(epsilon));
    // A bright core fading over the radius, and a cross of rays through it.
    return FilterImage::fromSampler([=](double x, double y) {
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        const double d = std::hypot(dx, dy);
        double strength = std::exp(-(d / radius) * (d / radius) * core);
        // Two lines a quarter turn apart make four rays, because the absolute distance along each
        // line treats both directions alike.
        for (int arm = 0; arm < 2; ++arm) {
            const double a = crossAngle + arm * std::numbers::pi / 2;
            const double along = std::abs(dx * std::cos(a) + dy * std::sin(a));
            const double across = std::abs(-dx * std::sin(a) + dy * std::cos(a));
            // Light drops by a factor e for each cross width sideways, and for each radius times
            // cross scale lengthwise, 50 * 15 = 750 by default. The scale may be 0, so the lower
            // bound of 0.1 keeps the divisor above zero.
            strength += flare * std::exp(-across / crossWidth) * std::exp(-along / (radius * std::max(crossScale, 0.1)));
        }
        return light(color, strength);
    });
}

FilterImage FilterGenerators::sunbeams(const ImageFilter &filter)
{
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const platform::Color color = filterColorOr(filter, "inputColor", platform::Color::deviceRGB(1, 0.5, 0));
    const double sun = std::max(filter.number(filterKey("inputSunRadius"), 40), 0.0);
    const double reach = std::max(filter.number(filterKey("inputMaxStriationRadius"), 2.58), 0.01);
    const double strength = filter.number(filterKey("inputStriationStrength"), 0.5);
    const double contrast = filter.number(filterKey("inputStriationContrast"), 1.375);
    const double time = filter.number(filterKey("inputTime"), 0);
    // A disc of the sun's radius in full light and beams beyond it, fading
    // over the maximum striation radius times the sun's.
    return FilterImage::fromSampler([=](double x, double y) {
        const double dx = x - centre.x();
        const double dy = y - centre.y();
        const double d = std::hypot(dx, dy);
        if (d <= sun)
            return light(color, 1.0);
        // The fade starts at 1 on the disc's edge and falls by a factor e over reach times radius,
        // 2.58 * 40 = 103.2 by default. A sun of radius 0 counts as 1 here to avoid dividing by
        // zero.
        const double fade = std::exp(-(d - sun) / (reach * std::max(sun, 1.0)));
        const double beams = strength * FilterGenerators::striation(std::atan2(dy, dx), time, contrast);
        return light(color, fade * (0.5 + beams));
    });
}

FilterImage FilterGenerators::random(const ImageFilter &)
{
    // Every pixel four numbers of its own, the same on every run.
    return FilterImage::fromSampler([](double x, double y) {
        // floor gives every point inside a pixel the same numbers. A plain cast would send -0.5
        // and 0.5 both to 0 and double the pixels beside the axes.
        const auto ix = std::int64_t(std::floor(x));
        const auto iy = std::int64_t(std::floor(y));
        // Alpha is drawn first because the colours must be multiplied by it. Each channel has its
        // own seed; a shared one would make the noise grey.
        const float a = FilterRaster::hash(ix, iy, 23);
        return Pixel{FilterRaster::hash(ix, iy, 20) * a, FilterRaster::hash(ix, iy, 21) * a,
                     FilterRaster::hash(ix, iy, 22) * a, a};
    });
}
