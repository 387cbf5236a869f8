/*
 * Reads the idle time of an X11 session through libXss, over a display connection the object owns.
 * The constructor resolves the library, opens the display, asks for the extension and allocates
 * the result record; a failure at any step leaves both display and record null. Readings then find
 * nothing to use and return no value, while successful ones refill the same record under the
 * mutex.
 */
#include "platform/services/X11IdleTimeSource.h"

#include "BuildConfig.h"
#include "platform/foundation/SystemLibrary.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

namespace {

// libXss, loaded when the idle time is first read rather than at every launch.
struct ScreenSaverCalls {
    bool loaded = false;
    decltype(&::XScreenSaverQueryExtension) queryExtension = nullptr;
    decltype(&::XScreenSaverAllocInfo) allocInfo = nullptr;
    decltype(&::XScreenSaverQueryInfo) queryInfo = nullptr;
};

const ScreenSaverCalls &screenSaver()
{
    static const ScreenSaverCalls calls = [] {
        // Static, so that the library object outlives the function pointers resolved from it.
        static const SystemLibrary library(BILLWRIGHT_XSS_SONAME);
        ScreenSaverCalls made;
        made.loaded = library.resolve("XScreenSaverQueryExtension", made.queryExtension)
            && library.resolve("XScreenSaverAllocInfo", made.allocInfo)
            && library.resolve("XScreenSaverQueryInfo", made.queryInfo);
        return made;
    }();
    return calls;
}

} // namespace

struct X11IdleTimeSource::Private {
    Display *display = nullptr;
    XScreenSaverInfo *info = nullptr;
};

X11IdleTimeSource::X11IdleTimeSource(const QByteArray &displayName) : d(std::make_unique<Private>())
{
    if (!screenSaver().loaded)
        return;
    d->display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!d->display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!screenSaver().queryExtension(d->display, &eventBase, &errorBase)) {
        // Closed and set to null here, so that the destructor does not close it a second time.
        XCloseDisplay(d->display);
        d->display = nullptr;
        return;
    }
    d->info = screenSaver().allocInfo();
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
    if (!screenSaver().queryInfo(d->display, DefaultRootWindow(d->display), d->info))
        return std::nullopt;
    // Copied while the lock is held, since the next reading overwrites the record.
    return std::uint64_t(d->info->idle);
}

} // namespace platform
