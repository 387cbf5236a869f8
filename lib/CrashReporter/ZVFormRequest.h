#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// A POST of a URL-encoded form in UTF-8: named text values, in the order they
// were set (setting a name again drops its earlier value and puts the name
// last).
//
// Names and values go out as UTF-8 with every byte other than the ASCII
// letters and digits, "-", "." and "_" written as "%XX" in upper case, so a
// space is "%20" (never "+"), a line break "%0A" and "crashfiles[1]"
// "crashfiles%5B1%5D".
class ZVFormRequest {
public:
    explicit ZVFormRequest(const QUrl &url);

    QUrl url() const { return m_url; }

    void setPostValue(const QString &name, const QString &value);
    bool hasPostValue(const QString &name) const;
    QString postValue(const QString &name) const;
    QList<QPair<QString, QString>> postValues() const { return m_values; }

    // "name=value&name=value".
    QByteArray postBody() const;
    static QByteArray encode(const QString &text);
    // "application/x-www-form-urlencoded; charset=utf-8".
    static QByteArray contentType();

    // The headers the request goes with: the content type, length, accepted
    // encoding and user agent.
    QList<QPair<QByteArray, QByteArray>> headers(const QByteArray &userAgent) const;

private:
    QUrl m_url;
    QList<QPair<QString, QString>> m_values;
};
