/*
 * Tests the drawing helpers from two sides. Helpers that draw go to the current GraphicsContext,
 * which a Scope installs; Recording wires one to a device that notes the target of each image and
 * the baseline, size and colour of each text, so geometry can be compared without pixels. Helpers
 * that make images are judged by size and by single pixels of the result, with artwork in flat
 * colours whose edges and halves show a shift or an upside-down piece. Much of this turns on the
 * flipped flag, which an image carries and drawing calls may change.
 */
#include <QPainter>
#include <gtest/gtest.h>

#include "kit/ZVGraphics.h"
#include "kit/ZVView.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/View.h"
#include "tests/platform/graphics/RecordingPaintDevice.h"

using platform::Color;
using platform::Font;
using platform::GraphicsContext;
using platform::Image;

namespace {

const QChar kEllipsis(0x2026);

QImage solid(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Vertical bands of colour, left to right, each `width` wide.
Image bands(std::initializer_list<std::pair<int, QColor>> parts, int height)
{
    int total = 0;
    for (const auto &part : parts)
        total += part.first;
    // Needs no fill: the bands add up to the full width and so cover the uninitialised pixels.
    QImage image(total, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    int x = 0;
    for (const auto &part : parts) {
        painter.fillRect(x, 0, part.first, height, part.second);
        x += part.first;
    }
    painter.end();
    return Image::fromQImage(image);
}

// A piece whose upper half (as seen) is `top` and lower half `bottom`: turned
// upside down, it shows at once.
Image twoTone(int width, int height, QColor top, QColor bottom)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(bottom);
    QPainter painter(&image);
    // Integer division: at an odd height the middle row would belong to the bottom colour. The
    // callers use heights of 10 and 4.
    painter.fillRect(0, 0, width, height / 2, top);
    painter.end();
    return Image::fromQImage(image);
}

struct Probe {
    QPoint at;
    QColor color;
};

void expectPixels(const QImage &image, std::initializer_list<Probe> probes)
{
    for (const Probe &p : probes)
        EXPECT_EQ(image.pixelColor(p.at), p.color) << "at " << p.at.x() << "," << p.at.y();
}

// What a view of the orientation shows with the image as its background.
QImage shownIn(const Image &image, bool flipped)
{
    // The view has the size of the image, so one image pixel falls on one view pixel and the same
    // probes fit both.
    ZVView view(QRectF(QPointF(0, 0), image.size()));
    view.setFlipped(flipped);
    view.setBackgroundImage(image);
    return view.imageOfBounds();
}

// Has its y axis running down from the top, for helpers that ask the view for its orientation.
class FlippedView : public platform::View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// A flipped drawing into a recording device (device coordinates are the context's).
struct Recording {
    Recording() : painter(&device), context(&painter, true, false), scope(&context) {}
    // The order of these members matters. Each is built from the one before it, in the order
    // declared here, and they go in reverse: the scope first, then the context, and the painter
    // before the device it paints on.
    testsupport::RecordingPaintDevice device{400, 300};
    QPainter painter;
    GraphicsContext context;
    GraphicsContext::Scope scope;
};

// Helvetica may not be installed, in which case the system font stands in. Expected widths are
// therefore measured with the same font rather than written as numbers.
Font helvetica(double size)
{
    const Font font = Font::named(QStringLiteral("Helvetica"), size);
    return font.isNull() ? Font::systemFont(size) : font;
}

// The distance from the top of a line down to its baseline, needed because the device records
// baselines while the centring test reasons about the top.
double ascent(const Font &font)
{
    return QFontMetricsF(font.qfont(), Font::referenceDevice()).ascent();
}

double widthAt(const QString &text, double size)
{
    return helvetica(size).widthOfString(text);
}

} // namespace

TEST(ZVGraphicsImages, ImageRectAndWholeImages)
{
    EXPECT_EQ(ZVGraphics::imageRect(Image::fromQImage(solid(16, 9, Qt::red))), QRectF(0, 0, 16, 9));
    EXPECT_EQ(ZVGraphics::imageRect(Image()), QRectF(0, 0, 0, 0));

    Recording r;
    const Image image = Image::fromQImage(solid(10, 10, Qt::red));
    ZVGraphics::draw(image, QPointF(5, 7));
    ZVGraphics::draw(image, QRectF(0, 0, 40, 20), true);
    ZVGraphics::draw(Image(), QPointF(5, 7));
    ZVGraphics::draw(Image(), static_cast<platform::View *>(nullptr));
    // The drawing calls with a null image leave nothing on the device, so only the first two are
    // recorded.
    ASSERT_EQ(r.device.images().size(), 2u);
    EXPECT_EQ(r.device.images()[0].target, QRectF(5, 7, 10, 10));
    EXPECT_EQ(r.device.images()[1].target, QRectF(0, 0, 40, 20));
    EXPECT_TRUE(r.device.images()[1].upright);
    // The true passed above has set the flag on the image itself, although it is const here.
    EXPECT_TRUE(image.isFlipped());

    // The view's flag stays on the image after the call.
    FlippedView view(QRectF(0, 0, 30, 30));
    const Image plain = Image::fromQImage(solid(4, 4, Qt::red));
    ASSERT_FALSE(plain.isFlipped());
    ZVGraphics::draw(plain, &view);
    EXPECT_TRUE(plain.isFlipped());
    EXPECT_EQ(r.device.images().back().target, QRectF(0, 0, 30, 30));
}

TEST(ZVGraphicsImages, ImagesComeOutUprightInFlippedAndUnflippedViews)
{
    // Red on top as seen; the image starts with whatever flag it had last.
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, 4, 2, Qt::red);
    const Image image = Image::fromQImage(picture);
    platform::View unflipped(QRectF(0, 0, 4, 4));
    FlippedView flipped(QRectF(0, 0, 4, 4));
    // One image goes through both orientations and back, so each pass after the first starts with
    // the flag of the opposite view. The helper must set it anew, or the red half would end up at
    // the bottom.
    for (platform::View *view : {static_cast<platform::View *>(&flipped), &unflipped, static_cast<platform::View *>(&flipped)}) {
        QImage target(4, 4, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        {
            GraphicsContext context(&target, QSizeF(4, 4), view->isFlipped(), false);
            GraphicsContext::Scope scope(&context);
            ZVGraphics::draw(image, view);
        }
        EXPECT_EQ(target.pixelColor(1, 0), QColor(Qt::red)) << view->isFlipped();
        EXPECT_EQ(target.pixelColor(1, 3), QColor(Qt::blue)) << view->isFlipped();
    }
}

TEST(ZVGraphicsImages, TilesOverAViewStartAtItsOrigin)
{
    Recording r;
    const Image image = Image::fromQImage(solid(10, 10, Qt::red));
    platform::View view(QRectF(0, 0, 25, 15));
    view.setBoundsOrigin(QPointF(3, 4)); // changes nothing
    // Covering 25 x 15 with tiles of 10 needs three columns and two rows. The origins are compared
    // in drawing order, row by row from the top.
    ZVGraphics::drawTile(image, &view);
    std::vector<QPointF> origins;
    for (const auto &drawn : r.device.images())
        origins.push_back(drawn.target.topLeft());
    const std::vector<QPointF> expected = {{0, 0}, {10, 0}, {20, 0}, {0, 10}, {10, 10}, {20, 10}};
    EXPECT_EQ(origins, expected);

    r.device.clear();
    platform::View wide(QRectF(0, 0, 30, 40));
    // This form draws a single row from the point given: x 5, 15 and 25 lie inside the width of
    // 30, and the height of 40 is not filled.
    ZVGraphics::drawHorizontalTile(image, &wide, QPointF(5, 3));
    origins.clear();
    for (const auto &drawn : r.device.images())
        origins.push_back(drawn.target.topLeft());
    EXPECT_EQ(origins, (std::vector<QPointF>{{5, 3}, {15, 3}, {25, 3}}));

    // Over a rectangle: the last column and row are cut to what remains.
    r.device.clear();
    ZVGraphics::drawHorizontalTile(image, QRectF(0, 0, 25, 15));
    ASSERT_EQ(r.device.images().size(), 6u);
    EXPECT_EQ(r.device.images()[2].target, QRectF(20, 0, 5, 10));
    EXPECT_EQ(r.device.images()[5].target, QRectF(20, 10, 5, 5));
    EXPECT_TRUE(image.isFlipped()); // the context's flag

    r.device.clear();
    // A rectangle without width and an image without pixels both draw nothing.
    ZVGraphics::drawHorizontalTile(image, QRectF(0, 0, 0, 15));
    ZVGraphics::drawTile(Image::fromQImage(QImage()), &view);
    EXPECT_TRUE(r.device.images().empty());
}

TEST(ZVGraphicsText, VerticalCentringRoundsHalfAwayFromZero)
{
    // A font whose line is 15 points high, in a rectangle 20 high at y 10: y 12.5 becomes 13.
    Font font;
    // Looks for a font and size whose line is exactly 15 high, since among whole heights only an
    // odd difference from 20 puts the top on a half point. The first match ends the search: the
    // inner loop no longer runs once font is set.
    for (const char *name : {"Helvetica", "MyriadPro-Regular", "LucidaGrande", "Georgia"}) {
        for (int size = 6; size < 20 && font.isNull(); ++size) {
            const Font candidate = Font::named(QString::fromLatin1(name), size);
            platform::TextAttributes attributes;
            attributes.font = candidate;
            if (!candidate.isNull() && platform::StyledText(QStringLiteral("Total"), attributes).size().height() == 15)
                font = candidate;
        }
    }
    ASSERT_FALSE(font.isNull()) << "no installed font has a 15-point line";
    Recording r;
    ZVGraphics::drawText(QStringLiteral("Total"), QRectF(0, 10, 200, 20), font, 0, Color::black(), Color(), 0);
    ASSERT_EQ(r.device.texts().size(), 1u);
    // Rounding the half down or to even would put the top at 12 and the baseline one point higher.
    EXPECT_NEAR(r.device.texts()[0].baseline.y(), 13 + ascent(font), 1e-6);
}

TEST(ZVGraphicsText, HorizontalAlignmentCodes)
{
    const Font font = helvetica(12);
    const QString text = QStringLiteral("Paid");
    const double width = font.widthOfString(text);
    struct Case {
        quint64 code;
        double x;
    };
    // 1 aligns right and 2 centres; 0, 3 and 99 all start at the left. Of these positions only the
    // centred one is rounded to a whole point, in float, which the expected value copies.
    const Case cases[] = {
        {0, 0},
        {1, 100 - width},
        {2, std::roundf(float((100 - width) * 0.5))},
        {3, 0},
        {99, 0},
    };
    for (const Case &c : cases) {
        Recording r;
        ZVGraphics::drawText(text, QRectF(0, 0, 100, 20), font, c.code, Color::black(), Color(), 0);
        ASSERT_EQ(r.device.texts().size(), 1u);
        EXPECT_NEAR(r.device.texts()[0].baseline.x(), c.x, 1e-4) << c.code;
    }
}

TEST(ZVGraphicsText, ShrinkingDownToTheMinimumThenEllipsis)
{
    const QString text = QStringLiteral("Outstanding balance");
    struct Case {
        double start;
        double minimum;
        // Compared before a step of one point is taken, so the size drawn may lie below it. Zero
        // or less means no shrinking at all.
        double rectWidth;
        double drawnSize;
        bool ellipsis;
    };
    // Widths halfway between two sizes fit the smaller and not the larger, whatever font is in
    // use. In the first case 12 and 11 are too wide and 10 is the first to fit.
    const Case cases[] = {
        // Fits at 10 points: drawn at 10.
        {12, 9, (widthAt(text, 10) + widthAt(text, 11)) / 2, 10, false},
        // Too wide even at 9: drawn at 9 and shortened.
        {12, 9, widthAt(text, 9) - 10, 9, true},
        // One step from 12.5 goes below the minimum of 12, and stops.
        {12.5, 12, (widthAt(text, 12.5) + widthAt(text, 11.5)) / 2, 11.5, false},
        // No minimum: the font stays, the text is shortened.
        {12, 0, widthAt(text, 12) - 10, 12, true},
        {12, -4, widthAt(text, 12) - 10, 12, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " min " << c.minimum << " width " << c.rectWidth);
        Recording r;
        const Font font = helvetica(c.start);
        ZVGraphics::drawText(text, QRectF(0, 0, c.rectWidth, 30), font, c.minimum, 0, Color::black(), Color(), 0);
        ASSERT_EQ(r.device.texts().size(), 1u);
        EXPECT_NEAR(r.device.texts()[0].pointSize, c.drawnSize, 1e-6);
        EXPECT_EQ(r.device.texts()[0].text.endsWith(kEllipsis), c.ellipsis);
        EXPECT_EQ(font.pointSize(), c.start); // the caller's font is untouched
    }
}

TEST(ZVGraphicsText, ShadowCopyFirstAndUnderlineOnlyOnTheText)
{
    Recording r;
    ZVGraphics::drawText(QStringLiteral("Draft"), QRectF(0, 0, 100, 20), helvetica(12), 0, 0, Color::black(),
                         Color::white(), 1.0f, true);
    // The shadow has to be drawn first, or it would cover the text. It sits one point lower
    // because the offset is 1 and y runs down here.
    ASSERT_EQ(r.device.texts().size(), 2u);
    const auto &shadow = r.device.texts()[0];
    const auto &text = r.device.texts()[1];
    EXPECT_EQ(shadow.color, QColor(Qt::white));
    EXPECT_EQ(text.color, QColor(Qt::black));
    EXPECT_NEAR(shadow.baseline.y(), text.baseline.y() + 1, 1e-6);
    EXPECT_FALSE(shadow.underline);
    EXPECT_TRUE(text.underline);

    r.device.clear();
    // An empty text draws nothing, not even a shadow.
    ZVGraphics::drawText(QString(), QRectF(0, 0, 100, 20), helvetica(12), 0, 0, Color::black(), Color::white(), 1.0f, true);
    ZVGraphics::drawText(QStringLiteral("x"), static_cast<platform::View *>(nullptr), helvetica(12), Color::black());
    EXPECT_TRUE(r.device.texts().empty());

    // The view forms: the view's bounds, centred.
    platform::View view(QRectF(0, 0, 100, 20));
    ZVGraphics::drawText(QStringLiteral("Paid"), &view, helvetica(12), Color::red());
    ASSERT_EQ(r.device.texts().size(), 1u);
    EXPECT_NEAR(r.device.texts()[0].baseline.x(), std::roundf(float((100 - widthAt(QStringLiteral("Paid"), 12)) / 2)), 1e-4);
    EXPECT_EQ(r.device.texts()[0].color, QColor(Qt::red));
}

TEST(ZVGraphicsNewImages, ProportionalResize)
{
    struct Case {
        QSize source;
        QSizeF target;
        QSizeF result;
    };
    // The smaller of the two ratios scales both sides: 200 x 100 into 64 x 64 uses 0.32 and gives
    // 64 x 32. Smaller sources are enlarged, and sides are rounded to whole points: 2 x 10/3 =
    // 6.67 becomes 7.
    const Case cases[] = {
        {{200, 100}, {64, 64}, {64, 32}},
        {{100, 300}, {60, 60}, {20, 60}},
        {{32, 32}, {64, 64}, {64, 64}},
        {{64, 64}, {64, 64}, {64, 64}},
        {{3, 2}, {10, 10}, {10, 7}},
    };
    for (const Case &c : cases) {
        const Image source = Image::fromQImage(solid(c.source.width(), c.source.height(), Qt::red));
        const Image result = ZVGraphics::resizeImageProportionally(source, c.target);
        ASSERT_TRUE(result.isValid());
        EXPECT_EQ(result.size(), c.result);
        EXPECT_NE(result, source);
        EXPECT_EQ(result.toQImage().pixelColor(int(c.result.width()) / 2, int(c.result.height()) / 2), QColor(Qt::red));
    }
    // A null image and data that cannot be decoded both give a null image.
    EXPECT_TRUE(ZVGraphics::resizeImageProportionally(Image(), QSizeF(64, 64)).isNull());
    EXPECT_TRUE(ZVGraphics::resizeImageProportionally(Image::fromData("junk"), QSizeF(64, 64)).isNull());
}

TEST(ZVGraphicsNewImages, ThreePartResizeKeepsTheCaps)
{
    const Image image = bands({{50, Qt::red}, {20, Qt::green}, {50, Qt::blue}}, 10);
    // The caps keep their 50 points and the green 20 in between are stretched over 300 - 50 - 50 =
    // 200, from x 50 to 249.
    const QImage wide = ZVGraphics::resizeImage(image, 300, 50, 50).toQImage();
    ASSERT_EQ(wide.size(), QSize(300, 10));
    EXPECT_EQ(wide.pixelColor(49, 5), QColor(Qt::red));
    EXPECT_EQ(wide.pixelColor(50, 5), QColor(Qt::green));
    EXPECT_EQ(wide.pixelColor(249, 5), QColor(Qt::green));
    EXPECT_EQ(wide.pixelColor(250, 5), QColor(Qt::blue));

    // Narrower than the caps: no middle; the right cap covers x 30 to 80, over the left one.
    const QImage narrow = ZVGraphics::resizeImage(image, 80, 50, 50).toQImage();
    ASSERT_EQ(narrow.size(), QSize(80, 10));
    EXPECT_EQ(narrow.pixelColor(29, 5), QColor(Qt::red));
    EXPECT_EQ(narrow.pixelColor(30, 5), QColor(Qt::blue));
    EXPECT_EQ(narrow.pixelColor(79, 5), QColor(Qt::blue));

    // Without a source there is no height to take over, so the result is 40 wide and 0 high.
    const Image absent = ZVGraphics::resizeImage(Image(), 40, 5, 5);
    EXPECT_EQ(absent.size(), QSizeF(40, 0));
}

TEST(ZVGraphicsNewImages, NinePartResizeCutsInBottomUpCoordinates)
{
    // Quadrant-coloured 30 x 30: the visual top-left third is red (its upper
    // rows dark red), the bottom-right third blue.
    QImage picture(30, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 10, 10, Qt::red);
    // The dark rows mark the upper edge of the corner, which tells a corner turned over in place
    // from one that is right.
    painter.fillRect(0, 0, 10, 3, Qt::darkRed);
    painter.fillRect(20, 20, 10, 10, Qt::blue);
    painter.end();
    // All four pairs of flags must show the same picture, as neither the source's flag nor the
    // wanted orientation may turn the artwork.
    for (const bool sourceFlipped : {false, true}) {
        for (const bool flipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << "source flipped " << sourceFlipped << ", made flipped " << flipped);
            const Image image = Image::fromQImage(picture);
            image.setFlipped(sourceFlipped);
            const Image result = ZVGraphics::resizeImage(image, QSizeF(60, 40), 10, 10, 10, 10, flipped);
            EXPECT_EQ(image.isFlipped(), sourceFlipped); // given back its flag
            const QImage pixels = result.toQImage();
            ASSERT_EQ(pixels.size(), QSize(60, 40));
            // With borders of 10 the corners keep their size: red at x and y 0 to 9, blue from x
            // 50 and y 30. The green probes at {57, 2} and {2, 37} would change colour if top and
            // bottom rows were swapped.
            const std::initializer_list<Probe> upright = {
                {{2, 1}, Qt::darkRed}, {{2, 5}, Qt::red}, {{57, 37}, Qt::blue},
                {{30, 20}, Qt::green}, {{57, 2}, Qt::green}, {{2, 37}, Qt::green}};
            expectPixels(pixels, upright);
            // And so it shows in the view it was made for.
            expectPixels(shownIn(result, flipped), upright);
        }
    }
}

// Compositions made for a flipped view (as the push buttons' three-part
// gradients and the entry fields' nine-part rings are) keep their artwork
// upright, corners where they belong.
TEST(ZVGraphicsNewImages, CompositionsKeepTheArtworkUprightInEitherOrientation)
{
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");

        const Image bar = ZVGraphics::imageFromLeftImage(twoTone(8, 10, Qt::red, Qt::darkRed),
                                                         twoTone(1, 10, Qt::green, Qt::darkGreen),
                                                         twoTone(6, 10, Qt::blue, Qt::darkBlue), 40, flipped);
        // The result carries no flag of its own, whichever orientation it was made for.
        EXPECT_FALSE(bar.isFlipped());
        // The middle runs from x 8 to 33 and the right piece starts at 40 - 6 = 34. Rows 1 and 8
        // lie in the upper and lower half of each piece.
        const std::initializer_list<Probe> barProbes = {
            {{2, 1}, Qt::red},   {{2, 8}, Qt::darkRed},   {{20, 1}, Qt::green},
            {{20, 8}, Qt::darkGreen}, {{37, 1}, Qt::blue}, {{37, 8}, Qt::darkBlue}};
        expectPixels(bar.toQImage(), barProbes);
        expectPixels(shownIn(bar, flipped), barProbes);

        const Image column = ZVGraphics::imageFromTopImage(twoTone(6, 4, Qt::red, Qt::darkRed),
                                                           Image::fromQImage(solid(6, 1, Qt::green)),
                                                           twoTone(6, 4, Qt::blue, Qt::darkBlue), 20, flipped);
        const std::initializer_list<Probe> columnProbes = {
            {{3, 0}, Qt::red}, {{3, 3}, Qt::darkRed}, {{3, 10}, Qt::green}, {{3, 16}, Qt::blue}, {{3, 19}, Qt::darkBlue}};
        expectPixels(column.toQImage(), columnProbes);
        expectPixels(shownIn(column, flipped), columnProbes);

        const Image edge = Image::fromQImage(solid(4, 4, Qt::gray));
        // The nine pieces are passed row by row from the top left, corners and edges alternating
        // around the white centre. At 20 x 16 the right column starts at x 16 and the bottom row
        // at y 12.
        const Image ring = ZVGraphics::imageFromTopLeftImage(
            twoTone(4, 4, Qt::red, Qt::darkRed), edge, twoTone(4, 4, Qt::green, Qt::darkGreen), edge,
            Image::fromQImage(solid(4, 4, Qt::white)), edge, twoTone(4, 4, Qt::blue, Qt::darkBlue), edge,
            twoTone(4, 4, Qt::yellow, Qt::darkYellow), QSizeF(20, 16), flipped);
        const std::initializer_list<Probe> ringProbes = {
            {{1, 0}, Qt::red},     {{1, 3}, Qt::darkRed},     {{18, 0}, Qt::green},  {{18, 3}, Qt::darkGreen},
            {{1, 12}, Qt::blue},   {{1, 15}, Qt::darkBlue},   {{18, 12}, Qt::yellow}, {{18, 15}, Qt::darkYellow},
            {{10, 1}, Qt::gray},   {{10, 8}, Qt::white}};
        expectPixels(ring.toQImage(), ringProbes);
        expectPixels(shownIn(ring, flipped), ringProbes);
    }
}

TEST(ZVGraphicsNewImages, PiecesCutsFadesAndComposites)
{
    // Left 8 wide, right 6: the middle runs from 8 to 94; the height is the middle's.
    const Image left = Image::fromQImage(solid(8, 20, Qt::red));
    const Image middle = Image::fromQImage(solid(1, 10, Qt::green));
    const Image right = Image::fromQImage(solid(6, 20, Qt::blue));
    const QImage bar = ZVGraphics::imageFromLeftImage(left, middle, right, 100, false).toQImage();
    ASSERT_EQ(bar.size(), QSize(100, 10));
    EXPECT_EQ(bar.pixelColor(7, 5), QColor(Qt::red));
    EXPECT_EQ(bar.pixelColor(8, 5), QColor(Qt::green));
    EXPECT_EQ(bar.pixelColor(93, 5), QColor(Qt::green));
    EXPECT_EQ(bar.pixelColor(94, 5), QColor(Qt::blue));

    const Image column = ZVGraphics::imageFromTopImage(Image::fromQImage(solid(6, 3, Qt::red)), Image::fromQImage(solid(6, 1, Qt::green)),
                                                       Image::fromQImage(solid(6, 4, Qt::blue)), 20, false);
    ASSERT_EQ(column.size(), QSizeF(6, 20));
    EXPECT_EQ(column.toQImage().pixelColor(3, 0), QColor(Qt::red));
    EXPECT_EQ(column.toQImage().pixelColor(3, 19), QColor(Qt::blue));

    const Image source = Image::fromQImage(solid(10, 10, Qt::red));
    // A rectangle without width still gives an image of the size asked for.
    const Image empty = ZVGraphics::subImageFromImage(source, QRectF(2, 2, 0, 5), false);
    EXPECT_EQ(empty.size(), QSizeF(0, 5));
    const Image part = ZVGraphics::subImageFromImage(bands({{5, Qt::red}, {5, Qt::blue}}, 4), QRectF(5, 0, 5, 4), false);
    EXPECT_EQ(part.size(), QSizeF(5, 4));
    EXPECT_EQ(part.toQImage().pixelColor(2, 2), QColor(Qt::blue));

    const Image faded = ZVGraphics::imageWithAlpha(0.5f, source);
    EXPECT_EQ(faded.size(), QSizeF(10, 10));
    // Half of 255 is 127.5; the margin allows for rounding.
    EXPECT_NEAR(faded.toQImage().pixelColor(5, 5).alpha(), 128, 2);

    const Image background = Image::fromQImage(solid(20, 20, Qt::white));
    // The last argument sets the flag on the result and on the background too. Counted from the
    // top, the overlay covers 2 to 5 on both axes; counted from the bottom, its rows would be 14
    // to 17 and the probe at {3, 3} would be white.
    const Image composite = ZVGraphics::compositedImageFromBackground(background, Image::fromQImage(solid(4, 4, Qt::red)),
                                                                      QPointF(2, 2), true);
    EXPECT_TRUE(composite.isFlipped());
    EXPECT_TRUE(background.isFlipped());
    EXPECT_EQ(composite.toQImage().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(composite.toQImage().pixelColor(10, 10), QColor(Qt::white));

    // Given only a width, the height stays at 10. Given a size, both sides are taken as they are,
    // without regard to proportion.
    const Image stretched = ZVGraphics::resizeImage(source, 40);
    EXPECT_EQ(stretched.size(), QSizeF(40, 10));
    EXPECT_EQ(ZVGraphics::resizeImage(source, QSizeF(7, 3)).size(), QSizeF(7, 3));
}

TEST(ZVGraphicsSnapshots, ViewsAsImages)
{
    // This test installs no context: the snapshot calls must work without one. A null view gives a
    // null image.
    EXPECT_TRUE(ZVGraphics::imageForView(nullptr).isNull());
    EXPECT_TRUE(ZVGraphics::imageForView(nullptr, QRectF(0, 0, 5, 5)).isNull());
    platform::View view(QRectF(0, 0, 20, 10));
    EXPECT_EQ(ZVGraphics::imageForView(&view).size(), QSizeF(20, 10));
    EXPECT_EQ(ZVGraphics::imageForView(&view, QRectF(5, 2, 10, 4)).size(), QSizeF(10, 4));
}
