#pragma once

#include "platform/services/IdleTimeSource.h"

#include <QByteArray>
#include <mutex>

namespace platform {

// The idle time of an X11 session through the screen-saver extension
// (XScreenSaverQueryInfo), read over a display connection of its own: Qt's
// connection belongs to the main thread, this one to whichever thread reads,
// one reader at a time.
class X11IdleTimeSource : public IdleTimeSource {
public:
    // The display named, or $DISPLAY for a null name.
    explicit X11IdleTimeSource(const QByteArray &displayName = QByteArray());
    ~X11IdleTimeSource() override;
    X11IdleTimeSource(const X11IdleTimeSource &) = delete;
    X11IdleTimeSource &operator=(const X11IdleTimeSource &) = delete;

    std::optional<std::uint64_t> idleMilliseconds() override;
    bool isAvailable() const override;
    QString kind() const override { return QStringLiteral("x11"); }

private:
    struct Private;
    std::unique_ptr<Private> d;
    mutable std::mutex m_mutex;
};

} // namespace platform
