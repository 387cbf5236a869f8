#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <memory>

class QMenu;

namespace platform {

class Event;
class MenuItem;
class View;

// A menu over a QMenu. Items own their submenus; the menu owns its items.
// With automatic enabling (the default) every item is validated along the
// responder chain when the menu is about to show and before a key
// equivalent fires; an item whose action nobody answers is disabled.
class Menu : public QObject {
    Q_OBJECT
public:
    explicit Menu(const QString &title = QString());
    ~Menu() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Items (ownership passes to the menu).
    void addItem(MenuItem *item);
    MenuItem *addItemWithTitle(const QString &title, const QByteArray &action,
                               const QString &keyEquivalent = QString());
    void insertItem(MenuItem *item, int index);
    void removeItem(MenuItem *item);
    void removeItemAtIndex(int index);
    void removeAllItems();
    const QList<MenuItem *> &items() const { return m_items; }
    int numberOfItems() const { return int(m_items.size()); }
    MenuItem *itemAtIndex(int index) const;
    int indexOfItem(const MenuItem *item) const;
    int indexOfItemWithTag(int tag) const;
    MenuItem *itemWithTag(int tag) const;
    MenuItem *itemWithTitle(const QString &title) const;
    Menu *supermenu() const;

    bool autoenablesItems() const { return m_autoenables; }
    void setAutoenablesItems(bool on) { m_autoenables = on; }
    // Validates every item now (when automatic enabling is on).
    void update();

    // Finds an enabled item whose key equivalent matches and sends its
    // action; true when one did (also in submenus).
    bool performKeyEquivalent(const Event &event);
    // Sends an item's action after validating it again.
    bool performActionForItem(MenuItem *item);

    // Shows the menu for a right-click at the event's location in the view.
    // Its items without a target go along the responder chain of that view
    // (then of the key window), so that they act on what was clicked.
    static void popUpContextMenu(Menu *menu, const Event &event, View *view);
    // The view this menu (or the menu it hangs in) was last shown for as a
    // context menu, while it is open and until its choice is sent.
    View *contextView() const;
    // Shows the menu with the item at the location (in the view's
    // coordinates, or the screen's with no view); returns at once. The item,
    // else the first item that is on, shows highlighted: the arrows go on
    // from the current value.
    // While it shows, the highlight follows the value: an item turned on
    // (another program changed what the list shows) takes the highlight
    // from the item that was on, unless the user moved it meanwhile. Popped
    // up from a control that picks a value (ValueControl), the item that is
    // on chosen again (Return, a click on it) is no pick: its listeners
    // write nothing.
    bool popUpMenuPositioningItem(MenuItem *item, const QPointF &location, View *view);
    void cancelTracking();
    MenuItem *highlightedItem() const;
    // The view the menu was last popped up from (null for the menu bar's and
    // a status item's menus, or when that view went away).
    View *popUpView() const;
    // Whether the menu, or a submenu opened from it, shows now and covers the
    // point (in screen coordinates).
    bool showsAtScreenPoint(const QPointF &point) const;

    // The QMenu that shows this menu (made on first use).
    QMenu *qMenu();

    // A title as Qt must be given it to show it as it stands: Qt reads an
    // "&" as the mark of a mnemonic ("Billed & Collected" would show as
    // "Billed _Collected"), and our titles carry none, only the system's
    // strings and the user's own names.
    static QString qtText(const QString &title);

    // Posted through the notification centre when a menu starts showing.
    static const char *didBeginTrackingNotification;

signals:
    // Items were added or removed, or the title changed (menu bars follow).
    void itemsChanged(platform::Menu *menu);
    // Before the menu is rebuilt and validated for showing.
    void menuWillOpen(platform::Menu *menu);
    void menuDidClose(platform::Menu *menu);
    // An enabled item was chosen (clicked or by its key equivalent), just
    // before its action is sent; also for items without an action.
    void itemChosen(platform::MenuItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MenuItem;
    // The open menu belongs to the view it popped up from: it closes once
    // that view is deleted or hidden (its window included).
    void watchPopUpView(View *view);
    void rebuild();
    // Rows drawn by views hear the arrows' highlight as the mouse's.
    void followKeyboardOverViewRows(QMenu *qm);
    void itemChanged(MenuItem *item);
    // An item was turned on (MenuItem::setState).
    void itemTurnedOn(MenuItem *item);

    QString m_title;
    QList<MenuItem *> m_items;
    bool m_autoenables = true;
    MenuItem *m_parentItem = nullptr;
    // Held as a plain object: the view may be on its way out (its QWidget
    // destructor hides this menu), when it is no longer a View to cast to.
    QPointer<QObject> m_contextView;
    unsigned m_contextShows = 0;
    std::unique_ptr<QMenu> m_qmenu;
    bool m_dirty = true;
    QPointer<QObject> m_popUpView;
    // The item the list shows as its value, highlighted, while it shows.
    QPointer<MenuItem> m_valueShown;
    // Popped up last from a control that picks a value.
    bool m_picksValue = false;
    QList<QPointer<QWidget>> m_popUpWatched;
    QMetaObject::Connection m_popUpViewGone;
};

} // namespace platform
