// The item list of a project and its rows: saving a row's fields, switching
// a line between units and hours, a timer's exact seconds, the blank row,
// invoices from the selected and from all listed lines, the manual order
// after a drag, and the invoiced lines behind the toggle row.

#include "../../app/QVDocumentTestFixture.h"
#include "ItemRowsTestHelper.h"
#include "../../platform/ui/UiTestSupport.h"

#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "controls/QVTimeTextField.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVProject.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "platform/ui/ScrollView.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/DraggingInfo.h"
#include "screens/projects/QVProjectInfoViewArchiveLine.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectViewItem.h"
#include "screens/projects/QVTimersPool.h"

#include <QMimeData>

using platform::Decimal;
using platform::StoreValues;

namespace {

// Each test starts with one empty project and a list that does not show it yet. A test adds lines
// with material() and timer(), calls show(), and then edits through row(). ItemRowsTestHelper
// supplies the typing and leaving of fields.
class ProjectItemListTest : public QVDocumentFixture, public ItemRowsTestHelper {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // document and list without checking them.
        ASSERT_NE(document, nullptr);
        database = document->database();
        project = database->createProject();
        project->setName(QStringLiteral("Roof"));
        // The container is owned here, while list is a plain pointer to the view inside it.
        container.reset(QVProjectView::viewWithList(QRectF(0, 0, 1000, 500), document, &list));
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        // The views refer to the document, so they go before the base closes it.
        container.reset();
        QVDocumentFixture::TearDown();
    }
    // A units line at price 10. It gets the next sort index, so lines are listed in the order a
    // test creates them when sorted by that index.
    QVMaterial *material(const QString &sku, const QString &name = QString(), int quantity = 1)
    {
        QVMaterial *m = database->createMaterial();
        m->setSku(sku);
        m->setName(name);
        m->setQuantity(Decimal(quantity));
        m->setPrice(Decimal(10));
        m->setProject(project);
        m->setSortIndex(order++);
        return m;
    }
    // A timed line at price 60, numbered from the same counter as the materials so the two kinds
    // can be mixed.
    QVTimer *timer(const QString &sku, qint64 seconds)
    {
        QVTimer *t = database->createTimer();
        t->setSku(sku);
        t->setSecondsIntegerValue(seconds);
        t->setPrice(Decimal(60));
        t->setProject(project);
        t->setSortIndex(order++);
        return t;
    }
    // Kept out of SetUp so that a test can create its lines, or set a search, before the list
    // loads.
    void show()
    {
        list->setProject(project);
    }
    // Prefers the view the table already has for the row and falls back to editorAt() when there
    // is none.
    QVProjectViewItem *row(int r) { return list->itemAtRow(r) ? list->itemAtRow(r) : editorAt(r); }
    // The qualified name is needed because this member hides the helper's template of the same
    // name.
    QVProjectViewItem *editorAt(int r) { return ItemRowsTestHelper::editorAt<QVProjectViewItem>(list, r); }
    QStringList skus() const { return skusOf<QVItem>(list); }

    QVDocument *document = nullptr;
    QVDatabase *database = nullptr;
    QVProject *project = nullptr;
    // Empty after a test has released it into a window; resetting it in TearDown then does
    // nothing.
    std::unique_ptr<platform::View> container;
    QVProjectView *list = nullptr;
    // The next sort index to hand out. GoogleTest builds a new fixture for each test, so it starts
    // at 0 every time.
    qint64 order = 0;
};

// Types into one field after another of the same row and reads the stored value back from the
// material.
TEST_F(ProjectItemListTest, SavesTheFieldsOfARowByTheirParsing)
{
    QVTax *vat = database->createTax();
    vat->setName(QStringLiteral("VAT"));
    vat->setValue(Decimal::fromParts(19, -2));
    QVMaterial *m = material(QStringLiteral("A-1"));
    show();
    QVProjectViewItem *r = row(0);
    ASSERT_NE(r, nullptr);

    // Percentages as typed, against the fraction stored. 150 is capped at 1.0, an empty field
    // means no discount, and 12.5 keeps its decimal as 0.125.
    const struct {
        const char *discount;
        double stored;
    } discounts[] = {{"150", 1.0}, {"12.5", 0.125}, {"", 0.0}, {"5", 0.05}};
    for (const auto &d : discounts) {
        type(r->discount(), QString::fromLatin1(d.discount));
        EXPECT_DOUBLE_EQ(m->discount().value_or(Decimal()).toDouble(), d.stored) << d.discount;
    }
    type(r->discount(), QStringLiteral("150"));
    // The field shows the capped value, not the text that was typed.
    EXPECT_EQ(r->discount()->field()->text(), QStringLiteral("100%"));

    type(r->price(), QStringLiteral("12.50"));
    // Compared as numbers, so the trailing zero of "12.50" plays no part.
    EXPECT_EQ(m->price().value_or(Decimal()).compare(Decimal::fromString(QStringLiteral("12.5"))), 0);
    // A price holds the currency's cents.
    type(r->price(), QStringLiteral("12.345"));
    EXPECT_EQ(m->price().value_or(Decimal()).compare(Decimal::fromString(QStringLiteral("12.35"))), 0)
        << m->price().value_or(Decimal()).toString().toStdString();
    type(r->sku(), QStringLiteral("B-2"));
    type(r->name(), QStringLiteral("Tiles"));
    EXPECT_EQ(m->sku(), QStringLiteral("B-2"));
    EXPECT_EQ(m->name(), QStringLiteral("Tiles"));

    // A typed rate without a tax of that rate selected: no tax name.
    type(r->tax(), QStringLiteral("19"));
    EXPECT_DOUBLE_EQ(m->tax().value_or(Decimal()).toDouble(), 0.19);
    EXPECT_TRUE(m->taxName().isEmpty());
    type(r->tax(), QStringLiteral("abc"));
    // The fallback of 7 is a value the check rejects, so a tax that was not stored at all fails
    // here instead of passing as zero.
    EXPECT_DOUBLE_EQ(m->tax().value_or(Decimal(7)).toDouble(), 0.0);
    // A tax from the menu: its rate and its name.
    r->tax()->setSelectedTax(vat);
    // Setting the tax from code is followed by informing the actions by hand, as a choice from the
    // menu would, and this is what lets the row save it.
    r->tax()->taxChangedActions()->inform(r->tax());
    EXPECT_DOUBLE_EQ(m->tax().value_or(Decimal()).toDouble(), 0.19);
    EXPECT_EQ(m->taxName(), QStringLiteral("VAT"));

    type(r->quantity(), QStringLiteral("3.5"));
    EXPECT_EQ(m->quantity().value_or(Decimal()).toString(), QStringLiteral("3.5"));
}

// Switching the kind of a line deletes the old object and makes one of the other class in its
// place. The position, the sort index and the single undo step have to survive that.
TEST_F(ProjectItemListTest, UnitsAndHoursReplaceTheLineInOneUndoStep)
{
    // A unit counts as a minute, and fractions are dropped both ways. 5430 seconds are 90.5
    // minutes and become 90 units; 2.5 units become 2 minutes, 120 seconds. 59 seconds are less
    // than a minute and give 0.
    const struct {
        bool timerFirst;
        qint64 seconds;
        const char *units;
        qint64 expectSeconds;
        const char *expectUnits;
    } cases[] = {
        {true, 5430, nullptr, 0, "90"},
        {false, 0, "2.5", 120, nullptr},
        {true, 59, nullptr, 0, "0"},
        {false, 0, "3", 180, nullptr},
    };
    for (const auto &c : cases) {
        QVItem *old = nullptr;
        if (c.timerFirst) {
            old = timer(QStringLiteral("T"), c.seconds);
        } else {
            QVMaterial *m = material(QStringLiteral("M"));
            m->setQuantity(Decimal::fromString(QString::fromLatin1(c.units)));
            old = m;
        }
        // Replaces the index from the counter with one that a newly made line would not get by
        // chance, so the check below shows it was carried over.
        old->setSortIndex(7);
        show();
        const qsizetype index = list->displayItems().indexOf(StoreValues::fromObject(old));
        ASSERT_GE(index, 0);
        QVProjectViewItem *r = row(int(index));
        ASSERT_EQ(r->item(), old);
        if (c.timerFirst)
            QVTimersPool::sharedInstance()->addTimer(static_cast<QVTimer *>(old));
        // Pending changes from the setup are registered before the stack is cleared; left pending,
        // they would join the undo step under test.
        database->context()->processPendingChanges();
        platform::UndoManager *undo = document->undoManager();
        ASSERT_NE(undo, nullptr);
        undo->closeEventGroup();
        undo->removeAllActions();
        if (c.timerFirst)
            r->quantity()->qtyMenu(nullptr);
        else
            r->quantity()->hoursMenu(nullptr);
        // The row view stays the same and now shows the replacement.
        QVItem *made = r->item();
        ASSERT_NE(made, old);
        EXPECT_EQ(made->sortIndex().value_or(-1), 7);
        EXPECT_EQ(list->displayItems().at(index), StoreValues::fromObject(made));
        // A deleted object no longer has a context, which is how this test tells deleted objects
        // from live ones.
        EXPECT_EQ(old->managedObjectContext(), nullptr);
        if (c.timerFirst) {
            auto *m = dynamic_cast<QVMaterial *>(made);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->quantity().value_or(Decimal()).toString(), QString::fromLatin1(c.expectUnits));
            // The old timer was running, and the switch must take it out of the pool, which would
            // otherwise keep counting for a deleted line.
            EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(static_cast<QVTimer *>(old)));
        } else {
            auto *t = dynamic_cast<QVTimer *>(made);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->secondsIntegerValue(), c.expectSeconds);
        }
        // Pending changes reach the undo manager first and the group closes after them, so that
        // the whole switch lies in one group.
        database->context()->processPendingChanges();
        undo->closeEventGroup();
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        database->context()->processPendingChanges();
        // After one undo nothing may be left. A second step would mean that the deletion and the
        // insertion were registered apart.
        EXPECT_FALSE(undo->canUndo()) << "the switch is one undo step";
        EXPECT_NE(old->managedObjectContext(), nullptr);
        EXPECT_EQ(made->managedObjectContext(), nullptr);
        // Undo brings the line back but does not start its timer again. For a material the cast
        // gives null, and the pool has to answer false for that too.
        EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(dynamic_cast<QVTimer *>(old)));
        // Takes the restored line out of the project, so the next case finds a list without it.
        old->setProject(nullptr);
        database->deleteObject(old);
    }
}

// The quantity field shows hours and minutes only, so writing it back with each edit would turn
// 5430 seconds into 1:30, which is 5400. Edits to other fields must leave the seconds alone.
TEST_F(ProjectItemListTest, ATimerLineEditedElsewhereKeepsItsExactSeconds)
{
    QVTimer *t = timer(QStringLiteral("T-1"), 5430);
    show();
    QVProjectViewItem *r = row(0);
    type(r->name(), QStringLiteral("Survey"));
    type(r->price(), QStringLiteral("80"));
    type(r->discount(), QStringLiteral("10"));
    EXPECT_EQ(t->name(), QStringLiteral("Survey"));
    EXPECT_EQ(t->secondsIntegerValue(), 5430);
    // Typed hours are the user's: they replace the seconds.
    type(r->quantity(), QStringLiteral("2:00"));
    EXPECT_EQ(t->secondsIntegerValue(), 7200);
}

// The blank row has no object behind it. One may be made when something is typed, but not when the
// fields are merely visited.
TEST_F(ProjectItemListTest, TabbingThroughABlankRowMakesNothing)
{
    material(QStringLiteral("A"));
    show();
    const qsizetype before = count(document, QStringLiteral("Item"));
    list->addRow();
    const int blank = int(list->newlyAddedRowIndex());
    // The single line is row 0, so the blank row follows it at 1.
    ASSERT_EQ(blank, 1);
    QVProjectViewItem *r = editorAt(blank);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->showsPlaceholder());
    EXPECT_FALSE(r->isEdited());
    // The casts bring the special fields to their common base, since a braced list needs one
    // element type.
    for (QVTextField *field : {r->sku(), static_cast<QVTextField *>(r->quantity()), r->name(), r->price(),
                               static_cast<QVTextField *>(r->tax())})
        leave(field);
    // An item made by mistake would be pending at this point, so changes are processed before
    // counting.
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Item")), before);

    // A typed SKU makes one material at the blank row, renumbering the lines.
    type(r->sku(), QStringLiteral("NEW"));
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Item")), before + 1);
    auto *made = dynamic_cast<QVMaterial *>(r->item());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->project(), project);
    // The new line takes the blank row's position, 1, as its sort index.
    EXPECT_EQ(made->sortIndex().value_or(-1), 1);
    // Once the row has an item it no longer counts as newly added.
    EXPECT_EQ(list->newlyAddedRowIndex(), QVTableView::NotFound);

    // A row view that showed a line and is reused for the blank row starts
    // unedited too: the end of an edit without typing makes nothing.
    QVProjectViewItem *first = row(0);
    // An empty variant turns the view of row 0 into a blank row without scrolling or reloading the
    // table.
    first->setItem(QVariant());
    EXPECT_FALSE(first->isEdited());
    // Called directly to stand for the end of an edit in which nothing was typed.
    first->dataChanged(first->name()->field());
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Item")), before + 1);
}

// Follows four lines through both commands: three match the search and go to the first invoice,
// the last is invoiced on its own and freed again by undo.
TEST_F(ProjectItemListTest, InvoicesFromSelectedAndFromAllUnderASearch)
{
    QVClient *client = database->createClient();
    project->setClient(client);
    // The search ignores case and accents, so "abc" finds "ÁBC-2". The third line has the text in
    // its name only and must not match, as search kind 1 looks at the SKU.
    material(QStringLiteral("abc-1"), QStringLiteral("one"));
    material(QStringLiteral("ÁBC-2"), QStringLiteral("two"));
    material(QStringLiteral("xyz"), QStringLiteral("abc in name"));
    QVTimer *running = timer(QStringLiteral("abc-t"), 600);
    // Running on purpose: invoicing a line has to stop its timer.
    QVTimersPool::sharedInstance()->addTimer(running);
    const platform::Date now = platform::Date::fromSecondsSinceEpoch(1769860800); // 31 Jan 2026
    platform::ScopedFixedClock clock(now);

    // Set before the list loads, so the first load is already filtered.
    list->setSearch(QStringLiteral("abc"), 1);
    show();
    EXPECT_EQ(list->displayItems().size(), 3);
    QVInvoice *all = list->createInvoiceFromAll();
    ASSERT_NE(all, nullptr);
    QStringList invoiced;
    for (QVItem *line : project->items())
        if (line->invoice() == all)
            invoiced.append(line->sku());
    // Sorted by character code, which places "ÁBC-2" after the lowercase SKUs whatever the order
    // of the items.
    invoiced.sort();
    EXPECT_EQ(invoiced, (QStringList{QStringLiteral("abc-1"), QStringLiteral("abc-t"), QStringLiteral("ÁBC-2")}));
    EXPECT_EQ(all->project(), project);
    EXPECT_EQ(all->client(), client);
    // The fallback is the wrong answer, so an unset flag fails as well.
    EXPECT_FALSE(all->archived().value_or(true));
    EXPECT_EQ(all->date().value_or(platform::Date()), now);
    // February has no 31st, so the expected date comes from the calendar's own month arithmetic
    // and not from a number of days.
    EXPECT_EQ(all->dueDate().value_or(platform::Date()), platform::Calendar().addingMonths(now, 1));
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(running));
    // The link is recorded on both sides: type 5 on the invoice pointing to the project, type 6 on
    // the project pointing to the invoice. One matching record among the others is enough.
    bool createdInProject = false;
    for (QVHistory *h : all->history())
        createdInProject |= h->type().value_or(0) == 5 && h->relatedProject() == project;
    EXPECT_TRUE(createdInProject);
    bool projectRecord = false;
    for (QVHistory *h : project->history())
        projectRecord |= h->type().value_or(0) == 6 && h->relatedInvoice() == all;
    EXPECT_TRUE(projectRecord);

    // The rest: the search off, the invoiced lines behind the toggle row.
    list->setSearch(QString(), 0);
    list->reload();
    EXPECT_EQ(skus(), QStringList{QStringLiteral("xyz")});
    EXPECT_EQ(list->invoicedItems().size(), 3);
    // One open line, the blank row, the toggle row and three invoiced lines, so the toggle row is
    // row 2 and row 3 is the first invoiced line, which cannot be selected.
    EXPECT_EQ(list->numberOfRowsInTableView(list), 1 + 1 + 1 + 3);
    EXPECT_EQ(list->tableViewHeightOfRow(list, 2), QVProjectInfoViewArchiveLine::Height);
    EXPECT_FALSE(list->tableViewShouldSelectRow(list, 3));
    EXPECT_EQ(list->archiveLine()->labelText(), QStringLiteral("Hide invoiced items (3)"));
    list->archiveClicked(nullptr);
    // Collapsing hides the three invoiced lines but keeps the toggle row, whose text changes from
    // Hide to Show with the same count.
    EXPECT_EQ(list->numberOfRowsInTableView(list), 1 + 1 + 1);
    EXPECT_EQ(list->archiveLine()->labelText(), QStringLiteral("Show invoiced items (3)"));

    list->selectRowIndexes({0}, false);
    // Each command is an event of its own.
    document->undoManager()->closeEventGroup();
    // Row 0 is "xyz", the one line still open, so this invoice holds what the search left out.
    QVInvoice *selected = list->createInvoiceFromSelected();
    ASSERT_NE(selected, nullptr);
    for (QVItem *line : project->items()) {
        if (line->sku() == QStringLiteral("xyz")) {
            EXPECT_EQ(line->invoice(), selected);
        }
    }
    platform::UndoManager *undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    // The changes must have reached the undo manager before its action name is read.
    database->context()->processPendingChanges();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Invoice From Selected Items"));
    undo->undo();
    database->context()->processPendingChanges();
    // Undo removes the invoice itself and, checked next, also the link from the line.
    EXPECT_EQ(selected->managedObjectContext(), nullptr);
    for (QVItem *line : project->items()) {
        if (line->sku() == QStringLiteral("xyz")) {
            EXPECT_EQ(line->invoice(), nullptr);
        }
    }
}

// Drags two rows that are not neighbours to the top. They must stay in their own order, and the
// others close up behind them.
TEST_F(ProjectItemListTest, MovingRowsTwoAndFourAboveRowZero)
{
    for (const char *sku : {"0", "1", "2", "3", "4"})
        material(QString::fromLatin1(sku));
    show();
    // A manual order can be seen only while the list is sorted by sort index, ascending.
    list->header()->setSortByIdentifier(QStringLiteral("sortIndex"), true);
    list->reload();
    ASSERT_EQ(skus(), (QStringList{"0", "1", "2", "3", "4"}));
    list->selectRowIndexes({2, 4}, false);
    platform::Pasteboard drag;
    drag.declareTypes({QVTableView::projectItemsDragType()}, list);
    // The bytes are a placeholder: the rows that move are the selected ones, and the type with the
    // list as its source marks the drag as a reorder.
    drag.setData(QByteArray("x"), QVTableView::projectItemsDragType());
    std::unique_ptr<QMimeData> mime(drag.takeMimeData());
    const platform::DraggingInfo info(mime.get(), list, QPointF());
    platform::UndoManager *undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    database->context()->processPendingChanges();
    undo->closeEventGroup();
    undo->removeAllActions();
    // Dropping 2 and 4 above row 0 gives 2, 4, 0, 1, 3.
    EXPECT_TRUE(list->tableViewAcceptDrop(list, info, 0, platform::TableViewDropAbove));
    EXPECT_EQ(skus(), (QStringList{"2", "4", "0", "1", "3"}));
    qint64 expected = 0;
    // The lines are renumbered from 0 without gaps in their new order, so the order holds when the
    // list is sorted again.
    for (const QVariant &v : list->displayItems())
        EXPECT_EQ(dynamic_cast<QVItem *>(StoreValues::toObject(v))->sortIndex().value_or(-1), expected++);
    // The selection follows the moved lines to rows 0 and 1 instead of staying at 2 and 4.
    EXPECT_EQ(list->selectedRowIndexes(), (std::set<int>{0, 1}));
    ASSERT_FALSE(list->header()->sortDescriptors().isEmpty());
    EXPECT_EQ(list->header()->sortDescriptors().first().key(), QStringLiteral("sortIndex"));
    database->context()->processPendingChanges();
    undo->closeEventGroup();
    EXPECT_FALSE(undo->canUndo()) << "a reorder leaves nothing to undo";
}

// The toggle row between the open lines and the invoiced ones is 65 points
// high whatever it is made or framed with, the other rows 34; a click on its
// band (through the window) collapses or expands the invoiced lines, a click
// beside the band only clears the selection.
TEST_F(ProjectItemListTest, TheToggleRowIsSixtyFivePointsHighAndOnlyItsBandToggles)
{
    material(QStringLiteral("open-1"));
    material(QStringLiteral("open-2"));
    QVInvoice *invoice = database->createInvoice();
    material(QStringLiteral("billed-1"))->setInvoice(invoice);
    material(QStringLiteral("billed-2"))->setInvoice(invoice);
    std::unique_ptr<platform::Window> window(uitest::makeWindow(1000, 500));
    // The window takes the container over here, so the fixture must not delete it as well.
    window->setContentView(container.release());
    show();
    QCoreApplication::processEvents();
    ASSERT_EQ(list->numberOfRowsInTableView(list), 2 + 1 + 1 + 2);
    // Rows 0 and 1 are the open lines and row 2 is the blank one, which puts the toggle row at 3.
    const int toggleRow = 3;
    for (int r = 0; r < list->numberOfRowsInTableView(list); ++r)
        EXPECT_EQ(list->tableViewHeightOfRow(list, r), r == toggleRow ? 65.0 : 34.0) << r;
    QVProjectInfoViewArchiveLine *line = list->archiveLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frame().height(), 65);

    // A line made outside the table with a height of 5, then framed with 300. Position and width
    // are taken as given, the height is not.
    QVProjectInfoViewArchiveLine fresh(QRectF(10, 20, 300, 5));
    EXPECT_EQ(fresh.frame(), QRectF(10, 20, 300, 65));
    EXPECT_TRUE(fresh.isExpanded());
    fresh.setFrame(QRectF(0, 0, 200, 300));
    EXPECT_EQ(fresh.frame().height(), 65);

    // Clicks at points of the row (its own top-down coordinates).
    const struct {
        QPointF at;
        bool toggles;
    } clicks[] = {{{100, 50}, false}, {{240, 30}, false}, {{100, 30}, true}, {{100, 30}, true}};
    bool expanded = true;
    for (const auto &click : clicks) {
        SCOPED_TRACE(::testing::Message() << click.at.x() << "," << click.at.y());
        // Selects a row again in each round, because the clearing of the selection can be seen
        // only if there was one.
        list->selectRowIndexes({0}, false);
        // Fetched anew each time, as a toggle changes the rows and the earlier pointer should not
        // be relied on.
        line = list->archiveLine();
        // The click goes through the window in its coordinates, so finding the right view is part
        // of what is tested.
        uitest::click(window.get(), line->convertPointToView(click.at, nullptr));
        if (click.toggles)
            expanded = !expanded;
        EXPECT_EQ(list->archiveLine()->isExpanded(), expanded);
        EXPECT_EQ(list->numberOfRowsInTableView(list), expanded ? 6 : 4);
        if (!click.toggles) {
            EXPECT_EQ(list->numberOfSelectedRows(), 0) << "beside the band: the selection is cleared";
        }
    }
}

} // namespace
