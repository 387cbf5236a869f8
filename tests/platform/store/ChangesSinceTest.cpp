// How far back a context names what changed: as far as its record of
// changes reaches, and no further.

#include "TestModel.h"

#include "platform/store/Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace platform;
using namespace storetest;

// More changes since a moment than the context keeps a record of: it says
// it cannot tell, rather than name what it still holds as all of it (a
// figure kept from before would then stay as it was); fewer, since a later
// moment, are named again.
TEST(ChangesSince, MoreChangesSinceAMomentThanAreKeptCannotBeNamed)
{
    TestStore t;
    ASSERT_NE(t.context, nullptr);
    ManagedObject *first = t.insert(QStringLiteral("Client"));
    ManagedObject *busy = t.insert(QStringLiteral("Client"));
    ASSERT_TRUE(t.context->save());
    constexpr int Kept = 1 << 16;
    for (const int more : {Kept + 1, 3 * Kept}) {
        SCOPED_TRACE(more);
        const quint64 before = t.context->changeSerial();
        first->setValueForKey(QStringLiteral("Ann %1").arg(more), QStringLiteral("name"));
        // Steps of nobody's: the changes alone are counted.
        t.context->disableUndoRegistration();
        for (int n = 0; n < more; ++n)
            busy->setValueForKey(QString::number(n), QStringLiteral("name"));
        t.context->enableUndoRegistration();
        std::vector<const ManagedObject *> changed;
        const bool told = t.context->objectsChangedSince(before, changed);
        if (told) {
            EXPECT_NE(std::find(changed.begin(), changed.end(), first), changed.end())
                << "part of what changed was named as all of it";
        }
        EXPECT_FALSE(told) << more << " changes since the moment were named";

        const quint64 later = t.context->changeSerial();
        first->setValueForKey(QStringLiteral("Anne %1").arg(more), QStringLiteral("name"));
        changed.clear();
        ASSERT_TRUE(t.context->objectsChangedSince(later, changed));
        EXPECT_FALSE(changed.empty());
        EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [first](const ManagedObject *o) { return o == first; }));
        t.context->rollback();
    }
}
