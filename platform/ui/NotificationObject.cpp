/*
 * Stores the name and a guarded pointer, so object() answers null once its subject is destroyed.
 */
#include "platform/ui/NotificationObject.h"

namespace platform {

NotificationObject::NotificationObject(const QString &name, QObject *object)
    : QObject(nullptr), m_name(name), m_object(object)
{
}

NotificationObject::~NotificationObject() = default;

} // namespace platform
