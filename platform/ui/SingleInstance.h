#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace platform {

// One running application per user session. The first launch listens on a
// local socket that only its user may reach; a later launch hands its file
// arguments (made absolute) to it and exits. A socket left behind by a
// process that died is noticed (nobody answers) and replaced.
//
// The message is a length-prefixed CBOR list of texts; the receiver reads it
// strictly (texts only, absolute paths, bounded size and count) and answers
// one byte, so that the sender knows the files arrived.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int MaximumFiles = 256;
    static constexpr int MaximumMessageSize = 1 << 20;

    // `serverName` null: the default for this user.
    explicit SingleInstance(const QString &serverName = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/billwright.sock", else "<temp>/billwright-<uid>.sock".
    static QString defaultServerName();
    QString serverName() const { return m_serverName; }

    // Hands the files to a running instance; true when it took them (this
    // process then has nothing more to do). Blocks for at most `timeout` ms.
    bool sendToRunningInstance(const QStringList &files, int timeout = 3000) const;

    // Becomes the running instance; false when another one answers.
    bool listen();
    bool isListening() const;

signals:
    // Files handed over by a later launch (empty: bring yourself to the front).
    void filesReceived(const QStringList &files);

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace platform
