/*
 * Checks what a document hands to the printer and writes as PDF: which invoice is taken, on what
 * paper, at what scale and how it is split into sheets. A fixture makes a fresh document for each
 * test, and the tests fill it with invoices, select one on a screen's controller and then ask for
 * a print operation, a PDF or the page layout panel. Operations are mostly inspected without being
 * run, while PDFs are read back with outside tools. The shared print settings outlive a document,
 * so they are noted before each test and put back after it.
 */
#include "PdfPrintPanel.h"
#include "PdfTools.h"
#include "QVDocumentTestFixture.h"

#include <QProcess>
#include <QRegularExpression>

#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVRecurringInvoice.h"
#include "app/QVGroupsController.h"
#include "platform/foundation/Decimal.h"
#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintOperation.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringController.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceView.h"
#include "templates/FHTemplateClasses.h"

using platform::PageLayoutPanel;
using platform::PrintInfo;

using testsupport::runTool;

namespace {

class QVDocumentPrintingTest : public QVDocumentFixture {
protected:
    // The template classes are registered before the base fixture runs and the document is made,
    // because the tests cast the document's templates and views to those classes. The shared
    // settings are noted before newDocument(), so whatever a test does to them later can be
    // undone.
    void SetUp() override
    {
        FHTemplateClasses::registerWithDocumentModel();
        QVDocumentFixture::SetUp();
        m_sharedBefore = PrintInfo::sharedPrintInfo();
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->invoicesController(), nullptr);
    }
    void TearDown() override
    {
        // A test's responder captures locals of that test by reference, so it must not outlive the
        // test. The shared settings go back too, or the next test would start from this one's
        // paper.
        PageLayoutPanel::setResponderForTesting({});
        PrintInfo::setSharedPrintInfo(m_sharedBefore);
        QVDocumentFixture::TearDown();
    }

    // Each line is one unit at 10, so only the number of lines varies the length of the invoice: a
    // few lines where one page is enough, 120 where several pages are needed.
    QVInvoice *invoice(const QString &number, int lines)
    {
        QVInvoice *made = document->database()->createInvoice();
        made->setIdentification(number);
        for (int line = 0; line < lines; ++line) {
            QVMaterial *material = document->database()->createMaterial();
            material->setName(QStringLiteral("Line %1").arg(line + 1));
            material->setPrice(platform::Decimal::fromString(QStringLiteral("10")));
            material->setQuantity(platform::Decimal::fromString(QStringLiteral("1")));
            material->setInvoice(made);
        }
        return made;
    }

    // Null when the invoice has no template or one of another class, so the tests check the result
    // before relying on the page size.
    FHInvoiceTemplateClass *templateOf(QVInvoice *i) const
    {
        return dynamic_cast<FHInvoiceTemplateClass *>(i->invoiceTemplate());
    }

    QVDocument *document = nullptr;
    PrintInfo m_sharedBefore;
};

TEST_F(QVDocumentPrintingTest, TheJobPrintsTheSelectedInvoiceOnItsTemplatesPaperWithoutMargins)
{
    // Nothing is selected yet, so there is no job at all rather than an empty one.
    EXPECT_EQ(document->printOperationWithSettings({}), nullptr);

    QVInvoice *selected = invoice(QStringLiteral("A-1"), 3);
    ASSERT_NE(templateOf(selected), nullptr);
    document->invoicesController()->setSelectedInvoice(selected);
    const QSizeF size = templateOf(selected)->pageSize();

    // The settings are a copy: the printer's margins count only once the copy is handed back with
    // setPrintInfo().
    PrintInfo printer = document->printInfo();
    printer.setPrinterMargins(QMarginsF(12, 12, 12, 12));
    document->setPrintInfo(printer);
    std::unique_ptr<platform::PrintOperation> operation = document->printOperationWithSettings({});
    ASSERT_NE(operation, nullptr);
    const PrintInfo &info = operation->printInfo();
    EXPECT_EQ(info.paperSize(), size);
    EXPECT_EQ(info.margins(), QMarginsF(0, 0, 0, 0));
    EXPECT_TRUE(info.isVerticallyCentered());
    // The printer's margins show up as scale, not as page margins: 12 at the top and 12 at the
    // bottom take 24 off the height. A page 842 high would be scaled by 818 / 842, about 0.971.
    EXPECT_DOUBLE_EQ(info.scalingFactor(), (size.height() - 24) / size.height());
    EXPECT_FALSE(operation->canSpawnSeparateThread());

    auto *view = dynamic_cast<FHInvoiceView *>(operation->view());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isRenderOnlyView());
    EXPECT_EQ(view->renderOnlyPageSize(), size);
    EXPECT_EQ(view->selectedInvoice(), selected);
    // One template page per sheet.
    EXPECT_EQ(operation->pages().size(), size_t(view->requiredNumberOfPages()));

    // Entries handed in win over the ones set here.
    operation = document->printOperationWithSettings({{PrintInfo::TopMarginKey, 30.0},
                                                      {PrintInfo::ScalingFactorKey, 0.5}});
    // The assignment above let go of the first operation, so these checks ask the new one and no
    // longer use the info and view taken from the old.
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->printInfo().topMargin(), 30);
    EXPECT_EQ(operation->printInfo().scalingFactor(), 0.5);
}

TEST_F(QVDocumentPrintingTest, TheRecurringScreensSelectionIsPrintedWhileThatScreenIsCurrent)
{
    ASSERT_NE(document->groupsController(), nullptr);
    QVInvoice *ordinary = invoice(QStringLiteral("A-1"), 1);
    QVRecurringInvoice *recurring = document->database()->createRecurringInvoice();
    document->invoicesController()->setSelectedInvoice(ordinary);

    // A screen lists its invoices afresh when it comes up; the selection is made there.
    document->groupsController()->setCurrentController(document->recurringController());
    document->recurringController()->setSelectedInvoice(recurring);
    auto operation = document->printOperationWithSettings({});
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(dynamic_cast<FHInvoiceView *>(operation->view())->selectedInvoice(), recurring);

    // The clients screen has no invoice selection that counts for printing, so the job falls back
    // to the invoices screen's, which has outlasted both changes of screen.
    document->groupsController()->setCurrentController(document->clientsController());
    operation = document->printOperationWithSettings({});
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(dynamic_cast<FHInvoiceView *>(operation->view())->selectedInvoice(), ordinary);
}

TEST_F(QVDocumentPrintingTest, ThePdfForSendingHoldsTheInvoiceAskedForNotTheSelectedOne)
{
    QVInvoice *selected = invoice(QStringLiteral("SELECTED-1"), 2);
    QVInvoice *sent = invoice(QStringLiteral("SENT-2"), 2);
    document->invoicesController()->setSelectedInvoice(selected);

    const QString path = sent->generateTemporaryPdf();
    ASSERT_FALSE(path.isEmpty());
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const QSizeF size = templateOf(sent)->pageSize();
    // The line break right after the 1 matters: without it, 10 or 12 pages would match as well.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+%1 x %2 pts").arg(size.width()).arg(size.height()))))
        << info.toStdString();
    // The dash sends the text to standard output, where runTool() picks it up, instead of into a
    // file beside the PDF.
    const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("SENT-2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SELECTED-1")));

    // No path, no PDF.
    EXPECT_FALSE(document->printInvoiceToPdf(sent, QString()));
    EXPECT_FALSE(document->printInvoiceToPdf(nullptr, path));
}

TEST_F(QVDocumentPrintingTest, TemplatePrintSettingsStartAsTheSharedOnesAndGiveThePageSize)
{
    PrintInfo shared = PrintInfo::sharedPrintInfo();
    EXPECT_EQ(document->templatePrintInfo(), shared);
    PrintInfo own;
    own.setPaperSize(QSizeF(500, 700));
    own.setLeftMargin(10);
    own.setRightMargin(20);
    own.setTopMargin(30);
    own.setBottomMargin(40);
    document->setTemplatePrintInfo(own);
    // The paper less its margins: 500 - 10 - 20 = 470 wide and 700 - 30 - 40 = 630 high.
    EXPECT_EQ(document->templatePrintPageSize(), QSizeF(470, 630));

    // A template without a size takes the paper of these settings.
    auto *bare = dynamic_cast<FHInvoiceTemplateClass *>(document->managedObjectContext()->insertNewObjectForEntityForName(
        QStringLiteral("InvoiceTemplate")));
    ASSERT_NE(bare, nullptr);
    // The whole paper is expected here, not the 470 x 630 left inside the margins.
    EXPECT_EQ(bare->pageSize(), QSizeF(500, 700));
}

TEST_F(QVDocumentPrintingTest, AnAcceptedPageLayoutBecomesTheSharedAndTheDocumentsSettings)
{
    struct Case {
        int response;
        bool changes;
    };
    // Cancel comes first: after an accepted layout the settings would already hold the responder's
    // values, and a cancelled panel that still applied them could go unnoticed.
    for (const Case &c : {Case{PageLayoutPanel::Cancel, false}, Case{PageLayoutPanel::OK, true}}) {
        // Starts as an invalid size, so the comparison below also fails when the panel was never
        // asked.
        QSizeF offered;
        PageLayoutPanel::setResponderForTesting([&](PageLayoutPanel &panel) {
            PrintInfo info = panel.printInfo();
            offered = info.paperSize();
            info.setPaperSize(QSizeF(612, 792));
            // Turning to landscape after setting 612 x 792 swaps the sides, which is why 792 x 612
            // is expected below.
            info.setOrientation(PrintInfo::Orientation::Landscape);
            panel.setPrintInfo(info);
            return c.response;
        });
        const PrintInfo sharedBefore = PrintInfo::sharedPrintInfo();
        const PrintInfo documentBefore = document->printInfo();
        document->runPageLayout(nullptr);
        EXPECT_EQ(offered, sharedBefore.paperSize());
        if (c.changes) {
            EXPECT_EQ(PrintInfo::sharedPrintInfo().paperSize(), QSizeF(792, 612));
            EXPECT_EQ(document->printInfo().paperSize(), QSizeF(792, 612));
        } else {
            EXPECT_EQ(PrintInfo::sharedPrintInfo(), sharedBefore);
            EXPECT_EQ(document->printInfo(), documentBefore);
        }
    }
}

// Whether the job goes to a printer that cannot reach the paper's edges or
// into the PDF for sending, every sheet holds exactly one page of the invoice.
TEST_F(QVDocumentPrintingTest, EverySheetHoldsOneInvoicePageOnPaperAndInThePdf)
{
    QVInvoice *selected = invoice(QStringLiteral("A-1"), 120);
    ASSERT_NE(templateOf(selected), nullptr);
    document->invoicesController()->setSelectedInvoice(selected);
    const QSizeF size = templateOf(selected)->pageSize();
    PrintInfo printer = document->printInfo();
    printer.setPrinterMargins(QMarginsF(12, 12, 12, 12));
    document->setPrintInfo(printer);

    // The save path is only a setting here: the loop asks each operation for its pages and does
    // not run it.
    const struct {
        const char *job;
        QVariantMap settings;
    } cases[] = {
        {"printed", {}},
        {"saved", {{PrintInfo::JobDispositionKey, int(PrintInfo::JobDisposition::Save)},
                   {PrintInfo::SavePathKey, QStringLiteral("/tmp/unused.pdf")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.job);
        std::unique_ptr<platform::PrintOperation> operation = document->printOperationWithSettings(c.settings);
        ASSERT_NE(operation, nullptr);
        auto *view = dynamic_cast<FHInvoiceView *>(operation->view());
        ASSERT_NE(view, nullptr);
        // With a single page the comparison of sheets would prove nothing about where pages break.
        ASSERT_GT(view->requiredNumberOfPages(), 1);
        const std::vector<QRectF> sheets = operation->pages();
        ASSERT_EQ(sheets.size(), size_t(view->requiredNumberOfPages()));
        for (size_t sheet = 0; sheet < sheets.size(); ++sheet) {
            // Sheets count from 0 and pages from 1, so sheet 0 is held against page 1. The full
            // page height is expected despite the printer's margins, since the scale makes up for
            // them: 818 / (818 / 842) = 842.
            EXPECT_NEAR(sheets[sheet].y(), view->rectForPage(qint64(sheet) + 1).y(), 0.01) << "sheet " << sheet;
            EXPECT_NEAR(sheets[sheet].height(), size.height(), 0.01) << "sheet " << sheet;
        }
    }
}

// The print panel may print an invoice on another paper than its template's:
// the page is fitted into that paper, whole, and centred on it, as the PDF of
// the template's own paper shows it. The panel starts on the template's paper.
TEST_F(QVDocumentPrintingTest, OnAnotherPaperTheInvoiceIsFittedIntoItAndCentred)
{
    // The two cases are limited by different sides: Letter on A4 by the width, A4 on Letter by the
    // height.
    const struct {
        const char *name;
        QSizeF templatePaper;
        QPageSize::PageSizeId chosen;
        QSizeF sheet;
    } cases[] = {
        {"Letter on A4", {612, 792}, QPageSize::A4, {595, 842}},
        {"A4 on Letter", {595, 842}, QPageSize::Letter, {612, 792}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVInvoice *selected = invoice(QStringLiteral("A-1"), 4);
        ASSERT_NE(templateOf(selected), nullptr);
        templateOf(selected)->setValueForKeyPath(FHGeometry::stringFromSize(c.templatePaper), QStringLiteral("size"));
        ASSERT_EQ(templateOf(selected)->pageSize(), c.templatePaper);
        document->invoicesController()->setSelectedInvoice(selected);
        const QString own = dir.filePath(QStringLiteral("own.pdf"));
        ASSERT_TRUE(document->printInvoiceToPdf(selected, own));
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        {
            // The panel stands in only for this block, so it answers the one printDocument() call.
            testsupport::PdfPrintPanel panel(printed, c.chosen);
            ASSERT_TRUE(document->printDocument());
            EXPECT_EQ(panel.shown, 1);
            EXPECT_EQ(panel.offered, c.templatePaper);
            EXPECT_EQ(panel.title, QStringLiteral("A-1"));
        }
        EXPECT_EQ(testsupport::pdfInfo(printed).pageSize, c.sheet);

        // The smaller ratio keeps the whole page on the sheet. Letter on A4 gives min(595 / 612,
        // 842 / 792), about 0.972; the page becomes 595 x 770, so the offset is 0 across and (842
        // - 770) / 2 = 36 down.
        const double scale = std::min(c.sheet.width() / c.templatePaper.width(),
                                      c.sheet.height() / c.templatePaper.height());
        const QPointF offset((c.sheet.width() - c.templatePaper.width() * scale) / 2,
                             (c.sheet.height() - c.templatePaper.height() * scale) / 2);
        const std::vector<testsupport::PdfWord> ownWords = testsupport::pdfWords(own);
        const std::vector<testsupport::PdfWord> printedWords = testsupport::pdfWords(printed);
        // Guards against two empty PDFs agreeing with each other. Equal counts then let the words
        // be compared pair by pair.
        ASSERT_GT(ownWords.size(), 10u);
        ASSERT_EQ(printedWords.size(), ownWords.size());
        for (size_t i = 0; i < ownWords.size(); ++i) {
            const QRectF &at = ownWords[i].box;
            // Positions are scaled and then shifted, sizes only scaled. For Letter on A4 a word at
            // (100, 100) is expected near (97.2, 133.2).
            const QRectF expected(offset + at.topLeft() * scale, at.size() * scale);
            const QRectF &box = printedWords[i].box;
            EXPECT_EQ(printedWords[i].text, ownWords[i].text);
            EXPECT_NEAR(box.left(), expected.left(), 1) << ownWords[i].text.toStdString();
            EXPECT_NEAR(box.top(), expected.top(), 1) << ownWords[i].text.toStdString();
            EXPECT_NEAR(box.right(), expected.right(), 1) << ownWords[i].text.toStdString();
            EXPECT_NEAR(box.bottom(), expected.bottom(), 1) << ownWords[i].text.toStdString();
        }
    }
}

} // namespace
