/*
 * Checks how a row of the invoice's list turns typed text into values of its line, and when it
 * must leave the line alone. The static text conversions are tested first, without any window. The
 * other tests open an editor on an invoice, fetch a row and inform the fields' action lists as
 * typing would, then look at the stored item and, in some cases, at the undo history. The later
 * ones follow a row that shows no item yet, until typing or a catalogue entry creates the line.
 */
#include <gtest/gtest.h>

#include "InvoiceEditorTestSupport.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "controls/QVTimeTextField.h"
#include "kit/ZVActionList.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVInventory.h"
#include "platform/store/StoreValues.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"

using platform::Decimal;

namespace {

// Builds the expected values from text, so that a number such as 0.08875 is compared as an exact
// decimal and not as a rounded double.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

TEST(InvoiceRowText, TypedAmountsAreReadAsTheRowStoresThem)
{
    struct Discount {
        const char *typed;
        const char *stored;
    };
    // A typed percentage is divided by 100 and capped at one, so 150 is stored as 1. There is no
    // such floor at zero: -3 gives -0.03. A comma counts as the decimal separator here, and empty
    // text means no discount.
    for (const Discount &c : {Discount{"150", "1"}, Discount{"12,5", "0.125"}, Discount{"12.5", "0.125"},
                              Discount{"", "0"}, Discount{"-3", "-0.03"}, Discount{"5 %", "0.05"}})
        EXPECT_EQ(QVInvoiceViewItem::discountFromText(QString::fromLatin1(c.typed)), dec(c.stored)) << c.typed;

    struct Price {
        const char *typed;
        const char *code;
        const char *stored;
    };
    // Prices are rounded to the digits of their currency: two for USD, none for JPY, three for
    // KWD. The ties tell rounding half up from half to even, which would turn 10.005 into 10.00
    // and 10.5 yen into 10. In $1,234.50 the comma groups thousands, unlike the one in a discount
    // of 12,5.
    for (const Price &c : {Price{"10.005", "USD", "10.01"}, Price{"10.004", "USD", "10"}, Price{"$1,234.50", "USD", "1234.5"},
                           Price{"10.5", "JPY", "11"}, Price{"1.0005", "KWD", "1.001"}})
        EXPECT_EQ(QVInvoiceViewItem::priceFromText(QString::fromLatin1(c.typed), QString::fromLatin1(c.code)),
                  dec(c.stored))
            << c.typed << " " << c.code;

    // A tax rate keeps all its digits, 8.875 / 100 = 0.08875, and text without a number reads as
    // zero.
    EXPECT_EQ(QVInvoiceViewItem::taxFromText(QStringLiteral("8.875")), dec("0.08875"));
    EXPECT_EQ(QVInvoiceViewItem::taxFromText(QStringLiteral("x")), Decimal::zero());

    // Text prepared for editing loses its currency or percent sign and the space before it, but
    // keeps grouping commas, the minus sign and trailing zeros.
    EXPECT_EQ(QVInvoiceViewItem::beginEditText(QStringLiteral("$1,234.50")), QStringLiteral("1,234.50"));
    EXPECT_EQ(QVInvoiceViewItem::beginEditText(QStringLiteral("5 %")), QStringLiteral("5"));
    EXPECT_EQ(QVInvoiceViewItem::beginEditText(QStringLiteral("-12.5%")), QStringLiteral("-12.5"));
}

// Adds to the editor fixture a way to reach one row and a way to type into its fields.
class InvoiceRowTest : public InvoiceEditorFixture {
protected:
    // Opens a new editor on the invoice and returns the view of the given row. The result can be
    // null, so callers assert it before use. Lines must be added beforehand, since the list is
    // loaded here.
    QVInvoiceViewItem *openAt(QVInvoice *invoice, int row)
    {
        makeEditor();
        editor->setInvoice(invoice);
        editor->reload();
        process();
        return editor->infoView()->itemViewAtRow(row);
    }
    // Types the text into the inner field and ends its editing.
    static void type(ZVTextField *field, const QString &text)
    {
        field->setText(text);
        // Setting the text does not stand for typing: the change action tells the row that the
        // user edited the field, and the end action makes it write the value. Tests that inform
        // only the end action use this difference to tab through a field.
        field->textChangedActions()->inform(field);
        field->endEditingActions()->inform(field);
    }
};

TEST_F(InvoiceRowTest, EachTypedValueIsWrittenInOneEditItemStep)
{
    QVInvoice *invoice = makeInvoice();
    QVMaterial *line = addMaterial(invoice, "Paint", "2", "10", "0", QStringLiteral("P-1"));
    invoice->updateCachedValues();
    QVInvoiceViewItem *row = openAt(invoice, 0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->item(), line);

    type(row->discount()->field(), QStringLiteral("150"));
    // 150 percent is capped on the way into the line too, not just in the conversion.
    EXPECT_EQ(line->discount().value_or(Decimal()), Decimal::one());
    type(row->discount()->field(), QStringLiteral("12,5"));
    EXPECT_EQ(line->discount().value_or(Decimal()), dec("0.125"));
    type(row->discount()->field(), QString());
    // The fallback of 7 makes an unset discount fail: emptying the field has to store a real zero.
    EXPECT_EQ(line->discount().value_or(Decimal(7)), Decimal::zero());
    type(row->price()->field(), QStringLiteral("10.005"));
    EXPECT_EQ(line->price().value_or(Decimal()), dec("10.01"));
    type(row->quantity()->field(), QStringLiteral("2.5"));
    EXPECT_EQ(line->quantity().value_or(Decimal()), dec("2.5"));
    type(row->name()->field(), QStringLiteral("Paint, blue"));
    EXPECT_EQ(line->name(), QStringLiteral("Paint, blue"));
    process();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Edit Item"));
}

TEST_F(InvoiceRowTest, HoursTypedAsClockOrMinutesAreSeconds)
{
    // Both spellings mean an hour and a half: 1:30 is 3600 + 30 * 60 = 5400 seconds, and a bare 90
    // counts as minutes, 90 * 60 = 5400.
    for (const char *typed : {"1:30", "90"}) {
        QVInvoice *invoice = makeInvoice();
        QVTimer *line = addTimer(invoice, "Meeting", 60, "80");
        QVInvoiceViewItem *row = openAt(invoice, 0);
        ASSERT_NE(row, nullptr);
        // The field has to be in hours mode, or the text would be read as a plain quantity.
        ASSERT_FALSE(row->quantity()->quantitySelected());
        type(row->quantity()->field(), QString::fromLatin1(typed));
        EXPECT_EQ(line->secondsIntegerValue(), 5400) << typed;
        // Each round ends by destroying its window, and the fixture's pointer is cleared with it
        // so that it does not dangle.
        delete window;
        window = nullptr;
    }
}

TEST_F(InvoiceRowTest, ATimerKeepsItsExactSecondsUntilItsHoursAreTyped)
{
    QVInvoice *invoice = makeInvoice();
    // The five odd seconds are the point: hours read back at minute precision would store 3720.
    QVTimer *line = addTimer(invoice, "Meeting", 3725, "80"); // 1:02:05
    QVInvoiceViewItem *row = openAt(invoice, 0);
    ASSERT_NE(row, nullptr);
    type(row->name()->field(), QStringLiteral("Long meeting"));
    EXPECT_EQ(line->name(), QStringLiteral("Long meeting"));
    EXPECT_EQ(line->secondsIntegerValue(), 3725);
}

TEST_F(InvoiceRowTest, AnAmountShownRoundedIsNotReadBackUnlessTyped)
{
    QVInvoice *invoice = makeInvoice();
    QVMaterial *line = addMaterial(invoice, "Paint", "1", "10");
    // As a percentage this is 12.3456, with more digits than the field shows, so reading the text
    // back would change the stored value.
    line->setDiscount(dec("0.123456"));
    QVInvoiceViewItem *row = openAt(invoice, 0);
    ASSERT_NE(row, nullptr);
    // Focusing the discount strips its text for typing; the edit of the
    // description must not write the stripped, rounded percentage back.
    row->discount()->field()->becomeActiveActions()->inform(row->discount()->field());
    type(row->name()->field(), QStringLiteral("Paint, red"));
    EXPECT_EQ(line->discount().value_or(Decimal()), dec("0.123456"));
}

TEST_F(InvoiceRowTest, ASelectedTaxIsStoredAsDefinedAndATypedRateWithoutName)
{
    QVTax *sales = database->createTax();
    sales->setName(QStringLiteral("Sales"));
    sales->setValue(dec("0.08875"));
    QVInvoice *invoice = makeInvoice();
    QVMaterial *line = addMaterial(invoice, "Paint", "1", "10");
    QVInvoiceViewItem *row = openAt(invoice, 0);
    ASSERT_NE(row, nullptr);
    row->tax()->setSelectedTax(sales);
    // Selecting a tax in the field is not enough to store it; the row writes rate and name when
    // the field reports the change.
    row->tax()->taxChangedActions()->inform(row->tax());
    EXPECT_EQ(line->tax().value_or(Decimal()), dec("0.08875"));
    EXPECT_EQ(line->taxName(), QStringLiteral("Sales"));

    // With the selection cleared, the rate comes from the text, 7 / 100 = 0.07. The name has to go
    // as well, or the line would still call the new rate Sales.
    row->tax()->setSelectedTax(nullptr);
    row->tax()->field()->setText(QStringLiteral("7"));
    row->tax()->taxChangedActions()->inform(row->tax());
    EXPECT_EQ(line->tax().value_or(Decimal()), dec("0.07"));
    EXPECT_TRUE(line->taxName().isEmpty());
}

TEST_F(InvoiceRowTest, UnitsSwitchedToHoursKeepTheConvertedValue)
{
    QVInvoice *invoice = makeInvoice();
    QVMaterial *line = addMaterial(invoice, "Setup", "3", "20", "0", QStringLiteral("S-3"));
    QVInvoiceViewItem *row = openAt(invoice, 0);
    ASSERT_NE(row, nullptr);
    // Switching the unit replaces the item: the material gives way to a timer that takes over its
    // name, SKU and price. The row then holds the new item, so the line pointer no longer stands
    // for what is shown.
    row->quantity()->hoursMenu(nullptr);
    auto *timer = dynamic_cast<QVTimer *>(row->item());
    ASSERT_NE(timer, nullptr);
    // The number is carried over as minutes, not hours: 3 * 60 = 180 seconds.
    EXPECT_EQ(timer->secondsIntegerValue(), 180);
    EXPECT_EQ(timer->name(), QStringLiteral("Setup"));
    EXPECT_EQ(timer->sku(), QStringLiteral("S-3"));
    EXPECT_EQ(timer->price().value_or(Decimal()), dec("20"));
    // The old line may be marked as deleted or already be out of its context; both count as gone.
    // The two checks after it make sure that the timer took its place and was not added beside it.
    EXPECT_TRUE(line->isDeleted() || !line->managedObjectContext());
    EXPECT_EQ(invoice->items().size(), 1);
    // The list keeps its own references to the items, so the timer has to be entered there as well
    // as in the invoice.
    EXPECT_TRUE(editor->infoView()->displayItems().contains(platform::StoreValues::fromObject(timer)));
}

TEST_F(InvoiceRowTest, ARowHandedANewLineStartsUntouched)
{
    QVInvoice *invoice = makeInvoice();
    QVMaterial *first = addMaterial(invoice, "First", "1", "10");
    QVMaterial *second = addMaterial(invoice, "Second", "2", "20");
    QVInvoiceViewItem *row = openAt(invoice, 0);
    ASSERT_NE(row, nullptr);
    QVItem *shown = row->item();
    // The test does not assume which line is in row 0; it takes whichever one the row does not
    // show.
    QVItem *other = shown == first ? static_cast<QVItem *>(second) : first;
    row->setItem(other);
    // The edited state belongs to the line shown before. If it stayed, ending an edit would write
    // the fields into the new line.
    EXPECT_FALSE(row->isEdited());
    const QString name = other->name();
    // Tabbing through writes nothing: no step in the undo history.
    process();
    // The history already holds steps from the setup, so it is compared with its state before the
    // tabbing and not expected to be empty.
    const bool couldUndo = document->undoManager()->canUndo();
    const QString before = document->undoManager()->undoActionName();
    row->name()->field()->endEditingActions()->inform(row->name()->field());
    process();
    EXPECT_EQ(other->name(), name);
    EXPECT_EQ(document->undoManager()->canUndo(), couldUndo);
    EXPECT_EQ(document->undoManager()->undoActionName(), before);

    // A new line left untouched makes no item.
    row->setItem(nullptr, true);
    row->sku()->field()->endEditingActions()->inform(row->sku()->field());
    EXPECT_EQ(invoice->items().size(), 2);
}

// A row shown again as the blank row of a new line forgets the tax of the
// line it showed: its blank tax field charges nothing.
TEST_F(InvoiceRowTest, ABlankRowTypedIntoChargesTheTaxItsFieldShows)
{
    QVTax *sales = database->createTax();
    sales->setName(QStringLiteral("Sales Tax"));
    sales->setValue(dec("0.08"));
    QVInvoice *invoice = makeInvoice();
    QVMaterial *taxed = addMaterial(invoice, "Taxed", "1", "10");
    // Rate and name both match the defined tax, so the field selects it. Without that selection
    // there would be nothing for the row to forget.
    taxed->setTax(dec("0.08"));
    taxed->setTaxName(QStringLiteral("Sales Tax"));
    QVInvoiceViewItem *row = openAt(invoice, 0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->tax()->selectedTax(), sales);

    editor->infoView()->addRow();
    // The same row view is reused on purpose, because a fresh one could not carry over the earlier
    // tax.
    row->setItem(nullptr, true);
    ASSERT_TRUE(row->holdsPlaceholder());
    // Read before the typing, since typing creates the line and may fill the fields anew.
    const QString shown = row->tax()->field()->text();
    type(row->name()->field(), QStringLiteral("Hand-typed"));
    QVItem *typed = nullptr;
    // The new line is looked up by name, because its place in the invoice's items is not part of
    // what is tested.
    for (QVItem *item : invoice->items())
        if (item->name() == QStringLiteral("Hand-typed"))
            typed = item;
    ASSERT_NE(typed, nullptr);
    // What the user saw and what is charged have to agree: the field was blank, or its text reads
    // as the stored rate.
    EXPECT_TRUE(shown.isEmpty() || QVInvoiceViewItem::taxFromText(shown) == typed->tax().value_or(Decimal()))
        << shown.toStdString();
    EXPECT_EQ(typed->tax().value_or(Decimal()), Decimal::zero()) << "the field showed no tax";
    EXPECT_TRUE(typed->taxName().isEmpty());
}

TEST_F(InvoiceRowTest, TheAddRowMakesOnePendingLineAndTypingCreatesIt)
{
    QVInvoice *invoice = makeInvoice();
    makeEditor();
    editor->setInvoice(invoice);
    editor->reload();
    QVInvoiceView *list = editor->infoView();
    // An empty list still has three rows. The pending line made below is an entry of the list
    // alone; the invoice gets an item when something is typed.
    EXPECT_EQ(list->numberOfRows(), 3);
    EXPECT_TRUE(list->drawMessage());
    list->addRow();
    EXPECT_EQ(list->displayItems().size(), 1);
    // A second request while a line is pending adds no other entry.
    list->addRow();
    EXPECT_EQ(list->displayItems().size(), 1);
    QVInvoiceViewItem *row = list->itemViewAtRow(0);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->holdsPlaceholder());
    // A new line starts with a plain quantity, which is why typing makes a material and not a
    // timer.
    EXPECT_TRUE(row->quantity()->quantitySelected());
    type(row->name()->field(), QStringLiteral("New work"));
    ASSERT_EQ(invoice->items().size(), 1);
    EXPECT_NE(dynamic_cast<QVMaterial *>(invoice->items().first()), nullptr);
    EXPECT_EQ(invoice->items().first()->name(), QStringLiteral("New work"));
    // Once the item exists the list has to forget its pending row, or it would go on treating a
    // stored line as new.
    EXPECT_EQ(list->newlyAddedRowIndex(), QVTableView::NotFound);
}

TEST_F(InvoiceRowTest, ACatalogueEntryBecomesTheLineInOneAddItemStep)
{
    QVInventory *entry = database->createInventory();
    entry->setName(QStringLiteral("Widget"));
    entry->setSku(QStringLiteral("WIDGET"));
    entry->setPrice(dec("12.50"));
    QVInvoice *invoice = makeInvoice();
    makeEditor();
    editor->setInvoice(invoice);
    editor->reload();
    // The entry needs a blank row to go into, so the pending line is added first.
    editor->infoView()->addRow();
    QVInvoiceViewItem *row = editor->infoView()->itemViewAtRow(0);
    ASSERT_NE(row, nullptr);
    row->createFromEntry(entry);
    ASSERT_EQ(invoice->items().size(), 1);
    QVItem *made = invoice->items().first();
    EXPECT_EQ(made->sku(), QStringLiteral("WIDGET"));
    EXPECT_EQ(made->price().value_or(Decimal()), dec("12.50"));
    ASSERT_NE(dynamic_cast<QVMaterial *>(made), nullptr);
    // An entry brings no quantity, so the line starts with one. The cast relies on the type check
    // just above.
    EXPECT_EQ(static_cast<QVMaterial *>(made)->quantity().value_or(Decimal()), Decimal::one());
    process();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Add Item"));
}
