#include <gtest/gtest.h>

#include "platform/foundation/LargePages.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using platform::LargePages;

namespace {

// The kernel's flags of the mapping that holds `address`, from smaps.
QString flagsOfMappingAt(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && line.at(0) != 'V') {
            bool ok1 = false, ok2 = false;
            const auto from = std::uintptr_t(line.left(dash).toULongLong(&ok1, 16));
            const auto to = std::uintptr_t(line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16));
            if (ok1 && ok2)
                inside = at >= from && at < to;
        }
        if (inside && line.startsWith("VmFlags:"))
            return QString::fromLatin1(line.mid(8)).trimmed();
    }
    return {};
}

bool largePagesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = mode.readAll();
    return text.contains("[always]") || text.contains("[madvise]");
}

} // namespace

TEST(LargePages, TheReserveIsTheHeapsTopAskedForInLargePagesAndServesBlocksAsBefore)
{
    const bool made = LargePages::reserveHeap();
    if (!largePagesOnRequest() || !LargePages::HeapIsTheCLibrarys) {
        // A kernel that gives none, or blocks served from a sanitizer's
        // allocator: the heap goes on as it was, unreserved.
        EXPECT_FALSE(made);
        EXPECT_EQ(LargePages::reserveStart(), nullptr);
        return;
    }
    ASSERT_TRUE(made);
    // Asked once: a second call keeps the first reserve.
    void *start = LargePages::reserveStart();
    EXPECT_TRUE(LargePages::reserveHeap());
    EXPECT_EQ(LargePages::reserveStart(), start);
    EXPECT_GE(LargePages::reserveSize(), LargePages::DefaultReserve / 2);
    EXPECT_TRUE(flagsOfMappingAt(start).split(QLatin1Char(' ')).contains(QStringLiteral("hg")))
        << flagsOfMappingAt(start).toStdString();

    // Blocks small and large come and go as before, their bytes intact.
    for (std::size_t size : {std::size_t(24), std::size_t(4096), std::size_t(1) << 20, std::size_t(8) << 20}) {
        auto *block = static_cast<unsigned char *>(std::malloc(size));
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, 0x5a, size);
        EXPECT_EQ(block[0], 0x5a);
        EXPECT_EQ(block[size - 1], 0x5a);
        std::free(block);
    }
}
