/*
 * Recognises which registered version a store file has, opens it with that version's model and
 * carries it forward one version at a time. A file's version is found by trying the registered
 * models in order until one opens it. An upgrade works on temporary files, passes the data from an
 * old context to a new one through the version's hook, and replaces the original at the end.
 * Copying objects out of a store runs both steps on a temporary copy. Versions and the model
 * provider must be set before files are handed in, since without them no file is recognised.
 */
#include "model/ZVVersionManager.h"

#include "kit/ZVFunctions.h"
#include "model/QVDocModel.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Context.h"
#include "platform/store/Copier.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

using platform::Context;
using platform::PersistentStore;

namespace {

// SQLite may keep a write-ahead log, shared memory or a rollback journal beside the database under
// these suffixes, so cleaning up the main file alone could leave them behind.
QStringList withCompanions(const QString &path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

void deleteTemporaryFiles(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        for (const QString &file : withCompanions(path))
            urls << QUrl::fromLocalFile(file);
    }
    ZVFunctions::deleteFilesAtURLs(urls);
}

// The reason serves as the key of the translated text, so changing one of the messages passed in
// also changes which translation is looked up.
ZVVersionManager::Error failure(const char *reason)
{
    ZVVersionManager::Error error;
    error.localizedFailureReason = platform::localized(QString::fromLatin1(reason));
    return error;
}

// Writes `source` over `target` in one step: a reader of `target` sees the
// old file or the new one, never a part.
bool replaceFile(const QString &target, const QString &source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and puts it in the target's place on commit, which is
    // what makes the replacement a single step.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Copies up to 1 MiB at a time, so memory use does not grow with the file. An empty chunk ends
    // the loop.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    // An empty chunk can mean the end of the file or a failed read. Without this test a read error
    // would commit a shortened file over the target.
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

const QString ZVVersionManager::SQLiteStoreType = QStringLiteral("SQLite");

ZVVersionManager::ZVVersionManager() = default;
ZVVersionManager::~ZVVersionManager() = default;

void ZVVersionManager::addVersion(const QString &version, const QString &model, const QString &type, CopyHook hook)
{
    m_versions.push_back(Version{version, model, type, std::move(hook)});
    // Sorts after every addition, so callers may register in any order. The upgrade relies on
    // this, taking the neighbour in the list as the next version. The comparison is one of text,
    // and equal versions stay in the order they were added.
    std::stable_sort(m_versions.begin(), m_versions.end(),
                     [](const Version &a, const Version &b) { return QString::compare(a.version, b.version) < 0; });
}

std::shared_ptr<const platform::Model> ZVVersionManager::loadModel(const QString &name) const
{
    // A model that is missing is a failure like any other, never a stop.
    std::shared_ptr<const platform::Model> model = m_modelProvider ? m_modelProvider(name) : nullptr;
    return model;
}

std::optional<ZVVersionManager::Version> ZVVersionManager::versionInformationForURL(const QUrl &url) const
{
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // The first version whose model opens the file wins, so where several would fit, the lowest is
    // reported. Versions of another store type or without a finished model are passed over.
    for (const Version &version : m_versions) {
        if (version.type != SQLiteStoreType)
            continue;
        std::shared_ptr<const platform::Model> model = loadModel(version.model);
        if (!model || !model->isFinal())
            continue;
        PersistentStore::Options options;
        // A probe asks for no file to be created and for read-only access, because it is looking
        // at a file it may turn out not to know.
        options.createIfMissing = false;
        options.readOnly = true;
        platform::StoreError error;
        if (PersistentStore::open(path, model, options, &error))
            return version;
    }
    return std::nullopt;
}

std::unique_ptr<Context> ZVVersionManager::managedObjectContextForURL(const QUrl &url) const
{
    const std::optional<Version> version = versionInformationForURL(url);
    if (!version)
        return nullptr;
    std::shared_ptr<const platform::Model> model = loadModel(version->model);
    if (!model)
        return nullptr;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    PersistentStore::Options options;
    options.createIfMissing = false;
    // The folder matters as well as the file: SQLite creates its journal beside the database, so a
    // writable file in a read-only folder is still opened read-only.
    options.readOnly = !info.isWritable() || !QFileInfo(info.absolutePath()).isWritable();
    platform::StoreError error;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, model, options, &error);
    if (!store)
        return nullptr;
    return Context::create(store, Context::ConcurrencyType::Confinement, &error);
}

// Returns nothing both on success and when there is nothing to upgrade; a value means failure.
// Until the last step the work touches temporary files, so an error along the way leaves the
// original's contents as they were.
std::optional<ZVVersionManager::Error> ZVVersionManager::upgradeToTheLatestVersionURL(const QUrl &url) const
{
    QStringList temporary;
    // Captures the list by reference, so a failure at any later point also removes the files added
    // since.
    const auto fail = [&temporary](const char *reason) {
        deleteTemporaryFiles(temporary);
        return std::optional<Error>(failure(reason));
    };

    const std::optional<Version> found = versionInformationForURL(url);
    if (!found)
        return fail("Can't retrieve file information.");
    const auto at = std::find_if(m_versions.begin(), m_versions.end(), [&](const Version &v) {
        return v.version == found->version && v.model == found->model;
    });
    // The last entry in the sorted list is the newest version, so there is no further step to
    // take.
    if (at == m_versions.end() || at + 1 == m_versions.end())
        return std::nullopt;

    const QString original = url.toLocalFile();
    QString current = ZVFunctions::generateTemporaryFilePath();
    if (!QFile::copy(original, current))
        return fail("Can't copy data file.");
    temporary << current;

    // With versions A, B and C and a file of version A, the first pass reads the copy and writes a
    // B file, and the second reads that and writes a C file.
    for (auto next = at + 1; next != m_versions.end(); ++next) {
        const Version &previous = *(next - 1);
        std::shared_ptr<const platform::Model> oldModel = loadModel(previous.model);
        if (!oldModel)
            return fail("Can't open old data model.");
        std::shared_ptr<const platform::Model> newModel = loadModel(next->model);
        if (!newModel)
            return fail("Can't open new data model.");
        const QString target = ZVFunctions::generateTemporaryFilePath();
        // A model that was never finished cannot serve a store.
        if (!oldModel->isFinal())
            return fail("Can't create old database coordinator.");
        if (!newModel->isFinal())
            return fail("Can't create new database coordinator.");

        PersistentStore::Options oldOptions;
        // The old side must already exist, so creation is turned off; the new side below is opened
        // without these options because its file is yet to be made.
        oldOptions.createIfMissing = false;
        platform::StoreError error;
        std::shared_ptr<PersistentStore> oldStore =
            previous.type == SQLiteStoreType ? PersistentStore::open(current, oldModel, oldOptions, &error) : nullptr;
        if (!oldStore)
            return fail("Can't create old database.");
        std::shared_ptr<PersistentStore> newStore =
            next->type == SQLiteStoreType ? PersistentStore::open(target, newModel, &error) : nullptr;
        if (!newStore) {
            // The failed attempt may have left a file behind, so the target joins the list before
            // the clean-up runs.
            temporary << target;
            return fail("Can't create new database.");
        }
        temporary << target;

        std::unique_ptr<Context> oldContext = Context::create(oldStore, Context::ConcurrencyType::Confinement, &error);
        std::unique_ptr<Context> newContext = Context::create(newStore, Context::ConcurrencyType::Confinement, &error);
        if (!oldContext)
            return fail("Can't create old database.");
        if (!newContext)
            return fail("Can't create new database.");
        // The hook is the one place in this loop where objects move from the old store to the new.
        // A version registered without one starts with whatever an empty new store holds.
        if (next->hook)
            next->hook(oldContext.get(), newContext.get());
        newContext->processPendingChanges();
        const bool saved = newContext->save(&error);
        // Close both stores before the next step reads the new one.
        newContext.reset();
        oldContext.reset();
        newStore.reset();
        oldStore.reset();
        // The result of the save is acted on after both stores are closed, so the clean-up deletes
        // files this step no longer holds open.
        if (!saved)
            return fail("Can't save data file.");
        // The file just written becomes the source of the next pass, or of the final replacement
        // after the last one.
        current = target;
    }

    if (!replaceFile(original, current))
        return fail("Can't replace data file.");
    // The list also holds the final version's file, which is no longer needed once its contents
    // are in the original's place.
    deleteTemporaryFiles(temporary);
    return std::nullopt;
}

QHash<QString, platform::ManagedObject *>
ZVVersionManager::copyObjectsFromStoreCopy(const QUrl &url, const std::optional<QStringList> &entityNames,
                                           Context *toContext) const
{
    QHash<QString, platform::ManagedObject *> copies;
    // A null context or a URL that is not an existing local file gives an empty result, the same
    // as a store that cannot be read.
    if (!toContext || !url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile())
        return copies;
    const QString copy = ZVFunctions::generateTemporaryFilePath();
    if (QFile::copy(url.toLocalFile(), copy)) {
        // An installed store may be read-only; its copy must be writable to
        // be upgraded.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QUrl copyURL = QUrl::fromLocalFile(copy);
        // A copy that cannot be upgraded is still read when a model opens it.
        upgradeToTheLatestVersionURL(copyURL);
        if (std::unique_ptr<Context> source = managedObjectContextForURL(copyURL)) {
            // No list at all and an empty list are different requests: without entity names the
            // copier is handed none, while a list whose names all drop out is handed on empty.
            std::optional<QStringList> shared;
            if (entityNames) {
                shared = QStringList();
                for (const QString &name : *entityNames) {
                    // Keeps a name only if both models have the entity. Asked for X and Y where
                    // the target lacks Y, the copier gets X alone.
                    if (source->model().entityNamed(name) && toContext->model().entityNamed(name))
                        shared->append(name);
                }
            }
            copies = copyObjectsWithEntities(shared, source.get(), toContext);
        }
    }
    // By now the source context has gone out of scope, so the temporary copy can be removed; what
    // remains is what was copied into the target context.
    deleteTemporaryFiles({copy});
    return copies;
}

platform::ManagedObject *ZVVersionManager::copyObject(platform::ManagedObject *object, Context *context)
{
    return platform::Copier::copyObject(object, context);
}

QHash<QString, platform::ManagedObject *>
ZVVersionManager::copyObjectsWithEntities(const std::optional<QStringList> &entityNames, Context *fromContext,
                                          Context *toContext)
{
    return platform::Copier::copyObjectsWithEntities(entityNames, fromContext, toContext);
}

void ZVVersionManager::copyAllObjectsFromContext(Context *fromContext, Context *toContext)
{
    platform::Copier::copyAllObjects(fromContext, toContext);
}

// With one version registered, a recognised file is at the latest version already, and
// upgradeToTheLatestVersionURL returns without changing it. A newer version added here needs a
// hook to carry the data over, and its model must be known to the provider.
std::unique_ptr<ZVVersionManager> ZVVersionManager::documentFormatManager()
{
    auto manager = std::make_unique<ZVVersionManager>();
    manager->setModelProvider([](const QString &name) -> std::shared_ptr<const platform::Model> {
        if (name == QVDocModel::currentVersionName())
            return QVDocModel::model();
        // An unknown name gives no model. Recognition then skips that version, and an upgrade step
        // that needs it fails with a message.
        return nullptr;
    });
    // Documents of earlier models are opened through the store's own schema
    // upgrade; the stores this manager reads were all written with this one.
    manager->addVersion(QStringLiteral("1.3"), QVDocModel::currentVersionName(), SQLiteStoreType);
    return manager;
}
