/*
 * Exercises a notification center: observers register with an optional name and sender filter, a
 * post calls the matching ones before it returns, and registrations are removed by token, by
 * owner, or by owner, name and sender. Each test but the last two builds a center of its own, so
 * no registration leaks into another test. The callbacks capture the test's locals by reference,
 * and the tests read those locals once the posts are done.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using platform::Notification;
using platform::NotificationCenter;

namespace {

const QString kChanged = QStringLiteral("ThingChangedNotification");
const QString kOther = QStringLiteral("OtherNotification");

// Stands for a document kept in a static: it is made before the default
// centre is first used, so at exit it is destroyed after the centre would be,
// and its destructor still reaches the centre.
struct LongLivedObserver {
    // Zero stands for no registration, so a destructor that runs before the test stores a real
    // token removes nothing.
    NotificationCenter::Token token = 0;
    ~LongLivedObserver()
    {
        NotificationCenter::defaultCenter().removeObserver(token);
        // kOther is still alive here: it was made before the function's static observer, and
        // statics are destroyed in reverse order.
        NotificationCenter::defaultCenter().postNotificationName(kOther);
    }
};

} // namespace

TEST(NotificationCenterTest, MatchesByNameAndSender)
{
    NotificationCenter center;
    int a = 0, b = 0;
    QStringList heard;
    center.addObserver(kChanged, &a, [&](const Notification &n) { heard << QStringLiteral("a:") + n.name; });
    // A null sender in a registration matches posts from every sender, while &a above matches only
    // posts that carry that address.
    center.addObserver(kChanged, nullptr, [&](const Notification &n) { heard << QStringLiteral("any:") + n.name; });
    // A null name matches every name, so this one hears whatever &b sends.
    center.addObserver(QString(), &b, [&](const Notification &n) { heard << QStringLiteral("b:") + n.name; });

    center.postNotificationName(kChanged, &a);
    center.postNotificationName(kChanged, &b);
    center.postNotificationName(kOther, &b);
    center.postNotificationName(kOther, nullptr);

    // The first post reaches a and any, the second any and b, the third only b. The fourth has no
    // sender and a name that only b would accept, so nobody hears it. Within one post, observers
    // are called in the order they registered.
    EXPECT_EQ(heard, (QStringList{"a:" + kChanged, "any:" + kChanged, "any:" + kChanged, "b:" + kChanged,
                                  "b:" + kOther}));
}

TEST(NotificationCenterTest, CarriesSenderAndUserInfo)
{
    NotificationCenter center;
    int sender = 0;
    Notification got;
    center.addObserver(kChanged, nullptr, [&](const Notification &n) { got = n; });
    center.postNotificationName(kChanged, &sender, QVariantMap{{QStringLiteral("key"), 42}});
    EXPECT_EQ(got.sender, &sender);
    EXPECT_EQ(got.userInfo.value(QStringLiteral("key")).toInt(), 42);
}

TEST(NotificationCenterTest, RemovalByTokenOwnerAndNameSender)
{
    NotificationCenter center;
    int owner1 = 0, owner2 = 0, sender = 0;
    int calls1 = 0, calls2 = 0, callsToken = 0;
    // The leading pointer is the owner, a key that ties several registrations together so that one
    // call can remove them all.
    center.addObserver(&owner1, kChanged, nullptr, [&](const Notification &) { ++calls1; });
    center.addObserver(&owner1, kOther, nullptr, [&](const Notification &) { ++calls1; });
    center.addObserver(&owner2, kChanged, &sender, [&](const Notification &) { ++calls2; });
    center.addObserver(&owner2, kOther, nullptr, [&](const Notification &) { ++calls2; });
    const auto token = center.addObserver(kChanged, nullptr, [&](const Notification &) { ++callsToken; });
    EXPECT_NE(token, 0u);
    EXPECT_EQ(center.observerCount(), 5);

    center.removeObserver(token);
    center.removeObserver(&owner1);
    center.removeObserver(&owner2, kChanged, &sender);
    // Five registrations, less one by token, two of owner1 and one of owner2 that matches both
    // name and sender, leave one.
    EXPECT_EQ(center.observerCount(), 1);

    center.postNotificationName(kChanged, &sender);
    center.postNotificationName(kOther, &sender);
    EXPECT_EQ(calls1, 0);
    EXPECT_EQ(callsToken, 0);
    EXPECT_EQ(calls2, 1); // only the kOther registration of owner2 remains

    // Removing what is not there, or nothing, is harmless.
    center.removeObserver(NotificationCenter::Token(0));
    // This token was already used above, so it names a registration that is gone.
    center.removeObserver(token);
    center.removeObserver(static_cast<const void *>(nullptr));
}

TEST(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalled)
{
    NotificationCenter center;
    int laterCalls = 0;
    NotificationCenter::Token later = 0;
    // The callback reads later when it runs, not when it is registered, so the assignment below is
    // seen. This observer has to be registered first: delivery follows that order, and the other
    // one would otherwise be called before its removal.
    center.addObserver(kChanged, nullptr, [&](const Notification &) { center.removeObserver(later); });
    later = center.addObserver(kChanged, nullptr, [&](const Notification &) { ++laterCalls; });
    center.postNotificationName(kChanged);
    EXPECT_EQ(laterCalls, 0);
}

TEST(NotificationCenterTest, ObserverRemovingItselfAndAddingOthersDuringDelivery)
{
    NotificationCenter center;
    int selfCalls = 0, addedCalls = 0;
    NotificationCenter::Token self = 0;
    self = center.addObserver(kChanged, nullptr, [&](const Notification &) {
        ++selfCalls;
        center.removeObserver(self); // destroys nothing the running call still needs
        center.addObserver(kChanged, nullptr, [&](const Notification &) { ++addedCalls; });
    });
    center.postNotificationName(kChanged);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 0); // added during delivery: first hears the next post
    // The first call removed self and added one observer, so this post reaches only the added one.
    center.postNotificationName(kChanged);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(addedCalls, 1);
}

TEST(NotificationCenterTest, NestedPostsDeliverInOrder)
{
    NotificationCenter center;
    QStringList heard;
    center.addObserver(kChanged, nullptr, [&](const Notification &) {
        heard << QStringLiteral("changed");
        // This post is made while the outer one is still delivering. A center that held a plain
        // lock during callbacks and needed it to post would hang here.
        center.postNotificationName(kOther);
    });
    center.addObserver(kOther, nullptr, [&](const Notification &) { heard << QStringLiteral("other"); });
    center.postNotificationName(kChanged);
    EXPECT_EQ(heard, (QStringList{"changed", "other"}));
}

TEST(NotificationCenterTest, DeliversOnPostingThreadWhileOthersRegister)
{
    NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> wrongThread{false};
    // Needs no atomic: it is written on the posting thread before the first post, and the callback
    // reads it on that same thread as long as delivery stays there.
    std::thread::id poster;
    center.addObserver(kChanged, nullptr, [&](const Notification &) {
        if (std::this_thread::get_id() != poster)
            wrongThread = true;
        ++delivered;
    });

    std::thread registrar([&] {
        for (int i = 0; i < 2000; ++i) {
            // Nothing posts kOther in this test. The pair only changes the list of observers while
            // the other thread delivers from it, and leaves the count as it was.
            const auto token = center.addObserver(kOther, nullptr, [](const Notification &) {});
            center.removeObserver(token);
        }
    });
    std::thread posting([&] {
        poster = std::this_thread::get_id();
        for (int i = 0; i < 2000; ++i)
            center.postNotificationName(kChanged);
    });
    // Both threads use locals of this test by reference, so they have to end before the results
    // are read and the locals go.
    posting.join();
    registrar.join();
    EXPECT_EQ(delivered.load(), 2000);
    EXPECT_FALSE(wrongThread.load());
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenterTest, DefaultCenterIsOneInstance)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

TEST(NotificationCenterTest, DefaultCenterOutlivesStaticsMadeBeforeItsFirstUse)
{
    // A process of its own, in which nothing used the centre before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child only. The observer is constructed before the center's first use,
    // and std::exit runs the destructors of statics, which is the moment under test. If the alarm
    // fires, its signal ends the child, so the expected exit code 0 is not met.
    EXPECT_EXIT(
        {
            // A destructor that waits on a destroyed lock would hang the child.
            alarm(30);
            static LongLivedObserver observer;
            observer.token = NotificationCenter::defaultCenter().addObserver(kChanged, nullptr, [](const Notification &) {});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
