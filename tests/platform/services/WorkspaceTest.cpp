#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/services/Workspace.h"

using platform::Workspace;

namespace {

// An opener that notes the address it got and ends with the given status, as
// xdg-open does (3: no browser found).
class WorkspaceOpener {
public:
    explicit WorkspaceOpener(int status)
    {
        QFile file(m_dir.filePath(QStringLiteral("opener")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\nexit " + QByteArray::number(status) +
                       "\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        Workspace::setOpenerProgram(file.fileName());
    }
    ~WorkspaceOpener() { Workspace::setOpenerProgram(QString()); }

    QString opened() const
    {
        QFile file(m_dir.filePath(QStringLiteral("opened")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
};

TEST(WorkspaceTest, AWebPageOpensOnlyWhenTheOpenerTookIt)
{
    const QUrl page(QStringLiteral("https://example.org/help?topic=a b"));
    {
        WorkspaceOpener opener(0);
        EXPECT_TRUE(Workspace::openURL(page));
        EXPECT_EQ(opener.opened(), QStringLiteral("https://example.org/help?topic=a%20b"));
    }
    {
        WorkspaceOpener noBrowser(3);
        EXPECT_FALSE(Workspace::openURL(page));
        EXPECT_FALSE(noBrowser.opened().isEmpty());
    }
    Workspace::setOpenerProgram(QStringLiteral("/nonexistent/opener"));
    EXPECT_FALSE(Workspace::openURL(page));
    Workspace::setOpenerProgram(QString());
    EXPECT_EQ(Workspace::openerProgram(), QStringLiteral("xdg-open"));
}

TEST(WorkspaceTest, OtherAddressesAreNeverHandedOver)
{
    WorkspaceOpener opener(0);
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "https://", "mailto:a@example.org", ""}) {
        EXPECT_FALSE(Workspace::openURL(QUrl(QString::fromLatin1(address)))) << address;
    }
    EXPECT_TRUE(opener.opened().isEmpty());
}

} // namespace
