#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using platform::SingleInstance;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString socketPath() const { return dir.filePath(QStringLiteral("instance.sock")); }

    // Runs `work` on a thread of its own (a later launch) while this thread
    // serves the running instance's event loop.
    template <typename Work>
    void asLaterLaunch(Work work)
    {
        std::atomic<bool> done{false};
        std::thread launch([&] {
            work();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
        handed = later.sendToRunningInstance({QStringLiteral("/data/a.bw"), QStringLiteral("relative.bw")});
    });
    EXPECT_TRUE(handed);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], (QStringList{QStringLiteral("/data/a.bw"), QDir::current().absoluteFilePath("relative.bw")}));

    // A plain second launch brings the running one forward.
    asLaterLaunch([&] { handed = SingleInstance(socketPath()).sendToRunningInstance({}); });
    EXPECT_TRUE(handed);
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received[1].isEmpty());

    // Only one instance listens.
    SingleInstance second(socketPath());
    EXPECT_FALSE(second.listen());
}

TEST_F(SingleInstanceTest, WithoutARunningInstanceNothingIsHanded)
{
    EXPECT_FALSE(SingleInstance(socketPath()).sendToRunningInstance({QStringLiteral("/x.bw")}, 500));
}

TEST_F(SingleInstanceTest, ASocketLeftBehindIsReplaced)
{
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

    const QList<QByteArray> garbage = {
        QByteArray("\xff\xff\xff\xff", 4),                   // a length beyond the limit
        QByteArray("\x00\x00\x00\x03" "abc", 7),             // not CBOR
        QByteArray("\x00\x00\x00\x01" "\x05", 5),            // CBOR, but not a list
    };
    for (const QByteArray &message : garbage) {
        asLaterLaunch([&] {
            QLocalSocket socket;
            socket.connectToServer(socketPath());
            if (socket.waitForConnected(1000)) {
                socket.write(message);
                socket.waitForBytesWritten(1000);
                socket.waitForReadyRead(300);
            }
        });
    }
    EXPECT_EQ(received, 0);

    bool handed = false;
    asLaterLaunch([&] { handed = SingleInstance(socketPath()).sendToRunningInstance({QStringLiteral("/ok.bw")}); });
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, 1);
}

} // namespace
