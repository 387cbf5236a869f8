#pragma once

#include "platform/store/ManagedObject.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

class Context;

// Copies objects between two contexts, possibly of different models (the
// stock templates, the sample document, an import, an upgrade step): the
// stored attributes both entities share, and the relationships among the
// copied objects.
class Copier {
public:
    // A new object of the same-named entity in `target` with the source's
    // non-transient attributes that the target entity also has. Null when
    // the target model has no such entity.
    static ManagedObject *copyObject(ManagedObject *source, Context *target);

    // Every object of the named entities (all of them when nothing is
    // given), walked in the source model's order, abstract entities
    // skipped, each entity fetched without its sub-entities; then every
    // relationship both entities have is rebuilt among the copies. Answers
    // the copies by the URI text of their source. Nothing is saved.
    static QHash<QString, ManagedObject *> copyObjectsWithEntities(const std::optional<QStringList> &entityNames,
                                                                   Context *source, Context *target);
    static void copyAllObjects(Context *source, Context *target);
};

} // namespace platform
