/*
 * Tests how StyledText keeps attribute runs, measures, wraps, shortens and draws text. Placement
 * is read from a recording device, glyph coverage from image pixels, and text extraction from a
 * PDF written to a temporary directory. Drawing calls name no context, so a GraphicsContext::Scope
 * or a locked image must be in force around them. Expected sizes are mostly computed from the font
 * in use rather than written as numbers, because the font can differ between machines. The last
 * tests compare text laid out up to a height limit with text laid out in full.
 */
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"
#include "tests/platform/graphics/RecordingPaintDevice.h"

using platform::Color;
using platform::Font;
using platform::GraphicsContext;
using platform::LineBreakMode;
using platform::StyledText;
using platform::TextAlignment;
using platform::TextAttributes;

namespace {

const QChar kEllipsis(0x2026);

// Falls back to the system font where Helvetica is not found, so tests must take widths and line
// heights from the returned font.
TextAttributes attributes(double size = 12, Color color = Color::black())
{
    TextAttributes a;
    a.font = Font::named(QStringLiteral("Helvetica"), size);
    if (a.font.isNull())
        a.font = Font::systemFont(size);
    a.color = color;
    return a;
}

// Draws through a recording device, flipped or unflipped, 400 x 300 points.
struct Recording {
    explicit Recording(bool flipped) : flipped(flipped), painter(&device)
    {
        // Device y runs down, which is what a flipped context expects. For the unflipped case the
        // painter is turned first, so that y 0 lies at the bottom of the 300 points and y 70 lands
        // at device y 230.
        if (!flipped)
            GraphicsContext::flipPainter(painter, 300);
        context = std::make_unique<GraphicsContext>(&painter, flipped, false);
        scope = std::make_unique<GraphicsContext::Scope>(context.get());
    }
    bool flipped;
    testsupport::RecordingPaintDevice device{400, 300};
    QPainter painter;
    std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<GraphicsContext::Scope> scope;
};

} // namespace

TEST(StyledText, RunsOfAttributes)
{
    StyledText text(QStringLiteral("Hello World"), attributes());
    ASSERT_EQ(text.runs().size(), 1u);
    TextAttributes red;
    red.color = Color::red();
    // Positions 6 to 10 hold "World", so the text splits into a run of 6 characters and one of 5.
    text.addAttributes(red, 6, 5);
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.attributesAt(7).color, Color::red());
    EXPECT_EQ(text.attributesAt(7).font, attributes().font); // added, not replaced
    int start = -1, length = -1;
    // Besides the attributes, the lookup reports the whole run around position 2: start 0 and
    // length 6, the space included.
    text.attributesAt(2, &start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 6);

    // Setting the old attributes back joins the runs again.
    text.setAttributes(attributes(), 6, 5);
    EXPECT_EQ(text.runs().size(), 1u);

    TextAttributes underline;
    underline.underlineStyle = 1;
    text.addAttributes(underline, 0, 100); // clamped to the text
    EXPECT_EQ(text.attributesAt(10).underlineStyle, 1);
    text.removeUnderline(0, 5);
    // Removal clears the optional value, which is not the same as setting an underline style of 0.
    EXPECT_FALSE(text.attributesAt(0).underlineStyle.has_value());

    StyledText joined(QStringLiteral("ab"), attributes());
    joined.append(StyledText(QStringLiteral("cd"), attributes(12, Color::red())));
    EXPECT_EQ(joined.string(), QStringLiteral("abcd"));
    EXPECT_EQ(joined.mid(1, 2).string(), QStringLiteral("bc"));
    // The black and red runs meet at position 2, so the two characters from position 1 take one
    // from each.
    EXPECT_EQ(joined.mid(1, 2).runs().size(), 2u);
    // Only "d" is left from position 3; the length of 10 is cut to the text.
    EXPECT_EQ(joined.mid(3, 10).attributesAt(0).color, Color::red());
    EXPECT_TRUE(StyledText().isNull());
    // An empty string makes a text that is empty but not null, unlike the default constructor.
    EXPECT_FALSE(StyledText(QStringLiteral("")).isNull());
}

TEST(StyledText, SizeIsTheWidestLineAndTheSumOfTheLineHeights)
{
    const TextAttributes a = attributes(14);
    const StyledText one(QStringLiteral("Invoice total"), a);
    EXPECT_DOUBLE_EQ(one.size().width(), a.font.widthOfString(QStringLiteral("Invoice total")));
    EXPECT_DOUBLE_EQ(one.size().height(), a.font.lineHeight());

    StyledText mixed(QStringLiteral("Invoice "), a);
    mixed.append(StyledText(QStringLiteral("total"), a));
    mixed.addAttributes(attributes(14, Color::red()), 8, 5);
    // The width is now the sum of separately measured runs, hence the half-point tolerance; the
    // height must still be that of a single line.
    EXPECT_NEAR(mixed.size().width(), one.size().width(), 0.5);
    EXPECT_DOUBLE_EQ(mixed.size().height(), one.size().height());

    const StyledText lines(QStringLiteral("short\na much longer line\nx"), a);
    EXPECT_NEAR(lines.size().width(), a.font.widthOfString(QStringLiteral("a much longer line")), 0.5);
    EXPECT_DOUBLE_EQ(lines.size().height(), 3 * a.font.lineHeight());
    // Empty text has no height either, not that of one empty line.
    EXPECT_EQ(StyledText(QStringLiteral(""), a).size(), QSizeF(0, 0));

    // Word wrapping in a width.
    const QSizeF wrapped = StyledText(QStringLiteral("one two three four five six"), a).boundingSize(60);
    EXPECT_LE(wrapped.width(), 60.01);
    EXPECT_GE(wrapped.height(), 3 * a.font.lineHeight());
}

TEST(StyledText, ShorteningToAWidth)
{
    const TextAttributes a = attributes(12);
    const QString text = QStringLiteral("Consulting services for the third quarter");
    const double full = StyledText::sizeOfString(text, a).width();
    // A width exactly equal to the text's own counts as fitting, so nothing is cut.
    EXPECT_EQ(StyledText::truncatedString(text, a, full), text);
    EXPECT_EQ(StyledText::truncatedString(text, a, full + 10), text);

    for (const double width : {40.0, 80.0, 150.0}) {
        const QString shortened = StyledText::truncatedString(text, a, width);
        ASSERT_TRUE(shortened.endsWith(kEllipsis)) << width;
        EXPECT_LE(StyledText::sizeOfString(shortened, a).width(), width);
        // One more character would not have fitted.
        const QString longer = text.left(shortened.size()) + kEllipsis;
        EXPECT_GT(StyledText::sizeOfString(longer, a).width(), width);
        EXPECT_TRUE(text.startsWith(shortened.chopped(1)));
    }
    // The ellipsis is returned even where it does not fit by itself, while an empty text stays
    // empty.
    EXPECT_EQ(StyledText::truncatedString(text, a, 1), QString(kEllipsis));
    EXPECT_EQ(StyledText::truncatedString(text, a, 0), QString(kEllipsis));
    EXPECT_EQ(StyledText::truncatedString(QString(), a, 10), QString());

    // A character outside the basic plane is never cut in half.
    const QString emoji = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600\U0001F600");
    for (double width = 5; width < 60; width += 1) {
        const QString shortened = StyledText::truncatedString(emoji, a, width);
        // Taking off the ellipsis exposes the last code unit kept. 0xD83D is the first half of
        // this emoji's surrogate pair and must not be left without its second half.
        EXPECT_FALSE(shortened.chopped(1).endsWith(QChar(0xD83D))) << width;
    }
}

// Text of several lines is shortened line by line: the result is the one the
// whole of each candidate, measured anew, gives (a reference kept here).
TEST(StyledText, ShorteningTextOfSeveralLines)
{
    const TextAttributes a = attributes(12);
    // Searches by halves for a prefix that fits together with the ellipsis. Width does not always
    // grow with the prefix: once a line break is included, the ellipsis moves to the next line and
    // the total can shrink. The answer can therefore depend on which lengths are tried, so the
    // order of the search is part of the expected result.
    auto reference = [&a](const QString &text, double maxWidth) {
        if (StyledText::sizeOfString(text, a).width() <= maxWidth)
            return text;
        const float limit = float(maxWidth);
        int low = 0;
        int high = int(text.size());
        int best = -1;
        // For a text of 10 characters of which 6 fit, the lengths tried are 5, 8, 6 and 7; best
        // goes from 5 to 6, and the loop ends when high drops to 6 below low at 7.
        while (low <= high) {
            const int middle = (low + high) / 2;
            const float width = float(StyledText::sizeOfString(text.left(middle) + kEllipsis, a).width());
            if (width == limit) {
                best = middle;
                break;
            }
            if (width < limit) {
                best = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        // Covers both -1, where nothing fitted, and 0, where only the ellipsis did.
        if (best <= 0)
            return QString(kEllipsis);
        if (text.at(best - 1).isHighSurrogate())
            --best;
        return text.left(best) + kEllipsis;
    };
    // The samples vary what separates lines: single line feeds, CR LF pairs, blank lines, the
    // Unicode paragraph and line separators, and a break at the very end. The widest line also
    // changes place between them.
    const QStringList texts = {
        QStringLiteral("Consulting\nservices for the third quarter of the year"),
        QStringLiteral("A much longer first line than the rest\nshort\nx"),
        QStringLiteral("one\r\ntwo three four five\r\n\r\nsix seven eight nine ten"),
        QStringLiteral("tab\there and\tthere\nand a line"),
        QStringLiteral("\n\nempty lines first, then a long one"),
        QString(QStringLiteral("para one") + QChar(0x2029) + QStringLiteral("para two is longer") + QChar(0x2028) + "x"),
        QStringLiteral("ends in a break\n"),
    };
    for (const QString &text : texts) {
        for (const double width : {1.0, 20.0, 45.0, 60.0, 90.0, 130.0, 400.0}) {
            SCOPED_TRACE(testing::Message() << text.toStdString() << " in " << width);
            EXPECT_EQ(StyledText::truncatedString(text, a, width), reference(text, width));
        }
    }
}

TEST(StyledText, TheFirstLineIsAtTheVisualTopAndTextIsUpright)
{
    const TextAttributes a = attributes(12);
    // The baseline lies one ascent below the top of the box, measured on the reference device so
    // that it is comparable with the recorded positions.
    const double ascent = QFontMetricsF(a.font.qfont(), Font::referenceDevice()).ascent();
    for (const bool flipped : {true, false}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        Recording r(flipped);
        StyledText(QStringLiteral("Total"), a).drawInRect(QRectF(10, 20, 200, 50));
        ASSERT_EQ(r.device.texts().size(), 1u);
        const auto &drawn = r.device.texts().front();
        // Must hold in the unflipped case too, where the painter starts out mirrored and the text
        // drawing has to turn the glyphs back.
        EXPECT_TRUE(drawn.upright);
        EXPECT_NEAR(drawn.baseline.x(), 10, 0.01);
        // The rectangle's visual top: y 20 from the top, or 300 - 70 from it unflipped.
        EXPECT_NEAR(drawn.baseline.y(), (flipped ? 20 : 230) + ascent, 0.01);
        EXPECT_NEAR(drawn.pointSize, 12, 0.01);
    }
}

TEST(StyledText, AlignmentUnderlineShadowAndTruncationWhenDrawn)
{
    TextAttributes a = attributes(12);
    a.alignment = TextAlignment::Center;
    a.underlineStyle = 1;
    a.shadow = platform::Shadow(QSizeF(0, -1), 0, Color::white());
    Recording r(true);
    const StyledText text(QStringLiteral("Due"), a);
    text.drawInRect(QRectF(0, 0, 100, 20));
    // The shadow must be recorded first, since later drawing covers earlier. Both counts matter: a
    // text without a shadow leaves one record, as the truncated one below does.
    ASSERT_EQ(r.device.texts().size(), 2u);
    const auto &shadow = r.device.texts()[0];
    const auto &body = r.device.texts()[1];
    EXPECT_EQ(shadow.color, QColor(Qt::white));
    EXPECT_EQ(body.color, QColor(Qt::black));
    // Centring leaves half of the unused width on the left: a text 24 wide in a box of 100 would
    // start at 38.
    EXPECT_NEAR(body.baseline.x(), (100 - text.size().width()) / 2, 0.01);
    EXPECT_NEAR(shadow.baseline.y(), body.baseline.y() + 1, 0.01); // a negative height is down
    EXPECT_TRUE(body.underline);

    // The references shadow and body end here, because the records they point to are removed.
    r.device.clear();
    TextAttributes tail = attributes(12);
    tail.lineBreakMode = LineBreakMode::TruncateTail;
    StyledText(QStringLiteral("A rather long client name that does not fit"), tail).drawInRect(QRectF(0, 0, 80, 20));
    ASSERT_EQ(r.device.texts().size(), 1u);
    EXPECT_TRUE(r.device.texts()[0].text.endsWith(kEllipsis));

    // Word-wrapped lines that do not fit the height are left out; the first always shows.
    r.device.clear();
    // A box 5 high is lower than one line of 12-point text, yet one line must appear.
    StyledText(QStringLiteral("one two three four five six seven"), attributes(12)).drawInRect(QRectF(0, 0, 40, 5));
    EXPECT_EQ(r.device.texts().size(), 1u);
}

TEST(StyledText, InkOnImagesMatchesTheMeasuredSize)
{
    // Fonts are measured at one unit per point; drawn on images of any pixel
    // density, the glyphs cover the measured width at the same scale.
    const TextAttributes a = attributes(20);
    const StyledText text(QStringLiteral("HHHH"), a);
    const double width = text.size().width();
    for (const double scale : {1.0, 2.0}) {
        platform::Image image(QSizeF(200, 40), scale);
        // With the image flipped, y runs down, so the 5 in the drawing call is a distance from the
        // top, as the pixel rows are.
        image.setFlipped(true);
        image.lockFocus();
        text.drawAtPoint(QPointF(10, 5));
        image.unlockFocus();
        const QImage pixels = image.toQImage();
        // The bounds start inside out, so the first inked pixel sets all four, and right stays at
        // -1 when nothing was drawn. Faint edge pixels with an alpha of 128 or less are not
        // counted.
        int left = pixels.width(), right = -1, top = pixels.height(), bottom = -1;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.pixelColor(x, y).alpha() > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        SCOPED_TRACE(scale);
        ASSERT_GE(right, 0);
        EXPECT_NEAR(left / scale, 10, 3);
        // Pixel numbers name left edges, so one is added to reach the far side of the ink. At
        // scale 2, a last pixel of 139 ends at 140, which is 70 points. The tolerances leave room
        // for the blank space at the sides of the letters.
        EXPECT_NEAR((right + 1) / scale, 10 + width, 4);
        // Capitals stand on the baseline, their height the font's cap height.
        EXPECT_NEAR((bottom + 1) / scale, 5 + a.font.ascender(), 1.5);
        EXPECT_NEAR((bottom + 1 - top) / scale, a.font.capHeight(), 1.5);
    }
}

TEST(StyledText, PdfOutputHasRealSelectableText)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    {
        QPdfWriter writer(path);
        // At 72 dots per inch one writer unit is one point, so the rectangles below are in the
        // same measure as the page.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(300, 200), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        GraphicsContext context(&writer, QSizeF(300, 200), true, false, 0);
        GraphicsContext::Scope scope(&context);
        StyledText(QStringLiteral("Invoice 2024-017"), attributes(14)).drawInRect(QRectF(20, 20, 260, 30));
        StyledText mixed(QStringLiteral("Amount due: "), attributes(12));
        mixed.append(StyledText(QStringLiteral("1,250.00 EUR"), attributes(12, Color::red())));
        mixed.append(StyledText(QStringLiteral("\nThank you"), attributes(10)));
        mixed.drawInRect(QRectF(20, 60, 260, 60));
    }
    ASSERT_GT(QFileInfo(path).size(), 0);
    // A missing tool fails the test rather than skipping it.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is not installed (build.sh installs poppler-utils)";
    QProcess process;
    process.start(pdftotext, {path, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice 2024-017"))) << text.toStdString();
    // This line is drawn from two runs of different colour, and still has to come out as one
    // continuous string.
    EXPECT_TRUE(text.contains(QStringLiteral("Amount due: 1,250.00 EUR"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Thank you"))) << text.toStdString();
}

namespace {

// The lines a drawing put down, as their text and baseline, top first.
std::vector<std::pair<double, QString>> drawnLines(const testsupport::RecordingPaintDevice &device)
{
    std::map<double, QString> lines;
    for (const auto &text : device.texts())
        lines[std::round(text.baseline.y() * 100) / 100] += text.text;
    return {lines.begin(), lines.end()};
}

} // namespace

// A box shows the first lines of a long text: only those are laid out, so a
// text of millions of characters without a space draws at once (it was broken
// into lines to its end, each line searching the rest for a place to break).
TEST(StyledText, ALongTextWithoutSpacesDrawsOnlyTheLinesOfItsBox)
{
    const TextAttributes a = attributes(12);
    const double lineHeight = a.font.lineHeight();
    const StyledText run(QString(2'000'000, u'x'), a);
    Recording r(true);
    // The extra point keeps rounding from pushing out the fourth line, and is too little to let in
    // a fifth.
    run.drawInRect(QRectF(10, 10, 300, 4 * lineHeight + 1));
    const auto lines = drawnLines(r.device);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto &[baseline, text] : lines) {
        EXPECT_LT(baseline, 10 + 4 * lineHeight + 1);
        EXPECT_GT(text.size(), 10);
        EXPECT_LE(a.font.widthOfString(text), 300.01);
    }

    // Measured with a limit, the text is laid out as far as the limit and
    // reports that it does not fit.
    const QSizeF limited = run.boundingSize(300, 10 * lineHeight);
    // A height above the limit is the sign that the text does not fit. The upper bound allows just
    // one line past it, far from the height of all two million characters.
    EXPECT_GT(limited.height(), 10 * lineHeight);
    EXPECT_LE(limited.height(), 11 * lineHeight + 1);
    EXPECT_LE(limited.width(), 300.01);
}

TEST(StyledText, AHeightLimitOnlyStopsTheLinesBelowIt)
{
    const TextAttributes a = attributes(12);
    const StyledText text(QStringLiteral("one two three four five six seven eight\n\nnine ten eleven"), a);
    const QSizeF full = text.boundingSize(60);
    ASSERT_GT(full.height(), 5 * a.font.lineHeight());
    // A limit equal to the full height is enough, and must give the same size as no limit at all.
    EXPECT_EQ(text.boundingSize(60, full.height()), full);
    EXPECT_EQ(text.boundingSize(60, 1e9), full);
    // Two lines fit: the third is laid out to show that the rest does not.
    EXPECT_DOUBLE_EQ(text.boundingSize(60, 2 * a.font.lineHeight()).height(), 3 * a.font.lineHeight());
    // Even with no height allowed, the first line is laid out and counted.
    EXPECT_DOUBLE_EQ(text.boundingSize(60, 0).height(), a.font.lineHeight());
}

// A paragraph far longer than its box is laid out from a leading part; the
// lines drawn are those of the whole paragraph.
TEST(StyledText, ALongParagraphInABoxHasTheLinesOfTheWholeParagraph)
{
    TextAttributes a = attributes(12);
    QString text;
    for (int i = 0; text.size() < 100'000; ++i) {
        text += QStringLiteral("word%1 ").arg(i);
        // Every 97th word is followed by an unbroken run of y's, 800 at i 0 and 897 at i 97. Such
        // a run is far wider than the box, so lines must also break inside words.
        if (i % 97 == 0)
            text += QString(800 + i % 300, u'y') + u' ';
        if (i % 13 == 0)
            text += QStringLiteral("--- ");
    }
    StyledText mixed(text, a);
    // The larger type makes line heights and the number of characters on a line change partway, so
    // the part laid out cannot be judged from one font size.
    mixed.addAttributes(attributes(17, Color::red()), 5000, 3000);
    // A right-to-left letter at the very end makes the whole paragraph be laid
    // out; it changes nothing this far before it.
    StyledText whole = mixed;
    whole.appendString(QString(QChar(0x05D0)), a);

    for (const auto mode : {LineBreakMode::WordWrap, LineBreakMode::CharWrap}) {
        SCOPED_TRACE(int(mode));
        TextAttributes wrap;
        wrap.lineBreakMode = mode;
        StyledText fromPart = mixed;
        // Adding only the line break mode leaves fonts and colours as they are, so the larger red
        // stretch remains in both texts.
        fromPart.addAttributes(wrap, 0, fromPart.length());
        StyledText fromWhole = whole;
        fromWhole.addAttributes(wrap, 0, fromWhole.length());
        const QRectF box(0, 0, 250, 8000);
        Recording part(true);
        fromPart.drawInRect(box);
        const auto partLines = drawnLines(part.device);
        Recording all(true);
        fromWhole.drawInRect(box);
        // Compares the text and rounded baseline of every line, so a single different break shows
        // up here, along with any shift in the lines after it.
        EXPECT_EQ(partLines, drawnLines(all.device));
        // Guards against two short or empty results agreeing with each other.
        EXPECT_GT(partLines.size(), 400u);
        // Measuring with a height limit must agree as well, not only drawing.
        EXPECT_EQ(fromPart.boundingSize(250, 8000), fromWhole.boundingSize(250, 8000));
    }
}
