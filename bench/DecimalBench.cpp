// Decimal arithmetic on random amounts and factors, with and without the
// rounding behaviour of a currency.
#include <benchmark/benchmark.h>

#include "model/QVDecimalNumberBehavior.h"
#include "platform/foundation/Decimal.h"

#include <random>
#include <vector>

using platform::Decimal;

namespace {

constexpr size_t Count = 4096; // a power of two: the index is masked
constexpr size_t Mask = Count - 1;

// Random amounts of the kind invoices hold: cents up to a million, a few
// negative, some with a third or fourth decimal. The same on every run.
std::vector<Decimal> amounts()
{
    std::mt19937_64 random(7);
    std::vector<Decimal> values;
    values.reserve(Count);
    for (size_t i = 0; i < Count; ++i) {
        const int64_t cents = int64_t(random() % 100000000) * (i % 13 == 0 ? -1 : 1);
        const int extra = int(random() % 4);
        values.push_back(extra == 0 ? Decimal::fromParts(cents * 100 + int64_t(random() % 100), -4)
                                    : Decimal::fromParts(cents, -2));
    }
    return values;
}

// Random rates and quantities: tax and discount rates, quantities with up to
// three decimals, hours, exchange rates; never zero.
std::vector<Decimal> factors()
{
    std::mt19937_64 random(11);
    std::vector<Decimal> values;
    values.reserve(Count);
    for (size_t i = 0; i < Count; ++i) {
        switch (random() % 4) {
        case 0:
            values.push_back(Decimal::fromParts(1 + int64_t(random() % 999), -3)); // a rate
            break;
        case 1:
            values.push_back(Decimal::fromParts(1 + int64_t(random() % 100000), -3)); // a quantity
            break;
        case 2:
            values.push_back(Decimal::fromParts(1 + int64_t(random() % 3600), 0)); // seconds, hours
            break;
        default:
            values.push_back(Decimal::fromParts(1 + int64_t(random() % 10000000), -6)); // an exchange rate
            break;
        }
    }
    return values;
}

void BM_Add(benchmark::State &state)
{
    const auto a = amounts(), b = factors();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a[i & Mask].add(b[(i + 3) & Mask]));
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
        benchmark::DoNotOptimize(a[i & Mask].add(b[(i + 3) & Mask], &eur));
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
        benchmark::DoNotOptimize(a[i & Mask].multiply(b[(i + 5) & Mask], &eur));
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
        benchmark::DoNotOptimize(a[i & Mask].divide(b[(i + 7) & Mask]));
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
        benchmark::DoNotOptimize(a[i & Mask].divide(b[(i + 7) & Mask], &eur));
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
        benchmark::DoNotOptimize(a[i & Mask].toString());
        ++i;
    }
}
BENCHMARK(BM_ToString);

} // namespace

BENCHMARK_MAIN();
