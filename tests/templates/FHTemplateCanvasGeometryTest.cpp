// The geometry the canvas, its element views and the invoice renderer share:
// element rectangles, handles, hit tests, drag limits, holder sizes,
// thumbnails, default sizes and background placements.

#include "templates/FHDraggableContainer.h"
#include "templates/FHDraggableInvoiceTextContainer.h"
#include "templates/FHDraggablePreferencesTextContainer.h"
#include "templates/FHDraggableTableViewContainer.h"
#include "templates/FHDraggableTextViewContainer.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoiceTableLayout.h"
#include "templates/FHInvoiceTemplateResizingView.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/FHDraggableView.h"

#include <gtest/gtest.h>

namespace {

using C = FHDraggableContainer;

// Two classes compute the same text and table rectangles, the element containers and
// FHInvoiceTableLayout. An inset changed in just one of them breaks the equalities below, because
// an element's contents would then sit in different places on the canvas and in the rendered
// invoice.
TEST(TemplateCanvasGeometry, ElementRectanglesAndTheRendererAgree)
{
    const QRectF view(0, 0, 100, 60);
    // The inside rectangle starts 2 points in and loses 5 from each dimension, which leaves 3
    // points free at the right and bottom. The borderless one takes off 1 more point on every
    // side: 95 - 2 = 93 and 55 - 2 = 53.
    EXPECT_EQ(C::getInsideRectFromRect(view), QRectF(2, 2, 95, 55));
    EXPECT_EQ(C::getInsideRectNoBorderFromRect(C::getInsideRectFromRect(view)), QRectF(3, 3, 93, 53));
    EXPECT_EQ(FHDraggableTextViewContainer::getTextRectFromRect(QRectF(10, 20, 100, 50)), QRectF(16, 20, 89, 49));
    // An element at (10, 20, 100, 50): text where the renderer puts it.
    const QRectF text = FHDraggableTextViewContainer::getTextRectFromRect(C::getInsideRectFromRect(QRectF(10, 20, 100, 50)));
    // The two insets add up: (10, 20, 100, 50) becomes (12, 22, 95, 45) inside, and the text inset
    // of 6 on the left, 11 in width and 1 in height makes that (18, 22, 84, 44).
    EXPECT_EQ(text, QRectF(18, 22, 84, 44));
    EXPECT_EQ(text, FHInvoiceTableLayout::textRect(QRectF(10, 20, 100, 50)));
    EXPECT_EQ(FHDraggableTableViewContainer::tableRectFromRect(QRectF(0, 0, 300, 100)), QRectF(5, 5, 288, 88));
    EXPECT_EQ(FHDraggableTableViewContainer::tableRectFromRect(QRectF(0, 0, 300, 100)),
              FHInvoiceTableLayout::tableRect(QRectF(0, 0, 300, 100)));
}

TEST(TemplateCanvasGeometry, HandlesOfAHundredBySixty)
{
    // Handles 1 to 4 are the corners clockwise from the top left; 5 to 8 are the middles of the
    // top, right, bottom and left edges. The far positions leave room for the 5 point handle and 1
    // point more, 100 - 5 - 1 = 94 and 60 - 5 - 1 = 54, and the middles are half of those, 47 and
    // 27.
    const QPointF expected[] = {{0, 0}, {94, 0}, {94, 54}, {0, 54}, {47, 0}, {94, 27}, {47, 54}, {0, 27}};
    // Opposite handles share a cursor kind: 1 with 3, 2 with 4, 5 with 7 and 6 with 8.
    const int kinds[] = {0, 2, 0, 2, 1, 3, 1, 3};
    for (int handle = 1; handle <= 8; ++handle) {
        EXPECT_EQ(C::handleRect(handle, QSizeF(100, 60)), QRectF(expected[handle - 1], QSizeF(5, 5))) << handle;
        EXPECT_EQ(C::cursorKind(handle), kinds[handle - 1]) << handle;
    }
}

TEST(TemplateCanvasGeometry, HandlesOfferedBySize)
{
    // The offer does not simply shrink with the element: 100 by 12 loses handles 6 and 8, while
    // 100 by 5 has all eight. A 9 by 9 element offers just the edge handles, a 14 by 14 one just
    // the corners. The order inside the braces has no meaning in a QSet.
    const struct {
        QSizeF size;
        QSet<int> corners;
    } cases[] = {
        {{100, 60}, {1, 2, 3, 4, 5, 6, 7, 8}}, {{100, 12}, {1, 2, 3, 4, 5, 7}}, {{100, 5}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{9, 9}, {5, 6, 7, 8}},                 {{14, 14}, {1, 2, 3, 4}},        {{17, 17}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{18, 10}, {1, 2, 3, 4, 5, 7, 6, 8}},  {{10, 30}, {5, 7, 1, 2, 3, 4, 6, 8}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(C::availableCornersForSize(c.size), c.corners) << c.size.width() << " x " << c.size.height();
}

TEST(TemplateCanvasGeometry, TolerantHitTestOnTenthsOfAPoint)
{
    const QRectF handle(94, 27, 5, 5);
    // The results fit coordinates cut down to tenths and then compared with all edges included.
    // 99.05 counts as 99.0 and hits the right edge at 99, 99.1 is past it, and 93.99 counts as
    // 93.9 and falls short of the left edge at 94.
    const struct {
        QPointF point;
        bool hit;
    } cases[] = {
        {{94, 27}, true},      {{98.9, 31.9}, true},  {{99, 32}, true},     {{99.05, 30}, true},
        {{99.1, 30}, false},   {{93.99, 30}, false},  {{96, 26.99}, false}, {{96, 32.09}, true},
        {{96, 32.1}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(C::pointInRect(c.point, handle), c.hit) << c.point.x() << ", " << c.point.y();
}

TEST(TemplateCanvasGeometry, DragLimitsPerHandle)
{
    const QSizeF canvas(600, 800);
    const QRectF start(50, 50, 100, 60);
    // Frames may pass the canvas edge by 4 points, so on 600 by 800 the limits are -4, 604 and
    // 804. Corner handles stop at 15 by 15, handles 6 and 8 at a width of 8, handles 5 and 7 at a
    // height of 15. The edge opposite the handle stays put: handle 1 dragged by 200 keeps the
    // right edge at 150, so x is 150 - 15 = 135.
    const struct {
        int handle;
        double dx, dy;
        QRectF frame;
    } cases[] = {
        {1, 200, 200, {135, 95, 15, 15}},  // the minimum with the right and bottom edges kept
        {1, -100, -100, {-4, -4, 154, 114}}, // the margin, edges kept
        {2, 10, -70, {50, -4, 110, 114}},
        {2, 1000, 0, {50, 50, 554, 60}},   // up to the right margin
        {3, 1000, 1000, {50, 50, 554, 754}},
        {3, -200, -200, {50, 50, 15, 15}},
        {4, -80, 20, {-4, 50, 154, 80}},
        {4, 95, 0, {135, 50, 15, 60}},
        {5, 0, 50, {50, 95, 100, 15}},
        {5, 0, -100, {50, -4, 100, 114}},
        {6, -95, 0, {50, 50, 8, 60}},
        {6, 600, 0, {50, 50, 554, 60}},
        {7, 0, -100, {50, 50, 100, 15}},
        {7, 0, 900, {50, 50, 100, 754}},
        {8, 95, 0, {142, 50, 8, 60}},       // width 8, right edge kept
        {8, -60, 0, {-4, 50, 154, 60}},
        {0, -200, 0, {-4, 50, 100, 60}},    // moving: the left margin
        {0, 600, 0, {504, 50, 100, 60}},    // the right margin on a canvas 600 wide
        {0, 0, 900, {50, 744, 100, 60}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(C::draggedFrame(c.handle, start, c.dx, c.dy, canvas), c.frame) << "handle " << c.handle;
    // An element wider than the canvas with its margins: the upper limit wins.
    EXPECT_EQ(C::draggedFrame(0, QRectF(0, 0, 700, 60), -50, 0, canvas), QRectF(-96, 0, 700, 60));
}

TEST(TemplateCanvasGeometry, HolderSizesAndShadow)
{
    using H = FHInvoiceTemplateResizingView;
    // The holder is at least the canvas plus 8 points on each side, 612 + 16 = 628 and 792 + 16 =
    // 808, and grows with the visible area beyond that. The canvas is centred in it, (1000 - 612)
    // / 2 = 194, and half points are dropped: 401 / 2 gives 200.
    EXPECT_EQ(H::holderSize(QSizeF(1000, 600), QSizeF(612, 792)), QSizeF(1000, 808));
    EXPECT_EQ(H::canvasOrigin(QSizeF(1000, 808), QSizeF(612, 792)), QPointF(194, 8));
    EXPECT_EQ(H::holderSize(QSizeF(500, 500), QSizeF(612, 792)), QSizeF(628, 808));
    EXPECT_EQ(H::canvasOrigin(QSizeF(628, 808), QSizeF(612, 792)), QPointF(8, 8));
    EXPECT_EQ(H::holderSize(QSizeF(1001, 900), QSizeF(600, 800)), QSizeF(1001, 900));
    EXPECT_EQ(H::canvasOrigin(QSizeF(1001, 900), QSizeF(600, 800)), QPointF(200, 50));
    EXPECT_EQ(H::holderSize(QSizeF(0, 0), QSizeF(0, 0)), QSizeF(16, 16));
    EXPECT_EQ(H::shadowRect(QRectF(194, 8, 612, 792)), QRectF(190, 8, 620, 797));
}

TEST(TemplateCanvasGeometry, ThumbnailSizes)
{
    // Pages are scaled to fit 70 by 90 with the result cut to whole numbers: 595 * 90 / 842 is
    // 63.6 and gives 63. The landscape page is limited by its width instead, 595 * 70 / 842 giving
    // 49.
    const struct {
        QSizeF page;
        QSize thumbnail;
    } cases[] = {{{595, 842}, {63, 90}}, {{612, 792}, {69, 90}}, {{842, 595}, {70, 49}}, {{70, 90}, {70, 90}}};
    for (const auto &c : cases)
        EXPECT_EQ(FHInvoiceTemplateView::thumbnailSize(c.page), c.thumbnail) << c.page.width();
    // A page without width gives an empty size, since no scale can be derived from it.
    EXPECT_EQ(FHInvoiceTemplateView::thumbnailSize(QSizeF(0, 100)), QSize(0, 0));
}

TEST(TemplateCanvasGeometry, BackgroundPictureDestinations)
{
    // Mode 0 centres the picture at its own size, mode 1 scales it to cover the page, mode 2 to
    // fit within it, and mode 3 stretches it to the page. For 1000 by 500 on a 500 square,
    // covering needs scale 1 and overhangs 250 on each side; fitting needs 0.5 and leaves 125
    // above and below.
    const struct {
        QSizeF image;
        QRectF page;
        int mode;
        QRectF destination;
    } cases[] = {
        {{100, 50}, {0, 0, 595, 842}, 0, {247, 396, 100, 50}},
        {{1000, 500}, {0, 0, 500, 500}, 1, {-250, 0, 1000, 500}},
        {{1000, 500}, {0, 0, 500, 500}, 2, {0, 125, 500, 250}},
        {{1000, 500}, {0, 0, 500, 500}, 3, {0, 0, 500, 500}},
        {{10, 700}, {20, 30, 500, 500}, 3, {20, 30, 500, 500}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FHInvoiceTableLayout::backgroundImageRect(c.image, c.page, c.mode), c.destination) << c.mode;
    EXPECT_TRUE(FHInvoiceTableLayout::backgroundImageRect(QSizeF(10, 10), QRectF(0, 0, 50, 50), 7).isNull());
}

TEST(TemplateCanvasGeometry, DefaultSizesOfTheFactory)
{
    // Only types 13 and 14 are listed with a width that follows the canvas: 595 - 120 = 475 and
    // 595 - 200 = 395. On a canvas 100 wide type 13 falls back to 100 by 60. An unknown type such
    // as 99 gets 150 by 80.
    const struct {
        int type;
        double canvasWidth;
        QSizeF size;
    } cases[] = {
        {0, 595, {150, 80}},  {1, 595, {150, 80}},   {2, 595, {140, 170}},  {3, 595, {250, 22}},
        {4, 595, {120, 22}},  {5, 595, {150, 22}},   {6, 595, {140, 112}},  {7, 595, {150, 80}},
        {8, 595, {60, 60}},   {9, 595, {200, 80}},   {10, 595, {150, 80}},  {11, 595, {50, 22}},
        {12, 595, {150, 80}}, {13, 595, {475, 75}},  {13, 100, {100, 60}},  {14, 595, {395, 150}},
        {14, 150, {-50, 150}}, {15, 595, {270, 22}}, {17, 595, {150, 80}},  {20, 595, {150, 80}},
        {21, 595, {150, 80}}, {22, 595, {100, 100}}, {23, 595, {150, 6}},   {99, 595, {150, 80}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FHInvoiceTemplateView::defaultSizeForTag(c.type, c.canvasWidth), c.size) << "type " << c.type;
}

TEST(TemplateCanvasGeometry, SampleTextsPerType)
{
    const struct {
        int type;
        const char *text;
    } cases[] = {
        {3, "INVOICE NUMBER: [INVOICE NUMBER]"},
        {4, "Date: [DATE]"},
        {5, "Due Date: [DUE DATE]"},
        {9, "[FULL NAME]\n[COMPANY]\n[PHONE]\n[EMAIL]\n[ADDRESS]"},
        {10, "Client Address: "},
        {14, "Invoice Comments: [COMMENTS]"},
        {15, "PURCHASE ORDER: [PURCHASE ORDER]"},
        {0, ""},
        {7, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FHDraggableInvoiceTextContainer::sampleText(c.type), QString::fromUtf8(c.text)) << c.type;
    // Custom field names are upper-cased and appended after the fixed lines, in the order given.
    EXPECT_EQ(FHDraggablePreferencesTextContainer::yourInfoSample({QStringLiteral("Bank"), QStringLiteral("Iban")}),
              QStringLiteral("[YOUR NAME]\n[YOUR COMPANY]\n[YOUR COMPANY ID]\n[YOUR TAX ID]\n[YOUR PHONE]\n"
                             "[YOUR EMAIL]\n[YOUR ADDRESS]\n[CUSTOM BANK]\n[CUSTOM IBAN]"));
}

TEST(TemplateCanvasGeometry, PaletteItemsAndTitles)
{
    // Rows are 27 points apart, so item 10, the last of the eleven tags, starts at 17 + 10 * 27 =
    // 287.
    EXPECT_EQ(FHInvoiceElementsView::itemFrame(0, 200), QRectF(1, 17, 161, 21));
    EXPECT_EQ(FHInvoiceElementsView::itemFrame(0, 161), QRectF(-18, 17, 161, 21));
    EXPECT_EQ(FHInvoiceElementsView::itemFrame(10, 200), QRectF(1, 287, 161, 21));
    EXPECT_EQ(FHInvoiceElementsView::itemTags(), (QList<int>{3, 15, 4, 5, 6, 8, 9, 13, 2, 11, 14}));
    for (int tag : {0, 12, 99, -1})
        EXPECT_EQ(FHDraggableView::titleForTag(tag), QStringLiteral("Custom Text")) << tag;
    EXPECT_EQ(FHDraggableView::titleForTag(13), QStringLiteral("Invoice Items"));
}

} // namespace
