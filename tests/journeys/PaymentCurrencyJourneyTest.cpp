// A payment in another currency, entered as the user enters it: the Add
// Payment panel's currency button, a row of its menu and Done, all clicked
// through the window system.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "kit/ZVLabel.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QMenu>

namespace {

class PaymentCurrencyJourney : public JourneyFixture {
protected:
    // The Add Payment panel of an open, unpaid invoice in dollars.
    QVInvoiceAddPaymentWindow *openPanel()
    {
        QVInvoicesController *invoices = document->invoicesController();
        if (!invoices)
            return nullptr;
        document->groupsController()->selectInvoices();
        for (QVInvoice *candidate : document->database()->getInvoices()) {
            if (candidate->left() > platform::Decimal() && candidate->currency() && candidate->currency()->code() == QStringLiteral("USD")) {
                invoice = candidate;
                break;
            }
        }
        if (!invoice)
            return nullptr;
        invoices->switchToInvoiceInfoView(invoice);
        settle();
        invoices->actionAddPayment(nullptr);
        settle();
        QVInvoiceAddPaymentWindow *panel = invoices->addPaymentWindow();
        return panel && panel->isVisible() ? panel : nullptr;
    }

    // Clicks the currency button and then the menu's row of the code, each
    // through the window of what is clicked.
    static void chooseCurrency(QVCurrencyPopUp *button, const QString &code)
    {
        click(button);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the click opens the currency menu";
        QAction *row = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == code)
                row = action;
        QStringList rows;
        for (QAction *action : menu->actions())
            rows << action->text();
        ASSERT_NE(row, nullptr) << code.toStdString() << " is not among " << rows.join(QLatin1Char(' ')).toStdString();
        QWindow *handle = handleOf(menu);
        const QPoint at = menu->actionGeometry(row).center();
        QTest::mouseMove(handle, at);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
        settle();
        wait(300);
    }

    // Done, clicked: the panel goes and the invoice has one payment more.
    // The payment in the currency; none when there is none, or not one more.
    QVPayment *doneRecordsOnePayment(QVInvoiceAddPaymentWindow *panel, const QString &code)
    {
        const int before = int(invoice->payments().size());
        click(panel->doneButton());
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(int(invoice->payments().size()), before + 1);
        if (int(invoice->payments().size()) != before + 1)
            return nullptr;
        QVPayment *added = nullptr;
        for (QVPayment *payment : invoice->payments())
            if (payment->currencyCode() == code)
                added = payment;
        return added;
    }

    QVInvoice *invoice = nullptr;
};

TEST_F(PaymentCurrencyJourney, ChoosingAnotherCurrencyKeepsThePanelAndRecordsThePaymentInIt)
{
    QVInvoiceAddPaymentWindow *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QVCurrencyPopUp *button = panel->amountField()->button();
    ASSERT_NE(button, nullptr);

    chooseCurrency(button, QStringLiteral("EUR"));
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(panel->isVisible()) << "choosing a row leaves the panel open";
    ASSERT_NE(button->selectedCurrency(), nullptr);
    EXPECT_EQ(button->selectedCurrency()->code(), QStringLiteral("EUR"));
    EXPECT_EQ(panel->convertToLabel()->text(), QStringLiteral("USD"));
    EXPECT_GT(panel->convertField()->alphaValue(), 0) << "the rate row shows for a currency of its own";

    QVPayment *added = doneRecordsOnePayment(panel, QStringLiteral("EUR"));
    EXPECT_NE(added, nullptr) << "the payment is recorded in euros";
}

// A window manager may take the focus from every window of the application
// for a while when a floating panel is clicked: that is no leaving.
TEST_F(PaymentCurrencyJourney, TheFocusPassingAwayJustAfterAClickInThePanelKeepsItOpen)
{
    QVInvoiceAddPaymentWindow *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    click(panel->amountField()->field());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    settle();
    EXPECT_TRUE(panel->isVisible());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    wait(1600);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    settle();
    EXPECT_FALSE(panel->isVisible()) << "turning to another application later still closes it";
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST_F(PaymentCurrencyJourney, AClickOutsideTheOpenMenuAndThePanelStillClosesThePanel)
{
    QVInvoiceAddPaymentWindow *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QVCurrencyPopUp *button = panel->amountField()->button();
    ASSERT_NE(button, nullptr);
    click(button);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Far from both the menu and the panel, in the document window.
    const QPoint away = menu->mapFromGlobal(window->mapToGlobal(QPoint(10, window->height() - 10)));
    QTest::mouseClick(handleOf(menu), Qt::LeftButton, Qt::NoModifier, away);
    settle();
    if (menu->isVisible())
        click(window, QPoint(10, window->height() - 10));
    wait(200);
    EXPECT_FALSE(panel->isVisible());
}

} // namespace

// The amount and the rate take every key typed, so that the field reads as
// the user typed it ("-5" is not 5, "1e3" is not 13), and Done, by Return
// or by a click, records nothing while it does not read as an amount: the
// words say why in the heading's place. An amount with more digits than
// its currency is shown rounded first, with words, and only the next Done
// records it, as shown.
TEST_F(PaymentCurrencyJourney, TheAmountIsRecordedOnlyAsTheFieldReads)
{
    // A currency without fraction digits beside the sample's two.
    if (!document->database()->getCurrencyWithCode(QStringLiteral("JPY")))
        document->database()->createCurrency()->setCode(QStringLiteral("JPY"));
    QVInvoiceAddPaymentWindow *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ZVTextField *amount = panel->amountField()->field()->field();
    const int before = int(invoice->payments().size());
    struct Case {
        const char *typed;
        const char *said;
        bool byReturn; // else Done is clicked
    };
    const Case refused[] = {
        {"1e3", "“1e3” is not an amount.", true},          {"1e3", "“1e3” is not an amount.", false},
        {"-5", "The amount must be more than zero.", true}, {"-5", "The amount must be more than zero.", false},
        {"12,50", "“12,50” is not an amount.", true},      {"7x", "“7x” is not an amount.", false},
        {"1.2.3", "“1.2.3” is not an amount.", true},      {"0.001", "The amount must be more than zero.", true},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(std::string(c.typed) + (c.byReturn ? " / Return" : " / click"));
        click(amount);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(amount->text(), QString::fromUtf8(c.typed)) << "the field does not read as typed";
        if (c.byReturn)
            key(Qt::Key_Return);
        else
            click(panel->doneButton());
        ASSERT_TRUE(panel->isVisible()) << "Done closed the panel over an amount that is none";
        EXPECT_EQ(int(invoice->payments().size()), before) << "a payment was recorded of what was not typed";
        EXPECT_FALSE(panel->message()->isHidden()) << "Done recorded nothing and said nothing";
        EXPECT_EQ(panel->message()->text(), QString::fromUtf8(c.said));
        EXPECT_EQ(amount->text(), QString::fromUtf8(c.typed)) << "what was typed is left to be mended";
    }

    // A click on Done over an amount with more digits than dollars have:
    // shown rounded, and said, before anything is recorded.
    click(amount);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    type(QStringLiteral("12.345"));
    click(panel->doneButton());
    ASSERT_TRUE(panel->isVisible()) << "a rounded amount was recorded before it was shown";
    EXPECT_EQ(int(invoice->payments().size()), before);
    EXPECT_EQ(amount->text(), QStringLiteral("12.35"));
    EXPECT_EQ(panel->message()->text(), QStringLiteral("Rounded to 12.35: the smallest unit of USD is 0.01."));

    // A rate that is no number is refused the same way, with its words.
    chooseCurrency(panel->amountField()->button(), QStringLiteral("EUR"));
    if (HasFatalFailure())
        return;
    ZVTextField *rate = panel->convertField()->field();
    ASSERT_TRUE(waitFor([panel] { return panel->convertField()->alphaValue() > 0.99; }));
    click(amount);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("10"));
    click(rate);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("1e3"));
    EXPECT_EQ(rate->text(), QStringLiteral("1e3"));
    key(Qt::Key_Return);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(int(invoice->payments().size()), before);
    EXPECT_EQ(panel->message()->text(), QStringLiteral("“1e3” is not a rate."));

    // Yen have no smaller unit: 1234.5 is shown as 1,235 before it counts.
    chooseCurrency(panel->amountField()->button(), QStringLiteral("JPY"));
    if (HasFatalFailure())
        return;
    // Return in the field: shown rounded, nothing recorded.
    click(rate);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("0.01"));
    click(amount);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("1234.5"));
    key(Qt::Key_Return);
    ASSERT_TRUE(panel->isVisible()) << "a rounded amount was recorded before it was shown";
    EXPECT_EQ(int(invoice->payments().size()), before);
    EXPECT_EQ(amount->text(), QStringLiteral("1,235"));
    EXPECT_EQ(panel->message()->text(), QStringLiteral("Rounded to 1,235: the smallest unit of JPY is 1."));
    // Leaving the field by a click: shown rounded as the keyboard goes.
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("1234.5"));
    click(rate);
    EXPECT_EQ(int(invoice->payments().size()), before);
    EXPECT_EQ(amount->text(), QStringLiteral("1,235"));
    EXPECT_EQ(panel->message()->text(), QStringLiteral("Rounded to 1,235: the smallest unit of JPY is 1."));
    // Done now records the amount shown.
    QVPayment *added = doneRecordsOnePayment(panel, QStringLiteral("JPY"));
    ASSERT_NE(added, nullptr) << "the amount shown rounded is recorded at the next Done";
    EXPECT_EQ(added->amount(), std::optional<platform::Decimal>(platform::Decimal(1235)));
}

// Choosing the payment's currency keeps the amount the user typed, and a
// click into the rate that row brings moves the keyboard there.
TEST_F(PaymentCurrencyJourney, ChoosingACurrencyKeepsTheTypedAmountAndTheRateTakesAClick)
{
    QVInvoiceAddPaymentWindow *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ZVTextField *amount = panel->amountField()->field()->field();
    QVCurrencyPopUp *button = panel->amountField()->button();
    ASSERT_NE(button, nullptr);
    struct Case {
        const char *code;
        const char *typed;
        bool rateRow; // another currency than the invoice's
    };
    // Away from the invoice's currency, back to it, and away again.
    const Case cases[] = {{"EUR", "1234.5", true}, {"USD", "17", false}, {"EUR", "99.9", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        click(amount);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(c.typed));
        chooseCurrency(button, QString::fromLatin1(c.code));
        if (HasFatalFailure())
            return;
        ASSERT_NE(button->selectedCurrency(), nullptr);
        ASSERT_EQ(button->selectedCurrency()->code(), QString::fromLatin1(c.code));
        EXPECT_EQ(amount->text(), QString::fromLatin1(c.typed)) << "the currency put another amount in place";
        if (!c.rateRow)
            continue;
        ZVTextField *rate = panel->convertField()->field();
        ASSERT_TRUE(waitFor([panel] { return panel->convertField()->alphaValue() > 0.99; }))
            << "the rate row shows";
        click(rate);
        EXPECT_EQ(panel->firstResponder(), static_cast<platform::Responder *>(rate))
            << "the click left the keyboard elsewhere";
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("2"));
        EXPECT_EQ(rate->text(), QStringLiteral("2")) << "the keys went elsewhere";
        EXPECT_EQ(amount->text(), QString::fromLatin1(c.typed));
    }
    QVPayment *added = doneRecordsOnePayment(panel, QStringLiteral("EUR"));
    ASSERT_NE(added, nullptr) << "the payment is recorded in euros";
    EXPECT_EQ(added->amount(), std::optional<platform::Decimal>(platform::Decimal::fromString(QStringLiteral("99.9"))));
    EXPECT_EQ(added->rate(), std::optional<platform::Decimal>(platform::Decimal::fromString(QStringLiteral("2"))));
}
