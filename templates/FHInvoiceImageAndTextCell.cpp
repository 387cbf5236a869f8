/*
 * Draws a picture at its own size with a one-line title beneath it. drawWithFrame() places both
 * parts and hands the title strip to drawInteriorWithFrame(), which picks font and colours by the
 * highlighted state. The title is drawn even without a valid picture, although the two rectangle
 * queries are then empty.
 */
#include "templates/FHInvoiceImageAndTextCell.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"

#include <cmath>

FHInvoiceImageAndTextCell::FHInvoiceImageAndTextCell() : m_font(platform::Font::systemFont(12)) {}

FHInvoiceImageAndTextCell::~FHInvoiceImageAndTextCell() = default;

platform::Color FHInvoiceImageAndTextCell::titleColor()
{
    return platform::Color::calibratedRGB(0.314, 0.349, 0.404);
}

QRectF FHInvoiceImageAndTextCell::imageRectForBounds(const QRectF &b) const
{
    if (!m_image.isValid())
        return QRectF();
    return QRectF(b.x(), b.y() + 25, b.width(), b.height() - 30);
}

QRectF FHInvoiceImageAndTextCell::titleRectForBounds(const QRectF &b) const
{
    if (!m_image.isValid())
        return QRectF();
    return QRectF(b.x(), b.y() + b.height() - 27, b.width(), 22);
}

// Centres the picture without scaling. In a frame of 100 by 130 at the origin, a 60 by 40 picture
// lands at x 20, y 37. A larger one gets a negative offset and sticks out on both sides; flooring
// keeps the offsets whole.
QRectF FHInvoiceImageAndTextCell::pictureRect(const QRectF &frame) const
{
    const QRectF area(frame.x(), frame.y() + 7, frame.width(), frame.height() - 30);
    const QSizeF size = m_image.size();
    return QRectF(area.x() + std::floor((area.width() - size.width()) / 2),
                  area.y() + std::floor((area.height() - size.height()) / 2), size.width(), size.height());
}

void FHInvoiceImageAndTextCell::drawWithFrame(const QRectF &frame)
{
    if (m_image.isValid()) {
        const QRectF area(frame.x(), frame.y() + 7, frame.width(), frame.height() - 30);
        // The background belongs to the picture area, so it is skipped when there is no valid
        // picture.
        if (m_drawsBackground)
            if (platform::GraphicsContext *gc = platform::GraphicsContext::current())
                gc->fillRect(area, m_backgroundColor, platform::CompositingOperation::SourceOver);
        drawImage(m_image, pictureRect(frame));
    }
    drawInteriorWithFrame(QRectF(frame.x(), frame.y() + frame.height() - 27, frame.width(), 22));
}

void FHInvoiceImageAndTextCell::drawImage(const platform::Image &image, const QRectF &rect)
{
    ZVGraphics::draw(image, rect, true);
}

platform::Font FHInvoiceImageAndTextCell::titleFontAt(double size, bool bold) const
{
    const platform::Font base = m_titleFont ? *m_titleFont : platform::Font::systemFont(12);
    if (!bold)
        return base.withSize(size);
    // The system font has its own bold variant; another font is made bold through its QFont.
    if (base.isSystemFont())
        return platform::Font::boldSystemFont(size);
    QFont q = base.qfont();
    q.setBold(true);
    return platform::Font::fromQFont(q, size);
}

double FHInvoiceImageAndTextCell::titleHeight(const platform::Font &font) const
{
    platform::TextAttributes a;
    a.font = font;
    // An empty title is measured as a space, which still gives the height of a line.
    return platform::StyledText::sizeOfString(m_title.isEmpty() ? QStringLiteral(" ") : m_title, a).height();
}

void FHInvoiceImageAndTextCell::drawInteriorWithFrame(const QRectF &frame)
{
    platform::TextAttributes a;
    a.lineBreakMode = platform::LineBreakMode::TruncateTail;
    // The highlighted title is drawn twice, dark gray first and white one unit higher on top, so
    // the gray shows as a shadow. With a strip 22 high and text 14 high, y0 is 4 below the strip's
    // top, and the copies go to 6 and 5.
    if (m_highlighted) {
        a.font = titleFontAt(11, true);
        const double h = titleHeight(a.font);
        const double y0 = (frame.height() - h) / 2 + frame.y();
        a.color = platform::Color::darkGray();
        platform::StyledText(m_title, a).drawInRect(QRectF(frame.x(), y0 + 2, frame.width(), h));
        a.color = platform::Color::white();
        platform::StyledText(m_title, a).drawInRect(QRectF(frame.x(), y0 + 1, frame.width(), h));
    } else {
        a.font = titleFontAt(11, false);
        const double h = titleHeight(a.font);
        const double y0 = (frame.height() - h) / 2 + frame.y();
        a.color = titleColor();
        platform::StyledText(m_title, a).drawInRect(QRectF(frame.x() + 3, y0 + 1, frame.width(), h));
    }
    // Set to the regular font after a highlighted draw too, so m_font doesn't end up bold.
    m_font = titleFontAt(11, false);
}
