#include "kit/FilterBlurs.h"

#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using Pixel = FilterImage::Pixel;

namespace {

// The box blurs of each radius in turn down the columns of a strip of rows
// [first, last) of the source, rows outside it counting as transparent. The
// rows are streamed once: each stage hands a row on as soon as the rows its
// window needs have come in, so the stages in between live in small rings,
// and each finished row goes to `done` while it is still in cache.
class ColumnCascade {
public:
    using Done = std::function<void(int row, const float *pixels)>;

    ColumnCascade(const QImage &in, int first, int last, const QList<int> &radii, Done done)
        : m_in(in), m_first(first), m_height(last - first), m_width(4 * in.width()), m_done(std::move(done))
        , m_finished(size_t(m_width), 0.0f)
    {
        for (int r : radii) {
            Stage stage;
            stage.r = r;
            stage.inv = 1.0f / float(2 * r + 1);
            stage.acc.assign(size_t(m_width), 0.0f);
            stage.ringRows = 2 * r + 2;
            stage.ring.assign(size_t(stage.ringRows) * m_width, 0.0f);
            m_stages.push_back(std::move(stage));
        }
    }

    void run()
    {
        Stage &first = m_stages.front();
        for (int j = 0; j < m_height; ++j) {
            add(first.acc.data(), inRow(j));
            while (first.emitted < m_height && first.emitted + first.r <= j)
                emitRow(0);
        }
        for (size_t k = 0; k < m_stages.size(); ++k) {
            while (m_stages[k].emitted < m_height)
                emitRow(int(k));
        }
    }

private:
    struct Stage {
        int r = 0;
        float inv = 1;
        int ringRows = 0;
        int emitted = 0;
        std::vector<float> acc;
        std::vector<float> ring;
        float *slot(int row) { return ring.data() + size_t(row % ringRows) * acc.size(); }
    };

    const float *inRow(int row) const
    {
        return reinterpret_cast<const float *>(m_in.constScanLine(m_first + row));
    }

    void add(float *__restrict acc, const float *__restrict row) const
    {
        for (int c = 0; c < m_width; ++c)
            acc[c] += row[c];
    }

    void emitRow(int k)
    {
        Stage &s = m_stages[k];
        const bool last = k + 1 == int(m_stages.size());
        const int i = s.emitted++;
        float *__restrict dst = last ? m_finished.data() : m_stages[k + 1].slot(i);
        const float *__restrict acc = s.acc.data();
        const float inv = s.inv;
        for (int c = 0; c < m_width; ++c)
            dst[c] = acc[c] * inv;
        const int leaving = i - s.r;
        if (leaving >= 0) {
            const float *__restrict p = k == 0 ? inRow(leaving) : s.slot(leaving);
            float *__restrict a = s.acc.data();
            for (int c = 0; c < m_width; ++c)
                a[c] -= p[c];
        }
        if (last) {
            m_done(m_first + i, dst);
            return;
        }
        Stage &next = m_stages[k + 1];
        add(next.acc.data(), dst);
        while (next.emitted < m_height && next.emitted + next.r <= i)
            emitRow(k + 1);
    }

    const QImage &m_in;
    int m_first;
    int m_height;
    int m_width;
    Done m_done;
    std::vector<float> m_finished;
    std::vector<Stage> m_stages;
};

// Four channels in one SIMD register (GCC and Clang vector extension), and
// a comparison's answer for each (-1 for yes, 0 for no).
typedef float Channels __attribute__((vector_size(16)));
typedef int Lanes __attribute__((vector_size(16)));

Channels loadPixel(const float *p)
{
    Channels v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storePixel(float *p, Channels v)
{
    std::memcpy(p, &v, sizeof v);
}

// A box blur of radius r along a row of n pixels, transparent beyond its ends.
void boxRow(const float *in, float *out, int n, int r)
{
    const float inv = 1.0f / float(2 * r + 1);
    const Channels scale = {inv, inv, inv, inv};
    Channels sum = {0, 0, 0, 0};
    for (int i = 0; i <= std::min(r, n - 1); ++i)
        sum += loadPixel(in + 4 * i);
    for (int i = 0; i < n; ++i) {
        storePixel(out + 4 * i, sum * scale);
        if (i + r + 1 < n)
            sum += loadPixel(in + 4 * (i + r + 1));
        if (i - r >= 0)
            sum -= loadPixel(in + 4 * (i - r));
    }
}

// Radii of three box blurs whose sequence is closest to a Gaussian of sigma
// (the widths bracket the ideal one, as many of each as fits the variance).
QList<int> gaussianBoxRadii(double sigma)
{
    const int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int smaller = std::clamp(int(std::lround(m)), 0, n);
    QList<int> radii;
    for (int i = 0; i < n; ++i)
        radii.append(((i < smaller ? lower : upper) - 1) / 2);
    return radii;
}

Channels lanesMin(Channels a, Channels b)
{
    return b < a ? b : a;
}

Channels lanesMax(Channels a, Channels b)
{
    return a < b ? b : a;
}

Channels median3(Channels a, Channels b, Channels c)
{
    return lanesMax(lanesMin(a, b), lanesMin(lanesMax(a, b), c));
}

// A column of three pixels with each channel sorted on its own.
struct SortedColumn {
    Channels low, middle, high;
};

SortedColumn sortedColumn(const float *above, const float *here, const float *below, int x)
{
    Channels a = loadPixel(above + 4 * x);
    Channels b = loadPixel(here + 4 * x);
    const Channels c = loadPixel(below + 4 * x);
    const Channels ab = lanesMin(a, b);
    b = lanesMax(a, b);
    a = ab;
    const Channels high = lanesMax(b, c);
    b = lanesMin(b, c);
    return {lanesMin(a, b), lanesMax(a, b), high};
}

// The 3 × 3 medians of a row with a row above and below it, all but its end
// pixels. With the three columns sorted, the median of the nine values is the
// median of the largest low, the median middle and the smallest high. Each
// column serves the three pixels beside it, so a pixel costs one column sort
// and a handful of comparisons, all four channels at once.
void medianRowInside(const float *above, const float *here, const float *below, float *out, int width)
{
    SortedColumn left = sortedColumn(above, here, below, 0);
    SortedColumn middle = sortedColumn(above, here, below, 1);
    for (int x = 1; x + 1 < width; ++x) {
        const SortedColumn right = sortedColumn(above, here, below, x + 1);
        const Channels lows = lanesMax(lanesMax(left.low, middle.low), right.low);
        const Channels highs = lanesMin(lanesMin(left.high, middle.high), right.high);
        const Channels middles = median3(left.middle, middle.middle, right.middle);
        storePixel(out + 4 * x, median3(lows, middles, highs));
        left = middle;
        middle = right;
    }
}

// The medians of the pixels [from, to) of a row over the part of their 3 × 3
// neighbourhood inside the grid (`above` and `below` are null at its top and
// bottom); with a threshold above 0 only the values that close to the centre
// value count. An even count takes the mean of the two middle values.
//
// Which values count differs from channel to channel, so rather than sort
// them each value is given its place in the order (ties broken by position),
// the values left out standing beyond every other at infinity; the middle
// places then name the median. That is the same few steps for every pixel and
// every channel at once, with no branch that depends on the pixels.
void medianRowClipped(const float *above, const float *here, const float *below, float *out, int width, int from,
                      int to, float threshold)
{
    const float *rows[3] = {above, here, below};
    const float inf = std::numeric_limits<float>::infinity();
    const Channels outside = {inf, inf, inf, inf};
    const Channels limit = {threshold, threshold, threshold, threshold};
    const Lanes all = {-1, -1, -1, -1};
    for (int x = from; x < to; ++x) {
        const Channels centre = loadPixel(here + 4 * x);
        Channels values[9];
        Lanes count = {0, 0, 0, 0};
        int k = 0;
        for (const float *line : rows) {
            for (int column = x - 1; column <= x + 1; ++column, ++k) {
                if (!line || column < 0 || column >= width) {
                    values[k] = outside;
                    continue;
                }
                const Channels value = loadPixel(line + 4 * column);
                const Channels difference = value - centre;
                const Lanes counts = threshold > 0 ? Lanes((difference <= limit) & (-difference <= limit)) : all;
                values[k] = counts ? value : outside;
                count -= counts;
            }
        }
        Lanes place[9] = {};
        for (int i = 0; i < 9; ++i) {
            for (int j = i + 1; j < 9; ++j) {
                const Lanes jFirst = values[j] < values[i];
                place[i] -= jFirst;
                place[j] += jFirst + 1;
            }
        }
        const Lanes lowPlace = (count - 1) / 2;
        const Lanes highPlace = count / 2;
        Channels low = centre;
        Channels high = centre;
        for (int i = 0; i < 9; ++i) {
            low = place[i] == lowPlace ? values[i] : low;
            high = place[i] == highPlace ? values[i] : high;
        }
        // An odd count finds one value twice, and (v + v) / 2 is v exactly.
        storePixel(out + 4 * x, count == 0 ? centre : (low + high) / 2);
    }
}

} // namespace

FilterImage FilterBlurs::boxes(const FilterImage &image, const QList<int> &radii)
{
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    QList<int> used;
    for (int r : radii) {
        if (r > 0)
            used.append(r);
    }
    if (used.isEmpty())
        return image.isRaster() ? image : image.rendered(QRectF(grid));

    // The source's own pixels are read in place; the result is written whole.
    const FilterImage source = image.isRaster() ? image : image.rendered(QRectF(grid));
    const QImage &in = source.raster();
    FilterRaster out(grid, FilterRaster::Uninitialized::Pixels);
    const int height = grid.height();
    const int width = grid.width();
    int reach = 0;
    for (int r : used)
        reach += r;
    // Strips of rows side by side; each starts and ends `reach` rows early and
    // late, so that its own rows see every row they depend on.
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int strips = std::clamp(height / std::max(8 * reach, 64), 1, threads);
    FilterRaster::parallelFor(strips, qint64(height) * width, [&](int strip) {
        const int y0 = int(qint64(height) * strip / strips);
        const int y1 = int(qint64(height) * (strip + 1) / strips);
        std::vector<float> a(size_t(4) * width);
        std::vector<float> b(size_t(4) * width);
        // Along the row, right after the row is done down the columns.
        auto across = [&](int row, const float *pixels) {
            if (row < y0 || row >= y1)
                return;
            const float *from = pixels;
            for (int i = 0; i < used.size(); ++i) {
                float *to = i + 1 == used.size() ? out.row(row) : (from == a.data() ? b.data() : a.data());
                boxRow(from, to, width, used[i]);
                from = to;
            }
        };
        ColumnCascade(in, std::max(0, y0 - reach), std::min(height, y1 + reach), used, across).run();
    });
    return out.image();
}

FilterImage FilterBlurs::gaussian(const FilterImage &image, double sigma)
{
    if (!(sigma > 0))
        return image;
    return boxes(image, gaussianBoxRadii(sigma));
}

FilterImage FilterBlurs::boxBlur(const ImageFilter &filter)
{
    const int radius = int(std::lround(std::clamp(filter.number(filterKey("inputRadius"), 10), 0.0, 2000.0)));
    return boxes(filter.image(filterKey("inputImage")), {radius});
}

FilterImage FilterBlurs::gaussianBlur(const ImageFilter &filter)
{
    return gaussian(filter.image(filterKey("inputImage")), std::clamp(filter.number(filterKey("inputRadius"), 10), 0.0, 2000.0));
}

FilterImage FilterBlurs::motionBlur(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    const double radius = std::clamp(filter.number(filterKey("inputRadius"), 20), 0.0, 500.0);
    if (grid.isEmpty() || radius < 0.5)
        return image;
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const double dx = std::cos(angle);
    const double dy = std::sin(angle);
    // Samples one pixel apart along the direction, from -radius to +radius.
    const int steps = int(std::floor(radius));
    const float weight = 1.0f / float(2 * steps + 1);
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        Pixel sum;
        for (int i = -steps; i <= steps; ++i) {
            const Pixel p = image.sampleLinear(x + i * dx, y + i * dy);
            sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b, sum.a + p.a};
        }
        return FilterRaster::scaled(sum, weight);
    });
    return out.image();
}

FilterImage FilterBlurs::zoomBlur(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double amount = std::clamp(filter.number(filterKey("inputAmount"), 20), -200.0, 200.0);
    // Each point is the mean of the ray towards the centre over a length of
    // amount percent of its distance from it: the centre itself stays sharp.
    FilterRaster out(grid);
    out.fill([&](double x, double y) {
        const double vx = x - centre.x();
        const double vy = y - centre.y();
        const double length = std::hypot(vx, vy) * std::abs(amount) / 100.0;
        const int steps = std::clamp(int(std::ceil(length)), 0, 64);
        if (steps == 0)
            return image.sampleLinear(x, y);
        Pixel sum;
        for (int i = 0; i <= steps; ++i) {
            const double f = 1.0 - amount / 100.0 * double(i) / steps;
            const Pixel p = image.sampleLinear(centre.x() + vx * f, centre.y() + vy * f);
            sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b, sum.a + p.a};
        }
        return FilterRaster::scaled(sum, 1.0f / float(steps + 1));
    });
    return out.image();
}

FilterImage FilterBlurs::medianOf(const FilterImage &image, float threshold)
{
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const FilterRaster in(image, grid);
    FilterRaster out(grid, FilterRaster::Uninitialized::Pixels);
    const int width = grid.width();
    const int height = grid.height();
    FilterRaster::parallelFor(height, width, [&](int y) {
        const float *above = y > 0 ? in.row(y - 1) : nullptr;
        const float *here = in.row(y);
        const float *below = y + 1 < height ? in.row(y + 1) : nullptr;
        float *line = out.row(y);
        if (threshold > 0 || !above || !below || width < 3) {
            medianRowClipped(above, here, below, line, width, 0, width, threshold);
            return;
        }
        medianRowInside(above, here, below, line, width);
        medianRowClipped(above, here, below, line, width, 0, 1, threshold);
        medianRowClipped(above, here, below, line, width, width - 1, width, threshold);
    });
    return out.image();
}

FilterImage FilterBlurs::median(const ImageFilter &filter)
{
    return medianOf(filter.image(filterKey("inputImage")), 0.0f);
}

FilterImage FilterBlurs::sharpened(const FilterImage &image, double radius, double amount)
{
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty() || amount == 0)
        return image;
    const FilterImage blurred = gaussian(image, radius);
    FilterRaster out(image, grid);
    const FilterRaster soft(blurred, grid);
    FilterRaster::parallelFor(out.height(), out.width(), [&](int row) {
        for (int column = 0; column < out.width(); ++column) {
            const Pixel p = out.at(column, row);
            // The blur's own colour, so that the transparency beyond the
            // picture's edge does not count as dark detail.
            const Pixel s = FilterRaster::scaled(FilterRaster::unpremultiplied(soft.at(column, row)), p.a);
            // The luminance detail, added to every channel within the alpha.
            const float detail = float(amount) * (FilterRaster::luminance(p) - FilterRaster::luminance(s));
            out.set(column, row,
                    {std::clamp(p.r + detail, 0.0f, p.a), std::clamp(p.g + detail, 0.0f, p.a),
                     std::clamp(p.b + detail, 0.0f, p.a), p.a});
        }
    });
    return out.image();
}

FilterImage FilterBlurs::noiseReduction(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const float level = float(std::clamp(filter.number(filterKey("inputNoiseLevel"), 0.02), 0.0, 1.0));
    const FilterImage smooth = level > 0 ? medianOf(image, level) : image;
    return sharpened(smooth, 1.0, filter.number(filterKey("inputSharpness"), 0.4));
}

FilterImage FilterBlurs::sharpenLuminance(const ImageFilter &filter)
{
    return sharpened(filter.image(filterKey("inputImage")), 1.69, filter.number(filterKey("inputSharpness"), 0.4));
}

FilterImage FilterBlurs::unsharpMask(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    const double intensity = filter.number(filterKey("inputIntensity"), 0.5);
    if (grid.isEmpty() || intensity == 0)
        return image;
    const FilterImage blurred = gaussian(image, std::clamp(filter.number(filterKey("inputRadius"), 2.5), 0.0, 500.0));
    FilterRaster out(image, grid);
    const FilterRaster soft(blurred, grid);
    const float k = float(intensity);
    FilterRaster::parallelFor(out.height(), out.width(), [&](int row) {
        for (int column = 0; column < out.width(); ++column) {
            const Pixel p = out.at(column, row);
            const Pixel s = FilterRaster::scaled(FilterRaster::unpremultiplied(soft.at(column, row)), p.a);
            out.set(column, row,
                    {std::clamp(p.r + k * (p.r - s.r), 0.0f, p.a), std::clamp(p.g + k * (p.g - s.g), 0.0f, p.a),
                     std::clamp(p.b + k * (p.b - s.b), 0.0f, p.a), p.a});
        }
    });
    return out.image();
}

std::vector<float> FilterBlurs::sobelMagnitudes(const std::vector<float> &values, int width, int height)
{
    std::vector<float> out(values.size(), 0.0f);
    if (width <= 0 || height <= 0 || values.size() != size_t(width) * size_t(height))
        return out;
    FilterRaster::parallelFor(height, width, [&](int y) {
        const float *up = values.data() + size_t(std::max(y - 1, 0)) * width;
        const float *mid = values.data() + size_t(y) * width;
        const float *down = values.data() + size_t(std::min(y + 1, height - 1)) * width;
        float *line = out.data() + size_t(y) * width;
        // A single column or row has no slope across it (the sums would
        // leave rounding dust rather than 0).
        auto slope = [&](int left, int x, int right) {
            const float gx =
                width == 1 ? 0.0f : -up[left] + up[right] - 2 * mid[left] + 2 * mid[right] - down[left] + down[right];
            const float gy =
                height == 1 ? 0.0f : -up[left] - 2 * up[x] - up[right] + down[left] + 2 * down[x] + down[right];
            return std::sqrt(gx * gx + gy * gy) / 4.0f;
        };
        line[0] = slope(0, 0, std::min(1, width - 1));
        for (int x = 1; x + 1 < width; ++x)
            line[x] = slope(x - 1, x, x + 1);
        if (width > 1)
            line[width - 1] = slope(width - 2, width - 1, width - 1);
    });
    return out;
}
