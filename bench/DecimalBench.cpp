#include <benchmark/benchmark.h>

#include "model/QVDecimalNumberBehavior.h"
#include "platform/foundation/Decimal.h"

#include <vector>

using platform::Decimal;

namespace {

// Amounts and rates of the kind invoices hold.
std::vector<Decimal> amounts()
{
    std::vector<Decimal> values;
    for (const char *text : {"19.99", "1234.50", "0.35", "250", "87.125", "-42.10", "99999.99", "3.3333", "1499",
                             "0.01", "12.5", "640.00", "7.77", "18.40", "2500.5", "0.5"})
        values.push_back(Decimal::fromString(QString::fromLatin1(text)));
    return values;
}

std::vector<Decimal> factors()
{
    std::vector<Decimal> values;
    for (const char *text : {"0.19", "1.07", "3", "0.5", "1.1624", "12", "0.075", "2.5", "7", "1.5", "0.3333", "4",
                             "161.237", "0.9", "1.19", "3600"})
        values.push_back(Decimal::fromString(QString::fromLatin1(text)));
    return values;
}

void BM_Add(benchmark::State &state)
{
    const auto a = amounts(), b = factors();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a[i & 15].add(b[(i + 3) & 15]));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Add);

void BM_AddWithCurrencyBehavior(benchmark::State &state)
{
    const auto a = amounts(), b = factors();
    const QVDecimalNumberBehavior eur = QVDecimalNumberBehavior::behaviorWithCurrencyCode(QStringLiteral("EUR"));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a[i & 15].add(b[(i + 3) & 15], &eur));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_AddWithCurrencyBehavior);

void BM_MultiplyWithCurrencyBehavior(benchmark::State &state)
{
    const auto a = amounts(), b = factors();
    const QVDecimalNumberBehavior eur = QVDecimalNumberBehavior::behaviorWithCurrencyCode(QStringLiteral("EUR"));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a[i & 15].multiply(b[(i + 5) & 15], &eur));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MultiplyWithCurrencyBehavior);

void BM_Divide(benchmark::State &state)
{
    const auto a = amounts(), b = factors();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a[i & 15].divide(b[(i + 7) & 15]));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Divide);

void BM_DivideWithCurrencyBehavior(benchmark::State &state)
{
    const auto a = amounts(), b = factors();
    const QVDecimalNumberBehavior eur = QVDecimalNumberBehavior::behaviorWithCurrencyCode(QStringLiteral("EUR"));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a[i & 15].divide(b[(i + 7) & 15], &eur));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DivideWithCurrencyBehavior);

void BM_ToString(benchmark::State &state)
{
    const auto a = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a[i & 15].toString());
        ++i;
    }
}
BENCHMARK(BM_ToString);

} // namespace

BENCHMARK_MAIN();
