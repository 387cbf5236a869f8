#pragma once

#include <QVariantList>
#include <memory>

#include "platform/store/ObjectsHold.h"

#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "platform/graphics/Color.h"

class ZVImage;

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// The blue choice button of the headers: a stretched blue background with the
// chosen item's title in white, popping up its menu as soon as the mouse goes
// down, the chosen item placed over the button. Items are texts ("-" for a
// separator) or menu items (a QObject pointer to a platform::MenuItem); the
// choice is an index, -1 for none, and an array of objects may stand for the
// items index by index. The user's pick tells valueChangedActions.
class QVBluePopUp : public ZVButton {
    Q_OBJECT
public:
    explicit QVBluePopUp(const QRectF &frame = QRectF());
    ~QVBluePopUp() override;

    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items);
    QVariantList representedObjects() const { return m_representedObjects; }
    void setRepresentedObjects(const QVariantList &objects)
    {
        m_representedObjects = objects;
        m_representedHold = platform::ObjectsHold::of(objects);
    }
    qint64 selectedIndex() const { return m_selectedIndex; }
    // Out of range (negative, or not below the item count) becomes -1.
    void setSelectedIndex(qint64 index);
    QVariant selectedRepresentedObject() const;

    ZVActionList *valueChangedActions() const { return m_valueChangedActions.get(); }
    platform::Menu *menu() const { return m_menu.get(); }
    ZVImage *background() const { return m_background; }
    bool isMenuOpened() const { return m_isMenuOpened; }

    void setDisabled(bool disabled);
    void updateValueFromSelectedIndex();
    void deselectMenuItems();
    virtual void updateImages();
    void showBackground() { updateImages(); }
    void hideBackground() {}
    void setFrame(const QRectF &frame) override;
    virtual void itemChanged(QObject *item);
    void buttonDown(QObject *sender);
    // The menu has closed: back to the normal look.
    void menuClosed();

private:
    bool m_isMenuOpened = false;
    ZVImage *m_background = nullptr;
    QVariantList m_items;
    platform::ObjectsHold m_itemsHold;
    QVariantList m_representedObjects;
    platform::ObjectsHold m_representedHold;
    std::unique_ptr<ZVActionList> m_valueChangedActions;
    std::unique_ptr<platform::Menu> m_menu;
    qint64 m_selectedIndex = 0;
    platform::Color m_shadowColorCache;
};
