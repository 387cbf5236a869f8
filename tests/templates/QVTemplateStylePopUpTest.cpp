// The template style pop-up of the invoice screens: its height for the
// number of templates, the check marks of the selected invoices' templates,
// the clicks it reports, and scrolling when more than ten rows are there.

#include "TemplateEditorTestSupport.h"

#include "templates/QVTemplateStylePopUp.h"
#include "templates/QVTemplateStylePopUpArrow.h"
#include "templates/QVTemplateStylePopUpList.h"
#include "templates/QVTemplateStylePopUpListItem.h"
#include "templates/QVTemplateStylePopUpScrollView.h"
#include "templates/QVTemplateStylePopUpSeparator.h"

#include "controls/QVBlackPopUpWindow.h"
#include "platform/ui/ClipView.h"

using namespace editortest;

namespace {

// Works on the pop-up owned by the editor's controller. One pop-up serves all cases of a test, so
// each showForView() also has to clear what the previous one left behind.
class StylePopUpTest : public EditorTest {
protected:
    // Names the templates T0, T1 and so on, and selects none. No covers are drawn here, as these
    // tests measure rows and not pictures.
    QList<FHInvoiceTemplateClass *> makeTemplates(int n)
    {
        QList<FHInvoiceTemplateClass *> list;
        for (int i = 0; i < n; ++i)
            list << newTemplate(1, QStringLiteral("T%1").arg(i));
        controller->templates().setManagedObjectContext(context.get());
        return list;
    }
    QVTemplateStylePopUp *popUp() const { return controller->templateStylePopUp(); }
};

class Receiver : public QObject {
public:
    // A sender of another class is recorded as null, so the size of `rows` still counts every
    // report.
    void templateClicked(QObject *row) { rows << dynamic_cast<QVTemplateStylePopUpListItem *>(row); }
    QList<QVTemplateStylePopUpListItem *> rows;
};

// Rows are 34 high: from 1 to 10 rows the height grows by 9 x 34 = 306, from 99 to 405. The first
// row adds 39 to the bare 60, its own 34 and 5 more. Beyond ten rows the height stays at 440,
// whatever the number.
TEST_F(StylePopUpTest, HeightsForTheNumberOfTemplates)
{
    const struct {
        int rows;
        double height;
    } cases[] = {{0, 60}, {1, 99}, {10, 405}, {11, 440}, {25, 440}};
    for (const auto &c : cases)
        EXPECT_EQ(QVTemplateStylePopUp::contentHeight(c.rows), c.height) << c.rows;
    // One row, the last count that fits without scrolling, and the first that scrolls.
    for (int n : {1, 10, 11}) {
        for (platform::ManagedObject *object : controller->templates().arrangedObjects())
            context->deleteObject(object);
        context->processPendingChanges();
        const QList<FHInvoiceTemplateClass *> templates = makeTemplates(n);
        popUp()->setSelectedItems({templates.constFirst()});
        popUp()->showForView(nullptr);
        EXPECT_EQ(popUp()->popUp()->documentView()->frame().height(), QVTemplateStylePopUp::contentHeight(n)) << n;
        EXPECT_EQ(popUp()->scrollview()->frame().height(), 34.0 * std::min(n, 10)) << n;
        // The arrow is taken as present when it has a superview, so it is attached only for more
        // than ten rows.
        EXPECT_EQ(popUp()->upImage()->superview() != nullptr, n > 10) << n;
        EXPECT_FALSE(popUp()->separator()->isHidden());
    }
    // No selected invoice: only the editor row.
    popUp()->setSelectedItems({});
    // Eleven templates still exist at this point; the empty selection alone removes the rows and
    // the separator.
    popUp()->showForView(nullptr);
    EXPECT_EQ(popUp()->popUp()->documentView()->frame().height(), 60);
    EXPECT_TRUE(popUp()->templateList()->items().isEmpty());
    EXPECT_TRUE(popUp()->separator()->isHidden());
}

TEST_F(StylePopUpTest, CheckMarksOnTheSelectedInvoicesTemplates)
{
    const QList<FHInvoiceTemplateClass *> t = makeTemplates(4);
    // The selection may name a template more than once, as when three invoices share one, and that
    // still gives a single mark. {3, 0} shows that the order of the selection changes neither
    // marks nor rows.
    const struct {
        QList<int> selected;
        QList<bool> checked;
    } cases[] = {
        {{1}, {false, true, false, false}},
        {{2, 2, 2}, {false, false, true, false}},
        {{3, 0}, {true, false, false, true}},
    };
    for (const auto &c : cases) {
        platform::ObjectList selected;
        for (int i : c.selected)
            selected << t.at(i);
        popUp()->setSelectedItems(selected);
        popUp()->showForView(nullptr);
        const QList<QVTemplateStylePopUpListItem *> rows = popUp()->templateList()->items();
        ASSERT_EQ(rows.size(), 4);
        QList<bool> checked;
        for (QVTemplateStylePopUpListItem *row : rows)
            checked << row->isChecked();
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(rows.at(0)->invoiceTemplate(), t.at(0)) << "the editor's order";
    }
    // The selection of the last case, {3, 0}, is still held.
    EXPECT_EQ(popUp()->selectedItems().size(), 2);
}

TEST_F(StylePopUpTest, ClicksAreReportedWithTheRowAndClosingForgetsTheHandlers)
{
    const QList<FHInvoiceTemplateClass *> t = makeTemplates(3);
    popUp()->setSelectedItems({t.at(0)});
    popUp()->showForView(nullptr);
    Receiver receiver;
    // The target is added after showForView(), and hide() drops it, so whoever opens the pop-up
    // has to add its target for each opening.
    popUp()->templateList()->clickedActions().addTarget(&receiver, &Receiver::templateClicked);
    QVTemplateStylePopUpListItem *row = popUp()->templateList()->items().at(2);
    // Triggers the row's own action as a click would; the list passes it on to its
    // clickedActions() with the row as the argument.
    row->clickActions().inform(row);
    ASSERT_EQ(receiver.rows.size(), 1);
    EXPECT_EQ(receiver.rows.constFirst()->invoiceTemplate(), t.at(2));
    popUp()->hide();
    EXPECT_EQ(popUp()->templateList()->clickedActions().count(), 0u);
}

TEST_F(StylePopUpTest, TheWheelAndTheArrowZonesKeepTheListWithinItsRows)
{
    const QList<FHInvoiceTemplateClass *> t = makeTemplates(12);
    popUp()->setSelectedItems({t.at(0)});
    popUp()->showForView(nullptr);
    platform::ClipView *clip = popUp()->scrollview()->contentView();
    EXPECT_EQ(popUp()->upImage()->alphaValue(), 0);
    EXPECT_EQ(popUp()->downImage()->alphaValue(), 1);
    // The offset is already 0, so scrolling further up must change nothing.
    popUp()->scrollview()->scrollByWheel(5); // towards the top
    EXPECT_EQ(clip->documentVisibleRect().y(), 0);
    // A wheel step moves the list 3 points against its sign: -10 gives 30. The next -100 would
    // lead to 330, but stops at 12 x 34 - 340 = 68.
    popUp()->scrollview()->scrollByWheel(-10);
    EXPECT_EQ(clip->documentVisibleRect().y(), 30);
    popUp()->scrollview()->scrollByWheel(-100);
    EXPECT_EQ(clip->documentVisibleRect().y(), 68) << "12 rows of 34 less the 340 shown";
    EXPECT_EQ(popUp()->downImage()->alphaValue(), 0);
    EXPECT_EQ(popUp()->upImage()->alphaValue(), 1);
    // Resting over the up zone scrolls 8 points a tick up to the top.
    const QRectF up = popUp()->upImage()->convertRectToView(popUp()->upImage()->bounds(), nullptr);
    popUp()->moveToPoint(QPointF(80, up.top() - 3));
    EXPECT_TRUE(popUp()->isScrolling());
    EXPECT_TRUE(popUp()->isTimerRunning());
    // The ticks are run by hand instead of waiting for the timer. From 68 the ninth tick of 8
    // reaches the top, and the remaining eleven must hold the list at 0.
    for (int i = 0; i < 20; ++i)
        popUp()->handleTimer();
    EXPECT_EQ(clip->documentVisibleRect().y(), 0);
    // A point in the middle of the rows is in neither arrow zone, which ends the scrolling.
    popUp()->moveToPoint(QPointF(80, 200));
    EXPECT_FALSE(popUp()->isScrolling());
    popUp()->hide();
    EXPECT_FALSE(popUp()->isTimerRunning());
}

} // namespace
