/*
 * Wraps one prepared SQLite statement: parameters are bound, step() runs it or moves to the next
 * row, and the column readers take values from that row. reset() must come before binding again,
 * because SQLite refuses new bindings on a statement that is still running. bindValue and
 * columnValue are a pair: the column form that one writes for an attribute type is the form the
 * other reads, so they must change together.
 */
#include "platform/store/Statement.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/StoreValues.h"

#include <sqlite3.h>

namespace platform {

Statement::Statement(sqlite3 *db, const QByteArray &sql) : m_sql(sql)
{
    // The persistent flag tells SQLite that the statement will be kept and reused. SQL that is
    // empty or only a comment prepares with SQLITE_OK but no statement, so isValid() can be false
    // while prepareResult() reports no error.
    m_prepareResult = sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values. Without this, a parameter left unbound in the next run
    // would silently reuse the old one.
    sqlite3_clear_bindings(m_stmt);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

void Statement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void Statement::bindDouble(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
}

void Statement::bindText(int index, const QString &value)
{
    // The length is in bytes, two per UTF-16 unit, so "abc" passes 6. SQLITE_TRANSIENT makes
    // SQLite copy the text before returning, so the caller's string may go away before step().
    sqlite3_bind_text16(m_stmt, index, value.utf16(), int(value.size() * 2), SQLITE_TRANSIENT);
}

void Statement::bindBlob(int index, const QByteArray &value)
{
    sqlite3_bind_blob64(m_stmt, index, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT);
}

void Statement::bindValue(int index, AttributeType type, const QVariant &raw)
{
    // Coercion comes first, so the conversions below work on a value already fitted to the type.
    // What coerces to an invalid variant is stored as NULL.
    const QVariant value = StoreValues::coerce(type, raw);
    if (!value.isValid()) {
        bindNull(index);
        return;
    }
    switch (type) {
    case AttributeType::String:
        bindText(index, value.toString());
        break;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        bindInt64(index, value.toLongLong());
        break;
    case AttributeType::Decimal:
        // Canonical text keeps every digit; a double would not.
        bindText(index, value.value<Decimal>().toString());
        break;
    case AttributeType::Double:
    case AttributeType::Float:
        bindDouble(index, value.toDouble());
        break;
    case AttributeType::Date:
        bindDouble(index, value.value<Date>().secondsSinceEpoch());
        break;
    case AttributeType::Archived: {
        const QByteArray data = Archive::encode(value);
        // A null array from the encoder becomes NULL, the same form as an absent value.
        if (data.isNull())
            bindNull(index);
        else
            bindBlob(index, data);
        break;
    }
    case AttributeType::Binary:
        if (value.metaType().id() == QMetaType::QByteArray) {
            const QByteArray data = value.toByteArray();
            // A null array is stored as NULL, but an empty one that is not null is stored as a
            // blob of length zero. columnBlob keeps the two apart when reading.
            if (data.isNull())
                bindNull(index);
            else
                bindBlob(index, data);
        } else {
            bindNull(index);
        }
        break;
    }
}

int Statement::step()
{
    return sqlite3_step(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::columnText(int column) const
{
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
    // Must follow the text call, which may convert the column to UTF-16; the byte count then
    // belongs to the converted text.
    const int bytes = sqlite3_column_bytes16(m_stmt, column);
    return text ? QString::fromUtf16(text, bytes / 2) : QString();
}

QByteArray Statement::columnBlob(int column) const
{
    const void *data = sqlite3_column_blob(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    // SQLite returns no pointer for a blob of length zero as well as for NULL, so the column type
    // decides between an empty array and a null one.
    if (!data)
        return isNull(column) ? QByteArray() : QByteArray("");
    return QByteArray(static_cast<const char *>(data), bytes);
}

QVariant Statement::columnValue(int column, AttributeType type) const
{
    // Read before any column is fetched, because a fetch may convert the value and SQLite then
    // leaves the reported type undefined.
    const int storage = sqlite3_column_type(m_stmt, column);
    if (storage == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case AttributeType::String:
        if (storage == SQLITE_TEXT) {
            // Qt converts UTF-8 faster than SQLite converts to UTF-16.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
            return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
        }
        // A column holding another storage class is converted to text by SQLite, so an integer 42
        // reads as "42".
        return columnText(column);
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        // All three widths come back as a 64-bit integer; nothing is narrowed here.
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case AttributeType::Boolean:
        return QVariant(sqlite3_column_int64(m_stmt, column) != 0);
    case AttributeType::Decimal: {
        // A whole number may be held as an integer, which converts exactly without going through
        // text. Other storage classes are read as text.
        if (storage == SQLITE_INTEGER)
            return QVariant::fromValue(Decimal::fromInt64(sqlite3_column_int64(m_stmt, column)));
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text, sqlite3_column_bytes(m_stmt, column))));
    }
    case AttributeType::Double:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case AttributeType::Float:
        return QVariant(float(sqlite3_column_double(m_stmt, column)));
    case AttributeType::Date:
        return QVariant::fromValue(Date(sqlite3_column_double(m_stmt, column)));
    case AttributeType::Binary:
        return columnBlob(column);
    case AttributeType::Archived:
        // Anything that does not decode reads as absent, never as garbage.
        return Archive::decode(columnBlob(column));
    }
    return QVariant();
}

} // namespace platform
