// The sample document is a business with a logo of its own, and every one of
// its invoices prints it where the invoice's template puts it.

#include "SampleDocumentFixture.h"

#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/graphics/Image.h"

#include <QImage>
#include <QProcess>

namespace {

// The first sheet of a PDF file at one pixel per point.
QImage firstSheet(const QString &pdf)
{
    const QString png = pdf + QStringLiteral(".sheet");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
                                               QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), pdf, png});
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return QImage();
    return QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle around the pixels that differ clearly.
QRect differences(const QImage &a, const QImage &b)
{
    QRect found;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

class SampleLogoTest : public SampleDocumentFixture {
protected:
    void SetUp() override
    {
        SampleDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(document->preferences(), nullptr);
    }
};

TEST_F(SampleLogoTest, TheSampleBusinessHasALogo)
{
    const platform::Image logo = document->preferences()->infoPhotoValue();
    ASSERT_TRUE(logo.isValid());
    const QImage pixels = logo.toQImage().convertToFormat(QImage::Format_ARGB32);
    // Wide as the templates' logo places, sharp enough for print, and on a
    // clear ground so that it sits on any template's colours.
    EXPECT_NEAR(double(pixels.width()) / pixels.height(), 2.5, 0.01);
    EXPECT_GE(pixels.width(), 600);
    for (const QPoint corner : {QPoint(0, 0), QPoint(pixels.width() - 1, 0), QPoint(0, pixels.height() - 1),
                                QPoint(pixels.width() - 1, pixels.height() - 1)})
        EXPECT_EQ(qAlpha(pixels.pixel(corner)), 0);
    // The navy tile of the mark.
    const QRgb tile = pixels.pixel(pixels.width() / 30, pixels.height() / 2);
    EXPECT_EQ(qAlpha(tile), 255);
    EXPECT_LT(qRed(tile), 60);
    EXPECT_LT(qBlue(tile), 90);
}

TEST_F(SampleLogoTest, EverySampleInvoicePrintsTheLogoAtTheTopOfItsPage)
{
    const QList<QVInvoice *> invoices = document->database()->getInvoices();
    ASSERT_EQ(invoices.size(), 5);
    QList<QImage> withLogo;
    for (QVInvoice *invoice : invoices) {
        const QString pdf = platform::PrivateTemp::filePath(QStringLiteral("with-%1.pdf").arg(withLogo.size()));
        ASSERT_TRUE(document->printInvoiceToPdf(invoice, pdf));
        withLogo.append(firstSheet(pdf));
        ASSERT_FALSE(withLogo.last().isNull()) << "pdftoppm (poppler-utils) missing or failing";
    }
    // The same invoices with the logo taken away: what changes is the logo.
    document->preferences()->setInfoPhotoValue(platform::Image());
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        SCOPED_TRACE(invoices[i]->valueForKey(QStringLiteral("identification")).toString().toStdString());
        const QString pdf = platform::PrivateTemp::filePath(QStringLiteral("without-%1.pdf").arg(i));
        ASSERT_TRUE(document->printInvoiceToPdf(invoices[i], pdf));
        const QRect logo = differences(withLogo[i], firstSheet(pdf));
        ASSERT_FALSE(logo.isEmpty());
        EXPECT_LT(logo.bottom(), 150);
        EXPECT_GE(logo.width(), 80);
        EXPECT_GE(logo.height(), 30);
        const double aspect = double(logo.width()) / logo.height();
        EXPECT_GT(aspect, 2.0);
        EXPECT_LT(aspect, 3.5);
    }
}

} // namespace
