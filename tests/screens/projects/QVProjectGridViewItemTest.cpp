// The project tile: its texts, the due text and its style, and which drags
// it takes; and the drops of the grid and the table, which refuse what they
// do not take and leave nothing to undo for data that holds nothing.

#include "ProjectsTestFixture.h"

#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTableView.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/DraggingInfo.h"
#include "screens/projects/QVProjectGridViewItem.h"

#include <QMimeData>
#include <QRegularExpression>

namespace {

using platform::Pasteboard;

// 12 June 2025, 15:00 in Berlin.
const platform::Date kNow(1749733200);

// Each test gets a fresh tile in a window and a clock stopped at kNow, on top of what
// ProjectsFixture sets up. The parameterised suites below derive from this class as well, so they
// share the tile, dragData() and archiveOf(). A drop test builds its payload with archiveOf(),
// wraps it with dragData() and hands a raw pointer to it to DraggingInfo.
class ProjectTileTest : public ProjectsFixture {
protected:
    // The base comes first, because the tile is added to the window it provides. The clock is
    // stopped before the tile exists, so nothing the tile shows can depend on the real date.
    void SetUp() override
    {
        ProjectsFixture::SetUp();
        clock = std::make_unique<platform::ScopedFixedClock>(kNow);
        // The 10 by 10 size is deliberately not the tile's own, so
        // KeepsItsOriginAndTakesItsOwnSize can tell that the constructor replaced it.
        tile = new QVProjectGridViewItem(QRectF(5, 7, 10, 10));
        window->contentView()->addSubview(tile);
    }
    // Undoes SetUp in reverse: the tile, then the fixed clock, then the base with its document and
    // window.
    void TearDown() override
    {
        // The tile goes before the projects it shows.
        delete tile;
        // The base teardown still runs after this, so the member must not keep pointing at the
        // deleted tile.
        tile = nullptr;
        clock.reset();
        ProjectsFixture::TearDown();
    }
    // Data of one type, as a drag carries it.
    static std::unique_ptr<QMimeData> dragData(const QString &type, const QByteArray &data)
    {
        // The pasteboard is local, so the data has to be taken out of it before it goes. The
        // caller then owns the result through the unique_ptr and must keep it alive as long as a
        // DraggingInfo points to it.
        Pasteboard pasteboard;
        pasteboard.declareTypes({type}, nullptr);
        pasteboard.setData(data, type);
        return std::unique_ptr<QMimeData>(pasteboard.takeMimeData());
    }
    // Builds the payload of an object drag: one dictionary per object, in the order given,
    // archived together as one list. Even a single object travels as a list of one.
    QByteArray archiveOf(const QList<QVObject *> &objects)
    {
        QVariantList dictionaries;
        for (QVObject *object : objects)
            dictionaries.append(database->copyDictionaryForObject(object));
        return ZVConvert::archiveObjectToData(dictionaries);
    }

    // Held by pointer so that SetUp and TearDown decide when the fixed time starts and ends,
    // rather than the fixture's construction.
    std::unique_ptr<platform::ScopedFixedClock> clock;
    // Deleted by TearDown although it is also a subview of the window's content view.
    QVProjectGridViewItem *tile = nullptr;
};

TEST_F(ProjectTileTest, KeepsItsOriginAndTakesItsOwnSize)
{
    // Origin (5, 7) is the one SetUp passed in; 243 by 184 replaces the 10 by 10 given there.
    EXPECT_EQ(tile->frame(), QRectF(5, 7, 243, 184));
}

// One due date relative to kNow, with the text and style the tile must show for it.
struct DueCase {
    const char *name;
    // Signed distance from kNow: 5 is five days ahead, -3 is three days late, 0 is the same
    // moment.
    double days;
    // Decides whether lateness counts: with -3 days, status 1 shows as overdue and status 3 does
    // not.
    qint64 status;
    const char *text; // null: the medium date
    bool overdue;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failure would print the raw bytes of the case instead of its name.
void PrintTo(const DueCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds GetParam() to the existing fixture, so the cases run with the same tile
// and clock as the plain tests.
class ProjectTileDue : public ProjectTileTest, public ::testing::WithParamInterface<DueCase> {
};

// Checks the text together with the three signs of lateness, which must change as one: the overdue
// flag, the shadow offset and the white text.
TEST_P(ProjectTileDue, ShowsTheDaysLeftOrOverdueAndTheRibbonForLateOpenProjects)
{
    const DueCase &c = GetParam();
    QVProject *project = makeProject(QStringLiteral("Due"), c.status);
    // Whole days in seconds, so -3 gives -259200 and the due date is 9 June at the same time of
    // day.
    const platform::Date due = kNow.addingSeconds(c.days * 86400);
    project->setDueDate(due);
    tile->setProject(project);
    // A null text stands for the plain date, formatted here by the same ZVDate call, so the
    // expectation does not depend on the locale.
    const QString expected = c.text ? QString::fromUtf8(c.text) : ZVDate::dateFormatter(due);
    EXPECT_EQ(tile->dueDateLabel()->text(), expected);
    EXPECT_EQ(tile->showsOverdue(), c.overdue);
    EXPECT_EQ(tile->dueDateLabel()->yShadowOffset(), c.overdue ? -1 : 1);
    // Compares two booleans, so it also fails when a project that is not overdue gets white text.
    EXPECT_EQ(tile->dueDateLabel()->color() == platform::Color::white(), c.overdue);
}

// The values sit where the wording changes: zero days, the singular on both sides of it, and
// plurals. The last case is as late as the one before but has status 3, so it falls back to the
// date without the ribbon. The lambda makes the case names part of the test names, so they must be
// unique and hold letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Days, ProjectTileDue,
    ::testing::Values(DueCase{"today", 0, 2, "Today", false}, DueCase{"tomorrow", 1, 2, "1 day left", false},
                      DueCase{"five_days_left", 5, 1, "5 days left", false},
                      DueCase{"one_day_overdue", -1, 2, "1 day overdue", true},
                      DueCase{"three_days_overdue", -3, 1, "3 days overdue", true},
                      DueCase{"closed_and_late", -3, 3, nullptr, false}),
    [](const ::testing::TestParamInfo<DueCase> &info) { return std::string(info.param.name); });

// Setting a second project on the same tile must undo the overdue style of the first, as it would
// otherwise stick to a project that still has time.
TEST_F(ProjectTileTest, AReusedTileTakesTheNormalStyleBack)
{
    QVProject *late = makeProject(QStringLiteral("Late"));
    late->setDueDate(kNow.addingSeconds(-2 * 86400));
    QVProject *later = makeProject(QStringLiteral("Next week"));
    later->setDueDate(kNow.addingSeconds(7 * 86400));
    tile->setProject(late);
    // Makes sure the overdue style was really applied. Without this the checks after the second
    // setProject() could pass on a tile that never changed.
    ASSERT_EQ(tile->dueDateLabel()->yShadowOffset(), -1);
    tile->setProject(later);
    EXPECT_EQ(tile->dueDateLabel()->yShadowOffset(), 1);
    EXPECT_EQ(tile->dueDateLabel()->text(), QStringLiteral("7 days left"));
    EXPECT_FALSE(tile->showsOverdue());
}

// The texts taken from the project and its client, and what remains of them once the project is
// deleted.
TEST_F(ProjectTileTest, ShowsNameStatusShortClientAndPrice)
{
    QVClient *person = makeClient(QStringLiteral("Johanna Marlowe"));
    // Status 7 is the one the tile words as "Draft".
    QVProject *project = makeProject(QStringLiteral("Kitchen"), 7, person);
    tile->setProject(project);
    EXPECT_EQ(tile->nameLabel()->text(), QStringLiteral("Kitchen"));
    EXPECT_EQ(tile->statusLabel()->text(), QStringLiteral("Draft"));
    // The first name is cut to its initial: "Johanna Marlowe" becomes "J. Marlowe".
    EXPECT_EQ(tile->clientLabel()->text(), QStringLiteral("J. Marlowe"));
    // The exact price text depends on currency and locale, so it is enough that there is one.
    EXPECT_FALSE(tile->priceLabel()->text().isEmpty());
    // A deleted project leaves the last texts.
    database->deleteObject(project);
    // Reloading with a deleted project must neither fail nor blank the labels.
    tile->reload();
    EXPECT_EQ(tile->nameLabel()->text(), QStringLiteral("Kitchen"));
}

// A price in the billions shows whole on the tile: at the smallest size
// the label shrinks to, it fits the label's width.
TEST_F(ProjectTileTest, AHugePriceFitsTheTileWhole)
{
    QVProject *project = makeProject(QStringLiteral("Tower"), 7, makeClient(QStringLiteral("Ada Byron")));
    // The second argument passes the price in directly, so no items are needed to reach it.
    // 246913578024 with exponent -2 is 2469135780.24.
    tile->setProject(project, platform::Decimal::fromParts(246913578024, -2));
    const QString text = tile->priceLabel()->text();
    QString digits = text;
    // Leaves the digits alone, so the comparison holds whatever currency sign, group separator or
    // decimal mark the text uses.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Twelve digits, the two decimals included: none may be dropped or replaced by a shortened
    // form.
    ASSERT_EQ(digits, QStringLiteral("246913578024")) << text.toStdString();
    // The measurement below uses this size, so it means something only if the label has a smallest
    // size to shrink to.
    ASSERT_GT(tile->priceLabel()->autosizeToSize(), 0) << "the price does not shrink";
    platform::TextAttributes attributes;
    // Measures with the label's own font at its smallest size, which is the last chance for the
    // text to fit.
    attributes.font = tile->priceLabel()->font().withSize(tile->priceLabel()->autosizeToSize());
    EXPECT_LE(platform::StyledText::sizeOfString(text, attributes).width(), tile->priceLabel()->frame().width())
        << text.toStdString() << " is cut at " << tile->priceLabel()->autosizeToSize() << " points";
}

// One drag onto a tile: the type it carries, the status of the project below, and the operation
// the tile must offer.
struct TileDropCase {
    const char *name;
    const char *type;
    qint64 status;
    int clients; // for client drags: how many are dragged
    unsigned operation;
};

void PrintTo(const TileDropCase &c, std::ostream *os)
{
    *os << c.name;
}

// Brings the drop cases to the tile fixture, kept apart from ProjectTileDue because the parameter
// type differs.
class ProjectTileDrops : public ProjectTileTest, public ::testing::WithParamInterface<TileDropCase> {
};

// Enters a tile with the drag and leaves it again. The tile must be highlighted exactly when it
// offers an operation, and the highlight must go when the drag leaves.
TEST_P(ProjectTileDrops, TakeWhatTheProjectCanHold)
{
    const TileDropCase &c = GetParam();
    QVProject *project = makeProject(QStringLiteral("Target"), c.status);
    tile->setProject(project);
    QList<QVObject *> objects;
    // A case with 0 clients still carries one, so the payload is never an empty list. For the
    // other drag types the content is therefore a client too, and their result rests on the type
    // and the project's status.
    for (int i = 0; i < std::max(1, c.clients); ++i)
        objects.append(makeClient(QStringLiteral("Client %1").arg(i)));
    const auto data = dragData(QString::fromLatin1(c.type), archiveOf(objects));
    // A null source stands for a drag that does not come from a view of this window.
    const platform::DraggingInfo info(data.get(), nullptr, QPointF());
    EXPECT_EQ(tile->draggingEntered(info), c.operation);
    EXPECT_EQ(tile->selected(), c.operation != Pasteboard::DragOperationNone);
    tile->draggingExited();
    EXPECT_FALSE(tile->selected());
}

// Status 3 refuses catalogue and invoice items but still takes invoices and a client. The two
// client cases differ in count: one client can be assigned, two cannot. A project dragged onto a
// tile is refused, as projects belong to the grid around it.
INSTANTIATE_TEST_SUITE_P(
    Types, ProjectTileDrops,
    ::testing::Values(
        TileDropCase{"catalogue_on_open", "QVPasteboardInventoryItemsDragType", 2, 0, Pasteboard::DragOperationCopy},
        TileDropCase{"catalogue_on_closed", "QVPasteboardInventoryItemsDragType", 3, 0, Pasteboard::DragOperationNone},
        TileDropCase{"invoice_items_on_closed", "QVPasteboardInvoiceItemsDragType", 3, 0, Pasteboard::DragOperationNone},
        TileDropCase{"project_items_on_draft", "QVPasteboardProjectItemsDragType", 1, 0, Pasteboard::DragOperationCopy},
        TileDropCase{"invoices_on_closed", "QVPasteboardInvoiceDragType", 3, 0, Pasteboard::DragOperationMove},
        TileDropCase{"one_client", "QVPasteboardClientDragType", 3, 1, Pasteboard::DragOperationMove},
        TileDropCase{"two_clients", "QVPasteboardClientDragType", 2, 2, Pasteboard::DragOperationNone},
        TileDropCase{"projects_go_to_the_grid", "QVPasteboardProjectDragType", 2, 0, Pasteboard::DragOperationNone}),
    [](const ::testing::TestParamInfo<TileDropCase> &info) { return std::string(info.param.name); });

// Refused data and an accepted client go through the same performDragOperation(), and the undo
// stack shows what each left behind.
TEST_F(ProjectTileTest, ADropOfOneClientIsOneUndoStepAndEmptyDataLeavesNone)
{
    QVProject *project = makeProject(QStringLiteral("Target"));
    QVClient *client = makeClient(QStringLiteral("Dropped Client"));
    tile->setProject(project);
    settle();
    // Ends the group the setup's changes went into and then empties the stack. From here canUndo()
    // speaks for the drops alone.
    document->undoManager()->closeEventGroup();
    document->undoManager()->removeAllActions();

    // Data that decodes to nothing: refused, nothing to undo.
    for (const QByteArray &bad : {QByteArray("garbage"), ZVConvert::archiveObjectToData(QVariantList{}),
                                  ZVConvert::archiveObjectToData(QStringLiteral("no list"))}) {
        // Three ways to hold nothing usable: bytes that are no archive, an archive of an empty
        // list, and an archive of a string where a list is expected.
        const auto data = dragData(QVProjectsController::clientDragType(), bad);
        EXPECT_FALSE(tile->performDragOperation(platform::DraggingInfo(data.get(), nullptr, QPointF())));
        // Closes the group first, so that anything the refused drop had registered would count in
        // canUndo().
        document->undoManager()->closeEventGroup();
        EXPECT_FALSE(document->undoManager()->canUndo());
    }

    const auto data = dragData(QVProjectsController::clientDragType(), archiveOf({client}));
    EXPECT_TRUE(tile->performDragOperation(platform::DraggingInfo(data.get(), nullptr, QPointF())));
    EXPECT_EQ(project->client(), client);
    // The tile shows the new client without a reload() from outside.
    EXPECT_EQ(tile->clientLabel()->text(), client->shortDisplayName());
    document->undoManager()->closeEventGroup();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Assign Client To Project"));
}

// One drag over the table. Besides type and status, the place of the drop and the source of the
// drag decide here.
struct TableDropCase {
    const char *name;
    const char *type;
    qint64 status;
    // True drops onto the project itself, false into the gap above it.
    bool onRow;
    // Whether the table is the source of the drag, which matters for projects dropped between
    // rows.
    bool fromThisTable;
    int clients;
    unsigned operation;
};

void PrintTo(const TableDropCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProjectTableDrops : public ProjectTileTest, public ::testing::WithParamInterface<TableDropCase> {
};

// Asks the table's validation directly, without performing a drop, for a single project row.
TEST_P(ProjectTableDrops, ValidateByTypeRowAndSource)
{
    const TableDropCase &c = GetParam();
    makeProject(QStringLiteral("Row project"), c.status);
    showProjects(true);
    QVProjectTableView *table = projects->tableView();
    ASSERT_EQ(table->tableViewItems().size(), c.status == 3 ? 1 : 1);
    QList<QVObject *> objects;
    for (int i = 0; i < std::max(1, c.clients); ++i)
        objects.append(makeClient(QStringLiteral("Client %1").arg(i)));
    const auto data = dragData(QString::fromLatin1(c.type), archiveOf(objects));
    // The source to compare with is the inner table view, not the QVProjectTableView around it.
    QObject *source = c.fromThisTable ? static_cast<QObject *>(table->table()) : nullptr;
    const platform::DraggingInfo info(data.get(), source, QPointF());
    // Under All a closed project sits behind the archive line: open it.
    int row = 0;
    if (c.status == 3) {
        // The expanded state has to be saved before the reload so that the project's row is there
        // afterwards. The archive line then takes row 0 and the closed project row 1.
        table->archive()->setExpanded(true);
        table->saveArchiveLineStatus();
        table->reload();
        row = 1;
    }
    // Guards against testing the archive line by mistake, since a refusal there would look like a
    // correct result for a closed project.
    ASSERT_NE(table->projectAtRow(row), nullptr);
    const auto operation = c.onRow ? platform::TableViewDropOn : platform::TableViewDropAbove;
    EXPECT_EQ(table->tableViewValidateDrop(table->table(), info, row, operation), c.operation);
}

// Items, invoices and a single client go onto a row; projects go between rows, and only when they
// come from elsewhere. Project items are a move here, whereas the tile offers a copy for the same
// type.
INSTANTIATE_TEST_SUITE_P(
    Types, ProjectTableDrops,
    ::testing::Values(
        TableDropCase{"catalogue_on_open_row", "QVPasteboardInventoryItemsDragType", 2, true, false, 0,
                      Pasteboard::DragOperationCopy},
        TableDropCase{"catalogue_on_closed_row", "QVPasteboardInventoryItemsDragType", 3, true, false, 0,
                      Pasteboard::DragOperationNone},
        TableDropCase{"catalogue_above_row", "QVPasteboardInventoryItemsDragType", 2, false, false, 0,
                      Pasteboard::DragOperationNone},
        TableDropCase{"invoices_on_row", "QVPasteboardInvoiceDragType", 2, true, false, 0,
                      Pasteboard::DragOperationMove},
        TableDropCase{"project_items_on_row", "QVPasteboardProjectItemsDragType", 1, true, false, 0,
                      Pasteboard::DragOperationMove},
        TableDropCase{"projects_above_from_elsewhere", "QVPasteboardProjectDragType", 2, false, false, 0,
                      Pasteboard::DragOperationCopy},
        TableDropCase{"projects_above_from_this_table", "QVPasteboardProjectDragType", 2, false, true, 0,
                      Pasteboard::DragOperationNone},
        TableDropCase{"projects_on_row", "QVPasteboardProjectDragType", 2, true, false, 0,
                      Pasteboard::DragOperationNone},
        TableDropCase{"one_client_on_row", "QVPasteboardClientDragType", 2, true, false, 1,
                      Pasteboard::DragOperationMove},
        TableDropCase{"two_clients_on_row", "QVPasteboardClientDragType", 2, true, false, 2,
                      Pasteboard::DragOperationNone},
        TableDropCase{"invoice_items_on_row", "QVPasteboardInvoiceItemsDragType", 2, true, false, 0,
                      Pasteboard::DragOperationCopy}),
    [](const ::testing::TestParamInfo<TableDropCase> &info) { return std::string(info.param.name); });

// The same payload is offered twice with different sources, then dropped, with a broken payload in
// between that must leave no trace.
TEST_F(ProjectTileTest, TheGridRefusesItsOwnTilesAndCopiesProjectsFromElsewhere)
{
    QVProject *source = makeProject(QStringLiteral("Travelling"));
    showProjects();
    QVProjectGridView *grid = projects->projectsGridView();
    const auto data = dragData(QVProjectsController::projectDragType(), archiveOf({source}));
    // The grid recognises its own drag by the source alone; the data is identical in the next
    // call.
    EXPECT_EQ(grid->draggingEntered(platform::DraggingInfo(data.get(), grid, QPointF())), Pasteboard::DragOperationNone);
    EXPECT_EQ(grid->draggingEntered(platform::DraggingInfo(data.get(), nullptr, QPointF())),
              Pasteboard::DragOperationCopy);
    settle();
    document->undoManager()->closeEventGroup();
    // Clears what creating and showing the project registered, so the refused drop is measured
    // from an empty stack.
    document->undoManager()->removeAllActions();
    const auto empty = dragData(QVProjectsController::projectDragType(), QByteArray("nothing"));
    EXPECT_FALSE(grid->performDragOperation(platform::DraggingInfo(empty.get(), nullptr, QPointF())));
    document->undoManager()->closeEventGroup();
    EXPECT_FALSE(document->undoManager()->canUndo());

    // Counted just before the drop, because the dragged project is itself in the document. The
    // copy makes it one more and does not replace the original.
    const qsizetype before = count(document, QStringLiteral("Project"));
    EXPECT_TRUE(grid->performDragOperation(platform::DraggingInfo(data.get(), nullptr, QPointF())));
    EXPECT_EQ(count(document, QStringLiteral("Project")), before + 1);
    document->undoManager()->closeEventGroup();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Add Projects"));
    // The selection after the drop holds a single project, matching the one that was added.
    EXPECT_EQ(projects->selectedProjects().size(), 1);
}

} // namespace
