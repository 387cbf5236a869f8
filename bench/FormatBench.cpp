#include <benchmark/benchmark.h>

#include "kit/ZVFunctions.h"
#include "platform/foundation/Decimal.h"

#include <vector>

using platform::Decimal;

namespace {

std::vector<Decimal> amounts()
{
    std::vector<Decimal> values;
    for (const char *text : {"19.99", "1234.5", "0.35", "250", "87.125", "-42.1", "99999.99", "1499"})
        values.push_back(Decimal::fromString(QString::fromLatin1(text)));
    return values;
}

// One amount as currency text in the user's locale, as the lists and totals
// show them: a new formatter per call.
void BM_CurrencyFormatterWithCode(benchmark::State &state)
{
    const auto a = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVFunctions::currencyFormatter(a[i & 7], QStringLiteral("EUR")));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CurrencyFormatterWithCode);

void BM_DecimalFormatter(benchmark::State &state)
{
    const auto a = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVFunctions::decimalFormatter(a[i & 7]));
        ++i;
    }
}
BENCHMARK(BM_DecimalFormatter);

void BM_RoundedByCurrency(benchmark::State &state)
{
    const auto a = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVFunctions::decimalNumberRoundedByCurrency(a[i & 7], QStringLiteral("EUR")));
        ++i;
    }
}
BENCHMARK(BM_RoundedByCurrency);

} // namespace

BENCHMARK_MAIN();
