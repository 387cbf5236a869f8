/*
 * Builds the exception's message from entity and key, keeping the key separately for handlers.
 */
#include "platform/store/KeyValueException.h"

namespace platform {

KeyValueException::KeyValueException(const QString &entityName, const QString &key)
    : std::runtime_error(QStringLiteral("The entity %1 has no key \"%2\"").arg(entityName, key).toStdString())
    , m_key(key)
{
}

} // namespace platform
