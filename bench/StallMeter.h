// The longest the main thread keeps the window from answering, as the
// benchmarks of following another program's commits measure it.
#pragma once

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// The longest the main thread keeps the window from answering: a thread of
// its own asks the main thread, one call at a time, to answer a queued call,
// and notes how long the longest answer took (to a millisecond or so).
class StallMeter {
public:
    StallMeter()
        : m_thread([this] {
              while (!m_stop.load()) {
                  if (!m_asked.exchange(true)) {
                      const qint64 sent = now();
                      QMetaObject::invokeMethod(
                          &m_receiver,
                          [this, sent] {
                              // Only what the thread kept the answer waiting
                              // since the last reset.
                              const qint64 waited = now() - std::max(sent, m_since.load());
                              qint64 longest = m_longest.load();
                              while (waited > longest && !m_longest.compare_exchange_weak(longest, waited)) {
                              }
                              m_asked.store(false);
                          },
                          Qt::QueuedConnection);
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          })
    {
    }
    ~StallMeter()
    {
        m_stop.store(true);
        m_thread.join();
        // An answer still on its way is dropped with the receiver.
        QCoreApplication::removePostedEvents(&m_receiver);
    }
    StallMeter(const StallMeter &) = delete;
    StallMeter &operator=(const StallMeter &) = delete;

    // The longest answer since the last reset, in milliseconds; of an
    // answer asked for before it, only the wait after it, so that a reset
    // right after work of the main thread that is not measured leaves that
    // work out without the events it posted being handled.
    double longestMilliseconds() const { return double(m_longest.load()) / 1e6; }
    void reset()
    {
        m_since.store(now());
        m_longest.store(0);
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    QObject m_receiver;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_asked{false};
    std::atomic<qint64> m_longest{0};
    std::atomic<qint64> m_since{0};
    std::thread m_thread;
};
