/*
 * Supplies the current time to the program, either from the system clock or from one process-wide
 * fixed instant that overrides it. Setting, reading and clearing the override all go through a
 * single atomic, so a change shows on every thread. The scoped guard saves the override it finds,
 * installs its own and puts the saved one back, so nested guards must end in reverse order of
 * creation.
 */
#include "platform/foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// NaN stands for "not fixed", so one atomic word says everything and now()
// never takes a lock.
std::atomic<double> fixedSeconds{std::numeric_limits<double>::quiet_NaN()};

} // namespace

Date Clock::systemNow()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Date(std::chrono::duration<double>(sinceEpoch).count());
}

// Loads the override once and decides on that copy, so a concurrent change cannot slip in between
// the test and the return.
Date Clock::now()
{
    const double fixed = fixedSeconds.load(std::memory_order_acquire);
    if (!std::isnan(fixed))
        return Date(fixed);
    return systemNow();
}

void Clock::setFixedNow(std::optional<Date> date)
{
    fixedSeconds.store(date ? date->secondsSinceEpoch() : std::numeric_limits<double>::quiet_NaN(),
                       std::memory_order_release);
}

std::optional<Date> Clock::fixedNow()
{
    const double fixed = fixedSeconds.load(std::memory_order_acquire);
    if (std::isnan(fixed))
        return std::nullopt;
    return Date(fixed);
}

ScopedFixedClock::ScopedFixedClock(Date fixed)
    : m_previous(Clock::fixedNow()), m_current(fixed)
{
    Clock::setFixedNow(fixed);
}

ScopedFixedClock::~ScopedFixedClock()
{
    Clock::setFixedNow(m_previous);
}

void ScopedFixedClock::set(Date fixed)
{
    m_current = fixed;
    Clock::setFixedNow(fixed);
}

void ScopedFixedClock::advance(double seconds)
{
    set(m_current.addingSeconds(seconds));
}

} // namespace platform
