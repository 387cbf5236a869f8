#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CrashReporterTestSupport.h"
#include "FakeMailProgram.h"
#include "lib/CrashReporter/ZVCrashManager.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using crashtest::CrashHome;
using testsupport::FakeMailProgram;

const QDateTime Start(QDate(2024, 3, 15), QTime(9, 0, 0));
const QString CheckKey = QStringLiteral("ZVCrashManagerRunning");
const QString DateKey = QStringLiteral("ZVCrashManagerEnded");

class ZVCrashManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.setPreferencesCheckKey(CheckKey);
        manager.setPreferencesDateKey(DateKey);
        manager.setCrashSubject(QStringLiteral("Billwright crash"));
        manager.setCrashBody(QStringLiteral("Please look at the attached log.\nThank you"));
        manager.setCrashEmail(QStringLiteral("crashes@example.org"));
        manager.setCrashPrefix(QStringLiteral("Billwright"));
    }
    QString log(const QString &name, qint64 secondsAfterStart)
    {
        return CrashHome::writeLog(name, "log", Start.addSecs(secondsAfterStart));
    }
    QStringList folder() const
    {
        return QDir(CrashHome::crashFolder()).entryList(QDir::Files, QDir::Name);
    }

    CrashHome home;
    platform::ScopedFixedClock clock{platform::Date::fromDateTime(Start)};
    ZVCrashManager manager;
};

TEST_F(ZVCrashManagerTest, WithoutARegisteredEndNothingQualifies)
{
    log(QStringLiteral("Billwright_2024-03-15-090100_host.crash"), 60);
    EXPECT_TRUE(manager.URLsForUnprocessedCrashReports().isEmpty());
    FakeMailProgram mail;
    manager.sendCrashReportsIfNeededAndRegisterLaunch();
    manager.sendCrashReportsIfNeededAndRegisterLaunch();
    EXPECT_FALSE(mail.wasRun());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey(CheckKey));
}

TEST_F(ZVCrashManagerTest, AnAbnormalEndMailsTheLastLogOnceAndMarksItProcessed)
{
    manager.sendCrashReportsIfNeededAndRegisterLaunch();
    manager.registerTermination();
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(CheckKey));
    EXPECT_EQ(ZVCrashReporter::dateForKey(DateKey), Start);

    log(QStringLiteral("Billwright_2024-03-14-090000_host.crash"), -86400);
    const QString first = log(QStringLiteral("Billwright_2024-03-15-090100_host.crash"), 60);
    const QString second = log(QStringLiteral("Billwright_2024-03-15-090200_host.crash"), 120);
    log(QStringLiteral("Billwright_2024-03-15-085900_host-processed.crash"), 120);
    log(QStringLiteral("Other_2024-03-15-090300_host.crash"), 180);
    EXPECT_EQ(manager.URLsForUnprocessedCrashReports(),
              QStringList({QFileInfo(first).fileName(), QFileInfo(second).fileName()}));
    const QString firstPath = QFileInfo(first).canonicalFilePath();
    const QString secondPath = QFileInfo(second).canonicalFilePath();

    // A normal launch mails nothing; one after a run that did not end
    // normally mails the last log only.
    FakeMailProgram mail;
    manager.sendCrashReportsIfNeededAndRegisterLaunch();
    EXPECT_FALSE(mail.wasRun());
    manager.sendCrashReportsIfNeededAndRegisterLaunch();
    const QStringList arguments = mail.arguments();
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments.mid(0, 7),
              QStringList({QStringLiteral("--utf8"), QStringLiteral("--subject"),
                           QStringLiteral("Billwright crash (v%1)")
                               .arg(ZVCrashReporter::mainBundle().value(QStringLiteral("CFBundleShortVersionString")).toString()),
                           QStringLiteral("--body"), QStringLiteral("Please look at the attached log."),
                           QStringLiteral("Thank you"), QStringLiteral("--attach")}));
    EXPECT_EQ(arguments.value(7), secondPath);
    EXPECT_TRUE(arguments.last().endsWith(QStringLiteral("<crashes@example.org>"))) << arguments.last().toStdString();
    EXPECT_TRUE(folder().contains(QStringLiteral("Billwright_2024-03-15-090200_host-processed.crash")));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(first));

    // The processed log is never mailed again; the other one is the next.
    manager.sendCrashReportsIfNeededAndRegisterLaunch();
    EXPECT_EQ(mail.arguments().value(7), firstPath);
    EXPECT_TRUE(manager.URLsForUnprocessedCrashReports().isEmpty());
}

TEST_F(ZVCrashManagerTest, WithoutAMailProgramNothingIsSentAndNoLogIsRenamed)
{
    manager.registerTermination();
    const QString crash = log(QStringLiteral("Billwright_2024-03-15-090100_host.crash"), 60);
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir nothing;
    qputenv("PATH", QFile::encodeName(nothing.path()));
    EXPECT_FALSE(manager.sendCrashReport(crash));
    qputenv("PATH", oldPath);
    EXPECT_TRUE(QFile::exists(crash));

    // A mail program that refuses the message: the log counts as processed all the same.
    FakeMailProgram refusing(1);
    EXPECT_FALSE(manager.sendCrashReport(crash));
    EXPECT_TRUE(refusing.wasRun());
    EXPECT_FALSE(QFile::exists(crash));
    EXPECT_TRUE(QFile::exists(ZVCrashManager::processedPath(crash)));

    // A file outside the crash folder is never attached.
    FakeMailProgram mail;
    QFile outside(home.path(QStringLiteral("Billwright_2024-03-15-090100_host.crash")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    EXPECT_FALSE(manager.sendCrashReport(outside.fileName()));
    EXPECT_FALSE(mail.wasRun());
}

} // namespace
