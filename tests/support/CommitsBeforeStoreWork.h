#pragma once

// Counts the commits this process makes from start() until the work of the
// next store work panel (a revert's reading of the file, a copy's check)
// begins. The work begins only once the window's thread has taken a turn
// after everything due as it was asked for: the calls queued before it,
// and the timers due by then. Held for ten seconds at most, so that a
// window that never takes that turn fails the test instead of hanging it.

#include "platform/store/PersistentStore.h"
#include "platform/ui/StoreWorkPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class CommitsBeforeStoreWork {
public:
    CommitsBeforeStoreWork()
    {
        platform::PersistentStore::setCommitHookForTesting([state = m_state] {
            if (state->counting.load())
                ++state->commits;
        });
        platform::StoreWorkPanel::setWorkGateForTesting([state = m_state] {
            QMetaObject::invokeMethod(
                qApp,
                [state] {
                    // Started after the timers due now: fires after them.
                    auto *after = new QTimer(qApp);
                    after->setSingleShot(true);
                    QObject::connect(after, &QTimer::timeout, after, [state, after] {
                        state->turnTaken = true;
                        after->deleteLater();
                    });
                    after->start(5);
                },
                Qt::QueuedConnection);
            QElapsedTimer waited;
            waited.start();
            while (!state->turnTaken.load() && waited.elapsed() < 10000)
                QThread::msleep(1);
            state->counting = false;
        });
    }
    ~CommitsBeforeStoreWork()
    {
        platform::StoreWorkPanel::setWorkGateForTesting({});
        platform::PersistentStore::setCommitHookForTesting({});
    }
    CommitsBeforeStoreWork(const CommitsBeforeStoreWork &) = delete;
    CommitsBeforeStoreWork &operator=(const CommitsBeforeStoreWork &) = delete;

    void start() { m_state->counting = true; }
    void stop() { m_state->counting = false; }
    int commits() const { return m_state->commits.load(); }
    // Whether the window's thread took its turn before the work began.
    bool turnTaken() const { return m_state->turnTaken.load(); }

private:
    struct State {
        std::atomic<bool> counting{false};
        std::atomic<int> commits{0};
        std::atomic<bool> turnTaken{false};
    };
    // Shared with the hooks, which may outlive a test that failed halfway.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
