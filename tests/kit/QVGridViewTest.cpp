/*
 * Drives a card grid built on a table view through its column layout, index arithmetic, arrow
 * keys, mouse selection, collapsible archive and empty hint. Cards sit at odd rows and odd table
 * columns, with spacers between them, and many expected numbers follow from that lattice. A
 * fixture hosts the grid in a scroll view and window, fills it with named items and reloads it;
 * tests then act through key events, window mouse events or direct calls and read back the
 * selection, rows and frames. Archived items are numbered after the live ones, so one index space
 * serves both.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/UiTestSupport.h"
#include "kit/QVDocumentSettingsService.h"
#include "kit/QVGridView.h"
#include "kit/QVGridViewArchiveLine.h"
#include "kit/QVGridViewCard.h"
#include "kit/QVGridViewItem.h"
#include "kit/QVGridViewSelectionView.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"

using platform::Event;
using platform::ScrollView;
using platform::View;
using platform::Window;

namespace {

class TestCard : public View, public QVGridViewCard {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void setSelected(bool on) override { selected = on; }
    bool selected = false;
    QVariant item;
};

// A grid of 193 x 243 cards that reuses its cells and counts its title updates.
class TestGrid : public QVGridView {
    Q_OBJECT
public:
    using QVGridView::QVGridView;

    // Sets the 193 x 243 card size that the expected widths and positions are worked out from. The
    // fixture calls this by hand and then frameChanged(), so that the columns are laid out for
    // this size.
    void awakeFromNib() override
    {
        QVGridView::awakeFromNib();
        setItemSize(QSizeF(193, 243));
        setMessage(QStringLiteral("Add an invoice"));
    }

    // Makes or reuses the cell for one place in the lattice. Spacer columns, spacer rows, the
    // archive row and places past the last item get nullptr, which leaves them empty.
    View *tableViewViewForTableColumn(platform::ViewTableView *, platform::TableColumn *column, int row) override
    {
        if (column->identifier() == QStringLiteral("Space"))
            return nullptr;
        const auto columns = tableColumns();
        // The position counts spacer columns as well, because the index functions take a table
        // column: card column 1 is table column 3.
        const int position = int(std::find(columns.begin(), columns.end(), column) - columns.begin());
        const int live = realIndexFromRow(row, position);
        const int archived = live < 0 ? realArchiveIndexFromRow(row, position) : -1;
        if (live < 0 && archived < 0)
            return nullptr;
        // A cell that scrolled out comes back here under its identifier. A new one is made, and
        // counted, only when none is available, so cellsMade tells tests whether cells were
        // reused.
        auto *cell = qobject_cast<QVGridViewItem *>(makeViewWithIdentifier(QStringLiteral("card")));
        if (!cell) {
            cell = new QVGridViewItem(QRectF(QPointF(0, 0), itemSize()));
            cell->setObjectName(QStringLiteral("card"));
            ++cellsMade;
        }
        cell->setGrid(this);
        // Has to come before item() is used below: the static_cast relies on the cell's item being
        // a TestCard.
        cell->setViewClass(QVGridViewItem::classOf<TestCard>());
        static_cast<TestCard *>(cell->item())->item = live >= 0 ? displayItems().at(live)
                                                                : displayArchivedItems().at(archived);
        // Turns an archived position into a grid index by adding the number of live items shown:
        // with 10 live items, archived item 2 gets index 12.
        const int index = live >= 0 ? live : int(displayItems().size()) + archived;
        cell->setGridIndex(index);
        // A reused cell may still show the state of its former item, so the selected state is set
        // both ways and not just switched on.
        cell->setSelected(selection().count(index) > 0);
        return cell;
    }

    // Q_INVOKABLE makes this callable by name through the meta-object, and the selection tests
    // count those calls.
    Q_INVOKABLE void updateTitle() { ++titleUpdates; }

    int titleUpdates = 0;
    int cellsMade = 0;
};

// Collects the keys the grid passes on.
class KeyLog : public platform::Responder {
public:
    void keyDown(const Event &event) override { keys.append(event.keyCode()); }
    QList<unsigned short> keys;
};

// Stands in for a document's settings with an in-memory map. A key path that was never written
// reads as an invalid QVariant, which is how a test presents a document without a stored archive
// state; writes counts the stores.
class FakeDocument : public QVDocumentSettingsService {
public:
    QVariant settingsValueForKeyPath(const QString &keyPath) const override { return values.value(keyPath); }
    void setSettingsValueWithoutUndo(const QVariant &value, const QString &keyPath) override
    {
        values.insert(keyPath, value);
        ++writes;
    }
    QVariantMap values;
    int writes = 0;
};

// Builds items whose number equals their place in the list: names("L", 3) gives L0, L1, L2.
// Expected items can therefore be read straight from expected indexes.
QVariantList names(const char *prefix, int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
    return list;
}

// A grid in an overlay-style scroll view that fills its window.
struct GridFixture {
    // The order matters: the grid is put in the scroll view and window first, since its columns
    // follow the clip width, and is then set up and laid out. Overlay scrollers take no room from
    // the clip, so the clip is as wide as the width passed in.
    explicit GridFixture(double width = 1000, double height = 700)
    {
        window = uitest::makeWindow(width, height);
        scrollView = new ScrollView(QRectF(0, 0, width, height));
        scrollView->setScrollerStyle(platform::Scroller::Style::Overlay);
        grid = new TestGrid(QRectF(0, 0, width, height));
        scrollView->setDocumentView(grid);
        window->setContentView(scrollView);
        window->makeKeyAndOrderFront();
        grid->awakeFromNib();
        grid->frameChanged();
    }
    ~GridFixture()
    {
        // The finder is static, so it would outlast the test, and the one a test installs can
        // refer to that test's locals. It is cleared before the window is deleted.
        QVDocumentSettingsService::setFinder({});
        delete window;
    }
    // Sets both lists and the archive state before a single reload. When the grid has an archive
    // key, the reload takes the state from the document instead, so the expanded argument holds
    // only for a grid without a key.
    void fill(int live, int archived, bool expanded = true)
    {
        grid->setItems(names("L", live));
        grid->setArchivedItems(names("A", archived));
        grid->archiveLine()->setExpanded(expanded);
        grid->reload();
    }
    std::vector<double> columnWidths() const
    {
        std::vector<double> widths;
        for (platform::TableColumn *c : grid->tableColumns())
            widths.push_back(c->width());
        return widths;
    }
    std::set<int> selection() const { return grid->selection(); }
    void key(unsigned short code, unsigned flags = 0)
    {
        grid->keyDown(Event::keyEvent(Event::KeyDown, code, QString(), QString(), flags, window));
    }
    // Counts the card cells that are showing; hidden ones are left out, so this can be lower than
    // the number of cells made.
    int cellCount() const
    {
        int n = 0;
        for (View *v : grid->subviews())
            n += qobject_cast<QVGridViewItem *>(v) && !v->isHidden() ? 1 : 0;
        return n;
    }

    Window *window = nullptr;
    ScrollView *scrollView = nullptr;
    TestGrid *grid = nullptr;
};

} // namespace

// --- column layout -----------------------------------------------------------

struct LayoutCase {
    const char *name;
    double clipWidth;
    std::vector<double> widths;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// messages instead of the raw bytes of the struct.
inline void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridLayout : public ::testing::TestWithParam<LayoutCase> {
};

// The clip width less 10 and the two 50 point margins is shared out at 213 points a card. What the
// cards leave over is split evenly between the inner spacers and truncated: at 700 wide, 590 / 213
// gives 2 cards and 590 - 386 = 204 for the one spacer.
TEST_P(GridLayout, ColumnsFollowTheClipWidth)
{
    const LayoutCase &c = GetParam();
    GridFixture f(c.clipWidth, 500);
    EXPECT_EQ(f.columnWidths(), c.widths);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, GridLayout,
    ::testing::Values(
        // V = 1000 - 10 - 100 = 890; 890 / 213 = 4; trunc(118 / 3) = 39.
        LayoutCase{"four_columns", 1000, {50, 193, 39, 193, 39, 193, 39, 193, 50}},
        LayoutCase{"two_columns", 700, {50, 193, 204, 193, 50}},
        // One card fits: no inner spacer, and no division by n - 1 = 0.
        LayoutCase{"one_column", 400, {50, 193, 50}},
        // 210 points are not room for 213.
        LayoutCase{"too_narrow", 320, {50, 50}}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

TEST(GridLayout, ColumnsReflowWhenTheScrollViewResizes)
{
    GridFixture f(1000, 500);
    f.fill(10, 0);
    EXPECT_EQ(f.grid->realNumberOfColumns(), 4);
    // Ten cards in four columns make three lines. Each line takes a spacer row and a card row, and
    // one closing spacer follows: 2 * 3 + 1 = 7.
    EXPECT_EQ(f.grid->numberOfRows(), 7);
    f.scrollView->setFrameSize(QSizeF(700, 500));
    EXPECT_EQ(f.columnWidths(), (std::vector<double>{50, 193, 204, 193, 50}));
    EXPECT_EQ(f.grid->realNumberOfColumns(), 2);
    // Five lines of two: R = 10, plus the closing spacer.
    EXPECT_EQ(f.grid->numberOfRows(), 11);
    EXPECT_EQ(f.grid->frame().width(), 700);
}

// With both the card width and the spacing at 0, the room per card is 0 and cannot be used as a
// divisor. Only the two margins remain.
TEST(GridLayout, NoRoomPerCardMeansNoColumnsRatherThanADivisionByZero)
{
    GridFixture f(1000, 500);
    f.grid->setItemSize(QSizeF(0, 0));
    f.grid->setHorizontalSpacing(0);
    f.grid->frameChanged();
    EXPECT_EQ(f.columnWidths(), (std::vector<double>{50, 50}));
    EXPECT_EQ(f.grid->realNumberOfColumns(), 0);
}

TEST(GridLayout, OnlyTheCardsInSightAreMade)
{
    GridFixture f(1000, 700);
    f.fill(10000, 0);
    // 700 points show rows 0 to 4: two lines of four cards... and a third begun.
    EXPECT_LE(f.cellCount(), 12);
    EXPECT_EQ(f.grid->numberOfRows(), 2 * 2500 + 1);
    const int made = f.grid->cellsMade;
    f.scrollView->contentView()->scrollToPoint(QPointF(0, 100000));
    EXPECT_LE(f.cellCount(), 16);
    // The cells that left are reused.
    EXPECT_LE(f.grid->cellsMade, made + 4);
}

// Rows added change the grid's height, not its columns: the cards in sight
// stay, and are not made again; a new width still rebuilds the columns.
TEST(GridLayout, MoreRowsKeepTheColumnsAndTheCardsInSight)
{
    GridFixture f(1000, 700);
    f.fill(10, 0);
    const std::vector<double> widths = f.columnWidths();
    const int made = f.grid->cellsMade;
    ASSERT_GT(made, 0);
    const double height = f.grid->frame().height();
    f.grid->setDisplayItems(names("more", 40));
    // Only the row count is announced here, without a reload. Going from 10 to 40 items changes
    // the height but not the width, so the column rebuild, which would discard the cells, must not
    // happen.
    f.grid->noteNumberOfRowsChanged();
    EXPECT_GT(f.grid->frame().height(), height);
    EXPECT_EQ(f.columnWidths(), widths);
    EXPECT_EQ(f.grid->cellsMade, made) << "the cards in sight were made again";
    f.scrollView->setFrameSize(QSizeF(700, 700));
    EXPECT_EQ(f.columnWidths(), (std::vector<double>{50, 193, 204, 193, 50}));
    EXPECT_EQ(f.grid->realNumberOfColumns(), 2);
}

// --- index arithmetic ----------------------------------------------------------

TEST(GridIndexes, LatticeOfLiveAndArchivedItems)
{
    GridFixture f;
    f.fill(10, 3);
    EXPECT_EQ(f.grid->realNumberOfColumns(), 4);
    EXPECT_EQ(f.grid->numberOfItemsRows(), 6);
    EXPECT_EQ(f.grid->numberOfArchiveRows(), 2);
    EXPECT_EQ(f.grid->archiveRow(), 7);
    EXPECT_EQ(f.grid->numberOfRows(), 11);
    EXPECT_EQ(f.grid->totalNumberOfItems(), 13);

    struct Cell {
        int row, column, live, archived;
    };
    const Cell cells[] = {
        {1, 1, 0, -1},   {1, 7, 3, -1},  {5, 3, 9, -1},   {5, 5, -1, -1}, // 10 is past the live items
        {2, 1, -1, -1},  {1, 2, -1, -1}, {7, 1, -1, -1},  // the archive row holds no card
        {9, 1, -1, 0},   {9, 5, -1, 2},  {9, 7, -1, -1},  {6, 1, -1, -1},
    };
    // At odd rows and odd columns the live index is row / 2 * 4 + column / 2 in whole numbers: row
    // 5, column 3 gives 2 * 4 + 1 = 9. Row 9 is the first archived line, so column 5 there gives
    // archived item 2.
    for (const Cell &c : cells) {
        EXPECT_EQ(f.grid->realIndexFromRow(c.row, c.column), c.live) << c.row << "," << c.column;
        EXPECT_EQ(f.grid->realArchiveIndexFromRow(c.row, c.column), c.archived) << c.row << "," << c.column;
    }

    struct Index {
        int index, row, column;
        const char *item;
    };
    const Index indexes[] = {
        {0, 1, 0, "L0"}, {9, 5, 1, "L9"}, {10, 9, 0, "A0"}, {12, 9, 2, "A2"}, {13, -1, -1, nullptr}, {-1, -1, -1, nullptr},
    };
    for (const Index &i : indexes) {
        EXPECT_EQ(f.grid->rowForIndex(i.index), i.row) << i.index;
        // columnForIndex() counts cards, not table columns: index 9 is in card column 1, which is
        // table column 3. Indexes out of range give -1 for both row and column.
        EXPECT_EQ(f.grid->columnForIndex(i.index), i.column) << i.index;
        EXPECT_EQ(f.grid->itemAtIndex(i.index), i.item ? QVariant(QString::fromLatin1(i.item)) : QVariant()) << i.index;
    }

    EXPECT_EQ(f.grid->tableViewHeightOfRow(f.grid, 0), 30);
    EXPECT_EQ(f.grid->tableViewHeightOfRow(f.grid, 1), 243);
    EXPECT_EQ(f.grid->tableViewHeightOfRow(f.grid, 6), 30);
    EXPECT_EQ(f.grid->tableViewHeightOfRow(f.grid, 7), 25);
    EXPECT_EQ(f.grid->tableViewHeightOfRow(f.grid, 9), 243);
    EXPECT_FALSE(f.grid->tableViewShouldSelectRow(f.grid, 1));
}

// A collapsed archive still adds its line and the spacer after it, giving 9 rows for 6 item rows,
// but its items drop out of the total and cannot be reached by index. With no archived items the
// line leaves the grid altogether.
TEST(GridIndexes, ArchiveRowsWhileCollapsedAndWithoutArchive)
{
    GridFixture f;
    f.fill(10, 3, false);
    EXPECT_EQ(f.grid->numberOfRows(), 6 + 3);
    EXPECT_EQ(f.grid->totalNumberOfItems(), 10);
    EXPECT_EQ(f.grid->itemAtIndex(10), QVariant());
    ASSERT_EQ(f.grid->archiveLine()->superview(), f.grid);
    EXPECT_EQ(f.grid->archiveLine()->frame(), QRectF(0, f.grid->rectOfRow(7).y(), 1000, 25));
    EXPECT_EQ(f.grid->archiveLine()->inArchive(), 3);

    f.fill(10, 0);
    EXPECT_EQ(f.grid->numberOfRows(), 7);
    EXPECT_EQ(f.grid->archiveLine()->superview(), nullptr);
    EXPECT_EQ(f.grid->archiveRow(), -1);
}

// --- keys ----------------------------------------------------------------------

struct KeyCase {
    const char *name;
    int live;
    int archived;
    bool expanded;
    std::set<int> before;
    unsigned short key;
    std::set<int> after;
};

inline void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridKeys : public ::testing::TestWithParam<KeyCase> {
};

TEST_P(GridKeys, ArrowTargets)
{
    const KeyCase &c = GetParam();
    GridFixture f;
    f.fill(c.live, c.archived, c.expanded);
    // shiftSelectIndex() toggles an index, so starting from an empty selection this builds the
    // whole set without one index replacing another.
    for (int index : c.before)
        f.grid->shiftSelectIndex(index);
    f.key(c.key);
    EXPECT_EQ(f.selection(), c.after);
}

namespace {
constexpr unsigned short Left = Event::KeyLeftArrow;
constexpr unsigned short Right = Event::KeyRightArrow;
constexpr unsigned short Down = Event::KeyDownArrow;
constexpr unsigned short Up = Event::KeyUpArrow;
} // namespace

// Left moves from the highest selected index and Right from the lowest: {2, 6} goes to 5 or to 3.
// Up and Down move by a line of four and cross the archive line by card column, so with 6 live
// items index 5 (second line, column 1) goes down to 6 + 1 = 7. A missing place on a short live
// line falls back to the last live item. The names become test names, so they must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, GridKeys,
    ::testing::Values(
        KeyCase{"right_from_last_stays", 10, 0, true, {9}, Right, {9}},
        KeyCase{"left_from_first_stays", 10, 0, true, {0}, Left, {0}},
        KeyCase{"left_without_selection_takes_last", 10, 0, true, {}, Left, {9}},
        KeyCase{"right_without_selection_takes_first", 10, 0, true, {}, Right, {0}},
        KeyCase{"up_without_selection_takes_last", 10, 0, true, {}, Up, {9}},
        KeyCase{"down_without_selection_takes_first", 10, 0, true, {}, Down, {0}},
        KeyCase{"left_from_a_multiple_selection", 10, 0, true, {2, 6}, Left, {5}},
        KeyCase{"right_from_a_multiple_selection", 10, 0, true, {2, 6}, Right, {3}},
        KeyCase{"down_on_last_card_row_stays", 10, 0, true, {8}, Down, {8}},
        KeyCase{"down_past_the_end_takes_last", 10, 0, true, {7}, Down, {9}},
        KeyCase{"up_on_first_row_stays", 10, 0, true, {2}, Up, {2}},
        KeyCase{"up_one_line", 10, 0, true, {5}, Up, {1}},
        // Four columns, six live, three archived and expanded.
        KeyCase{"down_from_last_live_line_to_archive", 6, 3, true, {5}, Down, {7}},
        KeyCase{"down_from_first_line_to_last_live", 6, 3, true, {3}, Down, {5}},
        KeyCase{"up_from_archive_to_same_place", 6, 3, true, {7}, Up, {5}},
        KeyCase{"up_from_archive_past_short_line", 6, 3, true, {8}, Up, {5}},
        KeyCase{"up_from_first_archived", 6, 3, true, {6}, Up, {4}},
        KeyCase{"right_from_last_archived_stays", 6, 3, true, {8}, Right, {8}},
        // An archived selection while the archive is collapsed: a target
        // without a shown item leaves the selection as it is.
        KeyCase{"right_to_no_item_keeps_selection", 6, 3, false, {7}, Right, {7}},
        KeyCase{"left_to_no_item_keeps_selection", 6, 3, false, {7}, Left, {7}},
        // With no items at all the arrows go to the table, which selects nothing.
        KeyCase{"no_items", 0, 0, true, {}, Down, {}}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Escape is swallowed whether or not there is a selection to clear, so the log behind the grid
// stays empty in both cases.
TEST(GridKeysOther, EscapeClearsAndIsNeverPassedOn)
{
    GridFixture f;
    f.fill(10, 0);
    KeyLog log;
    f.grid->setNextResponder(&log);
    f.key(Event::KeyEscape);
    EXPECT_TRUE(log.keys.isEmpty());
    f.grid->selectIndex(3);
    f.key(Event::KeyEscape);
    EXPECT_TRUE(f.selection().empty());
    EXPECT_TRUE(log.keys.isEmpty());
    // The log is declared after the fixture and so is destroyed before it. Unhooking it keeps the
    // grid from holding a dangling responder while the window is torn down.
    f.grid->setNextResponder(nullptr);
}

// A delete key is passed to the next responder until an action named "delete:" is registered. From
// then on both delete keys call the action with the grid as sender, and the log stays at its one
// entry.
TEST(GridKeysOther, DeleteGoesToTheSubclassOrOn)
{
    GridFixture f;
    f.fill(10, 0);
    KeyLog log;
    f.grid->setNextResponder(&log);
    f.key(Event::KeyDelete);
    EXPECT_EQ(log.keys, (QList<unsigned short>{Event::KeyDelete}));

    int deletes = 0;
    QObject *sender = nullptr;
    f.grid->registerAction("delete:", [&](QObject *s) {
        ++deletes;
        sender = s;
    });
    f.key(Event::KeyDelete);
    f.key(Event::KeyForwardDelete);
    EXPECT_EQ(deletes, 2);
    EXPECT_EQ(sender, f.grid);
    EXPECT_EQ(log.keys.size(), 1);
    f.grid->setNextResponder(nullptr);
}

// --- selection by mouse ---------------------------------------------------------

TEST(GridSelection, ClicksOnCardsAndBackground)
{
    GridFixture f;
    f.fill(10, 0);
    const int titles = f.grid->titleUpdates;
    // Card 1 sits at x 282, y 30.
    uitest::click(f.window, QPointF(300, 60));
    EXPECT_EQ(f.selection(), (std::set<int>{1}));
    EXPECT_GT(f.grid->titleUpdates, titles);

    f.grid->shiftSelectIndex(0);
    f.grid->shiftSelectIndex(2);
    // A plain click on a selected card keeps all three.
    uitest::click(f.window, QPointF(320, 200));
    EXPECT_EQ(f.selection(), (std::set<int>{0, 1, 2}));
    // Command (Ctrl) or Shift toggles it.
    uitest::press(f.window, QPointF(330, 100), Qt::LeftButton, Qt::ControlModifier);
    uitest::release(f.window, QPointF(330, 100));
    EXPECT_EQ(f.selection(), (std::set<int>{0, 2}));
    uitest::press(f.window, QPointF(800, 100), Qt::LeftButton, Qt::ShiftModifier);
    uitest::release(f.window, QPointF(800, 100));
    EXPECT_EQ(f.selection(), (std::set<int>{0, 2, 3}));
    // The cards show it.
    auto card = [&f](int column) {
        // Card n is at table column 2n + 1, so columns 1, 3 and 7 are cards 0, 1 and 3. The casts
        // go unchecked, so use this only for cards that are in sight.
        return static_cast<TestCard *>(static_cast<QVGridViewItem *>(f.grid->viewAtColumn(column, 1, false))->item());
    };
    EXPECT_TRUE(card(1)->selected);
    EXPECT_FALSE(card(3)->selected);
    EXPECT_TRUE(card(7)->selected);
    // The background (a spacer) clears.
    uitest::click(f.window, QPointF(260, 100));
    EXPECT_TRUE(f.selection().empty());
    EXPECT_EQ(f.grid->selectedItems(), QVariantList());
}

TEST(GridSelection, RubberBandCatchesCardsItReachesThirteenPointsInto)
{
    GridFixture f;
    f.fill(10, 0);
    f.grid->selectIndex(9);
    // A plain press on a margin clears the earlier selection and adds the band view at once,
    // before any drag.
    uitest::press(f.window, QPointF(20, 10));
    EXPECT_TRUE(f.selection().empty());
    ASSERT_EQ(f.grid->selectionView()->superview(), f.grid);

    // Card column 1 runs from 50; the band must pass 63.
    uitest::drag(f.window, QPointF(62, 100));
    EXPECT_TRUE(f.selection().empty());
    EXPECT_EQ(f.grid->selectionView()->frame(), QRectF(20, 10, 42, 90));
    uitest::drag(f.window, QPointF(64, 100));
    EXPECT_EQ(f.selection(), (std::set<int>{0}));
    // Over the second line too.
    uitest::drag(f.window, QPointF(300, 400));
    // Card column 1 starts at 282 and so is reached 13 points in at 295. The second line starts at
    // y 303, while card column 2 at 514 and the third line at 576 lie beyond the band.
    EXPECT_EQ(f.selection(), (std::set<int>{0, 1, 4, 5}));
    EXPECT_EQ(f.grid->selectedItems(), (QVariantList{"L0", "L1", "L4", "L5"}));
    uitest::release(f.window, QPointF(300, 400));
    EXPECT_EQ(f.grid->selectionView()->superview(), nullptr);

    // After the mouse is up, moving the mouse changes nothing.
    uitest::drag(f.window, QPointF(800, 600));
    EXPECT_EQ(f.selection(), (std::set<int>{0, 1, 4, 5}));
}

// A band started with the modifier keeps the selection it found and recomputes its own share at
// each drag. Card 9 therefore stays throughout, while card 1 goes once the band ends at x 100,
// short of 282.
TEST(GridSelection, CommandBandAddsToTheEarlierSelection)
{
    GridFixture f;
    f.fill(10, 0);
    f.grid->selectIndex(9);
    uitest::press(f.window, QPointF(20, 10), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(f.selection(), (std::set<int>{9}));
    uitest::drag(f.window, QPointF(300, 100));
    EXPECT_EQ(f.selection(), (std::set<int>{0, 1, 9}));
    // Shrinking drops what the band no longer covers, not the earlier card.
    uitest::drag(f.window, QPointF(100, 100));
    EXPECT_EQ(f.selection(), (std::set<int>{0, 9}));
    uitest::release(f.window, QPointF(100, 100));
}

TEST(GridSelection, SetSelectedItemsScrollsTheFirstIntoView)
{
    GridFixture f(1000, 500);
    f.fill(100, 0);
    const int titles = f.grid->titleUpdates;
    // An item that is not in the grid is ignored, and the title is updated once for the whole
    // call, not once per item.
    f.grid->setSelectedItems({QStringLiteral("L60"), QStringLiteral("L61"), QStringLiteral("nothing")});
    EXPECT_EQ(f.selection(), (std::set<int>{60, 61}));
    EXPECT_EQ(f.grid->titleUpdates, titles + 1);
    const QRectF shown = f.scrollView->documentVisibleRect();
    const QRectF row = f.grid->rectOfRow(f.grid->rowForIndex(60));
    EXPECT_TRUE(shown.contains(row)) << shown.y() << " " << row.y();
    // The card in sight shows as selected.
    auto *cell = qobject_cast<QVGridViewItem *>(f.grid->viewAtColumn(1, f.grid->rowForIndex(60), false));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->selected());
}

TEST(GridSelection, SelectAllLeavesACollapsedArchiveOut)
{
    GridFixture f;
    f.fill(5, 3, false);
    f.grid->selectAll();
    EXPECT_EQ(f.selection(), (std::set<int>{0, 1, 2, 3, 4}));
    f.fill(5, 3, true);
    f.grid->selectAll();
    EXPECT_EQ(f.selection().size(), 8u);
}

// --- archive line --------------------------------------------------------------

TEST(GridArchive, TheLineTogglesStoresWithoutUndoAndScrollsToTheEnd)
{
    GridFixture f(1000, 700);
    FakeDocument document;
    Window *window = f.window;
    // The finder goes in before the first reload, since that is when the grid reads the stored
    // state. It answers only for views in this window.
    QVDocumentSettingsService::setFinder([&document, window](const View *view) -> QVDocumentSettingsService * {
        return view->window() == window ? &document : nullptr;
    });
    f.grid->setArchiveKey(QStringLiteral("invoicesGridShowArchived"));
    // A document that never stored the state starts collapsed.
    f.fill(6, 3, true);
    QVGridViewArchiveLine *line = f.grid->archiveLine();
    EXPECT_FALSE(line->expanded());
    EXPECT_EQ(line->text(), QStringLiteral("Show Archived (3)"));
    EXPECT_EQ(f.grid->numberOfRows(), 4 + 3);
    const double lineY = line->frame().y();
    // Two lines of live cards and the closing spacer lie above the archive line: 2 * 273 + 30 =
    // 576.
    EXPECT_EQ(lineY, 576);

    uitest::click(f.window, QPointF(100, lineY + 12));
    EXPECT_TRUE(line->expanded());
    EXPECT_EQ(line->text(), QStringLiteral("Hide Archived (3)"));
    EXPECT_EQ(document.writes, 1);
    EXPECT_EQ(document.values.value(QStringLiteral("invoicesGridShowArchived")), QVariant(true));
    EXPECT_EQ(f.grid->numberOfRows(), 4 + 3 + 2);
    // At the end: the archived cards in sight.
    platform::ClipView *clip = f.scrollView->contentView();
    // Expanded, the rows add up to 904 points, so in a clip 700 high the end is reached at offset
    // 204. Collapsed they are 631 and would not need scrolling.
    EXPECT_EQ(clip->bounds().y(), f.grid->frame().height() - clip->frame().height());
    EXPECT_GT(clip->bounds().y(), 0);

    // A press right of the clickable part goes on to the grid: a rubber band.
    const QPointF right(300, lineY + 12 - clip->bounds().y());
    uitest::press(f.window, right);
    EXPECT_EQ(f.grid->selectionView()->superview(), f.grid);
    uitest::release(f.window, right);
    EXPECT_TRUE(line->expanded());
    EXPECT_EQ(document.writes, 1);

    // Collapsing again is stored too; the reload reads it back.
    uitest::click(f.window, QPointF(249, lineY + 12 - clip->bounds().y()));
    EXPECT_FALSE(line->expanded());
    EXPECT_EQ(document.values.value(QStringLiteral("invoicesGridShowArchived")), QVariant(false));
    EXPECT_EQ(f.grid->numberOfRows(), 4 + 3);
}

// A grid with an archive key but no document to ask treats the state as collapsed at every reload,
// overriding both fill()'s argument and the click.
TEST(GridArchive, WithoutADocumentTheArchiveCollapsesAndNothingIsStored)
{
    GridFixture f;
    f.grid->setArchiveKey(QStringLiteral("projectsGridShowArchived"));
    f.fill(2, 2, true);
    EXPECT_FALSE(f.grid->archiveLine()->expanded());
    // The click expands, but the reload reads no stored state: collapsed again.
    f.grid->archiveClicked(f.grid->archiveLine());
    EXPECT_FALSE(f.grid->archiveLine()->expanded());
}

// Without a key the reload leaves the state alone, so the click's change lasts. Two live items
// fill one line, giving 2 item rows plus the closing spacer, the archive line and the spacer after
// it.
TEST(GridArchive, WithoutAKeyTheStateLivesWithTheGrid)
{
    GridFixture f;
    f.fill(2, 2, true);
    EXPECT_TRUE(f.grid->archiveLine()->expanded());
    f.grid->archiveClicked(f.grid->archiveLine());
    EXPECT_FALSE(f.grid->archiveLine()->expanded());
    EXPECT_EQ(f.grid->numberOfRows(), 2 + 3);
}

// The count appears in the text only once it has been set to a number above zero; before that the
// line shows the bare words.
TEST(GridArchive, LineTextAndCount)
{
    QVGridViewArchiveLine line(QRectF(0, 0, 400, 25));
    EXPECT_TRUE(line.expanded());
    EXPECT_EQ(line.text(), QStringLiteral("Hide Archived"));
    line.setExpanded(false);
    EXPECT_EQ(line.text(), QStringLiteral("Show Archived"));
    line.setInArchive(12);
    EXPECT_EQ(line.text(), QStringLiteral("Show Archived (12)"));
    // Nothing is drawn right of 235.
    const QImage image = line.imageOfBounds();
    EXPECT_GT(image.pixelColor(100, 12).alpha(), 0);
    EXPECT_EQ(image.pixelColor(236, 12).alpha(), 0);
    EXPECT_EQ(image.pixelColor(399, 12).alpha(), 0);
}

// --- empty grid hint -----------------------------------------------------------

TEST(GridHint, DrawnOnlyWhenBothStoredListsAreEmpty)
{
    GridFixture f;
    f.fill(0, 0);
    EXPECT_TRUE(f.grid->drawMessage());
    f.fill(3, 0);
    EXPECT_FALSE(f.grid->drawMessage());
    // A search that finds nothing narrows the display lists only.
    f.grid->setDisplayItems({});
    f.grid->reloadData();
    EXPECT_FALSE(f.grid->drawMessage());
    f.fill(0, 1);
    EXPECT_FALSE(f.grid->drawMessage());
}

#include "QVGridViewTest.moc"
