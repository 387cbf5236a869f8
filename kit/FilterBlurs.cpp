#include "kit/FilterBlurs.h"

#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

// CImg is used from here only: the header is large and defines much.
#define cimg_display 0
#define cimg_verbosity 0
#include <CImg.h>

using Pixel = FilterImage::Pixel;

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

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

// Four channels in one SIMD register (GCC and Clang vector extension).
typedef float Channels __attribute__((vector_size(16)));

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

cimg_library::CImg<float> toCImg(const FilterRaster &raster)
{
    cimg_library::CImg<float> planes(raster.width(), raster.height(), 1, 4);
    for (int y = 0; y < raster.height(); ++y) {
        const float *line = raster.row(y);
        for (int x = 0; x < raster.width(); ++x)
            for (int c = 0; c < 4; ++c)
                planes(x, y, 0, c) = line[4 * x + c];
    }
    return planes;
}

void fromCImg(const cimg_library::CImg<float> &planes, FilterRaster &raster)
{
    for (int y = 0; y < raster.height(); ++y) {
        float *line = raster.row(y);
        for (int x = 0; x < raster.width(); ++x)
            for (int c = 0; c < 4; ++c)
                line[4 * x + c] = planes(x, y, 0, c);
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
    const int radius = int(std::lround(std::clamp(filter.number(key("inputRadius"), 10), 0.0, 2000.0)));
    return boxes(filter.image(key("inputImage")), {radius});
}

FilterImage FilterBlurs::gaussianBlur(const ImageFilter &filter)
{
    return gaussian(filter.image(key("inputImage")), std::clamp(filter.number(key("inputRadius"), 10), 0.0, 2000.0));
}

FilterImage FilterBlurs::motionBlur(const ImageFilter &filter)
{
    const FilterImage image = filter.image(key("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    const double radius = std::clamp(filter.number(key("inputRadius"), 20), 0.0, 500.0);
    if (grid.isEmpty() || radius < 0.5)
        return image;
    const double angle = filter.number(key("inputAngle"), 0);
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
    const FilterImage image = filter.image(key("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF centre = filter.vector(key("inputCenter")).point();
    const double amount = std::clamp(filter.number(key("inputAmount"), 20), -200.0, 200.0);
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
    FilterRaster raster(image, grid);
    cimg_library::CImg<float> planes = toCImg(raster);
    planes.blur_median(3, threshold);
    fromCImg(planes, raster);
    return raster.image();
}

FilterImage FilterBlurs::median(const ImageFilter &filter)
{
    return medianOf(filter.image(key("inputImage")), 0.0f);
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
    const FilterImage image = filter.image(key("inputImage"));
    const float level = float(std::clamp(filter.number(key("inputNoiseLevel"), 0.02), 0.0, 1.0));
    const FilterImage smooth = level > 0 ? medianOf(image, level) : image;
    return sharpened(smooth, 1.0, filter.number(key("inputSharpness"), 0.4));
}

FilterImage FilterBlurs::sharpenLuminance(const ImageFilter &filter)
{
    return sharpened(filter.image(key("inputImage")), 1.69, filter.number(key("inputSharpness"), 0.4));
}

FilterImage FilterBlurs::unsharpMask(const ImageFilter &filter)
{
    const FilterImage image = filter.image(key("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    const double intensity = filter.number(key("inputIntensity"), 0.5);
    if (grid.isEmpty() || intensity == 0)
        return image;
    const FilterImage blurred = gaussian(image, std::clamp(filter.number(key("inputRadius"), 2.5), 0.0, 500.0));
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
    const cimg_library::CImg<float> plane(values.data(), unsigned(width), unsigned(height), 1, 1, true);
    const cimg_library::CImgList<float> gradient = plane.get_gradient("xy", 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float gx = gradient[0](x, y);
            const float gy = gradient[1](x, y);
            out[size_t(y) * width + x] = std::sqrt(gx * gx + gy * gy) / 4.0f;
        }
    }
    return out;
}
