#include "platform/graphics/Image.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QSaveFile>
#include <QPaintEngine>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/GraphicsArchiveTypes.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/WorkPool.h"

namespace platform {

// Archives can carry the graphics types wherever they are linked in.
[[maybe_unused]] static const bool kImageArchiveTypesRegistered = GraphicsArchiveTypes::registerAll();

namespace {
// A vector picture asked for its pixels makes them at twice its size in
// points, sharp on high density screens and in print.
constexpr double kVectorScale = 2.0;

QHash<QString, Image> &namedImages()
{
    static QHash<QString, Image> images;
    return images;
}

QMutex &renderedPixelsFolderMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &renderedPixelsFolder()
{
    static QString folder;
    return folder;
}

// Pixels kept between runs (see Image::setRenderedPixelsFolder): a header of
// the magic, the width and the height, then the premultiplied ARGB rows.
constexpr char kRenderedMagic[8] = {'B', 'W', 'P', 'X', '0', '0', '0', '1'};
constexpr int kRenderedHeader = 16;
// Larger pictures are stretched pieces more than icons: not kept.
constexpr int kLargestKeptSide = 256;

bool readKeptPixels(const QString &path, const QSize &pixelSize, QImage *pixels)
{
    QFile file(path);
    const qint64 bytes = qint64(pixelSize.width()) * pixelSize.height() * 4;
    if (!file.open(QIODevice::ReadOnly) || file.size() != kRenderedHeader + bytes)
        return false;
    const QByteArray data = file.readAll();
    if (data.size() != kRenderedHeader + bytes || std::memcmp(data.constData(), kRenderedMagic, 8) != 0
        || qFromBigEndian<quint32>(data.constData() + 8) != quint32(pixelSize.width())
        || qFromBigEndian<quint32>(data.constData() + 12) != quint32(pixelSize.height()))
        return false;
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    const char *row = data.constData() + kRenderedHeader;
    for (int y = 0; y < image.height(); ++y, row += image.width() * 4)
        std::memcpy(image.scanLine(y), row, size_t(image.width()) * 4);
    *pixels = image;
    return true;
}

void writeKeptPixels(const QString &path, const QByteArray &data)
{
    // Whole or not at all, also for another instance reading it meanwhile.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size())
        file.commit();
}

void keepPixels(const QString &path, const QImage &pixels)
{
    QByteArray data(kRenderedHeader, Qt::Uninitialized);
    std::memcpy(data.data(), kRenderedMagic, 8);
    qToBigEndian<quint32>(quint32(pixels.width()), data.data() + 8);
    qToBigEndian<quint32>(quint32(pixels.height()), data.data() + 12);
    for (int y = 0; y < pixels.height(); ++y)
        data.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4);
    // Written on a pool of our own: the commit flushes the file to the disk,
    // which a busy disk keeps waiting, and the pictures are drawn as the
    // window paints (dozens of them in a fresh profile's first paints).
    if (WorkPool *pool = WorkPool::keeping())
        pool->start([path, data = std::move(data)] { writeKeptPixels(path, data); });
    else
        writeKeptPixels(path, data);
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

bool withinBounds(const QSizeF &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= Image::MaxSide && size.height() <= Image::MaxSide
        && size.width() * size.height() <= double(Image::MaxPixels);
}

// The wanted pixels per point for a picture of the size, less where the
// pixels would pass the bounds.
double boundedScale(const QSizeF &size, double wanted)
{
    double scale = wanted;
    const double longest = std::max(size.width(), size.height());
    if (longest > 0 && longest * scale > Image::MaxSide)
        scale = Image::MaxSide / longest;
    const double area = size.width() * size.height();
    if (area > 0 && area * scale * scale > double(Image::MaxPixels))
        scale = std::sqrt(double(Image::MaxPixels) / area);
    return scale;
}

// Pixels enough to cover the size (in pixels), never past the bounds.
QSize pixelsCovering(QSizeF size)
{
    const QSize covering(std::max(1, int(std::ceil(std::min(size.width(), 1e9)))),
                         std::max(1, int(std::ceil(std::min(size.height(), 1e9)))));
    if (withinBounds(QSizeF(covering)))
        return covering;
    size *= boundedScale(size, 1.0);
    return QSize(std::max(1, int(size.width())), std::max(1, int(size.height())));
}

// The SVG renderer opens any picture file an SVG names, by any path: a
// picture from outside must not bring the user's own files into an invoice.
// Only pictures carried inside the data ("data:" addresses) are drawn; data
// whose elements cannot be read to the end is refused, as it cannot be told.
bool namesFiles(const QByteArray &svg)
{
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView qualified = xml.qualifiedName();
        const QStringView local = qualified.sliced(qualified.lastIndexOf(u':') + 1);
        if (xml.name() != u"image" && local != u"image")
            continue;
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            const QStringView name = attribute.qualifiedName();
            if ((attribute.name() == u"href" || name.sliced(name.lastIndexOf(u':') + 1) == u"href")
                && !attribute.value().trimmed().startsWith(u"data:", Qt::CaseInsensitive))
                return true;
        }
    }
    return xml.hasError();
}

// The size an SVG's root element gives in whole pixels ("19", "20px"), as
// the renderer would read it; nothing when it says it any other way.
// A whole number of pixels, as an SVG's width or height states it.
std::optional<int> wholeLength(QStringView value)
{
    value = value.trimmed();
    if (value.endsWith(u"px"))
        value.chop(2);
    bool ok = false;
    const int whole = value.toInt(&ok);
    return ok && whole > 0 ? std::optional<int>(whole) : std::nullopt;
}

// What declaredSvgSize answers, read without an XML reader in the plain case
// that the application's own artwork is: an optional byte order mark, XML
// declaration, comments and processing instructions, a DOCTYPE without an
// internal subset, then "<svg" and its attributes. Anything else (entities, a
// prefixed root, markup it does not know) is left to the reader: nullopt.
// Setting up that reader costs more than the rest of naming a picture.
std::optional<std::optional<QSizeF>> scannedSvgSize(const QByteArray &svg)
{
    const char *p = svg.constData();
    const char *const end = p + svg.size();
    auto startsWith = [&](const char *text) {
        const size_t length = std::strlen(text);
        return size_t(end - p) >= length && std::memcmp(p, text, length) == 0;
    };
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto skipSpace = [&] {
        while (p < end && isSpace(*p))
            ++p;
    };
    auto skipPast = [&](const char *text) {
        const QByteArrayView rest(p, end - p);
        const qsizetype at = rest.indexOf(QByteArrayView(text));
        if (at < 0)
            return false;
        p += at + qsizetype(std::strlen(text));
        return true;
    };
    if (startsWith("\xEF\xBB\xBF"))
        p += 3;
    // Space before an XML declaration is an error the reader reports.
    if (p < end && isSpace(*p))
        return std::nullopt;
    for (;;) {
        skipSpace();
        if (startsWith("<?")) {
            if (!skipPast("?>"))
                return std::nullopt;
        } else if (startsWith("<!--")) {
            if (!skipPast("-->"))
                return std::nullopt;
        } else if (startsWith("<!DOCTYPE")) {
            const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
            if (!close || std::memchr(p, '[', size_t(close - p)))
                return std::nullopt;
            p = close + 1;
        } else {
            break;
        }
    }
    if (!startsWith("<svg") || end - p < 5 || !(isSpace(p[4]) || p[4] == '>' || p[4] == '/'))
        return std::nullopt;
    p += 4;
    std::optional<QByteArrayView> width;
    std::optional<QByteArrayView> height;
    for (;;) {
        skipSpace();
        if (p >= end)
            return std::nullopt;
        if (*p == '>' || *p == '/')
            break;
        const char *name = p;
        while (p < end && !isSpace(*p) && *p != '=' && *p != '>' && *p != '/')
            ++p;
        const QByteArrayView attribute(name, p - name);
        skipSpace();
        if (p >= end || *p != '=' || attribute.isEmpty())
            return std::nullopt;
        ++p;
        skipSpace();
        if (p >= end || (*p != '\'' && *p != '"'))
            return std::nullopt;
        const char quote = *p++;
        const char *close = static_cast<const char *>(std::memchr(p, quote, size_t(end - p)));
        if (!close)
            return std::nullopt;
        const QByteArrayView value(p, close - p);
        p = close + 1;
        if (value.contains('&') || value.contains('<'))
            return std::nullopt;
        std::optional<QByteArrayView> *slot = attribute == "width" ? &width : attribute == "height" ? &height : nullptr;
        if (slot) {
            // A repeated attribute is an error the reader reports.
            if (*slot)
                return std::nullopt;
            *slot = value;
        }
    }
    if (!width || !height)
        return std::optional<QSizeF>();
    const std::optional<int> w = wholeLength(QString::fromUtf8(*width));
    const std::optional<int> h = wholeLength(QString::fromUtf8(*height));
    if (!w || !h)
        return std::optional<QSizeF>();
    return std::optional<QSizeF>(QSizeF(*w, *h));
}

std::optional<QSizeF> declaredSvgSize(const QByteArray &svg)
{
    if (const std::optional<std::optional<QSizeF>> scanned = scannedSvgSize(svg))
        return *scanned;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    }
    if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != u"svg")
        return std::nullopt;
    auto length = [&](QLatin1StringView name) { return wholeLength(xml.attributes().value(name)); };
    const std::optional<int> width = length(QLatin1StringView("width"));
    const std::optional<int> height = length(QLatin1StringView("height"));
    if (!width || !height)
        return std::nullopt;
    return QSizeF(*width, *height);
}

// Qt's readers refuse by themselves pictures above a memory limit of their
// own, which is below ours for four bytes a pixel.
void allowPicturesWithinBounds()
{
    static const bool allowed = [] {
        const int needed = int(Image::MaxPixels * 4 / (1024 * 1024)) + 1;
        const int current = QImageReader::allocationLimit();
        if (current != 0 && current < needed)
            QImageReader::setAllocationLimit(needed);
        return true;
    }();
    Q_UNUSED(allowed);
}

// The header of picture data; an SVG is parsed to learn its size, and the
// renderer is handed back for drawing.
std::optional<Image::DataHeader> readHeader(const QByteArray &bytes, std::unique_ptr<QSvgRenderer> *renderer)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (looksLikeSvg(bytes)) {
        if (namesFiles(bytes))
            return std::nullopt;
        auto svg = std::make_unique<QSvgRenderer>(bytes);
        if (!svg->isValid())
            return std::nullopt;
        QSizeF size = svg->defaultSize();
        if (size.isEmpty())
            size = svg->viewBoxF().size();
        if (!withinBounds(size))
            return std::nullopt;
        if (renderer)
            *renderer = std::move(svg);
        return Image::DataHeader{QByteArrayLiteral("svg"), size, true};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    // SVG is read above; compressed SVG is not read at all (the reader
    // inflates it whole, however large it grows, to learn its size).
    if (format.isEmpty() || format == "svg" || format == "svgz")
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || !withinBounds(QSizeF(size)))
        return std::nullopt;
    return Image::DataHeader{format, QSizeF(size), false};
}
} // namespace

struct Image::Data {
    // The picture's pixels; for a vector picture, made when they are asked for.
    QImage pixels;
    QSizeF size;
    bool flipped = false;
    QString name;
    std::unique_ptr<GraphicsContext> focus;
    int focusDepth = 0;
    // A vector picture: its SVG data, and the renderer made from it.
    QByteArray vector;
    QByteArray vectorDigest;
    std::unique_ptr<QSvgRenderer> renderer;
    // The part of the vector picture last made into pixels to be drawn, at the
    // size in pixels it was drawn at.
    QImage rendered;
    QRectF renderedPart;
    QSizeF renderedSize;

    // A picture drawn later (see drawnLater): how, and at which size and
    // pixels a point, until it is drawn.
    std::function<void(const Image &)> drawing;
    QSizeF drawingSize;
    double drawingScale = 1.0;

    bool isVector() const { return !vector.isEmpty(); }
    double vectorScale() const { return boundedScale(size, kVectorScale); }
    double scaleX() const
    {
        if (pixels.isNull() && drawing)
            return drawingScale;
        if (pixels.isNull() && isVector())
            return vectorScale();
        return size.width() > 0 ? pixels.width() / size.width() : 1.0;
    }
    double scaleY() const
    {
        if (pixels.isNull() && drawing)
            return drawingScale;
        if (pixels.isNull() && isVector())
            return vectorScale();
        return size.height() > 0 ? pixels.height() / size.height() : 1.0;
    }

    QSvgRenderer *svg()
    {
        if (!renderer)
            renderer = std::make_unique<QSvgRenderer>(vector);
        return renderer.get();
    }

    void forgetVector()
    {
        vector.clear();
        vectorDigest.clear();
        renderer.reset();
        rendered = QImage();
    }

    // Gives a vector picture its pixels, at twice its size as far as the bounds allow.
    void makePixels()
    {
        if (!pixels.isNull() || !isVector() || size.isEmpty())
            return;
        const double scale = vectorScale();
        QImage made(pixelsCovering(size * scale), QImage::Format_ARGB32_Premultiplied);
        if (made.isNull())
            return;
        made.fill(Qt::transparent);
        QPainter painter(&made);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        svg()->render(&painter, QRectF(QPointF(0, 0), QSizeF(made.size())));
        painter.end();
        pixels = made;
    }

    // Where the pixels of the whole picture at the size are kept between runs;
    // empty when they are not kept: nowhere set, or drawn out of proportion
    // (a stretched piece, drawn at any width) or large.
    QString keptPixelsPath(const QRectF &part, const QSize &pixelSize)
    {
        if (part != QRectF(QPointF(0, 0), size) || size.isEmpty() || pixelSize.width() > kLargestKeptSide
            || pixelSize.height() > kLargestKeptSide
            || std::abs(pixelSize.height() - size.height() * pixelSize.width() / size.width()) > 1.0)
            return QString();
        QString folder;
        {
            QMutexLocker lock(&renderedPixelsFolderMutex());
            folder = renderedPixelsFolder();
        }
        if (folder.isEmpty())
            return QString();
        // Named after the picture's own bytes: a changed picture is another.
        if (vectorDigest.isEmpty())
            vectorDigest = QCryptographicHash::hash(vector, QCryptographicHash::Sha256).toHex().left(32);
        return folder + QLatin1Char('/') + QString::fromLatin1(vectorDigest)
            + QStringLiteral("-%1x%2.pixels").arg(pixelSize.width()).arg(pixelSize.height());
    }

    // The part of the vector picture (in points, from its top) in pixels of the size.
    const QImage &renderedPixels(const QRectF &part, const QSize &pixelSize)
    {
        if (!rendered.isNull() && renderedPart == part && renderedSize == size && rendered.size() == pixelSize)
            return rendered;
        const QString kept = keptPixelsPath(part, pixelSize);
        if (!kept.isEmpty() && readKeptPixels(kept, pixelSize, &rendered)) {
            renderedPart = part;
            renderedSize = size;
            return rendered;
        }
        rendered = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        if (rendered.isNull())
            return rendered;
        rendered.fill(Qt::transparent);
        const double sx = pixelSize.width() / part.width();
        const double sy = pixelSize.height() / part.height();
        QPainter painter(&rendered);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        svg()->render(&painter, QRectF(-part.x() * sx, -part.y() * sy, size.width() * sx, size.height() * sy));
        painter.end();
        renderedPart = part;
        renderedSize = size;
        if (!kept.isEmpty())
            keepPixels(kept, rendered);
        return rendered;
    }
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
    if (w > 0 && h > 0) {
        // A canvas of any size in points gets no more pixels than a picture may have.
        d->pixels = QImage(pixelsCovering(d->size * scale), QImage::Format_ARGB32_Premultiplied);
        d->pixels.fill(Qt::transparent);
    }
}

Image Image::drawnLater(const QSizeF &sizeInPoints, double scale, std::function<void(const Image &)> drawing)
{
    const QSizeF size(std::max(0.0, sizeInPoints.width()), std::max(0.0, sizeInPoints.height()));
    if (size.isEmpty() || !drawing)
        return Image(sizeInPoints, scale);
    auto data = std::make_shared<Data>();
    data->size = size;
    data->drawing = std::move(drawing);
    data->drawingSize = size;
    data->drawingScale = scale > 0 ? scale : 1.0;
    return Image(data);
}

void Image::drawPending() const
{
    if (!d || !d->drawing)
        return;
    // Taken first: the drawing focuses this image, which must not draw again.
    const std::function<void(const Image &)> drawing = std::move(d->drawing);
    d->drawing = nullptr;
    // As Image(size, scale) would have made it, whatever size and flag it was
    // given since: those are for drawing it, not for making it.
    const QSizeF shown = d->size;
    const bool flipped = d->flipped;
    d->size = d->drawingSize;
    d->flipped = false;
    d->pixels = QImage(pixelsCovering(d->size * d->drawingScale), QImage::Format_ARGB32_Premultiplied);
    d->pixels.fill(Qt::transparent);
    drawing(*this);
    d->size = shown;
    d->flipped = flipped;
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

std::optional<Image::DataHeader> Image::headerOfData(const QByteArray &data)
{
    return readHeader(data, nullptr);
}

Image Image::fromData(const QByteArray &bytes)
{
    std::unique_ptr<QSvgRenderer> renderer;
    const std::optional<DataHeader> header = readHeader(bytes, &renderer);
    if (!header)
        return Image();
    if (header->isVector) {
        // Kept as shapes: drawn at the size it is drawn at, never larger.
        auto data = std::make_shared<Data>();
        data->vector = bytes;
        data->renderer = std::move(renderer);
        data->size = header->size;
        return Image(data);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return Image();
    allowPicturesWithinBounds();
    QImageReader reader(&buffer, header->format);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull() || !withinBounds(QSizeF(image.size())))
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
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return Image();
    const QByteArray bytes = file.readAll();
    Image image;
    // The application's own pictures (the bottom bar alone names some fifty,
    // most of them for states and screens not shown yet): one that states its
    // size is parsed when first drawn, not at its naming.
    const std::optional<QSizeF> declared = looksLikeSvg(bytes) ? declaredSvgSize(bytes) : std::nullopt;
    if (declared && withinBounds(*declared)) {
        auto data = std::make_shared<Data>();
        data->vector = bytes;
        data->size = *declared;
        image = Image(data);
    } else {
        image = fromData(bytes);
    }
    if (image.isNull())
        return Image();
    image.d->name = name;
    cache.insert(name, image);
    return image;
}

void Image::setRenderedPixelsFolder(const QString &folder)
{
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        return;
    QMutexLocker lock(&renderedPixelsFolderMutex());
    renderedPixelsFolder() = folder;
}

void Image::clearNamedCache()
{
    namedImages().clear();
    Resources::forgetListings();
}

bool Image::isValid() const
{
    return d && (!d->pixels.isNull() || d->isVector() || d->drawing) && d->size.width() > 0 && d->size.height() > 0;
}

bool Image::isVector() const
{
    return d && d->isVector();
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
    drawPending();
    d->makePixels();
    QImage pixels = d->pixels;
    pixels.setDevicePixelRatio(1.0);
    return pixels;
}

void Image::setQImage(const QImage &image) const
{
    if (!d || d->focusDepth > 0)
        return;
    d->drawing = nullptr;
    d->pixels = image.isNull() ? QImage() : prepared(image);
    d->forgetVector();
}

Image Image::copy() const
{
    if (!d)
        return Image();
    drawPending();
    auto data = std::make_shared<Data>();
    data->pixels = d->pixels.copy();
    data->size = d->size;
    data->flipped = d->flipped;
    data->vector = d->vector;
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
    drawPending();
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
    const double top = flipped ? source.y() : d->size.height() - source.y() - source.height();
    if (d->isVector()) {
        drawVector(*context, target, QRectF(source.x(), top, source.width(), source.height()), operation, fraction,
                   flipped);
        return;
    }
    const double kx = d->scaleX();
    const double ky = d->scaleY();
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

void Image::drawVector(GraphicsContext &context, const QRectF &target, const QRectF &part,
                       CompositingOperation operation, double fraction, bool flipped) const
{
    QPainter *painter = context.painter();
    painter->save();
    painter->setCompositionMode(toQtCompositionMode(operation));
    if (fraction < 1.0)
        painter->setOpacity(painter->opacity() * fraction);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, context.smoothImageScaling());
    if (!flipped) {
        painter->translate(0, target.top() + target.bottom());
        painter->scale(1, -1);
    }
    const QPaintEngine *engine = painter->paintEngine();
    const QPaintEngine::Type type = engine ? engine->type() : QPaintEngine::Raster;
    const bool paged = type == QPaintEngine::Pdf || type == QPaintEngine::Picture || type == QPaintEngine::SVG;
    if (paged && operation == CompositingOperation::SourceOver && fraction >= 1.0) {
        // Shapes stay shapes in a PDF: sharp at any zoom, and no pixels made.
        const double sx = target.width() / part.width();
        const double sy = target.height() / part.height();
        painter->setClipRect(target, Qt::IntersectClip);
        painter->setRenderHint(QPainter::Antialiasing);
        d->svg()->render(painter, QRectF(target.x() - part.x() * sx, target.y() - part.y() * sy,
                                         d->size.width() * sx, d->size.height() * sy));
    } else {
        // Pixels for the place it is drawn into, at the device's pixels a point
        // (at least twice a point on paper): never more than the place shows.
        const QTransform device = painter->deviceTransform();
        double kx = std::hypot(device.m11(), device.m12());
        double ky = std::hypot(device.m21(), device.m22());
        if (paged) {
            kx = std::max(kx, kVectorScale);
            ky = std::max(ky, kVectorScale);
        }
        const QImage &pixels = d->renderedPixels(part, pixelsCovering(QSizeF(target.width() * kx, target.height() * ky)));
        if (!pixels.isNull())
            painter->drawImage(target, pixels, QRectF(pixels.rect()));
    }
    painter->restore();
}

void Image::lockFocus() const
{
    if (!d)
        return;
    // What is drawn into it goes over its own picture.
    if (d->focusDepth == 0)
        drawPending();
    if (d->focusDepth++ > 0) {
        GraphicsContext::push(d->focus.get());
        return;
    }
    if (d->isVector()) {
        // Drawing into the picture changes it: from now on it is its pixels.
        d->makePixels();
        if (!d->pixels.isNull())
            d->forgetVector();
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
