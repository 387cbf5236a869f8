#pragma once

#include <QtGlobal>
#include <cstddef>

namespace platform {

// Where a context's loaded objects and their value blocks come from once it
// loads in bulk.
//
// Opening a large document makes an object and a value block per row in a
// burst; from the general heap each is an allocation of its own and each new
// page it reaches is a fault of its own, and closing the document frees them
// one by one. The arena cuts them from large chunks instead (asked for as huge
// pages where the kernel has them), one chunk after another, and gives a
// chunk back as a whole once everything cut from it is released and the
// arena has moved on from it (or is gone), so a piece may outlive its arena.
// A piece's room is not reused on its own: what changes size afterwards (a
// value block that gains a value) moves to the heap.
//
// A context's first pieces still come from the heap: a context that loads a
// few objects should not map a chunk for them.
//
// `allocate` belongs to the arena's thread; `release` may run on any thread.
class LoadArena {
public:
    LoadArena() = default;
    ~LoadArena();
    LoadArena(const LoadArena &) = delete;
    LoadArena &operator=(const LoadArena &) = delete;

    // Room for `bytes` at a multiple of `alignment` (8 or 16), or null when
    // the piece should come from the heap (the arena has not started yet, the
    // piece is large, or no chunk could be mapped).
    void *allocate(size_t bytes, size_t alignment = 16);
    // Gives back a piece `allocate` answered.
    static void release(void *piece);

    // The bytes of every chunk now mapped, in the whole process (memory the
    // heap's own statistics do not see).
    static qint64 mappedBytes();

    static constexpr size_t ChunkBytes = size_t(2) << 20;
    // Pieces the arena leaves to the heap before it starts.
    static constexpr int HeapPieces = 1024;
    static constexpr size_t LargestPiece = 4096;

private:
    struct Chunk;
    static Chunk *mapChunk();
    static void retire(Chunk *chunk);

    Chunk *m_chunk = nullptr;
    char *m_next = nullptr;
    char *m_end = nullptr;
    int m_heapPieces = 0;
};

} // namespace platform
