#include "platform/services/X11IdleTimeSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

struct X11IdleTimeSource::Private {
    Display *display = nullptr;
    XScreenSaverInfo *info = nullptr;
};

X11IdleTimeSource::X11IdleTimeSource(const QByteArray &displayName) : d(std::make_unique<Private>())
{
    d->display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!d->display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(d->display, &eventBase, &errorBase)) {
        XCloseDisplay(d->display);
        d->display = nullptr;
        return;
    }
    d->info = XScreenSaverAllocInfo();
    if (!d->info) {
        XCloseDisplay(d->display);
        d->display = nullptr;
    }
}

X11IdleTimeSource::~X11IdleTimeSource()
{
    std::lock_guard lock(m_mutex);
    if (d->info)
        XFree(d->info);
    if (d->display)
        XCloseDisplay(d->display);
}

bool X11IdleTimeSource::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    return d->display && d->info;
}

std::optional<std::uint64_t> X11IdleTimeSource::idleMilliseconds()
{
    std::lock_guard lock(m_mutex);
    if (!d->display || !d->info)
        return std::nullopt;
    if (!XScreenSaverQueryInfo(d->display, DefaultRootWindow(d->display), d->info))
        return std::nullopt;
    return std::uint64_t(d->info->idle);
}

} // namespace platform
