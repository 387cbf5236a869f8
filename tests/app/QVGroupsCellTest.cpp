// The sidebar's cell (text frame, icon, overdue marker, badge), the split
// view that keeps the sidebar between 100 and 400 points, and the window's
// content view.

#include "app/QVGroupsCell.h"
#include "app/QVGroupsSplitView.h"
#include "app/QVMainWindowContentView.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A flipped view that draws one cell.
class CellView : public platform::View {
public:
    // The cell is borrowed and read again at each drawing, not copied. Several views share one
    // cell in the tests below, so an image has to be taken before the cell is changed for the next
    // check.
    CellView(QVGroupsCell *cell, const QRectF &cellFrame, bool highlighted)
        : platform::View(QRectF(0, 0, 200, 40)), m_cell(cell), m_cellFrame(cellFrame), m_highlighted(highlighted)
    {
    }
    // With y growing downwards the cell's frame has the same coordinates as the pixels of the
    // image.
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &) override
    {
        // The white ground is what inked() measures against: a pixel that differs from it was
        // drawn by the cell.
        if (auto *context = platform::GraphicsContext::current())
            context->fillRect(bounds(), platform::Color::white(), platform::CompositingOperation::Copy);
        m_cell->drawWithFrame(m_cellFrame, this, m_highlighted, true);
    }

private:
    QVGroupsCell *m_cell;
    QRectF m_cellFrame;
    bool m_highlighted;
};

// The bounding box of the pixels that are clearly not white.
QRect inked(const QImage &image)
{
    // A default QRect is null, and uniting it with a pixel gives that pixel's rectangle. An image
    // without ink therefore returns a null box, which the tests read as nothing drawn.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The limit is a sum of 705 over the three channels. A faint edge of 240, 240, 240
            // makes 720 and is ignored, while 230, 230, 230 makes 690 and counts.
            const QRgb p = image.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) < 3 * 235)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

bool reddish(QRgb p)
{
    // Red has to lead both other channels by more than 60: (200, 60, 60) passes, (200, 150, 60)
    // does not, since 200 is below 210.
    return qRed(p) > 150 && qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
}

TEST(QVGroupsCell, TheTextLiesBetweenTheIconAndTheBadge)
{
    // The text starts 22 points in and is 52 narrower than the frame, so a width of 184 leaves
    // 132. Vertically, take half the spare height, rounded, less one: the text moves down by that
    // and loses twice as much height. For 31 high and 16 natural, 7.5 rounds to 8, which gives 7
    // down and 17 high.
    const struct {
        QRectF frame;
        double natural;
        QRectF text;
    } rows[] = {
        {QRectF(16, 0, 184, 20), 16, QRectF(38, 1, 132, 18)},
        {QRectF(24, 51, 176, 18), 16, QRectF(46, 51, 124, 18)},
        // roundf(1.5) is 2: one point down, two less high.
        {QRectF(0, 0, 100, 20), 17, QRectF(22, 1, 48, 18)},
        {QRectF(0, 0, 100, 31), 16, QRectF(22, 7, 48, 17)},
    };
    for (const auto &row : rows)
        EXPECT_EQ(QVGroupsCell::textFrameForHeight(row.frame, row.natural), row.text) << row.frame.y();

    QVGroupsCell cell;
    EXPECT_TRUE(cell.isSelectable());
    EXPECT_TRUE(cell.isEditable());
    EXPECT_FALSE(cell.hasHighlightColor());
    EXPECT_EQ(cell.textFrame(QRectF(0, 0, 100, 20)).x(), 22);
    EXPECT_EQ(cell.textFrame(QRectF(0, 0, 100, 20)).width(), 48);
}

TEST(QVGroupsCell, TheBadgeIsAsWideAsItsNumberPlusSixteen)
{
    // A count of zero or below has no badge at all, so the padding of 16 is not added either.
    EXPECT_EQ(QVGroupsCell::badgeWidthForCount(0), 0);
    EXPECT_EQ(QVGroupsCell::badgeWidthForCount(-3), 0);
    const double five = ZVFonts::helveticaWithSize(11).widthOfString(QStringLiteral("5"));
    EXPECT_EQ(QVGroupsCell::badgeWidthForCount(5), int(std::roundf(float(five + 16))));
    EXPECT_GT(QVGroupsCell::badgeWidthForCount(1234), QVGroupsCell::badgeWidthForCount(5));
}

TEST(QVGroupsCell, WhatTheCellDrawsAndWhere)
{
    // The right edge is at 200, so the marker is expected near x 173 and y 12. A tolerance of one
    // pixel allows for smoothed edges.
    const QRectF frame(24, 10, 176, 20);
    QVGroupsCell cell;

    // Nothing set: nothing drawn.
    CellView empty(&cell, frame, false);
    EXPECT_TRUE(inked(empty.imageOfBounds().convertToFormat(QImage::Format_RGB32)).isNull());

    // The overdue marker: its top left at 27 points from the right, 2 down.
    cell.setOverdue(true);
    CellView marked(&cell, frame, false);
    const QImage markImage = marked.imageOfBounds().convertToFormat(QImage::Format_RGB32);
    const QRect mark = inked(markImage);
    EXPECT_NEAR(mark.left(), frame.right() - 27, 1);
    EXPECT_NEAR(mark.top(), frame.y() + 2, 1);
    EXPECT_TRUE(reddish(markImage.pixel(mark.left() + 3, mark.center().y())));
    // inked() boxes everything drawn, so each section clears what it set before the next part is
    // measured.
    cell.setOverdue(false);

    // The icon: 2 points in, centred on a height of 22.
    cell.setIcon(platform::Image::named(QStringLiteral("groupProjects.png")));
    CellView withIcon(&cell, frame, false);
    const QRect icon = inked(withIcon.imageOfBounds().convertToFormat(QImage::Format_RGB32));
    ASSERT_FALSE(icon.isNull());
    // The icon's square starts at x 26 and, with (22 - 16) / 2 = 3, at y 13. The picture may have
    // clear margins, so the checks bound the ink and don't demand that it fills the 16 points.
    EXPECT_GE(icon.left(), int(frame.x() + 2));
    EXPECT_LE(icon.right(), int(frame.x() + 2 + 16));
    EXPECT_GE(icon.top(), int(frame.y() + 3));
    EXPECT_LE(icon.bottom(), int(frame.y() + 3 + 16));
    cell.setIcon(platform::Image());

    // The header's title: 6 points left of the cell, in its own grey-blue.
    cell.setTitleText(QStringLiteral("MANAGE"));
    cell.setFont(ZVFonts::myriadProSemiboldWithSize(12));
    CellView header(&cell, QRectF(16, 0, 184, 31), false);
    const QImage headerImage = header.imageOfBounds().convertToFormat(QImage::Format_RGB32);
    const QRect title = inked(headerImage);
    ASSERT_FALSE(title.isNull());
    // The cell starts at 16, so the title is set at 10. The three points of slack leave room for
    // the space before the first letter.
    EXPECT_GE(title.left(), 10);
    EXPECT_LE(title.left(), 13);
    cell.setTitleText(QString());

    // The row's text: dark grey, or white on a selected row.
    cell.setFont(ZVFonts::myriadProRegularWithSize(12));
    cell.setStringValue(QStringLiteral("Invoices"));
    CellView text(&cell, frame, false);
    const QRect words = inked(text.imageOfBounds().convertToFormat(QImage::Format_RGB32));
    ASSERT_FALSE(words.isNull());
    EXPECT_GE(words.left(), int(frame.x() + 22));
    CellView selected(&cell, frame, true);
    // White words on the white ground leave no ink. This also shows that the cell paints no
    // highlight of its own behind them.
    EXPECT_TRUE(inked(selected.imageOfBounds().convertToFormat(QImage::Format_RGB32)).isNull());

    // A count draws its badge 7 points inside the right edge, 3 down.
    cell.setStringValue(QString());
    cell.setCount(5);
    CellView badge(&cell, frame, false);
    const QRect pill = inked(badge.imageOfBounds().convertToFormat(QImage::Format_RGB32));
    ASSERT_FALSE(pill.isNull());
    // The badge ends at 200 - 7 = 193. QRect::right() is the last pixel inside, one less than that
    // edge, hence 192.
    EXPECT_EQ(pill.right(), int(frame.right() - 7) - 1);
    EXPECT_EQ(pill.left(), int(frame.right() - 7) - QVGroupsCell::badgeWidthForCount(5));
    EXPECT_EQ(pill.top(), int(frame.y() + 3));
}

TEST(QVGroupsSplitView, TheDividerStaysBetweenOneAndFourHundredPoints)
{
    QVGroupsSplitView split(QRectF(0, 0, 1000, 600));
    auto *left = new platform::View(QRectF(0, 0, 200, 600));
    auto *right = new platform::View(QRectF(0, 0, 800, 600));
    split.setPanes(left, right);
    split.setPositionOfDividerAtIndex(200, 0);
    EXPECT_EQ(left->frame(), QRectF(0, 0, 200, 600));
    // The divider is one point thick, so the right pane starts at 201 and gets 1000 - 201 = 799.
    EXPECT_EQ(right->frame(), QRectF(201, 0, 799, 600));

    const struct {
        double proposed;
        double position;
    } drags[] = {{50, 100}, {99.5, 100}, {100, 100}, {250, 250}, {400, 400}, {401, 400}, {900, 400}};
    for (const auto &drag : drags) {
        split.dragDividerTo(drag.proposed);
        EXPECT_EQ(split.positionOfDividerAtIndex(0), drag.position) << drag.proposed;
        EXPECT_EQ(right->frame().x(), drag.position + 1);
    }
    EXPECT_EQ(split.splitViewConstrainMinCoordinateOfSubviewAt(3, 0), 100);
    EXPECT_EQ(split.splitViewConstrainMaxCoordinateOfSubviewAt(700, 0), 400);
    EXPECT_EQ(split.minPossiblePositionOfDividerAtIndex(1), 100);
    // The possible minimum of divider 0 is 0 although a drag stops at 100, so the two answers are
    // not interchangeable.
    EXPECT_EQ(split.minPossiblePositionOfDividerAtIndex(0), 0);
    const QColor divider = split.dividerColor().toQColor();
    EXPECT_EQ(divider.red(), 95);
    EXPECT_EQ(divider.green(), 108);
    EXPECT_EQ(divider.blue(), 118);

    // The window grows: the sidebar keeps its width.
    split.dragDividerTo(180);
    split.setFrame(QRectF(0, 0, 1300, 700));
    EXPECT_EQ(left->frame(), QRectF(0, 0, 180, 700));
    // The right pane takes up the whole change: 1300 - 181 = 1119.
    EXPECT_EQ(right->frame(), QRectF(181, 0, 1119, 700));
}

TEST(QVGroupsSplitView, TheUserDragsTheDividerWithTheMouse)
{
    platform::Window *window = uitest::makeWindow(800, 400);
    auto *split = new QVGroupsSplitView(QRectF(0, 0, 800, 400));
    split->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    split->setPanes(new platform::View(QRectF(0, 0, 200, 400)), new platform::View(QRectF(0, 0, 600, 400)));
    split->setPositionOfDividerAtIndex(200, 0);
    window->setContentView(split);
    // A point off the divider still takes it.
    uitest::press(window, QPointF(202, 100));
    // The press was 2 points right of the divider at 200, and that distance is kept while
    // dragging. 52 asks for 50 and stops at 100, 702 asks for 700 and stops at 400, and 302 gives
    // 300.
    uitest::drag(window, QPointF(52, 100));
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 100);
    uitest::drag(window, QPointF(702, 100));
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 400);
    uitest::drag(window, QPointF(302, 100));
    uitest::release(window, QPointF(302, 100));
    EXPECT_EQ(split->positionOfDividerAtIndex(0), 300);
    // Further away the panes get the mouse.
    EXPECT_NE(window->hitTest(QPointF(250, 100)), split);
    // One point beside the divider at 300 the split view still answers for the mouse.
    EXPECT_EQ(window->hitTest(QPointF(299, 100)), split);

    // The divider is drawn in its colour.
    const QImage image = split->imageOfBounds().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(300, 50), split->dividerColor().toQColor().rgb());
    delete window;
}

TEST(QVMainWindowContentView, APressOnItsBackgroundNeverMovesTheWindow)
{
    QVMainWindowContentView content(QRectF(0, 0, 100, 100));
    EXPECT_FALSE(content.mouseDownCanMoveWindow());
    // A plain view would let it.
    platform::View plain(QRectF(0, 0, 100, 100));
    EXPECT_TRUE(plain.mouseDownCanMoveWindow());
}

} // namespace
