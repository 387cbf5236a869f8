#pragma once

#include <QString>

namespace platform {

struct NetworkCalls;

// The network module: loaded the first time it is asked for, from the
// program's own library folder ("../lib/billwright/" beside the program's
// folder, where the build and the installation put it).
class Network {
public:
    static constexpr const char *ModuleFileName = "billwright-network.so";

    // The module's calls; null when it cannot be loaded (why, in `error`).
    static const NetworkCalls *calls(QString *error = nullptr);
};

} // namespace platform
