#include "platform/graphics/Image.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "platform/graphics/GraphicsArchiveTypes.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"

namespace platform {

// Archives can carry the graphics types wherever they are linked in.
[[maybe_unused]] static const bool kArchiveTypesRegistered = GraphicsArchiveTypes::registerAll();

namespace {
// Vector artwork is rasterised at twice its size in points, sharp on high
// density screens and in print.
constexpr double kVectorScale = 2.0;
// Larger pictures than this are refused rather than allocated: they come from
// outside (photos, pasted data) and must not exhaust memory.
constexpr double kMaxSide = 20000.0;

QHash<QString, Image> &namedImages()
{
    static QHash<QString, Image> images;
    return images;
}

bool looksLikeSvg(const QByteArray &data)
{
    const QByteArray head = data.left(1024);
    return head.contains("<svg") || (head.contains("<?xml") && data.contains("<svg"));
}

QImage prepared(QImage image)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    return image;
}
} // namespace

struct Image::Data {
    QImage pixels;
    QSizeF size;
    bool flipped = false;
    QString name;
    std::unique_ptr<GraphicsContext> focus;
    int focusDepth = 0;

    double scaleX() const { return size.width() > 0 ? pixels.width() / size.width() : 1.0; }
    double scaleY() const { return size.height() > 0 ? pixels.height() / size.height() : 1.0; }
};

Image::Image() = default;

Image::Image(std::shared_ptr<Data> data) : d(std::move(data)) {}

Image::Image(const QSizeF &sizeInPoints, double scale) : d(std::make_shared<Data>())
{
    const double w = std::max(0.0, sizeInPoints.width());
    const double h = std::max(0.0, sizeInPoints.height());
    d->size = QSizeF(w, h);
    if (scale <= 0)
        scale = 1.0;
    const int pw = int(std::ceil(std::min(w * scale, kMaxSide)));
    const int ph = int(std::ceil(std::min(h * scale, kMaxSide)));
    if (pw > 0 && ph > 0) {
        d->pixels = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
        d->pixels.fill(Qt::transparent);
    }
}

Image Image::fromQImage(const QImage &image, double scale)
{
    if (image.isNull())
        return Image();
    if (scale <= 0)
        scale = 1.0;
    auto data = std::make_shared<Data>();
    data->pixels = prepared(image);
    data->size = QSizeF(image.width() / scale, image.height() / scale);
    return Image(data);
}

Image Image::fromData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return Image();
    if (looksLikeSvg(bytes)) {
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid())
            return Image();
        QSizeF size = renderer.defaultSize();
        if (size.isEmpty())
            size = renderer.viewBoxF().size();
        if (size.isEmpty() || size.width() * kVectorScale > kMaxSide || size.height() * kVectorScale > kMaxSide)
            return Image();
        QImage pixels(int(std::ceil(size.width() * kVectorScale)), int(std::ceil(size.height() * kVectorScale)),
                      QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        {
            QPainter painter(&pixels);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels.size())));
        }
        auto data = std::make_shared<Data>();
        data->pixels = pixels;
        data->size = size;
        return Image(data);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return Image();
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (declared.isValid() && (declared.width() > kMaxSide || declared.height() > kMaxSide))
        return Image();
    const QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide)
        return Image();
    return fromQImage(image, 1.0);
}

Image Image::fromFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return Image();
    return fromData(file.readAll());
}

Image Image::named(const QString &name)
{
    if (name.isEmpty())
        return Image();
    auto &cache = namedImages();
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return found.value();

    QString path;
    const QString mapped = localized(name, QStringLiteral("LocalizableImages"));
    if (!mapped.isEmpty() && mapped != name)
        path = Resources::imagePath(mapped);
    if (path.isEmpty())
        path = Resources::imagePath(name);
    Image image = fromFile(path);
    if (image.isNull())
        return Image();
    image.d->name = name;
    cache.insert(name, image);
    return image;
}

void Image::clearNamedCache()
{
    namedImages().clear();
}

bool Image::isValid() const
{
    return d && !d->pixels.isNull() && d->size.width() > 0 && d->size.height() > 0;
}

QSizeF Image::size() const
{
    return d ? d->size : QSizeF(0, 0);
}

void Image::setSize(const QSizeF &size) const
{
    if (d)
        d->size = QSizeF(std::max(0.0, size.width()), std::max(0.0, size.height()));
}

bool Image::isFlipped() const
{
    return d && d->flipped;
}

void Image::setFlipped(bool flipped) const
{
    if (d)
        d->flipped = flipped;
}

QString Image::name() const
{
    return d ? d->name : QString();
}

double Image::scale() const
{
    return d ? d->scaleX() : 1.0;
}

QImage Image::toQImage() const
{
    if (!d)
        return QImage();
    QImage pixels = d->pixels;
    pixels.setDevicePixelRatio(1.0);
    return pixels;
}

void Image::setQImage(const QImage &image) const
{
    if (!d || d->focusDepth > 0)
        return;
    d->pixels = image.isNull() ? QImage() : prepared(image);
}

Image Image::copy() const
{
    if (!d)
        return Image();
    auto data = std::make_shared<Data>();
    data->pixels = d->pixels.copy();
    data->size = d->size;
    data->flipped = d->flipped;
    return Image(data);
}

QByteArray Image::representation(FileType type, int quality) const
{
    if (!isValid())
        return QByteArray();
    QImage pixels = toQImage();
    const char *format = "png";
    if (type == FileType::TIFF) {
        format = "tiff";
    } else if (type == FileType::JPEG) {
        format = "jpeg";
        // JPEG has no transparency: lay the picture on white, as a viewer would show it.
        QImage flat(pixels.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, pixels);
        painter.end();
        pixels = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return QByteArray();
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(pixels))
        return QByteArray();
    return bytes;
}

void Image::drawAtPoint(const QPointF &point, const QRectF &fromRect, CompositingOperation operation,
                        double fraction) const
{
    if (!d)
        return;
    const QRectF source = fromRect.isNull() ? QRectF(QPointF(0, 0), d->size) : fromRect;
    drawInRect(QRectF(point, source.size()), source, operation, fraction);
}

void Image::drawInRect(const QRectF &rect, const QRectF &fromRect, CompositingOperation operation,
                       double fraction, std::optional<bool> asFlipped) const
{
    if (!isValid())
        return;
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter() || fraction <= 0)
        return;
    QRectF source = fromRect.isNull() ? QRectF(QPointF(0, 0), d->size) : fromRect.normalized();
    QRectF target = rect.normalized();
    if (source.isEmpty() || target.isEmpty())
        return;
    // Parts of the source outside the picture draw nothing; the target shrinks with them.
    const QRectF clipped = source.intersected(QRectF(QPointF(0, 0), d->size));
    if (clipped.isEmpty())
        return;
    if (clipped != source) {
        const double sx = target.width() / source.width();
        const double sy = target.height() / source.height();
        target = QRectF(target.x() + (clipped.x() - source.x()) * sx, target.y() + (clipped.y() - source.y()) * sy,
                        clipped.width() * sx, clipped.height() * sy);
        source = clipped;
    }
    const bool flipped = asFlipped.value_or(d->flipped);
    // The picture's pixel rows run top down; an unflipped image counts y from its bottom.
    const double kx = d->scaleX();
    const double ky = d->scaleY();
    const double top = flipped ? source.y() : d->size.height() - source.y() - source.height();
    const QRectF pixelSource(source.x() * kx, top * ky, source.width() * kx, source.height() * ky);

    QPainter *painter = context->painter();
    painter->save();
    painter->setCompositionMode(toQtCompositionMode(operation));
    if (fraction < 1.0)
        painter->setOpacity(painter->opacity() * fraction);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, context->smoothImageScaling());
    if (!flipped) {
        // Mirror about the target's middle: the picture's bottom row lands at the
        // target's smaller y, which is the visual bottom of an unflipped context.
        painter->translate(0, target.top() + target.bottom());
        painter->scale(1, -1);
    }
    painter->drawImage(target, d->pixels, pixelSource);
    painter->restore();
}

void Image::lockFocus() const
{
    if (!d)
        return;
    if (d->focusDepth++ > 0) {
        GraphicsContext::push(d->focus.get());
        return;
    }
    if (!d->pixels.isNull()) {
        if (d->pixels.format() != QImage::Format_ARGB32_Premultiplied)
            d->pixels = d->pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        d->pixels.setDevicePixelRatio(d->scaleX());
        d->focus = std::make_unique<GraphicsContext>(&d->pixels, d->size, d->flipped, false, 1.0);
    } else {
        // An empty picture still gets a context, one that draws nowhere.
        d->focus = std::make_unique<GraphicsContext>(static_cast<QPainter *>(nullptr), d->flipped, false);
    }
    GraphicsContext::push(d->focus.get());
}

void Image::unlockFocus() const
{
    if (!d || d->focusDepth <= 0)
        return;
    if (GraphicsContext::current() == d->focus.get())
        GraphicsContext::pop();
    if (--d->focusDepth == 0) {
        d->focus.reset();
        d->pixels.setDevicePixelRatio(1.0);
    }
}

} // namespace platform
