/*
 * Measures one run of a timer and prices it. The length comes from the stored start and end, the
 * price from the timer at the other end of the relationship. Neither result is stored, so a run
 * without an end gives a larger figure as the clock moves on.
 */
#include "model/QVTimerInterval.h"

#include "model/QVDecimalConstants.h"
#include "model/QVTimer.h"
#include "model/QVValueAccess.h"

#include "kit/ZVDate.h"
#include "platform/foundation/Clock.h"

using platform::Decimal;

namespace {
const QString kStart = QStringLiteral("start");
const QString kEnd = QStringLiteral("end");
const QString kTimer = QStringLiteral("timer");
} // namespace

QVTimerInterval::QVTimerInterval() = default;

std::optional<platform::Date> QVTimerInterval::start() const { return QVValueAccess::date(this, kStart); }
void QVTimerInterval::setStart(const std::optional<platform::Date> &start) { QVValueAccess::setDate(this, kStart, start); }
std::optional<platform::Date> QVTimerInterval::end() const { return QVValueAccess::date(this, kEnd); }
void QVTimerInterval::setEnd(const std::optional<platform::Date> &end) { QVValueAccess::setDate(this, kEnd, end); }

void QVTimerInterval::setTimerRelationship(QVTimer *timer)
{
    setRelatedObject(timer, kTimer);
}

QVTimer *QVTimerInterval::timerRelationship() const
{
    return dynamic_cast<QVTimer *>(relatedObject(kTimer));
}

qint64 QVTimerInterval::time() const
{
    const std::optional<platform::Date> from = start();
    if (!from)
        return 0;
    const std::optional<platform::Date> to = end();
    return ZVDate::secondsFromDate(from, to ? *to : platform::Clock::now());
}

Decimal QVTimerInterval::total() const
{
    const QVTimer *timer = timerRelationship();
    if (!timer)
        return Decimal();
    // Multiplies before dividing, so that a quotient such as 100 ÷ 3600 is not rounded early. At a
    // price of 60, a run of 90 seconds gives 5400 ÷ 3600 = 1.5. A missing price counts as 0.
    return timer->price().value_or(Decimal()).multiply(Decimal::fromInt64(time())).divide(QVDecimalConstants::hour());
}

// Answers the two computed keys by name before the base class is asked for any other.
QVariant QVTimerInterval::valueForKey(const QString &key) const
{
    if (key == QLatin1String("time"))
        return QVariant::fromValue(time());
    if (key == QLatin1String("total"))
        return QVariant::fromValue(total());
    return QVObject::valueForKey(key);
}
