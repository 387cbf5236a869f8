#include "platform/ui/MenuBarView.h"

#include <QMenu>
#include <QMenuBar>

#include "platform/ui/Application.h"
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
}

void MenuBarView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    if (m_bar)
        m_bar->setGeometry(0, 0, qRound(frame.width()), qRound(frame.height()));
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
    m_bar->clear();
    if (!m_menu)
        return;
    for (MenuItem *item : m_menu->items()) {
        if (item->isHidden() || item->isSeparatorItem() || !item->submenu())
            continue;
        Menu *submenu = item->submenu();
        // The bar shows the item's title; the submenu's own title may differ.
        QMenu *qm = submenu->qMenu();
        QAction *action = m_bar->addMenu(qm);
        action->setText(Menu::qtText(item->title().isEmpty() ? submenu->title() : item->title()));
    }
}

} // namespace platform
