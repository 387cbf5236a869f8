#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <iosfwd>

class QDateTime;
class QDebug;

namespace platform {

// An absolute instant, independent of calendar and time zone: seconds since
// the Unix epoch (1970-01-01 00:00:00 UTC) as a double, so that fractions of
// a second survive and the same number goes into a store's REAL column.
// Whether a date is absent is said with std::optional<Date>, never by a
// special value.
class Date {
public:
    constexpr Date() = default; // the epoch
    constexpr explicit Date(double secondsSinceEpoch) : m_seconds(secondsSinceEpoch) {}

    static constexpr Date fromSecondsSinceEpoch(double seconds) { return Date(seconds); }
    constexpr double secondsSinceEpoch() const { return m_seconds; }

    // ICU counts milliseconds since the epoch (UDate).
    static constexpr Date fromMilliseconds(double milliseconds) { return Date(milliseconds / 1000.0); }
    constexpr double milliseconds() const { return m_seconds * 1000.0; }

    // Qt's date-times, for the places that hand dates to Qt (an invalid
    // QDateTime becomes the epoch; check isValid() first where it matters).
    static Date fromDateTime(const QDateTime &dateTime);
    QDateTime toDateTime() const;

    constexpr Date addingSeconds(double seconds) const { return Date(m_seconds + seconds); }
    // The seconds from `other` to this date: negative when this date is earlier.
    constexpr double secondsSince(Date other) const { return m_seconds - other.m_seconds; }

    constexpr Date &operator+=(double seconds) { m_seconds += seconds; return *this; }
    constexpr Date &operator-=(double seconds) { m_seconds -= seconds; return *this; }
    friend constexpr Date operator+(Date date, double seconds) { return Date(date.m_seconds + seconds); }
    friend constexpr Date operator-(Date date, double seconds) { return Date(date.m_seconds - seconds); }
    friend constexpr double operator-(Date a, Date b) { return a.m_seconds - b.m_seconds; }

    friend constexpr bool operator==(Date a, Date b) { return a.m_seconds == b.m_seconds; }
    friend constexpr bool operator!=(Date a, Date b) { return a.m_seconds != b.m_seconds; }
    friend constexpr bool operator<(Date a, Date b) { return a.m_seconds < b.m_seconds; }
    friend constexpr bool operator<=(Date a, Date b) { return a.m_seconds <= b.m_seconds; }
    friend constexpr bool operator>(Date a, Date b) { return a.m_seconds > b.m_seconds; }
    friend constexpr bool operator>=(Date a, Date b) { return a.m_seconds >= b.m_seconds; }

    // The earlier or the later of two dates.
    static constexpr Date earlier(Date a, Date b) { return b < a ? b : a; }
    static constexpr Date later(Date a, Date b) { return a < b ? b : a; }

    // ISO 8601 in UTC with milliseconds, for logs and test failures only;
    // user-visible texts go through DateFormatter.
    QString debugText() const;

private:
    double m_seconds = 0.0;
};

// The current instant. Everything in the system that asks "what time is it"
// asks here, so that tests can fix the clock (see Clock.h).
Date now();

QDebug operator<<(QDebug debug, Date date);
// For test failures and diagnostics.
std::ostream &operator<<(std::ostream &out, Date date);

} // namespace platform

Q_DECLARE_METATYPE(platform::Date)
