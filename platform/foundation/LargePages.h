#pragma once

#include <cstddef>

namespace platform {

// The heap a launch fills, in the kernel's large pages where it hands them
// out on request (transparent huge pages in "madvise" or "always" mode).
//
// A launch builds its windows, fonts and lists in some tens of megabytes of
// fresh heap; in pages of 4 KiB that is thousands of page faults, which cost
// more than anything else the launch does beyond the raw work (in a virtual
// machine above all). In pages of 2 MiB it is a few dozen.
class LargePages {
public:
    // Reserves `bytes` at the top of the main thread's heap in large pages.
    // Called first thing on the main thread, before the heap has grown. The
    // allocator then keeps the settings its own adjustment would settle on in
    // a long run (large blocks from the heap up to 32 MiB, the heap's top
    // given back beyond 64 MiB), fixed from the start: setting any of them
    // ends that adjustment. False where the system has no large pages to
    // give, or the heap is not the C library's, and then nothing is changed.
    static bool reserveHeap(std::size_t bytes = DefaultReserve);

    // Where the reserve lies, once made (for the tests): empty otherwise.
    static void *reserveStart();
    static std::size_t reserveSize();

    static constexpr std::size_t DefaultReserve = std::size_t(64) << 20;

    // Whether the heap is the C library's own. A build with a sanitizer
    // serves every block from the sanitizer's allocator instead, away from
    // the heap, so there is nothing there to reserve.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool HeapIsTheCLibrarys = false;
#elif defined(__has_feature)
    static constexpr bool HeapIsTheCLibrarys = !(__has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        || __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer));
#else
    static constexpr bool HeapIsTheCLibrarys = true;
#endif
};

} // namespace platform
