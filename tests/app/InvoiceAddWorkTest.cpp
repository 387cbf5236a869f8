// How much a click on Add asks of the document: no more in a document of
// many invoices than in one of a few.
#include "tests/app/InvoicesAskedFixture.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHTemplateClasses.h"

#include <QPointer>
#include <QTest>
#include <QWindow>

namespace {

// Clicks Add with a simulated mouse press, first in a document of 30 invoices and then in one of
// 600, and compares how many invoices each click asked for. The count is the shared
// invoicesasked::asked(), set to zero just before the click and read once the event loop has
// settled. Each round opens and closes its own document, and the two counts are compared after the
// loop.
class InvoiceAddWorkTest : public InvoicesAskedFixture {};

} // namespace

TEST_F(InvoiceAddWorkTest, AClickOnAddAsksNoMoreInvoicesInALargerDocument)
{
    const int sizes[2] = {30, 600};
    qsizetype asked[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(sizes[round]);
        QPointer<QVDocument> document;
        ASSERT_NO_FATAL_FAILURE(openAtFirstNumber(sizes[round], document));
        QVInvoicesController *invoices = document->invoicesController();
        document->groupsController()->setCurrentController(invoices);
        settle();
        QVStatusBarButton *add = document->statusBarController() ? document->statusBarController()->addButton() : nullptr;
        ASSERT_TRUE(add && add->isVisible()) << "no Add button on show";
        QWidget *top = add->window();
        // Asking for winId() makes Qt create the native window, without which windowHandle() could
        // be null.
        top->winId();
        ASSERT_NE(top->windowHandle(), nullptr);

        // Reset only now, so that opening the document and showing the list are not counted.
        invoicesasked::asked() = 0;
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, add->mapTo(top, add->rect().center()));
        ASSERT_TRUE(waitUntil([&] { return document && invoices->isInInvoicesInfoView() && invoices->openInvoice(); }))
            << "the new invoice is not shown";
        // What the click left for the event loop is work of the click.
        settle();
        asked[round] = invoicesasked::asked();
        // With 30 invoices the new number is 2020/00031.
        EXPECT_EQ(invoices->openInvoice()->identification(),
                  QStringLiteral("2020/%1").arg(sizes[round] + 1, 5, 10, QLatin1Char('0')));
        closeWindow(document);
    }
    EXPECT_EQ(asked[1], asked[0]) << "a click on Add asked " << asked[0] << " invoices in a document of " << sizes[0]
                                  << " and " << asked[1] << " in one of " << sizes[1];
    // Equal counts could both be large, so the count also has a ceiling.
    EXPECT_LE(asked[1], 10) << "a click on Add asked " << asked[1] << " invoices";
}
