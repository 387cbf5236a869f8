#pragma once

#include <QString>
#include <functional>

namespace platform {

// A module of the program's own: a shared library built with it, which keeps
// a library the program rarely needs out of every launch. It is loaded from
// "../lib/billwright/" beside the program's folder, where the build and the
// installation put it, never from a search path, and stays loaded for good.
class ProgramModule {
public:
    struct Loaded {
        // What the module's entry point answered; null when not loaded.
        const void *answer = nullptr;
        QString error;
    };

    // Loads the module and calls its entry point, an `extern "C"` function
    // of type `const void *()` (none other may be called through the pointer
    // resolved) that answers a table of calls. `valid` tells whether the table is one of
    // this build's. `kind` names the module in the errors ("network").
    static Loaded load(const char *fileName, const char *entryPoint, const QString &kind,
                       const std::function<bool(const void *answer)> &valid);
};

} // namespace platform
