// How long the invoice view takes to draw: an on-screen redraw that copies the
// kept image, a refresh of that image, and one printed page laid out afresh,
// for a stock template and an invoice of 40 lines over two pages.
#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceView.h"
#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateClasses.h"

#include "model/QVClient.h"
#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "model/QVTimer.h"
#include "model/ZVVersionManager.h"
#include "platform/foundation/Decimal.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Stands in for a whole document by answering from two plain pointers, null until the Fixture
// constructor sets them. It deletes neither object.
class BenchDocument : public QVDocumentService {
public:
    QVPreferences *preferences() override { return settings; }
    QVInvoice *selectedInvoiceOnCurrentScreen() override { return invoice; }
    // The same 612 by 792 as the print views and page images below, which in points is US Letter:
    // 612 / 72 = 8.5 inches by 792 / 72 = 11.
    QSizeF templatePrintPageSize() override { return QSizeF(612, 792); }

    QVPreferences *settings = nullptr;
    QVInvoice *invoice = nullptr;
};

// Member order matters here: members are destroyed in reverse, so the context goes before its
// store reference, and the temporary folder holding the file goes last.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::Context> context;
    BenchDocument document;
    FHInvoiceTemplateClass *invoiceTemplate = nullptr;

    Fixture()
    {
        FHTemplateClasses::registerWithDocumentModel();
        platform::StoreError error;
        store = platform::PersistentStore::open(dir.filePath(QStringLiteral("bench.qvdb")), QVDocModel::model(), &error);
        context = platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue, &error);
        // The lookup captures this fixture and answers for its own context alone; another context
        // gets null. The destructor replaces it with an empty one, since the captured pointer
        // would otherwise outlive the object.
        QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            return c == context.get() ? &document : nullptr;
        });
        document.settings = dynamic_cast<QVPreferences *>(context->insertNewObjectForEntityForName(QStringLiteral("Preferences")));
        document.settings->setTaxesEnabled(true);
        document.settings->setInfoCompany(QStringLiteral("Example Works"));
        document.settings->setInfoFirstName(QStringLiteral("Ada"));
        document.settings->setInfoLastName(QStringLiteral("Wright"));

        const auto manager = ZVVersionManager::documentFormatManager();
        const platform::ObjectList templates = FHStockTemplates::getTemplatesInContext(context.get(), *manager);
        // INVOICE_VIEW_TEMPLATE picks another stock template (by position) for a look at it.
        const qsizetype which = std::clamp<qsizetype>(qEnvironmentVariableIntValue("INVOICE_VIEW_TEMPLATE"), 0,
                                                      std::max<qsizetype>(0, templates.size() - 1));
        // An unset or non-numeric variable reads as 0, the first template. With five templates, 9
        // is clamped to 4 and -2 to 0. For an empty list the clamp still yields 0, hence the
        // separate test before indexing.
        invoiceTemplate = templates.isEmpty() ? nullptr : dynamic_cast<FHInvoiceTemplateClass *>(templates.at(which));
        if (!invoiceTemplate)
            std::fprintf(stderr, "no stock templates found: build the target billwright_stock_stores\n");

        auto *client = dynamic_cast<QVClient *>(context->insertNewObjectForEntityForName(QStringLiteral("Client")));
        client->setFullNameValue(QStringLiteral("Jo Customer"));
        auto *invoice = dynamic_cast<QVInvoice *>(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
        invoice->setIdentification(QStringLiteral("2026-042"));
        invoice->setClient(client);
        invoice->setInvoiceTemplate(invoiceTemplate);
        for (int i = 0; i < 40; ++i) {
            QVItem *item = nullptr;
            // Positions 0, 3, 6 up to 39 become timers, 14 of them, and the other 26 become
            // materials, so both kinds of line are laid out.
            if (i % 3 == 0) {
                auto *timer = dynamic_cast<QVTimer *>(context->insertNewObjectForEntityForName(QStringLiteral("Timer")));
                // Durations differ from line to line: i = 3 gives 3600 + 180 = 3780 seconds, or 1
                // hour 3 minutes.
                timer->setSecondsIntegerValue(3600 + 60 * i);
                item = timer;
            } else {
                auto *material =
                    dynamic_cast<QVMaterial *>(context->insertNewObjectForEntityForName(QStringLiteral("Material")));
                // Never zero, because position 0 is a timer; quantities run from 1 to 38.
                material->setQuantity(platform::Decimal::fromInt64(i));
                item = material;
            }
            item->setName(QStringLiteral("Line of work number %1").arg(i + 1));
            item->setPrice(platform::Decimal::fromInt64(25 + i));
            // Alternates by odd and even position, independently of the timer and material choice:
            // position 0 is a timer with 7, position 3 a timer with 19. The invoice therefore
            // mixes two tax rates.
            item->setTax(platform::Decimal::fromParts(i % 2 ? 19 : 7, -2));
            item->setSortIndex(i);
            item->setInvoice(invoice);
        }
        // Comes after the loop, so that all 40 lines are attached before the invoice works out its
        // cached values.
        context->processPendingChanges();
        invoice->updateCachedValues();
        document.invoice = invoice;
    }

    ~Fixture() { QVModelServices::setDocumentLookup({}); }
};

Fixture &fixture()
{
    // Built on the first call and shared from then on. main calls it before any benchmark runs,
    // which keeps the building of the document out of the timings.
    static Fixture shared;
    return shared;
}

// A screen view sized to hold all its pages.
std::unique_ptr<FHInvoiceView> screenView()
{
    auto view = std::make_unique<FHInvoiceView>(QRectF(0, 0, 630, 800));
    view->setDocument(&fixture().document);
    view->setTemplate(fixture().invoiceTemplate);
    // Pages count from 1, so the page count is also the number of the last page. Document and
    // template are set before asking, and the starting frame is then replaced by one reaching 8
    // units past that page.
    const QRectF last = view->rectForPage(view->requiredNumberOfPages());
    view->setFrame(QRectF(0, 0, last.right() + 8, last.bottom() + 8));
    return view;
}

// Passes the rectangle of page 1 as the area to draw, although the target image is as large as the
// whole view. The scope is declared after the context and so ends before it.
void drawOnScreen(FHInvoiceView &view, QImage &target)
{
    platform::GraphicsContext context(&target, view.frame().size(), true, true);
    platform::GraphicsContext::Scope scope(&context);
    view.drawRect(view.rectForPage(1));
}

void BM_ScreenRedrawFromCache(benchmark::State &state)
{
    auto view = screenView();
    QImage target(view->frame().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    drawOnScreen(*view, target); // fills the kept image
    for (auto _ : state)
        drawOnScreen(*view, target);
    state.counters["pages"] = double(view->requiredNumberOfPages());
}
BENCHMARK(BM_ScreenRedrawFromCache)->Unit(benchmark::kMillisecond);

void BM_ScreenRefreshOfAllPages(benchmark::State &state)
{
    auto view = screenView();
    QImage target(view->frame().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Set again before each draw, since a draw without it could be answered from the kept
        // image, which is what the previous benchmark measures.
        view->setNeedsToUpdateCache(true);
        drawOnScreen(*view, target);
    }
    state.counters["pages"] = double(view->requiredNumberOfPages());
}
BENCHMARK(BM_ScreenRefreshOfAllPages)->Unit(benchmark::kMillisecond);

void BM_PrintOnePage(benchmark::State &state)
{
    // Unlike screenView, no template is set on the view; the fixture's invoice carries it.
    FHInvoiceView view(QRectF(0, 0, 612, 792));
    view.setDocument(&fixture().document);
    view.setIsRenderOnlyView(true);
    view.setRenderOnlyPageSize(QSizeF(612, 792));
    const qint64 page = state.range(0);
    QImage target(612, 792, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Made anew for each pass, so its setup counts in the measured time.
        platform::GraphicsContext context(&target, QSizeF(612, 792), true, false);
        platform::GraphicsContext::Scope scope(&context);
        view.drawPage(page);
    }
    state.counters["pages"] = double(view.requiredNumberOfPages());
}
// The arguments are page numbers, giving a separate figure for the first and the second page.
BENCHMARK(BM_PrintOnePage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin while being constructed; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    fixture();
    // Only the last argument is examined, and the prefix is 6 characters long, hence mid(6) for
    // the path.
    if (argc > 1 && QString::fromLocal8Bit(argv[argc - 1]).startsWith(QLatin1String("--png="))) {
        // A look at what is drawn: every printed page side by side as one picture.
        const QString path = QString::fromLocal8Bit(argv[argc - 1]).mid(6);
        FHInvoiceView view(QRectF(0, 0, 612, 792));
        view.setDocument(&fixture().document);
        view.setIsRenderOnlyView(true);
        view.setRenderOnlyPageSize(QSizeF(612, 792));
        const int pages = int(view.requiredNumberOfPages());
        QImage sheet(612 * pages, 792, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so the sheet is filled before pages are placed on
        // it. Page 2 starts at x = 612.
        sheet.fill(Qt::gray);
        QPainter painter(&sheet);
        for (int p = 1; p <= pages; ++p)
            painter.drawImage(612 * (p - 1), 0, view.imageOfPage(p));
        // Painting has to end before the image is saved. A failed save becomes exit code 1.
        painter.end();
        return sheet.save(path) ? 0 : 1;
    }
    if (argc > 1 && QString::fromLocal8Bit(argv[argc - 1]).startsWith(QLatin1String("--pdf="))) {
        // The same pages written as a PDF, one page a sheet, one unit a point.
        FHInvoiceView view(QRectF(0, 0, 612, 792));
        view.setDocument(&fixture().document);
        view.setIsRenderOnlyView(true);
        view.setRenderOnlyPageSize(QSizeF(612, 792));
        QPdfWriter writer(QString::fromLocal8Bit(argv[argc - 1]).mid(6));
        // Size and margins are set before painting starts, so that they hold for the first page
        // too.
        writer.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        platform::GraphicsContext context(&writer, QSizeF(612, 792), true, false, 0);
        platform::GraphicsContext::Scope scope(&context);
        for (qint64 p = 1; p <= view.requiredNumberOfPages(); ++p) {
            // The writer already begins on a page, so two pages need one newPage call and no blank
            // sheet is added.
            if (p > 1)
                writer.newPage();
            view.drawPage(p);
        }
        return 0;
    }
    // Reached only when neither picture nor PDF was asked for, as both branches return.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
