#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

enum class AttributeType;

// One prepared SQLite statement. Every value goes in as a bound parameter.
class Statement {
public:
    Statement(sqlite3 *db, const QByteArray &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // For readers that take a row's columns straight from SQLite.
    sqlite3_stmt *handle() const { return m_stmt; }
    int prepareResult() const { return m_prepareResult; }
    const QByteArray &sql() const { return m_sql; }

    void reset();
    // Parameters count from 1, as in SQLite.
    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value);
    void bindBlob(int index, const QByteArray &value);
    // A value of an attribute of `type`, in the column form of that type.
    void bindValue(int index, AttributeType type, const QVariant &value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();

    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    // The column read back as a value of an attribute of `type`.
    QVariant columnValue(int column, AttributeType type) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
    QByteArray m_sql;
    int m_prepareResult = 0;
};

} // namespace platform
