#include "platform/ui/SingleInstance.h"

#include <QCborArray>
#include <QCborValue>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char Acknowledgement = 'K';
constexpr int SilentClientTimeout = 5000;

// The socket address of a path; false when the path does not fit one.
bool addressOf(const QString &path, sockaddr_un *address, socklen_t *length)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address->sun_path))
        return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, encoded.constData(), size_t(encoded.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(encoded.size()) + 1);
    return true;
}

// Waits until the socket can be read or written (`events`), or the deadline
// passes; an error or hang-up counts as ready, for the next call to tell.
bool waitFor(int descriptor, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry = {descriptor, events, 0};
        const int ready = ::poll(&entry, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A socket connected to whoever listens at `path`, or -1: nobody listens, or
// the listener's queue stays full until the deadline.
int connectTo(const QString &path, const QDeadlineTimer &deadline)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(path, &address, &length))
        return -1;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return -1;
    for (;;) {
        if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), length) == 0)
            return descriptor;
        if (errno == EINTR)
            continue;
        // A full queue: the listener is there but busy.
        if (errno == EAGAIN && !deadline.hasExpired()) {
            QThread::msleep(5);
            continue;
        }
        ::close(descriptor);
        return -1;
    }
}

QByteArray messageFor(const QStringList &files)
{
    QCborArray list;
    for (const QString &file : files)
        list.append(QFileInfo(file).absoluteFilePath());
    const QByteArray body = QCborValue(list).toCbor();
    QByteArray message(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    return message + body;
}

} // namespace

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), m_serverName(serverName.isNull() ? defaultServerName() : serverName)
{
}

QString SingleInstance::defaultServerName()
{
    static const QString socketName = QStringLiteral("billwright.sock");
    // The shared temporary folder is everybody's: whoever binds a name there
    // first gets what a launch hands over. Our runtime folder, or a folder of
    // our own below the temporary one, is only ours.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute() && isPrivateFolder(runtime))
        return QDir(runtime).filePath(socketName);
    const QString folder = privateFolderIn(QDir::tempPath());
    return folder.isNull() ? QString() : QDir(folder).filePath(socketName);
}

bool SingleInstance::isPrivateFolder(const QString &path)
{
    return isPrivateFolder(path, ::geteuid());
}

bool SingleInstance::isPrivateFolder(const QString &path, uid_t owner)
{
    struct stat info = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == owner && (info.st_mode & 0777) == 0700;
}

QString SingleInstance::privateFolderIn(const QString &parent)
{
    const QString base = QDir(parent).filePath(QStringLiteral("billwright-%1").arg(::geteuid()));
    for (int i = 0; i < PrivateFolderCandidates; ++i) {
        const QString candidate = i == 0 ? base : QStringLiteral("%1-%2").arg(base).arg(i);
        // Made here or found: either way it is checked, because the umask may
        // have taken rights away and a folder found may be anybody's.
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) != 0 && errno != EEXIST)
            return QString();
        if (isPrivateFolder(candidate))
            return candidate;
    }
    return QString();
}

std::optional<uid_t> SingleInstance::peerUserId(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

void SingleInstance::setPeerUserIdReader(PeerUserIdReader reader)
{
    m_peerUserIdReader = std::move(reader);
}

bool SingleInstance::isPeerThisUser(qintptr descriptor) const
{
    const std::optional<uid_t> peer = m_peerUserIdReader ? m_peerUserIdReader(descriptor) : peerUserId(descriptor);
    return peer && *peer == ::geteuid();
}

bool SingleInstance::sendToRunningInstance(const QStringList &files, int timeout) const
{
    if (m_serverName.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeout);
    const int descriptor = connectTo(m_serverName, deadline);
    if (descriptor < 0)
        return false;
    const auto closing = qScopeGuard([descriptor] { ::close(descriptor); });
    // The paths are for our own instance only.
    if (!isPeerThisUser(descriptor))
        return false;
    const QByteArray message = messageFor(files.mid(0, MaximumFiles));
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t written = ::send(descriptor, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (written > 0)
            sent += written;
        else if (written < 0 && errno == EINTR)
            continue;
        else if (written < 0 && errno == EAGAIN && waitFor(descriptor, POLLOUT, deadline))
            continue;
        else
            return false;
    }
    for (;;) {
        char answer = 0;
        const ssize_t got = ::recv(descriptor, &answer, 1, 0);
        if (got == 1)
            return answer == Acknowledgement;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN && waitFor(descriptor, POLLIN, deadline))
            continue;
        return false;
    }
}

// One connection of a later launch: what it sent so far.
struct SingleInstance::Client {
    QSocketNotifier *notifier = nullptr;
    QByteArray received;
};

SingleInstance::~SingleInstance()
{
    while (!m_clients.empty())
        drop(m_clients.begin()->first);
    if (m_listener >= 0) {
        ::close(m_listener);
        // The name goes with the instance, so that the next launch finds
        // nobody rather than a socket left behind.
        ::unlink(QFile::encodeName(m_serverName).constData());
    }
}

bool SingleInstance::isListening() const
{
    return m_listener >= 0;
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(m_serverName, &address, &length))
        return false;
    // Someone answering means another instance runs; silence means any
    // socket there was left behind.
    const int probe = connectTo(m_serverName, QDeadlineTimer(500));
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    ::unlink(address.sun_path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return false;
    // Only this user may connect (the folder is private as well).
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), length) != 0
        || ::chmod(address.sun_path, S_IRWXU) != 0 || ::listen(descriptor, 16) != 0) {
        ::close(descriptor);
        return false;
    }
    m_listener = descriptor;
    m_listenerNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_listenerNotifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!isPeerThisUser(descriptor)) {
            ::close(descriptor);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(client->notifier, &QSocketNotifier::activated, this, [this, descriptor] { readFrom(descriptor); });
        // A launch that never finishes its message is not waited for.
        QTimer::singleShot(SilentClientTimeout, client->notifier, [this, descriptor] { drop(descriptor); });
        m_clients.emplace(descriptor, std::move(client));
        readFrom(descriptor);
    }
}

void SingleInstance::drop(int descriptor)
{
    const auto found = m_clients.find(descriptor);
    if (found == m_clients.end())
        return;
    // The notifier may be the sender of the call under way.
    found->second->notifier->setEnabled(false);
    found->second->notifier->deleteLater();
    m_clients.erase(found);
    ::close(descriptor);
}

void SingleInstance::readFrom(int descriptor)
{
    const auto found = m_clients.find(descriptor);
    if (found == m_clients.end())
        return;
    QByteArray &received = found->second->received;
    bool ended = false;
    for (;;) {
        char chunk[4096];
        const ssize_t got = ::recv(descriptor, chunk, sizeof(chunk), 0);
        if (got > 0) {
            received.append(chunk, got);
            if (received.size() > 4 + qsizetype(MaximumMessageSize)) {
                drop(descriptor);
                return;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN) {
            drop(descriptor);
            return;
        }
        ended = got == 0;
        break;
    }
    if (received.size() < 4) {
        if (ended)
            drop(descriptor);
        return;
    }
    const quint32 size = qFromBigEndian<quint32>(received.constData());
    if (size > quint32(MaximumMessageSize)) {
        drop(descriptor);
        return;
    }
    if (received.size() < qsizetype(4 + size)) {
        if (ended)
            drop(descriptor);
        return;
    }
    const QByteArray body = received.mid(4, size);

    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(body, &error);
    if (error.error != QCborError::NoError || !value.isArray()) {
        drop(descriptor);
        return;
    }
    QStringList files;
    for (const QCborValue &entry : value.toArray()) {
        if (files.size() >= MaximumFiles)
            break;
        if (!entry.isString())
            continue;
        const QString path = entry.toString();
        if (path.isEmpty() || path.size() > 4096 || path.contains(QChar(0)) || !QFileInfo(path).isAbsolute())
            continue;
        files.append(QDir::cleanPath(path));
    }
    const char answer = Acknowledgement;
    [[maybe_unused]] const ssize_t sent = ::send(descriptor, &answer, 1, MSG_NOSIGNAL);
    drop(descriptor);
    // Last: whoever hears it may end this instance.
    emit filesReceived(files);
}

} // namespace platform
