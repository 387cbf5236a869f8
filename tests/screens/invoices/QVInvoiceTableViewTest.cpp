// The invoices table: its rows and archive line, columns and header menu,
// sorting, the cells' values, selection, and which drops it takes and what
// they leave in the undo history.

#include "InvoiceScreenTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVExchangeRates.h"
#include "kit/QVDragImage.h"
#include "kit/ZVFormatting.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextField.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVTableView.h"
#include "model/QVInventory.h"
#include "model/QVCurrency.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoiceTableViewCell.h"
#include "screens/invoices/QVInvoiceTableViewImageCell.h"

using namespace invoicescreentest;
using platform::Pasteboard;
using platform::TableColumn;
using platform::TableViewDropAbove;
using platform::TableViewDropOn;

namespace {

// Lists the identifiers from left to right without the hidden columns, so one comparison checks
// both visibility and order.
QStringList shownColumns(ZVTableView *table)
{
    QStringList shown;
    for (TableColumn *column : table->tableColumns()) {
        if (!column->isHidden())
            shown.append(column->identifier());
    }
    return shown;
}

// Hidden columns are included here, because they keep their place in the order and count in the
// indexes that moveColumn takes.
QStringList columnOrder(ZVTableView *table)
{
    QStringList order;
    for (TableColumn *column : table->tableColumns())
        order.append(column->identifier());
    return order;
}

} // namespace

// Gives each test a fresh invoice table inside the window of the base fixture. The table is
// fetched after awakeFromNib has set the view up, and a test then fills it through list() and
// calls the view's own handlers as the table or the menu would.
class InvoiceTableTest : public InvoiceScreenTest {
protected:
    void SetUp() override
    {
        InvoiceScreenTest::SetUp();
        view = new QVInvoiceTableView(QRectF(0, 0, 900, 500));
        window->contentView()->addSubview(view);
        view->awakeFromNib();
        table = view->table();
        ASSERT_NE(table, nullptr);
    }
    // Sets both lists and whether the archive is open, then reloads so that the rows follow. The
    // preference is written with undo registration off, so preparing a test leaves no undo entry
    // for it, and it has to be set before the reload that applies it.
    void list(const QList<QVInvoice *> &live, const QList<QVInvoice *> &archived, bool open = false)
    {
        view->setItems(live);
        view->setArchived(archived);
        db->disableUndoRegistration();
        document->preferences()->setInvoicesTableShowArchived(open);
        db->enableUndoRegistration();
        view->reload();
    }
    // The header menu's items are known by tags 1001 to 1013. One item may stand for two columns,
    // as 1009 does for Unpaid and Overdue.
    platform::MenuItem *menuItem(int tag) { return view->headerMenu()->itemWithTag(tag); }

    QVInvoiceTableView *view = nullptr;
    ZVTableView *table = nullptr;
};

// Fixes the layout a new document starts with, where seven of the fifteen columns are shown.
TEST_F(InvoiceTableTest, FifteenColumnsInTheDefaultLayout)
{
    list({}, {});
    EXPECT_EQ(table->numberOfColumns(), 15);
    EXPECT_EQ(columnOrder(table),
              (QStringList{"Icon", "Status", "To", "ID", "Order", "Date", "Due Date", "Total", "TotalInDefault", "Paid",
                           "Unpaid", "Overdue", "Overpaid", "Project", "Notes"}));
    EXPECT_EQ(shownColumns(table), (QStringList{"Icon", "Status", "To", "ID", "Due Date", "Total", "TotalInDefault"}));
    EXPECT_EQ(table->tableColumnWithIdentifier("Icon")->width(), 21);
    EXPECT_EQ(table->tableColumnWithIdentifier("To")->width(), 160);
    EXPECT_EQ(table->tableColumnWithIdentifier("Notes")->width(), 100);
    EXPECT_EQ(table->tableColumnWithIdentifier("Status")->minWidth(), 25);
    // Thirteen items serve fifteen columns: Icon has none, and Unpaid and Overdue share one.
    EXPECT_EQ(view->headerMenu()->numberOfItems(), 13);
    const QString code = db->getDefaultCurrency()->code();
    // The currency code is part of the title, so the column and its menu item must both be built
    // from the document's default currency.
    EXPECT_EQ(table->tableColumnWithIdentifier("TotalInDefault")->title(), QStringLiteral("Total (%1)").arg(code));
    EXPECT_EQ(menuItem(1012)->title(), QStringLiteral("Total (%1)").arg(code));
}

// The archive line takes the place of the row after the live ones. Rows are 19 points apart, so
// five live invoices put it at 5 * 19 = 95 and four at 76. Its background continues the
// alternation: index 5 is odd and tinted, indexes 4 and 0 are even and white.
TEST_F(InvoiceTableTest, TheArchiveLineFollowsTheLiveRows)
{
    const struct {
        int live;
        double y;
        platform::Color background;
    } rows[] = {
        {5, 95, platform::Color::deviceRGB(0.9294117647058824, 0.9529411764705882, 0.996078431372549, 1)},
        {4, 76, platform::Color::white()},
        {0, 0, platform::Color::white()},
    };
    const QList<QVInvoice *> archived = makeMany(2, QStringLiteral("A"), true);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.live);
        list(makeMany(row.live, QStringLiteral("L")), archived);
        EXPECT_EQ(view->archive()->frame().y(), row.y);
        EXPECT_EQ(view->archive()->backgroundColor(), row.background);
        // Rows count from zero, so the line's index equals the number of live invoices.
        EXPECT_EQ(view->archiveRow(), row.live);
        EXPECT_EQ(view->archive()->superview(), table);
        EXPECT_EQ(table->numberOfRows(), row.live + 1) << "collapsed: no archived rows";
        EXPECT_EQ(view->archive()->count(), 2);
    }
    list(makeMany(3, QStringLiteral("L")), archived, true);
    // Rows 0 to 2 are live, 3 is the line, and 4 and 5 are the archived invoices, so row 4 must
    // give the first of those.
    EXPECT_EQ(table->numberOfRows(), 3 + 1 + 2);
    EXPECT_EQ(view->invoiceAtRow(4), archived[0]);
    list(makeMany(3, QStringLiteral("L")), {});
    // With nothing archived the line is parked above the table at -100 and its row is -1. Code
    // that uses archiveRow() must allow for that value.
    EXPECT_EQ(view->archive()->frame().y(), -100);
    EXPECT_EQ(view->archiveRow(), -1);
    EXPECT_EQ(table->numberOfRows(), 3);
}

// A click is imitated in two steps: the line changes its own state, then the view is told through
// archiveChanged.
TEST_F(InvoiceTableTest, ClickingTheLineStoresItsStateWithoutUndo)
{
    list(makeMany(1, QStringLiteral("L")), makeMany(2, QStringLiteral("A"), true));
    // Making the invoices may leave undo entries, which are dropped here so that the check at the
    // end speaks for the click alone.
    forgetUndo();
    view->archive()->setExpanded(true);
    view->archiveChanged(view->archive());
    // The preference is optional, so comparing with a filled optional also shows that a value was
    // really stored and not merely left unset.
    EXPECT_EQ(document->preferences()->invoicesTableShowArchived(), std::optional<bool>(true));
    EXPECT_EQ(table->numberOfRows(), 4);
    EXPECT_FALSE(undo->canUndo());
}

// With two live invoices and one archived, row 2 is the line and row 3 the archived invoice.
// Callers reach the line's row like any other, so each handler has to cope with a row that has no
// invoice.
TEST_F(InvoiceTableTest, TheArchiveRowIsEmptyAndCannotBeSelected)
{
    list(makeMany(2, QStringLiteral("L")), makeMany(1, QStringLiteral("A"), true), true);
    EXPECT_FALSE(view->tableViewShouldSelectRow(table, 2));
    EXPECT_TRUE(view->tableViewShouldSelectRow(table, 1));
    EXPECT_EQ(view->objectValueForTableColumn("ID", 2).string(), QString(""));
    EXPECT_EQ(view->objectValueForTableColumn("ID", 3).string(), QStringLiteral("A-0"));
    // A row past the end and an unknown column both answer with empty text rather than failing.
    EXPECT_EQ(view->objectValueForTableColumn("ID", 99).string(), QString(""));
    EXPECT_EQ(view->objectValueForTableColumn("Nothing", 0).string(), QString(""));
    view->selectAll();
    // Four rows are listed but three are selected, since selecting all passes over the line
    // between the two lists.
    EXPECT_EQ(view->selectedInvoices().size(), 3);
    EXPECT_FALSE(table->isRowSelected(2));
}

TEST_F(InvoiceTableTest, CellTexts)
{
    // The stored status is 1, which reads as Draft further down. The last value makes the invoice
    // overdue, and that takes precedence in the Status column.
    QVInvoice *draftOverdue = make({QStringLiteral("1"), QStringLiteral("ACME Ltd."), 1, false, 5});
    QVInvoice *sent = make({QStringLiteral("2"), QString(), 2});
    QVInvoice *paid = make({QStringLiteral("3"), QString(), 3});
    QVInvoice *draft = make({QStringLiteral("4"), QString(), 1});
    QVProject *unnamed = db->createProject();
    // A project without a name shows a placeholder, while an invoice without a project shows
    // nothing. Row 3 and row 0 keep these two cases apart.
    unnamed->setName(QString());
    draft->setProject(unnamed);
    list({draftOverdue, sent, paid, draft}, {});
    EXPECT_EQ(view->objectValueForTableColumn("Status", 0).string(), QStringLiteral("Overdue"));
    EXPECT_EQ(view->objectValueForTableColumn("Status", 1).string(), QStringLiteral("Sent"));
    EXPECT_EQ(view->objectValueForTableColumn("Status", 2).string(), QStringLiteral("Paid"));
    EXPECT_EQ(view->objectValueForTableColumn("Status", 3).string(), QStringLiteral("Draft"));
    EXPECT_EQ(view->objectValueForTableColumn("To", 0).string(), QStringLiteral("ACME Ltd."));
    EXPECT_EQ(view->objectValueForTableColumn("To", 1).string(), QString(""));
    EXPECT_EQ(view->objectValueForTableColumn("Project", 3).string(), QStringLiteral("(No Name)"));
    EXPECT_EQ(view->objectValueForTableColumn("Project", 0).string(), QString(""));
    EXPECT_EQ(view->objectValueForTableColumn("Order", 0).string(), QString(""));
    // Cut to the column's width less 10 points.
    table->tableColumnWithIdentifier("To")->setWidth(40);
    // A width of 40 leaves 30 points for the text, too little for "ACME Ltd.", so it must end in
    // an ellipsis.
    const QString cut = view->objectValueForTableColumn("To", 0).string();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
}

// Status sorts by rank and not by its words: overdue, draft, sent, paid. By the alphabet Draft
// would come before Overdue.
TEST_F(InvoiceTableTest, StatusSortsOverdueFirstAndAClickAgainReverses)
{
    QVInvoice *paid = make({QStringLiteral("P"), QString(), 3});
    QVInvoice *sent = make({QStringLiteral("S"), QString(), 2});
    QVInvoice *overdue = make({QStringLiteral("O"), QString(), 2, false, 3});
    QVInvoice *draft = make({QStringLiteral("D"), QString(), 1});
    list({paid, sent, overdue, draft}, {});
    TableColumn *status = table->tableColumnWithIdentifier("Status");
    view->tableViewDidClickTableColumn(table, status);
    EXPECT_EQ(view->tableViewItems(), (QList<QVInvoice *>{overdue, draft, sent, paid}));
    EXPECT_EQ(status->sortIndicator(), TableColumn::SortIndicator::Ascending);
    view->tableViewDidClickTableColumn(table, status);
    EXPECT_EQ(view->tableViewItems(), (QList<QVInvoice *>{paid, sent, draft, overdue}));
    EXPECT_EQ(status->sortIndicator(), TableColumn::SortIndicator::Descending);
    // Choosing another column starts ascending again, although the last order was descending, and
    // clears the arrow of the column left behind.
    view->tableViewDidClickTableColumn(table, table->tableColumnWithIdentifier("ID"));
    EXPECT_EQ(view->tableViewItems(), (QList<QVInvoice *>{draft, overdue, paid, sent}));
    EXPECT_EQ(status->sortIndicator(), TableColumn::SortIndicator::None);
    // The order by ID must survive this click, so ignoring the Icon column also means not
    // resetting the sort that is in force.
    view->tableViewDidClickTableColumn(table, table->tableColumnWithIdentifier("Icon"));
    EXPECT_EQ(view->tableViewItems(), (QList<QVInvoice *>{draft, overdue, paid, sent})) << "Icon does not sort";
}

TEST_F(InvoiceTableTest, TheHeaderMenuShowsAndHidesColumns)
{
    list({}, {});
    forgetUndo();
    for (platform::MenuItem *item : view->headerMenu()->items()) {
        EXPECT_EQ(item->target(), static_cast<platform::Responder *>(view));
        EXPECT_TRUE(item->action().startsWith("show"));
    }
    EXPECT_EQ(menuItem(1009)->action(), QByteArray("showUnpaidOverdue:"));
    EXPECT_EQ(menuItem(1009)->title(), QStringLiteral("Unpaid & Overdue"));
    // Chosen from the menu, as the user does.
    EXPECT_TRUE(view->headerMenu()->performActionForItem(menuItem(1009)));
    EXPECT_TRUE(shownColumns(table).contains("Unpaid"));
    EXPECT_TRUE(shownColumns(table).contains("Overdue"));
    // The check mark is updated by the same call that shows the columns, without another
    // validation.
    EXPECT_EQ(menuItem(1009)->state(), 1);
    view->showColumnsOfItem(menuItem(1009));
    EXPECT_FALSE(shownColumns(table).contains("Unpaid"));
    EXPECT_FALSE(shownColumns(table).contains("Overdue"));
    EXPECT_FALSE(undo->canUndo()) << "the layout is stored without undo";
    // Together with the check above: the layout did reach the preferences, and it got there
    // without an undo entry.
    EXPECT_FALSE(document->preferences()->invoicesTableColumns().isEmpty());

    // Hiding the last visible column shows Status again.
    for (TableColumn *column : table->tableColumns())
        column->setHidden(column->identifier() != "To");
    // The columns were just hidden behind the menu's back, so its check marks may be out of date.
    // Validating sets the state from the columns, as it must be before the item is chosen.
    view->validateMenuItem(menuItem(1002));
    ASSERT_EQ(menuItem(1002)->state(), 1);
    view->showColumnsOfItem(menuItem(1002));
    // A table with no columns would also have no header to bring one back from, so Status is shown
    // when To, the last one, goes.
    EXPECT_EQ(shownColumns(table), QStringList{"Status"});

    // The stored layout comes back on the next reload.
    view->reload();
    // The fallback to Status belongs to the stored layout, so it holds after a reload too.
    EXPECT_EQ(shownColumns(table), QStringList{"Status"});
}

// Validation does two things: the return value says whether an item is enabled, and for column
// items the state is set to 1 or 0 by whether the column is shown. The six tags checked first
// match the default columns without Icon.
TEST_F(InvoiceTableTest, MenuValidationChecksShownColumnsAndCommands)
{
    list(makeMany(2, QStringLiteral("L")), {});
    for (int tag : {1001, 1002, 1003, 1006, 1007, 1012}) {
        view->validateMenuItem(menuItem(tag));
        EXPECT_EQ(menuItem(tag)->state(), 1) << tag;
    }
    for (int tag : {1004, 1005, 1008, 1009, 1010, 1011, 1013}) {
        EXPECT_TRUE(view->validateMenuItem(menuItem(tag)));
        EXPECT_EQ(menuItem(tag)->state(), 0) << tag;
    }
    platform::MenuItem copy(QStringLiteral("Copy"));
    // The view goes by the tag, not the title: 14 is treated as Copy here and 18 further down as
    // Select All.
    copy.setTag(14);
    EXPECT_FALSE(view->validateMenuItem(&copy));
    // Copy needs a selection, so the same item turns from disabled to enabled once row 0 is
    // selected.
    table->selectRowIndexes({0}, false);
    EXPECT_TRUE(view->validateMenuItem(&copy));
    platform::MenuItem selectAll(QStringLiteral("Select All"));
    selectAll.setTag(18);
    EXPECT_TRUE(view->validateMenuItem(&selectAll));
    list({}, {});
    // Select All depends on there being invoices to select, and an empty table disables it.
    EXPECT_FALSE(view->validateMenuItem(&selectAll));
}

// The rule is checked twice: in the answer given to the table, and by moving columns directly.
// Neither Icon itself nor a column dropped into its place may move.
TEST_F(InvoiceTableTest, IconStaysFirst)
{
    list({}, {});
    EXPECT_FALSE(view->shouldReorderColumn(0, 3));
    EXPECT_FALSE(view->shouldReorderColumn(3, 0));
    EXPECT_TRUE(view->shouldReorderColumn(2, 3));
    // The default order starts Icon, Status, To, ID. A refused move must leave all of it alone, so
    // ID is still at 3 afterwards.
    table->moveColumn(3, 0);
    EXPECT_EQ(table->tableColumnAt(0)->identifier(), QStringLiteral("Icon"));
    EXPECT_EQ(table->tableColumnAt(3)->identifier(), QStringLiteral("ID"));
    table->moveColumn(0, 2);
    EXPECT_EQ(table->tableColumnAt(0)->identifier(), QStringLiteral("Icon"));
    // An ordinary move still works: To goes from 2 to 3 and ID takes its place at 2.
    table->moveColumn(2, 3);
    EXPECT_EQ(table->tableColumnAt(2)->identifier(), QStringLiteral("ID"));
}

TEST_F(InvoiceTableTest, TheIconShowsOnlyOnSelectedRows)
{
    list(makeMany(3, QStringLiteral("L")), makeMany(1, QStringLiteral("A"), true));
    view->setSelectedInvoices({view->invoiceAtRow(1)});
    // One cell goes through all three calls, as a cell may serve several rows. The view must
    // therefore switch the icon off as well as on, or row 0 would keep the icon of row 1.
    QVInvoiceTableViewImageCell icon;
    view->tableViewWillDisplayCell(table, &icon, table->tableColumnAt(0), 1);
    EXPECT_TRUE(icon.isCellVisible());
    view->tableViewWillDisplayCell(table, &icon, table->tableColumnAt(0), 0);
    EXPECT_FALSE(icon.isCellVisible());
    view->tableViewWillDisplayCell(table, &icon, table->tableColumnAt(0), 3);
    EXPECT_FALSE(icon.isCellVisible()) << "never on the archive row";
}

// The selection follows the rows, not the request: asked for the third invoice and then the first,
// it gives them back in row order. An invoice that is not listed is passed over without spoiling
// the rest.
TEST_F(InvoiceTableTest, SetSelectedInvoicesSkipsTheUnlisted)
{
    const QList<QVInvoice *> live = makeMany(4, QStringLiteral("L"));
    QVInvoice *unlisted = make(QStringLiteral("X"));
    list(live, {});
    view->setSelectedInvoices({unlisted, live[2], live[0]});
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<int>{0, 2}));
    EXPECT_EQ(view->selectedInvoices(), (QList<QVInvoice *>{live[0], live[2]}));
}

// Checks the answer given while a drag hovers over the table. It depends on the pasteboard type,
// the row, whether the drop is on a row or between rows, and whether the drag began in this table.
// Row 0 is the live invoice, 1 the archive line and 2 the archived invoice.
TEST_F(InvoiceTableTest, TheFirstTypePresentDecidesADrop)
{
    QVInvoice *live = make(QStringLiteral("L"));
    QVInvoice *archived = make({QStringLiteral("A"), QString(), 3, true});
    list({live}, {archived}, true);
    QVClient *client = db->createClient();
    QVClient *second = db->createClient();
    QVInventory *entry = db->createInventory();
    QVRecurringInvoice *recurring = db->createRecurringInvoice();
    const QByteArray one = dataOf({client});
    // Two clients make an ambiguous drop, since an invoice takes one. The view has to read the
    // data to count them; the type alone does not tell.
    const QByteArray two = dataOf({client, second});
    const QByteArray inventory = dataOf({entry});
    const QByteArray invoices = dataOf({live});
    const QByteArray recurrings = dataOf({recurring});
    const unsigned none = Pasteboard::DragOperationNone, copy = Pasteboard::DragOperationCopy,
                   move = Pasteboard::DragOperationMove;
    const QString Inventory = QVInvoiceDropImporter::inventoryItemsDragType(),
                  Invoice = QVInvoiceDropImporter::invoiceDragType(), Client = QVInvoiceDropImporter::clientDragType(),
                  ProjectItems = QVInvoiceDropImporter::projectItemsDragType(),
                  InvoiceItems = QVInvoiceDropImporter::invoiceItemsDragType(),
                  Recurring = QVInvoiceDropImporter::recurringDragType();
    // Each case gives the pasteboard's types, the origin, the place and the expected answer. In
    // the mixed case the client is put on first, yet inventory decides and is refused on the
    // archived row, with no falling back to the client. The order on the pasteboard therefore does
    // not matter.
    const struct {
        const char *what;
        QList<QPair<QString, QByteArray>> types;
        bool fromThisTable;
        int row;
        platform::TableViewDropOperation operation;
        unsigned answer;
    } cases[] = {
        {"inventory on a live invoice", {{Inventory, inventory}}, false, 0, TableViewDropOn, copy},
        {"inventory on an archived invoice", {{Inventory, inventory}}, false, 2, TableViewDropOn, none},
        {"inventory between rows", {{Inventory, inventory}}, false, 0, TableViewDropAbove, none},
        {"inventory and a client: inventory alone decides",
         {{Client, one}, {Inventory, inventory}}, false, 2, TableViewDropOn, none},
        {"invoices between rows", {{Invoice, invoices}}, false, 1, TableViewDropAbove, copy},
        {"invoices onto a row", {{Invoice, invoices}}, false, 0, TableViewDropOn, none},
        {"invoices from this table", {{Invoice, invoices}}, true, 1, TableViewDropAbove, none},
        {"one client on a row", {{Client, one}}, false, 0, TableViewDropOn, move},
        {"one client on the archive row", {{Client, one}}, false, 1, TableViewDropOn, move},
        {"two clients", {{Client, two}}, false, 0, TableViewDropOn, none},
        {"a client between rows", {{Client, one}}, false, 0, TableViewDropAbove, none},
        {"project items on a row", {{ProjectItems, inventory}}, false, 0, TableViewDropOn, move},
        {"invoice items between rows", {{InvoiceItems, inventory}}, false, 0, TableViewDropAbove, none},
        {"recurring between rows", {{Recurring, recurrings}}, false, 0, TableViewDropAbove, copy},
        {"recurring onto a row", {{Recurring, recurrings}}, false, 0, TableViewDropOn, none},
        {"nothing we take", {{QStringLiteral("QVPasteboardProjectDragType"), one}}, false, 0, TableViewDropOn, none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Drag drag;
        for (const auto &type : c.types)
            drag.with(type.first, type.second);
        // Passing the table as the source marks the drag as its own. That is the sole difference
        // between the two cases that drop invoices between rows, and it turns copy into none.
        EXPECT_EQ(view->tableViewValidateDrop(table, drag.info(c.fromThisTable ? table : nullptr), c.row, c.operation),
                  c.answer);
    }
}

// Carries out three drops on the same invoice, one after another. The action name is read after
// each drop because undoActionName() tells of the latest step.
TEST_F(InvoiceTableTest, DropsChangeTheDocumentInNamedSteps)
{
    QVInvoice *target = make(QStringLiteral("T"));
    list({target}, {});
    QVClient *client = db->createClient();
    client->setCompanyValue(QStringLiteral("Initech"));
    client->setIsCompanyValue(true);
    QVInventory *entry = db->createInventory();
    entry->setIsMaterial(true);
    entry->setName(QStringLiteral("Paper"));
    // From here on the undo names come from the drops and not from the preparation above.
    forgetUndo();

    Drag clientDrag;
    clientDrag.with(QVInvoiceDropImporter::clientDragType(), dataOf({client}));
    EXPECT_TRUE(view->tableViewAcceptDrop(table, clientDrag.info(), 0, TableViewDropOn));
    EXPECT_EQ(target->client(), client);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Assign Client to Invoice"));

    Drag inventoryDrag;
    inventoryDrag.with(QVInvoiceDropImporter::inventoryItemsDragType(), dataOf({entry}));
    EXPECT_TRUE(view->tableViewAcceptDrop(table, inventoryDrag.info(), 0, TableViewDropOn));
    // A new invoice from make() already has one item, so the dropped inventory entry becomes the
    // second.
    EXPECT_EQ(target->items().size(), 2);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Inventories to Invoice"));

    Drag items;
    // The invoice's own first item is dropped back on it. It is added as a further item, giving
    // three, and not moved or ignored.
    items.with(QVInvoiceDropImporter::invoiceItemsDragType(), dataOf({target->items().first()}));
    EXPECT_TRUE(view->tableViewAcceptDrop(table, items.info(), 0, TableViewDropOn));
    EXPECT_EQ(target->items().size(), 3);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Items to Invoice"));

    // A client dropped on no invoice does nothing and answers failure.
    Drag onNothing;
    onNothing.with(QVInvoiceDropImporter::clientDragType(), dataOf({client}));
    EXPECT_FALSE(view->tableViewAcceptDrop(table, onNothing.info(), 5, TableViewDropOn));
}

// Accepting a drop must be all or nothing. If the data cannot be used, the answer is false, the
// document is unchanged and the undo history stays empty.
TEST_F(InvoiceTableTest, ADropThatCannotBeReadFailsAndLeavesNoUndoEntry)
{
    QVInvoice *target = make(QStringLiteral("T"));
    list({target}, {});
    forgetUndo();
    const qsizetype invoices = count(document, QStringLiteral("Invoice"));
    // Each type is paired with a kind of drop that validation accepts for it, so a refusal here
    // comes from the data and not from the place.
    const QList<QPair<QString, platform::TableViewDropOperation>> drops{
        {QVInvoiceDropImporter::inventoryItemsDragType(), TableViewDropOn},
        {QVInvoiceDropImporter::invoiceDragType(), TableViewDropAbove},
        {QVInvoiceDropImporter::clientDragType(), TableViewDropOn},
        {QVInvoiceDropImporter::projectItemsDragType(), TableViewDropOn},
        {QVInvoiceDropImporter::invoiceItemsDragType(), TableViewDropOn},
        {QVInvoiceDropImporter::recurringDragType(), TableViewDropAbove},
    };
    for (const auto &drop : drops) {
        // Three kinds of bad data for each of the six types: bytes that are no archive, a proper
        // archive of an empty list, and a proper archive of a text where a list is expected. That
        // makes eighteen drops.
        for (const QByteArray &junk : {QByteArrayLiteral("\x01\x02junk"), ZVConvert::archiveObjectToData(QVariantList{}),
                                       ZVConvert::archiveObjectToData(QStringLiteral("a text"))}) {
            SCOPED_TRACE(drop.first.toStdString());
            Drag drag;
            drag.with(drop.first, junk);
            EXPECT_FALSE(view->tableViewAcceptDrop(table, drag.info(), 0, drop.second));
        }
    }
    // Work that waits for the event loop gets its turn first, so an undo entry that appears late
    // would still be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(count(document, QStringLiteral("Invoice")), invoices);
    // One is the item the invoice was made with, so nothing was added to it along the way.
    EXPECT_EQ(target->items().size(), 1);
}

TEST_F(InvoiceTableTest, DraggedRowsCarryTheirInvoicesAndAPictureForSeveral)
{
    const QList<QVInvoice *> live = makeMany(3, QStringLiteral("L"));
    list(live, {});
    // An invalid image is how the view leaves a single row's picture to the table.
    EXPECT_FALSE(view->dragImageForRows(table, {1}).isValid()) << "one row drags its own picture";
    const platform::Image three = view->dragImageForRows(table, {0, 1, 2});
    ASSERT_TRUE(three.isValid());
    const platform::Image paper = QVDragImage::createDragImage(3);
    // The picture for several rows is the one QVDragImage makes for that count, with 24 points
    // more in width and 28 in height.
    EXPECT_EQ(three.size(), QSizeF(paper.size().width() + 24, paper.size().height() + 28));
    Pasteboard pasteboard;
    // Writing rows to the pasteboard also selects them, even when they are not neighbours and
    // nothing was selected before.
    EXPECT_TRUE(view->tableViewWriteRowsWithIndexes(table, {0, 2}, &pasteboard));
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<int>{0, 2}));
}

// sortInvoices must give exactly the order of the general SortDescriptor sort, whichever way it
// gets there. Anyone changing one of them has to keep the two in step, including ties and missing
// values.
TEST_F(InvoiceTableTest, AmountsSortAsTheGeneralSortOfObjectsDoes)
{
    QList<QVInvoice *> invoices;
    // The totals 30, 0 and 120 occur twice, so the order among equals is tested as well.
    const int totals[] = {30, 0, 120, 30, 7, 0, 55, 120, 1};
    for (int i = 0; i < 9; ++i)
        invoices.append(make({QStringLiteral("%1").arg(i), QString(), 1, false, -3, totals[i]}));
    // One without any stored total.
    invoices[1]->setTotal(std::nullopt);
    // The keys cover amounts, a text and a path through another object. The invoices are made
    // without a client name, so the last key has nothing to tell them apart and the result rests
    // on how ties are kept.
    for (const QString &key : {QStringLiteral("total"), QStringLiteral("paid"), QStringLiteral("unpaid"),
                               QStringLiteral("identification"), QStringLiteral("client.displayName")}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(key.toStdString() + (ascending ? " up" : " down"));
            const QList<platform::SortDescriptor> by{platform::SortDescriptor(key, ascending)};
            QList<QVInvoice *> fast = invoices;
            QVInvoiceTableView::sortInvoices(fast, by);
            platform::ObjectList general(invoices.begin(), invoices.end());
            platform::SortDescriptor::sortObjects(general, by);
            // Stops here if the sizes differ, since the loop below uses one index for both lists.
            ASSERT_EQ(fast.size(), general.size());
            for (qsizetype i = 0; i < fast.size(); ++i)
                EXPECT_EQ(static_cast<platform::ManagedObject *>(fast[i]), general[i]) << i;
        }
    }
}

// The search works on the live and the archived list separately and keeps the line between them.
// In tableViewItems() the null entry is that line.
TEST_F(InvoiceTableTest, TheBarsSearchNarrowsBothLists)
{
    // The data separates the categories: two client names contain the word in different case, and
    // one archived invoice has it in its ID while its client is Initech.
    QVInvoice *acme = make({QStringLiteral("1"), QStringLiteral("ACME Ltd.")});
    QVInvoice *other = make({QStringLiteral("2"), QStringLiteral("Globex")});
    QVInvoice *oldAcme = make({QStringLiteral("3"), QStringLiteral("Acme Ltd."), 3, true});
    QVInvoice *oldOther = make({QStringLiteral("acme-4"), QStringLiteral("Initech"), 3, true});
    QVStatusBarSearchButton *search = document->statusBarController()->searchButton();
    ASSERT_NE(search, nullptr);
    search->setTarget(view);
    list({acme, other}, {oldAcme, oldOther}, true);
    EXPECT_EQ(table->numberOfRows(), 5);
    search->setCategoryIndex(2);
    search->searchField()->setStringValue(QStringLiteral("acme"));
    view->doSearch(search);
    // Category 2 finds the client names whatever their case, but not the ID acme-4. The line's
    // count follows the search, so it drops from two to one.
    EXPECT_EQ(view->tableViewItems(), (QList<QVInvoice *>{acme, nullptr, oldAcme}));
    EXPECT_EQ(view->archive()->count(), 1);
    search->setCategoryIndex(0);
    view->doSearch(search);
    // Category 0 looks more widely and also finds the invoice by its ID. The text in the field is
    // unchanged, so the new category alone brings it in.
    EXPECT_EQ(view->tableViewItems(), (QList<QVInvoice *>{acme, nullptr, oldAcme, oldOther}));
    search->searchField()->setStringValue(QStringLiteral("nothing like it"));
    view->doSearch(search);
    EXPECT_EQ(view->tableViewItems(), (QList<QVInvoice *>{nullptr})) << "the line stays, counting none";
    EXPECT_EQ(view->archive()->count(), 0);
    search->resetSearch();
    // The cleared search has to be applied once more before all five rows come back: two live, the
    // line and two archived.
    view->doSearch(search);
    EXPECT_EQ(table->numberOfRows(), 5);
}

// Repeats the rule for the Icon column with real mouse events on the header, because a drag takes
// a different way through the table than a direct moveColumn call.
TEST_F(InvoiceTableTest, DraggingTitlesNeverMovesTheIconColumn)
{
    list(makeMany(2, QStringLiteral("L")), {});
    window->makeKeyWindow();
    platform::View *header = table->headerView();
    ASSERT_NE(header, nullptr);
    // Turns a position along the header into window coordinates, which the mouse helpers expect.
    // The fixed y of 10 keeps the pointer inside the header.
    auto at = [&](double x) { return header->convertPointToView(QPointF(x, 10), nullptr); };
    // The Icon title dragged to the right.
    uitest::press(window, at(10));
    // The pointer moves in small steps, as a real drag does, so the header gets the chance to swap
    // columns at every boundary on the way.
    for (double x = 20; x <= 260; x += 20)
        uitest::drag(window, at(x));
    uitest::release(window, at(260));
    EXPECT_EQ(columnOrder(table).first(), QStringLiteral("Icon"));
    // The Status title dragged to the far left.
    uitest::press(window, at(70));
    for (double x = 60; x >= 0; x -= 10)
        uitest::drag(window, at(x));
    uitest::release(window, at(0));
    EXPECT_EQ(columnOrder(table).first(), QStringLiteral("Icon"));
    // Status may not slip in front of Icon, but it must not be lost further right either: it ends
    // where it began.
    EXPECT_EQ(columnOrder(table).at(1), QStringLiteral("Status"));
    // Other titles still move.
    const double to = table->tableColumnAt(0)->width() + table->tableColumnAt(1)->width() + 80;
    // The start lies 80 points into the third column. To is 160 points wide, so the press lands
    // near its middle and well away from the edges.
    uitest::press(window, at(to));
    for (double x = to; x >= 30; x -= 10)
        uitest::drag(window, at(x));
    // Icon is 21 points wide, so releasing at 30 is just past it. To passes Status and takes index
    // 1 without touching the first place.
    uitest::release(window, at(30));
    EXPECT_EQ(columnOrder(table).first(), QStringLiteral("Icon"));
    EXPECT_EQ(columnOrder(table).at(1), QStringLiteral("To"));
}

// The column's title and amounts depend on the document's default currency, and the view learns of
// a change through a notification.
TEST_F(InvoiceTableTest, TheDefaultCurrencyColumnFollowsACurrencyChange)
{
    QVInvoice *invoice = make(QStringLiteral("1"));
    list({invoice}, {});
    QVCurrency *before = db->getDefaultCurrency();
    QVCurrency *after = db->createCurrency();
    // The new code is chosen to differ from the present one, or the title would be the same before
    // and after and the test would show nothing.
    after->setCode(before->code() == QStringLiteral("EUR") ? QStringLiteral("CHF") : QStringLiteral("EUR"));
    // The old default is cleared before the new one is set, so the two are not marked at the same
    // time.
    before->setIsDefault(false);
    after->setIsDefault(true);
    ASSERT_EQ(db->getDefaultCurrency(), after);
    const QString title = QStringLiteral("Total (%1)").arg(after->code());
    // Changing the currencies alone does not touch the title. It stays as it was until the
    // notification arrives.
    EXPECT_NE(table->tableColumnWithIdentifier("TotalInDefault")->title(), title);
    // The document is passed as the notification's object, telling the view whose currencies have
    // changed.
    platform::NotificationCenter::defaultCenter().postNotificationName(QVExchangeRates::CurrenciesChangedNotification,
                                                                       static_cast<const void *>(document));
    EXPECT_EQ(table->tableColumnWithIdentifier("TotalInDefault")->title(), title);
    EXPECT_EQ(menuItem(1012)->title(), title);
    // The cell's text must follow as well: the total converted to the new currency and formatted
    // with its code.
    EXPECT_EQ(view->textForColumn("TotalInDefault", invoice),
              ZVFormatting::currencyFormatter(invoice->totalInCurrency(after), after->code()));
}

// An amount wider than its column is drawn smaller rather than cut: every
// digit stays in the cell the table shows. Words (the client's name) are
// still cut with an ellipsis.
TEST_F(InvoiceTableTest, AnAmountWiderThanItsColumnShowsWholeInTheCell)
{
    struct Case {
        int total;
        const char *shown;
    };
    // Two amounts are too wide for the column at normal size, and 123 is there to show that a
    // small one is right as well. Both large ones still fit an int, which ends at 2,147,483,647.
    const Case cases[] = {{1733333313, "1,733,333,313.00"}, {2000000000, "2,000,000,000.00"}, {123, "123.00"}};
    QList<QVInvoice *> invoices;
    // The total is written into the ID, so a row can be matched to its case below without relying
    // on the order of the rows.
    for (const Case &c : cases)
        invoices << make({QStringLiteral("T-%1").arg(c.total), QStringLiteral("A client with a long company name"), 2,
                          false, -10, c.total});
    list(invoices, {});
    for (const char *identifier : {"Total", "TotalInDefault"}) {
        const int column = table->columnWithIdentifier(QString::fromLatin1(identifier));
        ASSERT_GE(column, 0);
        for (int row = 0; row < int(std::size(cases)); ++row) {
            const QVInvoice *invoice = view->invoiceAtRow(row);
            ASSERT_NE(invoice, nullptr);
            const Case *c = nullptr;
            for (const Case &candidate : cases)
                if (invoice->identification() == QStringLiteral("T-%1").arg(candidate.total))
                    c = &candidate;
            ASSERT_NE(c, nullptr);
            SCOPED_TRACE(std::string(identifier) + " " + c->shown);
            // This asks for the view the table itself shows, creating it if need be, so the check
            // covers what is really drawn and not just the text the invoice view hands out.
            auto *cell = qobject_cast<QVInvoiceTableViewCell *>(table->viewAtColumn(column, row, true));
            ASSERT_NE(cell, nullptr) << "the table shows the cell";
            const platform::StyledText shown = cell->objectValue();
            // The search is for the digits within the text, because a currency sign or code may
            // stand beside them.
            EXPECT_TRUE(shown.string().contains(QString::fromLatin1(c->shown))) << shown.string().toStdString();
            EXPECT_FALSE(shown.string().contains(QChar(0x2026))) << shown.string().toStdString();
            // The next check subtracts 4 points, so a cell without any real width is ruled out
            // first.
            ASSERT_GT(cell->bounds().width(), 4);
            // The width is measured from the styled text, font size included, so it shows whether
            // the amount was made small enough. Four points of the cell must stay free.
            EXPECT_LE(shown.size().width(), cell->bounds().width() - 4) << "the amount overflows its cell";
        }
    }
    EXPECT_TRUE(view->objectValueForTableColumn("To", 0).string().endsWith(QChar(0x2026)));
}
