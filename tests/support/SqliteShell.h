#pragma once

// Another program in a process of its own: the sqlite3 shell, open on a
// file for as long as the object lives, answering one statement at a time.
// Its connection keeps what it commits in the file's log until it ends
// (with `PRAGMA wal_autocheckpoint=0`), as a long-running program's does.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

class SqliteShell {
public:
    explicit SqliteShell(const QString &path) { m_shell.start(QStringLiteral("sqlite3"), {path}); }
    ~SqliteShell() { finish(); }
    SqliteShell(const SqliteShell &) = delete;
    SqliteShell &operator=(const SqliteShell &) = delete;

    bool started() { return m_shell.waitForStarted(10000); }
    // What the shell prints for `sql`, up to the line that ends it; its
    // error output when it gives no such answer within 10 s.
    QByteArray ask(const QByteArray &sql)
    {
        m_shell.write(sql + "\nSELECT 'end';\n");
        QByteArray out;
        QDeadlineTimer deadline(10000);
        while (!out.endsWith("end\n") && !deadline.hasExpired()
               && m_shell.waitForReadyRead(int(deadline.remainingTime())))
            out += m_shell.readAllStandardOutput();
        return out.endsWith("end\n") ? out.chopped(4).trimmed()
                                     : "<no answer: " + m_shell.readAllStandardError() + '>';
    }
    // Ends the shell, which folds its log into its file as it goes where
    // nobody else uses the file; false when it does not end within 10 s.
    bool finish()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return true;
        m_shell.closeWriteChannel();
        if (m_shell.waitForFinished(10000))
            return true;
        m_shell.kill();
        m_shell.waitForFinished(10000);
        return false;
    }

private:
    QProcess m_shell;
};
