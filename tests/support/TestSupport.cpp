#include "TestSupport.h"

#include "platform/foundation/Locale.h"

namespace testsupport {

LocaleGuard::LocaleGuard(const QString &localeName)
    : m_previous(platform::Locale::currentName())
{
    platform::Locale::setCurrent(localeName);
}

LocaleGuard::~LocaleGuard()
{
    platform::Locale::setCurrent(m_previous);
}

} // namespace testsupport
