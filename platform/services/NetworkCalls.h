#pragma once

#include "platform/services/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <functional>

namespace platform {

// What the network module (platform/network/, loaded by Network the first
// time something goes out) does. Qt's network module and all it loads stay
// out of every launch that sends nothing; the module is built with the
// program and speaks only Qt Core types across.
struct NetworkCalls {
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Raised whenever the calls change, so that a module of another build is
    // refused rather than called wrongly.
    static constexpr int CurrentVersion = 1;
    int version = CurrentVersion;

    // A GET, made and waited for on the calling thread (see HttpClient).
    HttpResponse (*get)(const QUrl &url, int timeoutMilliseconds, qint64 maxBodySize,
                        const std::function<bool()> &cancelled) = nullptr;

    // Starts a POST from the calling thread, whose event loop runs it. `done`
    // runs there once, with the answer's HTTP status (0: none) and whether
    // the transfer went without error, unless the POST is cancelled first.
    // No redirect is followed and nothing is cached; `idleTimeout` ends a
    // transfer that stalls. The returned object stands for the POST.
    QObject *(*post)(const QUrl &url, const Headers &headers, const QByteArray &body, int idleTimeoutMilliseconds,
                     std::function<void(int status, bool transferred)> done) = nullptr;
    // Ends a POST at once; its `done` never runs.
    void (*cancel)(QObject *post) = nullptr;
};

} // namespace platform
