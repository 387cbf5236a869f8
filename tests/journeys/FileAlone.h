#pragma once

// What a backup or sync program copying the document's file alone (without
// its log) would hold, read by plain SQL from such a copy.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

// The rows one query gives from a copy of the file alone, as text.
inline QStringList rowsOfFileAlone(const QString &path, const QString &copy, const char *query)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<no copy of %1>").arg(path)};
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<unreadable>")};
    }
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
    sqlite3_close(db);
    return rows;
}
