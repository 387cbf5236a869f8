#pragma once

class QVTimer;

// What the entities need of the process-wide pool of running timers.
class QVTimersPoolService {
public:
    virtual ~QVTimersPoolService();

    virtual bool timerIsActive(QVTimer *timer) = 0;
    // Stops a running timer: its last interval ends now and it leaves the pool.
    virtual void removeTimer(QVTimer *timer) = 0;
    // removeTimer, and the menu-bar timer forgets it when it showed it.
    virtual void deleteTimer(QVTimer *timer) = 0;
};
