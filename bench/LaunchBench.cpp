// Launching the application, from the start of the process to its invoices
// screen painted (offscreen platform), against a plain Qt program that reads
// the same invoices with SQLite into a shown table (bench/raw/RawLaunch.cpp,
// linked with Qt and SQLite alone, its heap set up as the application's):
// with the reference document (see GeneratedDocument.h) of 1,000, 10,000 and
// 100,000 invoices,
// - on a fresh profile, the document named on the command line;
// - on a returning profile, the document open at the last quit and restored
//   with its window (no argument);
// and a fresh profile without a document, to the welcome window painted
// (the plain program shows an empty table).
//
// Each run starts a child process: bench/child/SessionChild.cpp, which runs
// the application's own start-up (QVMain::run, what main() runs) and only
// watches its paints, or the plain program. The child tells the moment after
// its first paint that shows invoices (cards or table rows of the invoices
// screen; with no document, the first paint of a window) and its peak
// memory; the time counts from just before the child is started, so loading
// each program and its libraries counts. The application then quits as at a
// termination request (saving what a quit saves, the open documents for the
// next launch among it). Every iteration starts the application and the
// plain program one after the other, in turns which one first; the figures
// are the medians of the iterations.

#include <benchmark/benchmark.h>

#include "BenchChild.h"
#include "GeneratedDocument.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

struct Launch {
    double seconds = -1;
    double peakMiB = 0;
};

// One launch of `program`: the seconds from the process start to the paint,
// and the peak memory; negative seconds when the child failed.
Launch launchOnce(const QString &program, const QStringList &arguments, const QDir &home)
{
    QProcess child;
    child.setProcessEnvironment(BenchChild::environment(home));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = BenchChild::monotonicNanoseconds();
    child.start(program, arguments);
    Launch launch;
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return launch;
    // The application's child says "painted <moment> <peak>", the plain
    // program "<moment> <peak>".
    QStringList answer = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (answer.value(0) == QLatin1String("painted"))
        answer.removeFirst();
    bool ok = false;
    const qint64 shown = answer.value(0).toLongLong(&ok);
    if (!ok || shown <= started)
        return launch;
    launch.seconds = double(shown - started) / 1e9;
    launch.peakMiB = answer.value(1).toDouble() / 1024.0;
    return launch;
}

QString childProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_session_child");
}

QString rawProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_raw_launch");
}

// The plain program's statement: every invoice (no recurring one) with its
// client's name, in the order of the screen (by due date).
QString rawStatement(const QString &path)
{
    auto store = benchdocument::openStore(path);
    const int invoice = store->entityId(store->model().entityNamed(QStringLiteral("Invoice")));
    return QStringLiteral("SELECT i.identification, c.fullName, i.date, i.dueDate, i.total, i.status "
                          "FROM \"Invoice\" i LEFT JOIN \"Client\" c ON c.z_pk = i.client "
                          "WHERE i.z_ent = %1 ORDER BY i.dueDate")
        .arg(invoice);
}

// Launches of each program in a round: a launch varies by a third from one
// to the next on a busy machine, and the round's median of a few flipped the
// goals' verdicts from run to run.
constexpr int LaunchesPerRound = 12;

// The profile the application starts with: a fresh one for every launch, or
// one kept from launch to launch (its first launch, untimed, opens the
// document, which the later ones find open at the last quit).
enum class Profile { Fresh, Returning };

// The application and the plain program launched in turn; `application` and
// `raw` are their arguments (the application's, for a returning profile,
// those of its first launch).
void launchBoth(benchmark::State &state, Profile profile, const QStringList &application, const QStringList &raw)
{
    QTemporaryDir kept;
    std::unique_ptr<QTemporaryDir> fresh;
    auto home = [&]() -> QDir {
        if (profile == Profile::Returning)
            return QDir(kept.path());
        fresh = std::make_unique<QTemporaryDir>();
        return QDir(fresh->path());
    };
    const QString self = childProgram();
    // One untimed launch of each first, so that no side pays alone for
    // reading the programs and the document from the disk; it leaves the
    // returning profile its open document.
    if (launchOnce(self, application, home()).seconds < 0 || launchOnce(rawProgram(), raw, home()).seconds < 0) {
        state.SkipWithError("a program could not show the invoices");
        return;
    }
    const QStringList arguments = profile == Profile::Returning ? QStringList() : application;
    std::vector<double> appSeconds, rawSeconds, appMiB, rawMiB;
    bool applicationFirst = true;
    for (auto _ : state) {
        Launch a, r;
        if (applicationFirst) {
            a = launchOnce(self, arguments, home());
            r = launchOnce(rawProgram(), raw, home());
        } else {
            r = launchOnce(rawProgram(), raw, home());
            a = launchOnce(self, arguments, home());
        }
        applicationFirst = !applicationFirst;
        if (a.seconds < 0 || r.seconds < 0) {
            state.SkipWithError("a program could not show the invoices");
            return;
        }
        appSeconds.push_back(a.seconds);
        rawSeconds.push_back(r.seconds);
        appMiB.push_back(a.peakMiB);
        rawMiB.push_back(r.peakMiB);
        state.SetIterationTime(a.seconds);
    }
    state.counters["app_ms"] = BenchChild::median(appSeconds) * 1e3;
    state.counters["raw_ms"] = BenchChild::median(rawSeconds) * 1e3;
    state.counters["app_peak_mib"] = BenchChild::median(appMiB);
    state.counters["raw_peak_mib"] = BenchChild::median(rawMiB);
}

void launchDocument(benchmark::State &state, Profile profile)
{
    QTemporaryDir dir;
    const QString document = benchdocument::copyOfReferenceDocument(dir.path(), int(state.range(0)));
    launchBoth(state, profile, {document}, {document, rawStatement(document)});
}

void BM_LaunchFreshProfile(benchmark::State &state)
{
    launchDocument(state, Profile::Fresh);
}
BENCHMARK(BM_LaunchFreshProfile)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(LaunchesPerRound);

void BM_LaunchReturningProfile(benchmark::State &state)
{
    launchDocument(state, Profile::Returning);
}
BENCHMARK(BM_LaunchReturningProfile)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(LaunchesPerRound);

// A fresh profile and no document: the welcome window. The plain program
// reads a file with an empty table of invoices.
void BM_LaunchToWelcomeWindow(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("empty.sqlite"));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "CREATE TABLE invoice (z_pk INTEGER PRIMARY KEY, number TEXT, client TEXT, date REAL, "
                     "dueDate REAL, total TEXT, status INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    launchBoth(state, Profile::Fresh, {},
               {file, QStringLiteral("SELECT number, client, date, dueDate, total, status FROM invoice ORDER BY dueDate")});
}
BENCHMARK(BM_LaunchToWelcomeWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(LaunchesPerRound);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
