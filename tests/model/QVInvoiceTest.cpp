/*
 * Checks the money side of an invoice: cached totals, rounding, payments, overdue state, tax
 * groups and currency conversion, then the change hooks, item order and saving around them. The
 * fixture makes euro the default currency, and tests build invoices from material lines, set the
 * tax preferences and call updateCachedValues() before reading stored totals. Changing a tax
 * preference does not refresh those totals by itself, so that call has to come after the change.
 * Other tests read the fixture's document, which records the invoices queued for recomputation or
 * recomputed at once.
 */
#include "ModelTestFixture.h"

#include "platform/foundation/Locale.h"

#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <vector>

using namespace modeltest;
using platform::Decimal;

namespace {

// A time in the user's zone, whichever the program runs in.
platform::Date inUsersZone(int y, int m, int d, int hh, int mm)
{
    // The calendar fields are read in the zone the program itself uses, so the day boundaries in
    // the tests hold whatever zone the machine is set to.
    return platform::Date::fromDateTime(
        QDateTime(QDate(y, m, d), QTime(hh, mm), QTimeZone(platform::Locale::timeZoneId().toUtf8())));
}

// Keeps an absent value apart from a stored zero: the first reads "absent", the second "0".
QString text(const std::optional<Decimal> &d)
{
    return d ? d->toString() : QStringLiteral("absent");
}

class InvoiceTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        euro = currency("EUR", true);
    }

    // Two lines, 100.00 taxed at 20 % and 50.00 untaxed; 10 % discount, 5 % second tax.
    QVInvoice *sampleInvoice()
    {
        QVInvoice *invoice = make<QVInvoice>("Invoice");
        material("100.00", "1", "0.2", invoice);
        material("50.00", "1", "0", invoice);
        invoice->setDiscount(dec("0.1"));
        invoice->setTaxes(dec("0.05"));
        return invoice;
    }

    QVCurrency *euro = nullptr;
};

} // namespace

TEST_F(InvoiceTest, CachedTotalsForEveryCalculationTypeAndTaxSetting)
{
    // With D the discount rate and T the second tax rate, type 0 takes D from 150 + 20, giving
    // 17.00, and taxes what is left. Type 1 works out the second tax first and takes D from the
    // sum including it: (150 + 20 + 7.50) × 0.1 = 17.75.
    struct Case {
        int calculationType;
        bool enabled;
        bool combined;
        const char *subTotal, *itemTaxes, *totalDiscount, *totalTax2, *total, *totalTaxes;
    };
    // The combined setting puts the line taxes into the base of the second tax. For type 0 the
    // base is 150 - 17 = 133, giving 6.65, or 150 + 20 - 17 = 153, giving 7.65. With taxes
    // disabled the combined flag changes nothing: 150 - 15 = 135.
    const Case cases[] = {
        {0, true, false, "150.00", "20.00", "17.00", "6.65", "159.65", "26.65"},
        {0, true, true, "150.00", "20.00", "17.00", "7.65", "160.65", "27.65"},
        {1, true, false, "150.00", "20.00", "17.75", "7.50", "159.75", "27.50"},
        {1, true, true, "150.00", "20.00", "17.85", "8.50", "160.65", "28.50"},
        {0, false, false, "150.00", "0", "15.00", "0", "135.00", "0"},
        {1, false, true, "150.00", "0", "15.00", "0", "135.00", "0"},
    };
    // One invoice serves all the rows, so each recomputation has to overwrite every total left by
    // the row before.
    QVInvoice *invoice = sampleInvoice();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.calculationType << " enabled " << c.enabled << " combined "
                                        << c.combined);
        settings(c.enabled, c.combined);
        invoice->setCalculationType(c.calculationType);
        invoice->updateCachedValues();
        EXPECT_EQ(*invoice->subTotal(), dec(c.subTotal));
        EXPECT_EQ(*invoice->itemTaxes(), dec(c.itemTaxes));
        EXPECT_EQ(*invoice->totalDiscount(), dec(c.totalDiscount));
        EXPECT_EQ(*invoice->totalTax2(), dec(c.totalTax2));
        EXPECT_EQ(*invoice->total(), dec(c.total));
        EXPECT_EQ(*invoice->totalTaxes(), dec(c.totalTaxes));
        // The single cached operations agree with what was stored.
        EXPECT_EQ(invoice->cacheTotal(), *invoice->total());
        EXPECT_EQ(invoice->cacheTotalDiscount(), *invoice->totalDiscount());
    }
}

// The total an invoice would have with taxes switched otherwise is what the
// recomputation under those settings stores, and asking stores nothing.
TEST_F(InvoiceTest, TheTotalWithOtherTaxSettingsIsWhatTheirRecomputationStores)
{
    QVInvoice *invoice = sampleInvoice();
    for (int calculationType : {0, 1}) {
        for (const auto &[enabled, combined] : {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
            SCOPED_TRACE(testing::Message() << "type " << calculationType << " enabled " << enabled << " combined "
                                            << combined);
            invoice->setCalculationType(calculationType);
            // The stored total is first made under the opposite settings, so that it differs from
            // the one asked for. For type 0 with taxes on and not combined, 135.00 is stored while
            // 159.65 is asked for.
            settings(!enabled, !combined);
            invoice->updateCachedValues();
            const std::optional<Decimal> stored = invoice->total();
            const std::optional<Decimal> asked = invoice->totalWithTaxes(enabled, combined);
            ASSERT_TRUE(asked.has_value());
            EXPECT_EQ(invoice->total(), stored) << "asking stores nothing";
            settings(enabled, combined);
            invoice->updateCachedValues();
            // Only now are the asked-for settings made real; the recomputation has to arrive at
            // the answer given beforehand.
            EXPECT_EQ(invoice->total(), asked);
        }
    }
}

TEST_F(InvoiceTest, EveryStepIsRoundedInTheInvoiceCurrency)
{
    settings(true, true);
    // The factor 1 + 0.075 is itself rounded to 1.08.
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    material("100.00", "1", nullptr, invoice);
    invoice->setCalculationType(1);
    invoice->setDiscount(dec("0.1"));
    invoice->setTaxes(dec("0.075"));
    invoice->updateCachedValues();
    // 100 × 1.08 × 0.1 = 10.80, where the unrounded factor 1.075 would give 10.75. The tax itself
    // uses the full rate, hence 7.50, and the total is 100 + 7.50 - 10.80.
    EXPECT_EQ(text(invoice->totalDiscount()), QStringLiteral("10.80"));
    EXPECT_EQ(*invoice->totalTax2(), dec("7.50"));
    EXPECT_EQ(*invoice->total(), dec("96.70"));

    // Each line's tax is rounded before it is added: 0.03 three times.
    QVInvoice *small = make<QVInvoice>("Invoice");
    for (int i = 0; i < 3; ++i)
        material("0.333", "1", "0.1", small);
    small->updateCachedValues();
    // A line's tax of 0.0333 becomes 0.03, so three lines give 0.09; rounding their sum 0.0999
    // once would give 0.10.
    EXPECT_EQ(*small->itemTaxes(), dec("0.09"));
    EXPECT_EQ(*small->subTotal(), dec("0.99"));

    // An invoice in yen rounds every step to whole units.
    QVClient *client = make<QVClient>("Client");
    // The invoice takes its currency from its client, so the client's currency sets the scale of
    // every step below.
    client->setCurrencyRelationship(currency("JPY"));
    QVInvoice *yen = make<QVInvoice>("Invoice");
    yen->setClient(client);
    material("100.5", "1", "0.08", yen);
    material("0.4", "1", nullptr, yen);
    yen->setDiscount(dec("0.1"));
    yen->setTaxes(dec("0.05"));
    yen->updateCachedValues();
    EXPECT_EQ(*yen->subTotal(), dec("101")); // 101 (100.5 rounds up), then 101 + 0.4 stays 101
    EXPECT_EQ(*yen->itemTaxes(), dec("8"));   // 100.5 × 0.08 = 8.04
    // (101 + 8) × 0.1 = 10.9, rounded up to 11 before it enters the total.
    EXPECT_EQ(*yen->totalDiscount(), dec("11"));
    EXPECT_EQ(*yen->total(), dec("103"));     // 109 − 11 + R((101+8−11)×0.05 = 4.9) = 5
    // With the factor rule a rate of 0.08 gives the factor 1 in yen.
    QVInvoice *factor = make<QVInvoice>("Invoice");
    factor->setClient(client);
    material("1000", "1", nullptr, factor);
    factor->setCalculationType(1);
    factor->setDiscount(dec("0.1"));
    factor->setTaxes(dec("0.08"));
    factor->updateCachedValues();
    // 1.08 rounds to 1, so the discount is 1000 × 1 × 0.1 = 100 and not 108.
    EXPECT_EQ(*factor->totalDiscount(), dec("100"));
}

TEST_F(InvoiceTest, UpdateCachedValuesDoesNothingWithoutAContext)
{
    settings(true, false);
    QVInvoice *invoice = sampleInvoice();
    // Deleting and then processing the pending changes takes the invoice out of its context, while
    // the object itself can still be called.
    context->deleteObject(invoice);
    context->processPendingChanges();
    invoice->updateCachedValues();
    // sampleInvoice() does not compute totals, so a value here could only come from the call just
    // made.
    EXPECT_FALSE(invoice->total().has_value());
    EXPECT_EQ(invoice->paid(), Decimal());
}

TEST_F(InvoiceTest, PaymentsPaidStatesAndBalances)
{
    // Status 3 marks an invoice as paid whatever the payments say: 40.00 counts as the full
    // 100.00, though a larger payment still counts in full. Under status 2 the payments decide,
    // and 120.00 is enough for isPaid().
    struct Case {
        qint64 status;
        const char *payments;
        const char *paid, *balance, *left, *unpaid, *overpaid;
        bool isPaid;
    };
    // The balance is the total less what was paid and may go negative. left() and unpaid() stop at
    // zero, and the excess appears in overpaid() instead: 100 - 120 gives a balance of -20.00 and
    // 20.00 overpaid.
    const Case cases[] = {
        {3, "40.00", "100.00", "0", "0", "0", "0", true},
        {3, "120.00", "120.00", "-20.00", "0", "0", "20.00", true},
        {2, "120.00", "120.00", "-20.00", "0", "0", "20.00", true},
        {2, "40.00", "40.00", "60.00", "60.00", "60.00", "0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " paid " << c.payments);
        QVInvoice *invoice = make<QVInvoice>("Invoice");
        invoice->setTotal(dec("100.00"));
        invoice->setStatus(c.status);
        payment(invoice, c.payments);
        EXPECT_EQ(invoice->paid(), dec(c.paid));
        EXPECT_EQ(invoice->balance(), dec(c.balance));
        EXPECT_EQ(invoice->left(), dec(c.left));
        EXPECT_EQ(invoice->unpaid(), dec(c.unpaid));
        // No row sets a due date, so even the 60.00 still open is not overdue.
        EXPECT_EQ(invoice->overdue(), Decimal());
        EXPECT_EQ(invoice->overpaid(), dec(c.overpaid));
        EXPECT_EQ(invoice->isPaid(), c.isPaid);
    }

    // The rate turns a payment into the invoice's currency, rounded there.
    QVInvoice *converted = make<QVInvoice>("Invoice");
    converted->setTotal(dec("500"));
    payment(converted, "100", "1.5");
    payment(converted, "0.333", "1");
    // 100 × 1.5 = 150, and 0.333 is rounded to 0.33 before it is added.
    EXPECT_EQ(converted->paid(), dec("150.33"));

    // A new invoice without total or payments is paid and never overdue.
    QVInvoice *empty = make<QVInvoice>("Invoice");
    // Ten days of 86400 seconds each put the due date well in the past, so only the lack of an
    // open amount keeps the invoice from being overdue.
    empty->setDueDate(platform::Clock::now() - 10 * 86400.0);
    EXPECT_TRUE(empty->isPaid());
    EXPECT_FALSE(empty->isOverdue());
}

TEST_F(InvoiceTest, OverdueFromTheCalendarDayAfterTheDueDate)
{
    // The clock stands still at 14:00, so "today" cannot change during the test. The first row was
    // due five hours earlier and is not overdue; the second, due one minute before midnight, is.
    platform::ScopedFixedClock clock(inUsersZone(2024, 3, 15, 14, 0));
    struct Case {
        std::optional<platform::Date> due;
        bool overdue;
    };
    const Case cases[] = {
        {inUsersZone(2024, 3, 15, 9, 0), false},  // earlier today
        {inUsersZone(2024, 3, 14, 23, 59), true}, // the previous day
        {inUsersZone(2024, 3, 16, 9, 0), false},  // tomorrow
        {std::nullopt, false},
    };
    for (const Case &c : cases) {
        QVInvoice *invoice = make<QVInvoice>("Invoice");
        invoice->setTotal(dec("100"));
        invoice->setStatus(2);
        payment(invoice, "30");
        invoice->setDueDate(c.due);
        EXPECT_EQ(invoice->isOverdue(), c.overdue);
        // The overdue amount is what remains open, 100 - 30 = 70, or zero while the invoice is not
        // overdue.
        EXPECT_EQ(invoice->overdue(), c.overdue ? dec("70") : Decimal());
        // Overdue invoices sort as 0, ahead of the stored status, which stays 2.
        EXPECT_EQ(invoice->sortStatus().toLongLong(), c.overdue ? 0 : 2);
    }
}

TEST_F(InvoiceTest, StatusValueReadsAndWritesOnlyKnownStatuses)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    EXPECT_EQ(invoice->status(), 1); // the model's default
    // setStatus() stores the values as given; it is statusValue() that answers 1 for 0, 4 and an
    // absent status.
    for (const std::optional<qint64> stored : {std::optional<qint64>(0), std::optional<qint64>(4), std::optional<qint64>()}) {
        invoice->setStatus(stored);
        EXPECT_EQ(invoice->statusValue(), 1);
    }
    invoice->setStatusValue(2);
    // 4 is not a known status, so this write is ignored and the 2 from the line before stays.
    invoice->setStatusValue(4);
    EXPECT_EQ(invoice->status(), 2);
    EXPECT_EQ(invoice->archived(), false);
}

TEST_F(InvoiceTest, DifferentTaxesGroupByRateAndNameHighestRateFirst)
{
    QVPreferences *prefs = settings(false, false);
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QVMaterial *a = material("10.00", "1", "0.2", invoice);
    QVMaterial *b = material("20.00", "1", "0.2", invoice);
    material("30.00", "1", "0.2", invoice);
    QVMaterial *d = material("5.00", "1", "0.07", invoice);
    material("7.00", "1", "0", invoice);
    a->setTaxName(QStringLiteral("VAT"));
    b->setTaxName(QStringLiteral("VAT"));
    d->setTaxName(QStringLiteral("Reduced"));
    EXPECT_TRUE(invoice->differentTaxes().isEmpty()); // taxes off

    // The same invoice is asked again without a recomputation: the groups are worked out from the
    // lines and the current preference at each call.
    prefs->setTaxesEnabled(true);
    const QList<QVariantMap> groups = invoice->differentTaxes();
    // Five lines make four groups, since the untaxed line keeps a row of its own with rate and
    // amount zero.
    ASSERT_EQ(groups.size(), 4);
    const auto rate = [&](int i) { return groups[i].value(QStringLiteral("tax")).value<Decimal>(); };
    const auto name = [&](int i) { return groups[i].value(QStringLiteral("taxName")).toString(); };
    const auto amount = [&](int i) { return groups[i].value(QStringLiteral("amount")).value<Decimal>(); };
    // The two named 20 % lines form one group, the unnamed one its own; the
    // order of the two is not fixed.
    const int named = name(0) == QStringLiteral("VAT") ? 0 : 1;
    EXPECT_EQ(rate(named), dec("0.2"));
    // (10 + 20) × 0.2 = 6 for the two named lines; the unnamed line reaches the same amount with
    // 30 × 0.2, so only the name tells the two groups apart.
    EXPECT_EQ(amount(named), dec("6"));
    EXPECT_EQ(rate(1 - named), dec("0.2"));
    EXPECT_TRUE(name(1 - named).isEmpty());
    EXPECT_EQ(amount(1 - named), dec("6"));
    EXPECT_EQ(name(2), QStringLiteral("Reduced"));
    EXPECT_EQ(amount(2), dec("0.35"));
    EXPECT_EQ(rate(3), Decimal());
    EXPECT_EQ(amount(3), Decimal());
}

// A line's tax counts only above zero: a negative rate a file brings reads as
// no tax, so no row of taxes shows an amount the total leaves out, and the
// rows add up to the total.
TEST_F(InvoiceTest, ANegativeLineRateIsNoTaxAndTheRowsAddUpToTheTotal)
{
    settings(true, false);
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QVMaterial *withheld = material("240.00", "1", "-0.15", invoice);
    withheld->setTaxName(QStringLiteral("Withholding"));
    QVMaterial *taxed = material("90.00", "1", "0.08", invoice);
    taxed->setTaxName(QStringLiteral("Sales Tax"));
    invoice->updateCachedValues();

    EXPECT_EQ(withheld->tax(), Decimal::zero());
    // The name goes along with the rate: a line without tax shows no tax name, although
    // "Withholding" was set.
    EXPECT_TRUE(withheld->taxName().isEmpty());
    EXPECT_EQ(taxed->tax(), dec("0.08"));
    // 240 + 90 + 90 × 0.08 = 337.20. Counting the negative rate would take another 36 off.
    EXPECT_EQ(*invoice->total(), dec("337.20"));
    // The rows start from the subtotal because this invoice has no discount and no second tax; the
    // line taxes are all that separates it from the total.
    Decimal rows = *invoice->subTotal();
    for (const QVariantMap &group : invoice->differentTaxes()) {
        const Decimal amount = group.value(QStringLiteral("amount")).value<Decimal>();
        EXPECT_FALSE(amount.isNegative());
        EXPECT_FALSE(group.value(QStringLiteral("tax")).value<Decimal>().isNegative());
        rows = rows + amount;
    }
    EXPECT_EQ(rows, *invoice->total());
}

TEST_F(InvoiceTest, TotalInCurrencyGoesThroughTheRateRecord)
{
    QVCurrency *jpy = currency("JPY");
    QVCurrency *usd = currency("USD");
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    invoice->setTotal(dec("10.555"));
    // Without a conversion the total is not even rounded: the third decimal of 10.555 stays.
    EXPECT_EQ(invoice->totalInCurrency(euro), dec("10.555")); // its own currency: unchanged
    EXPECT_EQ(invoice->totalInCurrency(nullptr), dec("10.555"));
    // Without a stored rate the total stays unconverted, and reading it
    // makes no rate record.
    EXPECT_EQ(invoice->totalInCurrency(usd), dec("10.555"));
    EXPECT_TRUE(QVContextDatabase::fetchEntity(QStringLiteral("CurrencyRate"), context.get()).isEmpty());
    // Unlike reading the total, this call makes the record for the pair when none exists, as the
    // empty fetch just above shows.
    QVCurrencyRate *toYen = QVContextDatabase::getCurrencyRateFromCurrency(euro, jpy, context.get());
    toYen->setOneFromInTo(dec("160.37"));
    EXPECT_EQ(invoice->totalInCurrency(jpy), dec("1693")); // 1692.70... in whole yen
    EXPECT_EQ(invoice->totalInDefaultCurrency(), dec("10.555"));
}

TEST_F(InvoiceTest, ChangesThatAffectTheTotalsQueueTheInvoice)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    // The line starts without an invoice, so that linking it can be tested as a change of its own.
    QVMaterial *line = material("10", "1");
    document.queued.clear();

    // Clears the queue before each change, so the count belongs to that change alone and the queue
    // still holds its entry afterwards.
    const auto queuedBy = [&](const std::function<void()> &change) {
        document.queued.clear();
        change();
        return document.queued.size();
    };
    EXPECT_EQ(queuedBy([&] { invoice->setDiscount(dec("0.1")); }), 1);
    EXPECT_EQ(queuedBy([&] { invoice->setTaxes(dec("0.05")); }), 1);
    EXPECT_EQ(queuedBy([&] { invoice->setCalculationType(1); }), 1);
    EXPECT_EQ(queuedBy([&] { line->setInvoice(invoice); }), 1);
    // Storing the computed totals must not queue the invoice again, or each recomputation would
    // call for the next.
    EXPECT_EQ(queuedBy([&] { invoice->updateCachedValues(); }), 0);
    EXPECT_EQ(queuedBy([&] { payment(invoice, "5"); }), 0);
    EXPECT_EQ(queuedBy([&] { invoice->setNotes(QStringLiteral("thanks")); }), 0);
    // Taking a line away changes the totals of the invoice it leaves, so it is the former invoice
    // that is queued, as the next check confirms.
    EXPECT_EQ(queuedBy([&] { line->setInvoice(nullptr); }), 1);
    EXPECT_EQ(document.queued.value(0), invoice->objectID());

    // A document that may not be changed recomputes at once instead.
    document.locked = true;
    EXPECT_EQ(queuedBy([&] { invoice->setDiscount(dec("0.2")); }), 0);
    // The list of recomputed invoices is not cleared in this test, so a count of one also shows
    // that none of the earlier changes recomputed at once.
    EXPECT_EQ(document.recomputed.size(), 1);
}

TEST_F(InvoiceTest, SetDiscountWithoutValueStoresZero)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    invoice->setDiscount(std::nullopt);
    EXPECT_EQ(text(invoice->discount()), QStringLiteral("0"));
}

// Every key-value way of writing the discount keeps the setter's rule and
// its change hook; other keys are written as they are.
TEST_F(InvoiceTest, KeyValueWritesOfTheDiscountGoThroughItsSetter)
{
    const QString discount = QStringLiteral("discount");
    // An empty QVariant and one holding nullptr are different values, and both have to count as
    // "no value". The last entry reaches the discount through the invoice relationship of a line.
    const std::vector<std::pair<const char *, std::function<void(QVInvoice *)>>> writes = {
        {"value for key", [&](QVInvoice *i) { i->setValueForKey(QVariant(), discount); }},
        {"null marker", [&](QVInvoice *i) { i->setValueForKey(QVariant::fromValue(nullptr), discount); }},
        {"dictionary", [&](QVInvoice *i) { i->setValuesForKeysWithDictionary({{discount, QVariant()}}); }},
        {"key path", [&](QVInvoice *i) { i->setValueForKeyPath(QVariant(), discount); }},
        {"key path through an item",
         [&](QVInvoice *i) { material("1", "1", nullptr, i)->setValueForKeyPath(QVariant(), QStringLiteral("invoice.discount")); }},
    };
    for (const auto &[name, write] : writes) {
        SCOPED_TRACE(name);
        QVInvoice *invoice = make<QVInvoice>("Invoice");
        // Starting from 0.25 shows that the zero read later was written and is not just a default.
        invoice->setDiscount(dec("0.25"));
        // Setting 0.25 has already queued the invoice, so the queue has to be emptied before the
        // write under test.
        document.queued.clear();
        write(invoice);
        EXPECT_EQ(text(invoice->discount()), QStringLiteral("0"));
        EXPECT_EQ(document.queued.value(0), invoice->objectID()); // the change hook ran
    }
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    invoice->setValueForKey(QVariant::fromValue(dec("0.15")), discount);
    EXPECT_EQ(text(invoice->discount()), QStringLiteral("0.15"));
    invoice->setValueForKey(QVariant(), QStringLiteral("taxes"));
    // The rule belongs to the discount alone: writing no value to the taxes leaves them absent and
    // not zero.
    EXPECT_EQ(text(invoice->taxes()), QStringLiteral("absent"));

    // Undo puts back what was there before, absent included.
    QVInvoice *fresh = make<QVInvoice>("Invoice");
    // The changes from making the invoice are processed before the undo group is opened, so that
    // the group covers the discount alone.
    context->processPendingChanges();
    const std::optional<Decimal> before = fresh->discount();
    // With grouping by event off, the explicit begin and end mark the one group that undo() takes
    // back; it has to be closed before undo() is called.
    context->undoManager()->setGroupsByEvent(false);
    context->undoManager()->beginUndoGrouping();
    fresh->setValueForKey(QVariant::fromValue(dec("0.3")), discount);
    context->undoManager()->endUndoGrouping();
    context->undoManager()->undo();
    EXPECT_EQ(text(fresh->discount()), text(before));
}

TEST_F(InvoiceTest, ANewProjectMovesTheItemsAlong)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QList<QVMaterial *> lines{material("1", "1", nullptr, invoice), material("2", "1", nullptr, invoice),
                              material("3", "1", nullptr, invoice)};
    QVProject *project = make<QVProject>("Project");
    invoice->setProject(project);
    for (QVMaterial *line : lines)
        EXPECT_EQ(line->project(), project);
    // Only a new project is passed on to the lines. Clearing the invoice's project leaves them
    // with the one they had.
    invoice->setProject(nullptr);
    for (QVMaterial *line : lines)
        EXPECT_EQ(line->project(), project);
}

TEST_F(InvoiceTest, ItemsInTheOrderOfTheirList)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QVMaterial *cheap = material("1", "1", nullptr, invoice);
    QVMaterial *dear = material("9", "1", nullptr, invoice);
    // The sort index runs against the totals, so ordering by index and ordering by ascending total
    // give opposite lists and cannot be mistaken for each other.
    cheap->setSortIndex(2);
    dear->setSortIndex(1);
    EXPECT_EQ(invoice->itemsSortedBySortIndex(), (QList<QVItem *>{dear, cheap}));
    // sortedItemRelationships() follows the sort descriptors of the document's header at each call
    // and leaves the sort index aside.
    document.invoicesHeader.descriptors = {platform::SortDescriptor(QStringLiteral("total"), true)};
    EXPECT_EQ(invoice->sortedItemRelationships(), (QList<QVItem *>{cheap, dear}));
    document.invoicesHeader.descriptors = {platform::SortDescriptor(QStringLiteral("total"), false)};
    EXPECT_EQ(invoice->sortedItemRelationships(), (QList<QVItem *>{dear, cheap}));
    EXPECT_EQ(invoice->numberOfItems(), 2);
    EXPECT_EQ(invoice->valueForKey(QStringLiteral("numberOfItems")).toLongLong(), 2);
}

TEST_F(InvoiceTest, CachedTotalsSurviveSaveAndReopen)
{
    settings(true, false);
    QVInvoice *invoice = sampleInvoice();
    invoice->updateCachedValues();
    // The id is taken before reopening and turned into a URI, from which the new context finds its
    // own object for the same invoice. The old pointer is not used after reopen().
    const platform::ObjectID id = invoice->objectID();
    reopen();
    auto *again = dynamic_cast<QVInvoice *>(context->existingObjectWithID(
        *context->managedObjectIDForURIRepresentation(id.URIRepresentation())));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(text(again->total()), QStringLiteral("159.65"));
    EXPECT_EQ(again->items().size(), 2);
    // The subtotal is worked out again from the reloaded lines, 100.00 + 50.00, so the lines came
    // back with their amounts as well as the stored totals.
    EXPECT_EQ(again->cacheSubTotal(), dec("150.00"));
}
