/*
 * Drives row dragging out of a table, drops into it and the moving of its columns, using real
 * widgets but no real drag loop. A fixture puts a table of 20-point rows in a scroll view and a
 * window; one object is both its data source and its delegate, recording what the table asks and
 * answering from fields the test sets. Mouse events start the drags, and a runner installed
 * beforehand in the dragging session takes the place of Qt's loop. Drops come either as dragging
 * info handed to the table or as Qt drag events.
 */
#include <gtest/gtest.h>

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <optional>

#include "UiTestSupport.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

using platform::DraggingInfo;
using platform::DraggingSession;
using platform::Pasteboard;
using platform::ScrollView;
using platform::TableViewDropAbove;
using platform::TableViewDropOn;
using platform::TableViewDropOperation;
using platform::View;
using platform::ViewTableView;

namespace {

// The one type under which rows are written, registered and read back; a drop whose data is filed
// under another type would decode to nothing the tests expect.
const QString kType = QStringLiteral("QVPasteboardInvoiceItemsDragType");

class Cell : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Rows of names; drags write the names of the rows, drops are recorded.
class Source : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfRowsInTableView(ViewTableView *) override { return int(names.size()); }
    View *tableViewViewForTableColumn(ViewTableView *table, platform::TableColumn *, int) override
    {
        // The table hands back a view that is free for reuse, or null when it has none, and only
        // then is a new one made.
        auto *cell = static_cast<Cell *>(table->makeViewWithIdentifier(QStringLiteral("cell")));
        if (!cell) {
            cell = new Cell(QRectF());
            // The object name is the identifier the table looks views up by, so it must match the
            // string asked for above.
            cell->setObjectName(QStringLiteral("cell"));
        }
        return cell;
    }
    bool tableViewWriteRowsWithIndexes(ViewTableView *, const std::set<int> &rows, Pasteboard *pasteboard) override
    {
        // Recorded before the refusal below, so a test can see that the table asked even when no
        // drag follows.
        writtenRows = rows;
        if (!writes)
            return false;
        QVariantList dragged;
        // A std::set runs in ascending order, so the names go out in row order however the rows
        // were selected: {1, 3} gives "row 1", "row 3".
        for (int row : rows)
            dragged.append(names.at(row));
        pasteboard->declareTypes({kType}, nullptr);
        return pasteboard->setArchivedValue(dragged, kType);
    }
    void tableViewDraggingEnded(ViewTableView *, unsigned operation) override { endedWith = operation; }
    unsigned tableViewValidateDrop(ViewTableView *, const DraggingInfo &info, int row,
                                   TableViewDropOperation operation) override
    {
        // Each proposal is noted before it is judged, refused ones included, so the list shows the
        // order in which the table tries places, such as "on 2" and then "above 3".
        proposals.append(QStringLiteral("%1%2").arg(operation == TableViewDropAbove ? "above " : "on ").arg(row));
        lastSource = info.draggingSource();
        if (refusesOn && operation == TableViewDropOn)
            return Pasteboard::DragOperationNone;
        // A gap just above a dragged row leaves it where it is.
        if (refusesOwnPlace && operation == TableViewDropAbove && info.draggingSource() && writtenRows.count(row))
            return Pasteboard::DragOperationNone;
        // Reached only when neither refusal applied; a test changes this field between calls to
        // turn the same place from refused to accepted.
        return answer;
    }
    bool tableViewAcceptDrop(ViewTableView *, const DraggingInfo &info, int row,
                             TableViewDropOperation operation) override
    {
        // The list is decoded here and kept by value, since the mime data belongs to the drag and
        // may be gone when the test looks.
        dropped = Pasteboard(info.draggingData()).archivedValue(kType).toList();
        droppedAt = row;
        droppedOperation = operation;
        return true;
    }

    QStringList names;
    bool writes = true;
    unsigned answer = Pasteboard::DragOperationCopy;
    // Takes drops only between rows, as the item lists do.
    bool refusesOn = false;
    // Refuses its own rows the gap above them, as the item lists do.
    bool refusesOwnPlace = false;
    std::set<int> writtenRows;
    // Empty until the table reports the end of a drag, which keeps "never told" apart from an
    // operation of zero.
    std::optional<unsigned> endedWith;
    QStringList proposals;
    QObject *lastSource = nullptr;
    QVariantList dropped;
    // Neither a row, a gap nor the usual -1, so a test can tell that no drop was ever accepted.
    int droppedAt = -2;
    TableViewDropOperation droppedOperation = TableViewDropOn;
};

// Owns the window and, as a member, the source. The window is deleted in the destructor's body,
// while the source still exists, so the table never outlives the object it was given as data
// source and delegate.
struct Fixture {
    explicit Fixture(int rows)
    {
        for (int i = 0; i < rows; ++i)
            source.names.append(QStringLiteral("row %1").arg(i));
        window = uitest::makeWindow(300, 200);
        auto *scrollView = new ScrollView(QRectF(0, 0, 300, 200));
        table = new ViewTableView(QRectF(0, 0, 300, 200));
        // With no spacing, row n covers 20n up to 20n + 20, so row 2 runs from 40 to 60. The y
        // values throughout these tests are worked out from this.
        table->setRowHeight(20);
        table->setIntercellSpacing(QSizeF(0, 0));
        table->addTableColumn(QStringLiteral("name"), 300);
        table->setAllowsMultipleSelection(true);
        table->setDataSource(&source);
        table->setDelegate(&source);
        scrollView->setDocumentView(table);
        window->setContentView(scrollView);
        // Comes after the names, the data source and the delegate are in place, because the row
        // count and the cells are read from them here.
        table->reloadData();
    }
    ~Fixture()
    {
        // The runner is set for all sessions, and those installed by the tests capture test locals
        // by pointer or reference. Clearing it keeps a later test from calling into a finished
        // one.
        DraggingSession::setRunner({});
        delete window;
    }

    Source source;
    platform::Window *window = nullptr;
    ViewTableView *table = nullptr;
};

// Records the drags the table starts instead of running Qt's loop.
struct DragCatcher {
    // Must be constructed before the mouse events that should start a drag. The lambda holds this
    // object's address, so the catcher has to stay where it is while drags can happen.
    DragCatcher()
    {
        // Everything of interest is copied out during the call, because the QDrag and its mime
        // data belong to the caller.
        DraggingSession::setRunner([this](QDrag *drag, Qt::DropActions allowed) {
            ++drags;
            this->allowed = allowed;
            source = drag->source();
            hotSpot = drag->hotSpot();
            hasPicture = !drag->pixmap().isNull();
            if (drag->mimeData())
                payload = Pasteboard(drag->mimeData()).archivedValue(kType).toList();
            // What the runner returns is how the drag ended, as far as the table knows: the
            // default MoveAction reaches the delegate as DragOperationMove.
            return answer;
        });
    }
    int drags = 0;
    Qt::DropActions allowed;
    QObject *source = nullptr;
    QPoint hotSpot;
    bool hasPicture = false;
    QVariantList payload;
    Qt::DropAction answer = Qt::MoveAction;
};

} // namespace

TEST(ViewTableViewDrop, PositionInTheRowProposesAboveOrOn)
{
    Fixture f(5); // rows of 20 points: the outer 5 points of each are "between rows"
    // The lower 5 points of a row belong to the gap after it, so 15 in row 0 gives "above 1" and
    // 96 in row 4 gives "above 5", the gap after the last row. Points outside the rows are held to
    // the nearest end: -3 gives gap 0 and 150 gives gap 5.
    const struct {
        double y;
        int row;
        TableViewDropOperation operation;
    } table[] = {
        {-3, 0, TableViewDropAbove}, {0, 0, TableViewDropAbove},  {4.9, 0, TableViewDropAbove},
        {5, 0, TableViewDropOn},     {14.9, 0, TableViewDropOn},  {15, 1, TableViewDropAbove},
        {21, 1, TableViewDropAbove}, {30, 1, TableViewDropOn},    {96, 5, TableViewDropAbove},
        {99.9, 5, TableViewDropAbove}, {150, 5, TableViewDropAbove},
    };
    for (const auto &row : table) {
        // Starts at a row no case expects, so a call that leaves it unwritten fails.
        int r = -1;
        TableViewDropOperation op = TableViewDropOn;
        f.table->proposedDropAtPoint(QPointF(40, row.y), &r, &op);
        EXPECT_EQ(r, row.row) << row.y;
        EXPECT_EQ(op, row.operation) << row.y;
    }
}

TEST(ViewTableViewDrag, PressAndMoveDragsTheSelectedRowsWithWhatTheDataSourceWrote)
{
    Fixture f(5);
    DragCatcher catcher;
    // Row 1 covers 20 to 40, so the press at 30 below lands on one of the two selected rows.
    f.table->selectRowIndexes({1, 3}, false);
    // A press on a row of the selection keeps the selection for the drag.
    uitest::press(f.window, QPointF(50, 30));
    EXPECT_EQ(f.table->selectedRowIndexes(), (std::set<int>{1, 3}));
    // Two points across and one down: too short a way to count as a drag.
    uitest::drag(f.window, QPointF(52, 31));
    EXPECT_EQ(catcher.drags, 0) << "within the drag threshold";
    // Ten points from the press, measured from there and not from the last move. The pointer is
    // then at the edge of row 2, which must not change what is dragged.
    uitest::drag(f.window, QPointF(50, 40));
    uitest::release(f.window, QPointF(50, 40));
    // The checks after this read what the catcher stored during the drag, so they mean nothing
    // unless exactly one took place.
    ASSERT_EQ(catcher.drags, 1);
    EXPECT_EQ(f.source.writtenRows, (std::set<int>{1, 3}));
    EXPECT_EQ(catcher.payload, (QVariantList{"row 1", "row 3"}));
    EXPECT_EQ(catcher.source, f.table);
    EXPECT_EQ(catcher.allowed, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(catcher.hasPicture);
    EXPECT_EQ(f.source.endedWith, std::optional<unsigned>(Pasteboard::DragOperationMove));
    EXPECT_EQ(f.table->selectedRowIndexes(), (std::set<int>{1, 3})) << "a drag keeps the selection";
}

TEST(ViewTableViewDrag, ClickWithoutDragSelectsTheRowAloneOnRelease)
{
    Fixture f(5);
    DragCatcher catcher;
    f.table->selectRowIndexes({1, 3}, false);
    // 65 lies in row 3, which is selected. The press alone cannot tell a click from the start of a
    // drag, so narrowing the selection to this row waits for the release.
    uitest::press(f.window, QPointF(50, 65));
    EXPECT_EQ(f.table->selectedRowIndexes(), (std::set<int>{1, 3}));
    uitest::release(f.window, QPointF(50, 65));
    EXPECT_EQ(f.table->selectedRowIndexes(), (std::set<int>{3}));
    EXPECT_EQ(catcher.drags, 0);
}

TEST(ViewTableViewDrag, NoDragWhenTheDataSourceWritesNothing)
{
    Fixture f(5);
    DragCatcher catcher;
    f.source.writes = false;
    // Row 0 is not selected beforehand, so the row under the press is the one offered to the data
    // source.
    uitest::press(f.window, QPointF(50, 10));
    uitest::drag(f.window, QPointF(50, 50));
    uitest::release(f.window, QPointF(50, 50));
    EXPECT_EQ(f.source.writtenRows, std::set<int>{0});
    EXPECT_EQ(catcher.drags, 0);
    // A drag that never started has no end to report.
    EXPECT_FALSE(f.source.endedWith.has_value());
}

TEST(ViewTableViewDrop, ValidatedDropsShowWhereTheyGoAndAreTaken)
{
    Fixture f(5);
    f.table->registerForDraggedTypes({kType});
    EXPECT_TRUE(f.table->acceptDrops());
    Pasteboard pasteboard;
    pasteboard.declareTypes({kType}, nullptr);
    pasteboard.setArchivedValue(QVariantList{"dropped"}, kType);
    // Takes over the mime data. The dragging infos below are built from the bare pointer, so it
    // has to live until the last of them has been used.
    std::unique_ptr<QMimeData> data(pasteboard.takeMimeData());
    QObject other;

    // 41 is in the top 5 points of row 2, which proposes the gap above it.
    const DraggingInfo between(data.get(), &other, QPointF(40, 41));
    EXPECT_EQ(f.table->draggingEntered(between), Pasteboard::DragOperationCopy);
    EXPECT_TRUE(f.table->isShowingDropIndicator());
    EXPECT_EQ(f.source.proposals.last(), QStringLiteral("above 2"));
    EXPECT_EQ(f.source.lastSource, &other);

    // At 50, the middle of row 2, the table first asks for "on 2". When that is refused it tries
    // the nearer gap, and the exact middle counts as the lower half, hence "above 3".
    f.source.answer = Pasteboard::DragOperationNone;
    EXPECT_EQ(f.table->draggingUpdated(DraggingInfo(data.get(), &other, QPointF(40, 50))), 0u);
    EXPECT_EQ(f.source.proposals.mid(f.source.proposals.size() - 2), (QStringList{"on 2", "above 3"}))
        << "a refused drop onto a row is offered between rows";
    EXPECT_FALSE(f.table->isShowingDropIndicator()) << "a refused place shows nothing";
    EXPECT_FALSE(f.table->performDragOperation(DraggingInfo(data.get(), &other, QPointF(40, 50))));
    // The data source was not asked to accept the drop, because its place did not pass validation.
    EXPECT_EQ(f.source.droppedAt, -2);

    f.source.answer = Pasteboard::DragOperationMove;
    // No update came after the answer changed, so the drop has to validate its own place again
    // instead of relying on the refusal seen last.
    EXPECT_TRUE(f.table->performDragOperation(DraggingInfo(data.get(), &other, QPointF(40, 50))));
    EXPECT_EQ(f.source.droppedAt, 2);
    EXPECT_EQ(f.source.droppedOperation, TableViewDropOn);
    EXPECT_EQ(f.source.dropped, QVariantList{"dropped"});
    EXPECT_FALSE(f.table->isShowingDropIndicator());
}

TEST(ViewTableViewDrop, OverTheMiddleOfARowAListOfGapsGetsTheNearerGap)
{
    Fixture f(5); // row 2 from 40 to 60; drops onto it from 45 to 55
    f.table->registerForDraggedTypes({kType});
    // Only drops onto rows are refused, so the table has to turn them into gaps itself.
    f.source.refusesOn = true;
    f.source.answer = Pasteboard::DragOperationMove;
    Pasteboard pasteboard;
    pasteboard.declareTypes({kType}, nullptr);
    pasteboard.setArchivedValue(QVariantList{"dropped"}, kType);
    std::unique_ptr<QMimeData> data(pasteboard.takeMimeData());
    // From 45 up to 50 the gap above row 2 is nearer, from 50 up to 55 the one below it. 42 and 58
    // lie in the outer 5 points and propose those gaps at once.
    const struct {
        double y;
        int row;
    } table[] = {{45, 2}, {49.9, 2}, {50, 3}, {54.9, 3}, {42, 2}, {58, 3}};
    for (const auto &place : table) {
        SCOPED_TRACE(place.y);
        EXPECT_EQ(f.table->draggingUpdated(DraggingInfo(data.get(), f.table, QPointF(40, place.y))),
                  Pasteboard::DragOperationMove);
        EXPECT_TRUE(f.table->isShowingDropIndicator());
        EXPECT_EQ(f.table->dropRow(), place.row);
        EXPECT_EQ(f.table->dropOperation(), TableViewDropAbove);
    }
    EXPECT_TRUE(f.table->performDragOperation(DraggingInfo(data.get(), f.table, QPointF(40, 53))));
    EXPECT_EQ(f.source.droppedAt, 3);
    EXPECT_EQ(f.source.droppedOperation, TableViewDropAbove);

    // Refused between rows as well: nothing is offered.
    f.source.answer = Pasteboard::DragOperationNone;
    // Both "on 2" and the gap tried instead are turned down, so the result is no operation and the
    // indicator goes away.
    EXPECT_EQ(f.table->draggingUpdated(DraggingInfo(data.get(), f.table, QPointF(40, 47))), 0u);
    EXPECT_FALSE(f.table->isShowingDropIndicator());
}

// A row of the table dragged over another row, carried as the window system
// carries a drag: the press and the move through the window, then the drag
// events at the window while the pointer moves.
TEST(ViewTableViewDrop, ARowHeldOverAnotherRowGoesIntoItsPlaceWhicheverPartOfItIsUnderThePointer)
{
    // The gap depends on the row under the pointer and the direction, not on the nearer edge. Row
    // 2 held at 38 goes to gap 1, though gap 2 is closer, since gap 2 is its own place. Row 1 held
    // at 41 goes to gap 3: gap 2, just below it, would leave it where it is, and the source's
    // refusal covers only the gap above.
    const struct {
        int dragged;
        int y; // where it is released (rows of 20 points)
        int gap;
    } table[] = {
        // Moved up onto the row above, or further: before it.
        {2, 21, 1}, {2, 27, 1}, {2, 30, 1}, {2, 33, 1}, {2, 38, 1}, {2, 39, 1}, {3, 30, 1}, {3, 37, 1},
        // Moved down onto the row below, or further: after it.
        {1, 41, 3}, {1, 47, 3}, {1, 50, 3}, {1, 53, 3}, {1, 58, 3}, {1, 63, 4}, {1, 70, 4},
    };
    for (const auto &place : table) {
        SCOPED_TRACE(QStringLiteral("row %1 released at %2").arg(place.dragged).arg(place.y).toStdString());
        // A new table for each case, so rows written and places shown by one case cannot carry
        // over into the next.
        Fixture f(5);
        f.table->registerForDraggedTypes({kType});
        f.source.refusesOn = true;
        f.source.refusesOwnPlace = true;
        f.source.answer = Pasteboard::DragOperationMove;
        // Filled in by the runner while the drag is under way and checked after the release, when
        // the indicator has already gone.
        bool shown = false;
        int shownRow = -1;
        Qt::DropAction dropped = Qt::IgnoreAction;
        DraggingSession::setRunner([&](QDrag *drag, Qt::DropActions allowed) {
            QWindow *window = f.window->windowHandle();
            // Qt's drag events carry window positions, so each point goes from the table's view
            // coordinates to its widget coordinates and then to the window.
            const QPoint start = f.table->mapTo(f.table->window(), f.table->widgetPointFromView(QPointF(40, place.dragged * 20 + 10)).toPoint());
            const QPoint end = f.table->mapTo(f.table->window(), f.table->widgetPointFromView(QPointF(40, place.y)).toPoint());
            QDragEnterEvent enter(start, allowed, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &enter);
            // The pointer travels in quarters and the last step is exactly the end: from 50 to 30
            // it passes 45, 40 and 35. The table thus sees places on the way, which must not
            // decide the result.
            for (int step = 1; step <= 4; ++step) {
                QDragMoveEvent move(start + (end - start) * step / 4, allowed, drag->mimeData(), Qt::LeftButton,
                                    Qt::NoModifier);
                QCoreApplication::sendEvent(window, &move);
            }
            // Read before the drop is sent, because a drop takes the indicator down.
            shown = f.table->isShowingDropIndicator();
            shownRow = f.table->dropRow();
            QDropEvent drop(QPointF(end), allowed, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &drop);
            // An event nobody accepted still carries a drop action, so acceptance is checked first
            // and a refusal is reported as IgnoreAction.
            dropped = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
            return dropped;
        });
        const QPointF from(50, place.dragged * 20 + 10);
        uitest::press(f.window, from);
        // Eight points are enough to start the drag, and the runner above plays it through to the
        // drop.
        uitest::drag(f.window, from + QPointF(0, 8));
        uitest::release(f.window, from + QPointF(0, 8));
        EXPECT_TRUE(shown) << "the place shows";
        EXPECT_EQ(shownRow, place.gap);
        EXPECT_EQ(dropped, Qt::MoveAction);
        EXPECT_EQ(f.source.dropped, QVariantList{QStringLiteral("row %1").arg(place.dragged)});
        EXPECT_EQ(f.source.droppedAt, place.gap);
        EXPECT_EQ(f.source.droppedOperation, TableViewDropAbove);
    }
}

TEST(ViewTableViewDrop, DataWithoutARegisteredTypeIsNeverOffered)
{
    Fixture f(5);
    f.table->registerForDraggedTypes({QStringLiteral("QVPasteboardClientDragType")});
    QMimeData data;
    // Valid data under a type the table did not register for: only the type can be the reason for
    // turning it down.
    data.setData(Pasteboard::mimeTypeForType(kType), platform::Archive::encode(QVariantList{"x"}));
    EXPECT_EQ(f.table->draggingUpdated(DraggingInfo(&data, nullptr, QPointF(40, 50))), 0u);
    // The type is checked before the data source is asked anything.
    EXPECT_TRUE(f.source.proposals.isEmpty());
}

TEST(ViewTableViewDrop, QtDropEventsReachTheDataSource)
{
    Fixture f(5);
    f.table->registerForDraggedTypes({kType});
    Pasteboard pasteboard;
    pasteboard.declareTypes({kType}, nullptr);
    pasteboard.setArchivedValue(QVariantList{"from another copy"}, kType);
    std::unique_ptr<QMimeData> data(pasteboard.takeMimeData());
    // 61 is in the top 5 points of row 3, so the drop goes above row 3. The events go straight to
    // the table and need widget coordinates.
    const QPointF at = f.table->widgetPointFromView(QPointF(40, 61));

    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.table, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drag allows copy and move; the data source's answer, copy by default, picks between
    // them.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.table, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(f.source.droppedAt, 3);
    EXPECT_EQ(f.source.droppedOperation, TableViewDropAbove);
    EXPECT_EQ(f.source.dropped, QVariantList{"from another copy"});
}

TEST(ViewTableViewColumns, MovedColumnsTakeTheirCellsAlong)
{
    Fixture f(3);
    f.table->removeAllTableColumns();
    f.table->addTableColumn(QStringLiteral("a"), 50);
    f.table->addTableColumn(QStringLiteral("b"), 70);
    f.table->reloadData();
    // Passing true has the two views made now, so that after the move the same pointers can be
    // looked for.
    View *a = f.table->viewAtColumn(0, 1, true);
    View *b = f.table->viewAtColumn(1, 1, true);
    f.table->moveColumn(0, 1);
    EXPECT_EQ(f.table->tableColumnAt(0)->identifier(), QStringLiteral("b"));
    // Passing false makes nothing new, so a match proves that the cell itself moved with its
    // column.
    EXPECT_EQ(f.table->viewAtColumn(0, 1, false), b);
    EXPECT_EQ(f.table->viewAtColumn(1, 1, false), a);
    EXPECT_EQ(b->frame().x(), 0);
    // Column b is 70 wide and now comes first, with no spacing in between.
    EXPECT_EQ(a->frame().x(), 70);
    f.table->tableColumnAt(0)->setHidden(true);
    // The column was changed directly, so the table is told to lay out again. A hidden column
    // takes no width, which brings the other back to 0.
    f.table->columnsDidChange();
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(a->frame().x(), 0);
}
