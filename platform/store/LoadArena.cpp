#include "platform/store/LoadArena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace platform {

namespace {

std::atomic<qint64> g_mappedBytes{0};

} // namespace

// The head of every chunk; a piece finds its chunk by rounding its address
// down to the chunk size. `live` counts the pieces not yet released, and its
// top bit says the arena has moved on, so whoever brings it to zero with the
// bit set (the arena retiring it, or the last release) unmaps the chunk.
struct LoadArena::Chunk {
    static constexpr quint64 Retired = quint64(1) << 63;
    std::atomic<quint64> live{0};
};

namespace {

constexpr size_t HeadBytes = 64;

void unmap(void *chunk)
{
    ::munmap(chunk, LoadArena::ChunkBytes);
    g_mappedBytes.fetch_sub(qint64(LoadArena::ChunkBytes), std::memory_order_relaxed);
}

} // namespace

LoadArena::~LoadArena()
{
    if (m_chunk)
        retire(m_chunk);
}

LoadArena::Chunk *LoadArena::mapChunk()
{
    // Twice the size, then the ends cut away, so the chunk is aligned to its
    // size (a piece finds its head, and the kernel can back it by huge pages).
    const size_t span = ChunkBytes * 2;
    void *mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + ChunkBytes - 1) & ~std::uintptr_t(ChunkBytes - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + ChunkBytes;
    if (start + span > tail)
        ::munmap(reinterpret_cast<void *>(tail), start + span - tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void *>(aligned), ChunkBytes, MADV_HUGEPAGE);
#endif
    g_mappedBytes.fetch_add(qint64(ChunkBytes), std::memory_order_relaxed);
    return new (reinterpret_cast<void *>(aligned)) Chunk;
}

void LoadArena::retire(Chunk *chunk)
{
    const quint64 before = chunk->live.fetch_or(Chunk::Retired, std::memory_order_acq_rel);
    if (before == 0)
        unmap(chunk);
}

void *LoadArena::allocate(size_t bytes, size_t alignment)
{
    if (m_heapPieces < HeapPieces) {
        ++m_heapPieces;
        return nullptr;
    }
    if (bytes > LargestPiece)
        return nullptr;
    if (m_chunk && m_chunk->live.load(std::memory_order_acquire) == 0) {
        // Everything cut from the chunk so far is gone: start it over.
        m_next = reinterpret_cast<char *>(m_chunk) + HeadBytes;
    }
    if (m_chunk)
        m_next = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(m_next) + alignment - 1) & ~(alignment - 1));
    if (!m_chunk || size_t(m_end - m_next) < bytes) {
        Chunk *fresh = mapChunk();
        if (!fresh)
            return nullptr;
        if (m_chunk)
            retire(m_chunk);
        m_chunk = fresh;
        m_next = reinterpret_cast<char *>(fresh) + HeadBytes;
        m_end = reinterpret_cast<char *>(fresh) + ChunkBytes;
    }
    void *piece = m_next;
    m_next += bytes;
    m_chunk->live.fetch_add(1, std::memory_order_relaxed);
    return piece;
}

void LoadArena::release(void *piece)
{
    auto *chunk = reinterpret_cast<Chunk *>(reinterpret_cast<std::uintptr_t>(piece) & ~std::uintptr_t(ChunkBytes - 1));
    const quint64 after = chunk->live.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (after == Chunk::Retired)
        unmap(chunk);
}

qint64 LoadArena::mappedBytes()
{
    return g_mappedBytes.load(std::memory_order_relaxed);
}

} // namespace platform
