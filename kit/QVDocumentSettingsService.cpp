/*
 * Keeps the one installed finder in a function-local static, built on first use, so setFinder
 * works even during static initialization; a later call replaces it.
 */
#include "kit/QVDocumentSettingsService.h"

namespace {

QVDocumentSettingsService::Finder &finder()
{
    static QVDocumentSettingsService::Finder f;
    return f;
}

} // namespace

QVDocumentSettingsService::~QVDocumentSettingsService() = default;

void QVDocumentSettingsService::setFinder(Finder f)
{
    finder() = std::move(f);
}

QVDocumentSettingsService *QVDocumentSettingsService::forView(const platform::View *view)
{
    if (!view || !finder())
        return nullptr;
    return finder()(view);
}
