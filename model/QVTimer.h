#pragma once

#include "model/QVItem.h"

#include <QList>

class QVTimerInterval;

// A line of timed work: the recorded seconds at an hourly price, charged by
// the whole minute, with the runs of the timer that recorded them.
class QVTimer : public QVItem {
public:
    QVTimer();

    std::optional<qint64> seconds() const;
    void setSeconds(const std::optional<qint64> &seconds);
    // The seconds as an integer; absent reads as 0.
    qint64 secondsIntegerValue() const;
    void setSecondsIntegerValue(qint64 seconds);
    std::optional<qint64> active() const;
    void setActive(const std::optional<qint64> &active);
    std::optional<qint64> timerViewSortIndex() const;
    void setTimerViewSortIndex(const std::optional<qint64> &timerViewSortIndex);
    QList<QVTimerInterval *> timerIntervals() const;

    // Price with discount × the seconds cut to whole minutes ÷ 3600.
    platform::Decimal total() const override;
    QVariant totalQuantity() const override;

    qint64 hours() const;
    // Replaces the whole hours; the minutes and seconds below the hour stay.
    void setHours(qint64 hours);
    qint64 minutes() const;
    // Replaces the minutes; the whole hours stay, the seconds below a minute go.
    void setMinutes(qint64 minutes);
    // The run that started last, or null.
    QVTimerInterval *lastTimerInterval() const;

    QVMaterial *copyAsMaterial() override;
    QVTimer *copyAsTimer() override;
    QStringList relationshipsToCopy() const override;
    QStringList relationshipsToLink() const override;

    void didChangeValueForKey(const QString &key) override;
};
