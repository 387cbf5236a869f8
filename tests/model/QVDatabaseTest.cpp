/*
 * Checks the data access `db` on a store of its own: what a new document is given, how queries
 * filter and sort, what undo takes back, what a deletion drags along and which number a new
 * invoice gets. Most tests fill `context` directly through the fixture's `make` and small helpers
 * and then ask `db`, so the side effects of its create methods show up just where a test calls
 * them. `doc` and `pool` record what `db` reports while it works. The tests of invoice numbers use
 * a derived fixture that counts the invoices asked and opens the file again before each case, so
 * objects have to be looked up anew after that. The last test holds the sorted queries of `db`
 * against those of `QVContextDatabase` on the same rows.
 */
#include "DatabaseTestFixture.h"

#include "kit/ZVFunctions.h"
#include "model/QVHistory.h"
#include "InvoicesAsked.h"

#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QDeadlineTimer>
#include <QThread>

using namespace databasetest;
using modeltest::dec;

namespace {

// Looks at the temporary directory itself and not below it, as the iterator is given no flag for
// subdirectories. Files of other programs may match too, so the result is of use only as a
// difference between two calls.
int countInTemp(const QString &pattern)
{
    int n = 0;
    QDirIterator it(QDir::tempPath(), {pattern}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

// What a new document needs is made by the first request for it, here with undo registration off:
// the user must not be able to undo the settings, the currency or the templates away, yet the
// document still counts as changed.
TEST_F(DatabaseTest, ANewStoreGetsSettingsDefaultCurrencyAndTemplatesWithoutUndo)
{
    // Taken before `getTemplates`, which reads the stock store through a temporary copy. The last
    // star of the pattern also catches files whose names go on after the extension.
    const int tempStores = countInTemp(QStringLiteral("*.qvdb*"));
    db.disableUndoRegistration();
    QVPreferences *preferences = db.getPreferences();
    QVCurrency *currency = db.getDefaultCurrency();
    const platform::ObjectList templates = db.getTemplates();
    db.enableUndoRegistration();
    // Handles whatever is still pending while registration is on again, so that a change that
    // slipped past the disabled stretch would show in `canUndo` below.
    context->processPendingChanges();

    ASSERT_NE(preferences, nullptr);
    // Asking again must find the object made by the first call; another pointer here would mean
    // that each request adds a new one to the store.
    EXPECT_EQ(db.getPreferences(), preferences);
    ASSERT_NE(currency, nullptr);
    EXPECT_EQ(currency->code(), QStringLiteral("USD"));
    EXPECT_EQ(currency->title(), QStringLiteral("US Dollar"));
    EXPECT_EQ(db.getDefaultCurrency(), currency);
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templateName(templates[0]), QStringLiteral("Stock A"));
    EXPECT_EQ(templates[0]->relatedObjectCount(QStringLiteral("pages")), 1);
    EXPECT_EQ(db.getTemplates(), templates);
    EXPECT_FALSE(context->undoManager()->canUndo());
    EXPECT_GE(doc.changeCount, 1);
    // The temporary copy of the stock store is gone.
    EXPECT_EQ(countInTemp(QStringLiteral("*.qvdb*")), tempStores);
}

TEST_F(DatabaseTest, WithoutAStockStoreThereAreNoTemplatesAndInvoicesHaveNone)
{
    // Has to come before the first request for templates: they are taken from the stock store when
    // the document has none, and from then on the document's own would be found.
    makeStockStore({});
    EXPECT_TRUE(db.getTemplates().isEmpty());
    QVInvoice *created = db.createInvoice();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->relatedObject(QStringLiteral("template")), nullptr);
}

// A recurring invoice is also an invoice to the store, so a plain fetch of the entity returns both
// objects made here, while the queries for ordinary invoices have to leave the recurring one out.
TEST_F(DatabaseTest, TemplateFetchesLeaveOutRecurringInvoicesCustomFetchesDoNot)
{
    invoice("1", 100);
    make<QVRecurringInvoice>("RecurringInvoice");
    EXPECT_EQ(db.getInvoices().size(), 1);
    EXPECT_EQ(db.getInvoicesInArchive(false).size(), 1);
    EXPECT_EQ(db.getRecurringInvoices().size(), 1);
    EXPECT_EQ(db.fetchEntityCustom(QStringLiteral("Invoice")).size(), 2);
    // The same request name with `true` as the last argument still returns both objects, the
    // ordinary invoice and the recurring one.
    EXPECT_EQ(db.fetchEntityWithRequest(QStringLiteral("Invoice"), QStringLiteral("allInvoices"), true).size(), 2);
    // An unknown request or entity name gives an empty list rather than a failure.
    EXPECT_TRUE(db.fetchEntityWithRequest(QStringLiteral("Invoice"), QStringLiteral("noSuchRequest")).isEmpty());
    EXPECT_TRUE(db.fetchEntityCustom(QStringLiteral("NoSuchEntity")).isEmpty());
}

TEST_F(DatabaseTest, InvoicesSortByDueDateDescendingThenNumberAsText)
{
    // Three invoices share the due date 200, so their order rests on the number alone, and the
    // insertion order differs from the expected one.
    invoice("9", 200);
    invoice("10", 200);
    invoice("B", 300);
    invoice("a", 200);
    invoice("old", 100);
    invoice("none", std::nullopt);
    invoice("archived", 400, true);
    // 300 comes first, then the three due at 200, then 100, and the invoice without a due date
    // last. Among equals the number is compared as text, so "10" stands before "9" because "1"
    // sorts before "9".
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchive(false)),
              QStringList({"B", "10", "9", "a", "old", "none"}));
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchive(true)), QStringList({"archived"}));
    // Without the archive argument live and archived invoices come together: six live and one
    // archived make 7.
    EXPECT_EQ(db.getInvoicesSortedByDueDate().size(), 7);
}

TEST_F(DatabaseTest, InvoiceQueriesNarrowByProjectClientAndStatus)
{
    QVClient *client = make<QVClient>("Client");
    QVProject *project = make<QVProject>("Project");
    QVInvoice *a = invoice("a", 10);
    a->setClient(client);
    a->setStatus(2);
    QVInvoice *b = invoice("b", 20);
    b->setProject(project);
    b->setStatus(2);
    QVInvoice *c = invoice("c", 30, true);
    c->setClient(client);
    c->setStatus(3);
    // A tax is neither a client nor a project. Such an object must not narrow the query, so the
    // call with `other` below returns both live invoices instead of none.
    QVTax *other = make<QVTax>("Tax");

    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchive(false, client)), QStringList({"a"}));
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchive(true, client)), QStringList({"c"}));
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchive(false, project)), QStringList({"b"}));
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchive(false, other)), QStringList({"b", "a"}));
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchiveWithStatus(false, 2)), QStringList({"b", "a"}));
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchiveWithStatus(false, 2, client)), QStringList({"a"}));
    EXPECT_EQ(numbers(db.getInvoicesSortedByDueDateInArchiveWithStatus(true, 3, client)), QStringList({"c"}));
    // The one invoice with status 3 is archived and belongs to the client, so it fails on the
    // archive flag as well as on the project.
    EXPECT_TRUE(db.getInvoicesSortedByDueDateInArchiveWithStatus(false, 3, project).isEmpty());
}

TEST_F(DatabaseTest, ProjectTimerCurrencyAndTaxQueries)
{
    QVClient *client = make<QVClient>("Client");
    QVProject *p1 = make<QVProject>("Project");
    // The names differ in case and hold numbers of different length: compared without case and
    // with digits as numbers, the order is alpha, Project 9, project 10, whereas plain text would
    // put 10 before 9.
    p1->setName(QStringLiteral("project 10"));
    p1->setClient(client);
    QVProject *p2 = make<QVProject>("Project");
    p2->setName(QStringLiteral("Project 9"));
    p2->setStatus(3);
    QVProject *p3 = make<QVProject>("Project");
    p3->setName(QStringLiteral("alpha"));
    p3->setStatus(4);
    const QList<QVProject *> byName = db.getProjectsSortedByName();
    EXPECT_EQ(byName, QList<QVProject *>({p3, p2, p1}));
    // Status 3 takes `p2` out of the active projects, while status 4 leaves `p3` among them.
    EXPECT_EQ(db.getActiveProjects().size(), 2);
    EXPECT_FALSE(db.getActiveProjects().contains(p2));
    EXPECT_EQ(db.getProjectsWithClient(client), QList<QVProject *>({p1}));
    EXPECT_EQ(db.getProjectsWithStatus(3), QList<QVProject *>({p2}));
    // `p1` was never given a status, so this also fixes that a project starts with status 1.
    EXPECT_EQ(db.getProjectsWithStatus(1, client), QList<QVProject *>({p1}));

    QVTimer *t1 = make<QVTimer>("Timer");
    QVTimer *t2 = make<QVTimer>("Timer");
    QVTimer *t3 = make<QVTimer>("Timer");
    t3->setInvoice(invoice("x", 1));
    // The dates are set after the invoice link, because each change to a timer stamps its update
    // date and would overwrite a value set earlier.
    t1->setUpdateDate(platform::Date(10));
    t2->setUpdateDate(platform::Date(30));
    t3->setUpdateDate(platform::Date(20));
    EXPECT_EQ(db.getAllTimersByUpdateDate(), QList<QVTimer *>({t2, t3, t1}));
    EXPECT_EQ(db.getAllTimersByUpdateDateWithLimit(1), QList<QVTimer *>({t2}));
    // A limit of 0 means no limit. `t3` has the second latest date but is left out because it has
    // an invoice.
    EXPECT_EQ(db.getAllUninvoicedTimersByUpdateDateWithLimit(0), QList<QVTimer *>({t2, t1}));

    QVCurrency *eur = currency("EUR");
    currency("usd");
    EXPECT_EQ(db.getCurrencyWithCode(QStringLiteral("EUR")), eur);
    // Codes are matched with their case, although the sorted list ignores it, and a null code
    // finds nothing.
    EXPECT_EQ(db.getCurrencyWithCode(QStringLiteral("eur")), nullptr);
    EXPECT_EQ(db.getCurrencyWithCode(QString()), nullptr);
    EXPECT_EQ(db.getCurrenciesSortedByCode().first(), eur);

    QVTax *unnamed = make<QVTax>("Tax");
    unnamed->setValue(dec("0.2"));
    QVTax *vat = make<QVTax>("Tax");
    vat->setName(QStringLiteral("VAT"));
    vat->setValue(dec("0.19"));
    // A tax is found by its name and value together. The value is compared as a number, so 0.20
    // finds 0.2 and 0.190 finds 0.19, and a null name finds the tax that has none.
    EXPECT_EQ(db.getTaxWithName(QString(), dec("0.20")), unnamed);
    EXPECT_EQ(db.getTaxWithName(QStringLiteral("VAT"), dec("0.190")), vat);
    // The name has to match in case, and a missing value finds nothing even when the name is
    // right.
    EXPECT_EQ(db.getTaxWithName(QStringLiteral("vat"), dec("0.19")), nullptr);
    EXPECT_EQ(db.getTaxWithName(QStringLiteral("VAT"), std::nullopt), nullptr);
    EXPECT_EQ(db.getTaxesSortedByName().first(), unnamed);
}

TEST_F(DatabaseTest, ANamedGroupUndoesAndRedoesAsOneStepAfterLaterChanges)
{
    // The templates are brought in beforehand with undo off. Otherwise the first `createInvoice`
    // would fetch them inside the group, and undoing the invoice would concern them as well.
    db.disableUndoRegistration();
    db.getTemplates();
    db.enableUndoRegistration();
    platform::UndoManager *undo = context->undoManager();
    // The test runs within one event, so grouping by event has to be off for each outer pair of
    // begin and end to be a step of its own.
    undo->setGroupsByEvent(false);

    db.beginUndoGroupingWithName(QStringLiteral("Create Invoice"));
    QVInvoice *created = db.createInvoice();
    // The history record belongs to the same step as the invoice, so undoing the creation must
    // remove both.
    QVHistory::addInvoiceCreatedRecord(created);
    db.beginUndoGroupingWithName(QStringLiteral("Inner")); // the outer name stays
    created->setIdentification(QStringLiteral("A-1"));
    db.endUndoGrouping();
    db.endUndoGrouping();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Invoice"));

    db.beginUndoGroupingWithName(QStringLiteral("Change Number"));
    created->setIdentification(QStringLiteral("A-2"));
    db.endUndoGrouping();

    // The first undo takes back only "Change Number", from A-2 to A-1. The second takes back the
    // whole outer group, including the number set in the inner one.
    undo->undo();
    EXPECT_EQ(created->identification(), QStringLiteral("A-1"));
    undo->undo();
    EXPECT_TRUE(db.getInvoices().isEmpty());
    EXPECT_TRUE(db.fetchEntityCustom(QStringLiteral("History")).isEmpty());
    EXPECT_EQ(undo->redoActionName(), QStringLiteral("Create Invoice"));
    undo->redo();
    // Redo must bring back the very same object and not an equal one, with its number from the
    // inner group and its history record linked again.
    ASSERT_EQ(db.getInvoices(), QList<QVInvoice *>({created}));
    EXPECT_EQ(created->identification(), QStringLiteral("A-1"));
    EXPECT_EQ(created->history().size(), 1);
    undo->redo();
    EXPECT_EQ(created->identification(), QStringLiteral("A-2"));
}

// The document is marked when registration is switched on again, and only if something changed in
// between: the empty pair leaves the count at 0, the pair around `createClient` raises it to 1.
TEST_F(DatabaseTest, EnablingUndoRegistrationMarksTheDocumentEditedWhenSomethingChanged)
{
    db.disableUndoRegistration();
    db.enableUndoRegistration();
    EXPECT_EQ(doc.changeCount, 0);
    db.disableUndoRegistration();
    db.createClient();
    db.enableUndoRegistration();
    EXPECT_EQ(doc.changeCount, 1);
    // A group with a null name is allowed and leaves the action without a name.
    db.beginUndoGroupingWithName(QString());
    EXPECT_TRUE(context->undoManager()->undoActionName().isEmpty());
    db.endUndoGrouping();
}

TEST_F(DatabaseTest, CreationSideEffects)
{
    QVPreferences *preferences = db.getPreferences();
    doc.settings = preferences;
    preferences->setNextInvoiceNumber(QStringLiteral("INV-0042"));
    // Read after the settings are made, so that only refreshes caused by the create calls below
    // are counted.
    const int refreshes = doc.sidebarRefreshes;
    QVInvoice *numbered = db.createInvoice();
    EXPECT_EQ(numbered->identification(), QStringLiteral("INV-0042"));
    EXPECT_EQ(preferences->nextInvoiceNumber(), QStringLiteral("INV-0042")); // not advanced
    EXPECT_EQ(templateName(numbered->relatedObject(QStringLiteral("template"))), QStringLiteral("Stock A"));
    preferences->setNextInvoiceNumber(QString());
    // An empty counter gives the new invoice no number at all, a null string rather than a made up
    // first number.
    EXPECT_TRUE(db.createInvoice()->identification().isNull());

    QVRecurringInvoice *recurring = db.createRecurringInvoice();
    EXPECT_NE(recurring->relatedObject(QStringLiteral("template")), nullptr);
    // The interval is not set here: 5 is what a new recurring invoice starts with.
    EXPECT_EQ(recurring->repeatInterval(), 5);

    QVProject *project = db.createProject();
    // `createProject` writes the history record itself, so callers must not add a second one.
    ASSERT_EQ(project->history().size(), 1);
    EXPECT_EQ(project->history().first()->projectHistoryType(), QVProjectHistoryTypeCreated);
    // Two ordinary invoices, one recurring invoice and one project make 4 refreshes, one for each
    // create call. `createInventory` runs after this check and is not part of the sum.
    EXPECT_EQ(doc.sidebarRefreshes, refreshes + 4);
    EXPECT_EQ(db.createInventory()->isMaterial(), true);
    EXPECT_NE(db.createHistoryWithCurrentDate()->date(), std::nullopt);
}

namespace {

// Switches the counting of asked invoices on for the length of a test. It is installed once the
// base fixture stands and removed before that fixture is taken down, so the two nest.
class NumbersInUseTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        invoicesasked::install();
    }

    void TearDown() override
    {
        invoicesasked::remove();
        DatabaseTest::TearDown();
    }

    // The file saved and read again by a new context, as a window opening
    // it, its counter at `counter` (unsaved); back once the reading of its
    // numbers has ended.
    void openAgain(const QString &counter)
    {
        // `db` lets go of the old context first, because `reopen` replaces it and `db` would
        // otherwise still point to the one that is gone.
        db.setContext(nullptr);
        reopen();
        // Taken before `setContext`, which starts the reading. Taken afterwards it might already
        // include a quick reading, and the loop would then wait for one that never comes.
        const int readings = invoicesasked::readings().load();
        db.setContext(context.get());
        // The reading ends some time after `setContext` has returned, so its end is polled every 2
        // ms. The limit of 20 seconds turns a reading that never happens into a failure instead of
        // a hang.
        QDeadlineTimer limit(20000);
        while (invoicesasked::readings().load() <= readings && !limit.hasExpired())
            QThread::msleep(2);
        ASSERT_GT(invoicesasked::readings().load(), readings) << "the numbers of the file were never read";
        QVPreferences *preferences = QVContextDatabase::getPreferencesInContext(context.get());
        ASSERT_NE(preferences, nullptr);
        doc.settings = preferences;
        // Uses the context's undo manager directly, since the pair of `db` would also mark the
        // document edited. The new counter becomes no undo step, and being unsaved it goes with
        // the caller's rollback.
        context->undoManager()->disableUndoRegistration();
        preferences->setNextInvoiceNumber(counter);
        context->undoManager()->enableUndoRegistration();
    }

    // Made without `db.createInvoice`, so neither the counter nor the search for a free number
    // takes part and the number given is the one it bears, even if it is already in use.
    QVInvoice *numbered(const QString &number)
    {
        QVInvoice *i = make<QVInvoice>("Invoice");
        i->setIdentification(number);
        return i;
    }
};

} // namespace

// Finding a free number must not cost more as the document grows. Each way of adding an invoice is
// counted in a document of 20 and in one of 400, and the two counts must agree.
TEST_F(NumbersInUseTest, EachWayOfAddingAnInvoiceAsksNoMoreInvoicesInALargerDocument)
{
    // Each way in turn, in documents of two sizes; the counter stands at the
    // first number, so that every number of the file is passed over.
    struct Way {
        const char *what;
        // Both objects are passed in rather than captured, since each round opens the file again
        // and has to look them up in the new context.
        std::function<QVInvoice *(QVInvoice *source, QVRecurringInvoice *recurring)> add;
    };
    const Way ways[] = {
        {"Add", [this](QVInvoice *, QVRecurringInvoice *) { return db.createInvoice(); }},
        // The copy's items name the invoice they were copied from.
        {"a copy of an invoice with a timer",
         [this](QVInvoice *source, QVRecurringInvoice *) {
             // The copy goes through the dictionary form, with Invoice as the entity accepted. A
             // result of another type becomes null in the cast and is caught by the check after
             // the call.
             return dynamic_cast<QVInvoice *>(
                 db.objectFromCopyDictionary(db.copyDictionaryForObject(source), {QStringLiteral("Invoice")}));
         }},
        {"the invoice of a recurring one",
         [](QVInvoice *, QVRecurringInvoice *recurring) { return recurring->createInvoice(); }},
    };
    constexpr int Ways = int(std::size(ways));
    // One row for each way, one column for each size of document.
    qsizetype askedAt[Ways][2] = {};
    const int sizes[2] = {20, 400};
    int made = 0;
    QVInvoice *source = numbered(QStringLiteral("SRC"));
    // The source has a timer and the recurring invoice a material, so that adding from them has to
    // copy items too and the cost of that is included in the count.
    make<QVTimer>("Timer")->setInvoice(source);
    auto *recurring = make<QVRecurringInvoice>("RecurringInvoice");
    make<QVMaterial>("Material")->setInvoice(recurring);
    for (int round = 0; round < 2; ++round) {
        // `made` runs on across the rounds: the first makes N-1 to N-20, the second adds N-21 to
        // N-400.
        for (; made < sizes[round]; ++made)
            numbered(QStringLiteral("N-%1").arg(made + 1));
        openAgain(QStringLiteral("N-1"));
        // The earlier pointer belongs to the context that was closed. Setting it to null lets the
        // check below notice when the source is not found in the new one.
        source = nullptr;
        for (QVInvoice *invoice : db.getInvoices())
            if (invoice->identification() == QStringLiteral("SRC"))
                source = invoice;
        const QList<QVRecurringInvoice *> recurrings = db.getRecurringInvoices();
        ASSERT_TRUE(source && recurrings.size() == 1);
        for (int way = 0; way < Ways; ++way) {
            SCOPED_TRACE(ways[way].what);
            // Reset only now, because the search for the source above asks every invoice for its
            // number and must not count.
            invoicesasked::asked() = 0;
            QVInvoice *added = ways[way].add(source, recurrings.first());
            // Stored before the checks, which ask the new invoice for its number themselves.
            askedAt[way][round] = invoicesasked::asked();
            ASSERT_NE(added, nullptr);
            // The ways run one after another without a rollback, so each finds the number of the
            // one before taken: with 20 numbered invoices they get N-21, N-22 and N-23, with 400
            // they get N-401 to N-403.
            EXPECT_EQ(added->identification(), QStringLiteral("N-%1").arg(made + 1 + way));
        }
        // Drops the three added invoices. The next round makes N-21 and onwards itself, and these
        // numbers would otherwise be borne twice.
        context->rollback();
    }
    for (int way = 0; way < Ways; ++way) {
        EXPECT_EQ(askedAt[way][1], askedAt[way][0])
            << ways[way].what << " asked " << askedAt[way][0] << " invoices in a document of " << sizes[0]
            << " and " << askedAt[way][1] << " in one of " << sizes[1];
        // Equal counts alone would also accept a cost that is constant but high, so the count has
        // an upper limit as well.
        EXPECT_LE(askedAt[way][1], 10) << ways[way].what << " asked " << askedAt[way][1] << " invoices";
    }
}

// The numbers in use are read once when the file is opened. The cases change the document after
// that reading, and the number given must follow the present state and not the one read.
TEST_F(NumbersInUseTest, ANewInvoiceTakesTheFirstNumberNoInvoiceBearsNowWhateverChangedSinceTheFileWasRead)
{
    struct Case {
        const char *what;
        // Changes after the file was read; the number the new invoice gets.
        std::function<void()> change;
        QString expected;
        // Where the counter stands; at the first number by default.
        QString counter = QStringLiteral("N-1");
    };
    // Searches the context that is current when it is called. The cases name invoices by number
    // and keep no pointers, as each case opens the file again.
    auto invoiceNumbered = [this](const QString &number) -> QVInvoice * {
        for (QVInvoice *i : db.getInvoices())
            if (i->identification() == number)
                return i;
        return nullptr;
    };
    // The file holds N-1 and N-2, and a recurring invoice bears N-3. From N-1 the search passes
    // two numbers and takes N-3; a deleted N-1 or a renamed N-2 is free again at once; an N-3
    // given after the reading pushes the result to N-4.
    const Case cases[] = {
        {"nothing: a recurring invoice's number is free", [] {}, QStringLiteral("N-3")},
        {"an invoice of the file deleted", [&] { db.deleteObject(invoiceNumbered(QStringLiteral("N-1"))); },
         QStringLiteral("N-1")},
        {"an invoice of the file given another number",
         [&] { invoiceNumbered(QStringLiteral("N-2"))->setIdentification(QStringLiteral("X")); },
         QStringLiteral("N-2")},
        {"a new invoice bearing the next number", [this] { numbered(QStringLiteral("N-3")); },
         QStringLiteral("N-4")},
        {"an invoice of the file given the counter's number",
         [&] { invoiceNumbered(QStringLiteral("N-2"))->setIdentification(QStringLiteral("N-3")); },
         QStringLiteral("N-4"), QStringLiteral("N-3")},
        {"a new invoice saved with the next number",
         [this] {
             numbered(QStringLiteral("N-3"));
             // This case writes N-3 to the file, which the rollback after it can't take back. It
             // has to stay the last one, or the cases after it would find N-3 in use.
             ASSERT_TRUE(context->save());
         },
         QStringLiteral("N-4")},
    };
    numbered(QStringLiteral("N-1"));
    numbered(QStringLiteral("N-2"));
    make<QVRecurringInvoice>("RecurringInvoice")->setIdentification(QStringLiteral("N-3"));
    ASSERT_TRUE(context->save());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openAgain(c.counter);
        c.change();
        QVInvoice *added = db.createInvoice();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->identification(), c.expected) << c.what;
        // Undoes the unsaved change, the added invoice and the counter, so that the next case
        // starts from the file as it was saved.
        context->rollback();
    }
}

// Without a counter, Add leaves the number empty, while a copy starts from the number of its
// source and goes on to the first one that is free.
TEST_F(NumbersInUseTest, WithAnEmptyCounterNoNewInvoiceOrCopyBearsANumberAnotherInvoiceBears)
{
    struct Case {
        const char *what;
        // The counter (empty or none); the numbers of the invoices copied in
        // turn, none for Add; the number the last one added gets.
        QString counter;
        QStringList copied;
        QString expected;
    };
    // A null entry in `copied` stands for Add. Copying N-1 passes N-2 and gives N-3, as the
    // recurring invoice doesn't block it; a second copy of N-1, or a copy of that N-3, gives N-4.
    // A number without digits gets a 1 added, so X becomes X1.
    const Case cases[] = {
        {"Add: no number", QString(), {QString()}, QString()},
        {"Add with an empty counter: no number", QStringLiteral(""), {QString()}, QString()},
        {"a copy: past the numbers the file's invoices bear", QString(), {QStringLiteral("N-1")},
         QStringLiteral("N-3")},
        {"a copy of the last number", QStringLiteral(""), {QStringLiteral("N-2")}, QStringLiteral("N-3")},
        {"a copy of a number without digits", QString(), {QStringLiteral("X")}, QStringLiteral("X1")},
        {"two copies of one invoice", QString(), {QStringLiteral("N-1"), QStringLiteral("N-1")},
         QStringLiteral("N-4")},
        {"a copy of a copy", QString(), {QStringLiteral("N-1"), QStringLiteral("N-3")}, QStringLiteral("N-4")},
    };
    // Counts ordinary invoices only, so the recurring N-3 doesn't turn the expected single bearer
    // into two.
    auto bearers = [this](const QString &number) {
        qsizetype count = 0;
        for (QVInvoice *i : db.getInvoices())
            count += i->identification() == number;
        return count;
    };
    numbered(QStringLiteral("N-1"));
    numbered(QStringLiteral("N-2"));
    numbered(QStringLiteral("X"));
    // A recurring invoice's number is free for an invoice.
    make<QVRecurringInvoice>("RecurringInvoice")->setIdentification(QStringLiteral("N-3"));
    ASSERT_TRUE(context->save());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openAgain(c.counter);
        QVInvoice *added = nullptr;
        for (const QString &number : c.copied) {
            // Tests for null, not for empty: only the null string marks an Add in the table.
            if (number.isNull()) {
                added = db.createInvoice();
                continue;
            }
            QVInvoice *source = nullptr;
            // Looked up anew for each entry, so that a copy made by the entry before can be the
            // source of the next one, as in the last case with N-3.
            for (QVInvoice *i : db.getInvoices())
                if (i->identification() == number)
                    source = i;
            ASSERT_NE(source, nullptr) << c.what << ": no invoice numbered " << number.toStdString();
            added = dynamic_cast<QVInvoice *>(
                db.objectFromCopyDictionary(db.copyDictionaryForObject(source), {QStringLiteral("Invoice")}));
        }
        ASSERT_NE(added, nullptr) << c.what;
        const QString number = added->identification();
        // Qt compares a null string and an empty one as equal, so for the two Add cases either
        // form of "no number" passes.
        EXPECT_EQ(number, c.expected) << c.what;
        // Several invoices may be without a number, so only a real one has to be unique.
        if (!ZVFunctions::isEmptyString(number)) {
            EXPECT_EQ(bearers(number), 1) << c.what << ": " << bearers(number) << " invoices bear "
                                          << number.toStdString();
        }
        // Copying must not start a counter the user has left empty; the number found is given to
        // the copy alone.
        EXPECT_TRUE(ZVFunctions::isEmptyString(db.getPreferences()->nextInvoiceNumber()))
            << c.what << ": the counter became " << db.getPreferences()->nextInvoiceNumber().toStdString();
        context->rollback();
    }
}

// Deleting a project takes the timers and materials with it that are not yet on an invoice. Items
// already invoiced stay, since the invoice still needs them.
TEST_F(DatabaseTest, DeletingAProjectStopsAndDeletesItsUninvoicedItems)
{
    QVProject *project = make<QVProject>("Project");
    QVInvoice *billed = invoice("1", 1);
    QVTimer *running = make<QVTimer>("Timer");
    QVTimer *invoicedTimer = make<QVTimer>("Timer");
    QVMaterial *open = make<QVMaterial>("Material");
    // The list names the base type because the pointers are of different classes, from which no
    // common element type could be deduced.
    for (QVItem *item : std::initializer_list<QVItem *>{running, invoicedTimer, open})
        item->setProject(project);
    invoicedTimer->setInvoice(billed);
    pool.running = {running};
    // Cleared so that the list holds only what the deletion below reports.
    pool.deleted.clear();

    db.deleteObject(project);
    EXPECT_TRUE(project->isDeleted());
    EXPECT_TRUE(running->isDeleted());
    EXPECT_TRUE(open->isDeleted());
    EXPECT_FALSE(invoicedTimer->isDeleted());
    // A running timer has to leave the pool when it is deleted, or the pool would go on with an
    // object that is gone.
    EXPECT_TRUE(pool.running.isEmpty());
    EXPECT_TRUE(pool.deleted.contains(running));
    EXPECT_FALSE(pool.deleted.contains(invoicedTimer));

    QVProject *second = make<QVProject>("Project");
    QVTimer *t = make<QVTimer>("Timer");
    t->setProject(second);
    // A null among the objects is passed over, and the project beside it is still deleted together
    // with its timer.
    db.deleteObjects({second, nullptr});
    EXPECT_TRUE(t->isDeleted());
    db.deleteObjects({}); // only processes pending changes
    db.deleteObject(nullptr);
}

// An invoice must not be left without a template: when its own is deleted it moves to one that
// remains, and when none remains the stock templates are brought in again.
TEST_F(DatabaseTest, DeletingTemplatesMovesTheirInvoices)
{
    const platform::ObjectList templates = db.getTemplates();
    ASSERT_EQ(templates.size(), 2);
    QVInvoice *a = db.createInvoice();
    // A new invoice takes the first template, which is why deleting `templates[0]` concerns this
    // one.
    ASSERT_EQ(a->relatedObject(QStringLiteral("template")), templates[0]);
    db.deleteObject(templates[0]);
    EXPECT_EQ(doc.removedTemplates, platform::ObjectList({templates[0]}));
    EXPECT_EQ(a->relatedObject(QStringLiteral("template")), templates[1]);

    // The last one: the stock templates come again.
    db.deleteObject(templates[1]);
    platform::ManagedObject *now = a->relatedObject(QStringLiteral("template"));
    ASSERT_NE(now, nullptr);
    // The name is that of the first stock template again, but the object must be a new one and not
    // the deleted one revived.
    EXPECT_NE(now, templates[1]);
    EXPECT_EQ(templateName(now), QStringLiteral("Stock A"));
    EXPECT_EQ(db.getTemplates().size(), 2);
}

// A timer counts as unassigned only if it has neither a project nor an invoice; either one alone
// is enough to keep it.
TEST_F(DatabaseTest, DeleteUnassignedTimersKeepsTimersWithAProjectOrInvoice)
{
    QVTimer *loose = make<QVTimer>("Timer");
    QVTimer *onProject = make<QVTimer>("Timer");
    onProject->setProject(make<QVProject>("Project"));
    QVTimer *onInvoice = make<QVTimer>("Timer");
    onInvoice->setInvoice(invoice("1", 1));
    db.deleteUnassignedTimers();
    EXPECT_TRUE(loose->isDeleted());
    EXPECT_FALSE(onProject->isDeleted());
    EXPECT_FALSE(onInvoice->isDeleted());
}

TEST_F(DatabaseTest, DefaultCurrencyRatesAndConversion)
{
    // Both are made as default on purpose. Only one may hold the flag, and EUR, made first, keeps
    // it.
    QVCurrency *eur = currency("EUR", true);
    QVCurrency *usd = currency("USD", true);
    EXPECT_EQ(db.getDefaultCurrency(), eur);
    // `value_or(true)` makes a missing flag fail too: it has to be there and be false.
    EXPECT_FALSE(usd->isDefault().value_or(true));

    EXPECT_EQ(db.getCurrencyRateFromCurrency(eur, eur), nullptr);
    EXPECT_EQ(db.getCurrencyRateFromCurrency(eur, nullptr), nullptr);
    // A rate is made at the first request for a pair and found from then on. Each direction has a
    // rate of its own, and the same currency twice or a null gives none, so the store holds
    // exactly 2 after all these calls.
    QVCurrencyRate *there = db.getCurrencyRateFromCurrency(eur, usd);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(db.getCurrencyRateFromCurrency(eur, usd), there);
    QVCurrencyRate *back = db.getCurrencyRateFromCurrency(usd, eur);
    EXPECT_NE(back, there);
    EXPECT_EQ(db.fetchEntityCustom(QStringLiteral("CurrencyRate")).size(), 2);

    // Even without a conversion the amount is rounded to two places, with a half going up: 1.005
    // becomes 1.01.
    EXPECT_EQ(db.getDecimalNumber(dec("1.005"), eur, eur), dec("1.01"));
    EXPECT_EQ(db.getDecimalNumber(dec("10"), eur, usd), dec("10")); // no rate yet
    there->setOneFromInTo(dec("1.1"));
    // 10.01 times 1.1 is 11.011, which is rounded to 11.01.
    EXPECT_EQ(db.getDecimalNumber(dec("10.01"), eur, usd), dec("11.01"));
}

TEST_F(DatabaseTest, LastProjectFallsBackToTheFirstByNameAndRemembersIt)
{
    QVPreferences *preferences = db.getPreferences();
    doc.settings = preferences;
    // Without a project nothing is remembered either, so the stored ID stays empty.
    EXPECT_EQ(db.getLastProject(), nullptr);
    EXPECT_TRUE(preferences->lastProjectID().isEmpty());

    // B is made before "a", so the fallback can't pass by taking the first one created; ignoring
    // case, "a" comes first by name.
    QVProject *b = make<QVProject>("Project");
    b->setName(QStringLiteral("B"));
    QVProject *a = make<QVProject>("Project");
    a->setName(QStringLiteral("a"));
    preferences->setLastProjectID(QStringLiteral("x-qvdb://stale/Project/p999"));
    // The stored ID leads to no object. The first project by name is returned and its ID replaces
    // the stale one, so later calls find it directly.
    EXPECT_EQ(db.getLastProject(), a);
    EXPECT_EQ(preferences->lastProjectID(), a->objectID().URIText());
    preferences->setLastProjectID(b->objectID().URIText());
    EXPECT_EQ(db.getLastProject(), b);
}

namespace {

// Turns a list of objects into the texts `read` gives for them, so that a whole order can be
// compared at once and a failure prints readable names instead of pointers.
template <typename T, typename Read>
QStringList texts(const QList<T *> &objects, Read read)
{
    QStringList list;
    // A null entry becomes a visible mark, which fails the comparison instead of crashing in
    // `read`.
    for (T *object : objects)
        list << (object ? read(object) : QStringLiteral("<null>"));
    return list;
}

} // namespace

// Every sorted query of both data accesses, each checked by its whole order
// on data where every key of the sort decides somewhere: ties on the first
// key, case, digits inside names, absent values.
TEST_F(DatabaseTest, EverySortedQueryGivesItsWholeOrder)
{
    platform::Context *ctx = context.get();
    for (const char *name : {"project 10", "Beta", "Project 9", "beta 2", "alpha"})
        make<QVProject>("Project")->setName(QString::fromLatin1(name));
    const auto projectName = [](QVProject *p) { return p->name(); };

    QVClient *client = make<QVClient>("Client");
    QVProject *project = make<QVProject>("Project");
    // This project serves as the invoice filter below but is also a row of the project queries,
    // which is why "zeta" ends their expected order.
    project->setName(QStringLiteral("zeta"));
    struct InvoiceRow {
        const char *number;
        std::optional<double> due;
        bool archived;
        qint64 status;
        bool ofClient;
    };
    // Three rows tie at 200 and two archived ones at 50, so the number decides there. "B" is the
    // only one given to the project, and "a" the only live row here with a status other than 2.
    const InvoiceRow invoiceRows[] = {
        {"9", 200, false, 2, true},    {"10", 200, false, 2, true}, {"B", 300, false, 2, false},
        {"a", 200, false, 1, true},    {"old", 100, false, 2, true}, {"none", std::nullopt, false, 2, true},
        {"x2", 50, true, 2, true},     {"X1", 50, true, 2, true},   {"y", 60, true, 3, true},
    };
    for (const InvoiceRow &row : invoiceRows) {
        QVInvoice *i = invoice(row.number, row.due, row.archived);
        i->setStatus(row.status);
        if (row.ofClient)
            i->setClient(client);
        else
            i->setProject(project);
    }
    const auto number = [](QVInvoice *i) { return i->identification(); };

    struct RecurringRow {
        const char *number;
        std::optional<double> date;
    };
    // "b" and "B" share a date, so that the case of the number decides between them, and "m" has
    // no date.
    for (const RecurringRow &row : {RecurringRow{"b", 100}, RecurringRow{"B", 100}, RecurringRow{"a", 200},
                                    RecurringRow{"z", 50}, RecurringRow{"m", std::nullopt}}) {
        QVRecurringInvoice *r = make<QVRecurringInvoice>("RecurringInvoice");
        r->setIdentification(QString::fromLatin1(row.number));
        r->setDate(row.date ? std::optional<platform::Date>(platform::Date(*row.date)) : std::nullopt);
    }
    const auto recurringNumber = [](QVRecurringInvoice *r) { return r->identification(); };

    for (const char *name : {"client 10", "Bob", "Client 9", "alice"}) {
        QVClient *c = make<QVClient>("Client");
        // The value comes first and the key second.
        c->setValueForKey(QString::fromLatin1(name), QStringLiteral("fullName"));
    }
    client->setValueForKey(QStringLiteral("Carl"), QStringLiteral("fullName"));
    const auto displayName = [](QVClient *c) { return c->displayName(); };

    // Code and title give different orders on purpose, so a query sorting by the wrong one of the
    // two can't pass. The numbers 9 and 10 show whether digits are compared as text or as numbers.
    for (const auto &[code, title] : {std::pair{"usd", "US dollar"}, std::pair{"EUR", "euro"},
                                      std::pair{"X10", "Coin 10"}, std::pair{"x9", "coin 9"}}) {
        QVCurrency *c = currency(code);
        c->setTitle(QString::fromLatin1(title));
    }
    const auto code = [](QVCurrency *c) { return c->code(); };

    // The cast gives the null pointer the type of the other entries; a bare `nullptr` would keep
    // the list from having one element type. It stands for a tax without a name.
    for (const char *name : {"VAT", "tax 10", "gst", "Tax 9", static_cast<const char *>(nullptr)}) {
        QVTax *t = make<QVTax>("Tax");
        t->setName(name ? QString::fromLatin1(name) : QString());
    }
    // A null name would compare equal to an empty one, so it is given a mark that shows in the
    // expected lists.
    const auto taxName = [](QVTax *t) { return t->name().isNull() ? QStringLiteral("<none>") : t->name(); };

    struct TimerRow {
        const char *name;
        double updated;
        bool invoiced;
    };
    // Has a due date of 1 but no client, project or status set here. It therefore stands between
    // "old" and "none" among the live invoices and is missing from the queries for status 2.
    QVInvoice *billed = invoice("billed", 1);
    const TimerRow timerRows[] = {{"t10", 10, false}, {"t40", 40, true}, {"t30", 30, false}, {"t20", 20, false},
                                  {"t50", 50, true}};
    for (const TimerRow &row : timerRows) {
        QVTimer *t = make<QVTimer>("Timer");
        t->setName(QString::fromLatin1(row.name));
        if (row.invoiced)
            t->setInvoice(billed);
        t->setUpdateDate(platform::Date(row.updated)); // last, as every change stamps it
    }
    const auto timerName = [](QVTimer *t) { return t->name(); };

    // `actual` is filled while the table is built, so all queries have run on the same data before
    // the first comparison.
    struct Case {
        const char *query;
        QStringList actual;
        QStringList expected;
    };
    const QStringList byFileBrowser = {"alpha", "Beta", "beta 2", "Project 9", "project 10", "zeta"};
    // Due date latest first, then the number as text ("10" before "9", "B" before "a").
    const QStringList live = {"B", "10", "9", "a", "old", "billed", "none"};
    const QStringList archived = {"y", "X1", "x2"};
    // Unlike the due date of ordinary invoices, this date runs upward: none, 50, 100 twice, 200.
    // Between the two at 100, "B" stands before "b".
    const QStringList recurring = {"m", "z", "B", "b", "a"};
    const QStringList timers = {"t50", "t40", "t30", "t20", "t10"};
    // Passing `billed` as a filter shows again that an object other than a client or project
    // doesn't narrow the query. For clients, currencies and taxes the two data accesses have
    // different expected orders, since only the context one reads digits as numbers: it puts "Tax
    // 9" before "tax 10", `db` the other way round.
    const Case cases[] = {
        {"projects by name", texts(db.getProjectsSortedByName(), projectName), byFileBrowser},
        {"projects by name in context", texts(QVContextDatabase::getProjectsSortedByNameInContext(ctx), projectName),
         byFileBrowser},
        {"invoices", texts(db.getInvoicesSortedByDueDate(), number),
         {"B", "10", "9", "a", "old", "y", "X1", "x2", "billed", "none"}},
        {"live invoices", texts(db.getInvoicesSortedByDueDateInArchive(false), number), live},
        {"archived invoices", texts(db.getInvoicesSortedByDueDateInArchive(true), number), archived},
        {"live invoices of a client", texts(db.getInvoicesSortedByDueDateInArchive(false, client), number),
         {"10", "9", "a", "old", "none"}},
        {"live invoices of a project", texts(db.getInvoicesSortedByDueDateInArchive(false, project), number), {"B"}},
        {"live invoices of anything else", texts(db.getInvoicesSortedByDueDateInArchive(false, billed), number), live},
        {"sent live invoices", texts(db.getInvoicesSortedByDueDateInArchiveWithStatus(false, 2), number),
         {"B", "10", "9", "old", "none"}},
        {"sent archived invoices of a client",
         texts(db.getInvoicesSortedByDueDateInArchiveWithStatus(true, 2, client), number), {"X1", "x2"}},
        {"invoices in context", texts(QVContextDatabase::getInvoicesSortedByDueDateInContext(ctx), number),
         {"B", "10", "9", "a", "old", "y", "X1", "x2", "billed", "none"}},
        {"live invoices in context", texts(QVContextDatabase::getInvoicesSortedByDueDateInArchive(false, ctx), number),
         live},
        {"archived invoices of a client in context",
         texts(QVContextDatabase::getInvoicesSortedByDueDateInArchive(true, client, ctx), number), archived},
        {"sent live invoices in context",
         texts(QVContextDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(false, 2, ctx), number),
         {"B", "10", "9", "old", "none"}},
        {"sent live invoices of a client in context",
         texts(QVContextDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(false, 2, client, ctx), number),
         {"10", "9", "old", "none"}},
        // Date first (none first), then the number as text.
        {"recurring invoices by date", texts(db.getRecurringInvoicesSortedByDate(), recurringNumber), recurring},
        {"recurring invoices by date in context",
         texts(QVContextDatabase::getRecurringInvoicesSortedByDateInContext(ctx), recurringNumber), recurring},
        // The data access compares ignoring case only; the context one like a file browser.
        {"clients by name", texts(db.getClientsSortedByDisplayName(), displayName),
         {"alice", "Bob", "Carl", "client 10", "Client 9"}},
        {"clients by name in context", texts(QVContextDatabase::getClientsSortedByDisplayNameInContext(ctx), displayName),
         {"alice", "Bob", "Carl", "Client 9", "client 10"}},
        {"currencies by code", texts(db.getCurrenciesSortedByCode(), code), {"EUR", "usd", "X10", "x9"}},
        {"currencies by code in context", texts(QVContextDatabase::getCurrenciesSortedByCodeInContext(ctx), code),
         {"EUR", "usd", "x9", "X10"}},
        {"currencies by title", texts(db.getCurrenciesSortedByTitle(), code), {"X10", "x9", "EUR", "usd"}},
        {"currencies by title in context", texts(QVContextDatabase::getCurrenciesSortedByTitleInContext(ctx), code),
         {"x9", "X10", "EUR", "usd"}},
        {"taxes by name", texts(db.getTaxesSortedByName(), taxName), {"<none>", "gst", "tax 10", "Tax 9", "VAT"}},
        {"taxes by name in context", texts(QVContextDatabase::getTaxesSortedByNameInContext(ctx), taxName),
         {"<none>", "gst", "Tax 9", "tax 10", "VAT"}},
        // Latest change first.
        {"timers", texts(db.getAllTimersByUpdateDate(), timerName), timers},
        {"timers in context", texts(QVContextDatabase::getAllTimersByUpdateDateInContext(ctx), timerName), timers},
        {"three timers", texts(db.getAllTimersByUpdateDateWithLimit(3), timerName), timers.mid(0, 3)},
        {"three timers in context", texts(QVContextDatabase::getAllTimersByUpdateDateWithLimit(3, ctx), timerName),
         timers.mid(0, 3)},
        {"uninvoiced timers", texts(db.getAllUninvoicedTimersByUpdateDateWithLimit(0), timerName), {"t30", "t20", "t10"}},
        {"two uninvoiced timers", texts(db.getAllUninvoicedTimersByUpdateDateWithLimit(2), timerName), {"t30", "t20"}},
        {"two uninvoiced timers in context",
         texts(QVContextDatabase::getAllUninvoicedTimersByUpdateDateWithLimit(2, ctx), timerName), {"t30", "t20"}},
    };
    // Goes on after a mismatch, so one run names each query whose order is wrong.
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.query;
}
