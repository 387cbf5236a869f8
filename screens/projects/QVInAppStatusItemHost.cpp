/*
 * Keeps the timer's status item within the application's windows: in the main window's menu bar
 * or, where there is none, in a small floating window at the top right of the screen. Each menu
 * bar gets a view of its own when its window first becomes main, and m_shownView names the one in
 * use. The views share a single menu, which fillMenu rebuilds from the controller's rows; the
 * controller hears of the opening before the menu pops up and of the closing one turn of the event
 * loop after it.
 */
#include "screens/projects/QVInAppStatusItemHost.h"

#include "kit/ZVActionList.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVSMProjectView.h"
#include "screens/projects/QVSMTimerView.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVStatusMenuView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

// The controller's operations as row actions; the controller is the target.
ZVAction::Selector controllerCall(const char *name, std::function<void(QVStatusMenuController *, QObject *)> call)
{
    // The closure keeps its own copy of `call`, as it runs long after this function has returned.
    // A target of another class is passed over, and the answer is true all the same.
    return ZVAction::Selector{QByteArray(name), [call](QObject *target, QObject *sender) {
                                  if (auto *controller = qobject_cast<QVStatusMenuController *>(target))
                                      call(controller, sender);
                                  return true;
                              }};
}

} // namespace

QVInAppStatusItemHost::QVInAppStatusItemHost(QVStatusMenuController *controller, bool showWindow)
    : m_controller(controller), m_showWindow(showWindow), m_menu(std::make_unique<platform::Menu>())
{
    const QRectF content(0, 0, QVStatusMenuView::ViewWidth, QVStatusMenuView::ViewHeight);
    m_window = std::make_unique<platform::Window>(content, platform::Window::Borderless |
                                                               platform::Window::NonactivatingPanel);
    m_window->setKind(platform::Window::Kind::Floating);
    // The timer's own window stands for the menu bar's item: no view opened it.
    m_window->setOwnerView(nullptr);
    // Made before the calls at the end of the constructor, which both use m_view without a check.
    m_view = makeView(content);
    m_window->setContentView(m_view);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a screen area from 0 to 1919, an item 100 wide would start at 1919 - 100 - 8 = 1811.
        m_window->setFrameOrigin(QPointF(area.right() - content.width() - 8, area.top() + 4));
    }
    connect(m_menu.get(), &platform::Menu::menuDidClose, this, [this] {
        // After the pick the menu delivers: a row may still be telling its
        // click list.
        QTimer::singleShot(0, this, [this] {
            // The controller is told only while it still counts the menu as open, so a closing it
            // already knows of is not reported twice.
            if (m_controller && m_controller->isMenuOpen())
                m_controller->menuDidClose();
            m_menu->removeAllItems();
            // Which view opened the menu is not remembered, so the highlight is taken from all of
            // them.
            m_view->setHighlighted(false);
            for (const QPointer<QVStatusMenuView> &view : std::as_const(m_barViews))
                if (view)
                    view->setHighlighted(false);
        });
    });
    if (platform::Application *app = platform::Application::existing())
        connect(app, &platform::Application::mainWindowChanged, this, [this] { placeItem(); });
    // Gives m_view its timer before placeItem can bring the window up; a view in a menu bar takes
    // its timer when placeItem makes it.
    mainTimerChanged();
    placeItem();
}

QVInAppStatusItemHost::~QVInAppStatusItemHost()
{
    m_menu->removeAllItems();
    // The views in the menu bars belong to their windows, which stay.
    for (const QPointer<QVStatusMenuView> &view : std::as_const(m_barViews)) {
        if (!view)
            continue;
        // The bar's opener captures this host and has to go with it, but a trailing item that is
        // no longer this view is left alone.
        if (auto *bar = qobject_cast<platform::MenuBarView *>(view->superview()); bar && bar->trailingView() == view)
            bar->setTrailingItem(nullptr, nullptr, {});
        // The view lives on until the event loop deletes it; with its opener kept, a click in
        // between would call into a destroyed host.
        view->setMenuOpener({});
        view->hide();
        view->deleteLater();
    }
}

QVStatusMenuView *QVInAppStatusItemHost::makeView(const QRectF &frame)
{
    auto *view = new QVStatusMenuView(frame);
    // Weak, because the closure is stored in the very view it names.
    QPointer<QVStatusMenuView> opener(view);
    view->setMenuOpener([this, opener] {
        if (opener)
            popUpMenuUnder(opener);
    });
    return view;
}

QVStatusMenuView *QVInAppStatusItemHost::statusMenuView() const
{
    // Falls back to the floating window's view before the first placement, and when a closed
    // window has taken its bar's view with it.
    return m_shownView ? m_shownView.data() : m_view;
}

void QVInAppStatusItemHost::placeItem()
{
    // A window floating at the top right of the screen would cover the
    // title bars of the windows under it (a maximised window's buttons): the
    // item keeps to the menu bar of the window the user works in, at its
    // right end, where a menu bar's status item belongs.
    platform::Application *app = platform::Application::existing();
    platform::Window *main = app ? app->mainWindow() : nullptr;
    // The host's own floating window never counts as the place to put the item.
    auto *bar = main && main != m_window.get() ? main->findChild<platform::MenuBarView *>() : nullptr;
    // Drops the views destroyed with their windows; the search below relies on it and uses each
    // pointer unchecked.
    m_barViews.removeAll(QPointer<QVStatusMenuView>());
    if (!bar) {
        // A window without a menu bar in front (the preferences): the item
        // stays in the menu bar it is in while that window is there.
        QWidget *holder = m_shownView && m_shownView != m_view ? m_shownView->window() : nullptr;
        if (holder && holder->isVisible())
            return;
        // The floating view becomes the current one even when m_showWindow keeps its window from
        // being shown.
        m_shownView = m_view;
        if (m_showWindow)
            m_window->orderFront();
        return;
    }
    QVStatusMenuView *inBar = nullptr;
    // A bar seen before keeps its view, so returning to its window finds that one again instead of
    // adding a second.
    for (const QPointer<QVStatusMenuView> &view : std::as_const(m_barViews))
        if (view->superview() == bar)
            inBar = view;
    if (!inBar) {
        const QRectF b = bar->bounds();
        const double height = QVStatusMenuView::ViewHeight;
        // In a bar 10 taller than the view, y is 5; in a bar lower than the view it is 0 instead
        // of negative.
        inBar = makeView(QRectF(b.width() - QVStatusMenuView::ViewWidth - 6, std::max(0.0, (b.height() - height) / 2),
                                QVStatusMenuView::ViewWidth, height));
        // The left margin gives way, so the item stays at the right end as the bar widens.
        inBar->setAutoresizingMask(platform::View::MinXMargin);
        bar->addSubview(inBar);
        // mainTimerChanged reaches only views already in m_barViews, so a new one has to be given
        // the current timer here.
        inBar->setTimer(m_controller ? m_controller->shownMainTimer() : nullptr);
        m_barViews.append(inBar);
        // F10 and the arrows reach it as they reach the bar's menus.
        QPointer<QVStatusMenuView> opener(inBar);
        bar->setTrailingItem(inBar, m_menu.get(), [this, opener] {
            if (opener)
                popUpMenuUnder(opener);
        });
    }
    m_shownView = inBar;
    m_window->orderOut();
}

void QVInAppStatusItemHost::mainTimerChanged()
{
    if (!m_controller)
        return;
    QVTimer *timer = m_controller->shownMainTimer();
    m_view->setTimer(timer);
    for (const QPointer<QVStatusMenuView> &view : std::as_const(m_barViews))
        if (view)
            view->setTimer(timer);
}

void QVInAppStatusItemHost::menuChanged()
{
    fillMenu();
}

void QVInAppStatusItemHost::cancelTracking()
{
    // The project submenus are popups of their own.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        // A popup that refuses to close would stay the active one and keep the loop running for
        // ever.
        if (!popup->close())
            break;
    }
    m_menu->cancelTracking();
}

void QVInAppStatusItemHost::popUpMenu()
{
    popUpMenuUnder(statusMenuView());
}

void QVInAppStatusItemHost::popUpMenuUnder(QVStatusMenuView *view)
{
    if (!m_controller || !view)
        return;
    // menuWillOpen runs the controller's code, after which the view may be gone; hence the check
    // before it is highlighted.
    QPointer<QVStatusMenuView> shown(view);
    m_controller->menuWillOpen();
    if (!shown)
        return;
    shown->setHighlighted(true);
    // The point lies in the view's own coordinates: with y at its height, the menu starts at the
    // lower edge.
    m_menu->popUpMenuPositioningItem(nullptr, QPointF(0, shown->frame().height()), shown);
}

void QVInAppStatusItemHost::fillMenu()
{
    // Emptied before the controller is checked, so that no rows of a vanished controller stay
    // behind.
    m_menu->removeAllItems();
    if (!m_controller)
        return;
    QVStatusMenuController *controller = m_controller;
    const QList<QVStatusMenuController::Row> rows = controller->rows();
    for (const QVStatusMenuController::Row &row : rows) {
        auto *item = new platform::MenuItem();
        switch (row.kind) {
        case QVStatusMenuController::Row::NewTimer:
        case QVStatusMenuController::Row::AddProjectFirst:
        case QVStatusMenuController::Row::DocumentLocked: {
            auto *view = new QVSMItemView(QRectF(0, 0, 260, 22));
            view->setText(row.kind == QVStatusMenuController::Row::NewTimer
                              ? platform::localized(QStringLiteral("New Timer"))
                              : QVStatusMenuController::noticeText(row.kind));
            view->setDisabled(!row.enabled);
            // Only the new timer row acts on a click; the two notices share its view but get no
            // target.
            if (row.kind == QVStatusMenuController::Row::NewTimer)
                view->mouseClickActions()->addTarget(
                    controller, controllerCall("addNewTimer:", [](QVStatusMenuController *c, QObject *sender) {
                        c->addNewTimer(sender);
                    }));
            else
                item->setState(0);
            item->setView(view);
            break;
        }
        case QVStatusMenuController::Row::Timer: {
            auto *view = new QVSMTimerView(QRectF(0, 0, 260, 38), row.timer);
            view->mouseClickActions()->addTarget(
                controller, controllerCall("timerClicked:", [](QVStatusMenuController *c, QObject *sender) {
                    // The timer is read from the clicked view, so the same call serves every timer
                    // row.
                    if (auto *clicked = qobject_cast<QVSMTimerView *>(sender))
                        c->timerClicked(clicked->timer());
                }));
            view->setLast(row.last);
            item->setView(view);
            break;
        }
        case QVStatusMenuController::Row::Project: {
            auto *view = new QVSMProjectView(QRectF(0, 0, 260, 22));
            view->setProject(row.project);
            // The submenu starts out empty and belongs to the view from here on.
            view->setMenu(std::make_unique<platform::Menu>());
            view->setLast(row.last);
            item->setView(view);
            break;
        }
        }
        m_menu->addItem(item);
    }
    m_menu->update();
}
