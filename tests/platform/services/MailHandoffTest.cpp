#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/services/MailHandoff.h"

using platform::MailHandoff;

namespace {

// A stand-in for xdg-email, first on PATH, that writes the arguments it got
// one per line and then moves the list into place in one step.
class FakeMailProgram {
public:
    FakeMailProgram()
    {
        const QString script = m_dir.filePath(QStringLiteral("xdg-email"));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\n"
                       "out=\"$(dirname \"$0\")/arguments\"\n"
                       ": > \"$out.part\"\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                       "mv \"$out.part\" \"$out\"\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_oldPath);
    }
    ~FakeMailProgram() { qputenv("PATH", m_oldPath); }

    // The arguments of the last run, once it has written them.
    QStringList arguments()
    {
        const QString path = m_dir.filePath(QStringLiteral("arguments"));
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QThread::msleep(10);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        file.remove();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QString attachment(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.4\n");
        return path;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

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
