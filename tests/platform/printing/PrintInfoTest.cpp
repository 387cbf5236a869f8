/*
 * Checks print settings as a plain value, then the sheet that lets a user edit them. The settings
 * tests go through setters, a dictionary of entries and the shared copy, and read the result back.
 * The sheet tests hand settings to a panel and answer it, either by clicking in the dialog found
 * among the top-level widgets or through an installed responder, then read the panel's settings.
 * The locale, the shared settings and the responder outlive a test, so a test that changes one
 * puts it back at its end.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "platform/foundation/Locale.h"
#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintInfo.h"
#include "platform/ui/Window.h"

using platform::PageLayoutPanel;
using platform::PrintInfo;

namespace {

TEST(PrintInfoTest, StartsWithTheLocalePaperAndTheUsualMargins)
{
    struct Case {
        const char *locale;
        QSizeF paper;
        const char *name;
    };
    // The locale is global to the process; without the reset after the loop, later tests would run
    // under en_CA, the last case.
    const QString before = platform::Locale::currentName();
    for (const Case &c : {Case{"en_US", QSizeF(612, 792), "Letter"}, Case{"de_DE", QSizeF(595, 842), "A4"},
                          Case{"en_CA", QSizeF(612, 792), "Letter"}}) {
        SCOPED_TRACE(c.locale);
        platform::Locale::setCurrent(QString::fromLatin1(c.locale));
        // Built after the locale is set, since the default paper is expected to follow the locale
        // current at that moment.
        const PrintInfo info;
        EXPECT_EQ(info.paperSize(), c.paper);
        EXPECT_EQ(info.paperName(), QString::fromLatin1(c.name));
        // QMarginsF takes left, top, right, bottom: 72 points at the sides, 90 at top and bottom,
        // whatever the locale.
        EXPECT_EQ(info.margins(), QMarginsF(72, 90, 72, 90));
        EXPECT_EQ(info.jobDisposition(), PrintInfo::JobDisposition::Print);
    }
    platform::Locale::setCurrent(before);
}

TEST(PrintInfoTest, OrientationTurnsThePaperAndBadValuesAreIgnored)
{
    PrintInfo info;
    info.setPaperSize(QSizeF(595, 842));
    info.setOrientation(PrintInfo::Orientation::Landscape);
    EXPECT_EQ(info.paperSize(), QSizeF(842, 595));
    EXPECT_EQ(info.paperName(), QStringLiteral("A4"));
    info.setOrientation(PrintInfo::Orientation::Portrait);
    EXPECT_EQ(info.paperSize(), QSizeF(595, 842));

    // None of these can be used: an empty or infinite size, a scale of zero or NaN, a negative
    // margin. The setters must keep what was there, which is the A4 set above and the defaults of
    // 1.0 and 90.
    info.setPaperSize(QSizeF(0, 100));
    info.setPaperSize(QSizeF(qInf(), 100));
    info.setScalingFactor(0);
    info.setScalingFactor(qQNaN());
    info.setTopMargin(-1);
    EXPECT_EQ(info.paperSize(), QSizeF(595, 842));
    EXPECT_EQ(info.scalingFactor(), 1.0);
    EXPECT_EQ(info.topMargin(), 90);
    // A usable size that matches no named paper is accepted, and its name is then a null string.
    info.setPaperSize(QSizeF(500, 500));
    EXPECT_TRUE(info.paperName().isNull());
}

TEST(PrintInfoTest, EntriesLaidOverTheSettingsWinAndStrangeOnesAreLeftOut)
{
    PrintInfo info;
    info.setTopMargin(0);
    info.setScalingFactor(0.5);
    // A bad entry must not stop the others. The text for a margin, the orientation 7 and the
    // unknown key are dropped, so the left margin stays 72, while the top margin goes from 0 to 20
    // and the scale from 0.5 to 2, though given as an int.
    info.addEntries({
        {PrintInfo::TopMarginKey, 20.0},
        {PrintInfo::ScalingFactorKey, 2},
        {PrintInfo::JobDispositionKey, int(PrintInfo::JobDisposition::Save)},
        {PrintInfo::SavePathKey, QStringLiteral("/tmp/x.pdf")},
        {PrintInfo::LeftMarginKey, QStringLiteral("not a number")},
        {PrintInfo::OrientationKey, 7},
        {QStringLiteral("unknown"), 1},
    });
    EXPECT_EQ(info.topMargin(), 20);
    EXPECT_EQ(info.scalingFactor(), 2);
    EXPECT_EQ(info.jobDisposition(), PrintInfo::JobDisposition::Save);
    EXPECT_EQ(info.savePath(), QStringLiteral("/tmp/x.pdf"));
    EXPECT_EQ(info.leftMargin(), 72);
    EXPECT_EQ(info.orientation(), PrintInfo::Orientation::Portrait);

    // A round trip through the dictionary onto fresh settings must lose nothing that equality
    // compares.
    PrintInfo copy;
    copy.addEntries(info.dictionary());
    EXPECT_EQ(copy, info);
}

TEST(PrintInfoTest, ASavedJobReachesTheWholePaperAndThePrinterMarginsLimitAPrintedOne)
{
    PrintInfo info;
    info.setPaperSize(QSizeF(595, 842));
    info.setPrinterMargins(QMarginsF(10, 12, 10, 12));
    // 595 - 10 - 10 = 575 wide and 842 - 12 - 12 = 818 high, starting at the left and top printer
    // margins.
    EXPECT_EQ(info.imageablePageBounds(), QRectF(10, 12, 575, 818));
    info.setJobDisposition(PrintInfo::JobDisposition::Save);
    EXPECT_EQ(info.imageablePageBounds(), QRectF(0, 0, 595, 842));
}

TEST(PrintInfoTest, TheSharedSettingsAreCopies)
{
    const PrintInfo original = PrintInfo::sharedPrintInfo();
    PrintInfo shared = original;
    shared.setTopMargin(original.topMargin() + 3);
    EXPECT_EQ(PrintInfo::sharedPrintInfo().topMargin(), original.topMargin());
    PrintInfo::setSharedPrintInfo(shared);
    EXPECT_EQ(PrintInfo::sharedPrintInfo().topMargin(), original.topMargin() + 3);
    PrintInfo::setSharedPrintInfo(original);
}

// The sheet shows a real dialog; the test picks in it and presses a button.
int answerOpenDialog(const QString &paper, bool landscape, bool ok)
{
    // Hidden dialogs and those without a "paper" combo are passed over. The result is the number
    // of papers offered, or -1 when no such dialog is open.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("paper"));
        if (!combo)
            continue;
        // The text must match an entry exactly; findText gives -1 otherwise, which would leave
        // nothing selected.
        combo->setCurrentIndex(combo->findText(paper));
        dialog->findChild<QRadioButton *>(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))
            ->setChecked(true);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        return combo->count();
    }
    return -1;
}

TEST(PageLayoutPanelTest, TheSheetSetsPaperAndOrientationOnlyWhenAccepted)
{
    platform::Window window;
    window.show();
    PrintInfo start;
    start.setPaperSize(QSizeF(595, 842));
    // Differs from the default of 90, to show that a setting not touched in the sheet survives
    // both OK and Cancel.
    start.setTopMargin(5);

    struct Case {
        bool ok;
        QSizeF expected;
        int response;
    };
    for (const Case &c : {Case{true, QSizeF(792, 612), PageLayoutPanel::OK},
                          Case{false, QSizeF(595, 842), PageLayoutPanel::Cancel}}) {
        PageLayoutPanel panel;
        int answered = -1;
        panel.beginSheetWithPrintInfo(start, &window, [&answered](int response) { answered = response; });
        EXPECT_EQ(answerOpenDialog(QStringLiteral("US Letter"), true, c.ok), PageLayoutPanel::papers().size());
        QApplication::processEvents();
        EXPECT_EQ(answered, c.response);
        EXPECT_EQ(panel.printInfo().paperSize(), c.expected);
        EXPECT_EQ(panel.printInfo().topMargin(), 5);
    }

    // A paper of its own size is offered as it is.
    PrintInfo custom = start;
    custom.setPaperSize(QSizeF(400, 500));
    PageLayoutPanel panel;
    panel.beginSheetWithPrintInfo(custom, &window, {});
    // One entry more than the usual list, because 400 x 500 is added to it.
    EXPECT_EQ(answerOpenDialog(QStringLiteral("A4"), false, true), PageLayoutPanel::papers().size() + 1);
    QApplication::processEvents();
    EXPECT_EQ(panel.printInfo().paperSize(), QSizeF(595, 842));
}

TEST(PageLayoutPanelTest, TestsCanAnswerWithoutADialog)
{
    PageLayoutPanel::setResponderForTesting([](PageLayoutPanel &panel) {
        PrintInfo info = panel.printInfo();
        info.setPaperSize(QSizeF(100, 200));
        panel.setPrintInfo(info);
        return int(PageLayoutPanel::OK);
    });
    PageLayoutPanel panel;
    int answered = -1;
    // The answer is checked without processing events, so the responder's result must reach the
    // callback before this call returns. No parent window is needed.
    panel.beginSheetWithPrintInfo(PrintInfo(), nullptr, [&answered](int response) { answered = response; });
    EXPECT_EQ(answered, PageLayoutPanel::OK);
    EXPECT_EQ(panel.printInfo().paperSize(), QSizeF(100, 200));
    PageLayoutPanel::setResponderForTesting({});
}

} // namespace
