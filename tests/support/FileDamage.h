#pragma once

// What tests of damaged and changed document files share: a look at a file
// with plain SQLite, as another program has it, and bytes written over it,
// as a failing disk leaves them.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QString>
#include <sqlite3.h>

namespace testsupport {

// What the sqlite3 shell, a process of its own, answers to `sql` on the
// file, trimmed; a text in angle brackets when it fails.
inline QString inSqliteShell(const QString &path, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), path, sql});
    if (!shell.waitForFinished(30000) || shell.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromLocal8Bit(shell.readAllStandardError()));
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

// The first column of the first row `sql` answers from the file opened
// read-only with plain SQLite; -1 when it answers none. A file with no log
// beside it is open nowhere and read as it is, so that the look leaves
// nothing beside it (a read-only connection would leave an empty log and
// its index).
inline qint64 sqliteNumber(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    qint64 value = -1;
    const bool atRest = !QFile::exists(path + QStringLiteral("-wal"));
    const QByteArray name = atRest
        ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::FullyEncoded) + "?immutable=1"
        : QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | (atRest ? SQLITE_OPEN_URI : 0), nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
}

// Writes `bytes` at `offset`; false when the file cannot be written.
inline bool overwriteBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

inline QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace testsupport
