#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// A data model: entities in model order, their inheritance, attributes and
// relationships, named fetch-request templates, and the version name that
// stores written with it carry.
//
// Built once (addEntity, the entities' own builders, addFetchRequestTemplate),
// then finalize() resolves and checks everything; a final model is read-only
// and shared by every store and context that use it.
class Model {
public:
    explicit Model(const QString &versionName);
    ~Model();
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    const QString &versionName() const { return m_version; }

    // `parent` names an entity added before or after; sub-entities share their
    // root's table.
    EntityDescription &addEntity(const QString &name, ObjectFactory factory = ObjectFactory(),
                                 const QString &parent = QString());
    // A template whose predicate may name $param1..$param3.
    void addFetchRequestTemplate(const QString &name, const QString &entityName,
                                 const QString &predicateFormat = QString(),
                                 const QList<SortDescriptor> &sortDescriptors = QList<SortDescriptor>());

    // Resolves parents, destinations and inverses, adds the hidden inverses of
    // to-many relationships that have none, and checks names. A model that
    // cannot work (an unknown entity, a many-to-many relationship, a bad
    // name, a bad template) is a programming error: std::logic_error.
    void finalize();
    bool isFinal() const { return m_final; }

    const std::vector<const EntityDescription *> &entities() const { return m_entityList; }
    QStringList entityNames() const;
    const EntityDescription *entityNamed(const QString &name) const { return m_byName.value(name); }
    // The root entities, in model order: one table each.
    const std::vector<const EntityDescription *> &rootEntities() const { return m_roots; }

    // The template's own request (variables unbound), or null.
    const FetchRequest *fetchRequestTemplateForName(const QString &name) const;
    QStringList fetchRequestTemplateNames() const;
    // A copy of the template with the variables put in; nothing when the
    // model has no such template. Variables left unbound make the request fail
    // when executed.
    std::optional<FetchRequest> fetchRequestFromTemplateWithName(const QString &name,
                                                                 const QVariantMap &substitutionVariables) const;

private:
    struct Template {
        QString name;
        QString entityName;
        QString format;
        QList<SortDescriptor> sorts;
        FetchRequest request;
    };

    QString m_version;
    bool m_final = false;
    std::vector<std::unique_ptr<EntityDescription>> m_entities;
    std::vector<const EntityDescription *> m_entityList;
    std::vector<const EntityDescription *> m_roots;
    QHash<QString, const EntityDescription *> m_byName;
    std::vector<Template> m_templates;
};

} // namespace platform
