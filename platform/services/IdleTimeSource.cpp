/*
 * Chooses an idle reader from the session's environment variables and probes it with isAvailable
 * before handing it out; create falls back to the null source, so callers get an object either
 * way.
 */
#include "platform/services/IdleTimeSource.h"

#include "platform/services/MutterIdleTimeSource.h"
#include "platform/services/NullIdleTimeSource.h"
#include "platform/services/X11IdleTimeSource.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

IdleTimeSource::~IdleTimeSource() = default;

bool IdleTimeSource::isWaylandSession()
{
    if (qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return true;
    // A non-empty WAYLAND_DISPLAY is enough, even when XDG_SESSION_TYPE is unset or says x11.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::unique_ptr<IdleTimeSource> IdleTimeSource::create()
{
    if (isWaylandSession()) {
        auto mutter = std::make_unique<MutterIdleTimeSource>();
        if (mutter->isAvailable())
            return mutter;
        // Returning here keeps a set DISPLAY from selecting the X11 reader below.
        return std::make_unique<NullIdleTimeSource>();
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        auto x11 = std::make_unique<X11IdleTimeSource>();
        if (x11->isAvailable())
            return x11;
    }
    return std::make_unique<NullIdleTimeSource>();
}

} // namespace platform
