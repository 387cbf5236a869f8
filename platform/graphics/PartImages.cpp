/*
 * Draws stretchable frames and bars from small pictures: fixed pieces at the ends or corners, with
 * repeated pieces filling the space between them. Both public functions take the current graphics
 * context, return without drawing if it has no painter or the frame has no area, and work out the
 * piece rectangles from the sizes of the end or corner images. The stretches in between go through
 * tile, which asks visibleArea which copies can show and skips the rest. The flipped argument
 * decides which end of the y axis is the visual top and is also handed to each drawInRect, so the
 * images' own flags are neither consulted nor changed.
 */
#include "platform/graphics/PartImages.h"

#include <QPaintEngine>
#include <QPainter>
#include <cmath>

namespace platform {

namespace {

// The part of the context's coordinates that can show anything: the clip and
// the device, mapped back into user space.
QRectF visibleArea(QPainter *painter)
{
    // This practically unbounded rectangle remains when there is no device or the transform cannot
    // be inverted, so in doubt too much is drawn rather than too little.
    QRectF area(-1.0e9, -1.0e9, 2.0e9, 2.0e9);
    // The engine's device is the real target: while a view renders into an
    // image of another scale, painter->device() is the view itself, whose
    // size does not match the transform, and would hide part of the frame.
    QPaintDevice *device = painter->paintEngine() ? painter->paintEngine()->paintDevice() : nullptr;
    if (!device)
        device = painter->device();
    // Under a rotation mapRect returns the bounding rectangle of the mapped device, so the result
    // may be larger than what really shows.
    if (device) {
        bool invertible = false;
        const QTransform inverse = painter->combinedTransform().inverted(&invertible);
        if (invertible)
            area = inverse.mapRect(QRectF(0, 0, device->width(), device->height()));
    }
    if (painter->hasClipping())
        area = area.intersected(painter->clipBoundingRect());
    return area;
}

// Covers the area with copies of the image at its natural size along the tiled
// axes (stretched to the area along the others), drawing only visible copies.
void tile(const Image &image, const QRectF &area, bool alongX, bool alongY, CompositingOperation operation,
          double alpha, bool flipped, QPainter *painter)
{
    // Areas with no width or height arrive here when the end pieces use up the whole frame; the
    // middle is then left out.
    if (!image.isValid() || area.width() <= 0 || area.height() <= 0)
        return;
    const QRectF visible = visibleArea(painter).intersected(area);
    if (visible.isEmpty())
        return;
    // An axis that is not tiled takes the area's whole length as its step, so the index range
    // below yields a single row or column on it.
    const double w = alongX ? image.size().width() : area.width();
    const double h = alongY ? image.size().height() : area.height();
    if (w <= 0 || h <= 0)
        return;
    // With an area 100 wide at x 0 and an image 30 wide, full visibility gives columns 0 to 3; if
    // only x from 65 on is visible, floor(65 / 30) starts the loop at column 2, which is drawn at
    // x 60. Counting from the area's edge keeps the pattern in place during partial repaints.
    const long firstColumn = long(std::floor((visible.left() - area.left()) / w));
    const long lastColumn = long(std::ceil((visible.right() - area.left()) / w));
    const long firstRow = long(std::floor((visible.top() - area.top()) / h));
    const long lastRow = long(std::ceil((visible.bottom() - area.top()) / h));
    painter->save();
    // The last copy usually overhangs the area (the fourth in a width of 100 runs from 90 to 120)
    // and is cut here. Intersecting keeps the caller's clip in force, and the restore below brings
    // it back unchanged.
    painter->setClipRect(area, Qt::IntersectClip);
    for (long row = std::max(0L, firstRow); row < lastRow; ++row)
        for (long column = std::max(0L, firstColumn); column < lastColumn; ++column)
            image.drawInRect(QRectF(area.left() + column * w, area.top() + row * h, w, h), QRectF(), operation,
                             alpha, flipped);
    painter->restore();
}

} // namespace

// The caps keep their natural length along the bar and are stretched across it to the frame; the
// centre is tiled along the bar and stretched across it likewise.
void drawThreePartImage(const QRectF &frame, const Image &startCap, const Image &centerFill, const Image &endCap,
                        bool vertical, CompositingOperation operation, double alpha, bool flipped)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter() || frame.width() <= 0 || frame.height() <= 0)
        return;
    QPainter *painter = context->painter();
    if (!vertical) {
        const double startWidth = startCap.size().width();
        const double endWidth = endCap.size().width();
        // In a frame 100 wide with caps of 10 and 15, the centre covers x 10 to 85 from the
        // frame's left edge.
        tile(centerFill, QRectF(frame.left() + startWidth, frame.top(), frame.width() - startWidth - endWidth,
                                frame.height()),
             true, false, operation, alpha, flipped, painter);
        if (startCap.isValid())
            startCap.drawInRect(QRectF(frame.left(), frame.top(), startWidth, frame.height()), QRectF(), operation,
                                alpha, flipped);
        if (endCap.isValid())
            endCap.drawInRect(QRectF(frame.right() - endWidth, frame.top(), endWidth, frame.height()), QRectF(),
                              operation, alpha, flipped);
        return;
    }
    // The start cap is at the visual top: the smaller y when flipped, the larger otherwise.
    const double topHeight = startCap.size().height();
    const double bottomHeight = endCap.size().height();
    // For a frame from y 0 to 50 and a start cap 10 high, this is y 0 to 10 when flipped and 40 to
    // 50 otherwise.
    const QRectF topRect = flipped ? QRectF(frame.left(), frame.top(), frame.width(), topHeight)
                                   : QRectF(frame.left(), frame.bottom() - topHeight, frame.width(), topHeight);
    const QRectF bottomRect = flipped
        ? QRectF(frame.left(), frame.bottom() - bottomHeight, frame.width(), bottomHeight)
        : QRectF(frame.left(), frame.top(), frame.width(), bottomHeight);
    // The edge of the middle with the smaller y, which is its visual top only when flipped;
    // otherwise it borders the end cap.
    const double middleTop = flipped ? frame.top() + topHeight : frame.top() + bottomHeight;
    tile(centerFill, QRectF(frame.left(), middleTop, frame.width(), frame.height() - topHeight - bottomHeight),
         false, true, operation, alpha, flipped, painter);
    if (startCap.isValid())
        startCap.drawInRect(topRect, QRectF(), operation, alpha, flipped);
    if (endCap.isValid())
        endCap.drawInRect(bottomRect, QRectF(), operation, alpha, flipped);
}

// The corners set the layout: the left ones give the heights of the top and bottom bands, the top
// ones the widths of the left and right columns. Edge images are tiled along their side and
// stretched across it to fit.
void drawNinePartImage(const QRectF &frame, const Image &topLeft, const Image &top, const Image &topRight,
                       const Image &left, const Image &center, const Image &right, const Image &bottomLeft,
                       const Image &bottom, const Image &bottomRight, CompositingOperation operation, double alpha,
                       bool flipped)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter() || frame.width() <= 0 || frame.height() <= 0)
        return;
    QPainter *painter = context->painter();
    const QSizeF tl = topLeft.size();
    const QSizeF tr = topRight.size();
    const QSizeF bl = bottomLeft.size();
    const QSizeF br = bottomRight.size();
    const double topHeight = tl.height();
    const double bottomHeight = bl.height();
    const double leftWidth = tl.width();
    const double rightWidth = tr.width();

    // Rows in visual order; in an unflipped context the visual top has the larger y.
    auto rowRect = [&](double x, double width, double visualTop, double height) {
        // In a frame from y 0 to 100, a piece 20 high that starts 10 below the visual top gets y
        // 10 when flipped and 100 - 10 - 20 = 70 otherwise.
        const double y = flipped ? frame.top() + visualTop : frame.bottom() - visualTop - height;
        return QRectF(frame.left() + x, y, width, height);
    };
    const double middleHeight = frame.height() - topHeight - bottomHeight;

    tile(center, rowRect(leftWidth, frame.width() - leftWidth - rightWidth, topHeight, middleHeight), true, true,
         operation, alpha, flipped, painter);
    tile(top, rowRect(tl.width(), frame.width() - tl.width() - tr.width(), 0, topHeight), true, false, operation,
         alpha, flipped, painter);
    // The bottom edge is measured from the bottom corners' own widths, so it meets them even when
    // they differ from the top corners.
    tile(bottom, rowRect(bl.width(), frame.width() - bl.width() - br.width(), frame.height() - bottomHeight,
                         bottomHeight),
         true, false, operation, alpha, flipped, painter);
    tile(left, rowRect(0, leftWidth, topHeight, middleHeight), false, true, operation, alpha, flipped, painter);
    tile(right, rowRect(frame.width() - rightWidth, rightWidth, topHeight, middleHeight), false, true, operation,
         alpha, flipped, painter);

    // Corners are drawn at their natural size, never stretched, and after the tiles, so where
    // pieces overlap a corner is composited over the edges and centre.
    auto corner = [&](const Image &image, double x, double visualTop) {
        if (image.isValid())
            image.drawInRect(rowRect(x, image.size().width(), visualTop, image.size().height()), QRectF(), operation,
                             alpha, flipped);
    };
    corner(topLeft, 0, 0);
    corner(topRight, frame.width() - tr.width(), 0);
    corner(bottomLeft, 0, frame.height() - bl.height());
    // Placed by its own size, so it ends at the frame's right and bottom edges even if its height
    // differs from the bottom-left corner's.
    corner(bottomRight, frame.width() - br.width(), frame.height() - br.height());
}

} // namespace platform
