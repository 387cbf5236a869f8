/*
 * Tests that an invoice is cut into the right pages and drawn on them completely. The first tests
 * call FHInvoiceTableLayout with plain numbers; the later ones build a template and an invoice in
 * the model, then ask an FHInvoiceView for its page count, page mapping, geometry or pixels. Both
 * halves rest on one rule: a page holds the rows that fit its height, less one for the header, and
 * what is left over adds overflow pages. The template has to exist before newInvoice, which links
 * it and selects the invoice the view will find through the document.
 */
#include "FHInvoiceViewTestSupport.h"

#include "platform/graphics/GraphicsContext.h"

#include <QImage>

using namespace invoiceviewtest;

// ---- Shared geometry ------------------------------------------------------------

TEST(FHInvoiceTableLayout, RowsPerPageLeaveOneRowForTheHeaderAndNeverFewerThanOne)
{
    struct Case {
        double height;
        // The pitch is the header height plus 4, so 15 gives the 19 that the cases divide by: 209
        // / 19 = 11 pitches, less the header row, leaves 10 rows.
        int header;
        int rows;
    } cases[] = {
        {100, 15, 4},  // 5 x 19 = 95 fits, a sixth pitch would need 114
        {113.9, 15, 4},
        {114, 15, 5},
        {38, 15, 1},   // header and one row exactly
        {30, 15, 1},   // lower than two pitches: still one row
        {0, 15, 1},
        {-20, 15, 1},
        {209, 15, 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FHInvoiceTableLayout::rowsPerPage(c.height, c.header), c.rows) << c.height;
}

// Lines fill the pages first, then the totals must fit whole on what is left of the last one. 25
// lines take three pages, two of them extra; an invoice without lines still has its one page, so
// the result is 0 and not -1.
TEST(FHInvoiceTableLayout, ExtraPagesForTheLinesAndTheTotals)
{
    // Ten rows a page.
    struct Case {
        qint64 items;
        // 0 differs from -1: a table with no visible rows still asks for a place, so ten lines on
        // a full page give one extra page, while without a table they give none.
        int totalsRows; // -1: no shown totals table
        qint64 extra;
    } cases[] = {
        {25, -1, 2}, {10, -1, 0}, {11, -1, 1}, {0, -1, 0}, {1, -1, 0},
        {7, 3, 0},   // three rows free
        {8, 3, 1},   // two free, fewer than three
        {10, 3, 1},  // the page is exactly full: the totals start a page of their own
        {20, 3, 2},
        {0, 3, 0},
        {10, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FHInvoiceTableLayout::extraPagesForItems(c.items, 10, c.totalsRows), c.extra)
            << c.items << " items, " << c.totalsRows << " totals rows";
}

// Placement 0 centres the picture at its own size, 1 scales it until the page is covered, 2 until
// it just fits inside, and 3 stretches it to the page. Covering 400 x 800 with 200 x 100 takes the
// factor 8, which gives 1600 x 800, and half the surplus width of 1200 gives x = -600.
TEST(FHInvoiceTableLayout, BackgroundPicturePlacements)
{
    struct Case {
        QSizeF image;
        QSizeF page;
        int placement;
        QRectF expected; // relative to the page's origin (30, 40)
    } cases[] = {
        {{200, 100}, {400, 800}, 0, {100, 350, 200, 100}},
        {{200, 100}, {400, 800}, 1, {-600, 0, 1600, 800}},
        {{200, 100}, {400, 800}, 2, {0, 300, 400, 200}},
        {{200, 100}, {400, 800}, 3, {0, 0, 400, 800}},
        // 0.2 in single precision is a little more than 0.2.
        {{100, 50}, {500, 800}, 2, {0, 276, 500, 249}},
        {{100, 400}, {400, 800}, 1, {0, -400, 400, 1600}},
        {{100, 400}, {400, 800}, 2, {100, 0, 200, 800}},
    };
    // In the single-precision case 50 is divided by a ratio slightly above 0.2, so the height
    // lands just under 250 and is cut to 249; the top margin (800 - 249) / 2 = 275.5 then becomes
    // 276.
    for (const Case &c : cases) {
        // The page starts away from zero so that a rectangle computed without the page's origin
        // fails.
        const QRectF page(QPointF(30, 40), c.page);
        EXPECT_EQ(FHInvoiceTableLayout::backgroundImageRect(c.image, page, c.placement),
                  c.expected.translated(30, 40))
            << c.placement << " " << c.image.width() << "x" << c.image.height();
    }
    // Numbers outside 0 to 3 give a null rectangle, checked on both sides of the range.
    EXPECT_TRUE(FHInvoiceTableLayout::backgroundImageRect(QSizeF(10, 10), QRectF(0, 0, 100, 100), 4).isNull());
    EXPECT_TRUE(FHInvoiceTableLayout::backgroundImageRect(QSizeF(10, 10), QRectF(0, 0, 100, 100), -1).isNull());
}

TEST(FHInvoiceTableLayout, TheLogoKeepsItsProportionsCentredInItsPlace)
{
    // The smaller of the two ratios sets the scale, and it may enlarge: 50 x 50 in 100 x 200
    // becomes 100 x 100 and moves down by half the spare height, from 10 to 60.
    struct Case {
        QSizeF logo;
        QRectF place;
        QRectF expected;
    } cases[] = {
        {{200, 100}, {10, 10, 100, 100}, {10, 35, 100, 50}},
        {{100, 25}, {10, 10, 100, 50}, {10, 23, 100, 25}}, // 12.5 rounds up
        {{50, 50}, {10, 10, 100, 200}, {10, 60, 100, 100}},
        {{100, 200}, {10, 10, 100, 100}, {35, 10, 50, 100}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FHInvoiceTableLayout::logoRect(c.logo, c.place), c.expected);
    // A logo without width has no proportions to keep, so the answer is a null rectangle.
    EXPECT_TRUE(FHInvoiceTableLayout::logoRect(QSizeF(0, 10), QRectF(0, 0, 10, 10)).isNull());
}

// ---- Page counts and mapping --------------------------------------------------

TEST_F(InvoiceViewTest, ViewPagesMapOntoTemplatePages)
{
    // Items on the first of two pages, one overflow page: 0, 0, 1.
    FHInvoiceTemplateClass *t = newTemplate(2);
    // The fifth line spills over, which turns the two template pages into three view pages.
    itemsTableOfPitches(pageOf(t, 0), 5); // four rows a page
    newInvoice(t, 5);
    auto view = printView();
    ASSERT_EQ(view->mainPage(), 0);
    ASSERT_EQ(view->extraPages(), 1);
    ASSERT_EQ(view->requiredNumberOfPages(), 3);
    // The view was made one page high; it has grown to hold all three pages, stacked without gaps.
    EXPECT_EQ(view->frame(), QRectF(0, 0, PageSize.width(), 3 * PageSize.height()));
    QList<qint64> shown;
    // View pages count from 1, template page indexes from 0.
    for (qint64 p = 1; p <= view->requiredNumberOfPages(); ++p)
        shown << view->templatePageIndexForPage(p);
    EXPECT_EQ(shown, (QList<qint64>{0, 0, 1}));

    // Items on the middle of three pages, two overflow pages: 0, 1, 1, 1, 2.
    FHInvoiceTemplateClass *three = newTemplate(3);
    itemsTableOfPitches(pageOf(three, 1), 5);
    // Twelve lines at four a page take three pages, so the middle template page is shown twice
    // more and the last one moves from view page 3 to 5.
    newInvoice(three, 12);
    view = printView();
    ASSERT_EQ(view->extraPages(), 2);
    shown.clear();
    for (qint64 p = 1; p <= view->requiredNumberOfPages(); ++p)
        shown << view->templatePageIndexForPage(p);
    EXPECT_EQ(shown, (QList<qint64>{0, 1, 1, 1, 2}));

    // Without a shown items table the pages map one to one.
    FHInvoiceTemplateClass *plain = newTemplate(3);
    FHInvoiceElementClass *hidden = itemsTableOfPitches(pageOf(plain, 1), 5);
    // The table stays on its page and the invoice still gets twelve lines, but a hidden table does
    // not make its page the main one; -1 stands for none.
    hidden->setIsHidden(true);
    newInvoice(plain, 12);
    view = printView();
    EXPECT_EQ(view->mainPage(), -1);
    EXPECT_EQ(view->extraPages(), 0);
    EXPECT_EQ(view->templatePageIndexForPage(3), 2);
}

// The same arithmetic as in the layout test, now reached through real elements: the view has to
// find both tables and work out ten rows from the height of the place.
TEST_F(InvoiceViewTest, OverflowPagesForLinesAndTotals)
{
    struct Case {
        int items;
        int totalsRows; // -1: no totals table
        qint64 extra;
    } cases[] = {
        {25, -1, 2}, {7, 3, 0}, {8, 3, 1}, {10, 3, 1}, {20, 3, 2}, {0, 3, 0}, {0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, totals rows " << c.totalsRows);
        FHInvoiceTemplateClass *t = newTemplate(1);
        itemsTableOfPitches(pageOf(t, 0), 11); // ten rows a page
        if (c.totalsRows >= 0)
            totalsTable(pageOf(t, 0), c.totalsRows);
        newInvoice(t, c.items);
        auto view = printView();
        EXPECT_EQ(view->extraPages(), c.extra);
        // The frame has to follow the extra pages: 8 lines with 3 totals rows give 2 x 800 = 1600.
        EXPECT_EQ(view->frame().height(), double(1 + c.extra) * PageSize.height());
    }
}

TEST_F(InvoiceViewTest, AShownTaxLineCountsOnceMoreForEveryDifferentTax)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    itemsTableOfPitches(pageOf(t, 0), 11);
    FHInvoiceElementClass *totals = totalsTable(pageOf(t, 0), 0);
    // Leaves just the tax line visible, so the three rows expected below are one for the line
    // itself and one for each of the two taxes.
    for (FHInvoiceTemplateColumnClass *row : totals->getRowsArray())
        row->setVisible(row->colID() == QLatin1String("_total_table_tax_"));
    QVInvoice *invoice = newInvoice(t);
    for (int i = 0; i < 8; ++i) {
        QVMaterial *line = addMaterial(invoice, QStringLiteral("x"), 1, 10);
        // The lines alternate between 0.10 and 0.20, so eight lines carry two different taxes.
        line->setTax(platform::Decimal::fromParts(i % 2 ? 20 : 10, -2));
    }
    context->processPendingChanges();
    ASSERT_EQ(invoice->differentTaxes().size(), 2);
    EXPECT_EQ(FHInvoiceTableLayout::totalsRowCount(totals, 2), 3);
    // Two rows free on the page, three needed.
    EXPECT_EQ(printView()->extraPages(), 1);
}

// No line and no totals row may be lost, however low the table's place.
TEST_F(InvoiceViewTest, EveryLineIsDrawnOnTheCountedPages)
{
    struct Case {
        // Below two pitches the header and a row do not fit together, yet one row a page must
        // still be drawn, the lower limit that rowsPerPage keeps.
        double pitches;
        int items;
        bool totals;
    } cases[] = {
        {5, 9, false}, {5, 12, true}, {1.5, 3, false}, {1.5, 3, true}, {1, 4, true}, {11, 25, true}, {2, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitches << " pitches, " << c.items << " items");
        FHInvoiceTemplateClass *t = newTemplate(1);
        itemsTableOfPitches(pageOf(t, 0), c.pitches);
        if (c.totals)
            totalsTable(pageOf(t, 0), 3);
        newInvoice(t, c.items);
        auto view = printView();
        // One image is tall enough for all pages, so a single drawRect draws the whole invoice.
        // Its pixels are not read; the view's own counters are.
        QImage image(int(PageSize.width()), int(view->frame().height()), QImage::Format_ARGB32_Premultiplied);
        {
            platform::GraphicsContext gc(&image, view->frame().size(), true, false);
            platform::GraphicsContext::Scope scope(&gc);
            view->drawRect(view->bounds());
        }
        EXPECT_EQ(view->drawnItems(), c.items);
        // A complete run leaves the page counter one past the last page.
        EXPECT_EQ(view->page(), view->requiredNumberOfPages() + 1);
        if (c.pitches < 2) {
            // At one line a page, three lines need at least two extra pages. The totals may add
            // more, hence the lower bound.
            EXPECT_GE(view->extraPages(), c.items - 1);
        }
    }
}

TEST_F(InvoiceViewTest, PageGeometryOnScreenAndForPrint)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    newInvoice(t);
    // On screen a margin of 8 lies around and between the pages, so page 2 starts at 8 + 800 + 8 =
    // 816; a render-only view puts the pages edge to edge.
    FHInvoiceView screen(QRectF(0, 0, 700, 2000));
    screen.setDocument(&document);
    EXPECT_EQ(screen.pageSize(), document.printPageSize);
    EXPECT_EQ(screen.rectForPage(1), QRectF(8, 8, 600, 800));
    EXPECT_EQ(screen.rectForPage(2), QRectF(8, 816, 600, 800));

    auto print = printView();
    EXPECT_EQ(print->rectForPage(1), QRectF(0, 0, 600, 800));
    EXPECT_EQ(print->rectForPage(2), QRectF(0, 800, 600, 800));
    EXPECT_EQ(print->pageXSpace(), 0.0f);

    // A document without print settings leaves the paper of the locale.
    document.printPageSize = QSizeF();
    // The same view gives a new answer without another setDocument, so the document's page size
    // has to be asked for afresh and not kept from the first call.
    EXPECT_EQ(screen.pageSize(), FHInvoiceTemplateClass::defaultPaperSize());
}

TEST_F(InvoiceViewTest, TheInvoiceDrawnIsTheGivenOneElseTheCurrentScreensSelection)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    QVInvoice *first = newInvoice(t);
    QVInvoice *recurring = newInvoice(t);
    QVInvoice *other = newInvoice(t);
    // Each newInvoice call has selected its own invoice, so the selections are set here, after the
    // last of them.
    document.invoicesSelection = first;
    document.recurringSelection = recurring;

    FHInvoiceView view;
    EXPECT_EQ(view.selectedInvoice(), nullptr); // no document
    view.setDocument(&document);
    EXPECT_EQ(view.selectedInvoice(), first);
    // Both selections stay set; the flag alone decides which one the document hands out.
    document.recurringScreenCurrent = true;
    EXPECT_EQ(view.selectedInvoice(), recurring);
    // The override wins over the current screen until it is set back to null.
    view.setInvoiceOverride(other);
    EXPECT_EQ(view.selectedInvoice(), other);
    EXPECT_EQ(view.selectedTemplate(), t);

    view.setInvoiceOverride(nullptr);
    // recurringSelection is not reset, so the document still names the deleted invoice and it is
    // the view that has to answer null.
    context->deleteObject(recurring);
    context->processPendingChanges();
    EXPECT_EQ(view.selectedInvoice(), nullptr);
    EXPECT_FALSE(view.isNew());
}

TEST_F(InvoiceViewTest, AnInvoiceWithoutTemplatePrintsOneWhitePage)
{
    // The three lines have no items table to stand in, so they add no pages.
    newInvoice(nullptr, 3);
    auto view = printView();
    EXPECT_EQ(view->requiredNumberOfPages(), 1);
    EXPECT_EQ(view->frame().height(), PageSize.height());
    const QImage page = view->imageOfPage(1);
    EXPECT_EQ(page.pixelColor(300, 400), QColor(Qt::white));
}

TEST_F(InvoiceViewTest, OnScreenTheCachedDrawingMatchesTheDirectOne)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    itemsTableOfPitches(pageOf(t, 0), 5);
    newInvoice(t, 3);
    FHInvoiceView view(QRectF(0, 0, 620, 820));
    view.setDocument(&document);
    view.setTemplate(t);
    auto draw = [&](bool toScreen) {
        QImage image(620, 820, QImage::Format_ARGB32_Premultiplied);
        // A new QImage is uninitialised; without the fill, pixels the view leaves alone could
        // differ between the images compared below.
        image.fill(Qt::transparent);
        platform::GraphicsContext gc(&image, QSizeF(620, 820), true, toScreen);
        platform::GraphicsContext::Scope scope(&gc);
        view.drawRect(view.bounds());
        return image;
    };
    const QImage cached = draw(true);
    // The first drawing has brought the cache up to date. The second must repeat it pixel for
    // pixel, and the one not meant for the screen serves as the reference.
    EXPECT_FALSE(view.needsToUpdateCache());
    const QImage again = draw(true);
    EXPECT_EQ(cached, again);
    EXPECT_EQ(cached, draw(false));
    // The desk around the page, the page white.
    EXPECT_EQ(cached.pixelColor(2, 2), QColor(172, 178, 187));
    // This point lies inside the page but above the table, which starts at 95 on the page.
    EXPECT_EQ(cached.pixelColor(300, 60), QColor(Qt::white));
    // Darker than the desk just below the page: its shadow.
    EXPECT_LT(cached.pixelColor(300, 810).red(), 172);

    // A new size refreshes the drawing.
    view.setFrame(QRectF(0, 0, 700, 820));
    draw(true);
    EXPECT_FALSE(view.needsToUpdateCache());
}

TEST_F(InvoiceViewTest, AHiddenTableBehindAShownOneDoesNotHideTheLines)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    itemsTableOfPitches(pageOf(t, 0), 5);
    // If the view took this table for the one that counts, mainPage would be -1. Nine lines at
    // four a page must still give two extra pages.
    FHInvoiceElementClass *hidden = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceItems, QRectF(20, 700, 560, 40), 5);
    hidden->setIsHidden(true);
    newInvoice(t, 9);
    auto view = printView();
    EXPECT_EQ(view->mainPage(), 0);
    EXPECT_EQ(view->extraPages(), 2);
}
