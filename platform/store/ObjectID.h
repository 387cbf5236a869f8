#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace platform {

class EntityDescription;

// The identity of an object in one store: its entity and a key that is
// permanent from the object's insertion on, so an ID never changes at save.
class ObjectID {
public:
    ObjectID() = default;
    ObjectID(const EntityDescription *entity, qint64 key, const QString &storeIdentifier)
        : m_entity(entity), m_key(key), m_store(storeIdentifier)
    {
    }

    bool isValid() const { return m_entity && m_key > 0; }
    const EntityDescription *entity() const { return m_entity; }
    qint64 key() const { return m_key; }
    const QString &storeIdentifier() const { return m_store; }
    // Keys are handed out at insertion, so there are no temporary IDs.
    bool isTemporaryID() const { return false; }

    // "x-qvdb://<store-uuid>/<Entity>/p<key>"; resolves only in its own store.
    QUrl URIRepresentation() const;
    QString URIText() const { return URIRepresentation().toString(); }

    bool operator==(const ObjectID &other) const;
    bool operator!=(const ObjectID &other) const { return !(*this == other); }

private:
    const EntityDescription *m_entity = nullptr;
    qint64 m_key = 0;
    QString m_store;
};

size_t qHash(const ObjectID &id, size_t seed = 0);

} // namespace platform

Q_DECLARE_METATYPE(platform::ObjectID)
