/*
 * Copies object graphs in two passes. The first makes a copy of each fetched object with its
 * attributes and files it under the source's URI text; the second links the copies by looking up
 * both ends of a relationship in that hash. Linking has to wait, because a related object may
 * belong to an entity walked later and have no copy yet.
 */
#include "platform/store/Copier.h"

#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"

namespace platform {

ManagedObject *Copier::copyObject(ManagedObject *source, Context *target)
{
    if (!source || !target || !source->entity())
        return nullptr;
    const EntityDescription *targetEntity = target->model().entityNamed(source->entity()->name());
    if (!targetEntity || targetEntity->isAbstract())
        return nullptr;
    ManagedObject *copy = target->insertNewObjectForEntityForName(targetEntity->name());
    if (!copy)
        return nullptr;
    for (const AttributeDescription *a : source->entity()->attributes()) {
        const AttributeDescription *b = targetEntity->attributeNamed(a->name());
        // Only the source side's transient flag is tested. Attributes found only in the target are
        // not touched, so they keep what insertion gave them.
        if (a->isTransient() || !b)
            continue;
        copy->setValueForKey(source->attributeValue(a), a->name());
    }
    return copy;
}

QHash<QString, ManagedObject *> Copier::copyObjectsWithEntities(const std::optional<QStringList> &entityNames,
                                                                Context *source, Context *target)
{
    QHash<QString, ManagedObject *> copies;
    if (!source || !target)
        return copies;
    std::vector<std::pair<const EntityDescription *, ObjectList>> walked;
    for (const EntityDescription *entity : source->model().entities()) {
        // No list means no filter, whereas a list that is present but empty matches nothing and
        // copies nothing.
        if (entity->isAbstract() || (entityNames && !entityNames->contains(entity->name())))
            continue;
        FetchRequest request(entity->name());
        // With sub-entities included, an object of a child entity would be fetched under its
        // parent and again under its own entity, giving two copies, of which the hash would keep
        // only the later.
        request.setIncludesSubentities(false);
        StoreError error;
        ObjectList objects = source->executeFetchRequest(request, &error);
        // The objects of an entity whose fetch fails get no copies, so links to them are left out
        // below as well.
        if (error)
            continue;
        for (ManagedObject *object : objects) {
            if (ManagedObject *copy = copyObject(object, target))
                copies.insert(object->objectID().URIText(), copy);
        }
        walked.emplace_back(entity, objects);
    }
    for (const auto &[entity, objects] : walked) {
        const EntityDescription *targetEntity = target->model().entityNamed(entity->name());
        if (!targetEntity)
            continue;
        for (ManagedObject *object : objects) {
            // Null when copyObject declined the object, for instance because the target's entity
            // is abstract.
            ManagedObject *copy = copies.value(object->objectID().URIText());
            if (!copy)
                continue;
            for (const RelationshipDescription *r : entity->relationships()) {
                const RelationshipDescription *t = targetEntity->relationshipNamed(r->name());
                // To-one and to-many values are set through different calls, so a relationship is
                // rebuilt only if both models agree on its kind.
                if (!t || t->isToMany() != r->isToMany())
                    continue;
                if (r->isToMany()) {
                    for (ManagedObject *member : object->relatedObjects(r->name())) {
                        // Members outside the copied set are dropped: if only one entity is named,
                        // links from its objects to other entities find nothing here.
                        if (ManagedObject *memberCopy = copies.value(member->objectID().URIText()))
                            copy->addRelatedObject(memberCopy, r->name());
                    }
                } else if (ManagedObject *related = object->relatedObject(r->name())) {
                    if (ManagedObject *relatedCopy = copies.value(related->objectID().URIText()))
                        copy->setRelatedObject(relatedCopy, r->name());
                }
            }
        }
    }
    return copies;
}

void Copier::copyAllObjects(Context *source, Context *target)
{
    copyObjectsWithEntities(std::nullopt, source, target);
}

} // namespace platform
