// The network module: Qt Network, loaded by the program the first time
// something goes out (see platform/services/Network.h). Only the entry point
// is visible from outside.

#include "platform/services/NetworkCalls.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

using platform::HttpResponse;
using platform::NetworkCalls;

// How often a running request asks whether it is still wanted.
constexpr int CancelPollInterval = 50;

QNetworkRequest plainRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // An answer comes from where it was asked, and fresh.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

// Blocks the caller in an event loop of its own until the reply ends. The result holds either an
// error or a status, and a body only without an error.
HttpResponse get(const QUrl &url, int timeoutMilliseconds, qint64 maxBodySize, const std::function<bool()> &cancelled)
{
    HttpResponse response;
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request = plainRequest(url);
    request.setTransferTimeout(timeoutMilliseconds);

    QEventLoop loop;
    QPointer<QNetworkReply> reply = manager.get(request);
    bool timedOut = false;
    bool tooLarge = false;
    bool stopped = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Counts the bytes taken and those waiting before reading: with a limit of 1000, 900 held
        // and 200 waiting make 1100 and abort, while exactly 1000 passes.
        if (reply->bytesAvailable() + response.body.size() > maxBodySize) {
            tooLarge = true;
            reply->abort();
            return;
        }
        response.body += reply->readAll();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // Bounds the whole request, where the transfer timeout bounds only silence: a server sending a
    // byte now and then is still cut off here. Aborting emits finished, which quits the loop.
    deadline.start(timeoutMilliseconds);
    QTimer poll;
    if (cancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelled()) {
                stopped = true;
                reply->abort();
            }
        });
        poll.start(CancelPollInterval);
    }
    // A quit() before exec() is lost, so waiting for a reply that has already finished would never
    // end.
    if (!reply->isFinished())
        loop.exec();

    if (!tooLarge && reply->bytesAvailable() + response.body.size() <= maxBodySize)
        response.body += reply->readAll();
    else
        tooLarge = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    // The flags come first because an abort also sets the reply's own error. A 404 sets one too,
    // but it has a status, so it goes back with its body and no error.
    if (tooLarge)
        response.error = QStringLiteral("The answer is too large.");
    else if (stopped)
        response.error = QStringLiteral("The request was cancelled.");
    else if (timedOut)
        response.error = QStringLiteral("The request timed out.");
    else if (reply->error() != QNetworkReply::NoError && response.status == 0)
        response.error = reply->errorString();
    if (!response.error.isEmpty())
        response.body.clear();
    delete reply.data();
    return response;
}

// Returns at once; the reply is the handle for cancel(). An HTTP error counts as not transferred:
// a 404 gives done(404, false), and no answer at all gives status 0.
QObject *post(const QUrl &url, const NetworkCalls::Headers &headers, const QByteArray &body, int idleTimeoutMilliseconds,
              std::function<void(int status, bool transferred)> done)
{
    // A manager of its own, which goes with its reply once that ends: posts
    // are few.
    auto *manager = new QNetworkAccessManager;
    QNetworkRequest request = plainRequest(url);
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    request.setTransferTimeout(idleTimeoutMilliseconds);
    QNetworkReply *reply = manager->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [manager, reply, done = std::move(done)] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool transferred = reply->error() == QNetworkReply::NoError;
        reply->disconnect();
        // The reply is the manager's child and goes with it, but it is still emitting here, so the
        // deletion waits for the event loop. The handle must not be used after that.
        manager->deleteLater();
        done(status, transferred);
    });
    return reply;
}

void cancel(QObject *post)
{
    auto *reply = qobject_cast<QNetworkReply *>(post);
    if (!reply)
        return;
    // Disconnecting comes before abort(), which emits finished: otherwise done would be called for
    // a cancelled post. The manager must then be released here, as the handler that does it is
    // gone.
    reply->disconnect();
    reply->abort();
    reply->manager()->deleteLater();
}

} // namespace

// The entry point has the type the loader calls it through: a call through
// a pointer to another function type is undefined.
extern "C" Q_DECL_EXPORT const void *billwright_network_calls()
{
    // Static, so the pointer handed out stays valid after the return.
    static const NetworkCalls calls = [] {
        NetworkCalls c;
        c.get = &get;
        c.post = &post;
        c.cancel = &cancel;
        return c;
    }();
    return static_cast<const void *>(&calls);
}
