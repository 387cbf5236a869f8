#pragma once

#include "platform/store/PersistentStore.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

// The check of every page, held back on its thread until the test lets it
// go (from any thread); it goes by itself after ten seconds, so that a test
// that fails does not hang.
class QVDocumentHeldCheck {
public:
    QVDocumentHeldCheck()
    {
        platform::PersistentStore::setIntegrityCheckGateForTesting([released = m_released] {
            QElapsedTimer held;
            held.start();
            while (!released->load() && held.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    ~QVDocumentHeldCheck()
    {
        release();
        platform::PersistentStore::setIntegrityCheckGateForTesting({});
    }
    void release() { *m_released = true; }
    bool released() const { return m_released->load(); }
    // Lets the check go after `milliseconds`, from a thread of its own,
    // while the caller waits for it.
    void releaseAfter(int milliseconds)
    {
        m_releaser = std::async(std::launch::async, [this, milliseconds] {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            release();
        });
    }

private:
    std::shared_ptr<std::atomic<bool>> m_released = std::make_shared<std::atomic<bool>>(false);
    std::future<void> m_releaser;
};
