#pragma once

#include <QString>
#include <stdexcept>

// Raised when an operation that needs a context gets none: the caller broke
// the contract. name() is "QVContextDatabaseNoContext", reason() "Context is nil".
class QVContextDatabaseException : public std::runtime_error {
public:
    QVContextDatabaseException(const QString &name, const QString &reason);

    static QVContextDatabaseException noContext();

    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }

private:
    QString m_name;
    QString m_reason;
};
