// What the invoices screen puts on a drag pasteboard and what its importers
// make of dropped data: items of the invoice only, a client assigned or
// copied, invoices from another document, invoices from recurring ones, and
// data from anywhere that must change nothing.

#include "tests/app/QVDocumentTestFixture.h"

#include "kit/ZVConvert.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTimer.h"
#include "screens/invoices/QVInvoiceDropImporter.h"

namespace {

// Every test gets a new document in SetUp and drives importers built on its database. The helpers
// encode real objects with the importer's own writer, so most tests run a full round trip: objects
// to bytes, bytes back to objects.
class DropImporterTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use document and
        // db without checking them again.
        ASSERT_NE(document, nullptr);
        db = document->database();
        ASSERT_NE(db, nullptr);
    }

    QVInvoice *invoice(const QString &number)
    {
        QVInvoice *made = db->createInvoice();
        made->setIdentification(number);
        return made;
    }
    // Encodes through an importer on this document's database. The order of the list matters,
    // since tests match results to their sources by index.
    QByteArray dataOf(const QList<QVObject *> &objects) const
    {
        return QVInvoiceDropImporter(db).pasteboardDataFromObjects(objects);
    }
    // Every entity an importer could make, counted.
    QMap<QString, qsizetype> counts() const
    {
        // Keyed by entity name, so comparing two snapshots with one EXPECT_EQ covers all seven
        // entities and a failure shows which count moved.
        QMap<QString, qsizetype> all;
        for (const char *entity : {"Invoice", "RecurringInvoice", "Client", "Timer", "Material", "Project", "Inventory"})
            all.insert(QString::fromLatin1(entity), count(document, QString::fromLatin1(entity)));
        return all;
    }

    // Both are set in SetUp. db is taken from document, so it must not be used after that document
    // is gone.
    QVDocument *document = nullptr;
    QVDatabase *db = nullptr;
};

TEST_F(DropImporterTest, DragDataHoldsTheCopiesInSelectionOrder)
{
    QVInvoice *a = invoice(QStringLiteral("A-1"));
    QVInvoice *b = invoice(QStringLiteral("B-2"));
    QVInvoice *c = invoice(QStringLiteral("C-3"));
    // The selection C-3, A-1, B-2 follows neither the order of creation nor that of the numbers,
    // so sorting by either would fail the checks below.
    const QByteArray data = QVInvoiceDropImporter(db).pasteboardDataFromInvoices({c, a, b});
    const std::optional<QList<QVariantMap>> dictionaries = QVInvoiceDropImporter::copyDictionaries(data);
    // The optional is dereferenced from here on, which is undefined when it is empty, so the test
    // has to stop here if decoding fails.
    ASSERT_TRUE(dictionaries.has_value());
    ASSERT_EQ(dictionaries->size(), 3);
    // The expected dictionary is built afresh from the live invoice. This holds because nothing
    // changes the invoices between encoding and comparing.
    EXPECT_EQ((*dictionaries)[0], db->copyDictionaryForObject(c));
    EXPECT_EQ((*dictionaries)[1], db->copyDictionaryForObject(a));
    EXPECT_EQ((*dictionaries)[2], db->copyDictionaryForObject(b));
    EXPECT_EQ(ZVConvert::noOfItemsInEncodedArrayData(data), 3);
}

TEST_F(DropImporterTest, DroppedProjectItemsBelongToTheInvoiceOnly)
{
    QVProject *p = db->createProject();
    QVMaterial *m = db->createMaterial();
    m->setName(QStringLiteral("Paint"));
    m->setProject(p);
    QVTimer *t = db->createTimer();
    t->setName(QStringLiteral("Design"));
    t->setProject(p);
    // The first pass has an invoice without a project, the second one whose project is not p. The
    // cast gives both entries the same pointer type, without which the braced list would not
    // compile.
    for (QVProject *owner : {static_cast<QVProject *>(nullptr), db->createProject()}) {
        QVInvoice *a = invoice(QStringLiteral("A"));
        a->setProject(owner);
        const QList<QVItem *> added = QVInvoiceDropImporter(db).addItemToInvoice(a, dataOf({m, t}));
        ASSERT_EQ(added.size(), 2);
        EXPECT_EQ(added[0]->name(), QStringLiteral("Paint"));
        EXPECT_EQ(added[1]->name(), QStringLiteral("Design"));
        for (QVItem *item : added) {
            EXPECT_EQ(item->invoice(), a);
            // The source items have project p and, in the second pass, the invoice has a project
            // too. Neither may reach the new item.
            EXPECT_EQ(item->project(), nullptr) << "an item of the invoice only";
            EXPECT_NE(item, m);
        }
        // Each pass makes its own invoice, so the count is two both times and does not add up to
        // four.
        EXPECT_EQ(a->items().size(), 2);
    }
    // Checked after both passes, so two drops of the same material have left its project alone.
    EXPECT_EQ(m->project(), p) << "the dragged item stays where it was";
}

TEST_F(DropImporterTest, DroppedInventoryEntriesBecomeItemsOfTheInvoice)
{
    QVInventory *paint = db->createInventory();
    paint->setName(QStringLiteral("Paint"));
    // This flag picks the class of the item made from the entry: true gives a QVMaterial, false a
    // QVTimer, as the casts below check.
    paint->setIsMaterial(true);
    paint->setPrice(platform::Decimal::fromParts(1250, -2));
    QVInventory *hours = db->createInventory();
    hours->setName(QStringLiteral("Consulting"));
    hours->setIsMaterial(false);
    QVInvoice *a = invoice(QStringLiteral("A"));
    const QList<QVItem *> added = QVInvoiceDropImporter(db).addInventoryItemsToInvoice(a, dataOf({paint, hours}));
    ASSERT_EQ(added.size(), 2);
    EXPECT_NE(dynamic_cast<QVMaterial *>(added[0]), nullptr);
    EXPECT_NE(dynamic_cast<QVTimer *>(added[1]), nullptr);
    EXPECT_EQ(added[0]->name(), QStringLiteral("Paint"));
    EXPECT_EQ(added[0]->invoice(), a);
    EXPECT_EQ(added[1]->invoice(), a);
    // The data is good here, so the empty result comes from the null invoice alone.
    EXPECT_TRUE(QVInvoiceDropImporter(db).addInventoryItemsToInvoice(nullptr, dataOf({paint})).isEmpty());
}

TEST_F(DropImporterTest, AClientOfThisDocumentIsAssignedItselfOneFromAnotherIsCopied)
{
    QVClient *own = db->createClient();
    own->setCompanyValue(QStringLiteral("ACME Ltd."));
    own->setIsCompanyValue(true);
    QVInvoice *a = invoice(QStringLiteral("A"));
    // Counted after own exists, so this is the baseline for both halves: dropping own must leave
    // it unchanged, dropping the foreign client must add exactly one.
    const qsizetype clients = count(document, QStringLiteral("Client"));
    EXPECT_TRUE(QVInvoiceDropImporter(db).assignClientToInvoice(a, dataOf({own})));
    // Compares pointers: the dropped data has to lead back to the existing client, not to an equal
    // copy of it.
    EXPECT_EQ(a->client(), own);
    EXPECT_EQ(count(document, QStringLiteral("Client")), clients);

    QVDocument *other = newDocument(true);
    ASSERT_NE(other, nullptr);
    QVClient *foreign = other->database()->createClient();
    foreign->setCompanyValue(QStringLiteral("Globex"));
    foreign->setIsCompanyValue(true);
    // Written by an importer on the other document's database, as a drag started in that document
    // would be.
    const QByteArray data = QVInvoiceDropImporter(other->database()).pasteboardDataFromObjects({foreign});
    EXPECT_TRUE(QVInvoiceDropImporter(db).assignClientToInvoice(a, data));
    ASSERT_NE(a->client(), nullptr);
    EXPECT_NE(a->client(), foreign);
    EXPECT_EQ(a->client()->displayName(), QStringLiteral("Globex"));
    // An equal name is not enough. The copy must live in this document's context, or the invoice
    // would refer to an object of another document.
    EXPECT_EQ(a->client()->managedObjectContext(), document->managedObjectContext());
    EXPECT_EQ(count(document, QStringLiteral("Client")), clients + 1);

    // Two clients at once: none is assigned.
    QVClient *second = db->createClient();
    // A refused drop must also keep what was there: the client is still the Globex copy, neither
    // cleared nor replaced by the first of the two.
    EXPECT_FALSE(QVInvoiceDropImporter(db).assignClientToInvoice(a, dataOf({own, second})));
    EXPECT_EQ(a->client()->displayName(), QStringLiteral("Globex"));
    EXPECT_FALSE(QVInvoiceDropImporter(db).assignClientToInvoice(nullptr, dataOf({own})));
}

TEST_F(DropImporterTest, InvoicesFromAnotherDocumentJoinTheListedProjectOrClient)
{
    QVDocument *other = newDocument(true);
    ASSERT_NE(other, nullptr);
    QVInvoice *x = other->database()->createInvoice();
    x->setIdentification(QStringLiteral("X-1"));
    QVInvoice *y = other->database()->createInvoice();
    y->setIdentification(QStringLiteral("Y-2"));
    const QByteArray data = QVInvoiceDropImporter(other->database()).pasteboardDataFromInvoices({x, y});

    QVProject *p = db->createProject();
    // With no client given, the project is what the new invoices join. They come back in the order
    // of the data, X-1 before Y-2.
    const QList<QVInvoice *> added = QVInvoiceDropImporter(db).addInvoicesFromAnotherDocumentFromData(data, nullptr, p);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0]->identification(), QStringLiteral("X-1"));
    EXPECT_EQ(added[1]->identification(), QStringLiteral("Y-2"));
    for (QVInvoice *made : added) {
        EXPECT_EQ(made->project(), p);
        EXPECT_EQ(made->managedObjectContext(), document->managedObjectContext());
    }

    QVClient *client = db->createClient();
    // The same bytes are dropped a second time, now with a client and a project together. The
    // client wins and the project is left out.
    const QList<QVInvoice *> forClient =
        QVInvoiceDropImporter(db).addInvoicesFromAnotherDocumentFromData(data, client, p);
    ASSERT_EQ(forClient.size(), 2);
    EXPECT_EQ(forClient[0]->client(), client);
    EXPECT_EQ(forClient[0]->project(), nullptr) << "a client's list takes the client only";
}

TEST_F(DropImporterTest, EachRecurringInvoiceGivesAnInvoiceWithAFreshNumber)
{
    QVPreferences *preferences = document->preferences();
    ASSERT_NE(preferences, nullptr);
    // Each invoice made takes the current number and moves it on by one: the first gets 100, the
    // second 101, and 102 is left for the next.
    preferences->setNextInvoiceNumber(QStringLiteral("100"));
    QVRecurringInvoice *r1 = db->createRecurringInvoice();
    r1->setDate(platform::Date::fromSecondsSinceEpoch(1'767'607'200));
    r1->setRepeatInterval(2);
    // Left without a date or repeat interval of its own, unlike r1, and still expected to give an
    // invoice.
    QVRecurringInvoice *r2 = db->createRecurringInvoice();
    const QList<QVInvoice *> made = QVInvoiceDropImporter(db).createInvoiceFromRecurringData(dataOf({r1, r2}));
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0]->identification(), QStringLiteral("100"));
    EXPECT_EQ(made[1]->identification(), QStringLiteral("101"));
    EXPECT_EQ(preferences->nextInvoiceNumber(), QStringLiteral("102"));
    // A recurring invoice can pass as a QVInvoice, so the cast is needed to show that plain
    // invoices were made and not copies of the templates.
    for (QVInvoice *invoice : made)
        EXPECT_EQ(dynamic_cast<QVRecurringInvoice *>(invoice), nullptr);
}

TEST_F(DropImporterTest, DataFromAnywhereThatHoldsNoCopiesChangesNothing)
{
    QVInvoice *a = invoice(QStringLiteral("A"));
    QVClient *own = db->createClient();
    // The invoice starts with a client so that a failed drop which cleared it would be noticed,
    // not just one that set a wrong one.
    a->setClient(own);
    QVDocument *other = newDocument(true);
    ASSERT_NE(other, nullptr);
    QVClient *foreign = other->database()->createClient();
    // A dictionary of this document's shape whose link names the other
    // document's client and whose entity is unknown: nothing to build or find.
    QVariantMap foreignLink = other->database()->copyDictionaryForObject(foreign);
    // Replaces the entity written by copyDictionaryForObject, so the dictionary cannot be rebuilt
    // as a new client either.
    foreignLink.insert(QStringLiteral("entity"), QStringLiteral("NoSuchEntity"));

    // The inputs fail at different depths: bytes that do not decode, archives of the wrong shape,
    // and well-formed lists whose dictionaries lead to no object.
    const struct {
        const char *what;
        QByteArray data;
    } inputs[] = {
        {"no archive at all", QByteArrayLiteral("not an archive")},
        {"empty data", QByteArray()},
        {"an archive of a dictionary, not a list", ZVConvert::archiveObjectToData(QVariantMap{{"a", 1}})},
        {"a list of numbers and texts", ZVConvert::archiveObjectToData(QVariantList{1, QStringLiteral("x"), 2.5})},
        {"a dictionary of an unknown entity",
         ZVConvert::archiveObjectToData(QVariantList{QVariantMap{{QStringLiteral("entity"), QStringLiteral("Nope")}}})},
        {"a link into another document", ZVConvert::archiveObjectToData(QVariantList{foreignLink})},
        {"a truncated archive", dataOf({own}).left(20)},
    };
    // One importer serves all inputs, so anything it kept from one bad drop would show up in the
    // next.
    QVInvoiceDropImporter importer(db);
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.what);
        // Taken anew for each input, so a stray object is reported under the input that caused it.
        const QMap<QString, qsizetype> before = counts();
        EXPECT_TRUE(importer.addItemToInvoice(a, input.data).isEmpty());
        EXPECT_TRUE(importer.addInventoryItemsToInvoice(a, input.data).isEmpty());
        EXPECT_TRUE(importer.addInvoicesFromAnotherDocumentFromData(input.data, nullptr, nullptr).isEmpty());
        EXPECT_TRUE(importer.createInvoiceFromRecurringData(input.data).isEmpty());
        EXPECT_FALSE(importer.assignClientToInvoice(a, input.data));
        EXPECT_EQ(a->client(), own);
        EXPECT_EQ(counts(), before);
    }
    EXPECT_FALSE(QVInvoiceDropImporter::holdsCopyDictionaries(QByteArrayLiteral("junk")));
    // A valid archive of an empty list counts as holding nothing, the same as junk.
    EXPECT_FALSE(QVInvoiceDropImporter::holdsCopyDictionaries(ZVConvert::archiveObjectToData(QVariantList{})));
    // The counter-check: without it, a function that always answered false would pass.
    EXPECT_TRUE(QVInvoiceDropImporter::holdsCopyDictionaries(dataOf({own})));
}

} // namespace
