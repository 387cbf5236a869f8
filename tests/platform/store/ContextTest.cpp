/*
 * Drives a Context over a store file: objects are inserted, changed, linked, deleted, undone and
 * saved, and the outcome is read back through fetches, relationships and stored values. Each test
 * builds its own TestStore, so no rows or undo actions pass from one test to the next. Several
 * tests close and reopen the store to make the answer come from the file instead of from objects
 * in memory. Pointers taken before such a close are not used after it; an object ID or a new fetch
 * leads back to the row. Second contexts on the same store play the concurrent reader or writer,
 * and private-queue ones do their object work inside performAndWait.
 */
#include "TestModel.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Connection.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueException.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace platform;
using namespace storetest;

namespace {

// Passes no StoreError to the context, so a fetch that fails looks the same here as one that
// matches nothing. Tests that care about the difference call executeFetchRequest themselves.
ObjectList fetch(Context &c, const QString &entity, const QString &format = QString(),
                 const QVariantList &args = QVariantList(), const QList<SortDescriptor> &sorts = {})
{
    FetchRequest r(entity);
    // Without a format the request keeps no predicate at all, which is how callers ask for the
    // whole entity while still passing sorts.
    if (!format.isEmpty())
        r.setPredicate(Predicate::predicateWithFormat(format, args));
    r.setSortDescriptors(sorts);
    return c.executeFetchRequest(r);
}

// Keeps the order of the list, so comparing the result checks the sort order as well as the
// membership. Reading the value loads an object that is still a fault. An object without an
// identification gives an empty string and still takes its place in the list.
QStringList ids(const ObjectList &objects)
{
    QStringList out;
    for (ManagedObject *o : objects)
        out.append(o->valueForKey(QStringLiteral("identification")).toString());
    return out;
}

// Wraps the object as the QVariant form the store layer uses for object values. It serves as a
// predicate argument, as in "client == %@", and as the value when a to-one relationship is set
// through setValueForKey.
QVariant obj(ManagedObject *o)
{
    return StoreValues::fromObject(o);
}

} // namespace

// Writes one value of several types, drops the context and the store, and reads the row again
// through the object's URI. Whatever the second half sees has therefore gone through the file,
// apart from what the model and the awake hooks supply.
TEST(Context, ValuesSurviveSaveAndReopenWithTheirTypes)
{
    TestStore t;
    ASSERT_TRUE(t.context);
    ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
    ManagedObject *folder = t.insert(QStringLiteral("Folder"));
    inv->setValueForKey(QStringLiteral("A-1 ü"), QStringLiteral("identification"));
    // The trailing zero is the point: the check after reopening compares the text "0.10", which a
    // round trip through a binary floating-point number would turn into 0.1.
    inv->setValueForKey(QVariant::fromValue(Decimal::fromString(QStringLiteral("0.10"))), QStringLiteral("discount"));
    inv->setValueForKey(QVariant::fromValue(Date(1234.5)), QStringLiteral("dueDate"));
    inv->setValueForKey(3, QStringLiteral("status"));
    // This value is expected to be gone after the reopen, so it separates attributes that are
    // written to the file from those that live with the object in memory.
    inv->setValueForKey(QStringLiteral("not stored"), QStringLiteral("scratch"));
    folder->setValueForKey(0.25, QStringLiteral("ratio"));
    folder->setValueForKey(1.5f, QStringLiteral("width"));
    folder->setValueForKey(QVariantMap{{QStringLiteral("k"), 1}}, QStringLiteral("look"));
    // Taken before the save on purpose. The same ID has to lead to the row afterwards, so the key
    // must be settled at insertion and must not change when the row is written.
    const ObjectID id = inv->objectID();
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    // The ID is rebuilt from its URI because the old context is gone. Dereferencing the result
    // relies on the URI resolving, which holds as the same file, with the same store identifier,
    // is open again.
    ManagedObject *again = t.context->existingObjectWithID(*t.context->managedObjectIDForURIRepresentation(id.URIRepresentation()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("A-1 ü"));
    EXPECT_EQ(again->valueForKey(QStringLiteral("discount")).value<Decimal>().toString(), QStringLiteral("0.10"));
    EXPECT_EQ(again->valueForKey(QStringLiteral("dueDate")).value<Date>(), Date(1234.5));
    EXPECT_EQ(again->valueForKey(QStringLiteral("status")).toLongLong(), 3);
    EXPECT_EQ(again->valueForKey(QStringLiteral("archived")), QVariant(false)); // the model default
    EXPECT_FALSE(again->valueForKey(QStringLiteral("scratch")).isValid());
    EXPECT_EQ(again->valueForKey(QStringLiteral("date")).value<Date>(), Date(1000.0)); // set by awakeFromInsert
    EXPECT_EQ(again->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Invoice A-1 ü"));
    // Eight values have been read by now, yet the object was loaded once, so the hook must have
    // run a single time and not once per read.
    EXPECT_EQ(static_cast<TestInvoice *>(again)->awakeFromFetchCount, 1);
    ManagedObject *f = fetch(*t.context, QStringLiteral("Folder")).value(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->valueForKey(QStringLiteral("ratio")).toDouble(), 0.25);
    // The width went in as a float and has to come out as one. Checking the value alone would not
    // show a widening to double, because 1.5 is exact in both types.
    EXPECT_EQ(f->valueForKey(QStringLiteral("width")).metaType().id(), QMetaType::Float);
    EXPECT_EQ(f->valueForKey(QStringLiteral("look")).toMap().value(QStringLiteral("k")).toLongLong(), 1);
    // A key the entity does not have is an error on reading and on writing alike, not an invalid
    // QVariant or a silently ignored assignment.
    EXPECT_THROW(f->valueForKey(QStringLiteral("nope")), KeyValueException);
    EXPECT_THROW(f->setValueForKey(1, QStringLiteral("nope")), KeyValueException);
}

// Sets a relationship from its to-one side and then from its to-many side, and expects the other
// side to follow in both cases, first with objects in memory and then with objects read back from
// the file.
TEST(Context, InversesFollowEveryChange)
{
    TestStore t;
    ManagedObject *a = t.insert(QStringLiteral("Client"));
    ManagedObject *b = t.insert(QStringLiteral("Client"));
    ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
    inv->setRelatedObject(a, QStringLiteral("client"));
    EXPECT_EQ(a->relatedObjects(QStringLiteral("invoices")), ObjectList{inv});
    // Adding the invoice to b is also a removal from a, because an invoice has one client. The
    // next two checks cover both halves: the to-one side names b, and a's set has become empty.
    b->addRelatedObject(inv, QStringLiteral("invoices"));
    EXPECT_EQ(inv->relatedObject(QStringLiteral("client")), b);
    EXPECT_TRUE(a->relatedObjects(QStringLiteral("invoices")).isEmpty());
    ASSERT_TRUE(t.context->save());
    // From the store, through faults.
    t.close();
    t.open();
    ObjectList clients = fetch(*t.context, QStringLiteral("Client"));
    ASSERT_EQ(clients.size(), 2);
    // The fetch has no sort, so the test does not rely on which client comes first; it tells them
    // apart by the count of their invoices.
    ManagedObject *withInvoice = clients[0]->relatedObjectCount(QStringLiteral("invoices")) ? clients[0] : clients[1];
    ManagedObject *without = withInvoice == clients[0] ? clients[1] : clients[0];
    ManagedObject *invoice = withInvoice->relatedObjects(QStringLiteral("invoices")).value(0);
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(invoice->relatedObject(QStringLiteral("client")), withInvoice);
    // A change made before the other side was ever loaded is still seen there.
    invoice->setRelatedObject(without, QStringLiteral("client"));
    EXPECT_EQ(without->relatedObjects(QStringLiteral("invoices")), ObjectList{invoice});
    EXPECT_TRUE(withInvoice->relatedObjects(QStringLiteral("invoices")).isEmpty());
    // Set-mutation hooks reach the invoice when an item joins it from the item's side.
    auto *typed = static_cast<TestInvoice *>(invoice);
    // Loading and relinking the invoice may have recorded events already. Clearing the list makes
    // sure that the one found below comes from the item joining.
    typed->events.clear();
    ManagedObject *item = t.insert(QStringLiteral("Material"));
    item->setRelatedObject(invoice, QStringLiteral("invoice"));
    EXPECT_TRUE(typed->events.contains(QStringLiteral("set:items:1")));
}

// Covers three outcomes of a deletion: dependents deleted with their owner, a dependent that stays
// with its link cleared, and a cascade over a relationship that has no inverse to follow back. The
// links are saved first, so the rules work on stored rows and the result can be checked in the
// file too.
TEST(Context, DeleteRulesApplyWhenPendingChangesAreProcessed)
{
    TestStore t;
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
    ManagedObject *pay = t.insert(QStringLiteral("Payment"));
    ManagedObject *item = t.insert(QStringLiteral("Timer"));
    ManagedObject *folder = t.insert(QStringLiteral("Folder"));
    ManagedObject *row = t.insert(QStringLiteral("Material"));
    inv->setRelatedObject(client, QStringLiteral("client"));
    inv->addRelatedObject(pay, QStringLiteral("payments"));
    inv->addRelatedObject(item, QStringLiteral("items"));
    folder->addRelatedObject(row, QStringLiteral("rows"));
    ASSERT_TRUE(t.context->save());

    t.context->deleteObject(inv);
    t.context->deleteObject(folder);
    // deleteObject only marks the work to be done. The object stays in its context until
    // processPendingChanges applies the delete rules, and code that runs in between can still
    // reach it.
    EXPECT_EQ(inv->managedObjectContext(), t.context.get()); // not processed yet
    t.context->processPendingChanges();
    EXPECT_EQ(inv->managedObjectContext(), nullptr);
    EXPECT_TRUE(pay->isDeleted());                                   // cascade
    EXPECT_FALSE(item->isDeleted());                                 // nullify
    EXPECT_EQ(item->relatedObject(QStringLiteral("invoice")), nullptr);
    EXPECT_TRUE(client->relatedObjects(QStringLiteral("invoices")).isEmpty());
    EXPECT_TRUE(row->isDeleted()); // cascade through a relationship without inverse
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    EXPECT_TRUE(fetch(*t.context, QStringLiteral("Invoice")).isEmpty());
    EXPECT_TRUE(fetch(*t.context, QStringLiteral("Payment")).isEmpty());
    // The timer was unlinked and not deleted, so it is the one row left. It is found through Item
    // because a fetch of an entity takes in its sub-entities; the material row went with its
    // folder.
    EXPECT_EQ(fetch(*t.context, QStringLiteral("Item")).size(), 1);
}

// Several changes of different kinds made before one call of processPendingChanges must arrive as
// a single notification whose three lists do not overlap.
TEST(Context, ObjectsDidChangeNotificationCarriesTheThreeSets)
{
    TestStore t;
    ManagedObject *kept = t.insert(QStringLiteral("Client"));
    ManagedObject *gone = t.insert(QStringLiteral("Client"));
    // Saves both clients before the observer is added. Otherwise they would still count as
    // inserted, and changing or deleting them would not show up under the updated and deleted
    // keys.
    ASSERT_TRUE(t.context->save());
    QList<QVariantMap> seen;
    // Registered for this context alone, so notifications posted by another context would not be
    // counted. The callback holds a reference to the local list, which is why the observer is
    // removed again before the test ends.
    auto token = NotificationCenter::defaultCenter().addObserver(
        Context::ObjectsDidChangeNotification, t.context.get(),
        [&](const Notification &n) { seen.append(n.userInfo); });
    ManagedObject *added = t.insert(QStringLiteral("Client"));
    kept->setValueForKey(QStringLiteral("x"), QStringLiteral("name"));
    t.context->deleteObject(gone);
    ManagedObject *transient = t.insert(QStringLiteral("Client"));
    t.context->deleteObject(transient); // inserted and deleted in one event: in neither set
    t.context->processPendingChanges();
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].value(Context::InsertedObjectsKey).value<ObjectList>(), ObjectList{added});
    EXPECT_EQ(seen[0].value(Context::UpdatedObjectsKey).value<ObjectList>(), ObjectList{kept});
    EXPECT_EQ(seen[0].value(Context::DeletedObjectsKey).value<ObjectList>(), ObjectList{gone});
}

// Works in two halves: first saved rows, where the predicate, the sort and the choice of
// sub-entities decide the answer, then the same fetches with unsaved changes that have to be
// merged into what the store returns.
TEST(Context, FetchesSeeUnsavedChangesAndHonourSubEntities)
{
    TestStore t;
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    // The due dates run against the numbers: N1 gets 400, N2 300, N3 200 and N4 100, so sorting by
    // date gives N4, N3, N2, N1. N1 and N3 belong to the client, N2 is the archived one, and N4 is
    // the recurring invoice.
    for (int i = 1; i <= 4; ++i) {
        ManagedObject *inv = t.insert(i == 4 ? QStringLiteral("RecurringInvoice") : QStringLiteral("Invoice"));
        inv->setValueForKey(QStringLiteral("N%1").arg(i), QStringLiteral("identification"));
        inv->setValueForKey(QVariant::fromValue(Date(100.0 * (5 - i))), QStringLiteral("dueDate"));
        inv->setValueForKey(i == 2, QStringLiteral("archived"));
        inv->setRelatedObject(i % 2 ? client : nullptr, QStringLiteral("client"));
    }
    ASSERT_TRUE(t.context->save());
    const QList<SortDescriptor> byDue{SortDescriptor(QStringLiteral("dueDate"))};
    EXPECT_EQ(ids(fetch(*t.context, QStringLiteral("Invoice"), {}, {}, byDue)), (QStringList{"N4", "N3", "N2", "N1"}));

    // Templates leave sub-entities out unless asked; custom fetches include them.
    auto templ = t.model->fetchRequestFromTemplateWithName(QStringLiteral("allInvoices"), {});
    ASSERT_TRUE(templ);
    templ->setIncludesSubentities(false);
    templ->setSortDescriptors(byDue);
    EXPECT_EQ(ids(t.context->executeFetchRequest(*templ)), (QStringList{"N3", "N2", "N1"}));
    auto byClient = t.model->fetchRequestFromTemplateWithName(
        QStringLiteral("isArchivedInvoicesByClient"),
        {{QStringLiteral("param1"), false}, {QStringLiteral("param2"), obj(client)}});
    byClient->setSortDescriptors(byDue);
    // N2 and N4 have no client, and N2 is archived besides, so the two parameters leave N3 (200)
    // before N1 (400).
    EXPECT_EQ(ids(t.context->executeFetchRequest(*byClient)), (QStringList{"N3", "N1"}));
    EXPECT_FALSE(t.model->fetchRequestFromTemplateWithName(QStringLiteral("noSuchTemplate"), {}));
    // A variable left unbound fails the fetch: an empty list and an error.
    auto unbound = t.model->fetchRequestFromTemplateWithName(QStringLiteral("isArchivedInvoices"), {});
    // The request is passed an error object because the empty list alone could also mean that
    // nothing matched; the code is what tells the two apart.
    StoreError error;
    EXPECT_TRUE(t.context->executeFetchRequest(*unbound, &error).isEmpty());
    EXPECT_EQ(error.code(), StoreError::InvalidRequest);

    // Unsaved: a new match, a changed row that no longer matches, a deletion.
    ObjectList all = fetch(*t.context, QStringLiteral("Invoice"), {}, {}, byDue);
    // The new invoice has no due date and sorts ahead of the dated ones. After the three changes
    // the client has N5 and N3: N1 has left it in memory though its row still names it, and N4 is
    // marked for deletion.
    ManagedObject *fresh = t.insert(QStringLiteral("Invoice"));
    fresh->setValueForKey(QStringLiteral("N5"), QStringLiteral("identification"));
    fresh->setRelatedObject(client, QStringLiteral("client"));
    all[3]->setRelatedObject(nullptr, QStringLiteral("client")); // N1
    t.context->deleteObject(all[0]);                             // N4
    EXPECT_EQ(ids(fetch(*t.context, QStringLiteral("Invoice"), QStringLiteral("client == %@"), {obj(client)}, byDue)),
              (QStringList{"N5", "N3"}));
    FetchRequest limited(QStringLiteral("Invoice"));
    limited.setSortDescriptors(byDue);
    // Offset and limit have to count in the merged answer, not in the stored rows. Merged, the
    // order is N5, N3, N2, N1; skipping one and taking two gives N3 and N2. Cutting the rows
    // before the merge would give a different pair.
    limited.setFetchLimit(2);
    limited.setFetchOffset(1);
    EXPECT_EQ(ids(t.context->executeFetchRequest(limited)), (QStringList{"N3", "N2"}));
    EXPECT_TRUE(fetch(*t.context, QStringLiteral("NoSuchEntity")).isEmpty());
}

// The URI carries the store's identifier as its host, so an ID from one store is refused by
// another even when both have the same model and may hold a row with the same key.
TEST(Context, ObjectURIsResolveOnlyInTheirOwnStore)
{
    TestStore one;
    TestStore two;
    ManagedObject *client = one.insert(QStringLiteral("Client"));
    const QUrl uri = client->objectID().URIRepresentation();
    EXPECT_EQ(uri.scheme(), QStringLiteral("x-qvdb"));
    EXPECT_EQ(uri.host(), one.store->identifier());
    EXPECT_EQ(uri.path(), QStringLiteral("/Client/p%1").arg(client->objectID().key()));
    ASSERT_TRUE(one.context->managedObjectIDForURIRepresentation(uri));
    EXPECT_EQ(one.context->objectWithID(*one.context->managedObjectIDForURIRepresentation(uri)), client);
    EXPECT_FALSE(two.context->managedObjectIDForURIRepresentation(uri));
    // Each text breaks one part of the form: the key zero, an entity the model does not have, a
    // key without its "p", an extra path component, another scheme, and a number of twenty nines,
    // which is too large for 64 bits.
    for (const char *bad : {"x-qvdb://%1/Client/p0", "x-qvdb://%1/Nothing/p1", "x-qvdb://%1/Client/1",
                            "x-qvdb://%1/Client/p1/x", "http://%1/Client/p1", "x-qvdb://%1/Client/p99999999999999999999"})
        EXPECT_FALSE(one.context->managedObjectIDForURIRepresentation(QUrl(QString::fromLatin1(bad).arg(one.store->identifier()))))
            << bad;
    // The ID stays the same through the save; an unknown key resolves to nothing.
    const ObjectID before = client->objectID();
    ASSERT_TRUE(one.context->save());
    EXPECT_EQ(client->objectID(), before);
    // An ID can be built for a key that has no row. existingObjectWithID has to check for the row
    // and answer null instead of handing out an object for it.
    EXPECT_EQ(one.context->existingObjectWithID(one.store->objectIDFor(one.model->entityNamed("Client"), 999)), nullptr);
}

// Follows two named groups, an edit and a deletion, back and forth through the undo and redo
// stacks. The comparisons are on pointers: an undone deletion must revive the very object, since
// callers may still hold it.
TEST(Context, UndoAndRedoRestoreValuesRelationshipsAndTheSameDeletedObject)
{
    TestStore t;
    UndoManager *undo = t.context->undoManager();
    ASSERT_NE(undo, nullptr);
    // Keeps the set-up off the undo stack. The pending changes are processed before registration
    // is switched on again, so that nothing left over from the set-up is recorded later; canUndo
    // being false confirms it.
    undo->disableUndoRegistration();
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
    inv->setValueForKey(QStringLiteral("A"), QStringLiteral("identification"));
    inv->setRelatedObject(client, QStringLiteral("client"));
    ManagedObject *pay = t.insert(QStringLiteral("Payment"));
    pay->setRelatedObject(inv, QStringLiteral("invoice"));
    t.context->processPendingChanges();
    undo->enableUndoRegistration();
    EXPECT_FALSE(undo->canUndo());

    undo->beginUndoGrouping();
    undo->setActionName(QStringLiteral("Edit"));
    inv->setValueForKey(QStringLiteral("B"), QStringLiteral("identification"));
    undo->endUndoGrouping();
    undo->beginUndoGrouping();
    undo->setActionName(QStringLiteral("Delete"));
    t.context->deleteObject(inv);
    // No call of processPendingChanges follows, yet the payment is deleted in the next check. The
    // delete rules must therefore have run by the time the group closes, which also puts their
    // effects into this group.
    undo->endUndoGrouping();
    EXPECT_TRUE(pay->isDeleted());
    EXPECT_TRUE(client->relatedObjects(QStringLiteral("invoices")).isEmpty());

    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Delete"));
    // One undo takes back the whole group: the deletion itself, the cascade to the payment and the
    // invoice's removal from the client's set.
    undo->undo();
    EXPECT_FALSE(inv->isDeleted());
    EXPECT_EQ(inv->managedObjectContext(), t.context.get());
    EXPECT_FALSE(pay->isDeleted());
    EXPECT_EQ(client->relatedObjects(QStringLiteral("invoices")), ObjectList{inv}); // the same object
    EXPECT_EQ(inv->relatedObjects(QStringLiteral("payments")), ObjectList{pay});
    EXPECT_TRUE(static_cast<TestInvoice *>(inv)->snapshotEvents & ManagedObject::UndoDeletion);
    undo->undo();
    EXPECT_EQ(inv->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("A"));
    EXPECT_EQ(undo->redoActionName(), QStringLiteral("Edit"));
    undo->redo();
    EXPECT_EQ(inv->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("B"));
    undo->redo();
    EXPECT_TRUE(inv->isDeleted());
    EXPECT_TRUE(pay->isDeleted());
    // Undo after the deletion was saved brings the same object back into the store.
    ASSERT_TRUE(t.context->save());
    undo->undo();
    ASSERT_TRUE(t.context->save());
    EXPECT_EQ(fetch(*t.context, QStringLiteral("Invoice")), ObjectList{inv});
    t.close();
    t.open();
    ObjectList reread = fetch(*t.context, QStringLiteral("Invoice"));
    ASSERT_EQ(reread.size(), 1);
    // Reads the links from the file, to show that the relationships of the revived objects were
    // written along with their values.
    EXPECT_EQ(reread[0]->relatedObjectCount(QStringLiteral("payments")), 1);
    EXPECT_NE(reread[0]->relatedObject(QStringLiteral("client")), nullptr);
}

// An undone insertion leaves the object outside the context but alive, so that redo can put the
// same one back. Rollback then has to clear an edit, an insertion and a deletion in one go.
TEST(Context, UndoOfAnInsertionAndRollback)
{
    TestStore t;
    UndoManager *undo = t.context->undoManager();
    undo->beginUndoGrouping();
    ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
    undo->endUndoGrouping();
    undo->undo();
    // An object that was inserted and undone leaves no trace: it has no context, the context
    // reports no changes, and a fetch that merges unsaved objects does not find it.
    EXPECT_EQ(inv->managedObjectContext(), nullptr);
    EXPECT_FALSE(t.context->hasChanges());
    EXPECT_TRUE(fetch(*t.context, QStringLiteral("Invoice")).isEmpty());
    undo->redo();
    EXPECT_EQ(fetch(*t.context, QStringLiteral("Invoice")), ObjectList{inv});

    ASSERT_TRUE(t.context->save());
    inv->setValueForKey(QStringLiteral("changed"), QStringLiteral("identification"));
    ManagedObject *extra = t.insert(QStringLiteral("Client"));
    t.context->deleteObject(inv);
    t.context->rollback();
    EXPECT_FALSE(t.context->hasChanges());
    EXPECT_FALSE(inv->isDeleted());
    // The invoice was saved before it had an identification, so going back to the saved state
    // means no value at all, not an empty text.
    EXPECT_FALSE(inv->valueForKey(QStringLiteral("identification")).isValid());
    EXPECT_EQ(extra->managedObjectContext(), nullptr);
    // Rollback also has to empty the undo stack. Actions recorded before it refer to states that
    // the context no longer holds.
    EXPECT_FALSE(undo->canUndo());
}

// Changes made with no group open start a group by themselves, which stays open until the event
// loop goes idle. What happens in one event is therefore undone as one step.
TEST(Context, ImplicitGroupPerEventClosesWhenIdle)
{
    TestStore t;
    UndoManager *undo = t.context->undoManager();
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    client->setValueForKey(QStringLiteral("x"), QStringLiteral("name"));
    EXPECT_EQ(undo->groupingLevel(), 1);
    {
        QEventLoop loop; // the loop goes idle once
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(undo->groupingLevel(), 0);
    client->setValueForKey(QStringLiteral("y"), QStringLiteral("name"));
    undo->undo(); // closes the open implicit group first, then undoes it
    EXPECT_EQ(client->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("x"));
    // The insertion and the first name were made before the loop ran, so they share a group. This
    // single undo removes both, and the client ends up outside the context.
    undo->undo();
    EXPECT_EQ(client->managedObjectContext(), nullptr);
}

// Two contexts change different values of the same row and the other one saves first. The policy
// decides whether the later save is refused or goes through, and in neither case may a change be
// lost.
TEST(Context, MergePolicyDecidesWhatAConcurrentSaveDoes)
{
    TestStore t;
    ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
    ASSERT_TRUE(t.context->save());
    inv->setValueForKey(QStringLiteral("main"), QStringLiteral("identification"));

    // A background context changes another value of the same row and saves.
    auto background = Context::create(t.store, Context::ConcurrencyType::PrivateQueue);
    ASSERT_TRUE(background);
    bool saved = false;
    // performAndWait blocks until the work is done, which makes it possible to capture locals by
    // reference and to ask the main context's object for its ID from inside.
    background->performAndWait([&] {
        ManagedObject *same = background->existingObjectWithID(inv->objectID());
        // A failed ASSERT inside the lambda returns from the lambda alone. The flag then stays
        // false, and the check after the call stops the test.
        ASSERT_NE(same, nullptr);
        same->setValueForKey(QVariant::fromValue(Decimal(42)), QStringLiteral("total"));
        saved = background->save();
    });
    ASSERT_TRUE(saved);

    StoreError error;
    // Under this policy a row rewritten since it was read is a conflict, even though the two
    // contexts touched different values. The refused save keeps the unsaved changes, which lets
    // the same context try again under another policy.
    t.context->setMergePolicy(Context::MergePolicy::Error);
    EXPECT_FALSE(t.context->save(&error));
    EXPECT_EQ(error.code(), StoreError::Conflict);
    EXPECT_TRUE(t.context->hasChanges()); // nothing lost
    // Overwriting is done per value: the main context writes the identification it changed and
    // does not put its old total back over the 42.
    t.context->setMergePolicy(Context::MergePolicy::Overwrite);
    ASSERT_TRUE(t.context->save(&error)) << error.message().toStdString();
    // The background context was created on this store, so it is released before the store is
    // closed.
    background.reset();
    t.close();
    t.open();
    ManagedObject *reread = fetch(*t.context, QStringLiteral("Invoice")).value(0);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("main"));
    EXPECT_EQ(reread->valueForKey(QStringLiteral("total")).value<Decimal>(), Decimal(42)); // both survive
}

// A private-queue context runs its work away from the application's thread and reads the store,
// not the memory of other contexts. The main context's unsaved name must not show through.
TEST(Context, PrivateContextReadsTheLastCommitOnItsOwnThread)
{
    TestStore t;
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    client->setValueForKey(QStringLiteral("saved"), QStringLiteral("name"));
    ASSERT_TRUE(t.context->save());
    client->setValueForKey(QStringLiteral("unsaved"), QStringLiteral("name"));
    auto background = Context::create(t.store, Context::ConcurrencyType::PrivateQueue);
    QString seen;
    bool otherThread = false;
    background->performAndWait([&] {
        otherThread = QThread::currentThread() != qApp->thread();
        ObjectList clients = background->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
        seen = clients.value(0) ? clients.value(0)->valueForKey(QStringLiteral("name")).toString() : QString();
    });
    EXPECT_TRUE(otherThread);
    EXPECT_EQ(seen, QStringLiteral("saved"));
    // A private-queue context comes without an undo manager, so code shared between both kinds of
    // context has to allow for null here.
    EXPECT_EQ(background->undoManager(), nullptr);
}

// Changes made with no group open go into the implicit group of the event;
// closing it and undoing must take back all of them, delete rules included.
TEST(Context, ImplicitGroupUndoesDeletionsValuesAndRelationshipsThenRedoes)
{
    TestStore t;
    UndoManager *undo = t.context->undoManager();
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    ManagedObject *other = t.insert(QStringLiteral("Client"));
    client->setValueForKey(QStringLiteral("first"), QStringLiteral("name"));
    ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
    inv->setValueForKey(QStringLiteral("A"), QStringLiteral("identification"));
    inv->setRelatedObject(client, QStringLiteral("client"));
    ManagedObject *pay = t.insert(QStringLiteral("Payment"));
    pay->setRelatedObject(inv, QStringLiteral("invoice"));
    // Saving, closing the event group and emptying the stack give a clean start: the rows exist,
    // the grouping level is back to 0, and canUndo can later prove that a step left exactly one
    // group.
    ASSERT_TRUE(t.context->save());
    undo->closeEventGroup();
    undo->removeAllActions();

    // One change with the two states to check. The loop calls expectChanged after the change and
    // after redo, and expectOriginal after each undo. A step has to hold in both passes, so its
    // change must work again from the restored state.
    struct Step {
        const char *name;
        std::function<void()> change;
        std::function<void()> expectChanged;
        std::function<void()> expectOriginal;
    };
    // The steps share the same objects and depend on their predecessor having been fully undone:
    // the second step needs the payment that the first one deleted, and the attribute step needs
    // the invoice back.
    const std::vector<Step> steps{
        {"deletion with a nullify rule",
         [&] { t.context->deleteObject(pay); },
         [&] {
             EXPECT_TRUE(pay->isDeleted());
             EXPECT_TRUE(inv->relatedObjects(QStringLiteral("payments")).isEmpty());
         },
         [&] {
             EXPECT_FALSE(pay->isDeleted());
             EXPECT_EQ(pay->managedObjectContext(), t.context.get());
             EXPECT_EQ(pay->relatedObject(QStringLiteral("invoice")), inv);
             EXPECT_EQ(inv->relatedObjects(QStringLiteral("payments")), ObjectList{pay});
         }},
        {"deletion with a cascade",
         [&] { t.context->deleteObject(inv); },
         [&] {
             EXPECT_TRUE(inv->isDeleted());
             EXPECT_TRUE(pay->isDeleted());
             EXPECT_TRUE(client->relatedObjects(QStringLiteral("invoices")).isEmpty());
         },
         [&] {
             EXPECT_FALSE(inv->isDeleted());
             EXPECT_FALSE(pay->isDeleted());
             EXPECT_EQ(client->relatedObjects(QStringLiteral("invoices")), ObjectList{inv});
             EXPECT_EQ(inv->relatedObjects(QStringLiteral("payments")), ObjectList{pay});
         }},
        {"attribute",
         [&] { inv->setValueForKey(QStringLiteral("B"), QStringLiteral("identification")); },
         [&] { EXPECT_EQ(inv->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("B")); },
         [&] { EXPECT_EQ(inv->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("A")); }},
        {"to-one with inverse",
         [&] { inv->setRelatedObject(other, QStringLiteral("client")); },
         [&] {
             EXPECT_EQ(other->relatedObjects(QStringLiteral("invoices")), ObjectList{inv});
             EXPECT_TRUE(client->relatedObjects(QStringLiteral("invoices")).isEmpty());
         },
         [&] {
             EXPECT_EQ(inv->relatedObject(QStringLiteral("client")), client);
             EXPECT_EQ(client->relatedObjects(QStringLiteral("invoices")), ObjectList{inv});
             EXPECT_TRUE(other->relatedObjects(QStringLiteral("invoices")).isEmpty());
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // The first pass processes the changes before the group is closed, the second leaves that
        // to closeEventGroup. Both must record the same group, delete rules included.
        for (bool process : {true, false}) {
            step.change();
            if (process)
                t.context->processPendingChanges();
            // Processing pending changes records the effects but does not close the implicit
            // group; that takes closeEventGroup or the idle event loop.
            EXPECT_EQ(undo->groupingLevel(), 1);
            undo->closeEventGroup();
            EXPECT_EQ(undo->groupingLevel(), 0);
            step.expectChanged();
            ASSERT_TRUE(undo->canUndo());
            undo->undo();
            step.expectOriginal();
            ASSERT_TRUE(undo->canRedo());
            undo->redo();
            step.expectChanged();
            // The second undo returns to the starting state for the next pass. With the stack
            // empty afterwards, the whole change is shown to have been one group and not several.
            undo->undo();
            step.expectOriginal();
            EXPECT_FALSE(undo->canUndo());
            EXPECT_EQ(undo->groupingLevel(), 0);
        }
    }
    // What undo brought back saves as it was.
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    ObjectList invoices = fetch(*t.context, QStringLiteral("Invoice"));
    ASSERT_EQ(invoices.size(), 1);
    EXPECT_EQ(invoices[0]->relatedObjectCount(QStringLiteral("payments")), 1);
    ManagedObject *owner = invoices[0]->relatedObject(QStringLiteral("client"));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("first"));
}

// A to-many relationship first read after unsaved changes holds what the
// store has, less the members that left, plus the inserted and changed
// objects that point at it now.
TEST(Context, RelationshipsReadLateSeeEveryUnsavedMember)
{
    TestStore t;
    ManagedObject *a = t.insert(QStringLiteral("Invoice"));
    ManagedObject *b = t.insert(QStringLiteral("Invoice"));
    a->setValueForKey(QStringLiteral("A"), QStringLiteral("identification"));
    b->setValueForKey(QStringLiteral("B"), QStringLiteral("identification"));
    QList<ManagedObject *> saved;
    // i0 and i1 belong to A, i2 and i3 to B, and the entities alternate between Material and
    // Timer, so the relationship has to collect members of both sub-entities.
    for (int i = 0; i < 4; ++i) {
        ManagedObject *item = t.insert(i % 2 ? QStringLiteral("Timer") : QStringLiteral("Material"));
        item->setValueForKey(QStringLiteral("i%1").arg(i), QStringLiteral("name"));
        item->setRelatedObject(i < 2 ? a : b, QStringLiteral("invoice"));
    }
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    auto byName = [&](const QString &name) {
        return fetch(*t.context, QStringLiteral("Item"), QStringLiteral("name == %@"), {name}).value(0);
    };
    // Sorts the names because the test is about who belongs to the relationship, not about the
    // order in which stored and unsaved members are joined.
    auto names = [](const ObjectList &objects) {
        QStringList out;
        for (ManagedObject *o : objects)
            out.append(o->valueForKey(QStringLiteral("name")).toString());
        out.sort();
        return out;
    };
    // i3 is deliberately not fetched. It must still turn up under B, and that can come from its
    // stored row alone.
    ManagedObject *i0 = byName(QStringLiteral("i0"));
    ManagedObject *i1 = byName(QStringLiteral("i1"));
    ManagedObject *i2 = byName(QStringLiteral("i2"));
    ASSERT_TRUE(i0 && i1 && i2);
    ManagedObject *invA = i0->relatedObject(QStringLiteral("invoice"));
    ManagedObject *invB = i2->relatedObject(QStringLiteral("invoice"));
    ASSERT_TRUE(invA && invB && invA != invB);

    // Neither invoice has read its items yet.
    i0->setRelatedObject(nullptr, QStringLiteral("invoice"));             // leaves A
    i1->setValueForKey(QStringLiteral("i1 changed"), QStringLiteral("name")); // stays, changed
    i2->setRelatedObject(invA, QStringLiteral("invoice"));                 // moves from B to A
    ManagedObject *fresh = t.insert(QStringLiteral("Material"));
    fresh->setValueForKey(QStringLiteral("new"), QStringLiteral("name"));
    fresh->setRelatedObject(invA, QStringLiteral("invoice"));
    // Joins A and then moves to B while neither set has been read. It must be listed once, under
    // B, so the late read has to go by where the object points now and not by the moves it made.
    ManagedObject *wandered = t.insert(QStringLiteral("Material"));
    wandered->setRelatedObject(invA, QStringLiteral("invoice"));
    wandered->setRelatedObject(invB, QStringLiteral("invoice"));
    wandered->setValueForKey(QStringLiteral("wandered"), QStringLiteral("name"));
    // Inserted, linked and deleted before it was ever saved. It points at A for a while, but may
    // not appear among A's items.
    ManagedObject *gone = t.insert(QStringLiteral("Material"));
    gone->setRelatedObject(invA, QStringLiteral("invoice"));
    t.context->deleteObject(gone);
    t.context->processPendingChanges();

    // A loses i0, keeps i1 under its new name, and gains i2 and the new item. B loses i2, keeps
    // the unread i3 and gains the wandering one.
    const QStringList expectA{"i1 changed", "i2", "new"};
    const QStringList expectB{"i3", "wandered"};
    EXPECT_EQ(names(invA->relatedObjects(QStringLiteral("items"))), expectA);
    EXPECT_EQ(names(invB->relatedObjects(QStringLiteral("items"))), expectB);
    ASSERT_TRUE(t.context->save());
    // Saved, the store agrees, and later reads in the same context too.
    t.close();
    t.open();
    ObjectList invoices = fetch(*t.context, QStringLiteral("Invoice"), {}, {},
                                {SortDescriptor(QStringLiteral("identification"))});
    ASSERT_EQ(invoices.size(), 2);
    EXPECT_EQ(names(invoices[0]->relatedObjects(QStringLiteral("items"))), expectA);
    EXPECT_EQ(names(invoices[1]->relatedObjects(QStringLiteral("items"))), expectB);
}

// A changed object knows better than a row that another context rewrote
// since it was read where it belongs.
TEST(Context, RelationshipsReadLateTrustAChangedMemberOverItsRow)
{
    TestStore t;
    ManagedObject *a = t.insert(QStringLiteral("Invoice"));
    ManagedObject *b = t.insert(QStringLiteral("Invoice"));
    ManagedObject *item = t.insert(QStringLiteral("Material"));
    item->setRelatedObject(b, QStringLiteral("invoice"));
    const ObjectID aID = a->objectID();
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    ManagedObject *mine = fetch(*t.context, QStringLiteral("Item")).value(0);
    ASSERT_NE(mine, nullptr);
    // Reading the relationship here fixes what this context knows: the item belongs to B. The
    // other context rewrites the row after this point.
    ManagedObject *invB = mine->relatedObject(QStringLiteral("invoice"));
    ManagedObject *invA = t.context->objectWithID(aID);
    auto other = Context::create(t.store, Context::ConcurrencyType::Confinement);
    ManagedObject *theirs = other->existingObjectWithID(mine->objectID());
    ASSERT_NE(theirs, nullptr);
    theirs->setRelatedObject(other->existingObjectWithID(aID), QStringLiteral("invoice"));
    ASSERT_TRUE(other->save());
    // Changing the name is enough to make the item a changed object, though its invoice was not
    // touched. From now on its own link to B counts, while its row says A.
    mine->setValueForKey(QStringLiteral("changed here"), QStringLiteral("name"));
    // A query for B's rows no longer returns the item, and one for A's rows does. The late read
    // has to add it to the first and drop it from the second.
    EXPECT_EQ(invB->relatedObjects(QStringLiteral("items")), ObjectList{mine});
    EXPECT_TRUE(invA->relatedObjects(QStringLiteral("items")).isEmpty());
}

// Whether a fetch merges unsaved objects is decided per table; every change,
// its undoing and its saving must keep that decision right.
TEST(Context, FetchesFollowChangesOfTheirOwnTableOnly)
{
    TestStore t;
    QList<ManagedObject *> invoices;
    // The due dates are 100, 200 and 300, so the bound of 250 used below takes in N1 and N2 as
    // stored.
    for (int i = 1; i <= 3; ++i) {
        ManagedObject *inv = t.insert(QStringLiteral("Invoice"));
        inv->setValueForKey(QStringLiteral("N%1").arg(i), QStringLiteral("identification"));
        inv->setValueForKey(QVariant::fromValue(Date(100.0 * i)), QStringLiteral("dueDate"));
        invoices.append(inv);
    }
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    ASSERT_TRUE(t.context->save());
    const QList<SortDescriptor> byDue{SortDescriptor(QStringLiteral("dueDate"))};
    auto dueOrder = [&] { return ids(fetch(*t.context, QStringLiteral("Invoice"), {}, {}, byDue)); };
    auto early = [&] {
        return ids(fetch(*t.context, QStringLiteral("Invoice"), QStringLiteral("dueDate < %@"),
                         {QVariant::fromValue(Date(250.0))}, byDue));
    };

    // An unsaved change to a client must leave the answer for invoices as it is, since no invoice
    // has changed.
    client->setValueForKey(QStringLiteral("other table"), QStringLiteral("name"));
    EXPECT_EQ(dueOrder(), (QStringList{"N1", "N2", "N3"}));
    // N3 moves from 300 to 50 in memory only. It must come first, and it must pass the condition
    // "dueDate < 250", which its stored row fails.
    invoices[2]->setValueForKey(QVariant::fromValue(Date(50.0)), QStringLiteral("dueDate"));
    EXPECT_EQ(dueOrder(), (QStringList{"N3", "N1", "N2"}));
    EXPECT_EQ(early(), (QStringList{"N3", "N1", "N2"}));
    t.context->rollback();
    EXPECT_EQ(dueOrder(), (QStringList{"N1", "N2", "N3"}));
    EXPECT_EQ(early(), (QStringList{"N1", "N2"}));

    // A due date of 1 would put this invoice at the front if it were still counted after its
    // deletion.
    ManagedObject *passing = t.insert(QStringLiteral("Invoice"));
    passing->setValueForKey(QVariant::fromValue(Date(1.0)), QStringLiteral("dueDate"));
    t.context->deleteObject(passing);
    t.context->processPendingChanges(); // never saved: simply gone
    EXPECT_EQ(dueOrder(), (QStringList{"N1", "N2", "N3"}));
    // The next fetch leaves the invoice out although no one has processed the pending deletion
    // yet. The undo then has to bring it back into the answer without reviving the passing one,
    // which belongs to the same event.
    t.context->deleteObject(invoices[0]);
    EXPECT_EQ(dueOrder(), (QStringList{"N2", "N3"}));
    t.context->undoManager()->undo();
    EXPECT_EQ(dueOrder(), (QStringList{"N1", "N2", "N3"}));
    // Once saved, N1 is ordered by its stored 900: it moves to the end and drops out of the early
    // list, leaving N2 with 200. The fetch has nothing left to merge, as hasChanges confirms.
    invoices[0]->setValueForKey(QVariant::fromValue(Date(900.0)), QStringLiteral("dueDate"));
    ASSERT_TRUE(t.context->save());
    EXPECT_FALSE(t.context->hasChanges());
    EXPECT_EQ(dueOrder(), (QStringList{"N2", "N3", "N1"}));
    EXPECT_EQ(early(), (QStringList{"N2"}));
}

// Reads share one transaction between boundaries; no read may miss a save
// made in this process, and others' writes show from the next boundary on.
TEST(Context, ReadsSeeTheLastCommit)
{
    TestStore t;
    ManagedObject *x = t.insert(QStringLiteral("Client"));
    ManagedObject *y = t.insert(QStringLiteral("Client"));
    x->setValueForKey(QStringLiteral("x"), QStringLiteral("name"));
    y->setValueForKey(QStringLiteral("y"), QStringLiteral("name"));
    const ObjectID yID = y->objectID();
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    auto clientNamed = [&](const QString &name) {
        return fetch(*t.context, QStringLiteral("Client"), QStringLiteral("name == %@"), {name}).size();
    };
    // Loads x and starts a read, but leaves y unread. That matters below, where y must take its
    // name from the background context's commit and not from the moment this read began.
    ASSERT_EQ(clientNamed(QStringLiteral("x")), 1); // a read is under way

    // Another context of this process saves: seen at once, by fetches and faults.
    auto background = Context::create(t.store, Context::ConcurrencyType::PrivateQueue);
    bool saved = false;
    background->performAndWait([&] {
        background->existingObjectWithID(yID)->setValueForKey(QStringLiteral("y2"), QStringLiteral("name"));
        background->insertNewObjectForEntityForName(QStringLiteral("Client"))
            ->setValueForKey(QStringLiteral("z"), QStringLiteral("name"));
        saved = background->save();
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(clientNamed(QStringLiteral("z")), 1);
    EXPECT_EQ(t.context->objectWithID(yID)->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("y2"));

    // Its own saves, including to tables it read before.
    ManagedObject *w = t.insert(QStringLiteral("Client"));
    w->setValueForKey(QStringLiteral("w"), QStringLiteral("name"));
    ASSERT_TRUE(t.context->save());
    // Drops what the context holds, so that the new client has to be found in the file and not
    // among the objects still in memory.
    t.context->reset();
    EXPECT_EQ(clientNamed(QStringLiteral("w")), 1);

    // Another program writes the file: seen after processing pending
    // changes, after the event loop went idle, and in a new unit of work of
    // a background context.
    StoreError error;
    // A connection of its own, outside the store, takes the part of another program: its commits
    // reach the contexts through the file and nothing tells them about it.
    auto program = Connection::open(t.path, Connection::Mode::ReadWrite, &error);
    ASSERT_TRUE(program) << error.message().toStdString();
    auto write = [&](const char *name) {
        // The key is taken 100 above the highest one in the table, and the entity number is copied
        // from an existing row, so the table must hold at least one client already.
        ASSERT_TRUE(program->exec("INSERT INTO \"Client\" (z_pk, z_ent, z_opt, name) VALUES ((SELECT max(z_pk) + 100 FROM "
                                  "\"Client\"), (SELECT z_ent FROM \"Client\" LIMIT 1), 1, '"
                                  + QByteArray(name) + "')"));
    };
    write("p1");
    t.context->processPendingChanges();
    EXPECT_EQ(clientNamed(QStringLiteral("p1")), 1);
    write("p2");
    {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(clientNamed(QStringLiteral("p2")), 1);
    qsizetype seen = 0;
    // This unit of work makes the background context read before p3 is written. Without it, the
    // next unit could find p3 just because it was the context's first read.
    background->performAndWait([&] { seen = background->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(); });
    write("p3");
    background->performAndWait([&] {
        FetchRequest r(QStringLiteral("Client"));
        r.setPredicate(Predicate::predicateWithFormat(QStringLiteral("name == %@"), {QStringLiteral("p3")}));
        seen = background->executeFetchRequest(r).size();
    });
    EXPECT_EQ(seen, 1);
    // The extra connection and the background context go first. SQLite removes the -wal file when
    // the last connection to the database closes, so one still open would make the final check
    // fail.
    program.reset();
    background.reset();
    // Nothing is left holding the file: it goes back to one file at rest.
    t.close();
    EXPECT_FALSE(QFileInfo::exists(t.path + QStringLiteral("-wal")));
}

// Reads the stored columns directly and checks the order of the rows, including the tie-break by
// key. The status of an invoice equals its position in the insertion order, so the lists below can
// be read as orders of keys.
TEST(Context, StoredValuesComeInTheOrderAskedForThenByKey)
{
    TestStore t;
    ManagedObject *first = t.insert(QStringLiteral("Client"));
    ManagedObject *second = t.insert(QStringLiteral("Client"));
    ASSERT_TRUE(t.context->save());
    // Invoices whose keys alternate between the two clients, one without a client.
    QList<ManagedObject *> invoices;
    // Statuses 0 and 2 go to the first client, 1 and 3 to the second, and 4 has none. Sorting by
    // client therefore has to pull the alternating keys apart.
    for (int i = 0; i < 5; ++i) {
        ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
        invoice->setValueForKey(i, QStringLiteral("status"));
        if (i < 4)
            invoice->setValueForKey(obj(i % 2 ? second : first), QStringLiteral("client"));
        invoices.append(invoice);
    }
    ASSERT_TRUE(t.context->save());
    // Marks failures in the result itself: -2 alone stands for a read that was refused, and -1 for
    // a row without a status, so neither can be mistaken for an empty table.
    const auto read = [&](const QList<SortDescriptor> &sorts, StoreError *error) {
        FetchRequest request(QStringLiteral("Invoice"));
        request.setSortDescriptors(sorts);
        QList<qint64> statuses;
        const bool ok = t.context->readStoredValues(request, {QStringLiteral("status")},
                                                    [&](const Context::StoredRow &row) {
                                                        statuses.append(row.integer(0).value_or(-1));
                                                    }, error);
        return ok ? statuses : QList<qint64>{-2};
    };
    StoreError error;
    EXPECT_EQ(read({}, &error), (QList<qint64>{0, 1, 2, 3, 4}));
    // By the client's key (none first, as SQLite orders it), then by key.
    EXPECT_EQ(read({SortDescriptor(QStringLiteral("client"))}, &error), (QList<qint64>{4, 0, 2, 1, 3}));
    // Both sorts run downwards: the second client with 3 and 1, then the first with 2 and 0, and
    // the invoice without a client last, since none sorts lowest.
    EXPECT_EQ(read({SortDescriptor(QStringLiteral("client"), false), SortDescriptor(QStringLiteral("status"), false)},
                   &error),
              (QList<qint64>{3, 1, 2, 0, 4}));
    // Stored decimals are texts to SQLite, and a to-many relationship has no column: neither can order rows.
    for (const char *key : {"discount", "payments", "title"}) {
        SCOPED_TRACE(key);
        // A fresh error for each key keeps the code of the previous round from satisfying the
        // check.
        error = StoreError();
        EXPECT_EQ(read({SortDescriptor(QLatin1String(key))}, &error), QList<qint64>{-2});
        EXPECT_EQ(error.code(), StoreError::InvalidRequest);
    }
}

// A sorted fetch gives the order SQLite gives the stored rows (none first,
// ties by key), whether the context has read the rows before or not, with
// and without a condition, loaded at once or left as faults. The texts
// include characters on both sides of the surrogates, which UTF-16 and
// UTF-8 order differently: one beyond the Basic Multilingual Plane lies in
// a row that the condition leaves out.
TEST(Context, SortedFetchesGiveTheStoresOrderWhetherTheRowsAreLoadedOrNot)
{
    TestStore t;
    const QDateTime base(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    // The list repeats every eight invoices, which gives many ties for the key to settle. The null
    // entry leaves the identification unset. U+FF21 lies above the surrogates, so it sorts after
    // an emoji in UTF-16 but before it in UTF-8.
    const QStringList names{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("\u00e9"),
                            QString(), QStringLiteral("ab"), QStringLiteral("\uff21"), QStringLiteral("a\uff21")};
    for (int i = 0; i < 60; ++i) {
        ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
        invoice->setValueForKey(i, QStringLiteral("status"));
        // Every seventh invoice stays without a date, and the others share eleven days, so sorting
        // by due date meets missing values as well as ties.
        if (i % 7)
            invoice->setValueForKey(base.addDays((i * 13) % 11), QStringLiteral("dueDate"));
        if (i == 3)
            invoice->setValueForKey(QString::fromUcs4(U"a\U0001F600"), QStringLiteral("identification"));
        else if (!names[i % names.size()].isNull())
            invoice->setValueForKey(names[i % names.size()], QStringLiteral("identification"));
    }
    ASSERT_TRUE(t.context->save());
    // The rows are edited below through SQLite itself, so the store is closed first and opened
    // again once that connection is gone.
    t.close();
    {
        // A number in the text column is stored as a text, and a text in
        // the number column orders after every number.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(t.path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "UPDATE \"Invoice\" SET identification = 10 WHERE status = 40;"
                               "UPDATE \"Invoice\" SET dueDate = 'soon' WHERE status = 5;"
                               // Reals below zero and both zeros, which tie.
                               "UPDATE \"Invoice\" SET dueDate = -86400.5 WHERE status IN (50, 52);"
                               "UPDATE \"Invoice\" SET dueDate = -0.0 WHERE status = 51;"
                               "UPDATE \"Invoice\" SET dueDate = 0.0 WHERE status IN (53, 54);"
                               "UPDATE \"Invoice\" SET dueDate = -1e300 WHERE status = 55;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    t.open();

    // A null condition means no predicate. The row count is checked before the orders are
    // compared, so that two equally short answers cannot pass: 60 invoices with "status >= 17"
    // leave 43, and "status < 8" without 5 leaves 7.
    struct Case {
        const char *condition;
        QList<SortDescriptor> sorts;
        qsizetype rows;
    };
    const QList<SortDescriptor> byName{SortDescriptor(QStringLiteral("identification"))};
    const Case cases[] = {
        {nullptr, {SortDescriptor(QStringLiteral("dueDate"))}, 60},
        {nullptr, {SortDescriptor(QStringLiteral("dueDate"), false)}, 60},
        {nullptr, {SortDescriptor(QStringLiteral("identification"), false), SortDescriptor(QStringLiteral("dueDate"))}, 60},
        {"status >= 17", {SortDescriptor(QStringLiteral("identification")), SortDescriptor(QStringLiteral("dueDate"), false)}, 43},
        {"status >= 17", {SortDescriptor(QStringLiteral("identification"), false)}, 43},
        {"status >= 6", {SortDescriptor(QStringLiteral("dueDate"), false), SortDescriptor(QStringLiteral("status"))}, 54},
        {"status >= 6", {SortDescriptor(QStringLiteral("dueDate")), SortDescriptor(QStringLiteral("identification"), false)}, 54},
        {"status >= 6", {SortDescriptor(QStringLiteral("dueDate"), false)}, 54},
        // Both sides of the surrogates, and beyond.
        {"status < 8 AND status != 5", byName, 7},
    };
    // With 0 the objects come loaded, with 7 they come as faults and are loaded in groups as their
    // values are read. Both ways must give the same order.
    for (int batch : {0, 7}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.condition ? c.condition : "all");
            SCOPED_TRACE(batch);
            // Reopening for each case gives a context that has not read a row yet, which the first
            // of the two fetches below depends on.
            t.close();
            t.open();
            FetchRequest request(QStringLiteral("Invoice"));
            request.setFetchBatchSize(quint64(batch));
            if (c.condition)
                request.setPredicate(Predicate::predicateWithFormat(QString::fromLatin1(c.condition)));
            request.setSortDescriptors(c.sorts);
            QList<qint64> stored;
            StoreError error;
            // Gives the order to compare with. It comes from the stored rows and is read before
            // the fetches, while no invoice has been loaded as an object.
            ASSERT_TRUE(t.context->readStoredValues(request, {QStringLiteral("status")},
                                                    [&](const Context::StoredRow &row) {
                                                        stored.append(row.integer(0).value_or(-1));
                                                    },
                                                    &error));
            ASSERT_EQ(stored.size(), c.rows);
            const auto statuses = [](const ObjectList &objects) {
                QList<qint64> out;
                for (ManagedObject *o : objects)
                    out.append(o->valueForKey(QStringLiteral("status")).toLongLong());
                return out;
            };
            // Nothing read yet, then every row read already.
            EXPECT_EQ(statuses(t.context->executeFetchRequest(request)), stored);
            // Reading the statuses above has loaded the objects. The same request now meets rows
            // the context already knows and must not order them differently.
            EXPECT_EQ(statuses(t.context->executeFetchRequest(request)), stored);
        }
    }
}

// A fetch with a batch size answers faults, in the store's order; touching
// one loads it and the ones after it in the answer, a batch at a time, with
// the values a plain fetch gives.
TEST(Context, ABatchedFetchLoadsItsFaultsABatchAtATime)
{
    TestStore t;
    for (int i = 0; i < 25; ++i) {
        ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
        invoice->setValueForKey(i, QStringLiteral("status"));
        invoice->setValueForKey(QStringLiteral("N%1").arg(i), QStringLiteral("identification"));
    }
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    // Sorted by falling status, position i of the answer holds the status 24 - i. This is how the
    // positions and values in the checks below belong together.
    FetchRequest request(QStringLiteral("Invoice"));
    request.setSortDescriptors({SortDescriptor(QStringLiteral("status"), false)});
    request.setFetchBatchSize(10);
    const ObjectList answer = t.context->executeFetchRequest(request);
    ASSERT_EQ(answer.size(), 25);
    // Draws the answer as one character per object, f for a fault and - for a loaded one. It asks
    // isFault and reads no value, so looking does not load anything.
    const auto faults = [&] {
        QString marks;
        for (ManagedObject *o : answer)
            marks += o->isFault() ? QLatin1Char('f') : QLatin1Char('-');
        return marks;
    };
    EXPECT_EQ(faults(), QString(25, QLatin1Char('f')));
    EXPECT_EQ(answer[3]->valueForKey(QStringLiteral("status")).toInt(), 21);
    // Touching position 3 loads ten objects, positions 3 to 12. The three before it stay faults,
    // because a batch runs forward from the object touched.
    EXPECT_EQ(faults(), QStringLiteral("fff----------ffffffffffff"));
    EXPECT_EQ(answer[20]->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("N4"));
    // From position 20 five objects are left, so this batch is cut short at the end of the answer
    // and does not wrap round to the faults before it.
    EXPECT_EQ(faults(), QStringLiteral("fff----------fffffff-----"));
    // A later answer takes over the faults it shares with this one.
    FetchRequest again = request;
    again.setSortDescriptors({SortDescriptor(QStringLiteral("status"))});
    const ObjectList second = t.context->executeFetchRequest(again);
    ASSERT_EQ(second.size(), 25);
    EXPECT_EQ(second[0], answer[24]);
    // In the rising order this object has position 0, and it was loaded with the short batch
    // above. Reading it starts no batch, so the marks stay as they were.
    EXPECT_EQ(second[0]->valueForKey(QStringLiteral("status")).toInt(), 0);
    EXPECT_EQ(faults(), QStringLiteral("fff----------fffffff-----")) << "the loaded ones come first in this answer";
    // Ten faults are left, with the statuses 5 to 11 and 22 to 24. The batch starts at 5 and
    // passes over the loaded 12 to 21 without counting them, so it reaches all ten. Counting
    // loaded objects would have stopped it at 14.
    EXPECT_EQ(second[5]->valueForKey(QStringLiteral("status")).toInt(), 5);
    EXPECT_EQ(faults(), QString(25, QLatin1Char('-'))) << "the ten faults left, from the sixth on in this answer";
    QList<int> statuses;
    for (ManagedObject *o : answer)
        statuses.append(o->valueForKey(QStringLiteral("status")).toInt());
    QList<int> expected;
    for (int i = 24; i >= 0; --i)
        expected.append(i);
    EXPECT_EQ(statuses, expected);

    // With unsaved changes in the table the answer is sorted in memory, every
    // object loaded.
    t.close();
    t.open();
    // One unsaved invoice is enough to change how the same request is answered. It has to be
    // sorted in among the stored ones, and its 99 puts it first.
    t.insert(QStringLiteral("Invoice"))->setValueForKey(99, QStringLiteral("status"));
    const ObjectList dirty = t.context->executeFetchRequest(request);
    ASSERT_EQ(dirty.size(), 26);
    EXPECT_EQ(dirty[0]->valueForKey(QStringLiteral("status")).toInt(), 99);
    // The last object is far beyond the first batch of ten, so finding it loaded shows that the
    // batch size did not apply to this answer.
    EXPECT_FALSE(dirty[25]->isFault());
}
