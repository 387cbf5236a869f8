#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QRect>
#include <QRectF>
#include <functional>
#include <memory>

// The picture the image filters take and give: immutable, shared by reference,
// with an extent in a space whose origin is at the bottom left and whose y
// grows upward (the top of a picture is its side of larger y).
//
// A picture is either
// - missing (isNull; its extent counts as all zero),
// - empty (a picture with no content, as a crop to nothing gives),
// - a raster: pixels on the whole-number grid, kept as premultiplied RGBA in
//   single-precision floats so that a chain of filters loses nothing to
//   rounding, or
// - drawn by a function of the point: generators and tiles give pictures that
//   go on without end (isInfinite), made into pixels only where a crop asks.
class FilterImage {
public:
    // Premultiplied red, green, blue and alpha, each nominally 0 to 1.
    struct Pixel {
        float r = 0;
        float g = 0;
        float b = 0;
        float a = 0;
        bool operator==(const Pixel &other) const = default;
    };
    // The colour at a point of the space (pixel centres lie at half-numbers).
    using Sampler = std::function<Pixel(double x, double y)>;

    // The missing picture.
    FilterImage() = default;

    // The picture with no content.
    static FilterImage emptyImage();
    // The pixels (top row first) with their bottom-left corner at the origin.
    static FilterImage fromQImage(const QImage &image, const QPoint &origin = QPoint());
    // Pixels already in the raster format (Format_RGBA32FPx4_Premultiplied).
    static FilterImage fromRaster(const QImage &raster, const QPoint &origin);
    // A picture drawn by the function inside the extent; the default extent
    // has no end.
    static FilterImage fromSampler(Sampler sampler);
    static FilterImage fromSampler(Sampler sampler, const QRectF &extent);
    // A picture read from encoded data (PNG, TIFF, JPEG...) through the
    // system's one guarded decoder; missing when the data does not read.
    static FilterImage fromData(const QByteArray &data);

    // The extent reported for a picture without end, as large as the space.
    static QRectF infiniteExtent();

    bool isNull() const { return !d; }
    bool isEmpty() const;
    bool isInfinite() const;
    bool isRaster() const;
    // All zero for a missing or empty picture.
    QRectF extent() const;
    // The pixel grid of a raster (empty otherwise).
    QRect rasterRect() const;
    // The raster's pixels, top row first (null unless a raster).
    const QImage &raster() const;

    // The pixel whose bottom-left corner is (x, y); transparent outside.
    Pixel pixelAt(int x, int y) const;
    // The colour at the point: the pixel it falls in for a raster, the
    // function's value for a drawn picture; transparent outside the extent.
    Pixel sampleNearest(double x, double y) const;
    // The colour at the point interpolated between the four nearest pixel
    // centres (transparent beyond the edge).
    Pixel sampleLinear(double x, double y) const;
    // The probe tests read: the pixel at (x, y), not premultiplied.
    QColor colorAt(int x, int y) const;

    // The part inside the rectangle, made into pixels on the whole-number grid
    // (the rectangle is widened to whole pixels); empty when nothing is left.
    FilterImage rendered(const QRectF &rect) const;
    // The pixels of a finite picture, top row first, for drawing and saving;
    // null for a missing, empty or endless picture.
    QImage toQImage() const;

    // The same picture object.
    bool operator==(const FilterImage &other) const { return d == other.d; }
    bool operator!=(const FilterImage &other) const { return d != other.d; }

private:
    struct Data;
    explicit FilterImage(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d;
};

Q_DECLARE_METATYPE(FilterImage)
