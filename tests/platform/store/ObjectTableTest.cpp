#include "TestModel.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/UndoManager.h"

#include <gtest/gtest.h>
#include <random>

using namespace platform;
using namespace storetest;

// Thousands of objects registered, dropped in random order and brought back
// by undo: every object the context still has is found under its ID, none
// it dropped is, and the registered objects are exactly the live ones.
TEST(ObjectTable, RegistrationsSurviveRandomRemovalsAndReturns)
{
    TestStore t;
    ASSERT_TRUE(t.context);
    t.context->undoManager()->setGroupsByEvent(false);
    std::vector<ManagedObject *> clients;
    std::vector<ObjectID> ids;
    for (int i = 0; i < 3000; ++i) {
        ManagedObject *client = t.insert(QStringLiteral("Client"));
        client->setValueForKey(QStringLiteral("Client %1").arg(i), QStringLiteral("name"));
        clients.push_back(client);
        ids.push_back(client->objectID());
    }
    ASSERT_TRUE(t.context->save());
    std::mt19937 random(3);
    std::vector<bool> live(clients.size(), true);
    for (int round = 0; round < 5; ++round) {
        t.context->undoManager()->beginUndoGrouping();
        for (size_t i = 0; i < clients.size(); ++i) {
            if (live[i] && random() % 3 == 0) {
                t.context->deleteObject(clients[i]);
                live[i] = false;
            }
        }
        t.context->undoManager()->endUndoGrouping();
        ASSERT_TRUE(t.context->save());
        for (size_t i = 0; i < clients.size(); ++i) {
            ASSERT_EQ(t.context->objectRegisteredForID(ids[i]), live[i] ? clients[i] : nullptr) << i;
        }
        if (round % 2 == 1) {
            // The deletions of this round come back, as the same objects.
            t.context->undoManager()->undo();
            ASSERT_TRUE(t.context->save());
            live.assign(clients.size(), false);
            for (size_t i = 0; i < clients.size(); ++i)
                live[i] = !clients[i]->isDeleted();
            for (size_t i = 0; i < clients.size(); ++i)
                ASSERT_EQ(t.context->objectRegisteredForID(ids[i]), live[i] ? clients[i] : nullptr) << i;
        }
    }
    const int alive = int(std::count(live.begin(), live.end(), true));
    EXPECT_EQ(t.context->registeredObjects().size(), alive);
    EXPECT_EQ(t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(), alive);
    t.close();
    t.open();
    EXPECT_EQ(t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).size(), alive);
}

// Insertions dropped before they were ever saved leave the map as well.
TEST(ObjectTable, DroppedInsertionsAreNotFound)
{
    TestStore t;
    std::vector<ManagedObject *> made;
    std::vector<ObjectID> ids;
    for (int i = 0; i < 500; ++i) {
        made.push_back(t.insert(QStringLiteral("Invoice")));
        ids.push_back(made.back()->objectID());
    }
    for (size_t i = 0; i < made.size(); i += 2)
        t.context->deleteObject(made[i]);
    t.context->processPendingChanges();
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(t.context->objectRegisteredForID(ids[i]), i % 2 ? made[i] : nullptr) << i;
    t.context->rollback();
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(t.context->objectRegisteredForID(ids[i]), nullptr) << i;
    EXPECT_TRUE(t.context->registeredObjects().isEmpty());
}

// Keys need not come in runs: IDs of any key (here spread at random, and
// crowded onto few home slots) are found, and stay found while their
// neighbours leave.
TEST(ObjectTable, KeysOfAnyPatternAreFoundWhileNeighboursLeave)
{
    TestStore t;
    const EntityDescription *client = t.model->entityNamed(QStringLiteral("Client"));
    std::mt19937_64 random(9);
    std::vector<qint64> keys;
    for (int i = 0; i < 1500; ++i)
        keys.push_back(qint64(random() >> 2) + 1);
    for (qint64 i = 1; i <= 1500; ++i)
        keys.push_back(i << 40); // multiples of a large power of two
    std::vector<ManagedObject *> objects;
    for (qint64 key : keys)
        objects.push_back(t.context->objectWithID(t.store->objectIDFor(client, key)));
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(t.context->objectRegisteredForID(t.store->objectIDFor(client, keys[i])), objects[i]) << i;
    // Gone from the store (they never were in it), so a save lets them go.
    std::vector<bool> kept(keys.size(), true);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (random() % 2) {
            t.context->deleteObject(objects[i]);
            kept[i] = false;
        }
    }
    ASSERT_TRUE(t.context->save());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(t.context->objectRegisteredForID(t.store->objectIDFor(client, keys[i])), kept[i] ? objects[i] : nullptr)
            << i;
}
