// A stand-in for xdg-email, first on PATH while it lives, that writes the
// arguments it got one per line and then moves the list into place in one step.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace testsupport {

class FakeMailProgram {
public:
    FakeMailProgram()
    {
        QFile file(m_dir.filePath(QStringLiteral("xdg-email")));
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
    bool wasRun() const { return QFile::exists(m_dir.filePath(QStringLiteral("arguments"))); }

    // A small file beside the program, to be attached.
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

} // namespace testsupport
