#include "platform/services/HttpClient.h"

#include <gtest/gtest.h>

using platform::HttpClient;

TEST(HttpClient, OnlyHttpsAndThisComputersOwnAddressesAreAsked)
{
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://rates.example.org/latest", true},
        {"http://localhost:8080/rates", true},
        {"http://LOCALHOST/", true},
        {"http://127.0.0.1:9/", true},
        {"http://127.200.3.4/", true},
        {"http://[::1]:8080/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://rates.example.org/latest", false},
        {"http://10.0.0.1/", false},
        {"http://128.0.0.1/", false},
        {"http://[::2]/", false},
        {"http://[::ffff:10.0.0.1]/", false},
        {"http://127.0.0.1.example.org/", false},
        {"http://localhost.example.org/", false},
        {"https://user:secret@rates.example.org/", false},
        {"ftp://localhost/rates", false},
        {"file:///etc/passwd", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpClient::isAllowedUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST(HttpClient, AnAddressNotAskedComesBackAsAnErrorWithoutAnAnswer)
{
    const platform::HttpResponse response = HttpClient::get(QUrl(QStringLiteral("http://rates.example.org/")), 1000);
    EXPECT_FALSE(response.isSuccess());
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.error.isEmpty());
    EXPECT_TRUE(response.body.isEmpty());
}
