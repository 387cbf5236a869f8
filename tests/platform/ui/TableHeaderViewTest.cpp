/*
 * Drives a table's header with mouse events sent through its window, and checks the columns'
 * widths and order and what the table's delegate is told. Log is both data source and delegate and
 * writes the column calls down as short strings, so one list comparison covers which calls came,
 * in what order and with which values. The points used in the tests rest on the fixture's column
 * edges at x 100, 160 and 240.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableHeaderView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

using platform::TableColumn;
using platform::TableHeaderView;
using platform::ViewTableView;

namespace {

class Log : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfRowsInTableView(ViewTableView *) override { return 10; }
    void tableViewColumnDidMove(ViewTableView *, int from, int to) override
    {
        events.append(QStringLiteral("move %1>%2").arg(from).arg(to));
    }
    void tableViewColumnDidResize(ViewTableView *, TableColumn *column, double) override
    {
        // The width is read from the column during the call, so an entry such as "resize b 75"
        // also shows that the new width was in place before the delegate was told.
        events.append(QStringLiteral("resize %1 %2").arg(column->identifier()).arg(column->width()));
    }
    void tableViewDidClickTableColumn(ViewTableView *, TableColumn *column) override
    {
        events.append(QStringLiteral("click %1").arg(column->identifier()));
    }
    QStringList events;
};

// Columns a (100), b (60, 40 to 90), c (80) under a 23-point header.
struct Fixture {
    Fixture()
    {
        window = uitest::makeWindow(400, 200);
        auto *scrollView = new platform::ScrollView(QRectF(0, 0, 400, 200));
        table = new ViewTableView(QRectF(0, 0, 400, 177));
        // Without spacing the edges are plain sums of the widths: 100, 100 + 60 = 160, 160 + 80 =
        // 240.
        table->setIntercellSpacing(QSizeF(0, 0));
        table->addTableColumn(QStringLiteral("a"), 100);
        TableColumn *b = table->addTableColumn(QStringLiteral("b"), 60);
        b->setMinWidth(40);
        b->setMaxWidth(90);
        table->addTableColumn(QStringLiteral("c"), 80);
        header = new TableHeaderView(QRectF(0, 0, 400, 23));
        header->setTableView(table);
        table->setHeaderView(header);
        // Log is attached after the columns and their limits are set, so nothing done to them
        // before this can show up in events.
        table->setDataSource(&log);
        table->setDelegate(&log);
        scrollView->setDocumentView(table);
        window->setContentView(scrollView);
        table->reloadData();
    }
    // The window goes in the destructor's body, before the members do, so the log the table points
    // to outlives it.
    ~Fixture() { delete window; }
    QStringList order() const
    {
        QStringList ids;
        for (TableColumn *c : table->tableColumns())
            ids.append(c->identifier());
        return ids;
    }

    Log log;
    platform::Window *window = nullptr;
    ViewTableView *table = nullptr;
    TableHeaderView *header = nullptr;
};

} // namespace

TEST(TableHeaderView, SitsAboveTheTableAndFindsColumns)
{
    Fixture f;
    EXPECT_EQ(f.header->frame().height(), 23);
    EXPECT_EQ(f.header->columnAtPoint(QPointF(50, 5)), 0);
    EXPECT_EQ(f.header->columnAtPoint(QPointF(150, 5)), 1);
    // The columns end at 240, so 390 is over none of them.
    EXPECT_EQ(f.header->columnAtPoint(QPointF(390, 5)), -1);
    EXPECT_EQ(f.header->headerRectOfColumn(2), QRectF(160, 0, 80, 23));
    // Two points left of the edge at 160 counts as on it, and the edge belongs to b, the column on
    // its left. At 130, the middle of b, no edge is near.
    EXPECT_EQ(f.header->resizableColumnAtPoint(QPointF(158, 5)), 1);
    EXPECT_EQ(f.header->resizableColumnAtPoint(QPointF(130, 5)), -1);
}

TEST(TableHeaderView, DraggingAnEdgeResizesWithinTheColumnsLimits)
{
    Fixture f;
    // The right edge of b lies at x 160; the header starts at the window's top.
    uitest::press(f.window, QPointF(160, 10));
    // The pointer is 15 right of the press, so b goes from 60 to 75. The next drag asks for 60 +
    // 100 = 160 and is held at 90; the last asks for 60 - 60 = 0 and is held at 40.
    uitest::drag(f.window, QPointF(175, 10));
    EXPECT_EQ(f.table->tableColumnAt(1)->width(), 75);
    uitest::drag(f.window, QPointF(260, 10));
    EXPECT_EQ(f.table->tableColumnAt(1)->width(), 90) << "the maximum holds";
    uitest::drag(f.window, QPointF(100, 10));
    EXPECT_EQ(f.table->tableColumnAt(1)->width(), 40) << "the minimum holds";
    uitest::release(f.window, QPointF(100, 10));
    // One entry for each drag, with the width after limiting; the release adds none.
    EXPECT_EQ(f.log.events, (QStringList{"resize b 75", "resize b 90", "resize b 40"}));
    EXPECT_EQ(f.order(), (QStringList{"a", "b", "c"}));
}

TEST(TableHeaderView, DraggingATitlePastHalfANeighbourSwapsThem)
{
    Fixture f;
    uitest::press(f.window, QPointF(50, 10));
    // Moved by 10, a's right edge is at 110, short of b's middle at 130. The drag is already under
    // way, though nothing has swapped.
    uitest::drag(f.window, QPointF(60, 10));
    EXPECT_EQ(f.header->draggedColumn(), 0);
    EXPECT_EQ(f.order(), (QStringList{"a", "b", "c"})) << "not yet past half of b";
    uitest::drag(f.window, QPointF(85, 10)); // a's right edge reaches 135, past b's middle at 130
    EXPECT_EQ(f.order(), (QStringList{"b", "a", "c"}));
    // The dragged column is known by its present index, so it changes from 0 to 1 with the swap.
    EXPECT_EQ(f.header->draggedColumn(), 1);
    uitest::release(f.window, QPointF(85, 10));
    EXPECT_EQ(f.header->draggedColumn(), -1);
    // The release that ends a drag does not count as a click as well.
    EXPECT_EQ(f.log.events, QStringList{"move 0>1"});
}

TEST(TableHeaderView, AClickWithoutDragIsAClickOnTheColumn)
{
    Fixture f;
    // 200 is the middle of c, 40 from either edge, so the press is on the title and starts no
    // resize.
    uitest::click(f.window, QPointF(200, 10));
    EXPECT_EQ(f.log.events, QStringList{"click c"});
    // With reordering off, the same kind of drag, from a's title well past b's middle, must leave
    // the order alone.
    f.table->setAllowsColumnReordering(false);
    uitest::press(f.window, QPointF(50, 10));
    uitest::drag(f.window, QPointF(200, 10));
    uitest::release(f.window, QPointF(200, 10));
    EXPECT_EQ(f.order(), (QStringList{"a", "b", "c"}));
}

TEST(TableHeaderView, ResizeCursorsSitOnTheEdges)
{
    Fixture f;
    // Takes away the cursor at c's edge, 240, which leaves those at 100 and 160.
    f.table->tableColumnAt(2)->setResizable(false);
    // Emptied first, so the rectangles counted below come from this one reset.
    f.header->discardCursorRects();
    f.header->resetCursorRects();
    const auto &rects = f.header->cursorRects();
    ASSERT_EQ(rects.size(), 2u);
    // Each rectangle reaches 3 points to both sides of its edge: 100 - 3 = 97 and 160 - 3 = 157, 6
    // wide and as high as the header.
    EXPECT_EQ(rects[0].rect, QRectF(97, 0, 6, 23));
    EXPECT_EQ(rects[1].rect, QRectF(157, 0, 6, 23));
}
