#pragma once

#include "platform/foundation/Date.h"

#include <optional>

namespace platform {

// The clock behind platform::now(): the system's real time, unless a fixed
// instant has been set (tests pin "now" so that periods, due texts and
// overdue tests give the same answer on every run). Safe from any thread.
class Clock {
public:
    static Date now();
    // The real time, whatever is fixed.
    static Date systemNow();

    static void setFixedNow(std::optional<Date> date);
    static std::optional<Date> fixedNow();
};

// Fixes now() for the lifetime of the guard and restores what was there
// before (the real clock or an outer fixed instant) afterwards.
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(Date fixed);
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock &) = delete;
    ScopedFixedClock &operator=(const ScopedFixedClock &) = delete;

    void set(Date fixed);
    void advance(double seconds);

private:
    std::optional<Date> m_previous;
    Date m_current;
};

} // namespace platform
