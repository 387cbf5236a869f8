#pragma once

#include "model/QVTimersPoolService.h"

namespace platform {
class Context;
}

// The one pool of running timers of the process. Time tracking is not built
// yet: no timer ever runs, so the pool is always empty.
class QVTimersPool : public QVTimersPoolService {
public:
    static QVTimersPool *sharedInstance();

    bool timerIsActive(QVTimer *timer) override;
    void removeTimer(QVTimer *timer) override;
    void deleteTimer(QVTimer *timer) override;
    // Stops and forgets every pooled timer of the context.
    void deleteTimersFromContext(platform::Context *context);

private:
    QVTimersPool() = default;
};
