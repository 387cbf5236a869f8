/*
 * Draws the invoice editor in three states and the Add Payment panel in two sizes, and saves each
 * picture as a PNG. Both tests start from the same sample invoice, put it into an editor and
 * reload the page before drawing. The pictures are meant for the eye; the checks cover whether
 * they were saved, a few pixel sizes and two texts. Changes to the invoice reach the picture
 * through a refresh of its cached values followed by a reload of the editor.
 */
#include <gtest/gtest.h>
#include "tests/support/ScreenshotFolder.h"

#include <QCoreApplication>
#include <QDir>

#include "InvoiceEditorTestSupport.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVTextField.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVPayment.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"

using platform::Decimal;

// The invoice page and the Add Payment panel as drawn, kept beside the test
// program for a look.
class InvoiceEditorScreenshotTest : public InvoiceEditorFixture {
protected:
    static QString shotPath(const QString &name)
    {
        return testsupport::ScreenshotFolder::filePath(name);
    }
    // Lets pending events run before drawing, so the picture shows the settled page. The check is
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    QImage shootEditor(const QString &name)
    {
        process();
        const QImage shot = editor->imageOfBounds(2);
        EXPECT_TRUE(shot.save(shotPath(name))) << name.toStdString();
        return shot;
    }
    // A Sent invoice of a design studio: four lines under three taxes, a
    // discount, a city tax and a part payment.
    QVInvoice *sampleInvoice()
    {
        QVClient *client = database->createClient();
        client->setFullNameValue(QStringLiteral("Morgan Design Studio"));
        // The client's currency matches the USD payments made by pay, which is why those can use a
        // rate of one.
        client->setCurrencyRelationship(currencyWithCode(QStringLiteral("USD")));
        QVInvoice *invoice = makeInvoice();
        invoice->setClient(client);
        invoice->setIdentification(QStringLiteral("INV-0042"));
        invoice->setPurchaseOrder(QStringLiteral("PO-2231"));
        invoice->setStatus(2);
        invoice->setDate(platform::now());
        invoice->setDueDate(platform::Date::fromDateTime(QDateTime::currentDateTime().addDays(14)));
        // Tax rates are fractions: 0.2 is 20 %, 0.07 is 7 %, and hosting has an explicit 0.
        QVMaterial *logo = addMaterial(invoice, "Logo design", "1", "850", "0.2", QStringLiteral("DES-01"));
        logo->setTaxName(QStringLiteral("VAT"));
        QVMaterial *cards = addMaterial(invoice, "Business cards (box of 500)", "3", "45.50", "0.07",
                                        QStringLiteral("PRT-500"));
        QVTimer *meeting = addTimer(invoice, "Client meetings", 5400, "80");
        meeting->setSku(QStringLiteral("SRV-MTG"));
        QVMaterial *hosting = addMaterial(invoice, "Hosting, one year", "1", "120", "0", QStringLiteral("HST-1Y"));
        // Gives the lines the indexes 0 to 3 in the order listed, so their place on the page does
        // not depend on how the database returns them. The casts bring materials and timers to one
        // pointer type for the braced list.
        int index = 0;
        for (QVItem *item : {static_cast<QVItem *>(logo), static_cast<QVItem *>(cards),
                             static_cast<QVItem *>(meeting), static_cast<QVItem *>(hosting)})
            item->setInvoiceSortIndex(index++);
        invoice->setDiscount(dec("0.05"));
        invoice->setTaxes(dec("0.02"));
        invoice->setTaxName(QStringLiteral("City tax"));
        invoice->setNotes(QStringLiteral("Thank you for your business. Payment within 14 days."));
        // Comes last, since the cached amounts depend on the lines, the discount and the city tax
        // set above.
        invoice->updateCachedValues();
        return invoice;
    }
    // Attaches a payment to the invoice without refreshing the invoice's cached values; a caller
    // that needs them current has to do that itself.
    void pay(QVInvoice *invoice, const Decimal &amount)
    {
        QVPayment *payment = database->createPayment();
        payment->setAmount(amount);
        payment->setRate(Decimal::one());
        payment->setCurrencyCode(QStringLiteral("USD"));
        payment->setDate(platform::now());
        payment->setInvoiceRelationship(invoice);
    }
};

TEST_F(InvoiceEditorScreenshotTest, TheEditorExpandedCollapsedAndPaid)
{
    QVInvoice *invoice = sampleInvoice();
    pay(invoice, Decimal(500));
    makeEditor(1000, 760);
    window->show();
    editor->setInvoice(invoice);
    editor->expandInfoTopView();
    editor->reload();
    // Selects the second line, so that the expanded picture also shows how a selected row looks.
    editor->infoView()->selectRowIndexes({1}, false);
    const QImage expanded = shootEditor(QStringLiteral("billwright-invoice-editor-expanded.png"));
    // The editor is 1000 wide and drawn at scale 2, which gives 2000 pixels.
    EXPECT_EQ(expanded.width(), 2000);

    editor->collapseInfoTopView();
    editor->infoView()->selectRowIndexes(std::set<int>(), false);
    shootEditor(QStringLiteral("billwright-invoice-editor-collapsed.png"));

    // Paid in full: the stamp turns to Paid and nothing is left.
    pay(invoice, invoice->left());
    invoice->setStatus(3);
    // Needed after the payment and the new status, and before the reload, so that the page is
    // filled from current amounts.
    invoice->updateCachedValues();
    editor->reload();
    // An invoice may have no currency; the code is then empty. Formatting zero with the same
    // function as the page's amounts keeps the check free of a fixed number format.
    const QString code = invoice->currency() ? invoice->currency()->code() : QString();
    EXPECT_EQ(editor->infoView()->totalView()->left()->text(), ZVFunctions::currencyFormatter(Decimal::zero(), code));
    shootEditor(QStringLiteral("billwright-invoice-editor-paid.png"));
}

TEST_F(InvoiceEditorScreenshotTest, TheAddPaymentPanelInBothSizes)
{
    // Set before the panel is made, so that a rate from EUR to the invoice's USD is there when the
    // currency is switched.
    setRate(QStringLiteral("EUR"), QStringLiteral("USD"), "1.0842");
    QVInvoice *invoice = sampleInvoice();
    makeEditor(1000, 760);
    window->show();
    editor->setInvoice(invoice);
    editor->reload();
    auto *panel = new QVInvoiceAddPaymentWindow(document);
    panel->setInvoice(invoice);
    panel->showForView(editor);
    process();
    const QImage compact = panel->grab().toImage();
    EXPECT_TRUE(compact.save(shotPath(QStringLiteral("billwright-add-payment.png"))));
    EXPECT_EQ(compact.height(), 170);

    // The test selects the currency in code and then calls currencyChanged itself. The panel grows
    // by 30, from 170 to 200, and its label names the currency converted from.
    panel->amountField()->button()->selectCurrencyByCode(QStringLiteral("EUR"));
    panel->currencyChanged();
    process();
    const QImage foreign = panel->grab().toImage();
    EXPECT_TRUE(foreign.save(shotPath(QStringLiteral("billwright-add-payment-foreign.png"))));
    EXPECT_EQ(foreign.height(), 200);
    EXPECT_EQ(panel->convertFromLabel()->text(), QStringLiteral("1 EUR ="));
    // The test made the panel with new and deletes it itself, while the editor it was shown for
    // still exists.
    delete panel;
}
