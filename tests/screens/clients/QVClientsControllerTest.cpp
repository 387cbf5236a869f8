// The clients screen: its list's search, sorting and reordering, the Edit
// commands with their undo steps, the new-row life cycle, the link bar, drops
// and the selection kept with the window.

#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "controls/QVTextField.h"
#include "kit/QVAddItemView.h"
#include "kit/QVMinusButton.h"
#include "kit/QVTitleView.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/MenuItem.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientViewItemLinks.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectsController.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Anything that is not a client object gives "<new>", because the cast then yields null. The
// pending row of a client not yet made is recognised in the lists by this text.
QString nameOf(const QVariant &item)
{
    auto *client = dynamic_cast<QVClient *>(platform::StoreValues::toObject(item));
    return client ? client->displayName() : QStringLiteral("<new>");
}

QStringList namesOf(const QVariantList &items)
{
    QStringList names;
    for (const QVariant &item : items)
        names.append(nameOf(item));
    return names;
}

// Tests change the database directly or through the screen and then compare two views of the
// result: shown() for the rows of the list and clients() for the objects in the store. The two
// differ while a new row is pending, which is listed but has no client yet.
class ClientsScreenTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument();
        ASSERT_NE(document, nullptr);
        database = document->database();
        screen = document->clientsController();
        ASSERT_TRUE(database && screen);
        list = screen->clientView();
        ASSERT_NE(list, nullptr);
        // A fixed frame gives the list the same room in every run, which matters to the test that
        // clicks at the position of a link.
        document->mainWindow()->setFrame(QRectF(40, 40, 1000, 700));
        document->groupsController()->selectClients();
        // Ends the event in which the document was set up, so the first change of a test does not
        // join its undo group.
        endEvent();
    }

    // Makes the client in the database without going through the screen, so a test calls reload()
    // before it expects the row. The company and the company mark are written only when asked for;
    // otherwise they stay as createClient left them.
    QVClient *makeClient(const QString &name, const QString &company = QString(), bool isCompany = false)
    {
        QVClient *client = database->createClient();
        client->setFullNameValue(name);
        if (!company.isEmpty())
            client->setCompanyValue(company);
        if (isCompany)
            client->setIsCompanyValue(true);
        return client;
    }
    // Stands for the end of a user event: pending work runs first, then the undo group is closed.
    // The order matters, as work run after the closing would land in the next step. Without this
    // call, preparations and the command under test could be undone together.
    void endEvent()
    {
        settle();
        if (document->undoManager())
            document->undoManager()->closeEventGroup();
    }
    QStringList shown() const { return namesOf(list->displayItems()); }
    qsizetype clients() const { return count(document, QStringLiteral("Client")); }

    QVDocument *document = nullptr;
    QVDatabase *database = nullptr;
    QVClientsController *screen = nullptr;
    QVClientView *list = nullptr;
};

} // namespace

TEST_F(ClientsScreenTest, TheScreenListsEveryClientByDisplayName)
{
    makeClient(QStringLiteral("bob Stone"));
    makeClient(QStringLiteral("Ána Lòpez"));
    makeClient(QString(), QStringLiteral("Cobalt Ltd"), true);
    screen->reload();
    // The data access's order, by display name without regard to case.
    QStringList expected;
    // The expected order comes from the database, not from a fixed list, so the test checks that
    // the screen agrees with it. The comparison after it adds a fixed point: by character code the
    // small "b" would come after the capital "C".
    for (QVClient *client : database->getClientsSortedByDisplayName())
        expected.append(client->displayName());
    EXPECT_EQ(shown(), expected);
    EXPECT_LT(shown().indexOf(QStringLiteral("bob Stone")), shown().indexOf(QStringLiteral("Cobalt Ltd")));
    ASSERT_NE(screen->title(), nullptr);
    EXPECT_EQ(screen->title()->label()->text(), QStringLiteral("Clients"));
    // The bar: the Add button alone on the right, search on, nothing in the centre.
    QVStatusBarController *bar = document->statusBarController();
    EXPECT_TRUE(bar->searchEnabled());
    // The row for adding is counted here but is not among the display items, which is why shown()
    // has three names and the list four rows.
    EXPECT_EQ(list->numberOfRows(), 4) << "three clients and the add row";
}

TEST_F(ClientsScreenTest, SearchIgnoresCaseAndAccentsInTheFieldsOfTheCategory)
{
    makeClient(QStringLiteral("Ána Lòpez"), QStringLiteral("Zenit GmbH"));
    makeClient(QStringLiteral("Bob Stone"), QStringLiteral("Änderson AG"));
    makeClient(QStringLiteral("Carla Díaz"));
    screen->reload();
    // Category 0 searches all fields, 1 the name and 2 the company, in the order of the titles
    // checked at the end; -1 acts as 0. "ander" finds Bob through "Änderson AG" in categories 0
    // and 2 but not in 1. The percent sign and the apostrophe are plain text and find nothing.
    const struct {
        qint64 category;
        const char *phrase;
        QStringList expected;
    } cases[] = {
        {0, "ana", {QStringLiteral("Ána Lòpez")}},
        {1, "ANA LOP", {QStringLiteral("Ána Lòpez")}},
        {2, "ana", {}},
        {2, "ANDER", {QStringLiteral("Bob Stone")}},
        {0, "ander", {QStringLiteral("Bob Stone")}},
        {1, "ander", {}},
        {-1, "díaz", {QStringLiteral("Carla Díaz")}},
        {0, "DIAZ", {QStringLiteral("Carla Díaz")}},
        {2, "zenit", {QStringLiteral("Ána Lòpez")}},
        {0, "o", {QStringLiteral("Ána Lòpez"), QStringLiteral("Bob Stone")}},
        {0, "%", {}},
        {0, "'", {}},
    };
    for (const auto &c : cases) {
        QStringList found = namesOf(list->filteredItems(QString::fromUtf8(c.phrase), c.category));
        QStringList expected = c.expected;
        // Both sides are sorted because this test is about which clients are found, not about
        // their order.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << c.category << " " << c.phrase;
    }
    EXPECT_EQ(list->searchCategories().value(),
              QStringList({QStringLiteral("All"), QStringLiteral("Name, Surname"), QStringLiteral("Company")}));
}

TEST_F(ClientsScreenTest, RowsDraggedAboveARowMoveThereUntilTheNextReload)
{
    for (const char *name : {"A", "B", "C", "D", "E", "F"})
        makeClient(QString::fromLatin1(name));
    screen->reload();
    // Rows 3 and 5 above row 1 (counting from one).
    list->moveRows({2, 4}, 0);
    EXPECT_EQ(shown(), QStringList({"C", "E", "A", "B", "D", "F"}));
    EXPECT_EQ(list->selectedRowIndexes(), (std::set<int>{0, 1}));
    screen->reload();
    EXPECT_EQ(shown(), QStringList({"A", "B", "C", "D", "E", "F"}));

    // Above a row that moves too: before the first row that stays.
    list->moveRows({1, 3}, 3);
    EXPECT_EQ(shown(), QStringList({"A", "C", "B", "D", "E", "F"}));
    screen->reload();
    list->moveRows({4, 5}, 4);
    EXPECT_EQ(shown(), QStringList({"A", "B", "C", "D", "E", "F"})) << "no row stays after them: the end";
    // Row 6 is one past the last of six rows and means the end of the list.
    list->moveRows({0}, 6);
    EXPECT_EQ(shown(), QStringList({"B", "C", "D", "E", "F", "A"}));

    // The expected index is the number of rows before the target that stay. For {1, 3} above row 3
    // these are rows 0 and 2, which gives 2; for {0} at the end, five of six rows stay, which
    // gives 5. The index applies to the list after the moved rows are taken out.
    const struct {
        std::set<int> moved;
        int row;
        int count;
        int expected;
    } cases[] = {
        {{2, 4}, 0, 6, 0}, {{1, 3}, 3, 6, 2}, {{1, 2}, 2, 6, 1}, {{4, 5}, 4, 6, 4},
        {{0}, 6, 6, 5},    {{0, 1}, 1, 6, 0}, {{3}, 0, 4, 0},    {{0, 1, 2}, 0, 3, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QVClientView::insertionIndexForMove(c.moved, c.row, c.count), c.expected) << c.row;
}

TEST_F(ClientsScreenTest, DuplicateAndCutAreOneUndoStepEach)
{
    makeClient(QStringLiteral("Anna"), QStringLiteral("A Co"));
    makeClient(QStringLiteral("Ben"));
    makeClient(QStringLiteral("Cleo"));
    screen->reload();
    // Closes the step that made the three clients. The undo below must take back the duplicates
    // alone and leave these.
    endEvent();
    list->selectRowIndexes({0, 1}, false);
    // Duplicating goes by way of the pasteboard: afterwards the clipboard holds the client type,
    // and the undo step bears the name of a paste. Whatever was on the clipboard before is
    // replaced.
    screen->actionDuplicate(nullptr);
    EXPECT_EQ(clients(), 5);
    EXPECT_EQ(shown(), QStringList({"Anna", "Ben", "Cleo", "Anna", "Ben"})) << "appended, not sorted";
    EXPECT_EQ(list->selectedRowIndexes(), (std::set<int>{3, 4}));
    EXPECT_TRUE(platform::Pasteboard(QGuiApplication::clipboard()->mimeData())
                    .hasType(QVClientsController::clientCopyType()));
    endEvent();
    platform::UndoManager *undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Paste Clients"));
    // One undo takes both copies away, from five clients to three. Had each copy been a step of
    // its own, four would be left.
    undo->undo();
    endEvent();
    EXPECT_EQ(clients(), 3);

    // The undo changed the database, so the list is read again before row 2 is used to mean Cleo.
    screen->reload();
    list->selectRowIndexes({2}, false);
    screen->cut(nullptr);
    EXPECT_EQ(clients(), 2);
    EXPECT_EQ(shown(), QStringList({"Anna", "Ben"}));
    endEvent();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Cut Clients"));
    undo->undo();
    endEvent();
    EXPECT_EQ(clients(), 3);
    // The cut client is on the pasteboard: pasting makes it again.
    screen->reload();
    screen->paste(nullptr);
    EXPECT_EQ(clients(), 4);
    // The undo brought the cut Cleo back, so the paste adds a second one and the count is four.
    // The pasted client alone must be selected; if no client is selected, an empty list is
    // compared and the check fails.
    EXPECT_EQ(namesOf(screen->selectedClients().isEmpty() ? QVariantList() : list->selectedItems()),
              QStringList({"Cleo"}));
}

TEST_F(ClientsScreenTest, PasteMakesOnlyClientsFromCheckedDictionaries)
{
    QVClient *anna = makeClient(QStringLiteral("Anna"));
    QVInvoice *invoice = database->createInvoice();
    screen->reload();
    endEvent();
    const qsizetype before = clients();
    const qsizetype invoices = count(document, QStringLiteral("Invoice"));
    // Puts any bytes on the clipboard under the client type, so paste cannot turn them down by
    // type and has to look at the content. The type is declared before its data is set, and the
    // clipboard takes over the mime data.
    auto put = [](const QByteArray &data) {
        platform::Pasteboard pasteboard;
        pasteboard.declareTypes({QVClientsController::clientCopyType()}, nullptr);
        pasteboard.setData(data, QVClientsController::clientCopyType());
        QGuiApplication::clipboard()->setMimeData(pasteboard.takeMimeData());
    };
    // An invoice's dictionary under the client type, garbage, a list of texts.
    put(ZVConvert::archiveObjectToData(QVariantList{database->copyDictionaryForObject(invoice)}));
    screen->paste(nullptr);
    // The length is given because the data starts with a zero byte; as a plain C string it would
    // be empty and test something else.
    put(QByteArray("\x00\x01garbage", 9));
    screen->paste(nullptr);
    // This one is a proper archive of a list, but its elements are a text and a number, so the
    // check of each element is what must stop it.
    put(ZVConvert::archiveObjectToData(QVariantList{QStringLiteral("x"), 5}));
    screen->paste(nullptr);
    EXPECT_EQ(clients(), before);
    // Counting the invoices too shows that the invoice's dictionary did not make an invoice by way
    // of the clients screen.
    EXPECT_EQ(count(document, QStringLiteral("Invoice")), invoices);
    // The drag payload of a client is read back as a copy.
    const QByteArray payload = screen->payloadForClients({anna});
    const QList<QVClient *> made = screen->addClientsFromAnotherDocumentFromData(payload);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0]->fullNameValue(), QStringLiteral("Anna"));
    // Even within the same document the payload gives a new object, not the client it was made
    // from. Dropped invoices and projects behave differently: those are found again and changed in
    // place.
    EXPECT_NE(made[0], anna);
    EXPECT_TRUE(screen->addClientsFromAnotherDocumentFromData(QByteArray("nonsense")).isEmpty());
}

TEST_F(ClientsScreenTest, ANewRowNeverEditedLeavesNoClient)
{
    makeClient(QStringLiteral("Anna"));
    screen->reload();
    const qsizetype before = clients();
    QVClientAddWindow *window = screen->clientAddWindow();
    ASSERT_NE(window, nullptr);

    screen->addClient(nullptr);
    // The row is there at once, before any client exists. The window is looked at only after the
    // pending events have run.
    EXPECT_EQ(shown(), QStringList({"Anna", "<new>"}));
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEditingNewClient());
    EXPECT_TRUE(window->isMonitoring());
    EXPECT_TRUE(window->nameField()->field()->text().isEmpty());
    EXPECT_EQ(window->nameField()->field()->placeholderText(), QStringLiteral("Full Name"));
    EXPECT_TRUE(window->nameEmpty());
    // Finishing without an edit removes the row and creates nothing, so the count stays the same
    // and the placeholder does not become a name.
    window->done(nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isMonitoring());
    EXPECT_EQ(clients(), before);
    EXPECT_EQ(shown(), QStringList({"Anna"}));

    // The first keystroke makes the client; the values come at the end.
    screen->addClient(nullptr);
    settle();
    ZVTextField *name = window->nameField()->field();
    name->setText(QStringLiteral("Zora Quinn"));
    // Informs the field's listeners by hand, in place of a keystroke. This creates the client,
    // while the text itself is stored only by done(), as the checks before and after it show.
    name->textChangedActions()->inform(name);
    EXPECT_EQ(clients(), before + 1);
    QVClient *made = window->client();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->fullNameValue().isEmpty()) << "written when the window finishes";
    window->nameTextChanged(name);
    window->done(nullptr);
    EXPECT_EQ(made->fullNameValue(), QStringLiteral("Zora Quinn"));
    EXPECT_TRUE(made->companyValue().isEmpty()) << "the placeholder is not stored";
    screen->reload();
    EXPECT_EQ(shown(), QStringList({"Anna", "Zora Quinn"}));

    // Adding twice without an edit keeps one new row.
    screen->addClient(nullptr);
    screen->addClient(nullptr);
    settle();
    EXPECT_EQ(shown(), QStringList({"Anna", "Zora Quinn", "<new>"}));
    // The window is still open when its row goes. Finishing it afterwards must not create a client
    // either, so the count stays at the one made above.
    screen->reload();
    EXPECT_EQ(shown(), QStringList({"Anna", "Zora Quinn"})) << "a reload takes the pending row away";
    window->done(nullptr);
    EXPECT_EQ(clients(), before + 1);
}

TEST_F(ClientsScreenTest, DeleteFinishesTheClientWindowBeforeItReadsTheSelection)
{
    makeClient(QStringLiteral("Anna"));
    makeClient(QStringLiteral("Ben"));
    screen->reload();
    endEvent();
    screen->addClient(nullptr);
    settle();
    ASSERT_TRUE(screen->clientAddWindow()->isVisible());
    // Row 0 is Anna and row 2 the pending new row. Finishing the window takes the new row away
    // before the selection is read, which leaves Anna as the only client to delete.
    list->selectRowIndexes({0, 2}, false);
    screen->deleteClients(nullptr);
    EXPECT_FALSE(screen->clientAddWindow()->isVisible());
    EXPECT_EQ(clients(), 1);
    EXPECT_EQ(shown(), QStringList({"Ben"}));
    endEvent();
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Delete Clients"));
    document->undoManager()->undo();
    endEvent();
    EXPECT_EQ(clients(), 2);
}

TEST_F(ClientsScreenTest, TheLinkBarShowsWhatTheClientHasAndActsOnIt)
{
    QVClient *plain = makeClient(QStringLiteral("Anna"));
    QVClient *recurringOnly = makeClient(QStringLiteral("Ben"));
    QVClient *withInvoice = makeClient(QStringLiteral("Cleo"));
    QVClient *withProject = makeClient(QStringLiteral("Dora"));
    // A recurring invoice does not count as an invoice for the link bar: Ben's row must look like
    // Anna's, who has nothing.
    database->createRecurringInvoice()->setClient(recurringOnly);
    database->createInvoice()->setClient(withInvoice);
    database->createProject()->setClient(withProject);
    screen->reload();
    const platform::Font regular = ZVFonts::myriadProRegularWithSize(12);
    const platform::Font semibold = ZVFonts::myriadProSemiboldWithSize(12);
    // The cases stand in the order of the rows, which is the order of the names. A semibold label
    // means that the client has such objects, a regular one that there are none.
    const struct {
        QVClient *client;
        bool invoices;
        bool projects;
    } cases[] = {{plain, false, false}, {recurringOnly, false, false}, {withInvoice, true, false},
                 {withProject, false, true}};
    for (int row = 0; row < 4; ++row) {
        QVClientViewItem *item = list->itemAtRow(row);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->client(), cases[row].client);
        QVClientViewItemLinks *links = item->links();
        EXPECT_FALSE(links->minusButton()->isHidden());
        EXPECT_EQ(links->invoicesLabel()->font() == semibold, cases[row].invoices) << row;
        EXPECT_EQ(links->projectsLabel()->font() == semibold, cases[row].projects) << row;
        EXPECT_EQ(links->invoicesLabel()->font() == regular, !cases[row].invoices) << row;
    }

    // The invoices of one client, the sidebar's highlight on the screen shown.
    QVClientViewItem *cleo = list->itemAtRow(2);
    // Moves to the invoices screen and leaves the chosen client in invoicesClient() of the clients
    // screen, where it can be read after the change.
    cleo->links()->showInvoices(nullptr);
    QVGroupsController *groups = document->groupsController();
    EXPECT_EQ(groups->currentController(), document->invoicesController());
    EXPECT_TRUE(groups->selectedItem().isGroup(QVGroupsController::InvoicesGroup));
    EXPECT_EQ(screen->invoicesClient(), withInvoice);
    // Goes back to the clients and ends the event, so that the deletion below is an undo step of
    // its own.
    groups->selectClients();
    endEvent();

    // The minus button deletes at once; undo brings the client back.
    const qsizetype before = clients();
    list->itemAtRow(0)->links()->deleteClicked(nullptr);
    EXPECT_EQ(clients(), before - 1);
    EXPECT_EQ(shown(), QStringList({"Ben", "Cleo", "Dora"}));
    endEvent();
    document->undoManager()->undo();
    endEvent();
    EXPECT_EQ(clients(), before);
}

// "+ Project" and "+ Invoice" of a client's row, clicked as the user does,
// make one of the row's client and open it: a project "New Project" due in
// 30 days, an invoice due a month on.
TEST_F(ClientsScreenTest, ThePlusLinksOfARowMakeOneOfItsClient)
{
    // The link is held as a pointer to a member function, so both links go through the same steps
    // and differ only in what is checked after the click.
    const struct {
        const char *name;
        QVAddItemView *(QVClientViewItemLinks::*link)() const;
    } links[] = {{"project", &QVClientViewItemLinks::addProjectItem},
                 {"invoice", &QVClientViewItemLinks::addInvoiceItem}};
    QVClient *bob = makeClient(QStringLiteral("Bob Client"));
    platform::Window *window = document->mainWindow();
    for (const auto &c : links) {
        // The other screen came in with the sidebar left on the clients.
        document->groupsController()->selectClientsInBackground();
        endEvent();
        // The row's item is fetched again in each pass, since the first click left this screen and
        // the reload reads the list anew.
        screen->reload();
        QVClientViewItem *item = list->itemAtRow(0);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->client(), bob);
        ASSERT_EQ(document->groupsController()->currentController(), screen);
        QVAddItemView *link = (item->links()->*c.link)();
        ASSERT_FALSE(link->isHidden()) << c.name;
        const platform::Date before = platform::now();
        // Clicks the middle of the link, converted to the coordinates of the window, so that the
        // event takes the way of a real one and the link must be visible and within reach.
        uitest::click(window, link->convertPointToView(link->bounds().center(), nullptr));
        endEvent();
        if (QByteArray(c.name) == "project") {
            ASSERT_EQ(bob->projectsRelationships().size(), 1) << "the project is the row's client's";
            QVProject *project = bob->projectsRelationships().first();
            ASSERT_NE(project, nullptr);
            EXPECT_EQ(project->name(), QStringLiteral("New Project"));
            ASSERT_TRUE(project->dueDate().has_value());
            // The due date is measured from a moment just before the click: 30 times 86,400
            // seconds is 2,592,000, with a minute allowed for the time the click takes.
            EXPECT_NEAR(project->dueDate()->secondsSince(before), 30 * 86400.0, 60);
            QVProjectsController *projects = document->projectsController();
            EXPECT_EQ(document->groupsController()->currentController(), projects);
            EXPECT_EQ(projects->infoProject(), project) << "the new project opens";
        } else {
            // Projects are read from the client's relationship, but invoices are picked out of all
            // those in the database by their client. Exactly one is expected.
            QList<QVInvoice *> made;
            for (QVInvoice *invoice : database->getInvoices()) {
                if (invoice->client() == bob)
                    made.append(invoice);
            }
            EXPECT_EQ(made.size(), 1) << "the invoice is the row's client's";
            EXPECT_EQ(document->groupsController()->currentController(), document->invoicesController());
        }
    }
}

TEST_F(ClientsScreenTest, ANewRowShowsNoLinks)
{
    screen->reload();
    screen->addClient(nullptr);
    // No client was made in this test, so the pending row is row 0.
    QVClientViewItem *item = list->itemAtRow(0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isNewRow());
    EXPECT_TRUE(item->links()->minusButton()->isHidden());
    EXPECT_TRUE(item->links()->invoicesLabel()->isHidden());
    EXPECT_TRUE(item->displayName()->text().isEmpty());
    // Finishes the pending row, so the window is not left open when the fixture takes the document
    // down.
    screen->clientAddWindow()->done(nullptr);
}

TEST_F(ClientsScreenTest, DroppedInvoicesAndProjectsGetTheClient)
{
    QVClient *anna = makeClient(QStringLiteral("Anna"));
    QVInvoice *first = database->createInvoice();
    QVInvoice *second = database->createInvoice();
    QVProject *project = database->createProject();
    const qsizetype invoices = count(document, QStringLiteral("Invoice"));
    // The payload holds copies of the dictionaries, but the invoices they describe are found in
    // this document and changed. The unchanged count below shows that no second pair is made.
    const QByteArray payload = ZVConvert::archiveObjectToData(
        QVariantList{database->copyDictionaryForObject(first), database->copyDictionaryForObject(second)});
    screen->assignInvoicesToClient(anna, payload);
    EXPECT_EQ(first->client(), anna);
    EXPECT_EQ(second->client(), anna);
    EXPECT_EQ(count(document, QStringLiteral("Invoice")), invoices) << "this document's own invoices move";
    screen->assignProjectsToClient(anna, ZVConvert::archiveObjectToData(
                                             QVariantList{database->copyDictionaryForObject(project)}));
    EXPECT_EQ(project->client(), anna);
    // Nothing for no client or data that is no list.
    QVInvoice *third = database->createInvoice();
    screen->assignInvoicesToClient(nullptr, ZVConvert::archiveObjectToData(
                                                QVariantList{database->copyDictionaryForObject(third)}));
    screen->assignInvoicesToClient(anna, QByteArray("junk"));
    EXPECT_EQ(third->client(), nullptr);
}

TEST_F(ClientsScreenTest, TheSelectionComesBackWithTheWindow)
{
    QVClient *anna = makeClient(QStringLiteral("Anna"));
    QVClient *ben = makeClient(QStringLiteral("Ben"));
    makeClient(QStringLiteral("Cleo"));
    screen->reload();
    screen->selectClients({anna, ben});
    QVariantMap coder;
    screen->encodeRestorableStateWithCoder(coder);
    ASSERT_TRUE(coder.contains(QStringLiteral("QVClientsController")));
    // Anna is deleted between saving and restoring. The saved state still names her, and restoring
    // must pass over her and select Ben alone.
    database->deleteObject(anna);
    screen->reload();
    // Clears the selection first, so that what is selected afterwards can only come from the saved
    // state.
    list->deselectAll();
    screen->restoreStateWithCoder(coder);
    EXPECT_EQ(screen->selectedClients(), QList<QVClient *>({ben}));
    // Something that is no dictionary restores nothing.
    list->deselectAll();
    screen->restoreStateWithCoder({{QStringLiteral("QVClientsController"), QStringLiteral("x")}});
    EXPECT_TRUE(screen->selectedClients().isEmpty());
}

TEST_F(ClientsScreenTest, MenusAreEnabledByWhatTheyActOn)
{
    makeClient(QStringLiteral("Anna"));
    screen->reload();
    // Asks a responder directly about an item with the given tag and action, without building a
    // menu. New, import, duplicate and remove are put to the screen, the Edit commands to the
    // list.
    auto enabled = [](platform::Responder *responder, int tag, const char *action) {
        platform::MenuItem item(QStringLiteral("x"), action);
        item.setTag(tag);
        return responder->validateMenuItem(&item);
    };
    list->deselectAll();
    // The clipboard outlives a single test, and an earlier one may have left clients on it, which
    // would enable paste here.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(enabled(screen, 101, "actionNewClient:"));
    EXPECT_TRUE(enabled(screen, 102, "importClient:"));
    EXPECT_FALSE(enabled(screen, 103, "actionDuplicate:"));
    EXPECT_FALSE(enabled(screen, 104, "actionRemove:"));
    // An action the screen does not know is refused, so it does not become available by default.
    EXPECT_FALSE(enabled(screen, 7, "other:"));
    EXPECT_FALSE(enabled(list, 13, "cut:"));
    EXPECT_FALSE(enabled(list, 15, "paste:"));
    EXPECT_TRUE(enabled(list, 18, "selectAll:"));
    list->selectRowIndexes({0}, false);
    EXPECT_TRUE(enabled(screen, 103, "actionDuplicate:"));
    EXPECT_TRUE(enabled(list, 17, "delete:"));
    // With a client on the clipboard paste becomes available; the same question was answered with
    // no while the clipboard was empty.
    screen->copy(nullptr);
    EXPECT_TRUE(enabled(list, 15, "paste:"));
}
