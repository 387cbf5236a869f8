// The invoices screen's title bar: its geometry, the title modes, the filter
// tabs and, inside a document window, what the tabs and view buttons tell the
// invoices controller and the document's settings.

#include "tests/app/QVDocumentTestFixture.h"
#include "tests/platform/ui/UiTestSupport.h"

#include "kit/QVBackButton.h"
#include "kit/QVFilterButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "model/QVPreferences.h"
#include "platform/store/UndoManager.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/invoices/QVInvoicesController.h"

namespace {

// Lists the tabs in the order in which setFilter() numbers them from 1, so filter 3 is index 2
// here. The expected lists and titles below depend on this order.
QList<QVFilterButton *> tabs(const QVInvoiceTitleView &bar)
{
    return {bar.allButton(), bar.draftButton(), bar.sentButton(), bar.paidButton(), bar.overdueButton()};
}

QList<bool> downStates(const QVInvoiceTitleView &bar)
{
    QList<bool> states;
    for (QVFilterButton *tab : tabs(bar))
        states.append(tab->buttonDown());
    return states;
}

} // namespace

TEST(InvoiceTitleView, ABarOfNineHundredPoints)
{
    QVInvoiceTitleView bar(QRectF(0, 0, 900, 35));
    EXPECT_EQ(bar.frame().height(), 35);
    EXPECT_EQ(bar.filterButtons()->frame(), QRectF(0, 0, 350, 26));
    // The pair of view buttons hangs on the right edge: 779 + 100 = 879, which leaves 21 points
    // free in a bar of 900.
    EXPECT_EQ(bar.viewButtons()->frame(), QRectF(779, 0, 100, 26));
    EXPECT_EQ(bar.tableButton()->frame().x(), 15);
    EXPECT_EQ(bar.gridButton()->frame().x(), 58);
    EXPECT_EQ(bar.tableButton()->frame().size(), QSizeF(38, 18));
    EXPECT_EQ(bar.previousNextButtons()->frame().topLeft(), QPointF(836, 6));
    EXPECT_EQ(bar.backButton()->frame().topLeft(), QPointF(6, 6));
    EXPECT_TRUE(bar.backButton()->isHidden());
    // A new bar has no tab and no view button down; a state appears only once a filter or mode is
    // set or a button is pressed.
    EXPECT_EQ(downStates(bar), (QList<bool>{false, false, false, false, false}));
    EXPECT_FALSE(bar.tableButton()->buttonDown());
    EXPECT_FALSE(bar.gridButton()->buttonDown());
    EXPECT_EQ(bar.titleMode(), 0);
    EXPECT_EQ(bar.filterButtons()->views().size(), 5);
    const QStringList titles{QStringLiteral("All"), QStringLiteral("Draft"), QStringLiteral("Sent"),
                             QStringLiteral("Paid"), QStringLiteral("Overdue")};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs(bar)[i]->label()->text(), titles[i]);
        EXPECT_EQ(tabs(bar)[i]->frame().height(), 18);
    }
    EXPECT_EQ(bar.label()->autosizeToSize(), 12);
}

TEST(InvoiceTitleView, TitleModesPlaceTheLabel)
{
    QVInvoiceTitleView bar(QRectF(0, 0, 900, 35));
    // Mode 0 centres the label by keeping 320 points free on both sides: 900 - 2 * 320 = 260.
    EXPECT_EQ(bar.label()->frame().x(), 320);
    EXPECT_EQ(bar.label()->frame().width(), 260);
    bar.setTitleMode(1);
    EXPECT_EQ(bar.label()->frame().x(), 0);
    // Mode 1 starts at the left edge and gives up 208 points of the bar's width: 900 - 208 = 692.
    EXPECT_EQ(bar.label()->frame().width(), 692);
    const QRectF before = bar.label()->frame();
    bar.setTitleMode(2);
    EXPECT_EQ(bar.titleMode(), 2);
    EXPECT_EQ(bar.label()->frame(), before);
    bar.setTitleMode(0);
    EXPECT_EQ(bar.label()->frame().x(), 320);

    // A bar narrower than a mode leaves room for gets an empty label.
    QVInvoiceTitleView narrow(QRectF(0, 0, 500, 35));
    // 500 - 640 would be -140, so the width stops at zero instead of going negative. Mode 1 still
    // fits, with 500 - 208 = 292, but not in the bar of 150 below.
    EXPECT_EQ(narrow.label()->frame().width(), 0);
    narrow.setTitleMode(1);
    EXPECT_EQ(narrow.label()->frame().width(), 292);
    QVInvoiceTitleView tiny(QRectF(0, 0, 150, 35));
    tiny.setTitleMode(1);
    EXPECT_EQ(tiny.label()->frame().width(), 0);
}

TEST(InvoiceTitleView, WideningKeepsTheTabsLeftAndMovesTheRest)
{
    QVInvoiceTitleView bar(QRectF(0, 0, 900, 35));
    bar.setFrame(QRectF(0, 0, 1100, 35));
    EXPECT_EQ(bar.filterButtons()->frame().x(), 0);
    // Both right-hand groups keep their distance from the right edge, 121 and 64 points, so each
    // moves by the 200 points gained. The label takes up the same gain in width: 1100 - 640 = 460.
    EXPECT_EQ(bar.viewButtons()->frame().x(), 979);
    EXPECT_EQ(bar.previousNextButtons()->frame().x(), 1036);
    EXPECT_EQ(bar.label()->frame().width(), 460);
}

TEST(InvoiceTitleView, SetFilterPutsOneTabDown)
{
    QVInvoiceTitleView bar(QRectF(0, 0, 900, 35));
    bar.setFilter(1);
    // The press puts a second tab down beside the one set by the filter, so setFilter(3) has to
    // lift every other tab, not just the previous filter's.
    bar.draftButton()->press();
    bar.setFilter(3);
    EXPECT_EQ(downStates(bar), (QList<bool>{false, false, true, false, false}));
    // Numbers outside 1 to 5 are ignored: the tab that was down stays down and none is cleared.
    for (qint64 outside : {0, 6, -1}) {
        bar.setFilter(outside);
        EXPECT_EQ(downStates(bar), (QList<bool>{false, false, true, false, false})) << outside;
    }
    bar.setFilter(5);
    EXPECT_EQ(downStates(bar), (QList<bool>{false, false, false, false, true}));
}

class InvoiceTitleViewInWindow : public QVDocumentFixture {};

TEST_F(InvoiceTitleViewInWindow, AClickedTabStaysDownAndTheOthersGoUp)
{
    QVDocument *document = newDocument(true);
    ASSERT_NE(document, nullptr);
    auto *bar = new QVInvoiceTitleView(QRectF(0, 0, 900, 35));
    // The bar is given no document directly; its place in this window's view tree is the only link
    // the test makes.
    document->mainWindow()->contentView()->addSubview(bar);
    // A click puts the tab down before the bar's handler runs; a second
    // click keeps it down.
    bar->allButton()->press();
    bar->draftButton()->press();
    bar->draftClicked(bar->draftButton());
    EXPECT_EQ(downStates(*bar), (QList<bool>{false, true, false, false, false}));
    bar->draftClicked(bar->draftButton());
    EXPECT_EQ(downStates(*bar), (QList<bool>{false, true, false, false, false}));
    bar->overdueButton()->press();
    bar->overdueClicked(bar->overdueButton());
    EXPECT_EQ(downStates(*bar), (QList<bool>{false, false, false, false, true}));
}

TEST_F(InvoiceTitleViewInWindow, TheViewButtonsStoreTheModeWithoutUndo)
{
    QVDocument *document = newDocument(true);
    ASSERT_NE(document, nullptr);
    auto *bar = new QVInvoiceTitleView(QRectF(0, 0, 900, 35));
    document->mainWindow()->contentView()->addSubview(bar);
    platform::UndoManager *undo = document->managedObjectContext()->undoManager();
    ASSERT_NE(undo, nullptr);
    // Steps left from creating the document would make canUndo() true and hide what the view
    // buttons do.
    undo->removeAllActions();
    // The other button goes down first, so that the click handler has something to lift.
    bar->gridButton()->press();
    bar->tableClicked(bar->tableButton());
    EXPECT_FALSE(bar->gridButton()->buttonDown());
    EXPECT_EQ(document->preferences()->tableViewInInvoices(), std::optional<bool>(true));
    EXPECT_FALSE(undo->canUndo()) << "a view setting is no undoable change";
    bar->tableButton()->press();
    bar->gridClicked(bar->gridButton());
    EXPECT_FALSE(bar->tableButton()->buttonDown());
    // Comparing with a filled optional tells a stored false from a preference that was never set.
    EXPECT_EQ(document->preferences()->tableViewInInvoices(), std::optional<bool>(false));
    EXPECT_FALSE(undo->canUndo());
}
