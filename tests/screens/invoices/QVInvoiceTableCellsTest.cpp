// The invoices table's cells: where the text, the row icon, the sort arrow
// and the separator land, and which background and lines a header draws.

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "screens/invoices/QVInvoiceTableViewCell.h"
#include "screens/invoices/QVInvoiceTableViewCornerView.h"
#include "screens/invoices/QVInvoiceTableViewHeaderCell.h"
#include "screens/invoices/QVInvoiceTableViewImageCell.h"

#include <QImage>
#include <functional>

using platform::TableColumn;

namespace {

// The size is rounded to whole pixels, and an opaque fill keeps its exact colour in the
// premultiplied format. That lets the icon tests compare pixels with Qt::red without any slack.
platform::Image solid(const QColor &color, const QSizeF &size)
{
    QImage pixels(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(color);
    return platform::Image::fromQImage(pixels);
}

// A flipped view that draws whatever the test asks.
class Canvas : public platform::View {
public:
    // The callback receives the canvas itself, so a cell under test gets a real view to draw into
    // and takes its frame from that view's bounds.
    Canvas(const QRectF &frame, std::function<void(Canvas *)> draw) : View(frame), m_draw(std::move(draw)) {}
    // Flipped means y grows downwards, so a y given to the drawing code is also the row to look at
    // in the finished image.
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &) override { m_draw(this); }

private:
    std::function<void(Canvas *)> m_draw;
};

// Renders a single header cell into an image. Just the size of the frame counts, since the canvas
// sits at the origin. The lambda holds references to the title and sort, which is fine because the
// drawing is over before this function returns. With the default 120 by 23 frame the last column
// is 119 and the last row 22.
QImage header(const QString &title, TableColumn::SortIndicator sort, const QRectF &frame = QRectF(0, 0, 120, 23))
{
    Canvas canvas(QRectF(QPointF(0, 0), frame.size()), [&](Canvas *view) {
        QVInvoiceTableViewHeaderCell cell(title);
        cell.drawWithFrame(view->bounds(), view, sort);
    });
    return canvas.imageOfBounds();
}

QColor lineGrey()
{
    return QColor(162, 170, 174);
}

// The slack is inclusive and applies to each channel by itself, while alpha is ignored. Against
// the line grey (162, 170, 174), a red of 165 still passes and 166 does not.
bool near(const QColor &a, const QColor &b, int slack = 3)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
           && std::abs(a.blue() - b.blue()) <= slack;
}

} // namespace

// The frame is shifted, not shrunk: with y 10 and height 17 the top goes to 13 and the bottom from
// 27 to 30.
TEST(InvoiceTableCells, TheTextCellDrawsThreePointsLower)
{
    EXPECT_EQ(QVInvoiceTableViewCell::interiorFrame(QRectF(0, 10, 80, 17)), QRectF(0, 13, 80, 17));
    EXPECT_EQ(QVInvoiceTableViewCell::interiorFrame(QRectF(5, 0, 40, 19)), QRectF(5, 3, 40, 19));
}

// Covers the four ways to construct the cell, because the table turns the icon on row by row and a
// cell that started visible would show it on rows that are not selected.
TEST(InvoiceTableCells, EveryImageCellStartsInvisible)
{
    const platform::Image icon = solid(Qt::red, QSizeF(16, 16));
    QVInvoiceTableViewImageCell plain;
    QVInvoiceTableViewImageCell framed(QRectF(0, 0, 20, 17));
    QVInvoiceTableViewImageCell withImage(icon);
    QVInvoiceTableViewImageCell withImageAndFrame(icon, QRectF(0, 0, 20, 17));
    for (QVInvoiceTableViewImageCell *cell : {&plain, &framed, &withImage, &withImageAndFrame})
        EXPECT_FALSE(cell->isCellVisible());
    EXPECT_EQ(withImage.image(), icon);
}

TEST(InvoiceTableCells, TheIconShowsCentredOnlyWhileVisible)
{
    // A 16 point icon in a 20 by 17 frame has 4 points spare across and 1 down. Centring gives x
    // 2, less 2 is 0, and y 0.5 becomes 1, hence (100, 41) for a frame at (100, 40).
    QVInvoiceTableViewImageCell cell(solid(Qt::red, QSizeF(16, 16)), QRectF(0, 0, 20, 17));
    // Half a point of room above rounds up; the icon sits 2 points left of the centre.
    EXPECT_EQ(cell.imageOriginInFrame(QRectF(100, 40, 20, 17)), QPointF(100, 41));
    QImage drawn = cell.imageOfBounds();
    EXPECT_EQ(drawn.pixelColor(8, 8).alpha(), 0) << "an invisible cell draws nothing";
    cell.setCellVisible(true);
    drawn = cell.imageOfBounds();
    // The icon covers columns 0 to 15 and rows 1 to 16. Two opposite corners are probed inside it,
    // then one pixel just above and one just to the right.
    EXPECT_EQ(drawn.pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(15, 16), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(16, 8).alpha(), 0);
}

TEST(InvoiceTableCells, TheSortArrowSitsEightPointsFromTheRightEdge)
{
    // x is 120 - 9 - 8 = 103. y is half the spare height plus one point: (23 - 8) / 2 + 1 = 8.5,
    // and for the 20 point frame below (20 - 6) / 2 + 1 = 8.
    EXPECT_EQ(QVInvoiceTableViewHeaderCell::sortIndicatorPoint(QRectF(0, 0, 120, 23), QSizeF(9, 8)), QPointF(103, 8.5));
    // Frames moved down for the engraved passes keep the arrow where it was.
    EXPECT_EQ(QVInvoiceTableViewHeaderCell::sortIndicatorPoint(QRectF(0, 5, 120, 23), QSizeF(9, 8)), QPointF(103, 8.5));
    EXPECT_EQ(QVInvoiceTableViewHeaderCell::sortIndicatorPoint(QRectF(200, 0, 100, 20), QSizeF(9, 6)), QPointF(283, 8));
    EXPECT_EQ(QVInvoiceTableViewHeaderCell::separatorPoint(QRectF(200, 0, 100, 20)), QPointF(299, 0));
}

TEST(InvoiceTableCells, TheSortedColumnDrawsTheDarkerBackgroundAndItsArrow)
{
    const QImage plain = header(QStringLiteral("Total"), TableColumn::SortIndicator::None);
    const QImage sorted = header(QStringLiteral("Total"), TableColumn::SortIndicator::Ascending);
    // Away from the title, the lines and the arrow: the background alone.
    const QPoint background(6, 16);
    EXPECT_GT(plain.pixelColor(background).lightness(), sorted.pixelColor(background).lightness())
        << "the sorted column is darker";
    // The arrow's room: the same as the background unless sorted.
    const QRect arrow(103, 8, 9, 7);
    // Each pixel is compared with the background in its own row, so a background that changes from
    // top to bottom does not count as a difference.
    int differing = 0;
    for (int y = arrow.top(); y <= arrow.bottom(); ++y)
        for (int x = arrow.left(); x <= arrow.right(); ++x)
            differing += plain.pixelColor(x, y) != plain.pixelColor(background.x(), y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "no arrow on a column that is not sorted";
    int arrowPixels = 0;
    // The arrow's edges may blend into the background, so a handful of clearly dark pixels is
    // enough and no exact shape is demanded.
    for (int y = arrow.top(); y <= arrow.bottom(); ++y)
        for (int x = arrow.left(); x <= arrow.right(); ++x)
            arrowPixels += sorted.pixelColor(x, y).lightness() < 150 ? 1 : 0;
    EXPECT_GT(arrowPixels, 5);
}

TEST(InvoiceTableCells, BothHeaderLinesAndTheSeparator)
{
    // Both backgrounds are tried, since the lines must appear on a sorted column as well as on a
    // plain one. Row 22 is the last of the 23, and row 0 must stay free of the line below it.
    for (auto sort : {TableColumn::SortIndicator::None, TableColumn::SortIndicator::Descending}) {
        const QImage drawn = header(QStringLiteral("Status"), sort);
        EXPECT_TRUE(near(drawn.pixelColor(20, 22), lineGrey())) << "the bottom edge";
        EXPECT_TRUE(near(drawn.pixelColor(20, 1), lineGrey())) << "one point below the top";
        EXPECT_FALSE(near(drawn.pixelColor(20, 0), lineGrey()));
    }
    // The title is the one input that differs, so a change in column 119 and none in 118 shows a
    // separator one pixel wide that goes with a titled header.
    const QImage titled = header(QStringLiteral("Status"), TableColumn::SortIndicator::None);
    const QImage untitled = header(QString(), TableColumn::SortIndicator::None);
    // The separator's left edge lies one point inside the right edge.
    EXPECT_NE(titled.pixelColor(119, 11), untitled.pixelColor(119, 11));
    EXPECT_EQ(titled.pixelColor(118, 11), untitled.pixelColor(118, 11));
}

TEST(InvoiceTableCells, TheCornerDrawsOnlyTheTopLine)
{
    QVInvoiceTableViewCornerView corner(QRectF(0, 0, 15, 20));
    const QImage drawn = corner.imageOfBounds();
    EXPECT_TRUE(near(drawn.pixelColor(7, 1), lineGrey()));
    EXPECT_FALSE(near(drawn.pixelColor(7, 19), lineGrey())) << "no bottom line";
    // Full alpha in the middle shows that the corner paints a background and not just its line.
    EXPECT_EQ(drawn.pixelColor(7, 10).alpha(), 255);
}
