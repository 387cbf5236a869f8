/*
 * Prints views through a print operation and checks what comes out. Most jobs are saved as PDF
 * files in a temporary folder and read back with command-line tools for page count, text and
 * position; the layout tests ask the operation for its pages and their placement without running
 * it. A test view writes numbered bands and records how it was asked to draw, which ties each
 * sheet to its slice of the view. The remaining tests cover jobs that fail or are cancelled, and
 * what they leave behind.
 */
#include "PdfTools.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/graphics/GraphicsContext.h"
#include "platform/printing/PrintOperation.h"
#include "platform/ui/View.h"

using platform::GraphicsContext;
using platform::PrintInfo;
using platform::PrintOperation;
using platform::View;

using testsupport::PdfInfo;
using testsupport::pdfInfo;
using testsupport::runTool;

namespace {

// Writes "Band N" near the visual top of each band of `bandHeight` points,
// counting bands from the visual top whatever the view's orientation.
class BandView : public View {
public:
    BandView(const QRectF &frame, double bandHeight, bool flipped, QString prefix = QStringLiteral("Band"))
        : View(frame), m_band(bandHeight), m_flipped(flipped), m_prefix(std::move(prefix))
    {
    }
    bool isFlipped() const override { return m_flipped; }

    // Draws every band on each call, whatever the dirty rectangle, so a sheet shows a single band
    // only if the printing code clips it to its slice.
    void drawRect(const QRectF &dirty) override
    {
        GraphicsContext *context = GraphicsContext::current();
        ASSERT_NE(context, nullptr);
        // Stays true once a call has reported drawing to the screen, so one check after the job
        // covers all its sheets.
        sawScreen = sawScreen || View::isDrawingToScreen() || context->isDrawingToScreen();
        dirtyRects.push_back(dirty);
        QPainter *painter = context->painter();
        // Rounds up so that a last, partly filled band is drawn too: 1000 / 300 gives 4.
        const int bands = int(std::ceil(frame().height() / m_band));
        for (int band = 0; band < bands; ++band) {
            const double visualTop = band * m_band + 20;
            // In an unflipped view y grows upwards from the bottom, so in a view 900 high the
            // first band's text goes to 900 - 20 = 880, and to 20 in a flipped one.
            const double y = m_flipped ? visualTop : frame().height() - visualTop;
            // Text comes out upright only in a top-down painter.
            painter->save();
            // Moving comes before mirroring, so that the text turns over about its own position;
            // the other way round, y itself would be negated.
            painter->translate(10, y);
            if (!m_flipped)
                painter->scale(1, -1);
            painter->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            painter->drawText(QPointF(0, 10), QStringLiteral("%1 %2").arg(m_prefix).arg(band + 1));
            painter->restore();
        }
    }

    bool sawScreen = false;
    std::vector<QRectF> dirtyRects;

private:
    double m_band;
    bool m_flipped;
    QString m_prefix;
};

QString pdfText(const QString &path, int page = 0)
{
    // Page 0 stands for the whole document. The same number as first and last page limits the
    // output to one page, and the closing "-" sends the text to standard output.
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << path << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), arguments);
}

// The top of the first word of that text on the page, in points from the
// sheet's top; -1 when the word is not there.
double wordTop(const QString &path, const QString &word, int page = 1)
{
    const QString html = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                  QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    // Picks the yMin of the first word element whose whole text is the word asked for, so "Band"
    // does not match "Bands". Escaping keeps special characters in the word literal.
    const QRegularExpression pattern(QStringLiteral("yMin=\"([\\d.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(word)));
    const auto match = pattern.match(html);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

PrintInfo pdfJob(const QString &path, const QSizeF &paper)
{
    // With zero margins and a saved job the whole paper is printable, so the view's points map one
    // to one onto the sheet: on paper 300 high, a view 900 high takes three sheets.
    PrintInfo info;
    info.setPaperSize(paper);
    info.setTopMargin(0);
    info.setBottomMargin(0);
    info.setLeftMargin(0);
    info.setRightMargin(0);
    info.setJobDisposition(PrintInfo::JobDisposition::Save);
    info.setSavePath(path);
    return info;
}

class PrintOperationTest : public ::testing::Test {
protected:
    QString pathFor(const QString &name) const { return m_dir.filePath(name); }
    // The test framework builds a new fixture for each test, so each has a folder of its own,
    // removed with its contents when the fixture goes.
    QTemporaryDir m_dir;
};

TEST_F(PrintOperationTest, PaginatesAViewOfThreePagesIntoAPdfOfThreeSheets)
{
    struct Case {
        const char *name;
        bool flipped;
    };
    for (const Case &c : {Case{"flipped", true}, Case{"unflipped", false}}) {
        SCOPED_TRACE(c.name);
        BandView view(QRectF(0, 0, 200, 900), 300, c.flipped);
        const QString path = pathFor(QStringLiteral("%1.pdf").arg(c.name));
        PrintOperation operation(&view, pdfJob(path, QSizeF(200, 300)));
        operation.setShowsPrintPanel(false);
        ASSERT_TRUE(operation.runOperation()) << operation.errorString().toStdString();

        const PdfInfo facts = pdfInfo(path);
        EXPECT_EQ(facts.pages, 3);
        EXPECT_EQ(facts.pageSize, QSizeF(200, 300));
        for (int page = 1; page <= 3; ++page) {
            const QString text = pdfText(path, page);
            EXPECT_TRUE(text.contains(QStringLiteral("Band %1").arg(page))) << text.toStdString();
            // More than one "Band" here would mean that the neighbouring slices leaked onto this
            // sheet.
            EXPECT_EQ(text.count(QStringLiteral("Band")), 1) << text.toStdString();
        }
        EXPECT_FALSE(view.sawScreen);
        // Each sheet asks for its own slice of the view.
        ASSERT_EQ(view.dirtyRects.size(), 3u);
        EXPECT_EQ(view.dirtyRects[0].height(), 300);
    }
}

TEST_F(PrintOperationTest, SubviewsPrintInsideTheirFramesWhateverTheirOrientation)
{
    BandView page(QRectF(0, 0, 300, 400), 400, true, QStringLiteral("Parent"));
    // An unflipped subview low on the page and a flipped one, hidden.
    auto *lower = new BandView(QRectF(0, 200, 300, 100), 100, false, QStringLiteral("Lower"));
    auto *hidden = new BandView(QRectF(0, 300, 300, 100), 100, true, QStringLiteral("Hidden"));
    page.addSubview(lower);
    page.addSubview(hidden);
    hidden->setHidden(true);
    // A plain widget inside a view (an editor) prints where it stands.
    auto *label = new QLabel(QStringLiteral("Editor"), lower);
    label->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    label->setGeometry(150, 10, 100, 30);

    const QString path = pathFor(QStringLiteral("subviews.pdf"));
    PrintOperation operation(&page, pdfJob(path, QSizeF(300, 400)));
    operation.setShowsPrintPanel(false);
    ASSERT_TRUE(operation.runOperation());
    const QString text = pdfText(path);
    EXPECT_LT(text.indexOf(QStringLiteral("Parent 1")), text.indexOf(QStringLiteral("Lower 1")));
    // indexOf gives -1 for a missing text, which could pass the comparison above, so the parent's
    // text must be found as well.
    EXPECT_GE(text.indexOf(QStringLiteral("Parent 1")), 0);
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden")));
    EXPECT_FALSE(lower->sawScreen);
    // Each text sits 20 points below its view's visual top (plus the ascent).
    EXPECT_NEAR(wordTop(path, QStringLiteral("Parent")), 20, 8);
    // The parent is flipped, so the subview's 200 counts from the top of the sheet: 200 + 20 =
    // 220. If the subview's own upward axis were ignored, the text would land near 280.
    EXPECT_NEAR(wordTop(path, QStringLiteral("Lower")), 220, 8);
    // The label's top is at 200 + 10 = 210; a label centres its line vertically, so the text
    // starts a few points lower.
    EXPECT_NEAR(wordTop(path, QStringLiteral("Editor")), 210 + 8, 8);
}

TEST_F(PrintOperationTest, ExplicitPagesPrintInTheirOrder)
{
    BandView view(QRectF(0, 0, 200, 600), 300, true);
    const QString path = pathFor(QStringLiteral("explicit.pdf"));
    PrintOperation operation(&view, pdfJob(path, QSizeF(200, 300)));
    operation.setShowsPrintPanel(false);
    // The lower half comes first, so sheet 1 holds Band 2. The last rectangle has no width and
    // gets no sheet, hence two pages.
    operation.setPageRects({QRectF(0, 300, 200, 300), QRectF(0, 0, 200, 300), QRectF(0, 0, 0, 10)});
    ASSERT_TRUE(operation.runOperation());
    EXPECT_EQ(pdfInfo(path).pages, 2);
    EXPECT_TRUE(pdfText(path, 1).contains(QStringLiteral("Band 2")));
    EXPECT_TRUE(pdfText(path, 2).contains(QStringLiteral("Band 1")));
}

TEST_F(PrintOperationTest, ScalesToThePrintableHeightAndCentresASingleSheet)
{
    // A4 on a printer that cannot reach the outer 12 points: the scaling the
    // document asks for keeps one view page per sheet.
    BandView view(QRectF(0, 0, 595, 842 * 2), 842, true);
    PrintInfo info = pdfJob(QString(), QSizeF(595, 842));
    info.setJobDisposition(PrintInfo::JobDisposition::Print);
    info.setPrinterMargins(QMarginsF(12, 12, 12, 12));
    info.setHorizontallyCentered(false);
    // The printable height is 842 - 12 - 12 = 818, so the scale is about 0.97 and a page of 842
    // view points comes out 818 high.
    info.setScalingFactor(info.imageablePageBounds().height() / 842);
    EXPECT_DOUBLE_EQ(info.scalingFactor(), 818.0 / 842.0);

    PrintOperation operation(&view, info);
    const std::vector<QRectF> pages = operation.pages();
    ASSERT_EQ(pages.size(), 2u);
    // Pages are in view coordinates, before scaling: the second starts at 842, not at 818. The
    // placement below is in points on the sheet.
    EXPECT_NEAR(pages[1].y(), 842, 1e-9);
    EXPECT_NEAR(pages[1].height(), 842, 1e-9);
    const QRectF placed = operation.placementOfPage(pages[0]);
    EXPECT_NEAR(placed.top(), 12, 1e-9);
    EXPECT_NEAR(placed.height(), 818, 1e-9);
    EXPECT_NEAR(placed.left(), 12, 1e-9);

    // One sheet of a smaller view sits in the middle both ways when asked.
    BandView small(QRectF(0, 0, 100, 100), 100, true);
    info.setScalingFactor(1);
    info.setHorizontallyCentered(true);
    // The printer margins are equal on all sides, so the middle of the printable area is that of
    // the sheet, 297.5 by 421. Vertical centring is not set in this test, so that check rests on
    // the default.
    PrintOperation single(&small, info);
    const QRectF centred = single.placementOfPage(single.pages().at(0));
    EXPECT_NEAR(centred.center().x(), 595 / 2.0, 1e-9);
    EXPECT_NEAR(centred.center().y(), 842 / 2.0, 1e-9);
}

TEST_F(PrintOperationTest, PageHeightHookIsClampedToHalfAPage)
{
    BandView view(QRectF(0, 0, 200, 1000), 300, true);
    PrintOperation operation(&view, pdfJob(QString(), QSizeF(200, 300)));
    // The hook answers with the page's bottom edge. Here that would make a page 10 high, which is
    // raised to half of the 300 proposed, 150. The second hook's 300 - 20 = 280 is above that
    // limit and stands; it also shows that the pages are worked out anew after the hook changes.
    operation.setAdjustPageHeight([](double top, double, double) { return top + 10; });
    const std::vector<QRectF> pages = operation.pages();
    ASSERT_FALSE(pages.empty());
    EXPECT_DOUBLE_EQ(pages[0].height(), 150);
    operation.setAdjustPageHeight([](double, double proposed, double) { return proposed - 20; });
    EXPECT_DOUBLE_EQ(operation.pages().at(0).height(), 280);
}

TEST_F(PrintOperationTest, AFileThatCannotBeWrittenIsAFailureAndLeavesNothingBehind)
{
    BandView view(QRectF(0, 0, 200, 300), 300, true);
    QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
    const QString locked = pathFor(QStringLiteral("locked"));
    // The owner may list and enter the folder but not create files in it.
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0500), 0);
    const QStringList paths = {
        pathFor(QStringLiteral("missing/folder/out.pdf")),
        locked + QStringLiteral("/out.pdf"),
        locked,      // a folder
        QString(),   // no path
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        PrintOperation operation(&view, pdfJob(path, QSizeF(200, 300)));
        operation.setShowsPrintPanel(false);
        if (geteuid() == 0 && path == locked + QStringLiteral("/out.pdf"))
            continue; // the superuser writes anywhere
        EXPECT_FALSE(operation.runOperation());
        EXPECT_FALSE(operation.errorString().isEmpty());
    }
    // Hidden entries are listed too, so a temporary file left by a failed write would show.
    EXPECT_TRUE(QDir(locked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    chmod(QFile::encodeName(locked).constData(), 0700);
}

TEST_F(PrintOperationTest, AFailedJobKeepsTheEarlierFile)
{
    const QString path = pathFor(QStringLiteral("keep.pdf"));
    {
        // The inner scope closes the file, so its text is on disk before the job runs.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    // A view without any area gives the job nothing to print, so it must fail before it touches
    // the file at its path.
    View empty(QRectF(0, 0, 0, 0));
    PrintOperation operation(&empty, pdfJob(path, QSizeF(200, 300)));
    EXPECT_FALSE(operation.runOperation());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
}

TEST_F(PrintOperationTest, ACancelledPrintPanelPrintsNothing)
{
    BandView view(QRectF(0, 0, 200, 300), 300, true);
    PrintInfo info = pdfJob(QString(), QSizeF(200, 300));
    info.setJobDisposition(PrintInfo::JobDisposition::Print);
    int asked = 0;
    QString documentName;
    // Stands in for the print panel; returning false counts as a cancel. It is shared by all
    // operations and holds references to this test's locals, so it has to be cleared before they
    // go.
    PrintOperation::setPrintPanelRunner([&asked, &documentName](QPrinter &printer, QWidget *) {
        ++asked;
        documentName = printer.docName();
        return false;
    });
    PrintOperation operation(&view, info);
    // Qt names the file of "Print to File" after the document.
    operation.setJobTitle(QStringLiteral("2020/00992"));
    EXPECT_FALSE(operation.runOperation());
    // A cancelled job and a failed one both return false; this is what tells them apart.
    EXPECT_TRUE(operation.wasCancelled());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(documentName, QStringLiteral("2020-00992")) << "a slash would name a folder";
    EXPECT_TRUE(view.dirtyRects.empty());
    PrintOperation::setPrintPanelRunner({});
}

} // namespace
