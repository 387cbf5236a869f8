// Typing as a user types: clicks into multi-line text, names typed into
// fields that show a placeholder, and numbers (or no numbers) typed into
// amount, percentage and duration fields, all through the window system.

#include "tests/journeys/JourneyFixture.h"

#include <QTextEdit>

#include "app/QVGroupsController.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextField.h"
#include "controls/QVTextView.h"
#include "controls/QVTimeTextField.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVTimer.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Application.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceInfoNotesView.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

using platform::Decimal;

namespace {

class TypingJourney : public JourneyFixture {
protected:
    // The invoice page of an invoice with a material and a timed line.
    QVInvoiceView *openInvoice()
    {
        QVDatabase *database = document->database();
        for (QVInvoice *candidate : database->getInvoices()) {
            bool material = false;
            bool timer = false;
            for (QVItem *item : candidate->items()) {
                material = material || dynamic_cast<QVMaterial *>(item);
                timer = timer || dynamic_cast<QVTimer *>(item);
            }
            if (material && timer) {
                invoice = candidate;
                break;
            }
        }
        if (!invoice)
            return nullptr;
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToInvoiceInfoView(invoice);
        wait(50);
        return document->invoicesController()->infoView();
    }

    // The visible row of the first line of the kind.
    template <class Kind>
    QVInvoiceViewItem *rowOf()
    {
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window)) {
            if (dynamic_cast<Kind *>(row->item()))
                return row;
        }
        return nullptr;
    }

    // Replaces the text of a field the way a user does: a click into it,
    // everything selected, the new text typed, Return.
    void retype(QWidget *field, const QString &text)
    {
        click(field);
        key(Qt::Key_A, Qt::ControlModifier);
        type(text);
        key(Qt::Key_Return);
    }

    static int beeps() { return platform::Application::shared()->beepCount(); }

    QVInvoice *invoice = nullptr;
};

} // namespace

// A click into the invoice notes puts the caret there (the window's first
// responder, the focus ring drawn), and what is typed lands in the notes and
// nowhere else: not in the discount field that was being edited before.
TEST_F(TypingJourney, TheInvoiceNotesTakeWhatIsTypedAndNothingElseDoes)
{
    QVInvoiceView *page = openInvoice();
    ASSERT_NE(page, nullptr) << "the sample has an invoice with a material and a timed line";
    QVInvoiceInfoTotalView *totals = page->totalView();
    QVTextArea *area = page->notesView() ? page->notesView()->notesField() : nullptr;
    ASSERT_TRUE(totals && area && area->isVisible());
    const Decimal discount = invoice->discount().value_or(Decimal::zero());
    const QString notes = invoice->notes();

    // Editing the invoice discount first, as the user was.
    click(totals->discount()->field());
    ASSERT_EQ(window->firstResponder(), totals->discount()->field());

    QVTextView *text = area->field();
    click(text);
    EXPECT_EQ(window->firstResponder(), text);
    EXPECT_TRUE(text->editor()->hasFocus());
    EXPECT_TRUE(text->shouldDrawInsertionPoint());
    EXPECT_TRUE(area->isEditing());

    key(Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral(" Thank you - payable within 30 days"));
    EXPECT_EQ(text->text(), notes + QStringLiteral(" Thank you - payable within 30 days"));

    // Leaving the notes stores them; the discount is as it was.
    key(Qt::Key_Tab);
    EXPECT_NE(window->firstResponder(), text);
    EXPECT_EQ(invoice->notes(), notes + QStringLiteral(" Thank you - payable within 30 days"));
    EXPECT_EQ(invoice->discount().value_or(Decimal::zero()), discount);
}

// A typed discount percentage is the one stored: passing through the amount
// beside it (Tab lands there) does not work the percentage back from the
// rounded amount.
TEST_F(TypingJourney, ATypedDiscountPercentageStaysAsTypedWhenTabPassesTheAmount)
{
    QVInvoiceView *page = openInvoice();
    ASSERT_NE(page, nullptr);
    QVInvoiceInfoTotalView *totals = page->totalView();
    ZVTextField *percent = totals->discount()->field();
    ZVTextField *amount = totals->discountInCash()->field();
    ASSERT_TRUE(percent->isVisible() && amount->isVisible());
    // A percentage whose amount does not come out in whole cents.
    const Decimal subTotal = invoice->subTotal().value_or(Decimal::zero());
    int typed = 7;
    for (int p : {7, 3, 9, 11, 13, 17}) {
        const Decimal share = subTotal * Decimal(p) / Decimal(100);
        if (share.rounded(2, Decimal::RoundingMode::Plain) != share) {
            typed = p;
            break;
        }
    }
    click(percent);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QString::number(typed));
    key(Qt::Key_Tab);
    EXPECT_EQ(window->firstResponder(), amount);
    click(totals, QPoint(4, 4));
    EXPECT_NE(window->firstResponder(), amount);
    EXPECT_EQ(invoice->discount(), Decimal(typed) / Decimal(100));
}

// The totals row's arrow button is in the key loop as soon as one of the
// row's fields has the keyboard, however quickly the keys follow: reached by
// keys alone (the mouse on the notes), Shift+Tab from the second tax lands on
// the arrow, not on the discount beside it.
TEST_F(TypingJourney, QuickTabsIntoTheTotalsRowMeetItsArrowButton)
{
    QVInvoiceView *page = openInvoice();
    ASSERT_NE(page, nullptr);
    QVInvoiceInfoTotalView *totals = page->totalView();
    QVTextArea *area = page->notesView() ? page->notesView()->notesField() : nullptr;
    ASSERT_TRUE(totals && area);
    ASSERT_TRUE(waitFor([&] { return totals->tax2()->isVisible(); })) << "the sample shows item taxes";
    // The mouse passes over the row on its way to the notes (from a corner
    // of the window: the last test may have left the pointer on the row,
    // where a move to the same point is no move at all).
    QTest::mouseMove(handleOf(window), QPoint(1, 1));
    settle();
    QTest::mouseMove(handleOf(window), inWindow(totals, QPoint(4, 4)));
    settle();
    click(area->field());
    ASSERT_EQ(window->firstResponder(), area->field());
    ASSERT_TRUE(totals->discountButton()->isHidden()) << "resting while neither the mouse nor the keyboard is in the row";
    // No turn of the event loop between the keys: past the second tax's own
    // button to its field, then on.
    for (int i = 0; i < 2 && window->firstResponder() != totals->tax2()->field(); ++i)
        QTest::keyClick(handleOf(window), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(window->firstResponder(), totals->tax2()->field());
    EXPECT_FALSE(totals->discountButton()->isHidden());
    QTest::keyClick(handleOf(window), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window->firstResponder(), totals->discountButton());
    settle();
}

// A new client named by typing is named what was typed: the placeholder of
// the name field is shown, never stored.
TEST_F(TypingJourney, AClientAddedByTypingItsNameHasThatName)
{
    document->groupsController()->selectClients();
    wait(50);
    QVClientsController *clients = document->clientsController();
    QVClientView *list = clients ? clients->clientView() : nullptr;
    ASSERT_TRUE(list && list->lastItem());
    const qsizetype before = document->database()->getClients().size();

    click(list->lastItem());
    QVClientAddWindow *bubble = clients->clientAddWindow();
    ASSERT_TRUE(bubble && bubble->isVisible());
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == bubble; }));
    ZVTextField *name = bubble->nameField()->field();
    EXPECT_EQ(bubble->firstResponder(), name);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Full Name"));
    EXPECT_EQ(bubble->companyField()->field()->placeholderText(), QStringLiteral("Company"));

    type(QStringLiteral("Jane Tester"));
    EXPECT_EQ(name->text(), QStringLiteral("Jane Tester"));
    click(bubble->doneButton());
    EXPECT_FALSE(bubble->isVisible());

    const QList<QVClient *> all = document->database()->getClients();
    ASSERT_EQ(all.size(), before + 1);
    QVClient *added = nullptr;
    for (QVClient *client : all) {
        if (client->fullNameValue().contains(QStringLiteral("Jane")))
            added = client;
    }
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->fullNameValue(), QStringLiteral("Jane Tester"));
    EXPECT_TRUE(added->companyValue().isEmpty());
}

// Text that is no number is refused where a number belongs: the field beeps
// and shows the value it had, and nothing else changes. Numbers as people
// write them still go in.
TEST_F(TypingJourney, TextThatIsNoNumberIsRefusedAndChangesNothing)
{
    QVInvoiceView *page = openInvoice();
    ASSERT_NE(page, nullptr);
    QVInvoiceViewItem *row = rowOf<QVMaterial>();
    ASSERT_NE(row, nullptr);
    auto *item = dynamic_cast<QVMaterial *>(row->item());
    ZVTextField *rate = row->price()->field();
    ZVTextField *quantity = row->quantity()->unitField();
    ZVTextField *discount = page->totalView()->discount()->field();
    // A line's tax counts only above zero: a negative one would show a row
    // the total leaves out.
    ZVTextField *lineTax = row->tax()->field();
    ASSERT_TRUE(rate->isVisible() && quantity->isVisible() && discount->isVisible() && lineTax->isVisible());
    platform::UndoManager *undo = document->undoManager();
    ASSERT_NE(undo, nullptr);

    struct Case {
        ZVTextField *field;
        const char *typed;
    };
    const Case refused[] = {{rate, "abc"},     {rate, "12abc"},    {rate, "-5"},  {rate, "1.2.3"},
                            {quantity, "1,2,3"}, {quantity, "1.5.0"}, {discount, "-30"}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.typed);
        const std::optional<Decimal> price = item->price();
        const std::optional<Decimal> units = item->quantity();
        const Decimal discounted = invoice->discount().value_or(Decimal::zero());
        const Decimal total = invoice->total().value_or(Decimal::zero());
        const QString shown = c.field->text();
        const bool couldUndo = undo->canUndo();
        const int beepsBefore = beeps();

        retype(c.field, QString::fromLatin1(c.typed));
        EXPECT_GT(beeps(), beepsBefore);
        EXPECT_EQ(c.field->text(), shown);
        EXPECT_EQ(item->price(), price);
        EXPECT_EQ(item->quantity(), units);
        EXPECT_EQ(invoice->discount().value_or(Decimal::zero()), discounted);
        EXPECT_EQ(invoice->total().value_or(Decimal::zero()), total);
        EXPECT_EQ(undo->canUndo(), couldUndo);
    }

    {
        const std::optional<Decimal> lineRate = item->tax();
        const Decimal total = invoice->total().value_or(Decimal::zero());
        const QString shown = lineTax->text();
        const int beepsBefore = beeps();
        retype(lineTax, QStringLiteral("-15"));
        EXPECT_GT(beeps(), beepsBefore);
        EXPECT_EQ(lineTax->text(), shown);
        EXPECT_EQ(item->tax(), lineRate);
        EXPECT_EQ(invoice->total().value_or(Decimal::zero()), total);
    }

    // Numbers as people write them: a currency symbol and grouping, a
    // percent sign.
    retype(rate, QStringLiteral("$1,234.50"));
    EXPECT_EQ(item->price(), Decimal::fromString(QStringLiteral("1234.5")));
    retype(discount, QStringLiteral("10%"));
    EXPECT_EQ(invoice->discount(), Decimal::fromString(QStringLiteral("0.1")));
}

// A duration reads a decimal number as hours and a number with "m" as
// minutes, and shows the duration it read as soon as the typing ends.
TEST_F(TypingJourney, ADurationReadsAsTypedAndShowsAtOnce)
{
    ASSERT_NE(openInvoice(), nullptr);
    QVInvoiceViewItem *row = rowOf<QVTimer>();
    ASSERT_NE(row, nullptr);
    auto *timer = dynamic_cast<QVTimer *>(row->item());
    QVTimeTextField *field = row->quantity()->timeField();
    ASSERT_TRUE(timer && field && field->isVisible());

    struct Case {
        const char *typed;
        const char *shown;
        qint64 seconds;
    };
    const Case cases[] = {{"2.5", "2:30", 9000}, {"90m", "1:30", 5400}, {"1,25", "1:15", 4500}, {"45", "0:45", 2700}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        retype(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(timer->secondsIntegerValue(), c.seconds);
    }
}
