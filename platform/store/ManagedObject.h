#pragma once

#include "platform/store/ObjectID.h"
#include "platform/store/ObjectValues.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <new>

namespace platform {

class Context;
class EntityDescription;
class AttributeDescription;
class RelationshipDescription;
class ObjectSet;
class ManagedObject;
class LoadArena;

using ObjectList = QList<ManagedObject *>;

// The base of every stored object. An object always belongs to the context
// that inserted or fetched it, and that context owns it for its whole life,
// also after deletion, so that undo can bring the very same object back.
//
// Entity classes add typed accessors over valueForKey/setValueForKey, and
// computed keys by overriding valueForKey (answering their own keys and
// passing everything else on).
class ManagedObject {
public:
    // How a to-many relationship changed (for the set-mutation hooks).
    enum class SetMutation { Union, Minus, Intersect, Set };
    // Why awakeFromSnapshotEvents is called.
    enum SnapshotEvent : unsigned {
        UndoInsertion = 1u << 1,
        UndoDeletion = 1u << 2,
        UndoUpdate = 1u << 3,
        Rollback = 1u << 4,
        Refresh = 1u << 5,
        MergePolicy = 1u << 6,
    };

    ManagedObject();
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    // An object a context makes while it loads in bulk is cut from the
    // context's arena; deleting it gives the room back to where it came from.
    static void *operator new(size_t bytes);
    static void operator delete(ManagedObject *object, std::destroying_delete_t);
    static void operator delete(void *piece); // a constructor that threw

    const EntityDescription *entity() const { return m_entity; }
    // The context of the object; null once its deletion has been processed.
    Context *managedObjectContext() const;
    // The context that owns the object, deleted or not.
    Context *owningContext() const { return m_context; }
    ObjectID objectID() const;

    bool isInserted() const;
    bool isUpdated() const;
    bool isDeleted() const;
    // Whether its row is in the store, as far as its context knows: false
    // for an object made and never saved, deleted again or not.
    bool hasRowInStore() const { return has(InStore); }
    bool isFault() const;
    bool hasChanges() const;

    // Key-value access. Attributes and relationships of the entity by name; a
    // to-one relationship reads as a ManagedObject* (StoreValues::toObject),
    // a to-many one as an ObjectList. Unknown keys go to the undefined-key
    // hooks, which raise KeyValueException.
    virtual QVariant valueForKey(const QString &key) const;
    virtual void setValueForKey(const QVariant &value, const QString &key);
    // "client.displayName": each step reads the next object; a to-many step
    // reads the rest of the path on each member and answers the list.
    QVariant valueForKeyPath(const QString &keyPath) const;
    void setValueForKeyPath(const QVariant &value, const QString &keyPath);
    virtual QVariant valueForUndefinedKey(const QString &key) const;
    virtual void setValueForUndefinedKey(const QVariant &value, const QString &key);
    // Absent values appear as invalid QVariants under their keys.
    QVariantMap dictionaryWithValuesForKeys(const QStringList &keys) const;
    void setValuesForKeysWithDictionary(const QVariantMap &values);

    // Stored values without the change hooks (still recorded for save and
    // undo, and relationships still keep their inverses).
    QVariant primitiveValueForKey(const QString &key) const;
    void setPrimitiveValueForKey(const QVariant &value, const QString &key);

    // Relationships, typed.
    ManagedObject *relatedObject(const QString &key) const;
    ObjectList relatedObjects(const QString &key) const;
    int relatedObjectCount(const QString &key) const;
    void setRelatedObject(ManagedObject *object, const QString &key);
    void addRelatedObject(ManagedObject *object, const QString &key);
    void removeRelatedObject(ManagedObject *object, const QString &key);
    void setRelatedObjects(const ObjectList &objects, const QString &key);
    // Whether reading the relationship would go to the store: the members of
    // a to-many relationship are not loaded yet, or the destination of a
    // to-one relationship is a fault. Reads nothing itself.
    bool hasFaultForRelationshipNamed(const QString &key) const;

    // Values changed since the last save (keys of attributes and to-one
    // relationships), and the saved values of the given keys.
    QVariantMap changedValues() const;
    QVariantMap committedValuesForKeys(const QStringList &keys) const;

    // Change hooks: every change made through setValueForKey and the
    // relationship mutators is wrapped in a will/did pair, also on the other
    // end of a relationship. Overrides pass the call on to the base.
    virtual void willChangeValueForKey(const QString &key);
    virtual void didChangeValueForKey(const QString &key);
    virtual void willChangeValueForKeyWithSetMutation(const QString &key, SetMutation mutation,
                                                      const ObjectList &objects);
    virtual void didChangeValueForKeyWithSetMutation(const QString &key, SetMutation mutation,
                                                     const ObjectList &objects);

    // Life-cycle hooks: after insertion (defaults in place), after the values
    // were first read from the store, and after undo, redo or rollback put
    // values back.
    virtual void awakeFromInsert();
    virtual void awakeFromFetch();
    virtual void awakeFromSnapshotEvents(unsigned events);

    // Internal (the context's) view of the values.
    const AttributeDescription *attributeForKey(const QString &key) const;
    const RelationshipDescription *relationshipForKey(const QString &key) const;
    QVariant attributeValue(const AttributeDescription *attribute) const;
    // The same without a QVariant, for the accessors read most (a report
    // reads a few of every invoice): the attribute must be of that type.
    std::optional<Decimal> decimalAttributeValue(const AttributeDescription *attribute) const;
    std::optional<Date> dateAttributeValue(const AttributeDescription *attribute) const;
    std::optional<qint64> integerAttributeValue(const AttributeDescription *attribute) const;
    ManagedObject *toOneValue(const RelationshipDescription *relationship) const;

private:
    friend class Context;
    friend class ObjectTable;

    enum Flag : quint16 {
        Fault = 1u << 0,
        Inserted = 1u << 1,      // not yet in the store
        Updated = 1u << 2,       // changed since the last save
        Deleted = 1u << 3,       // deleted, not yet saved
        DeletionProcessed = 1u << 4,
        InStore = 1u << 5,       // its row exists in the store, as far as we know
        Registered = 1u << 6,    // in the context's identity map
        PendingInsert = 1u << 7, // in the unprocessed sets
        PendingUpdate = 1u << 8,
        PendingDelete = 1u << 9,
        Forgotten = 1u << 10,    // inserted and then dropped (rollback, undo of the insertion)
        Missing = 1u << 11,      // a fault whose row could not be found
        InArena = 1u << 12,      // its memory was cut from its context's arena
    };
    // A new object of `entity`'s class, made in `arena` when it has room.
    static ManagedObject *make(const EntityDescription *entity, LoadArena *arena);
    bool has(Flag f) const { return m_flags & f; }
    void set(Flag f, bool on) { m_flags = on ? quint16(m_flags | f) : quint16(m_flags & ~f); }
    void fire() const;
    const ObjectValues::Layout &layout() const;

    Context *m_context = nullptr;
    const EntityDescription *m_entity = nullptr;
    qint64 m_key = 0;
    // Every value of the object in one block (null while a fault). The saved
    // values of a changed object are kept by its context.
    ObjectValues m_values;
    qint32 m_version = 0;
    quint16 m_flags = 0;
    // The fetch answer a fault was left in (see Context::fireBatch); 0: none.
    quint16 m_batch = 0;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::ManagedObject *)
