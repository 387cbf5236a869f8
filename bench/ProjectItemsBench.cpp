// How fast one project's item list answers: a project of 1,000 lines opened
// in the list, rows built and the window painted (goal 50 ms), and one tick
// of 50 running timers shown on screen, every row following its timer
// (goal 5 ms).
#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVMaterial.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "model/QVDocModel.h"
#include "controls/QVQuantityField.h"
#include "kit/ZVDate.h"
#include "kit/ZVTextField.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectViewItem.h"

#include <cstdlib>
#include <memory>

namespace {

struct Document {
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::Context> context;
    QVDatabase db;
    QVProject *big = nullptr;
    QVProject *timed = nullptr;
    QList<QVTimer *> timers;

    bool open()
    {
        platform::StoreError error;
        store = platform::PersistentStore::open(dir.filePath(QStringLiteral("bench.qvdb")), QVDocModel::model(),
                                                &error);
        if (store)
            context = platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue);
        if (!context)
            return false;
        context->undoManager()->setGroupsByEvent(false);
        db.setContext(context.get());
        big = db.createProject();
        for (int i = 0; i < 1000; ++i) {
            QVItem *line = i % 3 ? static_cast<QVItem *>(db.createMaterial()) : static_cast<QVItem *>(db.createTimer());
            line->setSku(QStringLiteral("SKU-%1").arg(i));
            line->setName(QStringLiteral("Line %1").arg(i));
            line->setPrice(platform::Decimal(10 + i % 7));
            line->setSortIndex(i);
            line->setProject(big);
        }
        timed = db.createProject();
        for (int i = 0; i < 50; ++i) {
            QVTimer *timer = db.createTimer();
            timer->setSku(QStringLiteral("T-%1").arg(i));
            timer->setSecondsIntegerValue(60 * i);
            timer->setPrice(platform::Decimal(80));
            timer->setSortIndex(i);
            timer->setProject(timed);
            timers.append(timer);
        }
        context->processPendingChanges();
        return true;
    }
    ~Document() { db.setContext(nullptr); }
};

// The document, opened by the first benchmark that needs it and closed
// before the application goes (a static would close its store after the
// process's own statics and the application are gone).
struct OpenedDocument {
    std::unique_ptr<Document> doc;
};
OpenedDocument *g_opened = nullptr;

Document &document()
{
    if (!g_opened)
        std::abort();
    if (!g_opened->doc) {
        g_opened->doc = std::make_unique<Document>();
        if (!g_opened->doc->open())
            std::abort();
    }
    return *g_opened->doc;
}

void showWindow(platform::Window *window)
{
    window->show();
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
}

// Opening the info tab of a project of 1,000 lines: the list rebuilt from the
// project's items, the rows in sight made and the window painted.
void BM_ProjectOfThousandItemsOpens(benchmark::State &state)
{
    Document &doc = document();
    platform::Window window(QRectF(0, 0, 1100, 700));
    QVProjectView *list = nullptr;
    window.setContentView(QVProjectView::viewWithList(QRectF(0, 0, 1100, 700), nullptr, &list));
    showWindow(&window);
    for (auto _ : state) {
        list->setProject(doc.big);
        window.repaint();
        state.PauseTiming();
        list->setProject(nullptr);
        window.repaint();
        state.ResumeTiming();
    }
    list->setProject(doc.big);
    state.counters["lines"] = double(list->displayItems().size());
    state.counters["rows_in_sight"] = double(list->rowsWithViews().size());
}
BENCHMARK(BM_ProjectOfThousandItemsOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tick of the timers pool over 50 running lines on screen: 20 seconds
// more for each, written without undo, every row showing its new time and
// total, and the window painting what changed.
void BM_TickOfFiftyRunningLines(benchmark::State &state)
{
    Document &doc = document();
    platform::Window window(QRectF(0, 0, 1100, 1900));
    QVProjectView *list = nullptr;
    window.setContentView(QVProjectView::viewWithList(QRectF(0, 0, 1100, 1900), nullptr, &list));
    showWindow(&window);
    list->setProject(doc.timed);
    window.repaint();
    for (auto _ : state) {
        doc.db.disableUndoRegistration();
        for (QVTimer *timer : std::as_const(doc.timers))
            timer->setSecondsIntegerValue(timer->secondsIntegerValue() + 20);
        doc.db.enableUndoRegistration();
        platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("QVTimersPoolDidAddTime"));
        // What changed is painted, as the window does it after a tick.
        QCoreApplication::processEvents();
    }
    state.counters["rows_in_sight"] = double(list->rowsWithViews().size());
    // Every row shows its timer's time after the last tick.
    int following = 0;
    for (int row = 0; row < int(list->displayItems().size()); ++row) {
        QVProjectViewItem *editor = list->itemAtRow(row);
        auto *timer = editor ? dynamic_cast<QVTimer *>(editor->item()) : nullptr;
        if (timer && editor->quantity()->field()->text() == ZVDate::secondsToHMString(timer->secondsIntegerValue()))
            ++following;
    }
    state.counters["rows_following"] = following;
}
BENCHMARK(BM_TickOfFiftyRunningLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_opened);
}
