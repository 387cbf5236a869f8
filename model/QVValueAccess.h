#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace platform {
class ManagedObject;
}

// Typed reads and writes of an entity's stored attributes, shared by the
// entity classes' accessors. Reads take the stored value as it is (no
// computed key of the class is consulted); writes go through key-value
// access, so every change hook runs. An absent value reads as nothing.
class QVValueAccess {
public:
    QVValueAccess() = delete;

    static QVariant stored(const platform::ManagedObject *object, const QString &key);

    static std::optional<platform::Decimal> decimal(const platform::ManagedObject *object, const QString &key);
    // Absent reads as 0.
    static platform::Decimal decimalOrZero(const platform::ManagedObject *object, const QString &key);
    static std::optional<qint64> integer(const platform::ManagedObject *object, const QString &key);
    static std::optional<bool> boolean(const platform::ManagedObject *object, const QString &key);
    static std::optional<platform::Date> date(const platform::ManagedObject *object, const QString &key);
    // Absent is a null QString.
    static QString string(const platform::ManagedObject *object, const QString &key);
    static QByteArray data(const platform::ManagedObject *object, const QString &key);

    static void setDecimal(platform::ManagedObject *object, const QString &key,
                           const std::optional<platform::Decimal> &value);
    static void setInteger(platform::ManagedObject *object, const QString &key, const std::optional<qint64> &value);
    static void setBoolean(platform::ManagedObject *object, const QString &key, const std::optional<bool> &value);
    static void setDate(platform::ManagedObject *object, const QString &key, const std::optional<platform::Date> &value);
    static void setString(platform::ManagedObject *object, const QString &key, const QString &value);
    static void setData(platform::ManagedObject *object, const QString &key, const QByteArray &value);

    // A value as a decimal number, whatever numeric kind holds it; nothing
    // for absent or non-numeric values.
    static std::optional<platform::Decimal> toDecimal(const QVariant &value);
    static QVariant fromDecimal(const std::optional<platform::Decimal> &value);
};
