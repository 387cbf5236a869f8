/*
 * Converts instants to and from Qt's date-times and writes them as text for logs and streams. Both
 * output operators go through the same debug text, and the free function for the current time
 * defers to the clock, so a fixed instant applies there too.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/Clock.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>
#include <cmath>
#include <ostream>

namespace platform {

Date Date::fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return Date();
    return Date::fromMilliseconds(static_cast<double>(dateTime.toMSecsSinceEpoch()));
}

QDateTime Date::toDateTime() const
{
    // Rounds to the nearest millisecond rather than cutting off: 1.2346 s is 1234.6 ms and becomes
    // 1235.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(milliseconds())), Qt::UTC);
}

QString Date::debugText() const
{
    // Must come before the conversion, since llround has no defined result for NaN or infinity.
    if (!std::isfinite(m_seconds))
        return QString::number(m_seconds);
    return toDateTime().toString(Qt::ISODateWithMs);
}

Date now()
{
    return Clock::now();
}

QDebug operator<<(QDebug debug, Date date)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Date(" << date.debugText() << ')';
    return debug;
}

std::ostream &operator<<(std::ostream &out, Date date)
{
    return out << date.debugText().toStdString();
}

} // namespace platform
