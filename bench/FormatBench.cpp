// Amounts as the lists and totals show them, against the raw ICU call.
//
// ZVFunctions::currencyFormatter makes a formatter of the currency style per
// call, as its callers do; the ICU formatter behind it is made once per
// settings and kept. The raw side is that ICU formatter, made once, called
// with the amount's decimal text; both sides hand back a QString. The
// amounts are 4,096 random amounts of the kind invoices hold, the same on
// both sides.
#include <benchmark/benchmark.h>

#include "kit/ZVFunctions.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Locale.h"

#include <unicode/currunit.h>
#include <unicode/numberformatter.h>

#include <random>
#include <vector>

using platform::Decimal;

namespace {

constexpr size_t Amounts = 4096;

std::vector<Decimal> amounts()
{
    std::mt19937_64 random(42);
    std::vector<Decimal> values;
    values.reserve(Amounts);
    for (size_t i = 0; i < Amounts; ++i) {
        // Cents up to a million, a few negative, some with a third decimal.
        const int64_t cents = int64_t(random() % 100000000) - (i % 16 == 0 ? 50000000 : 0);
        values.push_back(i % 5 == 0 ? Decimal::fromParts(cents * 10 + int64_t(random() % 10), -3)
                                    : Decimal::fromParts(cents, -2));
    }
    return values;
}

std::vector<QByteArray> digitsOf(const std::vector<Decimal> &values)
{
    std::vector<QByteArray> digits;
    for (const Decimal &value : values)
        digits.push_back(value.toString().toLatin1());
    return digits;
}

void BM_CurrencyFormatterWithCode(benchmark::State &state)
{
    const auto a = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVFunctions::currencyFormatter(a[i % Amounts], QStringLiteral("EUR")));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CurrencyFormatterWithCode);

// The raw ICU call: the currency formatter of the locale made once, the
// amount's decimal text in, a QString out.
void BM_Raw_IcuCurrencyFormat(benchmark::State &state)
{
    const auto digits = digitsOf(amounts());
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit euro(u"EUR", status);
    const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::with()
            .unit(euro)
            .unitWidth(UNUM_UNIT_WIDTH_SHORT)
            .precision(icu::number::Precision::minMaxFraction(2, 2))
            .roundingMode(UNUM_ROUND_HALFEVEN)
            .grouping(UNUM_GROUPING_AUTO)
            .locale(icu::Locale(platform::Locale::currentName().toLatin1().constData()));
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray &text = digits[i % Amounts];
        UErrorCode error = U_ZERO_ERROR;
        const icu::number::FormattedNumber formatted =
            formatter.formatDecimal(icu::StringPiece(text.constData(), int32_t(text.size())), error);
        const icu::UnicodeString &out = formatted.toTempString(error);
        benchmark::DoNotOptimize(QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length()));
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Raw_IcuCurrencyFormat);

void BM_DecimalFormatter(benchmark::State &state)
{
    const auto a = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVFunctions::decimalFormatter(a[i % Amounts]));
        ++i;
    }
}
BENCHMARK(BM_DecimalFormatter);

void BM_RoundedByCurrency(benchmark::State &state)
{
    const auto a = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZVFunctions::decimalNumberRoundedByCurrency(a[i % Amounts], QStringLiteral("EUR")));
        ++i;
    }
}
BENCHMARK(BM_RoundedByCurrency);

} // namespace

BENCHMARK_MAIN();
