// How long the items list takes to choose its rows for one keystroke over a
// catalogue of 10,000 entries: sorted by SKU and kept by SKU or name
// containing the typed text, ignoring case and accents. The goal is 10 ms.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "BenchMain.h"
#include "controls/QVItemsPopUp.h"
#include "model/QVDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVInventory.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

namespace {

constexpr int kEntries = 10'000;

// A document of its own with the catalogue in it.
struct Catalogue {
    Catalogue()
    {
        store = platform::PersistentStore::open(dir.filePath(QStringLiteral("items.qvdb")), QVDocModel::model(), nullptr);
        context = platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue);
        db.setContext(context.get());
        const QStringList names = {QStringLiteral("Widget"), QStringLiteral("Crème brûlée tin"),
                                   QStringLiteral("Bracket, galvanised"), QStringLiteral("Hours of design work"),
                                   QStringLiteral("Élan cable")};
        for (int i = 0; i < kEntries; ++i) {
            QVInventory *entry = db.createInventory();
            entry->setSku(QStringLiteral("%1-%2").arg(QChar(u'A' + (i * 7) % 26)).arg((i * 7919) % 100000));
            entry->setName(names.at(i % names.size()) + QStringLiteral(" %1").arg(i));
        }
        context->save();
        list = db.getInventories();
    }
    ~Catalogue() { db.setContext(nullptr); }
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::Context> context;
    QVDatabase db;
    QList<QVInventory *> list;
};

void BM_ItemsPopUpFilterPerKeystroke(benchmark::State &state)
{
    Catalogue catalogue;
    const QStringList typed = {QStringLiteral("c"), QStringLiteral("cr"), QStringLiteral("cre"),
                               QStringLiteral("crem"), QStringLiteral("creme")};
    qsizetype i = 0;
    for (auto _ : state) {
        const QList<QVInventory *> kept = QVItemsPopUp::filteredEntries(catalogue.list, typed.at(i % typed.size()));
        benchmark::DoNotOptimize(kept.size());
        ++i;
    }
}
BENCHMARK(BM_ItemsPopUpFilterPerKeystroke)->Unit(benchmark::kMillisecond);

// The same with the catalogue read from the document each time, as the list
// does on every keystroke.
void BM_ItemsPopUpFetchAndFilterPerKeystroke(benchmark::State &state)
{
    Catalogue catalogue;
    const QStringList typed = {QStringLiteral("c"), QStringLiteral("cr"), QStringLiteral("cre"),
                               QStringLiteral("crem"), QStringLiteral("creme")};
    qsizetype i = 0;
    for (auto _ : state) {
        const QList<QVInventory *> kept =
            QVItemsPopUp::filteredEntries(catalogue.db.getInventories(), typed.at(i % typed.size()));
        benchmark::DoNotOptimize(kept.size());
        ++i;
    }
}
BENCHMARK(BM_ItemsPopUpFetchAndFilterPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QCoreApplication>(argc, argv);
}
