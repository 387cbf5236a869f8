/*
 * Checks the small parts around a list: the title bar with its underline and tail strip, the info
 * view, and the labels and separators of a column header. Most tests build one view without a
 * window, change it and read back its frame, its flags or pixels of its rendered image. The last
 * one needs a window and a logging parent, because clicks have to travel through real event
 * delivery to three action lists. Its counters live on the stack and must outlast the window.
 */
#include <gtest/gtest.h>

#include "../platform/ui/UiTestSupport.h"
#include "KitTestSupport.h"
#include "kit/QVGrayLabel.h"
#include "kit/QVHorizontalTailImage.h"
#include "kit/QVInfoTopView.h"
#include "kit/QVItemListHeaderItem.h"
#include "kit/QVItemListHeaderSeparator.h"
#include "kit/QVLabel.h"
#include "kit/QVLabelWithSort.h"
#include "kit/QVTitleShadowLine.h"
#include "kit/QVTitleView.h"
#include "kit/ZVGraphics.h"
#include "platform/ui/AnimationContext.h"

#include <limits>

using kittest::ParentLog;
using platform::Image;

namespace {

class Counter : public QObject {
public:
    void heard(QObject *) { ++count; }
    int count = 0;
};

} // namespace

TEST(TitleBar, AlwaysThirtyFiveHighWithItsLabelOnTop)
{
    QVTitleView title(QRectF(0, 0, 400, 50));
    // The height asked for is overruled: 50 becomes 35. The label takes the full width and leaves
    // 2 of the 35 points free.
    EXPECT_EQ(title.frame(), QRectF(0, 0, 400, 35));
    EXPECT_EQ(title.label()->frame(), QRectF(0, 0, 400, 33));
    EXPECT_EQ(title.label()->horizontalAlignment(), 2u);
    title.setFrame(QRectF(0, 0, 600, 35));
    EXPECT_EQ(title.label()->frame().width(), 600);
    EXPECT_FALSE(title.drawShadow());
    title.setDrawShadow(true);
    EXPECT_TRUE(title.drawShadow());
    EXPECT_FALSE(title.imageOfBounds().isNull());
}

TEST(TitleBar, UnderlineKeepsThreePointsAndFadesItsStrip)
{
    QVTitleShadowLine line(QRectF(0, 0, 120, 40));
    EXPECT_EQ(line.frame().height(), 3);
    line.setFrame(QRectF(5, 5, 200, 17));
    // Position and width are taken as given, and only the height is held at 3, on a later resize
    // as well as at construction.
    EXPECT_EQ(line.frame(), QRectF(5, 5, 200, 3));
    EXPECT_EQ(line.tailImageView()->alphaValue(), 0);
    EXPECT_EQ(line.tailImageView()->frame(), QRectF(0, 0, 200, 2));
    // The line is the top row of the unflipped view.
    const QImage drawn = line.imageOfBounds();
    EXPECT_EQ(drawn.pixelColor(10, 0), QColor(178, 192, 203));
    line.setShadowVisible(true);
    // The target value is set at once while the presented value still lags behind, which is how a
    // running fade can be seen without waiting for it.
    EXPECT_EQ(line.tailImageView()->alphaValue(), 1);
    EXPECT_LT(line.tailImageView()->presentationAlphaValue(), 1) << "fades in";
    // Asking for the state it already has must leave it shown, not toggle it.
    line.setShadowVisible(true);
    EXPECT_TRUE(line.shadowVisible());
    line.setShadowVisible(false);
    EXPECT_EQ(line.tailImageView()->alphaValue(), 0);
}

TEST(TitleBar, TailImageRepeatsAcrossTheWidth)
{
    QVHorizontalTailImage tail(QRectF(0, 0, 20, 2));
    EXPECT_EQ(tail.imageOfBounds().pixelColor(19, 1).alpha(), 0);
    // A 7 point image across 20 points starts at 0, 7 and 14, and the third copy is cut off at the
    // edge. The samples sit on both sides of the first seam, at the start of the third copy and on
    // the last column.
    tail.setImage(kittest::solidImage(Qt::red, QSizeF(7, 2)));
    const QImage drawn = tail.imageOfBounds();
    for (int x : {0, 6, 7, 14, 19})
        EXPECT_EQ(drawn.pixelColor(x, 1), QColor(Qt::red)) << x;
    tail.setImage(kittest::solidImage(Qt::red, QSizeF(0, 2)));
    // Stepping by a width of 0 would never reach the right edge, so the check here is simply that
    // the call returns.
    tail.imageOfBounds(); // ends although the image has no width
}

TEST(TitleBar, InfoTopViewDefaults)
{
    QVInfoTopView view;
    EXPECT_EQ(view.spacing(), 0);
    EXPECT_EQ(view.smallSpacing(), 0);
    EXPECT_EQ(view.maxFieldWidth(), 100);
    EXPECT_FALSE(view.isFlipped());
}

TEST(HeaderPieces, StyledLabelsAlign)
{
    EXPECT_EQ(QVLabel().horizontalAlignment(), 0u);
    EXPECT_EQ(QVGrayLabel().horizontalAlignment(), 1u);
    QVItemListHeaderItem item;
    EXPECT_EQ(item.minWidth(), 0);
    // The default limit is the largest float, widened to double. Comparing with the largest double
    // would fail.
    EXPECT_EQ(item.maxWidth(), double(std::numeric_limits<float>::max()));
    EXPECT_FALSE(item.fixed());
    EXPECT_FALSE(item.isSortVisible());
    EXPECT_TRUE(item.acceptsFirstResponder());
    QVItemListHeaderSeparator separator(QRectF(3, 4, 1, 1));
    separator.sizeToFit();
    // Fitting changes the size to 5 by 21 and leaves the origin where it was.
    EXPECT_EQ(separator.frame(), QRectF(3, 4, 5, 21));
}

TEST(HeaderPieces, SortArrowNeedsHasSort)
{
    QVLabelWithSort label;
    // Without hasSort the request has no visible effect. The flag has to be set first and the
    // arrow asked for afterwards, as the lines below do.
    label.setSortVisible(true);
    EXPECT_FALSE(label.isSortVisible());
    label.setHasSort(true);
    label.setSortVisible(true);
    EXPECT_TRUE(label.isSortVisible());
    label.setHasSort(false);
    // Taking the ability to sort away hides an arrow that was showing, without a separate call.
    EXPECT_FALSE(label.isSortVisible());
}

TEST(HeaderPieces, ArrowTakesTextWidthBeyondTheRightInset)
{
    QVLabelWithSort label(QRectF(0, 0, 100, 20));
    label.setHasSort(true);
    label.setSortVisible(true);
    const double arrow = ZVGraphics::imageRect(Image::named("cTableViewHeaderSortDown.png")).width();
    // The right side loses the larger of the inset and the arrow plus 6, not their sum. With an
    // arrow 8 wide, insets of 0 and 14 both leave 86 points, and an inset of 18 leaves 82.
    EXPECT_EQ(label.textRect().width(), 100 - (arrow + 6));
    label.setRightInset(arrow + 6);
    EXPECT_EQ(label.textRect().width(), 100 - (arrow + 6)) << "the inset already holds the arrow";
    label.setRightInset(arrow + 10);
    EXPECT_EQ(label.textRect().width(), 100 - (arrow + 10));
    label.setLeftInset(5);
    EXPECT_EQ(label.textRect().left(), 5);
}

TEST(HeaderPieces, ClicksSortAndDragsDoNot)
{
    platform::Window *window = uitest::makeWindow(300, 100);
    auto *root = new ParentLog(QRectF(0, 0, 300, 100));
    window->setContentView(root);
    auto *title = new QVLabelWithSort(QRectF(10, 10, 100, 20));
    root->addSubview(title);
    // The action lists point at these counters, so the window is deleted explicitly at the end,
    // before they go out of scope.
    Counter downs, ups, sorts;
    title->mouseDownActions()->addTarget(&downs, &Counter::heard);
    title->mouseUpActions()->addTarget(&ups, &Counter::heard);
    title->sortChangedAction()->addTarget(&sorts, &Counter::heard);
    uitest::click(window, QPointF(20, 20));
    EXPECT_EQ(downs.count, 1);
    EXPECT_EQ(ups.count, 1);
    EXPECT_EQ(sorts.count, 0) << "no sort without hasSort";
    title->setHasSort(true);
    uitest::click(window, QPointF(20, 20));
    EXPECT_EQ(sorts.count, 1);
    // The first click on a column only reports the sort. The direction turns once the arrow is
    // showing, as the next click proves.
    EXPECT_TRUE(title->asc()) << "the arrow was not shown: the direction stays";
    title->setSortVisible(true);
    uitest::click(window, QPointF(20, 20));
    EXPECT_FALSE(title->asc());
    EXPECT_EQ(sorts.count, 2);
    uitest::press(window, QPointF(20, 20));
    // Moves by 4 points and stays within the label, which reaches from x 10 to 110. It is the
    // movement that cancels the sort, not leaving the label.
    uitest::drag(window, QPointF(24, 20));
    uitest::release(window, QPointF(24, 20));
    EXPECT_FALSE(title->asc()) << "a drag never sorts";
    EXPECT_EQ(sorts.count, 2);
    // Three clicks and the end of the drag: a release is reported even when it does not sort, and
    // the parent view sees all four as well.
    EXPECT_EQ(ups.count, 4);
    EXPECT_EQ(root->log.count("up"), 4);
    delete window;
}
