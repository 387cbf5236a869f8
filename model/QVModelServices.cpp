/*
 * Holds two process-wide hooks, a document lookup and a timers pool, which setters swap and
 * getters read without locking.
 */
#include "model/QVModelServices.h"

#include <utility>

namespace {

// Installed once by the application shell on the main thread, read there.
QVModelServices::DocumentLookup &documentLookup()
{
    // Built on first use, so static initialisers elsewhere may install a lookup at any time. An
    // empty function means none is installed.
    static QVModelServices::DocumentLookup lookup;
    return lookup;
}

QVTimersPoolService *g_timersPool = nullptr;

} // namespace

QVModelServices::DocumentLookup QVModelServices::setDocumentLookup(DocumentLookup lookup)
{
    return std::exchange(documentLookup(), std::move(lookup));
}

QVDocumentService *QVModelServices::documentByContext(platform::Context *context)
{
    if (!context || !documentLookup())
        return nullptr;
    return documentLookup()(context);
}

QVTimersPoolService *QVModelServices::setTimersPool(QVTimersPoolService *pool)
{
    return std::exchange(g_timersPool, pool);
}

QVTimersPoolService *QVModelServices::timersPool()
{
    return g_timersPool;
}
