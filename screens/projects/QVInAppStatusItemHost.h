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

// The menu-bar timer where the desktop has no tray: a status view at the
// right end of the menu bar of the main window (the window the user works
// in), whose menu is made of the drawn rows (plain rows, timer rows with
// their controls, project rows with their submenus). While no window with a
// menu bar is main, the view shows in a small floating window of its own at
// the top right of the main screen.
class QVInAppStatusItemHost : public QObject, public QVStatusItemHost {
    Q_OBJECT
public:
    explicit QVInAppStatusItemHost(QVStatusMenuController *controller, bool showWindow = true);
    ~QVInAppStatusItemHost() override;

    void mainTimerChanged() override;
    void menuChanged() override;
    void cancelTracking() override;

    // Rebuilds the rows and opens the menu under the status view shown now.
    void popUpMenu();

    // The floating window and its view, for when no menu bar holds the item.
    platform::Window *window() const { return m_window.get(); }
    // The status view the user sees now: the one in the main window's menu
    // bar, else the floating window's.
    QVStatusMenuView *statusMenuView() const;
    platform::Menu *statusMenu() const { return m_menu.get(); }

private:
    QVStatusMenuView *makeView(const QRectF &frame);
    // Puts the item into the main window's menu bar, or shows the floating
    // window when there is none.
    void placeItem();
    void popUpMenuUnder(QVStatusMenuView *view);
    void fillMenu();

    QVStatusMenuController *m_controller = nullptr;
    bool m_showWindow = true;
    std::unique_ptr<platform::Window> m_window;
    QVStatusMenuView *m_view = nullptr;
    // The views in the menu bars of the windows that were main; each goes
    // with its window.
    QList<QPointer<QVStatusMenuView>> m_barViews;
    QPointer<QVStatusMenuView> m_shownView;
    std::unique_ptr<platform::Menu> m_menu;
};
