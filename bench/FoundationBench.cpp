/*
 * Times how long reading the current locale's name takes, once per iteration.
 */
#include <benchmark/benchmark.h>

#include "platform/foundation/Locale.h"

static void BM_LocaleLookup(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::Locale::currentName());
}
BENCHMARK(BM_LocaleLookup);

BENCHMARK_MAIN();
