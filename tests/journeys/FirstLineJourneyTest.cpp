// The first line of a new invoice and of a new recurring invoice in a new
// document: after the screen's Add, a click on "Click to add new item"
// shows the new row at once, and what is typed shows in its SKU field.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVTextField.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVTextField.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRecurringView.h"

namespace {

enum class NewOne { Invoice, RecurringInvoice };

void PrintTo(NewOne kind, std::ostream *os)
{
    *os << (kind == NewOne::Invoice ? "a new invoice" : "a new recurring invoice");
}

class FirstLineJourney : public JourneyFixture, public ::testing::WithParamInterface<NewOne> {
protected:
    // File > New: the new document's window, shown and active.
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        document = newDocument();
        ASSERT_NE(document, nullptr);
        window = document->mainWindow();
        ASSERT_NE(window, nullptr);
        showAndActivate(window);
    }

    // The screen's Add, clicked; the lines of what it made.
    QVInvoiceView *addOne()
    {
        if (GetParam() == NewOne::Invoice)
            document->groupsController()->selectInvoices();
        else
            document->groupsController()->selectRecurring();
        settle();
        QVStatusBarButton *add = document->statusBarController()->addButton();
        if (!add || !add->isVisible())
            return nullptr;
        click(add);
        if (GetParam() == NewOne::Invoice)
            return document->invoicesController()->infoView();
        return document->recurringController()->infoView();
    }

    // Whether the view shows on screen: visible, and not cut away by the
    // views around it.
    static bool showsOnScreen(QWidget *view)
    {
        if (!view || !view->isVisible())
            return false;
        const QRect inTop(view->mapTo(view->window(), QPoint(0, 0)), view->size());
        QRect seen = inTop;
        for (QWidget *above = view->parentWidget(); above; above = above->parentWidget())
            seen &= QRect(above->mapTo(view->window(), QPoint(0, 0)), above->size());
        return seen.height() >= inTop.height() / 2 && seen.width() > 0;
    }
};

TEST_P(FirstLineJourney, TheRowOfTheFirstLineShowsAndTakesWhatIsTyped)
{
    QVInvoiceView *lines = addOne();
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(lines->invoice(), nullptr);
    EXPECT_TRUE(lines->invoice()->items().isEmpty());
    QVTableRowAdd *addRow = firstView<QVTableRowAdd>(lines);
    ASSERT_NE(addRow, nullptr) << "\"Click to add new item\" shows";
    click(addRow);

    ASSERT_NE(lines->newlyAddedRowIndex(), QVTableView::NotFound);
    QVInvoiceViewItem *row = lines->itemViewAtRow(int(lines->newlyAddedRowIndex()));
    ASSERT_NE(row, nullptr);
    ZVTextField *sku = row->sku() ? row->sku()->field() : nullptr;
    ASSERT_NE(sku, nullptr);
    EXPECT_TRUE(showsOnScreen(row)) << "the new row is on screen";
    EXPECT_TRUE(showsOnScreen(sku));
    EXPECT_EQ(window->firstResponder(), sku) << "the new row's SKU takes the keys";

    type(QStringLiteral("FIRST-1"));
    EXPECT_TRUE(showsOnScreen(sku));
    EXPECT_EQ(sku->stringValue(), QStringLiteral("FIRST-1"));
    key(Qt::Key_Return);
    QStringList skus;
    for (QVItem *item : lines->invoice()->items())
        skus << item->sku();
    EXPECT_EQ(skus, QStringList{QStringLiteral("FIRST-1")});
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstLineJourney, ::testing::Values(NewOne::Invoice, NewOne::RecurringInvoice),
                         [](const ::testing::TestParamInfo<NewOne> &info) {
                             return std::string(info.param == NewOne::Invoice ? "invoice" : "recurring");
                         });

} // namespace
