// A context that goes while a view still holds one of its objects (a menu
// never rebuilt, a list not yet refilled) leaves its objects alive, inert,
// until the last hold goes; then they are freed off the thread that let the
// context go.

#include "TestModel.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectsHold.h"
#include "platform/store/StoreValues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include "platform/foundation/WorkPool.h"
#include <QThreadPool>

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

using namespace platform;
using namespace storetest;

namespace {

// Whether the invoice watched was freed, and on the test's thread.
std::atomic<const ManagedObject *> watchedObject{nullptr};
// Atomic because the hook sets these from whichever thread frees the invoice while the test's
// thread reads them.
std::atomic<bool> watchedFreed{false};
std::atomic<bool> watchedFreedHere{false};
std::atomic<bool> watchedFreedOnQtsPool{false};
// Set before the hook is installed and only read by it.
const QThread *testThread = nullptr;

// Waits until the hook has seen the watched invoice freed or the time is up, and returns which.
// Short waits with a look at the flag between them let it return soon after the free, and catch
// work handed to the pool after an earlier wait ended.
bool waitForWatchedFreed(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (!watchedFreed.load() && waited.elapsed() < milliseconds)
        platform::WorkPool::freeing()->waitForDone(20);
    return watchedFreed.load();
}

} // namespace

TEST(ObjectsHold, AnObjectHeldOutlivesItsContextInertUntilTheLastHoldGoes)
{
    testThread = QThread::currentThread();
    // Runs for each invoice freed, so it first picks out the watched one. It compares addresses
    // only and reads nothing from the object, which is on its way out.
    TestInvoice::freedHook = [](const TestInvoice *invoice) {
        if (invoice != watchedObject.load())
            return;
        watchedFreed = true;
        if (QThread::currentThread() == testThread)
            watchedFreedHere = true;
        if (QThreadPool::globalInstance()->contains(QThread::currentThread()))
            watchedFreedOnQtsPool = true;
    };
    // The hook is static and outlives the test. The guard removes it also when an ASSERT returns
    // early.
    const auto unhook = qScopeGuard([] {
        TestInvoice::freedHook = nullptr;
        watchedObject = nullptr;
    });
    // Each way for a context to go is paired with one way to hold: a single value, a list with an
    // invalid entry beside the object, and the object itself. The context is passed by reference
    // so that the test's own pointer is the one emptied.
    const struct {
        const char *context;
        std::function<void(std::unique_ptr<Context> &)> go;
        const char *view;
        std::function<ObjectsHold(ManagedObject *)> hold;
    } cases[] = {
        {"let go by its document, which then lets go of its objects",
         [](std::unique_ptr<Context> &c) { Context::freeMeanwhile(Context::letGo(std::move(c))); }, "a menu's item",
         [](ManagedObject *o) { return ObjectsHold::of(StoreValues::fromObject(o)); }},
        {"destroyed meanwhile", [](std::unique_ptr<Context> &c) { Context::destroyMeanwhile(std::move(c)); },
         "a list's rows",
         [](ManagedObject *o) { return ObjectsHold::of(QVariantList{QVariant(), StoreValues::fromObject(o)}); }},
        {"destroyed where it is", [](std::unique_ptr<Context> &c) { c.reset(); }, "a cached object",
         [](ManagedObject *o) { return ObjectsHold::of(o); }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(std::string(each.context) + ", held by " + each.view);
        TestStore t;
        ASSERT_TRUE(t.context);
        ManagedObject *client = t.insert(QStringLiteral("Client"));
        client->setValueForKey(QStringLiteral("Acme"), QStringLiteral("name"));
        ManagedObject *made = t.insert(QStringLiteral("Invoice"));
        made->setValueForKey(QStringLiteral("A-1"), QStringLiteral("identification"));
        made->setRelatedObject(client, QStringLiteral("client"));
        ASSERT_TRUE(t.context->save());
        // Drops what the insertions left loaded, so the invoice watched is one fetched from the
        // saved state.
        t.context->reset();
        ManagedObject *invoice = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice"))).value(0);
        ASSERT_NE(invoice, nullptr);
        // These reads also load the invoice's text and its client while there is still a context
        // to load them; the checks after it has gone rely on that.
        ASSERT_EQ(invoice->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("A-1"));
        ASSERT_EQ(invoice->valueForKeyPath(QStringLiteral("client.name")).toString(), QStringLiteral("Acme"));
        watchedObject = invoice;
        // The flags are shared by all the cases, so each one starts by clearing them.
        watchedFreed = false;
        watchedFreedHere = false;
        watchedFreedOnQtsPool = false;

        // The hold must be taken before the context goes, since it is what keeps the objects alive
        // from then on.
        ObjectsHold hold = each.hold(invoice);
        ASSERT_FALSE(hold.isEmpty()) << "the view took no hold on the object it shows";
        each.go(t.context);
        ASSERT_FALSE(t.context);
        // Whatever the pool had to free is freed by now.
        platform::WorkPool::freeing()->waitForDone(10000);
        // The wait above gives this check its meaning: a free still queued would otherwise go
        // unnoticed.
        ASSERT_FALSE(watchedFreed.load()) << "the object a view held was freed as its context went";

        // The view touches it: it reads what it held, and nothing more.
        EXPECT_EQ(invoice->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("A-1"));
        // The hold was taken on the invoice alone, yet its client must be alive and readable too.
        ManagedObject *itsClient = invoice->relatedObject(QStringLiteral("client"));
        ASSERT_NE(itsClient, nullptr);
        EXPECT_EQ(itsClient->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Acme"));
        EXPECT_EQ(invoice->managedObjectContext(), nullptr) << "an object of a context that went still names it";
        // Setting a value on the inert object must do no harm; what it then reads is not checked.
        // Its ID is expected to be the default one.
        invoice->setValueForKey(QStringLiteral("A-2"), QStringLiteral("identification"));
        EXPECT_EQ(invoice->objectID(), ObjectID());

        // From here on neither the invoice nor its client may be touched, as both may be freed at
        // any moment.
        hold.clear();
        EXPECT_TRUE(waitForWatchedFreed(10000)) << "the objects were never freed once the last hold went";
        EXPECT_FALSE(watchedFreedHere.load()) << "the objects were freed on the thread that let go of the last hold";
        EXPECT_FALSE(watchedFreedOnQtsPool.load()) << "the objects were freed on the pool Qt's painting waits on";
    }
}

// A hold counts each context once, however many of its objects a list
// holds, and holds nothing of values that are no objects.
TEST(ObjectsHold, AListHoldsEachContextOnceAndNothingElse)
{
    TestStore t;
    ASSERT_TRUE(t.context);
    ManagedObject *a = t.insert(QStringLiteral("Client"));
    ManagedObject *b = t.insert(QStringLiteral("Client"));
    EXPECT_TRUE(ObjectsHold::of(QVariantList{QStringLiteral("text"), 3, QVariant()}).isEmpty());
    // The cast gives the null pointer a type, so the overload for a single object is chosen.
    EXPECT_TRUE(ObjectsHold::of(static_cast<const ManagedObject *>(nullptr)).isEmpty());
    ObjectsHold both = ObjectsHold::of(QVariantList{StoreValues::fromObject(a), StoreValues::fromObject(b)});
    ObjectsHold again = ObjectsHold::of(ObjectList{a, b});
    // Both holds name the same context, two objects each, and the merged count must be 1, not 2 or
    // 4.
    both.add(again);
    EXPECT_FALSE(both.isEmpty());
    EXPECT_EQ(both.contexts(), 1);
}
