/*
 * Runs the opening of stores on threads of their own and keeps each pending result in one
 * process-wide registry until it is claimed or discarded. A prepare call files an entry whose
 * future delivers the store, its error and the model it was opened with. A take call pulls the
 * matching entry out, waits for its future, and hands the result over only if options and model
 * agree. The registry's lock covers the list alone: waiting for an opening, closing a store and
 * removing files happen outside it.
 */
#include "platform/store/StorePreparation.h"

#include <QMutex>
#include <future>
#include <vector>

namespace platform {

namespace {

struct Prepared {
    QString path;
    bool untitled = false;
    StorePreparation::ModelSource model;
    PersistentStore::Options options;
    std::shared_future<StorePreparation::Opened> opened;
};

// Closes a store nobody took; an untitled one's file goes with it.
void discard(Prepared &prepared)
{
    // Waits for an opening still under way, so the file is not removed while the thread is making
    // it.
    StorePreparation::Opened opened = prepared.opened.get();
    // The future's shared state holds a reference to the store too. It is dropped first, so that
    // the reset below releases the last one held here before the files are removed.
    prepared.opened = {};
    opened.store.reset();
    if (prepared.untitled)
        PersistentStore::removeFileAndLogs(prepared.path);
}

class Registry {
public:
    static Registry &shared()
    {
        static Registry registry;
        return registry;
    }

    ~Registry() { discardAll(); }

    void add(Prepared prepared)
    {
        QMutexLocker lock(&m_lock);
        // One entry for each path: a second request is dropped, even with other options or another
        // model, for as long as the first stays in the list.
        for (const Prepared &existing : m_prepared)
            if (existing.path == prepared.path)
                return;
        // The thread gets copies of its own, since the entry itself is moved into the vector below
        // and may move again as that grows.
        const QString path = prepared.path;
        const bool untitled = prepared.untitled;
        StorePreparation::ModelSource model = prepared.model;
        PersistentStore::Options options = prepared.options;
        prepared.opened = std::async(std::launch::async, [path, untitled, model, options] {
                              StorePreparation::Opened opened;
                              opened.path = path;
                              // Kept with the result even when the opening fails, because remove
                              // compares it with the taker's model.
                              opened.model = model();
                              opened.store = PersistentStore::open(path, opened.model, options, &opened.error);
                              if (opened.store)
                                  opened.store->prepareConnection();
                              else if (untitled)
                                  PersistentStore::removeFileAndLogs(path);
                              return opened;
                          }).share();
        m_prepared.push_back(std::move(prepared));
    }

    // The entry that `matches`, out of the registry; a prepared store for the
    // same place with other options is discarded.
    template <typename Matches>
    std::optional<Prepared> remove(Matches matches, const std::shared_ptr<const Model> &model,
                                   const PersistentStore::Options &options)
    {
        std::optional<Prepared> found;
        {
            // Taking the entry out under the lock means two callers can never receive the same
            // store.
            QMutexLocker lock(&m_lock);
            for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
                if (matches(*it)) {
                    found = std::move(*it);
                    m_prepared.erase(it);
                    break;
                }
            }
        }
        if (!found)
            return std::nullopt;
        // Options are compared first, as that needs no waiting. Models are compared by pointer, so
        // an equal model built separately counts as another one. On a mismatch, discard closes the
        // store before the caller goes on to open the file itself.
        if (!StorePreparation::sameOptions(found->options, options) || found->opened.get().model != model) {
            discard(*found);
            return std::nullopt;
        }
        return found;
    }

    void discardAll()
    {
        std::vector<Prepared> all;
        {
            QMutexLocker lock(&m_lock);
            // Entries added after this swap stay in the registry for a later call.
            all.swap(m_prepared);
        }
        for (Prepared &prepared : all)
            discard(prepared);
    }

private:
    QMutex m_lock;
    std::vector<Prepared> m_prepared;
};

} // namespace

void StorePreparation::prepare(const QString &path, ModelSource model, const PersistentStore::Options &options)
{
    // An empty source is refused here, since calling it on the thread would throw.
    if (path.isEmpty() || !model)
        return;
    Registry::shared().add(Prepared{path, false, std::move(model), options, {}});
}

void StorePreparation::prepareUntitled(const QString &path, ModelSource model,
                                       const PersistentStore::Options &options)
{
    if (path.isEmpty() || !model)
        return;
    Registry::shared().add(Prepared{path, true, std::move(model), options, {}});
}

std::optional<StorePreparation::Opened> StorePreparation::take(const QString &path,
                                                               const std::shared_ptr<const Model> &model,
                                                               const PersistentStore::Options &options)
{
    std::optional<Prepared> prepared = Registry::shared().remove(
        [&path](const Prepared &p) { return !p.untitled && p.path == path; }, model, options);
    if (!prepared)
        return std::nullopt;
    // A failed opening is returned as well, with a null store and its error, so the caller need
    // not try again to learn the reason.
    return prepared->opened.get();
}

std::optional<StorePreparation::Opened> StorePreparation::takeUntitled(const std::shared_ptr<const Model> &model,
                                                                       const PersistentStore::Options &options)
{
    // Looks at the first untitled entry only. The caller does not know its path beforehand and
    // reads it from the result.
    std::optional<Prepared> prepared =
        Registry::shared().remove([](const Prepared &p) { return p.untitled; }, model, options);
    if (!prepared)
        return std::nullopt;
    Opened opened = prepared->opened.get();
    // A failed preparation is not the document's failure: it makes its file
    // itself, and meets the error again if there is one.
    if (!opened.store)
        return std::nullopt;
    return opened;
}

void StorePreparation::discardAll()
{
    Registry::shared().discardAll();
}

bool StorePreparation::sameOptions(const PersistentStore::Options &a, const PersistentStore::Options &b)
{
    // An option that affects how a store opens must be compared here, or take could hand out a
    // store opened with another setting.
    return a.createIfMissing == b.createIfMissing && a.readOnly == b.readOnly && a.verifyIntegrity == b.verifyIntegrity
        && a.checkIntegrityMeanwhile == b.checkIntegrityMeanwhile && a.holdIntegrityCheck == b.holdIntegrityCheck
        && a.olderModels == b.olderModels
        && a.newFileTemplateFolder == b.newFileTemplateFolder;
}

} // namespace platform
