// The default currency and the currency of a code are looked up for every
// amount shown; the answers kept between lookups never outlive a change.
#include "DatabaseTestFixture.h"

#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"

using namespace databasetest;

TEST_F(DatabaseTest, AnInvoiceWithoutClientCurrencyFollowsEveryChangeOfTheDefaultAtOnce)
{
    QVCurrency *eur = currency("EUR", true);
    QVCurrency *usd = currency("USD", false);
    ASSERT_TRUE(context->save());
    QVInvoice *invoice = db.createInvoice();
    QVPayment *payment = db.createPayment();
    payment->setCurrencyCode(QStringLiteral("USD"));
    EXPECT_EQ(invoice->currency(), eur);
    EXPECT_EQ(payment->currency(), usd);

    // Within the same event, without a save or a notice in between.
    eur->setIsDefault(false);
    usd->setIsDefault(true);
    EXPECT_EQ(invoice->currency(), usd);
    EXPECT_EQ(db.getDefaultCurrency(), usd);
    usd->setCode(QStringLiteral("CHF"));
    EXPECT_EQ(payment->currency(), nullptr);
    EXPECT_EQ(db.getCurrencyWithCode(QStringLiteral("CHF")), usd);

    // Gone: the next default is found, never the deleted one.
    context->deleteObject(usd);
    eur->setIsDefault(true);
    EXPECT_EQ(invoice->currency(), eur);
    // A client's own currency comes first, as always.
    QVClient *client = db.createClient();
    QVCurrency *gbp = currency("GBP", false);
    client->setCurrencyRelationship(gbp);
    invoice->setClient(client);
    EXPECT_EQ(invoice->currency(), gbp);
    client->setCurrencyRelationship(nullptr);
    EXPECT_EQ(invoice->currency(), eur);

    // Another context's save shows at the next lookup.
    auto other = platform::Context::create(context->persistentStorePointer(),
                                           platform::Context::ConcurrencyType::Confinement);
    ASSERT_TRUE(context->save());
    EXPECT_EQ(db.getDefaultCurrency(), eur);
    for (QVCurrency *c : QVContextDatabase::getCurrenciesInContext(other.get()))
        c->setIsDefault(c->code() == QLatin1String("GBP"));
    ASSERT_TRUE(other->save());
    EXPECT_EQ(db.getDefaultCurrency(), gbp);
}
