/*
 * Tests two logging helpers: one writes to desktop files and the platform log, the other keeps a
 * stack of stopwatches. Both depend on process-wide state, so guard objects replace the home
 * folder, the log sink, the clock or the time zone while a test runs. A test sets up the guards it
 * needs, calls the static functions, and compares the captured lines or the bytes of the file with
 * exact text. Because the clock is fixed and only moves by advance(), time stamps and durations
 * can be written out in full.
 */
#include "kit/ZVDebug.h"
#include "kit/ZVLog.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using platform::Date;
using platform::LogLevel;
using platform::View;

namespace {

// The log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink holds a pointer to this object. That is why copying is deleted, and why the
        // destructor has to take the sink out before the lists go away.
        platform::setLogSink([this](LogLevel level, const QString &line) {
            levels.append(level);
            lines.append(line);
        });
    }
    // Sets an empty sink rather than the one that was there before, so two captures must not
    // overlap.
    ~LogCapture() { platform::setLogSink({}); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Entry i here and entry i of levels come from the same call, as long as a test does not clear
    // just one of the lists.
    QStringList lines;
    QList<LogLevel> levels;
};

// A home folder of its own (no XDG user folders set), so that the desktop is
// <home>/Desktop.
class FakeHome {
public:
    // The old values are read in the initializer list, before the body overwrites them.
    FakeHome()
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_folder.path()));
        // Qt looks for user-dirs.dirs in the config folder, and an entry there could place the
        // desktop outside this home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.filePath(QStringLiteral(".config"))));
    }
    ~FakeHome()
    {
        // This runs before m_folder is destroyed, so the environment has stopped pointing at the
        // folder by the time it is removed from disk.
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }
    FakeHome(const FakeHome &) = delete;
    FakeHome &operator=(const FakeHome &) = delete;

    QString desktop() const { return m_folder.filePath(QStringLiteral("Desktop")); }
    // Kept out of the constructor so that a test can also have a home without a desktop.
    void makeDesktop() const { QDir().mkpath(desktop()); }

private:
    QTemporaryDir m_folder;
    QByteArray m_home;
    QByteArray m_config;
};

// A file that cannot be opened gives the same empty array as an empty file, so tests for a missing
// file ask QFile::exists instead.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// 2013-05-01 12:03:09 UTC, 14:03:09 in Berlin.
constexpr double kMay1 = 1367409789.0;

} // namespace

TEST(ZVLogTest, DesktopDebugAppendsTimeStampedLines)
{
    const testsupport::TimeZoneGuard berlin(QStringLiteral("Europe/Berlin")); // the times are Berlin's
    FakeHome home;
    home.makeDesktop();
    const QString path = ZVLog::desktopLogPath();
    EXPECT_EQ(path, QDir(home.desktop()).filePath(QCoreApplication::applicationName() + ".txt"));
    // Asking for the path must not create the file.
    EXPECT_FALSE(QFile::exists(path));

    platform::ScopedFixedClock clock{Date(kMay1)};
    ZVLog::desktopDebug(QStringLiteral("first"));
    // 14:03:09 plus 61 seconds is 14:04:10, so both the minute and the second change in the next
    // stamp.
    clock.advance(61);
    ZVLog::desktopDebug(QStringLiteral("zweite Zeile – ü 100%"));
    // Compared as bytes: the dash and the umlaut must be stored as UTF-8, and the percent sign
    // must come through as plain text.
    EXPECT_EQ(contents(path), QStringLiteral("[2013-05-01 14:03:09] first\n"
                                             "[2013-05-01 14:04:10] zweite Zeile – ü 100%\n")
                                  .toUtf8());
    // Only its owner may read what a developer logged.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Appended, never truncated.
    ZVLog::desktopDebug(QString());
    // A null message still writes a line with the stamp, a space and nothing more. The leading
    // line break in the expected text shows that earlier lines are still there.
    EXPECT_TRUE(contents(path).endsWith("\n[2013-05-01 14:04:10] \n"));
}

TEST(ZVLogTest, DesktopDebugWithoutADesktopWritesNothing)
{
    FakeHome home;
    ZVLog::desktopDebug(QStringLiteral("nowhere"));
    EXPECT_FALSE(QFile::exists(ZVLog::desktopLogPath()));
    // The missing folder must not be created as a side effect either.
    EXPECT_FALSE(QDir(home.desktop()).exists());
}

TEST(ZVLogTest, DesktopImageIsReplacedAsTiff)
{
    FakeHome home;
    home.makeDesktop();
    // A null image leaves no file behind.
    ZVLog::desktopImageDebug(platform::Image());
    EXPECT_FALSE(QFile::exists(ZVLog::desktopImagePath()));

    // Both rounds write to the same path, so reading blue in the second one shows that the red
    // picture was replaced.
    for (const QColor &color : {QColor(Qt::red), QColor(Qt::blue)}) {
        QImage pixels(4, 3, QImage::Format_ARGB32);
        pixels.fill(color);
        ZVLog::desktopImageDebug(platform::Image::fromQImage(pixels));
        const QByteArray data = contents(QDir(home.desktop()).filePath(QStringLiteral("debug.tiff")));
        // A TIFF file opens with II for little-endian or MM for big-endian data, and either order
        // is accepted.
        ASSERT_TRUE(data.startsWith("II*") || data.startsWith("MM\0*"));
        const platform::Image read = platform::Image::fromData(data);
        EXPECT_EQ(read.toQImage().pixelColor(2, 1), color);
    }
}

TEST(ZVLogTest, StartTimesByName)
{
    ZVLog::startTimeLoggingWithName(QStringLiteral("load"));
    EXPECT_TRUE(ZVLog::isTimeLoggingWithName(QStringLiteral("load")));
    // A missing name is the empty name.
    ZVLog::startTimeLoggingWithName(QString());
    EXPECT_TRUE(ZVLog::isTimeLoggingWithName(QStringLiteral("")));

    // Capturing begins after the starts, so the empty list at the end speaks for the three stops:
    // an unknown name, a running one and the null name.
    LogCapture log;
    ZVLog::stopTimeLoggingWithName(QStringLiteral("never started"));
    ZVLog::stopTimeLoggingWithName(QStringLiteral("load"));
    ZVLog::stopTimeLoggingWithName(QString());
    EXPECT_FALSE(ZVLog::isTimeLoggingWithName(QStringLiteral("load")));
    EXPECT_FALSE(ZVLog::isTimeLoggingWithName(QString()));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(ZVLogTest, SizingFlagsText)
{
    EXPECT_EQ(ZVLog::sizingFlagsText(View::WidthSizable | View::HeightSizable),
              QStringLiteral("[.NSViewWidthSizable..NSViewHeightSizable.]"));
    EXPECT_EQ(ZVLog::sizingFlagsText(0), QStringLiteral("[]"));
    // 63 is 1+2+4+8+16+32, so all six flags are set. Each name brings its own dot on both sides,
    // which is why two dots stand between neighbours.
    EXPECT_EQ(ZVLog::sizingFlagsText(63),
              QStringLiteral("[.NSViewMinXMargin..NSViewWidthSizable..NSViewMaxXMargin..NSViewMinYMargin."
                             ".NSViewHeightSizable..NSViewMaxYMargin.]"));
}

TEST(ZVLogTest, ViewTreeGoesToTheSystemLogDepthFirst)
{
    View root(QRectF(0, 0, 100, 50));
    root.setAutoresizingMask(View::WidthSizable | View::HeightSizable);
    auto *first = new View(QRectF(10, 5, 30.5, 20));
    first->setAutoresizingMask(View::MinXMargin);
    auto *inner = new View(QRectF(1, 2, 3, 4));
    auto *second = new View(QRectF(50, 0, 10, 10));
    // The tree is root, then first with inner below it, then second. Depth first means that inner
    // is logged before second, although it lies deeper.
    root.addSubview(first);
    first->addSubview(inner);
    root.addSubview(second);
    second->setHidden(true);

    LogCapture log;
    ZVLog::dumpViewsFor(&root);
    ZVLog::dumpViewsFor(nullptr);
    // Four views give four lines, so the null view added none.
    ASSERT_EQ(log.lines.size(), 4);
    for (LogLevel level : log.levels)
        EXPECT_EQ(level, LogLevel::Debug);
    const QRegularExpression address(QStringLiteral("0x[0-9a-f]+"));
    // The line is taken by value because replace() changes the string in place.
    auto withoutAddress = [&](QString line) { return line.replace(address, QStringLiteral("ADDR")); };
    EXPECT_EQ(withoutAddress(log.lines[0]),
              QStringLiteral("<platform::View> ADDR {{0, 0}, {100, 50}} [NOT HIDDEN] "
                             "[.NSViewWidthSizable..NSViewHeightSizable.]"));
    EXPECT_EQ(withoutAddress(log.lines[1]),
              QStringLiteral("\t<platform::View> ADDR {{10, 5}, {30.5, 20}} [NOT HIDDEN] [.NSViewMinXMargin.]"));
    EXPECT_EQ(withoutAddress(log.lines[2]), QStringLiteral("\t\t<platform::View> ADDR {{1, 2}, {3, 4}} [NOT HIDDEN] []"));
    EXPECT_EQ(withoutAddress(log.lines[3]), QStringLiteral("\t<platform::View> ADDR {{50, 0}, {10, 10}} [HIDDEN] []"));
    // The addresses were masked above; here one of them is checked against the real pointer.
    EXPECT_TRUE(log.lines[2].contains(QString::asprintf("%p", static_cast<const void *>(inner))));

    // A negative level has no indent.
    log.lines.clear();
    ZVLog::dumpViewsFor(inner, -3);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("<platform::View>")));
}

TEST(ZVDebugTest, StopwatchesPrintNewestFirst)
{
    LogCapture log;
    platform::ScopedFixedClock clock{Date(kMay1)};
    // The print switch is static and outlives a test, so it is set here rather than assumed.
    ZVDebug::setPrintEnabled();
    ZVDebug::start();
    clock.advance(1.5);
    ZVDebug::startWithTitle(QStringLiteral("load %1"));
    clock.advance(0.25);
    ZVDebug::end();
    ZVDebug::end();
    ZVDebug::end();
    // The second stopwatch ran from 1.5 to 1.75, giving 0.25, and the first from 0 to 1.75. The
    // third end() finds no stopwatch and says so. The %1 in the title must stay as it is and not
    // be filled with the time.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("[ZVDebug] [load %1] Time: 0.250000"),
                                      QStringLiteral("[ZVDebug] Time: 1.750000"),
                                      QStringLiteral("[ZVDebug] Timers stack is empty")}));
    EXPECT_EQ(ZVDebug::runningCount(), 0);
}

TEST(ZVDebugTest, SwitchedOffTheStopwatchesStillStop)
{
    LogCapture log;
    platform::ScopedFixedClock clock{Date(kMay1)};
    ZVDebug::start();
    ZVDebug::setPrintDisabled();
    EXPECT_FALSE(ZVDebug::printEnabled());
    // With printing off, the first end() still removes the stopwatch and the second one keeps
    // quiet about the empty stack.
    ZVDebug::end();
    ZVDebug::end();
    ZVDebug::printMessage(QStringLiteral("quiet"));
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(ZVDebug::runningCount(), 0);

    ZVDebug::setPrintEnabled();
    EXPECT_TRUE(ZVDebug::printEnabled());
    ZVDebug::printMessage(QStringLiteral("loud"));
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("[ZVDebug] loud")}));
}
