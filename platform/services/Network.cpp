/*
 * Loads the network module at most once per process and hands out its table of calls.
 */
#include "platform/services/Network.h"

#include "platform/foundation/ProgramModule.h"
#include "platform/services/NetworkCalls.h"

#include <QMutex>

namespace platform {

const NetworkCalls *Network::calls(QString *error)
{
    static QMutex lock;
    static bool tried = false;
    static ProgramModule::Loaded loaded;
    QMutexLocker locker(&lock);
    if (!tried) {
        // Set before the load, so a failed load is remembered too: later calls return the same
        // null and error without trying again.
        tried = true;
        loaded = ProgramModule::load(ModuleFileName, "billwright_network_calls", QStringLiteral("network"),
                                     [](const void *answer) {
                                         // The version is compared first, since only a matching
                                         // one vouches for where the pointers lie.
                                         const auto *calls = static_cast<const NetworkCalls *>(answer);
                                         return calls->version == NetworkCalls::CurrentVersion && calls->get
                                             && calls->post && calls->cancel;
                                     });
    }
    if (error)
        *error = loaded.error;
    return static_cast<const NetworkCalls *>(loaded.answer);
}

} // namespace platform
