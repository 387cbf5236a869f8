#include "platform/foundation/SystemLibrary.h"

#include <gtest/gtest.h>

// A library is loaded by its soname; a call it has resolves, one it lacks and
// any call of a library that is not there do not, and the error says why.
TEST(SystemLibrary, ResolvesTheCallsOfALoadedLibraryAndExplainsAMissingOne)
{
    const platform::SystemLibrary c("libc.so.6");
    ASSERT_TRUE(c.isLoaded()) << c.errorMessage().toStdString();
    EXPECT_TRUE(c.errorMessage().isEmpty());
    size_t (*length)(const char *) = nullptr;
    ASSERT_TRUE(c.resolve("strlen", length));
    EXPECT_EQ(length("four"), 4u);
    void (*none)() = nullptr;
    EXPECT_FALSE(c.resolve("billwright_no_such_call", none));
    EXPECT_EQ(none, nullptr);

    const platform::SystemLibrary missing("libbillwright-no-such-library.so.0");
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(missing.errorMessage().contains(QLatin1String("libbillwright-no-such-library.so.0")))
        << missing.errorMessage().toStdString();
    EXPECT_FALSE(missing.resolve("strlen", length));
    EXPECT_EQ(length, nullptr);
}
