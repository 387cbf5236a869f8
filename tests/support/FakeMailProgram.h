// A stand-in for xdg-email, first on PATH while it lives, that writes the
// arguments it got one per line and then moves the list into place in one step.
// It then ends with the status it was given, at once or, when it is held, only
// once released (as xdg-email does when the mail program it started keeps it).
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
    enum class Ending { AtOnce, WhenReleased };

    explicit FakeMailProgram(int exitStatus = 0, Ending ending = Ending::AtOnce)
    {
        QFile file(m_dir.filePath(QStringLiteral("xdg-email")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\n"
                       "dir=\"$(dirname \"$0\")\"\n"
                       "out=\"$dir/arguments\"\n"
                       ": > \"$out.part\"\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                       "mv \"$out.part\" \"$out\"\n");
            // A held program also gives up once its folder is gone.
            if (ending == Ending::WhenReleased)
                file.write("while [ -d \"$dir\" ] && [ ! -e \"$dir/release\" ]; do sleep 0.02; done\n");
            file.write("exit " + QByteArray::number(exitStatus) + "\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_oldPath);
    }
    ~FakeMailProgram()
    {
        release();
        qputenv("PATH", m_oldPath);
    }

    // Lets a held program end.
    void release()
    {
        QFile file(m_dir.filePath(QStringLiteral("release")));
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }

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
