// How fast the card grid and the view-based table answer: a grid of 10,000
// cards up to its first screen (only the cards in sight are made), scrolling
// it by one screen, and reloading a table of 100,000 rows.
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "kit/HXScrollView.h"
#include "kit/QVGridView.h"
#include "kit/QVGridViewCard.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kCards = 10000;
constexpr int kRows = 100000;

// Cards painted, to show that the timed paint really draws them.
int s_cardPaints = 0;

// A card that draws like the screens' cards: a panel and three lines of text.
class BenchCard : public platform::View, public QVGridViewCard {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void setSelected(bool on) override { m_selected = on; }
    void setItem(const QVariant &item) { m_title = item.toString(); }
    void drawRect(const QRectF &) override
    {
        platform::GraphicsContext *context = platform::GraphicsContext::current();
        if (!context)
            return;
        ++s_cardPaints;
        const QRectF panel = bounds().adjusted(6, 6, -6, -8);
        context->fillRect(panel, platform::Color::fromBytes(252, 252, 253), platform::CompositingOperation::SourceOver);
        ZVGraphics::drawText(m_title, QRectF(panel.x() + 12, panel.y() + 10, panel.width() - 24, 20),
                             ZVFonts::myriadProSemiboldWithSize(14), 0, platform::Color::fromBytes(54, 66, 78),
                             platform::Color::white(), 1.0f);
        ZVGraphics::drawText(QStringLiteral("Client"), QRectF(panel.x() + 12, panel.y() + 58, panel.width() - 24, 18),
                             ZVFonts::myriadProRegularWithSize(12), 0, platform::Color::fromBytes(90, 104, 118),
                             platform::Color(), 0);
        ZVGraphics::drawText(QStringLiteral("$ 1,234.00"), QRectF(panel.x() + 12, panel.y() + 150, panel.width() - 24, 30),
                             ZVFonts::myriadProBoldWithSize(20), 0, platform::Color::fromBytes(54, 66, 78),
                             platform::Color(), 0);
    }

private:
    QString m_title;
    bool m_selected = false;
};

class BenchGrid : public QVGridView {
public:
    using QVGridView::QVGridView;
    void awakeFromNib() override
    {
        QVGridView::awakeFromNib();
        setItemSize(QSizeF(193, 243));
    }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *, platform::TableColumn *column,
                                                int row) override
    {
        if (column->identifier() == QStringLiteral("Space"))
            return nullptr;
        int position = 0;
        for (platform::TableColumn *c : tableColumns()) {
            if (c == column)
                break;
            ++position;
        }
        const int live = realIndexFromRow(row, position);
        const int archived = live < 0 ? realArchiveIndexFromRow(row, position) : -1;
        if (live < 0 && archived < 0)
            return nullptr;
        auto *cell = qobject_cast<QVGridViewItem *>(makeViewWithIdentifier(QStringLiteral("card")));
        if (!cell) {
            cell = new QVGridViewItem(QRectF(QPointF(0, 0), itemSize()));
            cell->setObjectName(QStringLiteral("card"));
            ++cellsMade;
        }
        cell->setGrid(this);
        cell->setViewClass(QVGridViewItem::classOf<BenchCard>());
        static_cast<BenchCard *>(cell->item())
            ->setItem(live >= 0 ? displayItems().at(live) : displayArchivedItems().at(archived));
        const int index = live >= 0 ? live : int(displayItems().size()) + archived;
        cell->setGridIndex(index);
        cell->setSelected(selection().count(index) > 0);
        return cell;
    }
    int cellsMade = 0;
};

struct GridScreen {
    GridScreen()
    {
        window = new platform::Window(QRectF(0, 0, 1000, 700));
        scrollView = new HXScrollView(QRectF(0, 0, 1000, 700));
        window->setContentView(scrollView);
        scrollView->awakeFromNib();
        scrollView->setHasHorizontalScroller(false);
        grid = new BenchGrid(QRectF(0, 0, 985, 700));
        scrollView->setDocumentView(grid);
        grid->awakeFromNib();
        grid->frameChanged();
        window->show();
        for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
        for (int i = 0; i < kCards; ++i)
            items.append(QStringLiteral("Invoice %1").arg(10000 + i));
    }
    ~GridScreen() { delete window; }
    int visibleCells() const
    {
        int n = 0;
        for (platform::View *v : grid->subviews())
            n += qobject_cast<QVGridViewItem *>(v) && !v->isHidden() ? 1 : 0;
        return n;
    }

    platform::Window *window = nullptr;
    HXScrollView *scrollView = nullptr;
    BenchGrid *grid = nullptr;
    QVariantList items;
};

// From the items to a painted first screen: the reload that the screens run
// when their grid appears, then a synchronous paint of the window.
void BM_GridOfTenThousandCardsFirstScreen(benchmark::State &state)
{
    GridScreen screen;
    s_cardPaints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen.grid->setItems({});
        screen.grid->setArchivedItems({});
        screen.grid->reload();
        screen.scrollView->contentView()->scrollToPoint(QPointF(0, 0));
        state.ResumeTiming();
        screen.grid->setItems(screen.items);
        screen.grid->reload();
        screen.scrollView->repaint();
    }
    state.counters["cards"] = kCards;
    state.counters["cards_painted"] = benchmark::Counter(s_cardPaints, benchmark::Counter::kAvgIterations);
    state.counters["cells_in_sight"] = screen.visibleCells();
    state.counters["cells_made"] = screen.grid->cellsMade;
}
BENCHMARK(BM_GridOfTenThousandCardsFirstScreen)->Unit(benchmark::kMillisecond);

// One screen further down (back to the top at the end), painted.
void BM_GridScrollByOneScreen(benchmark::State &state)
{
    GridScreen screen;
    screen.grid->setItems(screen.items);
    screen.grid->reload();
    platform::ClipView *clip = screen.scrollView->contentView();
    const double page = clip->frame().height();
    const double end = screen.grid->frame().height() - page;
    s_cardPaints = 0;
    for (auto _ : state) {
        double y = clip->bounds().y() + page;
        if (y > end)
            y = 0;
        clip->scrollToPoint(QPointF(0, y));
        screen.scrollView->repaint();
    }
    state.counters["cells_made"] = screen.grid->cellsMade;
    state.counters["grid_height"] = screen.grid->frame().height();
    state.counters["cards_painted"] = benchmark::Counter(s_cardPaints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GridScrollByOneScreen)->Unit(benchmark::kMillisecond);

// Rows of 34 points, every fifth taller; the delegate is asked for each height.
class HundredThousandRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfRowsInTableView(platform::ViewTableView *) override { return kRows; }
    double tableViewHeightOfRow(platform::ViewTableView *, int row) override { return row % 5 == 4 ? 51 : 34; }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *,
                                                int) override
    {
        platform::View *view = table->makeViewWithIdentifier(QStringLiteral("row"));
        if (!view) {
            view = new platform::View(QRectF());
            view->setObjectName(QStringLiteral("row"));
        }
        return view;
    }
};

void BM_ViewTableOfHundredThousandRowsReload(benchmark::State &state)
{
    HundredThousandRows rows;
    platform::Window window(QRectF(0, 0, 600, 500));
    auto *scrollView = new platform::ScrollView(QRectF(0, 0, 600, 500));
    window.setContentView(scrollView);
    auto *table = new platform::ViewTableView(QRectF(0, 0, 600, 500));
    table->setIntercellSpacing(QSizeF(0, -1));
    table->addTableColumn(QStringLiteral("name"), 300);
    table->addTableColumn(QStringLiteral("amount"), 200);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    scrollView->setDocumentView(table);
    table->reloadData();
    for (auto _ : state)
        table->reloadData();
    state.counters["rows"] = table->numberOfRows();
    state.counters["rows_with_views"] = double(table->rowsWithViews().size());
}
BENCHMARK(BM_ViewTableOfHundredThousandRowsReload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
