#include "platform/foundation/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
// mallinfo2 came with glibc 2.33.
#if __GLIBC_PREREQ(2, 33) && defined(MADV_HUGEPAGE)
#define BILLWRIGHT_LARGE_PAGES 1
#endif
#endif

namespace platform {

namespace {

void *g_start = nullptr;
std::size_t g_size = 0;

#if defined(BILLWRIGHT_LARGE_PAGES)

// The first line of a small file of the kernel's, or an empty string.
std::string firstLine(const char *path)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    char buffer[256];
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer - 1);
    ::close(descriptor);
    if (got <= 0)
        return {};
    buffer[got] = '\0';
    std::string line(buffer);
    const auto end = line.find('\n');
    return end == std::string::npos ? line : line.substr(0, end);
}

// Whether the kernel gives large pages to a region that asks for them: its
// mode is the bracketed word, "[always]", "[madvise]" or "[never]".
bool largePagesOnRequest()
{
    const std::string mode = firstLine("/sys/kernel/mm/transparent_hugepage/enabled");
    return mode.find("[always]") != std::string::npos || mode.find("[madvise]") != std::string::npos;
}

std::size_t largePageSize()
{
    const std::string size = firstLine("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    const unsigned long long bytes = std::strtoull(size.c_str(), nullptr, 10);
    // A power of two, or the common 2 MiB.
    return bytes >= 4096 && (bytes & (bytes - 1)) == 0 ? std::size_t(bytes) : std::size_t(2) << 20;
}

#endif

} // namespace

bool LargePages::reserveHeap(std::size_t bytes)
{
#if defined(BILLWRIGHT_LARGE_PAGES)
    if (g_start || bytes == 0)
        return g_start != nullptr;
    if (!HeapIsTheCLibrarys)
        return false;
    if (!largePagesOnRequest())
        return false;
    const std::size_t page = largePageSize();
    // The heap grows by `bytes` beyond what a block asks for; a block larger
    // than all its free space makes it grow now, and freed it leaves the
    // whole reserve as the top, which the allocator keeps (the pad is kept
    // free). At a program's start the free space is a few pages.
    constexpr std::size_t LargestFromHeap = std::size_t(32) << 20;
    bytes = std::min<std::size_t>(bytes, std::size_t(1) << 30);
    const struct mallinfo2 info = mallinfo2();
    const std::size_t probe = info.fordblks + 4096;
    if (probe >= LargestFromHeap)
        return false;
    // What glibc's own adjustment of these reaches once a program has freed
    // a few large blocks; fixed now, since setting the pad ends it.
    mallopt(M_MMAP_THRESHOLD, int(LargestFromHeap));
    mallopt(M_TRIM_THRESHOLD, int(2 * LargestFromHeap));
    mallopt(M_TOP_PAD, int(bytes));
    void *block = std::malloc(probe);
    if (!block)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    // Where the heap ends once the block is back: freeing it trims the top
    // to the pad.
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t from = (at + page - 1) & ~std::uintptr_t(page - 1);
    const std::uintptr_t to = end & ~std::uintptr_t(page - 1);
    // A heap that could not grow in place (its block came from elsewhere)
    // has no reserve to mark.
    if (at >= end || to <= from || to - from > 2 * bytes)
        return false;
    if (::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) != 0)
        return false;
    g_start = reinterpret_cast<void *>(from);
    g_size = to - from;
    return true;
#else
    (void)bytes;
    return false;
#endif
}

void *LargePages::reserveStart()
{
    return g_start;
}

std::size_t LargePages::reserveSize()
{
    return g_size;
}

} // namespace platform
