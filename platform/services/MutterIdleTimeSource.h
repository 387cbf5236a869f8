#pragma once

#include "platform/services/IdleTimeSource.h"

namespace platform {

// The idle time of a GNOME session (Wayland or not) through Mutter's idle
// monitor on the session bus (org.gnome.Mutter.IdleMonitor, GetIdletime).
// Each reading is one call with a short time-out, safe from any thread.
class MutterIdleTimeSource : public IdleTimeSource {
public:
    // How long a reading waits for the answer.
    static constexpr int TimeoutMilliseconds = 500;

    MutterIdleTimeSource();

    std::optional<std::uint64_t> idleMilliseconds() override;
    // Whether the monitor answered when the source was made.
    bool isAvailable() const override { return m_available; }
    QString kind() const override { return QStringLiteral("gnome"); }

private:
    bool m_available = false;
};

} // namespace platform
