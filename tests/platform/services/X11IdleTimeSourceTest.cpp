#include "platform/services/IdleTimeSource.h"
#include "platform/services/X11IdleTimeSource.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// An X server of the test's own (Xvfb), told apart from the user's session.
class X11IdleTimeSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            FAIL() << "Xvfb and xdotool are needed (build.sh installs xvfb and xdotool)";
        // The server picks a free display and writes its number to the pipe.
        server.setProgram(xvfb);
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("320x240x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        server.start();
        if (!server.waitForStarted(5000))
            FAIL() << "Xvfb does not start";
        QByteArray number;
        for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
            server.waitForReadyRead(100);
            number += server.readAllStandardOutput();
        }
        number = number.trimmed();
        if (number.isEmpty())
            FAIL() << "Xvfb named no display";
        display = ":" + number;
    }

    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(3000))
                server.kill();
            server.waitForFinished(3000);
        }
    }

    bool moveMouse(int x, int y)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        tool.setProcessEnvironment(environment);
        tool.start(xdotool, {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
        return tool.waitForFinished(5000) && tool.exitCode() == 0;
    }

    QProcess server;
    QString xdotool;
    QByteArray display;
};

TEST_F(X11IdleTimeSourceTest, ReadsTheTimeSinceTheLastInputInMilliseconds)
{
    platform::X11IdleTimeSource source(display);
    ASSERT_TRUE(source.isAvailable());
    EXPECT_EQ(source.kind(), QStringLiteral("x11"));
    // Right after the server starts its idle counter stands still for a
    // while; an input event sets it going.
    ASSERT_TRUE(moveMouse(10, 10));
    QThread::msleep(1500);
    const std::optional<std::uint64_t> away = source.idleMilliseconds();
    ASSERT_TRUE(away.has_value());
    EXPECT_GE(*away, 1000u);
    EXPECT_LT(*away, 30000u);

    ASSERT_TRUE(moveMouse(100, 100));
    const std::optional<std::uint64_t> back = source.idleMilliseconds();
    ASSERT_TRUE(back.has_value());
    EXPECT_LT(*back, *away);
    EXPECT_LT(*back, 1000u);
}

TEST_F(X11IdleTimeSourceTest, ReadsFromAnotherThreadOverItsOwnConnection)
{
    platform::X11IdleTimeSource source(display);
    ASSERT_TRUE(source.isAvailable());
    ASSERT_TRUE(moveMouse(5, 5));
    std::optional<std::uint64_t> read;
    std::unique_ptr<QThread> thread(QThread::create([&] { read = source.idleMilliseconds(); }));
    thread->start();
    ASSERT_TRUE(thread->wait(5000));
    EXPECT_TRUE(read.has_value());
}

TEST(X11IdleTimeSourceWithoutServerTest, ANamedDisplayThatIsNotThereAnswersNothing)
{
    platform::X11IdleTimeSource source(":987654");
    EXPECT_FALSE(source.isAvailable());
    EXPECT_FALSE(source.idleMilliseconds().has_value());
}

TEST(IdleTimeSourceSessionTest, AWaylandSessionNeverGetsTheX11Reader)
{
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    qputenv("WAYLAND_DISPLAY", "wayland-test-0");
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_TRUE(platform::IdleTimeSource::isWaylandSession());
    std::unique_ptr<platform::IdleTimeSource> source = platform::IdleTimeSource::create();
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->kind(), QStringLiteral("x11"));
    // Without GNOME's monitor on the bus: a source that never finds the user idle.
    if (source->kind() == QStringLiteral("none")) {
        EXPECT_FALSE(source->isAvailable());
        EXPECT_FALSE(source->idleMilliseconds().has_value());
    }
    qputenv("WAYLAND_DISPLAY", wayland);
    qputenv("XDG_SESSION_TYPE", type);
    if (wayland.isNull())
        qunsetenv("WAYLAND_DISPLAY");
    if (type.isNull())
        qunsetenv("XDG_SESSION_TYPE");
}

TEST(IdleTimeSourceSessionTest, NoDisplayAtAllGivesTheSourceThatNeverKnows)
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    std::unique_ptr<platform::IdleTimeSource> source = platform::IdleTimeSource::create();
    EXPECT_EQ(source->kind(), QStringLiteral("none"));
    EXPECT_FALSE(source->isAvailable());
    if (!display.isNull())
        qputenv("DISPLAY", display);
    if (!wayland.isNull())
        qputenv("WAYLAND_DISPLAY", wayland);
    if (!type.isNull())
        qputenv("XDG_SESSION_TYPE", type);
}

} // namespace
