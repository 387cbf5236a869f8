/*
 * Moves, cuts, repeats and stacks pictures. Transforms work backwards: each point of the result is
 * sent through the inverse to find where to read the source. Pictures held as pixels are resampled
 * or shifted on a whole-pixel grid, while those given by a sampler get another sampler wrapped
 * round them. Clamping and tiling make endless pictures from a finite one, so they first make sure
 * it exists as pixels. In the grids y grows upwards, while rows in memory run from the highest y
 * down.
 */
#include "kit/FilterGeometry.h"

#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <cmath>

using Pixel = FilterImage::Pixel;

namespace {

// Accepts rounding noise, so 2.9999999999 counts as 3. The bound of 1e9 keeps the later conversion
// to int in range.
bool isWhole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 1e9;
}

// The grid a finite rectangle covers, widened to whole pixels.
QRect gridCovering(const QRectF &rect)
{
    // The small nudge stops rounding noise from adding a pixel: a left edge of 9.9999999999 would
    // otherwise floor to 9 and widen the grid by an empty column. The right and upper edges are
    // nudged the other way for the same reason.
    const double left = std::floor(rect.left() + 1e-9);
    const double bottom = std::floor(rect.top() + 1e-9);
    const double right = std::ceil(rect.right() - 1e-9);
    const double top = std::ceil(rect.bottom() - 1e-9);
    // The comparison is negated so that NaN edges fail it as well. The limit of 1e8 keeps both the
    // edges and their differences within int. Callers see a refused rectangle as an empty grid.
    if (!(right > left && top > bottom) || std::abs(left) > 1e8 || std::abs(right) > 1e8 || std::abs(bottom) > 1e8
        || std::abs(top) > 1e8)
        return QRect();
    return QRect(int(left), int(bottom), int(right - left), int(top - bottom));
}

// A coordinate folded into [low, low + size).
double wrapped(double v, double low, double size)
{
    // fmod keeps the sign of its first operand, so values below low need one more size: -3 in [0,
    // 10) gives -3, then 7. The size must not be zero.
    double t = std::fmod(v - low, size);
    if (t < 0)
        t += size;
    return low + t;
}

} // namespace

FilterImage FilterGeometry::crop(const ImageFilter &filter)
{
    const FilterImage image = filter.image(QStringLiteral("inputImage"));
    if (image.isNull())
        return FilterImage();
    const FilterVector rectangle = filter.vector(QStringLiteral("inputRectangle"));
    if (rectangle.count() < 4)
        return image;
    return image.rendered(rectangle.rect());
}

FilterImage FilterGeometry::affineTransform(const ImageFilter &filter)
{
    const FilterImage image = filter.image(QStringLiteral("inputImage"));
    if (!filter.hasInput(QStringLiteral("inputTransform")))
        return image;
    return transformed(image, filter.transform(QStringLiteral("inputTransform")));
}

// Takes the cheapest route that fits: the same picture for an identity, moved pixels for a
// whole-pixel shift, a wrapped sampler for a picture without pixels, and resampling for the rest.
FilterImage FilterGeometry::transformed(const FilterImage &image, const QTransform &transform)
{
    if (image.isNull() || image.isEmpty() || transform.isIdentity())
        return image;
    // A transform that flattens the picture, such as a scale by 0, has no inverse to read through
    // and covers no area, so the result is an empty picture rather than a null one.
    if (!transform.isInvertible())
        return FilterImage::emptyImage();
    const QTransform inverse = transform.inverted();
    // A shift by whole pixels moves only the origin, so the pixels stay exact however often it is
    // repeated. A shift of 5 goes this way; one of 5.5 has to be resampled.
    if (image.isRaster() && transform.type() <= QTransform::TxTranslate && isWhole(transform.dx())
        && isWhole(transform.dy()))
        return FilterImage::fromRaster(image.raster(),
                                       image.rasterRect().topLeft()
                                           + QPoint(int(std::round(transform.dx())), int(std::round(transform.dy()))));
    if (!image.isRaster()) {
        const FilterImage source = image;
        // The sampler is kept in the result, so it holds the source and the inverse by value;
        // references would dangle once this method returns.
        auto sampler = [source, inverse](double x, double y) {
            const QPointF from = inverse.map(QPointF(x, y));
            return source.sampleNearest(from.x(), from.y());
        };
        if (image.isInfinite())
            return FilterImage::fromSampler(sampler);
        return FilterImage::fromSampler(sampler, transform.mapRect(image.extent()));
    }
    // mapRect gives the upright box round the moved picture, so a rotated one gets a grid larger
    // than itself.
    const QRect grid = gridCovering(transform.mapRect(image.extent()));
    if (grid.isEmpty())
        return FilterImage::emptyImage();
    return FilterRaster::warp(image, grid, [&inverse](double x, double y) { return inverse.map(QPointF(x, y)); });
}

FilterImage FilterGeometry::affineClamp(const ImageFilter &filter)
{
    const FilterImage image = filter.image(QStringLiteral("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const FilterImage source = image.isRaster() ? image : image.rendered(QRectF(grid));
    // QTransform::inverted() returns the identity when there is no inverse, so such a transform
    // leaves the picture in place.
    const QTransform inverse = filter.transform(QStringLiteral("inputTransform")).inverted();
    // The edge pixels go on without end: points outside read the nearest edge.
    return FilterImage::fromSampler([source, grid, inverse](double x, double y) {
        const QPointF from = inverse.map(QPointF(x, y));
        // QRect::right() is the last column, left + width - 1. For a grid from 0 with width 10 the
        // range is 0.5 to 9.5, the middles of the outer pixels, so that interpolation does not
        // reach past the edge.
        const double cx = std::clamp(from.x(), grid.left() + 0.5, grid.right() + 0.5);
        const double cy = std::clamp(from.y(), grid.top() + 0.5, grid.bottom() + 0.5);
        return source.sampleLinear(cx, cy);
    });
}

FilterImage FilterGeometry::affineTile(const ImageFilter &filter)
{
    const FilterImage image = filter.image(QStringLiteral("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const FilterImage source = image.isRaster() ? image : image.rendered(QRectF(grid));
    const QTransform inverse = filter.transform(QStringLiteral("inputTransform")).inverted();
    return FilterImage::fromSampler([source, grid, inverse](double x, double y) {
        const QPointF from = inverse.map(QPointF(x, y));
        // Each axis folds by itself: on a grid with left -5 and width 10, x = 7 reads from -3. The
        // grid was found not empty above, so neither size is zero.
        return source.sampleNearest(wrapped(from.x(), grid.left(), grid.width()),
                                    wrapped(from.y(), grid.top(), grid.height()));
    });
}

FilterImage FilterGeometry::sourceOver(const ImageFilter &filter)
{
    return composited(filter.image(QStringLiteral("inputImage")),
                      filter.image(QStringLiteral("inputBackgroundImage")));
}

FilterImage FilterGeometry::composited(const FilterImage &top, const FilterImage &bottom)
{
    // The two inputs are not treated alike: a missing top gives no picture at all, while a missing
    // bottom leaves the top as it is.
    if (top.isNull())
        return FilterImage();
    if (bottom.isNull() || bottom.isEmpty())
        return top;
    if (top.isEmpty())
        return bottom;
    // An endless picture has no grid to fill, so the two are combined point by point when sampled.
    if (top.isInfinite() || bottom.isInfinite()) {
        return FilterImage::fromSampler([top, bottom](double x, double y) {
            return FilterRaster::over(top.sampleNearest(x, y), bottom.sampleNearest(x, y));
        });
    }
    const QRect grid = FilterRaster::gridOf(top).united(FilterRaster::gridOf(bottom));
    // The result starts as the bottom picture on the joint grid, and only the area of the top is
    // then blended, so pixels outside it stay as they are.
    FilterRaster out(bottom, grid);
    const QRect upper = FilterRaster::gridOf(top);
    const FilterRaster topPixels(top, upper);
    for (int y = upper.top(); y <= upper.bottom(); ++y) {
        // Row 0 holds the highest y, hence the subtraction. Each buffer counts from its own grid's
        // edge, and the output pointer also skips the columns left of the top picture, four floats
        // to a pixel.
        const float *in = topPixels.row(upper.bottom() - y);
        float *line = out.row(grid.bottom() - y) + 4 * (upper.left() - grid.left());
        for (int column = 0; column < upper.width(); ++column) {
            const float *t = in + 4 * column;
            float *b = line + 4 * column;
            // This holds for premultiplied pixels, and alpha follows the same formula as the
            // colours: a top of 0.25 with alpha 0.25 over 0.8 gives 0.25 + 0.8 * 0.75 = 0.85.
            const float rest = 1.0f - t[3];
            for (int c = 0; c < 4; ++c)
                b[c] = t[c] + b[c] * rest;
        }
    }
    return out.image();
}

FilterImage FilterGeometry::constantColor(const ImageFilter &filter)
{
    const platform::Color color = filter.color(QStringLiteral("inputColor"));
    // An invalid colour yields a null picture, not a black or transparent one.
    if (!color.isValid())
        return FilterImage();
    const Pixel pixel = FilterRaster::fromColor(color.redComponent(), color.greenComponent(), color.blueComponent(),
                                                color.alphaComponent());
    return FilterImage::fromSampler([pixel](double, double) { return pixel; });
}
