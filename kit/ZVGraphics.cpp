/*
 * Draws pictures and text into views and builds new pictures from old ones. Where the target's
 * orientation is known, the picture first gets that flipped flag and is then painted source-over.
 * Building mostly follows one sequence: make an image as sharp as its sources, lock focus on it,
 * draw the sources, unlock. Text runs through one drawText, which fits, places and paints it. The
 * flag is state on the pictures that callers pass in, so a draw can leave it changed for the next
 * one.
 */
#include "kit/ZVGraphics.h"

#include <cmath>
#include <initializer_list>

#include "kit/ZVConvert.h"
#include "platform/graphics/FontManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PartImages.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/View.h"

using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::Image;

namespace {

constexpr CompositingOperation kSourceOver = CompositingOperation::SourceOver;
// Snapshots are taken at twice the view's size, sharp on high-density screens.
constexpr double kSnapshotScale = 2.0;

// The reference is const, yet the flag really changes on the caller's picture and stays changed
// after the draw. A null picture is left alone, and so is one whose flag already matches.
void giveFlag(const Image &image, bool flipped)
{
    if (!image.isNull() && image.isFlipped() != flipped)
        image.setFlipped(flipped);
}

// The pixels a point of the sharpest of the sources.
double sharpestScale(std::initializer_list<const Image *> sources)
{
    // The scale starts at 1, so a call without valid sources gives an image of one pixel a point,
    // and sources coarser than that do not lower it.
    double scale = 1.0;
    for (const Image *source : sources)
        if (source && source->isValid())
            scale = std::max(scale, source->scale());
    return scale;
}

// A new image as sharp as the sharpest of its sources.
Image newImage(const QSizeF &size, std::initializer_list<const Image *> sources)
{
    return Image(size, sharpestScale(sources));
}

// Focuses a new image for a composition in the stated orientation: pieces
// that carry the same flag, or are drawn as if they did, come out upright in
// its pixels. The image's own flag stays unset, as for every new image; the
// drawing operations give it the flag of the view it is drawn into, and its
// upright pixels then show upright there.
void lockFocusFlipped(const Image &image, bool flipped)
{
    // The focus stays locked on return: the caller draws its pieces and then calls unlockFocus()
    // on the same image.
    image.setFlipped(flipped);
    image.lockFocus();
    image.setFlipped(false);
}

bool hasEmptySide(const QSizeF &size)
{
    return size.width() == 0 || size.height() == 0;
}

platform::StyledText styled(const QString &text, const platform::Font &font, const platform::Color &color)
{
    return ZVConvert::attributedStringFromString(text, font, color);
}

platform::StyledText styledToWidth(const QString &text, const platform::Font &font, const platform::Color &color,
                                   float maxWidth)
{
    return ZVConvert::attributedStringFromStringMaxWidth(text, font, color, maxWidth);
}

} // namespace

QRectF ZVGraphics::imageRect(const Image &image)
{
    if (image.isNull())
        return QRectF(0, 0, 0, 0);
    return QRectF(QPointF(0, 0), image.size());
}

void ZVGraphics::draw(const Image &image)
{
    if (image.isNull())
        return;
    image.drawAtPoint(QPointF(0, 0), imageRect(image), kSourceOver, 1.0);
}

void ZVGraphics::draw(const Image &image, bool flipped)
{
    giveFlag(image, flipped);
    draw(image);
}

void ZVGraphics::draw(const Image &image, const QPointF &atPoint)
{
    if (image.isNull())
        return;
    image.drawAtPoint(atPoint, imageRect(image), kSourceOver, 1.0);
}

void ZVGraphics::draw(const Image &image, const QPointF &atPoint, bool flipped)
{
    giveFlag(image, flipped);
    draw(image, atPoint);
}

void ZVGraphics::draw(const Image &image, platform::View *inView)
{
    if (image.isNull() || !inView)
        return;
    giveFlag(image, inView->isFlipped());
    // The picture is stretched to the view's bounds whatever its proportions; the overload with a
    // point keeps its own size.
    image.drawInRect(inView->bounds(), imageRect(image), kSourceOver, 1.0);
}

void ZVGraphics::draw(const Image &image, platform::View *inView, const QPointF &atPoint)
{
    if (image.isNull() || !inView)
        return;
    giveFlag(image, inView->isFlipped());
    image.drawAtPoint(atPoint, imageRect(image), kSourceOver, 1.0);
}

void ZVGraphics::draw(const Image &image, const QRectF &inRect, bool flipped)
{
    if (image.isNull())
        return;
    giveFlag(image, flipped);
    image.drawInRect(inRect, imageRect(image), kSourceOver, 1.0);
}

void ZVGraphics::drawTile(const Image &image, platform::View *inView)
{
    if (image.isNull() || !inView)
        return;
    giveFlag(image, inView->isFlipped());
    const double w = image.size().width();
    const double h = image.size().height();
    // A picture without extent would never advance the loops.
    if (w <= 0 || h <= 0)
        return;
    const QRectF bounds = inView->bounds();
    // Rows start at 0,0 and go on while a tile begins inside the view, so the last one may reach
    // past the edge: a 30 wide picture in a 100 wide view is drawn at 0, 30, 60 and 90.
    QRectF tile(0, 0, w, h);
    while (tile.y() < bounds.height()) {
        while (tile.x() < bounds.width()) {
            image.drawInRect(tile, imageRect(image), kSourceOver, 1.0);
            tile.moveLeft(tile.x() + w);
        }
        tile.moveLeft(0);
        tile.moveTop(tile.y() + h);
    }
}

void ZVGraphics::drawHorizontalTile(const Image &image, platform::View *inView, const QPointF &fromPoint)
{
    if (image.isNull() || !inView)
        return;
    giveFlag(image, inView->isFlipped());
    const double w = image.size().width();
    if (w <= 0)
        return;
    const double width = inView->bounds().width();
    QRectF tile(fromPoint, image.size());
    while (tile.x() < width) {
        image.drawInRect(tile, imageRect(image), kSourceOver, 1.0);
        tile.moveLeft(tile.x() + w);
    }
}

void ZVGraphics::drawHorizontalTile(const Image &image, const QRectF &inRect)
{
    if (image.isNull() || inRect.isEmpty())
        return;
    // Without a view to ask, the orientation comes from the context being drawn into; with no
    // current context the flag stays as it is.
    if (GraphicsContext *context = GraphicsContext::current())
        giveFlag(image, context->isFlipped());
    const double w = image.size().width();
    const double h = image.size().height();
    if (w <= 0 || h <= 0)
        return;
    // Rounding up covers a remainder with one more column. For a rectangle 100 wide and a picture
    // 30 wide that makes 4 columns, and the last begins at 90 and takes only 10 from the picture.
    const auto columns = static_cast<unsigned long>(std::ceil(inRect.width() / w));
    const auto rows = static_cast<unsigned long>(std::ceil(inRect.height() / h));
    for (unsigned long row = 0; row < rows; ++row) {
        for (unsigned long column = 0; column < columns; ++column) {
            const QPointF point(inRect.x() + double(column) * w, inRect.y() + double(row) * h);
            // The last column and row are cut to what remains of the rectangle.
            QRectF source(0, 0, w, h);
            if (column + 1 == columns)
                source.setWidth(std::min(w, inRect.right() - point.x()));
            if (row + 1 == rows)
                source.setHeight(std::min(h, inRect.bottom() - point.y()));
            image.drawAtPoint(point, source, kSourceOver, 1.0);
        }
    }
}

void ZVGraphics::drawText(const QString &text, platform::View *inView, const platform::Font &font,
                          const platform::Color &color)
{
    if (!inView)
        return;
    drawText(text, inView->bounds(), font, 0.0, 2, color, platform::Color(), 0.0f, false);
}

void ZVGraphics::drawText(const QString &text, platform::View *inView, const platform::Font &font,
                          const platform::Color &color, quint64 horizontalAlignment)
{
    if (!inView)
        return;
    drawText(text, inView->bounds(), font, 0.0, horizontalAlignment, color, platform::Color(), 0.0f, false);
}

void ZVGraphics::drawText(const QString &text, const QRectF &inRect, const platform::Font &font,
                          quint64 horizontalAlignment, const platform::Color &color,
                          const platform::Color &shadowColor, float yShadowOffset)
{
    drawText(text, inRect, font, 0.0, horizontalAlignment, color, shadowColor, yShadowOffset, false);
}

void ZVGraphics::drawText(const QString &text, const QRectF &inRect, const platform::Font &font,
                          double autosizeToSize, quint64 horizontalAlignment, const platform::Color &color,
                          const platform::Color &shadowColor, float yShadowOffset)
{
    drawText(text, inRect, font, autosizeToSize, horizontalAlignment, color, shadowColor, yShadowOffset, false);
}

// The other overloads end here. The text is fitted to the width, placed by its measured size, then
// painted as shadow first and text second. Null text draws nothing.
void ZVGraphics::drawText(const QString &text, const QRectF &inRect, const platform::Font &font,
                          double autosizeToSize, quint64 horizontalAlignment, const platform::Color &color,
                          const platform::Color &shadowColor, float yShadowOffset, bool withUnderline)
{
    if (text.isNull())
        return;
    const platform::StyledText string = textFittedToWidth(text, inRect.width(), font, autosizeToSize, color);
    // Fitting may have chosen a smaller font, so it is read back from the first character. Empty
    // text has no attributes to ask, hence the fallback to the font passed in.
    const platform::Font current = string.length() > 0 && string.attributesAt(0).font ? string.attributesAt(0).font : font;

    const QSizeF size = string.size();
    // For x 10, width 100 and text 41 wide, centring gives 39.5 and rounds to 40, and alignment 1
    // puts the text at 69, flush right. Other numbers keep it at the left edge.
    double x = inRect.x();
    if (horizontalAlignment == 2)
        x = std::roundf(float((inRect.width() - size.width()) * 0.5 + inRect.x()));
    else if (horizontalAlignment == 1)
        x = inRect.x() + inRect.width() - size.width();
    const double y = std::roundf(float((inRect.height() - size.height()) * 0.5 + inRect.y()));
    const QRectF drawingRect(x, y, inRect.width(), inRect.height());

    // Painted before the text so that the text lies on top where the two overlap.
    if (shadowColor.isValid()) {
        // The same text shortened to the same width in the same font: only the colour differs.
        const platform::StyledText shadow = styled(string.string(), current, shadowColor);
        shadow.drawInRect(drawingRect.translated(0, double(yShadowOffset)));
    }
    if (withUnderline) {
        // The underline goes on a copy because the fitted string is const, and the return keeps
        // the text from being painted a second time.
        platform::StyledText underlined = string;
        platform::TextAttributes underline;
        underline.underlineStyle = 1;
        underlined.addAttributes(underline, 0, underlined.length());
        underlined.drawInRect(drawingRect);
        return;
    }
    string.drawInRect(drawingRect);
}

platform::StyledText ZVGraphics::textFittedToWidth(const QString &text, double width, const platform::Font &font,
                                                  double autosizeToSize, const platform::Color &color)
{
    platform::Font current = font;
    // A size of 0 turns shrinking off. Otherwise the font loses one point at a time until the text
    // fits or the size is no longer above the limit; from 13 with a limit of 10.5 it can end at
    // 10. Text still too wide is left to styledToWidth, which gets the same width.
    if (autosizeToSize > 0) {
        platform::StyledText string = styled(text, current, color);
        // The caller's font stays as it is; the smaller ones live for this call.
        while (current.pointSize() > autosizeToSize && string.size().width() > width) {
            current = platform::FontManager::convertFont(current, current.pointSize() - 1.0);
            string = styled(text, current, color);
        }
    }
    return styledToWidth(text, current, color, float(width));
}

Image ZVGraphics::imageForView(platform::View *view)
{
    if (!view)
        return Image();
    // The pixels are taken at the snapshot scale and labelled with the same scale, so the picture
    // measures the same in points as the view.
    return Image::fromQImage(view->imageOfBounds(kSnapshotScale), kSnapshotScale);
}

Image ZVGraphics::imageForView(platform::View *view, const QRectF &frame)
{
    if (!view)
        return Image();
    const QRectF bounds = view->bounds();
    const QImage whole = view->imageOfBounds(kSnapshotScale);
    // The snapshot's rows run from the view's visual top.
    const double top = view->isFlipped() ? frame.y() - bounds.y() : bounds.bottom() - frame.bottom();
    // In an unflipped view 100 high, a frame at y 10 and 20 high has its top 70 points below the
    // view's top, which is row 140 with 40 rows. In a flipped view the same frame starts at row
    // 20.
    const QRect pixels(int(std::lround((frame.x() - bounds.x()) * kSnapshotScale)), int(std::lround(top * kSnapshotScale)),
                       int(std::lround(frame.width() * kSnapshotScale)), int(std::lround(frame.height() * kSnapshotScale)));
    // This blank picture is the answer when the snapshot fails or the frame rounds to no pixels.
    // Negative sides are raised to zero.
    Image image = newImage(frame.size().expandedTo(QSizeF(0, 0)), {});
    if (whole.isNull() || pixels.isEmpty())
        return image;
    // Parts of the frame outside the view stay transparent.
    QImage cut(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    cut.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read; a QImage should not be used
        // elsewhere while it is being painted on.
        QPainter painter(&cut);
        painter.drawImage(QPointF(0, 0), whole, QRectF(pixels));
    }
    image = Image::fromQImage(cut, kSnapshotScale);
    // Rounding to whole pixels can change the size: a width of 10.3 points becomes 21 pixels, or
    // 10.5 points. Setting the size again keeps what was asked for.
    image.setSize(frame.size());
    return image;
}

Image ZVGraphics::resizeImage(const Image &image, const QSizeF &toSize)
{
    Image result = newImage(toSize, {&image});
    if (hasEmptySide(toSize))
        return result;
    result.lockFocus();
    if (!image.isNull())
        image.drawInRect(QRectF(QPointF(0, 0), toSize), imageRect(image), kSourceOver, 1.0);
    result.unlockFocus();
    return result;
}

Image ZVGraphics::resizeImage(const Image &image, int toWidth)
{
    // Only the width is replaced, so the content is stretched or squeezed sideways. Unlike the
    // overload above, the result takes over the source's flag.
    const QSizeF size(toWidth, image.size().height());
    Image result = newImage(size, {&image});
    result.setFlipped(image.isFlipped());
    if (hasEmptySide(size))
        return result;
    result.lockFocus();
    if (!image.isNull())
        image.drawInRect(QRectF(QPointF(0, 0), size), imageRect(image), kSourceOver, 1.0);
    result.unlockFocus();
    return result;
}

Image ZVGraphics::resizeImageProportionally(const Image &image, const QSizeF &toSize)
{
    if (!image.isValid())
        return Image();
    const float w = float(image.size().width());
    const float h = float(image.size().height());
    const float targetWidth = float(toSize.width());
    const float targetHeight = float(toSize.height());
    float newWidth = targetWidth;
    float newHeight = targetHeight;
    if (!(w == targetWidth && h == targetHeight)) {
        // The smaller factor wins so that both sides fit: 400 by 300 into 100 by 100 has factors
        // 0.25 and 0.33 and gives 100 by 75. The result has that size, not the one asked for.
        const float widthFactor = targetWidth / w;
        const float heightFactor = targetHeight / h;
        const float scale = heightFactor > widthFactor ? widthFactor : heightFactor;
        newWidth = std::roundf(w * scale);
        newHeight = std::roundf(h * scale);
    }
    Image result = newImage(QSizeF(newWidth, newHeight), {&image});
    // A very thin picture can round to nothing: 400 by 1 into 100 by 100 gives a height of 0.25,
    // rounded to 0.
    if (newWidth > 0 && newHeight > 0) {
        result.lockFocus();
        image.drawInRect(QRectF(0, 0, newWidth, newHeight), QRectF(), kSourceOver, 1.0);
        result.unlockFocus();
    }
    return result;
}

Image ZVGraphics::imageWithAlpha(float alpha, const Image &fromImage)
{
    const QSizeF size = fromImage.size();
    Image result = newImage(size, {&fromImage});
    result.setFlipped(fromImage.isFlipped());
    if (hasEmptySide(size))
        return result;
    result.lockFocus();
    fromImage.drawAtPoint(QPointF(0, 0), imageRect(fromImage), kSourceOver, double(alpha));
    result.unlockFocus();
    return result;
}

Image ZVGraphics::subImageFromImage(const Image &image, const QRectF &subFrame, bool flipped)
{
    // The flag argument is not consulted: the part keeps the source's flag,
    // which is what every caller passes.
    Q_UNUSED(flipped);
    // The nine-part resize can ask for a strip of negative width when its caps are wider than the
    // picture; that becomes an empty image.
    const QSizeF size = subFrame.size().expandedTo(QSizeF(0, 0));
    Image result = newImage(size, {&image});
    result.setFlipped(image.isFlipped());
    if (hasEmptySide(size))
        return result;
    result.lockFocus();
    if (!image.isNull())
        image.drawAtPoint(QPointF(0, 0), subFrame, kSourceOver, 1.0);
    result.unlockFocus();
    return result;
}

Image ZVGraphics::compositedImageFromBackground(const Image &background, const Image &topImage,
                                                const QPointF &atPoint, bool flipped)
{
    const QSizeF size = background.size();
    Image result = newImage(size, {&background, &topImage});
    result.setFlipped(flipped);
    if (hasEmptySide(size))
        return result;
    result.lockFocus();
    // The background goes first so that topImage covers it. The result has the background's size,
    // so whatever of topImage lies outside is lost. Both sources keep the flag set by these draws.
    draw(background, imageRect(background), true);
    draw(topImage, QRectF(atPoint, topImage.size()), !flipped);
    result.unlockFocus();
    return result;
}

Image ZVGraphics::resizeImage(const Image &image, int toWidth, int leftCap, int rightCap)
{
    const double W = image.size().width();
    const double H = image.size().height();
    const int w = toWidth;
    const int l = leftCap;
    const int r = rightCap;
    Image result = newImage(QSizeF(w, H), {&image});
    if (w == 0 || H == 0)
        return result;
    result.lockFocus();
    // The caps keep their width and the middle takes the rest. With a picture 30 wide, caps of 10
    // and a target of 100, the middle 10 points are stretched to 80. A target no wider than both
    // caps gets no middle.
    if (l > 0)
        image.drawInRect(QRectF(0, 0, l, H), QRectF(0, 0, l, H), kSourceOver, 1.0);
    if (w - l - r > 0)
        image.drawInRect(QRectF(l, 0, w - l - r, H), QRectF(l, 0, W - l - r, H), kSourceOver, 1.0);
    if (r > 0)
        image.drawInRect(QRectF(w - r, 0, r, H), QRectF(W - r, 0, r, H), kSourceOver, 1.0);
    result.unlockFocus();
    return result;
}

Image ZVGraphics::resizeImage(const Image &image, const QSizeF &toSize, int leftCap, int rightCap, int topCap,
                              int bottomCap, bool flipped)
{
    const double W = image.size().width();
    const double H = image.size().height();
    const double l = leftCap, r = rightCap, t = topCap, b = bottomCap;
    // Saved because the pieces need the flag off while they are cut, and the caller's picture must
    // come back with the flag it had.
    const bool wasFlipped = image.isFlipped();
    // The pieces are cut in the picture's bottom-up coordinates.
    giveFlag(image, false);
    const bool pieceFlag = image.isFlipped();
    // With y counted from the bottom, the top row starts at H - t: for height 40, top 10 and
    // bottom 8 it starts at 30, and the middle row runs from 8 for 22.
    const Image topLeft = subImageFromImage(image, QRectF(0, H - t, l, t), pieceFlag);
    const Image top = subImageFromImage(image, QRectF(l, H - t, W - l - r, t), pieceFlag);
    const Image topRight = subImageFromImage(image, QRectF(W - r, H - t, r, t), pieceFlag);
    const Image left = subImageFromImage(image, QRectF(0, b, l, H - t - b), pieceFlag);
    const Image center = subImageFromImage(image, QRectF(l, b, W - l - r, H - t - b), pieceFlag);
    const Image right = subImageFromImage(image, QRectF(W - r, b, r, H - t - b), pieceFlag);
    const Image bottomLeft = subImageFromImage(image, QRectF(0, 0, l, b), pieceFlag);
    const Image bottom = subImageFromImage(image, QRectF(l, 0, W - l - r, b), pieceFlag);
    const Image bottomRight = subImageFromImage(image, QRectF(W - r, 0, r, b), pieceFlag);
    giveFlag(image, wasFlipped);
    return imageFromTopLeftImage(topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight, toSize,
                                 flipped);
}

Image ZVGraphics::imageFromLeftImage(const Image &leftImage, const Image &middle, const Image &right, int toWidth,
                                     bool flipped)
{
    giveFlag(leftImage, flipped);
    giveFlag(middle, flipped);
    giveFlag(right, flipped);
    const double w = toWidth;
    const QSizeF size(std::roundf(float(w)), std::roundf(float(middle.size().height())));
    if (hasEmptySide(size))
        return newImage(size, {&leftImage, &middle, &right});
    // Composed when first drawn: the pictures of a button's states (pressed,
    // hovered) mostly never are.
    const double scale = sharpestScale({&leftImage, &middle, &right});
    // The pieces are captured by value because the caller's references may be gone when the
    // composition runs. Size and scale are fixed now, so the picture can be measured before it is
    // drawn.
    return Image::drawnLater(size, scale, [leftImage, middle, right, w, flipped](const Image &result) {
        // The pieces' flags as at the composition's start, whatever was drawn since.
        giveFlag(leftImage, flipped);
        giveFlag(middle, flipped);
        giveFlag(right, flipped);
        const double leftWidth = leftImage.size().width();
        const double rightWidth = right.size().width();
        // The end pieces keep their own width: ends of 10 and 12 in a width of 100 leave 78 for
        // the middle, which is stretched to fill it.
        const double middleWidth = w - leftWidth - rightWidth;
        lockFocusFlipped(result, flipped);
        if (!leftImage.isNull())
            leftImage.drawInRect(QRectF(QPointF(0, 0), leftImage.size()), imageRect(leftImage), kSourceOver, 1.0);
        if (!middle.isNull())
            middle.drawInRect(QRectF(leftWidth, 0, middleWidth, middle.size().height()), imageRect(middle),
                              kSourceOver, 1.0);
        if (!right.isNull())
            right.drawInRect(QRectF(QPointF(leftWidth + middleWidth, 0), right.size()), imageRect(right), kSourceOver,
                             1.0);
        result.unlockFocus();
    });
}

Image ZVGraphics::imageFromTopImage(const Image &topImage, const Image &middle, const Image &bottom, int toHeight,
                                    bool flipped)
{
    // The width comes from the middle piece and the height from the caller. This composition is
    // drawn at once, not on first use.
    const QSizeF size(std::roundf(float(middle.size().width())), toHeight);
    Image result = newImage(size, {&topImage, &middle, &bottom});
    lockFocusFlipped(result, flipped);
    platform::drawThreePartImage(QRectF(QPointF(0, 0), result.size()), topImage, middle, bottom, true, kSourceOver,
                                 1.0, flipped);
    result.unlockFocus();
    return result;
}

Image ZVGraphics::imageFromTopLeftImage(const Image &topLeftImage, const Image &top, const Image &topRight,
                                        const Image &left, const Image &center, const Image &right,
                                        const Image &bottomLeft, const Image &bottom, const Image &bottomRight,
                                        const QSizeF &withSize, bool flipped)
{
    // The scale is taken from the top left and centre pieces alone. When the pieces come from
    // resizeImage they share one scale, since they were cut from one picture.
    Image result = newImage(withSize, {&topLeftImage, &center});
    lockFocusFlipped(result, flipped);
    platform::drawNinePartImage(QRectF(QPointF(0, 0), withSize), topLeftImage, top, topRight, left, center, right,
                                bottomLeft, bottom, bottomRight, kSourceOver, 1.0, flipped);
    result.unlockFocus();
    return result;
}
