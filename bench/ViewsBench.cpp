// How long the view layer takes to build, lay out and paint a screenful of
// controls: a tree of 1,000 labels and buttons in a flowing layout list.
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "kit/QVButton.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kControls = 1000;

// Half labels, half push buttons, in one list that wraps them into rows.
ZVGridList *buildTree(double width)
{
    auto *list = new ZVGridList(QRectF(0, 0, width, 10));
    list->setLeftBorder(8);
    list->setRightBorder(8);
    list->setTopBorder(8);
    list->setHorizontalSpacing(6);
    list->setVerticalSpacing(4);
    for (int i = 0; i < kControls; ++i) {
        if (i % 2 == 0) {
            auto *label = new ZVLabel(QRectF(0, 0, 10, 17));
            label->setText(QStringLiteral("Invoice %1").arg(i));
            label->setShadowColor(platform::Color::white());
            list->addView(label);
        } else {
            auto *button = new QVButton(QRectF(0, 0, 60, 20));
            button->label()->setText(QStringLiteral("Send %1").arg(i));
            list->addView(button);
        }
    }
    list->sizeToFit();
    return list;
}

void BM_CreateAndLayoutThousandControls(benchmark::State &state)
{
    for (auto _ : state) {
        ZVGridList *tree = buildTree(1200);
        benchmark::DoNotOptimize(tree->frame());
        state.PauseTiming();
        delete tree;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateAndLayoutThousandControls)->Unit(benchmark::kMillisecond);

void BM_FullRepaintOfThousandControls(benchmark::State &state)
{
    ZVGridList *tree = buildTree(1200);
    // The window shows the whole tree, so that every control paints.
    platform::Window window(QRectF(QPointF(0, 0), tree->frame().size()));
    window.setContentView(tree);
    state.counters["height"] = tree->frame().height();
    window.show();
    for (int i = 0; i < 50 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    tree->repaint();
    for (auto _ : state)
        tree->repaint();
}
BENCHMARK(BM_FullRepaintOfThousandControls)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
