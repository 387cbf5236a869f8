// Launching the application, from the start of the process to its invoices
// screen painted (offscreen platform), against a plain Qt program that reads
// the same invoices with SQLite into a shown table (bench/raw/RawLaunch.cpp,
// linked with Qt and SQLite alone): with the reference document (see
// GeneratedDocument.h) of 1,000, 10,000 and 100,000 invoices, and with a new
// empty document.
//
// Each run starts a child process: bench/child/LaunchChild.cpp, which starts
// as the application does and links what it links (and nothing of the
// benchmark), or the plain program. The child tells the moment after its
// first paint that shows invoices (cards or table rows of the invoices
// screen; for an empty document the window's first paint) and its peak
// memory; the time counts from just before the child is started, so loading
// each program and its libraries counts. Every iteration starts the
// application and the plain program one after the other, in turns which one
// first; the figures are the medians of the iterations.

#include <benchmark/benchmark.h>

#include "GeneratedDocument.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ctime>
#include <vector>

namespace {

qint64 monotonicNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const char *const EmptyDocument = "--empty";

struct Launch {
    double seconds = -1;
    double peakMiB = 0;
};

// One launch of `program`: the seconds from the process start to the paint,
// and the peak memory; negative seconds when the child failed.
Launch launchOnce(const QString &program, const QStringList &arguments, const QTemporaryDir &home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNanoseconds();
    child.start(program, arguments);
    Launch launch;
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return launch;
    const QStringList answer = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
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
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_launch_child");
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The application and the plain program launched in turn; `application` and
// `raw` are their arguments.
void launchBoth(benchmark::State &state, const QStringList &application, const std::function<QStringList()> &raw)
{
    QTemporaryDir home;
    const QString self = childProgram();
    // One untimed launch of each first, so that no side pays alone for
    // reading the programs and the document from the disk.
    if (launchOnce(self, application, home).seconds < 0 || launchOnce(rawProgram(), raw(), home).seconds < 0) {
        state.SkipWithError("a program could not show the invoices");
        return;
    }
    std::vector<double> appSeconds, rawSeconds, appMiB, rawMiB;
    bool applicationFirst = true;
    for (auto _ : state) {
        Launch a, r;
        if (applicationFirst) {
            a = launchOnce(self, application, home);
            r = launchOnce(rawProgram(), raw(), home);
        } else {
            r = launchOnce(rawProgram(), raw(), home);
            a = launchOnce(self, application, home);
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
    state.counters["app_ms"] = median(appSeconds) * 1e3;
    state.counters["raw_ms"] = median(rawSeconds) * 1e3;
    state.counters["app_peak_mib"] = median(appMiB);
    state.counters["raw_peak_mib"] = median(rawMiB);
}

void BM_LaunchAndShowDocument(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString document = benchdocument::copyOfReferenceDocument(dir.path(), int(state.range(0)));
    const QString statement = rawStatement(document);
    launchBoth(state, {document}, [&] { return QStringList{document, statement}; });
}
BENCHMARK(BM_LaunchAndShowDocument)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(LaunchesPerRound);

// A new untitled document; the plain program reads a file with an empty
// table of invoices.
void BM_LaunchWithEmptyDocument(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("empty.sqlite"));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "CREATE TABLE invoice (z_pk INTEGER PRIMARY KEY, number TEXT, client TEXT, date REAL, "
                     "dueDate REAL, total TEXT, status INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const QStringList raw{file, QStringLiteral("SELECT number, client, date, dueDate, total, status FROM invoice "
                                              "ORDER BY dueDate")};
    launchBoth(state, {QString::fromLatin1(EmptyDocument)}, [&] { return raw; });
}
BENCHMARK(BM_LaunchWithEmptyDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(LaunchesPerRound);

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
