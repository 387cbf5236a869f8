#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "CrashReporterTestSupport.h"
#include "lib/CrashReporter/ZVCrashLogSymbolizer.h"
#include "lib/CrashReporter/ZVCrashLogWriter.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashReporter.h"

extern char **environ;

namespace {

using crashtest::CrashHome;

// Starts the crashing program and waits for it; the signal that ended it,
// or 0 when it ended otherwise.
int runCrashingProgram(const QString &folder, const char *how)
{
    // The children's deaths are expected: no core files for them.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const QByteArray program = BILLWRIGHT_CRASHING_PROGRAM;
    const QByteArray folderArgument = QFile::encodeName(folder);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>("crash"),
                    const_cast<char *>(folderArgument.constData()), const_cast<char *>(how), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

QStringList pendingDumps(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("pending-*.rawcrash")}, QDir::Files);
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The frame lines of a log, in order.
QStringList frameLines(const QString &log)
{
    const qsizetype start = log.indexOf(QStringLiteral("Crashed thread:\n"));
    const qsizetype end = log.indexOf(QStringLiteral("\nModules:"));
    if (start < 0 || end < start)
        return {};
    return log.mid(start + 16, end - start - 16).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QVariantMap bundle()
{
    return {{ZVCrashReporter::BundleNameKey, QStringLiteral("Billwright")}};
}

TEST(ZVCrashLogTest, AChildThatCrashesLeavesALogNamingItsOwnFunctionsWhichTheFinderLists)
{
    struct Case {
        const char *how;
        int signal;
        const char *signalText;
        const char *crashingFunction;
        bool firstFrame; // the crash happened in that function itself
        const char *cause; // null: no cause line
    };
    const Case cases[] = {
        {"segv", SIGSEGV, "SIGSEGV", "crashingProgramFault(int)", true, nullptr},
        // Only the alternate stack leaves room to write this one; of its
        // thousands of frames the log keeps those at both ends.
        {"overflow", SIGSEGV, "SIGSEGV", "crashingProgramOverflow(int)", true, nullptr},
        {"abort", SIGABRT, "SIGABRT", "crashingProgramAbort(int)", false, nullptr},
        {"terminate", SIGABRT, "SIGABRT", "crashingProgramThrow(int)", false,
         "std::terminate (uncaught std::runtime_error)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        CrashHome home;
        const QString folder = CrashHome::crashFolder();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_EQ(runCrashingProgram(folder, c.how), c.signal);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        ASSERT_EQ(pendingDumps(folder).size(), 1);

        // The next launch.
        const QStringList logs = ZVCrashLogSymbolizer::symbolizePendingDumps(folder, QStringLiteral("Billwright"));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_TRUE(pendingDumps(folder).isEmpty());
        const QFileInfo log(logs.first());
        EXPECT_TRUE(ZVCrashReportParser::isCrashLogName(log.fileName(), QStringLiteral("Billwright")))
            << log.fileName().toStdString();
        EXPECT_EQ(log.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // The log is dated by the crash.
        EXPECT_LE(before, log.lastModified());
        EXPECT_GE(after, log.lastModified());

        const QString text = readAll(log.filePath());
        EXPECT_TRUE(text.contains(QStringLiteral("Version:         9.8.7 (test)\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Signal:          %1").arg(QLatin1String(c.signalText))));
        EXPECT_TRUE(text.contains(QStringLiteral("Date/Time:       ")));
        EXPECT_EQ(text.contains(QStringLiteral("Cause:")), c.cause != nullptr);
        if (c.cause) {
            EXPECT_TRUE(text.contains(QLatin1String(c.cause))) << text.toStdString();
        }

        const QStringList frames = frameLines(text);
        ASSERT_FALSE(frames.isEmpty()) << text.toStdString();
        const QString all = frames.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(QStringLiteral("crashingProgramCaller(char const*)"))) << text.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("main")));
        // The program keeps its line information, and the log shows it.
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("crashingProgramCaller\\(char const\\*\\) "
                                                                   "\\(CrashingProgram\\.cpp:\\d+\\)"))))
            << text.toStdString();
        EXPECT_TRUE(all.contains(QLatin1String(c.crashingFunction))) << text.toStdString();
        if (c.firstFrame) {
            // The handler's own frames are left out: the log starts where it
            // crashed.
            EXPECT_TRUE(frames.first().contains(QLatin1String(c.crashingFunction))) << text.toStdString();
            EXPECT_TRUE(frames.first().contains(QStringLiteral("billwright_crashing_program")));
        }
        EXPECT_FALSE(all.contains(QStringLiteral("onFatalSignal")));
        EXPECT_EQ(all.contains(QRegularExpression(QStringLiteral("\\.\\.\\. \\d+ frames left out"))),
                  QByteArray(c.how) == "overflow");

        ZVCrashReporter reporter(bundle());
        const QVariantList found = reporter.reportParser()->crashReportFromDate(QDateTime());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().toMap().value(ZVCrashReportParser::FileURLKey).toUrl(),
                  QUrl::fromLocalFile(log.absoluteFilePath()));
    }
}

TEST(ZVCrashLogTest, WithoutAddr2lineTheFramesStayModuleAndOffset)
{
    CrashHome home;
    const QString folder = CrashHome::crashFolder();
    ASSERT_EQ(runCrashingProgram(folder, "segv"), SIGSEGV);

    QTemporaryDir emptyPath;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    const QStringList logs = ZVCrashLogSymbolizer::symbolizePendingDumps(folder, QStringLiteral("Billwright"));
    qputenv("PATH", oldPath);
    ASSERT_EQ(logs.size(), 1);

    const QStringList frames = frameLines(readAll(logs.first()));
    ASSERT_FALSE(frames.isEmpty());
    const QRegularExpression moduleAndOffset(QStringLiteral("^\\d+ +\\S+ +\\+ 0x[0-9a-f]+$"));
    for (const QString &frame : frames)
        EXPECT_TRUE(moduleAndOffset.match(frame).hasMatch()) << frame.toStdString();
    EXPECT_TRUE(frames.first().contains(QStringLiteral("billwright_crashing_program")));
}

TEST(ZVCrashLogTest, AddressesArePlacedInTheirModulesThroughTheSavedMaps)
{
    // This test program is position-independent: its own numbering starts
    // where its first mapping starts.
    const QString self = QCoreApplication::applicationFilePath();
    const QByteArray maps = "555555554000-555555556000 r--p 00000000 08:01 1234 " + QFile::encodeName(self)
                            + "\n"
                              "555555556000-555555560000 r-xp 00002000 08:01 1234 "
                            + QFile::encodeName(self)
                            + "\n"
                              "7ffff7fc1000-7ffff7fc3000 r-xp 00000000 00:00 0 [vdso]\n"
                              "7ffff7a00000-7ffff7a10000 r-xp 00000000 08:01 99 /opt/my lib/libgone.so (deleted)\n"
                              "7ffff7b00000-7ffff7b01000 rw-p 00000000 00:00 0 \n"
                              "garbage line\n";
    const QList<ZVCrashLogSymbolizer::Mapping> parsed = ZVCrashLogSymbolizer::parseMaps(maps);
    ASSERT_EQ(parsed.size(), 5);
    EXPECT_EQ(parsed.at(3).path, QStringLiteral("/opt/my lib/libgone.so"));
    EXPECT_TRUE(parsed.at(4).path.isEmpty());

    struct Case {
        quint64 address;
        QString module;
        quint64 offset;
    };
    const Case cases[] = {
        {0x555555557123, self, 0x3123},
        {0x555555554010, self, 0x10},
        {0x7ffff7fc1100, QStringLiteral("[vdso]"), 0x100},
        {0x7ffff7a00200, QStringLiteral("/opt/my lib/libgone.so"), 0x200},
        {0x7ffff7b00010, QStringLiteral("???"), 0x7ffff7b00010},
        {0x1000, QStringLiteral("???"), 0x1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const ZVCrashLogSymbolizer::Frame frame = ZVCrashLogSymbolizer::place(c.address, parsed);
        EXPECT_EQ(frame.module, c.module);
        EXPECT_EQ(frame.offset, c.offset);
    }
}

TEST(ZVCrashLogTest, OnlyDumpsOfTheWriterBecomeLogsAndADumpCutShortGivesWhatItHolds)
{
    CrashHome home;
    const QString folder = CrashHome::crashFolder();
    const QString foreign = QDir(folder).filePath(QStringLiteral("pending-1-2.rawcrash"));
    QFile other(foreign);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("something else\nframes:\n0x1234\n");
    other.close();

    const QString cut = QDir(folder).filePath(QStringLiteral("pending-1700000000-77.rawcrash"));
    QFile dump(cut);
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write(QByteArray(ZVCrashLogWriter::RawDumpMagic)
               + "\nversion: 1.2\nbuild: release\nhost: box\ntime: 1700000000\npid: 77\nsignal: 11\n"
                 "frames:\n0x10\n0x20\n0x3");
    dump.close();

    const QStringList logs = ZVCrashLogSymbolizer::symbolizePendingDumps(folder, QStringLiteral("Billwright"));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_FALSE(QFile::exists(cut));
    EXPECT_EQ(QFileInfo(logs.first()).fileName(),
              ZVCrashReportParser::crashLogName(QStringLiteral("Billwright"), QDateTime::fromSecsSinceEpoch(1700000000),
                                                QStringLiteral("box")));
    const QStringList frames = frameLines(readAll(logs.first()));
    // The last address was cut in its middle.
    EXPECT_EQ(frames.size(), 2);
}

} // namespace
