// How much a click on Add asks of the document: no more in a document of
// many invoices than in one of a few.
#include "tests/app/QVDocumentTestFixture.h"
#include "tests/model/InvoicesAsked.h"

#include "bench/GeneratedDocument.h"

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

class InvoiceAddWorkTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        FHTemplateClasses::registerWithDocumentModel();
        invoicesasked::install();
    }

    void TearDown() override
    {
        invoicesasked::remove();
        QVDocumentFixture::TearDown();
    }
};

} // namespace

TEST_F(InvoiceAddWorkTest, AClickOnAddAsksNoMoreInvoicesInALargerDocument)
{
    const int sizes[2] = {30, 600};
    qsizetype asked[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(sizes[round]);
        const QString path = dir.filePath(QStringLiteral("invoices-%1.qvdb").arg(sizes[round]));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, sizes[round]));
        const int readings = invoicesasked::readings().load();
        QPointer<QVDocument> document = open(path);
        ASSERT_TRUE(document);
        ASSERT_TRUE(waitUntilSettled(document)) << "the document did not settle after opening";
        // The numbers of the file are read on another thread as it opens.
        ASSERT_TRUE(waitUntil([readings] { return invoicesasked::readings().load() > readings; }))
            << "the numbers of the file were never read";
        // The counter at the first number: the new invoice passes over every
        // number the document holds.
        document->database()->disableUndoRegistration();
        document->preferences()->setNextInvoiceNumber(QStringLiteral("2020/00001"));
        document->database()->enableUndoRegistration();
        QVInvoicesController *invoices = document->invoicesController();
        document->groupsController()->setCurrentController(invoices);
        settle();
        QVStatusBarButton *add = document->statusBarController() ? document->statusBarController()->addButton() : nullptr;
        ASSERT_TRUE(add && add->isVisible()) << "no Add button on show";
        QWidget *top = add->window();
        top->winId();
        ASSERT_NE(top->windowHandle(), nullptr);

        invoicesasked::asked() = 0;
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, add->mapTo(top, add->rect().center()));
        ASSERT_TRUE(waitUntil([&] { return document && invoices->isInInvoicesInfoView() && invoices->openInvoice(); }))
            << "the new invoice is not shown";
        // What the click left for the event loop is work of the click.
        settle();
        asked[round] = invoicesasked::asked();
        EXPECT_EQ(invoices->openInvoice()->identification(),
                  QStringLiteral("2020/%1").arg(sizes[round] + 1, 5, 10, QLatin1Char('0')));
        closeWindow(document);
    }
    EXPECT_EQ(asked[1], asked[0]) << "a click on Add asked " << asked[0] << " invoices in a document of " << sizes[0]
                                  << " and " << asked[1] << " in one of " << sizes[1];
    EXPECT_LE(asked[1], 10) << "a click on Add asked " << asked[1] << " invoices";
}
