#pragma once

#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QList>
#include <QString>

namespace platform {

class EntityDescription;

// What to fetch: the objects of an entity (and, unless switched off, of its
// sub-entities) that match a predicate, in the order of the sort
// descriptors, from an offset and up to a limit (0: none).
class FetchRequest {
public:
    FetchRequest() = default;
    explicit FetchRequest(const QString &entityName) : m_entityName(entityName) {}
    static FetchRequest fetchRequestWithEntityName(const QString &entityName) { return FetchRequest(entityName); }

    const QString &entityName() const { return m_entityName; }
    void setEntityName(const QString &name) { m_entityName = name; m_entity = nullptr; }
    const EntityDescription *entity() const { return m_entity; }
    void setEntity(const EntityDescription *entity);

    const PredicatePtr &predicate() const { return m_predicate; }
    void setPredicate(const PredicatePtr &predicate) { m_predicate = predicate; }
    const QList<SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<SortDescriptor> &descriptors) { m_sortDescriptors = descriptors; }
    quint64 fetchLimit() const { return m_limit; }
    void setFetchLimit(quint64 limit) { m_limit = limit; }
    quint64 fetchOffset() const { return m_offset; }
    void setFetchOffset(quint64 offset) { m_offset = offset; }
    // With a batch size, a fetch the store can order answers every object
    // not loaded yet as a fault, and the first touch of one of them loads it
    // and the faults that follow it in the answer, this many in all: a long
    // list costs its keys until its objects are looked at. 0: every object
    // is loaded at once.
    quint64 fetchBatchSize() const { return m_batchSize; }
    void setFetchBatchSize(quint64 size) { m_batchSize = size; }
    bool includesSubentities() const { return m_includesSubentities; }
    void setIncludesSubentities(bool includes) { m_includesSubentities = includes; }

private:
    QString m_entityName;
    const EntityDescription *m_entity = nullptr;
    PredicatePtr m_predicate;
    QList<SortDescriptor> m_sortDescriptors;
    quint64 m_limit = 0;
    quint64 m_offset = 0;
    quint64 m_batchSize = 0;
    bool m_includesSubentities = true;
};

} // namespace platform
