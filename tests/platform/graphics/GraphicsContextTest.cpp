/*
 * Draws small shapes into in-memory images and reads single pixels back to pin down coordinates,
 * blending, clipping and shadows. A GraphicsContext wraps an image, and a Scope makes it the
 * current one, which the static drawing calls and the colour setters then act on. The contexts are
 * mostly confined to inner blocks that end before the pixels are read. The sampled points follow
 * from the geometry: an unflipped context counts y from the bottom, while image rows count from
 * the top.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"

using platform::BezierPath;
using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;

namespace {
// QImage leaves new pixels uninitialised, so the fill is needed. With the transparent default, an
// alpha of 0 later means that nothing was drawn there.
QImage canvas(int width, int height, QColor fill = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}
} // namespace

TEST(GraphicsContext, CurrentContextsFormAStackAndStatesAreSaved)
{
    // Also catches a context left current by an earlier test in the same process.
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    QImage a = canvas(4, 4), b = canvas(4, 4);
    // The two flags are flipped and drawing to screen. The context is given a pointer to the
    // image, which is declared first and so outlives it.
    GraphicsContext first(&a, QSizeF(4, 4), true, true);
    GraphicsContext second(&b, QSizeF(4, 4), false, false);
    {
        // A Scope makes its context current while it lives and brings back the previous one when
        // it ends, so scopes must nest.
        GraphicsContext::Scope outer(&first);
        EXPECT_TRUE(GraphicsContext::current()->isDrawingToScreen());
        {
            GraphicsContext::Scope inner(&second);
            EXPECT_EQ(GraphicsContext::current(), &second);
            EXPECT_FALSE(GraphicsContext::current()->isFlipped());
        }
        EXPECT_EQ(GraphicsContext::current(), &first);

        // set() gives both the fill and the stroke colour, whereas setFill further down changes
        // the fill alone.
        Color::red().set();
        // The static save and restore act on the current context, here first, and cover the
        // compositing operation as well as the colours.
        GraphicsContext::saveGraphicsState();
        Color::blue().setFill();
        first.setCompositingOperation(CompositingOperation::Copy);
        EXPECT_EQ(first.fillColor(), Color::blue());
        GraphicsContext::restoreGraphicsState();
        EXPECT_EQ(first.fillColor(), Color::red());
        EXPECT_EQ(first.strokeColor(), Color::red());
        EXPECT_EQ(first.compositingOperation(), CompositingOperation::SourceOver);
        // More restores than saves are ignored.
        GraphicsContext::restoreGraphicsState();
    }
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    // Nothing to draw into: drawing is a no-op.
    BezierPath::fillRect(QRectF(0, 0, 4, 4));
}

TEST(GraphicsContext, UnflippedContextsCountYFromTheBottom)
{
    for (const bool flipped : {false, true}) {
        QImage target = canvas(10, 10);
        {
            GraphicsContext context(&target, QSizeF(10, 10), flipped, false);
            GraphicsContext::Scope scope(&context);
            Color::red().set();
            BezierPath::fillRect(QRectF(0, 0, 10, 3));
        }
        // The rectangle spans y 0 to 3. Flipped, that is rows 0 to 2, so row 1 is red; unflipped,
        // it is rows 7 to 9, so row 8 is.
        EXPECT_EQ(target.pixelColor(5, flipped ? 1 : 8), QColor(Qt::red));
        EXPECT_EQ(target.pixelColor(5, flipped ? 8 : 1).alpha(), 0);
    }
}

TEST(GraphicsContext, CopyReplacesAndSourceOverBlends)
{
    for (const auto operation : {CompositingOperation::Copy, CompositingOperation::SourceOver}) {
        QImage target = canvas(4, 4, Qt::blue);
        {
            GraphicsContext context(&target, QSizeF(4, 4), true, false);
            GraphicsContext::Scope scope(&context);
            // A fully transparent colour tells the operations apart: source-over adds nothing and
            // leaves the blue at alpha 255, while copy overwrites it with alpha 0.
            context.fillRect(QRectF(0, 0, 4, 4), Color::clear(), operation);
        }
        EXPECT_EQ(target.pixelColor(2, 2).alpha(), operation == CompositingOperation::Copy ? 0 : 255);
    }
}

TEST(Gradient, NinetyDegreesRunsBottomToTopUnflippedAndTopToBottomFlipped)
{
    const platform::Gradient gradient(Color::red(), Color::blue());
    for (const bool flipped : {false, true}) {
        QImage target = canvas(4, 100);
        {
            GraphicsContext context(&target, QSizeF(4, 100), flipped, false);
            GraphicsContext::Scope scope(&context);
            gradient.drawInRect(QRectF(0, 0, 4, 100), 90);
        }
        // The start colour is at y 0 of the context: the bottom row unless flipped.
        const QColor start = target.pixelColor(2, flipped ? 0 : 99);
        const QColor end = target.pixelColor(2, flipped ? 99 : 0);
        EXPECT_GT(start.red(), 240);
        EXPECT_GT(end.blue(), 240);
        // The centre of row 50 lies half a row from the middle, on a side that depends on the
        // flip, giving a red of about 126 or 129; the tolerance takes in both.
        EXPECT_NEAR(target.pixelColor(2, 50).red(), 127, 4);
    }
    // 0 degrees runs left to right.
    QImage target = canvas(100, 4);
    {
        GraphicsContext context(&target, QSizeF(100, 4), true, false);
        GraphicsContext::Scope scope(&context);
        gradient.drawInRect(QRectF(0, 0, 100, 4), 0);
    }
    EXPECT_GT(target.pixelColor(0, 2).red(), 240);
    EXPECT_GT(target.pixelColor(99, 2).blue(), 240);
    // Needs no current context: the halfway colour is computed from the two ends.
    EXPECT_EQ(gradient.interpolatedColorAtLocation(0.5), Color::deviceRGB(0.5, 0, 0.5));
}

TEST(BezierPath, FillStrokeClipAndDash)
{
    QImage target = canvas(40, 40);
    {
        GraphicsContext context(&target, QSizeF(40, 40), true, false);
        GraphicsContext::Scope scope(&context);
        // Without antialiasing a pixel is either painted or not, which allows the exact colour
        // comparisons below.
        context.setShouldAntialias(false);
        // Saved before the clip is set, because restoring is what lifts it. The line drawn
        // afterwards would otherwise be cut off at x 20.
        GraphicsContext::saveGraphicsState();
        BezierPath::clipRect(QRectF(0, 0, 20, 40));
        Color::red().setFill();
        BezierPath::oval(QRectF(0, 0, 40, 40)).fill();
        GraphicsContext::restoreGraphicsState();

        BezierPath line;
        line.moveTo(QPointF(0, 35.5));
        line.lineTo(QPointF(40, 35.5));
        line.setLineWidth(1);
        // Four on and four off from x 0: columns 0 to 3 are painted, 4 to 7 left out, 8 to 11
        // painted. Columns 1, 5 and 9 sample them in turn.
        line.setLineDash({4, 4}, 0);
        Color::blue().setStroke();
        line.stroke();
    }
    EXPECT_EQ(target.pixelColor(10, 20), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(30, 20).alpha(), 0); // clipped away
    EXPECT_EQ(target.pixelColor(1, 35), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(5, 35).alpha(), 0); // the gap of the dash
    EXPECT_EQ(target.pixelColor(9, 35), QColor(Qt::blue));

    // Radii of 50 do not fit a 20 by 10 rectangle and must be limited: the bounds stay the same,
    // the corner is cut away and the centre remains inside.
    const BezierPath rounded = BezierPath::roundedRect(QRectF(0, 0, 20, 10), 50, 50);
    EXPECT_EQ(rounded.bounds(), QRectF(0, 0, 20, 10));
    EXPECT_FALSE(rounded.containsPoint(QPointF(0.5, 0.5)));
    EXPECT_TRUE(rounded.containsPoint(QPointF(10, 5)));
}

TEST(Shadow, OffsetCopiesAndBlurredPageShadows)
{
    QImage target = canvas(60, 60);
    {
        GraphicsContext context(&target, QSizeF(60, 60), false, false);
        GraphicsContext::Scope scope(&context);
        // Offset copy: the shadow goes right and down (a negative height is down).
        platform::Shadow(QSizeF(3, -3), 0, Color::black()).set();
        Color::red().setFill();
        // Unflipped, y 40 to 50 is rows 10 to 19. The shadow, 3 right and 3 down, covers columns
        // and rows 13 to 22.
        BezierPath::rect(QRectF(10, 40, 10, 10)).fill();
        platform::Shadow::clear();
        // Blurred: soft towards its edge, nothing far away.
        context.drawBlurredRectShadow(QRectF(30, 10, 20, 20), platform::Shadow(QSizeF(0, 0), 8, Color::black()));
    }
    // Shape and shadow overlap here, so red shows that the shadow lies underneath. (22, 22) has
    // the shadow alone, and (22, 11) is above it.
    EXPECT_EQ(target.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(22, 22), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(22, 11).alpha(), 0);
    // The blurred rectangle covers rows 30 to 49. The samples are its middle, its first row and a
    // row 3 above it, so the alpha must fall from one to the next.
    const int inside = target.pixelColor(40, 40).alpha();
    const int edge = target.pixelColor(40, 30).alpha();
    const int outside = target.pixelColor(40, 27).alpha();
    EXPECT_GT(inside, 240);
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, inside);
    EXPECT_LT(outside, edge);
    EXPECT_EQ(target.pixelColor(40, 20 - 6).alpha(), 0);
}

TEST(AffineTransform, AppliesInTheOrderWritten)
{
    platform::AffineTransform transform;
    transform.translate(10, 0);
    transform.rotateByDegrees(90);
    // The operation written last reaches the point first: (1, 0) turns to (0, 1), then moves to
    // (10, 1). The other order would give (0, 11).
    EXPECT_NEAR(transform.transformPoint(QPointF(1, 0)).x(), 10, 1e-9);
    EXPECT_NEAR(transform.transformPoint(QPointF(1, 0)).y(), 1, 1e-9);
    EXPECT_NEAR(transform.transformSize(QSizeF(1, 0)).height(), 1, 1e-9);
    // Inverts in place and reports whether it could, so the next line maps (10, 1) back to (1, 0).
    EXPECT_TRUE(transform.invert());
    EXPECT_NEAR(transform.transformPoint(QPointF(10, 1)).x(), 1, 1e-9);
}
