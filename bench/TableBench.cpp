// How fast the editable item list answers: 1,000 lines scrolled by one
// screen. (The invoices screen's own table is timed in GridBench and
// InvoiceScreenBench, over the reference document.)
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "GeneratedDocument.h"

#include "kit/HXScrollView.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVTableRowView.h"
#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/QVTableView.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatter.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTableViewDelegate.h"
#include "model/QVDatabase.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableHeaderView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/Window.h"

#include <cstdlib>

using namespace benchdocument;

namespace {

// Times scrolling and repainting a window that holds a column header and a list of generated
// invoice lines. LineList supplies the column set and makes a LineRow for each row view; the
// header's column positions then place the row's labels. The column ids tie it together: the same
// six strings are column identifiers, label object names and keys of the line maps. The benchmark
// builds, fills and shows all this untimed, and only the scroll steps with their repaints are
// measured.
constexpr int kLines = 1000;

// Shows the window and runs the event loop until the window system reports it exposed. The wait
// ends after 50 rounds, so a platform that never exposes the window cannot hang the benchmark.
void showWindow(platform::Window *window)
{
    window->show();
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
}

// ---- The editable item list ------------------------------------------------------------

// An invoice line as its row shows it: six labels placed by the header's columns.
class LineRow : public platform::View, public QVTableRowViewItemProtocol {
public:
    explicit LineRow(const QRectF &frame) : View(frame)
    {
        // Each id becomes the label's object name, by which setRowItem finds its text and layOut
        // its column. An id that differs from the keys used there would leave its label without
        // text or width.
        for (const char *id : {"name", "quantity", "unit", "price", "tax", "total"}) {
            auto *label = new ZVLabel(QRectF());
            label->setFont(ZVFonts::myriadProRegularWithSize(12));
            label->setObjectName(QString::fromLatin1(id));
            addSubview(label);
            m_labels.append(label);
        }
    }
    bool isFlipped() const override { return true; }
    void updateStatus() override {}
    void createObject() override {}
    // A key missing from the line gives an empty string, so no label keeps the text of an earlier
    // item.
    void setRowItem(const QVariant &item, QVTableView *, int) override
    {
        const QVariantMap line = item.toMap();
        for (ZVLabel *label : std::as_const(m_labels))
            label->setText(line.value(label->objectName()).toString());
    }
    void layOut(const QVariantMap &positions)
    {
        for (ZVLabel *label : std::as_const(m_labels)) {
            const QRectF r = QVItemListHeaderView::rectFromString(positions.value(label->objectName()).toString());
            // Leaves 5 units free on either side: a column at x 260 of width 70 gives a label at
            // 265, 60 wide. Columns narrower than 10 get width 0 instead of a negative one.
            label->setFrame(QRectF(r.x() + 5, 8, std::max(0.0, r.width() - 10), 18));
        }
    }
    void mouseEntered(const platform::Event &) override {}
    void mouseExited(const platform::Event &) override {}

private:
    QList<ZVLabel *> m_labels;
};

class LineList : public QVTableView {
public:
    using QVTableView::QVTableView;
    QVItemListHeaderView *header() const override { return m_header; }
    // The widths add up to 640, so the columns fit the 800 wide header without horizontal
    // scrolling.
    QVariantList headerPreferences() const override
    {
        using R = QVItemListColumnRecord;
        QVariantList records;
        const struct {
            const char *id;
            double width;
        } columns[] = {{"name", 260}, {"quantity", 70}, {"unit", 60}, {"price", 90}, {"tax", 60}, {"total", 100}};
        for (const auto &c : columns)
            records.append(QVariantMap{{R::Identifier, c.id}, {R::Name, c.id}, {R::Width, c.width},
                                       {R::MinWidth, 40.0}, {R::Hidden, false}});
        return records;
    }
    QVTableRowView::ViewClass itemViewClass() const override
    {
        return [](const QRectF &frame) -> platform::View * { return new LineRow(frame); };
    }
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override
    {
        if (!m_header)
            return;
        const QVariantMap positions = m_header->columnPositions();
        for (QVTableRowView *row : rows) {
            // The cast gives null for a row with no item or with another kind of view, and such
            // rows are skipped.
            if (auto *line = dynamic_cast<LineRow *>(row->item()))
                line->layOut(positions);
        }
    }
    QVItemListHeaderView *m_header = nullptr;
};

void BM_ItemListOfThousandLinesScrollByOneScreen(benchmark::State &state)
{
    platform::Window window(QRectF(0, 0, 800, 600));
    auto *root = new platform::View(QRectF(0, 0, 800, 600));
    window.setContentView(root);
    auto *headerScroll = new platform::ScrollView(QRectF(0, 578, 800, 22));
    headerScroll->setHasHorizontalScroller(false);
    headerScroll->setHasVerticalScroller(false);
    root->addSubview(headerScroll);
    auto *header = new QVItemListHeaderView(QRectF(0, 0, 800, 22));
    header->setPreferencesKey(QStringLiteral("invoiceItemsTableSettings"));
    headerScroll->setDocumentView(header);
    auto *scrollView = new HXScrollView(QRectF(0, 0, 800, 578));
    root->addSubview(scrollView);
    scrollView->awakeFromNib();
    auto *list = new LineList(QRectF(0, 0, 800, 578));
    // Set before the list is installed and woken: until then header() returns null and
    // updateColumnInformationForRows does nothing.
    list->m_header = header;
    scrollView->setDocumentView(list);
    list->awakeFromNib();
    QVariantList lines;
    for (int i = 0; i < kLines; ++i) {
        // Values are ready-made strings that vary with i: for i = 10 the quantity is 2, the price
        // 90 and the total 180.
        lines.append(QVariantMap{{"name", QStringLiteral("Consulting, line %1").arg(i + 1)},
                                 {"quantity", QString::number(1 + i % 9)},
                                 {"unit", QStringLiteral("h")},
                                 {"price", QStringLiteral("$ %1.00").arg(80 + i % 40)},
                                 {"tax", QStringLiteral("19%")},
                                 {"total", QStringLiteral("$ %1.00").arg((80 + i % 40) * (1 + i % 9))}});
    }
    list->setItems(lines);
    list->setDisplayItems(lines);
    list->updateItemsFrames();
    list->reloadData();
    showWindow(&window);
    // Paints once before the loop, so the first drawing of the window is not timed.
    window.repaint();
    platform::ClipView *clip = scrollView->contentView();
    const double page = clip->frame().height();
    // The furthest scroll position that still has a full page below it.
    const double end = list->frame().height() - page;
    for (auto _ : state) {
        double y = clip->bounds().y() + page;
        // Starts over at the top instead of stopping at a partial page. With a page of 500 and a
        // list of 1800, end is 1300 and the positions run 500, 1000, 0, 500.
        if (y > end)
            y = 0;
        clip->scrollToPoint(QPointF(0, y));
        // Repaints at once, where update() would only queue the drawing and leave it out of the
        // measured time.
        window.repaint();
    }
    state.counters["rows"] = list->numberOfRows();
    // Counted after the loop, so it describes the last scroll position reached.
    state.counters["rows_in_sight"] = double(list->rowsWithViews().size());
    state.counters["list_height"] = list->frame().height();
}
// Wall time, not processor time, decides how many iterations run.
BENCHMARK(BM_ItemListOfThousandLinesScrollByOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv);
}
