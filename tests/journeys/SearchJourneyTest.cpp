// Typing into the bottom bar's search over the invoices grid: keys typed in
// quick succession make one search, run once the typing pauses, and the grid
// then shows what the search finds, with the sums of what it shows.
#include "JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "controls/DWUndoWindow.h"
#include "kit/ZVFormatting.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPayment.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/TextField.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceSearch.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QThreadPool>
#include <functional>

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

// The grid's header line after each key is the one the invoices shown give,
// each total converted afresh, whatever changed between two keys: kept sums
// never outlive the change of an item, a rate, a total, a client's currency,
// a payment, an undo, a redo or a deletion.
TEST_F(SearchJourney, TheHeaderLineFollowsEveryChangeBetweenKeys)
{
    QVDatabase *db = document->database();
    // What the test starts from is no step to undo.
    db->disableUndoRegistration();
    QVCurrency *home = db->getDefaultCurrency();
    ASSERT_NE(home, nullptr);
    QVCurrency *foreign = nullptr;
    for (const char *code : {"CHF", "SEK", "NOK"}) {
        if (home->code() != QLatin1String(code) && !foreign) {
            foreign = db->createCurrency();
            foreign->setCode(QString::fromLatin1(code));
        }
    }
    QVCurrencyRate *rate = db->getCurrencyRateFromCurrency(foreign, home);
    ASSERT_NE(rate, nullptr);
    rate->setOneFromInTo(platform::Decimal::fromParts(10837, -4));
    QVClient *abroad = db->createClient();
    abroad->setCompanyValue(QStringLiteral("Qxabroad"));
    abroad->setCurrencyRelationship(foreign);
    QVClient *local = db->createClient();
    local->setCompanyValue(QStringLiteral("Qxlocal"));
    QList<QVInvoice *> made;
    for (int n = 0; n < 4; ++n) {
        QVInvoice *invoice = db->createInvoice();
        invoice->setIdentification(QStringLiteral("QX-%1").arg(n));
        invoice->setClient(n % 2 ? local : abroad);
        made.append(invoice);
    }
    QVMaterial *line = db->createMaterial();
    line->setPrice(platform::Decimal::fromParts(1999, -2));
    line->setQuantity(platform::Decimal(3));
    line->setInvoice(made[0]);
    QVMaterial *other = db->createMaterial();
    other->setPrice(platform::Decimal::fromParts(4250, -2));
    other->setQuantity(platform::Decimal(1));
    other->setInvoice(made[1]);
    db->enableUndoRegistration();

    // The changes of one step end as the run loop ends them, and the totals
    // of changed invoices are computed again before the next key.
    const auto finishStep = [&] {
        QElapsedTimer timer;
        timer.start();
        do {
            document->managedObjectContext()->processPendingChanges();
            wait(5);
            if (QThreadPool *queue = document->cacheOperationsQueue())
                queue->waitForDone();
            QCoreApplication::sendPostedEvents();
            settle();
        } while (document->isUpdatingCache() && timer.elapsed() < 10000);
    };
    finishStep();
    document->groupsController()->selectInvoices();
    QVInvoicesController *screen = document->invoicesController();
    screen->switchToGridView();
    settle();
    QVInvoiceGridView *grid = screen->gridView();
    ASSERT_NE(grid, nullptr);
    QVStatusBarSearchButton *search = document->statusBarController()->searchButton();

    const auto money = [&](const QVariantList &shown) {
        const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(home->code());
        platform::Decimal sum;
        for (const QVariant &entry : shown) {
            auto *invoice = dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(entry));
            if (const std::optional<platform::Decimal> converted = invoice ? invoice->convertedTotal(home) : std::nullopt)
                sum = sum.add(*converted, &behavior);
        }
        return ZVFormatting::currencyFormatter(sum, home->code());
    };
    const auto expectedLine = [&] {
        const int a = int(grid->displayArchivedItems().size());
        return QVInvoiceGridView::headerLine(0, int(grid->displayItems().size()), a, grid->totalNumberOfItems(),
                                             money(grid->displayItems()),
                                             a > 0 ? money(grid->displayArchivedItems()) : QString());
    };
    const auto shownLine = [&] { return grid->title() ? grid->title()->text() : grid->headerLine(); };
    // "Q" finds more than the invoices made here, "QX" only them: the
    // second key narrows the first.
    const auto typeAndCheck = [&](const char *when) {
        // An undo shows the invoice it changed: back to the grid first.
        if (screen->selectedInvoicesTab() != QVInvoicesTabGrid)
            screen->switchToGridView();
        click(search->searchField());
        QWindow *handle = handleOf(window);
        QTest::keyClick(handle, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([search] { return !search->isSearchPending(); }));
        for (const char *phrase : {"Q", "QX"}) {
            QTest::keyClick(handle, phrase[qstrlen(phrase) - 1]);
            EXPECT_TRUE(waitFor([search] { return !search->isSearchPending(); }));
            settle();
            EXPECT_EQ(search->searchPhrase(), QString::fromLatin1(phrase)) << when;
            EXPECT_EQ(shownLine(), expectedLine()) << when << ", after " << phrase;
        }
        EXPECT_FALSE(grid->displayItems().isEmpty()) << when;
        return expectedLine();
    };

    struct Step {
        const char *what;
        std::function<void()> change;
        bool changesSums;
        bool undoing = false; // an undo or redo, no step of its own
    };
    platform::UndoManager *undo = document->undoManager();
    // Undo and redo as the Edit menu does them, with something to undo.
    const auto undoStep = [&](bool redo) {
        return [&, redo] {
            ASSERT_TRUE(redo ? undo->canRedo() : undo->canUndo());
            if (redo)
                undo->redo();
            else
                undo->undo();
            // The notice of the undo goes, and the document's window is the
            // one typed into again.
            DWUndoWindow::finishFading();
            showAndActivate(window);
        };
    };
    const Step steps[] = {
        {"an item's price", [&] { line->setPrice(platform::Decimal::fromParts(2999, -2)); }, true},
        {"undo of the price", undoStep(false), true, true},
        {"redo of the price", undoStep(true), true, true},
        {"a rate", [&] { rate->setOneFromInTo(platform::Decimal::fromParts(9125, -4)); }, true},
        {"a client's currency", [&] { local->setCurrencyRelationship(foreign); }, true},
        {"a payment",
         [&] {
             QVPayment *payment = db->createPayment();
             payment->setAmount(platform::Decimal(40));
             payment->setRate(platform::Decimal::one());
             payment->setInvoiceRelationship(made[3]);
         },
         false},
        {"a deleted invoice", [&] { db->deleteObject(made[1]); }, true},
        {"undo of the deletion", undoStep(false), true, true},
    };
    QString before = typeAndCheck("at first");
    for (const Step &step : steps) {
        if (!step.undoing)
            db->beginUndoGroupingWithName(QString::fromLatin1(step.what));
        step.change();
        if (!step.undoing)
            db->endUndoGrouping();
        finishStep();
        const QString after = typeAndCheck(step.what);
        if (step.changesSums) {
            EXPECT_NE(after, before) << step.what << ": the change shows in the sums";
        }
        before = after;
    }
}

// What is typed into the search looks through the document and never goes
// into it: the title shows no edit at any key, nor after the search runs,
// on every screen the search serves.
TEST_F(SearchJourney, TypingASearchLeavesTheDocumentUnedited)
{
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    ASSERT_FALSE(document->isDocumentEdited());
    struct Case {
        const char *screen;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"invoices", [this] { document->groupsController()->selectInvoices(); }},
        {"clients", [this] { document->groupsController()->selectClients(); }},
        {"projects", [this] { document->groupsController()->selectProjects(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        c.show();
        settle();
        QVStatusBarSearchButton *search = document->statusBarController()->searchButton();
        ASSERT_NE(search, nullptr);
        platform::TextField *field = search->searchField();
        click(field);
        QWindow *handle = activeHandle();
        ASSERT_NE(handle, nullptr);
        for (const QChar k : QStringLiteral("zq")) {
            QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QString(k), Qt::NoModifier);
            settle();
            EXPECT_FALSE(document->isDocumentEdited()) << "a key of the search marked the document edited";
            EXPECT_FALSE(window->isWindowModified()) << "a key of the search marked the title";
        }
        EXPECT_TRUE(waitFor([search] { return !search->isSearchPending(); }));
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_FALSE(window->isWindowModified());
        key(Qt::Key_Escape);
    }
}
