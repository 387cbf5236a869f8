/*
 * Checks what the invoice view draws and which texts it fills in, on a GoogleTest fixture that
 * supplies a document, a context and builders for templates, elements and invoices. The drawing
 * tests set up a template and an invoice, print a view, render a page to a QImage and probe single
 * pixels to see whether a rule, shape, background or logo landed where expected. The text tests
 * ask FHInvoiceView directly for placeholders, page numbers, table cells and totals. Several tests
 * change the settings, template or invoice step by step, so their later expectations depend on the
 * earlier steps and their order.
 */
#include "FHInvoiceViewTestSupport.h"

#include "templates/FHArchivedValues.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"

#include "TestSupport.h"

#include <QImage>

using namespace invoiceviewtest;
using platform::StyledText;

namespace {

enum Tone { White, Black, Grey };

const char *toneName(Tone tone)
{
    return tone == White ? "white" : tone == Black ? "black" : "grey";
}

// Judges by the red channel alone, which is enough for the neutral colours of table rules but
// would read pure green or blue as black. Levels 40 to 235 count as grey, so a rule need not have
// one exact shade.
Tone toneOf(const QColor &color)
{
    const int level = color.red();
    if (level < 40)
        return Black;
    if (level > 235)
        return White;
    return Grey;
}

} // namespace

// The rules of each table style, probed left of the first column's text.
TEST_F(InvoiceViewTest, TableStylesDrawTheirRules)
{
    // The invoice gets three items, so Middle is the second item's row and Last the third's, at
    // two and three pitches below the header.
    enum Row { Header, Middle, Last };
    struct Probe {
        Row row;
        int offset; // from the row's top, in units: 0 top, 1 H, 2 H + 1, 3 H + 2, 4 H + 3
        Tone tone;
    };
    // White probes beside dark ones pin a rule's place and thickness. In style 1 a middle row has
    // its grey rule at H + 2 with white just above it, while the last row has black at H and H + 1
    // and white again at H + 2.
    struct Case {
        int style;
        std::vector<Probe> probes;
    } cases[] = {
        {0, {{Header, 2, White}, {Header, 3, White}, {Middle, 3, White}, {Last, 1, White}, {Last, 2, White}}},
        {1, {{Header, 3, Black}, {Header, 2, White}, {Middle, 3, Grey}, {Middle, 2, White},
             {Last, 1, Black}, {Last, 2, Black}, {Last, 3, White}}},
        {2, {{Header, 2, White}, {Header, 3, White}, {Middle, 2, White}, {Middle, 3, White},
             {Last, 2, Black}, {Last, 3, White}}},
        {3, {{Header, 2, Grey}, {Middle, 2, Grey}, {Last, 2, Grey}, {Last, 3, White}}},
        {4, {{Header, 0, Grey}, {Header, 2, Grey}, {Header, 3, White}, {Middle, 2, White}, {Last, 2, White},
             {Last, 1, White}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        FHInvoiceTemplateClass *t = newTemplate(1);
        FHInvoiceElementClass *table = itemsTableOfPitches(pageOf(t, 0), 10);
        table->setStyle(c.style);
        newInvoice(t, 3);
        auto view = printView();
        const QImage page = view->imageOfPage(1);
        // A row's pitch is its height H plus 4, so the offsets H to H + 3 lie in the gap before
        // the next row.
        const int h = pitchOf(table) - 4;
        const int top = 100; // the table rectangle's top
        const int x = 26;    // inside the rule, left of the first column's text
        for (const Probe &probe : c.probes) {
            // With h at 16, for example, the middle row starts at 100 + 2 * 20 = 140, and its
            // offset 3 is probed at 140 + 16 + 3 - 1 = 158. Offset 0 is the exception and stands
            // for the row's top itself.
            const int rowTop = top + (probe.row == Header ? 0 : probe.row == Middle ? 2 : 3) * (h + 4);
            const int y = rowTop + (probe.offset == 0 ? 0 : h + probe.offset - 1);
            // One side is a std::string, so the names are compared by content rather than by
            // pointer, and a failure prints words instead of enum numbers.
            EXPECT_EQ(toneName(toneOf(page.pixelColor(x, y))), std::string(toneName(probe.tone)))
                << "row " << probe.row << " offset " << probe.offset << " at y " << y;
        }
        // The rules span the table's whole width.
        if (c.style == 1) {
            // The point lies just inside the right edge, for a table that starts at x 25 and is
            // 548 wide. Its y is offset 1 of the last row, which style 1 draws black.
            EXPECT_EQ(toneOf(page.pixelColor(25 + 548 - 2, top + 3 * (h + 4) + h)), Black);
        }
    }
}

TEST_F(InvoiceViewTest, ElementsWithoutDrawingAreRedBoxesAndShapesAreFilled)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceTemplatePageClass *page = pageOf(t, 0);
    // The shape probes look at the middle and near an edge: type 21 is green at its centre but
    // still white one point in from its corner. Both probes of type 23 fall in the frame that
    // spans y 10 to 16, where y 12 is green and y 13 already white.
    struct Case {
        int type;
        QRectF frame;
        QPoint inside;
        QColor expected;
    } cases[] = {
        {1, {10, 10, 40, 40}, {11, 11}, Qt::red},
        {7, {60, 10, 40, 40}, {61, 11}, Qt::red},
        {24, {110, 10, 40, 40}, {111, 11}, Qt::red},
        {-1, {160, 10, 40, 40}, {161, 11}, Qt::red},
        {21, {210, 10, 40, 40}, {230, 30}, QColor(0, 255, 0)},
        {21, {210, 60, 40, 40}, {211, 61}, Qt::white}, // the shape's inset
        {23, {260, 10, 40, 6}, {280, 12}, QColor(0, 255, 0)},
        {23, {260, 30, 40, 6}, {280, 13}, Qt::white}, // a one-point bar
    };
    // The elements share one page, so their frames must not overlap. Each gets a green background,
    // so a red result also shows that the box ignores that colour.
    for (const Case &c : cases) {
        FHInvoiceElementClass *element = addElement(page, c.type, c.frame);
        element->setBgColor(platform::Color::deviceRGB(0, 1, 0));
    }
    // Type 1 would give a red box if it were drawn, so white at its centre shows that hidden
    // elements are skipped.
    FHInvoiceElementClass *hidden = addElement(page, 1, QRectF(400, 400, 40, 40));
    hidden->setIsHidden(true);
    newInvoice(t);
    const QImage image = printView()->imageOfPage(1);
    for (const Case &c : cases)
        EXPECT_EQ(image.pixelColor(c.inside), c.expected) << "type " << c.type;
    EXPECT_EQ(image.pixelColor(420, 420), QColor(Qt::white));
}

TEST_F(InvoiceViewTest, TheBackgroundPaintsEveryPage)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    // A table of three pitches cannot hold five items, which forces a second page.
    itemsTableOfPitches(pageOf(t, 0), 3);
    newInvoice(t, 5);

    t->setValueForKey(1, QStringLiteral("backgroundType"));
    t->setValueForKey(FHArchivedValues::archiveColor(platform::Color::deviceRGB(0, 0, 1)), QStringLiteral("backgroundColor"));
    auto view = printView();
    // An assertion rather than an expectation, because the next line renders page 2 and needs it
    // to exist.
    ASSERT_GE(view->requiredNumberOfPages(), 2);
    // The point is near the bottom right corner, far from the table, so the blue there comes from
    // the background.
    EXPECT_EQ(view->imageOfPage(2).pixelColor(590, 790), QColor(Qt::blue));

    // Gradients: 0 runs left to right, 90 bottom to top.
    t->setValueForKey(2, QStringLiteral("backgroundType"));
    t->setValueForKey(FHArchivedValues::archiveColor(platform::Color::deviceRGB(1, 1, 1)), QStringLiteral("backgroundColor2"));
    // The gradient starts from the blue set above and ends in white. Red therefore rises from 0 to
    // 255 along it, and that channel alone tells the direction. At 90 degrees the start is probed
    // at the bottom, y 797, and the end at the top, y 2.
    for (int angle : {0, 90}) {
        t->setValueForKey(angle, QStringLiteral("backgroundGradientAngle"));
        const QImage page = printView()->imageOfPage(1);
        const QColor start = angle == 0 ? page.pixelColor(2, 400) : page.pixelColor(300, 797);
        const QColor end = angle == 0 ? page.pixelColor(597, 400) : page.pixelColor(300, 2);
        EXPECT_LT(start.red(), 20) << angle;
        EXPECT_GT(end.red(), 235) << angle;
    }

    // A picture centred at its own size.
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    t->setValueForKey(3, QStringLiteral("backgroundType"));
    t->setValueForKey(0, QStringLiteral("backgroundImageType"));
    t->setValueForKey(FHArchivedValues::archiveImage(platform::Image::fromQImage(picture)), QStringLiteral("backgroundImage"));
    // At its own size of 200 by 100 around a centre near 300,400, the picture covers about x 200
    // to 400 and y 350 to 450. The points at y 340 and x 190 lie just outside, and their white
    // also shows that the blue of the earlier steps is no longer painted.
    const QImage centred = printView()->imageOfPage(1);
    EXPECT_EQ(centred.pixelColor(300, 400), QColor(Qt::red));
    EXPECT_EQ(centred.pixelColor(300, 340), QColor(Qt::white));
    EXPECT_EQ(centred.pixelColor(190, 400), QColor(Qt::white));
}

TEST_F(InvoiceViewTest, TheLogoIsFittedIntoItsElement)
{
    QImage logo(200, 100, QImage::Format_ARGB32);
    logo.fill(Qt::green);
    document.settings->setInfoPhotoValue(platform::Image::fromQImage(logo));
    FHInvoiceTemplateClass *t = newTemplate(1);
    addElement(pageOf(t, 0), FHInvoiceElementClass::YourLogo, QRectF(99, 99, 102, 102)); // picture place 100,100,100,100
    newInvoice(t);
    // The 200 by 100 logo is halved to 100 by 50 to fit the width of its place and is centred
    // vertically, from y 125 to 175. The probes at 126, 122 and 178 sit close to those edges, so
    // stretching or aligning it to the top would fail.
    const QImage page = printView()->imageOfPage(1);
    EXPECT_EQ(page.pixelColor(150, 150), QColor(Qt::green));
    EXPECT_EQ(page.pixelColor(150, 126), QColor(Qt::green));
    EXPECT_EQ(page.pixelColor(150, 122), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(150, 178), QColor(Qt::white));
}

// A logo is outside data: one that declares a picture beyond the bounds is
// left out (it was drawn from 1.6 GB of pixels), and a vector logo of a wall's
// size is drawn from its shapes into its place.
TEST_F(InvoiceViewTest, AHugeLogoIsLeftOutAndAVectorLogoIsDrawnIntoItsPlace)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    addElement(pageOf(t, 0), FHInvoiceElementClass::YourLogo, QRectF(99, 99, 102, 102)); // picture place 100,100,100,100
    newInvoice(t);

    // The picture is solid red, so white in the middle of its place shows that nothing of it was
    // drawn.
    document.settings->setInfoPhoto("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9999\" height=\"9999\">"
                                    "<rect width=\"9999\" height=\"9999\" fill=\"red\"/></svg>");
    EXPECT_EQ(printView()->imageOfPage(1).pixelColor(150, 150), QColor(Qt::white));

    // At two to one the logo fits as 100 by 50 again, from y 125 to 175. Its green upper half ends
    // at 150 and its blue lower half follows, so the two colours also show that it is scaled as a
    // whole and upright.
    document.settings->setInfoPhoto("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"6000\" height=\"3000\">"
                                    "<rect width=\"6000\" height=\"1500\" fill=\"#00ff00\"/>"
                                    "<rect y=\"1500\" width=\"6000\" height=\"1500\" fill=\"#0000ff\"/></svg>");
    const QImage page = printView()->imageOfPage(1);
    EXPECT_EQ(page.pixelColor(150, 130), QColor(0, 255, 0));
    EXPECT_EQ(page.pixelColor(150, 170), QColor(0, 0, 255));
    EXPECT_EQ(page.pixelColor(150, 122), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(150, 178), QColor(Qt::white));
}

// Notes of millions of characters without a space print the lines their box
// shows (every line of them was laid out, which took minutes).
TEST_F(InvoiceViewTest, NotesWithoutSpacesPrintTheLinesTheirBoxShows)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *notes =
        addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceComments, QRectF(20, 300, 300, 60));
    notes->setAttributedString(StyledText(QStringLiteral("[COMMENTS]")));
    QVInvoice *invoice = newInvoice(t);
    // One unbroken run of letters offers no space to wrap at, so lines have to break inside the
    // word.
    invoice->setNotes(QString(3'000'000, u'W'));
    const QImage page = printView()->imageOfPage(1);
    // Counts the dark pixels over the page's full width from top up to but not including bottom.
    // Levels of 128 and lighter, such as the faint edges of letters, are left out.
    auto inkBetween = [&page](int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        return ink;
    };
    // The box spans y 300 to 360. The check for spilled text starts at 362, which leaves two pixel
    // rows at the edge unjudged.
    EXPECT_GT(inkBetween(300, 360), 1000);
    EXPECT_EQ(inkBetween(362, 500), 0);
}

// ---- Texts --------------------------------------------------------------------

TEST_F(InvoiceViewTest, PlaceholdersAreReplacedOnceWithTheirFormatting)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    QVInvoice *invoice = newInvoice(t);
    const platform::Date date = platform::Date::fromSecondsSinceEpoch(1400000000);
    invoice->setDate(date);
    document.settings->setInfoCompany(QStringLiteral("Acme"));
    document.settings->addCustomWithColumn(QStringLiteral("Bank"), QStringLiteral("DE12 3456"));
    FHInvoiceView view;
    view.setDocument(&document);
    // The expected date goes through the same formatter settings as the view's short date, so the
    // test does not depend on the machine's locale or time zone.
    const QString shortDate =
        platform::DateFormatter(platform::DateFormatter::Style::Short, platform::DateFormatter::Style::None).string(date);

    // A known placeholder without a value, such as the website, becomes empty text, while an
    // unknown one stays as written. A placeholder is replaced at its first occurrence only, and
    // the search in the text is case-sensitive.
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        {"Invoice [INVOICE NUMBER] of [DATE]", "Invoice 2012-017 of " + shortDate},
        {"[DATE] and [DATE]", shortDate + " and [DATE]"},
        {"Web: [YOUR WEBSITE].", "Web: ."},
        {"[YOUR COMPANY], [FULL NAME]", "Acme, "},
        {"IBAN [CUSTOM BANK] / [CUSTOM bank]", "IBAN DE12 3456 / [CUSTOM bank]"},
        // Only the custom fields the business has are looked for.
        {"[CUSTOM NOPE][CUSTOM ]", "[CUSTOM NOPE][CUSTOM ]"},
        {"[invoice number] [INVOICE NUMBER", "[invoice number] [INVOICE NUMBER"},
        {"Due [DUE DATE].", "Due ."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(view.getInvoiceAttributedStringFrom(StyledText(c.text)).string(), c.expected) << c.text.toStdString();

    // QString comparison treats null and empty as equal, so this accepts either.
    for (const char *nothing : {"[CUSTOM NOPE]", "[CUSTOM ]", "[YOUR WEBSITE]", "[NOT ONE]"})
        EXPECT_EQ(view.getReplacementForPlaceholder(QString::fromLatin1(nothing)), QString()) << nothing;
    // The direct lookup ignores the case of a custom field's name, unlike the search in a text
    // above, which left the same placeholder alone.
    EXPECT_EQ(view.getReplacementForPlaceholder(QStringLiteral("[CUSTOM bank]")), QStringLiteral("DE12 3456"));

    // The number takes the formatting of the placeholder it replaces.
    platform::TextAttributes plain;
    platform::TextAttributes bold;
    bold.font = platform::Font::boldSystemFont(20);
    StyledText text(QStringLiteral("No. "), plain);
    text.appendString(QStringLiteral("[INVOICE NUMBER]"), bold);
    text.appendString(QStringLiteral(" end"), plain);
    const StyledText result = view.getInvoiceAttributedStringFrom(text);
    EXPECT_EQ(result.string(), QStringLiteral("No. 2012-017 end"));
    // The number fills positions 4 to 11, eight characters in place of the placeholder's sixteen.
    // Position 12 must be plain again, so the bold run has to shrink with the text.
    EXPECT_EQ(result.attributesAt(4), bold);
    EXPECT_EQ(result.attributesAt(11), bold);
    EXPECT_EQ(result.attributesAt(12), plain);
    EXPECT_EQ(text.string(), QStringLiteral("No. [INVOICE NUMBER] end")); // the argument is left alone

    // Without a selection the business's own data still shows.
    document.invoicesSelection = nullptr;
    EXPECT_EQ(view.getInvoiceAttributedStringFrom(StyledText(QStringLiteral("[YOUR COMPANY][INVOICE NUMBER]"))).string(),
              QStringLiteral("Acme"));
}

TEST_F(InvoiceViewTest, PageNumberTexts)
{
    // In the sample text 1 stands for the current page and 2 for the page count. Page 12 of 13
    // catches replacing one after the other: once 1 has become 12, a search for 2 would hit the
    // digit just inserted.
    struct Case {
        int templatePages;
        int page;
        QString text;
        QString expected;
    } cases[] = {
        {5, 3, "1 of 2", "3 of 5"},
        {13, 12, "1 of 2", "12 of 13"},
        {13, 1, "1 of 2", "1 of 13"},
        {5, 3, "Page 1", "Page 3"},
        {5, 3, "of 2", "of 5"},
        {5, 3, "Page", "Page"},
    };
    for (const Case &c : cases) {
        newInvoice(newTemplate(c.templatePages));
        auto view = printView();
        ASSERT_EQ(view->requiredNumberOfPages(), c.templatePages);
        // The page has to be set first, as the text is made for the view's current page.
        view->setPage(c.page);
        EXPECT_EQ(view->getPageNumberAttributedStringFrom(StyledText(c.text)).string(), c.expected);
    }
}

// ---- Cell values --------------------------------------------------------------

TEST_F(InvoiceViewTest, CellValuesOfTheItemsTable)
{
    QVInvoice *invoice = newInvoice(newTemplate(1));
    QVMaterial *material = addMaterial(invoice, QStringLiteral("Paper"), 2.5, 12);
    material->setSku(QStringLiteral("P-1"));
    // This is 0.123456, which the tax column rounds to 12.35%. The discount below is 0.1, or 10%.
    material->setTax(platform::Decimal::fromParts(123456, -6));
    material->setDiscount(platform::Decimal::fromParts(1, -1));
    auto *timer = insert<QVTimer>("Timer");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as 1:02. Seconds are cut off rather
    // than rounded, so the 59 seconds of the second timer give 0:00.
    timer->setSecondsIntegerValue(3725);
    timer->setInvoice(invoice);
    auto *short_ = insert<QVTimer>("Timer");
    short_->setSecondsIntegerValue(59);
    short_->setInvoice(invoice);
    context->processPendingChanges();

    // The amounts follow from a price of 12 and a discount of 10%: 1.20 off, 10.80 left, and 2.5 *
    // 10.80 = 27.00 in total, without tax. With taxes off the columns from 3 on move down by one,
    // so 7 holds the total and 8 is past the end. Columns outside the range give empty text.
    struct Case {
        bool taxes;
        QVItem *item;
        qint64 column;
        QString expected;
    } cases[] = {
        {true, material, 0, "P-1"},
        {true, material, 1, "Paper"},
        {true, material, 2, "2.5"},
        {true, timer, 2, "1:02"},
        {true, short_, 2, "0:00"},
        {true, material, 3, "12.35%"},
        {true, material, 4, "10%"},
        {true, material, 5, "$1.20"},
        {true, material, 6, "$12.00"},
        {true, material, 7, "$10.80"},
        {true, material, 8, "$27.00"},
        {true, material, 9, ""},
        {true, material, -1, ""},
        {false, material, 3, "10%"},    // the discount moves up
        {false, material, 7, "$27.00"}, // the total
        {false, material, 8, ""},
    };
    for (const Case &c : cases) {
        document.settings->setTaxesEnabled(c.taxes);
        EXPECT_EQ(FHInvoiceView::getValueForItemColumn(c.item, c.column), c.expected)
            << c.column << (c.taxes ? " taxes on" : " taxes off");
    }
    // Unset values read as none.
    EXPECT_TRUE(FHInvoiceView::getValueForItemColumn(timer, 0).isNull());

    // By identifier, the tax column exists only while taxes are on.
    FHInvoiceView view;
    view.setDocument(&document);
    document.settings->setTaxesEnabled(false);
    // Identifiers keep their meaning when the tax column goes, whereas the column numbers above
    // shift.
    EXPECT_EQ(view.getValueForItemIdentifier(material, QStringLiteral("_tax_")), QString());
    EXPECT_EQ(view.getValueForItemIdentifier(material, QStringLiteral("_discount_")), QStringLiteral("10%"));
    EXPECT_EQ(view.getValueForItemIdentifier(material, QStringLiteral("_cost_")), QStringLiteral("$27.00"));
    document.settings->setTaxesEnabled(true);
    EXPECT_EQ(view.getValueForItemIdentifier(material, QStringLiteral("_tax_")), QStringLiteral("12.35%"));

    // Amounts are in the currency of the invoice's client.
    auto *euro = insert<QVCurrency>("Currency");
    euro->setCode(QStringLiteral("EUR"));
    auto *client = insert<QVClient>("Client");
    client->setCurrencyRelationship(euro);
    invoice->setClient(client);
    context->processPendingChanges();
    EXPECT_EQ(FHInvoiceView::getValueForItemColumn(material, 8), QStringLiteral("€27.00"));

    // The quantity in the decimal style of the user's locale.
    testsupport::LocaleGuard german(QStringLiteral("de_DE"));
    // The German locale stays in force from here on, so this check comes last: the expectations
    // above need a decimal point.
    EXPECT_EQ(FHInvoiceView::getValueForItemColumn(material, 2), QStringLiteral("2,5"));
}

TEST_F(InvoiceViewTest, TheTotalsShowOneRowPerDifferentTaxInTheInvoicesCurrency)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *totals = totalsTable(pageOf(t, 0), 7);
    // Rows are switched on explicitly so that the full list can be compared below.
    for (FHInvoiceTemplateColumnClass *row : totals->getRowsArray())
        row->setVisible(true);
    QVInvoice *invoice = newInvoice(t);
    QVMaterial *vat = addMaterial(invoice, QStringLiteral("a"), 1, 100);
    vat->setTax(platform::Decimal::fromParts(2, -1));
    vat->setTaxName(QStringLiteral("VAT"));
    QVMaterial *unnamed = addMaterial(invoice, QStringLiteral("b"), 1, 100);
    unnamed->setTax(platform::Decimal::fromParts(1, -1));
    context->processPendingChanges();
    // The cached sums are refreshed by hand after each change to the items, the tax setting or the
    // client, before the texts are read again.
    invoice->updateCachedValues();
    FHInvoiceView view;
    view.setDocument(&document);

    using Rows = QList<QStringList>;
    // Two items of 100 give 20% VAT and 10% of an unnamed tax, which is titled Tax, so the total
    // is 200 + 20 + 10 = 230. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(view.getTotalsTableTexts(totals),
              (Rows{{"Subtotal", "$200.00"}, {"VAT", "$20.00"}, {"Tax", "$10.00"}, {"Tax 2", "$0.00"},
                    {"Discount", "$0.00"}, {"Total", "$230.00"}, {"Paid", "$0.00"}, {"Left", "$230.00"}}));

    // Taxes off: no tax row.
    document.settings->setTaxesEnabled(false);
    invoice->updateCachedValues();
    // Two rows fewer than the eight above.
    EXPECT_EQ(view.getTotalsTableTexts(totals).size(), 6);
    document.settings->setTaxesEnabled(true);
    invoice->updateCachedValues();

    // One column left: titles only, every tax row named after the first tax.
    totals->getColsArray().at(1)->setVisible(false);
    // The third row belongs to the unnamed tax, which was titled Tax while the amounts were
    // showing. The column is switched back on afterwards because the last check reads an amount.
    EXPECT_EQ(view.getTotalsTableTexts(totals).mid(0, 3), (Rows{{"Subtotal"}, {"VAT"}, {"VAT"}}));
    totals->getColsArray().at(1)->setVisible(true);

    // Another client's currency: its symbol, the user's locale.
    auto *euro = insert<QVCurrency>("Currency");
    euro->setCode(QStringLiteral("EUR"));
    auto *client = insert<QVClient>("Client");
    client->setCurrencyRelationship(euro);
    invoice->setClient(client);
    context->processPendingChanges();
    invoice->updateCachedValues();
    // The amount stays 200.00: the client's currency changes the symbol and converts nothing.
    EXPECT_EQ(view.getTotalsTableTexts(totals).first(), (QStringList{"Subtotal", "€200.00"}));
}
