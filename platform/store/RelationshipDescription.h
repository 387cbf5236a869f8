#pragma once

#include <QString>

namespace platform {

class EntityDescription;

// What deleting the source object does to the objects at the other end.
enum class DeleteRule {
    Nullify, // the other ends forget the deleted object
    Cascade, // the other ends are deleted too
    Deny,    // the deletion is refused while the relationship is not empty
    NoAction // nothing; the other ends keep a reference to a deleted object
};

class RelationshipDescription {
public:
    RelationshipDescription() = default;

    const QString &name() const { return m_name; }
    const QString &destinationEntityName() const { return m_destinationName; }
    const EntityDescription *destinationEntity() const { return m_destination; }
    const EntityDescription *sourceEntity() const { return m_source; }
    bool isToMany() const { return m_toMany; }
    bool isOptional() const { return m_optional; }
    DeleteRule deleteRule() const { return m_deleteRule; }
    const QString &inverseName() const { return m_inverseName; }
    // The inverse relationship; for a to-many relationship declared without
    // one, the store's own hidden to-one that keeps the membership.
    const RelationshipDescription *inverseRelationship() const { return m_inverse; }

    // Relationships that the store adds for itself (the hidden inverses of
    // to-many relationships without one). They never show in key-value
    // access, copying or change notifications.
    bool isHidden() const { return m_hidden; }

    // Position among all relationships of the owning entity, inherited first.
    int index() const { return m_index; }

    // For a to-one relationship: the column that holds the destination's key,
    // and the one that holds its entity when the destination has sub-entities.
    const QString &columnName() const { return m_column; }
    bool hasEntityColumn() const { return m_entityColumn; }

private:
    friend class EntityDescription;
    friend class Model;
    QString m_name;
    QString m_destinationName;
    QString m_inverseName;
    const EntityDescription *m_destination = nullptr;
    const EntityDescription *m_source = nullptr;
    const RelationshipDescription *m_inverse = nullptr;
    bool m_toMany = false;
    bool m_optional = true;
    bool m_hidden = false;
    bool m_entityColumn = false;
    DeleteRule m_deleteRule = DeleteRule::Nullify;
    int m_index = -1;
    QString m_column;
};

} // namespace platform
