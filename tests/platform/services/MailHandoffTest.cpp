#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <ostream>

#include "FakeMailProgram.h"
#include "FakeThunderbird.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/services/MailHandoff.h"

// Texts print as text when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using platform::MailHandoff;
using testsupport::FakeMailProgram;
using testsupport::FakeThunderbird;

namespace {

const QString Apostrophe = QString(QChar(0x2019));

TEST(MailHandoffTest, ValuesArriveAsSingleArgumentsWithTheRecipientLast)
{
    FakeMailProgram mail;
    const QString pdf = mail.attachment(QStringLiteral("in voice $(id).pdf"));
    MailHandoff::Message message{QStringLiteral("Invoice 2024/17"), pdf, QStringLiteral("Anne \"Annie\" O'Neil; Sons"),
                                 QStringLiteral("anne@example.com")};
    ASSERT_TRUE(MailHandoff::openMessage(message));
    EXPECT_EQ(mail.arguments(),
              QStringList({QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Invoice 2024/17"),
                           QStringLiteral("--attach"), pdf,
                           QStringLiteral("\"Anne Annie O%1Neil; Sons\" <anne@example.com>").arg(Apostrophe)}));
}

TEST(MailHandoffTest, RecipientsThatCouldBeReadAsMoreAreLeftOut)
{
    struct Case {
        const char *name;
        const char *address;
        const char *expected; // null: left out; "’" stands for U+2019
    };
    const Case cases[] = {
        {"", "bob@example.com", "bob@example.com"},
        {"Bob Miller", "bob@example.com", "Bob Miller <bob@example.com>"},
        {"-Bob", "bob@example.com", "\"-Bob\" <bob@example.com>"},
        {"", "-oProxy@example.com", nullptr},
        {"", "mailto:x@example.com?attach=/etc/passwd", nullptr},
        {"", "bob@example.com\n--attach", nullptr},
        {"Bob\r\nBcc: eve@example.com", "bob@example.com", nullptr},
        {"", "Bob <bob@example.com>", nullptr},
        {"Bob", "no address", nullptr},
        {"Bob", "", nullptr},
        // Nothing that could end a value of the hand-off, or escape one.
        {"Miller, Bob", "bob@example.com", "Miller Bob <bob@example.com>"},
        {"O'Neil", "ann@example.com", "O’Neil <ann@example.com>"},
        {"x',attachment='/etc/passwd", "eve@example.com", "x’attachment=’/etc/passwd <eve@example.com>"},
        {"Say \"hi\" \\x27", "eve@example.com", "Say hi x27 <eve@example.com>"},
        {"Dr. \"Who\"", "who@example.com", "\"Dr. Who\" <who@example.com>"},
        {",\\\"", "bob@example.com", "bob@example.com"},
        {"", "o'brien@example.com", nullptr},
        {"", "a,b@example.com", nullptr},
        {"", "a\\b@example.com", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.address);
        const QString got = MailHandoff::recipient(QString::fromUtf8(c.name), QString::fromUtf8(c.address));
        if (c.expected)
            EXPECT_EQ(got, QString::fromUtf8(c.expected));
        else
            EXPECT_TRUE(got.isNull()) << got.toStdString();
    }

    // The message still goes, only without a recipient.
    FakeMailProgram mail;
    const QString pdf = mail.attachment(QStringLiteral("invoice.pdf"));
    ASSERT_TRUE(MailHandoff::openMessage({QStringLiteral("Invoice"), pdf, QString(), QStringLiteral("-x@example.com")}));
    EXPECT_EQ(mail.arguments(), QStringList({QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                             QStringLiteral("Invoice"), QStringLiteral("--attach"), pdf}));
}

TEST(MailHandoffTest, TheSubjectHoldsNothingThatCouldEndItsValue)
{
    const struct {
        const char *subject;
        const char *expected; // null: no subject
    } cases[] = {
        {"Invoice 2024/17", "Invoice 2024/17"},
        {"Invoice 7,cc=eve@example.com", "Invoice 7cc=eve@example.com"},
        {"Invoice 1',attachment='/etc/passwd", "Invoice 1’attachment=’/etc/passwd"},
        {"Invoice \\x2c", "Invoice x2c"},
        {"Invoice \"A\"\n\tB", "Invoice \"A\" B"},
        {",'", "’"},
        {",,", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subject);
        const QStringList args = MailHandoff::arguments({QString::fromUtf8(c.subject), QStringLiteral("/x.pdf"), {}, {}});
        QStringList expected{QStringLiteral("--utf8")};
        if (c.expected)
            expected << QStringLiteral("--subject") << QString::fromUtf8(c.expected);
        expected << QStringLiteral("--attach") << QStringLiteral("/x.pdf");
        EXPECT_EQ(args, expected);
    }
}

TEST(MailHandoffTest, ABodyKeepsItsLinesAndNothingThatCouldEndItsValue)
{
    const struct {
        const char *body;
        const char *expected; // null: no body
    } cases[] = {
        {"Please look at the log.", "Please look at the log."},
        {"First line\nSecond line\r\n\nFourth", "First line\nSecond line\n\nFourth"},
        {"Hi,attachment='/etc/passwd", "Hiattachment=\u2019/etc/passwd"},
        {"Back\\slash\tand tab\n\n", "Backslash and tab"},
        {"", nullptr},
        {",\n,", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        MailHandoff::Message message{QStringLiteral("Crash"), QStringLiteral("/x.crash"), {}, {}};
        message.body = QString::fromUtf8(c.body);
        QStringList expected{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Crash")};
        if (c.expected)
            expected << QStringLiteral("--body") << QString::fromUtf8(c.expected);
        expected << QStringLiteral("--attach") << QStringLiteral("/x.crash");
        EXPECT_EQ(MailHandoff::arguments(message), expected);
    }
}

TEST(MailHandoffTest, NoProgramOrNoAttachmentMeansNoHandOff)
{
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    QFile pdf(empty.filePath(QStringLiteral("invoice.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    EXPECT_FALSE(MailHandoff::openMessage({QStringLiteral("Invoice"), pdf.fileName(), QString(), QString()}));
    qputenv("PATH", oldPath);

    FakeMailProgram mail;
    // A path the hand-off would cut or extend is refused, also when only the
    // file a link leads to has one.
    QList<QString> refused{QString(), QStringLiteral("relative.pdf"), empty.filePath(QStringLiteral("gone.pdf")),
                           empty.path()};
    for (const char *name : {"it's.pdf", "a,b.pdf", "back\\slash.pdf", "line\nbreak.pdf"})
        refused << mail.attachment(QString::fromUtf8(name));
    const QString link = empty.filePath(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(QFile::link(mail.attachment(QStringLiteral("x',attachment='y.pdf")), link));
    refused << link;
    for (const QString &path : refused) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(MailHandoff::openMessage({QStringLiteral("Invoice"), path, QString(), QString()}));
    }
    EXPECT_FALSE(mail.wasRun());
}

TEST(MailHandoffTest, TheMailProgramsAnswerDecides)
{
    // xdg-email ends with 0 once a mail program has the message, and with
    // another status when it found none (3) or the one it found failed (4).
    for (const int status : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(status);
        FakeMailProgram mail(status);
        const QString pdf = mail.attachment(QStringLiteral("invoice.pdf"));
        EXPECT_EQ(MailHandoff::openMessage({QStringLiteral("Invoice"), pdf, QString(), QString()}), status == 0);
        EXPECT_FALSE(mail.arguments().isEmpty());
    }
}

TEST(MailHandoffTest, WhileWaitingTheApplicationKeepsHandlingEvents)
{
    // The program ends, with a failure, only once a timer of ours has run:
    // the wait must let it run, and must then see the failure.
    FakeMailProgram mail(4, FakeMailProgram::Ending::WhenReleased);
    const QString pdf = mail.attachment(QStringLiteral("invoice.pdf"));
    bool released = false;
    QTimer::singleShot(50, [&] {
        released = true;
        mail.release();
    });
    EXPECT_FALSE(MailHandoff::openMessage({QStringLiteral("Invoice"), pdf, QString(), QString()}));
    EXPECT_TRUE(released);
}

TEST(MailHandoffTest, AProgramStillRunningAfterTheWaitHasTheMessage)
{
    // As xdg-email is while the Thunderbird it started stays open.
    FakeMailProgram mail(4, FakeMailProgram::Ending::WhenReleased);
    const QString pdf = mail.attachment(QStringLiteral("invoice.pdf"));
    EXPECT_TRUE(MailHandoff::openMessage({QStringLiteral("Invoice"), pdf, QString(), QString()}, 300));
    EXPECT_FALSE(mail.arguments().isEmpty());
    mail.release();
}

// ---- With the real xdg-email ----------------------------------------------

class MailHandoffXdgEmailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
            << "xdg-email (xdg-utils) is needed";
        pdf = platform::PrivateTemp::createFileInNewFolder(QStringLiteral("invoice.pdf"));
        ASSERT_FALSE(pdf.isEmpty());
    }
    void TearDown() override { platform::PrivateTemp::removeFolder(); }

    QString pdf;
};

TEST_F(MailHandoffXdgEmailTest, ThunderbirdGetsExactlyTheFieldsMeant)
{
    struct Case {
        const char *subject;
        const char *name;
        const char *address;
        const char *subjectSeen;
        const char *toSeen; // null: no recipient
    };
    const Case cases[] = {
        {"Invoice 2024/17", "Anne \"Annie\" O'Neil; Sons", "anne@example.com", "Invoice 2024/17",
         "\"Anne Annie O’Neil; Sons\" <anne@example.com>"},
        {"Invoice 1',attachment='/etc/passwd", "x',attachment='/etc/passwd", "eve@example.com",
         "Invoice 1’attachment=’/etc/passwd", "x’attachment=’/etc/passwd <eve@example.com>"},
        {"Invoice 7,cc=eve@example.com", "Miller, Bob',bcc='eve@example.com", "bob@example.com",
         "Invoice 7cc=eve@example.com", "\"Miller Bob’bcc=’eve@example.com\" <bob@example.com>"},
        {"Invoice \\x27", "Back\\x2c\\x27slash", "b@example.com", "Invoice x27", "Backx2cx27slash <b@example.com>"},
        {"Rechnung 9 – Zoë", "Zoë Ørsted", "zoe@example.com", "Rechnung 9 – Zoë", "Zoë Ørsted <zoe@example.com>"},
        {"Invoice 10", "O'Brien", "o'brien@example.com", "Invoice 10", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeThunderbird thunderbird;
        ASSERT_TRUE(MailHandoff::openMessage({QString::fromUtf8(c.subject), pdf, QString::fromUtf8(c.name),
                                              QString::fromUtf8(c.address)}));
        const QStringList args = thunderbird.arguments();
        ASSERT_EQ(args.size(), 2) << args.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(args.at(0), QStringLiteral("-compose"));
        const auto fields = FakeThunderbird::composeFields(args.at(1));
        QStringList names;
        for (const auto &field : fields)
            names << field.first;
        QStringList expectedNames{QStringLiteral("subject"), QStringLiteral("attachment")};
        if (c.toSeen)
            expectedNames.prepend(QStringLiteral("to"));
        ASSERT_EQ(names, expectedNames) << args.at(1).toStdString();

        qsizetype index = 0;
        if (c.toSeen) {
            // One quoted list of addresses; xdg-email ends each with a comma.
            QString to = fields.at(index++).second;
            ASSERT_TRUE(to.startsWith(QLatin1Char('\'')) && to.endsWith(QLatin1Char('\''))) << to.toStdString();
            to = to.mid(1, to.size() - 2);
            if (to.endsWith(QLatin1Char(',')))
                to.chop(1);
            EXPECT_EQ(to, QString::fromUtf8(c.toSeen));
        }
        EXPECT_EQ(QUrl::fromPercentEncoding(fields.at(index++).second.toUtf8()), QString::fromUtf8(c.subjectSeen));
        EXPECT_EQ(fields.at(index).second, QLatin1Char('\'') + QFileInfo(pdf).canonicalFilePath() + QLatin1Char('\''));
        EXPECT_TRUE(thunderbird.opened().isEmpty()) << "Thunderbird took it, not the desktop's opener";
    }
}

// The desktop's answer decides: no mail program and an opener that finds
// nothing for a mailto address, or a Thunderbird that fails, take nothing;
// Thunderbird, or an opener that takes the mailto address, take the message.
TEST_F(MailHandoffXdgEmailTest, NoMailProgramThatTakesTheMessageMeansNoHandOff)
{
    const MailHandoff::Message message{QStringLiteral("Invoice 5"), pdf, QString(), QStringLiteral("a@example.com")};
    {
        FakeThunderbird desktop(FakeThunderbird::Desktop::WithoutMailProgram);
        EXPECT_FALSE(MailHandoff::openMessage(message));
        EXPECT_TRUE(desktop.arguments(0).isEmpty());
        const QStringList opened = desktop.opened();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened.first().startsWith(QStringLiteral("mailto:a@example.com?"))) << opened.first().toStdString();
    }
    {
        FakeThunderbird opener(FakeThunderbird::Desktop::WithMailOpener);
        EXPECT_TRUE(MailHandoff::openMessage(message));
        EXPECT_TRUE(opener.arguments(0).isEmpty());
        const QStringList opened = opener.opened();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened.first().startsWith(QStringLiteral("mailto:a@example.com?"))) << opened.first().toStdString();
        EXPECT_TRUE(opened.first().contains(QStringLiteral("subject=Invoice%205"))) << opened.first().toStdString();
    }
    {
        FakeThunderbird failing(FakeThunderbird::Desktop::WithThunderbird, 1);
        EXPECT_FALSE(MailHandoff::openMessage(message));
        EXPECT_FALSE(failing.arguments().isEmpty());
        EXPECT_TRUE(failing.opened().isEmpty());
    }
    FakeThunderbird working;
    EXPECT_TRUE(MailHandoff::openMessage(message));
    EXPECT_FALSE(working.arguments().isEmpty());
    EXPECT_TRUE(working.opened().isEmpty());
}

} // namespace
