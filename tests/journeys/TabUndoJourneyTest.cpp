// Undo after Tab: the edit that Tab committed is the document's last step,
// and Ctrl+Z in the field Tab came to undoes it as one step.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVApplicationDelegate.h"
#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "platform/ui/Menu.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

namespace {

struct TabUndoCase {
    const char *name;
    QVTextField *(QVInvoiceViewItem::*field)() const;
    QString typed;
    // What the line holds of that column, as text.
    QString (*value)(const QVItem *line);
};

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

QString tabUndoPrice(const QVItem *line)
{
    return line->price() ? line->price()->toString() : QString();
}

class TabUndoJourney : public JourneyFixture, public ::testing::WithParamInterface<TabUndoCase> {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The Edit menu's Undo answers Ctrl+Z.
        delegate = std::make_unique<QVApplicationDelegate>();
        mainMenu = QVMainMenu::build(QVApplication::sharedApplication(), delegate.get());
        platform::Application::shared()->setMainMenu(mainMenu.get());
    }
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

TEST_P(TabUndoJourney, CtrlZAfterTabUndoesTheCommittedEdit)
{
    const TabUndoCase &c = GetParam();
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(300);
    QVInvoiceViewItem *row = nullptr;
    for (QVInvoiceViewItem *candidate : viewsOf<QVInvoiceViewItem>(window))
        if (candidate->item() && !candidate->holdsPlaceholder()) {
            row = candidate;
            break;
        }
    ASSERT_NE(row, nullptr);
    QVItem *line = row->item();
    const QString before = c.value(line);
    wait(500);

    ZVTextField *field = (row->*c.field)()->field();
    ASSERT_NE(field, nullptr);
    click(field);
    key(Qt::Key_A, Qt::ControlModifier);
    type(c.typed);
    key(Qt::Key_Tab);
    wait(200);
    ASSERT_NE(c.value(line), before) << "Tab commits the typed text";

    key(Qt::Key_Z, Qt::ControlModifier);
    wait(100);
    EXPECT_EQ(c.value(line), before) << "one Ctrl+Z undoes the edit Tab committed";
}

INSTANTIATE_TEST_SUITE_P(Fields, TabUndoJourney,
                         ::testing::Values(TabUndoCase{"sku", &QVInvoiceViewItem::sku, QStringLiteral("ZZ-9"), tabUndoSku},
                                           TabUndoCase{"description", &QVInvoiceViewItem::name,
                                                       QStringLiteral("Changed words"), tabUndoName},
                                           TabUndoCase{"price", &QVInvoiceViewItem::price, QStringLiteral("123"),
                                                       tabUndoPrice}),
                         [](const ::testing::TestParamInfo<TabUndoCase> &info) { return std::string(info.param.name); });

} // namespace
