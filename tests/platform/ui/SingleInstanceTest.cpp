/*
 * Plays both sides of a handover inside one process: an instance listens on a socket in a
 * temporary folder while a later launch connects from its own thread and passes a list of files. A
 * message is a four-byte length followed by a CBOR list; the running side answers with one byte
 * and emits the list as a signal. It does so from its event loop, so the test thread has to keep
 * processing events while the launch waits. The remaining tests are about who may take part: the
 * type, mode and owner of the socket's folder, and the user at the other end of a connection,
 * which setPeerUserIdReader lets a test invent.
 */
#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using platform::SingleInstance;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, so no socket survives from one to the next. Without a folder
    // the test stops here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString socketPath() const { return dir.filePath(QStringLiteral("instance.sock")); }

    // A plain socket connected to the instance, as a launch would be (-1 when
    // nobody listens): for sending what a launch of ours never would.
    int connectedSocket() const
    {
        // The descriptor belongs to the caller once it is returned, and the caller has to close
        // it; after a failed connect it is closed here.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
            return socket;
        ::close(socket);
        return -1;
    }

    // Runs `work` on a thread of its own (a later launch) while this thread
    // serves the running instance's event loop.
    template <typename Work>
    void asLaterLaunch(Work work)
    {
        // Atomic because the launch thread sets it while this one polls it. An ASSERT that fails
        // inside `work` leaves only `work`, so the flag is still set and the loop below ends.
        std::atomic<bool> done{false};
        std::thread launch([&] {
            work();
            done = true;
        });
        // Calling the launch directly on this thread would stall: it waits for an answer that only
        // this event loop can produce.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // After the join, whatever `work` wrote through its captured references can be read here
        // without a lock. The last round of events then delivers what arrived just before the flag
        // was set.
        launch.join();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheRunningOne)
{
    SingleInstance running(socketPath());
    ASSERT_TRUE(running.listen());
    QList<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesReceived,
                     [&received](const QStringList &files) { received.append(files); });

    bool handed = false;
    asLaterLaunch([&] {
        SingleInstance later(socketPath());
        // The result is true only after the running side has answered, not merely because the
        // bytes were sent.
        handed = later.sendToRunningInstance({QStringLiteral("/data/a.bw"), QStringLiteral("relative.bw")});
    });
    EXPECT_TRUE(handed);
    ASSERT_EQ(received.size(), 1);
    // Relative names must arrive absolute, since the running instance may have been started in
    // another folder. Both sides share one current folder here, so the expected path can be
    // computed on the spot.
    EXPECT_EQ(received[0], (QStringList{QStringLiteral("/data/a.bw"), QDir::current().absoluteFilePath("relative.bw")}));

    // A plain second launch brings the running one forward.
    asLaterLaunch([&] { handed = SingleInstance(socketPath()).sendToRunningInstance({}); });
    EXPECT_TRUE(handed);
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received[1].isEmpty());

    // Only one instance listens.
    SingleInstance second(socketPath());
    // The socket at this path is in use, so it must not be replaced, unlike a leftover one that
    // nobody serves.
    EXPECT_FALSE(second.listen());
}

TEST_F(SingleInstanceTest, WithoutARunningInstanceNothingIsHanded)
{
    // Needs no second thread: there is no socket to connect to, hence nobody whose events would
    // have to be served.
    EXPECT_FALSE(SingleInstance(socketPath()).sendToRunningInstance({QStringLiteral("/x.bw")}, 500));
}

TEST_F(SingleInstanceTest, ASocketLeftBehindIsReplaced)
{
    // A plain file stands in for the remains of a crashed instance: the name is taken, but nobody
    // answers. listen() has to remove it, or no later start could ever listen again.
    QFile stale(socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance running(socketPath());
    EXPECT_TRUE(running.listen());
}

TEST_F(SingleInstanceTest, GarbageIsDroppedAndTheInstanceKeepsServing)
{
    SingleInstance running(socketPath());
    ASSERT_TRUE(running.listen());
    int received = 0;
    QObject::connect(&running, &SingleInstance::filesReceived, [&received](const QStringList &) { ++received; });

    // The sizes are given because the data contains zero bytes, at which a plain C string would
    // end. The literal before \"abc\" is split because a, b and c are hex digits and would be read
    // as part of the escape.
    const QList<QByteArray> garbage = {
        QByteArray("\xff\xff\xff\xff", 4),                   // a length beyond the limit
        QByteArray("\x00\x00\x00\x03" "abc", 7),             // not CBOR
        QByteArray("\x00\x00\x00\x01" "\x05", 5),            // CBOR, but not a list
    };
    for (const QByteArray &message : garbage) {
        asLaterLaunch([&] {
            const int socket = connectedSocket();
            if (socket >= 0) {
                // MSG_NOSIGNAL turns a connection that is already closed into an error return;
                // without it the signal would end the whole test program.
                EXPECT_EQ(::send(socket, message.constData(), size_t(message.size()), MSG_NOSIGNAL), message.size());
                // The instance hangs up without an answer.
                timeval wait = {1, 0};
                ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
                char answer = 0;
                // 0 means that the other side closed the connection in order. A timeout would give
                // -1, so an instance that merely stays silent fails the check.
                EXPECT_EQ(::recv(socket, &answer, 1, 0), 0);
                ::close(socket);
            } else {
                ADD_FAILURE() << "the instance does not listen";
            }
        });
    }
    EXPECT_EQ(received, 0);

    bool handed = false;
    // An ordinary launch after the three bad messages shows that dropping a connection did not
    // stop the listening.
    asLaterLaunch([&] { handed = SingleInstance(socketPath()).sendToRunningInstance({QStringLiteral("/ok.bw")}); });
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, 1);
}

TEST_F(SingleInstanceTest, AMessageThatComesInPiecesIsHeardAndTheSocketGoesWithTheInstance)
{
    // Held by pointer so that the test can destroy the instance midway and look at what is left on
    // disk.
    auto running = std::make_unique<SingleInstance>(socketPath());
    ASSERT_TRUE(running->listen());
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Masks the permission bits of group and others; each of them has to be off, whatever the
    // umask of the test run.
    EXPECT_EQ(info.st_mode & 077, 0u) << "nobody else may connect";
    QList<QStringList> received;
    QObject::connect(running.get(), &SingleInstance::filesReceived,
                     [&received](const QStringList &files) { received.append(files); });

    // The length, then the list a byte at a time.
    const QByteArray body = QByteArray::fromHex("81" "6a") + QByteArrayLiteral("/b/c.qvdb/");
    QByteArray message(4, '\0');
    // The length goes most significant byte first, so a small one fits into the last of the four
    // bytes: 2 bytes of CBOR heads and 10 of text make 12.
    message[3] = char(body.size());
    message += body;
    char answer = 0;
    asLaterLaunch([&] {
        const int socket = connectedSocket();
        ASSERT_GE(socket, 0);
        // Sending single bytes with a pause between them makes the reader see a partial length and
        // then a partial list, so it has to collect input across several reads.
        for (char byte : message) {
            ASSERT_EQ(::send(socket, &byte, 1, MSG_NOSIGNAL), 1);
            ::usleep(2000);
        }
        // The one-byte answer comes only after the complete message; the sender keeps the
        // connection open until it has it.
        EXPECT_EQ(::recv(socket, &answer, 1, 0), 1);
        ::close(socket);
    });
    EXPECT_EQ(answer, 'K');
    // One signal for the whole message, not one for each piece. The path was sent as /b/c.qvdb/
    // and arrives without its trailing slash.
    EXPECT_EQ(received, (QList<QStringList>{{QStringLiteral("/b/c.qvdb")}}));

    running.reset();
    // Destroying the instance removes its socket file, so the next one finds the name free.
    EXPECT_FALSE(QFile::exists(socketPath()));
    EXPECT_TRUE(SingleInstance(socketPath()).listen());
}

// --- nobody else may stand in for either side ---------------------------------

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    // Returns the file type together with the permission bits, or 0 when nothing is there. lstat
    // reports a link as a link instead of following it, which the tests below rely on.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & (S_IFMT | 07777) : 0;
}

// Restores an environment variable as it was.
class ScopedEnvironment {
public:
    // The old state is read in the initialisers, before the body changes the variable. A null
    // value unsets it, while an empty but non-null one sets it to nothing.
    ScopedEnvironment(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char *m_name;
    // Tells a variable that was unset from one that was set but empty, so that the destructor can
    // restore either.
    bool m_had;
    QByteArray m_value;
};

TEST_F(SingleInstanceTest, TheSocketFolderIsMadePrivate)
{
    // The effective user id is part of the name, so several users can share one temporary folder
    // without colliding.
    const QString expected = dir.filePath(QStringLiteral("billwright-%1").arg(::geteuid()));
    EXPECT_EQ(SingleInstance::privateFolderIn(dir.path()), expected);
    // The type and the mode are compared together: it has to be a real folder with access for its
    // owner alone.
    EXPECT_EQ(modeOf(expected), mode_t(S_IFDIR | 0700));
    // Found again by the next launch, as it is.
    EXPECT_EQ(SingleInstance::privateFolderIn(dir.path()), expected);
    // No parent folder, no socket folder: nothing is made on the way.
    EXPECT_TRUE(SingleInstance::privateFolderIn(dir.filePath(QStringLiteral("missing/parent"))).isNull());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(SingleInstanceTest, WhatOthersMayReachIsPassedOverAndLeftAlone)
{
    // The wanted name is occupied in five ways in turn. Each time the function has to move on to
    // the same name with \"-1\" and must not repair, empty or delete what it found.
    const QString base = dir.filePath(QStringLiteral("billwright-%1").arg(::geteuid()));
    const QString next = base + QStringLiteral("-1");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_EQ(::mkdir(QFile::encodeName(elsewhere).constData(), 0700), 0);
    const struct {
        const char *what;
        std::function<void()> make;
        mode_t left;
    } cases[] = {
        {"a folder others may enter and list", [&] { QDir().mkdir(base); ::chmod(QFile::encodeName(base).constData(), 0755); }, S_IFDIR | 0755},
        {"a folder the group may write", [&] { QDir().mkdir(base); ::chmod(QFile::encodeName(base).constData(), 0770); }, S_IFDIR | 0770},
        {"a folder others may pass through", [&] { QDir().mkdir(base); ::chmod(QFile::encodeName(base).constData(), 0701); }, S_IFDIR | 0701},
        {"a link to a private folder", [&] { QFile::link(elsewhere, base); }, S_IFLNK | 0777},
        {"a file", [&] { QFile file(base); file.open(QIODevice::WriteOnly); file.setPermissions(QFile::ReadOwner | QFile::WriteOwner); }, S_IFREG | 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Makes sure that the obstacle really exists; otherwise the first name would be free and
        // the case would prove nothing.
        ASSERT_NE(modeOf(base), mode_t(0));
        EXPECT_EQ(SingleInstance::privateFolderIn(dir.path()), next);
        EXPECT_EQ(modeOf(next), mode_t(S_IFDIR | 0700));
        // The obstacle keeps its type and mode. For the link this also shows that it was neither
        // followed nor replaced, although its target is private.
        EXPECT_EQ(modeOf(base), c.left);
        EXPECT_FALSE(SingleInstance::isPrivateFolder(base));
        ::chmod(QFile::encodeName(base).constData(), 0700);
        // A file or link goes with remove and a folder with rmdir; the call that does not fit
        // simply fails. The fallback folder goes too, so each case starts from the same state.
        QFile::remove(base);
        QDir().rmdir(base);
        QDir().rmdir(next);
    }
}

TEST_F(SingleInstanceTest, AFolderOfAnotherUserIsNotUsed)
{
    const QString base = dir.filePath(QStringLiteral("billwright-%1").arg(::geteuid()));
    ASSERT_EQ(::mkdir(QFile::encodeName(base).constData(), 0700), 0);
    // Our own private folder is another user's to anybody else.
    const uid_t somebodyElse = ::geteuid() == 65534 ? 65533 : 65534;
    // The second argument names the expected owner, which lets an ordinary user test the refusal
    // without owning two accounts.
    EXPECT_TRUE(SingleInstance::isPrivateFolder(base, ::geteuid()));
    EXPECT_FALSE(SingleInstance::isPrivateFolder(base, somebodyElse));
    // Only root can give a folder away; any other user has just seen the
    // same check from the other side.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(base).constData(), somebodyElse, somebodyElse), 0);
        EXPECT_FALSE(SingleInstance::isPrivateFolder(base));
        // With the owner changed, the mode is still 0700, so the ownership check alone has to send
        // the function on to the next name.
        EXPECT_EQ(SingleInstance::privateFolderIn(dir.path()), base + QStringLiteral("-1"));
    }
}

TEST_F(SingleInstanceTest, TheDefaultSocketLiesInAFolderOfOurOwn)
{
    const QString sharedTemp = dir.filePath(QStringLiteral("tmp"));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkdir(sharedTemp));
    // Imitates the usual shared temporary folder: anybody may write, and the sticky bit restricts
    // deletion. chmod is needed because mkdir applies the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(sharedTemp).constData(), 01777), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    // Redirects the temporary folder for the whole test, so that the real one is left untouched;
    // the old value returns at the end of the scope.
    const ScopedEnvironment temp("TMPDIR", QFile::encodeName(sharedTemp));
    const QString ownFolder = sharedTemp + QStringLiteral("/billwright-%1").arg(::geteuid());
    {
        const ScopedEnvironment unset("XDG_RUNTIME_DIR", QByteArray());
        // Without a runtime folder the socket goes into a private folder below the temporary one,
        // not directly into the shared folder.
        EXPECT_EQ(SingleInstance::defaultServerName(), ownFolder + QStringLiteral("/billwright.sock"));
        EXPECT_EQ(modeOf(ownFolder), mode_t(S_IFDIR | 0700));
    }
    {
        const ScopedEnvironment set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // A private runtime folder is used as it is, with no further folder inside it.
        EXPECT_EQ(SingleInstance::defaultServerName(), runtime + QStringLiteral("/billwright.sock"));
        // A runtime folder others may enter is no better than the shared one.
        ::chmod(QFile::encodeName(runtime).constData(), 0755);
        EXPECT_EQ(SingleInstance::defaultServerName(), ownFolder + QStringLiteral("/billwright.sock"));
    }
    {
        const ScopedEnvironment relative("XDG_RUNTIME_DIR", "relative/run");
        // A relative runtime path would mean a different place for each current folder, so two
        // launches could miss each other; it is ignored and the fallback is used.
        EXPECT_EQ(SingleInstance::defaultServerName(), ownFolder + QStringLiteral("/billwright.sock"));
    }
}

TEST_F(SingleInstanceTest, TheKernelNamesThePeersUser)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of the pair belong to this process, so the kernel has to report its own effective
    // user for them.
    EXPECT_EQ(SingleInstance::peerUserId(pair[0]), std::optional<uid_t>(::geteuid()));
    EXPECT_TRUE(SingleInstance().isPeerThisUser(pair[1]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(SingleInstance::peerUserId(-1), std::nullopt);
    // An unknown user counts as a stranger: when the lookup fails, the answer is no.
    EXPECT_FALSE(SingleInstance().isPeerThisUser(-1));
}

// Another user's process at the other end, as the reader makes it look; none:
// the kernel would not say.
const std::optional<uid_t> otherUsers[] = {::geteuid() + 1, 0u == ::geteuid() ? 1000u : 0u, std::nullopt};

TEST_F(SingleInstanceTest, TheRunningInstanceHearsNoOtherUser)
{
    SingleInstance running(socketPath());
    ASSERT_TRUE(running.listen());
    QList<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesReceived,
                     [&received](const QStringList &files) { received.append(files); });
    for (const std::optional<uid_t> &other : otherUsers) {
        // Replaces the kernel's answer on the running side only. The launch keeps the real lookup
        // and finds its own user, so the refusal has to come from the instance.
        running.setPeerUserIdReader([other](qintptr) { return other; });
        // Starts as true so that the false below can only come from the call itself.
        bool handed = true;
        asLaterLaunch([&] { handed = SingleInstance(socketPath()).sendToRunningInstance({QStringLiteral("/a.qvdb")}, 1000); });
        EXPECT_FALSE(handed);
        EXPECT_TRUE(received.isEmpty());
    }
    // It goes on serving its own user.
    running.setPeerUserIdReader({});
    bool handed = false;
    asLaterLaunch([&] { handed = SingleInstance(socketPath()).sendToRunningInstance({QStringLiteral("/a.qvdb")}); });
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, (QList<QStringList>{{QStringLiteral("/a.qvdb")}}));
}

TEST_F(SingleInstanceTest, ALaunchHandsNothingToAnotherUsersInstance)
{
    SingleInstance running(socketPath());
    ASSERT_TRUE(running.listen());
    int connections = 0;
    QList<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesReceived,
                     [&received](const QStringList &files) { received.append(files); });
    // Counts what reaches the running side at all, before its own checks.
    running.setPeerUserIdReader([&connections](qintptr descriptor) {
        ++connections;
        // Passes on the true user, so the running side has no reason of its own to refuse.
        return SingleInstance::peerUserId(descriptor);
    });
    for (const std::optional<uid_t> &other : otherUsers) {
        bool handed = true;
        asLaterLaunch([&] {
            SingleInstance later(socketPath());
            // This time the launch is the one that sees a stranger, and it must withhold the list
            // instead of relying on the other side to reject it.
            later.setPeerUserIdReader([other](qintptr) { return other; });
            handed = later.sendToRunningInstance({QStringLiteral("/secret.qvdb")}, 1000);
        });
        EXPECT_FALSE(handed);
    }
    EXPECT_TRUE(received.isEmpty());
    // Each launch did connect, so the empty list above is due to the launch's own check and not to
    // a connection that never came about.
    EXPECT_EQ(connections, int(std::size(otherUsers)));
}

} // namespace
