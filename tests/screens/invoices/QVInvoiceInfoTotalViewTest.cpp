/*
 * Checks the totals row of the invoice editor in two stages. Two tests first call the static
 * conversions from a typed percentage or amount to a stored discount fraction, with no editor
 * open. The fixture tests then build an invoice of 200 plus 20 tax, open it in an editor and drive
 * the row's controls, comparing what lands in the invoice with what the row shows. The order
 * matters: preferences and invoice values are set before the row is opened, and tests that loop
 * over cases with an editor delete the window before the next case.
 */
#include <gtest/gtest.h>

#include "InvoiceEditorTestSupport.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVPayment.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceView.h"

using platform::Decimal;

namespace {

// Expected numbers are written as text and parsed, so no binary floating-point literal comes
// between them and the exact comparisons below.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

// Typed text is divided by 100 with no rounding to whole percents or cents: "12.345" gives
// 0.12345. A trailing "%" makes no difference, "150" stops at 1, and "-5" goes through as -0.05.
// Empty text and a lone "%" give no value at all, which is different from "0", a real discount of
// zero.
TEST(InvoiceTotalsArithmetic, APercentageIsStoredAsAFractionCappedAtOneWithoutLowerBound)
{
    struct Case {
        const char *typed;
        const char *stored; // nullptr: nothing reads
    };
    const Case cases[] = {
        {"150", "1"},      {"100", "1"},   {"-5", "-0.05"}, {"12.5", "0.125"}, {"12.5%", "0.125"},
        {"12.345", "0.12345"}, {"0", "0"}, {"", nullptr},   {"%", nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<Decimal> got = QVInvoiceInfoTotalView::discountFromPercentText(QString::fromLatin1(c.typed));
        if (!c.stored) {
            EXPECT_FALSE(got.has_value()) << c.typed;
            continue;
        }
        // An assertion rather than an expectation, because the next line dereferences the
        // optional, which is undefined when it is empty.
        ASSERT_TRUE(got.has_value()) << c.typed;
        EXPECT_EQ(*got, dec(c.stored)) << c.typed << " gave " << got->toString().toStdString();
    }
}

// The same cap as for percentages applies here: 300 of 220 would be about 1.36 and becomes 1. A
// base of zero gives 0 instead of a division.
TEST(InvoiceTotalsArithmetic, AnAmountIsDividedByItsBaseAtFullPrecision)
{
    struct Case {
        const char *amount;
        const char *base;
        const char *fraction;
    };
    const Case cases[] = {
        {"22", "220", "0.1"},
        {"24.2", "242", "0.1"},
        {"24", "240", "0.1"},
        {"300", "220", "1"},     // more than the base
        {"5", "0", "0"},         // nothing to take it from
        {"-11", "220", "-0.05"}, // no lower bound
        // Not cut to the currency's digits: 10 ÷ 30 keeps its 38 digits.
        {"10", "30", "0.33333333333333333333333333333333333333"},
    };
    for (const Case &c : cases) {
        const Decimal got = QVInvoiceInfoTotalView::discountFromAmount(dec(c.amount), dec(c.base));
        EXPECT_EQ(got, dec(c.fraction)) << c.amount << " / " << c.base << " gave " << got.toString().toStdString();
    }
}

// Adds to the shared editor fixture one invoice with easily checked totals, and helpers that open
// it and edit it through the row's own controls.
class TotalsRowTest : public InvoiceEditorFixture {
protected:
    // Subtotal 200, item taxes 20 (one line at 10 %).
    QVInvoice *invoiceOf200()
    {
        QVInvoice *invoice = makeInvoice();
        addMaterial(invoice, "Design", "2", "100", "0.1");
        // Totals are cached on the invoice, so they are computed after the item is added. Tests
        // that change the invoice further before reading a total call this again.
        invoice->updateCachedValues();
        return invoice;
    }
    QVInvoiceInfoTotalView *open(QVInvoice *invoice)
    {
        makeEditor();
        editor->setInvoice(invoice);
        editor->reload();
        process();
        return editor->infoView()->totalView();
    }
    // Types into a field of the row and ends editing, as leaving it does.
    static void type(QVTextField *field, const QString &text)
    {
        // Setting the text from code does not stand for leaving the field, so the end-editing
        // action is informed by hand; the invoice is expected to change on that.
        field->field()->setText(text);
        field->field()->endEditingActions()->inform(field->field());
    }
};

// The base depends on what the discount is taken from. Type 0 uses subtotal plus item taxes, 200 +
// 20 = 220. Type 1 adds the second tax first: combined, it is taken on top of the item taxes, 220
// × 1.1 = 242; otherwise on the subtotal, 220 + 200 × 0.1 = 240. In the last case 220 × 1.08 gives
// 237.6, where the unrounded factor would give 236.5.
TEST_F(TotalsRowTest, TheDiscountBaseIsTheCachedDiscountsOwnBase)
{
    struct Case {
        qint64 calculationType;
        bool enabled;
        bool combined;
        const char *taxes;
        const char *base;
    };
    const Case cases[] = {
        {0, true, false, "0.1", "220"},
        {1, true, true, "0.1", "242"},
        {1, true, false, "0.1", "240"},
        // Taxes off: the cached discount is taken of the subtotal alone,
        // whatever second tax is still stored.
        {1, false, false, "0.1", "200"},
        {0, false, false, "0.1", "200"},
        // The factor 1 + rate is rounded to the currency: 1.075 → 1.08.
        {1, true, true, "0.075", "237.6"},
    };
    for (const Case &c : cases) {
        preferences->setTaxesEnabled(c.enabled);
        preferences->setTaxesCombined(c.combined);
        QVInvoice *invoice = invoiceOf200();
        invoice->setCalculationType(c.calculationType);
        invoice->setTaxes(dec(c.taxes));
        invoice->setDiscount(dec("0.1"));
        // Type, second tax and discount were set after invoiceOf200() had computed the totals, so
        // the cached discount has to be computed again before it is compared.
        invoice->updateCachedValues();
        const Decimal base = QVInvoiceInfoTotalView::discountBase(invoice, c.enabled, c.combined);
        EXPECT_EQ(base, dec(c.base)) << "type " << c.calculationType << " enabled " << c.enabled;
        // The cached discount of 10 % is exactly a tenth of that base.
        EXPECT_EQ(invoice->totalDiscount().value_or(Decimal()), dec(c.base).multiply(dec("0.1")).rounded(2, Decimal::RoundingMode::Plain))
            << "type " << c.calculationType << " enabled " << c.enabled;
    }
}

// The amount is stored as a fraction and turned back into money, so both must use the same base.
// For "22.004" the amount is cut to 22 before the division, giving exactly 22 ÷ 220 = 0.1;
// dividing first would store about 0.100018.
TEST_F(TotalsRowTest, AnAmountTypedAndReadBackAgree)
{
    struct Case {
        qint64 calculationType;
        bool enabled;
        bool combined;
        const char *typed;
        const char *fraction;
        const char *discounted = nullptr; // nullptr: as typed
    };
    const Case cases[] = {
        {0, true, false, "22", "0.1"},
        {1, true, true, "24.2", "0.1"},
        {1, true, false, "24", "0.1"},
        // Taxes off with a second tax still stored: the base is the subtotal.
        {1, false, false, "20", "0.1"},
        // An amount holds the currency's cents, as a price or a payment does.
        {0, true, false, "22.004", "0.1", "22"},
    };
    for (const Case &c : cases) {
        preferences->setTaxesEnabled(c.enabled);
        preferences->setTaxesCombined(c.combined);
        QVInvoice *invoice = invoiceOf200();
        invoice->setCalculationType(c.calculationType);
        invoice->setTaxes(dec("0.1"));
        invoice->updateCachedValues();
        QVInvoiceInfoTotalView *row = open(invoice);
        ASSERT_NE(row, nullptr);
        type(row->discountInCash(), QString::fromLatin1(c.typed));
        EXPECT_EQ(invoice->discount().value_or(Decimal()), dec(c.fraction)) << c.typed;
        EXPECT_EQ(invoice->totalDiscount().value_or(Decimal()), dec(c.discounted ? c.discounted : c.typed)) << c.typed;
        // Each case opens its own editor. Clearing the pointer after the delete keeps the fixture
        // from holding a destroyed window.
        delete window;
        window = nullptr;
    }
}

TEST_F(TotalsRowTest, EditingOneFieldWritesOnlyItsOwnAttribute)
{
    QVTax *sales = database->createTax();
    sales->setName(QStringLiteral("Sales"));
    sales->setValue(dec("0.08875"));
    QVTax *city = database->createTax();
    city->setName(QStringLiteral("City"));
    city->setValue(dec("0.0125"));
    QVInvoice *invoice = invoiceOf200();
    // Six digits are more than the percentage field shows. Had the shown "12.35%" been read back,
    // the stored fraction would turn into 0.1235, and the check after the tax change would notice
    // it.
    invoice->setDiscount(dec("0.123456"));
    invoice->setTaxes(dec("0.08875"));
    invoice->setTaxName(QStringLiteral("Sales"));
    invoice->updateCachedValues();
    QVInvoiceInfoTotalView *row = open(invoice);
    ASSERT_NE(row, nullptr);
    // The stored rate and name match the first tax, so the row opens with it already selected.
    EXPECT_EQ(row->tax2()->selectedTax(), sales);

    // Picking another tax stores it as defined; the discount shown as
    // "12.35%" is not read back.
    row->tax2()->setSelectedTax(city);
    row->tax2()->taxChangedActions()->inform(row->tax2());
    EXPECT_EQ(invoice->taxes().value_or(Decimal()), dec("0.0125"));
    EXPECT_EQ(invoice->taxName(), QStringLiteral("City"));
    EXPECT_EQ(invoice->discount().value_or(Decimal()), dec("0.123456"));
    EXPECT_EQ(row->tax2Label()->text(), QStringLiteral("City:"));

    // Editing the discount leaves the tax and its name alone.
    type(row->discount(), QStringLiteral("5"));
    EXPECT_EQ(invoice->discount().value_or(Decimal()), dec("0.05"));
    EXPECT_EQ(invoice->taxes().value_or(Decimal()), dec("0.0125"));
    EXPECT_EQ(invoice->taxName(), QStringLiteral("City"));

    // A typed rate that is no stored tax has no name.
    row->tax2()->setSelectedTax(nullptr);
    // The selection is cleared first, so the rate comes from the typed text: "7.5" is stored as
    // 0.075.
    row->tax2()->field()->setText(QStringLiteral("7.5"));
    row->tax2()->taxChangedActions()->inform(row->tax2());
    EXPECT_EQ(invoice->taxes().value_or(Decimal()), dec("0.075"));
    EXPECT_TRUE(invoice->taxName().isEmpty());
    EXPECT_EQ(invoice->discount().value_or(Decimal()), dec("0.05"));
}

TEST_F(TotalsRowTest, TheEditIsOneInvoiceEditStep)
{
    QVInvoice *invoice = invoiceOf200();
    QVInvoiceInfoTotalView *row = open(invoice);
    // Work left over from opening the editor is processed before typing, and the edit itself
    // before the undo manager is asked. A single undo must then bring the discount back to zero.
    process();
    type(row->discount(), QStringLiteral("10"));
    process();
    platform::UndoManager *undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Invoice edit"));
    undo->undo();
    process();
    EXPECT_EQ(invoice->discount().value_or(Decimal()), Decimal::zero());
}

TEST_F(TotalsRowTest, ValuesLineUpWithTheTaxAndTotalColumns)
{
    QVInvoice *invoice = invoiceOf200();
    addMaterial(invoice, "Print", "1", "50", "0.2");
    invoice->updateCachedValues();
    QVInvoiceInfoTotalView *row = open(invoice);
    // Two tax rates with three labels apiece: caption, amount and rate, in that order. The
    // assertion guards the indexed access below.
    ASSERT_EQ(row->taxLabels().size(), 6);
    row->alignToColumns(QRectF(520, 0, 80, 22), QRectF(600, 0, 132, 22));

    // The tax column spans 520 to 600 and the total column 600 to 732. The amount field reaches
    // from 609 to 734, two past its column, with the button one further at 735. Amount labels sit
    // 8 inside that field at both ends, 617 to 726. Captions end 14 before the tax column, at 506.
    const QRectF percent = row->discount()->frame();
    EXPECT_DOUBLE_EQ(percent.x(), 520);
    EXPECT_DOUBLE_EQ(percent.x() + percent.width(), 581);
    const QRectF rate = row->taxLabels().at(2)->frame();
    EXPECT_DOUBLE_EQ(rate.x(), 520);
    EXPECT_DOUBLE_EQ(rate.x() + rate.width(), 573);
    const QRectF amountField = row->discountInCash()->frame();
    EXPECT_DOUBLE_EQ(amountField.x(), 609);
    EXPECT_DOUBLE_EQ(amountField.x() + amountField.width(), 734);
    for (ZVLabel *label : {row->subTotal(), row->total(), row->left(), row->taxLabels().at(1)}) {
        EXPECT_DOUBLE_EQ(label->frame().x(), 617);
        EXPECT_DOUBLE_EQ(label->frame().x() + label->frame().width(), 726);
    }
    for (ZVLabel *caption : {row->subTotalLabel(), row->totalLabel(), row->leftLabel(), row->taxLabels().at(0)})
        EXPECT_DOUBLE_EQ(caption->frame().x() + caption->frame().width(), 506);
    EXPECT_DOUBLE_EQ(row->discountButton()->frame().x(), 735);

    // A hidden total column hides every amount; the captions stay.
    row->alignToColumns(QRectF(520, 0, 80, 22), QRectF());
    EXPECT_TRUE(row->total()->isHidden());
    EXPECT_TRUE(row->discountInCash()->isHidden());
    EXPECT_FALSE(row->totalLabel()->isHidden());
}

TEST_F(TotalsRowTest, HeightAndStripsFollowTheTaxLinesAndTheCalculationType)
{
    struct Case {
        int lines;
        qint64 calculationType;
        double discountY;
        double tax2Y;
    };
    // Height 140 + 25 n: type 0 puts the discount at 19 + 25 n and the
    // second tax at 44 + 25 n; type 1 the other way round (16 and 44).
    const Case cases[] = {{1, 0, 19 + 25, 44 + 25}, {2, 0, 19 + 50, 44 + 50}, {2, 1, 44 + 50, 16 + 50}};
    for (const Case &c : cases) {
        QVInvoice *invoice = makeInvoice();
        // The items carry different rates, 20 % and 7 %, so the second one adds a tax line of its
        // own.
        addMaterial(invoice, "A", "1", "100", "0.2");
        if (c.lines > 1)
            addMaterial(invoice, "B", "1", "100", "0.07");
        invoice->setCalculationType(c.calculationType);
        invoice->updateCachedValues();
        QVInvoiceInfoTotalView *row = open(invoice);
        row->sizeToFit();
        row->reload();
        EXPECT_DOUBLE_EQ(row->frame().height(), 140 + 25 * c.lines);
        EXPECT_DOUBLE_EQ(row->discountView()->frame().y(), c.discountY) << c.lines << " type " << c.calculationType;
        EXPECT_DOUBLE_EQ(row->tax2View()->frame().y(), c.tax2Y) << c.lines << " type " << c.calculationType;
        EXPECT_EQ(row->discountButton()->buttonDown(), c.calculationType != 0);
        delete window;
        window = nullptr;
    }

    // Without taxes the row is 115 high whatever the lines.
    preferences->setTaxesEnabled(false);
    // The item still carries its 10 % tax, which with taxes on would make the row 140 + 25 = 165
    // high.
    QVInvoice *invoice = invoiceOf200();
    QVInvoiceInfoTotalView *row = open(invoice);
    row->sizeToFit();
    EXPECT_DOUBLE_EQ(row->frame().height(), 115);
    EXPECT_TRUE(row->tax2()->isHidden());
}

// Two clicks go from 0 to 1 and back. The button is checked with no explicit reload, so the click
// has to bring it up to date as well. A missing type counts as 0.
TEST_F(TotalsRowTest, TheArrowSwitchesTheCalculationType)
{
    QVInvoice *invoice = invoiceOf200();
    QVInvoiceInfoTotalView *row = open(invoice);
    row->discountButton()->clickActions()->inform(row->discountButton());
    EXPECT_EQ(invoice->calculationType().value_or(0), 1);
    EXPECT_TRUE(row->discountButton()->buttonDown());
    row->discountButton()->clickActions()->inform(row->discountButton());
    EXPECT_EQ(invoice->calculationType().value_or(0), 0);
}

TEST_F(TotalsRowTest, AReloadLeavesTheFieldBeingTypedIn)
{
    QVInvoice *invoice = invoiceOf200();
    QVInvoiceInfoTotalView *row = open(invoice);
    // Editing is not ended here, so the typed "1" never reaches the invoice. A reload that skips
    // this field keeps the text; passing nullptr skips nothing, and the text gives way to the
    // invoice's own discount.
    row->discountInCash()->field()->setText(QStringLiteral("1"));
    row->reloadAllExcept(row->discountInCash()->field());
    EXPECT_EQ(row->discountInCash()->field()->text(), QStringLiteral("1"));
    row->reloadAllExcept(nullptr);
    EXPECT_NE(row->discountInCash()->field()->text(), QStringLiteral("1"));
}

// The last row tells what is left to pay, or, for an invoice paid above its
// total (its taxes turned off after it was paid, say), what was paid over.
TEST_F(TotalsRowTest, AnInvoicePaidAboveItsTotalShowsWhatWasPaidOver)
{
    struct Case {
        qint64 status;
        const char *paid;
        const char *caption;
        const char *amount;
    };
    // The total is 220.
    const Case cases[] = {
        {2, "50", "left:", "170"},       {2, "220", "left:", "0"},      {3, "220", "left:", "0"},
        {3, "242.80", "overpaid:", "22.80"}, {2, "300", "overpaid:", "80"},
    };
    // What is left is 220 minus the payment: 50 leaves 170. Exactly 220 still reads "left:" with
    // 0, under both statuses. Above the total the caption changes and the difference is shown
    // without a minus sign: 242.80 − 220 = 22.80.
    for (const Case &c : cases) {
        QVInvoice *invoice = invoiceOf200();
        invoice->setStatus(c.status);
        QVPayment *payment = database->createPayment();
        payment->setAmount(dec(c.paid));
        // At a rate of one the payment counts for its own amount, so the expected numbers need no
        // conversion.
        payment->setRate(Decimal::one());
        payment->setInvoiceRelationship(invoice);
        // The totals are not recomputed by hand after the payment is attached, so opening the
        // editor has to be enough to show it.
        QVInvoiceInfoTotalView *row = open(invoice);
        // The expected text goes through the same formatter and currency code as the label, which
        // keeps symbol and separators out of the comparison. An invoice without a currency gives
        // an empty code.
        const QString code = invoice->currency() ? invoice->currency()->code() : QString();
        EXPECT_EQ(row->leftLabel()->text(), QString::fromLatin1(c.caption)) << c.status << " paid " << c.paid;
        EXPECT_EQ(row->left()->text(), ZVFunctions::currencyFormatter(dec(c.amount), code))
            << c.status << " paid " << c.paid;
        delete window;
        window = nullptr;
        settle();
    }
}
