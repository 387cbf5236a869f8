#include "platform/ui/SingleInstance.h"

#include <QCborArray>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char Acknowledgement = 'K';
constexpr int SilentClientTimeout = 5000;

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

SingleInstance::~SingleInstance() = default;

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
    struct stat info = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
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
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeout))
        return false;
    // The paths are for our own instance only.
    if (!isPeerThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(messageFor(files.mid(0, MaximumFiles)));
    if (!socket.waitForBytesWritten(timeout))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeout))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Acknowledgement;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    if (m_serverName.isEmpty())
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    // Someone answering means another instance runs; silence means any
    // socket there was left behind. (Asked first: listening with access
    // options would put a new socket over a live one.)
    {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!isPeerThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(SilentClientTimeout, socket, [socket] { socket->abort(); socket->deleteLater(); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->property("done").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    uchar header[4];
    socket->peek(reinterpret_cast<char *>(header), 4);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > quint32(MaximumMessageSize)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + size))
        return;
    socket->read(4);
    const QByteArray body = socket->read(size);
    socket->setProperty("done", true);

    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(body, &error);
    if (error.error != QCborError::NoError || !value.isArray()) {
        socket->abort();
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
    socket->putChar(Acknowledgement);
    socket->flush();
    emit filesReceived(files);
}

} // namespace platform
