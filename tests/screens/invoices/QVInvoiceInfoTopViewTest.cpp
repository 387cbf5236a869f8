/*
 * Exercises the invoice header in two ways: inside a real editor window, and standing alone as a
 * bare view for its geometry. The editor tests set up model objects, open the header on an
 * invoice, drive its controls through their action lists or handler methods, then check the
 * invoice, the preferences counter and the undo manager. Setup has to come before opening, since
 * the header is loaded from the invoice at that point. The layout tests need no document: they
 * build a header at one width, change its frame and compare field widths and positions with fixed
 * numbers.
 */
#include <gtest/gtest.h>

#include "InvoiceEditorTestSupport.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVGrayLabel.h"
#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextField.h"
#include "model/QVHistory.h"
#include "model/QVPayment.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceStatusButton.h"

// Adds to the editor fixture the two moves these tests share: opening a header on an invoice and
// leaving its number field.
class InvoiceHeaderTest : public InvoiceEditorFixture {
protected:
    // Builds a fresh editor through the fixture, so the fixture's editor now belongs to this
    // invoice. The invoice is set before the reload that fills the fields, and events are
    // processed before the header is handed out.
    QVInvoiceInfoTopView *open(QVInvoice *invoice)
    {
        makeEditor();
        editor->setInvoice(invoice);
        editor->reload();
        process();
        return editor->topView();
    }
    // Stands in for a user typing a number and moving on. The text is set first because the
    // end-editing listeners are then informed with the field as sender and act on what it holds.
    // No keyboard focus is involved.
    static void leaveId(QVInvoiceInfoTopView *header, const QString &text)
    {
        ZVTextField *field = header->idField()->field();
        field->setText(text);
        field->endEditingActions()->inform(field);
    }
};

TEST_F(InvoiceHeaderTest, TheCounterAdvancesOnlyWhenTheNumberIsLeftEqualToIt)
{
    // A null "after" means the exact result is not pinned down, only that the counter must change.
    struct Case {
        const char *counter;
        const char *typed;
        const char *after;
    };
    // The counter moves only on an exact match: INV-0042 left in the field gives INV-0043 with its
    // zero padding kept, while INV-0100 against INV-0043 leaves the counter alone. INV-99 becomes
    // INV-100, so the number may grow by a digit.
    const Case cases[] = {
        {"INV-0042", "INV-0042", "INV-0043"},
        {"INV-0043", "INV-0100", "INV-0043"},
        {"INV-99", "INV-99", "INV-100"},
        {"", "7", "8"},
        {"inv-0042", "INV-0042", "inv-0042"}, // letter case differs
        {"INV-0050", "", "INV-0050"},         // nothing typed
        {"   ", "   ", nullptr},              // spaces count as a number: advanced
    };
    for (const Case &c : cases) {
        preferences->setNextInvoiceNumber(QString::fromLatin1(c.counter));
        QVInvoice *invoice = makeInvoice();
        QVInvoiceInfoTopView *header = open(invoice);
        leaveId(header, QString::fromLatin1(c.typed));
        if (c.after)
            EXPECT_EQ(preferences->nextInvoiceNumber(), QString::fromLatin1(c.after)) << c.counter << " / " << c.typed;
        else
            EXPECT_NE(preferences->nextInvoiceNumber(), QString::fromLatin1(c.counter)) << "spaces";
        EXPECT_EQ(invoice->identification(), QString::fromLatin1(c.typed));
        // Qt compares null and empty strings as equal, so this expects a placeholder when nothing
        // was typed and none otherwise.
        EXPECT_EQ(header->idField()->field()->placeholderText().isEmpty(), QString::fromLatin1(c.typed) != QString())
            << c.typed;
        // Each pass opens its own editor, so the old window is removed here, and the pointer is
        // cleared so that nothing later uses or deletes it again. The header is not touched after
        // this.
        delete window;
        window = nullptr;
    }
}

TEST_F(InvoiceHeaderTest, ASecondLeaveDoesNothingAndUndoKeepsTheCounter)
{
    preferences->setNextInvoiceNumber(QStringLiteral("INV-0042"));
    QVInvoice *invoice = makeInvoice();
    invoice->setIdentification(QStringLiteral("INV-0042"));
    process();
    QVInvoiceInfoTopView *header = open(invoice);
    EXPECT_EQ(header->idField()->field()->text(), QStringLiteral("INV-0042"));
    leaveId(header, QStringLiteral("INV-0042"));
    EXPECT_EQ(preferences->nextInvoiceNumber(), QStringLiteral("INV-0043"));
    process();
    // The counter now reads INV-0043 while the field still says INV-0042, so the equality that
    // triggered the first advance no longer holds.
    leaveId(header, QStringLiteral("INV-0042"));
    EXPECT_EQ(preferences->nextInvoiceNumber(), QStringLiteral("INV-0043"));
    process();

    leaveId(header, QStringLiteral("A-1"));
    process();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Invoice Info Edit"));
    // A single undo must take A-1 back to INV-0042, so that edit has to be a step of its own. The
    // counter lives in the preferences and must stay at INV-0043.
    document->undoManager()->undo();
    process();
    EXPECT_EQ(invoice->identification(), QStringLiteral("INV-0042"));
    EXPECT_EQ(preferences->nextInvoiceNumber(), QStringLiteral("INV-0043"));
}

// A status picked writes the status alone, as one step: the order field,
// whose own end writes it, only shows its text meanwhile. Before, the pick
// wrote every field of the header, an empty order field as "" over none.
TEST_F(InvoiceHeaderTest, AStatusChangeSavesTheStatusAloneInOneStep)
{
    QVInvoice *invoice = makeInvoice();
    invoice->setPurchaseOrder(QStringLiteral("PO-1"));
    process();
    QVInvoiceInfoTopView *header = open(invoice);
    // Left pending on purpose: the order field's end-editing list is never informed, so PO-7 must
    // not reach the invoice.
    header->orderField()->field()->setText(QStringLiteral("PO-7"));
    header->status()->setStatus(2);
    header->status()->valueChangedActions()->inform(header->status());
    EXPECT_EQ(invoice->status().value_or(0), 2);
    EXPECT_EQ(invoice->purchaseOrder(), QStringLiteral("PO-1")) << "the status pick wrote the order field's text";
    process();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Invoice Info Edit"));
}

TEST_F(InvoiceHeaderTest, TheClientFieldShowsTheInvoicesActualClient)
{
    QVClient *a = database->createClient();
    a->setFullNameValue(QStringLiteral("Anna Able"));
    QVInvoice *invoice = makeInvoice();
    invoice->setClient(a);
    QVInvoiceInfoTopView *header = open(invoice);
    ZVTextField *field = header->clientField()->field();
    EXPECT_EQ(field->text(), a->displayName());
    // A name that is no client, and no row chosen: the invoice keeps its
    // client, and the field shows it again.
    field->setText(QStringLiteral("Nobody Known"));
    header->endClientEditing();
    EXPECT_EQ(invoice->client(), a);
    EXPECT_EQ(field->text(), a->displayName());
    // An emptied field takes the client away, and says so.
    field->setText(QString());
    header->endClientEditing();
    EXPECT_EQ(invoice->client(), nullptr);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("No Client"));

    // The create-new-client row makes one client of that name.
    field->setText(QStringLiteral("Bert Baker"));
    // Null stands for the create-new-client row. The invoice has no client at this point, so a
    // client found afterwards must come from this call.
    header->chooseClient(nullptr);
    ASSERT_NE(invoice->client(), nullptr);
    EXPECT_EQ(invoice->client()->displayName(), QStringLiteral("Bert Baker"));
}

TEST_F(InvoiceHeaderTest, ShowingTheHistoryWritesNothing)
{
    QVInvoice *invoice = makeInvoice();
    QVPayment *payment = database->createPayment();
    payment->setInvoiceRelationship(invoice);
    payment->setDate(platform::Date::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 0))));
    QVHistory::addInvoicePaymentReceivedRecord(invoice, payment);
    // Moves the payment from 5 to 9 March after its history record was added, which gives the
    // pop-up a date it could be tempted to write back into the record.
    payment->setDate(platform::Date::fromDateTime(QDateTime(QDate(2024, 3, 9), QTime(9, 0))));
    QVInvoiceInfoTopView *header = open(invoice);
    process();
    // The undo state and the record's date are captured after opening, so whatever loading did is
    // not blamed on the pop-up.
    const bool couldUndo = document->undoManager()->canUndo();
    const QString before = document->undoManager()->undoActionName();
    std::optional<platform::Date> stored;
    for (QVHistory *record : invoice->history())
        if (record->type().value_or(0) == QVInvoiceHistoryTypePaymentReceived)
            stored = record->date();
    header->showHistoryPopUp();
    EXPECT_TRUE(header->isHistoryShown());
    EXPECT_TRUE(header->logButton()->buttonDown());
    process();
    for (QVHistory *record : invoice->history()) {
        if (record->type().value_or(0) == QVInvoiceHistoryTypePaymentReceived) {
            EXPECT_EQ(record->date(), stored);
        }
    }
    EXPECT_EQ(document->undoManager()->canUndo(), couldUndo);
    EXPECT_EQ(document->undoManager()->undoActionName(), before);
    // Listed by the payment's date.
    bool found = false;
    for (const auto &entry : header->historyRecords()) {
        if (entry.second == QVInvoiceHistoryTypePaymentReceived) {
            EXPECT_EQ(entry.first, *payment->date());
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // The same call toggles: a second one hides the pop-up and releases the button.
    header->showHistoryPopUp();
    EXPECT_FALSE(header->isHistoryShown());
    EXPECT_FALSE(header->logButton()->buttonDown());
}

TEST(InvoiceHeaderLayout, FieldsScaleOnlyFromWidthsAbove700AndStayInTheirBounds)
{
    // Old and new header widths, then the expected widths. "text" covers the number, order and
    // client fields; status and date fields are 7 and 9 narrower.
    struct Case {
        double from;
        double to;
        double text;
        double status;
        double date;
    };
    const Case cases[] = {
        {800, 1000, 159, 152, 150}, // widened
        {800, 600, 117, 110, 108},  // narrowed to the floor
        {800, 2000, 250, 243, 241}, // held to the ceiling
        {600, 900, 127, 120, 118},  // old width not over 700: unchanged
        {700, 1000, 127, 120, 118},
    };
    for (const Case &c : cases) {
        // Scaling depends on the width before the change, so each case needs a new header built at
        // its old width. From 800 to 1000 the ratio is 1.25, and 127 becomes 158.75, rounded to
        // 159. A start of exactly 700 does not scale.
        QVInvoiceInfoTopView header(QRectF(0, 0, c.from, 97));
        header.setFrame(QRectF(0, 0, c.to, 97));
        EXPECT_DOUBLE_EQ(header.idField()->frame().width(), c.text) << c.from << " → " << c.to;
        EXPECT_DOUBLE_EQ(header.orderField()->frame().width(), c.text) << c.from << " → " << c.to;
        EXPECT_DOUBLE_EQ(header.clientField()->frame().width(), c.text) << c.from << " → " << c.to;
        EXPECT_DOUBLE_EQ(header.status()->frame().width(), c.status) << c.from << " → " << c.to;
        EXPECT_DOUBLE_EQ(header.dateField()->frame().width(), c.date) << c.from << " → " << c.to;
        EXPECT_DOUBLE_EQ(header.dueDateField()->frame().width(), c.date) << c.from << " → " << c.to;
    }
}

// Starting at 600 keeps the field widths fixed, so only placement is tested. The number field ends
// at 172 + 127 = 299 and the next label starts at 309; the client field ends at 551 and the date
// label starts at 561. Order and due date line up under number and date.
TEST(InvoiceHeaderLayout, FieldsAreCentredAsOneRow)
{
    QVInvoiceInfoTopView header(QRectF(0, 0, 600, 97));
    header.setFrame(QRectF(0, 0, 900, 97));
    EXPECT_DOUBLE_EQ(header.idLabel()->frame().x(), 52);
    EXPECT_DOUBLE_EQ(header.idField()->frame().x(), 172);
    EXPECT_DOUBLE_EQ(header.clientLabel()->frame().x(), 309);
    EXPECT_DOUBLE_EQ(header.clientField()->frame().x(), 424);
    EXPECT_DOUBLE_EQ(header.status()->frame().x(), 427);
    EXPECT_DOUBLE_EQ(header.dateLabel()->frame().x(), 561);
    EXPECT_DOUBLE_EQ(header.dateField()->frame().x(), 676);
    EXPECT_DOUBLE_EQ(header.orderField()->frame().x(), 172);
    EXPECT_DOUBLE_EQ(header.dueDateField()->frame().x(), 676);
}

// The second argument is added before scaling and taken off after rounding and clamping, which
// keeps controls of different widths in step: (120 + 7) × 1.25 = 158.75, rounded to 159, less 7 is
// 152.
TEST(InvoiceHeaderLayout, TheResizeRuleRoundsHalvesAway)
{
    EXPECT_DOUBLE_EQ(QVInvoiceInfoTopView::resizedWidth(127, 0, 1.25, 250), 159);
    EXPECT_DOUBLE_EQ(QVInvoiceInfoTopView::resizedWidth(120, 7, 1.25, 250), 152);
    EXPECT_DOUBLE_EQ(QVInvoiceInfoTopView::resizedWidth(118, 9, 1.25, 250), 150);
    // 127 × 0.75 = 95.25 falls below the floor of 117, and 117 less 9 gives 108. The floor applies
    // to the width with the extra still included.
    EXPECT_DOUBLE_EQ(QVInvoiceInfoTopView::resizedWidth(118, 9, 0.75, 250), 108);
    EXPECT_DOUBLE_EQ(QVInvoiceInfoTopView::resizedWidth(100, 0, 1.005, 250), 117);
}
