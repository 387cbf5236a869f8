// How long a table drop-down of 500 rows takes from nothing to showing under
// its field: the drop-down, its window and table are made, the rows counted
// and sized, the window placed and shown and drawn once. The goal is 20 ms.
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "controls/QVTableViewPopUp.h"
#include "controls/QVWhitePopUpTableView.h"
#include "controls/QVWhitePopUpTableViewOnelineCell.h"
#include "controls/QVWhitePopUpWindow.h"
#include "kit/ZVFonts.h"
#include "kit/ZVView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kRows = 500;

// Data source and delegate in one object, so both callbacks read the same names. The strings are
// built once, before any timing, which keeps their formatting out of the measured time.
class Items : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    Items()
    {
        // Texts count from 1 while rows count from 0: row 0 reads "Inventory item 1" and row 499
        // "Inventory item 500".
        for (int i = 0; i < kRows; ++i)
            names.push_back(QStringLiteral("Inventory item %1, hours of design work").arg(i + 1));
    }
    int numberOfRowsInTableView(platform::ViewTableView *) override { return int(names.size()); }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *,
                                                int row) override
    {
        // The cast gives null both when the table hands back no view and when the view is of
        // another class, and either way a new cell is made below.
        auto *cell = qobject_cast<QVWhitePopUpTableViewCell *>(table->makeViewWithIdentifier(QStringLiteral("item")));
        if (!cell) {
            cell = new QVWhitePopUpTableViewOnelineCell();
            cell->setObjectName(QStringLiteral("item"));
            cell->setFont(ZVFonts::myriadProRegularWithSize(12));
        }
        // Set on both paths, because a reused cell still carries the text of the row it showed
        // before.
        cell->setStringValue(names[size_t(row)]);
        return cell;
    }
    std::vector<QString> names;
};

void BM_OpenTableDropDownOf500Rows(benchmark::State &state)
{
    Items items;
    platform::Window document(QRectF(100, 100, 700, 500));
    auto *content = new ZVView(QRectF(0, 0, 700, 500));
    document.setContentView(content);
    document.show();
    // The handle is tested first because it is null until the native window exists. The wait ends
    // after 50 passes even if the window is still not exposed.
    for (int i = 0; i < 50 && !(document.windowHandle() && document.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();

    for (auto _ : state) {
        auto list = std::make_unique<QVTableViewPopUp>();
        auto *table = new QVWhitePopUpTableView(QRectF(0, 0, 300, 100));
        table->addTableColumn(QStringLiteral("item"), 290);
        table->setRowHeight(17);
        table->setDataSource(&items);
        table->setDelegate(&items);
        list->setHeaderTitle(QStringLiteral("Inventory"));
        list->setFrame(QRectF(0, 0, 320, 200));
        list->setTableView(table);
        list->reload();
        list->selectFirst();
        list->setBaseRect(QRectF(40, 60, 300, 22));
        list->setBaseWindow(&document);
        list->show();
        // Shown means on the screen and drawn.
        QWindow *handle = list->popUpWindow()->windowHandle();
        // A null handle never ends this wait early: all 50 passes run, and the check below then
        // reports the error.
        for (int i = 0; i < 50 && !(handle && handle->isExposed()); ++i)
            QCoreApplication::processEvents();
        // repaint draws before it returns, where update would only queue the drawing, so the
        // painting falls inside the timed part.
        list->popUpWindow()->repaint();
        benchmark::DoNotOptimize(table->numberOfRows());

        state.PauseTiming();
        // SkipWithError marks the run as failed but does not leave the loop body, so the list is
        // still hidden and freed and the timer resumed.
        if (table->numberOfRows() != kRows || !list->isVisible() || !handle || !handle->isExposed())
            state.SkipWithError("the list did not open with its rows");
        list->hide();
        // Freed while the timer is paused, and before the next pass makes its own list; items and
        // document outlive it.
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenTableDropDownOf500Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
