// How long an invoice of three full pages takes to become the PDF that is
// mailed: the document's whole road (print job, invoice view laid out in
// render-only mode, every page drawn into a PDF written at 72 dots per inch,
// the file put in place), in wall time. The goal is under 50 ms a page.
// Beside it a plain Qt program's way to the same pages: a QPdfWriter at 72
// dots per inch and a QPainter writing the same lines (name, quantity,
// price and total of each, the client and number at the head, the total at
// the end), as many on each page as the invoice has.
#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "app/QVDocument.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "platform/foundation/Decimal.h"
#include "platform/printing/PrintOperation.h"
#include "templates/FHTemplateClasses.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

struct Fixture {
    BenchDocuments documents;
    QVDocument *document = nullptr;
    QVInvoice *invoice = nullptr;
    int pages = 0;
    int lines = 0;

    int countPages()
    {
        invoice->updateCachedValues();
        const auto operation = document->printOperationForInvoice(invoice, {});
        return operation ? int(operation->pages().size()) : 0;
    }

    Fixture()
    {
        FHTemplateClasses::registerWithDocumentModel();
        document = documents.openUntitled();
        QVDatabase *database = document->database();
        invoice = database->createInvoice();
        invoice->setIdentification(QStringLiteral("2026/0042"));
        QVClient *client = database->createClient();
        client->setFullNameValue(QStringLiteral("Ada Client"));
        invoice->setClient(client);
        // Lines until a fourth sheet begins, then one line less: three full
        // sheets, the last one holding lines and the totals.
        QVMaterial *last = nullptr;
        for (int line = 1; line <= 600 && pages < 4; ++line) {
            last = database->createMaterial();
            last->setName(QStringLiteral("Consulting, part %1").arg(line));
            last->setPrice(platform::Decimal::fromString(QStringLiteral("85.50")));
            last->setQuantity(platform::Decimal::fromString(QStringLiteral("2")));
            last->setInvoiceSortIndex(line);
            last->setInvoice(invoice);
            if (pages >= 3 || line % 4 == 0)
                pages = countPages();
        }
        if (pages == 4 && last) {
            last->setInvoice(nullptr);
            database->deleteObject(last);
            pages = countPages();
        }
        invoice->updateCachedValues();
        lines = int(invoice->items().size());
    }
};

Fixture *g_fixture = nullptr;

Fixture &fixture()
{
    return *g_fixture;
}

void BM_InvoiceToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.invoice || f.pages != 3) {
        state.SkipWithError("no invoice of three pages could be made");
        return;
    }
    const QString path = f.documents.filePath(QStringLiteral("invoice.pdf"));
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!f.document->printInvoiceToPdf(f.invoice, path)) {
            state.SkipWithError("the PDF was not written");
            return;
        }
    }
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - started;
    state.counters["pages"] = f.pages;
    state.counters["ms_per_page"] = wall.count() / (double(f.pages) * double(state.iterations()));
}
BENCHMARK(BM_InvoiceToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same lines on the same number of pages, drawn by hand.
bool writePlainPdf(const QString &path, int lines, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QFont regular(QStringLiteral("Helvetica"), 10);
    const QFont bold(QStringLiteral("Helvetica"), 14, QFont::Bold);
    const int perPage = (lines + pages - 1) / pages;
    const QRectF page = writer.pageLayout().paintRect(QPageLayout::Point);
    const QLocale locale;
    double y = 0;
    for (int line = 0; line < lines; ++line) {
        if (line % perPage == 0) {
            if (line > 0)
                writer.newPage();
            painter.setFont(bold);
            painter.drawText(QRectF(0, 0, page.width(), 24), Qt::AlignLeft, QStringLiteral("Ada Client"));
            painter.drawText(QRectF(0, 0, page.width(), 24), Qt::AlignRight, QStringLiteral("Invoice 2026/0042"));
            painter.setFont(regular);
            y = 40;
        }
        const double price = 85.5;
        const double quantity = 2;
        painter.drawText(QRectF(0, y, 260, 14), Qt::AlignLeft, QStringLiteral("Consulting, part %1").arg(line + 1));
        painter.drawText(QRectF(270, y, 60, 14), Qt::AlignRight, locale.toString(quantity, 'f', 2));
        painter.drawText(QRectF(340, y, 80, 14), Qt::AlignRight, locale.toCurrencyString(price));
        painter.drawText(QRectF(430, y, page.width() - 430, 14), Qt::AlignRight, locale.toCurrencyString(price * quantity));
        y += 14;
    }
    painter.setFont(bold);
    painter.drawText(QRectF(0, y + 10, page.width(), 20), Qt::AlignRight,
                     locale.toCurrencyString(85.5 * 2 * lines));
    return painter.end();
}

void BM_Raw_PlainPdfOfSamePages(benchmark::State &state)
{
    Fixture &f = fixture();
    if (f.lines == 0 || f.pages != 3) {
        state.SkipWithError("no invoice of three pages could be made");
        return;
    }
    const QString path = f.documents.filePath(QStringLiteral("plain.pdf"));
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!writePlainPdf(path, f.lines, f.pages)) {
            state.SkipWithError("the PDF was not written");
            return;
        }
    }
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - started;
    state.counters["pages"] = f.pages;
    state.counters["ms_per_page"] = wall.count() / (double(f.pages) * double(state.iterations()));
}
BENCHMARK(BM_Raw_PlainPdfOfSamePages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_fixture);
}
