// The invoices screen's lists: the five status filters for all invoices, a
// project's and a client's, the filter remembered per kind of list, the
// title, creating an invoice and taking it back, and stepping through the
// invoices of the info tab.

#include "tests/screens/invoices/QVInvoicesControllerTestFixture.h"

#include <QDir>

#include "kit/ZVLabel.h"
#include "model/QVHistory.h"
#include "platform/store/UndoManager.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/projects/QVProjectsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarView.h"
#include "kit/ZVGridList.h"
#include "app/QVStatusBarSearchButton.h"
#include "model/QVMaterial.h"
#include "platform/ui/TextField.h"
#include "screens/invoices/QVInvoiceEditorView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "platform/ui/TabView.h"

namespace {

// Seven invoices with distinct due dates are laid out once, and each list test then drives the
// screen's controller and compares the invoice numbers its views report. Owner, filter and tab are
// the shared state: changing the owner also brings back a remembered filter, so a test that wants
// a given filter sets it after the owner. The stepping tests rely on the order the list tests
// establish, latest due date first and archived invoices behind the live ones. The adding tests
// run on the plain fixture with no invoices, so they can count exactly what one click makes and
// what one undo removes.
enum class Owner { None, Project, Client };

// One owner and filter with the numbers expected in order. Archived invoices have two expectations
// because grid and table disagree in one case: among all invoices the overdue filter shows
// archived E in the grid but not in the table.
struct FilterCase {
    Owner owner;
    qint64 filter;
    QStringList live;
    QStringList archivedInGrid;
    QStringList archivedInTable;
};

// The due days are spread so that no two invoices tie: sorted latest first they run F 20, A 10, D
// 5, B -2, E -3, C -5, G -7. A new invoice here needs its own day, and it changes the expected
// lists and stepping orders below.
class InvoicesListsTest : public InvoicesScreenFixture {
protected:
    void SetUp() override
    {
        InvoicesScreenFixture::SetUp();
        acme = client(QStringLiteral("Acme"));
        beta = client(QStringLiteral("Beta"));
        // Roof belongs to Acme, and the fixture's invoice() copies a project's client. C, D and F
        // therefore count as Acme's too, although they are created with only a project.
        roof = project(QStringLiteral("Roof"), acme);
        invoice(QStringLiteral("A"), QVInvoiceStatusDraft, 10, false, acme);
        invoice(QStringLiteral("B"), QVInvoiceStatusSent, -2, false, acme);            // overdue
        invoice(QStringLiteral("C"), QVInvoiceStatusPaid, -5, false, nullptr, roof);   // paid: never overdue
        invoice(QStringLiteral("D"), QVInvoiceStatusSent, 5, false, nullptr, roof);
        invoice(QStringLiteral("E"), QVInvoiceStatusSent, -3, true, beta);             // archived, overdue
        invoice(QStringLiteral("F"), QVInvoiceStatusDraft, 20, true, nullptr, roof);   // archived draft
        invoice(QStringLiteral("G"), QVInvoiceStatusDraft, -7);                        // overdue draft
        settle();
    }

    // Project and client replace one another on the screen. After the project cases,
    // setClient(acme) also lists A and B, which are not Roof's.
    void setOwner(Owner owner)
    {
        if (owner == Owner::Project)
            screen->setProject(roof);
        else if (owner == Owner::Client)
            screen->setClient(acme);
        else
            screen->setProject(nullptr);
    }

    // Kept where BILLWRIGHT_RENDER_DIR says, to be looked at.
    void saveWindow(const char *name)
    {
        // An unset or empty variable means no picture is taken, so ordinary runs write no files.
        const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
        if (!folder.isEmpty())
            document->mainWindow()->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }

    QVClient *acme = nullptr;
    QVClient *beta = nullptr;
    QVProject *roof = nullptr;
};

// The same screen runs through all cases without being rebuilt, so this also checks that no list
// is left over from the previous owner, filter or tab.
TEST_F(InvoicesListsTest, EachFilterListsItsInvoicesForEveryOwnerInGridAndTable)
{
    const QStringList none;
    using L = QStringList;
    // Overdue invoices leave their own status list: B is sent but two days late, so it appears
    // under 5 and not under 3, and draft G appears under 5 and not under 2. C is five days late
    // but paid, so it stays under 4, and Roof has nothing under 5.
    const FilterCase cases[] = {
        {Owner::None, 1, L{"A", "D", "B", "C", "G"}, L{"F", "E"}, L{"F", "E"}},
        {Owner::None, 2, L{"A"}, L{"F"}, L{"F"}},
        {Owner::None, 3, L{"D"}, none, none},
        {Owner::None, 4, L{"C"}, none, none},
        {Owner::None, 5, L{"B", "G"}, L{"E"}, none},
        {Owner::Project, 1, L{"D", "C"}, L{"F"}, L{"F"}},
        {Owner::Project, 2, none, L{"F"}, L{"F"}},
        {Owner::Project, 3, L{"D"}, none, none},
        {Owner::Project, 4, L{"C"}, none, none},
        {Owner::Project, 5, none, none, none},
        {Owner::Client, 1, L{"A", "D", "B", "C"}, L{"F"}, L{"F"}},
        {Owner::Client, 2, L{"A"}, L{"F"}, L{"F"}},
        {Owner::Client, 3, L{"D"}, none, none},
        {Owner::Client, 4, L{"C"}, none, none},
        {Owner::Client, 5, L{"B"}, none, none},
    };
    for (const FilterCase &c : cases) {
        // Names the failing row, since the expectations below are shared by all fifteen cases.
        SCOPED_TRACE(testing::Message() << "owner " << int(c.owner) << ", filter " << c.filter);
        setOwner(c.owner);
        // The filter comes after the owner, because a change of owner puts back the filter last
        // used for that kind of list and would override one set earlier.
        screen->setFilter(c.filter);

        screen->switchToGridView();
        EXPECT_EQ(numbers(screen->gridView()->items()), c.live);
        EXPECT_EQ(numbers(screen->gridView()->archivedItems()), c.archivedInGrid);

        screen->switchToTableView();
        // The table's items are optional. The assertion stops the test before the next lines
        // dereference a list that is not there.
        ASSERT_TRUE(screen->tableView()->items().has_value());
        EXPECT_EQ(numbers(*screen->tableView()->items()), c.live);
        EXPECT_EQ(numbers(*screen->tableView()->archived()), c.archivedInTable);
    }
}

// Three memories are told apart by leaving different filters in them: Paid for all invoices, Sent
// for projects, and the untouched All for clients.
TEST_F(InvoicesListsTest, TheFilterIsRememberedPerKindOfListAndTheTitleNamesTheClient)
{
    screen->setFilter(QVInvoiceFilterPaid);
    screen->setProject(roof);
    // The first visit to a project starts at All and does not inherit the Paid just set for all
    // invoices.
    EXPECT_EQ(screen->filter(), QVInvoiceFilterAll);
    screen->setFilter(QVInvoiceFilterSent);
    EXPECT_EQ(screen->title()->label()->text(), QStringLiteral("Invoices"));
    EXPECT_FALSE(screen->title()->backButton()->isHidden());

    screen->setProject(nullptr);
    EXPECT_EQ(screen->filter(), QVInvoiceFilterPaid);
    EXPECT_TRUE(screen->title()->backButton()->isHidden());
    // With no owner there is nothing to go back to, so the filter buttons start at the left edge
    // where the back button would be.
    EXPECT_EQ(screen->title()->filterButtons()->frame().x(), 0);

    // Porch has another client than Roof, so finding Sent again shows that the memory depends
    // neither on the project nor on its client.
    QVProject *other = project(QStringLiteral("Porch"), beta);
    screen->setProject(other);
    EXPECT_EQ(screen->filter(), QVInvoiceFilterSent) << "one memory for every project";

    screen->setClient(acme);
    EXPECT_EQ(screen->filter(), QVInvoiceFilterAll);
    EXPECT_EQ(screen->title()->label()->text(), QStringLiteral("Acme's invoices"));

    // Another screen current: the filter is stored, the lists stay.
    screen->setClient(nullptr);
    // The remembered filter is Paid here. Had the grid followed the change to Draft, it would list
    // A and no longer C, and the comparison would fail.
    const QStringList before = numbers(screen->gridView()->items());
    document->groupsController()->setCurrentController(document->clientsController());
    screen->setFilter(QVInvoiceFilterDraft);
    EXPECT_EQ(numbers(screen->gridView()->items()), before);
    EXPECT_EQ(screen->defaultFilter(), QVInvoiceFilterDraft);
}

// The bar's centre offers the owner's other list beside the invoices: inventory for a project,
// projects for a client, and nothing without an owner.
TEST_F(InvoicesListsTest, AnOwnersListShowsTheOwnersOtherListsAndGoesBackToTheOwner)
{
    QVStatusBarController *bar = document->statusBarController();
    // Asks the bar anew on each call, since the buttons change with the owner and a list kept from
    // before would be stale.
    const auto centre = [bar] { return bar->bar()->centerGrid()->views(); };
    screen->setProject(roof);
    settle();
    ASSERT_EQ(centre(), (QList<platform::View *>{bar->inventoryButton(), bar->invoicesButton()}));
    saveWindow("invoices-project-list.png");
    EXPECT_TRUE(bar->invoicesButton()->buttonDown()) << "this screen's button is down";

    screen->setClient(acme);
    settle();
    EXPECT_EQ(centre(), (QList<platform::View *>{bar->projectButton(), bar->invoicesButton()}));
    screen->setClient(nullptr);
    settle();
    EXPECT_TRUE(centre().isEmpty()) << "all invoices belong to no one";

    // Back from a project's invoices: the project's own page.
    screen->setProject(roof);
    settle();
    screen->backClicked(nullptr);
    settle();
    QVProjectsController *projects = document->projectsController();
    EXPECT_EQ(document->groupsController()->currentController(), projects);
    // Checking the current controller alone would pass on the projects list too. The project and
    // the tab must also be right for this to be Roof's page.
    EXPECT_EQ(projects->infoProject(), roof);
    EXPECT_EQ(projects->selectedTab(), QVProjectsController::infoTab());
}

// The lines are chosen so that name and SKU searches give different counts, which shows that the
// category really limits the search.
TEST_F(InvoicesListsTest, TheBarsSearchNarrowsTheOpenInvoicesLines)
{
    QVInvoice *open = nullptr;
    // A is looked up by its number, so the test does not depend on the order in which the database
    // returns invoices.
    for (QVInvoice *i : db->getInvoices())
        if (i->identification() == QStringLiteral("A"))
            open = i;
    ASSERT_NE(open, nullptr);
    // "alpha" occurs in two names, Alpha and Alphabet soup, and in no SKU, while "sku" occurs in
    // two of the three SKUs. Both phrases differ in case from the data, so matching must ignore
    // case and accept part of a word.
    const char *lines[][2] = {{"SKU-1", "Alpha"}, {"SKU-2", "Beta"}, {"X-3", "Alphabet soup"}};
    for (const auto &line : lines) {
        QVMaterial *item = db->createMaterial();
        item->setSku(QString::fromLatin1(line[0]));
        item->setName(QString::fromLatin1(line[1]));
        item->setInvoice(open);
    }
    screen->switchToInvoiceInfoView(open);
    settle();
    QVStatusBarSearchButton *search = bar()->searchButton();
    QVInvoiceView *items = screen->infoView();
    // The search button must already point at the open invoice's lines, otherwise the searches
    // below would narrow something else.
    ASSERT_EQ(search->target(), static_cast<QVSearchable *>(items));
    EXPECT_EQ(items->displayItems().size(), 3);
    struct Case {
        const char *phrase;
        qint64 category;
        int shown;
    };
    for (const Case &c : {Case{"alpha", 0, 2}, Case{"alpha", 1, 0}, Case{"sku", 1, 2}, Case{"", 2, 3}}) {
        search->setCategoryIndex(c.category);
        search->searchField()->setStringValue(QString::fromLatin1(c.phrase));
        // The search is started by hand after both category and phrase are set, so it sees the
        // pair together.
        search->doSearch(search);
        EXPECT_EQ(items->displayItems().size(), c.shown) << c.phrase << " in " << c.category;
        // Only the name search for "alpha" is pictured. The SKU search also finds two lines but
        // has category 1.
        if (c.shown == 2 && c.category == 0)
            saveWindow("invoice-lines-searched.png");
    }
    // Back to the list and into the invoice again: a fresh search.
    search->searchField()->setStringValue(QStringLiteral("beta"));
    search->doSearch(search);
    // The category is still the 2 left by the loop's last case, and "beta" finds the one line with
    // that name.
    EXPECT_EQ(items->displayItems().size(), 1);
    screen->switchToGridView();
    screen->switchToInvoiceInfoView(open);
    settle();
    // Opening the invoice again shows all three lines, although the search was not cleared before
    // leaving.
    EXPECT_EQ(items->displayItems().size(), 3);
}

// The screen shows its list first: the open invoice's page is made when an
// invoice is first opened, in its tab, showing that invoice.
TEST_F(InvoicesListsTest, TheOpenInvoicesPageIsMadeWhenAnInvoiceIsFirstOpened)
{
    // Looks the tab up by its identifier, not a fixed position. The cast gives null as long as the
    // tab holds anything other than an editor page, which is how the test sees that the page has
    // not been made yet.
    auto pageInTab = [this] {
        platform::TabView *tabs = screen->tabView();
        const int index = tabs->indexOfTabViewItemWithIdentifier(QVInvoicesController::invoiceInfoViewIdentifier());
        return dynamic_cast<QVInvoiceEditorView *>(tabs->tabViewItemAtIndex(index)->view());
    };
    screen->switchToGridView();
    EXPECT_EQ(pageInTab(), nullptr);

    QVInvoice *opened = db->getInvoices().value(0);
    ASSERT_NE(opened, nullptr);
    screen->switchToInvoiceInfoView(opened);
    ASSERT_TRUE(screen->isInInvoicesInfoView());
    QVInvoiceEditorView *page = pageInTab();
    ASSERT_NE(page, nullptr);
    // The page in the tab and the one the controller hands out must be the same object, or changes
    // made through one would not show in the other.
    EXPECT_EQ(page, screen->editorPage());
    EXPECT_FALSE(page->isHiddenOrHasHiddenAncestor());
    EXPECT_EQ(screen->openInvoice(), opened);
    EXPECT_EQ(screen->infoView()->invoice(), opened);

    // Back to the list and into another invoice: the same page.
    screen->switchToGridView();
    screen->switchToInvoiceInfoView(db->getInvoices().value(1));
    // The pointer is compared, not just the type: a second page built for the second invoice would
    // fail here.
    EXPECT_EQ(pageInTab(), page);
}

// The sequence is A, D, B, C, G, then archived F, E, and then A again.
TEST_F(InvoicesListsTest, PreviousAndNextWrapOverLiveThenArchivedInvoicesOfTheOwner)
{
    screen->switchToGridView();
    const QList<QVInvoice *> all = db->getInvoices();
    // Gives null when no invoice has the number.
    auto byNumber = [&](const QString &number) -> QVInvoice * {
        for (QVInvoice *i : all)
            if (i->identification() == number)
                return i;
        return nullptr;
    };
    screen->switchToInvoiceInfoView(byNumber(QStringLiteral("A")));
    ASSERT_TRUE(screen->isInInvoicesInfoView());
    EXPECT_FALSE(screen->title()->previousNextButtons()->leftDisabled());

    // Starting at A, the first step back wraps to E, the last archived invoice. Seven steps make a
    // full lap to A, and the eighth wraps once more.
    const QStringList backwards{"E", "F", "G", "C", "B", "D", "A", "E"};
    for (const QString &expected : backwards) {
        screen->previousClicked(nullptr);
        EXPECT_EQ(screen->openInvoice()->identification(), expected);
    }
    // From E, the end of the sequence, next wraps forward to A.
    screen->nextClicked(nullptr);
    EXPECT_EQ(screen->openInvoice()->identification(), QStringLiteral("A"));

    // A client's list steps through that client's invoices only.
    screen->setClient(acme);
    screen->switchToInvoiceInfoView(byNumber(QStringLiteral("C")));
    QStringList visited;
    // Acme has five invoices in the order A, D, B, C, F, so five steps from C make one lap and end
    // on C. Beta's E and the ownerless G must not turn up.
    for (int step = 0; step < 5; ++step) {
        screen->nextClicked(nullptr);
        visited.append(screen->openInvoice()->identification());
    }
    EXPECT_EQ(visited, (QStringList{"F", "A", "D", "B", "C"}));

    // An open invoice outside the owner's sequence stays.
    screen->switchToInvoiceInfoView(byNumber(QStringLiteral("E")));
    screen->nextClicked(nullptr);
    EXPECT_EQ(screen->openInvoice()->identification(), QStringLiteral("E"));
}

TEST_F(InvoicesListsTest, WithOneInvoiceTheArrowsAreOff)
{
    for (QVInvoice *i : db->getInvoices())
        if (i->identification() != QStringLiteral("A"))
            db->deleteObject(i);
    // The deletions went straight to the database, so the screen is reloaded before the arrows are
    // checked.
    screen->reload();
    // Only A is left, so the first entry is A whatever the order.
    screen->switchToInvoiceInfoView(db->getInvoices().value(0));
    EXPECT_TRUE(screen->title()->previousNextButtons()->leftDisabled());
    EXPECT_TRUE(screen->title()->previousNextButtons()->rightDisabled());
}

class InvoicesAddTest : public InvoicesScreenFixture {};

// The last day of January is used because February has no 31st, so adding a month has to shorten
// the day.
TEST_F(InvoicesAddTest, AddInAProjectListMakesOneUndoableInvoiceDueAMonthLater)
{
    const platform::Calendar calendar;
    // Ten in the morning: 10 * 3600 is 36000 seconds after the date's start. A time other than
    // midnight shows whether the due date keeps it.
    const platform::Date jan31 = calendar.date(2026, 1, 31).value().addingSeconds(10 * 3600);
    // Holds the clock for the rest of the test, so the new invoice's date can be compared exactly.
    platform::ScopedFixedClock clock(jan31);
    QVClient *acme = client(QStringLiteral("Acme"));
    QVProject *roof = project(QStringLiteral("Roof"), acme);
    screen->setProject(roof);
    // Creating and assigning the project may already have left records, so later checks count from
    // this number and not from zero.
    const qsizetype projectHistory = roof->history().size();
    settle();
    // Empties the undo stack of the setup's own changes, so that the one undo below can only take
    // back the added invoice.
    document->undoManager()->removeAllActions();

    screen->addClicked(nullptr);
    ASSERT_TRUE(screen->isInInvoicesInfoView());
    QVInvoice *made = screen->openInvoice();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->project(), roof);
    EXPECT_EQ(made->client(), acme);
    EXPECT_EQ(made->date(), jan31);
    // January 31 plus one month gives February 28, as 2026 is no leap year, still at ten o'clock.
    EXPECT_EQ(made->dueDate(), calendar.date(2026, 2, 28).value().addingSeconds(10 * 3600));
    ASSERT_EQ(roof->history().size(), projectHistory + 1);
    bool projectRecord = false;
    // Searches all records, so the check does not depend on where the new one stands in the
    // history.
    for (QVHistory *record : roof->history())
        projectRecord = projectRecord || record->projectHistoryType() == 6;
    EXPECT_TRUE(projectRecord);
    ASSERT_EQ(made->history().size(), 1);
    EXPECT_EQ(made->history().first()->invoiceHistoryType(), 1);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Create Invoice"));

    settle();
    document->undoManager()->undo();
    screen->reload();
    settle();
    // The info tab's invoice no longer exists after the undo, so the screen has to fall back to
    // the grid with nothing selected.
    EXPECT_TRUE(screen->isInInvoicesGridView());
    EXPECT_TRUE(db->getInvoices().isEmpty());
    // One undo must remove the project's record together with the invoice, or the project would
    // keep a trace of an invoice that is gone.
    EXPECT_EQ(roof->history().size(), projectHistory);
    EXPECT_EQ(screen->selectedInvoice(), nullptr);
}

TEST_F(InvoicesAddTest, AddForAClientAndAddInTheInfoTab)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    screen->setClient(acme);
    screen->addClicked(nullptr);
    QVInvoice *made = screen->openInvoice();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->client(), acme);
    // Checks the other end of the link: the client must list the invoice as well as the invoice
    // naming the client.
    EXPECT_TRUE(acme->invoiceRelationships().contains(made));

    // In the info tab Add belongs to the open invoice, never a new one.
    screen->addClicked(nullptr);
    // A second invoice would make this two. The count and the unchanged open invoice together show
    // that the click created nothing.
    EXPECT_EQ(db->getInvoices().size(), 1);
    EXPECT_EQ(screen->openInvoice(), made);
}

} // namespace
