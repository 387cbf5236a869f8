#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// Raised by key-value access for a key that neither the entity nor the class
// knows: a broken contract of the caller, as on the original platform.
class KeyValueException : public std::runtime_error {
public:
    KeyValueException(const QString &entityName, const QString &key);
    const QString &key() const { return m_key; }

private:
    QString m_key;
};

} // namespace platform
