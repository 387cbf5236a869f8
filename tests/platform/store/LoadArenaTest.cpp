#include "TestModel.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/LoadArena.h"
#include "platform/store/UndoManager.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace platform;
using namespace storetest;

namespace {

// Runs an arena past the pieces it leaves to the heap.
void startArena(LoadArena &arena)
{
    for (int i = 0; i < LoadArena::HeapPieces; ++i)
        ASSERT_EQ(arena.allocate(48), nullptr);
}

} // namespace

TEST(LoadArena, CutsAlignedPiecesOnceStartedAndUnmapsWhatIsGone)
{
    const qint64 baseline = LoadArena::mappedBytes();
    std::vector<void *> pieces;
    {
        LoadArena arena;
        startArena(arena);
        for (size_t bytes : {1, 8, 24, 48, 100, 4096}) {
            void *piece = arena.allocate(bytes);
            ASSERT_NE(piece, nullptr) << bytes;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 16, 0u) << bytes;
            std::memset(piece, 0xab, bytes);
            pieces.push_back(piece);
        }
        // Value blocks need only 8-byte alignment and are packed as tightly.
        auto *packed = static_cast<char *>(arena.allocate(8, 8));
        EXPECT_EQ(static_cast<char *>(arena.allocate(8, 8)), packed + 8);
        auto *aligned = arena.allocate(8);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 16, 0u);
        pieces.insert(pieces.end(), {packed, packed + 8, aligned});
        EXPECT_EQ(arena.allocate(LoadArena::LargestPiece + 1), nullptr);
        EXPECT_EQ(LoadArena::mappedBytes(), baseline + qint64(LoadArena::ChunkBytes));
        // A piece never overlaps the one before.
        for (size_t i = 1; i < 6; ++i)
            EXPECT_GT(static_cast<char *>(pieces[i]), static_cast<char *>(pieces[i - 1]));
        LoadArena::release(pieces.back());
        pieces.pop_back();
    }
    // The arena is gone, its pieces are not: the chunk stays until the last one goes.
    EXPECT_EQ(LoadArena::mappedBytes(), baseline + qint64(LoadArena::ChunkBytes));
    for (void *piece : pieces)
        LoadArena::release(piece);
    EXPECT_EQ(LoadArena::mappedBytes(), baseline);
}

TEST(LoadArena, MovesOnToANewChunkAndGivesTheOldOneBackWhenEmptied)
{
    const qint64 baseline = LoadArena::mappedBytes();
    LoadArena arena;
    startArena(arena);
    std::vector<void *> first;
    const size_t piece = 4096;
    const size_t perChunk = LoadArena::ChunkBytes / piece - 1; // the chunk's head takes some room
    for (size_t i = 0; i < perChunk; ++i)
        first.push_back(arena.allocate(piece));
    EXPECT_EQ(LoadArena::mappedBytes(), baseline + qint64(LoadArena::ChunkBytes));
    void *second = arena.allocate(piece);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LoadArena::mappedBytes(), baseline + 2 * qint64(LoadArena::ChunkBytes));
    for (void *p : first)
        LoadArena::release(p);
    EXPECT_EQ(LoadArena::mappedBytes(), baseline + qint64(LoadArena::ChunkBytes));

    // Once everything of the current chunk is gone it is cut from the start again.
    LoadArena::release(second);
    void *again = arena.allocate(piece);
    EXPECT_EQ(again, second);
    LoadArena::release(again);
}

// A context that loads in bulk keeps objects and values in its arena; they
// read, change, grow, undo and save like any other, and closing the context
// gives every chunk back.
TEST(LoadArena, ObjectsLoadedInBulkBehaveAndLeaveNothingMapped)
{
    const qint64 baseline = LoadArena::mappedBytes();
    constexpr int Count = 1600; // well past the pieces a context leaves to the heap
    {
        TestStore t;
        ManagedObject *client = t.insert(QStringLiteral("Client"));
        client->setValueForKey(QStringLiteral("Kim"), QStringLiteral("name"));
        for (int i = 0; i < Count; ++i) {
            ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
            invoice->setValueForKey(QStringLiteral("INV-%1").arg(i), QStringLiteral("identification"));
            invoice->setValueForKey(QVariant::fromValue(Decimal(i) / Decimal(100)), QStringLiteral("total"));
            if (i % 2)
                invoice->setRelatedObject(client, QStringLiteral("client"));
        }
        ASSERT_TRUE(t.context->save());
        t.close();
        t.open();
        UndoManager *undo = t.context->undoManager();
        ASSERT_NE(undo, nullptr);

        FetchRequest request(QStringLiteral("Invoice"));
        request.setSortDescriptors({SortDescriptor(QStringLiteral("identification"))});
        const ObjectList invoices = t.context->executeFetchRequest(request);
        ASSERT_EQ(invoices.size(), Count);
        EXPECT_GT(LoadArena::mappedBytes(), baseline);
        for (ManagedObject *invoice : invoices) {
            const int i = invoice->valueForKey(QStringLiteral("identification")).toString().mid(4).toInt();
            ASSERT_EQ(invoice->valueForKey(QStringLiteral("total")).value<Decimal>(), Decimal(i) / Decimal(100));
            ASSERT_EQ(invoice->relatedObject(QStringLiteral("client")) != nullptr, i % 2 == 1);
        }

        // The last objects came from the arena: give them values they had
        // not (their blocks grow), take some away, and load a relationship.
        ManagedObject *last = invoices.back();
        last->setValueForKey(QStringLiteral("late"), QStringLiteral("notes"));
        last->setValueForKey(QVariant(), QStringLiteral("total"));
        EXPECT_EQ(last->valueForKey(QStringLiteral("notes")).toString(), QStringLiteral("late"));
        EXPECT_FALSE(last->valueForKey(QStringLiteral("total")).isValid());
        EXPECT_EQ(last->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("INV-999"));
        ManagedObject *item = t.insert(QStringLiteral("Timer"));
        item->setRelatedObject(last, QStringLiteral("invoice"));
        EXPECT_EQ(last->relatedObjectCount(QStringLiteral("items")), 1);
        undo->closeEventGroup();
        undo->undo();
        EXPECT_FALSE(last->valueForKey(QStringLiteral("notes")).isValid());
        EXPECT_EQ(last->valueForKey(QStringLiteral("total")).value<Decimal>(), Decimal(999) / Decimal(100));
        EXPECT_EQ(last->relatedObjectCount(QStringLiteral("items")), 0);
        undo->redo();
        EXPECT_EQ(last->relatedObjectCount(QStringLiteral("items")), 1);
        ASSERT_TRUE(t.context->save());

        // A reset lets every object go; loading again cuts from the arena again.
        t.context->reset();
        const ObjectList again = t.context->executeFetchRequest(request);
        ASSERT_EQ(again.size(), Count);
        EXPECT_EQ(again.back()->valueForKey(QStringLiteral("notes")).toString(), QStringLiteral("late"));
        t.close();
    }
    EXPECT_EQ(LoadArena::mappedBytes(), baseline);
}
