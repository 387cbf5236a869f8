#include "platform/ui/MenuBarView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidgetAction>

#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

namespace platform {

MenuBarView::MenuBarView(Menu *menu) : View(QRectF())
{
    m_bar = new QMenuBar(this);
    // Our menus live in the window; a global menu service would take them away.
    m_bar->setNativeMenuBar(false);
    setAutoresizingMask(WidthSizable | MaxYMargin);
    m_followsMainMenu = menu == nullptr;
    if (m_followsMainMenu)
        connect(Application::shared(), &Application::mainMenuChanged, this, [this]() { reload(); });
    setMenu(menu ? menu : Application::shared()->mainMenu());
    setFrame(QRectF(0, 0, 400, preferredHeight()));
}

MenuBarView::~MenuBarView()
{
    disconnect(m_connection);
    disconnect(m_ownConnection);
}

void MenuBarView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    if (m_bar)
        m_bar->setGeometry(0, 0, qRound(frame.width()), qRound(frame.height()));
}

bool MenuBarView::performKeyEquivalent(const Event &event)
{
    const unsigned chords = Event::CommandKeyMask | Event::ControlKeyMask | Event::AlternateKeyMask
                            | Event::ShiftKeyMask;
    if (event.type() != Event::KeyDown || event.keyCode() != Event::KeyF10 || (event.modifierFlags() & chords)
        || !m_bar || isHiddenOrHasHiddenAncestor())
        return View::performKeyEquivalent(event);
    for (QAction *action : m_bar->actions()) {
        if (action->isVisible() && action->isEnabled() && action->menu()) {
            m_bar->setActiveAction(action);
            return true;
        }
    }
    return View::performKeyEquivalent(event);
}

double MenuBarView::preferredHeight() const
{
    return std::max(m_bar->sizeHint().height(), 22);
}

Menu *MenuBarView::menu() const
{
    return m_menu.data();
}

void MenuBarView::setMenu(Menu *menu)
{
    disconnect(m_connection);
    m_menu = menu;
    if (menu)
        m_connection = connect(menu, &Menu::itemsChanged, this, [this]() { reload(); });
    reload();
}

void MenuBarView::reload()
{
    if (m_followsMainMenu && m_menu != Application::shared()->mainMenu()) {
        setMenu(Application::shared()->mainMenu());
        return;
    }
    // What the bar should show, menu by menu with its title.
    QList<std::pair<QMenu *, QString>> wanted;
    if (m_menu) {
        const auto want = [&wanted](Menu *submenu, const QString &title) {
            // The bar shows the item's title; the submenu's own title may differ.
            wanted.append({submenu->qMenu(), Menu::qtText(title.isEmpty() ? submenu->title() : title)});
        };
        int after = -1;
        int before = -1;
        if (m_hasOwnPlace) {
            after = m_menu->indexOfItemWithTag(m_ownAfterTag);
            before = m_menu->indexOfItemWithTag(m_ownBeforeTag);
            if (after < 0 || before <= after)
                after = before = -1;
        }
        const QList<MenuItem *> items = m_menu->items();
        for (int i = 0; i < items.size(); ++i) {
            if (i == before && m_ownMenu)
                want(m_ownMenu, m_ownMenu->title());
            if (i > after && i < before)
                continue;
            MenuItem *item = items.at(i);
            if (item->isHidden() || item->isSeparatorItem() || !item->submenu())
                continue;
            want(item->submenu(), item->title());
        }
    }
    // Unchanged, the bar is left alone: rebuilding it would close a menu
    // of it that is open (another document's menu changing the main menu as
    // this window becomes active, for one).
    const QList<QAction *> shown = m_bar->actions();
    bool same = shown.size() == wanted.size();
    for (int i = 0; same && i < shown.size(); ++i)
        same = shown.at(i)->menu() == wanted.at(i).first && shown.at(i)->text() == wanted.at(i).second;
    if (same)
        return;
    m_bar->clear();
    for (const auto &[menu, title] : std::as_const(wanted)) {
        QAction *action = m_bar->addMenu(menu);
        action->setText(title);
        // The arrows leave the bar's first and last menu for the trailing
        // item; installing twice keeps one filter.
        menu->installEventFilter(this);
    }
}

void MenuBarView::setTrailingItem(View *view, Menu *menu, std::function<void()> open)
{
    if (m_trailingMenu && m_trailingMenu != menu && m_trailingMenu->qMenu())
        m_trailingMenu->qMenu()->removeEventFilter(this);
    m_trailingView = view;
    m_trailingMenu = menu;
    m_openTrailing = view && menu ? std::move(open) : std::function<void()>();
    if (menu && menu->qMenu())
        menu->qMenu()->installEventFilter(this);
}

QList<QAction *> MenuBarView::menuActions() const
{
    QList<QAction *> actions;
    if (!m_bar)
        return actions;
    for (QAction *action : m_bar->actions())
        if (action->isVisible() && action->isEnabled() && action->menu())
            actions.append(action);
    return actions;
}

bool MenuBarView::trailingItemReachable() const
{
    return m_trailingView && m_trailingMenu && m_openTrailing && m_trailingView->superview() == this
           && !m_trailingView->isHiddenOrHasHiddenAncestor();
}

void MenuBarView::openTrailing()
{
    QPointer<MenuBarView> self(this);
    // The bar's menu goes first: two open pop-ups would fight over the keys.
    if (QMenu *open = m_bar ? qobject_cast<QMenu *>(QApplication::activePopupWidget()) : nullptr)
        open->hide();
    QTimer::singleShot(0, this, [self] {
        if (self && self->trailingItemReachable()) {
            const std::function<void()> open = self->m_openTrailing;
            open();
        }
    });
}

void MenuBarView::openBarMenu(QAction *action)
{
    if (m_trailingMenu)
        m_trailingMenu->cancelTracking();
    QPointer<MenuBarView> self(this);
    QPointer<QAction> guard(action);
    QTimer::singleShot(0, this, [self, guard] {
        if (self && guard && self->m_bar)
            self->m_bar->setActiveAction(guard);
    });
}

bool MenuBarView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return View::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int k = key->key();
    if ((k != Qt::Key_Left && k != Qt::Key_Right) || (key->modifiers() & ~Qt::KeypadModifier))
        return View::eventFilter(watched, event);
    auto *menu = qobject_cast<QMenu *>(watched);
    const QList<QAction *> actions = menuActions();
    if (!menu || !menu->isVisible() || actions.isEmpty() || !trailingItemReachable())
        return View::eventFilter(watched, event);
    if (m_trailingMenu && menu == m_trailingMenu->qMenu()) {
        // The trailing menu's rows have their own use of Right (a row that
        // opens a menu of its own) before the bar's.
        QAction *active = menu->activeAction();
        if (k == Qt::Key_Right && active && active->menu())
            return View::eventFilter(watched, event);
        if (k == Qt::Key_Right) {
            auto *row = active ? qobject_cast<QWidgetAction *>(active) : nullptr;
            auto *view = row ? qobject_cast<View *>(row->defaultWidget()) : nullptr;
            if (view && view->opensMenuOfItsOwn())
                return View::eventFilter(watched, event);
        }
        openBarMenu(k == Qt::Key_Left ? actions.constLast() : actions.constFirst());
        return true;
    }
    // A bar menu: Right from the last and Left from the first reach the
    // trailing item, unless the row under the keys opens a submenu.
    const bool last = menu == actions.constLast()->menu();
    const bool first = menu == actions.constFirst()->menu();
    QAction *active = menu->activeAction();
    if (k == Qt::Key_Right && last && !(active && active->menu() && active->isEnabled())) {
        openTrailing();
        return true;
    }
    if (k == Qt::Key_Left && first) {
        openTrailing();
        return true;
    }
    return View::eventFilter(watched, event);
}

void MenuBarView::setOwnMenu(Menu *menu, int afterTag, int beforeTag)
{
    if (m_hasOwnPlace && m_ownMenu == menu && m_ownAfterTag == afterTag && m_ownBeforeTag == beforeTag)
        return;
    disconnect(m_ownConnection);
    m_hasOwnPlace = true;
    m_ownMenu = menu;
    m_ownAfterTag = afterTag;
    m_ownBeforeTag = beforeTag;
    // A menu that goes away leaves the place empty. (Its rows are its own
    // business: the bar shows the menu, which changes with them; rebuilding
    // the bar for them would close the menu while it is open.)
    if (menu)
        m_ownConnection = connect(menu, &QObject::destroyed, this, [this]() { reload(); }, Qt::QueuedConnection);
    reload();
}

} // namespace platform
