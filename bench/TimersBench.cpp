// The step the timers pool has the main thread take at every tick: 200
// running timers spread over 5 open, saved document windows (goal: under 5 ms
// on the main thread).
#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "app/QVDocument.h"
#include "model/QVDatabase.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "screens/projects/QVTimersPool.h"
#include "templates/FHTemplateClasses.h"

namespace {

constexpr int kDocuments = 5;
constexpr int kTimersPerDocument = 40;

struct Fixture {
    BenchDocuments documents;
    QList<QVTimer *> timers;
    std::unique_ptr<QVTimersPool> pool;

    Fixture()
    {
        FHTemplateClasses::registerWithDocumentModel();
        // A pool of its own whose thread never ticks: the benchmark takes the steps.
        pool = std::make_unique<QVTimersPool>();
        pool->setTickMilliseconds(24 * 3600 * 1000);
        for (int d = 0; d < kDocuments; ++d) {
            QVDocument *document = documents.openUntitled();
            QVDatabase *database = document->database();
            QVProject *project = database->createProject();
            project->setName(QStringLiteral("Project %1").arg(d));
            for (int i = 0; i < kTimersPerDocument; ++i) {
                QVTimer *timer = database->createTimer();
                timer->setName(QStringLiteral("Timer %1").arg(i));
                timer->setProject(project);
            }
            // Saved, as documents with running timers soon are (the saved
            // copy has objects of its own).
            platform::StoreError error;
            if (!document->saveToUrl(QUrl::fromLocalFile(documents.filePath(QStringLiteral("doc%1.qvdb").arg(d))),
                                     platform::Document::SaveOperation::SaveAs, &error))
                qFatal("not saved: %s", qPrintable(error.message()));
            timers.append(document->database()->getTimers());
        }
        for (QVTimer *timer : std::as_const(timers))
            pool->addTimer(timer);
        QCoreApplication::processEvents();
    }
    ~Fixture()
    {
        pool->stopTimers();
    }
};

Fixture *g_fixture = nullptr;

void BM_TimersTickTwoHundredInFiveDocuments(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const qint64 before = f.timers.first()->secondsIntegerValue();
    qint64 steps = 0;
    for (auto _ : state) {
        f.pool->handleTimersUpdate();
        ++steps;
    }
    state.counters["timers"] = double(f.pool->timersInPool().size());
    if (f.timers.first()->secondsIntegerValue() != before + steps * QVTimersPool::SecondsPerTick)
        state.SkipWithError("a step did not add its 20 seconds");
}
BENCHMARK(BM_TimersTickTwoHundredInFiveDocuments)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_fixture);
}
