#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "lib/CrashReporter/ZVFormRequest.h"


// A queue of form POSTs over Qt Network (through the network module; when
// that cannot be loaded, every request fails): made suspended, it runs at most
// four requests at a time once told to go, and reports on the main thread.
//
// Every added request ends with exactly one requestFinished (the endpoint
// answered it completely with a 2xx status) or requestFailed (no connection,
// no activity for the idle time-out, cancelled, or any other answer: a
// redirect is not followed, an error status is no delivery). The first
// failure cancels every request not ended yet, each then reported failed.
// queueFinished follows once no request is left.
//
// HTTPS addresses are checked against the system's certificates; a
// certificate error is a failure. Answers are not read.
//
// A queue deleted while requests run aborts them without a word.
class ZVRequestQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxConcurrentOperationCount = 4;
    static constexpr int DefaultIdleTimeoutMilliseconds = 10000;

    explicit ZVRequestQueue(QObject *parent = nullptr);
    ~ZVRequestQueue() override;

    // Takes the request; it lives as long as the queue.
    const ZVFormRequest *addRequest(std::unique_ptr<ZVFormRequest> request);
    void go();
    void cancelAllRequests();

    bool isSuspended() const { return m_suspended; }
    // Requests not ended yet.
    int requestsCount() const;
    int runningCount() const;
    int maxConcurrentOperationCount() const { return m_maxConcurrent; }
    void setMaxConcurrentOperationCount(int count) { m_maxConcurrent = count > 0 ? count : 1; }
    int idleTimeoutMilliseconds() const { return m_idleTimeout; }
    void setIdleTimeoutMilliseconds(int milliseconds) { m_idleTimeout = milliseconds; }

    // "Billwright 0.1.0 (Linux; debian 12; en_US)".
    static QByteArray userAgent();
    // Whether an answer delivers: a status of 200 to 299.
    static bool isDelivered(int httpStatus) { return httpStatus >= 200 && httpStatus < 300; }

signals:
    void requestFinished(const ZVFormRequest *request);
    void requestFailed(const ZVFormRequest *request);
    void queueFinished(ZVRequestQueue *queue);

private:
    enum class State { Waiting, Running, Ended };
    struct Operation {
        std::unique_ptr<ZVFormRequest> request;
        // The POST under way (see platform::NetworkCalls).
        QPointer<QObject> post;
        State state = State::Waiting;
    };

    void startWaiting();
    void postEnded(Operation *operation, bool delivered);
    void cancelPost(Operation *operation);
    // Ends the operation and reports it; false when the queue went away
    // while reporting.
    bool end(Operation *operation, bool delivered);
    void endIfEmpty();

    std::vector<std::unique_ptr<Operation>> m_operations;
    bool m_suspended = true;
    bool m_finishedReported = false;
    bool m_cancelling = false;
    int m_maxConcurrent = MaxConcurrentOperationCount;
    int m_idleTimeout = DefaultIdleTimeoutMilliseconds;
};
