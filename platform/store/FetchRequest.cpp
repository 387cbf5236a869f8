/*
 * Keeps a request's entity and its name in step; null clears both.
 */
#include "platform/store/FetchRequest.h"

#include "platform/store/EntityDescription.h"

namespace platform {

void FetchRequest::setEntity(const EntityDescription *entity)
{
    m_entity = entity;
    m_entityName = entity ? entity->name() : QString();
}

} // namespace platform
