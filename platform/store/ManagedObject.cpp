/*
 * Gives a stored object its key-value access, its memory handling and the view of its own changes.
 * A key is looked up among the entity's attributes and then among its relationships; the value
 * getters first call fire(), which has the context fill a fault, and then read m_values by the
 * property's index. Writes to known keys are passed to the context together with the choice of
 * running the change hooks or not. The bits in m_flags carry the object's state between these
 * steps and also tell operator delete where the memory came from.
 */
#include "platform/store/ManagedObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/KeyValueException.h"
#include "platform/store/LoadArena.h"
#include "platform/store/ObjectSet.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreValues.h"

namespace platform {

namespace {

// The arena a context lends `make` while its entity's factory runs, and the
// piece `operator new` cut from it.
thread_local LoadArena *t_arena = nullptr;
thread_local void *t_piece = nullptr;

} // namespace

// Lends the arena to operator new through t_arena while the factory runs, as makeObject() takes no
// arguments. Lend's destructor clears both thread-locals even when the factory throws, so objects
// made later are not cut from this arena.
ManagedObject *ManagedObject::make(const EntityDescription *entity, LoadArena *arena)
{
    struct Lend {
        explicit Lend(LoadArena *arena) { t_arena = arena; }
        ~Lend()
        {
            t_arena = nullptr;
            t_piece = nullptr;
        }
    } lend(arena);
    ManagedObject *object = entity->makeObject();
    // With several base classes the ManagedObject part need not lie at the start of the memory, so
    // the address of the whole object is compared. The flag is set here because operator delete
    // relies on it later.
    if (t_piece && t_piece == dynamic_cast<void *>(object))
        object->set(InArena, true);
    return object;
}

void *ManagedObject::operator new(size_t bytes)
{
    // With no arena lent, or when allocate() returns null, the object comes from the heap and does
    // not get InArena.
    if (t_arena) {
        // Aligned as the heap would align it, whatever the object's class holds.
        if (void *piece = t_arena->allocate(bytes, __STDCPP_DEFAULT_NEW_ALIGNMENT__)) {
            t_piece = piece;
            return piece;
        }
    }
    return ::operator new(bytes);
}

// A destroying delete receives the object while it is still alive. The flag and the start address
// must both be taken before the destructor runs, since neither m_flags nor dynamic_cast may be
// used afterwards. The destructor is virtual, so the call also tears down the entity's own class.
void ManagedObject::operator delete(ManagedObject *object, std::destroying_delete_t)
{
    const bool inArena = object->has(InArena);
    void *piece = dynamic_cast<void *>(object); // the whole object, whatever its class
    object->~ManagedObject();
    if (inArena)
        LoadArena::release(piece);
    else
        ::operator delete(piece);
}

void ManagedObject::operator delete(void *piece)
{
    // When a constructor throws inside make(), this runs before Lend is destroyed, so t_piece
    // still names the piece just cut. The InArena flag cannot be asked, as the object was never
    // completed.
    if (piece && piece == t_piece) {
        t_piece = nullptr;
        LoadArena::release(piece);
        return;
    }
    ::operator delete(piece);
}

ManagedObject::ManagedObject() = default;

ManagedObject::~ManagedObject()
{
    // Releasing the block takes its layout, which comes from the entity; an object that never got
    // an entity skips this.
    if (m_entity)
        m_values.release(layout());
}

const ObjectValues::Layout &ManagedObject::layout() const
{
    return m_entity->valueLayout();
}

Context *ManagedObject::managedObjectContext() const
{
    // m_context itself stays set in both cases, so owningContext() still answers.
    return has(DeletionProcessed) || has(Forgotten) ? nullptr : m_context;
}

ObjectID ManagedObject::objectID() const
{
    if (!m_context || !m_entity)
        return ObjectID();
    return ObjectID(m_entity, m_key, m_context->persistentStore()->identifier());
}

bool ManagedObject::isInserted() const
{
    // With both flags set the object does not count as inserted, yet hasChanges() still reports
    // it.
    return has(Inserted) && !has(Deleted);
}

bool ManagedObject::isUpdated() const
{
    return has(Updated);
}

bool ManagedObject::isDeleted() const
{
    return has(Deleted);
}

bool ManagedObject::isFault() const
{
    return has(Fault);
}

bool ManagedObject::hasChanges() const
{
    return has(Inserted) || has(Updated) || has(Deleted);
}

// Does nothing for a filled object or one without a context. The getters are const, so the
// constness is cast away here for the context, which fills the object.
void ManagedObject::fire() const
{
    if (has(Fault) && m_context)
        m_context->fire(const_cast<ManagedObject *>(this));
}

const AttributeDescription *ManagedObject::attributeForKey(const QString &key) const
{
    return m_entity ? m_entity->attributeNamed(key) : nullptr;
}

const RelationshipDescription *ManagedObject::relationshipForKey(const QString &key) const
{
    return m_entity ? m_entity->relationshipNamed(key) : nullptr;
}

QVariant ManagedObject::attributeValue(const AttributeDescription *attribute) const
{
    fire();
    return m_values.attribute(layout(), attribute->index());
}

std::optional<Decimal> ManagedObject::decimalAttributeValue(const AttributeDescription *attribute) const
{
    fire();
    return m_values.decimalAttribute(layout(), attribute->index());
}

std::optional<Date> ManagedObject::dateAttributeValue(const AttributeDescription *attribute) const
{
    fire();
    return m_values.dateAttribute(layout(), attribute->index());
}

std::optional<qint64> ManagedObject::integerAttributeValue(const AttributeDescription *attribute) const
{
    fire();
    return m_values.integerAttribute(layout(), attribute->index());
}

ManagedObject *ManagedObject::toOneValue(const RelationshipDescription *relationship) const
{
    fire();
    // The block can still be null after fire(), for instance for a fault without a context; there
    // is no target to read then.
    return m_values.isNull() ? nullptr : m_values.toOne(layout(), relationship->index());
}

QVariant ManagedObject::valueForKey(const QString &key) const
{
    if (const AttributeDescription *a = attributeForKey(key))
        return attributeValue(a);
    if (const RelationshipDescription *r = relationshipForKey(key)) {
        if (r->isToMany())
            return QVariant::fromValue(relatedObjects(key));
        return StoreValues::fromObject(toOneValue(r));
    }
    return valueForUndefinedKey(key);
}

void ManagedObject::setValueForKey(const QVariant &value, const QString &key)
{
    if (const AttributeDescription *a = attributeForKey(key)) {
        // Without a context the write is dropped silently. The last argument asks for the change
        // hooks; setPrimitiveValueForKey() passes false.
        if (m_context)
            m_context->setAttribute(this, a, value, true);
        return;
    }
    if (const RelationshipDescription *r = relationshipForKey(key)) {
        if (!r->isToMany()) {
            setRelatedObject(StoreValues::toObject(value), key);
            return;
        }
        // An ObjectList is taken as it is, while a plain list is read item by item, skipping
        // entries for which toObject() gives null. An invalid value yields an empty list, which
        // clears the relationship.
        ObjectList members;
        if (value.metaType() == QMetaType::fromType<ObjectList>()) {
            members = value.value<ObjectList>();
        } else {
            for (const QVariant &item : value.toList()) {
                if (ManagedObject *o = StoreValues::toObject(item))
                    members.append(o);
            }
        }
        setRelatedObjects(members, key);
        return;
    }
    setValueForUndefinedKey(value, key);
}

QVariant ManagedObject::valueForKeyPath(const QString &keyPath) const
{
    // Splits at the first dot and recurses: "client.address.city" reads "client" here and asks
    // that object for "address.city".
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return valueForKey(keyPath);
    const QVariant first = valueForKey(keyPath.left(dot));
    const QString rest = keyPath.mid(dot + 1);
    if (ManagedObject *next = StoreValues::toObject(first))
        return next->valueForKeyPath(rest);
    // The answer has one entry per member, in order, with an invalid QVariant for a null member.
    // Lists are not flattened: a path through two to-many steps gives lists within a list.
    if (first.metaType() == QMetaType::fromType<ObjectList>()) {
        QVariantList out;
        for (ManagedObject *member : first.value<ObjectList>())
            out.append(member ? member->valueForKeyPath(rest) : QVariant());
        return out;
    }
    // The whole remainder is one map key here, even if it contains dots.
    if (first.metaType().id() == QMetaType::QVariantMap) {
        QVariantMap map = first.toMap();
        return map.value(rest);
    }
    return QVariant();
}

void ManagedObject::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    // Splits at the last dot, unlike the getter: "client.address.city" reads "client.address" and
    // sets "city" on the result. If that result is not a single object, nothing is set.
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    if (ManagedObject *owner = StoreValues::toObject(valueForKeyPath(keyPath.left(dot))))
        owner->setValueForKey(value, keyPath.mid(dot + 1));
}

QVariant ManagedObject::valueForUndefinedKey(const QString &key) const
{
    throw KeyValueException(m_entity ? m_entity->name() : QString(), key);
}

void ManagedObject::setValueForUndefinedKey(const QVariant &, const QString &key)
{
    throw KeyValueException(m_entity ? m_entity->name() : QString(), key);
}

QVariantMap ManagedObject::dictionaryWithValuesForKeys(const QStringList &keys) const
{
    QVariantMap out;
    for (const QString &key : keys)
        out.insert(key, valueForKey(key));
    return out;
}

void ManagedObject::setValuesForKeysWithDictionary(const QVariantMap &values)
{
    // QVariantMap iterates in key order, so values are set sorted by key. If one key throws, those
    // before it keep their new values.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        setValueForKey(it.value(), it.key());
}

// Bypasses the virtual valueForKey() and the undefined-key hook, so keys computed by an entity
// class are not seen here and an unknown key throws directly.
QVariant ManagedObject::primitiveValueForKey(const QString &key) const
{
    if (const AttributeDescription *a = attributeForKey(key))
        return attributeValue(a);
    if (const RelationshipDescription *r = relationshipForKey(key)) {
        if (r->isToMany())
            return QVariant::fromValue(relatedObjects(key));
        return StoreValues::fromObject(toOneValue(r));
    }
    throw KeyValueException(m_entity ? m_entity->name() : QString(), key);
}

void ManagedObject::setPrimitiveValueForKey(const QVariant &value, const QString &key)
{
    // This test comes first, so without a context even an unknown key returns quietly instead of
    // throwing.
    if (!m_context)
        return;
    if (const AttributeDescription *a = attributeForKey(key)) {
        m_context->setAttribute(this, a, value, false);
        return;
    }
    if (const RelationshipDescription *r = relationshipForKey(key)) {
        if (!r->isToMany()) {
            m_context->setToOne(this, r, StoreValues::toObject(value), Context::NoHooks);
        } else {
            ObjectList members;
            if (value.metaType() == QMetaType::fromType<ObjectList>())
                members = value.value<ObjectList>();
            m_context->replaceToMany(this, r, members, false);
        }
        return;
    }
    throw KeyValueException(m_entity ? m_entity->name() : QString(), key);
}

ManagedObject *ManagedObject::relatedObject(const QString &key) const
{
    const RelationshipDescription *r = relationshipForKey(key);
    // Keys that are not to-one relationships go through the virtual valueForKey(), which lets an
    // entity class answer a computed key with an object.
    if (!r || r->isToMany())
        return StoreValues::toObject(valueForKey(key));
    return toOneValue(r);
}

ObjectList ManagedObject::relatedObjects(const QString &key) const
{
    const RelationshipDescription *r = relationshipForKey(key);
    if (!r || !r->isToMany() || !m_context) {
        // A known relationship must not go back to valueForKey() here: for a to-many key that
        // would call this method again without end. It answers an empty list instead.
        const QVariant v = r ? QVariant() : valueForKey(key);
        return v.value<ObjectList>();
    }
    fire();
    const ObjectSet &set = m_context->toManySet(const_cast<ManagedObject *>(this), r);
    // The list is a copy, so a caller can change the relationship while walking it.
    return ObjectList(set.items().begin(), set.items().end());
}

int ManagedObject::relatedObjectCount(const QString &key) const
{
    const RelationshipDescription *r = relationshipForKey(key);
    if (!r || !r->isToMany() || !m_context)
        return relatedObjects(key).size();
    fire();
    // Asks the set for its size, which spares building the list.
    return m_context->toManySet(const_cast<ManagedObject *>(this), r).size();
}

void ManagedObject::setRelatedObject(ManagedObject *object, const QString &key)
{
    const RelationshipDescription *r = relationshipForKey(key);
    // Tested before the context, so an unknown key reaches the undefined-key hook even on an
    // object without one.
    if (!r) {
        setValueForUndefinedKey(StoreValues::fromObject(object), key);
        return;
    }
    if (!m_context)
        return;
    if (r->isToMany()) {
        // A to-many relationship is replaced as a whole: one object becomes its sole member, and
        // null empties it.
        m_context->replaceToMany(this, r, object ? ObjectList{object} : ObjectList(), true);
        return;
    }
    m_context->setToOne(this, r, object, Context::AllHooks);
}

void ManagedObject::addRelatedObject(ManagedObject *object, const QString &key)
{
    const RelationshipDescription *r = relationshipForKey(key);
    if (!r || !r->isToMany()) {
        setValueForUndefinedKey(StoreValues::fromObject(object), key);
        return;
    }
    // A null object is ignored, but a key that is not a to-many relationship has already gone to
    // the undefined-key hook.
    if (m_context && object)
        m_context->addToMany(this, r, object, true);
}

void ManagedObject::removeRelatedObject(ManagedObject *object, const QString &key)
{
    const RelationshipDescription *r = relationshipForKey(key);
    if (!r || !r->isToMany()) {
        setValueForUndefinedKey(StoreValues::fromObject(object), key);
        return;
    }
    if (m_context && object)
        m_context->removeFromToMany(this, r, object, true);
}

void ManagedObject::setRelatedObjects(const ObjectList &objects, const QString &key)
{
    const RelationshipDescription *r = relationshipForKey(key);
    if (!r || !r->isToMany()) {
        setValueForUndefinedKey(QVariant::fromValue(objects), key);
        return;
    }
    if (m_context)
        m_context->replaceToMany(this, r, objects, true);
}

bool ManagedObject::hasFaultForRelationshipNamed(const QString &key) const
{
    const RelationshipDescription *r = relationshipForKey(key);
    // An unfilled object answers true for any relationship its entity has, and an unknown key
    // answers false.
    if (!r || has(Fault) || m_values.isNull())
        return r != nullptr;
    if (r->isToMany())
        return m_values.toMany(layout(), r->index()) == nullptr;
    ManagedObject *target = m_values.toOne(layout(), r->index());
    return target && target->isFault();
}

QVariantMap ManagedObject::changedValues() const
{
    QVariantMap out;
    // Does not call fire(): a fault has no changes to report, so nothing is loaded for it.
    if (!m_entity || m_values.isNull() || has(Fault))
        return out;
    const ObjectValues::Layout &values = layout();
    const ObjectValues *saved = m_context ? m_context->snapshotOf(this) : nullptr;
    for (const AttributeDescription *a : m_entity->attributes()) {
        const QVariant now = m_values.attribute(values, a->index());
        // An inserted object has no saved values to compare with, so its valid values all count as
        // changed. Otherwise a value must differ from the snapshot, and without a snapshot nothing
        // is reported.
        if (has(Inserted) ? now.isValid() : (saved && !StoreValues::equals(now, saved->attribute(values, a->index()))))
            out.insert(a->name(), now);
    }
    for (const RelationshipDescription *r : m_entity->relationships()) {
        // The link of a to-many relationship is held by the to-one at its other end, so the change
        // shows there.
        if (r->isToMany())
            continue;
        ManagedObject *now = m_values.toOne(values, r->index());
        if (has(Inserted) ? now != nullptr : (saved && now != saved->toOne(values, r->index())))
            out.insert(r->name(), StoreValues::fromObject(now));
    }
    return out;
}

QVariantMap ManagedObject::committedValuesForKeys(const QStringList &keys) const
{
    QVariantMap out;
    fire();
    if (!m_entity || m_values.isNull())
        return out;
    const ObjectValues::Layout &values = layout();
    const ObjectValues *saved = m_context ? m_context->snapshotOf(this) : nullptr;
    // Without a snapshot the current values are taken as the saved ones.
    const ObjectValues &committed = saved ? *saved : m_values;
    const QStringList names = keys.isEmpty() ? m_entity->attributeNames() + m_entity->relationshipNames() : keys;
    for (const QString &key : names) {
        // An object whose row was never stored has no committed values, so the answer stays empty.
        // To-many and unknown keys are left out below without an error.
        if (has(Inserted) && !has(InStore))
            continue;
        if (const AttributeDescription *a = attributeForKey(key)) {
            out.insert(key, committed.attribute(values, a->index()));
        } else if (const RelationshipDescription *r = relationshipForKey(key); r && !r->isToMany()) {
            out.insert(key, StoreValues::fromObject(committed.toOne(values, r->index())));
        }
    }
    return out;
}

void ManagedObject::willChangeValueForKey(const QString &) {}
void ManagedObject::didChangeValueForKey(const QString &) {}
void ManagedObject::willChangeValueForKeyWithSetMutation(const QString &, SetMutation, const ObjectList &) {}
void ManagedObject::didChangeValueForKeyWithSetMutation(const QString &, SetMutation, const ObjectList &) {}
void ManagedObject::awakeFromInsert() {}
void ManagedObject::awakeFromFetch() {}
void ManagedObject::awakeFromSnapshotEvents(unsigned) {}

} // namespace platform
