// The invoice totals on the reference document (see GeneratedDocument.h):
// one invoice of 50 lines, and the totals of every invoice as the background
// totals cache computes them (a fresh context of its own on the saved file),
// all at once and one invoice at a time, against a hand-written loop over the
// same rows that computes the same totals with 128-bit fixed-point
// arithmetic. Every round of either side opens the file anew.
//
// Both sides check their results: the store's recomputation must leave
// every invoice as the file has it (its totals were computed when the
// document was written), and the hand-written loop must arrive at the
// stored totals to the cent.

#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "model/QVDocModel.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <vector>

using namespace benchdocument;

namespace {

void BM_UpdateCachedValuesOf50Lines(benchmark::State &state)
{
    QTemporaryDir dir;
    auto store = openStore(dir.filePath(QStringLiteral("one.qvdb")));
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    writeSharedObjects(context.get());
    auto *invoice = dynamic_cast<QVInvoice *>(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
    invoice->setClient(QVContextDatabase::getClientsInContext(context.get()).value(0));
    invoice->setDiscount(Decimal::fromParts(5, -2));
    invoice->setTaxes(Decimal::fromParts(75, -3));
    for (int l = 0; l < 50; ++l)
        dynamic_cast<QVItem *>(addLine(context.get(), l * 7))->setInvoice(invoice);
    // A document as it is most of the time: saved.
    context->save();
    for (auto _ : state) {
        invoice->updateCachedValues();
        benchmark::DoNotOptimize(invoice->total());
    }
}
BENCHMARK(BM_UpdateCachedValuesOf50Lines)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- The store ------------------------------------------------------------------

// Every invoice's totals computed again, all at once (the lines' values read
// in one pass): every round opens the file anew, as the hand-written loop
// does, so nothing the store keeps between its contexts (its row cache, its
// connection's pages, its statements) carries one round's work into the next.
//
// Both sides of this comparison run one untimed round before the timed ones.
// The first round in the process pays for what outlasts it (the heap growing
// to the document's size, the currencies' ICU data, the store's lazily built
// layouts); it fell on whichever side ran first for a size, always the
// store's, each larger size growing the heap again.
template <typename Compute>
void storeTotals(benchmark::State &state, int size, Compute compute)
{
    const QString path = referenceDocument(size);
    auto round = [&] {
        auto store = openStore(path);
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        const QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(context.get());
        compute(invoices);
        const bool same = invoices.size() == size && context->updatedObjects().isEmpty();
        context.reset();
        store.reset();
        return same;
    };
    round(); // untimed, as on the raw side
    for (auto _ : state) {
        if (!round())
            state.SkipWithError("the totals differ from those of the file");
    }
    state.counters["invoices"] = size;
}

void BM_Store_TotalsOfAllInvoices(benchmark::State &state)
{
    storeTotals(state, int(state.range(0)), [](const QList<QVInvoice *> &invoices) {
        QVInvoice::updateCachedValuesOfInvoices(invoices);
    });
}
BENCHMARK(BM_Store_TotalsOfAllInvoices)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same, each invoice computing its own totals: one reading of its lines
// for each invoice.
void BM_Store_TotalsOfAllInvoicesOneByOne(benchmark::State &state)
{
    storeTotals(state, int(state.range(0)), [](const QList<QVInvoice *> &invoices) {
        for (QVInvoice *invoice : invoices)
            invoice->updateCachedValues();
    });
}
BENCHMARK(BM_Store_TotalsOfAllInvoicesOneByOne)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Store_TotalsOfAllInvoicesLoaded(benchmark::State &state)
{
    auto store = openStore(referenceDocument());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    const QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(context.get());
    for (QVInvoice *invoice : invoices)
        invoice->updateCachedValues();
    for (auto _ : state) {
        for (QVInvoice *invoice : invoices)
            invoice->updateCachedValues();
    }
}
BENCHMARK(BM_Store_TotalsOfAllInvoicesLoaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The two lookups every invoice's totals make, on a saved document.
void BM_DefaultCurrencyLookup(benchmark::State &state)
{
    auto store = openStore(referenceDocument());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    for (auto _ : state)
        benchmark::DoNotOptimize(QVContextDatabase::getDefaultCurrencyInContext(context.get()));
}
BENCHMARK(BM_DefaultCurrencyLookup);

void BM_SettingsLookup(benchmark::State &state)
{
    auto store = openStore(referenceDocument());
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    for (auto _ : state)
        benchmark::DoNotOptimize(QVContextDatabase::getPreferencesInContext(context.get()));
}
BENCHMARK(BM_SettingsLookup);

// ---- The hand-written loop ------------------------------------------------------

using Fixed = __int128;

Fixed power10(int n)
{
    Fixed p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A decimal column's text as an integer at `scale` digits (the text has no more).
Fixed fixedFromText(const unsigned char *text, int scale)
{
    if (!text)
        return 0;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    Fixed value = 0;
    int fraction = -1;
    for (; *text; ++text) {
        if (*text == '.') {
            fraction = 0;
            continue;
        }
        value = value * 10 + (*text - '0');
        if (fraction >= 0)
            ++fraction;
    }
    value *= power10(scale - std::max(fraction, 0));
    return negative ? -value : value;
}

// numerator / denominator rounded to the nearest integer, a half away from zero.
Fixed roundedQuotient(Fixed numerator, Fixed denominator)
{
    const bool negative = (numerator < 0) != (denominator < 0);
    if (numerator < 0)
        numerator = -numerator;
    if (denominator < 0)
        denominator = -denominator;
    const Fixed q = (numerator + denominator / 2) / denominator;
    return negative ? -q : q;
}

constexpr int LineScale = 8; // every price, quantity, discount and rate of the document fits

struct Line {
    Fixed numerator = 0;   // the line total at LineScale digits, times...
    Fixed denominator = 1; // ...this (3600 for timers: seconds in an hour)
    Fixed tax = 0;         // at LineScale digits
};

struct RawTotals {
    qint64 key = 0;
    Fixed subTotal = 0, itemTaxes = 0, totalDiscount = 0, totalTax2 = 0, total = 0, totalTaxes = 0;
    int scale = 2;
};

struct RawInvoice {
    qint64 key = 0;
    int calculationType = 0;
    bool hasDiscount = false;
    Fixed discount = 0;   // LineScale
    Fixed secondTax = 0;  // LineScale
    int scale = 2;
};

// The totals of one invoice, in the order and with the rounding of the
// document's own arithmetic, every step rounded to the currency's digits.
RawTotals totalsOf(const RawInvoice &invoice, const std::vector<Line> &lines, bool taxesEnabled, bool combined)
{
    const int c = invoice.scale;
    const Fixed unit = power10(LineScale - c); // from LineScale to the currency's digits
    auto round = [&](Fixed atLineScale) { return roundedQuotient(atLineScale, unit); };
    // a (currency digits) times b (LineScale), rounded to the currency's digits
    auto times = [&](Fixed a, Fixed b) { return roundedQuotient(a * b, power10(LineScale)); };
    RawTotals t;
    t.key = invoice.key;
    t.scale = c;
    for (const Line &line : lines) {
        // sum + total, rounded once from the exact value
        t.subTotal = roundedQuotient(t.subTotal * unit * line.denominator + line.numerator, unit * line.denominator);
        if (taxesEnabled && line.tax > 0)
            t.itemTaxes += roundedQuotient(line.numerator * line.tax, line.denominator * power10(LineScale) * unit);
    }
    const Fixed sub = t.subTotal;
    const Fixed base = sub + t.itemTaxes;
    if (invoice.calculationType == 0) {
        t.totalDiscount = invoice.hasDiscount ? times(base, invoice.discount) : 0;
    } else if (!taxesEnabled) {
        t.totalDiscount = times(sub, invoice.discount);
    } else if (combined) {
        const Fixed factor = round(invoice.secondTax + power10(LineScale));
        t.totalDiscount = times(roundedQuotient(base * factor, power10(c)), invoice.discount);
    } else {
        t.totalDiscount = times(base + times(sub, invoice.secondTax), invoice.discount);
    }
    if (taxesEnabled) {
        if (invoice.calculationType == 0)
            t.totalTax2 = times((combined ? base : sub) - t.totalDiscount, invoice.secondTax);
        else
            t.totalTax2 = times(combined ? base : sub, invoice.secondTax);
    }
    t.total = invoice.calculationType == 0 ? base - t.totalDiscount + t.totalTax2 : base + t.totalTax2 - t.totalDiscount;
    t.totalTaxes = t.itemTaxes + t.totalTax2;
    return t;
}

struct RawQueries {
    QByteArray invoices;
    QByteArray lines;
    QByteArray settings;
    QByteArray stored;
    qint64 timerEntity = 0;
};

RawQueries rawQueries(const QString &path)
{
    auto store = openStore(path);
    const platform::Model &model = store->model();
    const QByteArray invoiceId = QByteArray::number(store->entityId(model.entityNamed(QStringLiteral("Invoice"))));
    RawQueries q;
    q.timerEntity = store->entityId(model.entityNamed(QStringLiteral("Timer")));
    q.invoices = "SELECT i.z_pk, i.calculationType, i.discount, i.taxes, coalesce(cur.code, "
                 "(SELECT code FROM \"Currency\" WHERE isDefault = 1 ORDER BY z_pk LIMIT 1)) "
                 "FROM \"Invoice\" i LEFT JOIN \"Client\" c ON c.z_pk = i.client "
                 "LEFT JOIN \"Currency\" cur ON cur.z_pk = c.currency WHERE i.z_ent = " + invoiceId + " ORDER BY i.z_pk";
    q.lines = "SELECT invoice, z_ent, price, discount, tax, quantity, seconds FROM \"Item\" "
              "WHERE invoice IS NOT NULL ORDER BY invoice, z_pk";
    q.settings = "SELECT taxesEnabled, taxesCombined FROM \"Preferences\" ORDER BY z_pk LIMIT 1";
    q.stored = "SELECT z_pk, subTotal, itemTaxes, totalDiscount, totalTax2, total, totalTaxes FROM \"Invoice\" "
               "WHERE z_ent = " + invoiceId + " ORDER BY z_pk";
    return q;
}

// Every invoice's totals from the rows: the invoices with their currencies,
// then every line in invoice order, merged in one pass.
std::vector<RawTotals> rawTotals(sqlite3 *db, const RawQueries &q)
{
    static QHash<QString, int> digits;
    bool taxesEnabled = false, combined = false;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, q.settings.constData(), -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) {
        taxesEnabled = sqlite3_column_int(s, 0) != 0;
        combined = sqlite3_column_int(s, 1) != 0;
    }
    sqlite3_finalize(s);

    std::vector<RawInvoice> invoices;
    sqlite3_prepare_v2(db, q.invoices.constData(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        RawInvoice invoice;
        invoice.key = sqlite3_column_int64(s, 0);
        invoice.calculationType = sqlite3_column_int(s, 1);
        invoice.hasDiscount = sqlite3_column_type(s, 2) != SQLITE_NULL;
        invoice.discount = fixedFromText(sqlite3_column_text(s, 2), LineScale);
        invoice.secondTax = fixedFromText(sqlite3_column_text(s, 3), LineScale);
        const QString code = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 4)));
        auto it = digits.constFind(code);
        if (it == digits.constEnd())
            it = digits.insert(code, platform::NumberFormatter::fractionDigitsForCurrency(code));
        invoice.scale = it.value();
        invoices.push_back(invoice);
    }
    sqlite3_finalize(s);

    std::vector<RawTotals> out;
    out.reserve(invoices.size());
    std::vector<Line> lines;
    size_t next = 0;
    auto finishUpTo = [&](qint64 key) {
        while (next < invoices.size() && invoices[next].key < key) {
            out.push_back(totalsOf(invoices[next], lines, taxesEnabled, combined));
            lines.clear();
            ++next;
        }
    };
    sqlite3_prepare_v2(db, q.lines.constData(), -1, &s, nullptr);
    qint64 current = -1;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const qint64 invoice = sqlite3_column_int64(s, 0);
        if (invoice != current) {
            if (next < invoices.size() && invoices[next].key == current) {
                out.push_back(totalsOf(invoices[next], lines, taxesEnabled, combined));
                ++next;
            }
            lines.clear();
            finishUpTo(invoice);
            current = invoice;
        }
        if (next >= invoices.size() || invoices[next].key != invoice)
            continue; // a recurring invoice's line
        const Fixed price = fixedFromText(sqlite3_column_text(s, 2), LineScale);
        const Fixed discount = fixedFromText(sqlite3_column_text(s, 3), LineScale);
        const Fixed unitPrice = price - roundedQuotient(price * discount, power10(LineScale));
        Line line;
        line.tax = sqlite3_column_type(s, 4) == SQLITE_NULL ? 0 : fixedFromText(sqlite3_column_text(s, 4), LineScale);
        if (sqlite3_column_int64(s, 1) == q.timerEntity) {
            if (sqlite3_column_type(s, 6) == SQLITE_NULL)
                continue;
            const qint64 charged = sqlite3_column_int64(s, 6) / 60 * 60;
            line.numerator = unitPrice * charged;
            line.denominator = 3600;
        } else {
            const Fixed quantity = sqlite3_column_type(s, 5) == SQLITE_NULL
                ? 0 : fixedFromText(sqlite3_column_text(s, 5), LineScale);
            line.numerator = roundedQuotient(quantity * unitPrice, power10(LineScale));
        }
        lines.push_back(line);
    }
    sqlite3_finalize(s);
    if (next < invoices.size() && invoices[next].key == current) {
        out.push_back(totalsOf(invoices[next], lines, taxesEnabled, combined));
        ++next;
    }
    lines.clear();
    finishUpTo(std::numeric_limits<qint64>::max());
    return out;
}

// How many invoices' raw totals differ from the stored ones.
int mismatches(sqlite3 *db, const RawQueries &q, const std::vector<RawTotals> &totals)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, q.stored.constData(), -1, &s, nullptr);
    int wrong = 0;
    size_t i = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (i >= totals.size() || totals[i].key != sqlite3_column_int64(s, 0)) {
            ++wrong;
            continue;
        }
        const RawTotals &t = totals[i++];
        const Fixed mine[] = {t.subTotal, t.itemTaxes, t.totalDiscount, t.totalTax2, t.total, t.totalTaxes};
        for (int column = 0; column < 6; ++column) {
            const Decimal stored = Decimal::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column + 1))));
            if (stored.compare(Decimal::fromParts(int64_t(mine[column]), -t.scale)) != 0) {
                ++wrong;
                break;
            }
        }
    }
    sqlite3_finalize(s);
    return wrong + int(totals.size() - i);
}

void BM_Raw_TotalsOfAllInvoices(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QString path = referenceDocument(size);
    const RawQueries queries = rawQueries(path);
    {
        // One untimed round, as on the store's side (see above).
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        rawTotals(db, queries);
        sqlite3_close(db);
    }
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        const std::vector<RawTotals> totals = rawTotals(db, queries);
        state.PauseTiming();
        if (int(totals.size()) != size || mismatches(db, queries, totals) != 0)
            state.SkipWithError("the hand-written totals differ from the document's");
        state.ResumeTiming();
        sqlite3_close(db);
    }
    state.counters["invoices"] = size;
}
BENCHMARK(BM_Raw_TotalsOfAllInvoices)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QCoreApplication>(argc, argv);
}
