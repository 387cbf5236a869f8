// How fast the template canvas follows the mouse and renders thumbnails: one
// step of dragging the largest element (its new frame, and the part of the
// canvas it leaves and covers drawn again, as on screen) and the thumbnail of
// the page shown, on a stock template.
// Goals: a drag step under 8 ms, a page thumbnail under 20 ms.
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "templates/FHDraggableContainer.h"
#include "templates/FHInvoiceTemplateClass.h"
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
