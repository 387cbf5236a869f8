#include "platform/foundation/BeforeExit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

using platform::BeforeExit;

namespace {

std::atomic<bool> g_stopRan = false;

// Made after the stop is registered, so destroyed before every static object
// made earlier: the stop must have run by then.
struct StaticMadeAfterTheStop {
    ~StaticMadeAfterTheStop()
    {
        if (!g_stopRan)
            ::_exit(3);
    }
};

} // namespace

TEST(BeforeExitTest, StopsRunBeforeAnyStaticObjectGoesAndRemovedOnesNever)
{
    // A process of its own, which exits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            BeforeExit::add([] { g_stopRan = true; });
            BeforeExit::remove(BeforeExit::add([] { ::_exit(4); }));
            static StaticMadeAfterTheStop check;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
