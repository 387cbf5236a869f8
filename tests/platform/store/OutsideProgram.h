/*
 * Gives store tests a raw sqlite3 connection of their own, so that they can change or read a file
 * without going through the store's classes. A failed open, a failed run and SQL that texts cannot
 * prepare are recorded as test failures rather than thrown, so the test goes on.
 */
#pragma once

// Another program: its own connection to the file, triggers and all, as
// the sqlite3 shell has one.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace storetest {

class OutsideProgram {
public:
    explicit OutsideProgram(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            ADD_FAILURE() << "the other program cannot open the file";
        // A lock held by another connection is waited for up to five seconds before a call gives
        // SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~OutsideProgram() { sqlite3_close(m_db); }
    // A copy would close the same handle twice.
    OutsideProgram(const OutsideProgram &) = delete;
    OutsideProgram &operator=(const OutsideProgram &) = delete;

    bool run(const QByteArray &sql)
    {
        char *message = nullptr;
        const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << sql.constData() << ": " << (message ? message : "");
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }
    // The first column of every row, sorted.
    QStringList texts(const QByteArray &sql)
    {
        QStringList out;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.constData();
            return out;
        }
        while (sqlite3_step(s) == SQLITE_ROW)
            out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
        // Sorted so that comparisons do not hang on SQLite's row order.
        out.sort();
        return out;
    }
    // The first row's first column; -1 when there is none.
    qint64 number(const QByteArray &sql)
    {
        sqlite3_stmt *s = nullptr;
        qint64 n = -1;
        // SQL that cannot be prepared also gives -1, while a NULL column reads as 0.
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return n;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace storetest
