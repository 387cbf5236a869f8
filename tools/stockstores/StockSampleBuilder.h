#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>

namespace platform {
class Context;
class ManagedObject;
} // namespace platform

// Builds the objects of a readable seed in a store: each seed object names
// its entity, an identifier for links, its attribute values (numbers,
// texts, decimals as texts, dates as ISO texts) and its links to other seed
// objects by identifier, or to a template by "@template:<name>".
class StockSampleBuilder {
public:
    explicit StockSampleBuilder(platform::Context *context);

    // Templates that links may name.
    void addTemplate(const QString &name, platform::ManagedObject *invoiceTemplate);
    bool build(const QJsonArray &objects, QString *error);
    platform::ManagedObject *object(const QString &identifier) const { return m_objects.value(identifier); }

private:
    platform::ManagedObject *resolve(const QString &reference) const;

    platform::Context *m_context;
    QHash<QString, platform::ManagedObject *> m_objects;
    QHash<QString, platform::ManagedObject *> m_templates;
};
