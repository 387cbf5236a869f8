#pragma once

#include <QObject>

// The application-wide settings over the user's defaults: whether the welcome
// window shows at start ("showWelcomeWindow", true when never set) and the
// idle time after which running timers ask what to do ("idleTime", seconds,
// 300 when never set). One instance per process; it keeps nothing itself, so
// every reader sees the defaults as they are.
class QVGlobalPreferences : public QObject {
    Q_OBJECT
public:
    static QVGlobalPreferences *sharedInstance();

    bool showWelcomeWindow() const;
    void setShowWelcomeWindow(bool show);
    qint64 idleTime() const;
    void setIdleTime(qint64 seconds);

signals:
    void showWelcomeWindowChanged(bool show);
    void idleTimeChanged(qint64 seconds);

private:
    QVGlobalPreferences();
};
