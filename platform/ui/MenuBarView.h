#pragma once

#include <QPointer>
#include <functional>

#include "platform/ui/View.h"

class QMenuBar;

namespace platform {

class Menu;

// A window's menu bar: a strip of view (its height is the bar's own) showing
// the top-level items of a menu, normally the application's main menu. It
// follows the menu as items come and go (a screen's action menu placed
// between two top-level items), and every submenu validates its items along
// the responder chain as it opens; key equivalents are the window's (it asks
// the main menu before the first responder), so the bar's shortcuts are
// shown only.
//
// Linux desktops have no shared menu bar at the top of the screen: every
// window that should offer the main menu places one of these at its top.
class MenuBarView : public View {
    Q_OBJECT
public:
    // `menu` null: the application's main menu (followed when it changes).
    explicit MenuBarView(Menu *menu = nullptr);
    ~MenuBarView() override;

    bool isFlipped() const override { return true; }
    void setFrame(const QRectF &frame) override;
    // F10 opens the bar's first menu, as on the Linux desktops; the arrows,
    // Return and Escape then work the menus.
    bool performKeyEquivalent(const Event &event) override;

    // The height the bar needs.
    double preferredHeight() const;
    Menu *menu() const;
    void setMenu(Menu *menu);
    QMenuBar *menuBar() const { return m_bar; }
    // Rebuilds the bar from the menu now (it also does so by itself).
    void reload();

    // The window's own menu: shown between the menu's items tagged
    // `afterTag` and `beforeTag`, in place of what the menu holds there (the
    // shared main menu holds the menu of whichever document is active, and
    // every window shows its own). None leaves the place empty.
    void setOwnMenu(Menu *menu, int afterTag, int beforeTag);
    Menu *ownMenu() const { return m_ownMenu.data(); }

    // A view of the bar's at its right end that opens a menu of its own
    // (the menu-bar timer): the arrows reach it as one menu more, Right from
    // the bar's last menu and Left from its first; `open` opens its menu
    // under it, and Left and Right there go on to the bar's menus. Null
    // takes it away.
    void setTrailingItem(View *view, Menu *menu, std::function<void()> open);
    View *trailingView() const { return m_trailingView.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The bar's menus that the arrows go round, in order.
    QList<QAction *> menuActions() const;
    bool trailingItemReachable() const;
    // Closes whatever of the bar is open, then opens the trailing menu.
    void openTrailing();
    // Closes the trailing menu, then opens the bar's menu of `action`.
    void openBarMenu(QAction *action);

    QMenuBar *m_bar = nullptr;
    QPointer<Menu> m_menu;
    bool m_followsMainMenu = true;
    QMetaObject::Connection m_connection;
    QPointer<Menu> m_ownMenu;
    QMetaObject::Connection m_ownConnection;
    bool m_hasOwnPlace = false;
    int m_ownAfterTag = 0;
    int m_ownBeforeTag = 0;
    QPointer<View> m_trailingView;
    QPointer<Menu> m_trailingMenu;
    std::function<void()> m_openTrailing;
};

} // namespace platform
