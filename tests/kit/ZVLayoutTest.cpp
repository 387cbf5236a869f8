/*
 * Pins down the arithmetic of the layout lists and of the ZVGUI frame helpers, mostly with exact
 * rectangles worked out by hand. The list tests fill a list with views, set borders, spacing and
 * alignment, and call sizeToFit, which first sizes the children and then places them and adjusts
 * the list. The settings have no effect on frames before that call. The helper tests act on a
 * view's frame directly, and several of those operations need a superview to measure against.
 */
#include <gtest/gtest.h>

#include "../platform/ui/UiTestSupport.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGridList.h"
#include "kit/ZVGridListItem.h"
#include "kit/ZVVerticalList.h"
#include "kit/ZVView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::View;

namespace {

// Sizes itself to a fixed size (keeping its origin), as labels and buttons do.
class Item : public View, public ZVGridListItem {
public:
    // The size is only remembered here. The frame does not take it until sizeToFit runs, so a list
    // that skipped that call would show up as a wrong frame.
    explicit Item(QSizeF size) : m_size(size) {}
    void sizeToFit() override { setFrame(QRectF(frame().topLeft(), m_size)); }

private:
    QSizeF m_size;
};

// Builds a list, or fills the one passed as into, in which case width is ignored. The caller takes
// over a new list: the tests hold it in a unique_ptr.
ZVGridList *list(double width, unsigned long long alignment, QList<QSizeF> sizes, ZVGridList *into = nullptr)
{
    ZVGridList *l = into ? into : new ZVGridList(QRectF(0, 0, width, 10));
    l->setHorizontalAlignment(alignment);
    for (const QSizeF &s : sizes)
        l->addView(new Item(s));
    return l;
}

// Follows the layout order of views(), which can differ from the drawing order of subviews().
QList<QRectF> frames(const ZVGridList *l)
{
    QList<QRectF> out;
    for (View *v : l->views())
        out.append(v->frame());
    return out;
}

} // namespace

TEST(LayoutLists, EmptyListsTakeTheirBorders)
{
    for (unsigned long long alignment : {0ull, 1ull, 2ull}) {
        ZVGridList grid(QRectF(5, 5, 100, 50));
        grid.setHorizontalAlignment(alignment);
        grid.setTopBorder(3);
        grid.setBottomBorder(4);
        grid.sizeToFit();
        // With nothing to place, the height is 3 + 4 = 7 for each alignment; origin and width are
        // kept.
        EXPECT_EQ(grid.frame(), QRectF(5, 5, 100, 7));
    }
    ZVVerticalList vertical(QRectF(0, 0, 100, 50));
    vertical.setTopBorder(3);
    vertical.setBottomBorder(4);
    vertical.sizeToFit();
    EXPECT_EQ(vertical.frame().height(), 7);
}

TEST(LayoutLists, FlowingRowsWrapAndMeasureTheGapWithTheWrappingView)
{
    std::unique_ptr<ZVGridList> l(list(100, 0, {{40, 10}, {40, 10}, {40, 30}, {10, 5}}));
    l->setLeftBorder(5);
    l->setRightBorder(5);
    l->setTopBorder(2);
    l->setBottomBorder(3);
    l->setHorizontalSpacing(4);
    l->setVerticalSpacing(6);
    // The second view starts at 5 + 40 + 4 = 49. The third would start at 93 and end at 133, past
    // the limit of 95, so it wraps to y = 2 + 30 + 6 = 38; using the first row's height would give
    // 18. The list ends up 46 high although the third view reaches down to 68.
    l->sizeToFit();
    // The third view wraps; its row gap is measured with its own, taller, height.
    EXPECT_EQ(frames(l.get()), (QList<QRectF>{{5, 2, 40, 10}, {49, 2, 40, 10}, {5, 38, 40, 30}, {49, 38, 10, 5}}));
    // The list ends at the last view's bottom, not the lowest one.
    EXPECT_EQ(l->frame().height(), 38 + 5 + 3);
}

TEST(LayoutLists, AViewWiderThanTheRowStandsAlone)
{
    std::unique_ptr<ZVGridList> l(list(100, 0, {{150, 10}, {20, 10}, {20, 10}}));
    l->sizeToFit();
    // The first view stays on the first row even though 150 exceeds 100. The next one wraps below
    // it, and the third still fits beside the second.
    EXPECT_EQ(frames(l.get()), (QList<QRectF>{{0, 0, 150, 10}, {0, 10, 20, 10}, {20, 10, 20, 10}}));
}

TEST(LayoutLists, RightAlignedSingleRowGoesPastTheLeftEdge)
{
    std::unique_ptr<ZVGridList> l(list(100, 1, {{40, 10}, {40, 10}, {40, 10}}));
    l->setRightBorder(5);
    l->setLeftBorder(50);
    l->setHorizontalSpacing(2);
    l->sizeToFit();
    // Placement runs from the right: 100 - 5 - 40 = 55, then 55 - 2 - 40 = 13, then -29. This
    // alignment neither wraps nor honours the left border of 50.
    EXPECT_EQ(frames(l.get()), (QList<QRectF>{{55, 0, 40, 10}, {13, 0, 40, 10}, {-29, 0, 40, 10}}));
}

TEST(LayoutLists, CentredRowCutsTheRunningTotal)
{
    std::unique_ptr<ZVGridList> l(list(100, 2, {{10.6, 10}, {10.6, 10}}));
    // Gives the first view a y of its own, so the check below can tell an untouched y from one set
    // by the layout.
    l->views()[0]->setFrameOrigin(QPointF(0, 7));
    l->setTopBorder(30);
    l->sizeToFit();
    // Total 20 (10, then the whole part of 20.6): x = (100 - 20) / 2 = 40.
    EXPECT_EQ(l->views()[0]->frame(), QRectF(40, 7, 10.6, 10)) << "keeps its own y; no top border";
    // The second view lands on 50, not 50.6: the fraction is dropped from its position as well as
    // from the total.
    EXPECT_EQ(l->views()[1]->frame().x(), 50);
}

TEST(LayoutLists, ViewsThatCannotSizeThemselvesStayEmpty)
{
    ZVGridList grid(QRectF(0, 0, 100, 10));
    auto *plain = new View(QRectF(3, 3, 30, 30));
    grid.addView(plain);
    grid.sizeToFit();
    // The old 30 by 30 size is lost: the list resets the frame before asking the view to size
    // itself, and a plain View does not respond.
    EXPECT_EQ(plain->frame(), QRectF(0, 0, 0, 0));
    ZVVerticalList vertical(QRectF(0, 0, 100, 10));
    vertical.setLeftBorder(10);
    vertical.setRightBorder(20);
    vertical.setVerticalSpacing(5);
    auto *bare = new View(QRectF(3, 3, 30, 30));
    vertical.addView(bare);
    vertical.addView(new Item(QSizeF(15, 12)));
    vertical.sizeToFit();
    // A vertical list offers the width between its borders, 100 - 10 - 20 = 70, and no height. The
    // empty view still counts for spacing, so the next one starts at y 5 and the total is 5 + 12 =
    // 17.
    EXPECT_EQ(bare->frame(), QRectF(10, 0, 70, 0));
    EXPECT_EQ(vertical.views()[1]->frame(), QRectF(10, 5, 15, 12));
    EXPECT_EQ(vertical.frame().height(), 17);
}

// A list sizes every view that answers sizeToFit, other lists included: a
// list inside a list gets the height of what it holds, and what follows it is
// placed below that.
TEST(LayoutLists, NestedListsAreSizedBeforeTheyArePlaced)
{
    ZVVerticalList outer(QRectF(0, 0, 100, 10));
    outer.setLeftBorder(5);
    outer.setRightBorder(5);
    outer.setVerticalSpacing(2);
    outer.addView(new Item(QSizeF(30, 10)));
    // Three items of 40 in 90 points: two in the first row, one in the second.
    ZVGridList *grid = list(0, 0, {{40, 10}, {40, 10}, {40, 10}}, new ZVGridList(QRectF(0, 0, 10, 10)));
    grid->setVerticalSpacing(3);
    grid->setBottomBorder(1);
    outer.addView(grid);
    auto *inner = new ZVVerticalList(QRectF(0, 0, 10, 10));
    inner->addView(new Item(QSizeF(20, 7)));
    inner->addView(new Item(QSizeF(20, 8)));
    outer.addView(inner);
    outer.addView(new Item(QSizeF(30, 10)));
    outer.sizeToFit();
    // The grid gets the outer width of 90 before it lays itself out, so its height is 10 + 3 + 10
    // + 1 = 24. The inner list follows at 12 + 24 + 2 = 38 and the last item at 38 + 15 + 2 = 55.
    // Placing the views before sizing them would make these positions wrong.
    EXPECT_EQ(grid->frame(), QRectF(5, 12, 90, 24));
    EXPECT_EQ(frames(grid), (QList<QRectF>{{0, 0, 40, 10}, {40, 0, 40, 10}, {0, 13, 40, 10}}));
    EXPECT_EQ(inner->frame(), QRectF(5, 38, 90, 15));
    EXPECT_EQ(outer.views().last()->frame(), QRectF(5, 55, 30, 10));
    EXPECT_EQ(outer.frame().height(), 65);

    // In a flowing grid the nested list starts without width, one item a row.
    ZVGridList flowing(QRectF(0, 0, 100, 10));
    auto *column = new ZVVerticalList(QRectF(0, 0, 10, 10));
    column->addView(new Item(QSizeF(20, 7)));
    flowing.addView(column);
    flowing.sizeToFit();
    EXPECT_EQ(column->frame(), QRectF(0, 0, 0, 7));
    EXPECT_EQ(flowing.frame().height(), 7);
}

// A kit view that answers sizeToFit without being declared a layout item is
// sized too; a kit view that does not answer keeps the zero size.
TEST(LayoutLists, KitViewsThatAnswerSizeToFitAreSized)
{
    // Overrides sizeToFit without naming any layout interface, to show that answering the call is
    // enough.
    struct Sized : ZVView {
        using ZVView::ZVView;
        void sizeToFit() override { setFrameSize(QSizeF(25, 9)); }
    };
    ZVVerticalList vertical(QRectF(0, 0, 100, 10));
    auto *sized = new Sized(QRectF(0, 0, 1, 1));
    auto *plain = new ZVView(QRectF(0, 0, 50, 50));
    vertical.addView(sized);
    vertical.addView(plain);
    vertical.sizeToFit();
    // The view's own 25 replaces the 100 it was offered, while the plain view below keeps the
    // offered width with no height.
    EXPECT_EQ(sized->frame(), QRectF(0, 0, 25, 9));
    EXPECT_EQ(plain->frame(), QRectF(0, 9, 100, 0));
    EXPECT_EQ(vertical.frame().height(), 9);
}

TEST(LayoutLists, SettingsMoveNothingUntilTheNextSizeToFit)
{
    std::unique_ptr<ZVGridList> l(list(100, 0, {{40, 10}}));
    l->sizeToFit();
    l->setLeftBorder(20);
    l->setHorizontalAlignment(1);
    EXPECT_EQ(l->views()[0]->frame(), QRectF(0, 0, 40, 10));
    auto *stranger = new View(QRectF(0, 0, 5, 5));
    // Added as an ordinary subview, it is not among the list's views. removeView detaches it all
    // the same but does not delete it, so the test does.
    l->addSubview(stranger);
    l->removeView(stranger);
    EXPECT_EQ(stranger->superview(), nullptr);
    EXPECT_EQ(l->views().size(), 1);
    delete stranger;
    auto *inserted = new Item(QSizeF(5, 5));
    l->insertView(inserted, 0);
    EXPECT_EQ(l->views().first(), inserted);
    EXPECT_EQ(l->subviews().last(), inserted) << "drawing order is the order of addition";
}

TEST(ViewGeometryHelpers, BordersAndSizes)
{
    View super(QRectF(0, 0, 200, 300));
    auto *flipped = new ZVGridList(QRectF(0, 10, 100, 50)); // a flipped view
    super.addSubview(flipped);
    // The top edge moves from 10 to 20 while the bottom stays at 60, so the height shrinks to 40.
    ZVGUI::setTopBorder(20, flipped);
    EXPECT_EQ(flipped->frame(), QRectF(0, 20, 100, 40));
    auto *plain = new View(QRectF(10, 10, 100, 50));
    super.addSubview(plain);
    ZVGUI::setTopBorder(20, plain);
    EXPECT_EQ(plain->frame(), QRectF(10, 10, 100, 50)) << "only for a flipped view";
    // Here too the opposite edge holds: the right side stays at 110, leaving a width of 80.
    ZVGUI::setLeftBorder(30, plain);
    EXPECT_EQ(plain->frame(), QRectF(30, 10, 80, 50));
    plain->setFrame(QRectF(10, 10, 100, 50));
    // The right and bottom borders are measured from the superview's far edges and change only the
    // size: 200 - 20 - 10 = 170, and 300 - 40 - 10 = 250.
    ZVGUI::setRightBorder(20, plain);
    EXPECT_EQ(plain->frame().width(), 170);
    ZVGUI::setBottomBorder(40, plain);
    EXPECT_EQ(plain->frame().height(), 250);
    View loose(QRectF(10, 10, 100, 50));
    ZVGUI::setLeftBorder(30, &loose);
    EXPECT_EQ(loose.frame(), QRectF(10, 10, 100, 50)) << "no superview, no change";
    ZVGUI::setX(5, 60, &loose);
    EXPECT_EQ(loose.frame(), QRectF(5, 10, 60, 50));
    ZVGUI::setY(7, &loose);
    ZVGUI::setWidth(8, &loose);
    ZVGUI::setHeight(9, &loose);
    EXPECT_EQ(loose.frame(), QRectF(5, 7, 8, 9));
    // A null view is accepted and ignored.
    ZVGUI::setX(1, nullptr);
}

TEST(ViewGeometryHelpers, AlignmentCodesDifferBetweenTheOperations)
{
    View super(QRectF(0, 0, 100, 80));
    auto *v = new View(QRectF(7, 7, 51, 20));
    super.addSubview(v);
    // In the single-axis calls 1 centres and 2 moves to the far edge, 100 - 51 = 49. An unknown
    // code such as 7 leaves the view where it is.
    ZVGUI::alignViewHorizontalAlignment(v, 1);
    EXPECT_EQ(v->frame().x(), 25) << "24.5 rounds away from zero";
    ZVGUI::alignViewHorizontalAlignment(v, 2);
    EXPECT_EQ(v->frame().x(), 49);
    ZVGUI::alignViewHorizontalAlignment(v, 7);
    EXPECT_EQ(v->frame().x(), 49);
    ZVGUI::alignViewVerticalAlignment(v, 1);
    EXPECT_EQ(v->frame().y(), 30);
    // In alignView the codes are the other way round: 2 centres and 1 moves to the far edge, here
    // (49, 60). Swapping one call for the other needs the codes swapped too.
    ZVGUI::alignView(v, 2, 2);
    EXPECT_EQ(v->frame().topLeft(), QPointF(25, 30));
    ZVGUI::alignView(v, 1, 1);
    EXPECT_EQ(v->frame().topLeft(), QPointF(49, 60));
    ZVGUI::alignView(v, 0, 0);
    EXPECT_EQ(v->frame().topLeft(), QPointF(0, 0));
}

TEST(ViewGeometryHelpers, MasksHidingAndAncestry)
{
    platform::Window *window = uitest::makeWindow();
    View *content = window->contentView();
    auto *a = new View(QRectF(0, 0, 10, 10));
    auto *b = new View(QRectF(0, 0, 10, 10));
    content->addSubview(a);
    a->addSubview(b);
    a->setAutoresizingMask(34);
    // 34 is 32 + 2, so clearing 32 leaves 2, and enabling 8 then gives 10; other bits survive. The
    // null entry is skipped.
    ZVGUI::disableAutoResizingMaskBits(32, {a, nullptr});
    EXPECT_EQ(a->autoresizingMask(), 2u);
    ZVGUI::enableAutoResizingMaskBits(8, {a});
    EXPECT_EQ(a->autoresizingMask(), 10u);
    ZVGUI::hideViews({a, b});
    EXPECT_TRUE(a->isHidden() && b->isHidden());
    ZVGUI::unhideViews({a, b});
    EXPECT_FALSE(a->isHidden() || b->isHidden());
    // Ancestry is followed through a up to the content view. A view does not count as lying inside
    // itself.
    EXPECT_TRUE(ZVGUI::view(b, content));
    EXPECT_FALSE(ZVGUI::view(b, b));
    EXPECT_FALSE(ZVGUI::view(nullptr, content));
    EXPECT_FALSE(ZVGUI::viewHasFirstResponderSuperView(b));
    struct Accepting : View {
        using View::View;
        bool acceptsFirstResponder() const override { return true; }
    };
    auto *field = new Accepting(QRectF(0, 0, 5, 5));
    content->addSubview(field);
    // Moves a, with b inside it, out of the content view. The search from b now climbs through a
    // and reaches the first responder; it also succeeds when it starts at the first responder.
    field->addSubview(a);
    window->makeFirstResponder(field);
    EXPECT_TRUE(ZVGUI::viewHasFirstResponderSuperView(b));
    EXPECT_TRUE(ZVGUI::viewHasFirstResponderSuperView(field));
    // Fitting keeps the place among the subviews when already inside.
    auto *c = new View(QRectF(0, 0, 1, 1));
    content->addSubview(c);
    // Since a has moved away, field is first and c second. Removing and adding field again would
    // put it behind c, so index 0 shows that it stayed in place.
    ZVGUI::fitSubview(field, content);
    EXPECT_EQ(content->subviews().indexOf(field), 0);
    EXPECT_EQ(field->frame(), content->bounds());
    // This view comes from another parent, so it is moved over and appended after a.
    ZVGUI::fitSubview(c, field);
    EXPECT_EQ(c->superview(), field);
    EXPECT_EQ(field->subviews().last(), c);
    ZVGUI::fitIntoSuperview(b);
    EXPECT_EQ(b->frame(), a->bounds());
    delete window;
}
