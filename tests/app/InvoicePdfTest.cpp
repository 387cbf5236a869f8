// Invoices through every stock template into PDF files, read back with the
// poppler tools: the sheets, their size and the order of the lines.

#include "PdfTools.h"
#include "QVDocumentTestFixture.h"

#include <QProcess>
#include <QRegularExpression>

#include "kit/ZVFormatting.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPayment.h"
#include "model/QVPreferences.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/PrivateTemp.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHTemplateClasses.h"

using testsupport::runTool;

namespace {

// Prints invoices through each template the document holds, reads the PDF back as text and checks
// the sheets against the invoice. The fixture opens a document for each test and its invoice()
// helper makes an invoice of numbered lines, which a test may then alter before recomputing the
// cached sums, choosing a template and printing. readPdf() turns the file into page facts and one
// text per sheet, and placeOfLine() finds a line in them. Each print is read back before the next
// one, because a test reuses a single path for all its files.
struct PdfFacts : testsupport::PdfInfo {
    // The text of each sheet.
    QStringList sheets;
};

// Page facts come from testsupport::pdfInfo() and the texts from pdftotext, so a test can hold one
// against the other. The -layout option keeps the text arranged as on the sheet, which lets an
// offset in it stand for a position down the page.
PdfFacts readPdf(const QString &path)
{
    PdfFacts facts;
    // Assigns only the base part of facts; the sheets are filled in separately below.
    static_cast<testsupport::PdfInfo &>(facts) = testsupport::pdfInfo(path);
    // pdftotext ends every sheet with a form feed.
    facts.sheets = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                       .split(QLatin1Char('\f'));
    // Two sheets read as "a\fb\f", which splits into "a", "b" and an empty rest. Only that one
    // rest is dropped, so a blank last sheet still counts: "a\f\f" leaves "a" and an empty text.
    if (!facts.sheets.isEmpty() && facts.sheets.constLast().trimmed().isEmpty())
        facts.sheets.removeLast();
    return facts;
}

// The sheet (from 1) and place of "Item N" (N as a whole word); 0 when absent.
std::pair<int, qsizetype> placeOfLine(const PdfFacts &facts, int line)
{
    const QRegularExpression word(QStringLiteral("\\bItem %1\\b").arg(line, 2, 10, QLatin1Char('0')));
    for (int sheet = 0; sheet < facts.sheets.size(); ++sheet) {
        // Sheets are searched in order and the search stops at the first match, so a line printed
        // twice is reported at its earlier place.
        const auto match = word.match(facts.sheets[sheet]);
        if (match.hasMatch())
            return {sheet + 1, match.capturedStart()};
    }
    // Sheet 0 cannot be a real sheet, so callers test for a missing line with place.first > 0.
    return {0, -1};
}

// Gives each test a new document with its database checked, so the tests use both without further
// null checks.
class InvoicePdfTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        FHTemplateClasses::registerWithDocumentModel();
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->database(), nullptr);
    }

    // Makes an invoice for one client with the given number of lines, each 10 at quantity 1, so
    // that the lines add up to 10 times their count. A test that changes lines, rates or payments
    // afterwards has to call updateCachedValues() again before it reads sums or prints.
    QVInvoice *invoice(const QString &number, int lines)
    {
        QVDatabase *database = document->database();
        QVInvoice *made = database->createInvoice();
        made->setIdentification(number);
        QVClient *client = database->createClient();
        client->setFullNameValue(QStringLiteral("Ada Client"));
        made->setClient(client);
        for (int line = 1; line <= lines; ++line) {
            QVMaterial *material = database->createMaterial();
            material->setName(QStringLiteral("Item %1").arg(line, 2, 10, QLatin1Char('0')));
            material->setPrice(platform::Decimal::fromString(QStringLiteral("10")));
            material->setQuantity(platform::Decimal::fromString(QStringLiteral("1")));
            // Rises with the number in the name, which is the order the printed sheets are checked
            // against.
            material->setInvoiceSortIndex(line);
            material->setInvoice(made);
        }
        // Called after the last line is attached, so that the sums cover all of them.
        made->updateCachedValues();
        return made;
    }

    QVDocument *document = nullptr;
};

TEST_F(InvoicePdfTest, EveryStockTemplatePrintsShortAndLongInvoicesInLineOrder)
{
    const platform::ObjectList templates = document->database()->getTemplates();
    // An empty list would let the loop below pass without printing anything.
    ASSERT_FALSE(templates.isEmpty());
    const QSizeF a4(595, 842);
    const QSizeF letter(612, 792);
    const QString pdf = platform::PrivateTemp::filePath(QStringLiteral("check.pdf"));
    int index = 0;
    for (platform::ManagedObject *object : templates) {
        auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
        ASSERT_NE(invoiceTemplate, nullptr);
        // Each template prints one invoice on each paper: the short one on A4
        // and the long one on US Letter, or the other way round.
        for (const int lines : {3, 60}) {
            const bool shortOnA4 = index % 2 == 0;
            // Comparing the two booleans swaps the papers on every other template. At index 0 the
            // 3 lines go on A4 and the 60 on Letter; at index 1 the 3 lines go on Letter, and for
            // 60 lines both sides are false, hence equal, which gives A4.
            const QSizeF paper = (lines == 3) == shortOnA4 ? a4 : letter;
            SCOPED_TRACE(QStringLiteral("%1, %2 lines, %3 x %4")
                             .arg(invoiceTemplate->name())
                             .arg(lines)
                             .arg(paper.width())
                             .arg(paper.height())
                             .toStdString());
            // The size is set on the template itself and stays there, so each pass sets it again
            // before printing.
            invoiceTemplate->setValueForKey(FHGeometry::stringFromSize(paper), QStringLiteral("size"));
            QVInvoice *printed = invoice(QStringLiteral("INV-%1-%2").arg(index).arg(lines), lines);
            printed->setInvoiceTemplate(invoiceTemplate);
            ASSERT_TRUE(document->printInvoiceToPdf(printed, pdf));

            const PdfFacts facts = readPdf(pdf);
            EXPECT_EQ(facts.pageSize, paper);
            // The text split at form feeds must give as many sheets as the page count read from
            // the file.
            EXPECT_EQ(facts.sheets.size(), facts.pages);
            if (lines == 3)
                EXPECT_GE(facts.pages, 1);
            else
                EXPECT_GE(facts.pages, 2);
            // Every line once, in order, the first on the first sheet; the
            // lines never skip a sheet.
            std::pair<int, qsizetype> previous{1, -1};
            // Starting from sheet 1 and offset -1 lets the first line stand anywhere on the first
            // sheet.
            for (int line = 1; line <= lines; ++line) {
                const auto place = placeOfLine(facts, line);
                ASSERT_GT(place.first, 0) << "line " << line;
                // On the same sheet the offset must grow; otherwise the line must be on the very
                // next sheet. After {1, 900}, {2, 40} passes while {1, 700} and {3, 40} fail.
                EXPECT_TRUE(place.first == previous.first ? place.second > previous.second
                                                          : place.first == previous.first + 1)
                    << "line " << line;
                previous = place;
            }
            // The loop alone would accept a first line on sheet 2, as the sheet following the
            // starting value.
            EXPECT_EQ(placeOfLine(facts, 1).first, 1);
            // The totals follow the last line, on its sheet or the next one.
            EXPECT_GE(facts.pages, previous.first);
            // The totals may need one sheet more than the lines, but no further sheet may follow.
            EXPECT_LE(facts.pages, previous.first + 1);
            // 3 lines give $30.00 and 60 give $600.00, both short of needing a thousands
            // separator.
            const QString total = QStringLiteral("$%1.00").arg(lines * 10);
            const QString &last = facts.sheets.constLast();
            // When the last line shares this sheet, the total must come after it; on a sheet of
            // its own any place will do. A missing total gives -1 and fails both ways. The last
            // occurrence is taken because the same amount may also be printed higher up.
            EXPECT_GT(last.lastIndexOf(total), facts.pages == previous.first ? previous.second : -1)
                << last.toStdString();
            EXPECT_TRUE(facts.sheets.constFirst().contains(printed->identification()));
        }
        // Moves on once per template, not per print, so both line counts of a template see the
        // same value.
        ++index;
    }
}

// Gives one invoice two line rates, a discount, a tax of its own and a payment, so that each row
// of totals has something to show, then looks for each amount in the printed text.
TEST_F(InvoicePdfTest, EveryStockTemplatePrintsTheRowsOfTotalsTheScreenShows)
{
    QVDatabase *database = document->database();
    QVPreferences *preferences = document->preferences();
    ASSERT_NE(preferences, nullptr);
    preferences->setTaxesEnabled(true);
    // Decimals are made from text so that a rate such as 0.08 never passes through a binary
    // double.
    const auto dec = [](const char *text) { return platform::Decimal::fromString(QString::fromLatin1(text)); };
    const platform::ObjectList templates = database->getTemplates();
    ASSERT_FALSE(templates.isEmpty());
    const QString pdf = platform::PrivateTemp::filePath(QStringLiteral("totals.pdf"));
    int index = 0;
    for (platform::ManagedObject *object : templates) {
        auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
        ASSERT_NE(invoiceTemplate, nullptr);
        SCOPED_TRACE(invoiceTemplate->name().toStdString());
        QVInvoice *printed = invoice(QStringLiteral("TOT-%1").arg(index++), 2);
        const QList<QVItem *> lines = printed->items();
        ASSERT_EQ(lines.size(), 2);
        lines.at(0)->setTax(dec("0.08"));
        lines.at(1)->setTax(dec("0.10"));
        printed->setDiscount(dec("0.10"));
        printed->setTaxes(dec("0.05"));
        printed->setTaxName(QStringLiteral("Levy"));
        // A part payment of 5 makes the paid amount differ from zero and the amount left differ
        // from the total.
        QVPayment *payment = database->createPayment();
        payment->setAmount(dec("5"));
        payment->setInvoiceRelationship(printed);
        // invoice() computed the sums before the rates, the discount and the payment were set.
        printed->updateCachedValues();
        printed->setInvoiceTemplate(invoiceTemplate);
        // A discount or tax of zero would make the search below prove little, and both values are
        // dereferenced there.
        ASSERT_TRUE(printed->totalDiscount() && printed->totalDiscount()->compare(platform::Decimal()) != 0);
        ASSERT_TRUE(printed->totalTax2() && printed->totalTax2()->compare(platform::Decimal()) != 0);

        ASSERT_TRUE(document->printInvoiceToPdf(printed, pdf));
        // All sheets are joined, since the totals may fall on a later sheet than the lines.
        const QString text = readPdf(pdf).sheets.join(QLatin1Char('\n'));
        const QString code = QStringLiteral("USD");
        // The amounts of the editor's rows of totals, as it formats them.
        for (const platform::Decimal &amount :
             {*printed->subTotal(), *printed->totalDiscount(), *printed->totalTax2(), *printed->total(),
              printed->paid(), printed->left()}) {
            // Goes through the formatter rather than a fixed string, so separators and currency
            // sign follow the program's own format.
            const QString shown = ZVFormatting::currencyFormatter(amount, code);
            EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " in\n" << text.toStdString();
        }
    }
}

// A line whose stored rate is negative (from an older file or an import: no
// field takes one) is charged no tax, and the printed invoice says so as the
// editor does: the line reads 0 %, no row shows the amount a negative rate
// would give, and the rows of totals add up to the total.
TEST_F(InvoicePdfTest, EveryStockTemplatePrintsANegativeLineRateAsNoTax)
{
    QVDatabase *database = document->database();
    QVPreferences *preferences = document->preferences();
    ASSERT_NE(preferences, nullptr);
    preferences->setTaxesEnabled(true);
    const auto dec = [](const char *text) { return platform::Decimal::fromString(QString::fromLatin1(text)); };
    const QString code = QStringLiteral("USD");
    const platform::ObjectList templates = database->getTemplates();
    ASSERT_FALSE(templates.isEmpty());
    const QString pdf = platform::PrivateTemp::filePath(QStringLiteral("negative.pdf"));
    int index = 0;
    for (platform::ManagedObject *object : templates) {
        auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
        ASSERT_NE(invoiceTemplate, nullptr);
        SCOPED_TRACE(invoiceTemplate->name().toStdString());
        QVInvoice *printed = invoice(QStringLiteral("NEG-%1").arg(index++), 2);
        const QList<QVItem *> lines = printed->items();
        ASSERT_EQ(lines.size(), 2);
        // 10.00 at -15 % and 10.00 at 8 % of a named tax.
        lines.at(0)->setTax(dec("-0.15"));
        lines.at(0)->setTaxName(QStringLiteral("Withholding"));
        lines.at(1)->setTax(dec("0.08"));
        lines.at(1)->setTaxName(QStringLiteral("Sales Tax"));
        printed->updateCachedValues();
        printed->setInvoiceTemplate(invoiceTemplate);
        // The negative rate counts as none: 10.00 + 10.00 + 0.80 = 20.80. Charging -15 % would
        // have taken off 1.50 and given 19.30.
        ASSERT_EQ(printed->total(), dec("20.80"));

        ASSERT_TRUE(document->printInvoiceToPdf(printed, pdf));
        const QString text = readPdf(pdf).sheets.join(QLatin1Char('\n'));
        // Uses EXPECT, so one unwanted text does not hide the others, and prints the whole text on
        // failure.
        const auto absent = [&](const QString &shown) {
            EXPECT_FALSE(text.contains(shown)) << shown.toStdString() << " in\n" << text.toStdString();
        };
        absent(ZVFormatting::percentFormatter(dec("-0.15")));
        absent(ZVFormatting::currencyFormatter(dec("-1.50"), code));
        // Sought without the sign as well, in case a row showed the amount as a positive one.
        absent(ZVFormatting::currencyFormatter(dec("1.50"), code));
        // The name of the uncharged tax must not appear either, on the line or as a row of its
        // own.
        absent(QStringLiteral("Withholding"));
        // The second line's 8 % of 10.00 must still be printed, so dropping all taxes would not
        // pass.
        EXPECT_TRUE(text.contains(ZVFormatting::currencyFormatter(dec("0.80"), code))) << text.toStdString();
        EXPECT_TRUE(text.contains(ZVFormatting::currencyFormatter(dec("20.80"), code))) << text.toStdString();
    }
}

// A line's price and cost and the rows of totals wider than their columns
// are printed smaller rather than cut: every digit is on the sheet. The
// line's description is words, and may still be cut.
TEST_F(InvoicePdfTest, EveryStockTemplatePrintsWideAmountsWhole)
{
    const auto dec = [](const char *text) { return platform::Decimal::fromString(QString::fromLatin1(text)); };
    const QString code = QStringLiteral("USD");
    const platform::ObjectList templates = document->database()->getTemplates();
    ASSERT_FALSE(templates.isEmpty());
    const QString pdf = platform::PrivateTemp::filePath(QStringLiteral("wide.pdf"));
    struct Case {
        const char *price;
        const char *quantity;
    };
    // The first case has a wide price and a wide quantity and comes to 1,604,938,257.00; the
    // second has the wider price, with a quantity of one digit, and comes to 2,962,962,964.50.
    const Case cases[] = {{"1234567.89", "1300"}, {"987654321.5", "3"}};
    int index = 0;
    for (platform::ManagedObject *object : templates) {
        auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
        ASSERT_NE(invoiceTemplate, nullptr);
        for (const Case &c : cases) {
            SCOPED_TRACE(invoiceTemplate->name().toStdString() + ", " + c.price + " x " + c.quantity);
            QVInvoice *printed = invoice(QStringLiteral("WIDE-%1").arg(index++), 1);
            // The price and quantity are set through QVMaterial, the kind of line invoice() makes,
            // while items() hands out plain QVItem pointers.
            auto *line = dynamic_cast<QVMaterial *>(printed->items().constFirst());
            ASSERT_NE(line, nullptr);
            line->setPrice(dec(c.price));
            line->setQuantity(dec(c.quantity));
            // Replaces the sums cached for the helper's line of 10 at quantity 1, or the total
            // sought below would be the old one.
            printed->updateCachedValues();
            printed->setInvoiceTemplate(invoiceTemplate);
            ASSERT_TRUE(document->printInvoiceToPdf(printed, pdf));
            const QString text = readPdf(pdf).sheets.join(QLatin1Char('\n'));
            for (const platform::Decimal &amount : {dec(c.price), *printed->total()}) {
                const QString shown = ZVFormatting::currencyFormatter(amount, code);
                EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " in\n" << text.toStdString();
            }
            // An ellipsis right after a digit, comma or point marks a shortened number. Words cut
            // after a letter do not match, so a shortened description can pass.
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[0-9,.]\u2026"))))
                << "an amount is cut in\n" << text.toStdString();
        }
    }
}

} // namespace
