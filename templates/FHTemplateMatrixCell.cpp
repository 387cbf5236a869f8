/*
 * Draws a template cell in two independent parts. The picture is left to the base class and, when
 * the cell is highlighted, framed on top; the title is drawn twice with a small offset to look
 * engraved.
 */
#include "templates/FHTemplateMatrixCell.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"

platform::Color FHTemplateMatrixCell::selectionColor()
{
    return platform::Color::calibratedRGB(1.0, 0.65, 0.26);
}

void FHTemplateMatrixCell::drawImage(const platform::Image &image, const QRectF &rect)
{
    FHInvoiceImageAndTextCell::drawImage(image, rect);
    if (!isHighlighted())
        return;
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    // Two one-point frames, the second inset by one: a two-point frame just
    // inside the picture's edge.
    const platform::Color orange = selectionColor();
    // For a rectangle of 100 by 80 at the origin the outer bars lie at x 0 and 99 and y 0 and 79,
    // the inner ones at 1 and 98 and at 1 and 78.
    for (const QRectF &r : {rect, rect.adjusted(1, 1, -1, -1)}) {
        gc->fillRect(QRectF(r.x(), r.y(), r.width(), 1), orange, platform::CompositingOperation::SourceOver);
        gc->fillRect(QRectF(r.x(), r.bottom() - 1, r.width(), 1), orange, platform::CompositingOperation::SourceOver);
        gc->fillRect(QRectF(r.x(), r.y(), 1, r.height()), orange, platform::CompositingOperation::SourceOver);
        gc->fillRect(QRectF(r.right() - 1, r.y(), 1, r.height()), orange, platform::CompositingOperation::SourceOver);
    }
}

void FHTemplateMatrixCell::drawInteriorWithFrame(const QRectF &frame)
{
    platform::TextAttributes a;
    a.lineBreakMode = platform::LineBreakMode::TruncateTail;
    a.alignment = platform::TextAlignment::Center;
    a.font = titleFontAt(11, true);
    const double h = titleHeight(a.font);
    // Centres the line, then shifts it by one: a height of 20 and a title height of 14 give 3 - 1
    // = 2.
    const double y0 = (frame.height() - h) / 2 + frame.y() - 1;
    // The pale copy must come first, so that the dark one, drawn at y0 - 1, covers all but its
    // edge.
    a.color = platform::Color::calibratedRGB(0.93, 0.91, 0.87);
    platform::StyledText(title(), a).drawInRect(QRectF(frame.x(), y0, frame.width(), h));
    a.color = platform::Color::calibratedRGB(0.27, 0.27, 0.29);
    platform::StyledText(title(), a).drawInRect(QRectF(frame.x(), y0 - 1, frame.width(), h));
    setFont(titleFontAt(11, false));
}
