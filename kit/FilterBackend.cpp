/*
 * Tracks the back end in use through one shared pointer; each Scope restores the pointer it
 * replaced, so nested scopes must end innermost first.
 */
#include "kit/FilterBackend.h"

#include "kit/FilterRenderer.h"

namespace {

FilterBackend *installed = nullptr;

} // namespace

FilterBackend &FilterBackend::current()
{
    if (installed)
        return *installed;
    return FilterRenderer::shared();
}

FilterBackend::Scope::Scope(FilterBackend &backend)
    : m_previous(installed)
{
    installed = &backend;
}

FilterBackend::Scope::~Scope()
{
    installed = m_previous;
}
