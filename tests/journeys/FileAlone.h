#pragma once

// What a backup or sync program copying the document's file alone (without
// its log) would hold, read by plain SQL from such a copy.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

// The rows `query` gives through an open connection, as text.
inline QStringList rowsOfQuery(sqlite3 *db, const char *query)
{
    QStringList rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            rows.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
    } else {
        rows.append(QStringLiteral("<%1>").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    sqlite3_finalize(statement);
    return rows;
}

// The rows one query gives from a copy of the file alone, as text.
inline QStringList rowsOfFileAlone(const QString &path, const QString &copy, const char *query)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<no copy of %1>").arg(path)};
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<unreadable>")};
    }
    const QStringList rows = rowsOfQuery(db, query);
    sqlite3_close(db);
    return rows;
}

// The rows one query gives from the file with its log, as another program
// reading it sees them, as text.
inline QStringList rowsOfFileWithLog(const QString &path, const char *query)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<unreadable>")};
    }
    sqlite3_busy_timeout(db, 2000);
    const QStringList rows = rowsOfQuery(db, query);
    sqlite3_close(db);
    return rows;
}
