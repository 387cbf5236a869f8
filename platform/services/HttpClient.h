#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

// The answer of one request.
struct HttpResponse {
    // The HTTP status; 0 when no answer came.
    int status = 0;
    QByteArray body;
    // Why no usable answer came (no network, time-out, refused address, too
    // large); empty when an answer came, whatever its status.
    QString error;

    bool isSuccess() const { return error.isEmpty() && status >= 200 && status < 300; }
};

// Plain GET requests over Qt Network (through the network module), made and
// waited for on the calling thread (a thread of its own, never the main
// thread, where the wait would hold up the screen). Certificate checks stay
// on, nothing is cached, redirects are not followed, and an answer larger
// than MaxBodySize is cut off as an error.
//
// Only addresses that keep what they carry private are asked: https, and
// http to the loopback address (a local service, or a test's stand-in).
class HttpClient {
public:
    static constexpr int DefaultTimeout = 10000; // milliseconds
    static constexpr qint64 MaxBodySize = 4 * 1024 * 1024;

    static bool isAllowedUrl(const QUrl &url);

    // `cancelled` is asked now and then while the request runs; true ends it
    // at once with an error.
    static HttpResponse get(const QUrl &url, int timeoutMilliseconds = DefaultTimeout,
                            const std::function<bool()> &cancelled = {});
};

} // namespace platform
