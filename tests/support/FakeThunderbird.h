// A desktop for the real xdg-email, set up whole while it lives: its own
// PATH (a folder with the machine's xdg-email and xdg-mime, a stand-in
// "thunderbird" and a stand-in desktop opener "xdg-open", then the system's
// plain tools), a generic desktop and its own folders for settings and
// programs. The stand-ins record the arguments they get. With Thunderbird,
// the desktop's default mailto handler is a "thunderbird.desktop" of its own,
// which ends with the status it was given. Without a mail program the
// desktop has no mailto handler and no browser either, and its opener finds
// nothing for a mailto address (xdg-open's 3), so xdg-email hands the message
// to nobody; with a mail opener, the opener takes the mailto address.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

class FakeThunderbird {
public:
    enum class Desktop { WithThunderbird, WithoutMailProgram, WithMailOpener };

    explicit FakeThunderbird(Desktop desktop = Desktop::WithThunderbird, int exitStatus = 0)
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("bin"));
        root.mkpath(QStringLiteral("config"));
        root.mkpath(QStringLiteral("data/applications"));
        // Each argument ends with a NUL, so that nothing in one can pass for
        // the end of it.
        write(QStringLiteral("bin/thunderbird"),
              "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")/../arguments\"\n"
              ": > \"$out.part\"\n"
              "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.part\"; done\n"
              "mv \"$out.part\" \"$out\"\n"
              "exit "
                  + QByteArray::number(exitStatus) + "\n",
              true);
        if (desktop == Desktop::WithThunderbird) {
            write(QStringLiteral("data/applications/thunderbird.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Thunderbird\nExec=thunderbird %u\n"
                  "MimeType=x-scheme-handler/mailto;\n");
            write(QStringLiteral("config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n");
        }
        // The opener a generic desktop hands a mailto address to when it has
        // no mail program of its own: never the machine's.
        write(QStringLiteral("bin/xdg-open"),
              "#!/bin/sh\n"
              "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/../opened\"\n"
              "exit "
                  + QByteArray(desktop == Desktop::WithMailOpener ? "0" : "3") + "\n",
              true);
        for (const QString &program : {QStringLiteral("xdg-email"), QStringLiteral("xdg-mime")}) {
            const QString found = QStandardPaths::findExecutable(program);
            if (!found.isEmpty())
                QFile::link(found, root.filePath(QStringLiteral("bin/") + program));
        }
        const QByteArray config = QFile::encodeName(root.filePath(QStringLiteral("config")));
        const QByteArray data = QFile::encodeName(root.filePath(QStringLiteral("data")));
        set("PATH", QFile::encodeName(root.filePath(QStringLiteral("bin"))) + ":/usr/bin:/bin");
        // No sandbox's runtime folder either (xdg-email would ask the portal).
        set("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
        set("XDG_CURRENT_DESKTOP", "X-Generic");
        set("XDG_CONFIG_HOME", config);
        set("XDG_CONFIG_DIRS", config);
        set("XDG_DATA_HOME", data);
        set("XDG_DATA_DIRS", data);
        // A browser nobody has: xdg-email's last resort fails, whatever the machine has.
        set("BROWSER", "billwright-no-browser");
        set("MAILER", QByteArray());
    }
    ~FakeThunderbird()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    // The arguments of the last run, once it has written them; empty when
    // Thunderbird was not run within a few seconds.
    QStringList arguments(int waitMilliseconds = 5000)
    {
        const QString path = m_dir.filePath(QStringLiteral("arguments"));
        QDeadlineTimer deadline(waitMilliseconds);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QThread::msleep(10);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        file.remove();
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        return arguments;
    }

    // What the desktop's opener was given, one a line.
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

    // The fields of a -compose text as Thunderbird reads them: split at
    // commas, except inside a value that begins with a quote right after "=",
    // which ends at that quote when a comma or the end follows it. Each field
    // is its name and its value, the quotes left on.
    static QList<QPair<QString, QString>> composeFields(const QString &text)
    {
        QList<QPair<QString, QString>> fields;
        QString current;
        QChar quote;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            const QChar previous = i > 0 ? text.at(i - 1) : QChar();
            if (!quote.isNull() && c == quote && (next == QLatin1Char(',') || next.isNull())) {
                quote = QChar();
                current += c;
            } else if (quote.isNull() && (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                       && previous == QLatin1Char('=')) {
                quote = c;
                current += c;
            } else if (c == QLatin1Char(',') && quote.isNull()) {
                fields << split(current);
                current.clear();
            } else {
                current += c;
            }
        }
        fields << split(current);
        return fields;
    }

private:
    static QPair<QString, QString> split(const QString &field)
    {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        if (equals < 0)
            return {field, QString()};
        return {field.left(equals), field.mid(equals + 1)};
    }

    void write(const QString &name, const QByteArray &contents, bool executable = false)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(contents);
        file.close();
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Sets a variable (unsets it for a null value), keeping the old value
    // for the destructor.
    void set(const char *name, const QByteArray &value)
    {
        m_saved.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                   ? std::optional<QByteArray>(qgetenv(name))
                                                   : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_dir;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace testsupport
