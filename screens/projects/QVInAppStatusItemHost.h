#pragma once

#include "screens/projects/QVStatusItemHost.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QVStatusMenuView;

namespace platform {
class Menu;
class Window;
} // namespace platform

// The menu-bar timer where the desktop has no tray: a small floating window
// of the application's own at the top right of the main screen, holding the
// status view, whose menu is made of the drawn rows (plain rows, timer rows
// with their controls, project rows with their submenus).
class QVInAppStatusItemHost : public QObject, public QVStatusItemHost {
    Q_OBJECT
public:
    explicit QVInAppStatusItemHost(QVStatusMenuController *controller, bool showWindow = true);
    ~QVInAppStatusItemHost() override;

    void mainTimerChanged() override;
    void menuChanged() override;
    void cancelTracking() override;

    // Rebuilds the rows and opens the menu under the status view.
    void popUpMenu();

    platform::Window *window() const { return m_window.get(); }
    QVStatusMenuView *statusMenuView() const { return m_view; }
    platform::Menu *statusMenu() const { return m_menu.get(); }

private:
    void fillMenu();

    QVStatusMenuController *m_controller = nullptr;
    std::unique_ptr<platform::Window> m_window;
    QVStatusMenuView *m_view = nullptr;
    std::unique_ptr<platform::Menu> m_menu;
};
