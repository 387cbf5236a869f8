#pragma once

#include "platform/services/IdleTimeSource.h"

namespace platform {

// The source of a session that cannot tell: the user is never idle.
class NullIdleTimeSource : public IdleTimeSource {
public:
    std::optional<std::uint64_t> idleMilliseconds() override { return std::nullopt; }
    bool isAvailable() const override { return false; }
    QString kind() const override { return QStringLiteral("none"); }
};

} // namespace platform
