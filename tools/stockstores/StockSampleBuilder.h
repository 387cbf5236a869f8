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
// texts, decimals as texts, dates as ISO texts, pictures as
// "@picture:<file>") and its links to other seed objects by identifier, or to
// a template by "@template:<name>".
class StockSampleBuilder {
public:
    // Pictures are drawn at this many pixels per point of their own size, so
    // that they stay sharp when printed.
    static constexpr int PicturePixelsPerPoint = 3;

    // `pictureFolder`: where the files that "@picture:" names lie.
    StockSampleBuilder(platform::Context *context, const QString &pictureFolder);

    // Templates that links may name.
    void addTemplate(const QString &name, platform::ManagedObject *invoiceTemplate);
    bool build(const QJsonArray &objects, QString *error);
    platform::ManagedObject *object(const QString &identifier) const { return m_objects.value(identifier); }

    // The PNG data of a picture named "@picture:<file>" (an SVG drawing or any
    // image Qt reads), made from the file in the picture folder; empty when
    // the text names none.
    QByteArray pictureData(const QString &reference) const;

private:
    platform::ManagedObject *resolve(const QString &reference) const;

    platform::Context *m_context;
    QString m_pictureFolder;
    QHash<QString, platform::ManagedObject *> m_objects;
    QHash<QString, platform::ManagedObject *> m_templates;
};
