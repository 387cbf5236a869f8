// What a client reads in an invoice's PDF, through every stock template: the
// figures explain themselves and the words read back as they were typed.

#include "PdfTools.h"
#include "QVDocumentTestFixture.h"

#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/PrivateTemp.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHTemplateClasses.h"

#include <QRegularExpression>
#include <functional>

namespace {

platform::Decimal decimal(const char *text)
{
    return platform::Decimal::fromString(QString::fromLatin1(text));
}

class PrintedInvoiceTextTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        FHTemplateClasses::registerWithDocumentModel();
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->database(), nullptr);
        document->preferences()->setTaxesEnabled(true);
    }

    // An invoice of one line, 1 x $10.00 of the given name, set up further by
    // `prepare`, printed through each stock template in turn; `check` reads
    // the text of each PDF.
    void printThroughEveryStockTemplate(const QString &lineName, const std::function<void(QVInvoice *)> &prepare,
                                        const std::function<void(const QString &)> &check)
    {
        QVDatabase *database = document->database();
        const platform::ObjectList templates = database->getTemplates();
        ASSERT_FALSE(templates.isEmpty());
        const QString pdf = platform::PrivateTemp::filePath(QStringLiteral("printed-text.pdf"));
        for (platform::ManagedObject *object : templates) {
            auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
            ASSERT_NE(invoiceTemplate, nullptr);
            SCOPED_TRACE(invoiceTemplate->name().toStdString());
            QVInvoice *printed = database->createInvoice();
            printed->setIdentification(QStringLiteral("TXT-%1").arg(invoiceTemplate->name()));
            QVClient *client = database->createClient();
            client->setFullNameValue(QStringLiteral("Ada Client"));
            printed->setClient(client);
            QVMaterial *line = database->createMaterial();
            line->setName(lineName);
            line->setPrice(decimal("10"));
            line->setQuantity(decimal("1"));
            line->setInvoiceSortIndex(1);
            line->setInvoice(printed);
            prepare(printed);
            printed->updateCachedValues();
            printed->setInvoiceTemplate(invoiceTemplate);
            ASSERT_TRUE(document->printInvoiceToPdf(printed, pdf));
            check(testsupport::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        }
    }

    QVDocument *document = nullptr;
};

// 1.5 x $120.00 less the line's 10 % makes $162.00: the line says so. The
// second tax is titled by its name, as the editor titles it.
TEST_F(PrintedInvoiceTextTest, ALinesDiscountAndTheSecondTaxsNameArePrinted)
{
    const QString name = QStringLiteral("Discounted line");
    printThroughEveryStockTemplate(
        name,
        [](QVInvoice *invoice) {
            QVItem *line = invoice->items().constFirst();
            static_cast<QVMaterial *>(line)->setQuantity(decimal("1.5"));
            line->setPrice(decimal("120"));
            line->setDiscount(decimal("0.1"));
            invoice->setTaxes(decimal("0.05"));
            invoice->setTaxName(QStringLiteral("Local tax"));
        },
        [&name](const QString &text) {
            const QString row = text.split(QLatin1Char('\n')).filter(name).value(0);
            EXPECT_TRUE(row.contains(QStringLiteral("10%"))) << row.toStdString();
            EXPECT_TRUE(row.contains(QStringLiteral("$162.00"))) << row.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Local tax"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Tax 2"))) << text.toStdString();
        });
}

// No ligature stands in for "ff", "fi" or "fl" in any of the templates'
// fonts, so that a sent invoice can be searched and copied from.
TEST_F(PrintedInvoiceTextTest, TextReadsBackAsTyped)
{
    const QString typed = QStringLiteral("Offset office fluff");
    printThroughEveryStockTemplate(
        typed, [&typed](QVInvoice *invoice) { invoice->setNotes(typed); },
        [&typed](const QString &text) {
            EXPECT_EQ(text.count(typed), 2) << text.toStdString();
            static const QRegularExpression ligature(QStringLiteral("[\\x{FB00}-\\x{FB06}]"));
            EXPECT_FALSE(text.contains(ligature)) << text.toStdString();
        });
}

} // namespace
