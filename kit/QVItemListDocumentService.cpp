/*
 * Holds one finder for the whole process; forView returns null for a null view or while no finder
 * is set.
 */
#include "kit/QVItemListDocumentService.h"

namespace {

QVItemListDocumentService::Finder &itemListFinder()
{
    // Built on first use, so it exists whenever setFinder is called.
    static QVItemListDocumentService::Finder f;
    return f;
}

} // namespace

QVItemListDocumentService::~QVItemListDocumentService() = default;

void QVItemListDocumentService::setFinder(Finder f)
{
    itemListFinder() = std::move(f);
}

QVItemListDocumentService *QVItemListDocumentService::forView(const platform::View *view)
{
    if (!view || !itemListFinder())
        return nullptr;
    return itemListFinder()(view);
}
