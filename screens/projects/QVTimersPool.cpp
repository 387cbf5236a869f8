#include "screens/projects/QVTimersPool.h"

QVTimersPool *QVTimersPool::sharedInstance()
{
    static QVTimersPool pool;
    return &pool;
}

bool QVTimersPool::timerIsActive(QVTimer *)
{
    return false;
}

void QVTimersPool::removeTimer(QVTimer *) {}

void QVTimersPool::deleteTimer(QVTimer *) {}

void QVTimersPool::deleteTimersFromContext(platform::Context *) {}
