/*
 * Drives a ZVTableView in a window with synthetic keys and mouse moves as well as direct calls,
 * and checks what it tells its action lists and its delegate. The tests build a Fixture whose
 * single Delegate object is both data source and delegate; its flags choose which optional
 * questions it answers, and its other fields keep what it was asked. Keys that the table lets
 * through end up in the KeyLog view behind it, while Counter objects count action messages. Points
 * are in window coordinates with the table at the top left, so with rows of 20 points a y of 25
 * lies in row 1.
 */
#include <gtest/gtest.h>

#include <QDrag>

#include "../platform/ui/UiTestSupport.h"
#include "kit/ZVConvert.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTableViewDelegate.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/Window.h"

using platform::Event;
using platform::TableColumn;
using platform::View;
using platform::ViewTableView;

namespace {

// A cell that remembers how it was styled, so a test can tell whether the table asked the delegate
// about its row again.
class Cell : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    // Grows by one with each styling and is not reset when a cell is reused, so tests compare it
    // with an earlier reading.
    int styled = 0;
    // A snapshot from the last styling, not the live state: it stays stale if the table changes
    // the selection without styling the row again.
    bool selected = false;
};

// A target for an action list. It ignores the sender, so a test uses one Counter for each list it
// wants to tell apart.
class Counter : public QObject {
public:
    void heard(QObject *) { ++count; }
    int count = 0;
};

// A delegate that may answer each optional question.
class Delegate : public platform::TableViewDataSource, public ZVTableViewDelegate {
public:
    int numberOfRowsInTableView(ViewTableView *) override { return rows; }
    View *tableViewViewForTableColumn(ViewTableView *table, TableColumn *, int) override
    {
        // The cast relies on the views kept under "cell" being Cells, which holds because the
        // branch below is what creates them.
        auto *cell = static_cast<Cell *>(table->makeViewWithIdentifier(QStringLiteral("cell")));
        if (!cell) {
            cell = new Cell(QRectF());
            cell->setObjectName(QStringLiteral("cell"));
        }
        return cell;
    }
    // Hover depends on this answer as well: with it false the table reports no row under the
    // mouse.
    bool answersWillDisplayCell() const override { return displays; }
    void tableViewWillDisplayCell(ZVTableView *table, View *cell, TableColumn *, int row) override
    {
        auto *c = static_cast<Cell *>(cell);
        ++c->styled;
        // Reads the selection from the table during the call, so the table must have updated its
        // selection before it styles the row.
        c->selected = table->isRowSelected(row);
    }
    bool answersValidate() const override { return validates; }
    void validate(ZVTableView *table, platform::MenuItem *item) override
    {
        ++validations;
        // With stores off the question is counted but left unanswered, and the table falls back on
        // the result stored before. Otherwise tag 7 is valid and other tags are not.
        if (stores)
            table->setValidateResult(item->tag() == 7);
    }
    bool answersMenuForRow() const override { return menus; }
    platform::Menu *menuForRow(ZVTableView *, int row) override
    {
        // Noted before the answer is chosen, so a test also sees the rows that get no menu.
        askedRow = row;
        return row == 1 ? &menu : nullptr;
    }
    bool answersDragImageForRows() const override { return pictures; }
    platform::Image dragImageForRows(ZVTableView *, const std::set<int> &rows) override
    {
        // Keeps the rows even when the picture is null, which shows that the delegate was asked
        // before the table used its standard picture.
        pictureRows = rows;
        return picture;
    }
    bool tableViewWriteRowsWithIndexes(ViewTableView *, const std::set<int> &, platform::Pasteboard *pasteboard) override
    {
        // The type is declared before its data is set, and the result of setData tells the table
        // whether the rows were written.
        pasteboard->declareTypes({QStringLiteral("QVPasteboardInvoiceDragType")}, nullptr);
        return pasteboard->setData("x", QStringLiteral("QVPasteboardInvoiceDragType"));
    }

    int rows = 6;
    bool displays = true;
    bool validates = false;
    bool stores = true;
    bool menus = false;
    bool pictures = false;
    int validations = 0;
    // Starts at -2 because -1 is a real value here, passed for a click below the last row; -2
    // therefore means never asked.
    int askedRow = -2;
    std::set<int> pictureRows;
    // Null until a test sets it, which makes the table draw the standard picture of the row.
    platform::Image picture;
    // menuForRow hands out the address of this member, so the menu lives as long as the fixture.
    platform::Menu menu;
};

// Records the keys that get past the table.
class KeyLog : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    // Notes the key and passes it no further. As the content view it sits above the scroll view
    // and the table in the view tree, where unhandled keys arrive.
    void keyDown(const Event &event) override { keys.append(event.keyCode()); }
    QList<int> keys;
};

// A table of three columns and six rows of 20 points at the window's top left.
struct Fixture {
    Fixture()
    {
        platform::Application::shared();
        window = uitest::makeWindow(400, 300);
        root = new KeyLog(QRectF(0, 0, 400, 300));
        window->setContentView(root);
        auto *scrollView = new platform::ScrollView(QRectF(0, 0, 400, 200));
        root->addSubview(scrollView);
        table = new ZVTableView(QRectF(0, 0, 400, 200));
        table->setRowHeight(20);
        // Without spacing, row r covers y from 20r to 20r + 20 and the columns begin at x 0, 100
        // and 150, ending at 225. The points in the tests count on this.
        table->setIntercellSpacing(QSizeF(0, 0));
        table->addTableColumn(QStringLiteral("a"), 100);
        table->addTableColumn(QStringLiteral("b"), 50);
        table->addTableColumn(QStringLiteral("c"), 75);
        // Both roles are set before reloadData, so the first load already finds its rows and
        // styles its cells.
        table->setDataSource(&delegate);
        table->setDelegate(&delegate);
        scrollView->setDocumentView(table);
        table->reloadData();
        // Key events go to the first responder, so the key tests need the table to hold that
        // place.
        window->makeFirstResponder(table);
    }
    ~Fixture()
    {
        // The runner is shared by all sessions, and the one set by the drag test refers to a local
        // variable of that test. Clearing it keeps a later drag from calling into a variable that
        // is gone.
        platform::DraggingSession::setRunner({});
        // Runs before the members are destroyed, so the delegate still exists while the window and
        // its views go away.
        delete window;
    }
    // Callers use the result without a null check, so ask only for rows that are on show.
    Cell *cell(int column, int row) { return static_cast<Cell *>(table->viewAtColumn(column, row, false)); }

    Delegate delegate;
    platform::Window *window = nullptr;
    KeyLog *root = nullptr;
    ZVTableView *table = nullptr;
};

} // namespace

TEST(ZVTableViewKeys, DeleteReturnAndEscAreToldAndGoNoFurther)
{
    Fixture f;
    Counter deletes, enters, escs;
    f.table->deleteActions()->addTarget(&deletes, &Counter::heard);
    f.table->enterActions()->addTarget(&enters, &Counter::heard);
    f.table->escActions()->addTarget(&escs, &Counter::heard);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        Counter *counter;
    } table[] = {
        {Qt::Key_Backspace, Qt::NoModifier, &deletes}, {Qt::Key_Delete, Qt::NoModifier, &deletes},
        {Qt::Key_Return, Qt::NoModifier, &enters},     {Qt::Key_Enter, Qt::KeypadModifier, &enters},
        {Qt::Key_Escape, Qt::NoModifier, &escs},
    };
    for (const auto &row : table) {
        // Two keys share a counter, so each case compares with the count just before it: Backspace
        // takes deletes from 0 to 1, Delete from 1 to 2.
        const int before = row.counter->count;
        uitest::key(f.window, QEvent::KeyPress, row.key, row.modifiers);
        EXPECT_EQ(row.counter->count, before + 1) << row.key;
    }
    EXPECT_TRUE(f.root->keys.isEmpty());
    // Without targets the keys still stop at the table.
    f.table->deleteActions()->clearActions();
    uitest::key(f.window, QEvent::KeyPress, Qt::Key_Backspace);
    EXPECT_TRUE(f.root->keys.isEmpty());
    // Other keys get the standard handling.
    uitest::key(f.window, QEvent::KeyPress, Qt::Key_Down);
    // Nothing was selected before, so the down arrow picks the first row.
    EXPECT_EQ(f.table->selectedRowIndexes(), std::set<int>{0});
}

TEST(ZVTableViewHover, FollowsTheRowUnderTheMouseForADelegateThatStylesCells)
{
    Fixture f;
    f.table->setTrackMouse(true);
    f.table->updateTrackingAreas();
    Counter overs;
    f.table->rowOverActions()->addTarget(&overs, &Counter::heard);
    // Starting outside makes the next move cross the edge of the table and count as entering.
    uitest::move(f.window, QPointF(300, 250)); // outside the table
    uitest::move(f.window, QPointF(30, 25));   // entering tells no row yet
    EXPECT_TRUE(f.table->mouseOverView());
    EXPECT_EQ(f.table->mouseOverRow(), -1);
    uitest::move(f.window, QPointF(40, 26));
    EXPECT_EQ(f.table->mouseOverRow(), 1);
    EXPECT_EQ(overs.count, 1);
    // Read while row 1 is under the mouse; the check after the move to row 2 needs this count as
    // its base.
    const int styled = f.cell(0, 1)->styled;
    uitest::move(f.window, QPointF(60, 35));
    EXPECT_EQ(overs.count, 1) << "within one row it is told once";
    uitest::move(f.window, QPointF(60, 45));
    EXPECT_EQ(f.table->mouseOverRow(), 2);
    EXPECT_EQ(overs.count, 2);
    EXPECT_GT(f.cell(0, 1)->styled, styled) << "the row left is styled again";
    // Six rows end at y 120 but the table reaches to 200, so this point is inside the view and
    // over no row. Going from row 2 to none is told as a change too.
    uitest::move(f.window, QPointF(60, 150)); // below the last row
    EXPECT_EQ(f.table->mouseOverRow(), -1);
    EXPECT_EQ(overs.count, 3);
    uitest::move(f.window, QPointF(60, 250)); // out of the table
    EXPECT_FALSE(f.table->mouseOverView());
    EXPECT_EQ(f.table->mouseOverRow(), -1);
    EXPECT_EQ(f.table->lastOverRow(), -1);
}

TEST(ZVTableViewHover, ADelegateThatDoesNotStyleCellsGetsNoHover)
{
    Fixture f;
    f.delegate.displays = false;
    f.table->setTrackMouse(true);
    f.table->updateTrackingAreas();
    Counter overs;
    f.table->rowOverActions()->addTarget(&overs, &Counter::heard);
    uitest::move(f.window, QPointF(300, 250));
    uitest::move(f.window, QPointF(30, 25));
    // Goes from row 1 to row 2, a change that a styling delegate would be told about.
    uitest::move(f.window, QPointF(30, 45));
    EXPECT_TRUE(f.table->mouseOverView());
    EXPECT_EQ(f.table->mouseOverRow(), -1);
    EXPECT_EQ(overs.count, 0);
    uitest::move(f.window, QPointF(60, 250));
    EXPECT_TRUE(f.table->mouseOverView()) << "only a styling delegate ends the hover";
}

TEST(ZVTableViewHover, WithoutTrackMouseAnEarlierAreaStays)
{
    Fixture f;
    f.table->setTrackMouse(true);
    f.table->updateTrackingAreas();
    ASSERT_EQ(f.table->trackingAreas().size(), 1u);
    f.table->setTrackMouse(false);
    // With tracking off the update neither adds an area nor removes the one from before, so the
    // count stays at 1.
    f.table->updateTrackingAreas();
    EXPECT_EQ(f.table->trackingAreas().size(), 1u);
}

TEST(ZVTableViewCells, SelectionChangesStyleTheRowsAgain)
{
    Fixture f;
    // The one styling so far comes from the reload in the fixture.
    EXPECT_EQ(f.cell(1, 2)->styled, 1);
    f.table->selectRowIndexes({2}, false);
    EXPECT_TRUE(f.cell(0, 2)->selected);
    EXPECT_TRUE(f.cell(2, 2)->selected);
    EXPECT_EQ(f.cell(1, 3)->styled, 1) << "rows whose state stayed are left alone";
    // The false argument replaces the selection instead of extending it, so row 2 loses its
    // highlight and both rows are styled again.
    f.table->selectRowIndexes({3}, false);
    EXPECT_FALSE(f.cell(0, 2)->selected);
    EXPECT_TRUE(f.cell(0, 3)->selected);
}

TEST(ZVTableViewColumns, LayoutRoundTripsThroughThePropertyList)
{
    Fixture f;
    // A quarter is exact in binary, so the width can be compared for equality after its trip
    // through text.
    f.table->tableColumnAt(0)->setWidth(100.25);
    f.table->tableColumnAt(1)->setHidden(true);
    f.table->moveColumn(2, 0); // c, a, b
    const QByteArray data = f.table->columnsInformation();
    EXPECT_TRUE(data.contains("<key>colID</key>"));
    const QVariantList entries = ZVConvert::propertyListFromData(data).toList();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toMap().value("colID"), QVariant("c"));
    EXPECT_EQ(entries[1].toMap().value("width").toDouble(), 100.25);
    EXPECT_EQ(entries[2].toMap().value("hidden"), QVariant(true));

    // A second table starts with the default order a, b, c, so the order and widths checked below
    // can only come from the data.
    Fixture g; // a, b, c at other widths
    g.table->tableColumnAt(2)->setWidth(10);
    ASSERT_TRUE(g.table->updateColumnsFromInformation(data));
    QStringList order;
    for (TableColumn *c : g.table->tableColumns())
        order.append(c->identifier());
    EXPECT_EQ(order, (QStringList{"c", "a", "b"}));
    // Column c had its default width of 75 in the first table, which replaces the 10 set here.
    EXPECT_EQ(g.table->tableColumnAt(0)->width(), 75);
    EXPECT_EQ(g.table->tableColumnAt(1)->width(), 100.25);
    EXPECT_TRUE(g.table->tableColumnAt(2)->isHidden());
    EXPECT_EQ(g.table->columnsInformation(), data);
}

TEST(ZVTableViewColumns, RestoringSkipsWhatItCannotUse)
{
    Fixture f;
    // Three entries are unusable: an unknown column, one without colID and one that is no
    // dictionary. Only b and a are applied, and the unusable ones do not make the whole call fail.
    const QVariantList entries{
        QVariantMap{{"colID", "gone"}, {"width", 300.0}, {"hidden", true}},
        QVariantMap{{"width", 10.0}},
        QVariantMap{{"colID", "b"}, {"width", 33.0}, {"hidden", false}},
        QVariant("not a dictionary"),
        QVariantMap{{"colID", "a"}, {"width", 44.0}, {"hidden", true}},
    };
    ASSERT_TRUE(f.table->updateColumnsFromInformation(ZVConvert::dataFromPropertyList(entries)));
    EXPECT_EQ(f.table->tableColumnWithIdentifier("b")->width(), 33);
    EXPECT_EQ(f.table->tableColumnWithIdentifier("a")->width(), 44);
    EXPECT_TRUE(f.table->tableColumnWithIdentifier("a")->isHidden());
    EXPECT_LT(f.table->columnWithIdentifier("b"), f.table->columnWithIdentifier("a")) << "named columns keep their order";

    // Empty data, data that is no property list, and a property list with a dictionary where the
    // list should be. Each is refused before a column changes.
    for (const QByteArray &bad : {QByteArray(), QByteArray("garbage"),
                                  ZVConvert::dataFromPropertyList(QVariantMap{{"colID", "a"}})}) {
        const QByteArray before = f.table->columnsInformation();
        EXPECT_FALSE(f.table->updateColumnsFromInformation(bad));
        EXPECT_EQ(f.table->columnsInformation(), before);
    }
    // A table without columns writes an empty list rather than empty data, which is why restoring
    // from it succeeds while QByteArray() is refused.
    ZVTableView empty;
    EXPECT_EQ(ZVConvert::propertyListFromData(empty.columnsInformation()), QVariant(QVariantList()));
    EXPECT_TRUE(empty.updateColumnsFromInformation(empty.columnsInformation()));
}

TEST(ZVTableViewDelegate, MenuValidationAsksTheDelegateWhenItAnswers)
{
    Fixture f;
    platform::MenuItem item(QStringLiteral("Duplicate"), "duplicate:");
    EXPECT_TRUE(f.table->validateMenuItem(&item)) << "the standard validation";
    f.delegate.validates = true;
    item.setTag(7);
    EXPECT_TRUE(f.table->validateMenuItem(&item));
    item.setTag(1);
    EXPECT_FALSE(f.table->validateMenuItem(&item));
    // The last stored answer was false, for tag 1. Tag 7 would pass, but as the delegate stores
    // nothing the false stays.
    f.delegate.stores = false;
    item.setTag(7);
    EXPECT_FALSE(f.table->validateMenuItem(&item)) << "the last stored answer";
    // The first of the four calls is not counted, since the delegate did not answer the question
    // then.
    EXPECT_EQ(f.delegate.validations, 3);
}

TEST(ZVTableViewDelegate, ContextMenusComeOnlyFromMenuForRow)
{
    Fixture f;
    platform::Menu own;
    f.table->setMenu(&own);
    // Asks the table directly for its menu, without sending an event through the window.
    const auto rightClick = [&f](const QPointF &p) {
        return f.table->menuForEvent(Event::mouseEvent(Event::RightMouseDown, p, 0, f.window));
    };
    EXPECT_EQ(rightClick(QPointF(30, 25)), nullptr) << "the table's own menu is never used";
    f.delegate.menus = true;
    EXPECT_EQ(rightClick(QPointF(30, 25)), &f.delegate.menu);
    EXPECT_EQ(f.delegate.askedRow, 1);
    EXPECT_EQ(rightClick(QPointF(30, 190)), nullptr);
    EXPECT_EQ(f.delegate.askedRow, -1) << "below the last row";
    f.table->selectRowIndexes({3}, false);
    uitest::press(f.window, QPointF(30, 25), Qt::RightButton);
    uitest::release(f.window, QPointF(30, 25), Qt::RightButton);
    EXPECT_EQ(f.table->selectedRowIndexes(), std::set<int>{3}) << "a right click selects nothing";
}

TEST(ZVTableViewDelegate, DragPictureFromTheDelegateOrTheStandardOne)
{
    Fixture f;
    QSize shown;
    // Stands in for the real drag: it keeps the size of the picture and returns at once, so the
    // test does not wait for a drop. The device independent size is the same at different screen
    // scales.
    platform::DraggingSession::setRunner([&shown](QDrag *drag, Qt::DropActions) {
        shown = drag->pixmap().deviceIndependentSize().toSize();
        return Qt::IgnoreAction;
    });
    f.delegate.pictures = true;
    f.delegate.picture = platform::Image(QSizeF(40, 30));
    uitest::press(f.window, QPointF(30, 25));
    // The press took row 1, and moving 20 points with the button down begins the drag of that row.
    uitest::drag(f.window, QPointF(30, 45));
    uitest::release(f.window, QPointF(30, 45));
    EXPECT_EQ(f.delegate.pictureRows, std::set<int>{1});
    EXPECT_EQ(shown, QSize(40, 30));
    f.delegate.picture = platform::Image(); // none: the standard picture of the row
    uitest::press(f.window, QPointF(30, 65));
    uitest::drag(f.window, QPointF(30, 85));
    uitest::release(f.window, QPointF(30, 85));
    EXPECT_EQ(f.delegate.pictureRows, std::set<int>{3});
    // The standard picture is as wide as the table, 400, and one row of 20 high.
    EXPECT_EQ(shown, QSize(400, 20));
}

TEST(ZVTableViewCells, SelectedRowsAreHighlightedAcrossTheWholeWidth)
{
    Fixture f;
    f.table->selectRowIndexes({1}, false);
    const QColor highlight = f.table->selectionHighlightColor().toQColor();
    QImage drawn = f.table->imageOfBounds();
    // The columns end at x 225, so 380 is past them, and y 30 is in row 1. Comparing rgb() leaves
    // alpha and the finer precision of QColor out of it.
    EXPECT_EQ(drawn.pixelColor(380, 30).rgb(), highlight.rgb()) << "beyond the last column too";
    EXPECT_EQ(drawn.pixelColor(10, 30).rgb(), highlight.rgb());
    EXPECT_EQ(drawn.pixelColor(380, 10), QColor(Qt::white));
    // Row 1 stays selected; only the drawing of the highlight stops.
    f.table->setSelectionHighlightStyle(ZVTableView::SelectionHighlightStyle::None);
    drawn = f.table->imageOfBounds();
    EXPECT_EQ(drawn.pixelColor(380, 30), QColor(Qt::white));
}
