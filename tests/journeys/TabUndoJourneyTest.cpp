// Undo after Tab: the edit that Tab committed is the document's last step,
// and Ctrl+Z in the field Tab came to undoes it as one step; fields Tab only
// passes through add no step of their own.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVApplicationDelegate.h"
#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "platform/ui/Menu.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

using platform::Decimal;

namespace {

// One column of an invoice line to try. The member pointer names the getter of the cell and is
// bound to a row only once the test has found one; the value function reads the model, so the test
// compares what is stored and not what the cell displays.
struct TabUndoCase {
    const char *name;
    QVTextField *(QVInvoiceViewItem::*field)() const;
    QString typed;
    // What the line holds of that column, as text.
    QString (*value)(const QVItem *line);
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages; without it
// the struct would be dumped as raw bytes.
void PrintTo(const TabUndoCase &c, std::ostream *os)
{
    *os << c.name;
}

QString tabUndoSku(const QVItem *line)
{
    return line->sku();
}

QString tabUndoName(const QVItem *line)
{
    return line->name();
}

// A line without a price gives an empty string, so going from no price to a typed one still counts
// as a change.
QString tabUndoPrice(const QVItem *line)
{
    return line->price() ? line->price()->toString() : QString();
}

// The sample's window with the application's menu, whose Edit menu's Undo
// answers Ctrl+Z.
class UndoMenuJourney : public JourneyFixture {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before going on. The delegate is made before the menu, whose build takes a pointer to it.
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        delegate = std::make_unique<QVApplicationDelegate>();
        mainMenu = QVMainMenu::build(QVApplication::sharedApplication(), delegate.get());
        platform::Application::shared()->setMainMenu(mainMenu.get());
    }
    // Takes down in the reverse order of SetUp: the application lets go of the menu's raw pointer
    // before the menu is destroyed, and the delegate goes last.
    void TearDown() override
    {
        JourneyFixture::TearDown();
        platform::Application::shared()->setMainMenu(nullptr);
        mainMenu.reset();
        delegate.reset();
    }

    std::unique_ptr<QVApplicationDelegate> delegate;
    std::unique_ptr<platform::Menu> mainMenu;
};

class TabUndoJourney : public UndoMenuJourney, public ::testing::WithParamInterface<TabUndoCase> {};

TEST_P(TabUndoJourney, CtrlZAfterTabUndoesTheCommittedEdit)
{
    const TabUndoCase &c = GetParam();
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(300);
    QVInvoiceViewItem *row = nullptr;
    // Takes the first row backed by a real item; a placeholder row is passed over, as is one
    // without an item.
    for (QVInvoiceViewItem *candidate : viewsOf<QVInvoiceViewItem>(window))
        if (candidate->item() && !candidate->holdsPlaceholder()) {
            row = candidate;
            break;
        }
    ASSERT_NE(row, nullptr);
    QVItem *line = row->item();
    const QString before = c.value(line);
    wait(500);

    // The parentheses are needed because a call binds tighter than the member pointer operator.
    ZVTextField *field = (row->*c.field)()->field();
    ASSERT_NE(field, nullptr);
    click(field);
    // Selects the old content so that the typed text replaces it instead of being added to it.
    key(Qt::Key_A, Qt::ControlModifier);
    type(c.typed);
    key(Qt::Key_Tab);
    wait(200);
    // Fatal on purpose: had Tab stored nothing, the value would still equal the earlier one and
    // the check after Ctrl+Z would pass without any undo.
    ASSERT_NE(c.value(line), before) << "Tab commits the typed text";

    key(Qt::Key_Z, Qt::ControlModifier);
    wait(100);
    EXPECT_EQ(c.value(line), before) << "one Ctrl+Z undoes the edit Tab committed";
}

// The case name becomes the last part of the test's name, so each must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fields, TabUndoJourney,
                         ::testing::Values(TabUndoCase{"sku", &QVInvoiceViewItem::sku, QStringLiteral("ZZ-9"), tabUndoSku},
                                           TabUndoCase{"description", &QVInvoiceViewItem::name,
                                                       QStringLiteral("Changed words"), tabUndoName},
                                           TabUndoCase{"price", &QVInvoiceViewItem::price, QStringLiteral("123"),
                                                       tabUndoPrice}),
                         [](const ::testing::TestParamInfo<TabUndoCase> &info) { return std::string(info.param.name); });

// The invoice discount: a percentage or an amount typed, then Tab through
// the other fields of the totals (the amount, the second tax, the
// percentage again) and a click elsewhere. Passing through a field stores
// nothing, so the typed value stays as typed and one Ctrl+Z takes it back.
struct DiscountUndoCase {
    const char *name;
    bool amount; // typed into the amount, else into the percentage
    QString typed;
    // Counts every Tab, including the first one that commits the typed value.
    int tabs;
};

void PrintTo(const DiscountUndoCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiscountUndoJourney : public UndoMenuJourney, public ::testing::WithParamInterface<DiscountUndoCase> {};

TEST_P(DiscountUndoJourney, OneCtrlZTakesBackTheTypedDiscount)
{
    const DiscountUndoCase &c = GetParam();
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(300);
    QVInvoiceView *page = document->invoicesController()->infoView();
    ASSERT_NE(page, nullptr);
    QVInvoiceInfoTotalView *totals = page->totalView();
    ZVTextField *percent = totals->discount()->field();
    ZVTextField *amount = totals->discountInCash()->field();
    // The test clicks one of these fields and checks focus on all three, so they have to be on
    // screen.
    ASSERT_TRUE(percent->isVisible() && amount->isVisible() && totals->tax2()->field()->isVisible());
    const std::optional<Decimal> discountBefore = invoice->discount();
    const std::optional<Decimal> totalBefore = invoice->total();
    const QString percentShown = percent->text();
    wait(500);

    click(c.amount ? amount : percent);
    key(Qt::Key_A, Qt::ControlModifier);
    type(c.typed);
    key(Qt::Key_Tab);
    // Read right after the committing Tab, this is the reference for the later check that further
    // Tabs store nothing.
    const std::optional<Decimal> typed = invoice->discount();
    ASSERT_NE(typed, discountBefore) << "Tab commits the typed discount";
    // An amount of "30" must give a total discount of 30, while a percentage of "5" is stored as
    // the fraction 5 / 100 = 0.05. Both go through toInt, so a case's typed text must be a whole
    // number.
    if (c.amount)
        EXPECT_EQ(invoice->totalDiscount(), Decimal(c.typed.toInt()));
    else
        EXPECT_EQ(typed, Decimal(c.typed.toInt()) / Decimal(100));
    // Starts at 1 because one Tab has already been pressed: with tabs at 3, two more follow.
    for (int i = 1; i < c.tabs; ++i)
        key(Qt::Key_Tab);
    // Clicks near the corner of the totals view to move focus out of its fields; the next
    // assertion confirms that none of the three still has it.
    click(totals, QPoint(4, 4));
    ASSERT_FALSE(window->firstResponder() == percent || window->firstResponder() == amount
                 || window->firstResponder() == totals->tax2()->field());
    EXPECT_EQ(invoice->discount(), typed) << "passing through a field stores nothing";
    wait(200);

    key(Qt::Key_Z, Qt::ControlModifier);
    wait(100);
    // An unset discount and a stored zero count as equal here, so undo may leave either. The total
    // below is compared strictly.
    EXPECT_EQ(invoice->discount().value_or(Decimal::zero()), discountBefore.value_or(Decimal::zero()))
        << "one Ctrl+Z takes the typed discount back";
    EXPECT_EQ(invoice->total(), totalBefore);
    EXPECT_EQ(percent->text(), percentShown);
}

// The three percentage cases type the same "5" and differ only in the Tabs after the commit: none,
// one or two before the click elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Gestures, DiscountUndoJourney,
    ::testing::Values(DiscountUndoCase{"percentThenTab", false, QStringLiteral("5"), 1},
                      DiscountUndoCase{"percentThenTabPastTheSecondTax", false, QStringLiteral("5"), 2},
                      DiscountUndoCase{"percentThenTabRoundToItself", false, QStringLiteral("5"), 3},
                      DiscountUndoCase{"amountThenTab", true, QStringLiteral("30"), 1},
                      DiscountUndoCase{"amountThenTabPastThePercentage", true, QStringLiteral("30"), 2}),
    [](const ::testing::TestParamInfo<DiscountUndoCase> &info) { return std::string(info.param.name); });

} // namespace
