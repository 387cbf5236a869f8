/*
 * Draws small solid-coloured pictures into in-memory canvases and reads back single pixels to pin
 * down how images are oriented, blended, cached, looked up by name and tiled. Most drawing follows
 * one path: a QImage becomes an Image, a GraphicsContext wraps the target, a Scope makes that
 * context current, and the draw call finds it there without being handed it. The target is read
 * after the inner block has closed, when scope and context are gone. Some state is shared by the
 * whole process, namely the rendered-pixels folder, the resources variable and the name caches, so
 * the tests that change it also put it back.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <cstring>

#include "platform/foundation/StringTable.h"
#include "platform/foundation/WorkPool.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"
#include "tests/platform/graphics/RecordingPaintDevice.h"

using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::Image;
using platform::WorkPool;

namespace {

// A picture whose top half is red and bottom half blue (as seen, top row first).
QImage redOverBlue(int width = 4, int height = 4)
{
    // The constructor leaves the pixels uninitialised, so the loop has to set each one.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The integer division gives an odd row to the blue half: height 5 makes two red rows and
    // three blue. The callers here use 4 and 6, which split evenly into rows 0-1 or 0-2 of red.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, y < height / 2 ? Qt::red : Qt::blue);
    return image;
}

// Makes a target or a one-coloured picture. With the transparent default, an alpha of 0 in a
// result shows that nothing was painted there.
QImage canvas(int width, int height, QColor fill = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

} // namespace

// Goes through all four pairs of flags. Two equal flags cancel out and the picture is upright; two
// different ones turn it upside down, which the asymmetric red-over-blue picture makes visible.
TEST(Image, ComesOutUprightWhenItsFlagAgreesWithTheContext)
{
    struct Case {
        bool imageFlipped;
        bool contextFlipped;
    };
    for (const Case c : {Case{false, false}, Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "image flipped " << c.imageFlipped << ", context flipped " << c.contextFlipped);
        const Image image = Image::fromQImage(redOverBlue());
        image.setFlipped(c.imageFlipped);
        QImage target = canvas(4, 4);
        {
            // Target pixels and points are both 4 x 4, so one point is one pixel and no smoothing
            // can mix the two colours.
            GraphicsContext context(&target, QSizeF(4, 4), c.contextFlipped, false);
            GraphicsContext::Scope scope(&context);
            // The block ends here so that the scope, then the context, are destroyed before the
            // target is read.
            image.drawInRect(QRectF(0, 0, 4, 4));
        }
        const bool upright = c.imageFlipped == c.contextFlipped;
        // QImage counts rows from the top whatever the flags say, so row 0 is the top as seen. It
        // is red when upright and blue otherwise.
        EXPECT_EQ(target.pixelColor(1, 0), upright ? QColor(Qt::red) : QColor(Qt::blue));
        EXPECT_EQ(target.pixelColor(1, 3), upright ? QColor(Qt::blue) : QColor(Qt::red));
    }
}

// The same rectangle is used twice and the flag alone decides which half it names. The context's
// flag is changed along with the image's, so that the result stays upright and only the choice of
// rows differs.
TEST(Image, SourceRectanglesAreInTheImagesOwnCoordinates)
{
    // Unflipped, y counts from the bottom: (0, 0, 4, 2) is the blue half.
    const Image image = Image::fromQImage(redOverBlue());
    // The target is just as tall as the source rectangle, so a wrong choice of rows would put red
    // into one of the two rows checked.
    QImage target = canvas(4, 2);
    {
        GraphicsContext context(&target, QSizeF(4, 2), false, false);
        GraphicsContext::Scope scope(&context);
        image.drawAtPoint(QPointF(0, 0), QRectF(0, 0, 4, 2));
    }
    EXPECT_EQ(target.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::blue));

    // Flipped, y counts from the top: the same rectangle is the red half.
    image.setFlipped(true);
    target = canvas(4, 2);
    {
        GraphicsContext context(&target, QSizeF(4, 2), true, false);
        GraphicsContext::Scope scope(&context);
        image.drawAtPoint(QPointF(0, 0), QRectF(0, 0, 4, 2));
    }
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::red));
}

// Draws half-transparent red onto opaque blue. Copy has to carry the source's alpha over and
// remove the blue; SourceOver has to keep the result opaque and mix the two.
TEST(Image, CopyReplacesAndSourceOverBlendsWithTheOpacity)
{
    QImage half(2, 2, QImage::Format_ARGB32_Premultiplied);
    half.fill(QColor(255, 0, 0, 128));
    const Image image = Image::fromQImage(half);
    for (const auto operation : {CompositingOperation::Copy, CompositingOperation::SourceOver}) {
        QImage target = canvas(2, 2, Qt::blue);
        {
            GraphicsContext context(&target, QSizeF(2, 2), true, false);
            GraphicsContext::Scope scope(&context);
            // The null source rectangle does not mean that there is nothing to draw: the expected
            // colours need the picture to be painted.
            image.drawInRect(QRectF(0, 0, 2, 2), QRectF(), operation, 1.0);
        }
        const QColor pixel = target.pixelColor(0, 0);
        if (operation == CompositingOperation::Copy) {
            // The target was opaque, so an alpha near 128 shows that it was replaced and not
            // blended. The tolerance allows for rounding.
            EXPECT_NEAR(pixel.alpha(), 128, 1);
            EXPECT_EQ(pixel.blue(), 0);
        } else {
            EXPECT_EQ(pixel.alpha(), 255);
            // Source alpha 128 of 255 gives red 128, and leaves 255 * (1 - 128/255) = 127 of the
            // blue.
            EXPECT_NEAR(pixel.red(), 128, 2);
            EXPECT_NEAR(pixel.blue(), 127, 2);
        }
    }
    // Opacity scales what is drawn.
    QImage target = canvas(2, 2);
    {
        GraphicsContext context(&target, QSizeF(2, 2), true, false);
        GraphicsContext::Scope scope(&context);
        // The target starts transparent, so its alpha shows the opacity directly: 255 * 0.5 is
        // about 128.
        Image::fromQImage(canvas(2, 2, Qt::red)).drawInRect(QRectF(0, 0, 2, 2), QRectF(), CompositingOperation::SourceOver, 0.5);
    }
    EXPECT_NEAR(target.pixelColor(1, 1).alpha(), 128, 2);
}

// Locking focus makes the image's own context current, with the image's flag and off the screen.
// Locks are counted, so the context stays current until the outer unlock.
TEST(Image, LockFocusDrawsIntoTheImageInItsOrientation)
{
    for (const bool flipped : {false, true}) {
        // 10 points at 2 pixels a point make the 20 x 20 pixels expected below.
        Image image(QSizeF(10, 10), 2.0);
        image.setFlipped(flipped);
        image.lockFocus();
        GraphicsContext *context = GraphicsContext::current();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->isFlipped(), flipped);
        EXPECT_FALSE(context->isDrawingToScreen());
        // Calls nest: the inner unlock leaves the image focused.
        image.lockFocus();
        image.unlockFocus();
        EXPECT_EQ(GraphicsContext::current(), context);
        // Two points are four pixel rows: rows 16-19 when unflipped, rows 0-3 when flipped. Rows
        // 18 and 1 are inside these bands.
        context->fillRect(QRectF(0, 0, 10, 2), platform::Color::red(), CompositingOperation::SourceOver);
        image.unlockFocus();
        // Nothing was current before the outer lock, so nothing may be left current after its
        // unlock.
        EXPECT_EQ(GraphicsContext::current(), nullptr);

        const QImage pixels = image.toQImage();
        ASSERT_EQ(pixels.size(), QSize(20, 20));
        // y 0..2 is the bottom of an unflipped image and the top of a flipped one.
        EXPECT_EQ(pixels.pixelColor(5, flipped ? 1 : 18), QColor(Qt::red));
        // The edge opposite the fill shows that a new image starts out transparent.
        EXPECT_EQ(pixels.pixelColor(5, flipped ? 18 : 1).alpha(), 0);
    }
}

// Counts the calls of the drawing function to prove when it runs. Each entry in the table reaches
// the pixels by another route and must set off exactly one drawing, with the same red quarter as
// its result.
TEST(Image, APictureDrawnLaterIsDrawnOnceWhenFirstNeededAsIfDrawnAtOnce)
{
    // Red over the lower quarter of a 10 x 10 picture at 2 pixels a point,
    // drawn into the image's own unflipped context.
    int drawings = 0;
    // The drawing function holds a reference to the counter, so the counter has to outlive each
    // image made here.
    auto make = [&drawings] {
        return Image::drawnLater(QSizeF(10, 10), 2.0, [&drawings](const Image &image) {
            ++drawings;
            // Locking focus is itself one of the needs that start the drawing. Here it is called
            // from within the drawing, and must not start it a second time.
            image.lockFocus();
            EXPECT_FALSE(GraphicsContext::current()->isFlipped());
            // 2.5 points at 2 pixels a point are five rows, 15 to 19 from the top because the
            // context is unflipped.
            GraphicsContext::current()->fillRect(QRectF(0, 0, 10, 2.5), platform::Color::red(),
                                                 CompositingOperation::SourceOver);
            image.unlockFocus();
        });
    };
    const Image later = make();
    EXPECT_EQ(drawings, 0);
    EXPECT_TRUE(later.isValid());
    EXPECT_EQ(later.size(), QSizeF(10, 10));
    EXPECT_EQ(later.scale(), 2.0);
    EXPECT_EQ(drawings, 0) << "nothing is drawn to tell its size, scale or validity";

    // Whatever needs the pixels draws them, once; what the image was given to
    // be drawn with (a flag, a size) does not change how it is made.
    const struct {
        const char *need;
        // Each function returns 20 x 20 pixels, either the image's own or a target it was drawn
        // into, so that one set of checks fits them all.
        std::function<QImage(const Image &)> pixelsOf;
    } needs[] = {
        {"read", [](const Image &image) { return image.toQImage(); }},
        {"copied", [](const Image &image) { return image.copy().toQImage(); }},
        {"drawn", [](const Image &image) {
             // The flag is set before the pixels exist. The drawing function must still see an
             // unflipped context, while the finished picture is placed by the new flag, which
             // agrees with the flipped target and so comes out upright.
             image.setFlipped(true);
             QImage target = canvas(20, 20);
             {
                 GraphicsContext context(&target, QSizeF(20, 20), true, false);
                 GraphicsContext::Scope scope(&context);
                 image.drawInRect(QRectF(0, 0, 20, 20));
             }
             // Running the drawing unflipped must not leave the caller's flag changed.
             EXPECT_TRUE(image.isFlipped());
             return target;
         }},
        {"drawn into", [](const Image &image) {
             // The new size changes the points and not the pixels: 20 pixels over 5 points are 4
             // pixels a point.
             image.setSize(QSizeF(5, 5));
             image.lockFocus();
             // In the unflipped 5 x 5 image this square is at the top left, in columns 0-3 and
             // rows 0-3. That is clear of column 10, where the checks below look.
             GraphicsContext::current()->fillRect(QRectF(0, 4, 1, 1), platform::Color::blue(),
                                                  CompositingOperation::SourceOver);
             image.unlockFocus();
             EXPECT_EQ(image.size(), QSizeF(5, 5));
             return image.toQImage();
         }},
    };
    for (const auto &need : needs) {
        SCOPED_TRACE(need.need);
        // The counter is shared by all the entries, so it starts again from zero for each image.
        drawings = 0;
        const Image image = make();
        const QImage pixels = need.pixelsOf(image);
        EXPECT_EQ(drawings, 1);
        ASSERT_EQ(pixels.size(), QSize(20, 20));
        EXPECT_EQ(pixels.pixelColor(10, 18), QColor(Qt::red)) << "the bottom quarter is red";
        EXPECT_EQ(pixels.pixelColor(10, 2).alpha(), 0);
        // A second request has to use the pixels already made; the count stays at 1.
        image.toQImage();
        EXPECT_EQ(drawings, 1);
    }

    // Pixels given before it was drawn take its place.
    drawings = 0;
    const Image replaced = make();
    // Setting pixels drops the pending drawing, so the later read must neither run it nor paint
    // over the green.
    replaced.setQImage(canvas(4, 4, Qt::green));
    EXPECT_EQ(replaced.toQImage().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(drawings, 0);
}

// Works with the files on disk directly: it waits for a kept file, changes it so that a read from
// it can be told from a fresh rendering, then damages it and expects it to be replaced.
TEST(Image, VectorPixelsDrawnInProportionAreKeptForTheNextRun)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder is a setting for all images, not for one, and is cleared again at the end of the
    // test.
    Image::setRenderedPixelsFolder(folder.path());
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
                           "<rect width='8' height='4' fill='#00f'/></svg>";
    // Drawn into a context of one pixel a point, at the picture's own size or stretched.
    auto draw = [](const Image &image, const QSizeF &at) {
        // The canvas has one pixel for each point of the requested size, so that size also decides
        // how many pixels are rendered.
        QImage target = canvas(int(at.width()), int(at.height()));
        GraphicsContext context(&target, at, true, false);
        GraphicsContext::Scope scope(&context);
        image.drawInRect(QRectF(QPointF(0, 0), at));
        return target;
    };
    // Written off the drawing thread: what was kept once the pool is done.
    auto kept = [&folder] {
        EXPECT_TRUE(WorkPool::keeping()->waitForDone(10000)) << "the pixels were never written";
        // Hidden files are listed too, so that a leftover temporary file with a leading dot would
        // be counted.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    };

    // 40 x 4 stretches the 8 x 4 picture five times across and not at all down, so it is out of
    // proportion.
    EXPECT_EQ(draw(Image::fromData(svg), QSizeF(40, 4)).pixelColor(20, 2), QColor(Qt::blue));
    EXPECT_TRUE(kept().isEmpty()) << "a stretched picture is drawn at any width: not kept";
    EXPECT_EQ(draw(Image::fromData(svg), QSizeF(8, 4)).pixelColor(4, 2), QColor(Qt::blue));
    ASSERT_EQ(kept().size(), 1);
    const QString file = folder.filePath(kept().first());

    // The next picture of the same bytes is read from what was kept.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // 16 bytes come before the pixels, then 8 * 4 pixels of 4 bytes each: 144 bytes in all.
        ASSERT_EQ(bytes.size(), 16 + 8 * 4 * 4);
        for (qsizetype i = 16; i < bytes.size(); i += 4)
            std::memcpy(bytes.data() + i, "\x00\xff\x00\xff", 4); // opaque green, B G R A in memory
        // Reading left the position at the end of the file, where a write would append instead of
        // replacing. The file is closed with the block, before the next draw reads it.
        f.seek(0);
        f.write(bytes);
    }
    // The SVG itself is blue, so green can come only from the changed file.
    EXPECT_EQ(draw(Image::fromData(svg), QSizeF(8, 4)).pixelColor(4, 2), QColor(Qt::green));
    // Another picture is not.
    const QByteArray red = QByteArray(svg).replace("#00f", "#f00");
    // Same size but other bytes: what is kept must be found by the content, not by the dimensions.
    // This draw also leaves a second file.
    EXPECT_EQ(draw(Image::fromData(red), QSizeF(8, 4)).pixelColor(4, 2), QColor(Qt::red));

    // What is cut off or not ours is drawn again and kept anew.
    for (const QByteArray &damage : {QByteArray("BWPX0001"), QByteArray(16 + 8 * 4 * 4, 'x')}) {
        {
            // The first damage ends after 8 bytes; the second has the full 144 but a wrong
            // beginning, so checking the length alone would let it through.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damage);
        }
        // Blue means that the damaged bytes were passed over and the SVG was rendered again.
        EXPECT_EQ(draw(Image::fromData(svg), QSizeF(8, 4)).pixelColor(4, 2), QColor(Qt::blue));
        ASSERT_TRUE(WorkPool::keeping()->waitForDone(10000)) << "the pixels were never written";
        EXPECT_EQ(QFileInfo(file).size(), 16 + 8 * 4 * 4);
    }
    // One file for the blue picture and one for the red; rewriting the damaged file must not add
    // another.
    EXPECT_EQ(kept().size(), 2) << "no partial files are left";
    Image::setRenderedPixelsFolder(QString());
}

// Writes and reads back each format, then feeds in data that cannot be decoded, which must give a
// null image.
TEST(Image, FileFormatsRoundTripAndBadDataIsAbsent)
{
    const Image image = Image::fromQImage(redOverBlue(8, 6));
    for (const auto type : {Image::FileType::PNG, Image::FileType::TIFF, Image::FileType::JPEG}) {
        const QByteArray data = image.representation(type);
        ASSERT_FALSE(data.isEmpty());
        const Image back = Image::fromData(data);
        ASSERT_TRUE(back.isValid());
        EXPECT_EQ(back.size(), QSizeF(8, 6));
        const QColor top = back.toQImage().pixelColor(4, 0);
        // JPEG is lossy, so the colour is held to limits and not to an exact value. Row 0 is away
        // from the border between red and blue at row 3, where the colours could run together.
        EXPECT_GT(top.red(), 200);
        EXPECT_LT(top.blue(), 60);
    }
    EXPECT_TRUE(Image::fromData(QByteArray()).isNull());
    // The signature is a correct PNG one, so recognising the format is not enough; the failure has
    // to be noticed while reading what follows.
    EXPECT_TRUE(Image::fromData(QByteArray("\x89PNG\r\n\x1a\n garbage")).isNull());
    EXPECT_TRUE(Image::fromData(QByteArray("<svg broken")).isNull());
    EXPECT_TRUE(Image().pngData().isEmpty());
}

// An Image is a handle: assigning it shares the picture, and a flag set through one handle shows
// in the other, even through a const one. Equality compares the picture's identity, not its
// pixels.
TEST(Image, CopiesShareOnePictureAndItsFlag)
{
    const Image a = Image::fromQImage(redOverBlue());
    const Image b = a;
    b.setFlipped(true);
    EXPECT_TRUE(a.isFlipped());
    EXPECT_EQ(a, b);
    const Image c = a.copy();
    // The copy has the same pixels but is a picture of its own, so the two differ, and a flag set
    // on one leaves the other alone.
    EXPECT_NE(a, c);
    c.setFlipped(false);
    EXPECT_TRUE(a.isFlipped());
    EXPECT_FALSE(Image().isValid());
    EXPECT_FALSE(Image(QSizeF(0, 5)).isValid());
}

// Gives each test a resources folder of its own, with a PNG, a TIFF, an SVG and a name table, and
// points the environment variable at it. Both caches are cleared after each change of the
// variable, since entries found in one folder must not answer for another.
class NamedImage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Neither saving an image nor opening a file for writing creates missing folders, so these
        // have to exist first.
        QDir(m_dir.path()).mkpath(QStringLiteral("images"));
        QDir(m_dir.path()).mkpath(QStringLiteral("strings/en"));
        redOverBlue(4, 4).save(m_dir.filePath(QStringLiteral("images/plain.png")));
        canvas(3, 3, Qt::green).save(m_dir.filePath(QStringLiteral("images/green.tiff")));
        QFile svg(m_dir.filePath(QStringLiteral("images/badge.svg")));
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='12' height='8'><rect width='12' height='8' fill='#00f'/></svg>");
        svg.close();
        QFile table(m_dir.filePath(QStringLiteral("strings/en/LocalizableImages.strings")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("\"logo\" = \"green\";\n");
        table.close();
        // Has to be read before the next line overwrites it, as TearDown puts this value back.
        m_previous = qgetenv("BILLWRIGHT_RESOURCES");
        qputenv("BILLWRIGHT_RESOURCES", m_dir.path().toUtf8());
        platform::StringTable::clearCache();
        Image::clearNamedCache();
    }
    void TearDown() override
    {
        qputenv("BILLWRIGHT_RESOURCES", m_previous);
        platform::StringTable::clearCache();
        Image::clearNamedCache();
    }
    // Belongs to the fixture object, which is destroyed after TearDown, so the folder is still
    // there while the variable points to it.
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Names are looked up with and without an extension. Since equality is identity, the second lookup
// must return the very same picture and not an equal one.
TEST_F(NamedImage, OneSharedObjectPerNameFoundWithOrWithoutExtension)
{
    const Image plain = Image::named(QStringLiteral("plain"));
    ASSERT_TRUE(plain.isValid());
    EXPECT_EQ(plain, Image::named(QStringLiteral("plain")));
    EXPECT_EQ(plain.name(), QStringLiteral("plain"));
    EXPECT_TRUE(Image::named(QStringLiteral("plain.png")).isValid());
    EXPECT_TRUE(Image::named(QStringLiteral("green")).isValid());
    EXPECT_TRUE(Image::named(QStringLiteral("missing")).isNull());
    EXPECT_TRUE(Image::named(QString()).isNull());

    // Vector artwork keeps its size in points and is rasterised sharper.
    const Image badge = Image::named(QStringLiteral("badge"));
    ASSERT_TRUE(badge.isValid());
    EXPECT_EQ(badge.size(), QSizeF(12, 8));
    // 12 x 8 points at 2 pixels a point.
    EXPECT_EQ(badge.toQImage().size(), QSize(24, 16));
}

// Named artwork that states its size in whole pixels is read when first
// drawn; it must measure and draw as the renderer reads it, and any other
// way of stating the size still goes through the renderer.
TEST_F(NamedImage, VectorArtworkMeasuresAsTheRendererReadsIt)
{
    struct Case {
        const char *name;
        const char *root;
        // Used by the cases that give no head of their own, so that even the simple ones have a
        // declaration and a comment before the root tag.
        const char *head = "<?xml version='1.0'?><!-- drawn -->";
    };
    // Several cases spell the same width of 12 in ways that a plain text search would misread: as
    // an entity, as a character reference for the digit 2, or after a comment that holds another
    // svg tag with width 1.
    const Case cases[] = {
        {"whole", "width='12' height='8'"},
        {"pixels", "width=' 12px' height='8px'"},
        {"fractions", "width='12.7' height='8.2'"},
        {"millimetres", "width='10mm' height='5mm'"},
        {"viewbox", "viewBox='0 0 30 20'"},
        {"spread", "\n width = \"12\"\n\theight=\"8\"", "<?xml version='1.0'?>\n<!-- a <svg width='1'> -->\n<?tool x?>\n"},
        {"doctype", "width='12' height='8'",
         "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"},
        {"entity", "width='&w;' height='8'", "<!DOCTYPE svg [<!ENTITY w '12'>]>"},
        {"reference", "width='1&#50;' height='8'", ""},
    };
    for (const Case &c : cases) {
        // The rectangle is far larger than any of the sizes, so it fills the picture whatever size
        // is read, and a wrong size shows in the pixels too.
        const QByteArray bytes = QByteArray(c.head) + "<svg xmlns='http://www.w3.org/2000/svg' " + c.root
            + "><rect x='0' y='0' width='1000' height='1000' fill='#00f'/></svg>";
        QFile file(m_dir.filePath(QStringLiteral("images/%1.svg").arg(QLatin1String(c.name))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out the buffered bytes before the lookup by name reads the file.
        file.close();
        const Image named = Image::named(QString::fromLatin1(c.name));
        const Image parsed = Image::fromData(bytes);
        ASSERT_TRUE(named.isValid()) << c.name;
        ASSERT_TRUE(parsed.isValid()) << c.name;
        EXPECT_EQ(named.size(), parsed.size()) << c.name;
        // Compares the pixel dimensions as well as the colours, so both routes must also choose
        // the same resolution.
        EXPECT_EQ(named.toQImage(), parsed.toQImage()) << c.name;
    }

    // Damaged artwork that states its size keeps it and draws nothing.
    QFile broken(m_dir.filePath(QStringLiteral("images/broken.svg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Cut off inside the rectangle's height, after a complete root tag: the size can be read, but
    // the document cannot be parsed.
    broken.write("<svg xmlns='http://www.w3.org/2000/svg' width='6' height='4'><rect width='6' height='");
    broken.close();
    const Image damaged = Image::named(QStringLiteral("broken"));
    EXPECT_EQ(damaged.size(), QSizeF(6, 4));
    QImage target = canvas(6, 4, Qt::white);
    {
        GraphicsContext context(&target, QSizeF(6, 4), true, false);
        GraphicsContext::Scope scope(&context);
        damaged.drawInRect(QRectF(0, 0, 6, 4));
    }
    // The target was filled with white, so anything the damaged picture painted would show here.
    EXPECT_EQ(target.pixelColor(3, 2), QColor(Qt::white));
}

// There is no file called logo. The table turns the name into green, which is the 3 x 3 TIFF, so
// size and colour prove the detour.
TEST_F(NamedImage, NamesGoThroughTheLocalizableImagesTable)
{
    const Image logo = Image::named(QStringLiteral("logo"));
    ASSERT_TRUE(logo.isValid());
    EXPECT_EQ(logo.size(), QSizeF(3, 3));
    EXPECT_EQ(logo.toQImage().pixelColor(1, 1), QColor(Qt::green));
}

// The caps take 5 and 7 of the 40 points, leaving x 5 to 33 for the centre. The pixels checked lie
// on both sides of each border: 4 and 5, 32 and 33.
TEST(PartImages, ThreePartCapsAtNaturalSizeAndOnlyVisibleTilesOfTheCentre)
{
    const Image left = Image::fromQImage(canvas(5, 10, Qt::red));
    const Image middle = Image::fromQImage(canvas(2, 10, Qt::green));
    const Image right = Image::fromQImage(canvas(7, 10, Qt::blue));

    QImage target = canvas(40, 10);
    {
        GraphicsContext context(&target, QSizeF(40, 10), true, false);
        GraphicsContext::Scope scope(&context);
        platform::drawThreePartImage(QRectF(0, 0, 40, 10), left, middle, right, false,
                                     CompositingOperation::SourceOver, 1.0, true);
    }
    EXPECT_EQ(target.pixelColor(4, 5), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(32, 5), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(33, 5), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(39, 5), QColor(Qt::blue));

    // A frame a million points wide on a small device draws only what shows.
    testsupport::RecordingPaintDevice device(100, 20);
    {
        QPainter painter(&device);
        GraphicsContext context(&painter, true, false);
        GraphicsContext::Scope scope(&context);
        // Both caps are far outside the device. Its 100 points need about 50 tiles of 2 points,
        // against 499,994 for the whole centre; the limits leave room for tiles cut by the edges.
        platform::drawThreePartImage(QRectF(-500000, 0, 1000000, 10), left, middle, right, false,
                                     CompositingOperation::SourceOver, 1.0, true);
    }
    EXPECT_LE(device.images().size(), 60u);
    EXPECT_GE(device.images().size(), 50u);
}

// With heights 3 and 4 in a frame of 20, the start cap covers rows 0-2, the centre 3-15 and the
// end cap 16-19. These rows must be the same in both orientations, although y runs the other way
// in one of them.
TEST(PartImages, VerticalThreePartPutsTheStartCapAtTheVisualTop)
{
    const Image top = Image::fromQImage(canvas(6, 3, Qt::red));
    const Image middle = Image::fromQImage(canvas(6, 1, Qt::green));
    const Image bottom = Image::fromQImage(canvas(6, 4, Qt::blue));
    for (const bool flipped : {false, true}) {
        QImage target = canvas(6, 20);
        {
            GraphicsContext context(&target, QSizeF(6, 20), flipped, false);
            GraphicsContext::Scope scope(&context);
            platform::drawThreePartImage(QRectF(0, 0, 6, 20), top, middle, bottom, true,
                                         CompositingOperation::SourceOver, 1.0, flipped);
        }
        EXPECT_EQ(target.pixelColor(3, 0), QColor(Qt::red));
        EXPECT_EQ(target.pixelColor(3, 2), QColor(Qt::red));
        EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::green));
        EXPECT_EQ(target.pixelColor(3, 15), QColor(Qt::green));
        EXPECT_EQ(target.pixelColor(3, 16), QColor(Qt::blue));
    }
}

// Corners of 4 x 4 in a 30 x 20 frame leave x 4-25 and y 4-15 for the centre. That is 22 points
// across, not a multiple of 4, so the last tile must be cut short to keep off the right-hand edge.
TEST(PartImages, NinePartCornersEdgesAndCentre)
{
    auto piece = [](QColor color) { return Image::fromQImage(canvas(4, 4, color)); };
    const QColor corner(Qt::red), edge(Qt::green), centre(Qt::blue);
    QImage target = canvas(30, 20);
    {
        GraphicsContext context(&target, QSizeF(30, 20), false, false);
        GraphicsContext::Scope scope(&context);
        platform::drawNinePartImage(QRectF(0, 0, 30, 20), piece(corner), piece(edge), piece(corner), piece(edge),
                                    piece(centre), piece(edge), piece(corner), piece(edge), piece(corner),
                                    CompositingOperation::SourceOver, 1.0, false);
    }
    // Takes in the inner pixels of two corners, (3, 3) and (26, 16), which a neighbouring piece
    // would cover if it reached one point too far.
    for (const QPoint p : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 19), QPoint(29, 19), QPoint(3, 3), QPoint(26, 16)})
        EXPECT_EQ(target.pixelColor(p), corner) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(4, 0), QPoint(25, 3), QPoint(0, 4), QPoint(29, 15), QPoint(15, 19)})
        EXPECT_EQ(target.pixelColor(p), edge) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(4, 4), QPoint(25, 15), QPoint(15, 10)})
        EXPECT_EQ(target.pixelColor(p), centre) << p.x() << "," << p.y();
}

// A widget rendered into an image of twice its scale: the painter's device is
// the widget, but the frame must still be drawn across the whole image.
TEST(PartImages, ThreePartFillsTheWholeFrameWhenAWidgetRendersAtTwiceItsScale)
{
    struct Strip : QWidget {
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            GraphicsContext context(&painter, true, false);
            GraphicsContext::Scope scope(&context);
            platform::drawThreePartImage(QRectF(0, 0, 40, 10), Image::fromQImage(canvas(5, 10, Qt::red)),
                                         Image::fromQImage(canvas(2, 10, Qt::green)),
                                         Image::fromQImage(canvas(7, 10, Qt::blue)), false,
                                         CompositingOperation::SourceOver, 1.0, true);
        }
    } strip;
    // Rendering covers the widget's own rectangle, and this widget is not shown or laid out, so
    // its size has to be set by hand.
    strip.resize(40, 10);
    QImage target = canvas(80, 20);
    // With this ratio the 80 x 20 pixels count as 40 x 10 points, the size of the widget.
    target.setDevicePixelRatio(2);
    strip.render(&target);
    EXPECT_EQ(target.pixelColor(40, 10), QColor(Qt::green));
    // Pixel 64 is point 32, the last whole point before the right cap at 33. It lies beyond 40,
    // the widget's width, and would stay empty if that width were taken for the number of pixels
    // to fill.
    EXPECT_EQ(target.pixelColor(64, 10), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(79, 10), QColor(Qt::blue));
}
