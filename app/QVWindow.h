#pragma once

#include "platform/ui/Window.h"

#include <QStringList>
#include <QVariantMap>

class QVGroupsController;
class QVPasswordProtectedView;
class QVGroupsOutlineView;
class QVGroupsSplitView;
class QVStatusBarController;
class QVStatusBarView;

namespace platform {
class MenuBarView;
class ScrollView;
class TabView;
class View;
} // namespace platform

// The main window of a document ("Document"): the sidebar on the left and
// the content tab view beside it, in a split view whose divider the user
// moves, the bottom bar below both, and the place of the lock screen over
// everything. The content tab view shows no tabs; its items are the screens,
// told apart by their identifiers.
//
// The window keeps its state across launches: the sidebar's, the bottom
// bar's and the current screen's, each under its own class name.
class QVWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr double SidebarWidth = 200;
    static constexpr double BottomBarHeight = 48;
    // The smallest content the window may be given: any narrower, the bottom
    // bar's buttons would lie over its search field.
    static constexpr int MinimumWidth = 700;
    static constexpr int MinimumHeight = 480;

    // The identifiers of the content tab view's items, in order: the six
    // screens, then the page shown when no screen is.
    static const QStringList &tabIdentifiers();

    explicit QVWindow(const QRectF &contentRect = QRectF(100, 100, 1100, 720));
    // The content rectangle of a new document window on a screen whose
    // free area is `available`: wide enough for the template editor to show
    // a whole Letter page beside the sidebar, its page list and inspector,
    // as far as the screen has room; never smaller than 1100 x 720, placed
    // at (100, 100) then.
    static QRectF firstContentRect(const QRect &available);
    ~QVWindow() override;

    bool accessibilityIsIgnored() const { return true; }

    platform::TabView *tabs() const { return m_tabs; }
    // The sidebar's scroll view, and the outline view it scrolls.
    platform::View *sidebarView() const;
    QVGroupsOutlineView *groupsOutlineView() const { return m_groups; }
    QVGroupsSplitView *splitView() const { return m_split; }
    QVStatusBarView *statusBarView() const { return m_bottomBar; }
    platform::View *bottomBarView() const;
    platform::View *lockScreenView() const;
    QVPasswordProtectedView *passwordView() const { return m_lockScreen; }
    platform::MenuBarView *menuBarView() const { return m_menuBar; }

    // Gives the sidebar controller its outline view, the content tabs and
    // the lock screen, and the bottom-bar controller its bar, as the
    // window's layout connects them; then lets both finish their set-up.
    void connectControllers(QVGroupsController *groups, QVStatusBarController *bar);

    // The sidebar's, the bottom bar's and the current screen's state, then
    // the window's own (its frame).
    void encodeRestorableStateWithCoder(QVariantMap &coder) const;
    // `screens` false: the window's frame only.
    void restoreStateWithCoder(const QVariantMap &coder, bool screens = true);
    // The same without the frame: the screens of a window that stays where
    // it is, after its document's objects were read again.
    // `emptied`: the screens were cleaned for another context (Save As, a
    // revert), so the one that stays current fills its lists again.
    void restoreScreensWithCoder(const QVariantMap &coder, bool emptied = false);

private:
    platform::TabView *m_tabs = nullptr;
    platform::ScrollView *m_sidebar = nullptr;
    QVGroupsOutlineView *m_groups = nullptr;
    QVGroupsSplitView *m_split = nullptr;
    QVStatusBarView *m_bottomBar = nullptr;
    QVPasswordProtectedView *m_lockScreen = nullptr;
    platform::MenuBarView *m_menuBar = nullptr;
};
