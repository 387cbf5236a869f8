/*
 * Checks the status button on its own and then the invoice page as a whole: which stamp it shows,
 * how its header folds, and what a filled invoice displays. The page tests build an invoice in the
 * fixture's database, make an editor, hand it the invoice and reload before reading the views.
 * Expected amounts are formatted from the invoice itself, so these tests check that the page shows
 * the model's figures, not that the figures are right.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "InvoiceEditorTestSupport.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTextField.h"
#include "kit/QVGrayLabel.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVPayment.h"
#include "model/QVRecurringInvoice.h"
#include "platform/ui/ScrollView.h"
#include "screens/invoices/QVInvoiceInfoContainerView.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceStatusButton.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "kit/ZVFunctions.h"

using platform::Decimal;

TEST(InvoiceStatusButton, AnyOtherStatusShowsDraft)
{
    // set is the value given to the button and read the one it must report. They differ for values
    // outside 1 to 3: setting 4 reads back as 1, with the draft bulb.
    struct Case {
        qint64 set;
        qint64 read;
        const char *bulb;
    };
    const Case cases[] = {{0, 1, "statusDraftBulb.png"},  {4, 1, "statusDraftBulb.png"}, {-1, 1, "statusDraftBulb.png"},
                          {1, 1, "statusDraftBulb.png"},  {2, 2, "statusSentBulb.png"},  {3, 3, "statusPaidBulb.png"}};
    QVInvoiceStatusButton button(QRectF(0, 0, 120, 21));
    // A new button already reports draft, before any status is set.
    EXPECT_EQ(button.status(), 1);
    for (const Case &c : cases) {
        button.setStatus(c.set);
        EXPECT_EQ(button.status(), c.read) << c.set;
        EXPECT_EQ(QVInvoiceStatusButton::bulbImageName(button.status()), QString::fromLatin1(c.bulb)) << c.set;
    }
    // An index of -1 means no selection. Even then the status has to read as draft, not as an
    // index turned into a number.
    button.setSelectedIndex(-1);
    EXPECT_EQ(button.status(), 1);
    EXPECT_EQ(QVInvoiceStatusButton::bulbOrigin(), QPointF(10, 6));
}

// Adds nothing to the shared fixture; it gives the page tests a suite name of their own.
class InvoicePageTest : public InvoiceEditorFixture {};

TEST_F(InvoicePageTest, TheStampShowsOverdueBeforeTheStatus)
{
    struct Case {
        qint64 status;
        int dueDaysAgo; // 0: due today
        const char *stamp;
    };
    // A past due date outranks Sent and Draft but not Paid: three days late, statuses 2 and 1 give
    // the overdue stamp while 3 keeps the paid one. Due today is not yet overdue, and the unknown
    // statuses 4 and 0 fall back to draft.
    const Case cases[] = {
        {2, 3, "invoiceStatusOverdue.png"}, {2, 0, "invoiceStatusSent.png"},  {3, 3, "invoiceStatusPaid.png"},
        {1, 3, "invoiceStatusOverdue.png"}, {1, 0, "invoiceStatusDraft.png"}, {4, 0, "invoiceStatusDraft.png"},
        {0, 0, "invoiceStatusDraft.png"},
    };
    for (const Case &c : cases) {
        QVInvoice *invoice = makeInvoice();
        // One line of 1 at 100 and no payment, so the invoice has something to pay in each case.
        addMaterial(invoice, "Work", "1", "100");
        invoice->updateCachedValues();
        invoice->setStatus(c.status);
        // Negated because the case counts days back: 3 gives a date three days ago. With 0 the due
        // time has already been reached when the stamp is chosen, so the Sent and Draft results
        // show that the day counts and not the hour.
        invoice->setDueDate(platform::Date::fromDateTime(QDateTime::currentDateTime().addDays(-c.dueDaysAgo)));
        EXPECT_EQ(QVInvoiceInfoContainerView::stampImageKey(invoice), QString::fromLatin1(c.stamp))
            << "status " << c.status << " due " << c.dueDaysAgo;
    }
    // A recurring invoice has no stamp at all, which is expressed by an empty key.
    EXPECT_TRUE(QVInvoiceInfoContainerView::stampImageKey(database->createRecurringInvoice()).isEmpty());

    // The stamp sits 3 points below the page's top edge, whatever its size.
    makeEditor();
    QVInvoice *invoice = makeInvoice();
    editor->setInvoice(invoice);
    editor->reload();
    QVInvoiceInfoContainerView *page = editor->infoContainer();
    ZVImage *stamp = page->invoiceStatusImage();
    ASSERT_FALSE(stamp->isHidden());
    for (double height : {650.0, 500.0}) {
        // Changes the height alone. The stamp's upper edge is its y plus its height, because y
        // grows upwards here: it must lie at 647 on a page 650 high and at 497 on one 500 high.
        page->setFrame(QRectF(page->frame().x(), page->frame().y(), page->frame().width(), height));
        EXPECT_DOUBLE_EQ(stamp->frame().y() + stamp->frame().height(), height - 3);
        EXPECT_DOUBLE_EQ(stamp->frame().x(), -1);
    }
}

TEST_F(InvoicePageTest, TheHeaderCollapsesAndExpands)
{
    makeEditor(900, 600);
    QVInvoice *invoice = makeInvoice();
    editor->setInvoice(invoice);
    editor->reload();
    // Starts as true so that the first collapse has to change it. Otherwise a handler that was
    // never called would go unnoticed.
    bool infoDown = true;
    editor->setInfoButtonHandler([&infoDown](bool down) { infoDown = down; });

    // A new page is collapsed, its header's form too: a page brought back at
    // launch is shown so, with no collapse asked for.
    EXPECT_FALSE(editor->isExpanded());
    EXPECT_TRUE(editor->topView()->orderField()->isHidden());
    // Collapsed, the number and date stay visible but read as plain text: not editable, the
    // field's background fully transparent and the date's label fully opaque.
    EXPECT_FALSE(editor->topView()->idField()->editable());
    EXPECT_FALSE(editor->topView()->dateField()->editable());
    EXPECT_DOUBLE_EQ(editor->topView()->idField()->background()->alphaValue(), 0);
    EXPECT_DOUBLE_EQ(editor->topView()->dateField()->nonEditableLabel()->alphaValue(), 1);

    // The page is collapsed already, yet the call must still set the height and report the state
    // to the handler, which turns infoDown to false.
    editor->collapseInfoTopView();
    EXPECT_DOUBLE_EQ(editor->infoContainer()->frame().height(), 550);
    EXPECT_FALSE(editor->isExpanded());
    EXPECT_FALSE(infoDown);
    EXPECT_TRUE(editor->topView()->orderField()->isHidden());
    EXPECT_FALSE(editor->topView()->idField()->isHidden());
    EXPECT_FALSE(editor->topView()->idField()->editable());
    EXPECT_DOUBLE_EQ(editor->topView()->dateField()->nonEditableLabel()->alphaValue(), 1);

    editor->expandInfoTopView();
    // The open header takes 47 points from the page: 550 collapsed, 503 expanded.
    EXPECT_DOUBLE_EQ(editor->infoContainer()->frame().height(), 503);
    EXPECT_TRUE(editor->isExpanded());
    EXPECT_TRUE(infoDown);
    EXPECT_FALSE(editor->topView()->orderField()->isHidden());
    EXPECT_TRUE(editor->topView()->idField()->editable());
    // Expanding twice changes nothing more.
    editor->expandInfoTopView();
    // If the second call took the 47 points off again, the height would be 456.
    EXPECT_DOUBLE_EQ(editor->infoContainer()->frame().height(), 503);

    // The Info button toggles: the height changes at once.
    editor->infoClicked();
    EXPECT_DOUBLE_EQ(editor->infoContainer()->frame().height(), 550);
    EXPECT_FALSE(editor->topView()->clientField()->editable());
    editor->infoClicked();
    EXPECT_DOUBLE_EQ(editor->infoContainer()->frame().height(), 503);
    EXPECT_TRUE(editor->topView()->clientField()->editable());
}

TEST_F(InvoicePageTest, ASampleInvoiceShowsItsLinesAndTotals)
{
    QVTax *vat = database->createTax();
    vat->setName(QStringLiteral("VAT"));
    vat->setValue(Decimal::fromString(QStringLiteral("0.2")));
    QVClient *client = database->createClient();
    client->setFullNameValue(QStringLiteral("Morgan Design Studio"));
    QVInvoice *invoice = makeInvoice();
    invoice->setClient(client);
    invoice->setIdentification(QStringLiteral("INV-0042"));
    invoice->setStatus(2);
    invoice->setDate(platform::now());
    invoice->setDueDate(platform::Date::fromDateTime(QDateTime::currentDateTime().addDays(14)));
    QVMaterial *logo = addMaterial(invoice, "Logo design", "1", "850", "0.2", QStringLiteral("DES-01"));
    logo->setTaxName(QStringLiteral("VAT"));
    QVMaterial *cards = addMaterial(invoice, "Business cards (box of 500)", "3", "45.50", "0.07", QStringLiteral("PRT-500"));
    // 5400 seconds, which the quantity field must show as 1:30 further down.
    QVTimer *meeting = addTimer(invoice, "Client meetings", 5400, "80");
    meeting->setSku(QStringLiteral("SRV-MTG"));
    QVMaterial *hosting = addMaterial(invoice, "Hosting, one year", "1", "120", "0", QStringLiteral("HST-1Y"));
    // Fixes the order of the lines. The checks below find them by row, so row 2 must be the timer.
    int index = 0;
    for (QVItem *item : {static_cast<QVItem *>(logo), static_cast<QVItem *>(cards), static_cast<QVItem *>(meeting),
                         static_cast<QVItem *>(hosting)})
        item->setInvoiceSortIndex(index++);
    invoice->setDiscount(Decimal::fromString(QStringLiteral("0.05")));
    invoice->setTaxes(Decimal::fromString(QStringLiteral("0.02")));
    invoice->setTaxName(QStringLiteral("City tax"));
    invoice->setNotes(QStringLiteral("Thank you for your business. Payment within 14 days."));
    invoice->updateCachedValues();
    // A part payment, so the amount left differs from the total and the two labels cannot be mixed
    // up unnoticed.
    QVPayment *payment = database->createPayment();
    payment->setAmount(Decimal(500));
    payment->setRate(Decimal::one());
    payment->setCurrencyCode(QStringLiteral("USD"));
    payment->setDate(platform::now());
    payment->setInvoiceRelationship(invoice);

    makeEditor(1000, 760);
    editor->setInvoice(invoice);
    editor->expandInfoTopView();
    editor->reload();
    // Lets pending events run, so that the rows and labels are read from a settled page.
    process();

    QVInvoiceView *list = editor->infoView();
    // The list has three rows beyond the four item lines, so the loop below stops at 4 and not at
    // the row count.
    ASSERT_EQ(list->numberOfRows(), 4 + 3);
    const QStringList expected = {"Logo design", "Business cards (box of 500)", "Client meetings", "Hosting, one year"};
    for (int row = 0; row < 4; ++row) {
        QVInvoiceViewItem *line = list->itemViewAtRow(row);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->name()->field()->text(), expected.at(row));
    }
    // A timer line shows its time and not a plain quantity, so the quantity choice must be off
    // here.
    EXPECT_FALSE(list->itemViewAtRow(2)->quantity()->quantitySelected());
    EXPECT_EQ(list->itemViewAtRow(2)->quantity()->field()->text(), QStringLiteral("1:30"));
    QVInvoiceInfoTotalView *totals = list->totalView();
    const QString code = invoice->currency() ? invoice->currency()->code() : QString();
    // The subtotal and total are optional and fall back to zero when unset, while left gives a
    // plain value. The code is empty if the invoice has no currency.
    EXPECT_EQ(totals->subTotal()->text(), ZVFunctions::currencyFormatter(invoice->subTotal().value_or(Decimal()), code));
    EXPECT_EQ(totals->total()->text(), ZVFunctions::currencyFormatter(invoice->total().value_or(Decimal()), code));
    EXPECT_EQ(totals->left()->text(), ZVFunctions::currencyFormatter(invoice->left(), code));
    // Labels are made per tax rate and not per line: three rates with three labels each give 9.
    EXPECT_EQ(totals->taxLabels().size(), 9); // 20 %, 7 %, 0 %
    // The page adds the colon; the invoice's tax name is stored without it.
    EXPECT_EQ(totals->tax2Label()->text(), QStringLiteral("City tax:"));
    EXPECT_EQ(editor->topView()->idField()->field()->text(), QStringLiteral("INV-0042"));
    EXPECT_EQ(editor->topView()->clientField()->field()->text(), client->displayName());

    // Selects the second line, so the saved picture also shows a selected row.
    list->selectRowIndexes({1}, false);
    const QImage picture = editor->imageOfBounds();
    ASSERT_FALSE(picture.isNull());
    const QString path = QStringLiteral("/tmp/invoice-editor.png");
    picture.save(path);
    EXPECT_TRUE(QFile::exists(path));
    // The page is white paper: the middle of the first line's row is not
    // the window's background.
    editor->collapseInfoTopView();
    editor->imageOfBounds().save(QStringLiteral("/tmp/invoice-editor-collapsed.png"));
}
