/*
 * Checks a table's row and column geometry, its making and reuse of cell views, its selection by
 * code and by clicks, and its drawing. One object serves as data source and delegate and counts
 * what it is asked, so the tests can tell how much work the table did as well as what it shows.
 * The fixture sets up the table in a 300 x 200 scroll view and loads it last, once the row count
 * is known. Scrolling goes through the clip view, and clicks through the window.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "UiTestSupport.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

using platform::ScrollView;
using platform::TableColumn;
using platform::View;
using platform::ViewTableView;
using platform::Window;

namespace {

class Cell : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    // Which row the view was last filled for; after reuse it shows whether the delegate was asked
    // again.
    int row = -1;
};

// Rows of 34 points (every fifth 60), cells reused under "cell"; counts what
// it is asked.
class Rows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfRowsInTableView(ViewTableView *) override { return rows; }
    View *tableViewViewForTableColumn(ViewTableView *table, TableColumn *, int row) override
    {
        ++viewsAsked;
        auto *cell = static_cast<Cell *>(table->makeViewWithIdentifier(QStringLiteral("cell")));
        // Null means that no view is waiting for reuse, so this branch counts real creations while
        // the counter above counts requests.
        if (!cell) {
            ++viewsMade;
            cell = new Cell(QRectF());
            cell->setObjectName(QStringLiteral("cell"));
        }
        cell->row = row;
        return cell;
    }
    double tableViewHeightOfRow(ViewTableView *, int row) override
    {
        // A negative height leaves the row at the table's own row height.
        if (!variableHeights)
            return -1;
        // Rows 4, 9, 14 and so on are the tall ones.
        return row % 5 == 4 ? 60 : 34;
    }
    bool tableViewShouldSelectRow(ViewTableView *, int row) override
    {
        ++shouldSelectAsked;
        return row != refusedRow;
    }
    void tableViewSelectionDidChange(ViewTableView *) override { ++selectionChanges; }

    int rows = 0;
    bool variableHeights = false;
    // Matches no row, so nothing is refused unless a test sets it.
    int refusedRow = -1;
    int viewsAsked = 0;
    int viewsMade = 0;
    int shouldSelectAsked = 0;
    int selectionChanges = 0;
};

// A table of one 200-point column in a 300 x 200 scroll view.
struct TableFixture {
    // A negative intercell height makes the rows overlap, since it is added to the row height.
    explicit TableFixture(int rowCount, double intercellHeight = 0)
    {
        rows.rows = rowCount;
        window = uitest::makeWindow(300, 200);
        scrollView = new ScrollView(QRectF(0, 0, 300, 200));
        table = new ViewTableView(QRectF(0, 0, 300, 200));
        table->setRowHeight(34);
        table->setIntercellSpacing(QSizeF(0, intercellHeight));
        table->addTableColumn(QStringLiteral("name"), 200);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        scrollView->setDocumentView(table);
        window->setContentView(scrollView);
        table->reloadData();
    }
    // Runs while the rows member still exists, so the table goes before its data source and
    // delegate.
    ~TableFixture() { delete window; }
    // Never makes a view: the result is null for a row that has none.
    Cell *cellAt(int row) { return static_cast<Cell *>(table->viewAtColumn(0, row, false)); }

    Rows rows;
    Window *window = nullptr;
    ScrollView *scrollView = nullptr;
    ViewTableView *table = nullptr;
};

} // namespace

TEST(ViewTableViewGeometry, RowPitchIsRowHeightPlusIntercellHeight)
{
    // 34 - 1 = 33: the last line of one row lies on the first of the next.
    TableFixture f(100, -1);
    // The row is as wide as the scroll view, 300, although its one column is only 200.
    EXPECT_EQ(f.table->rectOfRow(0), QRectF(0, 0, 300, 33));
    EXPECT_EQ(f.table->rectOfRow(3), QRectF(0, 99, 300, 33));
    // The cell keeps its full 34 points on a pitch of 33, so it reaches one point into the next
    // row.
    EXPECT_EQ(f.table->frameOfCellAtColumn(0, 3), QRectF(0, 99, 200, 34));
    EXPECT_EQ(f.table->frame().height(), 3300);
    // A row owns its top edge but not its bottom one: 99 is already row 3, and 3300, the end of
    // the 100 rows, is no row.
    EXPECT_EQ(f.table->rowAtPoint(QPointF(10, 98.9)), 2);
    EXPECT_EQ(f.table->rowAtPoint(QPointF(10, 99)), 3);
    EXPECT_EQ(f.table->rowAtPoint(QPointF(10, 3300)), -1);
    EXPECT_EQ(f.table->rowAtPoint(QPointF(10, -1)), -1);
    EXPECT_EQ(f.table->rectOfRow(100), QRectF());
}

TEST(ViewTableViewGeometry, PerRowHeightsAndRowsInRect)
{
    Rows rows;
    rows.rows = 10;
    rows.variableHeights = true;
    // Lives on the stack without a window. The rows are declared first and so outlive it. Its
    // height of 10 is replaced when the data is loaded.
    ViewTableView table(QRectF(0, 0, 300, 10));
    table.setIntercellSpacing(QSizeF(3, 2));
    table.addTableColumn(QStringLiteral("a"), 100);
    table.addTableColumn(QStringLiteral("b"), 50);
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.reloadData();
    // Rows 0-3 are 36 apart, row 4 62; row 5 starts at 206.
    // Outside a scroll view the table is as wide as its columns.
    EXPECT_EQ(table.frame().size(), QSizeF(156, 412));
    EXPECT_EQ(table.rectOfRow(4), QRectF(0, 144, 156, 62));
    EXPECT_EQ(table.rectOfRow(5).y(), 206);
    // Half the spacing goes before the cell, cut to whole points: 103 + 1 across, from a spacing
    // of 3, and 144 + 1 down, from a spacing of 2.
    EXPECT_EQ(table.frameOfCellAtColumn(1, 4), QRectF(104, 145, 50, 60));
    EXPECT_EQ(table.rectOfColumn(0), QRectF(0, 0, 103, table.bounds().height()));
    EXPECT_EQ(table.rectOfColumn(1), QRectF(103, 0, 53, table.bounds().height()));
    // Spacing belongs to the column before it: column 0 takes 100 + 3 points, so 103 is the first
    // point of column 1 and 156 is past both.
    EXPECT_EQ(table.columnAtPoint(QPointF(103, 5)), 1);
    EXPECT_EQ(table.columnAtPoint(QPointF(156, 5)), -1);

    // The rectangle runs from 100 to 210. Row 2 covers 72 to 108 and row 5 starts at 206, so rows
    // 2 to 5 are met.
    const auto range = table.rowsInRect(QRectF(0, 100, 10, 110));
    EXPECT_EQ(range.location, 2);
    EXPECT_EQ(range.length, 4);
    // Edges that only touch do not count; an empty rectangle meets nothing.
    EXPECT_EQ(table.rowsInRect(QRectF(0, 36, 10, 36)).location, 1);
    EXPECT_EQ(table.rowsInRect(QRectF(0, 36, 10, 36)).length, 1);
    EXPECT_EQ(table.rowsInRect(QRectF(0, 50, 10, 0)).length, 0);
    // From 100 to 110, across the border at 103.
    EXPECT_EQ(table.columnIndexesInRect(QRectF(100, 0, 10, 10)), (std::vector<int>{0, 1}));
}

TEST(ViewTableViewCells, ViewsAreMadeOnlyForVisibleRowsAndReused)
{
    // So many rows that making a view for each would show up at once in the counters.
    TableFixture f(100000);
    // 200 points of 34-point rows: rows 0 to 5.
    EXPECT_EQ(f.table->rowsWithViews(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(f.rows.viewsMade, 6);
    EXPECT_EQ(f.cellAt(3)->frame(), QRectF(0, 102, 200, 34));
    EXPECT_EQ(f.cellAt(3)->row, 3);

    // One screen further: the views of the rows that left come back.
    f.scrollView->contentView()->scrollToPoint(QPointF(0, 34 * 50));
    const std::vector<int> shown = f.table->rowsWithViews();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 50);
    EXPECT_EQ(shown.back(), 55);
    // Still the six from the start, so every row now in sight took over a view.
    EXPECT_EQ(f.rows.viewsMade, 6);
    EXPECT_EQ(f.cellAt(52)->row, 52);
    EXPECT_EQ(f.cellAt(2), nullptr);

    // Reloading asks again for the views in sight, with the same views.
    const int asked = f.rows.viewsAsked;
    f.table->reloadData();
    // One request for each of the six rows in sight, and none for the others.
    EXPECT_EQ(f.rows.viewsAsked, asked + 6);
    EXPECT_EQ(f.rows.viewsMade, 6);
}

// Row 1 shows a view the delegate keeps (placed in the table before it is
// handed over), the other rows views made afresh without an identifier.
class KeptAndFreshRows : public Rows {
public:
    View *tableViewViewForTableColumn(ViewTableView *table, TableColumn *column, int row) override
    {
        // These cells get no object name, so the table cannot offer them again and a new one is
        // made at each request.
        if (row != 1) {
            ++viewsMade;
            fresh.append(new Cell(QRectF()));
            return fresh.last();
        }
        // Null at the first request, and again if the view were ever deleted, in which case a new
        // one would be placed in the table.
        if (!kept) {
            kept = new Cell(QRectF());
            table->addSubview(kept);
        }
        (void)column;
        // The table hides this view when its row leaves the sight, so it has to be shown again
        // when it is handed over.
        kept->setHidden(false);
        return kept.data();
    }
    // A QPointer turns null when its object is deleted, which lets the tests see who deleted what
    // without touching freed memory.
    QPointer<Cell> kept;
    QList<QPointer<Cell>> fresh;
};

TEST(ViewTableViewCells, AViewTheDelegateKeepsOutlivesReloadsAndScrolling)
{
    KeptAndFreshRows rows;
    rows.rows = 100;
    Window *window = uitest::makeWindow(300, 200);
    auto *scrollView = new ScrollView(QRectF(0, 0, 300, 200));
    auto *table = new ViewTableView(QRectF(0, 0, 300, 200));
    table->setRowHeight(34);
    table->setIntercellSpacing(QSizeF(0, 0));
    table->addTableColumn(QStringLiteral("name"), 200);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    scrollView->setDocumentView(table);
    window->setContentView(scrollView);
    table->reloadData();
    QCoreApplication::processEvents();
    ASSERT_TRUE(rows.kept);
    // A copy that follows the same object, the view first made for row 0, while the list goes on
    // growing.
    const QPointer<Cell> firstFresh = rows.fresh.first();

    table->reloadData();
    // Deletion through deleteLater waits for an event. Sending those events now makes it happen
    // before the checks; otherwise a view about to go would still look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(rows.kept) << "the table deleted a view its delegate keeps";
    EXPECT_EQ(table->viewAtColumn(0, 1, false), rows.kept.data());
    EXPECT_FALSE(rows.kept->isHidden());
    EXPECT_FALSE(firstFresh) << "views handed over without a place are the table's to delete";

    // Rows 50 to 55 come into sight, so row 1 with the kept view leaves it.
    scrollView->contentView()->scrollToPoint(QPointF(0, 34 * 50));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(rows.kept);
    // Taken out of sight by hiding, not by deleting, so the delegate can hand over the same view
    // later.
    EXPECT_TRUE(rows.kept->isHidden());
    scrollView->contentView()->scrollToPoint(QPointF(0, 0));
    ASSERT_TRUE(rows.kept);
    EXPECT_EQ(table->viewAtColumn(0, 1, false), rows.kept.data());
    EXPECT_FALSE(rows.kept->isHidden());
    // Deleted here, before the locals go, because the table inside still refers to the rows.
    delete window;
}

TEST(ViewTableViewCells, ViewAtColumnMakesAViewOnlyWhenAsked)
{
    TableFixture f(1000);
    // Row 500 is far below the rows in sight, and asking without making leaves it without a view.
    EXPECT_EQ(f.table->viewAtColumn(0, 500, false), nullptr);
    View *made = f.table->viewAtColumn(0, 500, true);
    ASSERT_NE(made, nullptr);
    // The view made on request is kept, and a later lookup finds the same one.
    EXPECT_EQ(f.table->viewAtColumn(0, 500, false), made);
    EXPECT_EQ(made->frame(), f.table->frameOfCellAtColumn(0, 500));
    // There is only column 0, and row 1000 is one past the end; being asked to make a view does
    // not help for places that do not exist.
    EXPECT_EQ(f.table->viewAtColumn(1, 500, true), nullptr);
    EXPECT_EQ(f.table->viewAtColumn(0, 1000, true), nullptr);
}

TEST(ViewTableViewCells, ScrollRowToVisibleMovesAsLittleAsNeeded)
{
    TableFixture f(1000);
    platform::ClipView *clip = f.scrollView->contentView();
    // Taken from the clip view, so the expected offsets hold whatever height the scroll view
    // leaves it.
    const double height = clip->frame().height();
    f.table->scrollRowToVisible(20);
    // The row's bottom edge at the bottom of the view.
    EXPECT_EQ(clip->bounds().y(), 21 * 34 - height);
    // Row 19 lies just above row 20 and is already wholly in sight, so nothing moves.
    f.table->scrollRowToVisible(19);
    EXPECT_EQ(clip->bounds().y(), 21 * 34 - height);
    // Row 2 is above the visible part, so its top edge, 2 x 34 = 68, goes to the top of the view.
    f.table->scrollRowToVisible(2);
    EXPECT_EQ(clip->bounds().y(), 68);
}

TEST(ViewTableViewSelection, CodeSelectsWithoutAskingAndPostsTheChange)
{
    TableFixture f(10);
    int posted = 0;
    QObject::connect(f.table, &ViewTableView::selectionDidChange, f.table, [&posted](ViewTableView *) { ++posted; });
    // A delegate's refusal applies to clicks; the selection made by code below goes through
    // without the question being asked.
    f.rows.refusedRow = 3;
    f.table->selectRowIndexes({3}, false);
    EXPECT_EQ(f.table->selectedRowIndexes(), (std::set<int>{3}));
    EXPECT_EQ(f.rows.shouldSelectAsked, 0);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(f.rows.selectionChanges, 1);
    // Passing true adds to the selection instead of replacing it.
    f.table->selectRowIndexes({5}, true);
    EXPECT_EQ(f.table->selectedRowIndexes(), (std::set<int>{3, 5}));
    EXPECT_EQ(f.table->selectedRow(), 5);
    // The same selection again is no change.
    f.table->selectRowIndexes({3, 5}, false);
    EXPECT_EQ(posted, 2);
    // Rows that do not exist are left out.
    f.table->selectRowIndexes({12}, false);
    // Dropping the missing row leaves an empty selection, which differs from {3, 5} and so is
    // posted as a change.
    EXPECT_TRUE(f.table->selectedRowIndexes().empty());
    EXPECT_EQ(posted, 3);
}

// One click: the rows selected before it, where and how it is made, and the rows that must be
// selected after it.
struct ClickCase {
    const char *name;
    std::set<int> before;
    int row;                       // -1: below the rows
    Qt::KeyboardModifiers modifiers;
    bool rightButton;
    std::set<int> after;
};

// GoogleTest finds this by the type of its argument and prints the case by name; without it,
// failures would show the raw bytes of the struct.
inline void PrintTo(const ClickCase &c, std::ostream *os)
{
    *os << c.name;
}

class ViewTableViewClicks : public ::testing::TestWithParam<ClickCase> {
};

TEST_P(ViewTableViewClicks, ClickRules)
{
    const ClickCase &c = GetParam();
    // Four rows end at 136, which leaves room in the 200-point window for a click below them.
    TableFixture f(4);
    f.table->setAllowsMultipleSelection(true);
    f.table->selectRowIndexes(c.before, false);
    // The last click's row is the anchor for Shift.
    if (!c.before.empty()) {
        // Ctrl-clicking the first selected row makes it the anchor but also takes it out of the
        // selection, so the selection is set again afterwards. With {0}, the click leaves nothing
        // and the second call restores row 0.
        uitest::press(f.window, QPointF(20, *c.before.begin() * 34 + 10), Qt::LeftButton,
                      Qt::ControlModifier);
        uitest::release(f.window, QPointF(20, *c.before.begin() * 34 + 10));
        f.table->selectRowIndexes(c.before, false);
    }
    // 10 points into the row, so row 2 is clicked at 78; 180 is below the last row.
    const QPointF p(20, c.row < 0 ? 180 : c.row * 34 + 10);
    const Qt::MouseButton button = c.rightButton ? Qt::RightButton : Qt::LeftButton;
    // Far from the previous click, so that it never counts as a double click.
    uitest::press(f.window, p, button, c.modifiers);
    uitest::release(f.window, p, button);
    EXPECT_EQ(f.table->selectedRowIndexes(), c.after);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, ViewTableViewClicks,
    ::testing::Values(ClickCase{"plain_selects_one", {0, 1}, 2, Qt::NoModifier, false, {2}},
                      // Command is Ctrl here.
                      ClickCase{"command_adds", {0}, 2, Qt::ControlModifier, false, {0, 2}},
                      ClickCase{"command_removes", {0, 2}, 2, Qt::ControlModifier, false, {0}},
                      ClickCase{"shift_extends_from_anchor", {0}, 2, Qt::ShiftModifier, false, {0, 1, 2}},
                      ClickCase{"below_rows_clears", {1}, -1, Qt::NoModifier, false, {}},
                      ClickCase{"right_click_changes_nothing", {1}, 3, Qt::NoModifier, true, {1}}),
    [](const ::testing::TestParamInfo<ClickCase> &info) { return std::string(info.param.name); });

TEST(ViewTableViewSelection, TheDelegateMayRefuseAClickedRow)
{
    TableFixture f(4);
    f.rows.refusedRow = 2;
    uitest::click(f.window, QPointF(20, 2 * 34 + 10));
    EXPECT_TRUE(f.table->selectedRowIndexes().empty());
    // Asked once for the whole click, not again on the release.
    EXPECT_EQ(f.rows.shouldSelectAsked, 1);
}

TEST(ViewTableViewDrawing, NoSelectionHighlightOfItsOwn)
{
    TableFixture f(4);
    // With a clear background, a highlight drawn by the table would be the only thing to leave a
    // mark.
    f.table->setBackgroundColor(platform::Color::clear());
    f.table->selectRowIndexes({1}, false);
    // Only the cells would paint; they paint nothing here.
    const QImage image = f.table->imageOfBounds();
    // 45 lies within row 1, which covers 34 to 68, and 100 within its 200-point column, so a
    // highlight of the selected row would show here.
    EXPECT_EQ(image.pixelColor(100, 45).alpha(), 0);
}
