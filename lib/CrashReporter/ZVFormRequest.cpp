/*
 * Collects the fields of one form POST in memory and turns them into the body and headers that a
 * sender hands to the network; nothing is sent from here. The body is built afresh from the
 * ordered field list on each call, and the headers build it once more to measure it, so both must
 * be taken with no field set in between, or the declared length will not match the body.
 */
#include "lib/CrashReporter/ZVFormRequest.h"


ZVFormRequest::ZVFormRequest(const QUrl &url) : m_url(url) {}

void ZVFormRequest::setPostValue(const QString &name, const QString &value)
{
    m_values.removeIf([&name](const QPair<QString, QString> &field) { return field.first == name; });
    m_values.append({name, value});
}

bool ZVFormRequest::hasPostValue(const QString &name) const
{
    for (const auto &field : m_values) {
        if (field.first == name)
            return true;
    }
    return false;
}

QString ZVFormRequest::postValue(const QString &name) const
{
    for (const auto &field : m_values) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

QByteArray ZVFormRequest::encode(const QString &text)
{
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray encoded;
    // Three bytes for each input byte is the worst case, with every byte escaped, so the appends
    // below need no further allocation.
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Plain char may be signed, and a negative value shifted right would index before the
        // digits. As unsigned bytes, "é" (C3 A9) becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                           || byte == '-' || byte == '.' || byte == '_';
        if (plain) {
            encoded.append(c);
        } else {
            encoded.append('%');
            encoded.append(digits[byte >> 4]);
            encoded.append(digits[byte & 0x0F]);
        }
    }
    return encoded;
}

QByteArray ZVFormRequest::postBody() const
{
    QByteArray body;
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (i > 0)
            body.append('&');
        body.append(encode(m_values.at(i).first));
        body.append('=');
        body.append(encode(m_values.at(i).second));
    }
    return body;
}

QByteArray ZVFormRequest::contentType()
{
    return QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
}

QList<QPair<QByteArray, QByteArray>> ZVFormRequest::headers(const QByteArray &userAgent) const
{
    return {{QByteArrayLiteral("Content-Type"), contentType()},
            {QByteArrayLiteral("Content-Length"), QByteArray::number(postBody().size())},
            {QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip")},
            {QByteArrayLiteral("User-Agent"), userAgent}};
}
