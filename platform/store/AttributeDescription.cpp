/*
 * Fits default values to the attribute's type and tells which types count as numbers.
 */
#include "platform/store/AttributeDescription.h"

#include "platform/store/StoreValues.h"

namespace platform {

AttributeDescription &AttributeDescription::setDefaultValue(const QVariant &value)
{
    m_default = StoreValues::coerce(m_type, value);
    return *this;
}

bool AttributeDescription::isNumeric() const
{
    // Booleans count as numbers, dates do not, and a type added later is non-numeric until listed
    // here.
    switch (m_type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
    case AttributeType::Decimal:
    case AttributeType::Double:
    case AttributeType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace platform
