/*
 * Makes pixels for the filters: a grid is allocated, filled from a function or copied from a
 * picture, and handed on as a FilterImage that shares its memory. parallelFor carries the loops
 * over rows; fill and pointwise run on it, and warp runs on fill. Functions passed to these may
 * therefore be called from several threads at once. The small pixel helpers at the end keep no
 * state, so they can be used inside such functions.
 */
#include "kit/FilterRaster.h"

#include <QPoint>
#include <QRectF>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr QImage::Format RasterPixelFormat = QImage::Format_RGBA32FPx4_Premultiplied;

// Pixels for a grid. Large grids (tens of megabytes in floats) are asked for
// in huge pages: faulting in fresh memory 4 KiB at a time otherwise costs
// about as much as a blur of it.
QImage allocatePixels(const QSize &size)
{
    constexpr size_t Huge = size_t(2) << 20;
    const qsizetype bytesPerLine = qsizetype(size.width()) * 16;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    if (bytes < 2 * Huge)
        return QImage(size, RasterPixelFormat);
    // std::aligned_alloc takes a size that is a multiple of the alignment: 1000 by 1000 pixels
    // need 16000000 bytes, about 7.6 huge pages, and so get 8.
    const size_t rounded = (bytes + Huge - 1) / Huge * Huge;
    void *memory = std::aligned_alloc(Huge, rounded);
    if (!memory)
        return QImage(size, RasterPixelFormat);
    madvise(memory, rounded, MADV_HUGEPAGE);
    // QImage does not own memory handed to it, so the cleanup function frees the block when the
    // last image sharing it goes.
    return QImage(static_cast<uchar *>(memory), size.width(), size.height(), bytesPerLine, RasterPixelFormat,
                  [](void *pixels) { std::free(pixels); }, memory);
}

} // namespace

FilterRaster::FilterRaster(const QRect &rect)
    : m_rect(rect.isValid() ? rect : QRect())
    , m_pixels(m_rect.isEmpty() ? QImage() : allocatePixels(m_rect.size()))
{
    if (!m_pixels.isNull())
        m_pixels.fill(Qt::transparent);
}

FilterRaster::FilterRaster(const QRect &rect, Uninitialized)
    : m_rect(rect.isValid() ? rect : QRect())
    , m_pixels(m_rect.isEmpty() ? QImage() : allocatePixels(m_rect.size()))
{
}

FilterRaster::FilterRaster(const FilterImage &image, const QRect &rect)
    : FilterRaster(rect)
{
    if (m_rect.isEmpty() || image.isNull() || image.isEmpty())
        return;
    if (image.isRaster()) {
        const QRect shared = image.rasterRect().intersected(m_rect);
        if (shared.isEmpty())
            return;
        const QRect &from = image.rasterRect();
        // y walks up the shared part, and each grid finds its own row as its bottom() minus y,
        // since row 0 holds the largest y. Pixels outside the shared part stay transparent from
        // the delegated constructor.
        for (int y = shared.top(); y <= shared.bottom(); ++y) {
            const auto *in = reinterpret_cast<const float *>(image.raster().constScanLine(from.bottom() - y))
                             + 4 * (shared.left() - from.left());
            float *out = row(m_rect.bottom() - y) + 4 * (shared.left() - m_rect.left());
            std::copy(in, in + 4 * shared.width(), out);
        }
        return;
    }
    fill([&image](double x, double y) { return image.sampleNearest(x, y); });
}

QRect FilterRaster::gridOf(const FilterImage &image)
{
    if (image.isNull() || image.isEmpty() || image.isInfinite())
        return QRect();
    if (image.isRaster())
        return image.rasterRect();
    const QRectF e = image.extent();
    // Rounds outward: an extent from 2.6 to 5.2 gives left 2 and width 6 - 2 = 4.
    const int left = int(std::floor(e.left()));
    const int bottom = int(std::floor(e.top()));
    return QRect(left, bottom, int(std::ceil(e.right())) - left, int(std::ceil(e.bottom())) - bottom);
}

FilterRaster::Pixel FilterRaster::at(int column, int r) const
{
    const float *p = row(r) + 4 * column;
    return {p[0], p[1], p[2], p[3]};
}

void FilterRaster::set(int column, int r, const Pixel &pixel)
{
    float *p = row(r) + 4 * column;
    p[0] = pixel.r;
    p[1] = pixel.g;
    p[2] = pixel.b;
    p[3] = pixel.a;
}

void FilterRaster::fill(const std::function<Pixel(double, double)> &function)
{
    if (m_rect.isEmpty())
        return;
    parallelFor(height(), width(), [&](int r) {
        float *line = row(r);
        const double y = yAt(r);
        for (int column = 0; column < width(); ++column) {
            const Pixel p = function(xAt(column), y);
            float *out = line + 4 * column;
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    });
}

FilterImage FilterRaster::image() const
{
    if (m_rect.isEmpty())
        return FilterImage::emptyImage();
    // The picture shares these pixels. A later write through row() makes QImage detach to a copy
    // of its own, leaving the picture as it was.
    return FilterImage::fromRaster(m_pixels, m_rect.topLeft());
}

void FilterRaster::parallelFor(int count, qint64 weight, const std::function<void(int)> &body)
{
    if (count <= 0)
        return;
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const qint64 work = qint64(count) * std::max<qint64>(weight, 1);
    // One thread, plus one for each full 65536 units of work, but no more than 8, the hardware
    // threads or the count. 200 by 200 pixels is 40000, so the caller works alone; 1000 by 1000
    // gives 15 + 1 = 16, cut to 8 or fewer.
    const int threads = int(std::min<qint64>({qint64(hardware), qint64(count), qint64(8), work / 65536 + 1}));
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    // Threads draw the next index from one counter, so a slow row holds up one thread and no index
    // runs twice.
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            body(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    // The calling thread takes its share too, and the joins below keep what body refers to alive
    // until the last row is done.
    worker();
    for (auto &thread : pool)
        thread.join();
}

FilterImage FilterRaster::pointwise(const FilterImage &image, const std::function<Pixel(const Pixel &)> &function)
{
    if (image.isNull() || image.isEmpty())
        return image;
    if (!image.isRaster()) {
        // Captured by value, as the new picture may call the function long after this call has
        // returned.
        const FilterImage source = image;
        return image.isInfinite()
                   ? FilterImage::fromSampler([source, function](double x, double y) {
                         return function(source.sampleNearest(x, y));
                     })
                   : FilterImage::fromSampler(
                         [source, function](double x, double y) { return function(source.sampleNearest(x, y)); },
                         image.extent());
    }
    // A copy, so the source, which others may share, stays unchanged while each pixel is read and
    // overwritten in place.
    FilterRaster out(image, image.rasterRect());
    parallelFor(out.height(), out.width(), [&](int r) {
        float *line = out.row(r);
        for (int column = 0; column < out.width(); ++column) {
            float *p = line + 4 * column;
            const Pixel result = function({p[0], p[1], p[2], p[3]});
            p[0] = result.r;
            p[1] = result.g;
            p[2] = result.b;
            p[3] = result.a;
        }
    });
    return out.image();
}

FilterImage FilterRaster::warp(const FilterImage &source, const QRect &grid,
                               const std::function<QPointF(double, double)> &map)
{
    if (source.isNull())
        return FilterImage();
    if (grid.isEmpty() || source.isEmpty())
        return FilterImage::emptyImage();
    FilterRaster out(grid);
    // Going from each target point back to its source gives every grid pixel exactly one colour,
    // with no holes.
    out.fill([&](double x, double y) {
        const QPointF from = map(x, y);
        if (std::isnan(from.x()) || std::isnan(from.y()))
            return Pixel();
        return source.sampleLinear(from.x(), from.y());
    });
    return out.image();
}

FilterRaster::Pixel FilterRaster::unpremultiplied(const Pixel &p)
{
    if (p.a <= 0)
        return {};
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

FilterRaster::Pixel FilterRaster::premultiplied(const Pixel &p)
{
    return {p.r * p.a, p.g * p.a, p.b * p.a, p.a};
}

FilterRaster::Pixel FilterRaster::mix(const Pixel &a, const Pixel &b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

FilterRaster::Pixel FilterRaster::scaled(const Pixel &p, float factor)
{
    return {p.r * factor, p.g * factor, p.b * factor, p.a * factor};
}

FilterRaster::Pixel FilterRaster::over(const Pixel &top, const Pixel &bottom)
{
    const float rest = 1.0f - top.a;
    return {top.r + bottom.r * rest, top.g + bottom.g * rest, top.b + bottom.b * rest, top.a + bottom.a * rest};
}

FilterRaster::Pixel FilterRaster::fromColor(double r, double g, double b, double a)
{
    return premultiplied({float(r), float(g), float(b), float(a)});
}

float FilterRaster::smoothstep(float edge0, float edge1, float x)
{
    if (edge1 == edge0)
        return x < edge0 ? 0.0f : 1.0f;
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    // With edges 2 and 4, x = 2.5 gives t = 0.25 and a result of 0.0625 * 2.5 = 0.15625.
    return t * t * (3.0f - 2.0f * t);
}

float FilterRaster::hash(std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    // SplitMix64 over the cell and the seed.
    std::uint64_t z = std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full
                      ^ std::uint64_t(seed) * 0x165667B19E3779F9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and does not round
    // up to 1.
    return float(double(z >> 40) / double(1ull << 24));
}
