/*
 * Holds what one menu row is (title, action, key, state, view, submenu) and mirrors it into the
 * QAction that shows it. Most setters store their value and then call syncAction(), which pushes
 * all of the fields to that action at once. A new view or submenu goes to the owning menu through
 * itemChanged() instead. The item deletes its view, and its submenu when it owns it.
 */
#include "platform/ui/MenuItem.h"

#include <QAction>
#include <QWidget>

#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Responder.h"

namespace platform {

MenuItem::MenuItem(const QString &title, const QByteArray &action, const QString &keyEquivalent)
    : m_title(title), m_action(action), m_keyEquivalent(keyEquivalent),
      m_keyMask(Event::CommandKeyMask)
{
}

MenuItem::~MenuItem()
{
    releaseSubmenu();
    if (m_view)
        delete m_view.data();
}

MenuItem *MenuItem::separatorItem()
{
    auto *item = new MenuItem;
    item->m_separator = true;
    return item;
}

void MenuItem::setTitle(const QString &title)
{
    m_title = title;
    syncAction();
}

// A target that is no QObject cannot be watched, so its raw pointer is returned as long as it is
// set; such a target must be cleared before it dies.
Responder *MenuItem::target() const
{
    // A target that is a QObject and went away is no target any more.
    if (m_targetIsObject && m_targetGuard.isNull())
        return nullptr;
    return m_target;
}

void MenuItem::setTarget(Responder *target)
{
    m_target = target;
    QObject *object = target ? target->responderObject() : nullptr;
    m_targetGuard = object;
    m_targetIsObject = object != nullptr;
}

void MenuItem::setKeyEquivalent(const QString &key)
{
    m_keyEquivalent = key;
    syncAction();
}

void MenuItem::setKeyEquivalentModifierMask(unsigned mask)
{
    m_keyMask = mask;
    syncAction();
}

void MenuItem::setState(int state)
{
    // Compared before m_state is overwritten: only a change to OnState counts, so setting it again
    // does not move the menu's highlight.
    const bool turnedOn = state == OnState && m_state != OnState;
    m_state = state;
    syncAction();
    if (turnedOn && m_menu)
        m_menu->itemTurnedOn(this);
}

void MenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    syncAction();
}

void MenuItem::setHidden(bool hidden)
{
    m_hidden = hidden;
    syncAction();
}

void MenuItem::setImage(const QIcon &image)
{
    m_image = image;
    syncAction();
}

void MenuItem::setView(QWidget *view)
{
    if (m_view && m_view != view)
        delete m_view.data();
    m_view = view;
    if (m_menu)
        m_menu->itemChanged(this);
}

void MenuItem::releaseSubmenu()
{
    Menu *old = m_submenu;
    // Cleared before the delete, so that nothing running during it finds the dying menu through
    // this item.
    m_submenu = nullptr;
    if (!old)
        return;
    if (m_ownsSubmenu) {
        delete old;
    } else if (old->m_parentItem == this) {
        // Only while the link still points here: another item may have taken the submenu since.
        old->m_parentItem = nullptr;
    }
}

void MenuItem::setSubmenu(Menu *submenu, bool owned)
{
    // The same menu again changes only who owns it; going on would delete an owned menu and then
    // store its dangling pointer.
    if (submenu == m_submenu) {
        m_ownsSubmenu = owned;
        return;
    }
    releaseSubmenu();
    m_submenu = submenu;
    m_ownsSubmenu = owned;
    if (submenu)
        submenu->m_parentItem = this;
    if (m_menu)
        m_menu->itemChanged(this);
}

// Enabled and hidden are not looked at here.
bool MenuItem::matchesKeyEquivalent(const Event &event) const
{
    if (m_keyEquivalent.isEmpty() || m_separator || event.type() != Event::KeyDown)
        return false;
    const unsigned relevant = Event::CommandKeyMask | Event::AlternateKeyMask | Event::ControlKeyMask | Event::ShiftKeyMask;
    unsigned wanted = m_keyMask & relevant;
    QString key = m_keyEquivalent;
    // An upper-case letter implies Shift: "S" with the Command mask wants Command+Shift and "s".
    if (key.size() == 1 && key.at(0).isLetter() && key.at(0).isUpper()) {
        wanted |= Event::ShiftKeyMask;
        key = key.toLower();
    }
    // The four modifiers must match exactly, so Command+Shift+S does not fire a plain Command "s".
    if ((event.modifierFlags() & relevant) != wanted)
        return false;
    QString typed = event.charactersIgnoringModifiers();
    return typed.compare(key, Qt::CaseInsensitive) == 0;
}

void MenuItem::syncAction()
{
    // Without an action the values just wait in the fields, and changed() is not emitted.
    if (!m_qaction)
        return;
    m_qaction->setText(Menu::qtText(m_title));
    // A row drawn by a view of its own takes its own clicks and shows itself
    // when it is disabled; a disabled action would keep every event from it.
    m_qaction->setEnabled(m_enabled || m_view);
    m_qaction->setVisible(!m_hidden);
    // A state neither on nor off leaves the action checkable but unchecked.
    m_qaction->setCheckable(m_state != OffState);
    m_qaction->setChecked(m_state == OnState);
    m_qaction->setIcon(m_image);
    if (!m_keyEquivalent.isEmpty()) {
        QString key = m_keyEquivalent;
        unsigned mask = m_keyMask;
        if (key.size() == 1 && key.at(0).isUpper())
            mask |= Event::ShiftKeyMask;
        int qtMods = int(Event::qtModifiersFromFlags(mask));
        // Shown as a hint only: our own key-equivalent handling fires it.
        m_qaction->setShortcut(QKeySequence(qtMods | QKeySequence(key.toUpper())[0].key()));
        m_qaction->setShortcutContext(Qt::WidgetShortcut);
    } else {
        // Removes the hint of an earlier key.
        m_qaction->setShortcut(QKeySequence());
    }
    emit changed();
}

} // namespace platform
