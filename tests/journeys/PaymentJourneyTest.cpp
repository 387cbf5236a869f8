// Paying an invoice and reading its totals as the user does: the Add Payment
// panel's currency button clicked through the window system.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "controls/QVCurrencyPopUp.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QMenu>

#include "model/QVDecimalNumberBehavior.h"

namespace {

class PaymentJourney : public JourneyFixture {
protected:
    // The Add Payment panel of an open, unpaid invoice of the sample.
    QVInvoiceAddPaymentWindow *openAddPayment()
    {
        QVInvoicesController *invoices = document->invoicesController();
        if (!invoices)
            return nullptr;
        document->groupsController()->selectInvoices();
        QVInvoice *unpaid = nullptr;
        for (QVInvoice *invoice : document->database()->getInvoices()) {
            if (invoice->left() > platform::Decimal()) {
                unpaid = invoice;
                break;
            }
        }
        if (!unpaid)
            return nullptr;
        invoices->switchToInvoiceInfoView(unpaid);
        settle();
        invoices->actionAddPayment(nullptr);
        settle();
        QVInvoiceAddPaymentWindow *panel = invoices->addPaymentWindow();
        return panel && panel->isVisible() ? panel : nullptr;
    }
};

TEST_F(PaymentJourney, TheCurrencyButtonListsEachCurrencyOnce)
{
    QVInvoiceAddPaymentWindow *panel = openAddPayment();
    ASSERT_NE(panel, nullptr);
    QVCurrencyPopUp *button = firstView<QVCurrencyPopUp>(panel);
    ASSERT_NE(button, nullptr);
    click(button);
    auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr) << "the click opens the currency menu";
    QStringList codes;
    for (QAction *action : shown->actions())
        codes << action->text();
    shown->hide();
    settle();

    QStringList stored;
    for (QVCurrency *currency : document->database()->getCurrenciesSortedByCode())
        stored << currency->code();
    EXPECT_EQ(codes, stored);
    EXPECT_EQ(codes.removeDuplicates(), 0) << codes.join(u' ').toStdString();
}

// The sample bills one client in euros: its invoices total converts at the
// sample's stored rate, and without that rate it is left out and named.
TEST_F(PaymentJourney, TheInvoicesTotalConvertsAtTheStoredRateOrNamesWhatItLeftOut)
{
    QVDatabase *db = document->database();
    QVCurrency *usd = db->getDefaultCurrency();
    QVCurrency *eur = db->getCurrencyWithCode(QStringLiteral("EUR"));
    ASSERT_TRUE(usd && eur && usd->code() == QStringLiteral("USD"));
    QList<QVInvoice *> live;
    platform::Decimal dollars;
    platform::Decimal euros;
    int inEuros = 0;
    for (QVInvoice *invoice : db->getInvoicesInArchive(false)) {
        live.append(invoice);
        const platform::Decimal total = invoice->total().value_or(platform::Decimal());
        if (invoice->currency() == eur) {
            euros = euros.add(total);
            ++inEuros;
        } else {
            dollars = dollars.add(total);
        }
    }
    ASSERT_GT(inEuros, 0);
    QVCurrencyRate *rate = nullptr;
    for (platform::ManagedObject *object : db->fetchEntityCustom(QStringLiteral("CurrencyRate"))) {
        auto *r = dynamic_cast<QVCurrencyRate *>(object);
        if (r && r->currFrom() == eur && r->currTo() == usd)
            rate = r;
    }
    ASSERT_TRUE(rate && rate->oneFromInTo()) << "the sample holds a rate from EUR to USD";
    const QVDecimalNumberBehavior cents = QVDecimalNumberBehavior::behaviorWithCurrencyCode(QStringLiteral("USD"));

    QMap<QString, int> leftOut;
    const platform::Decimal converted = QVInvoiceGridView::sumOfTotals(live, usd, &leftOut);
    EXPECT_EQ(converted.compare(dollars.add(euros.multiply(*rate->oneFromInTo(), &cents), &cents)), 0)
        << converted.toString().toStdString();
    EXPECT_TRUE(leftOut.isEmpty());

    document->groupsController()->selectInvoices();
    settle();
    QVInvoiceGridView *grid = document->invoicesController()->gridView();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->headerLine().contains(QStringLiteral("without a rate"))) << grid->headerLine().toStdString();

    rate->setOneFromInTo(std::nullopt);
    leftOut.clear();
    EXPECT_EQ(QVInvoiceGridView::sumOfTotals(live, usd, &leftOut).compare(dollars), 0);
    EXPECT_EQ(leftOut, (QMap<QString, int>{{QStringLiteral("EUR"), inEuros}}));
    const QString line = grid->headerLine();
    EXPECT_TRUE(line.contains(QStringLiteral("%1 invoice%2 in EUR without a rate")
                                  .arg(inEuros)
                                  .arg(inEuros == 1 ? QString() : QStringLiteral("s"))))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("5,879.58"))) << "no euro passes for a dollar";
}

} // namespace
