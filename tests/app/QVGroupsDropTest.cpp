// Drops on the sidebar: which rows take which drags, what a drop makes or
// changes and under which undo name, the screen switch of a resting drag, and
// drags from other programs and documents.

#include "QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "kit/ZVConvert.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Clock.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/TabView.h"
#include "screens/recurring/QVRecurringController.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

using Item = QVGroupsController::Item;
using Outline = QVGroupsOutlineView;

// These strings are written out here instead of being taken from the view, so a type renamed there
// fails the first test rather than carrying both sides along.
const QString InvoiceItems = QStringLiteral("QVPasteboardInvoiceItemsDragType");
const QString ProjectItems = QStringLiteral("QVPasteboardProjectItemsDragType");
const QString Invoice = QStringLiteral("QVPasteboardInvoiceDragType");
const QString Recurring = QStringLiteral("QVPasteboardRecurringDragType");
const QString Project = QStringLiteral("QVPasteboardProjectDragType");
const QString InventoryItems = QStringLiteral("QVPasteboardInventoryItemsDragType");
const QString Client = QStringLiteral("QVPasteboardClientDragType");

// The mapping is checked in both directions, because a drag source needs the MIME name for a type
// and the receiving side needs the type for a MIME name.
TEST(QVGroupsDropRules, EveryDragTypeHasItsMimeType)
{
    // List equality covers length and order too, so a type that is added, dropped or moved shows
    // up here.
    EXPECT_EQ(Outline::draggedTypes(), (QStringList{InvoiceItems, ProjectItems, Invoice, Recurring, Project,
                                                    InventoryItems, Client}));
    const struct {
        QString type;
        const char *mime;
    } rows[] = {
        {InvoiceItems, "application/x-qv-invoice-items"}, {ProjectItems, "application/x-qv-project-items"},
        {Invoice, "application/x-qv-invoice"},             {Recurring, "application/x-qv-recurring"},
        {Project, "application/x-qv-project"},             {InventoryItems, "application/x-qv-inventory-items"},
        {Client, "application/x-qv-client"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(Outline::mimeTypeForPasteboardType(row.type), QString::fromLatin1(row.mime));
        EXPECT_EQ(Outline::pasteboardTypeForMimeType(QString::fromLatin1(row.mime)), row.type);
    }
    // A name outside the table gives an empty string in either direction rather than being passed
    // through, which is how drags of other kinds can be told apart.
    EXPECT_TRUE(Outline::pasteboardTypeForMimeType(QStringLiteral("text/plain")).isEmpty());
    EXPECT_TRUE(Outline::mimeTypeForPasteboardType(QStringLiteral("public.utf8-plain-text")).isEmpty());
}

// Every target is paired with every drag type: 8 targets times 7 types make 56 pairs, of which the
// 24 in the table must be accepted exactly as written and the other 32 must give no rule.
TEST(QVGroupsDropRules, TheTableDecidesOperationSwitchAndUndoName)
{
    // Only the number of entries matters to these checks, so empty dictionaries are enough to
    // stand for one dragged object and for two.
    const QByteArray one = ZVConvert::archiveObjectToData(QVariantList{QVariantMap{}});
    const QByteArray two = ZVConvert::archiveObjectToData(QVariantList{QVariantMap{}, QVariantMap{}});
    const QString invoices = QStringLiteral("Invoices"), recurring = QStringLiteral("Recurring"),
                  inventory = QStringLiteral("Inventory"), clients = QStringLiteral("Clients"),
                  projects = QStringLiteral("Projects"), project = Outline::ProjectTarget;
    const unsigned copy = Outline::DragOperationCopy, move = Outline::DragOperationMove;
    // An empty switchesTo means that resting on the row leaves the screen alone, and an empty
    // undoName means that the rule records no undoable change. Recurring invoices on Invoices have
    // both, since they can be dropped at once or carried on to the other screen.
    const struct {
        QString row;
        QString type;
        unsigned operation;
        QString switchesTo;
        QString undoName;
    } accepted[] = {
        {inventory, InvoiceItems, copy, QString(), QStringLiteral("Create Inventories From Invoice Items")},
        {inventory, ProjectItems, copy, QString(), QStringLiteral("Create Inventories From Project Items")},
        {clients, Invoice, move, clients, QString()},
        {clients, Project, move, clients, QString()},
        {clients, Recurring, move, clients, QString()},
        {invoices, InventoryItems, move, invoices, QString()},
        {invoices, Client, move, invoices, QString()},
        {invoices, ProjectItems, move, invoices, QString()},
        {invoices, InvoiceItems, move, invoices, QString()},
        {invoices, Recurring, move, invoices, QStringLiteral("Create Invoices From Recurring")},
        {recurring, InventoryItems, move, recurring, QString()},
        {recurring, InvoiceItems, move, recurring, QString()},
        {recurring, ProjectItems, move, recurring, QString()},
        {recurring, Client, move, recurring, QString()},
        {recurring, Invoice, copy, QString(), QStringLiteral("Create Recurring Invoices From Invoices")},
        {projects, InventoryItems, move, projects, QString()},
        {projects, Invoice, move, projects, QString()},
        {projects, Client, move, projects, QString()},
        {projects, InvoiceItems, move, projects, QString()},
        {project, InventoryItems, copy, QString(), QStringLiteral("Add Inventories to Project")},
        {project, InvoiceItems, copy, QString(), QStringLiteral("Add Items To Project")},
        {project, ProjectItems, copy, QString(), QStringLiteral("Add Items to Project")},
        {project, Invoice, move, QString(), QStringLiteral("Add Invoices to Project")},
        {project, Client, move, QString(), QStringLiteral("Assign Client to Project")},
    };
    // No database is needed here, because the project serves only to make an item of the project
    // kind; its contents are never read by the test.
    QVProject someProject;
    // ProjectTarget is a marker for any single project row, not the title of a group, so it has to
    // be turned into a project item before a rule can be looked up.
    auto itemFor = [&](const QString &row) {
        if (row == project)
            return Item::forProject(&someProject);
        return Item::group(row);
    };
    // MANAGE and Reports have no line in the accepted table, so all seven types must be refused on
    // them. MANAGE is built as a header further down, which also covers that kind of row.
    const QStringList targets = {QStringLiteral("MANAGE"), invoices, recurring, inventory, clients,
                                 projects,                 QStringLiteral("Reports"), project};
    int acceptedCount = 0;
    for (const QString &target : targets) {
        for (const QString &type : Outline::draggedTypes()) {
            const Item item = target == QStringLiteral("MANAGE") ? Item::header(target) : itemFor(target);
            const std::optional<Outline::DropRule> rule = Outline::dropRule(item, type, one);
            // A linear search by row and type finds the expected line; reaching the end means that
            // the pair must be refused.
            const auto *expected = std::find_if(std::begin(accepted), std::end(accepted),
                                                [&](const auto &row) { return row.row == target && row.type == type; });
            const std::string what = (target + QStringLiteral(" <- ") + type).toStdString();
            if (expected == std::end(accepted)) {
                EXPECT_FALSE(rule.has_value()) << what;
                continue;
            }
            ++acceptedCount;
            // This has to be an ASSERT, since the lines below dereference the optional.
            ASSERT_TRUE(rule.has_value()) << what;
            EXPECT_EQ(unsigned(rule->operation), expected->operation) << what;
            EXPECT_EQ(rule->switchesTo, expected->switchesTo) << what;
            EXPECT_EQ(rule->undoName, expected->undoName) << what;
        }
    }
    // Proves that each line of the table was reached. A line with a misspelt row or type would
    // never match in the loops and would otherwise go untested without a word.
    EXPECT_EQ(acceptedCount, int(std::size(accepted)));
    // Covers the opposite gap: a rule in the view for a target that is not in the list above would
    // make its table longer than these 24 lines.
    EXPECT_EQ(Outline::dropRules().size(), qsizetype(std::size(accepted)));
    // Two clients onto a project are refused; on a group row they count for nothing.
    EXPECT_FALSE(Outline::dropRule(Item::forProject(&someProject), Client, two).has_value());
    // Data that cannot be read does not count as one client, so the project row refuses it during
    // the drag and not only at the drop.
    EXPECT_FALSE(Outline::dropRule(Item::forProject(&someProject), Client, QByteArrayLiteral("junk")).has_value());
    EXPECT_TRUE(Outline::dropRule(Item::group(invoices), Client, two).has_value());
}

// Gives each test a document whose sidebar shows one active project, along with helpers that play
// a drag by calling the view's dragging methods in order. The pointers below are borrowed; this
// class deletes none of them.
class SidebarDropTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument();
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use the pointers without checking them again.
        ASSERT_NE(document, nullptr);
        groups = document->groupsController();
        outline = document->mainWindow()->groupsOutlineView();
        database = document->database();
        project = database->createProject();
        project->setName(QStringLiteral("Harbor"));
        // The tests aim at the project's own row, so the project is made active and the Projects
        // group expanded before the reload builds the rows.
        project->setStatus(QVProjectStatusActive);
        document->preferences()->setGroupsExpandedProjects(true);
        groups->reloadGroups();
        endEvent();
        // Comes after endEvent, so that the step holding the setup's own changes is closed and
        // thrown away too. An undo name read later then stems from the test.
        document->undoManager()->removeAllActions();
    }

    // The identifiers are the same words as the group titles, such as Invoices, so they compare
    // directly with a rule's switchesTo.
    QString tab() const { return document->tabs()->selectedTabViewItem()->identifier().toString(); }
    // Takes the database as a parameter so that a test can also pack objects of a second document,
    // as a drag between two windows would.
    static QByteArray payload(QVDatabase *db, const QList<QVObject *> &objects)
    {
        QVariantList dictionaries;
        for (QVObject *object : objects)
            dictionaries.append(db->copyDictionaryForObject(object));
        return ZVConvert::archiveObjectToData(dictionaries);
    }
    QByteArray payload(const QList<QVObject *> &objects) const { return payload(database, objects); }
    // The caller has to keep the returned object alive for the whole drag, because DraggingInfo
    // holds nothing but a plain pointer to it.
    std::unique_ptr<QMimeData> drag(const QString &type, const QByteArray &data) const
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(Outline::mimeTypeForPasteboardType(type), data);
        return mime;
    }
    // Aims at the centre of the row. The point is taken when this is called, so an info made
    // before the sidebar rebuilds may no longer lie on the same row.
    Outline::DraggingInfo at(const Item &item, const QMimeData *data) const
    {
        const int row = outline->rowForItem(item);
        // An ASSERT is not possible in a function that returns a value, so a missing row is
        // reported here and the code runs on with row -1.
        EXPECT_GE(row, 0);
        return {outline->convertPointToView(outline->rectOfRow(row).center(), nullptr), data};
    }
    // A whole drag onto the row: entered, moved, dropped, ended.
    unsigned dropOn(const Item &item, const QString &type, const QByteArray &data)
    {
        const std::unique_ptr<QMimeData> mime = drag(type, data);
        const Outline::DraggingInfo info = at(item, mime.get());
        // The answer to entering is what the caller gets back; the later steps are checked here or
        // by their effects.
        const unsigned operation = outline->draggingEntered(info);
        outline->draggingUpdated(info);
        // The result is true even for refused drags and unreadable data, so it says nothing about
        // whether the drop made anything. Tests have to look at counts and links for that.
        EXPECT_TRUE(outline->performDragOperation(info));
        outline->draggingEnded(info);
        EXPECT_EQ(outline->dragRow(), -1);
        // Without this the changes of the drop could still be pending when a test reads a count or
        // the undo name.
        endEvent();
        return operation;
    }
    qsizetype countOf(const QString &entity) const { return count(document, entity); }
    // What the event loop does between two events: the changes of one event
    // make one undo step.
    void endEvent()
    {
        // Settling comes first, so that whatever it still registers falls into the group that is
        // closed next and not into the following step.
        settle();
        document->undoManager()->closeEventGroup();
    }
    QString undoName() const { return document->undoManager()->undoActionName(); }

    QVDocument *document = nullptr;
    QVGroupsController *groups = nullptr;
    QVGroupsOutlineView *outline = nullptr;
    QVDatabase *database = nullptr;
    QVProject *project = nullptr;
};

QVMaterial *material(QVDatabase *db, const QString &name)
{
    QVMaterial *item = db->createMaterial();
    item->setName(name);
    return item;
}

// The same two materials are dropped under both types, so the undo name is the only result that
// may differ between the rounds.
TEST_F(SidebarDropTest, ItemsOnTheInventoryRowBecomeCatalogueEntries)
{
    for (const QString &type : {InvoiceItems, ProjectItems}) {
        // Read anew in each round, because the entries made in the first round are still there in
        // the second.
        const qsizetype before = countOf(QStringLiteral("Inventory"));
        QVMaterial *first = material(database, QStringLiteral("Logo sketch"));
        QVMaterial *second = material(database, QStringLiteral("Label print"));
        // Closes the step that created the materials, so the undo name checked below belongs to
        // the drop alone.
        endEvent();
        const unsigned operation =
            dropOn(Item::group(QStringLiteral("Inventory")), type, payload({first, second}));
        EXPECT_EQ(operation, unsigned(Outline::DragOperationCopy));
        EXPECT_EQ(countOf(QStringLiteral("Inventory")), before + 2);
        EXPECT_EQ(undoName(), type == InvoiceItems ? QStringLiteral("Create Inventories From Invoice Items")
                                                   : QStringLiteral("Create Inventories From Project Items"));
        // The screen stays.
        EXPECT_EQ(tab(), QStringLiteral("Invoices"));
    }
}

TEST_F(SidebarDropTest, RecurringInvoicesOnTheInvoicesRowBecomeInvoices)
{
    QVRecurringInvoice *recurring = database->createRecurringInvoice();
    const qsizetype before = countOf(QStringLiteral("Invoice"));
    const qsizetype recurringBefore = database->getRecurringInvoices().size();
    // The same recurring invoice is listed twice on purpose: entries are not merged, so each one
    // makes an invoice of its own and the count rises by 2.
    EXPECT_EQ(dropOn(Item::group(QStringLiteral("Invoices")), Recurring, payload({recurring, recurring})),
              unsigned(Outline::DragOperationMove));
    // The count takes recurring invoices in, which are invoices too.
    EXPECT_EQ(countOf(QStringLiteral("Invoice")), before + 2);
    // Together with the count above this shows that the two new objects are plain invoices;
    // recurring ones would have raised this number as well.
    EXPECT_EQ(database->getRecurringInvoices().size(), recurringBefore);
    EXPECT_EQ(undoName(), QStringLiteral("Create Invoices From Recurring"));
}

TEST_F(SidebarDropTest, InvoicesOnTheRecurringRowBecomeRecurringInvoicesWithoutASwitch)
{
    QVInvoice *a = database->createInvoice();
    QVInvoice *b = database->createInvoice();
    const qsizetype before = database->getRecurringInvoices().size();
    // The clock has to be fixed before the drag enters, since the resting time is measured from
    // there.
    platform::ScopedFixedClock clock(platform::Date(1'700'000'000));
    const std::unique_ptr<QMimeData> mime = drag(Invoice, payload({a, b}));
    const Outline::DraggingInfo info = at(Item::group(QStringLiteral("Recurring")), mime.get());
    EXPECT_EQ(outline->draggingEntered(info), Outline::DragOperationCopy);
    outline->draggingUpdated(info);
    // Five seconds is well past the one second after which a row with a switch changes the screen.
    // The update that follows is needed too, because the test relies on it to look at the time
    // again.
    clock.advance(5);
    outline->draggingUpdated(info);
    // Copy never switches.
    EXPECT_EQ(tab(), QStringLiteral("Invoices"));
    EXPECT_TRUE(outline->performDragOperation(info));
    outline->draggingEnded(info);
    endEvent();
    EXPECT_EQ(database->getRecurringInvoices().size(), before + 2);
    EXPECT_EQ(undoName(), QStringLiteral("Create Recurring Invoices From Invoices"));
}

TEST_F(SidebarDropTest, ItemsOnAProjectBecomeItsItemsWithoutAnInvoice)
{
    QVInvoice *invoice = database->createInvoice();
    QVMaterial *invoiceItem = material(database, QStringLiteral("Print run"));
    // The item belongs to an invoice so that the check for a null invoice further down means
    // something: a plain copy of all its links would fail it.
    invoiceItem->setInvoice(invoice);
    QVProject *other = database->createProject();
    QVMaterial *projectItem = material(database, QStringLiteral("Sketches"));
    projectItem->setProject(other);
    QVInventory *entry = database->createInventory();
    // The value comes first and the key second.
    entry->setValueForKey(QStringLiteral("Paper"), QStringLiteral("name"));
    const struct {
        QString type;
        QByteArray data;
        QString undo;
        QString name;
    } rows[] = {
        {InvoiceItems, payload({invoiceItem}), QStringLiteral("Add Items To Project"), QStringLiteral("Print run")},
        {ProjectItems, payload({projectItem}), QStringLiteral("Add Items to Project"), QStringLiteral("Sketches")},
        {InventoryItems, payload({entry}), QStringLiteral("Add Inventories to Project"), QStringLiteral("Paper")},
    };
    for (const auto &row : rows) {
        // The project keeps what earlier rows added, so each drop is measured against the current
        // size: 0 to 1, 1 to 2, 2 to 3.
        const qsizetype before = project->items().size();
        EXPECT_EQ(dropOn(Item::forProject(project), row.type, row.data), unsigned(Outline::DragOperationCopy));
        ASSERT_EQ(project->items().size(), before + 1) << row.type.toStdString();
        QVItem *made = nullptr;
        // The copies carry the same names as their sources, so the originals are ruled out by
        // address before the names are compared.
        for (QVItem *item : project->items())
            if (item != invoiceItem && item != projectItem && item->name() == row.name)
                made = item;
        ASSERT_NE(made, nullptr) << row.type.toStdString();
        EXPECT_EQ(made->invoice(), nullptr);
        EXPECT_EQ(undoName(), row.undo);
    }
    // The dragged items stay where they were.
    EXPECT_EQ(invoiceItem->invoice(), invoice);
    EXPECT_EQ(projectItem->project(), other);
}

// Unlike items, an invoice is not copied here: the link in its dictionary leads back to the object
// in this document, and that object itself gets the project.
TEST_F(SidebarDropTest, InvoicesOnAProjectJoinItWithAHistoryRecord)
{
    QVInvoice *invoice = database->createInvoice();
    const qsizetype histories = countOf(QStringLiteral("History"));
    EXPECT_EQ(dropOn(Item::forProject(project), Invoice, payload({invoice})), unsigned(Outline::DragOperationMove));
    EXPECT_EQ(invoice->project(), project);
    EXPECT_EQ(countOf(QStringLiteral("History")), histories + 1);
    EXPECT_EQ(undoName(), QStringLiteral("Add Invoices to Project"));
}

TEST_F(SidebarDropTest, OneClientOnAProjectBecomesItsClientTwoAreRefused)
{
    QVClient *first = database->createClient();
    QVClient *second = database->createClient();
    const std::unique_ptr<QMimeData> both = drag(Client, payload({first, second}));
    const Outline::DraggingInfo info = at(Item::forProject(project), both.get());
    EXPECT_EQ(outline->draggingEntered(info), Outline::DragOperationNone);
    EXPECT_EQ(outline->dragRow(), -1);
    // The drop is sent although entering was refused, to show that the drop does not rely on the
    // caller having heeded the answer. The client must still be null afterwards.
    EXPECT_TRUE(outline->performDragOperation(info));
    outline->draggingEnded(info);
    EXPECT_EQ(project->client(), nullptr);

    // The same row and type with a single client is taken, so the refusal above was due to the
    // number alone.
    EXPECT_EQ(dropOn(Item::forProject(project), Client, payload({second})), unsigned(Outline::DragOperationMove));
    EXPECT_EQ(project->client(), second);
    EXPECT_EQ(undoName(), QStringLiteral("Assign Client to Project"));
    // The sidebar rebuilt: the project still has its row.
    EXPECT_GE(outline->rowForItem(Item::forProject(project)), 0);
}

TEST_F(SidebarDropTest, DataThatDecodesToNothingChangesNothing)
{
    const qsizetype items = countOf(QStringLiteral("Item"));
    const qsizetype inventories = countOf(QStringLiteral("Inventory"));
    const qsizetype invoices = countOf(QStringLiteral("Invoice"));
    // Each entry fails one stage later than the one before: bytes that are no archive, an archive
    // without a list, a list without dictionaries, and a dictionary of an unknown entity. The last
    // one is no data at all.
    const QByteArray junk[] = {
        QByteArrayLiteral("not an archive"),
        ZVConvert::archiveObjectToData(QStringLiteral("a text, no list")),
        ZVConvert::archiveObjectToData(QVariantList{QStringLiteral("x"), 42}),
        ZVConvert::archiveObjectToData(QVariantList{QVariantMap{{QStringLiteral("entity"), QStringLiteral("Nope")}}}),
        QByteArray(),
    };
    // The returned operation is ignored, since a row may well accept the drag by its type. What
    // counts is that the drop itself adds nothing, over 5 payloads times 6 drops.
    for (const QByteArray &data : junk) {
        dropOn(Item::forProject(project), InvoiceItems, data);
        dropOn(Item::forProject(project), InventoryItems, data);
        dropOn(Item::forProject(project), Invoice, data);
        dropOn(Item::group(QStringLiteral("Inventory")), ProjectItems, data);
        dropOn(Item::group(QStringLiteral("Invoices")), Recurring, data);
        dropOn(Item::group(QStringLiteral("Recurring")), Invoice, data);
    }
    EXPECT_EQ(countOf(QStringLiteral("Item")), items);
    EXPECT_EQ(countOf(QStringLiteral("Inventory")), inventories);
    // Recurring invoices are counted as invoices too, so this also covers the drops on the
    // Recurring row.
    EXPECT_EQ(countOf(QStringLiteral("Invoice")), invoices);
    EXPECT_TRUE(project->items().isEmpty());
}

// A dragged dictionary carries a link to its source object. If the link leads to a fitting object
// in the receiving document, that object is used; otherwise a new one is made from the dictionary.
TEST_F(SidebarDropTest, LinksResolveOnlyInTheDocumentThatReceivesThem)
{
    QVDocument *other = newDocument();
    ASSERT_NE(other, nullptr);
    QVInvoice *foreign = other->database()->createInvoice();
    QVClient *foreignClient = other->database()->createClient();
    foreignClient->setCompanyValue(QStringLiteral("Elsewhere"));
    const qsizetype invoices = countOf(QStringLiteral("Invoice"));
    const qsizetype clients = countOf(QStringLiteral("Client"));

    dropOn(Item::forProject(project), Invoice, payload(other->database(), {foreign}));
    EXPECT_EQ(countOf(QStringLiteral("Invoice")), invoices + 1);
    // The source in the other document must stay untouched; joining objects of two documents would
    // tie together two separate stores.
    EXPECT_EQ(foreign->project(), nullptr);
    dropOn(Item::forProject(project), Client, payload(other->database(), {foreignClient}));
    EXPECT_EQ(countOf(QStringLiteral("Client")), clients + 1);
    ASSERT_NE(project->client(), nullptr);
    EXPECT_NE(project->client(), foreignClient);
    // Shows that the new client lives in this document's context and is not merely another object
    // of the foreign one.
    EXPECT_EQ(project->client()->managedObjectContext(), document->managedObjectContext());

    // A link that names an object of another kind here makes a copy instead.
    QVInvoice *mine = database->createInvoice();
    QVariantMap dictionary = database->copyDictionaryForObject(database->createClient());
    // Overwrites the client's own link with that of an invoice, so that the link resolves here but
    // to the wrong kind of object.
    dictionary.insert(QStringLiteral("URIRepresentation"), mine->objectID().URIRepresentation());
    // Counted after the client for the dictionary was created, so the rise by 1 comes from the
    // drop alone.
    const qsizetype clientsNow = countOf(QStringLiteral("Client"));
    dropOn(Item::forProject(project), Client, ZVConvert::archiveObjectToData(QVariantList{dictionary}));
    EXPECT_EQ(countOf(QStringLiteral("Client")), clientsNow + 1);
    EXPECT_EQ(mine->project(), nullptr);
}

TEST_F(SidebarDropTest, ADragRestingASecondOnAScreensRowSwitchesToIt)
{
    platform::ScopedFixedClock clock(platform::Date(1'700'000'000));
    // Starts on a screen that is neither of the two targets, so that either switch would be
    // noticed.
    groups->selectClients();
    // A material serves as the dragged inventory item, since the rows decide by the type of the
    // drag here.
    QVMaterial *entry = material(database, QStringLiteral("Paper"));
    const std::unique_ptr<QMimeData> mime = drag(InventoryItems, payload({entry}));
    const Outline::DraggingInfo onInvoices = at(Item::group(QStringLiteral("Invoices")), mime.get());
    const Outline::DraggingInfo onRecurring = at(Item::group(QStringLiteral("Recurring")), mime.get());

    EXPECT_EQ(outline->draggingEntered(onInvoices), Outline::DragOperationMove);
    EXPECT_EQ(outline->dragRow(), outline->rowForItem(Item::group(QStringLiteral("Invoices"))));
    outline->draggingUpdated(onInvoices);
    // The rest on Invoices ends at 0.9 seconds, just short of the second that is needed.
    clock.advance(0.9);
    outline->draggingUpdated(onInvoices);
    EXPECT_EQ(tab(), QStringLiteral("Clients"));

    // Moving to another row starts the rest again; moving within one does not.
    outline->draggingUpdated(onRecurring);
    clock.advance(0.5);
    // An update on the same row at 0.5 seconds must not start the rest again, or the switch below
    // would come too late.
    outline->draggingUpdated(onRecurring);
    Outline::DraggingInfo lower = onRecurring;
    // The offset is small enough to stay within the row, so only the location changes while the
    // row remains the same.
    lower.draggingLocation += QPointF(30, 4);
    clock.advance(0.4);
    // 0.5 and 0.4 make 0.9 seconds on Recurring, so nothing may switch yet. Counted from entering
    // Invoices it would be 1.8 seconds, so a rest that carried over between rows would fail here.
    outline->draggingUpdated(lower);
    EXPECT_EQ(tab(), QStringLiteral("Clients"));
    // A full second, with the mouse standing still.
    clock.advance(0.1);
    // Now 0.9 and 0.1 make the full second. Had the small move restarted the rest, only 0.1 would
    // have passed and the tab would still be Clients.
    outline->draggingUpdated(lower);
    EXPECT_EQ(tab(), QStringLiteral("Recurring"));
    EXPECT_EQ(groups->currentController(), document->recurringController());
    // One more update after the switch must leave the chosen screen in place.
    outline->draggingUpdated(lower);
    EXPECT_EQ(tab(), QStringLiteral("Recurring"));

    // Dropping there changes nothing.
    const qsizetype items = countOf(QStringLiteral("Item"));
    // The rule for inventory items on Recurring has no undo name: it only brings up the screen,
    // where the drag can go on.
    EXPECT_TRUE(outline->performDragOperation(lower));
    outline->draggingEnded(lower);
    EXPECT_EQ(countOf(QStringLiteral("Item")), items);
    EXPECT_EQ(outline->dragRow(), -1);
    // The start of the rest is cleared with the drag, so a later drag cannot inherit time from
    // this one.
    EXPECT_FALSE(outline->dragStartDate().has_value());

    // Project items on the Projects row are refused, on a project copied.
    const std::unique_ptr<QMimeData> projectItems = drag(ProjectItems, payload({entry}));
    EXPECT_EQ(outline->draggingEntered(at(Item::group(QStringLiteral("Projects")), projectItems.get())),
              Outline::DragOperationNone);
    EXPECT_EQ(outline->dragRow(), -1);
    EXPECT_EQ(outline->draggingEntered(at(Item::forProject(project), projectItems.get())),
              Outline::DragOperationCopy);
    // Leaving needs neither a location nor data, so an empty info is enough to clear the row.
    outline->draggingExited(Outline::DraggingInfo());
    EXPECT_EQ(outline->dragRow(), -1);
}

TEST_F(SidebarDropTest, RecurringDroppedBeforeTheSwitchMakesInvoicesWithoutShowingThem)
{
    groups->selectClients();
    QVRecurringInvoice *recurring = database->createRecurringInvoice();
    const qsizetype before = countOf(QStringLiteral("Invoice"));
    // dropOn runs its steps straight after one another, far short of a second, so the rule's
    // switch to Invoices does not come into play.
    dropOn(Item::group(QStringLiteral("Invoices")), Recurring, payload({recurring}));
    EXPECT_EQ(countOf(QStringLiteral("Invoice")), before + 1);
    EXPECT_EQ(tab(), QStringLiteral("Clients"));
}

TEST_F(SidebarDropTest, InTheVersionBrowserNoDragIsTaken)
{
    QVMaterial *entry = material(database, QStringLiteral("Paper"));
    const std::unique_ptr<QMimeData> mime = drag(InvoiceItems, payload({entry}));
    // This flag belongs to the shared application object and outlives the test, so it is set back
    // at the end. The checks between are EXPECTs, which do not leave the function early.
    QVApplication::sharedApplication()->setInVersions(true);
    const Outline::DraggingInfo info = at(Item::group(QStringLiteral("Inventory")), mime.get());
    EXPECT_EQ(outline->draggingEntered(info), Outline::DragOperationNone);
    // Updating has to refuse as well, since it works out the row anew and could otherwise bring
    // back the highlight.
    EXPECT_EQ(outline->draggingUpdated(info), Outline::DragOperationNone);
    EXPECT_EQ(outline->dragRow(), -1);
    QVApplication::sharedApplication()->setInVersions(false);
}

TEST_F(SidebarDropTest, QtDragEventsReachTheSameRules)
{
    QVInvoice *invoice = database->createInvoice();
    const std::unique_ptr<QMimeData> mime = drag(Invoice, payload({invoice}));
    // Qt events carry widget coordinates while rectOfRow answers in those of the view, so the
    // centre is converted first.
    const QPointF onProject =
        outline->widgetPointFromView(outline->rectOfRow(outline->rowForItem(Item::forProject(project))).center());
    const QPointF onReports = outline->widgetPointFromView(
        outline->rectOfRow(outline->rowForItem(Item::group(QStringLiteral("Reports")))).center());

    QDragEnterEvent enter(onProject.toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    // sendEvent delivers the event before it returns, so its accepted state and drop action can be
    // read straight away.
    QCoreApplication::sendEvent(outline, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The event offers both copy and move; the view has to pick move, as the rule for an invoice
    // on a project says.
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_EQ(outline->dragRow(), outline->rowForItem(Item::forProject(project)));

    QDragMoveEvent refused(onReports.toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(outline, &refused);
    // A refused row in the middle of a drag clears the highlight but does not end the drag; the
    // next move shows that it can be taken again.
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(outline->dragRow(), -1);

    QDragMoveEvent back(onProject.toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(outline, &back);
    EXPECT_TRUE(back.isAccepted());
    QDropEvent drop(onProject, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(outline, &drop);
    EXPECT_EQ(invoice->project(), project);
    EXPECT_EQ(outline->dragRow(), -1);

    // Another program's text is no drag of ours.
    QMimeData text;
    // This sets text/plain, which has no pasteboard type, so the event must be refused even over a
    // row that takes drops.
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent plain(onProject.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(outline, &plain);
    EXPECT_FALSE(plain.isAccepted());

    // Leaving takes the highlight away.
    QDragEnterEvent again(onProject.toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(outline, &again);
    EXPECT_GE(outline->dragRow(), 0);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(outline, &leave);
    EXPECT_EQ(outline->dragRow(), -1);
}

TEST_F(SidebarDropTest, TheDropHighlightIsARoundedBlueFrame)
{
    QVMaterial *entry = material(database, QStringLiteral("Paper"));
    const std::unique_ptr<QMimeData> mime = drag(InvoiceItems, payload({entry}));
    const int row = outline->rowForItem(Item::group(QStringLiteral("Inventory")));
    // Both pictures are converted to one format without transparency, so that pixels and whole
    // images can be compared directly.
    const QImage before = outline->imageOfBounds().convertToFormat(QImage::Format_RGB32);
    outline->draggingEntered(at(Item::group(QStringLiteral("Inventory")), mime.get()));
    const QImage during = outline->imageOfBounds().convertToFormat(QImage::Format_RGB32);
    const QRectF rect = outline->rectOfRow(row);
    // The stroke runs along the left edge, one point in; the corner is round.
    const QRgb edge = during.pixel(int(rect.x() + 1), int(rect.center().y()));
    EXPECT_GT(qBlue(edge), qRed(edge) + 80);
    // The row could have been blue before the drag, which would satisfy the check above, so the
    // pixel must also have changed.
    EXPECT_NE(during.pixel(int(rect.x() + 1), int(rect.center().y())),
              before.pixel(int(rect.x() + 1), int(rect.center().y())));
    // One point in from both sides lies outside the curve of a rounded frame, so it must be less
    // blue than the edge. With a square corner the two would be alike.
    const QRgb corner = during.pixel(int(rect.x() + 1), int(rect.y() + 1));
    EXPECT_LT(qBlue(corner) - qRed(corner), qBlue(edge) - qRed(edge));
    outline->draggingExited(Outline::DraggingInfo());
    // Compares the whole picture, not just the row, so a trace of the frame left anywhere after
    // the drag is found.
    EXPECT_EQ(outline->imageOfBounds().convertToFormat(QImage::Format_RGB32), before);
}

} // namespace
