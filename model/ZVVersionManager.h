#pragma once

#include "platform/store/ManagedObject.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Context;
class Model;
} // namespace platform

// The registry of one store format's model versions: it tells which version
// wrote a store file, opens a file with the model that reads it, and upgrades
// an old file to the newest model by copying its objects step by step
// through temporary stores, one per later version. It also copies the
// objects of chosen entities, with their relationships, between contexts.
//
// Models are ours in code rather than compiled files beside the program, so
// a manager finds a version's model by name through its model provider.
class ZVVersionManager {
public:
    // Copies what a step keeps from the previous version's store (the first
    // context) into the new version's store (the second).
    using CopyHook = std::function<void(platform::Context *oldContext, platform::Context *newContext)>;
    // The model of a name ("QVDoc_1.3"), or null when there is none.
    using ModelProvider = std::function<std::shared_ptr<const platform::Model>(const QString &modelName)>;

    struct Version {
        QString version; // sort key
        QString model;   // the model's name for the provider
        QString type;    // the store type; SQLiteStoreType is the one we have
        CopyHook hook;   // none: the step yields an empty store
    };

    // Why an upgrade failed, with its localized reason.
    struct Error {
        QString domain = QStringLiteral("NSCocoaErrorDomain");
        int code = 1;
        QString localizedFailureReason;
    };

    static const QString SQLiteStoreType;

    ZVVersionManager();
    ~ZVVersionManager();

    // Adds a version and keeps the list sorted by version text (plain text
    // order: "1.10" comes before "1.9").
    void addVersion(const QString &version, const QString &model, const QString &type, CopyHook hook = CopyHook());
    const std::vector<Version> &versions() const { return m_versions; }
    // The store configuration; none means the model's whole set of entities,
    // which is all our stores know.
    const QString &configuration() const { return m_configuration; }
    void setConfiguration(const QString &configuration) { m_configuration = configuration; }
    void setModelProvider(ModelProvider provider) { m_modelProvider = std::move(provider); }

    // The first version (in order) whose model opens the file, or nothing.
    // The file is only read.
    std::optional<Version> versionInformationForURL(const QUrl &url) const;
    // A new context, confined to the calling thread, on the file opened with
    // the model of its version and without any migration; null when the file
    // has no registered version or cannot be opened. The file is opened for
    // writing only when it may be written.
    std::unique_ptr<platform::Context> managedObjectContextForURL(const QUrl &url) const;
    // Brings the file to the last version through every version between.
    // Nothing on success (also when the file is current); an error otherwise,
    // and then the file is as it was.
    std::optional<Error> upgradeToTheLatestVersionURL(const QUrl &url) const;

    // Copies the objects of the named entities (all when none are named) of
    // a store file that must stay as it is, such as a store among the
    // application's resources: a temporary copy of the file is brought to
    // the last version, opened and read, and removed again. The copies by
    // the URI text of their source; empty when the file cannot be read.
    // Nothing is saved.
    QHash<QString, platform::ManagedObject *> copyObjectsFromStoreCopy(const QUrl &url,
                                                                      const std::optional<QStringList> &entityNames,
                                                                      platform::Context *toContext) const;

    // A new object of the same-named entity in `context`, with the source's
    // stored attributes that the target entity also has.
    static platform::ManagedObject *copyObject(platform::ManagedObject *object, platform::Context *context);
    // Every object of the named entities (all when none are named), with the
    // relationships among the copies; the copies by the URI text of their
    // source. Nothing is saved.
    static QHash<QString, platform::ManagedObject *>
    copyObjectsWithEntities(const std::optional<QStringList> &entityNames, platform::Context *fromContext,
                            platform::Context *toContext);
    static void copyAllObjectsFromContext(platform::Context *fromContext, platform::Context *toContext);

    // The manager of the document format: every model version of "QVDoc",
    // SQLite stores, no copy hook.
    static std::unique_ptr<ZVVersionManager> documentFormatManager();

private:
    std::shared_ptr<const platform::Model> loadModel(const QString &name) const;

    std::vector<Version> m_versions;
    QString m_configuration;
    ModelProvider m_modelProvider;
};
