#pragma once

#include <QMetaType>
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

// A picture with a size in points and a flipped flag. Image is a handle: copies
// share one picture, so a flag set through one copy is seen through all (the
// system relies on this: drawing code sets the flag of the shared, named image).
// The handle's const-ness is the handle's, not the picture's.
//
// A picture read from SVG stays a vector picture: it is drawn from its shapes
// (as shapes on paper, as pixels of the place it is drawn into on screens and
// images) and gets pixels of its own only when they are asked for or it is
// drawn into. It keeps the pixels of its last drawing, so that a picture drawn
// over and over at one size is rendered once.
//
// The flag states whether the picture's own coordinates run from the top down.
// A source rectangle is given in those coordinates (from the bottom-left
// corner unless flipped), and the picture is drawn so that it comes out
// upright when its flag agrees with the flipped state of the context.
class Image {
public:
    enum class FileType { PNG, TIFF, JPEG };

    // The absent image.
    Image();
    // A new, fully transparent picture; scale is pixels per point.
    explicit Image(const QSizeF &sizeInPoints, double scale = 1.0);

    static Image fromQImage(const QImage &image, double scale = 1.0);

    // A new picture like Image(size, scale) whose pixels `drawing` makes the
    // first time they are needed (drawn, read, or drawn into), with the image
    // focused by its own lockFocus. Until then it costs no pixels: pictures a
    // view may never show (a button's pressed look) are made when they are.
    static Image drawnLater(const QSizeF &sizeInPoints, double scale, std::function<void(const Image &)> drawing);

    // Pictures are read only within these bounds, which are checked against
    // the size the data declares before anything is decoded: a few bytes may
    // declare a picture of gigabytes.
    static constexpr qint64 MaxPixels = 40'000'000;
    static constexpr int MaxSide = 16384;

    // What picture data says of itself: its format ("png", "jpeg", "svg"...)
    // and its size, in pixels, or in points for a vector picture.
    struct DataHeader {
        QByteArray format;
        QSizeF size;
        bool isVector = false;
    };
    // The header of data that fromData reads; absent when it would refuse the
    // data (an unknown format, no declared size, a size beyond the bounds, an
    // SVG that refers to files). Nothing is decoded.
    static std::optional<DataHeader> headerOfData(const QByteArray &data);

    // The one way pictures from data and files are read: PNG, TIFF, JPEG, SVG
    // or any other format Qt reads whose header gives the size; absent when
    // the data cannot be read or headerOfData refuses it. An SVG stays a
    // vector picture, drawn from its shapes at the size it is drawn at.
    static Image fromData(const QByteArray &data);
    static Image fromFile(const QString &path);

    // One shared image per name from the application's resources: the name as
    // the "LocalizableImages" table maps it, then the name itself, each as given
    // and with ".png", ".tiff" or ".pdf" (or an SVG of that base name). Absent
    // when nothing is found; a miss is not remembered, a hit is.
    static Image named(const QString &name);
    // Forgets the shared named images (after the resource folders changed).
    static void clearNamedCache();

    // A folder where the pixels made of vector pictures drawn at their own
    // proportions (icons, the ends of bars) are kept between runs, so that a
    // window's pictures are read rather than drawn from their shapes again.
    // Empty (the default): nothing is kept.
    static void setRenderedPixelsFolder(const QString &folder);

    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    // Whether there is a picture that can be drawn.
    bool isValid() const;

    QSizeF size() const;
    // Changes the size the picture is drawn at, not its pixels.
    void setSize(const QSizeF &size) const;
    bool isFlipped() const;
    void setFlipped(bool flipped) const;
    QString name() const;
    // Pixels per point along x (for a vector picture, of the pixels toQImage makes).
    double scale() const;
    // Whether the picture is drawn from shapes (an SVG) rather than from pixels.
    bool isVector() const;

    // The pixels, top row first (a copy on write). A vector picture is made
    // into pixels, twice its size in points as far as the bounds allow.
    QImage toQImage() const;
    // Replaces the pixels, keeping the size in points.
    void setQImage(const QImage &image) const;
    // A new, unshared image with the same picture and flag.
    Image copy() const;

    QByteArray representation(FileType type, int quality = -1) const;
    QByteArray pngData() const { return representation(FileType::PNG); }
    QByteArray tiffData() const { return representation(FileType::TIFF); }
    QByteArray jpegData(int quality = 90) const { return representation(FileType::JPEG, quality); }

    // Draws the source part (in the image's own coordinates; a null rectangle
    // is the whole image) into the current context: at the point at its own
    // size, or stretched into the rectangle. `asFlipped` draws the picture as if
    // it had that flag, without touching the image's own.
    void drawAtPoint(const QPointF &point, const QRectF &fromRect = QRectF(),
                     CompositingOperation operation = CompositingOperation::SourceOver,
                     double fraction = 1.0) const;
    void drawInRect(const QRectF &rect, const QRectF &fromRect = QRectF(),
                    CompositingOperation operation = CompositingOperation::SourceOver,
                    double fraction = 1.0, std::optional<bool> asFlipped = std::nullopt) const;

    // Makes the image the current graphics context (flipped as the image is)
    // until unlockFocus, so that drawing goes into it. Calls nest.
    void lockFocus() const;
    void unlockFocus() const;

    // The same picture object.
    bool operator==(const Image &other) const { return d == other.d; }
    bool operator!=(const Image &other) const { return d != other.d; }

private:
    struct Data;
    explicit Image(std::shared_ptr<Data> data);
    // Draws part of a vector picture (in points from its top) into the target.
    void drawVector(GraphicsContext &context, const QRectF &target, const QRectF &part,
                    CompositingOperation operation, double fraction, bool flipped) const;
    // Makes the pixels of a picture drawn later, once.
    void drawPending() const;
    std::shared_ptr<Data> d;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Image)
