#include "platform/services/HttpClient.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace platform {

namespace {

// How often a running request asks whether it is still wanted.
constexpr int CancelPollInterval = 50;

} // namespace

bool HttpClient::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

HttpResponse HttpClient::get(const QUrl &url, int timeoutMilliseconds, const std::function<bool()> &cancelled)
{
    HttpResponse response;
    if (!isAllowedUrl(url)) {
        response.error = QStringLiteral("Only https addresses (or http on this computer) are asked.");
        return response;
    }
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMilliseconds);

    QEventLoop loop;
    QPointer<QNetworkReply> reply = manager.get(request);
    bool timedOut = false;
    bool tooLarge = false;
    bool stopped = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (reply->bytesAvailable() + response.body.size() > MaxBodySize) {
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
    if (!reply->isFinished())
        loop.exec();

    if (!tooLarge && reply->bytesAvailable() + response.body.size() <= MaxBodySize)
        response.body += reply->readAll();
    else
        tooLarge = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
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

} // namespace platform
