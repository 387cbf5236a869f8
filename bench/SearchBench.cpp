// One keystroke in the bottom bar's search on the invoices screen of the
// reference document of 10,000 and of 100,000 invoices (see
// GeneratedDocument.h): the key goes to the search field through the
// window, and the time counts until the grid holds the new result and the
// window is painted.
//
// The figure is what the user waits for: the wall time from the key to the
// painted result, the pause the field waits for the typing to stop
// included (goal 100 ms). Beside it, the main thread's processor time of
// the same span (counter cpu_ms): the work, without the waiting. The phrase
// grows one key at a time, "Client 1" (the first keys match every invoice,
// the later ones fewer); after the last key an untimed Esc empties the
// field.
//
// Before the first key the shown document sits idle for a second, as it does
// for anyone who opens it and then types: the invoices screen reads the
// search texts and totals ahead in slices from its idle timer, the same in
// the application as here. Whatever of that is not done by the first key
// runs between the keys and counts.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVWindow.h"
#include "model/QVPreferences.h"
#include "model/QVDatabase.h"
#include "platform/ui/TextField.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHTemplateClasses.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <time.h>

namespace {

struct Fixture {
    BenchDocuments documents;
    QVDocument *document = nullptr;
    QVInvoiceGridView *grid = nullptr;
    QVStatusBarSearchButton *search = nullptr;

    explicit Fixture(int invoices)
    {
        FHTemplateClasses::registerWithDocumentModel();
        document = documents.open(benchdocument::copyOfReferenceDocument(documents.folder(), invoices));
        document->mainWindow()->setFrame(QRectF(0, 0, 1200, 800));
        document->database()->disableUndoRegistration();
        document->preferences()->setTableViewInInvoices(false);
        document->database()->enableUndoRegistration();
        document->groupsController()->selectInvoices();
        document->mainWindow()->makeKeyWindow();
        QCoreApplication::processEvents();
        grid = document->invoicesController()->gridView();
        search = document->statusBarController() ? document->statusBarController()->searchButton() : nullptr;
        if (search)
            document->mainWindow()->makeFirstResponder(search->searchField());
        QEventLoop idle;
        QTimer::singleShot(IdleBeforeTyping, &idle, &QEventLoop::quit);
        idle.exec();
    }

    static constexpr int IdleBeforeTyping = 1000; // milliseconds
};

// The time the main thread spends working, on the processor, while `done`
// does not hold (and for at most two seconds). The thread's own processor
// time counts everything it runs, timers that fire after a wait included
// (the event dispatcher's awake and aboutToBlock signals bracket the wait,
// not the timers it wakes up for), and none of the waiting.
class BusyClock {
public:
    BusyClock() { m_clock.start(); }
    void start()
    {
        if (m_since < 0)
            m_since = threadNanoseconds();
    }
    void stop()
    {
        if (m_since >= 0)
            m_busy += threadNanoseconds() - m_since;
        m_since = -1;
    }
    // Runs the event loop until `done` holds; false when it never did.
    template <typename Done>
    bool runUntil(Done done)
    {
        QTimer wake; // the loop wakes up now and then to look
        wake.start(5);
        start();
        while (!done()) {
            if (m_clock.elapsed() > 2000) {
                stop();
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        stop();
        return true;
    }
    double busyMilliseconds() const { return double(m_busy) / 1e6; }
    double wallMilliseconds() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    static qint64 threadNanoseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QElapsedTimer m_clock;
    qint64 m_since = -1;
    qint64 m_busy = 0;
};

void sendKey(QVWindow *window, int key, const QString &text)
{
    QWindow *handle = window->windowHandle();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(handle, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(handle, &release);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_SearchKeystroke(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    if (!f.grid || !f.search) {
        state.SkipWithError("no invoices grid or search field");
        return;
    }
    QVWindow *window = f.document->mainWindow();
    const QString phrase = QStringLiteral("Client 1");
    int next = 0;
    std::vector<double> wall, busy;
    double longest = 0;
    for (auto _ : state) {
        if (next == phrase.size()) {
            state.PauseTiming();
            sendKey(window, Qt::Key_Escape, QString());
            BusyClock settle;
            settle.runUntil([&] { return f.search->searchPhrase().isEmpty() && f.grid->displayItems().size() > 0; });
            QCoreApplication::processEvents();
            window->repaint();
            next = 0;
            state.ResumeTiming();
        }
        const QChar c = phrase.at(next++);
        BusyClock clock;
        clock.start();
        sendKey(window, c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode()), QString(c));
        clock.stop();
        // Until the search put off for the typing pause has run and the
        // grid holds its result (a result that is the whole list may be the
        // very list shown before).
        const bool answered = clock.runUntil([&] { return !f.search->isSearchPending(); });
        clock.start();
        window->repaint();
        clock.stop();
        if (!answered) {
            state.SkipWithError("the grid did not show the search's result");
            return;
        }
        state.SetIterationTime(clock.wallMilliseconds() / 1e3);
        wall.push_back(clock.wallMilliseconds());
        busy.push_back(clock.busyMilliseconds());
        longest = std::max(longest, clock.wallMilliseconds());
    }
    state.counters["wall_ms"] = median(wall);
    state.counters["cpu_ms"] = median(busy);
    state.counters["longest_ms"] = longest;
    state.counters["shown"] = double(f.grid->displayItems().size());
}
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
