// The template editor's paper: the document's template print settings follow
// the template shown, the page layout works on them and keeps what it chose,
// new templates take their paper, and the canvas prints with them.

#include "TemplateEditorTestSupport.h"

#include "PdfPrintPanel.h"
#include "PdfTools.h"

#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintInfo.h"
#include "platform/printing/PrintOperation.h"

#include <QFile>
#include <QTemporaryDir>

using namespace editortest;

namespace {

class TemplatePaperTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        m_sharedBefore = platform::PrintInfo::sharedPrintInfo();
        platform::PrintInfo letter;
        letter.setPaperSize(QSizeF(612, 792));
        platform::PrintInfo::setSharedPrintInfo(letter);
    }
    void TearDown() override
    {
        platform::PageLayoutPanel::setResponderForTesting({});
        platform::PrintOperation::setPrintPanelRunner({});
        platform::PrintInfo::setSharedPrintInfo(m_sharedBefore);
        EditorTest::TearDown();
    }

    // The panel answers with that paper, or cancels; returns the paper it was offered.
    QSizeF answerPageLayout(const QSizeF &paper, bool ok)
    {
        QSizeF offered;
        platform::PageLayoutPanel::setResponderForTesting([this, &offered, paper, ok](platform::PageLayoutPanel &panel) {
            m_offered = panel.printInfo();
            offered = panel.printInfo().paperSize();
            platform::PrintInfo info = panel.printInfo();
            info.setPaperSize(paper);
            panel.setPrintInfo(info);
            return ok ? int(platform::PageLayoutPanel::OK) : int(platform::PageLayoutPanel::Cancel);
        });
        controller->runPageLayout(nullptr);
        platform::PageLayoutPanel::setResponderForTesting({});
        return offered;
    }

    QSizeF sizeOf(FHInvoiceTemplateClass *t) const
    {
        return FHGeometry::sizeFromString(t->valueForKey(QStringLiteral("size")).toString());
    }

    platform::PrintInfo m_sharedBefore;
    platform::PrintInfo m_offered;
};

TEST_F(TemplatePaperTest, ThePageLayoutStartsOnTheTemplatesPaperAndKeepsOnlyWhatIsAccepted)
{
    const QSizeF own(300, 400);
    const QSizeF a4(595, 842);
    const QSizeF legal(612, 1008);
    const struct {
        bool documentHasSettings;
        bool ok;
        std::optional<QSizeF> kept;  // the document's paper afterwards
        QSizeF templatePaper;        // the current template's afterwards
        QSizeF newTemplatePaper;     // what Add Template gives the next one
    } cases[] = {
        {false, true, a4, a4, a4},            // the accepted paper becomes the document's
        {true, true, a4, a4, a4},             // and replaces the document's own
        {true, false, legal, own, legal},     // Cancel leaves both as they were
        {false, false, std::nullopt, own, {612, 792}},  // and makes the document no settings
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.documentHasSettings << c.ok);
        FHInvoiceTemplateClass *t = newTemplate(1);
        t->setValueForKey(FHGeometry::stringFromSize(own), QStringLiteral("size"));
        show(t);
        document.templateSettings.reset();
        if (c.documentHasSettings) {
            platform::PrintInfo settings;
            settings.setPaperSize(legal);
            document.setTemplatePrintInfo(settings);
        }
        // The sheet shows the template's own paper, not the document's.
        EXPECT_EQ(answerPageLayout(a4, c.ok), own);
        EXPECT_EQ(document.templatePrintInfo().has_value(), c.kept.has_value());
        if (c.kept && document.templatePrintInfo()) {
            EXPECT_EQ(document.templatePrintInfo()->paperSize(), *c.kept);
        }
        EXPECT_EQ(sizeOf(t), c.templatePaper);
        EXPECT_EQ(canvas()->frame().size(), c.templatePaper);

        // Add Template takes the document's paper, not the shared one.
        controller->addNewTemplate();
        FHInvoiceTemplateClass *added = controller->currentTemplate();
        ASSERT_NE(added, t);
        EXPECT_EQ(sizeOf(added), c.newTemplatePaper);
    }
}

// A paper accepted for one template is neither offered for another nor
// given to it by a Cancel there, nor is its own paper taken back from it by
// a Cancel after the other was shown.
TEST_F(TemplatePaperTest, ThePaperAcceptedForOneTemplateStaysWithIt)
{
    const QSizeF a5(420, 595);
    const QSizeF letter(612, 792);
    const QSizeF landscape(842, 595);
    FHInvoiceTemplateClass *first = newTemplate(1, QStringLiteral("First"));
    FHInvoiceTemplateClass *second = newTemplate(1, QStringLiteral("Second"));
    first->setValueForKey(FHGeometry::stringFromSize(letter), QStringLiteral("size"));
    second->setValueForKey(FHGeometry::stringFromSize(landscape), QStringLiteral("size"));
    show(first);
    EXPECT_EQ(answerPageLayout(a5, true), letter);
    ASSERT_EQ(sizeOf(first), a5);

    const struct {
        FHInvoiceTemplateClass *shown;
        QSizeF paper;
    } steps[] = {{second, landscape}, {first, a5}, {second, landscape}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.shown->name().toStdString());
        show(step.shown);
        EXPECT_EQ(answerPageLayout(letter, false), step.paper);
        EXPECT_EQ(m_offered.orientation(), step.paper.width() > step.paper.height()
                                               ? platform::PrintInfo::Orientation::Landscape
                                               : platform::PrintInfo::Orientation::Portrait);
        EXPECT_EQ(sizeOf(step.shown), step.paper);
        EXPECT_EQ(canvas()->frame().size(), step.paper);
        EXPECT_EQ(sizeOf(first), a5);
        EXPECT_EQ(sizeOf(second), landscape);
    }
}

TEST_F(TemplatePaperTest, TheDocumentsPaperFollowsTheTemplateTheEditorOpensOn)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    t->setValueForKey(FHGeometry::stringFromSize(QSizeF(842, 595)), QStringLiteral("size"));
    show(t);
    document.templateSettings.reset();
    controller->reload();
    ASSERT_TRUE(document.templatePrintInfo().has_value());
    EXPECT_EQ(document.templatePrintInfo()->paperSize(), QSizeF(842, 595));
    EXPECT_EQ(document.templatePrintInfo()->orientation(), platform::PrintInfo::Orientation::Landscape);
    // The sheet then starts at that paper.
    EXPECT_EQ(answerPageLayout(QSizeF(842, 595), false), QSizeF(842, 595));
}

TEST_F(TemplatePaperTest, TheCanvasPrintsWithTheDocumentsTemplateSettings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("canvas.pdf"));
    FHInvoiceTemplateClass *t = newTemplate(1);
    show(t);
    // The document's settings save the job as a PDF; the shared ones would
    // ask the print panel, which says no here.
    platform::PrintInfo own;
    own.setPaperSize(QSizeF(595, 842));
    own.setJobDisposition(platform::PrintInfo::JobDisposition::Save);
    own.setSavePath(path);
    document.setTemplatePrintInfo(own);
    bool panelAsked = false;
    platform::PrintOperation::setPrintPanelRunner([&panelAsked](QPrinter &, QWidget *) {
        panelAsked = true;
        return false;
    });
    controller->print();
    EXPECT_FALSE(panelAsked);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(testsupport::pdfInfo(path).pageSize, QSizeF(595, 842));
}

TEST_F(TemplatePaperTest, ThePagePrintedOnAnotherPaperIsFittedAndCentredOnIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A Letter page whose words stand at its four corners.
    FHInvoiceTemplateClass *t = newTemplate(1);
    t->setValueForKey(FHGeometry::stringFromSize(QSizeF(612, 792)), QStringLiteral("size"));
    const struct {
        const char *word;
        QRectF frame;
    } words[] = {
        {"Northwest", {10, 10, 150, 30}},
        {"Northeast", {452, 10, 150, 30}},
        {"Southwest", {10, 752, 150, 30}},
        {"Southeast", {452, 752, 150, 30}},
    };
    for (const auto &w : words)
        addElement(pageOf(t, 0), FHInvoiceElementClass::CustomText, w.frame)
            ->setAttributedString(platform::StyledText(QString::fromLatin1(w.word)));
    show(t);
    platform::PrintInfo letter;
    letter.setPaperSize(QSizeF(612, 792));
    document.setTemplatePrintInfo(letter);

    auto printOn = [&](QPageSize::PageSizeId paper, const QString &name) {
        const QString path = folder.filePath(name);
        testsupport::PdfPrintPanel panel(path, paper);
        controller->print();
        EXPECT_EQ(panel.shown, 1);
        return path;
    };
    const QString own = printOn(QPageSize::Letter, QStringLiteral("letter.pdf"));
    const QString a4 = printOn(QPageSize::A4, QStringLiteral("a4.pdf"));
    const QSizeF sheet = testsupport::pdfInfo(a4).pageSize;
    ASSERT_EQ(sheet, QSizeF(595, 842));
    const double scale = std::min(sheet.width() / 612, sheet.height() / 792);
    const QPointF offset((sheet.width() - 612 * scale) / 2, (sheet.height() - 792 * scale) / 2);
    const std::vector<testsupport::PdfWord> ownWords = testsupport::pdfWords(own);
    const std::vector<testsupport::PdfWord> printed = testsupport::pdfWords(a4);
    ASSERT_EQ(ownWords.size(), 4u);
    ASSERT_EQ(printed.size(), ownWords.size());
    for (size_t i = 0; i < ownWords.size(); ++i) {
        const QRectF &at = ownWords[i].box;
        const QRectF expected(offset + at.topLeft() * scale, at.size() * scale);
        EXPECT_EQ(printed[i].text, ownWords[i].text);
        EXPECT_NEAR(printed[i].box.left(), expected.left(), 1) << ownWords[i].text.toStdString();
        EXPECT_NEAR(printed[i].box.top(), expected.top(), 1) << ownWords[i].text.toStdString();
        EXPECT_NEAR(printed[i].box.right(), expected.right(), 1) << ownWords[i].text.toStdString();
        EXPECT_NEAR(printed[i].box.bottom(), expected.bottom(), 1) << ownWords[i].text.toStdString();
    }
}

} // namespace
