// The inventory screen: saving a catalogue row, the blank row, the entry
// made in the row's own document, copy, cut, paste and duplicate, the
// invoice from the selected entries, the reorder, drops, validation and the
// restored selection.

#include "../../app/QVDocumentTestFixture.h"
#include "ItemRowsTestHelper.h"

#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVConvert.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVInventoryTypeSelection.h"
#include "screens/projects/QVInventoryView.h"
#include "screens/projects/QVInventoryViewItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using platform::Decimal;
using platform::StoreValues;

namespace {

// Opens one document per test and works on its inventory controller and that controller's list.
// Entries are made directly in the database, so a test calls reload on the controller before it
// reads rows. Edits go through the row editors with the type and leave helpers, which send the
// same actions as a user's typing.
class InventoryScreenTest : public QVDocumentFixture, public ItemRowsTestHelper {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        database = document->database();
        controller = document->inventoryController();
        ASSERT_NE(controller, nullptr);
        list = controller->inventoryView();
        ASSERT_NE(list, nullptr);
    }
    // Successive calls get sort indexes 0, 1, 2 and so on, so rows appear in the order of creation
    // unless a test sets the index itself. Passing false for units makes an hours entry.
    QVInventory *entry(const QString &sku, const QString &name = QString(), bool units = true)
    {
        QVInventory *e = database->createInventory();
        e->setSku(sku);
        e->setName(name);
        e->setIsMaterial(units);
        e->setPrice(Decimal(5));
        e->setSortIndex(order++);
        return e;
    }
    QVInventoryViewItem *row(int r) { return editorAt<QVInventoryViewItem>(list, r); }
    QStringList skus() const { return skusOf<QVInventory>(list); }
    // Pending changes are processed first so that their undo registrations fall into the group
    // that is closed and thrown away here. Otherwise the setup's changes could surface later and
    // be taken for the step under test.
    platform::UndoManager *freshUndo()
    {
        platform::UndoManager *undo = document->undoManager();
        database->context()->processPendingChanges();
        undo->closeEventGroup();
        undo->removeAllActions();
        return undo;
    }

    QVDocument *document = nullptr;
    QVDatabase *database = nullptr;
    QVInventoryController *controller = nullptr;
    QVInventoryView *list = nullptr;
    qint64 order = 0;
};

// The entries are created out of order, with indexes 5, 1 and 3, so a list in creation order would
// fail.
TEST_F(InventoryScreenTest, ListsEntriesBySortIndexAndSearchesIgnoringCaseAndAccents)
{
    entry(QStringLiteral("B"), QStringLiteral("Café crème"))->setSortIndex(5);
    entry(QStringLiteral("A"), QStringLiteral("Tea"))->setSortIndex(1);
    entry(QStringLiteral("cafe-2"), QStringLiteral("Mug"))->setSortIndex(3);
    controller->reload();
    EXPECT_EQ(skus(), (QStringList{"A", "cafe-2", "B"}));
    EXPECT_FALSE(list->drawMessage());
    // Category 1 searches the SKU and finds "cafe-2", category 2 searches the name and finds "Café
    // crème", while 0 and -1 search both. Matches keep the sort order, so index 3 comes before
    // index 5.
    const struct {
        qint64 category;
        QStringList shown;
    } cases[] = {{0, {"cafe-2", "B"}}, {-1, {"cafe-2", "B"}}, {1, {"cafe-2"}}, {2, {"B"}}};
    for (const auto &c : cases) {
        list->setSearch(QStringLiteral("CAFÉ"), c.category);
        list->reload();
        EXPECT_EQ(skus(), c.shown) << c.category;
    }
    list->setSearch(QStringLiteral("nothing"), 0);
    list->reload();
    EXPECT_TRUE(skus().isEmpty());
    EXPECT_FALSE(list->drawMessage()) << "entries hidden by the search are no empty catalogue";
}

TEST_F(InventoryScreenTest, AnEmptyCatalogueShowsTheHint)
{
    controller->reload();
    EXPECT_TRUE(list->drawMessage());
    EXPECT_EQ(list->drawMessageText1(), QStringLiteral("Click here to create your first inventory item"));
    // Both the set of default columns and their order are pinned.
    QStringList columns;
    for (const QVariant &record : QVInventoryView::defaultColumnRecords())
        columns.append(record.toMap().value(QStringLiteral("identifier")).toString());
    EXPECT_EQ(columns, (QStringList{"sortIndex", "sku", "description", "type", "tax", "discount", "discountInCash",
                                    "price", "priceWithDiscount"}));
}

// Each field is edited through its row editor, then the stored value is checked on the entry.
// Where a value is expected to be zero, the fallback is 9, so an attribute that was left unset
// fails instead of passing as zero.
TEST_F(InventoryScreenTest, SavesTheFieldsOfARow)
{
    QVTax *vat = database->createTax();
    vat->setName(QStringLiteral("VAT"));
    vat->setValue(Decimal::fromParts(2, -1));
    QVInventory *e = entry(QStringLiteral("A"));
    controller->reload();
    QVInventoryViewItem *r = row(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->price()->field()->text(), QStringLiteral("5.00")) << "the default currency's digits, no symbol";

    // A discount is typed as a percentage and stored as a fraction: "12.5" becomes 0.125. Anything
    // above the whole is cut back, so "150" is stored as 1.0 and shown as "100%", and an empty
    // field means no discount.
    const struct {
        const char *typed;
        double stored;
        const char *shown;
    } discounts[] = {{"150", 1.0, "100%"}, {"12.5", 0.125, "12.5%"}, {"", 0.0, "0%"}};
    for (const auto &d : discounts) {
        type(r->discount(), QString::fromLatin1(d.typed));
        r->updateDiscount();
        EXPECT_DOUBLE_EQ(e->discount().value_or(Decimal(9)).toDouble(), d.stored) << d.typed;
        EXPECT_EQ(r->discount()->field()->text(), QString::fromLatin1(d.shown)) << d.typed;
    }
    // Text that is no number stores a custom tax of zero and picks no tax object.
    type(r->tax(), QStringLiteral("letters"));
    EXPECT_DOUBLE_EQ(e->customTax().value_or(Decimal(9)).toDouble(), 0.0);
    EXPECT_EQ(e->tax(), nullptr);
    type(r->tax(), QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(e->customTax().value_or(Decimal()).toDouble(), 0.075);
    EXPECT_EQ(e->tax(), nullptr);
    // An entry has either a chosen tax or a custom rate. Choosing the tax object resets the 0.075
    // typed before to zero.
    r->tax()->setSelectedTax(vat);
    r->tax()->taxChangedActions()->inform(r->tax());
    EXPECT_EQ(e->tax(), vat);
    EXPECT_DOUBLE_EQ(e->customTax().value_or(Decimal(9)).toDouble(), 0.0);

    type(r->sku(), QStringLiteral("Z-9"));
    type(r->name(), QStringLiteral("Nails"));
    // The comma is read as a thousands separator, so the stored price is 1234.5.
    type(r->price(), QStringLiteral("1,234.5"));
    EXPECT_EQ(e->sku(), QStringLiteral("Z-9"));
    EXPECT_EQ(e->name(), QStringLiteral("Nails"));
    EXPECT_EQ(e->price().value_or(Decimal()).toString(), QStringLiteral("1234.5"));
    // A price holds the currency's cents.
    type(r->price(), QStringLiteral("19.995"));
    // With two digits for cents, 19.995 rounds up to 20.00. The comparison is by value, so the
    // number of trailing zeros does not matter.
    EXPECT_EQ(e->price().value_or(Decimal()).compare(Decimal(20)), 0) << e->price().value_or(Decimal()).toString().toStdString();
    // The type menu writes to the entry at once, without an edit being ended.
    r->type()->hoursMenu(nullptr);
    EXPECT_FALSE(e->isMaterial().value_or(true));
    r->type()->qtyMenu(nullptr);
    EXPECT_TRUE(e->isMaterial().value_or(false));
}

// The blank row exists only in the list until something is really entered. Leaving every field
// untouched must keep the number of stored entries as it was, and the first typed SKU must add
// exactly one.
TEST_F(InventoryScreenTest, TabbingThroughTheBlankRowMakesNothing)
{
    entry(QStringLiteral("A"));
    controller->reload();
    const qsizetype before = count(document, QStringLiteral("Inventory"));
    controller->actionNewInventory(nullptr);
    // The blank row follows the one existing entry, hence index 1.
    ASSERT_EQ(list->newlyAddedRowIndex(), 1);
    QVInventoryViewItem *r = row(1);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->showsPlaceholder());
    EXPECT_TRUE(r->type()->quantitySelected());
    // All elements of a braced list in a range-based for must have the same type, so the tax field
    // is cast to its base class.
    for (QVTextField *field : {r->sku(), r->name(), static_cast<QVTextField *>(r->tax()), r->discount(), r->price()})
        leave(field);
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), before);
    // New again goes back to the same blank row.
    controller->actionNewInventory(nullptr);
    // Still the entry and a single blank row, not a second blank one.
    EXPECT_EQ(list->displayItems().size(), 2);

    type(r->sku(), QStringLiteral("NEW"));
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), before + 1);
    QVInventory *made = r->entry();
    ASSERT_NE(made, nullptr);
    // The new entry takes over what the blank row showed: the quantity type, and position 1 after
    // the entry at 0.
    EXPECT_TRUE(made->isMaterial().value_or(false));
    EXPECT_EQ(made->sortIndex().value_or(-1), 1);

    // A reused row that showed an entry starts unedited on the placeholder:
    // the end of an edit without typing makes nothing.
    QVInventoryViewItem *first = row(0);
    // An empty variant turns the row into a placeholder. The edited mark from its earlier entry
    // must not survive this, because dataChanged would then create an entry nobody typed.
    first->setItem(QVariant());
    EXPECT_FALSE(first->isEdited());
    first->dataChanged(first->sku()->field());
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), before + 1);
}

// Choosing a type counts as input, so the entry is made without any text being typed, and it
// carries the chosen hours type instead of the quantity default.
TEST_F(InventoryScreenTest, SwitchingTheBlankRowToHoursMakesAnHoursEntry)
{
    controller->reload();
    controller->actionNewInventory(nullptr);
    QVInventoryViewItem *r = row(0);
    ASSERT_NE(r, nullptr);
    r->type()->hoursMenu(nullptr);
    ASSERT_NE(r->entry(), nullptr);
    EXPECT_FALSE(r->entry()->isMaterial().value_or(true));
}

TEST_F(InventoryScreenTest, AnEntryLandsInTheDocumentOfItsRow)
{
    QVDocument *other = newDocument(true);
    ASSERT_NE(other, nullptr);
    // The other document is the current one (opened last, no window is main).
    controller->reload();
    controller->actionNewInventory(nullptr);
    QVInventoryViewItem *r = row(0);
    // Both documents are counted before the edit, so the check shows where the entry went as well
    // as that it was made: one more here, none more there.
    const qsizetype mine = count(document, QStringLiteral("Inventory"));
    const qsizetype theirs = count(other, QStringLiteral("Inventory"));
    type(r->sku(), QStringLiteral("HERE"));
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), mine + 1);
    EXPECT_EQ(count(other, QStringLiteral("Inventory")), theirs);
    ASSERT_NE(r->entry(), nullptr);
    EXPECT_EQ(r->entry()->managedObjectContext(), document->managedObjectContext());
}

// Duplicate, cut, undo and paste run one after the other on the same document, so each count
// builds on the step before: two entries, three after the duplicate, two after the cut and three
// again after the undo.
TEST_F(InventoryScreenTest, CopyCutPasteAndDuplicate)
{
    QVTax *vat = database->createTax();
    vat->setValue(Decimal::fromParts(1, -1));
    QVInventory *a = entry(QStringLiteral("A"));
    a->setTax(vat);
    entry(QStringLiteral("B"));
    controller->reload();
    list->selectRowIndexes({0}, false);

    // The stack is emptied here so that the action name read below can only come from the
    // duplicate.
    platform::UndoManager *undo = freshUndo();
    // Duplicating runs as a copy followed by a paste, which is why the undo step carries the paste
    // name and the clipboard holds the entry afterwards. The copy is appended and becomes the only
    // selected row.
    controller->actionDuplicate(nullptr);
    EXPECT_EQ(skus(), (QStringList{"A", "B", "A"}));
    EXPECT_EQ(list->selectedRowIndexes(), std::set<int>{2});
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Paste Inventories"));
    EXPECT_TRUE(platform::Pasteboard(QGuiApplication::clipboard()->mimeData()).hasType(QStringLiteral("InventoryCopy")));
    auto *copy = dynamic_cast<QVInventory *>(StoreValues::toObject(list->displayItems().at(2)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->tax(), vat) << "a copy within its document keeps its tax";

    controller->reload();
    // Row 1 is B, between the original A and its copy.
    list->selectRowIndexes({1}, false);
    undo = freshUndo();
    controller->cut(nullptr);
    // The deletion has to be processed before the entries are counted.
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), 2);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Cut Inventories"));
    undo->undo();
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), 3);

    // Paste with nothing of ours on the clipboard changes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    // The clipboard now holds plain text only, without the type that paste looks for.
    controller->reload();
    const qsizetype before = count(document, QStringLiteral("Inventory"));
    controller->paste(nullptr);
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), before);
}

// An entry of the units type becomes a material line and one of the hours type a timer line, so
// selecting one of each must give one line of each kind.
TEST_F(InventoryScreenTest, CreatesAnInvoiceFromTheSelectedEntries)
{
    entry(QStringLiteral("U"), QStringLiteral("units"), true);
    entry(QStringLiteral("H"), QStringLiteral("hours"), false);
    controller->reload();
    list->selectRowIndexes({0, 1}, false);
    const platform::Date now = platform::Date::fromSecondsSinceEpoch(1769860800);
    // The clock stands still until the end of the test, so the invoice's dates can be compared
    // exactly. The due date lies one calendar month ahead rather than a fixed number of days.
    platform::ScopedFixedClock clock(now);
    QVInvoice *invoice = controller->actionCreateInvoice(nullptr);
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(invoice->dueDate().value_or(platform::Date()), platform::Calendar().addingMonths(now, 1));
    EXPECT_EQ(invoice->date().value_or(platform::Date()), now);
    // The catalogue belongs to no project or client, so the invoice starts without either.
    EXPECT_EQ(invoice->project(), nullptr);
    EXPECT_EQ(invoice->client(), nullptr);
    int materials = 0;
    int timers = 0;
    for (QVItem *line : invoice->items()) {
        if (auto *m = dynamic_cast<QVMaterial *>(line)) {
            ++materials;
            // A unit line starts with a quantity of 1, whereas an hours line starts with no time
            // worked.
            EXPECT_EQ(m->quantity().value_or(Decimal()).toString(), QStringLiteral("1"));
        } else if (auto *t = dynamic_cast<QVTimer *>(line)) {
            ++timers;
            EXPECT_EQ(t->secondsIntegerValue(), 0);
        }
    }
    EXPECT_EQ(materials, 1);
    EXPECT_EQ(timers, 1);
    EXPECT_FALSE(invoice->history().isEmpty());
}

TEST_F(InventoryScreenTest, ReordersByDragAndValidatesTheMenus)
{
    for (const char *sku : {"0", "1", "2", "3", "4"})
        entry(QString::fromLatin1(sku));
    controller->reload();
    // Rows 2 and 4 are dropped above row 0. They move to the front in their own order and the
    // others close up behind them, giving 2, 4, 0, 1, 3.
    list->selectRowIndexes({2, 4}, false);
    platform::Pasteboard drag;
    drag.declareTypes({QVTableView::inventoryItemsDragType()}, list);
    // The payload names no rows. The moved rows come from the list's selection, and the drag has
    // the list itself as its source.
    drag.setData(QByteArray("x"), QVTableView::inventoryItemsDragType());
    std::unique_ptr<QMimeData> mime(drag.takeMimeData());
    platform::UndoManager *undo = freshUndo();
    EXPECT_TRUE(list->tableViewAcceptDrop(list, platform::DraggingInfo(mime.get(), list, QPointF()), 0,
                                          platform::TableViewDropAbove));
    EXPECT_EQ(skus(), (QStringList{"2", "4", "0", "1", "3"}));
    // The drop renumbers the whole list from 0 without gaps, so the new order is stored in the
    // entries and not just displayed.
    qint64 expected = 0;
    for (const QVariant &v : list->displayItems())
        EXPECT_EQ(dynamic_cast<QVInventory *>(StoreValues::toObject(v))->sortIndex().value_or(-1), expected++);
    EXPECT_EQ(list->selectedRowIndexes(), (std::set<int>{0, 1}));
    // Pending changes are processed and the event group is closed first, so a registration still
    // on its way would be seen. Reordering leaves no undo step.
    database->context()->processPendingChanges();
    undo->closeEventGroup();
    EXPECT_FALSE(undo->canUndo());

    platform::MenuItem item;
    // Rows 0 and 1 are still selected from the drop. The first four tags are accepted in that
    // state, and the last one, 999, is refused.
    const struct {
        int tag;
        bool withSelection;
        bool withPending;
    } tags[] = {{101, true, false}, {103, true, false}, {104, true, false}, {121, true, false}, {999, false, false}};
    for (const auto &t : tags) {
        item.setTag(t.tag);
        EXPECT_EQ(controller->validateMenuItem(&item), t.withSelection) << t.tag;
    }
    // Without a selection, 121 is refused while 101 remains available.
    list->deselectAll();
    item.setTag(121);
    EXPECT_FALSE(controller->validateMenuItem(&item));
    item.setTag(101);
    EXPECT_TRUE(controller->validateMenuItem(&item));
    controller->actionNewInventory(nullptr);
    list->selectRowIndexes({int(list->newlyAddedRowIndex())}, false);
    EXPECT_FALSE(controller->validateMenuItem(&item)) << "a pending row disables the screen's items";
    // This question goes to the list and not to the controller, and the list still accepts its
    // command while the pending row is selected.
    item.setTag(18);
    EXPECT_TRUE(list->validateMenuItem(&item));
}

TEST_F(InventoryScreenTest, DropsOfItemsMakeEntriesAndAClientDropNothing)
{
    controller->reload();
    QVTimer *t = database->createTimer();
    t->setName(QStringLiteral("work"));
    QVMaterial *m = database->createMaterial();
    m->setName(QStringLiteral("goods"));
    // The payload is an archived list of copy dictionaries, one for the timer and one for the
    // material.
    const QByteArray data = ZVConvert::archiveObjectToData(
        QVariantList{database->copyDictionaryForObject(t), database->copyDictionaryForObject(m)});
    platform::Pasteboard drag;
    drag.declareTypes({QVTableView::invoiceItemsDragType()}, nullptr);
    drag.setData(data, QVTableView::invoiceItemsDragType());
    std::unique_ptr<QMimeData> mime(drag.takeMimeData());
    const qsizetype before = count(document, QStringLiteral("Inventory"));
    // The drag has no source object here, unlike the reorder, and its type leads to new entries
    // instead of a move.
    list->tableViewAcceptDrop(list, platform::DraggingInfo(mime.get(), nullptr, QPointF()), 0,
                              platform::TableViewDropAbove);
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), before + 2);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Create Inventories From Invoice Items"));
    EXPECT_EQ(list->selectedRowIndexes().size(), 2u);
    // The order of the new entries is left open, so each flag is gathered over the whole
    // selection. The timer must give an hours entry and the material a units entry, each keeping
    // its name. A missing type fails both checks through the fallbacks.
    bool hours = false;
    bool units = false;
    for (const QVariant &v : controller->selectedInventories()) {
        auto *e = dynamic_cast<QVInventory *>(StoreValues::toObject(v));
        hours |= e && e->name() == QStringLiteral("work") && !e->isMaterial().value_or(true);
        units |= e && e->name() == QStringLiteral("goods") && e->isMaterial().value_or(false);
    }
    EXPECT_TRUE(hours);
    EXPECT_TRUE(units);

    // The same bytes are offered under the client type. Only the type differs, so the unchanged
    // count shows that the drop is judged by type and not by content.
    platform::Pasteboard client;
    client.declareTypes({QVTableView::clientDragType()}, nullptr);
    client.setData(data, QVTableView::clientDragType());
    std::unique_ptr<QMimeData> clientMime(client.takeMimeData());
    list->tableViewAcceptDrop(list, platform::DraggingInfo(clientMime.get(), nullptr, QPointF()), 0,
                              platform::TableViewDropAbove);
    database->context()->processPendingChanges();
    EXPECT_EQ(count(document, QStringLiteral("Inventory")), before + 2);
}

// The selection is saved with both entries in it, then one of them is deleted before it is
// restored. The restore must pass over the missing entry and still select the other.
TEST_F(InventoryScreenTest, TheRestoredSelectionSkipsDeletedEntries)
{
    QVInventory *a = entry(QStringLiteral("A"));
    QVInventory *b = entry(QStringLiteral("B"));
    controller->reload();
    list->selectRowIndexes({0, 1}, false);
    QVariantMap coder;
    controller->encodeRestorableStateWithCoder(coder);
    database->deleteObject(b);
    // Cleared so that whatever is selected at the end comes from the restore.
    list->deselectAll();
    controller->reload();
    controller->restoreStateWithCoder(coder);
    // A fatal check, because first() below needs a list that is not empty.
    ASSERT_EQ(controller->selectedInventories().size(), 1);
    EXPECT_EQ(StoreValues::toObject(controller->selectedInventories().first()), a);
}

} // namespace
