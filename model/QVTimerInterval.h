#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <optional>

class QVTimer;

// One run of a timer, from its start to its end; while the run goes on, the
// end is absent or the moment up to which the timers pool has counted it.
class QVTimerInterval : public QVObject {
public:
    QVTimerInterval();

    std::optional<platform::Date> start() const;
    void setStart(const std::optional<platform::Date> &start);
    std::optional<platform::Date> end() const;
    void setEnd(const std::optional<platform::Date> &end);

    void setTimerRelationship(QVTimer *timer);
    QVTimer *timerRelationship() const;

    // Whole seconds from the start to the end, or to now without an end; 0
    // without a start.
    qint64 time() const;
    // The timer's undiscounted price × every second of the run ÷ 3600.
    platform::Decimal total() const;

    QVariant valueForKey(const QString &key) const override;
};
