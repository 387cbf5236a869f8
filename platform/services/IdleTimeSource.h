#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// How long the user has left the keyboard and mouse alone, as the desktop
// session knows it.
//
// The reading is made for a worker thread: a source keeps its own connection
// to the desktop and never throws. A reading that fails, for whatever reason,
// answers nothing, and the caller treats the user as present.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource();

    // Milliseconds since the user's last input, or nothing when the source
    // cannot tell (no session, a failed query, a source that never knows).
    virtual std::optional<std::uint64_t> idleMilliseconds() = 0;
    // Whether the source can tell at all; one that cannot says so once and
    // for good (the preferences tell the user that idle detection is off).
    virtual bool isAvailable() const = 0;
    // A short name for logs and the preferences ("x11", "gnome", "none").
    virtual QString kind() const = 0;

    // The source for this session: in an X11 session the screen-saver
    // extension on a display connection of its own; in a Wayland session
    // GNOME's idle monitor when it answers (never the X11 reader, whose
    // counter only sees the clients of the X server that Wayland runs for
    // old programs); otherwise a source that never finds the user idle.
    static std::unique_ptr<IdleTimeSource> create();

    // Whether the environment describes a Wayland session.
    static bool isWaylandSession();
};

} // namespace platform
