#pragma once

#include <optional>

namespace platform {

// Calendar fields of a date, each of which may be left out. Numbering is the
// system's own, not ICU's: months 1-12, weekdays 1 (Sunday) to 7 (Saturday).
// Values out of range are allowed when building a date; they roll over into
// the neighbouring unit (month 13 is January of the next year, day 0 the last
// day of the month before).
struct DateComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<int> weekday;
    std::optional<int> weekOfYear;
    // The year the week of the year counts in: 2026 for 30 December 2025 when
    // that day already lies in week 1 of 2026.
    std::optional<int> yearForWeekOfYear;

    bool operator==(const DateComponents &) const = default;
};

} // namespace platform
