// Paying an invoice and reading its totals as the user does: the Add Payment
// panel's currency button clicked through the window system.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QMenu>

#include <algorithm>

#include "model/QVDecimalNumberBehavior.h"

namespace {

// Drives the Add Payment panel with clicks and keys, then checks the payments stored on the
// invoice, the rows of the currency menu and the total over many invoices. openAddPayment serves
// the currency menu test; the test on repeated openings has its own opener, because it goes back
// and forth between two chosen invoices. The totals test opens no panel: it works out the expected
// sum from the model and compares it with the grid's, first with the stored rate and then with
// that rate's value removed.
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
            // Takes the first invoice with something left, in any currency.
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
        // A panel that exists but is hidden counts as not opened.
        return panel && panel->isVisible() ? panel : nullptr;
    }
};

// However the last panel went (Done clicked, Return, Escape, Cancel
// clicked), the next one offers its amount selected: what the user types
// replaces it, and Return records what was typed.
TEST_F(PaymentJourney, EachOpeningOffersItsAmountSelectedHoweverTheLastOneWent)
{
    QVInvoicesController *invoices = document->invoicesController();
    ASSERT_NE(invoices, nullptr);
    document->groupsController()->selectInvoices();
    // More than 300 left keeps both invoices unpaid through all four rounds: the first is paid
    // 55.5 twice, 111 in all, and the second is paid 5 four times, 20 in all.
    QList<QVInvoice *> unpaid;
    for (QVInvoice *invoice : document->database()->getInvoices())
        if (invoice->left() > platform::Decimal(300) && invoice->currency()
            && invoice->currency()->code() == QStringLiteral("USD"))
            unpaid.append(invoice);
    ASSERT_GE(unpaid.size(), 2) << "the sample has two dollar invoices with more than 300 left";
    QVInvoice *first = unpaid.at(0);
    QVInvoice *second = unpaid.at(1);
    const auto openOn = [&](QVInvoice *invoice) -> QVInvoiceAddPaymentWindow * {
        invoices->switchToInvoiceInfoView(invoice);
        settle();
        invoices->actionAddPayment(nullptr);
        QVInvoiceAddPaymentWindow *panel = invoices->addPaymentWindow();
        // Add Payment may show its panel a little later, so this waits for it, then activates it
        // so that the typing lands there.
        if (!panel || !waitFor([panel] { return panel->isVisible(); }))
            return nullptr;
        showAndActivate(panel);
        return panel;
    };
    // Sorted, so that two lists compare equal whatever order payments() gives. A payment without
    // an amount counts as zero.
    const auto paidOf = [](QVInvoice *invoice) {
        QList<platform::Decimal> amounts;
        for (QVPayment *payment : invoice->payments())
            amounts.append(payment->amount().value_or(platform::Decimal()));
        std::sort(amounts.begin(), amounts.end());
        return amounts;
    };

    enum class Way { DoneClicked, Return, Escape, CancelClicked };
    const struct {
        const char *name;
        Way way;
    } cases[] = {{"Done clicked", Way::DoneClicked},
                 {"Return", Way::Return},
                 {"Escape", Way::Escape},
                 {"Cancel clicked", Way::CancelClicked}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The panel may be deleted as it closes, and a guarded pointer then reads null. The waits
        // below take either null or hidden as gone.
        QPointer<QVInvoiceAddPaymentWindow> panel = openOn(first);
        ASSERT_TRUE(panel) << "Add Payment opens its panel";
        ZVTextField *amount = panel->amountField()->field()->field();
        // No select-all comes first, on purpose for this check: the text reads 55.5 only if the
        // offered amount was already selected.
        type(QStringLiteral("55.5"));
        ASSERT_EQ(amount->text(), QStringLiteral("55.5")) << "the first opening's amount is replaced";
        switch (c.way) {
        case Way::DoneClicked:
            click(panel->doneButton());
            break;
        case Way::Return:
            key(Qt::Key_Return);
            break;
        case Way::Escape:
            key(Qt::Key_Escape);
            break;
        case Way::CancelClicked:
            click(panel->cancelButton());
            break;
        }
        ASSERT_TRUE(waitFor([panel] { return !panel || !panel->isVisible(); })) << "the panel goes";

        // Read afresh in each round, because every earlier round has added a payment of 5 to this
        // invoice.
        const QList<platform::Decimal> before = paidOf(second);
        panel = openOn(second);
        ASSERT_TRUE(panel);
        amount = panel->amountField()->field()->field();
        const QString offered = amount->text();
        // Had the offered amount not been selected, the 5 would join it: an offer of 300 could
        // read 3005.
        type(QStringLiteral("5"));
        EXPECT_EQ(amount->text(), QStringLiteral("5")) << "the amount offered, " << offered.toStdString()
                                                        << ", was not selected";
        key(Qt::Key_Return);
        ASSERT_TRUE(waitFor([panel] { return !panel || !panel->isVisible(); })) << "Return records the payment";
        QList<platform::Decimal> after = before;
        // The whole list is compared, so a payment recorded twice, or with another amount, fails
        // as surely as a missing one.
        after.append(platform::Decimal(5));
        std::sort(after.begin(), after.end());
        EXPECT_EQ(paidOf(second), after);
    }
}

TEST_F(PaymentJourney, TheCurrencyButtonListsEachCurrencyOnce)
{
    QVInvoiceAddPaymentWindow *panel = openAddPayment();
    ASSERT_NE(panel, nullptr);
    QVCurrencyPopUp *button = firstView<QVCurrencyPopUp>(panel);
    ASSERT_NE(button, nullptr);
    click(button);
    // The cast gives null when no popup is open or the open one is not a menu.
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
    // Compares order as well as content, so the menu must follow the database's sorting by code.
    EXPECT_EQ(codes, stored);
    // removeDuplicates changes the list and returns how many it took out, so it comes after the
    // comparison. It also catches a code stored twice, which would make both lists equal and still
    // wrong.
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
    // Sums by currency without converting anything. Whatever is not in euros goes to dollars, so
    // the expected sums hold only while the unarchived invoices use just these two currencies.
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
    // The direction matters: only a rate from EUR to USD will do, and the last match is kept.
    QVCurrencyRate *rate = nullptr;
    for (platform::ManagedObject *object : db->fetchEntityCustom(QStringLiteral("CurrencyRate"))) {
        auto *r = dynamic_cast<QVCurrencyRate *>(object);
        if (r && r->currFrom() == eur && r->currTo() == usd)
            rate = r;
    }
    // The rate's value is optional and is dereferenced below, so it must be present here.
    ASSERT_TRUE(rate && rate->oneFromInTo()) << "the sample holds a rate from EUR to USD";
    const QVDecimalNumberBehavior cents = QVDecimalNumberBehavior::behaviorWithCurrencyCode(QStringLiteral("USD"));

    QMap<QString, int> leftOut;
    const platform::Decimal converted = QVInvoiceGridView::sumOfTotals(live, usd, &leftOut);
    // The euros are added up first and converted once. Rounding each invoice by itself could give
    // another last cent: at a rate of 1.1, two totals of 0.05 make 0.11 together, but 0.06 each
    // when rounded half up, 0.12 in all.
    EXPECT_EQ(converted.compare(dollars.add(euros.multiply(*rate->oneFromInTo(), &cents), &cents)), 0)
        << converted.toString().toStdString();
    EXPECT_TRUE(leftOut.isEmpty());

    document->groupsController()->selectInvoices();
    settle();
    QVInvoiceGridView *grid = document->invoicesController()->gridView();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->headerLine().contains(QStringLiteral("without a rate"))) << grid->headerLine().toStdString();

    // The rate object stays and only its value goes, so a rate without a value has to count as no
    // rate.
    rate->setOneFromInTo(std::nullopt);
    // Emptied so that the counts below come from the second sum alone.
    leftOut.clear();
    // Without the rate the sum is the dollars alone, and the map names EUR with the number of
    // invoices left out.
    EXPECT_EQ(QVInvoiceGridView::sumOfTotals(live, usd, &leftOut).compare(dollars), 0);
    EXPECT_EQ(leftOut, (QMap<QString, int>{{QStringLiteral("EUR"), inEuros}}));
    // Asked again with nothing else done in between, so the line has to reflect the rate as it now
    // stands.
    const QString line = grid->headerLine();
    // The wording follows the count: "1 invoice in EUR", but "2 invoices in EUR".
    EXPECT_TRUE(line.contains(QStringLiteral("%1 invoice%2 in EUR without a rate")
                                  .arg(inEuros)
                                  .arg(inEuros == 1 ? QString() : QStringLiteral("s"))))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("5,879.58"))) << "no euro passes for a dollar";
}

} // namespace
