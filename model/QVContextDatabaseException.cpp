/*
 * Puts name and reason together as "name: reason" for what(), keeps both parts for separate
 * reading, and offers a ready-made missing-context exception.
 */
#include "model/QVContextDatabaseException.h"

QVContextDatabaseException::QVContextDatabaseException(const QString &name, const QString &reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(name, reason).toStdString()), m_name(name), m_reason(reason)
{
}

QVContextDatabaseException QVContextDatabaseException::noContext()
{
    return QVContextDatabaseException(QStringLiteral("QVContextDatabaseNoContext"), QStringLiteral("Context is nil"));
}
