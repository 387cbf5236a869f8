/*
 * Switches the process-wide locale and time zone for a guard's lifetime and puts the earlier
 * values back when it goes. Guards that overlap have to end in the reverse order of their making.
 */
#include "TestSupport.h"

#include "platform/foundation/Locale.h"

#include <QtGlobal>
#include <ctime>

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

namespace {

void setProcessTimeZone(const QString &zoneId)
{
    qputenv("TZ", zoneId.toUtf8());
    tzset();
    platform::Locale::setTimeZoneId(zoneId);
}

} // namespace

TimeZoneGuard::TimeZoneGuard(const QString &zoneId)
    : m_previousId(platform::Locale::timeZoneId())
    , m_previousTZ(qgetenv("TZ"))
    , m_hadTZ(qEnvironmentVariableIsSet("TZ"))
{
    setProcessTimeZone(zoneId);
}

TimeZoneGuard::~TimeZoneGuard()
{
    if (m_hadTZ)
        qputenv("TZ", m_previousTZ);
    else
        qunsetenv("TZ");
    // The C library takes up a changed TZ here; without this call its local time could stay in the
    // guard's zone.
    tzset();
    platform::Locale::setTimeZoneId(m_previousId);
}

} // namespace testsupport
