// How fast the template canvas follows the mouse and renders thumbnails: one
// step of dragging the largest element (its new frame, and the part of the
// canvas it leaves and covers drawn again, as on screen) and the thumbnail of
// the page shown, on a stock template.
// Goals: a drag step under 8 ms, a page thumbnail under 20 ms.
// Also: taking down the element views of a page of 2,000 and 20,000 elements
// in a shown window (what closing a document or switching templates does),
// which must grow with the number of views, not with its square; and the
// same for a page of 2,500 and 20,000 texts, built and taken down before the
// event loop runs, every sixteenth text being edited.
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "templates/FHDraggableContainer.h"
#include "templates/FHDraggableTextViewContainer.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/FHTemplateClasses.h"
#include "templates/QVTemplateEditorController.h"

#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <memory>

namespace {

class BenchDocument : public QVDocumentService {
public:
    QVPreferences *preferences() override { return settings; }
    QVPreferences *settings = nullptr;
};

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::Context> context;
    BenchDocument document;
    std::unique_ptr<QVTemplateEditorController> controller;
    std::unique_ptr<platform::Window> window;

    Fixture()
    {
        FHTemplateClasses::registerWithDocumentModel();
        platform::StoreError error;
        store = platform::PersistentStore::open(dir.filePath(QStringLiteral("bench.qvdb")), QVDocModel::model(), &error);
        context = platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue, &error);
        QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            return c == context.get() ? &document : nullptr;
        });
        document.settings = dynamic_cast<QVPreferences *>(context->insertNewObjectForEntityForName(QStringLiteral("Preferences")));
        controller.reset(QVTemplateEditorController::controllerWithNib());
        controller->setDocument(&document);
        window = std::make_unique<platform::Window>(QRectF(0, 0, 1100, 900));
        window->contentView()->addSubview(controller->view());
        controller->view()->setFrame(QRectF(0, 0, 1100, 900));
        controller->templates().setManagedObjectContext(context.get());
        if (!controller->importTemplateNamed(QStringLiteral("Rainbow")))
            std::fprintf(stderr, "no stock templates found: build the target billwright_stock_stores\n");
        controller->layoutViews();
    }
};

Fixture &fixture()
{
    static Fixture shared;
    return shared;
}

void BM_DragStep(benchmark::State &state)
{
    Fixture &f = fixture();
    FHInvoiceTemplateView *canvas = f.controller->templateView();
    const QList<FHDraggableContainer *> views = canvas->elementViews();
    if (views.isEmpty()) {
        state.SkipWithError("no elements");
        return;
    }
    FHDraggableContainer *view = views.constFirst();
    for (FHDraggableContainer *candidate : views)
        if (candidate->frame().width() * candidate->frame().height() > view->frame().width() * view->frame().height())
            view = candidate;
    const QPointF start = canvas->convertPointToView(view->frame().center(), nullptr);
    f.window->sendEvent(platform::Event::mouseEvent(platform::Event::LeftMouseDown, start, 0, f.window.get()));
    QImage target(canvas->frame().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        const QPointF to = start + QPointF((step % 40) - 20, (step % 30) - 15);
        ++step;
        const QRectF before = view->frame();
        f.window->sendEvent(platform::Event::mouseEvent(platform::Event::LeftMouseDragged, to, 0, f.window.get()));
        // The canvas draws what the move made dirty: the old and the new place.
        const QRect dirty = before.united(view->frame()).adjusted(-1, -1, 1, 1).toAlignedRect();
        canvas->render(&target, dirty.topLeft(), QRegion(dirty));
    }
    f.window->sendEvent(platform::Event::mouseEvent(platform::Event::LeftMouseUp, start, 0, f.window.get()));
    state.counters["elements"] = double(views.size());
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_PageThumbnail(benchmark::State &state)
{
    FHInvoiceTemplateView *canvas = fixture().controller->templateView();
    for (auto _ : state)
        canvas->updatePreviewImage(nullptr);
}
BENCHMARK(BM_PageThumbnail)->Unit(benchmark::kMillisecond);

// A page of the given number of elements, of the kinds in turn, each of the
// given size, laid out row by row from `origin`, in the shared context.
FHInvoiceTemplatePageClass *makePage(int elements, const QList<int> &kinds, QPointF origin, QSizeF size, int height)
{
    platform::Context *context = fixture().context.get();
    auto *page = dynamic_cast<FHInvoiceTemplatePageClass *>(
        context->insertNewObjectForEntityForName(FHInvoiceTemplatePageClass::EntityName));
    for (int i = 0; page && i < elements; ++i) {
        FHInvoiceElementClass *element = page->newElement();
        element->setType(kinds.at(i % kinds.size()));
        element->setFrame(QRectF(QPointF(origin.x() + i % 500, origin.y() + (i / 500) % height), size));
        element->setOrderNr(i);
    }
    context->processPendingChanges();
    return page;
}

// A page of the given number of small rectangles, in the shared context.
FHInvoiceTemplatePageClass *bigPage(int elements)
{
    static QHash<int, FHInvoiceTemplatePageClass *> pages;
    if (FHInvoiceTemplatePageClass *made = pages.value(elements))
        return made;
    FHInvoiceTemplatePageClass *page =
        makePage(elements, {FHInvoiceElementClass::Rectangle}, QPointF(0, 0), QSizeF(12, 8), 800);
    pages.insert(elements, page);
    return page;
}

void BM_TakeDownBigPage(benchmark::State &state)
{
    Fixture &f = fixture();
    FHInvoiceTemplatePageClass *page = bigPage(int(state.range(0)));
    if (!page) {
        state.SkipWithError("no page");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto *canvas = new FHInvoiceTemplateView(QRectF(0, 0, 612, 792));
        f.window->contentView()->addSubview(canvas);
        canvas->setPage(page);
        // On screen for a while first: the views' own first events are done.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        canvas->removeAllSubviews();
        state.PauseTiming();
        canvas->removeFromSuperview();
        delete canvas;
        state.ResumeTiming();
    }
    state.counters["elements"] = double(state.range(0));
}
BENCHMARK(BM_TakeDownBigPage)->Arg(2000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A page of the given number of texts of four kinds, in the shared context.
FHInvoiceTemplatePageClass *bigTextPage(int elements)
{
    static QHash<int, FHInvoiceTemplatePageClass *> pages;
    if (FHInvoiceTemplatePageClass *made = pages.value(elements))
        return made;
    FHInvoiceTemplatePageClass *page =
        makePage(elements,
                 {FHInvoiceElementClass::CustomText, FHInvoiceElementClass::InvoiceNumber,
                  FHInvoiceElementClass::PageNumber, FHInvoiceElementClass::ClientInfo},
                 QPointF(10, 10), QSizeF(60, 16), 760);
    pages.insert(elements, page);
    return page;
}

void BM_TakeDownBigTextPage(benchmark::State &state)
{
    Fixture &f = fixture();
    FHInvoiceTemplatePageClass *page = bigTextPage(int(state.range(0)));
    if (!page) {
        state.SkipWithError("no page");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto *canvas = new FHInvoiceTemplateView(QRectF(0, 0, 612, 792));
        f.window->contentView()->addSubview(canvas);
        canvas->setPage(page);
        const QList<FHDraggableContainer *> views = canvas->elementViews();
        for (qsizetype i = 0; i < views.size(); i += 16)
            if (auto *text = dynamic_cast<FHDraggableTextViewContainer *>(views.at(i)))
                text->doubleClickAction();
        state.ResumeTiming();
        canvas->removeAllSubviews();
        state.PauseTiming();
        canvas->removeFromSuperview();
        delete canvas;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["elements"] = double(state.range(0));
}
BENCHMARK(BM_TakeDownBigTextPage)->Arg(2500)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().controller.reset();
    fixture().window.reset();
    return 0;
}
