// Another program writing the open document at random moments, on the
// reference document of 10,000 and of 100,000 invoices: each iteration plays
// one more seed (see OutsideWritesRace.h) on a fresh copy and counts what
// did not agree with the file once settled (goal: nothing, ever). The time
// is that of the whole play (opening, screens, reports, saves and the
// settling after the other program's commits), a figure to watch rather than
// a goal.

#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "GeneratedDocument.h"
#include "OutsideWritesRace.h"
#include "StallMeter.h"

#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/store/Context.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <limits>
#include <random>
#include <ctime>

namespace {

void BM_OutsideWrites_EveryScreenEndsOnTheFilesState(benchmark::State &state)
{
    const int invoices = int(state.range(0));
    QTemporaryDir folder;
    unsigned seed = 100;
    int disagreements = 0;
    int commits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = benchdocument::copyOfReferenceDocument(folder.path(), invoices);
        auto documents = std::make_unique<BenchDocuments>();
        state.ResumeTiming();
        int made = 0;
        const QStringList found = outsidewrites::play(documents->controller(), path, ++seed, &made);
        state.PauseTiming();
        commits += made;
        disagreements += int(found.size());
        for (const QString &line : found)
            std::fprintf(stderr, "seed %u: %s\n", seed, qPrintable(line));
        documents.reset();
        state.ResumeTiming();
    }
    state.counters["disagreements"] = disagreements;
    state.counters["commits"] = commits;
    if (disagreements > 0)
        state.SkipWithError("a screen did not end on the file's state");
}
BENCHMARK(BM_OutsideWrites_EveryScreenEndsOnTheFilesState)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// The processor time of the whole process so far (every thread of it), in
// seconds.
double idleProcessSeconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What the idle watch costs a window nobody touches, as the application pays
// it: the processor time of the whole process (every thread, the timer's
// wake-ups and whatever they set going) over one second of the event loop
// waiting, with the document of 10,000 invoices open in its shown window and
// the watch running as the application runs it. Each iteration is such a
// second, and its time is the processor time that second took; each is
// followed by the baseline, a second of the same process, document and
// window with no watch (baseline_cpu_us_per_idle_second), so that both meet
// the same background work. The watch's own cost is their difference
// (watch_cpu_us_per_idle_second).
void BM_OutsideWrites_IdleWatchSecond(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = benchdocument::copyOfReferenceDocument(folder.path(), int(state.range(0)));
    auto documents = std::make_unique<BenchDocuments>();
    QVDocument *document = documents->open(path);
    if (!document) {
        state.SkipWithError("the document did not open");
        return;
    }
    // One idle second, the watch at `interval` (0: none); its processor time.
    const auto idleSecond = [document](int interval) {
        document->setWatchInterval(interval);
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        const double before = idleProcessSeconds();
        loop.exec();
        return idleProcessSeconds() - before;
    };
    // The opening's own work in the background (the check of the file's
    // pages, the first paint's followers) over before the first second.
    for (int i = 0; i < 3; ++i)
        idleSecond(platform::Document::WatchMilliseconds);
    double watching = 0;
    double baseline = 0;
    for (auto _ : state) {
        const double spent = idleSecond(platform::Document::WatchMilliseconds);
        state.SetIterationTime(spent);
        watching += spent;
        state.PauseTiming();
        baseline += idleSecond(0);
        state.ResumeTiming();
    }
    const double seconds = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_us_per_idle_second"] = watching * 1e6 / seconds;
    state.counters["baseline_cpu_us_per_idle_second"] = baseline * 1e6 / seconds;
    state.counters["watch_cpu_us_per_idle_second"] = (watching - baseline) * 1e6 / seconds;
    documents.reset();
}
BENCHMARK(BM_OutsideWrites_IdleWatchSecond)
    ->Arg(10000)
    ->ArgName("invoices")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(8);

// What a window on show waits while another program commits one row: a
// line's quantity changed, on the reference document of 100,000 invoices
// with the invoices' list on show. Timed from the commit to the window
// painted with it, the idle watch's wake-up included (its pause made 1 ms,
// so that the timer fires at once), in three rows with the same settings:
// the commit followed in place (0); the same commit read with the whole file
// (1), as a window did before it followed in place; and the window painted
// with no commit at all (2), the baseline of a paint.
void BM_OutsideWrites_FollowOneRowCommit(benchmark::State &state)
{
    const int invoices = int(state.range(0));
    const int mode = int(state.range(1));
    QTemporaryDir folder;
    const QString path = benchdocument::copyOfReferenceDocument(folder.path(), invoices);
    auto documents = std::make_unique<BenchDocuments>();
    QVDocument *document = documents->open(path);
    platform::Window *window = document ? document->windows().value(0) : nullptr;
    if (!window) {
        state.SkipWithError("the document did not open");
        return;
    }
    document->setWatchInterval(0);
    // Settled: the opening's work (the check of every page, the figures
    // worked out meanwhile) done before the first commit.
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::processEvents();
        if (i > 20 && document->integrityKnown() && !document->isUpdatingCache())
            break;
    }
    sqlite3 *other = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &other) != SQLITE_OK) {
        state.SkipWithError("the other program cannot open the file");
        return;
    }
    sqlite3_busy_timeout(other, 5000);
    int quantity = 1;
    int followed = 0;
    for (auto _ : state) {
        if (mode != 2) {
            const QByteArray sql = "UPDATE \"Item\" SET quantity = '" + QByteArray::number(++quantity)
                + "' WHERE z_pk = (SELECT max(z_pk) FROM \"Item\")";
            if (sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                state.SkipWithError("the other program's commit failed");
                break;
            }
        }
        if (mode == 0) {
            const quint64 before = document->followedInPlace();
            document->setWatchInterval(1);
            while (document->followedInPlace() == before)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            document->setWatchInterval(0);
            ++followed;
        } else if (mode == 1) {
            platform::StoreError error;
            if (!document->revertToContentsOfUrl(document->fileUrl(), &error)) {
                state.SkipWithError("the file was not read again");
                break;
            }
            window = document->windows().value(0);
        }
        QCoreApplication::processEvents();
        if (window)
            window->repaint();
    }
    sqlite3_close(other);
    // Only the row that follows in place follows: the others read the whole
    // file again or take no commit, and count none by design.
    if (mode == 0)
        state.counters["followed_in_place"] = followed;
    documents.reset();
}
BENCHMARK(BM_OutsideWrites_FollowOneRowCommit)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// What a window on show costs while another program commits a change of
// `lines` lines' quantities, each of another invoice, on the reference
// document of 100,000 invoices with the invoices' list on show, through the
// idle watch as the application runs it (a change of more lines than one
// follow takes in place, 20,000, has the file read again whole, as the
// application does): timed from the commit to the
// window painted with the file's totals (the touched invoices' totals
// worked out and written, wherever that is done), with the longest time
// the main thread did not answer meanwhile (longest_stall_ms; goal: 100 ms
// for 1 and 100 lines, the first paint of the document for 4,000). The
// baseline (lines 0) is the same process, document and window, painted
// with no commit. first_paint_ms is the opening of the same document up to
// its first paint, in the same process. read_ahead 0 has the rows of every
// follow read on the window's thread, as before they were read ahead on a
// thread of their own (1, as the application runs).
constexpr int Rounds = 6;

void BM_OutsideWrites_FollowLinesCommit(benchmark::State &state)
{
    const int invoices = int(state.range(0));
    const int lines = int(state.range(1));
    const bool readAhead = state.range(2) != 0;
    QTemporaryDir folder;
    const QString path = benchdocument::copyOfReferenceDocument(folder.path(), invoices);
    auto documents = std::make_unique<BenchDocuments>();
    QElapsedTimer opening;
    opening.start();
    QVDocument *document = documents->open(path);
    QCoreApplication::processEvents();
    platform::Window *window = document ? document->windows().value(0) : nullptr;
    if (window)
        window->repaint();
    const double firstPaint = double(opening.nsecsElapsed()) / 1e6;
    if (!window) {
        state.SkipWithError("the document did not open");
        return;
    }
    document->setWatchInterval(0);
    if (!readAhead)
        document->setFollowReadAheadEntries(std::numeric_limits<qint64>::max());
    // Settled: the opening's work (the check of every page, the figures
    // worked out meanwhile) done before the first commit. The check runs on
    // a thread of its own and posts nothing while it runs: the loop waits
    // for it by the clock, as events alone would pass in no time.
    QElapsedTimer settling;
    settling.start();
    for (int i = 0; settling.elapsed() < 60000; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (i > 20 && document->integrityKnown() && !document->isUpdatingCache())
            break;
        QThread::msleep(5);
    }
    sqlite3 *other = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &other) != SQLITE_OK) {
        state.SkipWithError("the other program cannot open the file");
        return;
    }
    sqlite3_busy_timeout(other, 5000);
    // One line of each of `lines` invoices, other invoices at every
    // iteration: lines the window has not read yet, as most are in a
    // document of 100,000 invoices.
    QList<QByteArray> keys;
    {
        const QByteArray sql = "SELECT min(z_pk) FROM \"Item\" WHERE invoice IS NOT NULL GROUP BY invoice "
                               "ORDER BY invoice DESC LIMIT "
            + QByteArray::number(qint64(lines) * Rounds);
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(other, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
            for (int made = 0; sqlite3_step(s) == SQLITE_ROW; ++made) {
                if (made % std::max(1, lines) == 0)
                    keys.append(QByteArray());
                keys.last() += (keys.last().isEmpty() ? "" : ",") + QByteArray::number(sqlite3_column_int64(s, 0));
            }
        }
        sqlite3_finalize(s);
    }
    // A change of more lines than a round's share of the document touches
    // the same invoices again in a later round, with another quantity.
    if (lines > 0 && keys.isEmpty()) {
        state.SkipWithError("the document has too few invoices with lines");
        return;
    }
    // More rows than one follow takes in place have the file read again
    // whole, on a thread of its own: that is the path measured then.
    const bool readWhole = lines > platform::Context::MostRowsFollowed;
    StallMeter stalls;
    double longest = 0;
    int quantity = 1;
    int followed = 0;
    for (auto _ : state) {
        if (lines > 0) {
            // The other program's own time is not the window's: its commit,
            // made on this thread, counts neither in the time nor as a
            // stall.
            state.PauseTiming();
            const QByteArray sql = "UPDATE \"Item\" SET quantity = '" + QByteArray::number(++quantity)
                + "' WHERE z_pk IN (" + keys.at(followed % keys.size()) + ")";
            const bool committed = sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            QCoreApplication::processEvents();
            stalls.reset();
            state.ResumeTiming();
            if (!committed) {
                state.SkipWithError("the other program's commit failed");
                break;
            }
            const quint64 before = document->followedInPlace();
            const platform::Context *context = document->managedObjectContext();
            document->setWatchInterval(1);
            while (document->followedInPlace() == before && document->managedObjectContext() == context)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            document->setWatchInterval(0);
            if (document->followedInPlace() == before && !readWhole) {
                state.SkipWithError("the commit was not followed in place");
                break;
            }
            ++followed;
            // Until the touched invoices' totals are written (after a whole
            // reading, once the new state's check has answered, every
            // invoice's).
            QElapsedTimer waited;
            waited.start();
            while ((document->isUpdatingCache() || !document->integrityKnown()) && waited.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        } else {
            stalls.reset();
        }
        QCoreApplication::processEvents();
        window = document->windows().value(0);
        if (window)
            window->repaint();
        longest = std::max(longest, stalls.longestMilliseconds());
    }
    sqlite3_close(other);
    state.counters["longest_stall_ms"] = longest;
    state.counters["first_paint_ms"] = firstPaint;
    if (lines > 0)
        state.counters[readWhole ? "read_whole" : "followed_in_place"] = followed;
    documents.reset();
}
BENCHMARK(BM_OutsideWrites_FollowLinesCommit)
    ->ArgNames({"invoices", "lines", "read_ahead"})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 1})
    ->Args({100000, 100, 1})
    ->Args({100000, 4000, 0})
    ->Args({100000, 4000, 1})
    ->Args({100000, 5000, 0})
    ->Args({100000, 5000, 1})
    ->Args({100000, 20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(Rounds);


// Until the document's work on threads of its own is over (the check of
// every page answered, the figures worked out), and with `saved` until it
// has taken the file's last state and has nothing of its own left to
// write: waited for by the clock, as that work posts nothing while it runs.
void settleDocument(const QPointer<QVDocument> &document, bool saved)
{
    QElapsedTimer settling;
    settling.start();
    for (int i = 0; settling.elapsed() < 60000; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const platform::Context *context = document ? document->managedObjectContext() : nullptr;
        if (i > 20
            && (!context
                || (document->integrityKnown() && !document->isUpdatingCache()
                    && (!saved || (!context->hasChanges() && !context->fileChangedElsewhere())))))
            return;
        QThread::msleep(2);
    }
}

// The longest the main thread keeps the window from answering through the
// work that grows with the whole document, on the reference document of
// 100,000 invoices with the invoices' list on show: Save As (1: the copy
// written and fully checked, the document moved to it, and what that sets
// going settled) and the file read again as a whole (2: as a commit the
// log cannot account for has it read, through revertToContentsOfUrl, the
// step actOnOutsideChanges takes, settled alike). The baseline (0) is the
// same process, document and window, painted with no work at all. Goal:
// 100 ms, as for a follow.
void BM_OutsideWrites_WholeDocumentStall(benchmark::State &state)
{
    const int invoices = int(state.range(0));
    const int mode = int(state.range(1));
    QTemporaryDir folder;
    const QString path = benchdocument::copyOfReferenceDocument(folder.path(), invoices);
    auto documents = std::make_unique<BenchDocuments>();
    QVDocument *document = documents->open(path);
    QCoreApplication::processEvents();
    platform::Window *window = document ? document->windows().value(0) : nullptr;
    if (!window) {
        state.SkipWithError("the document did not open");
        return;
    }
    window->repaint();
    document->setWatchInterval(0);
    auto settle = [document] { settleDocument(document, false); };
    settle();
    StallMeter stalls;
    double longest = 0;
    int copies = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        stalls.reset();
        platform::StoreError error;
        if (mode == 1) {
            const QString copy = QDir(folder.path()).filePath(QStringLiteral("saved as %1.qvdb").arg(++copies));
            if (!document->saveToUrl(QUrl::fromLocalFile(copy), platform::Document::SaveOperation::SaveAs, &error)) {
                state.SkipWithError("Save As failed");
                break;
            }
        } else if (mode == 2) {
            if (!document->revertToContentsOfUrl(document->fileUrl(), &error)) {
                state.SkipWithError("the file was not read again");
                break;
            }
        }
        settle();
        window = document->windows().value(0);
        if (window)
            window->repaint();
        QCoreApplication::processEvents();
        longest = std::max(longest, stalls.longestMilliseconds());
    }
    state.counters["longest_stall_ms"] = longest;
    documents.reset();
}
BENCHMARK(BM_OutsideWrites_WholeDocumentStall)
    ->ArgNames({"invoices", "work"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);


// The longest the main thread keeps the window from answering through a
// save of one new invoice, added as the Add button adds it (its number
// taken from the counter), on the reference document of 100,000 invoices
// with the invoices' list on show, settled afterwards (the other program's
// commit followed). Such a save keeps the new invoice's number apart from
// every number the file holds whenever another writer may have handed one
// out since the state the window reads: right after another program's
// commit (1: one line's quantity changed, the idle watch not yet awake) and
// at the first save of a session (2: the document opened afresh for each
// one). The baseline (0) is the same session's save with nobody else
// writing, which has nothing to look at. Goal: 100 ms, as for a follow.
void BM_OutsideWrites_SaveNewInvoiceStall(benchmark::State &state)
{
    const int invoices = int(state.range(0));
    const int mode = int(state.range(1));
    QTemporaryDir folder;
    const QString path = benchdocument::copyOfReferenceDocument(folder.path(), invoices);
    sqlite3 *other = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &other) != SQLITE_OK) {
        state.SkipWithError("the other program cannot open the file");
        return;
    }
    sqlite3_busy_timeout(other, 5000);
    // The reference document has no counter, and an invoice made without
    // one has no number to keep apart: its counter is past its last number.
    if (sqlite3_exec(other,
                     "UPDATE \"Preferences\" SET nextInvoiceNumber = (SELECT identification FROM \"Invoice\" "
                     "ORDER BY z_pk DESC LIMIT 1) || '-1'",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        sqlite3_close(other);
        state.SkipWithError("the counter could not be set");
        return;
    }
    auto documents = std::make_unique<BenchDocuments>();
    QPointer<QVDocument> document;
    auto settle = [&document] { settleDocument(document, true); };
    auto open = [&] {
        document = documents->open(path);
        QCoreApplication::processEvents();
        platform::Window *window = document ? document->windows().value(0) : nullptr;
        if (!window)
            return false;
        window->repaint();
        document->setWatchInterval(0);
        settle();
        return true;
    };
    // One invoice added as the Add button adds it, its proposed number
    // confirmed (the counter moved on outside the undo history).
    auto add = [&document] {
        QVDatabase *database = document->database();
        database->beginUndoGroupingWithName(QStringLiteral("Create Invoice"));
        QVInvoice *invoice = database->createInvoice();
        database->endUndoGrouping();
        if (!invoice)
            return false;
        database->disableUndoRegistration();
        if (document->preferences()->nextInvoiceNumber() == invoice->identification())
            document->preferences()->increaseNextInvoiceNumber();
        database->enableUndoRegistration();
        return true;
    };
    auto save = [&document] {
        platform::StoreError error;
        return document && document->save(&error);
    };
    if (!open()) {
        sqlite3_close(other);
        state.SkipWithError("the document did not open");
        return;
    }
    // The session's first save out of the way where it is not what is
    // measured.
    if (mode != 2 && (!add() || !save())) {
        sqlite3_close(other);
        state.SkipWithError("the first save failed");
        return;
    }
    settle();
    StallMeter stalls;
    double longest = 0;
    int quantity = 1;
    int sessions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool ready = true;
        if (mode == 1) {
            // The other program's own time is not the window's.
            const QByteArray sql = "UPDATE \"Item\" SET quantity = '" + QByteArray::number(++quantity)
                + "' WHERE z_pk = (SELECT max(z_pk) FROM \"Item\")";
            ready = sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        } else if (mode == 2 && sessions++ > 0) {
            // A session of its own: a fresh controller opens the file.
            documents.reset();
            documents = std::make_unique<BenchDocuments>();
            ready = open();
        }
        QCoreApplication::processEvents();
        // The invoice's making is not the save's (the meter counts from
        // after it); what it sets going is, up to the save the Save
        // command makes, whichever takes the invoice to the file.
        ready = ready && document && add();
        stalls.reset();
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("the other program's commit, the opening or the invoice's making failed");
            break;
        }
        if (!save()) {
            state.SkipWithError("the save failed");
            break;
        }
        // The other program's commit followed after the save.
        document->setWatchInterval(1);
        settle();
        if (document)
            document->setWatchInterval(0);
        platform::Window *window = document ? document->windows().value(0) : nullptr;
        if (window)
            window->repaint();
        QCoreApplication::processEvents();
        longest = std::max(longest, stalls.longestMilliseconds());
    }
    sqlite3_close(other);
    state.counters["longest_stall_ms"] = longest;
    documents.reset();
}
BENCHMARK(BM_OutsideWrites_SaveNewInvoiceStall)
    ->ArgNames({"invoices", "after"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);


// What the log of other programs' writes costs them: another program (a
// plain SQLite program, its own connection, each statement prepared from
// its text as the sqlite3 shell does) updates 100,000 single invoices of
// the reference document of 10,000 invoices, picked at random, on the file
// as the application leaves it (its log and triggers in place) and on the
// same file without them. Each iteration times both on fresh copies, one
// after the other, so that both meet the same load; the counters are their
// mean times, and the goal is that the logged file costs at most half as
// much again. Argument: 0, each update its own commit (synchronous=NORMAL,
// so that the flushes of the disk do not hide the work); 1, all in one
// transaction; 2 and 3, the same for a program that prepares its update
// once and binds each invoice's key. Beside them, what a file with a single
// trigger that does nothing costs the same program (any_trigger_ratio).
void BM_OutsideWrites_OtherProgramsUpdates(benchmark::State &state)
{
    const bool together = (state.range(0) & 1) != 0;
    const bool preparedOnce = (state.range(0) & 2) != 0;
    constexpr int Updates = 100000;
    constexpr int Invoices = 10000;
    QTemporaryDir folder;
    // The reference document without the log: its triggers and table gone
    // (and an earlier version's guards of the document's values, had it any).
    const QString plainPath = QDir(folder.path()).filePath(QStringLiteral("plain.qvdb"));
    QFile::copy(benchdocument::referenceDocument(Invoices), plainPath);
    QFile(plainPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(plainPath).constData(), &db);
        QList<QByteArray> drops;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND (name LIKE 'zlog%' OR name LIKE 'zguard%')", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            drops.append("DROP TRIGGER \"" + QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) + "\"");
        sqlite3_finalize(s);
        drops.append("DROP TABLE IF EXISTS zchange");
        for (const QByteArray &drop : drops)
            sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The least any trigger costs: the plain file with one trigger on the
    // invoices that does nothing, for the floor no log could go below.
    const QString floorPath = QDir(folder.path()).filePath(QStringLiteral("floor.qvdb"));
    QFile::copy(plainPath, floorPath);
    QFile(floorPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(floorPath).constData(), &db);
        const int rc = sqlite3_exec(db, "CREATE TRIGGER zfloor AFTER UPDATE ON Invoice BEGIN SELECT 1 WHERE 0; END",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK) {
            state.SkipWithError("the trigger that does nothing could not be made");
            return;
        }
    }
    // The other program's run on a copy of `source`; its time in ms.
    const auto run = [&](const QString &source, unsigned seed) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("run.qvdb"));
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::copy(source, path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        std::minstd_rand pick(seed);
        QElapsedTimer timer;
        timer.start();
        if (together)
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *update = nullptr;
        if (preparedOnce)
            sqlite3_prepare_v2(db, "UPDATE Invoice SET z_opt = z_opt + 1 WHERE z_pk = ?", -1, &update, nullptr);
        char sql[96];
        for (int n = 0; n < Updates; ++n) {
            const unsigned key = unsigned(pick() % Invoices) + 1;
            int rc;
            if (preparedOnce) {
                sqlite3_bind_int64(update, 1, key);
                rc = sqlite3_step(update) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
                sqlite3_reset(update);
            } else {
                std::snprintf(sql, sizeof sql, "UPDATE Invoice SET z_opt = z_opt + 1 WHERE z_pk = %u", key);
                rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            }
            if (rc != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
        }
        sqlite3_finalize(update);
        if (together)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        sqlite3_close(db);
        return ms;
    };
    double logged = 0;
    double plain = 0;
    double floor = 0;
    unsigned seed = 1;
    for (auto _ : state) {
        const double withLog = run(benchdocument::referenceDocument(Invoices), seed);
        const double without = run(plainPath, seed);
        const double anyTrigger = run(floorPath, seed);
        ++seed;
        state.SetIterationTime(withLog / 1000.0);
        logged += withLog;
        plain += without;
        floor += anyTrigger;
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["logged_ms"] = logged / runs;
    state.counters["plain_ms"] = plain / runs;
    state.counters["ratio"] = plain > 0 ? logged / plain : 0;
    state.counters["any_trigger_ratio"] = plain > 0 ? floor / plain : 0;
}
BENCHMARK(BM_OutsideWrites_OtherProgramsUpdates)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
