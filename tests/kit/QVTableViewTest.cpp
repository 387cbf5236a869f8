/*
 * Drives the item list as a screen would: rows, the pending new row, deletion, sorting, and drag
 * and drop. A fixture puts a list subclass into a scroll view in a real window and installs a fake
 * document through static finders, so the list reaches it for deletions, settings and drag data.
 * Mouse events go in at window coordinates, and results are read back from the list's items, its
 * display order, its selection and what the document recorded. Real drags are replaced by a
 * catcher that keeps their data, which a test can then drop by hand. The finders and the drag
 * runner are shared by the whole process, so each is reset when its owner is destroyed.
 */
#include <gtest/gtest.h>

#include <QDrag>
#include <QMimeData>

#include "../platform/ui/UiTestSupport.h"
#include "KitTestSupport.h"
#include "kit/QVDocumentSettingsService.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListDocumentService.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVTableRowAdd.h"
#include "kit/QVTableRowView.h"
#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/QVTableView.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"

using platform::DraggingInfo;
using platform::DraggingSession;
using platform::Pasteboard;
using platform::TableViewDropAbove;
using platform::TableViewDropOn;
using platform::View;
using R = QVItemListColumnRecord;

namespace {

const QString kInventory = QStringLiteral("QVPasteboardInventoryItemsDragType");
const QString kInvoiceItems = QStringLiteral("QVPasteboardInvoiceItemsDragType");

QVariant item(const QString &name, int price = 0)
{
    return QVariantMap{{"name", name}, {"price", price}};
}

// An invalid variant is the placeholder of a row not yet created. It reads as "(new)", so an
// expected list can show where it stands.
QStringList namesOf(const QVariantList &items)
{
    QStringList names;
    for (const QVariant &i : items)
        names.append(i.isValid() ? i.toMap().value("name").toString() : QStringLiteral("(new)"));
    return names;
}

class TestList;

// The item view of a row: keeps what the list hands it.
class LineItem : public View, public QVTableRowViewItemProtocol {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void updateStatus() override { ++statusUpdates; }
    void createObject() override;
    void setRowItem(const QVariant &item, QVTableView *table, int row) override
    {
        m_item = item;
        m_table = table;
        m_row = row;
    }
    void mouseEntered(const platform::Event &) override { ++entered; }
    void mouseExited(const platform::Event &) override {}

    QVariant m_item;
    // Guarded because a row view can outlive its table or be used before it was given one; it is
    // then null rather than dangling.
    QPointer<QVTableView> m_table;
    int m_row = -1;
    int statusUpdates = 0;
    int entered = 0;
};

// A list as the screens make them: it refuses a second new row, removes the
// placeholder before forgetting it, moves its own rows and copies others'.
class TestList : public QVTableView {
public:
    explicit TestList(const QRectF &frame) : QVTableView(frame) {}
    QVItemListHeaderView *header() const override { return m_header.data(); }
    QVariantList headerPreferences() const override { return m_defaults; }
    QVTableRowView::ViewClass itemViewClass() const override
    {
        return [](const QRectF &frame) -> View * { return new LineItem(frame); };
    }
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override { laidOut += rows.size(); }
    QVariant createObject() override { return item(QStringLiteral("made %1").arg(++made)); }
    // At most one placeholder exists at a time. While one is pending the list scrolls to it and
    // hands out its view again, leaving the items alone.
    View *addRow() override
    {
        if (newlyAddedRowIndex() != NotFound) {
            scrollRowToVisible(int(newlyAddedRowIndex()));
            return viewAtColumn(0, int(newlyAddedRowIndex()), true);
        }
        return QVTableView::addRow();
    }
    // The row is removed while its index is still known. Once the base class has forgotten the
    // index, nothing would say which row to take out.
    void deleteNewlyAddedRow() override
    {
        if (newlyAddedRowIndex() != NotFound)
            removeObjectsFromIndexes({int(newlyAddedRowIndex())});
        QVTableView::deleteNewlyAddedRow();
    }
    bool tableViewAcceptDrop(platform::ViewTableView *, const DraggingInfo &info, int row,
                             platform::TableViewDropOperation) override
    {
        // Rows of this list are moved: only the display order changes and the set of items stays
        // as it is. Data from elsewhere is decoded and added to both.
        if (isSameView(info)) {
            const QVariantList moving = selectedItems();
            QVariantList order = displayItems();
            int at = row;
            for (const QVariant &i : moving) {
                const qsizetype index = order.indexOf(i);
                // Each row taken out above the target shifts the target up by one. Moving B and D
                // of A B C D E above row 4: B goes and the target becomes 3, D goes and it becomes
                // 2, and both are put into A C E at 2, giving A C B D E.
                if (index < at)
                    --at;
                order.removeAt(index);
            }
            // Inserting at rising positions keeps the moved rows in their own order, even when
            // they were not adjacent before.
            for (int k = 0; k < moving.size(); ++k)
                order.insert(at + k, moving.at(k));
            setDisplayItems(order);
            reloadData();
            return true;
        }
        const Pasteboard pasteboard(info.draggingData());
        // The list takes both kinds of item, its own and those of an invoice, with the inventory
        // type offered first.
        const QString type = pasteboard.availableTypeFromArray({kInventory, kInvoiceItems});
        const QVariant copies = pasteboard.archivedValue(type);
        // Data that does not decode to a list refuses the whole drop before anything is changed.
        if (copies.typeId() != QMetaType::QVariantList)
            return false;
        QVariantList items = this->items();
        QVariantList shown = displayItems();
        int at = row;
        for (const QVariant &copy : copies.toList()) {
            // A stray entry is skipped without using up a position, so the copies stay next to
            // each other.
            if (copy.typeId() != QMetaType::QVariantMap)
                continue;
            // The copy goes to the end of the items but to the drop position in the display order.
            // The two lists hold the same objects and may differ in sequence.
            items.append(copy);
            shown.insert(at++, copy);
        }
        setItems(items);
        setDisplayItems(shown);
        reloadData();
        return true;
    }
    // Sets both lists to the same order and shows the hint only when there is nothing to list. The
    // reload comes last, so the rows are built from the new data.
    void fill(const QVariantList &objects)
    {
        setItems(objects);
        setDisplayItems(objects);
        setDrawMessage(objects.isEmpty());
        updateItemsFrames();
        reloadData();
    }
    // Gives null when the row's view is not a row view or does not hold a LineItem. Callers assert
    // on it before using it.
    LineItem *lineAt(int row) const
    {
        auto *rowView = qobject_cast<QVTableRowView *>(const_cast<TestList *>(this)->viewAtColumn(0, row, true));
        return rowView ? dynamic_cast<LineItem *>(rowView->item()) : nullptr;
    }

    QPointer<QVItemListHeaderView> m_header;
    QVariantList m_defaults;
    int made = 0;
    int laidOut = 0;
};

// Turns the placeholder into a real object. The pending index is cleared first, so by the time the
// object goes in the list no longer counts this row as one to drop. Without a table it does
// nothing.
void LineItem::createObject()
{
    if (!m_table)
        return;
    m_table->setNewlyAddedRowIndex(QVTableView::NotFound);
    m_table->replaceObjectAtIndex(m_row, m_table->createObject());
}

// The document: deletions and the drag data of each list (the selection of
// the screen that owns it, as copy dictionaries).
class FakeDocument : public QVItemListDocumentService, public QVDocumentSettingsService {
public:
    bool isInVersionsBrowsing() const override { return browsing; }
    void deleteObjects(const QVariantList &objects) override
    {
        deleted.append(objects);
        // Runs after the objects are recorded and while the list is still inside its own deletion,
        // which lets a test destroy the list at that very moment.
        if (onDelete)
            onDelete();
    }
    QByteArray dragPasteboardData(const QString &type) override
    {
        // Noted before the refusal below, so a test can see that the list asked even when it got
        // nothing.
        askedTypes.append(type);
        if (!giveData || !dragged)
            return QByteArray();
        // Encodes whatever is selected at the time of the call, so the selection has to be settled
        // before the list asks for its data. Empty bytes mean there is nothing to drag.
        return platform::Archive::encode(dragged->selectedItems());
    }
    QVariant settingsValueForKeyPath(const QString &keyPath) const override { return values.value(keyPath); }
    void setSettingsValueWithoutUndo(const QVariant &value, const QString &keyPath) override
    {
        values.insert(keyPath, value);
    }

    bool browsing = false;
    bool giveData = true;
    QPointer<QVTableView> dragged;
    QVariantList deleted;
    QStringList askedTypes;
    std::function<void()> onDelete;
    QVariantMap values;
};

// Records the drags a list starts.
struct DragCatcher {
    DragCatcher()
    {
        // Takes the place of the drag loop, which would wait for real pointer input. The formats
        // are copied one by one because a QDrag owns its mime data and takes it along when it
        // goes. The answer is that no target accepted the drag.
        DraggingSession::setRunner([this](QDrag *drag, Qt::DropActions) {
            ++drags;
            source = drag->source();
            data.reset(new QMimeData);
            for (const QString &format : drag->mimeData()->formats())
                data->setData(format, drag->mimeData()->data(format));
            return Qt::IgnoreAction;
        });
    }
    // The runner captured this object, so it must not stay installed once the catcher is gone.
    ~DragCatcher() { DraggingSession::setRunner({}); }
    int drags = 0;
    QObject *source = nullptr;
    std::unique_ptr<QMimeData> data;
};

// Lists in scroll views of 400 x 300 (rows of 34 at a pitch of 33), side by side.
struct Fixture {
    Fixture()
    {
        platform::Application::shared();
        // Both services are found by a static function, not through the view tree, so any view
        // gets this fixture's document. This has to be in place before the first list is made.
        QVItemListDocumentService::setFinder([this](const View *) { return &document; });
        QVDocumentSettingsService::setFinder([this](const View *) { return &document; });
        window = uitest::makeWindow(820, 360);
        root = new kittest::ParentLog(QRectF(0, 0, 820, 360));
        window->setContentView(root);
        list = makeList(0);
        document.dragged = list;
    }
    // The finders go first because they hold a pointer to this fixture. The document is a member
    // and is destroyed after this body, so it is still alive while the window takes its views
    // down.
    ~Fixture()
    {
        QVItemListDocumentService::setFinder({});
        QVDocumentSettingsService::setFinder({});
        delete window;
    }
    // Builds a list at x, and with a header places a 22 point strip above it and moves the list
    // down by as much. The header and its column defaults are assigned before awakeFromNib, so the
    // list finds them when it wakes up.
    TestList *makeList(double x, bool withHeader = false)
    {
        auto *scrollView = new platform::ScrollView(QRectF(x, withHeader ? 22 : 0, 400, 300));
        root->addSubview(scrollView);
        auto *made = new TestList(QRectF(0, 0, 400, 300));
        scrollView->setDocumentView(made);
        if (withHeader) {
            auto *headerScroll = new platform::ScrollView(QRectF(x, 0, 400, 22));
            headerScroll->setHasVerticalScroller(false);
            headerScroll->setHasHorizontalScroller(false);
            root->addSubview(headerScroll);
            made->m_header = new QVItemListHeaderView(QRectF(0, 0, 400, 22));
            made->m_header->setPreferencesKey(QStringLiteral("inventoryTableSettings"));
            headerScroll->setDocumentView(made->m_header);
            made->m_defaults = {
                QVariantMap{{R::Identifier, "name"}, {R::Name, "Name"}, {R::Width, 200.0}, {R::MinWidth, 50.0},
                            {R::SortDescriptor, R::valueWithSortDescriptor(platform::SortDescriptor("name"))}},
                QVariantMap{{R::Identifier, "price"}, {R::Name, "Price"}, {R::Width, 100.0}, {R::MinWidth, 50.0},
                            {R::SortDescriptor, R::valueWithSortDescriptor(platform::SortDescriptor("price"))}},
            };
        }
        made->awakeFromNib();
        made->setDragIdentifier(kInventory);
        made->lastItem()->setText(QStringLiteral("Click to add new item"));
        return made;
    }
    // The middle of a row of the first list, in window coordinates.
    QPointF rowPoint(int row, double dy = 0) const { return QPointF(100, row * 33 + 17 + dy); }

    FakeDocument document;
    platform::Window *window = nullptr;
    View *root = nullptr;
    TestList *list = nullptr;
};

// Prices fall as names rise, so sorting by price exactly reverses the order by name. The objects
// all differ, which lets the tests find them by value.
QVariantList fiveItems()
{
    return {item("A", 5), item("B", 4), item("C", 3), item("D", 2), item("E", 1)};
}

} // namespace

// --- rows ------------------------------------------------------------------------------------------------

TEST(ItemList, RowsShowTheObjectsAndEndWithTheAddRow)
{
    Fixture f;
    EXPECT_EQ(f.list->numberOfRows(), 1) << "an empty list has the add row only";
    f.list->fill(fiveItems());
    // Five objects and the add row, which therefore has index 5.
    EXPECT_EQ(f.list->numberOfRows(), 6);
    EXPECT_EQ(f.list->rectOfRow(1), QRectF(0, 33, 400, 33));
    EXPECT_EQ(f.list->viewAtColumn(0, 5, true), f.list->lastItem());
    LineItem *line = f.list->lineAt(2);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_item, item("C", 3));
    EXPECT_EQ(line->m_row, 2);
    EXPECT_GE(line->statusUpdates, 1);
    const int updates = line->statusUpdates;
    f.list->selectRowIndexes({1}, false);
    // Row 2 is not part of the new selection and is told all the same.
    EXPECT_EQ(line->statusUpdates, updates + 1) << "every selection change";
    // Pressing the add row selects nothing; a click there adds a row.
    uitest::press(f.window, f.rowPoint(5));
    EXPECT_EQ(f.list->selectedRowIndexes(), std::set<int>{1});
    // The list is 400 wide, so x 500 lies beyond it and the press on the add row comes to nothing.
    uitest::release(f.window, QPointF(500, 300)); // released outside: nothing
    EXPECT_EQ(f.list->items().size(), 5);
    uitest::click(f.window, f.rowPoint(5));
    EXPECT_EQ(namesOf(f.list->items()), (QStringList{"A", "B", "C", "D", "E", "(new)"}));
}

TEST(ItemList, ThePlaceholderBecomesAnObjectOnItsFirstEdit)
{
    Fixture f;
    f.list->fill({});
    EXPECT_TRUE(f.list->drawMessage());
    View *added = f.list->addRow();
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(f.list->drawMessage());
    EXPECT_EQ(f.list->newlyAddedRowIndex(), 0);
    EXPECT_EQ(namesOf(f.list->displayItems()), QStringList{"(new)"});
    // The same view comes back and the item count stays at 1, so asking twice cannot leave two
    // empty rows.
    EXPECT_EQ(f.list->addRow(), added) << "a pending new row is handed out again";
    EXPECT_EQ(f.list->items().size(), 1);
    f.list->selectRowIndexes({0}, false);
    auto *line = dynamic_cast<LineItem *>(static_cast<QVTableRowView *>(added)->item());
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->m_item.isValid());
    line->createObject();
    EXPECT_EQ(f.list->newlyAddedRowIndex(), QVTableView::NotFound);
    EXPECT_EQ(namesOf(f.list->items()), QStringList{"made 1"});
    EXPECT_EQ(namesOf(f.list->displayItems()), QStringList{"made 1"});
    // The placeholder was replaced where it stood, not deleted, so the document hears nothing.
    EXPECT_TRUE(f.document.deleted.isEmpty());
}

TEST(ItemList, ThePlaceholderIsDroppedWhenTheListMovesOn)
{
    Fixture f;
    f.list->fill(fiveItems());
    DragCatcher catcher;
    // Another row selected.
    f.list->addRow();
    // Five objects fill rows 0 to 4, so the placeholder is row 5 and the add row moves on to 6.
    // The second selection replaces the first, and leaving the row is what drops it.
    f.list->selectRowIndexes({5}, false);
    f.list->selectRowIndexes({1}, false);
    EXPECT_EQ(namesOf(f.list->items()), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(f.list->newlyAddedRowIndex(), QVTableView::NotFound);
    // A re-sort.
    f.list->addRow();
    f.list->selectRowIndexes({5}, false);
    f.list->sortItems();
    EXPECT_EQ(f.list->items().size(), 5);
    // A drag of other rows drops it; a drag that holds it does not start.
    f.list->addRow();
    f.list->selectRowIndexes({5}, false);
    // A placeholder has no object to hand over, so the drag is refused, and the row stays because
    // the list has not moved on.
    uitest::press(f.window, f.rowPoint(5));
    uitest::drag(f.window, f.rowPoint(5, 20));
    uitest::release(f.window, f.rowPoint(5, 20));
    EXPECT_EQ(catcher.drags, 0);
    EXPECT_EQ(f.list->items().size(), 6);
    uitest::press(f.window, f.rowPoint(1));
    uitest::drag(f.window, f.rowPoint(1, 20));
    uitest::release(f.window, f.rowPoint(1, 20));
    EXPECT_EQ(catcher.drags, 1);
    EXPECT_EQ(f.list->items().size(), 5);
    // A deletion removes it too, and sends only real objects to the document.
    f.list->addRow();
    f.list->selectRowIndexes({2, 5}, false);
    // Row 2 is C, row 5 the placeholder and 99 beyond the end. The index out of range is ignored
    // and only C reaches the document.
    f.list->removeObjectsFromIndexes({2, 5, 99});
    EXPECT_EQ(namesOf(f.document.deleted), QStringList{"C"});
    EXPECT_EQ(namesOf(f.list->items()), (QStringList{"A", "B", "D", "E"}));
    EXPECT_EQ(f.list->newlyAddedRowIndex(), QVTableView::NotFound);
}

TEST(ItemList, DeletingTheLastObjectShowsTheHint)
{
    Fixture f;
    f.list->setDrawMessageText1(QStringLiteral("Click here to create your first inventory item"));
    f.list->fill({item("A")});
    EXPECT_FALSE(f.list->drawMessage());
    f.list->removeObjectsFromIndexes({0});
    EXPECT_TRUE(f.list->drawMessage());
    const QImage shown = f.list->imageOfBounds();
    // The arrow (dark strokes) near the lower right corner, above the bottom margin.
    int dark = 0;
    // Looks at x 320 to 372 and y 240 to 287 of the 400 by 300 list. The same area is counted
    // again below without the text, so the dark pixels can only come from the hint.
    for (int y = 300 - 60; y < 300 - 12; ++y)
        for (int x = 400 - 80; x < 400 - 27; ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
    f.list->setDrawMessageText1(QString());
    const QImage plain = f.list->imageOfBounds();
    dark = 0;
    for (int y = 300 - 60; y < 300 - 12; ++y)
        for (int x = 400 - 80; x < 400 - 27; ++x)
            dark += qGray(plain.pixel(x, y)) < 128;
    EXPECT_EQ(dark, 0) << "no hint without a text";
    // A pending row counts as content: the flag goes off although no object has been made yet.
    f.list->addRow();
    EXPECT_FALSE(f.list->drawMessage());
}

// --- deleting keeps the chosen objects chosen ------------------------------------------------------------

TEST(ItemList, AfterADeletionTheSameObjectsStaySelected)
{
    Fixture f;
    f.list->fill(fiveItems());
    f.list->selectRowIndexes({1, 3}, false); // B and D
    // A row's own delete button removes A.
    f.list->removeObjectsFromIndexes({0});
    EXPECT_EQ(namesOf(f.list->selectedItems()), (QStringList{"B", "D"}));
    EXPECT_EQ(f.list->selectedRowIndexes(), (std::set<int>{0, 2}));
    // Deleting part of the selection leaves the rest of it.
    f.list->removeObjectsFromIndexes({2}); // D
    EXPECT_EQ(namesOf(f.list->selectedItems()), QStringList{"B"});
    // Deleting the selection leaves none, so a next Delete removes nothing.
    f.list->deleteSelectedItems();
    EXPECT_TRUE(f.list->selectedItems().isEmpty());
    // With nothing selected this is a no-op, which the record of exactly three deletions confirms.
    f.list->deleteSelectedItems();
    EXPECT_EQ(namesOf(f.document.deleted), (QStringList{"A", "D", "B"}));
    EXPECT_EQ(namesOf(f.list->displayItems()), (QStringList{"C", "E"}));
}

TEST(ItemList, ADocumentThatClosesTheListDuringADeletionIsSurvived)
{
    Fixture f;
    f.list->fill(fiveItems());
    QPointer<TestList> list = f.list;
    // Deletes an ancestor widget and with it the list, while removeObjectsFromIndexes is still
    // running on that list. After the call back to the document the list may not touch its own
    // members.
    f.document.onDelete = [&list] { delete list->parentWidget()->parentWidget(); };
    f.list->removeObjectsFromIndexes({1});
    EXPECT_TRUE(list.isNull());
}

// --- sorting ----------------------------------------------------------------------------------------------

TEST(ItemList, SortingByTheHeaderKeepsTheSameObjectsSelected)
{
    Fixture f;
    // Replaces the fixture's plain list by one with a header at the same place. The document's
    // pointer to the old list turns null, which is fine as long as the test drags nothing.
    delete f.list->parentWidget();
    f.list = f.makeList(0, true);
    f.list->fill(fiveItems());
    f.list->selectRowIndexes({0, 3}, false); // A and D
    f.list->header()->setSortByIdentifier("price", true);
    // Setting the sort on the header alone does not reorder the rows here; the list is told to
    // read it. By rising price A (5) comes last and D (2) second, so the selection reads D, A in
    // display order.
    f.list->sortItems(f.list->header());
    EXPECT_EQ(namesOf(f.list->displayItems()), (QStringList{"E", "D", "C", "B", "A"}));
    EXPECT_EQ(namesOf(f.list->selectedItems()), (QStringList{"D", "A"}));
    // A click on the header's name title sorts through its action list.
    uitest::click(f.window, QPointF(50, 10));
    EXPECT_EQ(namesOf(f.list->displayItems()), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(namesOf(f.list->selectedItems()), (QStringList{"A", "D"}));
}

TEST(ItemList, SizesToTheHeaderButNeverBelowItsScrollView)
{
    Fixture f;
    delete f.list->parentWidget();
    f.list = f.makeList(0, true);
    f.list->fill(fiveItems());
    // The width is the larger of the scroll view's and the header's minimum plus the additional
    // width: 400 against 332 here, and 400 against 332 + 100 = 432 after the change below. The
    // single table column follows the list.
    EXPECT_EQ(f.list->frame().width(), 400);
    EXPECT_EQ(f.list->header()->minWidth(), 332);
    f.list->setAdditionalWidth(100);
    f.list->sizeToFit();
    EXPECT_EQ(f.list->frame().width(), 432);
    EXPECT_EQ(f.list->tableColumnAt(0)->width(), 432);
    const int laidOut = f.list->laidOut;
    // Sent by hand as the header would do it. The count grows by the rows laid out, so only an
    // increase is checked.
    f.list->header()->columnVisibilityChanged()->inform(f.list->header());
    EXPECT_GT(f.list->laidOut, laidOut) << "the header's changes lay the rows out again";
}

// --- dragging and dropping --------------------------------------------------------------------------------

TEST(ItemListDrop, WhichDropsAreTaken)
{
    Fixture f;
    f.list->fill(fiveItems());
    f.list->selectRowIndexes({2}, false);
    QObject other;
    // Packs one item under the given type, encoded as a list would do it, so each case differs in
    // its type and not in its content.
    const auto dataOf = [](const QString &type) {
        auto *data = new QMimeData;
        data->setData(Pasteboard::mimeTypeForType(type), platform::Archive::encode(QVariantList{item("X")}));
        return std::unique_ptr<QMimeData>(data);
    };
    const auto own = dataOf(kInventory);
    const auto invoiceItems = dataOf(kInvoiceItems);
    const auto clients = dataOf(QVTableView::clientDragType());
    const auto foreign = dataOf(QStringLiteral("SomethingElse"));
    // The answers are drag operation bits: 16 is a move, 1 a copy and 0 a refusal. Rows 0 to 4
    // hold objects, so 5 means after the last one and 7 is past the end. Row 2 is the selected
    // one, onto or above which its own rows cannot go.
    const struct {
        const char *what;
        bool same;
        const QMimeData *data;
        int row;
        platform::TableViewDropOperation operation;
        unsigned answer;
    } table[] = {
        {"own rows above an unselected row: a move", true, own.get(), 4, TableViewDropAbove, 16},
        {"own rows above the selected row", true, own.get(), 2, TableViewDropAbove, 0},
        {"own rows onto the selected row", true, own.get(), 2, TableViewDropOn, 0},
        {"own rows onto a row", true, own.get(), 4, TableViewDropOn, 0},
        {"own rows at the end", true, own.get(), 5, TableViewDropAbove, 16},
        {"beyond the end", true, own.get(), 7, TableViewDropAbove, 0},
        {"another list's items above a row: a copy", false, invoiceItems.get(), 2, TableViewDropAbove, 1},
        {"another list of the same type above a row", false, own.get(), 0, TableViewDropAbove, 1},
        {"another list's items onto a row", false, invoiceItems.get(), 1, TableViewDropOn, 0},
        {"clients above a row", false, clients.get(), 1, TableViewDropAbove, 1},
        {"a type of no list", false, foreign.get(), 1, TableViewDropAbove, 0},
    };
    for (const auto &row : table) {
        // The source object alone decides between own and foreign rows: the same inventory data is
        // a move from this list and a copy from another object.
        const DraggingInfo info(row.data, row.same ? static_cast<QObject *>(f.list) : &other, QPointF());
        EXPECT_EQ(f.list->tableViewValidateDrop(f.list, info, row.row, row.operation), row.answer) << row.what;
    }
    f.document.browsing = true;
    EXPECT_EQ(f.list->tableViewValidateDrop(f.list, DraggingInfo(own.get(), f.list, QPointF()), 4,
                                            TableViewDropAbove),
              0u)
        << "nothing while the versions browser shows";
    // Entering obeys the same rule as validating, so no drop is offered at all until browsing
    // ends.
    EXPECT_EQ(f.list->draggingEntered(DraggingInfo(own.get(), f.list, QPointF())), 0u);
    f.document.browsing = false;
    EXPECT_EQ(f.list->draggingEntered(DraggingInfo(own.get(), f.list, QPointF())), 16u);
}

TEST(ItemListDrag, NoDragStartsWithoutData)
{
    Fixture f;
    f.list->fill(fiveItems());
    DragCatcher catcher;
    f.document.giveData = false;
    uitest::press(f.window, f.rowPoint(1));
    uitest::drag(f.window, f.rowPoint(1, 20));
    uitest::release(f.window, f.rowPoint(1, 20));
    // Asked exactly once, for the list's own type, and the empty answer stops the drag before the
    // runner is called.
    EXPECT_EQ(f.document.askedTypes, QStringList{kInventory});
    EXPECT_EQ(catcher.drags, 0);
    Pasteboard pasteboard;
    // Called directly to show that writing the rows is what fails, whatever the mouse did before.
    EXPECT_FALSE(f.list->tableViewWriteRowsWithIndexes(f.list, {1}, &pasteboard));
    // Nor from a list without a drag type.
    f.document.giveData = true;
    f.list->setDragIdentifier(QString());
    EXPECT_FALSE(f.list->tableViewWriteRowsWithIndexes(f.list, {1}, &pasteboard));
    // Taking the type away also stops the list from accepting drops, so it works in both
    // directions.
    EXPECT_FALSE(f.list->acceptDrops());
}

TEST(ItemListDrag, RowsDraggedToAnotherListArriveAsTheSameObjects)
{
    Fixture f;
    f.list->fill(fiveItems());
    // Starts at 420, leaving a gap of 20 after the first list and ending at the window's width of
    // 820.
    TestList *invoice = f.makeList(420);
    invoice->setDragIdentifier(kInvoiceItems);
    invoice->fill({item("Line 1"), item("Line 2")});
    DragCatcher catcher;
    f.list->selectRowIndexes({1, 3}, false);
    // Row 3 is already part of the selection, so the press keeps both rows chosen and B travels
    // together with D.
    uitest::press(f.window, f.rowPoint(3));
    uitest::drag(f.window, f.rowPoint(3, 25));
    uitest::release(f.window, f.rowPoint(3, 25));
    ASSERT_EQ(catcher.drags, 1);
    EXPECT_EQ(catcher.source, f.list);
    ASSERT_TRUE(catcher.data->hasFormat("application/x-qv-inventory-items"));

    // Dropped between the invoice's two lines (as from another running copy:
    // no source in this program).
    const DraggingInfo info(catcher.data.get(), nullptr, QPointF(420 + 100, 33));
    EXPECT_EQ(invoice->draggingUpdated(info), Pasteboard::DragOperationCopy);
    EXPECT_TRUE(invoice->isShowingDropIndicator());
    ASSERT_TRUE(invoice->performDragOperation(info));
    EXPECT_EQ(namesOf(invoice->displayItems()), (QStringList{"Line 1", "B", "D", "Line 2"}));
    EXPECT_EQ(invoice->displayItems().at(1), item("B", 4));
    EXPECT_EQ(invoice->displayItems().at(2), item("D", 2));
    EXPECT_EQ(namesOf(f.list->displayItems()), (QStringList{"A", "B", "C", "D", "E"})) << "a copy";

    // Within the list itself the same rows move above E.
    const DraggingInfo here(catcher.data.get(), f.list, QPointF(100, 4 * 33 + 2));
    EXPECT_EQ(f.list->draggingUpdated(here), Pasteboard::DragOperationMove);
    ASSERT_TRUE(f.list->performDragOperation(here));
    // B and D were taken from rows 1 and 3, so the target moved up from 4 to 2, and they now stand
    // together after C.
    EXPECT_EQ(namesOf(f.list->displayItems()), (QStringList{"A", "C", "B", "D", "E"}));
}
