/*
 * Checks that three- and nine-part drawing puts its pieces in the right place and upright,
 * whichever way the context's y axis runs and whichever flag the pieces carry. The first two tests
 * build small opaque pictures, draw them through drawn() into a transparent QImage and compare
 * chosen pixels with expectPixels(). The drawing calls take no context argument and rely on the
 * one drawn() has made current, so they have to run inside its callback. The last test draws into
 * an Image between lockFocus() and unlockFocus() instead, then shows that image in both
 * orientations.
 */
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"

using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::Image;

// Three- and nine-part drawing with pieces that show which way up they are:
// each piece is one colour above and a darker one below, so a piece turned
// over, or a corner in the wrong place, shows in a pixel probe.
namespace {

// Fills the whole picture with the lower colour and then paints over the upper half. With height
// 4, rows 0 and 1 get top and rows 2 and 3 get bottom; an odd height would give the spare row to
// bottom. The flag only marks the Image and leaves the pixels as painted.
Image twoTone(int width, int height, QColor top, QColor bottom, bool flag)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(bottom);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height / 2, top);
    // The painter has to let go of the QImage before its pixels are handed on.
    painter.end();
    const Image piece = Image::fromQImage(image);
    piece.setFlipped(flag);
    return piece;
}

Image solid(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return Image::fromQImage(image);
}

struct Probe {
    QPoint at;
    QColor color;
};

// Compares exactly, with no tolerance, so the expected colours should be opaque: premultiplied
// storage rounds translucent ones. A failed probe does not stop the others, so one run reports
// every wrong position.
void expectPixels(const QImage &image, std::initializer_list<Probe> probes)
{
    for (const Probe &p : probes)
        EXPECT_EQ(image.pixelColor(p.at), p.color) << "at " << p.at.x() << "," << p.at.y();
}

// Draws into a transparent picture (rows as seen) through a context of the
// orientation.
template <class Draw>
QImage drawn(QSize size, bool flipped, Draw draw)
{
    // Starting from transparent means that a spot no piece covered fails its probe, since the
    // expected colours are all opaque.
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    GraphicsContext context(&target, QSizeF(size), flipped, false);
    GraphicsContext::Scope scope(&context);
    draw();
    return target;
}

} // namespace

// The flag tells the drawing the context's orientation; the pieces' own flags
// do not matter, and are left as they were.
TEST(PartImagesOrientation, NinePartCornersAndPiecesAreUprightInBothOrientations)
{
    for (const bool flipped : {false, true}) {
        for (const bool pieceFlag : {false, true}) {
            SCOPED_TRACE(testing::Message() << "context flipped " << flipped << ", pieces flipped " << pieceFlag);
            const Image edge = solid(4, 4, Qt::gray);
            const Image topLeft = twoTone(4, 4, Qt::red, Qt::darkRed, pieceFlag);
            const QImage target = drawn(QSize(20, 16), flipped, [&] {
                // The nine pieces go in row by row, left to right. With 4 x 4 corners in a 20 x 16
                // box, the right column starts at x 16 and the bottom row at y 12, leaving 12 x 8
                // for the white centre.
                platform::drawNinePartImage(QRectF(0, 0, 20, 16), topLeft, edge,
                                            twoTone(4, 4, Qt::green, Qt::darkGreen, pieceFlag), edge,
                                            solid(4, 4, Qt::white), edge,
                                            twoTone(4, 4, Qt::blue, Qt::darkBlue, pieceFlag), edge,
                                            twoTone(4, 4, Qt::yellow, Qt::darkYellow, pieceFlag),
                                            CompositingOperation::SourceOver, 1.0, flipped);
            });
            // Corners are probed on their first and last rows: y 0 and 3 at the top, 12 and 15 at
            // the bottom. A corner turned over would swap its light and dark colours there.
            expectPixels(target, {{{1, 0}, Qt::red},     {{1, 3}, Qt::darkRed},     {{18, 0}, Qt::green},
                                  {{18, 3}, Qt::darkGreen}, {{1, 12}, Qt::blue},    {{1, 15}, Qt::darkBlue},
                                  {{18, 12}, Qt::yellow}, {{18, 15}, Qt::darkYellow}, {{10, 1}, Qt::gray},
                                  {{1, 8}, Qt::gray},    {{10, 8}, Qt::white}});
            EXPECT_EQ(topLeft.isFlipped(), pieceFlag);
        }
    }
}

TEST(PartImagesOrientation, ThreePartPiecesAreUprightInBothOrientations)
{
    for (const bool flipped : {false, true}) {
        for (const bool pieceFlag : {false, true}) {
            SCOPED_TRACE(testing::Message() << "context flipped " << flipped << ", pieces flipped " << pieceFlag);
            const QImage bar = drawn(QSize(30, 10), flipped, [&] {
                // The end pieces keep their widths of 5 and 7, so the middle one is stretched over
                // x 5 to 22 of the 30.
                platform::drawThreePartImage(QRectF(0, 0, 30, 10), twoTone(5, 10, Qt::red, Qt::darkRed, pieceFlag),
                                             twoTone(2, 10, Qt::green, Qt::darkGreen, pieceFlag),
                                             twoTone(7, 10, Qt::blue, Qt::darkBlue, pieceFlag), false,
                                             CompositingOperation::SourceOver, 1.0, flipped);
            });
            // The pieces change colour at y 5, half of their height of 10, so rows 1 and 8 lie
            // well inside the two halves.
            expectPixels(bar, {{{2, 1}, Qt::red}, {{2, 8}, Qt::darkRed}, {{15, 1}, Qt::green},
                               {{15, 8}, Qt::darkGreen}, {{27, 1}, Qt::blue}, {{27, 8}, Qt::darkBlue}});

            const QImage column = drawn(QSize(6, 20), flipped, [&] {
                // Passing true stacks the pieces from top to bottom. The caps take rows 0 to 3 and
                // 16 to 19, and the single green row is stretched over the 12 between them.
                platform::drawThreePartImage(QRectF(0, 0, 6, 20), twoTone(6, 4, Qt::red, Qt::darkRed, pieceFlag),
                                             solid(6, 1, Qt::green), twoTone(6, 4, Qt::blue, Qt::darkBlue, pieceFlag),
                                             true, CompositingOperation::SourceOver, 1.0, flipped);
            });
            expectPixels(column, {{{3, 0}, Qt::red}, {{3, 3}, Qt::darkRed}, {{3, 10}, Qt::green},
                                  {{3, 16}, Qt::blue}, {{3, 19}, Qt::darkBlue}});
        }
    }
}

// A nine-part picture composed into an image focused in the stated
// orientation holds its artwork upright, so that it shows upright wherever it
// is drawn with the flag of the context it is drawn into.
TEST(PartImagesOrientation, ComposedNinePartPictureShowsUprightInEitherContext)
{
    for (const bool composedFlipped : {false, true}) {
        SCOPED_TRACE(testing::Message() << "composed flipped " << composedFlipped);
        const Image picture(QSizeF(12, 12));
        // The flag is set before focus is locked, and the drawing call gets the same value, so
        // both agree on which way y runs.
        picture.setFlipped(composedFlipped);
        picture.lockFocus();
        const Image edge = solid(4, 4, Qt::gray);
        platform::drawNinePartImage(QRectF(0, 0, 12, 12), twoTone(4, 4, Qt::red, Qt::darkRed, false), edge,
                                    edge, edge, edge, edge, edge, edge, twoTone(4, 4, Qt::blue, Qt::darkBlue, false),
                                    CompositingOperation::SourceOver, 1.0, composedFlipped);
        picture.unlockFocus();
        // The pixels are checked before the picture is drawn anywhere, which separates a mistake
        // in composing from one in showing it.
        expectPixels(picture.toQImage(), {{{1, 0}, Qt::red}, {{1, 3}, Qt::darkRed}, {{10, 8}, Qt::blue},
                                          {{10, 11}, Qt::darkBlue}});
        for (const bool flipped : {false, true}) {
            const QImage shown = drawn(QSize(12, 12), flipped, [&] {
                // The flag passed here is that of the receiving context, not composedFlipped; all
                // four pairings must give the same pixels.
                picture.drawInRect(QRectF(0, 0, 12, 12), QRectF(), CompositingOperation::SourceOver, 1.0, flipped);
            });
            expectPixels(shown, {{{1, 0}, Qt::red}, {{1, 3}, Qt::darkRed}, {{10, 8}, Qt::blue},
                                 {{10, 11}, Qt::darkBlue}});
        }
    }
}
