// Quitting, or closing the document's window, while the Add Payment panel
// holds an amount the user typed: no save takes that amount, so the way out
// asks before it goes. Go Back leaves the application, the window and the
// panel with its amount as they were; Discard lets the amount go and the
// way out goes on.

#include "tests/journeys/MenuJourneyFixture.h"

#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "platform/ui/Alert.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoicesController.h"

#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"

#include <tuple>

namespace {

// Runs one test body over four cases, each way out paired with each answer. SetUp puts a responder
// in place that answers every alert from the case's parameter and stores its words in asked, which
// the test reads afterwards. openAddPayment picks the invoice and brings up the panel, the test
// types an amount and takes the way out, and the checks then split on the answer. The responder
// must be in place before the way out is taken, since the question comes up during that call.
enum class PanelWayOut { Quit, CloseKey };
enum class PanelAnswer { GoBack, Discard };
using PanelCase = std::tuple<PanelWayOut, PanelAnswer>;

class PanelInputJourney : public MenuJourneyFixture, public ::testing::WithParamInterface<PanelCase> {
protected:
    void SetUp() override
    {
        // Goes straight to JourneyFixture, so an override in MenuJourneyFixture would not run; the
        // menu comes from the call below. A fatal failure inside either call returns only from
        // that call, hence the check after each.
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        const PanelAnswer answer = std::get<1>(GetParam());
        // The search is case sensitive: only a message with "payment" in lower case gets the
        // second button, and only in a Discard case. A GoBack case answers everything with the
        // first button.
        platform::Alert::setResponderForTesting([this, answer](const platform::Alert &alert) {
            asked.append(alert.messageText());
            // The payment's question gets the case's answer; any other is
            // answered with its first button.
            if (alert.messageText().contains(QStringLiteral("payment")) && answer == PanelAnswer::Discard)
                return int(platform::Alert::SecondButtonReturn);
            return int(platform::Alert::FirstButtonReturn);
        });
    }

    void TearDown() override
    {
        // The responder holds this fixture's pointer, so it goes before the rest is torn down.
        platform::Alert::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // The Add Payment panel of an unpaid invoice, holding the keyboard.
    QVInvoiceAddPaymentWindow *openAddPayment()
    {
        QVInvoicesController *invoices = document->invoicesController();
        if (!invoices)
            return nullptr;
        document->groupsController()->selectInvoices();
        for (QVInvoice *each : document->database()->getInvoices()) {
            // The first invoice with anything left to pay is taken, whatever its currency. With
            // none, invoice stays null and the caller gets null.
            if (each->left() > platform::Decimal()) {
                invoice = each;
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
        // Being visible is not enough: the keys typed next must find the panel as the active
        // window.
        if (!panel || !waitFor([panel] { return panel->isVisible() && QApplication::activeWindow() == panel; }))
            return nullptr;
        return panel;
    }

    // A missing field at any level gives an empty string, so a comparison with "7" fails instead
    // of crashing. The panel itself must not be null.
    static QString typedAmount(QVInvoiceAddPaymentWindow *panel)
    {
        QVTextField *field = panel->amountField() ? panel->amountField()->field() : nullptr;
        ZVTextField *inner = field ? field->field() : nullptr;
        return inner ? inner->text() : QString();
    }

    QVInvoice *invoice = nullptr;
};

TEST_P(PanelInputJourney, AnAmountTypedInAddPaymentIsAskedAboutBeforeTheWayOut)
{
    QPointer<QVInvoiceAddPaymentWindow> panel = openAddPayment();
    ASSERT_TRUE(panel);
    const qsizetype paymentsBefore = invoice->payments().size();
    // Selects what the panel offered, so that the 7 replaces it instead of joining it.
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("7"));
    const QString typed = typedAmount(panel);
    ASSERT_EQ(typed, QStringLiteral("7")) << "the typing reached the panel's amount";
    // The Discard way out closes the document and its invoices with it.
    const QString identification = invoice->identification();

    // Guarded pointers turn null when their object is deleted, so the checks after a Discard can
    // still ask about the document and the window.
    QPointer<QVDocument> watched(document);
    QPointer<platform::Window> shown(window);
    bool went = false;
    if (std::get<0>(GetParam()) == PanelWayOut::Quit) {
        // The delegate is asked directly and only its answer is read; anything but TerminateNow
        // counts as staying.
        went = delegate->applicationShouldTerminate(application) == platform::Application::TerminateNow;
    } else {
        keyThatMayClose(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        // A window that was deleted and one that was only hidden both count as closed.
        went = !shown || !shown->isVisible();
    }

    ASSERT_FALSE(asked.isEmpty()) << "the way out asked";
    EXPECT_TRUE(asked.first().contains(QStringLiteral("has not been recorded"))) << asked.first().toStdString();
    EXPECT_TRUE(asked.first().contains(identification)) << asked.first().toStdString();
    if (std::get<1>(GetParam()) == PanelAnswer::GoBack) {
        EXPECT_FALSE(went);
        ASSERT_TRUE(watched);
        EXPECT_FALSE(watched->isClosed());
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible()) << "the panel stays with what it holds";
        EXPECT_EQ(typedAmount(panel), typed);
        EXPECT_EQ(invoice->payments().size(), paymentsBefore) << "nothing was recorded for the user";
        panel->hide();
    } else {
        EXPECT_TRUE(went);
        EXPECT_TRUE(!panel || !panel->isVisible());
        // One question settles it: a second alert on the same way out would fail here.
        EXPECT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
    }
    // Follows only a quit that was granted, as the second half of terminating.
    if (std::get<0>(GetParam()) == PanelWayOut::Quit && went)
        delegate->applicationWillTerminate();
}

// Joins both parameters into a name such as QuitGoBack or CloseKeyDiscard. GoogleTest needs these
// names unique and free of spaces and punctuation.
std::string panelCaseName(const ::testing::TestParamInfo<PanelCase> &info)
{
    return std::string(std::get<0>(info.param) == PanelWayOut::Quit ? "Quit" : "CloseKey")
        + (std::get<1>(info.param) == PanelAnswer::GoBack ? "GoBack" : "Discard");
}

INSTANTIATE_TEST_SUITE_P(WaysOut, PanelInputJourney,
                         ::testing::Combine(::testing::Values(PanelWayOut::Quit, PanelWayOut::CloseKey),
                                            ::testing::Values(PanelAnswer::GoBack, PanelAnswer::Discard)),
                         panelCaseName);

} // namespace
