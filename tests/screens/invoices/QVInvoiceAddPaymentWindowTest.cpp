/*
 * Checks how a payment is worked out, read from text and recorded. The PaymentArithmetic tests
 * call the window's static functions on tables of decimal texts and need no document. The
 * PaymentPanelTest tests open the real panel over an invoice page, set its fields, report the
 * changes by calling the panel's handlers, press Done and then look at the invoice's payments and
 * status. Several of them keep one panel for a whole table and give it a new invoice for each
 * case.
 */
#include <gtest/gtest.h>

#include "InvoiceEditorTestSupport.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVTextField.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVHistory.h"
#include "model/QVPayment.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"

using platform::Decimal;
using Refusal = QVInvoiceAddPaymentWindow::Refusal;

namespace {

// Serves the plain tests, which have no fixture; inside PaymentPanelTest the fixture's own dec()
// hides it.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

// The preset is what is left divided by the rate, raised to the next unit of the payment's
// currency. Raising matters: 111.11 EUR at 0.9 would be 99.999 and fall short of 100.00, while
// 111.12 covers it.
TEST(PaymentArithmetic, APresetInAnotherCurrencyCoversWhatIsLeft)
{
    struct Case {
        const char *left;
        const char *rate;
        const char *code;
        const char *preset;
        const char *counts; // preset × rate rounded to two digits
    };
    const Case cases[] = {
        // 100.00 ÷ 0.9 = 111.11…: raised to 111.12, which counts 100.01.
        {"100.00", "0.9", "EUR", "111.12", "100.008"},
        // 10.00 ÷ 0.0065 = 1538.46…: a currency without fraction digits.
        {"10.00", "0.0065", "JPY", "1539", "10.0035"},
        // Exact conversions stay exact.
        {"100.00", "2", "EUR", "50", "100"},
        {"100.00", "0.5", "EUR", "200", "100"},
        // Three fraction digits: 12.345 ÷ 0.7 = 17.6357…
        {"12.345", "0.7", "KWD", "17.636", "12.3452"},
    };
    for (const Case &c : cases) {
        const Decimal preset = QVInvoiceAddPaymentWindow::convertedAmount(dec(c.left), dec(c.rate),
                                                                          QString::fromLatin1(c.code));
        EXPECT_EQ(preset, dec(c.preset)) << c.left << " at " << c.rate << " gave " << preset.toString().toStdString();
        // The product is compared unrounded, for example 1539 × 0.0065 = 10.0035.
        EXPECT_EQ(preset.multiply(dec(c.rate)), dec(c.counts)) << c.left << " at " << c.rate;
        // The rule behind the table: converted back, a preset is not less than what was left.
        EXPECT_GE(preset.multiply(dec(c.rate)), dec(c.left));
    }
    // No rate: nothing to convert with.
    EXPECT_EQ(QVInvoiceAddPaymentWindow::convertedAmount(dec("100"), Decimal::zero(), QStringLiteral("EUR")),
              dec("100"));
}

// The unit raised to depends on the code: whole numbers for JPY, two digits for EUR, three for
// KWD. An amount already on a unit stays as it is, and the smallest remainder still costs a full
// unit, so 0.001 EUR becomes 0.01.
TEST(PaymentArithmetic, TheCeilingIsTrueForEveryCurrency)
{
    struct Case {
        const char *amount;
        const char *code;
        const char *ceiled;
    };
    const Case cases[] = {
        {"1538.4615", "JPY", "1539"}, {"111.1111", "EUR", "111.12"}, {"12.3451", "KWD", "12.346"},
        {"12.345", "KWD", "12.345"},  {"10", "EUR", "10"},           {"0.001", "EUR", "0.01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QVInvoiceAddPaymentWindow::ceiledToCurrency(dec(c.amount), QString::fromLatin1(c.code)),
                  dec(c.ceiled))
            << c.amount << " " << c.code;
}

// Zeros before the first other digit do not count, so 0.00654321 keeps all its digits, while
// 153.846153 is cut to 153.846. Trailing zeros are not added: 1 stays "1".
TEST(PaymentArithmetic, RatesShowSixSignificantDigits)
{
    EXPECT_EQ(QVInvoiceAddPaymentWindow::rateText(dec("0.0065")), QStringLiteral("0.0065"));
    EXPECT_EQ(QVInvoiceAddPaymentWindow::rateText(dec("0.91234")), QStringLiteral("0.91234"));
    EXPECT_EQ(QVInvoiceAddPaymentWindow::rateText(dec("0.00654321")), QStringLiteral("0.00654321"));
    EXPECT_EQ(QVInvoiceAddPaymentWindow::rateText(dec("153.846153")), QStringLiteral("153.846"));
    EXPECT_EQ(QVInvoiceAddPaymentWindow::rateText(dec("1")), QStringLiteral("1"));
}

// What the amount field's text reads as. Only Exact is recorded as it
// stands; a text the user cannot have meant as an amount is refused in
// words, and one with more digits than the currency is shown rounded first.
TEST(PaymentArithmetic, ATypedAmountReadsOnlyAsTyped)
{
    using Kind = QVInvoiceAddPaymentWindow::AmountReading::Kind;
    struct Case {
        const char *typed;
        const char *code;
        Kind kind;
        const char *amount; // Exact: recorded; Rounded: shown. nullptr: none
        const char *shown;  // Rounded: the field's new text
        const char *words;  // nullptr: none
    };
    // The order of the checks shows in the cases. 0.004 USD rounds to nothing and is refused as
    // not positive, not offered as rounded. A comma is accepted where it groups three digits, as
    // in "1,234.50", so "12,50" is refused and not read as 1250 or 12.5. The second -5 is typed
    // with the typographic minus sign, and spaces around a number are ignored.
    const Case cases[] = {
        {"1e3", "USD", Kind::NotAnAmount, nullptr, nullptr, "“1e3” is not an amount."},
        {"1E3", "USD", Kind::NotAnAmount, nullptr, nullptr, "“1E3” is not an amount."},
        {"-5", "USD", Kind::NotPositive, nullptr, nullptr, "The amount must be more than zero."},
        {"−5", "USD", Kind::NotPositive, nullptr, nullptr, "The amount must be more than zero."},
        {"0", "USD", Kind::NotPositive, nullptr, nullptr, "The amount must be more than zero."},
        {"0.004", "USD", Kind::NotPositive, nullptr, nullptr, "The amount must be more than zero."},
        {"12,50", "USD", Kind::NotAnAmount, nullptr, nullptr, "“12,50” is not an amount."},
        {"1.2.3", "USD", Kind::NotAnAmount, nullptr, nullptr, "“1.2.3” is not an amount."},
        {"7x", "USD", Kind::NotAnAmount, nullptr, nullptr, "“7x” is not an amount."},
        {"5-", "USD", Kind::NotAnAmount, nullptr, nullptr, "“5-” is not an amount."},
        {"", "USD", Kind::Empty, nullptr, nullptr, "Type the amount paid."},
        {"   ", "USD", Kind::Empty, nullptr, nullptr, "Type the amount paid."},
        {"1234.5", "JPY", Kind::Rounded, "1235", "1,235", "Rounded to 1,235: the smallest unit of JPY is 1."},
        {"12.345", "USD", Kind::Rounded, "12.35", "12.35", "Rounded to 12.35: the smallest unit of USD is 0.01."},
        {"12.3456", "KWD", Kind::Rounded, "12.346", "12.346",
         "Rounded to 12.346: the smallest unit of KWD is 0.001."},
        {"1,235", "JPY", Kind::Exact, "1235", nullptr, nullptr},
        {"1,234.50", "USD", Kind::Exact, "1234.5", nullptr, nullptr},
        {"$12.50", "USD", Kind::Exact, "12.5", nullptr, nullptr},
        {" 12.5 ", "USD", Kind::Exact, "12.5", nullptr, nullptr},
        {"13", "USD", Kind::Exact, "13", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + c.code);
        // The typed text is decoded as UTF-8 because of that minus sign; the currency codes are
        // plain ASCII.
        const QVInvoiceAddPaymentWindow::AmountReading reading =
            QVInvoiceAddPaymentWindow::readAmount(QString::fromUtf8(c.typed), QString::fromLatin1(c.code));
        // Compared as integers so that a failure prints readable numbers for the two kinds.
        EXPECT_EQ(int(reading.kind), int(c.kind)) << "read as another kind: " << reading.words.toStdString();
        // A null amount in the table demands that no amount is returned at all, which is different
        // from an amount of zero.
        if (c.amount)
            EXPECT_EQ(reading.amount, std::optional<Decimal>(dec(c.amount)))
                << reading.amount.value_or(Decimal::notANumber()).toString().toStdString();
        else
            EXPECT_FALSE(reading.amount.has_value()) << "an amount was read from what is none";
        // The table's null stands for no text; a null QString equals an empty one in Qt, so either
        // passes.
        EXPECT_EQ(reading.shown, QString::fromUtf8(c.shown ? c.shown : ""));
        EXPECT_EQ(reading.words, QString::fromUtf8(c.words ? c.words : ""));
    }
}

// Adds the payment panel to the invoice page. A test makes its invoice first and then calls
// open(); amount(), rate() and payIn() reach through the panel and need it to exist.
class PaymentPanelTest : public InvoiceEditorFixture {
protected:
    // An invoice with `left` to pay in the client's currency `code`.
    QVInvoice *invoiceLeaving(const char *left, const QString &code = QStringLiteral("USD"))
    {
        QVInvoice *invoice = makeInvoice();
        invoice->setClient(clientInCurrency(code));
        // The tests start from status 2 and expect 3 once the invoice is paid; a payment that
        // falls short leaves 2.
        invoice->setStatus(2);
        invoice->setDueDate(platform::now());
        // One line of quantity 1 and no tax makes the total equal to `left`, and without payments
        // that is also what remains to be paid.
        addMaterial(invoice, "Work", "1", left);
        // Refreshed before the panel is given the invoice, so that the new line is already
        // counted.
        invoice->updateCachedValues();
        return invoice;
    }
    QVInvoiceAddPaymentWindow *open(QVInvoice *invoice)
    {
        // Each call makes a new window and a new panel. To open a second time, a test deletes both
        // first or, more simply, keeps the panel and calls setInvoice() and showForView() on it.
        makeEditor();
        panel = new QVInvoiceAddPaymentWindow(document);
        panel->setInvoice(invoice);
        panel->showForView(editor);
        return panel;
    }
    void TearDown() override
    {
        // The panel was built on the document and shown for the editor, so it goes before the base
        // class removes the window and the document.
        delete panel;
        panel = nullptr;
        InvoiceEditorFixture::TearDown();
    }
    ZVTextField *amount() const { return panel->amountField()->field()->field(); }
    ZVTextField *rate() const { return panel->convertField()->field(); }
    void payIn(const QString &code)
    {
        // Choosing the currency and telling the panel are two steps here. After both, tests expect
        // the rate field to follow the new currency, and the amount too as long as nobody has
        // typed one.
        panel->amountField()->button()->selectCurrencyByCode(code);
        panel->currencyChanged();
    }

    QVInvoiceAddPaymentWindow *panel = nullptr;
};

// In the invoice's own currency the rate row is made invisible through its alpha value, not
// hidden, and the rate still reads 1; that 1 is recorded with the payment.
TEST_F(PaymentPanelTest, OpensCompactWithWhatIsLeftInTheInvoicesCurrency)
{
    QVInvoice *invoice = invoiceLeaving("1234.50");
    open(invoice);
    EXPECT_DOUBLE_EQ(panel->frame().height(), 170);
    EXPECT_DOUBLE_EQ(panel->convertField()->alphaValue(), 0);
    EXPECT_EQ(amount()->text(), QStringLiteral("1,234.50"));
    EXPECT_EQ(rate()->text(), QStringLiteral("1"));
    // Left as shown (grouped), the amount recorded is the exact preset.
    panel->doneClick();
    ASSERT_EQ(invoice->payments().size(), 1);
    // The text shows a grouping comma, yet the recorded amount equals the plain 1234.50.
    // value_or() lets a missing amount be reported as a difference instead of throwing.
    EXPECT_EQ(invoice->payments().first()->amount().value_or(Decimal()), dec("1234.50"));
    EXPECT_EQ(invoice->payments().first()->rate().value_or(Decimal()), Decimal::one());
    EXPECT_EQ(invoice->status().value_or(0), 3);
}

// Held to two digits, 12.345 would change and no longer match the total; the invoice counts as
// paid with the third digit kept.
TEST_F(PaymentPanelTest, AThreeDigitCurrencyKeepsItsDigits)
{
    QVInvoice *invoice = invoiceLeaving("12.345", QStringLiteral("KWD"));
    open(invoice);
    EXPECT_EQ(amount()->text(), QStringLiteral("12.345"));
    panel->doneClick();
    EXPECT_TRUE(invoice->isPaid());
    EXPECT_EQ(invoice->status().value_or(0), 3);
}

TEST_F(PaymentPanelTest, AForeignCurrencyGrowsThePanelAndConvertsThePreset)
{
    setRate(QStringLiteral("EUR"), QStringLiteral("USD"), "0.9");
    QVInvoice *invoice = invoiceLeaving("100.00");
    open(invoice);
    // Remembered because the panel grows by 30, from 170 to 200, while its y must stay where it
    // was.
    const double top = panel->frame().y();
    payIn(QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(panel->frame().height(), 200);
    EXPECT_DOUBLE_EQ(panel->frame().y(), top);
    EXPECT_DOUBLE_EQ(panel->convertField()->alphaValue(), 1);
    EXPECT_EQ(panel->convertFromLabel()->text(), QStringLiteral("1 EUR ="));
    EXPECT_EQ(panel->convertToLabel()->text(), QStringLiteral("USD"));
    EXPECT_EQ(rate()->text(), QStringLiteral("0.9"));
    EXPECT_EQ(amount()->text(), QStringLiteral("111.12"));

    // Back to the invoice's own currency.
    payIn(QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(panel->frame().height(), 170);
    EXPECT_EQ(rate()->text(), QStringLiteral("1"));
    // The preset is worked out again from what is left. Converting the shown amount back would
    // give 111.12 × 0.9 = 100.008, not 100.00.
    EXPECT_EQ(amount()->text(), QStringLiteral("100.00"));
}

TEST_F(PaymentPanelTest, AConvertedPaymentPaysExactlyWhenItReachesTheTotal)
{
    setRate(QStringLiteral("EUR"), QStringLiteral("USD"), "0.9");
    QVInvoice *invoice = invoiceLeaving("100.00");
    open(invoice);
    payIn(QStringLiteral("EUR"));
    panel->doneClick();
    ASSERT_EQ(invoice->payments().size(), 1);
    QVPayment *payment = invoice->payments().first();
    EXPECT_EQ(payment->amount().value_or(Decimal()), dec("111.12"));
    EXPECT_EQ(payment->rate().value_or(Decimal()), dec("0.9"));
    EXPECT_EQ(payment->currencyCode(), QStringLiteral("EUR"));
    // 111.12 × 0.9 = 100.008 is a little over the total and still settles the invoice.
    EXPECT_TRUE(invoice->isPaid());
    EXPECT_EQ(invoice->status().value_or(0), 3);
    int received = 0, paid = 0;
    for (QVHistory *record : invoice->history()) {
        // Each comparison adds 1 when true, so the sums count records; a record without a type
        // counts as 0. One payment that settles the invoice must leave exactly one record of each
        // kind.
        received += record->type().value_or(0) == QVInvoiceHistoryTypePaymentReceived;
        paid += record->type().value_or(0) == QVInvoiceHistoryTypePaid;
    }
    EXPECT_EQ(received, 1);
    EXPECT_EQ(paid, 1);
    // The undo action is looked up only after the pending changes are registered and the event's
    // undo group is closed.
    process();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Add payment"));

    // One cent short in the payment's currency is not paid.
    QVInvoice *other = invoiceLeaving("100.00");
    // open() creates a new panel and window and overwrites both pointers, so the old ones are
    // deleted here, the panel before the window it was shown over.
    delete panel;
    panel = nullptr;
    delete window;
    window = nullptr;
    open(other);
    payIn(QStringLiteral("EUR"));
    // 111.10 × 0.9 = 99.99, which leaves 0.01 USD open, so the status stays at 2.
    amount()->setText(QStringLiteral("111.10"));
    panel->amountChanged();
    panel->doneClick();
    EXPECT_FALSE(other->isPaid());
    EXPECT_EQ(other->status().value_or(0), 2);
}

TEST_F(PaymentPanelTest, TheRateRecordedIsTheRecordsFullValue)
{
    setRate(QStringLiteral("JPY"), QStringLiteral("USD"), "0.0065432");
    QVInvoice *invoice = invoiceLeaving("10.00");
    open(invoice);
    payIn(QStringLiteral("JPY"));
    EXPECT_EQ(rate()->text(), QStringLiteral("0.0065432"));
    // 10.00 ÷ 0.0065432 is about 1528.3, raised to 1529 because JPY has no fraction digits. The
    // comma is only for show; 1529 is recorded.
    EXPECT_EQ(amount()->text(), QStringLiteral("1,529"));
    panel->doneClick();
    ASSERT_EQ(invoice->payments().size(), 1);
    EXPECT_EQ(invoice->payments().first()->rate().value_or(Decimal()), dec("0.0065432"));
    EXPECT_EQ(invoice->payments().first()->amount().value_or(Decimal()), dec("1529"));
}

TEST_F(PaymentPanelTest, ATypedRateRecomputesTheUntouchedAmount)
{
    setRate(QStringLiteral("EUR"), QStringLiteral("USD"), "0.9");
    QVInvoice *invoice = invoiceLeaving("100.00");
    open(invoice);
    payIn(QStringLiteral("EUR"));
    rate()->setText(QStringLiteral("2"));
    // setText() puts the text in, this call reports it as typing, and convertChanged() then stands
    // for the end of the edit. With the rate at 2 the untouched amount becomes 100 ÷ 2 = 50.00.
    rate()->textChangedActions()->inform(rate());
    panel->convertChanged();
    EXPECT_EQ(amount()->text(), QStringLiteral("50.00"));
    panel->doneClick();
    ASSERT_EQ(invoice->payments().size(), 1);
    EXPECT_EQ(invoice->payments().first()->rate().value_or(Decimal()), dec("2"));

    // A typed amount is no longer rewritten.
    QVInvoice *other = invoiceLeaving("100.00");
    // The same panel is used for a second invoice; setting the invoice and showing it again starts
    // with a fresh preset.
    panel->setInvoice(other);
    panel->showForView(editor);
    amount()->setText(QStringLiteral("70"));
    // Tells the panel that the amount is now the user's. After that a change of currency must
    // leave 70 alone instead of putting a converted preset in its place.
    panel->amountChanged();
    payIn(QStringLiteral("EUR"));
    EXPECT_EQ(amount()->text(), QStringLiteral("70"));
}

TEST_F(PaymentPanelTest, DoneRefusesWhatWouldCountNothing)
{
    setRate(QStringLiteral("EUR"), QStringLiteral("USD"), "0.9");
    struct Case {
        const char *amount;
        const char *rate; // nullptr: the invoice's own currency
        Refusal refusal;
    };
    // The rate cases use a valid amount, so that the refusal can only come from the rate. "0.9x"
    // must be refused whole and not read as 0.9.
    const Case cases[] = {
        {"0", nullptr, Refusal::Amount},    {"-5", nullptr, Refusal::Amount},
        {"", nullptr, Refusal::Amount},     {"abc", nullptr, Refusal::Amount},
        {"10", "0", Refusal::Rate},         {"10", "", Refusal::Rate},
        {"10", "-1", Refusal::Rate},        {"10", "0.9x", Refusal::Rate},
    };
    for (const Case &c : cases) {
        QVInvoice *invoice = invoiceLeaving("100.00");
        // The panel is opened for the first case and then reused; setInvoice() and showForView()
        // below reset it for each new invoice.
        if (!panel)
            open(invoice);
        panel->setInvoice(invoice);
        panel->showForView(editor);
        if (c.rate) {
            payIn(QStringLiteral("EUR"));
            rate()->setText(QString::fromLatin1(c.rate));
            rate()->textChangedActions()->inform(rate());
        }
        // Set after the currency, because payIn() rewrites an amount that has not been typed and
        // would replace this one.
        amount()->setText(QString::fromLatin1(c.amount));
        panel->amountChanged();
        panel->doneClick();
        EXPECT_EQ(panel->lastRefusal(), c.refusal) << c.amount << " / " << (c.rate ? c.rate : "own");
        EXPECT_TRUE(invoice->payments().isEmpty()) << c.amount;
        // A refusal leaves the panel open, so the user can correct the entry and press Done again.
        EXPECT_TRUE(panel->isShown());
    }
}

// A refusal says why in words, where the heading was, and names what was
// typed; the words go as soon as the user types again, and at the next
// opening.
TEST_F(PaymentPanelTest, DoneSaysWhyItRecordedNothing)
{
    setRate(QStringLiteral("EUR"), QStringLiteral("USD"), "0.9");
    struct Case {
        const char *amount;
        const char *rate; // nullptr: the invoice's own currency
        const char *said;
    };
    // An empty field and an unreadable one get different words, for the amount and for the rate
    // alike. 0.004 USD gets the same answer as 0, since nothing is left of it at two digits.
    const Case cases[] = {
        {"1,428.3055.5", nullptr, "“1,428.3055.5” is not an amount."},
        {"", nullptr, "Type the amount paid."},
        {"0", nullptr, "The amount must be more than zero."},
        // Nothing left once held to cents.
        {"0.004", nullptr, "The amount must be more than zero."},
        {"10", "0.9x", "“0.9x” is not a rate."},
        {"10", "", "Type the rate of the payment's currency."},
        {"10", "0", "The rate must be more than zero."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        QVInvoice *invoice = invoiceLeaving("100.00");
        if (!panel)
            open(invoice);
        panel->setInvoice(invoice);
        panel->showForView(editor);
        // The panel still carried the refusal of the case before, so from the second case on this
        // checks that showing it again clears the words.
        ASSERT_TRUE(panel->message()->isHidden()) << "a new opening starts without the last words";
        if (c.rate) {
            payIn(QStringLiteral("EUR"));
            rate()->setText(QString::fromLatin1(c.rate));
            rate()->textChangedActions()->inform(rate());
        }
        amount()->setText(QString::fromUtf8(c.amount));
        panel->amountChanged();
        panel->doneClick();
        EXPECT_TRUE(invoice->payments().isEmpty());
        EXPECT_FALSE(panel->message()->isHidden()) << "Done recorded nothing and said nothing";
        // Message and title share one place, so exactly one of them is expected to be visible; the
        // end of the test checks the way back.
        EXPECT_TRUE(panel->title()->isHidden());
        EXPECT_EQ(panel->message()->text(), QString::fromUtf8(c.said));
        // What was typed stays to be mended.
        EXPECT_EQ(amount()->text(), QString::fromUtf8(c.amount));
    }
    // Typing again takes the words away.
    amount()->textChangedActions()->inform(amount());
    // Reporting a change is enough to clear the message; the text itself was not altered here.
    EXPECT_TRUE(panel->message()->isHidden());
    EXPECT_FALSE(panel->title()->isHidden());
}

// An amount holds its currency's digits: typed with more, it is recorded
// rounded as the currency's arithmetic rounds, half away from zero.
TEST_F(PaymentPanelTest, ATypedAmountIsRecordedInItsCurrencysDigits)
{
    struct Case {
        const char *typed;
        const char *code;
        const char *recorded;
    };
    // A half goes up, away from zero: 459.685 becomes 459.69 and 1,539.5 yen becomes 1540, while
    // 459.684 and 1539.4 go down. 10.5 has digits to spare and is kept.
    const Case cases[] = {
        {"459.685", "USD", "459.69"}, {"459.684", "USD", "459.68"}, {"10.5", "USD", "10.5"},
        {"12.3456", "KWD", "12.346"}, {"1,539.5", "JPY", "1540"},   {"1539.4", "JPY", "1539"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // 5000 is more than any amount in the table, so each case is a part payment.
        QVInvoice *invoice = invoiceLeaving("5000", QString::fromLatin1(c.code));
        if (!panel)
            open(invoice);
        panel->setInvoice(invoice);
        panel->showForView(editor);
        amount()->setText(QString::fromLatin1(c.typed));
        // Reporting the end of the edit lets the field show the rounded amount before Done, so a
        // single click records it. Without this call the first Done would only round and refuse,
        // as the next test shows.
        panel->amountChanged();
        panel->doneClick();
        ASSERT_EQ(invoice->payments().size(), 1) << panel->message()->text().toStdString();
        EXPECT_EQ(invoice->payments().first()->amount().value_or(Decimal()), dec(c.recorded))
            << invoice->payments().first()->amount().value_or(Decimal()).toString().toStdString();
    }
}

// Done on an amount with more digits than its currency records nothing:
// the field shows the amount rounded and says so, and the next Done records
// what it shows. Leaving the field shows it rounded as well.
TEST_F(PaymentPanelTest, ARoundedAmountIsShownBeforeItIsRecorded)
{
    struct Case {
        const char *typed;
        const char *code;
        bool leaveFirst; // the keyboard leaves the field before Done
        const char *shown;
        const char *recorded;
    };
    // Both ways to the rounding are covered: leaving the field, and pressing Done while the long
    // number still stands in it. Either way the field must show the rounded text, grouped for JPY
    // as "1,235", before anything is recorded.
    const Case cases[] = {
        {"1234.5", "JPY", false, "1,235", "1235"},
        {"1234.5", "JPY", true, "1,235", "1235"},
        {"459.685", "USD", false, "459.69", "459.69"},
        {"12.3456", "KWD", true, "12.346", "12.346"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.leaveFirst ? " left" : " Done"));
        QVInvoice *invoice = invoiceLeaving("5000", QString::fromLatin1(c.code));
        if (!panel)
            open(invoice);
        panel->setInvoice(invoice);
        panel->showForView(editor);
        amount()->setText(QString::fromLatin1(c.typed));
        if (c.leaveFirst) {
            panel->amountChanged();
        } else {
            panel->doneClick();
            EXPECT_TRUE(invoice->payments().isEmpty()) << "a rounded amount was recorded before it was shown";
            // Rounding has its own refusal value, so it can be told apart from an amount that
            // cannot be used at all.
            EXPECT_EQ(panel->lastRefusal(), Refusal::Rounding);
            EXPECT_TRUE(panel->isShown());
        }
        EXPECT_EQ(amount()->text(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(panel->message()->isHidden()) << "the amount was rounded without a word";
        // Only the beginning is compared; the rest of the sentence names the currency's smallest
        // unit and is checked with readAmount() above.
        EXPECT_TRUE(panel->message()->text().startsWith(QStringLiteral("Rounded to ") + QString::fromLatin1(c.shown)))
            << panel->message()->text().toStdString();
        if (!c.leaveFirst) {
            // The same keystroke telling Done again (Return reaches both
            // Done and the field) records nothing either.
            panel->doneClick();
            EXPECT_TRUE(invoice->payments().isEmpty()) << "one Return recorded the amount it rounded";
        }
        // The user's next Done.
        QCoreApplication::processEvents();
        panel->doneClick();
        ASSERT_EQ(invoice->payments().size(), 1) << panel->message()->text().toStdString();
        EXPECT_EQ(invoice->payments().first()->amount().value_or(Decimal()), dec(c.recorded));
    }
}

TEST_F(PaymentPanelTest, EscapeAnywhereClosesThePanel)
{
    QVInvoice *invoice = invoiceLeaving("10.00");
    open(invoice);
    ASSERT_TRUE(panel->isShown());
    // The event is handed straight to the panel, so the test does not depend on which field has
    // the keyboard. \x1b is the ASCII escape character.
    panel->closeOnEvent(platform::Event::keyEvent(platform::Event::KeyDown, 53, QStringLiteral("\x1b"),
                                                  QStringLiteral("\x1b"), 0, panel));
    EXPECT_FALSE(panel->isShown());
}
