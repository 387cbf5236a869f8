#include <QBuffer>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "tests/platform/graphics/RecordingPaintDevice.h"

using platform::GraphicsContext;
using platform::Image;

// Pictures from outside data are read within bounds that are checked against
// the size the data declares, before anything is decoded; vector pictures stay
// vectors and are made into pixels only as large as the place they are drawn in.
namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xff);
}

// A small PNG whose header declares another size: a few bytes that claim a
// picture of any size.
QByteArray pngDeclaring(int width, int height)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png = encoded(image, "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width and height, ... its CRC at 29.
    putBigEndian(png, 16, quint32(width));
    putBigEndian(png, 20, quint32(height));
    putBigEndian(png, 29, crc32(png.mid(12, 17)));
    return png;
}

QByteArray svg(double width, double height, const QByteArray &body = QByteArray())
{
    const QByteArray w = QByteArray::number(width);
    const QByteArray h = QByteArray::number(height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w
        + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">"
        + (body.isEmpty() ? "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"red\"/>" : body) + "</svg>";
}

// Green above, blue below: shows which way up a picture comes out.
QByteArray greenOverBlue(double width, double height)
{
    const QByteArray w = QByteArray::number(width);
    const QByteArray half = QByteArray::number(height / 2);
    return svg(width, height,
               "<rect width=\"" + w + "\" height=\"" + half + "\" fill=\"#00ff00\"/><rect y=\"" + half + "\" width=\""
                   + w + "\" height=\"" + half + "\" fill=\"#0000ff\"/>");
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// A paint engine of the PDF kind that counts what reaches it.
class PagedEngine : public QPaintEngine {
public:
    PagedEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::Pdf; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++pictures; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++pictures; }
    void drawPath(const QPainterPath &) override { ++shapes; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++shapes; }
    void drawRects(const QRectF *, int count) override { shapes += count; }
    int pictures = 0;
    int shapes = 0;
};

class PagedDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable PagedEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight: return 600;
        case PdmWidthMM:
        case PdmHeightMM: return 212;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

} // namespace

TEST(ImageDecoding, PicturesBeyondTheBoundsAreRefusedFromTheirHeader)
{
    struct Case {
        const char *name;
        QByteArray data;
        bool readable;
    };
    const QImage wide(Image::MaxSide + 1, 1, QImage::Format_RGB32);
    const QImage widest(Image::MaxSide, 1, QImage::Format_RGB32);
    const QList<Case> cases = {
        // 118 bytes that made 1.6 GB of pixels.
        {"an SVG declaring 9999 x 9999 points", svg(9999, 9999), false},
        {"an SVG one point wider than the bounds", svg(Image::MaxSide + 1, 10), false},
        {"an SVG of more points than the bounds", svg(7000, 7000), false},
        {"an SVG within the bounds", svg(6000, 6000), true},
        {"a PNG declaring 100,000 x 100,000 pixels", pngDeclaring(100'000, 100'000), false},
        {"a PNG declaring more pixels than the bounds", pngDeclaring(6400, 6400), false},
        {"a PNG one pixel wider than the bounds", encoded(wide.copy(), "PNG"), false},
        {"a PNG as wide as the bounds", encoded(widest.copy(), "PNG"), true},
        {"a JPEG", encoded(QImage(30, 20, QImage::Format_RGB32), "JPEG"), true},
        {"no picture", QByteArray("not a picture at all"), false},
        {"nothing", QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::headerOfData(c.data).has_value(), c.readable);
        EXPECT_EQ(Image::fromData(c.data).isValid(), c.readable);
    }

    const auto png = Image::headerOfData(encoded(QImage(7, 5, QImage::Format_ARGB32), "PNG"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format, QByteArray("png"));
    EXPECT_EQ(png->size, QSizeF(7, 5));
    EXPECT_FALSE(png->isVector);
    const auto vector = Image::headerOfData(svg(30, 20));
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->format, QByteArray("svg"));
    EXPECT_EQ(vector->size, QSizeF(30, 20));
    EXPECT_TRUE(vector->isVector);
}

// The SVG renderer would open any picture file an SVG names: a picture from
// outside never brings the user's own files along. Pictures inside the data
// are drawn.
TEST(ImageDecoding, AnSvgThatNamesFilesIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("private.png"));
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));
    const QByteArray file = path.toUtf8();
    const QByteArray carriedPicture = "data:image/png;base64," + encoded(red, "PNG").toBase64();

    const QList<QByteArray> naming = {
        svg(8, 8, "<image width=\"8\" height=\"8\" xlink:href=\"" + file + "\"/>"),
        svg(8, 8, "<image width=\"8\" height=\"8\" xlink:href=\"file://" + file + "\"/>"),
        svg(8, 8, "<g><image width=\"8\" height=\"8\" xlink:href=\" " + file + "\"/></g>"),
        "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" "
        "height=\"8\"><s:image width=\"8\" height=\"8\" xlink:href=\"" + file + "\"/></s:svg>",
    };
    for (const QByteArray &data : naming) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_FALSE(Image::headerOfData(data));
        EXPECT_FALSE(Image::fromData(data).isValid());
    }

    const Image carried = Image::fromData(svg(8, 8, "<image width=\"8\" height=\"8\" xlink:href=\"" + carriedPicture + "\"/>"));
    ASSERT_TRUE(carried.isValid());
    EXPECT_EQ(carried.toQImage().pixelColor(8, 8), QColor(Qt::red));
}

// A vector picture of a wall's size, drawn into a small place, is made into
// pixels of that place only; upright, in both orientations, and in part.
TEST(ImageDecoding, AVectorPictureIsDrawnAtTheSizeOfItsPlace)
{
    const Image wall = Image::fromData(greenOverBlue(6000, 6000));
    ASSERT_TRUE(wall.isValid());
    EXPECT_TRUE(wall.isVector());
    EXPECT_EQ(wall.size(), QSizeF(6000, 6000));

    testsupport::RecordingPaintDevice device(400, 300);
    {
        QPainter painter(&device);
        GraphicsContext context(&painter, true, false);
        GraphicsContext::Scope scope(&context);
        wall.drawInRect(QRectF(10, 10, 100, 80));
    }
    ASSERT_EQ(device.images().size(), 1u);
    EXPECT_EQ(device.images()[0].source, QRectF(0, 0, 100, 80));
    EXPECT_EQ(device.images()[0].target, QRectF(10, 10, 100, 80));

    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(testing::Message() << "context flipped " << flipped);
        wall.setFlipped(flipped);
        QImage target = canvas(40, 40);
        {
            GraphicsContext context(&target, QSizeF(20, 20), flipped, false, 2.0);
            GraphicsContext::Scope scope(&context);
            wall.drawInRect(QRectF(0, 0, 20, 20));
            // The lower half of the picture alone, stretched over the top-left corner.
            const QRectF lowerHalf(0, flipped ? 3000 : 0, 6000, 3000);
            wall.drawInRect(QRectF(0, flipped ? 0 : 15, 5, 5), lowerHalf);
        }
        EXPECT_EQ(target.pixelColor(30, 5), QColor(0, 255, 0));
        EXPECT_EQ(target.pixelColor(30, 35), QColor(0, 0, 255));
        EXPECT_EQ(target.pixelColor(2, 2), QColor(0, 0, 255));
        EXPECT_EQ(target.pixelColor(8, 8), QColor(0, 0, 255));
    }

    // Asked for its pixels, it makes no more than the bounds allow.
    const QImage pixels = wall.toQImage();
    EXPECT_LE(qint64(pixels.width()) * pixels.height(), Image::MaxPixels);
    EXPECT_EQ(pixels.pixelColor(pixels.width() / 2, 1), QColor(0, 255, 0));
    EXPECT_NEAR(wall.scale(), pixels.width() / 6000.0, 1e-9);
}

// On paper a vector picture stays shapes.
TEST(ImageDecoding, AVectorPictureIsDrawnAsShapesOnPaper)
{
    const Image logo = Image::fromData(greenOverBlue(3000, 1500));
    ASSERT_TRUE(logo.isValid());
    PagedDevice paper;
    {
        QPainter painter(&paper);
        GraphicsContext context(&painter, true, false);
        GraphicsContext::Scope scope(&context);
        logo.drawInRect(QRectF(20, 20, 200, 100));
    }
    EXPECT_EQ(paper.engine.pictures, 0);
    EXPECT_GT(paper.engine.shapes, 0);
}

// A picture drawn into is its pixels from then on; a copy keeps the vector.
TEST(ImageDecoding, DrawingIntoAVectorPictureMakesItPixels)
{
    const Image logo = Image::fromData(greenOverBlue(10, 10));
    const Image copy = logo.copy();
    ASSERT_TRUE(copy.isVector());
    logo.setFlipped(true);
    logo.lockFocus();
    GraphicsContext::current()->fillRect(QRectF(0, 0, 10, 1), platform::Color::red(), platform::CompositingOperation::Copy);
    logo.unlockFocus();
    EXPECT_FALSE(logo.isVector());
    EXPECT_EQ(logo.scale(), 2.0);
    EXPECT_EQ(logo.toQImage().pixelColor(10, 0), QColor(Qt::red));
    EXPECT_EQ(logo.toQImage().pixelColor(10, 19), QColor(0, 0, 255));
    EXPECT_TRUE(copy.isVector());
    EXPECT_EQ(copy.toQImage().pixelColor(10, 0), QColor(0, 255, 0));
}

// An empty picture of any size in points gets no more pixels than the bounds.
TEST(ImageDecoding, ACanvasOfAnySizeHasPixelsWithinTheBounds)
{
    const Image huge(QSizeF(20000, 20000), 2.0);
    ASSERT_TRUE(huge.isValid());
    const QImage pixels = huge.toQImage();
    EXPECT_LE(qint64(pixels.width()) * pixels.height(), Image::MaxPixels);
    EXPECT_LE(pixels.width(), Image::MaxSide);
    EXPECT_EQ(huge.size(), QSizeF(20000, 20000));
}
