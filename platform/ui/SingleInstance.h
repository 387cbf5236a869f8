#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

namespace platform {

// One running application per user session. The first launch listens on a
// local socket that only its user may reach; a later launch hands its file
// arguments (made absolute) to it and exits. A socket left behind by a
// process that died is noticed (nobody answers) and replaced.
//
// Nobody else may stand in for either side: the socket lies in a folder that
// only this user may enter, and each side asks the kernel who is at the other
// end. The running instance drops a launch of another user unheard, and a
// launch hands nothing to an instance of another user.
//
// The message is a length-prefixed CBOR list of texts; the receiver reads it
// strictly (texts only, absolute paths, bounded size and count) and answers
// one byte, so that the sender knows the files arrived.
//
// Plain Unix domain sockets serve both sides: every launch goes through
// here, and Qt's network module, with all it loads, would add to each launch
// for this alone.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int MaximumFiles = 256;
    static constexpr int MaximumMessageSize = 1 << 20;

    // How many folders privateFolderIn tries.
    static constexpr int PrivateFolderCandidates = 16;

    // Who runs the process at the other end of a connected local socket; none
    // when that cannot be known.
    using PeerUserIdReader = std::function<std::optional<uid_t>(qintptr descriptor)>;

    // `serverName` null: the default for this user.
    explicit SingleInstance(const QString &serverName = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "billwright.sock" in $XDG_RUNTIME_DIR when that folder is private to
    // this user, else in privateFolderIn(<temp>). Null when there is no such
    // folder: then no instance listens or is reached.
    static QString defaultServerName();
    QString serverName() const { return m_serverName; }

    // The first of "<parent>/billwright-<uid>", "<parent>/billwright-<uid>-1",
    // … that is a private folder of this user, made with mode 0700 when
    // missing. Whatever else holds one of those names (another user's folder,
    // a folder others may enter, a link, a file) is passed over and left
    // alone. Null when none of them will do.
    static QString privateFolderIn(const QString &parent);
    // Whether `path` is a folder (not a link to one) owned by this user that
    // nobody else may enter, read or write.
    static bool isPrivateFolder(const QString &path);
    // The same for the user `owner`: a folder of this user's is another
    // user's to anybody else.
    static bool isPrivateFolder(const QString &path, uid_t owner);

    // The user at the other end of a connected local socket, as the kernel
    // recorded it at connect or listen time (SO_PEERCRED).
    static std::optional<uid_t> peerUserId(qintptr descriptor);
    // Replaces how the other end's user is read (tests; empty: the kernel's).
    void setPeerUserIdReader(PeerUserIdReader reader);
    // Whether this user runs the process at the other end.
    bool isPeerThisUser(qintptr descriptor) const;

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
    struct Client;
    void acceptConnections();
    void readFrom(int descriptor);
    void drop(int descriptor);

    QString m_serverName;
    int m_listener = -1;
    QSocketNotifier *m_listenerNotifier = nullptr;
    std::map<int, std::unique_ptr<Client>> m_clients;
    PeerUserIdReader m_peerUserIdReader;
};

} // namespace platform
