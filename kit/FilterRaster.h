#pragma once

#include "kit/FilterImage.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

// Pixels being made by a filter: a grid of premultiplied float RGBA in the
// y-up space, written once and then handed over as a FilterImage. Beside it
// the small pieces of pixel arithmetic the filters share.
class FilterRaster {
public:
    using Pixel = FilterImage::Pixel;

    // A transparent grid over the rectangle.
    explicit FilterRaster(const QRect &rect);
    // A grid whose pixels are left as the memory has them, for a filter that
    // writes every one of them (large grids then cost one pass less).
    enum class Uninitialized { Pixels };
    FilterRaster(const QRect &rect, Uninitialized);
    // A copy of the picture's pixels inside the rectangle (transparent where
    // it has none).
    FilterRaster(const FilterImage &image, const QRect &rect);

    // The whole-pixel grid a filter of a finite picture works on: its own grid,
    // or that of its extent; empty for a missing, empty or endless picture.
    static QRect gridOf(const FilterImage &image);

    const QRect &rect() const { return m_rect; }
    int width() const { return m_rect.width(); }
    int height() const { return m_rect.height(); }
    // Rows from the top down, four floats a pixel.
    float *row(int row) { return reinterpret_cast<float *>(m_pixels.scanLine(row)); }
    const float *row(int row) const { return reinterpret_cast<const float *>(m_pixels.constScanLine(row)); }
    Pixel at(int column, int row) const;
    void set(int column, int row, const Pixel &pixel);
    // The point of the y-up space at the centre of a grid cell.
    double xAt(int column) const { return m_rect.left() + column + 0.5; }
    double yAt(int row) const { return m_rect.bottom() - row + 0.5; }

    // Sets every pixel from a function of its centre (x, y); rows are shared
    // out among threads for large grids, so the function must only read.
    void fill(const std::function<Pixel(double x, double y)> &function);

    FilterImage image() const;

    // Runs body(index) for each index below count, spread over threads when
    // the work (count × weight pixels) is large. Each index runs once.
    static void parallelFor(int count, qint64 weight, const std::function<void(int)> &body);

    // The picture with every pixel changed by the function (which sees and
    // gives premultiplied pixels); a picture drawn by a function stays one.
    static FilterImage pointwise(const FilterImage &image, const std::function<Pixel(const Pixel &)> &function);
    // The picture with each point taken from the point the map gives in the
    // source (interpolated), over the grid; a point that maps to NaN is
    // transparent.
    static FilterImage warp(const FilterImage &source, const QRect &grid,
                            const std::function<QPointF(double x, double y)> &map);

    // ---- Pixel arithmetic -------------------------------------------------
    static float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
    static float luminance(const Pixel &p) { return 0.2125f * p.r + 0.7154f * p.g + 0.0721f * p.b; }
    // The colour without the alpha factored in (components of a transparent pixel are 0).
    static Pixel unpremultiplied(const Pixel &p);
    static Pixel premultiplied(const Pixel &p);
    static Pixel mix(const Pixel &a, const Pixel &b, float t);
    static Pixel scaled(const Pixel &p, float factor);
    static Pixel over(const Pixel &top, const Pixel &bottom);
    static Pixel fromColor(double r, double g, double b, double a);
    static float smoothstep(float edge0, float edge1, float x);
    // A fixed pseudo-random number in [0, 1) for a grid cell and a seed: the
    // same everywhere and on every run.
    static float hash(std::int64_t x, std::int64_t y, std::uint32_t seed);

private:
    QRect m_rect;
    QImage m_pixels;
};
