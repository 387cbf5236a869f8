#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "CrashReporterTestSupport.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashReporter.h"

namespace {

using crashtest::CrashHome;

const QString App = QStringLiteral("Billwright");

QVariantMap bundle()
{
    return {{ZVCrashReporter::BundleNameKey, App}};
}

QStringList names(const QVariantList &records)
{
    QStringList result;
    for (const QVariant &record : records)
        result << QFileInfo(record.toMap().value(ZVCrashReportParser::FileURLKey).toUrl().toLocalFile()).fileName();
    return result;
}

TEST(ZVCrashReportParserTest, OnlyTheNamesOfOurOwnLogsCount)
{
    const struct {
        const char *name;
        bool ours;
    } cases[] = {
        {"Billwright_2024-03-15-142233_host.crash", true},
        {"Billwright_2024-03-15-142233-2_my-host.example.org.crash", true},
        // Another program whose name begins with ours, and letter case.
        {"BillwrightPro_2024-03-15-142233_host.crash", false},
        {"billwright_2024-03-15-142233_host.crash", false},
        {"OtherApp_2024-03-15-142233_host.crash", false},
        // Look-alikes.
        {"Billwright_2024-03-15-142233_host.crash.txt", false},
        {"Billwright_2024-03-15-142233_host.crash~", false},
        {"Billwright_2024-03-15_host.crash", false},
        {"Billwright_2024-3-15-142233_host.crash", false},
        {"Billwright_2024-03-15-142233_ho st.crash", false},
        {"Billwright_2024-03-15-142233_.crash", false},
        {"Billwright_2024-03-15-142233_host.rawcrash", false},
        {"Billwright_2024-03-15-142233_../../x.crash", false},
        {"Billwright_2024-03-15-142233-0_host.crash", false},
        {"Billwright", false},
        {".Billwright_2024-03-15-142233_host.crash", false},
        {"pending-1700000000-12.rawcrash", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZVCrashReportParser::isCrashLogName(QString::fromUtf8(c.name), App), c.ours);
    }
    EXPECT_FALSE(ZVCrashReportParser::isCrashLogName(QStringLiteral("_2024-03-15-142233_host.crash"), QString()));
    const QString made = ZVCrashReportParser::crashLogName(App, QDateTime(QDate(2024, 3, 15), QTime(14, 22, 33)),
                                                           QStringLiteral("host"));
    EXPECT_EQ(made, QStringLiteral("Billwright_2024-03-15-142233_host.crash"));
    EXPECT_TRUE(ZVCrashReportParser::isCrashLogName(made, App));
}

TEST(ZVCrashReportParserTest, ALogCountsOnlyWhenWrittenStrictlyAfterTheDate)
{
    CrashHome home;
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 22, 33));
    CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142232_a.crash"), "before", date.addSecs(-1));
    CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_b.crash"), "at", date);
    CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142234_c.crash"), "after", date.addMSecs(1));
    ZVCrashReporter reporter(bundle());
    ZVCrashReportParser *finder = reporter.reportParser();

    EXPECT_EQ(names(finder->crashReportFromDate(date)), QStringList{QStringLiteral("Billwright_2024-03-15-142234_c.crash")});
    const QVariantList all = finder->crashReportFromDate(QDateTime());
    EXPECT_EQ(names(all), QStringList({QStringLiteral("Billwright_2024-03-15-142232_a.crash"),
                                       QStringLiteral("Billwright_2024-03-15-142233_b.crash"),
                                       QStringLiteral("Billwright_2024-03-15-142234_c.crash")}));
    EXPECT_EQ(all.first().toMap().value(ZVCrashReportParser::CreationDateKey).toDateTime(), date.addSecs(-1));
}

TEST(ZVCrashReportParserTest, OtherFilesOfTheFolderAreNeverTaken)
{
    CrashHome home;
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 22, 33));
    const QString ours = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_host.crash"), "x", date);
    CrashHome::writeLog(QStringLiteral("BillwrightPro_2024-03-15-142233_host.crash"), "x", date);
    CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_host.crash.txt"), "x", date);
    CrashHome::writeLog(QStringLiteral("pending-1710508953-42.rawcrash"), "x", date);
    // A link with our name, pointing out of the folder, and a folder with it.
    QFile outside(home.path(QStringLiteral("outside.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), QDir(CrashHome::crashFolder())
                                                    .filePath(QStringLiteral("Billwright_2024-03-15-142235_host.crash"))));
    ASSERT_TRUE(QDir(CrashHome::crashFolder()).mkdir(QStringLiteral("Billwright_2024-03-15-142236_host.crash")));

    ZVCrashReporter reporter(bundle());
    EXPECT_EQ(names(reporter.reportParser()->crashReportFromDate(QDateTime())),
              QStringList{QFileInfo(ours).fileName()});

    // Without a reporter there is no application to find logs of.
    ZVCrashReportParser orphan;
    EXPECT_TRUE(orphan.crashReportFromDate(QDateTime()).isEmpty());
}

TEST(ZVCrashReportParserTest, TheTwoListsFollowTheirDates)
{
    CrashHome home;
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 22, 33));
    CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_old.crash"), "x", date.addSecs(-60));
    CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142333_new.crash"), "x", date.addSecs(60));
    ZVCrashReporter reporter(bundle());
    ZVCrashReportParser *finder = reporter.reportParser();

    // No quit ever recorded: nothing is new. No Send ever: everything is
    // still to be sent.
    EXPECT_TRUE(finder->unprocessedCrashReports().isEmpty());
    EXPECT_EQ(finder->notSentCrashReports().size(), 2);

    ZVCrashReporter::setDateForKey(date, ZVCrashReporter::AppStartDateKey);
    ZVCrashReporter::setDateForKey(date.addSecs(-3600), ZVCrashReporter::SentDateKey);
    EXPECT_EQ(names(finder->unprocessedCrashReports()), QStringList{QStringLiteral("Billwright_2024-03-15-142333_new.crash")});
    EXPECT_EQ(finder->notSentCrashReports().size(), 2);

    // The dates come back from the settings file as they went in.
    platform::UserDefaults::setStandardFolder(home.path(QStringLiteral("config")));
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::AppStartDateKey), date);
}

} // namespace
