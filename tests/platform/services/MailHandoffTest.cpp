#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FakeMailProgram.h"
#include "platform/services/MailHandoff.h"

using platform::MailHandoff;
using testsupport::FakeMailProgram;

namespace {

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
                           QStringLiteral("\"Anne \\\"Annie\\\" O'Neil; Sons\" <anne@example.com>")}));
}

TEST(MailHandoffTest, RecipientsThatCouldBeReadAsMoreAreLeftOut)
{
    struct Case {
        const char *name;
        const char *address;
        const char *expected; // null: left out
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
    };
    for (const Case &c : cases) {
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
    for (const QString &path : {QString(), QStringLiteral("relative.pdf"), empty.filePath(QStringLiteral("gone.pdf")),
                                empty.path()})
        EXPECT_FALSE(MailHandoff::openMessage({QStringLiteral("Invoice"), path, QString(), QString()}));
}

} // namespace
