#pragma once

#include <QVariantList>
#include <memory>

#include "platform/store/ObjectsHold.h"

#include "platform/graphics/Font.h"
#include "platform/ui/PopUpButton.h"

class ZVActionList;
class ZVLabel;

// The application's pop-up list button: a drawn three-part background
// (framed by a focus ring while active) with the selected title in a kit
// label. Its items may mix texts, menu items, projects and other stored
// objects. The button is its own target: every pick reaches
// selectedItemChanged, which renews the label and tells valueChangedActions.
class QVPopUpButton : public platform::PopUpButton {
    Q_OBJECT
public:
    // The frame is grown by focusRingInset on every side; the button is
    // always a pop-up list, whatever pullsDown asks.
    explicit QVPopUpButton(const QRectF &frame = QRectF(), bool pullsDown = false);
    ~QVPopUpButton() override;

    // The room kept on every side for the focus ring.
    static QSizeF focusRingInset() { return QSizeF(4, 4); }

    ZVLabel *label() const { return m_label; }
    ZVActionList *valueChangedActions() const { return m_valueChangedActions.get(); }
    ZVActionList *becomeActiveActions() const { return m_becomeActiveActions.get(); }

    // Each element is a text, a platform::MenuItem *, or a stored object
    // (platform::ManagedObject *); a project reads as its name, followed by
    // its document's name while more than one document is open.
    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items);
    void reload();
    // Kept for the caller.
    QVariantList representedObjects() const { return m_representedObjects; }
    void setRepresentedObjects(const QVariantList &objects)
    {
        m_representedObjects = objects;
        m_representedHold = platform::ObjectsHold::of(objects);
    }

    bool popUpActive() const { return m_popUpActive; }
    void setPopUpActive(bool active);
    bool isDecorated() const { return m_decorated; }
    void setDecorated(bool decorated);
    void setFont(const platform::Font &font);

    void selectItemAtIndex(int index) override;
    void synchronizeTitleAndSelectedItem() override;
    // Only the button itself is accepted as its target.
    void setTarget(platform::Responder *target) override;
    // The button's action: sender is the button or the picked item.
    void selectedItemChanged(QObject *sender);

    void drawRect(const QRectF &dirtyRect) override;
    virtual void drawBackground(const QRectF &rect);
    virtual void drawBackgroundActive(const QRectF &rect);

protected:
    void menuWillOpen() override;

private:
    void showSelectedTitle();

    ZVLabel *m_label = nullptr;
    std::unique_ptr<ZVActionList> m_valueChangedActions;
    std::unique_ptr<ZVActionList> m_becomeActiveActions;
    QVariantList m_items;
    platform::ObjectsHold m_itemsHold;
    QVariantList m_representedObjects;
    platform::ObjectsHold m_representedHold;
    bool m_popUpActive = false;
    bool m_decorated = true;
};
