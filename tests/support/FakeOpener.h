// A stand-in for xdg-open, the opener platform::Workspace runs while it
// lives: it notes each address or file it is given, one a line, and ends
// with the status it was given, as xdg-open does (0: a program took it;
// 3: no program on the desktop takes it).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/services/Workspace.h"

namespace testsupport {

class FakeOpener {
public:
    explicit FakeOpener(int exitStatus = 0)
    {
        QFile file(m_dir.filePath(QStringLiteral("xdg-open")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\n"
                       "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n"
                       "exit "
                       + QByteArray::number(exitStatus) + "\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        platform::Workspace::setOpenerProgram(file.fileName());
    }
    ~FakeOpener() { platform::Workspace::setOpenerProgram(QString()); }
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

    // What it was given, in order.
    QStringList opened() const
    {
        QFile file(m_dir.filePath(QStringLiteral("opened")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
