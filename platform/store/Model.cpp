/*
 * Builds the description of entities, relationships and fetch templates in two phases. While the
 * model is open, addEntity() and addFetchRequestTemplate() record declarations that refer to each
 * other by name. finalize() then turns the names into pointers, checks the rules, numbers the
 * properties and parses the templates, throwing std::logic_error through broken() at the first
 * violation. After that, additions throw, and the lookups serve entities and ready-made fetch
 * requests.
 */
#include "platform/store/Model.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace platform {

namespace {

// Being noreturn, it lets the callers use a pointer right after testing it for null.
[[noreturn]] void broken(const QString &why)
{
    throw std::logic_error(QStringLiteral("Invalid model: %1").arg(why).toStdString());
}

// Accepts ASCII names such as "invoice_2" and refuses "2nd" or an empty name.
bool isPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

Model::Model(const QString &versionName) : m_version(versionName) {}

Model::~Model() = default;

// The parent is kept as a name and may be declared later. The entity is held by pointer, so the
// returned reference stays good when m_entities grows.
EntityDescription &Model::addEntity(const QString &name, ObjectFactory factory, const QString &parent)
{
    if (m_final)
        broken(QStringLiteral("entity %1 added to a final model").arg(name));
    m_entities.push_back(std::unique_ptr<EntityDescription>(new EntityDescription(this, name, std::move(factory), parent)));
    return *m_entities.back();
}

void Model::addFetchRequestTemplate(const QString &name, const QString &entityName, const QString &predicateFormat,
                                    const QList<SortDescriptor> &sortDescriptors)
{
    if (m_final)
        broken(QStringLiteral("template %1 added to a final model").arg(name));
    // The format is just stored here; finalize() parses it, so a bad predicate is reported there.
    m_templates.push_back(Template{name, entityName, predicateFormat, sortDescriptors, FetchRequest()});
}

// The steps build on each other: parents need all names, families need the parents, and property
// indexes need the hidden relationships in place. A second call after success does nothing.
void Model::finalize()
{
    if (m_final)
        return;
    // Names and parents.
    for (size_t i = 0; i < m_entities.size(); ++i) {
        EntityDescription *e = m_entities[i].get();
        // The prefix "z_" is kept for the hidden relationships made below, so a declared name
        // cannot clash with them.
        if (!isPlainName(e->m_name) || e->m_name.startsWith(QLatin1String("z_"), Qt::CaseInsensitive))
            broken(QStringLiteral("bad entity name \"%1\"").arg(e->m_name));
        if (m_byName.contains(e->m_name))
            broken(QStringLiteral("entity %1 declared twice").arg(e->m_name));
        e->m_index = int(i);
        m_byName.insert(e->m_name, e);
        m_entityList.push_back(e);
    }
    // A pass of its own, so that a parent may be declared after its child. The map holds const
    // pointers, hence the cast back to the entity owned here.
    for (auto &owned : m_entities) {
        EntityDescription *e = owned.get();
        if (!e->m_superName.isEmpty()) {
            auto *parent = const_cast<EntityDescription *>(m_byName.value(e->m_superName));
            if (!parent)
                broken(QStringLiteral("%1 has an unknown parent %2").arg(e->m_name, e->m_superName));
            e->m_super = parent;
            parent->m_subentities.push_back(e);
        }
    }
    // Roots, cycles, and each entity's family (itself and its descendants).
    for (auto &owned : m_entities) {
        EntityDescription *e = owned.get();
        const EntityDescription *root = e;
        int depth = 0;
        while (root->m_super) {
            root = root->m_super;
            // A proper chain through n entities takes at most n - 1 steps up. With A and B as each
            // other's parent, depth reaches 3 with 2 entities and the loop stops with an error
            // instead of running forever.
            if (++depth > int(m_entities.size()))
                broken(QStringLiteral("%1 inherits from itself").arg(e->m_name));
        }
        e->m_root = root;
        if (root == e)
            m_roots.push_back(e);
    }
    for (auto &owned : m_entities) {
        for (const EntityDescription *other : m_entityList) {
            if (other->isKindOfEntity(owned.get()))
                owned->m_family.push_back(other);
        }
    }
    // Relationship destinations and inverses; a to-many relationship without
    // an inverse gets a hidden to-one on its destination that holds the link.
    std::vector<RelationshipDescription *> all;
    for (auto &owned : m_entities) {
        for (auto &r : owned->m_ownRelationships) {
            r->m_source = owned.get();
            r->m_destination = m_byName.value(r->m_destinationName);
            if (!r->m_destination)
                broken(QStringLiteral("%1.%2 points to an unknown entity %3")
                           .arg(owned->m_name, r->m_name, r->m_destinationName));
            // The relationships are held by pointer, so these raw pointers survive later growth of
            // m_ownRelationships. The hidden ones added below are not in this list.
            all.push_back(r.get());
        }
    }
    for (RelationshipDescription *r : all) {
        if (r->m_inverseName.isEmpty())
            continue;
        const RelationshipDescription *inverse = nullptr;
        // The inverse may be inherited, so the search climbs from the destination to its
        // ancestors: if Client descends from Person, an inverse declared on Person is found for a
        // relationship to Client.
        for (const EntityDescription *e = r->m_destination; e && !inverse; e = e->m_super) {
            for (auto &candidate : e->m_ownRelationships) {
                if (candidate->m_name == r->m_inverseName)
                    inverse = candidate.get();
            }
        }
        if (!inverse)
            broken(QStringLiteral("%1.%2 has an unknown inverse %3").arg(r->m_source->m_name, r->m_name, r->m_inverseName));
        // An inverse that names nothing itself is accepted; the next loop links it back.
        if (!inverse->m_inverseName.isEmpty() && inverse->m_inverseName != r->m_name)
            broken(QStringLiteral("%1.%2 and its inverse disagree").arg(r->m_source->m_name, r->m_name));
        // A to-many relationship is kept by a to-one on the other side, so one of the two ends
        // must be to-one.
        if (r->m_toMany && inverse->m_toMany)
            broken(QStringLiteral("%1.%2 is many-to-many, which the store does not keep").arg(r->m_source->m_name, r->m_name));
        r->m_inverse = inverse;
    }
    for (RelationshipDescription *r : all) {
        if (r->m_inverse || r->m_inverseName.isEmpty() == false)
            continue;
        // An inverse that names this relationship from the other side.
        for (RelationshipDescription *other : all) {
            if (other->m_inverse == r)
                r->m_inverse = other;
        }
    }
    for (RelationshipDescription *r : all) {
        if (!r->m_toMany || r->m_inverse)
            continue;
        // For a to-many Invoice.lines to Line without an inverse, Line gets a hidden to-one
        // "z_Invoice_lines" pointing to Invoice. A to-one without an inverse needs no such help
        // and is left alone.
        auto *destination = const_cast<EntityDescription *>(r->m_destination);
        auto hidden = std::make_unique<RelationshipDescription>();
        hidden->m_name = QStringLiteral("z_%1_%2").arg(r->m_source->m_name, r->m_name);
        hidden->m_destinationName = r->m_source->m_name;
        hidden->m_destination = r->m_source;
        hidden->m_source = destination;
        hidden->m_hidden = true;
        hidden->m_inverse = r;
        hidden->m_inverseName = r->m_name;
        // The pointer must be taken before the next line moves the ownership away.
        r->m_inverse = hidden.get();
        destination->m_ownRelationships.push_back(std::move(hidden));
    }
    // Inherited properties first, then the entity's own, so that a property
    // has one index in its entity and every descendant.
    for (const EntityDescription *root : m_roots) {
        // Walks the tree breadth first, so a parent's lists are complete before its children copy
        // them.
        std::vector<EntityDescription *> queue{const_cast<EntityDescription *>(root)};
        while (!queue.empty()) {
            EntityDescription *e = queue.front();
            queue.erase(queue.begin());
            if (e->m_super) {
                e->m_attributes = e->m_super->m_attributes;
                e->m_allRelationships = e->m_super->m_allRelationships;
            }
            for (auto &a : e->m_ownAttributes) {
                // Numbering goes on from the inherited properties. If Person has name 0 and email
                // 1, the first own attribute of Client is 2, and so is that of its sibling
                // Supplier. An index is therefore unique within an entity, not across the tree.
                a->m_index = int(e->m_attributes.size());
                e->m_attributes.push_back(a.get());
            }
            for (auto &r : e->m_ownRelationships) {
                r->m_index = int(e->m_allRelationships.size());
                r->m_column = r->m_name;
                // A to-one whose destination has subentities can point to objects of several
                // entities, so it is marked here. This needs the subentity lists from the parent
                // pass.
                r->m_entityColumn = !r->m_toMany && r->m_destination->m_subentities.size() > 0;
                e->m_allRelationships.push_back(r.get());
            }
            // Attributes and relationships share one set that includes the inherited ones, so
            // redeclaring a parent's property is refused too. ManagedObject looks up attributes
            // first, and a relationship of the same name would be out of reach.
            QSet<QString> names;
            for (const AttributeDescription *a : e->m_attributes) {
                if (names.contains(a->name()))
                    broken(QStringLiteral("%1 declares %2 twice").arg(e->m_name, a->name()));
                names.insert(a->name());
                e->m_attributeByName.insert(a->name(), a);
            }
            e->m_relationships.clear();
            for (const RelationshipDescription *r : e->m_allRelationships) {
                if (names.contains(r->name()))
                    broken(QStringLiteral("%1 declares %2 twice").arg(e->m_name, r->name()));
                names.insert(r->name());
                e->m_relationshipByName.insert(r->name(), r);
                // Hidden relationships keep their index and their entry by name but stay out of
                // this list, which leaves them out of any walk over it.
                if (!r->isHidden())
                    e->m_relationships.push_back(r);
            }
            // Computed last, since it needs the finished lists, hidden relationships included.
            e->m_valueLayout = ObjectValues::Layout(e->m_attributes, e->m_allRelationships);
            for (const EntityDescription *sub : e->m_subentities)
                queue.push_back(const_cast<EntityDescription *>(sub));
        }
        // One table per root: a name means one kind of column in the whole tree.
        QHash<QString, int> kinds; // 1 attribute, 2 to-one, 3 to-many
        // Siblings may reuse a name as long as its kind is the same: "code" can be an attribute in
        // both Client and Supplier, but a to-one "code" in Supplier would be kind 2 against 1 and
        // is refused. The default given to value() lets a name pass at first sight.
        for (const EntityDescription *member : root->m_family) {
            for (auto &a : member->m_ownAttributes) {
                if (!isPlainName(a->name()) || a->name().startsWith(QLatin1String("z_"), Qt::CaseInsensitive))
                    broken(QStringLiteral("bad attribute name %1.%2").arg(member->m_name, a->name()));
                if (kinds.value(a->name(), 1) != 1)
                    broken(QStringLiteral("%1 is an attribute and a relationship in one table").arg(a->name()));
                kinds.insert(a->name(), 1);
            }
            for (auto &r : member->m_ownRelationships) {
                // Hidden relationships carry the "z_" prefix on purpose and skip the name check,
                // though not the check of kinds.
                if (!r->m_hidden && (!isPlainName(r->name()) || r->name().startsWith(QLatin1String("z_"), Qt::CaseInsensitive)))
                    broken(QStringLiteral("bad relationship name %1.%2").arg(member->m_name, r->name()));
                const int kind = r->m_toMany ? 3 : 2;
                if (kinds.value(r->name(), kind) != kind)
                    broken(QStringLiteral("%1 has two kinds in one table").arg(r->name()));
                kinds.insert(r->name(), kind);
            }
        }
    }
    // Templates.
    for (Template &t : m_templates) {
        const EntityDescription *e = m_byName.value(t.entityName);
        if (!e)
            broken(QStringLiteral("template %1 names an unknown entity %2").arg(t.name, t.entityName));
        t.request.setEntity(e);
        t.request.setSortDescriptors(t.sorts);
        if (!t.format.isEmpty()) {
            try {
                // A parse error is rethrown as the same kind of error as other model faults. With
                // an empty format the request gets no predicate.
                t.request.setPredicate(Predicate::predicateWithFormat(t.format));
            } catch (const std::invalid_argument &error) {
                broken(QString::fromStdString(error.what()));
            }
        }
    }
    // Set last, so a model that failed a check does not count as final.
    m_final = true;
}

// Names come in the order of declaration; the list is filled by finalize() and is empty before it.
QStringList Model::entityNames() const
{
    QStringList names;
    for (const EntityDescription *e : m_entityList)
        names.append(e->name());
    return names;
}

// Returns the first template of that name, or null. The pointer leads into m_templates, which no
// longer grows once the model is final.
const FetchRequest *Model::fetchRequestTemplateForName(const QString &name) const
{
    for (const Template &t : m_templates) {
        if (t.name == name)
            return &t.request;
    }
    return nullptr;
}

QStringList Model::fetchRequestTemplateNames() const
{
    QStringList names;
    for (const Template &t : m_templates)
        names.append(t.name);
    return names;
}

std::optional<FetchRequest> Model::fetchRequestFromTemplateWithName(const QString &name,
                                                                    const QVariantMap &substitutionVariables) const
{
    const FetchRequest *tmpl = fetchRequestTemplateForName(name);
    if (!tmpl)
        return std::nullopt;
    // Works on a copy, so the stored template keeps its variables and can be used again with other
    // values.
    FetchRequest request = *tmpl;
    if (request.predicate() && request.predicate()->hasVariables())
        request.setPredicate(request.predicate()->predicateWithSubstitutionVariables(substitutionVariables));
    return request;
}

} // namespace platform
