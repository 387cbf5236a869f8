#include "platform/foundation/SystemLibrary.h"

#include <dlfcn.h>

namespace platform {

SystemLibrary::SystemLibrary(const char *soname)
{
    // Never unloaded: what its calls made may outlive any one call.
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *reason = dlerror();
        m_error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("%1 could not be loaded").arg(QLatin1String(soname));
    }
}

void *SystemLibrary::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace platform
