// Typing into the bottom bar's search over the invoices grid: keys typed in
// quick succession make one search, run once the typing pauses, and the grid
// then shows what the search finds.
#include "JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "model/QVInvoice.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/TextField.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceSearch.h"
#include "screens/invoices/QVInvoicesController.h"

namespace {

QStringList numbersOf(const QVariantList &entries)
{
    QStringList numbers;
    for (const QVariant &entry : entries)
        if (auto *invoice = dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(entry)))
            numbers.append(invoice->identification());
    return numbers;
}

class SearchJourney : public JourneyFixture {};

} // namespace

TEST_F(SearchJourney, KeysTypedInQuickSuccessionSearchOnceTheTypingPauses)
{
    document->groupsController()->selectInvoices();
    settle();
    QVInvoicesController *screen = document->invoicesController();
    screen->switchToGridView();
    settle();
    QVInvoiceGridView *grid = screen->gridView();
    ASSERT_NE(grid, nullptr);
    const QVariantList all = grid->displayItems();
    ASSERT_GE(all.size(), 2);
    auto *first = dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(all.first()));
    ASSERT_NE(first, nullptr);
    const QString phrase = first->identification();
    ASSERT_FALSE(phrase.isEmpty());

    QVStatusBarSearchButton *search = document->statusBarController()->searchButton();
    platform::TextField *field = search->searchField();
    click(field);
    QWindow *handle = activeHandle();
    ASSERT_NE(handle, nullptr);
    for (const QChar c : phrase)
        QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(field->stringValue(), phrase);
    EXPECT_TRUE(search->isSearchPending());
    EXPECT_EQ(grid->displayItems().size(), all.size()) << "no search for each key";

    EXPECT_TRUE(waitFor([search] { return !search->isSearchPending(); }));
    settle();
    const QVInvoiceSearch oracle(phrase, search->selectedCategoryIndex());
    EXPECT_EQ(numbersOf(grid->displayItems()), numbersOf(oracle.filter(grid->items())));
    EXPECT_TRUE(numbersOf(grid->displayItems()).contains(phrase));
}
