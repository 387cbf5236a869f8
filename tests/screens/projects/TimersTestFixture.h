#pragma once

// Stores of the real model standing in for open documents (each with its
// own context, undo manager and change count), a fake idle-time source and a
// fixed clock, for the timers pool and the menu-bar timer menu.

#include "model/QVContextDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVInvoice.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/IdleTimeSource.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"
#include "screens/projects/QVTimersPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace timerstest {

class FakeDocument : public QVDocumentService {
public:
    QVPreferences *preferences() override { return nullptr; }
    void updateChangeCount() override { ++changeCount; }
    int changeCount = 0;
};

// Idle for as many milliseconds as the test says; it may be told to fail.
class FakeIdleSource : public platform::IdleTimeSource {
public:
    std::optional<std::uint64_t> idleMilliseconds() override
    {
        ++reads;
        if (throws.load())
            throw std::runtime_error("the idle reader failed");
        return milliseconds.load();
    }
    bool isAvailable() const override { return true; }
    QString kind() const override { return QStringLiteral("fake"); }

    std::atomic<std::uint64_t> milliseconds{0};
    std::atomic<bool> throws{false};
    std::atomic<int> reads{0};
};

// The idle source that a pool owns, reachable by the test.
struct SharedIdle : platform::IdleTimeSource {
    explicit SharedIdle(FakeIdleSource *source) : source(source) {}
    std::optional<std::uint64_t> idleMilliseconds() override { return source->idleMilliseconds(); }
    bool isAvailable() const override { return true; }
    QString kind() const override { return QStringLiteral("fake"); }
    FakeIdleSource *source;
};

// Counts the pool's notifications.
class NotificationLog {
public:
    NotificationLog()
    {
        platform::NotificationCenter &centre = platform::NotificationCenter::defaultCenter();
        for (const char *name : {"QVTimerDidStartCountingTime", "QVTimerDidEndCountingTime", "QVTimersPoolTimerAdded",
                                 "QVTimersPoolBecomeEmpty"})
            centre.addObserver(this, QString::fromLatin1(name), nullptr,
                               [this](const platform::Notification &n) { names.append(n.name); });
    }
    ~NotificationLog() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    int count(const char *name) const { return int(names.count(QString::fromLatin1(name))); }
    QStringList names;
};

class TimersTest : public ::testing::Test {
protected:
    struct Document {
        std::shared_ptr<platform::PersistentStore> store;
        std::unique_ptr<platform::Context> context;
        FakeDocument service;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (int i = 0; i < 2; ++i)
            addDocument();
        // The shell's lookup serves the rest of the program: it is put back.
        m_shellLookup = QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            for (const auto &document : documents)
                if (document->context.get() == c)
                    return &document->service;
            return nullptr;
        });
    }

    void TearDown() override
    {
        QVModelServices::setDocumentLookup(std::move(m_shellLookup));
        // Each document closes as a document window does: the timers pool
        // and the status menu, which serve the whole program, let go of its
        // timers before they are freed.
        for (const auto &document : documents)
            QVTimersPool::sharedInstance()->deleteTimersFromContext(document->context.get());
        documents.clear();
    }

    Document &addDocument()
    {
        auto document = std::make_unique<Document>();
        platform::StoreError error;
        document->store = platform::PersistentStore::open(
            m_dir.filePath(QStringLiteral("doc%1.qvdb").arg(documents.size())), QVDocModel::model(), &error);
        EXPECT_TRUE(document->store) << error.message().toStdString();
        document->context =
            platform::Context::create(document->store, platform::Context::ConcurrencyType::MainQueue, &error);
        EXPECT_TRUE(document->context) << error.message().toStdString();
        documents.push_back(std::move(document));
        return *documents.back();
    }

    platform::Context *context(int i) const { return documents.at(std::size_t(i))->context.get(); }
    FakeDocument &service(int i) { return documents.at(std::size_t(i))->service; }

    QVProject *project(int doc, const QString &name, qint64 status = 1)
    {
        auto *p = dynamic_cast<QVProject *>(context(doc)->insertNewObjectForEntityForName(QStringLiteral("Project")));
        p->setName(name);
        p->setStatus(status);
        return p;
    }

    QVTimer *timer(int doc, QVProject *owner = nullptr, const QString &name = QStringLiteral("Work"))
    {
        QVTimer *t = QVContextDatabase::createTimerInContext(context(doc));
        t->setName(name);
        if (owner)
            t->setProject(owner);
        context(doc)->processPendingChanges();
        return t;
    }

    // The undo stack of a document is left as it was: whatever the pool
    // did, there is nothing new to undo.
    static bool canUndo(platform::Context *c) { return c->undoManager() && c->undoManager()->canUndo(); }

    // Runs the event loop until the condition holds or the time is up.
    template <typename Condition>
    static bool waitFor(Condition condition, int milliseconds = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > milliseconds)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    QTemporaryDir m_dir;
    QVModelServices::DocumentLookup m_shellLookup;
    std::vector<std::unique_ptr<Document>> documents;
};

} // namespace timerstest
