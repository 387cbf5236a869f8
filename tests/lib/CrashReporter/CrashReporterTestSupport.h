// What the crash reporter's tests share: a private home for the crash folder,
// the state folder and the settings, logs with chosen dates, and an HTTP
// endpoint on the loopback interface that answers as a test tells it.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "platform/foundation/UserDefaults.h"

namespace crashtest {

// Points the crash folder, the state folder and the settings into a
// temporary folder for the lifetime of the guard.
class CrashHome {
public:
    CrashHome()
    {
        m_oldState = qgetenv("XDG_STATE_HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("state"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        platform::UserDefaults::setStandardFolder(m_dir.filePath(QStringLiteral("config")));
        QDir().mkpath(crashFolder());
    }
    ~CrashHome()
    {
        platform::UserDefaults::setStandardFolder(QString());
        restore("XDG_STATE_HOME", m_oldState);
        restore("XDG_DATA_HOME", m_oldData);
    }
    CrashHome(const CrashHome &) = delete;
    CrashHome &operator=(const CrashHome &) = delete;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    static QString crashFolder() { return QDir::cleanPath(ZVCrashReportParser::crashDirectoryPath()); }

    // A log in the crash folder, dated as asked.
    static QString writeLog(const QString &name, const QByteArray &text, const QDateTime &date)
    {
        const QString file = QDir(crashFolder()).filePath(name);
        QFile log(file);
        if (!log.open(QIODevice::WriteOnly))
            return QString();
        log.write(text);
        // Written data would date the file again when it is closed.
        log.close();
        if (!log.open(QIODevice::ReadWrite) || !log.setFileTime(date, QFileDevice::FileModificationTime))
            return QString();
        return file;
    }

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldState;
    QByteArray m_oldData;
};

// One request as the endpoint saw it.
struct SeenRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The fields of a URL-encoded form, in order.
inline QList<QPair<QString, QString>> formFields(const QByteArray &body)
{
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray &part : body.split('&')) {
        const qsizetype equals = part.indexOf('=');
        const QByteArray name = equals < 0 ? part : part.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1);
        fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return fields;
}

inline QString formValue(const QByteArray &body, const QString &name)
{
    for (const auto &field : formFields(body)) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

// An HTTP endpoint on 127.0.0.1 that answers each complete request as the
// test's rule says: with a status, by dropping the connection, or not at all.
class LocalHttpServer {
public:
    enum class Answer { Status, Drop, Hold };
    struct Reply {
        Answer answer = Answer::Status;
        int status = 200;
    };
    using Rule = std::function<Reply(const SeenRequest &)>;

    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this]() {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() { read(socket); });
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/crash_reporter").arg(m_server.serverPort()));
    }
    void setRule(Rule rule) { m_rule = std::move(rule); }
    const QList<SeenRequest> &requests() const { return m_requests; }
    int heldCount() const { return int(m_held.size()); }

    // Answers the held requests that match, as the reply says; returns how
    // many it answered.
    int answerHeld(const std::function<bool(const SeenRequest &)> &which, const Reply &reply)
    {
        int answered = 0;
        for (qsizetype i = 0; i < m_held.size();) {
            if (!which(m_held.at(i).second)) {
                ++i;
                continue;
            }
            QPointer<QTcpSocket> socket = m_held.takeAt(i).first;
            if (socket)
                answer(socket, reply);
            ++answered;
        }
        return answered;
    }

private:
    static void answer(QTcpSocket *socket, const Reply &reply)
    {
        if (reply.answer == Answer::Drop) {
            socket->abort();
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                      + " Answer\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        socket->flush();
        socket->disconnectFromHost();
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            SeenRequest request;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (buffer.size() < headerEnd + 4 + length)
                return;
            request.body = buffer.mid(headerEnd + 4, length);
            buffer.remove(0, headerEnd + 4 + length);
            m_requests.append(request);
            const Reply reply = m_rule ? m_rule(request) : Reply{};
            if (reply.answer == Answer::Hold) {
                m_held.append({QPointer<QTcpSocket>(socket), request});
                continue;
            }
            answer(socket, reply);
            return;
        }
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<SeenRequest> m_requests;
    QList<QPair<QPointer<QTcpSocket>, SeenRequest>> m_held;
    Rule m_rule;
};

// Runs the event loop until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()> &condition, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace crashtest
