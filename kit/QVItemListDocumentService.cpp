#include "kit/QVItemListDocumentService.h"

namespace {

QVItemListDocumentService::Finder &finder()
{
    static QVItemListDocumentService::Finder f;
    return f;
}

} // namespace

QVItemListDocumentService::~QVItemListDocumentService() = default;

void QVItemListDocumentService::setFinder(Finder f)
{
    finder() = std::move(f);
}

QVItemListDocumentService *QVItemListDocumentService::forView(const platform::View *view)
{
    if (!view || !finder())
        return nullptr;
    return finder()(view);
}
