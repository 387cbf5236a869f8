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
    // give, and then nothing is changed.
    static bool reserveHeap(std::size_t bytes = DefaultReserve);

    // Where the reserve lies, once made (for the tests): empty otherwise.
    static void *reserveStart();
    static std::size_t reserveSize();

    static constexpr std::size_t DefaultReserve = std::size_t(64) << 20;
};

} // namespace platform
