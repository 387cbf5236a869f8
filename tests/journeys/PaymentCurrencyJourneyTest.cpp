// A payment in another currency, entered as the user enters it: the Add
// Payment panel's currency button, a row of its menu and Done, all clicked
// through the window system.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "platform/ui/RefusalNote.h"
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

// A key the amount or the rate cannot take is refused whole, with words
// under the field: the field keeps its text as it was before the key rather
// than lose the stranger unseen ("-5" read as 5, "1e3" as 13).
TEST_F(PaymentCurrencyJourney, AKeyTheAmountCannotTakeIsRefusedInWords)
{
    QVInvoiceAddPaymentWindow *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ZVTextField *amount = panel->amountField()->field()->field();
    struct Case {
        const char *before; // typed first, taken
        char refused;
        const char *quoted;
    };
    const Case cases[] = {{"", '-', "“-”"}, {"1", 'e', "“e”"}, {"12", '+', "“+”"}, {"7", 'x', "“x”"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + c.refused);
        platform::RefusalNote::dismiss();
        click(amount);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        type(QString::fromLatin1(c.before));
        ASSERT_EQ(amount->text(), QString::fromLatin1(c.before));
        type(QString(QLatin1Char(c.refused)));
        EXPECT_EQ(amount->text(), QString::fromLatin1(c.before)) << "the refused key changed the amount";
        platform::RefusalNote *note = platform::RefusalNote::shown();
        ASSERT_NE(note, nullptr) << "the key was dropped without a word";
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(c.quoted))) << note->text().toStdString();
        EXPECT_TRUE(note->text().contains(QStringLiteral("digits"))) << note->text().toStdString();
    }
    platform::RefusalNote::dismiss();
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
