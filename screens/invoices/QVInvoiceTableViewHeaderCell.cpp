/*
 * Draws one column title in layers from back to front: the background picture with two lines, the
 * title twice for the engraved look, then the sort arrow and the separator. drawWithFrame keeps
 * that order and steers the steps through two members: m_drawsIndicator picks the background and
 * narrows the title, and m_textColor colours each pass of the title. A picture that is not valid
 * is skipped and the rest is still drawn.
 */
#include "screens/invoices/QVInvoiceTableViewHeaderCell.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "platform/ui/View.h"

using platform::Color;
using platform::Image;

namespace {

// The title's line inside the frame: a little room on either side, and the
// height of one line of the header font.
constexpr double kTitleInset = 3;
constexpr double kTitleHeight = 14;

} // namespace

QVInvoiceTableViewHeaderCell::QVInvoiceTableViewHeaderCell(const QString &title)
    : m_title(title), m_textColor(headerTitleColor())
{
}

Color QVInvoiceTableViewHeaderCell::headerLineColor()
{
    return Color::deviceRGB(0.6352941176470588, 0.6666666666666666, 0.6823529411764706);
}

Color QVInvoiceTableViewHeaderCell::headerTitleColor()
{
    return Color::deviceRGB(0.32941176470588235, 0.39215686274509803, 0.4666666666666667);
}

Color QVInvoiceTableViewHeaderCell::headerTitleLightColor()
{
    return Color::deviceWhite(1, 0.3);
}

QPointF QVInvoiceTableViewHeaderCell::sortIndicatorPoint(const QRectF &frame, const QSizeF &imageSize)
{
    // An arrow 8 by 8 in a frame at x 100, 80 wide and 24 high goes to (164, 9): 100 + 80 - 8 - 8,
    // and (24 - 8) / 2 + 1.
    return QPointF(frame.x() + frame.width() - imageSize.width() - 8, (frame.height() - imageSize.height()) / 2 + 1);
}

QPointF QVInvoiceTableViewHeaderCell::separatorPoint(const QRectF &frame)
{
    return QPointF(frame.x() + frame.width() - 1, 0);
}

void QVInvoiceTableViewHeaderCell::drawSortIndicatorWithFrame(const QRectF &frame, platform::View *, bool ascending,
                                                              qint64)
{
    // Set before the arrow is looked up, so the cell counts as sorted even when the picture is not
    // valid; a later background or title drawn on its own follows this flag.
    m_drawsIndicator = true;
    const Image arrow = QVInvoiceArtwork::imageNamed(ascending ? QStringLiteral("cTableViewHeaderSortUp.png")
                                               : QStringLiteral("cTableViewHeaderSortDown.png"));
    if (!arrow.isValid())
        return;
    arrow.setFlipped(true);
    const QRectF size = ZVGraphics::imageRect(arrow);
    arrow.drawAtPoint(sortIndicatorPoint(frame, size.size()), QRectF(), platform::CompositingOperation::SourceOver,
                      1.0);
}

void QVInvoiceTableViewHeaderCell::drawBackgroundInRect(const QRectF &rect)
{
    const Image background = QVInvoiceArtwork::imageNamed(m_drawsIndicator ? QStringLiteral("tableViewSortBackgroundDown.png")
                                                           : QStringLiteral("tableViewSortBackground.png"));
    if (background.isValid())
        ZVGraphics::draw(background, rect, true);
    if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        // Both lines go over the picture: this one on the last point of the height, the next one
        // point below the top. A rect at y 0 and 24 high has them at y 23 and y 1.
        context->fillRect(QRectF(rect.x(), rect.y() + rect.height() - 1, rect.width(), 1), headerLineColor(),
                          platform::CompositingOperation::SourceOver);
        context->fillRect(QRectF(rect.x(), rect.y() + 1, rect.width(), 1), headerLineColor(),
                          platform::CompositingOperation::SourceOver);
    }
}

void QVInvoiceTableViewHeaderCell::drawInteriorWithFrame(const QRectF &frame)
{
    if (m_title.isEmpty())
        return;
    // The arrow's room stays free on a sorted column.
    const double arrowRoom = m_drawsIndicator ? 14 : 0;
    // For a frame at x 100 and 80 wide the line starts at 103 and is 74 wide, or 60 on a sorted
    // column, where it ends at 163. A sorted column 20 points wide or less has no room left and
    // shows no title.
    const QRectF line(frame.x() + kTitleInset, frame.y(), frame.width() - 2 * kTitleInset - arrowRoom, kTitleHeight);
    if (line.width() <= 0)
        return;
    ZVGraphics::drawText(m_title, line, ZVFonts::lucidaGrandeWithSize(11), 2, m_textColor, Color(), 0);
}

void QVInvoiceTableViewHeaderCell::drawWithFrame(const QRectF &frame, platform::View *inView,
                                                 platform::TableColumn::SortIndicator sort)
{
    using Sort = platform::TableColumn::SortIndicator;
    // The table tells which column it is sorted by, so no trial drawing is
    // needed to learn it before the background.
    m_drawsIndicator = sort != Sort::None;
    drawBackgroundInRect(frame);

    // Engraved: the light copy one point below the title.
    QRectF f = frame.translated(0, 5);
    // drawInteriorWithFrame reads the colour from the member, so it changes before each pass. The
    // light copy must come first, or it would tint the dark title; the cell ends with the dark
    // colour the constructor gave it.
    m_textColor = headerTitleLightColor();
    drawInteriorWithFrame(f);
    f.translate(0, -1);
    m_textColor = headerTitleColor();
    drawInteriorWithFrame(f);
    if (m_drawsIndicator)
        drawSortIndicatorWithFrame(frame, inView, sort == Sort::Ascending, 0);

    // The untitled cell that fills the room after the last column gets no separator.
    if (!m_title.isEmpty() && inView) {
        const Image separator = QVInvoiceArtwork::imageNamed(QStringLiteral("tableViewSeparator.png"));
        if (separator.isValid())
            ZVGraphics::draw(separator, inView, separatorPoint(frame));
    }
}
