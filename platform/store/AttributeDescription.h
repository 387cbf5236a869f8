#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The stored kinds of value an attribute can hold. In memory every value is a
// QVariant: texts QString, integers qlonglong, booleans bool, decimals
// platform::Decimal, doubles double, floats float, dates platform::Date, data
// QByteArray, archived values whatever platform::Archive decodes. An absent
// value is an invalid QVariant.
enum class AttributeType {
    String,
    Integer16,
    Integer32,
    Integer64,
    Boolean,
    Decimal,
    Double,
    Float,
    Date,
    Binary,
    Archived,
};

class AttributeDescription {
public:
    AttributeDescription() = default;
    AttributeDescription(const QString &name, AttributeType type) : m_name(name), m_type(type) {}

    const QString &name() const { return m_name; }
    AttributeType attributeType() const { return m_type; }

    bool isOptional() const { return m_optional; }
    AttributeDescription &setOptional(bool optional) { m_optional = optional; return *this; }

    // The value a newly inserted object starts with (coerced to the type).
    const QVariant &defaultValue() const { return m_default; }
    AttributeDescription &setDefaultValue(const QVariant &value);

    // Transient attributes live in memory only: never stored, never fetched.
    bool isTransient() const { return m_transient; }
    AttributeDescription &setTransient(bool transient) { m_transient = transient; return *this; }

    // Position among all attributes of the owning entity, inherited ones
    // first; objects keep their values in this order.
    int index() const { return m_index; }

    bool isNumeric() const;

private:
    friend class EntityDescription;
    friend class Model;
    QString m_name;
    AttributeType m_type = AttributeType::String;
    bool m_optional = true;
    bool m_transient = false;
    QVariant m_default;
    int m_index = -1;
};

} // namespace platform
