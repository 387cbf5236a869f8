/*
 * Holds one shared, unchanging record per picture and answers questions about it by its kind: no
 * record, no content, stored float pixels, or a function of the point. The factories choose the
 * kind, sampling reads a colour from either source, and rendered turns a function into stored
 * pixels over a whole-number grid. Pixel rows run from the top down while y grows upward, so
 * QRect::bottom, the largest y, belongs to row 0, and conversions between the two start from it.
 * toQImage goes through rendered when the picture is not yet pixels.
 */
#include "kit/FilterImage.h"

#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Four floats, 16 bytes, a pixel. pixelAt and rendered step through a row by 4 floats a column, so
// another format here would break their pointer arithmetic.
constexpr QImage::Format RasterFormat = QImage::Format_RGBA32FPx4_Premultiplied;

// Core Image's infinite rectangle: as large as doubles allow, centred on 0.
constexpr double InfiniteHalf = 8.98846567431158e307;

} // namespace

// One record serves the three kinds, and kind says which fields count. FilterImage holds it
// through a pointer to const, so copies of a picture can share it.
struct FilterImage::Data {
    enum class Kind { Empty, Raster, Drawn };
    Kind kind = Kind::Empty;
    QImage raster;   // Raster: the pixels, top row first
    // QRect's right and bottom are inclusive: origin (10, 20) with 4 by 3 pixels gives x 10 to 13
    // and y 20 to 22, row 0 holding y = 22 and row 2 holding y = 20.
    QRect rect;      // Raster: the grid in the y-up space
    Sampler sampler; // Drawn
    QRectF extent;   // Drawn: where the function has content
    bool infinite = false;
};

FilterImage::FilterImage(std::shared_ptr<const Data> data)
    : d(std::move(data))
{
}

QRectF FilterImage::infiniteExtent()
{
    return QRectF(-InfiniteHalf, -InfiniteHalf, 2 * InfiniteHalf, 2 * InfiniteHalf);
}

FilterImage FilterImage::emptyImage()
{
    return FilterImage(std::make_shared<Data>());
}

FilterImage FilterImage::fromQImage(const QImage &image, const QPoint &origin)
{
    if (image.isNull())
        return FilterImage();
    return fromRaster(image.convertToFormat(RasterFormat), origin);
}

FilterImage FilterImage::fromRaster(const QImage &raster, const QPoint &origin)
{
    if (raster.isNull() || raster.width() <= 0 || raster.height() <= 0)
        return emptyImage();
    auto data = std::make_shared<Data>();
    data->kind = Data::Kind::Raster;
    data->raster = raster.format() == RasterFormat ? raster : raster.convertToFormat(RasterFormat);
    data->rect = QRect(origin, raster.size());
    return FilterImage(std::move(data));
}

FilterImage FilterImage::fromSampler(Sampler sampler)
{
    auto data = std::make_shared<Data>();
    data->kind = Data::Kind::Drawn;
    data->sampler = std::move(sampler);
    data->extent = infiniteExtent();
    data->infinite = true;
    return FilterImage(std::move(data));
}

FilterImage FilterImage::fromSampler(Sampler sampler, const QRectF &extent)
{
    if (extent.isEmpty())
        return emptyImage();
    auto data = std::make_shared<Data>();
    data->kind = Data::Kind::Drawn;
    data->sampler = std::move(sampler);
    data->extent = extent;
    return FilterImage(std::move(data));
}

FilterImage FilterImage::fromData(const QByteArray &data)
{
    // Outside pictures are read only by the guarded decoder, which refuses
    // sizes beyond its bounds before decoding anything.
    const platform::Image image = platform::Image::fromData(data);
    if (!image.isValid())
        return FilterImage();
    return fromQImage(image.toQImage());
}

bool FilterImage::isEmpty() const
{
    // A missing picture has no record and so answers false; a caller that wants to catch both must
    // also ask isNull.
    return d && d->kind == Data::Kind::Empty;
}

bool FilterImage::isInfinite() const
{
    return d && d->infinite;
}

bool FilterImage::isRaster() const
{
    return d && d->kind == Data::Kind::Raster;
}

QRectF FilterImage::extent() const
{
    if (!d)
        return QRectF();
    switch (d->kind) {
    case Data::Kind::Empty: return QRectF();
    case Data::Kind::Raster: return QRectF(d->rect);
    case Data::Kind::Drawn: return d->extent;
    }
    return QRectF();
}

QRect FilterImage::rasterRect() const
{
    return isRaster() ? d->rect : QRect();
}

const QImage &FilterImage::raster() const
{
    static const QImage none;
    return isRaster() ? d->raster : none;
}

FilterImage::Pixel FilterImage::pixelAt(int x, int y) const
{
    if (!d)
        return {};
    // A function is sampled at the pixel's centre. sampleNearest calls back here for rasters
    // alone, so the two do not recurse without end.
    if (d->kind == Data::Kind::Drawn)
        return sampleNearest(x + 0.5, y + 0.5);
    if (d->kind != Data::Kind::Raster)
        return {};
    const QRect &r = d->rect;
    if (x < r.left() || x > r.right() || y < r.top() || y > r.bottom())
        return {};
    const int column = x - r.left();
    const int row = r.bottom() - y; // rows run from the top down
    const auto *line = reinterpret_cast<const float *>(d->raster.constScanLine(row));
    const float *p = line + 4 * column;
    return {p[0], p[1], p[2], p[3]};
}

FilterImage::Pixel FilterImage::sampleNearest(double x, double y) const
{
    if (!d || d->kind == Data::Kind::Empty || std::isnan(x) || std::isnan(y))
        return {};
    if (d->kind == Data::Kind::Drawn) {
        if (!d->infinite && !d->extent.contains(x, y))
            return {};
        return d->sampler(x, y);
    }
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    // Converting a double outside int's range is undefined in C++, so far points and infinities
    // leave before the cast.
    if (fx < std::numeric_limits<int>::min() || fx > std::numeric_limits<int>::max()
        || fy < std::numeric_limits<int>::min() || fy > std::numeric_limits<int>::max())
        return {};
    return pixelAt(int(fx), int(fy));
}

FilterImage::Pixel FilterImage::sampleLinear(double x, double y) const
{
    if (!d || d->kind != Data::Kind::Raster)
        return sampleNearest(x, y);
    if (std::isnan(x) || std::isnan(y))
        return {};
    // Measured from pixel centres: x = 10.75 gives px = 10.25, so column 10 weighs 0.75 and column
    // 11 weighs 0.25.
    const double px = x - 0.5;
    const double py = y - 0.5;
    const double fx = std::floor(px);
    const double fy = std::floor(py);
    const QRect &r = d->rect;
    // One column and one row beyond the low edges still blend with the first pixels, hence the -
    // 1. Points farther out leave before the casts to int.
    if (fx < r.left() - 1 || fx > r.right() || fy < r.top() - 1 || fy > r.bottom())
        return {};
    const int x0 = int(fx);
    const int y0 = int(fy);
    const float tx = float(px - fx);
    const float ty = float(py - fy);
    const Pixel p00 = pixelAt(x0, y0);
    const Pixel p10 = pixelAt(x0 + 1, y0);
    const Pixel p01 = pixelAt(x0, y0 + 1);
    const Pixel p11 = pixelAt(x0 + 1, y0 + 1);
    auto mix = [&](float a, float b, float c, float e) {
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + e * tx) * ty;
    };
    return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g), mix(p00.b, p10.b, p01.b, p11.b),
            mix(p00.a, p10.a, p01.a, p11.a)};
}

QColor FilterImage::colorAt(int x, int y) const
{
    const Pixel p = pixelAt(x, y);
    if (p.a <= 0)
        return QColor::fromRgbF(0, 0, 0, 0);
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromRgbF(unit(p.r / p.a), unit(p.g / p.a), unit(p.b / p.a), unit(p.a));
}

FilterImage FilterImage::rendered(const QRectF &rect) const
{
    if (!d || d->kind == Data::Kind::Empty)
        return d ? *this : FilterImage();
    QRectF wanted = rect.normalized();
    if (!d->infinite)
        wanted = wanted.intersected(extent());
    if (wanted.isEmpty())
        return emptyImage();
    // Widen to whole pixels, without ever reaching past what an int holds.
    const double limit = double(std::numeric_limits<int>::max() / 2);
    // The 1e-9 absorbs rounding errors: a left edge of 2.9999999999 starts at 3, not 2. The limits
    // keep the width within an int: at most 1073741823 + 1073741823 = 2147483646.
    const double left = std::clamp(std::floor(wanted.left() + 1e-9), -limit, limit);
    const double bottom = std::clamp(std::floor(wanted.top() + 1e-9), -limit, limit);
    const double right = std::clamp(std::ceil(wanted.right() - 1e-9), -limit, limit);
    const double top = std::clamp(std::ceil(wanted.bottom() - 1e-9), -limit, limit);
    if (right <= left || top <= bottom)
        return emptyImage();
    const QRect grid(int(left), int(bottom), int(right - left), int(top - bottom));
    if (qint64(grid.width()) * grid.height() > platform::Image::MaxPixels)
        return emptyImage(); // an endless picture cropped to something absurd
    if (d->kind == Data::Kind::Raster) {
        if (grid == d->rect)
            return *this;
        // QImage::copy counts rows from the top: cutting y 20 to 21 out of y 20 to 22 starts at
        // row 22 - 21 = 1.
        const QRect inRaster(grid.left() - d->rect.left(), d->rect.bottom() - grid.bottom(), grid.width(),
                             grid.height());
        return fromRaster(d->raster.copy(inRaster), grid.topLeft());
    }
    QImage pixels(grid.size(), RasterFormat);
    for (int row = 0; row < grid.height(); ++row) {
        auto *line = reinterpret_cast<float *>(pixels.scanLine(row));
        const double y = grid.bottom() - row + 0.5;
        for (int column = 0; column < grid.width(); ++column) {
            const double x = grid.left() + column + 0.5;
            // The grid may reach past a fractional extent: with a left edge of 2.6, column 2 has
            // its centre at 2.5 and stays transparent.
            const Pixel p = (d->infinite || d->extent.contains(x, y)) ? d->sampler(x, y) : Pixel();
            float *out = line + 4 * column;
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    return fromRaster(pixels, grid.topLeft());
}

QImage FilterImage::toQImage() const
{
    if (!d || d->kind == Data::Kind::Empty || d->infinite)
        return QImage();
    const FilterImage pixels = d->kind == Data::Kind::Raster ? *this : rendered(d->extent);
    // rendered can come back empty, for instance when the extent holds more pixels than the limit.
    if (!pixels.isRaster())
        return QImage();
    return pixels.raster().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
