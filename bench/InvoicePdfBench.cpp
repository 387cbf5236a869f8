// How long an invoice of three pages takes to become the PDF that is mailed:
// the document's whole road (print job, invoice view laid out in render-only
// mode, every page drawn into a PDF written at 72 dots per inch, the file put
// in place). The goal is under 50 ms a page.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/QVDocument.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/printing/PrintOperation.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/WindowRestoration.h"
#include "templates/FHTemplateClasses.h"

#include <cstdio>
#include <memory>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::WindowRestoration> restoration;
    std::unique_ptr<platform::DocumentController> controller;
    QVDocument *document = nullptr;
    QVInvoice *invoice = nullptr;
    int pages = 0;

    Fixture()
    {
        FHTemplateClasses::registerWithDocumentModel();
        defaults = std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        restoration = std::make_unique<platform::WindowRestoration>(dir.filePath(QStringLiteral("state")));
        QVDocument::setWindowRestoration(restoration.get());
        controller = std::make_unique<platform::DocumentController>(
            [] { return std::make_unique<QVDocument>(); }, defaults.get());
        platform::StoreError error;
        document = qobject_cast<QVDocument *>(controller->openUntitledDocumentAndDisplay(true, &error));
        if (!document || !document->database())
            return;
        QVDatabase *database = document->database();
        invoice = database->createInvoice();
        invoice->setIdentification(QStringLiteral("2026/0042"));
        QVClient *client = database->createClient();
        client->setFullNameValue(QStringLiteral("Ada Client"));
        invoice->setClient(client);
        // Lines until the invoice fills three sheets.
        for (int line = 1; line <= 400 && pages < 3; ++line) {
            QVMaterial *material = database->createMaterial();
            material->setName(QStringLiteral("Consulting, part %1").arg(line));
            material->setPrice(platform::Decimal::fromString(QStringLiteral("85.50")));
            material->setQuantity(platform::Decimal::fromString(QStringLiteral("2")));
            material->setInvoiceSortIndex(line);
            material->setInvoice(invoice);
            if (line % 4 == 0) {
                invoice->updateCachedValues();
                const auto operation = document->printOperationForInvoice(invoice, {});
                pages = operation ? int(operation->pages().size()) : 0;
            }
        }
        invoice->updateCachedValues();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_InvoiceToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.invoice || f.pages != 3) {
        state.SkipWithError("no invoice of three pages could be made");
        return;
    }
    const QString path = f.dir.filePath(QStringLiteral("invoice.pdf"));
    for (auto _ : state) {
        if (!f.document->printInvoiceToPdf(f.invoice, path)) {
            state.SkipWithError("the PDF was not written");
            return;
        }
    }
    state.counters["pages"] = f.pages;
    state.counters["per_page"] = benchmark::Counter(double(f.pages) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InvoiceToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (fixture().controller)
        fixture().controller->closeAllDocuments();
    QVDocument::setWindowRestoration(nullptr);
    return 0;
}
