/*
 * Checks an address before any network use, then hands the request to the network module's calls
 * with the size cap. A refused address or an unavailable module comes back as a response with
 * status 0 and its error set.
 */
#include "platform/services/HttpClient.h"

#include "platform/services/Network.h"
#include "platform/services/NetworkCalls.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace platform {

namespace {

// Whether a host (as a URL gives it: IPv6 without brackets) is an address of
// this computer's loopback.
bool isLoopbackAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    in_addr v4 = {};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 = {};
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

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
    // The name is compared as text, without a lookup.
    return host == QLatin1String("localhost") || isLoopbackAddress(host);
}

HttpResponse HttpClient::get(const QUrl &url, int timeoutMilliseconds, const std::function<bool()> &cancelled)
{
    HttpResponse response;
    if (!isAllowedUrl(url)) {
        response.error = QStringLiteral("Only https addresses (or http on this computer) are asked.");
        return response;
    }
    QString why;
    const NetworkCalls *network = Network::calls(&why);
    if (!network) {
        response.error = why;
        return response;
    }
    return network->get(url, timeoutMilliseconds, MaxBodySize, cancelled);
}

} // namespace platform
