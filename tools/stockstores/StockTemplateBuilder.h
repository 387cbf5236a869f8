#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace platform {
class Context;
class ManagedObject;
} // namespace platform

// Builds invoice templates in a store from their readable seed: a template
// with its background and pages, each page a list of elements placed by the
// box their content is drawn in (the element frame is worked out from the
// insets the invoice view uses for each kind of element), texts as runs of
// styled text, tables with their columns and lines.
class StockTemplateBuilder {
public:
    explicit StockTemplateBuilder(platform::Context *context);

    // The template made from one seed object; null with `error` set when the
    // seed is not sound.
    platform::ManagedObject *buildTemplate(const QJsonObject &seed, QString *error);

private:
    bool buildElement(platform::ManagedObject *page, const QJsonObject &seed, int order, int tableStyle,
                      QString *error);
    void buildItemColumns(platform::ManagedObject *element, const QJsonObject &widths, const QStringList &hidden);
    void buildTotals(platform::ManagedObject *element, const QJsonObject &seed);
    platform::ManagedObject *insert(const QString &entity);

    platform::Context *m_context;
};
