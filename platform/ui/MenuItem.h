#pragma once

#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/store/ObjectsHold.h"

class QAction;
class QWidget;

namespace platform {

class Menu;
class Responder;
class Event;

// One row of a menu: a title, an action sent along the responder chain (or to
// an explicit target), a key equivalent, a state mark, a tag and a
// represented object. With automatic enabling the item is validated along the
// chain before its menu shows and before its key equivalent fires.
class MenuItem : public QObject {
    Q_OBJECT
public:
    enum State { MixedState = -1, OffState = 0, OnState = 1 };

    explicit MenuItem(const QString &title = QString(), const QByteArray &action = QByteArray(),
                      const QString &keyEquivalent = QString());
    ~MenuItem() override;
    static MenuItem *separatorItem();

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray &action) { m_action = action; }
    // Not owned; a null target means "along the responder chain".
    Responder *target() const;
    void setTarget(Responder *target);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // A lower-case letter means no Shift; an upper-case one adds Shift.
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key);
    unsigned keyEquivalentModifierMask() const { return m_keyMask; }
    void setKeyEquivalentModifierMask(unsigned mask);
    int state() const { return m_state; }
    void setState(int state);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool isSeparatorItem() const { return m_separator; }
    QVariant representedObject() const { return m_representedObject; }
    // A represented object keeps the objects of its context alive: a menu
    // never rebuilt after a change of the document's state reaches no
    // freed object.
    void setRepresentedObject(const QVariant &object)
    {
        m_representedObject = object;
        m_representedHold = platform::ObjectsHold::of(object);
    }
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    int indentationLevel() const { return m_indentation; }
    void setIndentationLevel(int level) { m_indentation = level; }
    // A custom row (owned by the item while set).
    QWidget *view() const { return m_view.data(); }
    void setView(QWidget *view);

    Menu *submenu() const { return m_submenu; }
    // Takes ownership unless `owned` is false: a menu that belongs to someone
    // else (a screen's action menu shown in the main menu) outlives the item
    // and leaves it when it goes away first.
    void setSubmenu(Menu *submenu, bool owned = true);
    bool ownsSubmenu() const { return m_ownsSubmenu; }
    bool hasSubmenu() const { return m_submenu != nullptr; }
    Menu *menu() const { return m_menu; }

    // The Qt action that shows this item (made by its menu).
    QAction *qAction() const { return m_qaction; }

    // Whether a key event matches the key equivalent.
    bool matchesKeyEquivalent(const Event &event) const;

signals:
    void changed();

private:
    friend class Menu;
    void syncAction();
    void releaseSubmenu();

    QString m_title;
    QByteArray m_action;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetGuard;
    bool m_targetIsObject = false;
    int m_tag = 0;
    QString m_keyEquivalent;
    unsigned m_keyMask;
    int m_state = OffState;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_separator = false;
    QVariant m_representedObject;
    platform::ObjectsHold m_representedHold;
    QIcon m_image;
    int m_indentation = 0;
    QPointer<QWidget> m_view;
    Menu *m_submenu = nullptr;
    bool m_ownsSubmenu = true;
    Menu *m_menu = nullptr;
    QAction *m_qaction = nullptr;
};

} // namespace platform
