// The recurring screen: its lists and header line, the keys of the grid,
// the back targets, which recurring invoice holds automatic invoices back,
// the invoice made from a card, and the calendar events of copies and
// deleted recurring invoices.

#include "RecurringScreenFixture.h"

#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"
#include "kit/ZVGridList.h"
#include "kit/QVBackButton.h"
#include "kit/ZVFormatting.h"
#include "model/QVClient.h"
#include "model/QVCurrencyRate.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "platform/ui/Event.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextField.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringEditorView.h"
#include "screens/recurring/QVRecurringGridView.h"
#include "screens/recurring/QVRecurringInfoTopView.h"
#include "screens/recurring/QVRecurringTableView.h"
#include "screens/recurring/QVRecurringTitleView.h"
#include "screens/recurring/QVRecurringView.h"
#include "templates/QVTemplatePreview.h"

using platform::Decimal;
using platform::StoreValues;

namespace {

// Builds a key-down event that carries nothing but its key code. Both strings stay empty, so a
// handler under test has only the code to tell Return, Enter and Space apart.
platform::Event key(unsigned short code)
{
    return platform::Event::keyEvent(platform::Event::KeyDown, code, QString(), QString(), 0, nullptr);
}

// Wraps each recurring invoice the way the grid's setSelectedItems takes its items, keeping their
// order. It lets the key tests set a selection on the grid itself instead of going through the
// screen's selectInvoices.
QVariantList variants(const QList<QVRecurringInvoice *> &invoices)
{
    QVariantList list;
    for (QVRecurringInvoice *r : invoices)
        list.append(StoreValues::fromObject(r));
    return list;
}

} // namespace

using RecurringScreen = RecurringScreenFixture;

// The arguments are the selected count, the total count and the formatted total. With nothing
// selected the total text plays no part and only a count of exactly 1 takes the singular, so 0
// reads "0 invoices". The selected form starts with a space, which is part of the expected text.
TEST(RecurringGridHeaderLine, CountsOrTheSelectionWithItsTotal)
{
    EXPECT_EQ(QVRecurringGridView::headerLine(0, 0, QString()), QStringLiteral("0 invoices"));
    EXPECT_EQ(QVRecurringGridView::headerLine(0, 1, QString()), QStringLiteral("1 invoice"));
    EXPECT_EQ(QVRecurringGridView::headerLine(0, 5, QString()), QStringLiteral("5 invoices"));
    EXPECT_EQ(QVRecurringGridView::headerLine(2, 5, QStringLiteral("$200.00")),
              QStringLiteral(" 2 of 5 selected ($200.00 total)"));
}

TEST_F(RecurringScreen, TheGridCountsItsCardsAndTotalsAMixedCurrencySelectionInTheDefaultCurrency)
{
    QVRecurringGridView *grid = screen->gridView();
    ASSERT_NE(grid, nullptr);
    screen->reload();
    EXPECT_EQ(grid->title()->text(), QStringLiteral("0 invoices"));
    EXPECT_EQ(grid->message(), QStringLiteral("Click here to create your first recurring invoice"));

    // The third argument is the amount: 50 for the second invoice, 100 for the other four. The
    // differing amount is what makes a skipped conversion visible in the total further down.
    QList<QVRecurringInvoice *> made;
    for (int i = 0; i < 5; ++i)
        made.append(recurring(QStringLiteral("PO-%1").arg(i), 10 + i, i == 1 ? 50 : 100));
    screen->reload();
    EXPECT_EQ(grid->title()->text(), QStringLiteral("5 invoices"));

    // One unit of the second invoice's currency is worth two of the default.
    QVCurrency *home = db->getDefaultCurrency();
    // The second currency's code is chosen to differ from the default one: EUR, unless the default
    // is EUR itself, then CHF. The test therefore holds whatever default currency the store starts
    // with.
    ASSERT_NE(home, nullptr);
    QVCurrency *other = db->createCurrency();
    other->setCode(home->code() == QStringLiteral("EUR") ? QStringLiteral("CHF") : QStringLiteral("EUR"));
    QVClient *foreign = db->createClient();
    foreign->setCurrencyRelationship(other);
    made.at(1)->setClient(foreign);
    // With this rate the selection of the first two invoices comes to 100 + 50 × 2 = 200 in the
    // default currency. Adding the bare amounts would give 150.
    db->getCurrencyRateFromCurrency(other, home)->setOneFromInTo(Decimal(2));
    screen->reload();
    screen->selectInvoices({made.at(0), made.at(1)});
    EXPECT_EQ(grid->title()->text(),
              QStringLiteral(" 2 of 5 selected (%1 total)")
                  .arg(ZVFormatting::currencyFormatter(Decimal(200), home->code())));

    // Both selected invoices are among the four deleted, so after the reload the title must drop
    // the selection form and count the one card that is left, in the singular.
    db->deleteObjects({made.at(0), made.at(1), made.at(2), made.at(3)});
    screen->reload();
    EXPECT_EQ(grid->title()->text(), QStringLiteral("1 invoice"));
}

// The same mixed selection as in the test before, but no rate is set between the two currencies.
// The total must then be 100, not 150: the 50 is neither added one to one nor dropped silently,
// since the title counts the invoices left out and gives their currency code.
TEST_F(RecurringScreen, ASelectionInACurrencyWithoutARateIsLeftOutOfTheTotalAndNamed)
{
    QVRecurringInvoice *home = recurring(QStringLiteral("H"), 10, 100);
    QVRecurringInvoice *away = recurring(QStringLiteral("F"), 11, 50);
    QVCurrency *own = db->getDefaultCurrency();
    ASSERT_NE(own, nullptr);
    QVCurrency *other = db->createCurrency();
    other->setCode(own->code() == QStringLiteral("EUR") ? QStringLiteral("CHF") : QStringLiteral("EUR"));
    QVClient *foreign = db->createClient();
    foreign->setCurrencyRelationship(other);
    away->setClient(foreign);
    screen->reload();
    screen->selectInvoices({home, away});
    QVRecurringGridView *grid = screen->gridView();
    ASSERT_NE(grid, nullptr);
    // Compared as standard strings so that a mismatch prints both titles as readable text.
    EXPECT_EQ(grid->title()->text().toStdString(),
              QStringLiteral(" 2 of 2 selected (%1 total, 1 invoice in %2 without a rate)")
                  .arg(ZVFormatting::currencyFormatter(Decimal(100), own->code()), other->code())
                  .toStdString());
}

TEST_F(RecurringScreen, PrintSendAndPreviewNeedExactlyOneSelected)
{
    QVRecurringInvoice *a = recurring(QStringLiteral("A"));
    QVRecurringInvoice *b = recurring(QStringLiteral("B"));
    screen->reload();
    QVStatusBarController *bar = document->statusBarController();
    // Reads the print, send and preview buttons afresh at each call, in that order, and turns
    // "disabled" into "enabled" so that the expected lists read directly.
    const auto enabled = [&] {
        return QList<bool>{!bar->printButton()->disabled(), !bar->sendButton()->disabled(),
                           !bar->previewButton()->disabled()};
    };
    screen->selectInvoices({a});
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true}));
    screen->selectInvoices({a, b});
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    // With two selected the single-invoice getter gives null rather than the first of them, while
    // the list getter still returns both. Code that acts on one invoice has to expect the null.
    EXPECT_EQ(screen->selectedInvoice(), nullptr);
    EXPECT_EQ(orders(screen->selectedInvoices()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(RecurringScreen, ReturnAndEnterOpenOneSelectedCardAndSpaceMakesItsNextInvoice)
{
    QVRecurringInvoice *a = recurring(QStringLiteral("A"), 3);
    QVRecurringInvoice *b = recurring(QStringLiteral("B"), 5);
    // Both key codes must behave alike. Each pass starts by switching back to the grid, because
    // the pass before it ended in the detail view.
    for (unsigned short code : {platform::Event::KeyReturn, platform::Event::KeyEnter}) {
        screen->switchToGridView();
        QVRecurringGridView *grid = screen->gridView();
        // The two-card case comes first, while the grid is showing, so a key that wrongly opened
        // one of them would be seen as a change of view.
        grid->setSelectedItems(variants({a, b}));
        grid->keyDown(key(code));
        EXPECT_TRUE(screen->isInInvoicesGridView()) << "two selected: the key opens nothing";
        grid->setSelectedItems(variants({b}));
        grid->keyDown(key(code));
        EXPECT_TRUE(screen->isInInvoicesInfoView()) << code;
        EXPECT_EQ(screen->openInvoice(), b);
        EXPECT_FALSE(screen->page()->isExpanded()) << "opened with the header collapsed";
    }

    screen->switchToGridView();
    // The baseline for both Space cases: two selected cards must leave this count as it is, one
    // selected card must raise it by exactly one.
    const qsizetype before = db->getInvoices().size();
    screen->gridView()->setSelectedItems(variants({a, b}));
    screen->gridView()->keyDown(key(platform::Event::KeySpace));
    EXPECT_EQ(db->getInvoices().size(), before) << "two selected: no invoice";

    // Both dates are copied before the key is pressed, because making the invoice moves the
    // recurring invoice's own date forward. Read afterwards, a->date() would already be the
    // following month's.
    const platform::Date next = *a->date();
    const platform::Date due = *a->dueDate();
    screen->gridView()->setSelectedItems(variants({a}));
    screen->gridView()->keyDown(key(platform::Event::KeySpace));
    settle();
    ASSERT_EQ(db->getInvoices().size(), before + 1);
    // Space also leaves the recurring screen: the invoices controller becomes the current one,
    // with the new invoice selected. The test finds the new invoice through that selection.
    QVInvoicesController *invoices = document->invoicesController();
    EXPECT_EQ(document->groupsController()->currentController(), invoices);
    QVInvoice *made = invoices->selectedInvoice();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->purchaseOrder(), QStringLiteral("A"));
    EXPECT_TRUE(made->date() == next) << "the invoice is dated on the recurring invoice's next date";
    EXPECT_TRUE(made->dueDate() == due);
    EXPECT_TRUE(a->date() == platform::Calendar().addingMonths(next, 1)) << "the next date moved on by a month";
}

TEST_F(RecurringScreen, BackGoesToTheListTheDetailWasOpenedFrom)
{
    QVRecurringInvoice *a = recurring(QStringLiteral("A"));
    recurring(QStringLiteral("B"));
    QVBackButton *back = screen->title()->backButton();

    // The first two rounds differ only in the list that the detail is opened from. Back must
    // return to that same list and leave the invoice selected there.
    screen->switchToTableView();
    screen->switchToInvoiceInfoView(a);
    back->clickActions()->inform(back);
    EXPECT_TRUE(screen->isInInvoicesTableView());
    EXPECT_EQ(orders(screen->selectedInvoices()), QStringList{QStringLiteral("A")});

    screen->switchToGridView();
    screen->switchToInvoiceInfoView(a);
    back->clickActions()->inform(back);
    EXPECT_TRUE(screen->isInInvoicesGridView());
    EXPECT_EQ(orders(screen->selectedInvoices()), QStringList{QStringLiteral("A")});

    // From the table into the detail, on into the template editor: Back
    // returns to the detail, and from there to the grid.
    screen->switchToTableView();
    screen->switchToInvoiceInfoView(a);
    screen->switchToTemplateEditor();
    ASSERT_TRUE(screen->isInTemplateEditor());
    // In the template editor no recurring invoice counts as selected, although Back will still
    // reopen the one that was being shown.
    EXPECT_EQ(screen->selectedInvoice(), nullptr);
    EXPECT_EQ(screen->selectedRecurringTab(), 3);
    // The bar's centre holds the strip of template covers, also after a reload.
    const auto centre = [this] { return document->statusBarController()->bar()->centerGrid()->views(); };
    // The lambda asks the bar for its views each time it is called, so the same check works before
    // and after the reload and again once the editor has been left.
    ASSERT_NE(screen->templatePreview(), nullptr);
    EXPECT_EQ(centre(), QList<platform::View *>{screen->templatePreview()});
    screen->reload();
    EXPECT_EQ(centre(), QList<platform::View *>{screen->templatePreview()});
    back->clickActions()->inform(back);
    EXPECT_TRUE(screen->isInInvoicesInfoView());
    EXPECT_TRUE(centre().isEmpty());
    EXPECT_EQ(screen->openInvoice(), a);
    // The second Back lands on the grid even though the detail was first opened from the table:
    // after the detour through the template editor, the table is no longer the way back.
    back->clickActions()->inform(back);
    EXPECT_TRUE(screen->isInInvoicesGridView());
}

TEST_F(RecurringScreen, TheTemplateEditorsOfBothScreensShareTheBarInTurn)
{
    screen->switchToTemplateEditor();
    // This pointer is kept to the end of the test, where the last check compares it again: the
    // screen must put the same strip object back into the bar, not a new one.
    QVTemplatePreview *ours = screen->templatePreview();
    const auto centre = [this] { return document->statusBarController()->bar()->centerGrid()->views(); };
    EXPECT_EQ(centre(), QList<platform::View *>{ours});
    EXPECT_EQ(ours->frame().height(), QVTemplatePreview::StripHeight) << "the bar sizes the strip";
    QVInvoicesController *invoices = document->invoicesController();
    // The invoices screen has to be current before its editor opens. The bar then holds that
    // screen's strip alone, so the two strips replace each other and never stand side by side.
    document->groupsController()->selectInvoices();
    invoices->switchToTemplateEditor();
    settle();
    EXPECT_EQ(centre(), QList<platform::View *>{invoices->templatePreview()});
    // Back on this screen, which opens on its list: the strip comes back
    // with the editor.
    document->groupsController()->selectRecurring();
    settle();
    EXPECT_TRUE(centre().isEmpty());
    screen->switchToTemplateEditor();
    EXPECT_EQ(centre(), QList<platform::View *>{ours});
}

TEST_F(RecurringScreen, TheBarsSearchNarrowsTheOpenRecurringInvoicesLines)
{
    QVRecurringInvoice *a = recurring(QStringLiteral("A"));
    // Two of the three names contain "Hosting", with a capital, while the search below uses small
    // letters. A result of 2 shows that the match ignores case and also finds the word inside a
    // longer name.
    for (const char *name : {"Hosting", "Support", "Hosting extra"}) {
        QVMaterial *item = db->createMaterial();
        item->setName(QString::fromLatin1(name));
        item->setInvoice(a);
    }
    screen->switchToInvoiceInfoView(a);
    settle();
    QVStatusBarSearchButton *search = document->statusBarController()->searchButton();
    QVRecurringView *items = screen->infoView();
    // The cast turns the view into the type of the search target, so that two pointers to the same
    // base are compared. The assertion comes first because a search aimed at another target would
    // say nothing about these lines.
    ASSERT_EQ(search->target(), static_cast<QVSearchable *>(items));
    search->setCategoryIndex(2);
    search->searchField()->setStringValue(QStringLiteral("hosting"));
    // The search is started by hand after the text is set, so the test does not depend on typing
    // events to trigger it.
    search->doSearch(search);
    EXPECT_EQ(items->displayItems().size(), 2);
    // An empty search text must lift the filter and bring all three lines back, not match nothing.
    search->searchField()->setStringValue(QString());
    search->doSearch(search);
    EXPECT_EQ(items->displayItems().size(), 3);
}

// Two conditions must hold together: a detail is open, and this screen is the current one. The
// test breaks them in turn, first with a list showing, then with the detail still open behind the
// invoices screen.
TEST_F(RecurringScreen, OnlyTheDetailShownOnTheCurrentScreenHoldsAutomaticInvoicesBack)
{
    QVRecurringInvoice *a = recurring(QStringLiteral("A"));
    EXPECT_FALSE(screen->isEditingInvoice());
    screen->switchToInvoiceInfoView(a);
    EXPECT_TRUE(screen->isEditingInvoice());
    document->groupsController()->selectInvoices();
    EXPECT_TRUE(screen->isInInvoicesInfoView()) << "the detail stays open behind the other screen";
    EXPECT_FALSE(screen->isEditingInvoice());
    document->groupsController()->selectRecurring();
    EXPECT_FALSE(screen->isEditingInvoice()) << "switching in shows a list";
}

TEST_F(RecurringScreen, AddMakesARecurringInvoiceDueAMonthLaterAndOpensItsFullHeader)
{
    // The second row covers the end of a month: 31 January plus one month has no 31st to land on,
    // so it becomes 28 February, 2025 not being a leap year. The time of day, 10:15, must survive
    // in both rows.
    const struct {
        QDate today;
        QDate due;
    } rows[] = {{QDate(2025, 3, 5), QDate(2025, 4, 5)}, {QDate(2025, 1, 31), QDate(2025, 2, 28)}};
    for (const auto &row : rows) {
        const platform::Date now = platform::Date::fromDateTime(QDateTime(row.today, QTime(10, 15)));
        // The clock is fixed before the click because the new invoice's date is compared with this
        // exact moment. A running clock would make the equality fail.
        platform::Clock::setFixedNow(now);
        screen->switchToGridView();
        screen->addClicked(nullptr);
        QVRecurringInvoice *made = screen->openInvoice();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(screen->isInInvoicesInfoView());
        EXPECT_TRUE(screen->page()->isExpanded());
        EXPECT_TRUE(made->date() == now);
        EXPECT_TRUE(made->dueDate() == platform::Date::fromDateTime(QDateTime(row.due, QTime(10, 15))))
            << row.today.toString().toStdString();
        // A missing interval becomes -1 here, so it fails the comparison with 5 instead of being
        // read from an empty optional.
        EXPECT_EQ(made->repeatInterval().value_or(-1), 5);
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Recurring Invoice"));
    }
}

TEST_F(RecurringScreen, CopiesGetTheirOwnEventsAndADeletedRecurringInvoiceTakesItsEventAlong)
{
    // The calendar is switched on before the first invoice is made, since the creation itself is
    // expected to give it an event.
    useCalendar();
    screen->switchToGridView();
    screen->addClicked(nullptr);
    QVRecurringInvoice *original = screen->openInvoice();
    ASSERT_NE(original, nullptr);
    ASSERT_FALSE(original->eventUID().isEmpty());
    // Closing the undo group after each action keeps creating, duplicating, saving and deleting
    // apart. Without it, the single undo further down could take back more than the deletion.
    undo->closeEventGroup();
    // Compares the whole set of event UIDs in the file with those of the two invoices, read at the
    // time of the call. Both lists are sorted because their order carries no meaning, and an
    // orphaned or doubled event fails as surely as a missing one.
    const auto both = [&](QVRecurringInvoice *a, QVRecurringInvoice *b) {
        QStringList expected{a->eventUID(), b->eventUID()};
        QStringList found = eventUIDsInFile();
        expected.sort();
        found.sort();
        return found == expected;
    };

    // Duplicate: copy, then paste.
    screen->switchToGridView();
    screen->selectInvoices({original});
    const QString originalUID = original->eventUID();
    screen->actionDuplicate(nullptr);
    undo->closeEventGroup();
    const QList<QVRecurringInvoice *> all = db->getRecurringInvoices();
    ASSERT_EQ(all.size(), 2);
    // The order in which the store returns the two is not relied on: whichever is not the original
    // is the copy.
    QVRecurringInvoice *copy = all.at(0) == original ? all.at(1) : all.at(0);
    EXPECT_FALSE(copy->eventUID().isEmpty());
    EXPECT_NE(copy->eventUID(), originalUID);
    EXPECT_EQ(original->eventUID(), originalUID);
    EXPECT_TRUE(both(original, copy));

    // The copy's save renews its own event only.
    screen->switchToInvoiceInfoView(copy);
    settle();
    const QString beforeSave = original->eventUID();
    // The save may give the copy a new UID, so only the original's is compared with its earlier
    // value. The check after it reads the copy's current UID, which catches an old event left
    // behind in the file.
    screen->topView()->save(nullptr);
    EXPECT_EQ(original->eventUID(), beforeSave) << "the original's event is left alone";
    EXPECT_TRUE(both(original, copy));
    undo->closeEventGroup();

    // Delete the original: its event goes; undo brings both back.
    screen->switchToGridView();
    screen->selectInvoices({original});
    screen->delete_(nullptr);
    undo->closeEventGroup();
    EXPECT_EQ(eventUIDsInFile(), QStringList{copy->eventUID()});
    undo->undo();
    // A non-null context shows that the undo brought the deleted object back into the store, which
    // has to be settled before its event UID is read.
    ASSERT_NE(original->managedObjectContext(), nullptr);
    EXPECT_FALSE(original->eventUID().isEmpty());
    EXPECT_TRUE(both(original, copy));
    // Redo must remove the event again along with the invoice, so the calendar file follows the
    // undo stack in both directions.
    undo->redo();
    EXPECT_EQ(eventUIDsInFile(), QStringList{copy->eventUID()});
}

TEST_F(RecurringScreen, UndoingTheCreationTakesTheEventAlong)
{
    useCalendar();
    screen->switchToGridView();
    screen->addClicked(nullptr);
    ASSERT_NE(screen->openInvoice(), nullptr);
    undo->closeEventGroup();
    EXPECT_EQ(eventUIDsInFile().size(), 1);
    undo->undo();
    // The event has to be gone as soon as undo returns, so the file is read before anything
    // settles. The view is checked only after settling.
    EXPECT_TRUE(eventUIDsInFile().isEmpty());
    settle();
    EXPECT_FALSE(screen->isInInvoicesInfoView()) << "the detail of a recurring invoice that went closes";
}

TEST_F(RecurringScreen, TheWindowStateReopensTheDetailOrFallsBackToTheGrid)
{
    QVRecurringInvoice *a = recurring(QStringLiteral("A"));
    recurring(QStringLiteral("B"));
    screen->switchToInvoiceInfoView(a);
    // The saved state lives in this map and is restored twice: first while the invoice exists,
    // then after its deletion. The switch to the table in between gives the first restore
    // something to change.
    QVariantMap coder;
    screen->encodeRestorableStateWithCoder(coder);
    screen->switchToTableView();
    screen->restoreStateWithCoder(coder);
    EXPECT_TRUE(screen->isInInvoicesInfoView());
    EXPECT_EQ(screen->openInvoice(), a);

    // The map still refers to the deleted invoice. Restoring it must end on the grid, without
    // opening a detail for an object that no longer exists.
    db->deleteObjects({a});
    screen->switchToGridView();
    screen->restoreStateWithCoder(coder);
    EXPECT_TRUE(screen->isInInvoicesGridView());

    // Not a dictionary: nothing changes.
    screen->switchToTableView();
    screen->restoreStateWithCoder({{QStringLiteral("QVRecurringController"), QByteArray("\x01\x02")}});
    EXPECT_TRUE(screen->isInInvoicesTableView());
}
