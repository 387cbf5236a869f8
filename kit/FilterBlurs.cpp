#include "kit/FilterBlurs.h"

#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// One box blur down a band of columns (floats c0 to c1 of every row) for each
// radius in turn, the rows streamed once: each stage emits a row as soon as
// the rows its window needs have come in, so the stages in between live in
// small rings instead of whole pictures.
class ColumnCascade {
public:
    ColumnCascade(const FilterRaster &in, FilterRaster &out, int c0, int c1, const QList<int> &radii)
        : m_in(in), m_out(out), m_c0(c0), m_width(c1 - c0), m_height(in.height())
    {
        for (int r : radii) {
            Stage stage;
            stage.r = r;
            stage.inv = 1.0f / float(2 * r + 1);
            stage.acc.assign(m_width, 0.0f);
            stage.ringRows = 2 * r + 2;
            stage.ring.assign(size_t(stage.ringRows) * m_width, 0.0f);
            m_stages.push_back(std::move(stage));
        }
    }

    void run()
    {
        Stage &first = m_stages.front();
        for (int j = 0; j < m_height; ++j) {
            add(first.acc, m_in.row(j) + m_c0);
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

    void add(std::vector<float> &acc, const float *row)
    {
        for (int c = 0; c < m_width; ++c)
            acc[c] += row[c];
    }

    void emitRow(int k)
    {
        Stage &s = m_stages[k];
        const bool last = k + 1 == int(m_stages.size());
        const int i = s.emitted++;
        float *dst = last ? m_out.row(i) + m_c0 : m_stages[k + 1].slot(i);
        for (int c = 0; c < m_width; ++c)
            dst[c] = s.acc[c] * s.inv;
        const int leaving = i - s.r;
        if (leaving >= 0) {
            const float *p = k == 0 ? m_in.row(leaving) + m_c0 : s.slot(leaving);
            for (int c = 0; c < m_width; ++c)
                s.acc[c] -= p[c];
        }
        if (!last) {
            Stage &next = m_stages[k + 1];
            add(next.acc, dst);
            while (next.emitted < m_height && next.emitted + next.r <= i)
                emitRow(k + 1);
        }
    }

    const FilterRaster &m_in;
    FilterRaster &m_out;
    int m_c0;
    int m_width;
    int m_height;
    std::vector<Stage> m_stages;
};

// A box blur of radius r along a row of n pixels, transparent beyond its ends.
void boxRow(const float *in, float *out, int n, int r)
{
    const float inv = 1.0f / float(2 * r + 1);
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = 0; i <= std::min(r, n - 1); ++i) {
        const float *p = in + 4 * i;
        s0 += p[0];
        s1 += p[1];
        s2 += p[2];
        s3 += p[3];
    }
    for (int i = 0; i < n; ++i) {
        float *o = out + 4 * i;
        o[0] = s0 * inv;
        o[1] = s1 * inv;
        o[2] = s2 * inv;
        o[3] = s3 * inv;
        if (i + r + 1 < n) {
            const float *p = in + 4 * (i + r + 1);
            s0 += p[0];
            s1 += p[1];
            s2 += p[2];
            s3 += p[3];
        }
        if (i - r >= 0) {
            const float *p = in + 4 * (i - r);
            s0 -= p[0];
            s1 -= p[1];
            s2 -= p[2];
            s3 -= p[3];
        }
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

    const FilterRaster in(image, grid);
    FilterRaster out(grid);
    // Down the columns, in bands narrow enough for the rings to stay in cache.
    const int floatsPerRow = 4 * grid.width();
    const int band = 1024;
    const int bands = (floatsPerRow + band - 1) / band;
    FilterRaster::parallelFor(bands, qint64(band / 4) * grid.height(), [&](int b) {
        const int c0 = b * band;
        ColumnCascade(in, out, c0, std::min(floatsPerRow, c0 + band), used).run();
    });
    // Along the rows, in place.
    const int chunk = 16;
    FilterRaster::parallelFor((grid.height() + chunk - 1) / chunk, qint64(chunk) * grid.width(), [&](int c) {
        std::vector<float> a(static_cast<size_t>(floatsPerRow));
        std::vector<float> b(static_cast<size_t>(floatsPerRow));
        for (int y = c * chunk; y < std::min(grid.height(), (c + 1) * chunk); ++y) {
            float *row = out.row(y);
            const float *from = row;
            for (int i = 0; i < used.size(); ++i) {
                float *to = i + 1 == used.size() ? row : (i % 2 == 0 ? a.data() : b.data());
                if (to == row && from == row) {
                    std::copy(row, row + floatsPerRow, a.data());
                    from = a.data();
                }
                boxRow(from, to, grid.width(), used[i]);
                from = to;
            }
        }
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
