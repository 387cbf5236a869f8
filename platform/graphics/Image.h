#pragma once

#include <QMetaType>
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

// A picture with a size in points and a flipped flag. Image is a handle: copies
// share one picture, so a flag set through one copy is seen through all (the
// system relies on this: drawing code sets the flag of the shared, named image).
// The handle's const-ness is the handle's, not the picture's.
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
    // PNG, TIFF, JPEG, SVG or any other format Qt reads; absent when the data
    // cannot be read.
    static Image fromData(const QByteArray &data);
    static Image fromFile(const QString &path);

    // One shared image per name from the application's resources: the name as
    // the "LocalizableImages" table maps it, then the name itself, each as given
    // and with ".png", ".tiff" or ".pdf" (or an SVG of that base name). Absent
    // when nothing is found; a miss is not remembered, a hit is.
    static Image named(const QString &name);
    // Forgets the shared named images (after the resource folders changed).
    static void clearNamedCache();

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
    // Pixels per point along x.
    double scale() const;

    // The pixels, top row first (a copy on write).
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
    std::shared_ptr<Data> d;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Image)
