/*
 * Keeps two application settings in the user's defaults: the getters fall back to a default only
 * when nothing is stored, and the setters store first and signal afterwards.
 */
#include "app/QVGlobalPreferences.h"

#include "platform/foundation/UserDefaults.h"

namespace {

const QString ShowWelcomeWindowKey = QStringLiteral("showWelcomeWindow");
const QString IdleTimeKey = QStringLiteral("idleTime");
constexpr qint64 DefaultIdleTime = 300;

} // namespace

QVGlobalPreferences::QVGlobalPreferences() = default;

QVGlobalPreferences *QVGlobalPreferences::sharedInstance()
{
    static QVGlobalPreferences *instance = new QVGlobalPreferences();
    return instance;
}

bool QVGlobalPreferences::showWelcomeWindow() const
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // A stored false must stay false, so whether a value exists is asked before the value itself
    // is read.
    if (!defaults.objectForKey(ShowWelcomeWindowKey).isValid())
        return true;
    return defaults.boolForKey(ShowWelcomeWindowKey);
}

void QVGlobalPreferences::setShowWelcomeWindow(bool show)
{
    platform::UserDefaults::standardUserDefaults().setBool(show, ShowWelcomeWindowKey);
    // Sent after the store, so a slot that reads the setting back gets the new value; an unchanged
    // value is signalled too.
    emit showWelcomeWindowChanged(show);
}

qint64 QVGlobalPreferences::idleTime() const
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(IdleTimeKey).isValid())
        return DefaultIdleTime;
    return defaults.integerForKey(IdleTimeKey);
}

void QVGlobalPreferences::setIdleTime(qint64 seconds)
{
    platform::UserDefaults::standardUserDefaults().setInteger(seconds, IdleTimeKey);
    emit idleTimeChanged(seconds);
}
