// The cached totals of many invoices computed at once must be exactly those
// each invoice computes on its own: on a varied document (taxes on and off,
// both calculation types, discounts, second taxes, four currencies with 0, 2
// and 3 digits, prices on the rounding edge, timers with unfinished minutes),
// and in contexts whose loaded lines are stale or changed.
#include "ModelTestFixture.h"

#include "platform/store/EntityDescription.h"

#include <QMap>

using namespace modeltest;
using platform::Context;
using platform::Decimal;

namespace {

class InvoiceTotalsTest : public ModelTest {
protected:
    std::unique_ptr<Context> freshContext()
    {
        return Context::create(store, Context::ConcurrencyType::Confinement);
    }

    // The six totals of each invoice, exactly (digits and exponent).
    static QMap<qint64, QString> totalsOf(const QList<QVInvoice *> &invoices)
    {
        QMap<qint64, QString> out;
        for (QVInvoice *invoice : invoices) {
            QStringList six;
            for (const std::optional<Decimal> &value : {invoice->subTotal(), invoice->itemTaxes(), invoice->totalDiscount(),
                                                        invoice->totalTax2(), invoice->total(), invoice->totalTaxes()})
                six << (value ? value->toString() : QStringLiteral("absent"));
            out.insert(invoice->objectID().key(), six.join(QLatin1Char(' ')));
        }
        return out;
    }

    static QList<QVInvoice *> everyInvoice(Context *c)
    {
        QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(c);
        for (QVRecurringInvoice *recurring : QVContextDatabase::getRecurringInvoicesInContext(c))
            invoices.append(recurring);
        return invoices;
    }

    static int loadedLines(Context *c)
    {
        int count = 0;
        for (platform::ManagedObject *o : c->registeredObjects()) {
            if (!o->isFault() && o->entity()->rootEntity()->name() == QLatin1String("Item"))
                ++count;
        }
        return count;
    }

    // Each invoice on its own in one fresh context, all at once in another;
    // answers both.
    std::pair<QMap<qint64, QString>, QMap<qint64, QString>> computeBothWays()
    {
        auto single = freshContext();
        auto bulk = freshContext();
        const QList<QVInvoice *> one = everyInvoice(single.get());
        for (QVInvoice *invoice : one)
            invoice->updateCachedValues();
        const QList<QVInvoice *> all = everyInvoice(bulk.get());
        QVInvoice::updateCachedValuesOfInvoices(all);
        // The lines were read from the store, not loaded one by one.
        EXPECT_EQ(loadedLines(bulk.get()), 0);
        return {totalsOf(one), totalsOf(all)};
    }

    void writeVariedDocument()
    {
        currency("EUR", true);
        QList<QVClient *> clients{nullptr};
        for (const char *code : {"USD", "JPY", "KWD"}) {
            QVClient *client = make<QVClient>("Client");
            client->setCurrencyRelationship(currency(code));
            clients.append(client);
        }
        clients.append(make<QVClient>("Client")); // the default currency
        const char *const prices[] = {"0.005", "0.015", "2.675", "19.99", "1234.565", "-5.00", nullptr, "0.125"};
        const char *const quantities[] = {"1", "2.5", "0", "3", "0.333"};
        const char *const discounts[] = {nullptr, "0.1", "0.125", "0.333"};
        const char *const taxes[] = {nullptr, "0", "0.19", "0.07", "-0.05", "0.075"};
        const qint64 seconds[] = {-1, 59, 60, 3599, 5400, 7261};
        int n = 0;
        for (int type = 0; type < 2; ++type) {
            for (const char *discount : {(const char *)nullptr, "0.05", "0.125"}) {
                for (const char *second : {(const char *)nullptr, "0.075", "0.2"}) {
                    for (QVClient *client : clients) {
                        QVInvoice *invoice = make<QVInvoice>(n % 17 == 0 ? "RecurringInvoice" : "Invoice");
                        invoice->setClient(client);
                        invoice->setCalculationType(type);
                        if (discount)
                            invoice->setDiscount(dec(discount));
                        if (second)
                            invoice->setTaxes(dec(second));
                        for (int l = 0; l < n % 7; ++l, ++n) {
                            QVItem *line = nullptr;
                            if (n % 3 == 2) {
                                QVTimer *timer = make<QVTimer>("Timer");
                                if (seconds[n % 6] >= 0)
                                    timer->setSeconds(seconds[n % 6]);
                                line = timer;
                            } else {
                                QVMaterial *material = make<QVMaterial>("Material");
                                material->setQuantity(dec(quantities[n % 5]));
                                line = material;
                            }
                            if (const char *price = prices[n % 8])
                                line->setPrice(dec(price));
                            if (const char *off = discounts[n % 4])
                                line->setDiscount(dec(off));
                            if (const char *tax = taxes[n % 6])
                                line->setTax(dec(tax));
                            line->setInvoice(invoice);
                        }
                        ++n;
                    }
                }
            }
        }
        ASSERT_TRUE(context->save());
    }
};

} // namespace

TEST_F(InvoiceTotalsTest, TotalsAtOnceEqualEachInvoiceOnItsOwnForEveryTaxSetting)
{
    writeVariedDocument();
    for (const auto &[enabled, combined] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, false}}) {
        SCOPED_TRACE(testing::Message() << "taxes " << enabled << " combined " << combined);
        settings(enabled, combined);
        ASSERT_TRUE(context->save());
        const auto [single, bulk] = computeBothWays();
        ASSERT_EQ(single.size(), 90);
        EXPECT_EQ(single, bulk);
    }
}

// Lines this context loaded before another one moved or changed them, lines
// changed here and not saved, and invoices whose lines are loaded: the
// totals at once still follow each invoice's own reading of its lines.
TEST_F(InvoiceTotalsTest, StaleAndChangedLinesCountAsEachInvoiceCountsThem)
{
    currency("EUR", true);
    settings(true, false);
    QVInvoice *first = make<QVInvoice>("Invoice");
    QVInvoice *second = make<QVInvoice>("Invoice");
    QVInvoice *third = make<QVInvoice>("Invoice");
    QVMaterial *moved = material("10.00", "1", "0.19", first);
    QVMaterial *repriced = material("20.00", "2", "0.07", first);
    QVMaterial *other = material("30.00", "1", "0.19", second);
    material("40.00", "1", nullptr, third);
    ASSERT_TRUE(context->save());

    auto single = freshContext();
    auto bulk = freshContext();
    // Both have the line that will move, as it is now.
    for (Context *c : {single.get(), bulk.get()})
        ASSERT_NE(c->existingObjectWithID(moved->objectID()), nullptr);
    // Another context moves it and reprices a line, and saves.
    moved->setInvoice(second);
    repriced->setPrice(dec("25.55"));
    ASSERT_TRUE(context->save());

    const auto compare = [&](const QList<platform::ObjectID> &ids) {
        QList<QVInvoice *> one, all;
        for (const platform::ObjectID &id : ids) {
            one.append(dynamic_cast<QVInvoice *>(single->existingObjectWithID(id)));
            all.append(dynamic_cast<QVInvoice *>(bulk->existingObjectWithID(id)));
        }
        for (QVInvoice *invoice : one)
            invoice->updateCachedValues();
        QVInvoice::updateCachedValuesOfInvoices(all);
        EXPECT_EQ(totalsOf(one), totalsOf(all));
    };
    const QList<platform::ObjectID> ids{first->objectID(), second->objectID(), third->objectID()};
    compare(ids);
    // The stale line counts nowhere: its first invoice no longer has its
    // row, and its row's invoice is not where the loaded line belongs.
    EXPECT_EQ(dynamic_cast<QVInvoice *>(bulk->existingObjectWithID(first->objectID()))->subTotal(), dec("51.10"));
    EXPECT_EQ(dynamic_cast<QVInvoice *>(bulk->existingObjectWithID(second->objectID()))->subTotal(), dec("30.00"));

    // Changed here and not saved (the same change in both), and an invoice
    // whose lines are loaded.
    for (Context *c : {single.get(), bulk.get()}) {
        auto *line = dynamic_cast<QVItem *>(c->existingObjectWithID(other->objectID()));
        line->setPrice(dec("31.005"));
        dynamic_cast<QVInvoice *>(c->existingObjectWithID(third->objectID()))->items();
    }
    compare(ids);
}

// Most of the invoices of a larger document at once: their lines are read in
// one pass over every line rather than by the index, with the same totals.
TEST_F(InvoiceTotalsTest, ManyInvoicesAtOnceReadInOnePassEqualEachOnItsOwn)
{
    for (int copy = 0; copy < 3; ++copy)
        writeVariedDocument();
    settings(true, false);
    ASSERT_TRUE(context->save());
    const auto [single, bulk] = computeBothWays();
    ASSERT_EQ(single.size(), 270);
    EXPECT_EQ(single, bulk);
}
