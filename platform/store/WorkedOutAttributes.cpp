#include "platform/store/WorkedOutAttributes.h"

#include <QMutex>
#include <QSet>

namespace platform {

namespace {

// Saves run on the contexts' threads, the model is declared on the main one.
QMutex &workedOutLock()
{
    static QMutex lock;
    return lock;
}

QSet<QString> &workedOutNames()
{
    static QSet<QString> names;
    return names;
}

QString workedOutKey(const QString &entity, const QString &attribute)
{
    return entity + QLatin1Char('.') + attribute;
}

} // namespace

void WorkedOutAttributes::add(const QString &entity, const QString &attribute)
{
    QMutexLocker locker(&workedOutLock());
    workedOutNames().insert(workedOutKey(entity, attribute));
}

bool WorkedOutAttributes::contains(const QString &entity, const QString &attribute)
{
    QMutexLocker locker(&workedOutLock());
    return workedOutNames().contains(workedOutKey(entity, attribute));
}

} // namespace platform
