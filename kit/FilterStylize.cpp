/*
 * Turns a filter's named inputs into a new picture, computed on the CPU pixel by pixel. A typical
 * filter reads its image and settings from the ImageFilter, returns the input as it is when its
 * pixel grid is empty, and otherwise fills a FilterRaster over that grid and hands back its image.
 * Pixels travel premultiplied, so a colour channel has to stay between 0 and alpha; steps that
 * need the real colour unpremultiply first and multiply by alpha again at the end. The cell
 * filters share the seed and sampling helpers, and the line filters share the luminance and slope
 * helpers. Nothing is kept from one call to the next.
 */
#include "kit/FilterStylize.h"

#include "kit/FilterBlurs.h"
#include "kit/FilterGeometry.h"
#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <cmath>
#include <numbers>
#include <vector>

using Pixel = FilterImage::Pixel;

namespace {

// The source's colour at a point, the point kept inside the grid so that
// cells at the edge take the edge's colour.
Pixel clampedSample(const FilterImage &image, const QRect &grid, double x, double y)
{
    // QRect::right() is the last column itself, so adding 0.5 gives that pixel's middle: a grid
    // from 0 with width 100 limits x to 0.5 to 99.5. The grid must not be empty, or the lower
    // limit would exceed the upper one and std::clamp would be undefined.
    return image.sampleNearest(std::clamp(x, grid.left() + 0.5, grid.right() + 0.5),
                               std::clamp(y, grid.top() + 0.5, grid.bottom() + 0.5));
}

// The nearest seed of a jittered grid of cells of the size, anchored at the centre.
QPointF nearestSeed(double x, double y, const QPointF &centre, double size, double *distance)
{
    // The size must be above zero; callers raise it to at least 1 before they come here.
    const double gx = (x - centre.x()) / size;
    const double gy = (y - centre.y()) / size;
    // Floor, not a plain cast, keeps the cells even across the centre: -0.3 belongs to cell -1,
    // while a cast would put it in cell 0 and make that cell twice as wide.
    const auto ix = std::int64_t(std::floor(gx));
    const auto iy = std::int64_t(std::floor(gy));
    QPointF best;
    double bestDistance = -1;
    // A seed can lie anywhere in its cell, so one in a neighbouring cell may be closer than the
    // point's own; hence the three by three search.
    for (std::int64_t j = iy - 1; j <= iy + 1; ++j) {
        for (std::int64_t i = ix - 1; i <= ix + 1; ++i) {
            // The offset comes from the cell's indices alone, so pixels that look at the same cell
            // find the same seed. The last argument tells the x offset from the y offset.
            const double sx = centre.x() + (double(i) + FilterRaster::hash(i, j, 1)) * size;
            const double sy = centre.y() + (double(j) + FilterRaster::hash(i, j, 2)) * size;
            const double d = std::hypot(x - sx, y - sy);
            // The negative start value means no seed has been found yet. On a tie the seed met
            // first stays.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = QPointF(sx, sy);
            }
        }
    }
    *distance = bestDistance;
    return best;
}

// The luminance of each pixel of the grid (premultiplied, so transparency is dark).
std::vector<float> luminances(const FilterImage &image, const QRect &grid)
{
    // Laying the raster over the caller's grid makes the row and column here match those the
    // caller uses for its output, counted from 0 at the grid's corner.
    const FilterRaster raster(image, grid);
    // Values are stored row by row. Widening to size_t before multiplying keeps a large picture
    // from overflowing int.
    std::vector<float> values(size_t(grid.width()) * grid.height());
    for (int row = 0; row < grid.height(); ++row)
        for (int column = 0; column < grid.width(); ++column)
            values[size_t(row) * grid.width() + column] = FilterRaster::luminance(raster.at(column, row));
    return values;
}

// The size of the luminance slope at each pixel.
std::vector<float> gradientMagnitudes(const std::vector<float> &values, int width, int height)
{
    return FilterBlurs::sobelMagnitudes(values, width, height);
}

} // namespace

FilterImage FilterStylize::bloom(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const float k = float(filter.number(filterKey("inputIntensity"), 0.5));
    // A negative radius counts as 0. The blur is read only over the source's own grid, so the
    // result does not grow beyond the picture.
    const FilterRaster glow(FilterBlurs::gaussian(image, std::max(filter.number(filterKey("inputRadius"), 10), 0.0)), grid);
    FilterRaster out(image, grid);
    // The blur laid over the picture as light (a screen), so it only brightens.
    FilterRaster::parallelFor(out.height(), out.width(), [&](int row) {
        for (int column = 0; column < out.width(); ++column) {
            // Working in place is possible because a pixel depends only on its own old value and
            // on the separate blur, so rows can run in any order.
            const Pixel p = out.at(column, row);
            const Pixel g = glow.at(column, row);
            // The room left up to alpha is filled in proportion to the glow. With alpha 1, value
            // 0.4, glow 0.5 and intensity 0.5 this gives 0.4 + 0.5 × 0.5 × 0.6 = 0.55. The limit
            // at alpha keeps the pixel validly premultiplied, and a fully transparent pixel stays
            // empty.
            auto screen = [&](float a, float b) { return std::clamp(a + k * b * (p.a - a), 0.0f, p.a); };
            out.set(column, row, {screen(p.r, g.r), screen(p.g, g.g), screen(p.b, g.b), p.a});
        }
    });
    return out.image();
}

FilterImage FilterStylize::gloom(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    // Kept within 0 to 1 because it blends between a factor of 1 and the blur's colour; a larger
    // value could make the factor negative.
    const float k = std::clamp(float(filter.number(filterKey("inputIntensity"), 0.5)), 0.0f, 1.0f);
    const FilterRaster shade(FilterBlurs::gaussian(image, std::max(filter.number(filterKey("inputRadius"), 10), 0.0)), grid);
    FilterRaster out(image, grid);
    // The picture multiplied by its blur: highlights dull, nothing brightens.
    FilterRaster::parallelFor(out.height(), out.width(), [&](int row) {
        for (int column = 0; column < out.width(); ++column) {
            const Pixel p = out.at(column, row);
            // The blur serves as a plain factor here, so its alpha is divided out; otherwise
            // half-transparent areas would be darkened by their transparency as well.
            const Pixel s = FilterRaster::unpremultiplied(shade.at(column, row));
            // With intensity 0.5, a value of 0.8 over a blur of 0.5 becomes 0.8 × (0.5 + 0.25) =
            // 0.6. Alpha is carried over unchanged.
            out.set(column, row,
                    {p.r * (1 - k + k * s.r), p.g * (1 - k + k * s.g), p.b * (1 - k + k * s.b), p.a});
        }
    });
    return out.image();
}

FilterImage FilterStylize::crystallize(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    // The radius is used as the spacing of the seed cells. The floor of 1 keeps nearestSeed from
    // dividing by zero.
    const double size = std::max(filter.number(filterKey("inputRadius"), 20), 1.0);
    // Cells round scattered seeds, each in the colour under its seed.
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        double distance = 0;
        const QPointF seed = nearestSeed(x, y, centre, size, &distance);
        // A cell at the border can have its seed outside the picture, which is why the sample is
        // clamped rather than taken directly.
        return clampedSample(image, grid, seed.x(), seed.y());
    });
    return out.image();
}

FilterImage FilterStylize::pointillize(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double radius = std::max(filter.number(filterKey("inputRadius"), 20), 1.0);
    // Round dots on white, one per cell, in the colour under the dot's centre.
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        double distance = 0;
        const QPointF seed = nearestSeed(x, y, centre, radius, &distance);
        // With a radius of 20 a dot reaches 12 from its seed, and a point 13 away is white. Where
        // two seeds lie closer than that the nearer one wins, so their dots meet along a straight
        // line.
        if (distance > radius * 0.6)
            return Pixel{1, 1, 1, 1};
        // Laying the colour over opaque white makes the result opaque everywhere, and transparent
        // source areas turn into white dots.
        return FilterRaster::over(clampedSample(image, grid, seed.x(), seed.y()), Pixel{1, 1, 1, 1});
    });
    return out.image();
}

FilterImage FilterStylize::edges(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const float intensity = float(filter.number(filterKey("inputIntensity"), 1));
    const FilterRaster in(image, grid);
    const int w = grid.width();
    const int h = grid.height();
    // Each channel's slope, times the intensity, on black.
    std::vector<float> slopes[3];
    // The Sobel step takes one plane of values, so each colour is first picked out of the four
    // interleaved floats per pixel. The values are premultiplied, so a change in alpha alone also
    // shows as an edge on a coloured shape.
    for (int c = 0; c < 3; ++c) {
        std::vector<float> channel(size_t(w) * h);
        FilterRaster::parallelFor(h, w, [&](int y) {
            const float *line = in.row(y);
            for (int x = 0; x < w; ++x)
                channel[size_t(y) * w + x] = line[4 * x + c];
        });
        slopes[c] = FilterBlurs::sobelMagnitudes(channel, w, h);
    }
    // The raster starts without defined contents, so the loop below has to write all four floats
    // of each pixel.
    FilterRaster out(grid, FilterRaster::Uninitialized::Pixels);
    FilterRaster::parallelFor(h, w, [&](int y) {
        float *line = out.row(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            for (int c = 0; c < 3; ++c)
                line[4 * x + c] = FilterRaster::clamp01(intensity * slopes[c][i]);
            // The result is opaque even where the source was transparent.
            line[4 * x + 3] = 1.0f;
        }
    });
    return out.image();
}

FilterImage FilterStylize::edgeWork(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    // The lower limit also keeps the threshold's division below away from zero.
    const double radius = std::max(filter.number(filterKey("inputRadius"), 3), 0.5);
    const FilterImage soft = FilterBlurs::gaussian(image, radius);
    const std::vector<float> slope = gradientMagnitudes(luminances(soft, grid), grid.width(), grid.height());
    // A wider blur flattens slopes, so the threshold drops with the radius. At radius 3 it is
    // about 0.0067, with black starting there and complete at 0.02; at radius 0.5 the range is
    // 0.04 to 0.12.
    const float threshold = 0.02f / float(radius);
    // A woodcut: black where the softened picture has an edge, white elsewhere.
    FilterRaster out(grid);
    // Alpha comes from the unblurred source, so the outline of the shape stays crisp although the
    // edges are found in the softened copy.
    const FilterRaster alpha(image, grid);
    for (int row = 0; row < grid.height(); ++row) {
        for (int column = 0; column < grid.width(); ++column) {
            const float edge = slope[size_t(row) * grid.width() + column];
            const float white = 1.0f - FilterRaster::smoothstep(threshold, 3 * threshold, edge);
            const float a = alpha.at(column, row).a;
            // Multiplying the grey by alpha makes it premultiplied.
            out.set(column, row, {white * a, white * a, white * a, a});
        }
    }
    return out.image();
}

FilterImage FilterStylize::heightFieldFromMask(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    // White inside the mask, black outside, the border rounded off over the radius.
    const FilterImage mask = FilterRaster::pointwise(image, [](const Pixel &p) {
        // Luminance is taken from the premultiplied colour, so transparent parts count as outside
        // the mask just as black ones do.
        const float level = FilterRaster::clamp01(FilterRaster::luminance(p));
        return Pixel{level, level, level, 1.0f};
    });
    // The blur gets a third of the given radius: the default of 10 becomes about 3.3.
    const FilterImage height = FilterBlurs::gaussian(mask, std::max(filter.number(filterKey("inputRadius"), 10), 0.0) / 3);
    return FilterRaster::pointwise(height, [](const Pixel &p) {
        // The three colours are equal, so red stands for the level. Whatever alpha the blur leaves
        // is replaced by 1.
        const float level = FilterRaster::clamp01(p.r);
        return Pixel{level, level, level, 1.0f};
    });
}

FilterImage FilterStylize::hexagonalPixellate(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double spacing = std::max(filter.number(filterKey("inputScale"), 8), 1.0);
    // Hexagons, each in the colour at its middle.
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        const double px = x - centre.x();
        const double py = y - centre.y();
        // The hexagon centres form rows spacing × √3/2 apart, each shifted half a spacing from the
        // one before. Here t counts rows and s counts steps along a row with that shift removed,
        // so whole numbers of both mark a centre.
        const double t = py / (spacing * std::numbers::sqrt3 / 2);
        const double s = px / spacing - t / 2;
        double bestDistance = -1;
        QPointF best;
        // The point lies in a slanted cell with a centre at each of its four corners, and the
        // nearest is one of these. With spacing 8 and the point (5, 6), t is 0.87 and s is 0.19;
        // corner (0, 1) lies at (4, 6.93), only 1.4 away, and wins. Taking the nearest centre is
        // what gives the hexagonal outline.
        for (int i = 0; i <= 1; ++i) {
            for (int j = 0; j <= 1; ++j) {
                const double cs = std::floor(s) + i;
                const double ct = std::floor(t) + j;
                const QPointF cell(spacing * (cs + ct / 2), spacing * ct * std::numbers::sqrt3 / 2);
                const double d = std::hypot(px - cell.x(), py - cell.y());
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = cell;
                }
            }
        }
        return clampedSample(image, grid, centre.x() + best.x(), centre.y() + best.y());
    });
    return out.image();
}

FilterImage FilterStylize::pixellate(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double size = std::max(filter.number(filterKey("inputScale"), 8), 1.0);
    // Squares anchored at the centre, each in the colour at its middle.
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        // The centre input is a corner where four squares meet, not the middle of one. With centre
        // 0 and size 8, x = 13 falls in square 1 and samples at 12, and x = -3 falls in square -1
        // and samples at -4.
        const double cx = centre.x() + (std::floor((x - centre.x()) / size) + 0.5) * size;
        const double cy = centre.y() + (std::floor((y - centre.y()) / size) + 0.5) * size;
        return clampedSample(image, grid, cx, cy);
    });
    return out.image();
}

FilterImage FilterStylize::lines(const FilterImage &image, double intensity, double threshold, double contrast)
{
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    // The luminance is premultiplied, so the border between a bright shape and transparency yields
    // a line too.
    const std::vector<float> slope = gradientMagnitudes(luminances(image, grid), grid.width(), grid.height());
    FilterRaster out(grid);
    for (int row = 0; row < grid.height(); ++row) {
        for (int column = 0; column < grid.width(); ++column) {
            const double edge = slope[size_t(row) * grid.width() + column] * intensity;
            // With threshold 0.1 and contrast 50, an edge of 0.11 gives alpha 0.5 and anything
            // from 0.12 up is solid black. A higher contrast narrows this ramp.
            const float a = FilterRaster::clamp01(float((edge - threshold) * contrast));
            out.set(column, row, {0, 0, 0, a});
        }
    }
    return out.image();
}

FilterImage FilterStylize::lineOverlay(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const float noise = float(std::clamp(filter.number(filterKey("inputNRNoiseLevel"), 0.07), 0.0, 1.0));
    // Noise is removed before sharpening, since sharpening first would strengthen the specks and
    // they would show up as lines. A noise level of 0 skips the median altogether.
    const FilterImage quiet = FilterBlurs::sharpened(noise > 0 ? FilterBlurs::medianOf(image, noise) : image, 1.0,
                                                     filter.number(filterKey("inputNRSharpness"), 0.71));
    // The edges of the quietened picture as black lines on nothing.
    return lines(quiet, filter.number(filterKey("inputEdgeIntensity"), 1), filter.number(filterKey("inputThreshold"), 0.1),
                 filter.number(filterKey("inputContrast"), 50));
}

FilterImage FilterStylize::shadedMaterial(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const FilterImage shading = filter.image(filterKey("inputShadingImage"));
    const QRect grid = FilterRaster::gridOf(image);
    // Without a shading picture there is nothing to look colours up in, so the input comes back
    // unchanged.
    if (grid.isEmpty() || shading.isNull() || shading.isEmpty())
        return image;
    const double scale = filter.number(filterKey("inputScale"), 10);
    const int w = grid.width();
    const int h = grid.height();
    const std::vector<float> height = luminances(image, grid);
    const FilterRaster alpha(image, grid);
    const QRectF sphere = shading.extent();
    // The picture's luminance is a relief; each point's slope picks the colour
    // of the shading picture (a lit sphere) at the matching place.
    FilterRaster out(grid);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Neighbours beyond the border repeat the border pixel, so the outermost rows and
            // columns need no special case.
            auto at = [&](int cx, int cy) {
                return height[size_t(std::clamp(cy, 0, h - 1)) * w + std::clamp(cx, 0, w - 1)];
            };
            // The slope is half the difference between the two neighbours, times the scale.
            // Neighbours 0.2 apart at scale 10 give a slope of 1.
            const double dx = (at(x + 1, y) - at(x - 1, y)) / 2 * scale;
            const double dy = -(at(x, y + 1) - at(x, y - 1)) / 2 * scale; // rows run downwards
            // The surface normal is (-dx, -dy, 1) brought to length 1. Flat ground has nx and ny
            // at 0 and therefore takes the colour at the middle of the sphere.
            const double norm = std::sqrt(dx * dx + dy * dy + 1);
            const double nx = -dx / norm;
            const double ny = -dy / norm;
            // The normal's sideways part, from -1 to 1, is spread over the shading picture; the
            // factor 0.98 keeps steep slopes just inside its rim. A slope of 1 in x alone gives nx
            // = -0.71, which on a sphere picture 100 wide is about 35 left of the middle.
            const double sx = sphere.center().x() + nx * sphere.width() / 2 * 0.98;
            const double sy = sphere.center().y() + ny * sphere.height() / 2 * 0.98;
            // The shading's own alpha is divided out and the picture's alpha applied instead, so
            // the relief keeps the picture's shape.
            const Pixel lit = FilterRaster::unpremultiplied(shading.sampleLinear(sx, sy));
            const float a = alpha.at(x, y).a;
            out.set(x, y, {lit.r * a, lit.g * a, lit.b * a, a});
        }
    }
    return out.image();
}

FilterImage FilterStylize::spotColor(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    struct Spot {
        platform::Color centre;
        platform::Color replacement;
        float closeness;
        float contrast;
    };
    std::vector<Spot> spots;
    for (int i = 1; i <= 3; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The joined key text is a temporary that lasts until the end of the full expression, so
        // its pointer stays valid through the lookup.
        const platform::Color centre = filter.color(filterKey(("inputCenterColor" + n).constData()));
        const platform::Color replacement = filter.color(filterKey(("inputReplacementColor" + n).constData()));
        // A spot takes part only when both of its colours are valid; the others still apply.
        if (!centre.isValid() || !replacement.isValid())
            continue;
        spots.push_back({centre, replacement, float(filter.number(filterKey(("inputCloseness" + n).constData()), 0.2)),
                         float(filter.number(filterKey(("inputContrast" + n).constData()), 0.98))});
    }
    // Colours within the closeness of a centre colour become its replacement,
    // fully inside (1 − contrast) of the closeness, fading out to its edge.
    return FilterRaster::pointwise(image, [spots](const Pixel &premultiplied) {
        Pixel p = FilterRaster::unpremultiplied(premultiplied);
        // A fully transparent pixel has no colour to compare with.
        if (p.a <= 0)
            return premultiplied;
        // Distances are measured from the untouched colour, so a replacement made by one spot
        // cannot be picked up by the next. The mixing does build up, though: where spots overlap,
        // the later one is laid over the earlier.
        const Pixel original = p;
        for (const Spot &spot : spots) {
            const float distance = std::sqrt(float(std::pow(original.r - spot.centre.redComponent(), 2)
                                                   + std::pow(original.g - spot.centre.greenComponent(), 2)
                                                   + std::pow(original.b - spot.centre.blueComponent(), 2)));
            // With closeness 0.2 and contrast 0.98 the inner distance is 0.004. A colour 0.1 away
            // then gets a weight of about 0.5, and one 0.2 or more away is left alone.
            const float inner = spot.closeness * (1.0f - FilterRaster::clamp01(spot.contrast));
            const float weight = 1.0f - FilterRaster::smoothstep(inner, spot.closeness, distance);
            if (weight > 0) {
                // The pixel's own alpha goes into the target so that mixing changes colour only.
                const Pixel to{float(spot.replacement.redComponent()), float(spot.replacement.greenComponent()),
                               float(spot.replacement.blueComponent()), p.a};
                p = FilterRaster::mix(p, to, weight);
            }
        }
        return FilterRaster::premultiplied(p);
    });
}

FilterImage FilterStylize::spotLight(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const FilterVector position = filter.vector(filterKey("inputLightPosition"));
    const FilterVector target = filter.vector(filterKey("inputLightPointsAt"));
    const double brightness = filter.number(filterKey("inputBrightness"), 3);
    const double concentration = std::max(filter.number(filterKey("inputConcentration"), 0.1), 0.0);
    const platform::Color color = filterColorOr(filter, "inputColor", platform::Color::white());
    double dx = target.X() - position.X();
    double dy = target.Y() - position.Y();
    double dz = target.Z() - position.Z();
    const double dn = std::sqrt(dx * dx + dy * dy + dz * dz);
    // When the lamp sits exactly on its target there is no direction to normalize. The direction
    // stays zero, facing is then 0 for the pixels, and they come out black with their alpha kept.
    if (dn > 0) {
        dx /= dn;
        dy /= dn;
        dz /= dn;
    }
    // A spot lamp above the picture: light falls off away from where it points
    // (the more concentrated, the faster) and with the slant of its rays.
    FilterRaster out(image, grid);
    // This is the exponent of the falloff. Concentration 0.1 gives 6, so a ray with facing 0.9
    // keeps about 0.53 of its light; concentration 0 gives 1, the plain cosine.
    const double spread = 1.0 + concentration * 50.0;
    out.fill([&](double x, double y) {
        const Pixel p = image.sampleNearest(x, y);
        double lx = position.X() - x;
        double ly = position.Y() - y;
        // The picture lies in the plane z = 0, so the lamp's height is the whole z difference.
        double lz = position.Z();
        const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
        // A pixel right at the lamp has no ray direction, so it is passed through unlit rather
        // than divided by zero.
        if (ln == 0)
            return p;
        lx /= ln;
        ly /= ln;
        lz /= ln;
        // One vector runs from the pixel to the lamp and the other from the lamp to its target, so
        // the sign is turned to give 1 on the beam's axis. Points behind the lamp are held at 0
        // before the power is taken.
        const double facing = std::max(0.0, -(lx * dx + ly * dy + lz * dz));
        // The last factor is the slant: 1 straight below the lamp, less for grazing rays, and 0
        // when the lamp is level with the picture or beneath it. Distance itself does not weaken
        // the light.
        const double light = brightness * std::pow(facing, spread) * std::max(lz, 0.0);
        // Brightness may push the light above 1, so the result is limited to alpha. At light 3
        // with a white lamp and alpha 1, 0.2 becomes 0.6 and 0.5 stops at 1.
        auto lit = [&](float v, double tint) { return std::clamp(float(v * tint * light), 0.0f, p.a); };
        return Pixel{lit(p.r, color.redComponent()), lit(p.g, color.greenComponent()),
                     lit(p.b, color.blueComponent()), p.a};
    });
    return out.image();
}

FilterImage FilterStylize::comicEffect(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    if (FilterRaster::gridOf(image).isEmpty())
        return image;
    // Flat colours in four steps, with the edges inked in black over them.
    const FilterImage flat = FilterRaster::pointwise(FilterBlurs::medianOf(image, 0.0f), [](const Pixel &premultiplied) {
        // The steps are taken on the real colour; on premultiplied values a half-transparent pixel
        // would land on a different step from an opaque one of the same colour.
        Pixel p = FilterRaster::unpremultiplied(premultiplied);
        // The possible results are 0, 1/3, 2/3 and 1; for example 0.4 × 3 = 1.2 rounds to 1 and
        // gives 1/3.
        auto step = [](float v) { return std::round(FilterRaster::clamp01(v) * 3.0f) / 3.0f; };
        p = {step(p.r), step(p.g), step(p.b), p.a};
        return FilterRaster::premultiplied(p);
    });
    // The lines come from the softened source, not from the stepped picture, whose borders between
    // steps would otherwise be inked as well. Ink starts at a slope of 0.08 and is solid from
    // 0.13.
    return FilterGeometry::composited(lines(FilterBlurs::gaussian(image, 1.0), 1.0, 0.08, 20.0), flat);
}
