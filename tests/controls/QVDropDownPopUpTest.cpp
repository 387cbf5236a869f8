// The drop-down and table pop-ups: their rows, sizes, closing and keys.
#include <QLineEdit>
#include <QShortcut>
#include <gtest/gtest.h>
#include <memory>

#include "PopUpTestSupport.h"
#include "controls/QVDropDownPopUp.h"
#include "controls/QVTableViewPopUp.h"
#include "controls/QVWhitePopUpContainer.h"
#include "controls/QVWhitePopUpHeader.h"
#include "controls/QVWhitePopUpTableView.h"
#include "controls/QVWhitePopUpTableViewCell.h"
#include "controls/QVWhitePopUpTableViewOnelineCell.h"
#include "controls/QVWhitePopUpWindow.h"
#include "kit/QVSmallScrollView.h"
#include "kit/ZVAction.h"
#include "kit/ZVButton.h"
#include "kit/ZVVerticalList.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::Event;

namespace {

// Rows of text for a white table.
class Rows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    // The count is public so that a test can change it; the table learns of the change with the
    // next reload.
    explicit Rows(int count) : count(count) {}
    int numberOfRowsInTableView(platform::ViewTableView *) override { return count; }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *,
                                                int row) override
    {
        // The table may hand back a cell used before or nothing. The cast turns both nothing and a
        // cell of another class into null, and then a new cell is made.
        auto *cell = qobject_cast<QVWhitePopUpTableViewCell *>(table->makeViewWithIdentifier(QStringLiteral("row")));
        if (!cell) {
            cell = new QVWhitePopUpTableViewOnelineCell();
            // The object name serves as the identifier that makeViewWithIdentifier() looks for;
            // without it the cell could not be found for reuse.
            cell->setObjectName(QStringLiteral("row"));
        }
        // Set for reused cells too, since they still carry the text of an earlier row. Row 0 reads
        // "Row 1".
        cell->setStringValue(QStringLiteral("Row %1").arg(row + 1));
        return cell;
    }
    int count;
};

// The rows are only pointed to, so they must outlive the table; the tests declare them before the
// list that takes it. Rows 17 high lie 19 apart, as 2 of spacing is added to each.
QVWhitePopUpTableView *makeTable(Rows *rows)
{
    auto *table = new QVWhitePopUpTableView(QRectF(0, 0, 160, 100));
    table->addTableColumn(QStringLiteral("name"), 150);
    table->setRowHeight(17);
    table->setDataSource(rows);
    table->setDelegate(rows);
    // Comes last, when the column, the row height and both the data source and the delegate are in
    // place.
    table->reloadData();
    return table;
}

// Counts the calls of an action list. The totals in the tests run on, as the count is never set
// back.
struct Listener {
    explicit Listener(ZVActionList *list)
    {
        list->addAction(std::make_shared<ZVAction>(&receiver, ZVAction::Selector{"told", [this](QObject *, QObject *) {
                                                                                     ++told;
                                                                                     return true;
                                                                                 }}));
    }
    QObject receiver;
    int told = 0;
};

// A document window with a text field that has the keyboard, and a shortcut
// on the arrow down key.
struct Document : ::testing::Test {
    void SetUp() override
    {
        window = std::make_unique<platform::Window>(QRectF(100, 100, 500, 400));
        auto *content = new platform::View(QRectF(0, 0, 500, 400));
        window->setContentView(content);
        field = new platform::View(QRectF(20, 20, 200, 24));
        content->addSubview(field);
        // A real Qt line edit inside the kit's view, so that typed keys have somewhere to arrive
        // and can be read back as text.
        editor = new QLineEdit(field);
        editor->setGeometry(0, 0, 200, 24);
        shortcut = new QShortcut(QKeySequence(Qt::Key_Down), window.get());
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcutFired; });
        popuptest::showAndWait(window.get());
        // The focus is set only after the window is shown and activated. The shortcut, too, has
        // the window as its context and needs it active.
        window->activateWindow();
        editor->setFocus();
    }
    // Gives a list what show() depends on: a base rectangle with some width, here that of the
    // field, and a base window. Lacking either, the list stays closed.
    void prepare(QVDropDownPopUp &dropDown)
    {
        dropDown.setFrame(QRectF(0, 0, 200, 200));
        dropDown.setBaseRect(QRectF(20, 20, 200, 24));
        dropDown.setBaseWindow(window.get());
        dropDown.addIgnoreClickInView(field);
    }
    // Owns all that the raw pointers below refer to. The lists are locals of the tests and so are
    // gone before this window is.
    std::unique_ptr<platform::Window> window;
    platform::View *field = nullptr;
    QLineEdit *editor = nullptr;
    QShortcut *shortcut = nullptr;
    int shortcutFired = 0;
};

TEST(QVDropDownPopUpTest, AHeaderAboveAListOfTheGivenHeight)
{
    QVDropDownPopUp dropDown;
    QVWhitePopUpWindow *window = dropDown.popUpWindow();
    // The header adds its 22 to the given height of 200. From the top that is 15 of margin, the
    // header to 37, the container to 37 + 175 = 212, and 10 below. The list inside is 1 lower than
    // its container, 174.
    EXPECT_EQ(window->frame().size(), QSizeF(200, 222));
    EXPECT_TRUE(dropDown.isHeaderVisible());
    EXPECT_FALSE(dropDown.isBlocked());
    ASSERT_NE(dropDown.popUpHeader(), nullptr);
    EXPECT_EQ(dropDown.popUpHeader()->frame(), QRectF(10, 15, 180, 22));
    EXPECT_EQ(dropDown.popUpContainer()->frame(), QRectF(10, 37, 180, 175));
    EXPECT_EQ(dropDown.popUpScrollView()->frame(), QRectF(0, 0, 180, 174));
    EXPECT_EQ(dropDown.popUpHeader()->closeButton()->frame().x(), 168) << "the close button keeps to the right";

    dropDown.setHeaderTitle(QStringLiteral("History"));
    EXPECT_EQ(dropDown.headerTitle(), QStringLiteral("History"));
    dropDown.setHeaderVisible(false);
    // Without the header only the window gives up the 22.
    EXPECT_EQ(window->frame().size(), QSizeF(200, 200));
    EXPECT_EQ(dropDown.popUpScrollView()->frame(), QRectF(0, 0, 180, 174)) << "the list keeps its layout";
    dropDown.setHeaderVisible(true);
    EXPECT_EQ(window->frame().size(), QSizeF(200, 222));
}

TEST_F(Document, HidingAShowingListTellsTwiceAndClosingByItselfOnce)
{
    QVDropDownPopUp dropDown;
    prepare(dropDown);
    Listener listener(dropDown.closeActions());

    dropDown.show();
    ASSERT_TRUE(dropDown.isVisible());
    dropDown.hide();
    EXPECT_FALSE(dropDown.isVisible());
    // Two sources add up: hide() tells once by itself, and the window it closes tells once more.
    // The later steps show them apart: Escape closes just the window, for 1, and hide() on a
    // hidden list has no window to close, for 1 again.
    EXPECT_EQ(listener.told, 2);

    // The header's close button is the same as hiding.
    dropDown.show();
    ZVButton *close = dropDown.popUpHeader()->closeButton();
    // A point 4 inside the button, converted to window coordinates, so that the click takes the
    // usual way through the window.
    popuptest::click(dropDown.popUpWindow(), close->convertPointToView(QPointF(4, 4), nullptr));
    EXPECT_FALSE(dropDown.isVisible());
    EXPECT_EQ(listener.told, 4);

    // Escape closes the window by itself: told once.
    dropDown.show();
    // Typed into the document's window, which has the keyboard, and not into the list's. The list
    // hears of it through its key monitor.
    popuptest::typeKey(window.get(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_FALSE(dropDown.isVisible());
    EXPECT_EQ(listener.told, 5);
    EXPECT_FALSE(QVDropDownPopUp::hasKeyDownMonitor());

    // Hiding a hidden list still tells.
    dropDown.hide();
    EXPECT_EQ(listener.told, 6);
}

TEST_F(Document, ABlockedListOrOneWithoutABaseNeverOpens)
{
    QVDropDownPopUp dropDown;
    prepare(dropDown);
    dropDown.setBlocked(true);
    dropDown.show();
    EXPECT_FALSE(dropDown.isVisible());
    // A refused show() must not leave a monitor behind, or the closed list would go on seeing the
    // document's keys.
    EXPECT_FALSE(QVDropDownPopUp::hasKeyDownMonitor());
    dropDown.setBlocked(false);
    // A width of 0 is enough to refuse. The good rectangle is put back before the window is taken
    // away, so that each cause is tested alone.
    dropDown.setBaseRect(QRectF(20, 20, 0, 24));
    dropDown.show();
    EXPECT_FALSE(dropDown.isVisible());
    dropDown.setBaseRect(QRectF(20, 20, 200, 24));
    dropDown.setBaseWindow(nullptr);
    dropDown.show();
    EXPECT_FALSE(dropDown.isVisible());
    EXPECT_FALSE(QVDropDownPopUp::hasKeyDownMonitor());
}

TEST_F(Document, OneKeyMonitorForTheWholeProcess)
{
    // Other monitors may exist already, so the counts below are relative to this one.
    const int before = platform::EventMonitor::shared()->monitorCount();
    QVDropDownPopUp first;
    QVDropDownPopUp second;
    prepare(first);
    prepare(second);
    first.show();
    second.show();
    // The second list finds a monitor in place and adds none of its own, so the first remains the
    // owner.
    EXPECT_EQ(QVDropDownPopUp::keyDownMonitorOwner(), &first);
    // One key monitor and each window's own.
    EXPECT_EQ(platform::EventMonitor::shared()->monitorCount(), before + 3);
    // This hides the window directly and not through the list, and it is not even the owner's
    // window; the shared monitor goes all the same, while the first list still shows.
    second.popUpWindow()->hide();
    EXPECT_FALSE(QVDropDownPopUp::hasKeyDownMonitor()) << "hiding either removes it";
    first.hide();
    EXPECT_EQ(platform::EventMonitor::shared()->monitorCount(), before);
}

// A list that steps through its rows with the arrow keys and keeps them from
// the field and the shortcuts.
class SteppingList : public QVTableViewPopUp {
public:
    // The result says whether the key may go on: false keeps it in the list, true passes it to the
    // shortcuts and the field.
    bool keyDown(const Event &event) override
    {
        if (event.keyCode() == Event::KeyDownArrow) {
            selectNext();
            return false;
        }
        if (event.keyCode() == Event::KeyUpArrow) {
            selectPreviuos();
            return false;
        }
        return true;
    }
};

TEST_F(Document, KeysReachTheListBeforeTheShortcutsAndTheField)
{
    Rows rows(5);
    SteppingList list;
    list.setTableView(makeTable(&rows));
    prepare(list);
    list.show();
    ASSERT_TRUE(list.isVisible());

    // Both keys go to the document's window. With nothing selected the first leads to row 0, the
    // second to row 1.
    popuptest::typeKey(window.get(), Qt::Key_Down);
    popuptest::typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(list.tableView()->selectedRow(), 1);
    EXPECT_EQ(shortcutFired, 0) << "the list took the key before the shortcut";
    // Other keys go on to the field.
    popuptest::typeKey(window.get(), Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(editor->text(), QStringLiteral("x"));
    EXPECT_TRUE(list.isVisible());

    list.hide();
    popuptest::typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(shortcutFired, 1) << "without the list the shortcut has the key";
}

TEST(QVTableViewPopUpTest, StepsThroughTheRowsWithWrapAround)
{
    Rows rows(5);
    QVTableViewPopUp list;
    list.selectNext();
    list.selectPreviuos();
    list.selectFirst(); // no table: nothing happens
    list.setTableView(makeTable(&rows));
    QVWhitePopUpTableView *table = list.tableView();

    // No selection counts as standing before the first row, so a step up wraps from there to row 4
    // of 0 to 4.
    list.selectPreviuos();
    EXPECT_EQ(table->selectedRow(), 4) << "from no selection up to the last row";
    list.selectNext();
    EXPECT_EQ(table->selectedRow(), 0) << "past the last row to the first";
    list.selectPreviuos();
    EXPECT_EQ(table->selectedRow(), 4) << "above the first row to the last";
    list.selectFirst();
    list.selectNext();
    // The whole set is compared, which shows that a step replaces the selection instead of adding
    // to it.
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<int>{1}));

    rows.count = 0;
    // Cleared by hand, so that a selection found at the end could only come from the steps on the
    // empty table.
    table->deselectAll();
    list.reload();
    list.selectNext();
    list.selectFirst();
    EXPECT_EQ(table->numberOfSelectedRows(), 0);
}

TEST(QVTableViewPopUpTest, SelectingARowBelowTheVisibleOnesScrollsItIntoView)
{
    Rows rows(30);
    QVTableViewPopUp list;
    list.setTableView(makeTable(&rows));
    // Twelve steps from no selection end on row 11, which begins 11 * 19 = 209 down the table. The
    // list shows 114, so it has to scroll.
    for (int i = 0; i < 12; ++i)
        list.selectNext();
    const QRectF visible = list.popUpScrollView()->documentVisibleRect();
    const QRectF row = list.tableView()->rectOfRow(11);
    EXPECT_GE(row.top(), visible.top());
    EXPECT_LE(row.bottom(), visible.bottom());
}

TEST(QVTableViewPopUpTest, TheListShowsSixRowsOrAsManyAsThereAre)
{
    // The arguments are the rows to show, the rows there are, the row height and whether the
    // height adapts. A row takes 17 + 2 = 19: fixed gives 6 * 19 = 114, adapting to 3 rows gives
    // 57, no rows still leave room for one, and 40 rows stop at six.
    EXPECT_EQ(QVTableViewPopUp::listHeight(6, 3, 17, false), 114);
    EXPECT_EQ(QVTableViewPopUp::listHeight(6, 3, 17, true), 57);
    EXPECT_EQ(QVTableViewPopUp::listHeight(6, 0, 17, true), 19);
    EXPECT_EQ(QVTableViewPopUp::listHeight(6, 40, 17, true), 114);

    Rows rows(3);
    QVTableViewPopUp list;
    EXPECT_EQ(list.visibleRows(), 6u);
    EXPECT_FALSE(list.autoHeight());
    list.setTableView(makeTable(&rows));
    EXPECT_EQ(list.popUpContainer()->frame().height(), 114);
    // Top margin, header, list and bottom margin, 161 in all; with the list adapted to three rows
    // it becomes 104.
    EXPECT_EQ(list.frame().height(), 15 + 22 + 114 + 10);
    const double top = list.frame().y();

    list.setAutoHeight(true);
    list.updateFrames();
    EXPECT_EQ(list.popUpContainer()->frame().height(), 57);
    EXPECT_EQ(list.frame().height(), 15 + 22 + 57 + 10);
    EXPECT_EQ(list.frame().y(), top) << "the top edge stays";

    rows.count = 0;
    // The reload takes in the new count, and updateFrames() then fits the height to it.
    list.reload();
    list.updateFrames();
    EXPECT_EQ(list.popUpContainer()->frame().height(), 19);
    list.setHeaderVisible(false);
    // Hiding the header changes the frame at once, without a call of updateFrames().
    EXPECT_EQ(list.frame().height(), 15 + 19 + 10);
}

TEST(QVTableViewPopUpTest, TheWindowTakesTheTablesWidth)
{
    Rows rows(3);
    QVTableViewPopUp list;
    list.setTableView(makeTable(&rows));
    QVWhitePopUpTableView *table = list.tableView();
    // The table fits its clip view, the window is 20 wider.
    EXPECT_EQ(table->frame().width(), list.popUpScrollView()->contentView()->frame().width());
    EXPECT_EQ(list.frame().width(), table->frame().width() + 20);
}

TEST_F(Document, ClicksReachTheRowsThroughTheBorderOverTheList)
{
    Rows rows(5);
    QVTableViewPopUp list;
    list.setTableView(makeTable(&rows));
    prepare(list);
    list.show();
    QVWhitePopUpTableView *table = list.tableView();
    // The middle of the third row in window coordinates. The click is sent to the window, so
    // whatever lies over the list has to let it through.
    const QPointF third = table->convertPointToView(table->rectOfRow(2).center(), nullptr);
    popuptest::click(list.popUpWindow(), third);
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_TRUE(list.isVisible());
    list.hide();
}

TEST(QVWhitePopUpTableViewTest, StripedWithTheSelectionDrawnUnderTheCells)
{
    Rows rows(4);
    QVTableViewPopUp list;
    list.setTableView(makeTable(&rows));
    QVWhitePopUpTableView *table = list.tableView();
    // The third row is selected because its band would otherwise be white, which tells it clearly
    // from the selection.
    table->selectRowIndexes({2}, false);
    const QImage image = table->imageOfBounds();
    // Bands of 19: white, tinted, (selected), tinted.
    const auto at = [&](int y) { return image.pixelColor(image.width() - 3, y); };
    // The bands start at 0, 19, 38 and 57, and adding 9 samples the middle of each. The column 3
    // from the right edge keeps away from the text of the cells.
    EXPECT_EQ(at(9), QColor(255, 255, 255));
    EXPECT_EQ(at(19 + 9), QColor(248, 249, 249));
    EXPECT_EQ(at(57 + 9), QColor(248, 249, 249));
    const QColor selected = at(38 + 9);
    EXPECT_GT(selected.blue(), selected.red()) << "the selection picture";
    table->setDrawSelection(false);
    // The row is still selected; only the drawing is off, and its white band shows again.
    EXPECT_EQ(table->imageOfBounds().pixelColor(image.width() - 3, 38 + 9), QColor(255, 255, 255));
}

TEST(QVWhitePopUpTableViewCellTest, TheTwoCellsDifferInTheirOffsetAndCopyTheirSettings)
{
    QVWhitePopUpTableViewCell cell(QStringLiteral("Two lines"));
    QVWhitePopUpTableViewOnelineCell oneline(QStringLiteral("One line"));
    cell.setFrame(QRectF(0, 0, 100, 19));
    oneline.setFrame(QRectF(0, 0, 100, 19));
    cell.setAdjustWidthBy(4);
    cell.setLink(true);
    // The text starts 3 down and is 100 + 4 wide. The one-line cell has an offset of 0 and no
    // adjustment.
    EXPECT_EQ(cell.textFrame(), QRectF(0, 3, 104, 19));
    EXPECT_EQ(oneline.textFrame(), QRectF(0, 0, 100, 19));
    // The caller owns the copy, hence the smart pointer.
    std::unique_ptr<QVWhitePopUpTableViewCell> copy(cell.copy());
    EXPECT_EQ(copy->adjustWidthBy(), 4);
    EXPECT_TRUE(copy->isLink());
    EXPECT_EQ(copy->stringValue(), QStringLiteral("Two lines"));
    std::unique_ptr<QVWhitePopUpTableViewCell> onelineCopy(oneline.copy());
    // Copied through the base type, yet the offset is 0 and not 3: copy() keeps the class of the
    // cell.
    EXPECT_EQ(onelineCopy->textOffset(), 0);
}

} // namespace
