#pragma once

#include "screens/projects/QVStatusItemHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QVTimer;

// The menu-bar timer in the desktop's tray (StatusNotifierItem, or XEmbed on
// X11). A tray menu holds plain actions only: "Start"/"Stop" of the main
// timer with its time, "New Timer", one checkable row per recent timer
// (checked while it runs; a pick starts or stops it) and one submenu per
// project with timers, whose rows show the timer in its document window.
// The icon shows whether the main timer runs, the tooltip its description
// and time; a click opens the menu under it where the desktop reports clicks
// at all (a middle click starts or stops the main timer).
class QVTrayStatusItemHost : public QObject, public QVStatusItemHost {
    Q_OBJECT
public:
    explicit QVTrayStatusItemHost(QVStatusMenuController *controller);
    ~QVTrayStatusItemHost() override;

    void mainTimerChanged() override;
    void menuChanged() override;
    void cancelTracking() override;

    // Opens the menu under the icon (a click on the icon does).
    void popUpMenu();

    QSystemTrayIcon *trayIcon() const { return m_icon; }
    QMenu *menu() const { return m_menu.get(); }

private:
    void rebuildMenu();
    void scheduleRebuild();
    void fillProjectMenu(QMenu *submenu, class QVProject *project);

    QVStatusMenuController *m_controller = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
    bool m_rebuildScheduled = false;
    bool m_rebuilding = false;
};
