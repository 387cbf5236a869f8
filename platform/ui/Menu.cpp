#include "platform/ui/Menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QWidgetAction>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ValueControl.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Space on a row drawn by a view presses it as Return does, as a click
// does: the style of the desktop may give Space no meaning in menus. A row
// that opens a menu of its own (View::opensMenuOfItsOwn) opens it by
// Return, Space and Right, the menu it is in staying open, as a row with a
// submenu does.
class MenuRowSpacePresser : public QObject {
public:
    explicit MenuRowSpacePresser(QMenu *menu) : QObject(menu), m_menu(menu) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || watched != m_menu)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto *widgetAction = qobject_cast<QWidgetAction *>(m_menu->activeAction());
        if (!widgetAction)
            return false;
        auto *row = qobject_cast<platform::View *>(widgetAction->defaultWidget());
        const bool opener = row && row->opensMenuOfItsOwn();
        const int k = key->key();
        if (opener && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_Right)) {
            if (row->canBePressed())
                row->performPress();
            return true;
        }
        if (k != Qt::Key_Space)
            return false;
        QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(m_menu, &returnKey);
        return true;
    }

private:
    QMenu *m_menu;
};

} // namespace

const char *Menu::didBeginTrackingNotification = "MenuDidBeginTrackingNotification";

Menu::Menu(const QString &title) : m_title(title)
{
}

Menu::~Menu()
{
    // A menu shown by an item that does not own it leaves that item.
    if (m_parentItem && m_parentItem->m_submenu == this) {
        m_parentItem->m_submenu = nullptr;
        if (Menu *owner = m_parentItem->menu())
            owner->itemChanged(m_parentItem);
    }
    m_qmenu.reset();
    const QList<MenuItem *> items = m_items;
    m_items.clear();
    for (MenuItem *item : items)
        delete item;
}

QString Menu::qtText(const QString &title)
{
    QString text = title;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

void Menu::setTitle(const QString &title)
{
    m_title = title;
    if (m_qmenu)
        m_qmenu->setTitle(qtText(title));
    emit itemsChanged(this);
}

void Menu::addItem(MenuItem *item)
{
    insertItem(item, int(m_items.size()));
}

MenuItem *Menu::addItemWithTitle(const QString &title, const QByteArray &action, const QString &keyEquivalent)
{
    auto *item = new MenuItem(title, action, keyEquivalent);
    addItem(item);
    return item;
}

void Menu::insertItem(MenuItem *item, int index)
{
    if (!item || m_items.contains(item))
        return;
    if (item->m_menu)
        item->m_menu->m_items.removeOne(item), item->m_menu->m_dirty = true;
    index = std::clamp(index, 0, int(m_items.size()));
    m_items.insert(index, item);
    item->m_menu = this;
    m_dirty = true;
    emit itemsChanged(this);
}

void Menu::removeItem(MenuItem *item)
{
    const int at = indexOfItem(item);
    if (at >= 0)
        removeItemAtIndex(at);
}

void Menu::removeItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    MenuItem *item = m_items.takeAt(index);
    item->m_menu = nullptr;
    item->m_qaction = nullptr;
    m_dirty = true;
    delete item;
    emit itemsChanged(this);
}

void Menu::removeAllItems()
{
    while (!m_items.isEmpty())
        removeItemAtIndex(int(m_items.size()) - 1);
}

MenuItem *Menu::itemAtIndex(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

int Menu::indexOfItem(const MenuItem *item) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == item)
            return i;
    }
    return -1;
}

int Menu::indexOfItemWithTag(int tag) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->tag() == tag)
            return i;
    }
    return -1;
}

MenuItem *Menu::itemWithTag(int tag) const
{
    return itemAtIndex(indexOfItemWithTag(tag));
}

MenuItem *Menu::itemWithTitle(const QString &title) const
{
    for (MenuItem *item : m_items) {
        if (item->title() == title)
            return item;
    }
    return nullptr;
}

Menu *Menu::supermenu() const
{
    return m_parentItem ? m_parentItem->menu() : nullptr;
}

void Menu::update()
{
    if (!m_autoenables)
        return;
    Application *app = Application::shared();
    for (MenuItem *item : std::as_const(m_items)) {
        if (item->isSeparatorItem())
            continue;
        item->setEnabled(app->validateMenuItemAlongChain(item));
    }
}

bool Menu::performKeyEquivalent(const Event &event)
{
    for (MenuItem *item : std::as_const(m_items)) {
        if (item->submenu() && item->submenu()->performKeyEquivalent(event))
            return true;
        if (!item->isHidden() && item->matchesKeyEquivalent(event)) {
            // Validated now: a state computed when the menu last showed may be stale.
            return performActionForItem(item);
        }
    }
    return false;
}

bool Menu::performActionForItem(MenuItem *item)
{
    if (!item || item->isSeparatorItem())
        return false;
    Application *app = Application::shared();
    Menu *owner = item->menu();
    const bool enabled = owner && owner->autoenablesItems() ? app->validateMenuItemAlongChain(item) : item->isEnabled();
    if (owner && owner->autoenablesItems())
        item->setEnabled(enabled);
    if (!enabled)
        return false;
    // The value a picker's list shows, chosen again, moves nothing: what
    // its listeners set from it stays out of the document.
    ShownValues unchanged(owner && owner->m_picksValue && item->state() == MenuItem::OnState);
    if (owner) {
        // A listener may delete the item (a pop-up button rebuilding its menu).
        QPointer<MenuItem> guard = item;
        emit owner->itemChosen(item);
        if (!guard)
            return true;
    }
    if (item->action().isEmpty())
        return false;
    return app->sendAction(item->action(), item->target(), item);
}

void Menu::itemChanged(MenuItem *)
{
    m_dirty = true;
    emit itemsChanged(this);
}

QMenu *Menu::qMenu()
{
    if (!m_qmenu) {
        m_qmenu = std::make_unique<QMenu>(qtText(m_title));
        connect(m_qmenu.get(), &QMenu::aboutToShow, this, [this]() {
            // Listeners may refill the menu (Open Recent): before it is
            // rebuilt and validated, so that the new rows show and are checked.
            emit menuWillOpen(this);
            if (m_dirty)
                rebuild();
            update();
            NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(didBeginTrackingNotification), this);
        });
        connect(m_qmenu.get(), &QMenu::aboutToHide, this, [this]() {
            emit menuDidClose(this);
            // The chosen item's action is sent after the menu hides: the
            // context ends once that has run.
            if (m_contextView) {
                const unsigned shown = m_contextShows;
                QMetaObject::invokeMethod(
                    this,
                    [this, shown]() {
                        if (m_contextShows == shown)
                            m_contextView = nullptr;
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    if (m_dirty)
        rebuild();
    return m_qmenu.get();
}

void Menu::rebuild()
{
    m_dirty = false;
    QMenu *qm = m_qmenu.get();
    if (!qm)
        return;
    // Rows made anew while the menu is open (an item changed as the window
    // took another program's change) keep the highlight where it was, the
    // user's or the value's: clearing the rows would leave none, and Return
    // would then choose nothing and leave the menu open.
    QPointer<MenuItem> highlighted;
    if (qm->isVisible()) {
        highlighted = highlightedItem();
        if (!highlighted && m_valueShown && m_items.contains(m_valueShown.data()))
            highlighted = m_valueShown;
    }
    const auto highlightAgain = qScopeGuard([qm, &highlighted] {
        if (highlighted && highlighted->qAction() && qm->isVisible() && highlighted->isEnabled()
            && !highlighted->isHidden())
            qm->setActiveAction(highlighted->qAction());
    });
    qm->clear();
    followKeyboardOverViewRows(qm);
    for (MenuItem *item : std::as_const(m_items)) {
        QAction *action = nullptr;
        if (item->isSeparatorItem()) {
            action = qm->addSeparator();
        } else if (item->view()) {
            auto *wa = new QWidgetAction(qm);
            wa->setDefaultWidget(item->view());
            qm->addAction(wa);
            action = wa;
            // Return on a row drawn by a view presses it, as a click does.
            QPointer<QWidget> row = item->view();
            connect(wa, &QAction::triggered, this, [row]() {
                if (auto *view = qobject_cast<View *>(row.data()); view && view->canBePressed())
                    view->performPress();
            });
        } else if (item->submenu()) {
            action = qm->addMenu(item->submenu()->qMenu());
        } else {
            action = qm->addAction(qtText(item->title()));
            QPointer<MenuItem> guard = item;
            connect(action, &QAction::triggered, this, [this, guard]() {
                if (guard)
                    performActionForItem(guard);
            });
        }
        item->m_qaction = action;
        item->syncAction();
    }
}

void Menu::followKeyboardOverViewRows(QMenu *qm)
{
    // A row drawn by a view shows where the arrows are as it shows where the
    // mouse is: it hears the mouse come in and go.
    if (qm->property("billwrightFollowsKeys").toBool())
        return;
    qm->setProperty("billwrightFollowsKeys", true);
    qm->installEventFilter(new MenuRowSpacePresser(qm));
    auto lit = std::make_shared<QPointer<QWidget>>();
    const auto leave = [lit]() {
        if (QWidget *was = lit->data()) {
            QEvent left(QEvent::Leave);
            QCoreApplication::sendEvent(was, &left);
        }
        *lit = nullptr;
    };
    connect(qm, &QMenu::hovered, this, [qm, lit, leave](QAction *action) {
        auto *wa = qobject_cast<QWidgetAction *>(action);
        QWidget *row = wa ? wa->defaultWidget() : nullptr;
        if (row == lit->data())
            return;
        leave();
        if (!row)
            return;
        *lit = row;
        const QPointF inside(row->width() / 2.0, row->height() / 2.0);
        QEnterEvent entered(inside, inside, QPointF(row->mapToGlobal(inside.toPoint())));
        QCoreApplication::sendEvent(row, &entered);
    });
    connect(qm, &QMenu::aboutToHide, this, leave);
}

void Menu::popUpContextMenu(Menu *menu, const Event &event, View *view)
{
    if (!menu || !view)
        return;
    const QPointF local = view->convertPointFromView(event.locationInWindow(), nullptr);
    const QPointF global = view->convertPointToScreen(local);
    menu->m_popUpView = view;
    menu->m_contextView = view;
    menu->watchPopUpView(view);
    ++menu->m_contextShows;
    menu->qMenu()->popup(global.toPoint());
}

View *Menu::contextView() const
{
    for (const Menu *m = this; m; m = m->supermenu()) {
        if (m->m_contextView)
            return static_cast<View *>(m->m_contextView.data());
    }
    return nullptr;
}

bool Menu::popUpMenuPositioningItem(MenuItem *item, const QPointF &location, View *view)
{
    const QPointF global = view ? view->convertPointToScreen(location) : location;
    m_popUpView = view;
    m_contextView = nullptr;
    m_valueShown = nullptr;
    m_picksValue = false;
    for (QWidget *each = view; each && !m_picksValue; each = each->isWindow() ? nullptr : each->parentWidget())
        m_picksValue = ValueControl::kindOf(each) == ValueControl::Kind::Picker;
    watchPopUpView(view);
    QMenu *qm = qMenu();
    qm->popup(global.toPoint(), item ? item->qAction() : nullptr);
    // A list opens on its current value, where the arrows go on from: the
    // item placed at the point, else the one that is on.
    MenuItem *current = item;
    for (qsizetype i = 0; !current && i < m_items.size(); ++i)
        if (m_items[i]->state() == MenuItem::OnState)
            current = m_items[i];
    if (current && current->qAction() && current->isEnabled() && !current->isHidden()
        && !current->isSeparatorItem()) {
        qm->setActiveAction(current->qAction());
        m_valueShown = current;
    }
    return true;
}

void Menu::itemTurnedOn(MenuItem *item)
{
    QMenu *qm = m_qmenu.get();
    if (!qm || !qm->isVisible() || !m_valueShown || item == m_valueShown)
        return;
    // Moved by the user (the arrows, the mouse), the highlight is theirs.
    if (qm->activeAction() != m_valueShown->qAction())
        return;
    if (!item->qAction() || !item->isEnabled() || item->isHidden() || item->isSeparatorItem()
        || !qm->actions().contains(item->qAction()))
        return;
    m_valueShown = item;
    qm->setActiveAction(item->qAction());
}

void Menu::watchPopUpView(View *view)
{
    for (const QPointer<QWidget> &watched : std::as_const(m_popUpWatched))
        if (watched)
            watched->removeEventFilter(this);
    m_popUpWatched.clear();
    disconnect(m_popUpViewGone);
    if (!view)
        return;
    m_popUpViewGone = connect(view, &QObject::destroyed, this, [this] { cancelTracking(); });
    for (QWidget *each = view; each; each = each->parentWidget()) {
        each->installEventFilter(this);
        m_popUpWatched.append(each);
        if (each->isWindow())
            break;
    }
}

bool Menu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && m_qmenu && m_qmenu->isVisible()
        && m_popUpWatched.contains(qobject_cast<QWidget *>(watched)))
        cancelTracking();
    return QObject::eventFilter(watched, event);
}

void Menu::cancelTracking()
{
    if (m_qmenu)
        m_qmenu->hide();
}

View *Menu::popUpView() const
{
    return static_cast<View *>(m_popUpView.data());
}

bool Menu::showsAtScreenPoint(const QPointF &point) const
{
    if (m_qmenu && m_qmenu->isVisible() && QRectF(m_qmenu->frameGeometry()).contains(point))
        return true;
    for (const MenuItem *item : m_items) {
        if (item->submenu() && item->submenu()->showsAtScreenPoint(point))
            return true;
    }
    return false;
}

MenuItem *Menu::highlightedItem() const
{
    if (!m_qmenu)
        return nullptr;
    QAction *active = m_qmenu->activeAction();
    for (MenuItem *item : m_items) {
        if (item->qAction() == active && active)
            return item;
    }
    return nullptr;
}

} // namespace platform
