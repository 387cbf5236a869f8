#pragma once

#include "platform/store/PersistentStore.h"
#include "platform/store/StoreError.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Stores opened ahead of time, on a thread of their own, while the
// application sets itself up: at launch, the file the launch will show is
// read and checked meanwhile, rather than after the windows' set-up.
//
// A store is prepared for one path with the options its document will ask
// for; the document takes it when it opens that path with those very
// options, and otherwise opens the file itself. A prepared store nobody takes
// is closed when the application ends (see discardAll); an untitled one's
// file goes with it.
class StorePreparation {
public:
    struct Opened {
        std::shared_ptr<PersistentStore> store; // null when the opening failed
        StoreError error;
        QString path;
        std::shared_ptr<const Model> model;
    };
    // The model, asked for on the preparing thread: building it is part of
    // the work done meanwhile.
    using ModelSource = std::function<std::shared_ptr<const Model>()>;

    // Starts opening the file at `path`; nothing when one is under way for it.
    static void prepare(const QString &path, ModelSource model, const PersistentStore::Options &options);
    // Starts making a new file at `path` (which must not exist yet) for a
    // document made with New; it is removed unless taken.
    static void prepareUntitled(const QString &path, ModelSource model, const PersistentStore::Options &options);

    // The store prepared for `path` with `options` (waiting for it), or none.
    static std::optional<Opened> take(const QString &path, const std::shared_ptr<const Model> &model,
                                      const PersistentStore::Options &options);
    // The store prepared for an untitled document with `options`, or none.
    static std::optional<Opened> takeUntitled(const std::shared_ptr<const Model> &model,
                                              const PersistentStore::Options &options);

    // Closes every store nobody took (removing untitled files).
    static void discardAll();

    static bool sameOptions(const PersistentStore::Options &a, const PersistentStore::Options &b);
};

} // namespace platform
