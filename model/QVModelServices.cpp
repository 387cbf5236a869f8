#include "model/QVModelServices.h"

namespace {

// Installed once by the application shell on the main thread, read there.
QVModelServices::DocumentLookup &documentLookup()
{
    static QVModelServices::DocumentLookup lookup;
    return lookup;
}

QVTimersPoolService *g_timersPool = nullptr;

} // namespace

void QVModelServices::setDocumentLookup(DocumentLookup lookup)
{
    documentLookup() = std::move(lookup);
}

QVDocumentService *QVModelServices::documentByContext(platform::Context *context)
{
    if (!context || !documentLookup())
        return nullptr;
    return documentLookup()(context);
}

void QVModelServices::setTimersPool(QVTimersPoolService *pool)
{
    g_timersPool = pool;
}

QVTimersPoolService *QVModelServices::timersPool()
{
    return g_timersPool;
}
