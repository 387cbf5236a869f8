// Speed of the image filters' Gaussian blur, the costliest of the common
// effects: radius 10 over a 2000 × 2000 picture, goal under 100 ms (wall
// time: the blur shares strips of rows among the cores). Beside it a box blur
// of radius 10 and a Gaussian of radius 40, whose work per pixel is the same
// but whose longer reach leaves fewer strips to share out. Then the 3 × 3
// median (plain, and with a threshold as noise reduction takes it) and the
// Sobel edges over the same picture.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <random>

#include "BenchMain.h"
#include "kit/ZVFilters.h"

namespace {

FilterImage noisePicture(int size)
{
    QImage pixels(size, size, QImage::Format_ARGB32);
    std::mt19937 random(1);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = 0xff000000u | (random() & 0xffffffu);
    }
    return FilterImage::fromQImage(pixels);
}

void BM_GaussianBlur(benchmark::State &state)
{
    const FilterImage picture = noisePicture(2000);
    const double radius = double(state.range(0));
    for (auto _ : state) {
        const FilterImage blurred = ZVFilters::filterGaussian(picture, radius);
        benchmark::DoNotOptimize(blurred.pixelAt(1000, 1000));
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_GaussianBlur)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoxBlur(benchmark::State &state)
{
    const FilterImage picture = noisePicture(2000);
    for (auto _ : state) {
        const FilterImage blurred = ZVFilters::filterBox(picture, 10);
        benchmark::DoNotOptimize(blurred.pixelAt(1000, 1000));
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_BoxBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Median(benchmark::State &state)
{
    const FilterImage picture = noisePicture(2000);
    for (auto _ : state) {
        const FilterImage median = ZVFilters::filterMedian(picture);
        benchmark::DoNotOptimize(median.pixelAt(1000, 1000));
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_Median)->Unit(benchmark::kMillisecond)->UseRealTime();

// Noise level 100 asks for neighbours within 0.1 of the centre value.
void BM_NoiseReduction(benchmark::State &state)
{
    const FilterImage picture = noisePicture(2000);
    for (auto _ : state) {
        const FilterImage quiet = ZVFilters::filterNoiseReduction(picture, 100, 0);
        benchmark::DoNotOptimize(quiet.pixelAt(1000, 1000));
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_NoiseReduction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Edges(benchmark::State &state)
{
    const FilterImage picture = noisePicture(2000);
    for (auto _ : state) {
        const FilterImage edges = ZVFilters::filterEdges(picture, 10);
        benchmark::DoNotOptimize(edges.pixelAt(1000, 1000));
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_Edges)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QGuiApplication>(argc, argv);
}
