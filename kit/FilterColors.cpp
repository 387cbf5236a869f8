/*
 * Recolours pictures pixel by pixel: a filter's parameters are read once, captured by value in a
 * small function, and FilterRaster::pointwise applies that function to the input image. Pixels
 * arrive and leave premultiplied, so the colour arithmetic runs between unpremultiplied and
 * premultiplied; otherwise a half-transparent pixel would count as darker than its colour is. The
 * mask filter is the exception and works on the premultiplied values directly.
 */
#include "kit/FilterColors.h"

#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <cmath>

using Pixel = FilterImage::Pixel;

namespace {

// The colour's components as they are, not multiplied by its alpha, so callers must combine them
// with unpremultiplied pixels and premultiply the result.
Pixel plainPixel(const platform::Color &color)
{
    return {float(color.redComponent()), float(color.greenComponent()), float(color.blueComponent()),
            float(color.alphaComponent())};
}

} // namespace

FilterImage FilterColors::colorMap(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const FilterImage gradient = filter.image(filterKey("inputGradientImage"));
    // An infinite gradient has no width to spread the luminance over, so it leaves the picture
    // unchanged, as a missing one does.
    if (gradient.isNull() || gradient.isEmpty() || gradient.isInfinite())
        return image;
    const QRectF along = gradient.extent();
    // The luminance picks the colour along the gradient's middle row, dark at
    // its left end and light at its right.
    return FilterRaster::pointwise(image, [gradient, along](const Pixel &premultiplied) {
        const Pixel p = FilterRaster::unpremultiplied(premultiplied);
        const float level = FilterRaster::clamp01(FilterRaster::luminance(p));
        // Stays half a unit inside both ends: with an extent from 0 to 256, level 1 would land on
        // the border at 256 and is read at 255.5 instead.
        const double x = std::clamp(along.left() + level * along.width(), along.left() + 0.5, along.right() - 0.5);
        const Pixel mapped = FilterRaster::unpremultiplied(gradient.sampleLinear(x, along.center().y()));
        // The two alphas multiply, so a half-opaque gradient colour on a half-opaque pixel gives
        // 0.25.
        return FilterRaster::premultiplied({mapped.r, mapped.g, mapped.b, mapped.a * p.a});
    });
}

FilterImage FilterColors::colorMonochrome(const ImageFilter &filter)
{
    const Pixel tint = plainPixel(filterColorOr(filter, "inputColor", platform::Color::deviceRGB(0.6, 0.45, 0.3)));
    const float intensity = FilterRaster::clamp01(float(filter.number(filterKey("inputIntensity"), 1)));
    // The luminance in the tint, mixed in by the intensity.
    return FilterRaster::pointwise(filter.image(filterKey("inputImage")), [tint, intensity](const Pixel &premultiplied) {
        const Pixel p = FilterRaster::unpremultiplied(premultiplied);
        const float level = FilterRaster::luminance(p);
        // Keeps the pixel's own alpha; the tint's alpha plays no part.
        const Pixel mono{level * tint.r, level * tint.g, level * tint.b, p.a};
        return FilterRaster::premultiplied(FilterRaster::mix(p, mono, intensity));
    });
}

FilterImage FilterColors::gammaAdjust(const ImageFilter &filter)
{
    const float power = float(filter.number(filterKey("inputPower"), 0.75));
    return FilterRaster::pointwise(filter.image(filterKey("inputImage")), [power](const Pixel &premultiplied) {
        const Pixel p = FilterRaster::unpremultiplied(premultiplied);
        // Zero and below give 0 without reaching std::pow, which yields NaN for a negative base
        // with a fractional power and infinity for 0 with a negative one. At power 0.75, 0.5
        // becomes about 0.59.
        auto curve = [power](float v) { return v > 0 ? std::pow(v, power) : 0.0f; };
        return FilterRaster::premultiplied({curve(p.r), curve(p.g), curve(p.b), p.a});
    });
}

FilterImage FilterColors::sepiaTone(const ImageFilter &filter)
{
    const float intensity = FilterRaster::clamp01(float(filter.number(filterKey("inputIntensity"), 1)));
    return FilterRaster::pointwise(filter.image(filterKey("inputImage")), [intensity](const Pixel &premultiplied) {
        const Pixel p = FilterRaster::unpremultiplied(premultiplied);
        // The red and green weights add up to more than 1 (1.351 and 1.203), so bright pixels need
        // the clamp: white becomes 1, 1, 0.937.
        const Pixel sepia{FilterRaster::clamp01(0.393f * p.r + 0.769f * p.g + 0.189f * p.b),
                          FilterRaster::clamp01(0.349f * p.r + 0.686f * p.g + 0.168f * p.b),
                          FilterRaster::clamp01(0.272f * p.r + 0.534f * p.g + 0.131f * p.b), p.a};
        return FilterRaster::premultiplied(FilterRaster::mix(p, sepia, intensity));
    });
}

FilterImage FilterColors::falseColor(const ImageFilter &filter)
{
    const Pixel dark = plainPixel(filterColorOr(filter, "inputColor0", platform::Color::deviceRGB(0.3, 0, 0)));
    const Pixel light = plainPixel(filterColorOr(filter, "inputColor1", platform::Color::deviceRGB(1, 0.9, 0.8)));
    // Dark parts in the first colour, light parts in the second, in between mixed.
    return FilterRaster::pointwise(filter.image(filterKey("inputImage")), [dark, light](const Pixel &premultiplied) {
        const Pixel p = FilterRaster::unpremultiplied(premultiplied);
        const Pixel mixed = FilterRaster::mix(dark, light, FilterRaster::clamp01(FilterRaster::luminance(p)));
        return FilterRaster::premultiplied({mixed.r, mixed.g, mixed.b, mixed.a * p.a});
    });
}

FilterImage FilterColors::maskToAlpha(const ImageFilter &filter)
{
    // White, as opaque as the picture is light.
    return FilterRaster::pointwise(filter.image(filterKey("inputImage")), [](const Pixel &p) {
        // Taken from the premultiplied colour on purpose of the result: transparency lowers the
        // level, so half-opaque white gives 0.5.
        const float level = FilterRaster::clamp01(FilterRaster::luminance(p));
        // Four equal channels are white already premultiplied by its alpha, so no further
        // conversion is needed.
        return Pixel{level, level, level, level};
    });
}
