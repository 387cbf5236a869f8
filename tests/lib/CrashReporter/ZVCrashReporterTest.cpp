#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "CrashReporterTestSupport.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "lib/CrashReporter/ZVCrashSender.h"
#include "lib/CrashReporter/ZVCrashWindow.h"
#include "lib/CrashReporter/ZVUnsentCrashReports.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/services/AddressBook.h"

namespace {

using crashtest::CrashHome;
using crashtest::formValue;
using crashtest::LocalHttpServer;
using crashtest::SeenRequest;

const QDateTime Start(QDate(2024, 3, 15), QTime(9, 0, 0));

QVariantMap bundle()
{
    return {{ZVCrashReporter::BundleNameKey, QStringLiteral("Billwright")}};
}

platform::Date at(qint64 secondsAfterStart)
{
    return platform::Date::fromDateTime(Start.addSecs(secondsAfterStart));
}

// Writes a log of a crash at the given time.
QString crashAt(qint64 secondsAfterStart, const QByteArray &text)
{
    const QDateTime date = Start.addSecs(secondsAfterStart);
    return CrashHome::writeLog(ZVCrashReportParser::crashLogName(QStringLiteral("Billwright"), date, QStringLiteral("host")),
                               text, date);
}

// Answers the report window once it shows, from inside its modal run.
class WindowAnswer {
public:
    WindowAnswer(ZVCrashReporter &reporter, std::function<void(ZVCrashWindow *)> answer)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, &reporter, answer]() {
            ZVCrashWindow *window = reporter.crashWindow();
            if (m_shown || !window->isVisible())
                return;
            m_shown = true;
            m_timer.stop();
            answer(window);
        });
        m_timer.start();
    }
    bool shown() const { return m_shown; }

private:
    QTimer m_timer;
    bool m_shown = false;
};

void clickDontSend(ZVCrashWindow *window)
{
    window->dontSendButton()->click();
}

// A launch: the reporter's start-up step, with the window answered.
bool launch(ZVCrashReporter &reporter, const std::function<void(ZVCrashWindow *)> &answer = clickDontSend)
{
    WindowAnswer answering(reporter, answer);
    reporter.appFinishLaunching();
    return answering.shown();
}

void setEndpoint(const QUrl &url)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(url.toString(), ZVCrashReporter::EndpointKey);
    defaults.setBool(url.scheme() == QLatin1String("http"), ZVCrashReporter::AllowsHTTPKey);
}

bool uploadEnded(ZVCrashReporter &reporter)
{
    return crashtest::waitFor([&reporter]() { return !reporter.crashSender() || reporter.crashSender()->isIdle(); });
}

class ZVCrashReporterTest : public ::testing::Test {
protected:
    CrashHome home;
    platform::ScopedFixedClock clock{at(0)};
    LocalHttpServer server;
};

TEST_F(ZVCrashReporterTest, AFirstLaunchRecordsBothDatesAndAsksNothing)
{
    crashAt(-3600, "an old crash of another installation");
    ZVCrashReporter reporter(bundle());
    EXPECT_FALSE(launch(reporter));
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::SentDateKey), Start);
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::AppStartDateKey), Start);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ZVCrashReporterTest, ACrashInTheFirstRunIsOfferedAtTheNextLaunch)
{
    ZVCrashReporter reporter(bundle());
    EXPECT_FALSE(launch(reporter));
    crashAt(60, "first run crash");
    clock.set(at(120));
    EXPECT_TRUE(launch(reporter));
}

TEST_F(ZVCrashReporterTest, DontSendMovesOnlyTheStartDateAndTheNextSendPostsTheDeclinedLogsToo)
{
    setEndpoint(server.url());
    ZVCrashReporter reporter(bundle());
    EXPECT_FALSE(launch(reporter));
    const QString first = crashAt(60, "first crash");

    clock.set(at(120));
    EXPECT_TRUE(launch(reporter, clickDontSend));
    EXPECT_FALSE(reporter.crashWindow()->isVisible());
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::AppStartDateKey), Start.addSecs(120));
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::SentDateKey), Start);

    // A quit and a launch without a crash in between: nothing to ask.
    clock.set(at(180));
    reporter.appTerminate();
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::AppStartDateKey), Start.addSecs(180));
    EXPECT_FALSE(launch(reporter));

    const QString second = crashAt(240, "second crash");
    clock.set(at(300));
    QFile card(home.path(QStringLiteral("me.vcf")));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anne Example\r\nEMAIL:anne@example.org\r\nEMAIL:other@example.org\r\nEND:VCARD\r\n");
    card.close();
    platform::UserDefaults::standardUserDefaults().setObject(card.fileName(), platform::AddressBook::MeCardKey);

    QString emailShown;
    const bool shown = launch(reporter, [&emailShown](ZVCrashWindow *window) {
        emailShown = window->emailField()->text();
        EXPECT_TRUE(window->isCommentAreaOpen());
        EXPECT_TRUE(window->sendButton()->isEnabled());
        EXPECT_EQ(window->headline(), QStringLiteral("Billwright has quit unexpectedly."));
        window->textView()->setPlainText(QStringLiteral("It crashed twice."));
        window->sendButton()->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(emailShown, QStringLiteral("anne@example.org"));
    EXPECT_FALSE(reporter.crashWindow()->isVisible());
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::SentDateKey), Start.addSecs(300));
    ASSERT_TRUE(uploadEnded(reporter));

    // Both logs, the declined one first with the comment.
    ASSERT_EQ(server.requests().size(), 2);
    auto requestFor = [this](const QString &log) -> const SeenRequest * {
        for (const SeenRequest &request : server.requests()) {
            if (formValue(request.body, QStringLiteral("crashfiles[1]")) == log)
                return &request;
        }
        return nullptr;
    };
    const SeenRequest *older = requestFor(QStringLiteral("first crash"));
    const SeenRequest *newer = requestFor(QStringLiteral("second crash"));
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(formValue(older->body, QStringLiteral("comment")), QStringLiteral("It crashed twice."));
    EXPECT_EQ(formValue(older->body, QStringLiteral("email")), QStringLiteral("anne@example.org"));
    EXPECT_FALSE(newer->body.contains("comment="));
    EXPECT_EQ(formValue(newer->body, QStringLiteral("email")), QStringLiteral("anne@example.org"));
    // Delivered: nothing is kept.
    EXPECT_FALSE(QFile::exists(reporter.crashReporterFile()));

    // Sent: the next launch neither asks nor posts again.
    clock.set(at(360));
    reporter.appTerminate();
    EXPECT_FALSE(launch(reporter));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(reporter.reportParser()->notSentCrashReports().isEmpty());
}

// Each showing of the window fills the e-mail field afresh from the user's own
// address card: its first address, or nothing (no card, a card without one,
// a card whose file is gone); what was typed at an earlier showing never stays.
TEST_F(ZVCrashReporterTest, EachShowingTakesTheEmailFromTheUsersOwnCardAfresh)
{
    ZVCrashReporter reporter(bundle());
    EXPECT_FALSE(launch(reporter));
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const auto cardWith = [this](const QString &name, const QByteArray &lines) {
        QFile card(home.path(name));
        EXPECT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anne Example\r\n" + lines + "END:VCARD\r\n");
        return card.fileName();
    };
    const struct {
        const char *what;
        QString card; // empty: no card of one's own
        const char *shown;
    } cases[] = {
        {"two addresses", cardWith(QStringLiteral("two.vcf"),
                                   "EMAIL;TYPE=WORK:work@example.org\r\nEMAIL;TYPE=HOME:home@example.org\r\n"),
         "work@example.org"},
        {"no card", QString(), ""},
        {"a card without an address", cardWith(QStringLiteral("none.vcf"), QByteArray()), ""},
        {"a card whose file is gone", home.path(QStringLiteral("gone.vcf")), ""},
        {"one address", cardWith(QStringLiteral("one.vcf"), "EMAIL:anne@example.org\r\n"), "anne@example.org"},
    };
    qint64 seconds = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.card.isEmpty())
            defaults.removeObjectForKey(platform::AddressBook::MeCardKey);
        else
            defaults.setObject(c.card, platform::AddressBook::MeCardKey);
        crashAt(seconds += 60, "a crash");
        clock.set(at(seconds += 60));
        QString shown = QStringLiteral("never shown");
        EXPECT_TRUE(launch(reporter, [&shown](ZVCrashWindow *window) {
            shown = window->emailField()->text();
            window->emailField()->setText(QStringLiteral("typed@example.org"));
            window->dontSendButton()->click();
        }));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    }
}

TEST_F(ZVCrashReporterTest, SendWithNothingNewClosesPostsNothingAndStillMovesTheSentDate)
{
    setEndpoint(server.url());
    crashAt(60, "already sent");
    ZVCrashReporter::setDateForKey(Start, ZVCrashReporter::AppStartDateKey);
    ZVCrashReporter::setDateForKey(Start.addSecs(120), ZVCrashReporter::SentDateKey);
    clock.set(at(180));
    ZVCrashReporter reporter(bundle());
    QString emailShown = QStringLiteral("unset");
    EXPECT_TRUE(launch(reporter, [&emailShown](ZVCrashWindow *window) {
        emailShown = window->emailField()->text();
        window->sendButton()->click();
    }));
    // No card of one's own: the field stays empty.
    EXPECT_EQ(emailShown, QString());
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::SentDateKey), Start.addSecs(180));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ZVCrashReporterTest, WithoutAnAddressTheWindowSaysReportsCannotBeSentYet)
{
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(ZVCrashReporter::EndpointKey);
    ZVCrashReporter::setDateForKey(Start, ZVCrashReporter::AppStartDateKey);
    ZVCrashReporter::setDateForKey(Start, ZVCrashReporter::SentDateKey);
    crashAt(60, "a crash");
    clock.set(at(120));
    ZVCrashReporter reporter(bundle());
    bool sendEnabled = true;
    bool noteShown = false;
    EXPECT_TRUE(launch(reporter, [&](ZVCrashWindow *window) {
        sendEnabled = window->sendButton()->isEnabled();
        noteShown = window->cannotSendNote()->isVisible();
        // A Send that comes anyway does nothing.
        reporter.crashReportSend(window->sendButton());
        EXPECT_TRUE(window->isVisible());
        window->dontSendButton()->click();
    }));
    EXPECT_FALSE(sendEnabled);
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(ZVCrashReporter::dateForKey(ZVCrashReporter::SentDateKey), Start);
}

TEST_F(ZVCrashReporterTest, TheEndpointComesFromTheSettingsAndMustBeHttps)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const struct {
        const char *setting;
        bool allowsHTTP;
        const char *endpoint; // empty: none
    } cases[] = {
        {"", false, ""},
        {"https://reports.example.org/crash_reporter", false, "https://reports.example.org/crash_reporter"},
        {"  https://reports.example.org/crash_reporter  ", false, "https://reports.example.org/crash_reporter"},
        {"http://reports.example.org/crash_reporter", false, ""},
        {"http://reports.example.org/crash_reporter", true, "http://reports.example.org/crash_reporter"},
        {"ftp://reports.example.org/crash_reporter", true, ""},
        {"file:///etc/passwd", true, ""},
        {"https:///no-host", false, ""},
        {"reports.example.org/crash_reporter", false, ""},
        {"https://exa mple.org/", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        defaults.setObject(QString::fromUtf8(c.setting), ZVCrashReporter::EndpointKey);
        defaults.setBool(c.allowsHTTP, ZVCrashReporter::AllowsHTTPKey);
        EXPECT_EQ(ZVCrashReporter::endpointURL().toString(), QString::fromUtf8(c.endpoint));
    }
}

// The file of undelivered reports as the last run left it.
void writeUnsent(const ZVCrashReporter &reporter, const QList<QPair<QString, QString>> &fileAndComment)
{
    QJsonArray array;
    for (const auto &entry : fileAndComment) {
        array.append(QJsonObject{{QStringLiteral("email"), QStringLiteral("anne@example.org")},
                                 {QStringLiteral("comment"), entry.second},
                                 {QStringLiteral("file"), entry.first}});
    }
    QFile file(reporter.crashReporterFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(array).toJson());
}

TEST_F(ZVCrashReporterTest, ALaunchSendsTheKeptReportsAgainAndKeepsThemUntilDelivered)
{
    setEndpoint(server.url());
    ZVCrashReporter::setDateForKey(Start, ZVCrashReporter::AppStartDateKey);
    ZVCrashReporter::setDateForKey(Start, ZVCrashReporter::SentDateKey);
    const QString log = crashAt(-60, "kept crash");
    ZVCrashReporter reporter(bundle());
    writeUnsent(reporter, {{log, QStringLiteral("It crashed.")}, {home.path(QStringLiteral("elsewhere.txt")), QString()}});

    // The endpoint fails first: the record stays, once.
    server.setRule([](const SeenRequest &) { return LocalHttpServer::Reply{LocalHttpServer::Answer::Status, 500}; });
    EXPECT_FALSE(launch(reporter));
    // The file is kept while the upload runs.
    EXPECT_TRUE(QFile::exists(reporter.crashReporterFile()));
    ASSERT_TRUE(uploadEnded(reporter));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(formValue(server.requests().first().body, QStringLiteral("comment")), QStringLiteral("It crashed."));
    EXPECT_EQ(formValue(server.requests().first().body, QStringLiteral("email")), QStringLiteral("anne@example.org"));
    const ZVUnsentCrashReports file(reporter.crashReporterFile(), CrashHome::crashFolder(), reporter.bundleName());
    ASSERT_EQ(file.storedRecords().value_or(QVariantList()).size(), 1);

    // The next launch delivers it, and the file goes.
    server.setRule([](const SeenRequest &) { return LocalHttpServer::Reply{}; });
    EXPECT_FALSE(launch(reporter));
    ASSERT_TRUE(uploadEnded(reporter));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(QFile::exists(reporter.crashReporterFile()));
}

TEST_F(ZVCrashReporterTest, KeptReportsWithoutAnAddressStayAndTheFailureIsLoggedWithoutSecrets)
{
    platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("http://user:secret@reports.example.org/"),
                                                             ZVCrashReporter::EndpointKey);
    ZVCrashReporter::setDateForKey(Start, ZVCrashReporter::AppStartDateKey);
    ZVCrashReporter::setDateForKey(Start, ZVCrashReporter::SentDateKey);
    const QString log = crashAt(-60, "kept crash");
    ZVCrashReporter reporter(bundle());
    writeUnsent(reporter, {{log, QStringLiteral("words")}});
    QStringList lines;
    platform::setLogSink([&lines](platform::LogLevel, const QString &line) { lines << line; });
    EXPECT_FALSE(launch(reporter));
    platform::setLogSink({});
    EXPECT_EQ(lines, QStringList{QStringLiteral("ERROR: Error Domain=ZVCrashReporter Code=1")});
    EXPECT_EQ(reporter.notSentCrashesFromCrashReporterFile().size(), 1);
}

} // namespace
