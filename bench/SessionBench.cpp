// What a user waits for the first time in a session, on the reference
// document of 100,000 invoices (see GeneratedDocument.h): every session is a
// new process that runs the application's own start-up (QVMain::run, through
// bench/child/SessionChild.cpp) on a fresh profile with the document named on
// the command line, and plays one user's inputs once its invoices are
// painted. A figure is the wall time from the input to the first paint that
// shows its result; the main thread's processor time goes beside it.
//
// - The first switch to a screen: a click on its row in the sidebar, right
//   after the invoices are painted (goal 200 ms in every session); back to
//   the invoices screen is the second switch, after one to the clients.
// - The first build of a report in a session, over all time: the reports
//   screen shown (this month's report of projects, as every session first
//   shows it), all time chosen as one period (the projects' report built
//   again: the figure of the projects), then the report chosen in its
//   pop-up (the figure of the others). Beside it, the raw baseline: the same
//   figures by plain SQL, on a new connection to the same file (goals 300 ms
//   and 3 times the baseline).
//
// - The first followed commit of a session: another program commits a change
//   of 1 or 100 lines right after the invoices are painted (the opening's
//   own work still under way), and the window follows it in place through
//   its idle watch; the figure is the longest the main thread did not answer
//   from the commit to the paint that shows it (goal 100 ms). Beside it, the
//   baseline: the same figure of the session's second follow, of as many
//   other lines (what every later follow costs).
//
// - What a user meets of another program's change and of Add, measured as a
//   probe inside the application sees it: the longest gap between two ticks
//   of a 10 ms timer of the window's thread (the application's own window
//   painting its cards and status bar), from the input to a second after
//   the paint that shows its result. Another program, the sqlite3 shell,
//   makes an index (the file read again whole), changes 20,000 lines (read
//   again whole too) or 1 line (the session's first follow); or Add is
//   clicked once the opening's check has answered. The session runs on two
//   cores (goal 100 ms), beside the same unpinned as the baseline; the
//   longest the main thread did not answer a queued call
//   (bench/StallMeter.h) goes beside it, and how long the main thread waited
//   for a core while it could run (other programs on the same two cores).
//
// The sessions of a benchmark run one after the other, the raw baseline
// before or after the session in turns; the counters are medians over the
// sessions, and the slowest session.

#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "BenchChild.h"
#include "GeneratedDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Timing {
    double wallMs = -1;
    double cpuMs = -1;
    // The longest the main thread did not answer, where the step says.
    double stallMs = -1;
    // The longest gap of the window thread's 10 ms heartbeat, where the
    // step says.
    double heartbeatMs = -1;
    // How long the main thread waited for a core while it could run, where
    // the step says.
    double queuedMs = -1;
};

// One session of the application with `steps`; the timing of the line that
// starts with `answer` (the last one such), negative when the session
// failed; every such line's in `every` when given.
Timing session(const QStringList &steps, const QString &document, const QString &answer,
               std::vector<Timing> *every = nullptr)
{
    QTemporaryDir home;
    QProcess child;
    child.setProcessEnvironment(BenchChild::environment(QDir(home.path())));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_session_child"),
                steps + QStringList{QStringLiteral("--"), document});
    Timing timing;
    if (!child.waitForFinished(180000) || child.exitCode() != 0)
        return timing;
    for (const QString &text : QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!text.startsWith(answer + QLatin1Char(' ')))
            continue;
        const QStringList parts = text.mid(answer.size() + 1).split(QLatin1Char(' '));
        timing.wallMs = parts.value(0).toDouble() / 1e6;
        timing.cpuMs = parts.value(1).toDouble() / 1e6;
        timing.stallMs = parts.size() > 2 ? parts.value(2).toDouble() / 1e6 : -1;
        timing.heartbeatMs = parts.size() > 3 ? parts.value(3).toDouble() / 1e6 : -1;
        timing.queuedMs = parts.size() > 4 ? parts.value(4).toDouble() / 1e6 : -1;
        if (every)
            every->push_back(timing);
    }
    return timing;
}

struct Samples {
    std::vector<double> wall, cpu, raw;
    void report(benchmark::State &state) const
    {
        state.counters["wall_ms"] = BenchChild::median(wall);
        state.counters["cpu_ms"] = BenchChild::median(cpu);
        state.counters["worst_ms"] = wall.empty() ? 0 : *std::max_element(wall.begin(), wall.end());
        if (!raw.empty())
            state.counters["raw_ms"] = BenchChild::median(raw);
    }
};

// Sessions of each benchmark in a round.
constexpr int SessionsPerRound = 6;

const char *const Screens[] = {"clients", "projects", "reports", "recurring", "invoices"};

void BM_FirstSwitch(benchmark::State &state)
{
    const QString screen = QString::fromLatin1(Screens[state.range(0)]);
    QTemporaryDir dir;
    const QString document = benchdocument::copyOfReferenceDocument(dir.path(), int(state.range(1)));
    QStringList steps;
    // Back to the invoices: from the screen most sessions switch to first.
    if (screen == QLatin1String("invoices"))
        steps << QStringLiteral("--switch") << QStringLiteral("clients");
    steps << QStringLiteral("--switch") << screen;
    // Once untimed: the document as the application leaves it after its
    // first opening, and the programs read from the disk.
    if (session(steps, document, QStringLiteral("switch ") + screen).wallMs < 0) {
        state.SkipWithError("the session did not show the screen");
        return;
    }
    Samples samples;
    for (auto _ : state) {
        const Timing timing = session(steps, document, QStringLiteral("switch ") + screen);
        if (timing.wallMs < 0) {
            state.SkipWithError("the session did not show the screen");
            return;
        }
        samples.wall.push_back(timing.wallMs);
        samples.cpu.push_back(timing.cpuMs);
        state.SetIterationTime(timing.wallMs / 1e3);
    }
    samples.report(state);
    state.SetLabel(screen.toStdString());
}
BENCHMARK(BM_FirstSwitch)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SessionsPerRound);

// ---- Reports --------------------------------------------------------------

// All time in the reference documents, as the session child sets it.
constexpr double AllTimeFrom = 1.0e9;
constexpr double AllTimeTo = 4.2e9;

// Runs `sql` with the period bound to ?1 and ?2 and ?3 to now, every row
// handed to `row`; false when it cannot run.
bool eachRow(sqlite3 *db, const char *sql, const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return false;
    }
    sqlite3_bind_double(statement, 1, AllTimeFrom);
    sqlite3_bind_double(statement, 2, AllTimeTo);
    sqlite3_bind_double(statement, 3, double(std::time(nullptr)));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

std::string text(sqlite3_stmt *statement, int column)
{
    const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return value ? std::string(value, size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

// A line's total as the lists show it: price less discount, times the
// quantity, or the hours of a timer.
#define LINE_TOTAL                                                                                                   \
    "CAST(l.price AS REAL) * (1 - COALESCE(CAST(l.discount AS REAL), 0)) * "                                        \
    "CASE WHEN l.z_ent = (SELECT id FROM zentity WHERE name = 'Timer') THEN COALESCE(l.seconds, 0) / 3600.0 "       \
    "ELSE COALESCE(CAST(l.quantity AS REAL), 0) END"
// An invoice's currency: its client's, else the default one.
#define INVOICE_CURRENCY                                                                                             \
    "COALESCE((SELECT code FROM Currency WHERE z_pk = c.currency), "                                                 \
    "(SELECT code FROM Currency WHERE isDefault = 1 LIMIT 1))"
#define ORDINARY_INVOICE "i.z_ent = (SELECT id FROM zentity WHERE name = 'Invoice')"

// The figures of each report over all time by plain SQL, as a program that
// knows the file would read them: the rows the report lists with what they
// show, and the sums it adds up, in doubles. False when a statement failed.
bool rawReport(int type, const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    std::map<std::string, double> sums;
    std::vector<std::string> texts;
    bool ok = true;
    switch (type) {
    case 1: // Projects: each project due in the period, its client and notes, the price and time of its lines.
        ok = eachRow(db,
                     "SELECT p.name, c.fullName, p.dueDate, p.notes, " INVOICE_CURRENCY ", "
                     "(SELECT SUM(" LINE_TOTAL ") FROM Item l WHERE l.project = p.z_pk), "
                     "(SELECT SUM(l.seconds) FROM Item l WHERE l.project = p.z_pk) "
                     "FROM Project p LEFT JOIN Client c ON c.z_pk = p.client "
                     "WHERE p.dueDate >= ?1 AND p.dueDate < ?2 ORDER BY p.dueDate",
                     [&](sqlite3_stmt *row) {
                         texts.push_back(text(row, 0) + text(row, 1) + text(row, 3));
                         sums[text(row, 4)] += sqlite3_column_double(row, 5);
                     });
        break;
    case 2: // Invoices: each invoice dated in the period with its client, discount, tax and amount.
        ok = eachRow(db,
                     "SELECT i.identification, c.fullName, i.date, i.totalDiscount, i.totalTaxes, i.total, "
                     INVOICE_CURRENCY " FROM Invoice i LEFT JOIN Client c ON c.z_pk = i.client "
                     "WHERE " ORDINARY_INVOICE " AND i.date >= ?1 AND i.date < ?2 ORDER BY i.date, i.identification",
                     [&](sqlite3_stmt *row) {
                         texts.push_back(text(row, 0) + text(row, 1));
                         sums[text(row, 6) + " discount"] += sqlite3_column_double(row, 3);
                         sums[text(row, 6) + " tax"] += sqlite3_column_double(row, 4);
                         sums[text(row, 6)] += sqlite3_column_double(row, 5);
                     });
        break;
    case 3: // Payments: each payment of the period with its invoice's number and client.
        ok = eachRow(db,
                     "SELECT p.date, i.identification, c.fullName, p.amount, p.currencyCode FROM Payment p "
                     "LEFT JOIN Invoice i ON i.z_pk = p.invoice LEFT JOIN Client c ON c.z_pk = i.client "
                     "WHERE p.date >= ?1 AND p.date < ?2 ORDER BY p.date",
                     [&](sqlite3_stmt *row) {
                         texts.push_back(text(row, 1) + text(row, 2));
                         sums[text(row, 4)] += sqlite3_column_double(row, 3);
                     });
        break;
    case 4: // Billed & Collected: per currency, the invoices sent or paid and the payments of the period.
        ok = eachRow(db,
                     "SELECT " INVOICE_CURRENCY ", SUM(CAST(i.total AS REAL)) FROM Invoice i "
                     "LEFT JOIN Client c ON c.z_pk = i.client WHERE " ORDINARY_INVOICE
                     " AND i.date >= ?1 AND i.date < ?2 AND i.status IN (2, 3) GROUP BY 1",
                     [&](sqlite3_stmt *row) { sums[text(row, 0) + " billed"] += sqlite3_column_double(row, 1); })
            && eachRow(db,
                       "SELECT p.currencyCode, SUM(CAST(p.amount AS REAL)) FROM Payment p "
                       "WHERE p.date >= ?1 AND p.date < ?2 GROUP BY 1",
                       [&](sqlite3_stmt *row) { sums[text(row, 0) + " collected"] += sqlite3_column_double(row, 1); });
        break;
    case 5: { // Clients Summary: per client, its invoices and its projects' ones dated in the period (invoiced,
              // paid, unpaid, overdue), and its projects' lines not invoiced yet.
        struct Figures {
            std::string name, currency;
            double invoiced = 0, paid = 0, unpaid = 0, overdue = 0, uninvoiced = 0;
        };
        std::map<qint64, Figures> clients;
        std::map<qint64, qint64> projectClients;
        ok = eachRow(db,
                     "SELECT c.z_pk, c.fullName, " INVOICE_CURRENCY " FROM Client c",
                     [&](sqlite3_stmt *row) {
                         clients[sqlite3_column_int64(row, 0)] = Figures{text(row, 1), text(row, 2)};
                     })
            && eachRow(db, "SELECT z_pk, client FROM Project",
                       [&](sqlite3_stmt *row) { projectClients[sqlite3_column_int64(row, 0)] = sqlite3_column_int64(row, 1); })
            && eachRow(db,
                       "SELECT i.client, i.project, CAST(i.total AS REAL), i.status, i.dueDate < ?3, "
                       "(SELECT SUM(CAST(p.amount AS REAL)) FROM Payment p WHERE p.invoice = i.z_pk) FROM Invoice i "
                       "WHERE " ORDINARY_INVOICE " AND i.date >= ?1 AND i.date < ?2",
                       [&](sqlite3_stmt *row) {
                           const double total = sqlite3_column_double(row, 2);
                           const double payments = sqlite3_column_double(row, 5);
                           const bool paidStatus = sqlite3_column_int(row, 3) == 3;
                           const double owed = paidStatus ? 0 : std::max(0.0, total - payments);
                           const qint64 client = sqlite3_column_int64(row, 0);
                           const auto project = projectClients.find(sqlite3_column_int64(row, 1));
                           const auto add = [&](qint64 owner) {
                               Figures &figures = clients[owner];
                               figures.invoiced += total;
                               figures.paid += paidStatus ? std::max(total, payments) : payments;
                               figures.unpaid += owed;
                               figures.overdue += sqlite3_column_int(row, 4) ? owed : 0;
                           };
                           add(client);
                           // An invoice of a project counts for the project's client too.
                           if (project != projectClients.end() && project->second != client)
                               add(project->second);
                       })
            && eachRow(db,
                       "SELECT p.client, SUM(" LINE_TOTAL ") FROM Item l JOIN Project p ON p.z_pk = l.project "
                       "WHERE l.invoice IS NULL AND p.dueDate >= ?1 AND p.dueDate < ?2 GROUP BY p.client",
                       [&](sqlite3_stmt *row) { clients[sqlite3_column_int64(row, 0)].uninvoiced += sqlite3_column_double(row, 1); });
        for (const auto &[key, figures] : clients) {
            texts.push_back(figures.name);
            sums[figures.currency] += figures.invoiced + figures.paid + figures.unpaid + figures.overdue + figures.uninvoiced;
        }
        break;
    }
    default: ok = false;
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(sums);
    benchmark::DoNotOptimize(texts);
    return ok && (!texts.empty() || !sums.empty());
}

// The first build of the report over all time in a fresh session (see the
// head of the file), and the same figures by plain SQL on a new connection,
// the two one after the other in turns.
void BM_FirstReportAllTime(benchmark::State &state)
{
    const int type = int(state.range(0));
    QTemporaryDir dir;
    const QString document = benchdocument::copyOfReferenceDocument(dir.path(), int(state.range(1)));
    const QStringList steps{QStringLiteral("--switch"), QStringLiteral("reports"), QStringLiteral("--report"),
                            QString::number(type)};
    const QString answer = QStringLiteral("report ") + QString::number(type);
    if (session(steps, document, answer).wallMs < 0 || !rawReport(type, document)) {
        state.SkipWithError("the report was not shown");
        return;
    }
    Samples samples;
    bool sessionFirst = true;
    for (auto _ : state) {
        double raw = 0;
        Timing timing;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == sessionFirst) {
                timing = session(steps, document, answer);
            } else {
                const qint64 started = BenchChild::monotonicNanoseconds();
                if (!rawReport(type, document)) {
                    state.SkipWithError("the plain statements failed");
                    return;
                }
                raw = double(BenchChild::monotonicNanoseconds() - started) / 1e6;
            }
        }
        sessionFirst = !sessionFirst;
        if (timing.wallMs < 0) {
            state.SkipWithError("the session did not show the report");
            return;
        }
        samples.wall.push_back(timing.wallMs);
        samples.cpu.push_back(timing.cpuMs);
        samples.raw.push_back(raw);
        state.SetIterationTime(timing.wallMs / 1e3);
    }
    samples.report(state);
}
BENCHMARK(BM_FirstReportAllTime)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SessionsPerRound);

// ---- Following another program ---------------------------------------------

// The first and the second follow of another program's commit of `lines`
// lines in a fresh session (see the head of the file).
void BM_FirstFollow(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QTemporaryDir dir;
    const QString count = QString::number(lines);
    const QStringList steps{QStringLiteral("--follow"), count, QStringLiteral("--follow"), count};
    const QString answer = QStringLiteral("follow ") + count;
    Samples samples;
    std::vector<double> stalls;
    std::vector<double> laterStalls;
    for (auto _ : state) {
        // Each session on the document as the reference left it, so that
        // every first follow meets the same file.
        for (const char *left : {"-wal", "-shm"})
            QFile::remove(QDir(dir.path()).filePath(QStringLiteral("copy-%1.qvdb").arg(state.range(1)) + QLatin1String(left)));
        const QString copy = benchdocument::copyOfReferenceDocument(dir.path(), int(state.range(1)));
        std::vector<Timing> follows;
        session(steps, copy, answer, &follows);
        if (follows.size() != 2 || follows[0].stallMs < 0 || follows[1].stallMs < 0) {
            state.SkipWithError("the session did not follow the commits");
            return;
        }
        const Timing &first = follows[0];
        const Timing &second = follows[1];
        samples.wall.push_back(first.wallMs);
        samples.cpu.push_back(first.cpuMs);
        stalls.push_back(first.stallMs);
        laterStalls.push_back(second.stallMs);
        state.SetIterationTime(first.wallMs / 1e3);
    }
    samples.report(state);
    state.counters["longest_stall_ms"] = BenchChild::median(stalls);
    state.counters["worst_stall_ms"] = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
    state.counters["later_longest_stall_ms"] = BenchChild::median(laterStalls);
}
BENCHMARK(BM_FirstFollow)
    ->ArgNames({"lines", "invoices"})
    ->ArgsProduct({{1, 100}, {10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SessionsPerRound);

// ---- What a user meets ------------------------------------------------------

// The changes of BM_UserStall: their steps and the answer they print.
const struct {
    const char *option;
    const char *value;
    const char *answer;
} UserChanges[] = {
    {"--outside", "index", "outside index"},
    {"--outside", "20000", "outside 20000"},
    {"--outside", "1", "outside 1"},
    {"--add", nullptr, "add"},
};

// Another program's index, change of 20,000 lines or of 1 line (the first
// follow of a session), or Add, in a fresh session on `cores` cores (0: as
// many as the machine gives), as a probe of the application sees it (see the
// head of the file).
void BM_UserStall(benchmark::State &state)
{
    const auto &change = UserChanges[state.range(0)];
    const int cores = int(state.range(2));
    QTemporaryDir dir;
    QStringList steps;
    if (cores > 0)
        steps << QStringLiteral("--cores") << QString::number(cores);
    steps << QString::fromLatin1(change.option);
    if (change.value)
        steps << QString::fromLatin1(change.value);
    const QString answer = QString::fromLatin1(change.answer);
    std::vector<double> heartbeats, stalls, queued;
    Samples samples;
    for (auto _ : state) {
        // Each session on the document as the reference left it.
        for (const char *left : {"-wal", "-shm"})
            QFile::remove(QDir(dir.path()).filePath(QStringLiteral("copy-%1.qvdb").arg(state.range(1)) + QLatin1String(left)));
        const QString copy = benchdocument::copyOfReferenceDocument(dir.path(), int(state.range(1)));
        const Timing timing = session(steps, copy, answer);
        if (timing.wallMs < 0 || timing.heartbeatMs < 0) {
            state.SkipWithError("the session did not show the change");
            return;
        }
        samples.wall.push_back(timing.wallMs);
        samples.cpu.push_back(timing.cpuMs);
        heartbeats.push_back(timing.heartbeatMs);
        stalls.push_back(timing.stallMs);
        queued.push_back(timing.queuedMs);
        state.SetIterationTime(timing.wallMs / 1e3);
    }
    samples.report(state);
    state.counters["queued_ms"] = BenchChild::median(queued);
    state.counters["heartbeat_ms"] = BenchChild::median(heartbeats);
    state.counters["worst_heartbeat_ms"] = heartbeats.empty() ? 0 : *std::max_element(heartbeats.begin(), heartbeats.end());
    state.counters["stall_ms"] = BenchChild::median(stalls);
}
BENCHMARK(BM_UserStall)
    ->ArgNames({"change", "invoices", "cores"})
    ->ArgsProduct({{0, 1, 2, 3}, {100000}, {2, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SessionsPerRound / 2);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QCoreApplication>(argc, argv);
}
