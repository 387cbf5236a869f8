/*
 * Builds a small object graph in one in-memory context, copies three of its four entities into a
 * second store with a different model, and checks which values and links arrive in the copies.
 */
#include "TestModel.h"

#include "platform/store/Copier.h"
#include "platform/store/FetchRequest.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace storetest;

TEST(Copier, CopiesChosenEntitiesWithTheRelationshipsAmongThem)
{
    TestStore source;
    ManagedObject *client = source.insert(QStringLiteral("Client"));
    client->setValueForKey(QStringLiteral("Acme"), QStringLiteral("name"));
    ManagedObject *inv = source.insert(QStringLiteral("RecurringInvoice"));
    inv->setValueForKey(QStringLiteral("R-1"), QStringLiteral("identification"));
    inv->setValueForKey(QStringLiteral("scratch"), QStringLiteral("scratch"));
    // This link leads out of the copied set, since Client is left off the list of entities below;
    // the invoice's copy must end up without it.
    inv->setRelatedObject(client, QStringLiteral("client"));
    ManagedObject *item = source.insert(QStringLiteral("Timer"));
    item->setValueForKey(90, QStringLiteral("seconds"));
    item->setRelatedObject(inv, QStringLiteral("invoice"));
    ManagedObject *folder = source.insert(QStringLiteral("Folder"));
    folder->addRelatedObject(item, QStringLiteral("rows"));
    ASSERT_TRUE(source.context->save());

    // The target model is an older one without "notes": shared attributes only.
    TestStore target(makeTestModel(QStringLiteral("1.0"), false));
    // The result maps the URI text of each source object's ID to its copy in the target context,
    // so copies are looked up by the originals' IDs.
    auto copies = Copier::copyObjectsWithEntities(
        QStringList{QStringLiteral("RecurringInvoice"), QStringLiteral("Timer"), QStringLiteral("Folder")},
        source.context.get(), target.context.get());
    // Four objects were inserted, and the client is the one not copied.
    EXPECT_EQ(copies.size(), 3);
    ManagedObject *invCopy = copies.value(inv->objectID().URIText());
    ManagedObject *itemCopy = copies.value(item->objectID().URIText());
    ASSERT_NE(invCopy, nullptr);
    ASSERT_NE(itemCopy, nullptr);
    EXPECT_EQ(invCopy->entity()->name(), QStringLiteral("RecurringInvoice"));
    EXPECT_EQ(invCopy->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("R-1"));
    EXPECT_FALSE(invCopy->valueForKey(QStringLiteral("scratch")).isValid()); // transient
    EXPECT_EQ(invCopy->relatedObject(QStringLiteral("client")), nullptr);    // not among the copied entities
    // Pointer equality shows that the link was remapped to the copy, not left on the source's
    // invoice.
    EXPECT_EQ(itemCopy->relatedObject(QStringLiteral("invoice")), invCopy);
    EXPECT_EQ(itemCopy->valueForKey(QStringLiteral("seconds")).toLongLong(), 90);
    EXPECT_EQ(copies.value(folder->objectID().URIText())->relatedObjects(QStringLiteral("rows")), ObjectList{itemCopy});
    EXPECT_TRUE(target.context->hasChanges()); // the caller saves
    // A fetch of Invoice also returns its RecurringInvoice objects, and copying has left the
    // original in the source.
    EXPECT_TRUE(source.context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice"))).contains(inv));
}
