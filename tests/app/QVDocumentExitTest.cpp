// A document still open when the process exits (Qt ends the process so when
// the connection to the display breaks) stops its worker before the static
// objects the worker reads are destroyed.

#include "QVDocumentTestFixture.h"

#include <QThreadPool>
#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {

// Made once the document's operation is under way, so destroyed before every
// static object made earlier (the keys and tables the operation reads among
// them): by then the operation must be over.
struct WorkerAtStaticTeardown {
    QThreadPool *pool = nullptr;
    ~WorkerAtStaticTeardown()
    {
        if (pool && pool->activeThreadCount() > 0)
            ::_exit(3);
    }
};

class DocumentAtExitTest : public QVDocumentFixture {};

TEST_F(DocumentAtExitTest, ACacheOperationUnderWayEndsBeforeTheStaticObjectsGo)
{
    // A process of its own, which ends with the document open.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // An exit that waits for an operation nobody stops would hang.
            alarm(60);
            std::atomic<bool> started = false;
            QVDocument::setCacheTaskGateForTesting([&started](const std::atomic<bool> &cancelled) {
                started = true;
                started.notify_all();
                // Under way until the document is told to stop.
                cancelled.wait(false);
            });
            QVDocument *document = newDocument();
            if (!document || !document->cacheOperationsQueue())
                std::exit(1);
            document->updateInvoicesCache();
            started.wait(false);
            static WorkerAtStaticTeardown check;
            check.pool = document->cacheOperationsQueue();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
