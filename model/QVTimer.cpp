/*
 * Keeps a line of timed work as one stored count of seconds, from which hours, minutes and the
 * total are worked out on demand. The setters for hours and minutes rewrite that count, so there
 * is no second figure to keep in step. Changes come back through didChangeValueForKey, which
 * queues the invoice for a cache update or takes a newly invoiced timer out of the pool of running
 * timers.
 */
#include "model/QVTimer.h"

#include "model/QVAmounts.h"
#include "model/QVMaterial.h"
#include "model/QVModelServices.h"
#include "model/QVTimerInterval.h"
#include "model/QVTimersPoolService.h"
#include "model/QVValueAccess.h"

#include "kit/ZVDate.h"

#include <algorithm>
#include <limits>

using platform::Decimal;

namespace {
const QString kSeconds = QStringLiteral("seconds");
const QString kActive = QStringLiteral("active");
const QString kTimerViewSortIndex = QStringLiteral("timerViewSortIndex");
const QString kTimerIntervals = QStringLiteral("timerIntervals");
const QString kInvoice = QStringLiteral("invoice");
} // namespace

QVTimer::QVTimer() = default;

std::optional<qint64> QVTimer::seconds() const { return QVValueAccess::integer(this, kSeconds); }
void QVTimer::setSeconds(const std::optional<qint64> &seconds) { QVValueAccess::setInteger(this, kSeconds, seconds); }
qint64 QVTimer::secondsIntegerValue() const { return seconds().value_or(0); }
void QVTimer::setSecondsIntegerValue(qint64 seconds) { setSeconds(seconds); }
std::optional<qint64> QVTimer::active() const { return QVValueAccess::integer(this, kActive); }
void QVTimer::setActive(const std::optional<qint64> &active) { QVValueAccess::setInteger(this, kActive, active); }
std::optional<qint64> QVTimer::timerViewSortIndex() const { return QVValueAccess::integer(this, kTimerViewSortIndex); }
void QVTimer::setTimerViewSortIndex(const std::optional<qint64> &timerViewSortIndex)
{
    QVValueAccess::setInteger(this, kTimerViewSortIndex, timerViewSortIndex);
}

QList<QVTimerInterval *> QVTimer::timerIntervals() const
{
    QList<QVTimerInterval *> intervals;
    for (platform::ManagedObject *object : relatedObjects(kTimerIntervals)) {
        // The cast gives null for an object of another class, so the list never holds a null.
        if (auto *interval = dynamic_cast<QVTimerInterval *>(object))
            intervals.append(interval);
    }
    return intervals;
}

Decimal QVTimer::total() const
{
    // The same arithmetic as the invoice totals' reading of stored lines.
    return QVAmounts::timerTotal(seconds(), priceWithDiscount());
}

QVariant QVTimer::totalQuantity() const
{
    // Hands out the stored value itself, so absent seconds stay absent here, while
    // secondsIntegerValue turns them into 0.
    return QVValueAccess::stored(this, kSeconds);
}

qint64 QVTimer::hours() const
{
    return ZVDate::parseHoursFromSeconds(secondsIntegerValue());
}

namespace {

// Whole hours or minutes in seconds, held at the longest time a file stores.
qint64 secondsIn(qint64 count, qint64 unit)
{
    // The builtin reports a product that does not fit in 64 bits. With a unit of 3600 that happens
    // above about 2.56e15 hours; the sign of the count then picks the limit.
    qint64 seconds = 0;
    if (!__builtin_mul_overflow(count, unit, &seconds))
        return seconds;
    return count > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

void QVTimer::setHours(qint64 hours)
{
    const qint64 s = secondsIntegerValue();
    // The subtraction leaves what lies below the hour: at 3725 seconds (1:02:05) it is 125, so
    // setting 2 hours stores 7200 + 125 = 7325.
    setSecondsIntegerValue(QVAmounts::addSeconds(secondsIn(hours, 3600), s - (s / 3600) * 3600));
}

qint64 QVTimer::minutes() const
{
    return ZVDate::parseMinutesFromSeconds(secondsIntegerValue());
}

void QVTimer::setMinutes(qint64 minutes)
{
    const qint64 s = secondsIntegerValue();
    // The integer division drops everything below the hour: at 3725 seconds, setting 30 minutes
    // stores 3600 + 1800 = 5400. The argument is not held below 60, so 90 minutes would give 9000,
    // which is 2:30:00.
    setSecondsIntegerValue(QVAmounts::addSeconds((s / 3600) * 3600, secondsIn(minutes, 60)));
}

QVTimerInterval *QVTimer::lastTimerInterval() const
{
    QList<QVTimerInterval *> intervals = timerIntervals();
    if (intervals.isEmpty())
        return nullptr;
    // Earliest first, an interval without a start before every other.
    std::stable_sort(intervals.begin(), intervals.end(), [](QVTimerInterval *a, QVTimerInterval *b) {
        const std::optional<platform::Date> sa = a->start();
        const std::optional<platform::Date> sb = b->start();
        // Two intervals without a start count as equal, which keeps the order consistent as the
        // sort requires. The stable sort leaves equal ones in the relationship's order, so the
        // later of them wins.
        if (!sa || !sb)
            return !sa && sb;
        return *sa < *sb;
    });
    return intervals.last();
}

QVMaterial *QVTimer::copyAsMaterial() { return copyIntoNewMaterial(); }

QVTimer *QVTimer::copyAsTimer()
{
    return dynamic_cast<QVTimer *>(duplicate());
}

QStringList QVTimer::relationshipsToCopy() const
{
    return {kTimerIntervals};
}

QStringList QVTimer::relationshipsToLink() const
{
    return {QStringLiteral("invoice"), QStringLiteral("project")};
}

// Runs the base class's handling first, then reacts to two keys. Clearing the invoice does nothing
// here, because the second branch also asks for an invoice to be present.
void QVTimer::didChangeValueForKey(const QString &key)
{
    QVItem::didChangeValueForKey(key);
    if (key == kSeconds) {
        if (invoice())
            queueInvoiceForCacheUpdate();
    } else if (key == kInvoice && invoice()) {
        // An invoiced timer no longer runs.
        if (QVTimersPoolService *pool = QVModelServices::timersPool())
            pool->deleteTimer(this);
    }
}
