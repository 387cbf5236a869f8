#pragma once

#include <QString>

namespace platform {

struct PrinterCalls;

// The printer module: loaded the first time a printer is asked for, from the
// program's own library folder ("../lib/billwright/" beside the program's
// folder, where the build and the installation put it).
class PrinterModule {
public:
    static constexpr const char *ModuleFileName = "billwright-printer.so";

    // The module's calls; null when it cannot be loaded (why, in `error`).
    static const PrinterCalls *calls(QString *error = nullptr);
};

} // namespace platform
