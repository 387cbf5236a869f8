/*
 * Checks the list of lines in the invoice editor: its columns, search, reordering, drops, deletion
 * and the notes row below the lines. Most tests open an editor on an invoice of five materials
 * with sort indexes 0 to 4, change the list, and then compare two views of the result: the entries
 * shown and the order stored in the items. The two differ while a search hides lines. The rule
 * behind the order tests is that the stored indexes stay a run from zero without gaps or
 * duplicates.
 */
#include <gtest/gtest.h>

#include <set>

#include "InvoiceEditorTestSupport.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextField.h"
#include "kit/ZVLabel.h"
#include "platform/ui/ScrollView.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVMinusButton.h"
#include "kit/QVTableRowView.h"
#include "platform/foundation/Archive.h"
#include "platform/store/StoreValues.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceInfoNotesView.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"

using platform::Decimal;

namespace {

// Returns the stored indexes in ascending order, so a comparison with zeroTo() finds gaps and
// duplicates whatever the order of the items. A missing index counts as -1, which never occurs in
// the expected run.
QList<qint64> indexesOf(QVInvoice *invoice)
{
    QList<qint64> indexes;
    for (QVItem *item : invoice->items())
        indexes.append(item->invoiceSortIndex().value_or(-1));
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// The run 0 to n - 1, which the indexes of n lines must form.
QList<qint64> zeroTo(int n)
{
    QList<qint64> list;
    for (int i = 0; i < n; ++i)
        list.append(i);
    return list;
}

} // namespace

TEST(InvoiceListColumns, TheDefaultsAreTwelveWithSevenShown)
{
    const QVariantList columns = QVInvoiceView::defaultColumns();
    ASSERT_EQ(columns.size(), 12);
    QStringList shown;
    for (const QVariant &c : columns)
        if (!c.toMap().value(QStringLiteral("hidden")).toBool())
            shown.append(c.toMap().value(QStringLiteral("identifier")).toString());
    // The shown columns are compared in order, so moving a default column fails here as well as
    // hiding one. A column without a hidden entry counts as shown.
    EXPECT_EQ(shown, (QStringList{"invoiceSortIndex", "sku", "quantity", "description", "price", "tax", "total"}));
    EXPECT_EQ(columns.at(0).toMap().value(QStringLiteral("maxWidth")).toInt(), 33);
    EXPECT_EQ(columns.at(10).toMap().value(QStringLiteral("rightInset")).toInt(), 25);
    EXPECT_TRUE(columns.at(11).toMap().value(QStringLiteral("alwaysVisible")).toBool());
}

TEST(InvoiceListColumns, FieldsFollowTheirColumnRectangles)
{
    // Only the vertical place and the height of this rectangle survive, 7 and 20; its x of 0 and
    // width of 99 are replaced from the column.
    const QRectF field(0, 7, 99, 20);
    const QRectF column(200, 0, 100, 22);
    // A text field reaches 3 points beyond its column on both sides: 200 - 3 = 197 and 100 + 6 =
    // 106. The cash discount is inset by 6 on both sides, 206 and 88. The total starts like a
    // field but ends 6 points short of the column: 197 + 97 = 294.
    EXPECT_EQ(QVInvoiceView::fieldRectForColumn(QStringLiteral("sku"), column, field), QRectF(197, 7, 106, 20));
    EXPECT_EQ(QVInvoiceView::fieldRectForColumn(QStringLiteral("discountInCash"), column, field),
              QRectF(206, 7, 88, 20));
    EXPECT_EQ(QVInvoiceView::fieldRectForColumn(QStringLiteral("total"), column, field), QRectF(197, 7, 97, 20));
}

// Adds to the editor fixture an invoice with known lines and two ways to read their order.
class InvoiceListTest : public InvoiceEditorFixture {
protected:
    // Loads the invoice into a new editor and returns its list. Lines added to the invoice later
    // are not loaded by this call.
    QVInvoiceView *open(QVInvoice *invoice)
    {
        makeEditor();
        editor->setInvoice(invoice);
        editor->reload();
        process();
        return editor->infoView();
    }
    // Builds lines with names and SKUs that the searches can tell apart, SKU-0 to SKU-4. The sort
    // index is set explicitly because the order tests start from exactly 0 to 4.
    QVInvoice *invoiceOfFive()
    {
        QVInvoice *invoice = makeInvoice();
        const char *names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
        for (int i = 0; i < 5; ++i) {
            QVMaterial *m = addMaterial(invoice, names[i], "1", "10", "0", QStringLiteral("SKU-%1").arg(i));
            m->setInvoiceSortIndex(i);
        }
        invoice->updateCachedValues();
        return invoice;
    }
    // Reads the names in the order of the list, with sorting and search applied. Entries that are
    // not items are passed over.
    static QStringList shownNames(QVInvoiceView *list)
    {
        QStringList names;
        for (const QVariant &v : list->displayItems())
            if (auto *item = dynamic_cast<QVItem *>(platform::StoreValues::toObject(v)))
                names.append(item->name());
        return names;
    }
    // Reads the order from the stored indexes of all lines, including those a search hides from
    // the list.
    static QStringList manualOrder(QVInvoice *invoice)
    {
        QList<QVItem *> items = invoice->items();
        std::sort(items.begin(), items.end(), [](QVItem *a, QVItem *b) {
            return a->invoiceSortIndex().value_or(0) < b->invoiceSortIndex().value_or(0);
        });
        QStringList names;
        for (QVItem *item : items)
            names.append(item->name());
        return names;
    }
};

TEST_F(InvoiceListTest, AnEmptyInvoiceHasThreeRowsAndTheHint)
{
    QVInvoiceView *list = open(makeInvoice());
    EXPECT_EQ(list->numberOfRows(), 3);
    EXPECT_TRUE(list->drawMessage());
    QVInvoiceView *other = open(invoiceOfFive());
    // Three rows are added below the lines, 5 + 3 = 8. The same three are all that is left when
    // there is nothing to show.
    EXPECT_EQ(other->numberOfRows(), 8);
    EXPECT_FALSE(other->drawMessage());
    // A search that matches nothing: three rows, no hint.
    other->setSearch(QStringLiteral("nothing like it"), 0);
    other->reload();
    EXPECT_EQ(other->numberOfRows(), 3);
    EXPECT_FALSE(other->drawMessage());
}

TEST_F(InvoiceListTest, SearchesByAllSkuOrDescription)
{
    QVInvoiceView *list = open(invoiceOfFive());
    struct Case {
        const char *phrase;
        int category;
        int shown;
    };
    // Category 1 looks at the SKU, 2 at the description, 0 and -1 at both. Case does not matter:
    // sku-1 finds SKU-1. The letter a is in Alpha, Beta, Gamma and Delta but not in Epsilon or a
    // SKU, hence 4. An empty phrase matches all five.
    for (const Case &c : {Case{"sku-1", 1, 1}, Case{"sku", 2, 0}, Case{"ALPHA", 2, 1}, Case{"a", -1, 4},
                          Case{"SKU-3", 0, 1}, Case{"", 2, 5}}) {
        list->setSearch(QString::fromLatin1(c.phrase), c.category);
        list->reload();
        EXPECT_EQ(list->displayItems().size(), c.shown) << c.phrase << " in " << c.category;
    }
}

TEST_F(InvoiceListTest, AReorderUnderASearchKeepsEveryIndexUnique)
{
    QVInvoice *invoice = invoiceOfFive();
    QVInvoiceView *list = open(invoice);
    // The search leaves slots 0, 3 and 4 visible, so row numbers and sort indexes no longer agree.
    // The move below speaks of rows: row 2 is Epsilon, whose index is 4.
    list->setSearch(QStringLiteral("l"), 2); // Alpha, Delta, Epsilon
    list->reload();
    ASSERT_EQ(shownNames(list), (QStringList{"Alpha", "Delta", "Epsilon"}));
    // Epsilon before Alpha.
    list->moveRows({2}, 0);
    EXPECT_EQ(shownNames(list), (QStringList{"Epsilon", "Alpha", "Delta"}));
    // Numbering just the shown rows 0 to 2 would collide with the hidden lines at 1 and 2.
    EXPECT_EQ(indexesOf(invoice), zeroTo(5));
    // The hidden Beta and Gamma keep their places between the shown slots.
    EXPECT_EQ(manualOrder(invoice), (QStringList{"Epsilon", "Beta", "Gamma", "Alpha", "Delta"}));
    // The selection follows the moved line to its new row. The list must also be sorted by the
    // manual order, or the move would not be visible.
    EXPECT_EQ(list->selectedRowIndexes(), (std::set<int>{0}));
    EXPECT_EQ(editor->header()->sortDescriptors().value(0).key(), QStringLiteral("invoiceSortIndex"));
}

TEST_F(InvoiceListTest, MovingRowsToTheEndAppendsThemAsOneBlock)
{
    QVInvoice *invoice = invoiceOfFive();
    QVInvoiceView *list = open(invoice);
    // The target is counted before the rows are taken out, so 5 means after the last line. The two
    // rows were not neighbours but end up side by side, in their old order, at 3 and 4.
    list->moveRows({0, 2}, 5);
    EXPECT_EQ(shownNames(list), (QStringList{"Beta", "Delta", "Epsilon", "Alpha", "Gamma"}));
    EXPECT_EQ(manualOrder(invoice), (QStringList{"Beta", "Delta", "Epsilon", "Alpha", "Gamma"}));
    EXPECT_EQ(list->selectedRowIndexes(), (std::set<int>{3, 4}));
}

TEST_F(InvoiceListTest, DroppedLinesAtRowZeroAreRenumberedWithTheRest)
{
    QVInvoice *source = makeInvoice();
    QVMaterial *a = addMaterial(source, "Dropped A", "1", "5");
    QVMaterial *b = addMaterial(source, "Dropped B", "1", "6");
    QVInvoiceDropImporter importer(database);
    // The lines travel as archived bytes, as in a real drag, and come from another invoice, so the
    // drop has to make new items.
    const QByteArray data = importer.pasteboardDataFromItems({a, b});
    QVInvoice *invoice = invoiceOfFive();
    QVInvoiceView *list = open(invoice);
    process();
    ASSERT_TRUE(list->addDroppedData(data, QVInvoiceDropImporter::invoiceItemsDragType(), 0));
    EXPECT_EQ(invoice->items().size(), 7);
    // The two new lines and the five old ones share one run, 0 to 6. Numbering the dropped lines
    // alone would repeat indexes already in use.
    EXPECT_EQ(indexesOf(invoice), zeroTo(7));
    const QStringList order = manualOrder(invoice);
    // The test asks just for a place among the first three, not for an exact order of the two.
    EXPECT_TRUE(order.indexOf(QStringLiteral("Dropped A")) < 3 && order.indexOf(QStringLiteral("Dropped B")) < 3)
        << order.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(list->numberOfSelectedRows(), 2);
    process();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Add Items to Invoice"));
}

TEST_F(InvoiceListTest, ADropOfNothingFailsAndLeavesNoUndoStep)
{
    QVInvoice *invoice = invoiceOfFive();
    QVInvoiceView *list = open(invoice);
    process();
    // The setup has left steps of its own, so the name on top of the history is remembered and
    // must stay the same.
    const QString before = document->undoManager()->undoActionName();
    // The three ways to hold nothing usable: bytes that cannot be decoded, a valid archive of an
    // empty list, and a valid archive of something other than a list.
    for (const QByteArray &data : {QByteArray("not an archive"), platform::Archive::encode(QVariantList()),
                                   platform::Archive::encode(QVariant(QStringLiteral("text")))}) {
        EXPECT_FALSE(list->addDroppedData(data, QVInvoiceDropImporter::invoiceItemsDragType(), 0));
        process();
        EXPECT_EQ(document->undoManager()->undoActionName(), before);
        EXPECT_EQ(invoice->items().size(), 5);
    }
}

TEST_F(InvoiceListTest, RowFieldsFollowTheHeadersColumns)
{
    QVInvoiceView *list = open(invoiceOfFive());
    QVItemListHeaderView *header = editor->header();
    const QVariantMap positions = header->columnPositions();
    ASSERT_TRUE(positions.contains(QStringLiteral("sku")));
    // Hidden columns have no position at all, so a lookup has to allow for a missing key. The rows
    // hide the matching field instead of placing it.
    EXPECT_FALSE(positions.contains(QStringLiteral("added")));
    QVInvoiceViewItem *first = list->itemViewAtRow(0);
    QVInvoiceViewItem *second = list->itemViewAtRow(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const QRectF sku = QVItemListHeaderView::rectFromString(positions.value(QStringLiteral("sku")).toString());
    // Two rows are checked, since each row view lays out its own fields and all have to follow the
    // one header.
    for (QVInvoiceViewItem *row : {first, second}) {
        // The same 3 points on each side as in the rule for text fields, now applied through the
        // real header.
        EXPECT_DOUBLE_EQ(row->sku()->frame().x(), sku.x() - 3);
        EXPECT_DOUBLE_EQ(row->sku()->frame().width(), sku.width() + 6);
        EXPECT_TRUE(row->added()->isHidden());
        EXPECT_FALSE(row->tax()->isHidden());
        EXPECT_DOUBLE_EQ(row->minusButton()->frame().x(), header->minWidth() + 5);
        EXPECT_DOUBLE_EQ(row->sku()->alphaValue(), 1.0);
    }
    const QRectF total = QVItemListHeaderView::rectFromString(positions.value(QStringLiteral("total")).toString());
    // The right edges are compared, because the total's field ends 6 points before its column
    // does.
    EXPECT_DOUBLE_EQ(first->total()->frame().x() + first->total()->frame().width(), total.x() + total.width() - 6);
    // The notes field ends 2 points short of the right-most column.
    QVTextArea *notes = list->notesView()->notesField();
    EXPECT_DOUBLE_EQ(notes->frame().x() + notes->frame().width(), total.x() + total.width() - 2);
}

// The notes row under the lines: typed into through the window, it grows with
// its lines at once and never gets lower than 90 points; the text is stored
// when the editing ends, as one undo step of its own.
TEST_F(InvoiceListTest, TheNotesRowGrowsWithItsLinesFromNinetyPointsAndStoresTheTextAsOneStep)
{
    QVInvoice *invoice = invoiceOfFive();
    QVInvoiceView *list = open(invoice);
    QVInvoiceInfoNotesView *notes = list->notesView();
    ASSERT_NE(notes, nullptr);
    QVTextView *field = notes->notesField()->field();
    ASSERT_NE(field, nullptr);
    // Empty: 30 points below the text area, which is never lower than 30.
    const double empty = notes->notesField()->frame().bottom() + 30;
    EXPECT_DOUBLE_EQ(notes->frame().height(), empty);
    // One line of text already meets the lower limit, so the growth measured below comes from the
    // text.
    EXPECT_GE(empty, 90);

    // The keys are sent to the window, so the field must be its first responder to receive them.
    window->activateWindow();
    ASSERT_TRUE(window->makeFirstResponder(field));
    const auto type = [this](const QString &text) {
        for (const QChar c : text) {
            // Qt's key codes for letters equal their upper-case characters, so the code is taken
            // from the upper-case letter while the event's text keeps the typed case. A carriage
            // return stands for the Return key.
            const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            uitest::key(window, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            uitest::key(window, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        }
    };
    type(QStringLiteral("one\rtwo\rthree\rfour\rfive\rsix"));
    EXPECT_GT(notes->frame().height(), empty + 40) << "six lines make the row taller while typing";
    const double tall = notes->frame().height();
    process();
    // The row grows from the text in the field alone; at this point the invoice knows nothing of
    // it, even after the pending work has run.
    EXPECT_TRUE(invoice->notes().isEmpty()) << "stored when the editing ends";

    // Taking the focus away ends the editing, and that is what stores the text.
    ASSERT_TRUE(window->makeFirstResponder(nullptr));
    process();
    // Line ends are stored as newlines, whatever the keys delivered.
    EXPECT_EQ(invoice->notes(), QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
    // The trailing space belongs to the step's name, and the comparison is exact.
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Invoice Notes Edit "));
    // Storing the text must not lay the row out at another height than the one reached while
    // typing.
    EXPECT_DOUBLE_EQ(notes->frame().height(), tall);

    document->undoManager()->undo();
    process();
    EXPECT_TRUE(invoice->notes().isEmpty());
    EXPECT_EQ(invoice->items().size(), 5) << "the step holds the notes alone";

    // Emptied again, the row is back at its height for one line.
    field->setText(QString());
    // Text set from code is followed by an explicit request to fit.
    field->sizeToFit();
    EXPECT_DOUBLE_EQ(notes->frame().height(), empty);
    // Wherever the text area stands, the row is never lower than 90 points.
    const QRectF area = notes->notesField()->frame();
    // With its top at 4 and a height of 30 the area ends at 34, and 30 points below that would
    // make the row only 64 high, so the limit of 90 applies.
    notes->notesField()->setFrame(QRectF(area.x(), 4, area.width(), 30));
    notes->sizeToFit();
    EXPECT_DOUBLE_EQ(notes->frame().height(), 90);
}

TEST_F(InvoiceListTest, DeletingALineRemovesItsItem)
{
    QVInvoice *invoice = invoiceOfFive();
    QVInvoiceView *list = open(invoice);
    // The index is a row of the list, and row 1 shows Beta. The item has to leave both the invoice
    // and the shown entries.
    list->removeItemsAtIndexes({1});
    EXPECT_EQ(invoice->items().size(), 4);
    EXPECT_EQ(list->displayItems().size(), 4);
    EXPECT_FALSE(shownNames(list).contains(QStringLiteral("Beta")));
}
