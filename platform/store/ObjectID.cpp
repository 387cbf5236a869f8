#include "platform/store/ObjectID.h"

#include "platform/store/EntityDescription.h"

#include <QHashFunctions>

namespace platform {

QUrl ObjectID::URIRepresentation() const
{
    if (!isValid())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("x-qvdb"));
    url.setHost(m_store);
    url.setPath(QLatin1Char('/') + m_entity->name() + QStringLiteral("/p") + QString::number(m_key));
    return url;
}

bool ObjectID::operator==(const ObjectID &other) const
{
    if (m_key != other.m_key)
        return false;
    if (!m_entity || !other.m_entity)
        return m_entity == other.m_entity;
    // Keys are unique within the table of a root entity, whichever sub-entity
    // the ID was made with.
    return m_entity->rootEntity() == other.m_entity->rootEntity()
        && m_store.compare(other.m_store, Qt::CaseInsensitive) == 0;
}

size_t qHash(const ObjectID &id, size_t seed)
{
    return ::qHash(id.key(), seed) ^ ::qHash(quintptr(id.entity() ? id.entity()->rootEntity() : nullptr));
}

} // namespace platform
