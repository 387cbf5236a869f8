/*
 * Checks the amounts, currency, tax comparison and conversions of invoice lines, and what else a
 * change to a line sets off. Lines are built in the fixture's context and changed through their
 * setters, and the results are read back as exact decimals. Side effects are read from two
 * recorders in the fixture: document, which lists invoices queued or recomputed, and pool, which
 * lists running and deleted timers. Setup also goes through the setters and can leave entries
 * there, so tests that count queued invoices empty that list just before the change they measure.
 */
#include "ModelTestFixture.h"

using namespace modeltest;
using platform::Decimal;

namespace {

class ItemTest : public ModelTest {
protected:
    // Seconds may be absent, which differs from zero in storage, and a null discount leaves that
    // attribute unset instead of storing 0.
    QVTimer *timer(const char *price, std::optional<qint64> seconds, const char *discount = nullptr)
    {
        QVTimer *t = make<QVTimer>("Timer");
        t->setPrice(dec(price));
        t->setSeconds(seconds);
        if (discount)
            t->setDiscount(dec(discount));
        return t;
    }
};

} // namespace

TEST_F(ItemTest, LineAmountsAreNotRounded)
{
    QVMaterial *m = material("10.00", "3");
    m->setDiscount(dec("0.125"));
    EXPECT_EQ(m->discountInCash(), dec("1.25"));
    EXPECT_EQ(m->priceWithDiscount(), dec("8.75"));
    EXPECT_EQ(m->total(), dec("26.25"));
    // The computed amounts must also be reachable by key, with the Decimal carried in the
    // QVariant.
    EXPECT_EQ(m->valueForKey(QStringLiteral("total")).value<Decimal>(), dec("26.25"));
    EXPECT_EQ(m->valueForKey(QStringLiteral("totalQuantity")).value<Decimal>(), dec("3"));

    QVMaterial *quarter = material("10", "3");
    quarter->setDiscount(dec("0.25"));
    EXPECT_EQ(quarter->total(), dec("22.5"));
    // A zero quantity and a missing discount both give a zero amount, not an absent one.
    EXPECT_EQ(material("10", "0")->total(), Decimal());
    EXPECT_EQ(material("10", "1")->discountInCash(), Decimal()); // no discount
}

// The price is per hour, and seconds beyond the last full minute are dropped before multiplying.
// 3599 s count as 59 minutes, so at 60 an hour the line costs 59, and 90 s cost 1.
TEST_F(ItemTest, TimersAreChargedByTheWholeMinute)
{
    struct Case {
        const char *price;
        std::optional<qint64> seconds;
        const char *discount;
        const char *total;
    };
    // The first total is 100 * 59 / 60, which never ends, so it is spelled out to the last digit
    // the decimal type keeps. With a discount, 50 less a tenth is 45 for the full hour. Absent
    // seconds cost nothing.
    const Case cases[] = {
        {"100", 3599, nullptr, "98.333333333333333333333333333333333333"},
        {"100", 59, nullptr, "0"},
        {"60", 90, nullptr, "1"},
        {"60", 3599, nullptr, "59"},
        {"50", 3600, "0.1", "45"},
        {"60", std::nullopt, nullptr, "0"},
    };
    for (const Case &c : cases) {
        // The -1 only labels absent seconds in a failure message, to tell them from a real zero.
        SCOPED_TRACE(testing::Message() << c.price << " for " << c.seconds.value_or(-1) << " s");
        QVTimer *t = timer(c.price, c.seconds, c.discount);
        EXPECT_EQ(t->total(), dec(c.total));
    }
    EXPECT_EQ(timer("50", 3600, "0.1")->priceWithDiscount(), dec("45"));
    // The quantity of a timer is its raw seconds, including the 30 that are not charged.
    EXPECT_EQ(timer("60", 90)->valueForKey(QStringLiteral("totalQuantity")).toLongLong(), 90);
}

// 3725 s are 1 h, 2 min and 5 s. Setting the hours keeps the rest, 7200 + 125 = 7325, while
// setting the minutes drops the odd seconds, 3600 + 600 = 4200.
TEST_F(ItemTest, HoursAndMinutesOfATimer)
{
    QVTimer *t = timer("1", 3725);
    EXPECT_EQ(t->hours(), 1);
    EXPECT_EQ(t->minutes(), 2);
    t->setHours(2);
    EXPECT_EQ(t->secondsIntegerValue(), 7325);
    t->setSecondsIntegerValue(3725);
    t->setMinutes(10);
    EXPECT_EQ(t->secondsIntegerValue(), 4200);
    t->setSeconds(std::nullopt);
    EXPECT_EQ(t->secondsIntegerValue(), 0);
}

// Unlike a timer's total, an interval is charged to the second: 90 s at 60 an hour give 1.5, where
// whole minutes would give 1. The timer's discount of 0.5 would have halved it to 0.75.
TEST_F(ItemTest, IntervalsCountEverySecondAndIgnoreTheDiscount)
{
    platform::ScopedFixedClock clock(platform::Date(1'700'000'000));
    QVTimer *t = timer("60", 0, "0.5");
    QVTimerInterval *run = make<QVTimerInterval>("TimerInterval");
    run->setTimerRelationship(t);
    run->setStart(platform::Date(1'700'000'000 - 90));
    run->setEnd(platform::Date(1'700'000'000));
    EXPECT_EQ(run->time(), 90);
    EXPECT_EQ(run->total(), dec("1.5"));

    // Without an end the interval is still running and is measured up to the clock, so advancing
    // the clock by 15 s turns 30 into 45 with no write to the object.
    QVTimerInterval *running = make<QVTimerInterval>("TimerInterval");
    running->setTimerRelationship(t);
    running->setStart(platform::Date(1'700'000'000 - 30));
    EXPECT_EQ(running->time(), 30);
    clock.advance(15);
    EXPECT_EQ(running->time(), 45);
    EXPECT_EQ(t->lastTimerInterval(), running);

    QVTimerInterval *unstarted = make<QVTimerInterval>("TimerInterval");
    EXPECT_EQ(unstarted->time(), 0);
    EXPECT_EQ(unstarted->total(), Decimal()); // no timer
    EXPECT_EQ(timer("1", 0)->lastTimerInterval(), nullptr);
}

TEST_F(ItemTest, TaxComparison)
{
    QVMaterial *a = material("1");
    QVMaterial *b = material("1");
    EXPECT_EQ(a->compareTaxes(b), 0);
    EXPECT_EQ(a->compareTaxes(nullptr), -1);
    a->setTax(dec("0.2"));
    b->setTax(dec("0.20"));
    a->setTaxName(QStringLiteral(""));
    EXPECT_EQ(a->compareTaxes(b), 0); // an empty name and no name are both empty
    a->setTaxName(QStringLiteral("VAT"));
    EXPECT_EQ(a->compareTaxes(b), -1);
    b->setTaxName(QStringLiteral("VAT"));
    EXPECT_EQ(a->compareTaxes(b), 0);
    b->setTax(dec("0.19"));
    EXPECT_EQ(a->compareTaxes(b), -1);
}

// An invoiced line takes the currency of the invoice's client, a line without an invoice that of
// its project's client, and both fall back to the default, here EUR.
TEST_F(ItemTest, CurrencyOfALine)
{
    QVCurrency *euro = currency("EUR", true);
    QVCurrency *usd = currency("USD");
    QVCurrency *chf = currency("CHF");
    QVClient *invoiceClient = make<QVClient>("Client");
    invoiceClient->setCurrencyRelationship(usd);
    QVClient *projectClient = make<QVClient>("Client");
    projectClient->setCurrencyRelationship(chf);
    QVProject *project = make<QVProject>("Project");
    project->setClient(projectClient);
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    invoice->setClient(invoiceClient);

    QVMaterial *line = material("1");
    EXPECT_EQ(line->currency(), euro);
    line->setProject(project);
    EXPECT_EQ(line->currency(), chf);
    line->setInvoice(invoice);
    EXPECT_EQ(line->currency(), usd);
    invoice->setClient(nullptr);
    EXPECT_EQ(line->currency(), euro); // the project does not count once invoiced
}

TEST_F(ItemTest, EveryChangeStampsTheLineAndAmountChangesQueueItsInvoice)
{
    // A clock that stands still lets the stamps be compared for equality.
    platform::ScopedFixedClock clock(platform::Date(1'700'000'000));
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QVMaterial *m = material("10", "2");
    QVTimer *t = timer("60", 120);
    EXPECT_EQ(m->added(), platform::Date(1'700'000'000));
    EXPECT_EQ(m->updateDate(), platform::Date(1'700'000'000));
    m->setInvoice(invoice);
    t->setInvoice(invoice);

    // Emptying the list first means the size answered counts only what this change queued.
    const auto queuedBy = [&](const std::function<void()> &change) {
        document.queued.clear();
        change();
        return document.queued.size();
    };
    struct Case {
        const char *what;
        std::function<void()> change;
        qsizetype queued;
    };
    // The cases run in order on the same two lines, so their changes add up. Only what enters the
    // invoice's totals may queue it; a name, an SKU or a sort place must not.
    const Case cases[] = {
        {"price", [&] { m->setPrice(dec("11")); }, 1},
        {"tax", [&] { m->setTax(dec("0.2")); }, 1},
        {"discount", [&] { m->setDiscount(dec("0.1")); }, 1},
        {"quantity", [&] { m->setQuantity(dec("3")); }, 1},
        {"seconds", [&] { t->setSecondsIntegerValue(180); }, 1},
        {"timer price", [&] { t->setPrice(dec("70")); }, 1},
        {"timer discount", [&] { t->setDiscount(dec("0.5")); }, 1},
        {"name", [&] { m->setName(QStringLiteral("Paper")); }, 0},
        {"sku", [&] { t->setSku(QStringLiteral("T-1")); }, 0},
        {"sort place", [&] { m->setInvoiceSortIndex(4); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Moving the clock before each change makes all earlier stamps old, so a stamp equal to
        // now can only come from this change.
        clock.advance(60);
        EXPECT_EQ(queuedBy(c.change), c.queued);
        // A case touches either the material or the timer, so one of the two stamps is enough.
        EXPECT_EQ(m->updateDate() == platform::Clock::now() || t->updateDate() == platform::Clock::now(), true);
    }
    EXPECT_EQ(document.queued.size(), 0);

    // A line on no invoice queues nothing.
    QVMaterial *loose = material("1");
    EXPECT_EQ(queuedBy([&] { loose->setPrice(dec("2")); }), 0);

    // A document that may not be changed recomputes the invoice at once.
    document.locked = true;
    EXPECT_EQ(queuedBy([&] { m->setDiscount(dec("0.2")); }), 0);
    // value(0) answers a default ID if nothing was recomputed, so the test fails there instead of
    // reading past the end.
    EXPECT_EQ(document.recomputed.value(0), invoice->objectID());
}

// Putting a line on an invoice overwrites the line's project only if the invoice has one. The
// project is stored on the line itself, which is why it stays after the line leaves the invoice.
TEST_F(ItemTest, ALineOnAnInvoiceFollowsTheInvoicesProject)
{
    QVProject *own = make<QVProject>("Project");
    QVProject *other = make<QVProject>("Project");
    QVInvoice *withProject = make<QVInvoice>("Invoice");
    withProject->setProject(other);
    QVInvoice *withoutProject = make<QVInvoice>("Invoice");
    QVMaterial *m = material("1");
    m->setProject(own);
    m->setInvoice(withoutProject);
    EXPECT_EQ(m->project(), own);
    m->setInvoice(withProject);
    EXPECT_EQ(m->project(), other);
    m->setInvoice(nullptr);
    EXPECT_EQ(m->project(), other);
}

// Renaming a running timer leaves it in the pool; putting it on an invoice removes it, exactly
// once.
TEST_F(ItemTest, ATimerPutOnAnInvoiceStops)
{
    QVTimer *t = timer("60", 0);
    pool.running.append(t);
    t->setName(QStringLiteral("still running"));
    EXPECT_TRUE(pool.deleted.isEmpty());
    t->setInvoice(make<QVInvoice>("Invoice"));
    EXPECT_EQ(pool.deleted, QList<QVTimer *>{t});
    EXPECT_FALSE(pool.timerIsActive(t));
}

TEST_F(ItemTest, ConversionsBetweenKinds)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QVProject *project = make<QVProject>("Project");
    QVMaterial *m = material("12.5", "2", "0.2");
    m->setName(QStringLiteral("Design"));
    m->setSku(QStringLiteral("D-1"));
    m->setDiscount(dec("0.1"));
    m->setTaxName(QStringLiteral("VAT"));
    m->setProject(project);
    m->setInvoice(invoice);

    QVTimer *asTimer = m->copyAsTimer();
    ASSERT_NE(asTimer, nullptr);
    EXPECT_EQ(asTimer->name(), QStringLiteral("Design"));
    EXPECT_EQ(asTimer->sku(), QStringLiteral("D-1"));
    EXPECT_EQ(asTimer->price(), dec("12.5"));
    EXPECT_EQ(asTimer->discount(), dec("0.1"));
    EXPECT_EQ(asTimer->tax(), dec("0.2"));
    EXPECT_EQ(asTimer->taxName(), QStringLiteral("VAT"));
    EXPECT_EQ(asTimer->invoice(), invoice);
    EXPECT_EQ(asTimer->project(), project);
    // The quantity of 2 is not turned into time: the new timer has no seconds to charge, so its
    // total is zero until some are set.
    EXPECT_EQ(asTimer->total(), Decimal());
    // 12.5 less a tenth is 11.25, times 2 is 22.5.
    EXPECT_EQ(m->total(), dec("22.5")); // the source stays

    asTimer->setSecondsIntegerValue(3600);
    QVMaterial *back = asTimer->copyAsMaterial();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->quantity(), dec("1")); // the model's default
    EXPECT_EQ(back->price(), dec("12.5"));
    EXPECT_EQ(back->invoice(), invoice);

    // Between two materials the quantity is carried over; only a copy from a timer starts at the
    // default of 1, even when the timer holds a full hour.
    QVMaterial *same = m->copyAsMaterial();
    EXPECT_EQ(same->quantity(), dec("2"));

    QVInventory *entry = asTimer->copyAsInventory();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->isMaterial(), false);
    // On a line the tax is a plain rate, while on a catalogue entry tax() is a linked QVTax. The
    // copied rate therefore goes to customTax and no link is made.
    EXPECT_EQ(entry->customTax(), dec("0.2"));
    EXPECT_EQ(entry->tax(), nullptr);
    EXPECT_EQ(entry->name(), QStringLiteral("Design"));
    EXPECT_EQ(entry->discount(), dec("0.1"));
    EXPECT_EQ(m->copyAsInventory()->isMaterial(), true);
}

TEST_F(ItemTest, CatalogueEntries)
{
    QVInventory *entry = QVContextDatabase::createInventoryInContext(context.get());
    EXPECT_EQ(entry->isMaterial(), true);
    entry->setPrice(dec("80"));
    EXPECT_EQ(entry->discountInCash(), Decimal());
    EXPECT_EQ(entry->priceWithDiscount(), dec("80"));
    entry->setDiscount(dec("0.25"));
    EXPECT_EQ(entry->discountInCash(), dec("20"));
    EXPECT_EQ(entry->priceWithDiscount(), dec("60"));
    EXPECT_EQ(entry->valueForKey(QStringLiteral("priceWithDiscount")).value<Decimal>(), dec("60"));
    entry->setPrice(std::nullopt);
    // Without a price the discount is still zero, but the discounted price is absent, so callers
    // must check it before use.
    EXPECT_EQ(entry->discountInCash(), Decimal());
    EXPECT_FALSE(entry->priceWithDiscount().has_value());

    entry->setPrice(dec("80"));
    entry->setName(QStringLiteral("Paper"));
    entry->setCustomTax(dec("0.07"));
    QVTax *vat = make<QVTax>("Tax");
    vat->setName(QStringLiteral("VAT"));
    vat->setValue(dec("0.2"));
    // A linked tax wins over the custom rate: 0.2 is used although 0.07 is set.
    entry->setTax(vat);
    EXPECT_EQ(entry->taxValue(), dec("0.2"));
    // The new line takes the linked tax's rate and name and the entry's discount, so one unit
    // costs 80 - 20 = 60. It belongs to no invoice or project yet.
    auto *item = dynamic_cast<QVMaterial *>(entry->createItem());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->quantity(), dec("1"));
    EXPECT_EQ(item->tax(), dec("0.2"));
    EXPECT_EQ(item->taxName(), QStringLiteral("VAT"));
    EXPECT_EQ(item->total(), dec("60"));
    EXPECT_EQ(item->invoice(), nullptr);
    EXPECT_EQ(item->project(), nullptr);

    entry->setTax(nullptr);
    // An entry with no kind set creates a timer, and with the link gone the rate falls back to the
    // custom 0.07, which has no name.
    entry->setIsMaterial(std::nullopt);
    EXPECT_EQ(entry->taxValue(), dec("0.07"));
    auto *timed = dynamic_cast<QVTimer *>(entry->createItem());
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->seconds(), 0);
    EXPECT_EQ(timed->tax(), dec("0.07"));
    EXPECT_TRUE(timed->taxName().isEmpty());
    EXPECT_EQ(timed->total(), Decimal());
}

TEST_F(ItemTest, DeletingALineQueuesItsInvoiceAndSaves)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QVMaterial *line = material("10", "1", nullptr, invoice);
    ASSERT_TRUE(context->save());
    context->undoManager()->closeEventGroup(); // the event that made them is over
    // Adding the line to the invoice may have queued it already; only the deletion should count
    // below.
    document.queued.clear();
    QVContextDatabase::beginUndoGroupingWithName(QStringLiteral("Delete Item"), context.get());
    context->deleteObject(line);
    // Pending changes are worked through while the undo group is still open, so that the single
    // undo() below takes back the whole deletion.
    context->processPendingChanges();
    QVContextDatabase::endUndoGroupingInContext(context.get());
    EXPECT_EQ(document.queued.size(), 1);
    EXPECT_TRUE(invoice->items().isEmpty());
    EXPECT_EQ(line->currency(), nullptr);
    EXPECT_TRUE(context->save());
    // Undo has to work even after the deletion was saved: the same object returns to the invoice
    // with its added date.
    context->undoManager()->undo();
    EXPECT_EQ(invoice->items(), QList<QVItem *>{line});
    EXPECT_TRUE(line->added().has_value());
}

