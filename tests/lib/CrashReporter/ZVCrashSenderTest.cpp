/*
 * Takes crash reports from log files on disk to form posts on a local HTTP server, and checks what
 * arrives there and what is left behind. Most tests write logs into a CrashHome, hand records to a
 * ZVCrashSender, wait for its uploadEnded signal, and then compare the server's requests with the
 * records the sender still holds. Where a ZVCrashReporter is attached, its file on disk is read
 * back too, because reports that were not delivered have to survive there. The encoding of a form
 * is checked without a network, and two tests drive ZVRequestQueue directly, for its limit on
 * parallel requests and its idle time-out.
 */
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

#include "CrashReporterTestSupport.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "lib/CrashReporter/ZVCrashSender.h"
#include "lib/CrashReporter/ZVFormRequest.h"
#include "lib/CrashReporter/ZVRequestQueue.h"
#include "lib/CrashReporter/ZVUnsentCrashReports.h"

namespace {

using crashtest::CrashHome;
using crashtest::formFields;
using crashtest::formValue;
using crashtest::LocalHttpServer;
using crashtest::SeenRequest;
using Fields = QList<QPair<QString, QString>>;

// Email and Comment serve twice: as the keys of a crash record and as the names of the posted form
// fields. CrashFile is used here as a form field only.
const QString Email = QStringLiteral("email");
const QString Comment = QStringLiteral("comment");
const QString CrashFile = QStringLiteral("crashfiles[1]");

// The bundle name is also the prefix of the log names that threeLogs() writes.
QVariantMap bundle()
{
    return {{ZVCrashReporter::BundleNameKey, QStringLiteral("Billwright")}};
}

// The smallest record these tests send: a log's URL and no texts of its own, so the e-mail and
// comment set on the sender apply. A record that carries its own text keys is treated differently,
// as the field rules test below shows.
QVariantMap crash(const QString &path)
{
    return {{ZVCrashReportParser::FileURLKey, QUrl::fromLocalFile(path)}};
}

// Three logs of the crash folder, "log one" to "log three".
QStringList threeLogs()
{
    // The dates match the times in the names, 14:22:33 to 14:22:35, so sorting by date and sorting
    // by name give the same order.
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 22, 33));
    return {CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142233_a.crash"), "log one", date),
            CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142234_a.crash"), "log two", date.addSecs(1)),
            CrashHome::writeLog(QStringLiteral("Billwright_2024-03-15-142235_a.crash"), "log three", date.addSecs(2))};
}

// The request that carried the log, by its text.
const SeenRequest *requestFor(const LocalHttpServer &server, const QString &log)
{
    // Requests run in parallel, so they are found by the log they carried and not by their order
    // of arrival.
    for (const SeenRequest &request : server.requests()) {
        // A request without a log field is found by passing an empty string, which is how the
        // unreadable log case looks up its request.
        if (formValue(request.body, CrashFile) == log)
            return &request;
    }
    // Callers that look up a request assert on this null before they read the body.
    return nullptr;
}

// Sends and waits until the queue has ended.
bool sendAndWait(ZVCrashSender &sender)
{
    // The signal is connected before send() so that an upload that ends early cannot be missed.
    // When send() refuses to start there is nothing to wait for, and the result is false at once.
    bool ended = false;
    QObject::connect(&sender, &ZVCrashSender::uploadEnded, &sender, [&ended]() { ended = true; });
    if (!sender.send())
        return false;
    // False here means that the wait gave up before the queue ended.
    return crashtest::waitFor([&ended]() { return ended; });
}

// Gives the file names of the reports in the reporter's file, in stored order. It reads through a
// ZVUnsentCrashReports of its own, so it shows what has reached the disk and not what the sender
// holds in memory.
QStringList storedFiles(const ZVCrashReporter &reporter)
{
    const ZVUnsentCrashReports file(reporter.crashReporterFile(), CrashHome::crashFolder(), reporter.bundleName());
    QStringList names;
    // A file that yields no records counts as an empty list.
    for (const QVariant &record : file.storedRecords().value_or(QVariantList()))
        names << QFileInfo(record.toMap().value(ZVUnsentCrashReports::FileKey).toString()).fileName();
    return names;
}

// Checks single texts against their encoded form first, then a whole body built from several
// fields, then the headers that go with it.
TEST(ZVCrashSenderTest, FormsAreEncodedByteForByteWithOnlyLettersDigitsAndThreeMarksPlain)
{
    // The encoder is stricter than the default of QUrl::toPercentEncoding, which leaves "~" plain.
    // A space becomes %20 and not "+", and line ends are kept as they are, so "\r\n" gives both
    // %0D and %0A. Text is escaped per UTF-8 byte: "ë" is the two bytes C3 AB and becomes %C3%AB.
    const struct {
        const char *text;
        const char *encoded;
    } cases[] = {
        {"~", "%7E"},
        {" ", "%20"},
        {"\n", "%0A"},
        {"\r\n", "%0D%0A"},
        {"crashfiles[1]", "crashfiles%5B1%5D"},
        {"AZaz09-._", "AZaz09-._"},
        {"+&=%", "%2B%26%3D%25"},
        {"/?#*'", "%2F%3F%23%2A%27"},
        {"Zoë", "Zo%C3%AB"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZVFormRequest::encode(QString::fromUtf8(c.text)), QByteArray(c.encoded));
    }

    // This address is never contacted: the request is only asked for its body and headers.
    ZVFormRequest request(QUrl(QStringLiteral("https://reports.example.org/crash_reporter")));
    request.setPostValue(Email, QStringLiteral("a b@example.org"));
    request.setPostValue(Comment, QStringLiteral("first"));
    request.setPostValue(CrashFile, QStringLiteral("line 1\nline 2"));
    // Setting a name again drops its earlier value and puts it last.
    request.setPostValue(Comment, QStringLiteral("it crashed ~ at [1]"));
    // The comment was set second but comes last, since setting it again moved it. Field names are
    // encoded as well as values, so the brackets of the log's field arrive as %5B1%5D.
    EXPECT_EQ(request.postBody(), QByteArray("email=a%20b%40example.org&crashfiles%5B1%5D=line%201%0Aline%202"
                                             "&comment=it%20crashed%20%7E%20at%20%5B1%5D"));
    EXPECT_EQ(ZVFormRequest::contentType(), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));

    const QList<QPair<QByteArray, QByteArray>> headers = request.headers("Billwright 1.0 (Linux; debian 12; en_US)");
    // The lists are compared in order. Content-Length counts the bytes of the encoded body, which
    // is longer than the plain text wherever something was escaped.
    const QList<QPair<QByteArray, QByteArray>> expected = {
        {"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
        {"Content-Length", QByteArray::number(request.postBody().size())},
        {"Accept-Encoding", "gzip"},
        {"User-Agent", "Billwright 1.0 (Linux; debian 12; en_US)"}};
    EXPECT_EQ(headers, expected);
}

// The rules, as the cases show them: the sender's e-mail goes with each report unless it is empty,
// the comment goes only with the first report that has a log, and texts stored in a record are
// sent as they are, even when empty.
TEST(ZVCrashSenderTest, TheFieldsOfEachReportFollowTheEmailAndCommentRules)
{
    CrashHome home;
    const QStringList logs = threeLogs();
    // Nothing is written to this path, so reading the log fails.
    const QString unreadable = home.path(QStringLiteral("missing.crash"));
    struct Case {
        const char *name;
        QString email;
        QString comment;
        QVariantList crashes;
        // The fields of each request, by the log it carried (empty: no log).
        QList<QPair<QString, Fields>> expected;
    };
    // Builds a record as it looks after an earlier failed upload, with both text keys present.
    // Presence is what counts: with empty strings the fields are still posted, while a record
    // without the keys posts no e-mail when the sender's is empty.
    auto withTexts = [](const QString &path, const QString &email, const QString &comment) {
        QVariantMap record = crash(path);
        record.insert(Email, email);
        record.insert(Comment, comment);
        return record;
    };
    // In the first case three records share one comment: "log one" carries e-mail, comment and
    // log, while "log two" and "log three" carry e-mail and log only. Fields is a list, so the
    // order e-mail, comment, log is part of what is expected.
    const Case cases[] = {
        {"three logs, an e-mail and a comment",
         QStringLiteral("anne@example.org"),
         QStringLiteral("It crashed ~ twice.\nSorry!"),
         {crash(logs[0]), crash(logs[1]), crash(logs[2])},
         {{QStringLiteral("log one"),
           {{Email, QStringLiteral("anne@example.org")},
            {Comment, QStringLiteral("It crashed ~ twice.\nSorry!")},
            {CrashFile, QStringLiteral("log one")}}},
          {QStringLiteral("log two"), {{Email, QStringLiteral("anne@example.org")}, {CrashFile, QStringLiteral("log two")}}},
          {QStringLiteral("log three"),
           {{Email, QStringLiteral("anne@example.org")}, {CrashFile, QStringLiteral("log three")}}}}},
        {"an empty e-mail sends none",
         QString(),
         QStringLiteral("words"),
         {crash(logs[0]), crash(logs[1])},
         {{QStringLiteral("log one"), {{Comment, QStringLiteral("words")}, {CrashFile, QStringLiteral("log one")}}},
          {QStringLiteral("log two"), {{CrashFile, QStringLiteral("log two")}}}}},
        {"re-sent records with empty texts send both, empty",
         QString(),
         QString(),
         {withTexts(logs[0], QString(), QString()),
          withTexts(logs[1], QStringLiteral("bob@example.org"), QStringLiteral("kept"))},
         {{QStringLiteral("log one"), {{Email, QString()}, {Comment, QString()}, {CrashFile, QStringLiteral("log one")}}},
          {QStringLiteral("log two"),
           {{Email, QStringLiteral("bob@example.org")},
            {Comment, QStringLiteral("kept")},
            {CrashFile, QStringLiteral("log two")}}}}},
        {"a record without a log is skipped and the comment goes with the next",
         QString(),
         QStringLiteral("words"),
         {QVariantMap{{ZVCrashReportParser::CreationDateKey, QDateTime::currentDateTime()}}, crash(logs[2])},
         {{QStringLiteral("log three"), {{Comment, QStringLiteral("words")}, {CrashFile, QStringLiteral("log three")}}}}},
        {"a log that cannot be read goes without its text",
         QStringLiteral("anne@example.org"),
         QStringLiteral("words"),
         {crash(unreadable)},
         {{QString(), {{Email, QStringLiteral("anne@example.org")}, {Comment, QStringLiteral("words")}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A server and a sender per case keep requests and leftover records of one case out of the
        // next.
        LocalHttpServer server;
        ASSERT_TRUE(server.isListening());
        ZVCrashSender sender;
        sender.setUrl(server.url());
        sender.setEmail(c.email);
        sender.setComment(c.comment);
        sender.setCrashes(c.crashes);
        ASSERT_TRUE(sendAndWait(sender));
        // The count also proves that a skipped record makes no request: the case with a record
        // lacking a log has two records but expects one request.
        ASSERT_EQ(server.requests().size(), c.expected.size());
        for (const auto &expected : c.expected) {
            const SeenRequest *request = requestFor(server, expected.first);
            ASSERT_NE(request, nullptr) << expected.first.toStdString();
            EXPECT_EQ(formFields(request->body), expected.second) << request->body.toStdString();
        }
        // Every answer was 200: nothing is left.
        EXPECT_TRUE(sender.crashDataArray().isEmpty());
    }
}

// Checks the request as the server saw it, after the network layer has had its chance to add or
// change headers.
TEST(ZVCrashSenderTest, TheRequestIsAFormPostWithItsHeaders)
{
    CrashHome home;
    const QStringList logs = threeLogs();
    LocalHttpServer server;
    ZVCrashSender sender;
    sender.setUrl(server.url());
    sender.setCrashes({crash(logs[0])});
    ASSERT_TRUE(sendAndWait(sender));
    ASSERT_EQ(server.requests().size(), 1);
    const SeenRequest &request = server.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, QByteArray("/crash_reporter"));
    // The header names are looked up in lower case.
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    EXPECT_EQ(request.headers.value("content-length").toLongLong(), request.body.size());
    EXPECT_EQ(request.headers.value("accept-encoding"), QByteArray("gzip"));
    // Two words, then in brackets "Linux", a system text without a semicolon, and a language with
    // an optional country. "Billwright 1.0 (Linux; debian 12; en_US)" fits, and so would one
    // ending in "; en)".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+ \\S+ \\(Linux; [^;]+; [a-z]{2}(_[A-Z]{2})?\\)$"))
                    .match(QString::fromLatin1(request.headers.value("user-agent")))
                    .hasMatch())
        << request.headers.value("user-agent").toStdString();
    // Neither an e-mail nor a comment was set, so the log is the only field.
    EXPECT_EQ(request.body, QByteArray("crashfiles%5B1%5D=log%20one"));
}

// A sender without a URL must refuse before it makes a queue. The log path need not exist, because
// the refusal comes first.
TEST(ZVCrashSenderTest, WithoutAnEndpointNothingStarts)
{
    ZVCrashSender sender;
    sender.setCrashes({crash(QStringLiteral("/tmp/x.crash"))});
    ZVCrashSender::Error error;
    EXPECT_FALSE(sender.send(&error));
    EXPECT_EQ(error.domain, QStringLiteral("ZVCrashReporter"));
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(sender.networkQueue(), nullptr);
}

// Runs one report against different answers. Statuses 200 and 204 deliver it; a redirect counts as
// a failure just like 404, 500 and a lost connection.
TEST(ZVCrashSenderTest, OnlyASuccessfulAnswerDeliversAReport)
{
    const struct {
        const char *name;
        LocalHttpServer::Reply reply;
        bool delivered;
    } cases[] = {
        {"200", {LocalHttpServer::Answer::Status, 200}, true},
        {"204", {LocalHttpServer::Answer::Status, 204}, true},
        {"500", {LocalHttpServer::Answer::Status, 500}, false},
        {"404", {LocalHttpServer::Answer::Status, 404}, false},
        {"302", {LocalHttpServer::Answer::Status, 302}, false},
        {"dropped connection", {LocalHttpServer::Answer::Drop, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made anew for each case, so a report kept by a failing case is not found
        // by the next one.
        CrashHome home;
        const QStringList logs = threeLogs();
        LocalHttpServer server;
        server.setRule([&c](const SeenRequest &) { return c.reply; });
        ZVCrashReporter reporter(bundle());
        ZVCrashSender sender;
        // Attaching the reporter ties the sender to the file in which undelivered reports are
        // kept.
        sender.setCrashReporter(&reporter);
        sender.setUrl(server.url());
        sender.setEmail(QStringLiteral("anne@example.org"));
        sender.setComment(QStringLiteral("words"));
        sender.setCrashes({crash(logs[0])});
        ASSERT_TRUE(sendAndWait(sender));
        // At least one and not exactly one, because the network layer may repeat a dropped request
        // by itself.
        EXPECT_GE(server.requests().size(), 1);
        EXPECT_EQ(sender.crashDataArray().isEmpty(), c.delivered);
        if (c.delivered) {
            // With nothing left to keep, the file is gone altogether and not just empty.
            EXPECT_FALSE(QFile::exists(reporter.crashReporterFile()));
        } else {
            // A failed report is read back with the texts it was sent with, so that a later upload
            // can send them again.
            const QVariantList kept = reporter.notSentCrashesFromCrashReporterFile();
            ASSERT_EQ(kept.size(), 1);
            const QVariantMap record = kept.first().toMap();
            EXPECT_EQ(record.value(Email).toString(), QStringLiteral("anne@example.org"));
            EXPECT_EQ(record.value(Comment).toString(), QStringLiteral("words"));
            EXPECT_EQ(record.value(ZVCrashReportParser::FileURLKey).toUrl(), QUrl::fromLocalFile(logs[0]));
            // The sender's entry under RequestKey must not be among what is read back from the
            // file.
            EXPECT_FALSE(record.contains(ZVCrashSender::RequestKey));
        }
    }
}

// Follows the file through an upload that fails half way: three reports at the start, two once the
// first is delivered, and the same two after the second fails and the queue cancels the third.
TEST(ZVCrashSenderTest, WhenTheSecondOfThreeFailsTheThirdIsCancelledAndBothAreKept)
{
    CrashHome home;
    const QStringList logs = threeLogs();
    LocalHttpServer server;
    // Counts the arrivals of "log two". On the first the test compares 0 > 0, so the request falls
    // through to Hold; on a repeat it compares 1 > 0 and the request is dropped. "log three" fails
    // the text comparison first and leaves the counter alone.
    int attemptsOfTwo = 0;
    server.setRule([&attemptsOfTwo](const SeenRequest &request) {
        const QString log = formValue(request.body, CrashFile);
        if (log == QStringLiteral("log one"))
            return LocalHttpServer::Reply{LocalHttpServer::Answer::Status, 200};
        // The network layer may try a dropped request once more: it fails
        // again.
        if (log == QStringLiteral("log two") && attemptsOfTwo++ > 0)
            return LocalHttpServer::Reply{LocalHttpServer::Answer::Drop, 0};
        return LocalHttpServer::Reply{LocalHttpServer::Answer::Hold, 0};
    });
    ZVCrashReporter reporter(bundle());
    ZVCrashSender sender;
    sender.setCrashReporter(&reporter);
    sender.setUrl(server.url());
    sender.setComment(QStringLiteral("It crashed."));
    sender.setCrashes({crash(logs[0]), crash(logs[1]), crash(logs[2])});
    // sendAndWait() does not fit here, since the test has to look at the file and answer requests
    // while the upload is still running.
    bool ended = false;
    QObject::connect(&sender, &ZVCrashSender::uploadEnded, &sender, [&ended]() { ended = true; });
    ASSERT_TRUE(sender.send());
    // While the upload runs, every report is in the file.
    EXPECT_EQ(storedFiles(reporter).size(), 3);

    // The first is delivered and the two others wait at the endpoint.
    ASSERT_TRUE(crashtest::waitFor([&]() { return sender.crashDataArray().size() == 2 && server.heldCount() == 2; }));
    // A delivered report leaves the file straight away, without waiting for the end of the queue,
    // so a program that stops now would not send it twice.
    EXPECT_EQ(storedFiles(reporter), QStringList({QFileInfo(logs[1]).fileName(), QFileInfo(logs[2]).fileName()}));
    // Only the held "log two" is dropped. The result is the number of requests answered, so 1
    // confirms that it really was waiting.
    EXPECT_EQ(server.answerHeld([](const SeenRequest &request) {
        return formValue(request.body, CrashFile) == QStringLiteral("log two");
    }, {LocalHttpServer::Answer::Drop, 0}), 1);
    ASSERT_TRUE(crashtest::waitFor([&ended]() { return ended; }));

    // The third was never answered: the queue cancelled it.
    EXPECT_EQ(server.heldCount(), 1);
    // The cancelled report is kept along with the failed one, and the order in which they were
    // given is preserved.
    ASSERT_EQ(sender.crashDataArray().size(), 2);
    const QVariantList kept = reporter.notSentCrashesFromCrashReporterFile();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).toMap().value(ZVCrashReportParser::FileURLKey).toUrl(), QUrl::fromLocalFile(logs[1]));
    EXPECT_EQ(kept.at(1).toMap().value(ZVCrashReportParser::FileURLKey).toUrl(), QUrl::fromLocalFile(logs[2]));
    // The comment went with "log one", which was delivered, so the two that remain have none. No
    // e-mail was set.
    for (const QVariant &record : kept) {
        EXPECT_EQ(record.toMap().value(Comment).toString(), QString());
        EXPECT_EQ(record.toMap().value(Email).toString(), QString());
    }
}

// The opposite of the test above: here the report that carried the comment is the one that fails,
// so the comment has to be kept with it.
TEST(ZVCrashSenderTest, ARecordKeptAfterAFailureHoldsTheCommentWithoutAnEmail)
{
    CrashHome home;
    const QStringList logs = threeLogs();
    LocalHttpServer server;
    server.setRule([](const SeenRequest &) { return LocalHttpServer::Reply{LocalHttpServer::Answer::Status, 503}; });
    ZVCrashReporter reporter(bundle());
    ZVCrashSender sender;
    sender.setCrashReporter(&reporter);
    sender.setUrl(server.url());
    sender.setEmail(QString());
    sender.setComment(QStringLiteral("It crashed when I printed."));
    sender.setCrashes({crash(logs[0])});
    ASSERT_TRUE(sendAndWait(sender));
    const QVariantList kept = reporter.notSentCrashesFromCrashReporterFile();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().toMap().value(Comment).toString(), QStringLiteral("It crashed when I printed."));
    // An absent key also reads as an empty string, so this holds whether or not the record has an
    // e-mail entry.
    EXPECT_EQ(kept.first().toMap().value(Email).toString(), QString());
}

// Six requests against a limit of four: four start, the fifth starts when one is answered, and the
// sixth has to wait for another.
TEST(ZVCrashSenderTest, TheQueueRunsFourAtATime)
{
    LocalHttpServer server;
    // Holding the answers keeps the requests running for as long as the test needs to count them.
    server.setRule([](const SeenRequest &) { return LocalHttpServer::Reply{LocalHttpServer::Answer::Hold, 0}; });
    ZVRequestQueue queue;
    int finished = 0;
    int failed = 0;
    int ended = 0;
    QObject::connect(&queue, &ZVRequestQueue::requestFinished, &queue, [&finished]() { ++finished; });
    QObject::connect(&queue, &ZVRequestQueue::requestFailed, &queue, [&failed]() { ++failed; });
    QObject::connect(&queue, &ZVRequestQueue::queueFinished, &queue, [&ended]() { ++ended; });
    for (int i = 0; i < 6; ++i) {
        // The queue takes ownership of the request, so its fields must be set before it is moved
        // in.
        auto request = std::make_unique<ZVFormRequest>(server.url());
        request->setPostValue(QStringLiteral("n"), QString::number(i));
        queue.addRequest(std::move(request));
    }
    // Made suspended: nothing goes before go.
    EXPECT_TRUE(queue.isSuspended());
    EXPECT_EQ(queue.runningCount(), 0);
    queue.go();
    // The four are counted as running as soon as go() returns, before the event loop has run.
    // requestsCount() includes the two that still wait.
    EXPECT_EQ(queue.runningCount(), 4);
    EXPECT_EQ(queue.requestsCount(), 6);
    ASSERT_TRUE(crashtest::waitFor([&server]() { return server.heldCount() == 4; }));

    // One answer makes room for the fifth.
    auto isFirst = [](const SeenRequest &request) { return formValue(request.body, QStringLiteral("n")) == "0"; };
    EXPECT_EQ(server.answerHeld(isFirst, {LocalHttpServer::Answer::Status, 200}), 1);
    // Five requests seen are the one answered and the four now running.
    ASSERT_TRUE(crashtest::waitFor([&server]() { return server.requests().size() == 5; }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ended, 0);

    auto any = [](const SeenRequest &) { return true; };
    // Answers are given on each round of the wait, since the sixth request reaches the server only
    // after a further one has finished.
    ASSERT_TRUE(crashtest::waitFor([&]() {
        server.answerHeld(any, {LocalHttpServer::Answer::Status, 200});
        return ended > 0;
    }));
    EXPECT_EQ(finished, 6);
    EXPECT_EQ(failed, 0);
    // The end is signalled once for the whole queue and not once per request.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(queue.requestsCount(), 0);
}

// The default is checked as a constant, and the run itself uses 200 milliseconds so that the test
// need not wait ten seconds.
TEST(ZVCrashSenderTest, AnEndpointThatStaysSilentPastTheIdleTimeOutFails)
{
    EXPECT_EQ(ZVRequestQueue::DefaultIdleTimeoutMilliseconds, 10000);
    LocalHttpServer server;
    server.setRule([](const SeenRequest &) { return LocalHttpServer::Reply{LocalHttpServer::Answer::Hold, 0}; });
    ZVRequestQueue queue;
    queue.setIdleTimeoutMilliseconds(200);
    int failed = 0;
    int ended = 0;
    QObject::connect(&queue, &ZVRequestQueue::requestFailed, &queue, [&failed]() { ++failed; });
    QObject::connect(&queue, &ZVRequestQueue::queueFinished, &queue, [&ended]() { ++ended; });
    // A request without fields is enough, as only the silence after it matters.
    queue.addRequest(std::make_unique<ZVFormRequest>(server.url()));
    queue.go();
    ASSERT_TRUE(crashtest::waitFor([&ended]() { return ended > 0; }));
    EXPECT_EQ(failed, 1);
    // The server still holds the request unanswered, so the failure came from the queue's own
    // timer and not from a reply.
    EXPECT_EQ(server.heldCount(), 1);
}

} // namespace
