// The step the timers pool has the main thread take at every tick: 200
// running timers spread over 5 open, saved document windows (goal: under 5 ms
// on the main thread).
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/QVApplication.h"
#include "app/QVDocument.h"
#include "model/QVDatabase.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/WindowRestoration.h"
#include "screens/projects/QVTimersPool.h"
#include "templates/FHTemplateClasses.h"

namespace {

constexpr int kDocuments = 5;
constexpr int kTimersPerDocument = 40;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::WindowRestoration> restoration;
    std::unique_ptr<platform::DocumentController> controller;
    QList<QVTimer *> timers;
    std::unique_ptr<QVTimersPool> pool;

    Fixture()
    {
        if (!platform::Application::existing())
            new QVApplication(qApp);
        defaults = std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        restoration = std::make_unique<platform::WindowRestoration>(dir.filePath(QStringLiteral("state")));
        QVDocument::setWindowRestoration(restoration.get());
        controller = std::make_unique<platform::DocumentController>([] { return std::make_unique<QVDocument>(); },
                                                                   defaults.get());
        // A pool of its own whose thread never ticks: the benchmark takes the steps.
        pool = std::make_unique<QVTimersPool>();
        pool->setTickMilliseconds(24 * 3600 * 1000);
        for (int d = 0; d < kDocuments; ++d) {
            platform::StoreError error;
            auto *document = qobject_cast<QVDocument *>(controller->openUntitledDocumentAndDisplay(true, &error));
            if (!document)
                qFatal("no document: %s", qPrintable(error.message()));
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
            if (!document->saveToUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("doc%1.qvdb").arg(d))),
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
        controller->closeAllDocuments();
        QCoreApplication::processEvents();
        QVDocument::setWindowRestoration(nullptr);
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
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    FHTemplateClasses::registerWithDocumentModel();
    benchmark::Initialize(&argc, argv);
    auto fixture = std::make_unique<Fixture>();
    g_fixture = fixture.get();
    benchmark::RunSpecifiedBenchmarks();
    g_fixture = nullptr;
    fixture.reset();
    benchmark::Shutdown();
    return 0;
}
