/*
 * Checks the file that remembers crash logs whose reports have not been sent: which of its records
 * are taken back at launch, what becomes of a damaged file, how records come and go, and what a
 * killed writer leaves. Each test sets up a CrashHome and writes its logs there, then works
 * through ZVCrashReporter or straight on ZVUnsentCrashReports. Results are compared as lists of
 * log paths, so their order counts too.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include "CrashReporterTestSupport.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "lib/CrashReporter/ZVUnsentCrashReports.h"

namespace {

using crashtest::CrashHome;

// The name is also the part of a log's file name before the first underscore, so the logs written
// below count as this program's own.
QVariantMap bundle()
{
    return {{ZVCrashReporter::BundleNameKey, QStringLiteral("Billwright")}};
}

// The log goes in as a file URL, the form the reporter's append and remove calls are given here;
// email and comment stay empty unless a test is about them.
QVariantMap record(const QString &path, const QString &email = QString(), const QString &comment = QString())
{
    return {{ZVUnsentCrashReports::EmailKey, email},
            {ZVUnsentCrashReports::CommentKey, comment},
            {ZVCrashReportParser::FileURLKey, QUrl::fromLocalFile(path)}};
}

// Takes records in either form: one that has FileKey gives its plain path, one without it gives
// the local path of its file URL.
QStringList paths(const QVariantList &records)
{
    QStringList result;
    for (const QVariant &value : records) {
        const QVariantMap map = value.toMap();
        result << (map.contains(ZVUnsentCrashReports::FileKey)
                       ? map.value(ZVUnsentCrashReports::FileKey).toString()
                       : map.value(ZVCrashReportParser::FileURLKey).toUrl().toLocalFile());
    }
    return result;
}

// Makes the parent folders first, because a test may write the file before the reporter has stored
// anything. A failed assertion leaves only this helper, so the calling test goes on.
void writeRaw(const QString &file, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
}

TEST(ZVUnsentCrashReportsTest, AtLaunchOnlyRecordsOfOurOwnLogsInTheCrashFolderAreSentAgain)
{
    CrashHome home;
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 22, 33));
    const QString folder = CrashHome::crashFolder();
    const QString good = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_host.crash"), "x", date);
    // Is no case of its own, only the target of the link that stays inside the folder.
    const QString other = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142234_host.crash"), "y", date);
    const QString wrongName = CrashHome::writeLog(QStringLiteral("notes.txt"), "x", date);
    // This name also starts with "Billwright", so comparing the bare prefix would let it through;
    // only the underscore that should follow tells the two programs apart.
    const QString otherProgram = CrashHome::writeLog(QStringLiteral("Billwrighter_2024-03-15-142233_host.crash"), "x", date);
    // Good names outside the folder, and links that lead there.
    QDir().mkpath(home.path(QStringLiteral("elsewhere")));
    const QString outside = home.path(QStringLiteral("elsewhere/Billwright_2024-03-15-142233_host.crash"));
    writeRaw(outside, "secret");
    // Place and name of this link are both right, so only following it shows that it leads out of
    // the folder.
    const QString linkOut = QDir(folder).filePath(QStringLiteral("Billwright_2024-03-15-142235_host.crash"));
    ASSERT_TRUE(QFile::link(outside, linkOut));
    const QString linkIn = QDir(folder).filePath(QStringLiteral("Billwright_2024-03-15-142236_host.crash"));
    ASSERT_TRUE(QFile::link(other, linkIn));
    // A folder with a perfect log name: that something of this name exists must not be enough.
    const QString directory = QDir(folder).filePath(QStringLiteral("Billwright_2024-03-15-142237_host.crash"));
    ASSERT_TRUE(QDir().mkpath(directory));

    // The order matters: the expected list is built in table order, and the first case has to be
    // an accepted one because its comment is looked up below.
    const struct {
        const char *name;
        QString path;
        bool accepted;
    } cases[] = {
        {"a log of the folder", good, true},
        {"a path outside the folder", outside, false},
        {"a link out of the folder", linkOut, false},
        {"a link to a log of the folder", linkIn, true},
        {"a path that climbs out", folder + QStringLiteral("/../../elsewhere/Billwright_2024-03-15-142233_host.crash"), false},
        {"a wrong name", wrongName, false},
        {"another program's log", otherProgram, false},
        {"a missing log", QDir(folder).filePath(QStringLiteral("Billwright_2024-03-15-142238_host.crash")), false},
        {"a folder", directory, false},
        {"a relative path", QStringLiteral("Billwright_2024-03-15-142233_host.crash"), false},
        {"no path", QString(), false},
    };
    ZVCrashReporter reporter(bundle());
    // Built on the reporter's own file and bundle name, so it can judge single paths and later
    // read what the reporter left on disk.
    const ZVUnsentCrashReports file(reporter.crashReporterFile(), folder, reporter.bundleName());
    QJsonArray array;
    QStringList expected;
    // Every case is tried twice, alone through isAcceptableLog and as a record in the array, where
    // its name serves as the comment.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file.isAcceptableLog(c.path), c.accepted);
        array.append(QJsonObject{{QStringLiteral("email"), QStringLiteral("a@example.org")},
                                 {QStringLiteral("comment"), QString::fromUtf8(c.name)},
                                 {QStringLiteral("file"), c.path}});
        // The path is expected as it was written, so the accepted link comes back as the link and
        // not as the log it points to.
        if (c.accepted)
            expected << c.path;
    }
    // Entries that are not records of three texts are dropped as well.
    array.append(QJsonObject{{QStringLiteral("email"), QStringLiteral("a@example.org")}, {QStringLiteral("file"), good}});
    // All three keys are there, but the email is a number and not a text.
    array.append(QJsonObject{{QStringLiteral("email"), 1}, {QStringLiteral("comment"), QString()}, {QStringLiteral("file"), good}});
    array.append(QStringLiteral("text"));
    writeRaw(reporter.crashReporterFile(), QJsonDocument(array).toJson());

    const QVariantList accepted = reporter.notSentCrashesFromCrashReporterFile();
    EXPECT_EQ(paths(accepted), expected);
    EXPECT_EQ(accepted.first().toMap().value(ZVUnsentCrashReports::CommentKey).toString(), QStringLiteral("a log of the folder"));
    // The file keeps only what was taken.
    EXPECT_EQ(paths(file.storedRecords().value_or(QVariantList())), expected);
    // Masks out the two read flags and wants neither set, since the records hold email addresses
    // and comments.
    EXPECT_EQ(QFileInfo(reporter.crashReporterFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST(ZVUnsentCrashReportsTest, ADamagedFileIsRemovedAndSendsNothing)
{
    // Text that is no JSON, valid JSON with an object instead of an array at the top, an array cut
    // short, and zero bytes, which need the size constructor because a literal would end at the
    // first one.
    const QByteArray damaged[] = {"not json at all", "{\"email\": \"x\"}", "[1, 2", QByteArray(16, '\0')};
    for (const QByteArray &data : damaged) {
        SCOPED_TRACE(data.toStdString());
        CrashHome home;
        ZVCrashReporter reporter(bundle());
        writeRaw(reporter.crashReporterFile(), data);
        EXPECT_TRUE(reporter.notSentCrashesFromCrashReporterFile().isEmpty());
        EXPECT_FALSE(QFile::exists(reporter.crashReporterFile()));
    }
}

TEST(ZVUnsentCrashReportsTest, RecordsAreAddedOnceAndLeaveWhenDelivered)
{
    CrashHome home;
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 22, 33));
    const QString a = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_a.crash"), "a", date);
    const QString b = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142234_a.crash"), "b", date);
    const QString c = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142235_a.crash"), "c", date);
    ZVCrashReporter reporter(bundle());
    reporter.appendToNotSentInCrashReporterFile({record(a, QStringLiteral("x@example.org"), QStringLiteral("first")), record(b)});
    // The log b comes a second time with another email and comment. The path decides what is a
    // duplicate, and the record stored first stays as it was.
    reporter.appendToNotSentInCrashReporterFile({record(b, QStringLiteral("other"), QStringLiteral("other")), record(c)});
    QVariantList kept = reporter.notSentCrashesFromCrashReporterFile();
    EXPECT_EQ(paths(kept), QStringList({a, b, c}));
    EXPECT_EQ(kept.at(0).toMap().value(ZVUnsentCrashReports::EmailKey).toString(), QStringLiteral("x@example.org"));
    // Would be "other" if the second append had replaced the record.
    EXPECT_EQ(kept.at(1).toMap().value(ZVUnsentCrashReports::EmailKey).toString(), QString());

    reporter.removeFromNotSentInCrashReporterFile(record(b));
    EXPECT_EQ(paths(reporter.notSentCrashesFromCrashReporterFile()), QStringList({a, c}));
    // This record lacks the email and comment stored for a, yet it removes it: the path alone
    // picks the record.
    reporter.removeFromNotSentInCrashReporterFile(record(a));
    reporter.removeFromNotSentInCrashReporterFile(record(c));
    // Removing the last record deletes the file rather than leaving an empty array.
    EXPECT_FALSE(QFile::exists(reporter.crashReporterFile()));
}

TEST(ZVUnsentCrashReportsTest, AKillDuringARewriteLeavesTheOldOrTheNewRecords)
{
    CrashHome home;
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 22, 33));
    const QString first = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_a.crash"), "a", date);
    const QString second = CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142234_a.crash"), "b", date);
    const QString file = home.path(QStringLiteral("state/billwright/crash_reporter"));
    const ZVUnsentCrashReports reports(file, CrashHome::crashFolder(), QStringLiteral("Billwright"));
    const QStringList one{first};
    const QStringList both{first, second};
    // The file is not reset between rounds, so each child after the first starts from what the
    // killed one before it left.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(BILLWRIGHT_CRASHING_PROGRAM),
                     {QStringLiteral("rewrite"), file, first, second});
        ASSERT_TRUE(writer.waitForStarted());
        // Waits up to 30 seconds for the child's first output, so that the kill does not hit a
        // program that is still starting.
        ASSERT_TRUE(writer.waitForReadyRead(30000));
        // Sleeps from 0 to 19999 microseconds, so that the kills fall on different moments of the
        // rewriting.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());
        // A child that had ended by itself would report a normal exit, so this shows it was still
        // running when it was killed.
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

        const std::optional<QVariantList> stored = reports.storedRecords();
        ASSERT_TRUE(stored.has_value());
        const QStringList seen = paths(*stored);
        EXPECT_TRUE(seen == one || seen == both) << seen.join(QLatin1Char(' ')).toStdString();
        // Whatever was stored must also pass the checks on its logs, so no record is lost between
        // reading and accepting.
        EXPECT_EQ(reports.acceptedRecords().size(), seen.size());
    }
}

} // namespace
