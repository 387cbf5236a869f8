// A session of the application as the launch and session benchmarks time
// it: the application runs its own start-up, run and quit (QVMain::run, as
// main() does: window restoration, the welcome window on a fresh profile,
// the documents named on the command line, the signals), and this program
// only watches the paints and plays the user's clicks.
//
//   bench_session_child [--idle MS] [--cores N] [STEP]... [--] [DOCUMENT]...
//
// With --cores, the whole process (every thread it starts) runs on the
// first N cores it may run on, as on a machine of N cores.
//
// It prints, on standard output, one line for the first paint that shows
// something: the invoices (cards or table rows of the invoices screen) when
// a document opens, or else the first paint of any window (the welcome
// window of a fresh profile):
//
//   painted <CLOCK_MONOTONIC nanoseconds after that paint> <peak KiB then>
//
// Then it plays the steps in turn, each MS milliseconds (default 0) after
// the paint that showed the one before, and prints for each
//
//   <step> <wall nanoseconds> <main thread processor nanoseconds>
//
// from just before its input to just after the first paint that shows its
// result. The steps:
//
//   --switch SCREEN   a click on the screen's row in the sidebar, through
//                     the window (SCREEN: invoices, recurring, clients,
//                     projects, reports); shown once the screen is current
//                     and filled (its list with rows, its report built)
//   --report TYPE     on the reports screen, which shows this month's
//                     report of projects as it first opens: "all time" as
//                     one period (both dates, one build, as a period of the
//                     period pop-up is set), then the report of TYPE (2 to
//                     5) chosen in its pop-up, as its menu does; printed as
//                     "report TYPE ...", the timing of the build of the
//                     report of TYPE, its first one in the session (for the
//                     projects, TYPE 1, that of the period)
//   --follow LINES    another program (a connection of its own, on a thread
//                     of its own) commits a change of the quantity of LINES
//                     lines, each of another invoice (a first follow right
//                     after the first paint meets the opening's work still
//                     under way: the check of its pages, the figures worked
//                     out meanwhile, its own changes unsaved); timed from the end of that
//                     commit to the first paint once the window has followed
//                     it in place, through the application's own idle
//                     watch, and its totals are written; printed as
//                     "follow LINES <wall> <main cpu> <longest stall>", the
//                     last the longest the main thread did not answer
//                     meanwhile (see bench/StallMeter.h)
//
//   --outside WHAT    another program, the sqlite3 shell in a process of
//                     its own, changes the file: WHAT "index" makes an
//                     index (a change of the schema: the window reads the
//                     file again whole), a number N updates the quantity of
//                     N lines, each of another invoice (20,000 have the file
//                     read again whole too); timed from the end of that
//                     program to the first paint once the window shows the
//                     file's new state (followed in place or read again
//                     whole, its totals written); printed as "outside WHAT
//                     <wall> <main cpu> <longest stall> <longest heartbeat>
//                     <main thread's wait for a core>" (the last from
//                     Linux's schedstat, up to the paint: how much of the
//                     wall time other work on the same cores took)
//   --add             once the opening's check of every page has answered,
//                     Add on the invoices screen, as its button's click
//                     calls it; shown once the new invoice's editor is
//                     drawn; printed as "add <wall> <main cpu> <longest
//                     stall> <longest heartbeat> <main thread's wait for a
//                     core>"
//
// The longest heartbeat of a step is the longest gap between two ticks of a
// 10 ms timer of the window's thread, from the step's input to a second
// after its paint (what a user sees of the window's answers, the work the
// step leaves behind it included); the longest stall, from a thread of its
// own (bench/StallMeter.h), over the same time. The follows print the
// longest heartbeat last too.
//
// Then the application quits as it does at a termination request, saving
// what it saves.
//
// Under callgrind started with --collect-atstart=no, only the steps are
// collected, each from its input to its paint.

#include "app/QVApplication.h"
#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVMain.h"
#include "app/QVWindow.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBluePopUp.h"
#include "kit/ZVTableView.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectGridView.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReport.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsTopView.h"

#include "platform/foundation/Date.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

#include "bench/StallMeter.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <sched.h>
#include <sqlite3.h>
#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

qint64 nanoseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whether a list has views for rows in sight in `window`.
bool showsRows(const platform::ViewTableView *table, const QWidget *window)
{
    return table && table->window() == window && !table->isHiddenOrHasHiddenAncestor()
        && !table->rowsWithViews().empty();
}

bool showsInvoices(QVDocument *document, const QWidget *window)
{
    auto *invoices = qobject_cast<QVInvoicesController *>(document->loadedScreen(QVDocument::Screen::Invoices));
    return invoices
        && ((invoices->gridView() && showsRows(invoices->gridView(), window))
            || (invoices->tableView() && showsRows(invoices->tableView()->table(), window)));
}

struct Screen {
    const char *name;
    const QString *group;
    QVDocument::Screen screen;
};

const Screen Screens[] = {
    {"invoices", &QVGroupsController::InvoicesGroup, QVDocument::Screen::Invoices},
    {"recurring", &QVGroupsController::RecurringGroup, QVDocument::Screen::Recurring},
    {"clients", &QVGroupsController::ClientsGroup, QVDocument::Screen::Clients},
    {"projects", &QVGroupsController::ProjectsGroup, QVDocument::Screen::Projects},
    {"reports", &QVGroupsController::ReportsGroup, QVDocument::Screen::Reports},
};

const Screen *screenNamed(const char *name)
{
    for (const Screen &screen : Screens)
        if (std::strcmp(screen.name, name) == 0)
            return &screen;
    return nullptr;
}

// Whether the window shows the screen current and filled: its list with
// rows, a report built (a screen with nothing to list is filled once it is
// current).
bool showsScreen(QVDocument *document, const Screen &wanted, const QWidget *window)
{
    QVController *screen = document->loadedScreen(wanted.screen);
    if (!screen || document->groupsController()->currentController() != screen)
        return false;
    switch (wanted.screen) {
    case QVDocument::Screen::Invoices: return showsInvoices(document, window);
    case QVDocument::Screen::Clients: {
        auto *clients = qobject_cast<QVClientsController *>(screen)->clientView();
        return clients && (clients->numberOfRows() == 0 || showsRows(clients, window));
    }
    case QVDocument::Screen::Projects: {
        QVProjectGridView *grid = qobject_cast<QVProjectsController *>(screen)->projectsGridView();
        return grid && (grid->numberOfRows() == 0 || showsRows(grid, window));
    }
    case QVDocument::Screen::Reports: {
        QVReport *report = qobject_cast<QVReportsController *>(screen)->report();
        return report != nullptr;
    }
    default: return true;
    }
}

// All time in the reference documents: their invoices run from 2020 on,
// 70 years in the largest one.
const platform::Date AllTimeFrom = platform::Date::fromSecondsSinceEpoch(1.0e9);
const platform::Date AllTimeTo = platform::Date::fromSecondsSinceEpoch(4.2e9);

// The longest gap between two ticks of a 10 ms timer of the window's thread
// since the last reset, in milliseconds: how long the window kept a user
// waiting for an answer, as a probe inside the application sees it.
class Heartbeat : public QObject {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        // BILLWRIGHT_BENCH_GAPS=MS has every gap longer than MS told on
        // standard error with its start (CLOCK_MONOTONIC), to be laid
        // beside a profile taken with that clock (perf record -k
        // CLOCK_MONOTONIC).
        const qint64 told = qEnvironmentVariableIntValue("BILLWRIGHT_BENCH_GAPS") * qint64(1000000);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, told] {
            const qint64 now = nanoseconds(CLOCK_MONOTONIC);
            m_longest = std::max(m_longest, now - m_last);
            if (told > 0 && now - m_last > told)
                std::fprintf(stderr, "gap %lld.%09lld %.1f ms\n", static_cast<long long>(m_last / 1000000000),
                             static_cast<long long>(m_last % 1000000000), double(now - m_last) / 1e6);
            m_last = now;
        });
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_last = nanoseconds(CLOCK_MONOTONIC);
        m_longest = 0;
    }
    // Up to now, the gap still open included.
    double longestMilliseconds() const
    {
        return double(std::max(m_longest, nanoseconds(CLOCK_MONOTONIC) - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// How long the calling thread has waited for a core while it could run
// (Linux's schedstat), in nanoseconds; -1 where it is not told.
qint64 runQueueWait()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 waited = fields.value(1).toLongLong(&ok);
    return ok ? waited : -1;
}

// Another program's change: the sqlite3 shell, in a process of its own.
bool runSqliteShell(const QByteArray &path, const QByteArray &sql)
{
    const QByteArray uri = "file:" + path + "?mode=rw";
    const char *const argv[] = {"sqlite3", "-bail", "-cmd", ".timeout 10000", uri.constData(), sql.constData(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sqlite3", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a step's figures take in after its paint: the work it leaves behind.
constexpr int TailMilliseconds = 1000;

// One input of the user's and what shows that it is done.
struct Step {
    enum Kind { Switch, ChooseReport, AllTime, Follow, Outside, Add } kind;
    const Screen *screen = nullptr;
    // The report of ChooseReport and AllTime, the lines of Follow and
    // Outside (0 for Outside: an index).
    int report = 0;
    // Printed with its timing; an untimed step prints nothing.
    bool timed = true;
};

// Watches the paints, plays the steps, prints what it saw and ends the
// session.
class Session : public QObject {
public:
    Session(std::vector<Step> steps, int idle) : m_steps(std::move(steps)), m_idle(idle) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_pending || m_done || m_waiting)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *window = widget ? qobject_cast<platform::Window *>(widget->window()) : nullptr;
        if (!window)
            return false;
        QVDocument *document = QVGlobal::documentForWindow(window);
        if (m_step < 0) {
            // The first paint that shows something: the invoices of a
            // document, or any window while no document is open.
            if (document ? !showsInvoices(document, window) : QVGlobal::documentsCount() > 0)
                return false;
            m_document = document;
        } else if (!document || document != m_document || !shows(m_steps[size_t(m_step)], window)) {
            return false;
        }
        m_pending = true;
        QTimer::singleShot(0, this, [this] { painted(); });
        return false;
    }

    bool failed() const { return !m_done; }

private:
    bool shows(const Step &step, const QWidget *window) const
    {
        if (step.kind == Step::Switch)
            return showsScreen(m_document, *step.screen, window);
        if (step.kind == Step::Follow)
            return m_committed && m_document->followedInPlace() > m_followedBefore && !m_document->isUpdatingCache();
        if (step.kind == Step::Outside)
            return m_committed && !m_document->isUpdatingCache() && showsInvoices(m_document, window)
                && (step.report == 0 ? m_document->readAgainWhole() > m_readWholeBefore
                                     : m_document->followedInPlace() > m_followedBefore
                                           || m_document->readAgainWhole() > m_readWholeBefore);
        if (step.kind == Step::Add) {
            auto *invoices = qobject_cast<QVInvoicesController *>(
                m_document->loadedScreen(QVDocument::Screen::Invoices));
            return invoices && invoices->openInvoice()
                && static_cast<const void *>(invoices->openInvoice()) != m_openBefore;
        }
        QVReportsController *reports = this->reports();
        QVReport *report = reports ? reports->report() : nullptr;
        if (!report || reports->topView()->selectedReportType() != step.report)
            return false;
        return report->fromDate() == std::optional<platform::Date>(AllTimeFrom);
    }

    QVReportsController *reports() const
    {
        return m_document ? qobject_cast<QVReportsController *>(m_document->loadedScreen(QVDocument::Screen::Reports))
                          : nullptr;
    }

    void painted()
    {
        m_pending = false;
        const qint64 wall = nanoseconds(CLOCK_MONOTONIC);
        const qint64 cpu = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        if (m_step >= 0 && m_collecting) {
            CALLGRIND_TOGGLE_COLLECT;
            m_collecting = false;
        }
        if (m_step < 0) {
            rusage usage = {};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("painted %lld %ld\n", static_cast<long long>(wall), usage.ru_maxrss);
        } else if (const Step &step = m_steps[size_t(m_step)];
                   step.timed && (step.kind == Step::Outside || step.kind == Step::Add)) {
            // The work the step leaves behind it counts too: printed once
            // the tail is over.
            m_waiting = true;
            const qint64 wallSpent = wall - m_wallStart;
            const qint64 cpuSpent = cpu - m_cpuStart;
            const qint64 queued = runQueueWait();
            const qint64 queuedSpent = queued >= 0 && m_queuedStart >= 0 ? queued - m_queuedStart : -1;
            QTimer::singleShot(TailMilliseconds, this, [this, wallSpent, cpuSpent, queuedSpent] {
                const Step &step = m_steps[size_t(m_step)];
                if (step.kind == Step::Add)
                    std::printf("add");
                else if (step.report == 0)
                    std::printf("outside index");
                else
                    std::printf("outside %d", step.report);
                std::printf(" %lld %lld %lld %lld %lld\n", static_cast<long long>(wallSpent),
                            static_cast<long long>(cpuSpent),
                            static_cast<long long>(m_stalls->longestMilliseconds() * 1e6),
                            static_cast<long long>(m_heartbeat->longestMilliseconds() * 1e6),
                            static_cast<long long>(queuedSpent));
                std::fflush(stdout);
                m_waiting = false;
                next();
            });
            return;
        } else if (step.timed) {
            if (step.kind == Step::Switch)
                std::printf("switch %s", step.screen->name);
            else if (step.kind == Step::Follow)
                std::printf("follow %d", step.report);
            else
                std::printf("report %d", step.report);
            std::printf(" %lld %lld", static_cast<long long>(wall - m_wallStart),
                        static_cast<long long>(cpu - m_cpuStart));
            if (step.kind == Step::Follow)
                std::printf(" %lld %lld", static_cast<long long>(m_stalls->longestMilliseconds() * 1e6),
                            static_cast<long long>(m_heartbeat->longestMilliseconds() * 1e6));
            std::printf("\n");
        }
        std::fflush(stdout);
        next();
    }

    void next()
    {
        ++m_step;
        if (size_t(m_step) >= m_steps.size()) {
            m_done = true;
            quit();
            return;
        }
        if (!m_document || !m_document->mainWindow()) {
            std::fprintf(stderr, "no document window to play the steps in\n");
            quit();
            return;
        }
        m_waiting = true;
        QTimer::singleShot(m_idle, this, [this] { play(); });
    }

    void play()
    {
        m_waiting = false;
        const Step &step = m_steps[size_t(m_step)];
        if (step.kind == Step::Follow) {
            follow(step.report);
            return;
        }
        if (step.kind == Step::Outside) {
            outside(step.report);
            return;
        }
        if (step.kind == Step::Add) {
            add();
            return;
        }
        QVReportsController *reports = step.kind == Step::Switch ? nullptr : this->reports();
        if (step.kind != Step::Switch && (!reports || !reports->report())) {
            std::fprintf(stderr, "the reports screen is not shown\n");
            quit();
            return;
        }
        CALLGRIND_TOGGLE_COLLECT;
        m_collecting = true;
        m_wallStart = nanoseconds(CLOCK_MONOTONIC);
        m_cpuStart = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        m_queuedStart = runQueueWait();
        if (step.kind == Step::ChooseReport && reports->topView()->selectedReportType() == step.report) {
            // Shown already: nothing to choose.
            m_pending = true;
            QTimer::singleShot(0, this, [this] { painted(); });
            return;
        }
        switch (step.kind) {
        case Step::Switch: click(*step.screen); break;
        case Step::ChooseReport: {
            QVBluePopUp *popUp = reports->topView()->reportType();
            platform::Menu *menu = popUp->menu();
            for (int index = 0; index < menu->numberOfItems(); ++index)
                if (menu->itemAtIndex(index)->tag() == step.report)
                    popUp->setSelectedIndex(index);
            reports->topView()->reportChanged(popUp);
            break;
        }
        case Step::AllTime:
            reports->topView()->dateFrom()->setDate(AllTimeFrom);
            reports->topView()->dateTo()->setDate(AllTimeTo);
            reports->topView()->reportChanged(reports->topView()->dateTo());
            break;
        case Step::Follow:
        case Step::Outside:
        case Step::Add: break;
        }
    }

    // Another program commits a change of `lines` lines on a thread of its
    // own; the paint that shows the window followed it ends the step.
    void follow(int lines)
    {
        m_waiting = true;
        const QByteArray path = QFile::encodeName(m_document->fileUrl().toLocalFile());
        // Other invoices at every step.
        const qint64 offset = qint64(lines) * m_followSteps++;
        m_committed = false;
        // Taken before the commit: the idle watch may follow it before
        // this thread has seen it done.
        m_followedBefore = m_document->followedInPlace();
        m_readWholeBefore = m_document->readAgainWhole();
        startMeters();
        m_commitDone = std::make_shared<std::atomic<int>>(0);
        std::thread([path, lines, offset, done = m_commitDone] {
            sqlite3 *db = nullptr;
            bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
            sqlite3_busy_timeout(db, 10000);
            const QByteArray sql = "UPDATE \"Item\" SET quantity = '7' WHERE z_pk IN (SELECT min(z_pk) FROM \"Item\" "
                                   "WHERE invoice IS NOT NULL GROUP BY invoice ORDER BY invoice DESC LIMIT "
                + QByteArray::number(lines) + " OFFSET " + QByteArray::number(offset) + ")";
            ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
                && sqlite3_changes(db) == lines;
            sqlite3_close(db);
            done->store(ok ? 1 : 2);
        }).detach();
        waitForCommit();
    }

    // Another program, the sqlite3 shell, changes the file (see the head of
    // the file); the paint that shows the window took it ends the step.
    void outside(int lines)
    {
        m_waiting = true;
        const QByteArray path = QFile::encodeName(m_document->fileUrl().toLocalFile());
        const qint64 offset = qint64(lines) * m_followSteps++;
        QByteArray sql;
        if (lines == 0)
            sql = "CREATE INDEX IF NOT EXISTS probe_" + QByteArray::number(m_followSteps) + " ON \"Invoice\"(dueDate, z_pk)";
        else
            sql = "UPDATE \"Item\" SET quantity = '7' WHERE z_pk IN (SELECT min(z_pk) FROM \"Item\" WHERE invoice IS "
                  "NOT NULL GROUP BY invoice ORDER BY invoice DESC LIMIT "
                + QByteArray::number(lines) + " OFFSET " + QByteArray::number(offset) + ")";
        m_committed = false;
        m_followedBefore = m_document->followedInPlace();
        m_readWholeBefore = m_document->readAgainWhole();
        startMeters();
        m_commitDone = std::make_shared<std::atomic<int>>(0);
        std::thread([path, sql, done = m_commitDone] { done->store(runSqliteShell(path, sql) ? 1 : 2); }).detach();
        waitForCommit();
    }

    void startMeters()
    {
        if (!m_stalls)
            m_stalls = std::make_unique<StallMeter>();
        if (!m_heartbeat)
            m_heartbeat = std::make_unique<Heartbeat>();
        m_stalls->reset();
        m_heartbeat->reset();
    }

    // Add on the invoices screen, once the opening's check has answered.
    void add()
    {
        auto *invoices =
            qobject_cast<QVInvoicesController *>(m_document->loadedScreen(QVDocument::Screen::Invoices));
        if (!invoices) {
            std::fprintf(stderr, "the invoices screen is not shown\n");
            quit();
            return;
        }
        if (!m_document->integrityKnown() || m_document->isUpdatingCache()) {
            QTimer::singleShot(20, this, [this] { add(); });
            return;
        }
        m_openBefore = invoices->openInvoice();
        startMeters();
        m_committed = true;
        CALLGRIND_TOGGLE_COLLECT;
        m_collecting = true;
        m_wallStart = nanoseconds(CLOCK_MONOTONIC);
        m_cpuStart = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        m_queuedStart = runQueueWait();
        invoices->addClicked(nullptr);
        askForPaint();
    }

    void waitForCommit()
    {
        const int done = m_commitDone->load();
        if (done == 0) {
            QTimer::singleShot(1, this, [this] { waitForCommit(); });
            return;
        }
        if (done != 1) {
            std::fprintf(stderr, "the other program's commit failed\n");
            quit();
            return;
        }
        m_waiting = false;
        m_committed = true;
        CALLGRIND_TOGGLE_COLLECT;
        m_collecting = true;
        m_wallStart = nanoseconds(CLOCK_MONOTONIC);
        m_cpuStart = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        m_queuedStart = runQueueWait();
        // The window is painted again once it shows the commit: a paint
        // asked for until then.
        askForPaint();
    }

    void askForPaint()
    {
        if (m_pending || m_done || m_step < 0 || size_t(m_step) >= m_steps.size() || !m_committed)
            return;
        const Step::Kind kind = m_steps[size_t(m_step)].kind;
        if (kind != Step::Follow && kind != Step::Outside && kind != Step::Add)
            return;
        if (kind == Step::Follow && m_document && m_document->readAgainWhole() != m_readWholeBefore) {
            std::fprintf(stderr, "the commit was not followed in place: the file was read again as a whole\n");
            quit();
            return;
        }
        if (m_document && m_document->mainWindow()
            && shows(m_steps[size_t(m_step)], m_document->mainWindow())) {
            m_document->mainWindow()->update();
            return;
        }
        QTimer::singleShot(5, this, [this] { askForPaint(); });
    }

    // A click on the screen's row of the sidebar, through the window.
    void click(const Screen &screen)
    {
        QVGroupsController *groups = m_document->groupsController();
        QVGroupsOutlineView *outline = groups ? groups->groups() : nullptr;
        const int row = outline ? outline->rowForItem(QVGroupsController::Item::group(*screen.group)) : -1;
        if (row < 0) {
            std::fprintf(stderr, "the sidebar has no row for %s\n", screen.name);
            quit();
            return;
        }
        QWidget *window = outline->window();
        const QPointF at = outline->mapTo(window, outline->widgetPointFromView(outline->rectOfRow(row).center()));
        QWindow *handle = window->windowHandle();
        const QPointF global = window->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &release);
    }

    static void quit()
    {
        // As at a termination request.
        if (QVApplication *application = QVApplication::sharedApplication())
            application->terminate(nullptr);
        else
            QCoreApplication::quit();
    }

    std::vector<Step> m_steps;
    int m_idle = 0;
    int m_step = -1;
    bool m_pending = false;
    bool m_waiting = false;
    bool m_done = false;
    bool m_collecting = false;
    QPointer<QVDocument> m_document;
    // The follow under way: the other program's commit done, the follows
    // in place seen before it, the steps of following so far.
    std::shared_ptr<std::atomic<int>> m_commitDone;
    bool m_committed = false;
    quint64 m_followedBefore = 0;
    quint64 m_readWholeBefore = 0;
    int m_followSteps = 0;
    std::unique_ptr<StallMeter> m_stalls;
    std::unique_ptr<Heartbeat> m_heartbeat;
    // The invoice open before Add.
    const void *m_openBefore = nullptr;
    qint64 m_wallStart = 0;
    qint64 m_queuedStart = -1;
    qint64 m_cpuStart = 0;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<Step> steps;
    int idle = 0;
    // The application gets the program's name and the documents.
    std::vector<char *> arguments{argv[0]};
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const bool valued = options && i + 1 < argc;
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (valued && std::strcmp(argv[i], "--idle") == 0) {
            idle = std::atoi(argv[++i]);
        } else if (valued && std::strcmp(argv[i], "--cores") == 0) {
            // Before any thread starts: each inherits the set.
            int wanted = std::atoi(argv[++i]);
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            cpu_set_t chosen;
            CPU_ZERO(&chosen);
            if (wanted < 1 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
                std::fprintf(stderr, "no cores %s\n", argv[i]);
                return 2;
            }
            for (int cpu = 0; cpu < CPU_SETSIZE && wanted > 0; ++cpu) {
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &chosen);
                    --wanted;
                }
            }
            if (wanted > 0 || sched_setaffinity(0, sizeof chosen, &chosen) != 0) {
                std::fprintf(stderr, "cannot run on %s cores\n", argv[i]);
                return 2;
            }
        } else if (valued && std::strcmp(argv[i], "--switch") == 0) {
            const Screen *screen = screenNamed(argv[++i]);
            if (!screen) {
                std::fprintf(stderr, "no screen %s\n", argv[i]);
                return 2;
            }
            steps.push_back(Step{Step::Switch, screen});
        } else if (valued && std::strcmp(argv[i], "--follow") == 0) {
            const int lines = std::atoi(argv[++i]);
            if (lines < 1) {
                std::fprintf(stderr, "no lines %s\n", argv[i]);
                return 2;
            }
            steps.push_back(Step{Step::Follow, nullptr, lines, true});
        } else if (valued && std::strcmp(argv[i], "--outside") == 0) {
            const bool index = std::strcmp(argv[++i], "index") == 0;
            const int lines = index ? 0 : std::atoi(argv[i]);
            if (!index && lines < 1) {
                std::fprintf(stderr, "no change %s\n", argv[i]);
                return 2;
            }
            steps.push_back(Step{Step::Outside, nullptr, lines, true});
        } else if (options && std::strcmp(argv[i], "--add") == 0) {
            steps.push_back(Step{Step::Add, nullptr, 0, true});
        } else if (valued && std::strcmp(argv[i], "--report") == 0) {
            const int type = std::atoi(argv[++i]);
            if (type < 1 || type > 5) {
                std::fprintf(stderr, "no report %s\n", argv[i]);
                return 2;
            }
            steps.push_back(Step{Step::AllTime, nullptr, 1, type == 1});
            if (type != 1)
                steps.push_back(Step{Step::ChooseReport, nullptr, type, true});
        } else {
            arguments.push_back(argv[i]);
        }
    }
    const int count = int(arguments.size());
    arguments.push_back(nullptr);

    Session session(std::move(steps), idle);
    const int status = QVMain::run(count, arguments.data(), [&session] {
        qApp->installEventFilter(&session);
        // A session that never shows what it waits for fails.
        QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(3); });
    });
    if (session.failed()) {
        std::fprintf(stderr, "the session did not show what it waited for\n");
        return status != 0 ? status : 1;
    }
    return status;
}
