#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/View.h"

class ZVButton;

namespace platform {
class Menu;
class MenuItem;
}

// The kind of a catalogue entry, "Units" or "Hours": a small button that
// shows the choice and opens a two-item menu. It only shows and reports the
// choice; the row that owns it applies it to the entry. The selector is
// always 20 points high.
//
// It takes part in the key-view loop, so that Tab reaches it between the
// fields around it: while it holds the keys, a ring shows around it, the
// first letter of a choice picks that choice, and Space, Return or an arrow
// opens the menu.
class QVInventoryTypeSelection : public platform::View {
    Q_OBJECT
public:
    explicit QVInventoryTypeSelection(const QRectF &frame = QRectF());
    ~QVInventoryTypeSelection() override;

    // Set the choice without telling anybody (the owner shows the entry's kind).
    void selectQuantity();
    void selectHours();

    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void keyDown(const platform::Event &event) override;
    // Whether the selector holds the keys of its window.
    bool isKeyFocus() const;

    void setShowBorder(bool show);
    bool showBorder() const { return m_showBorder; }
    void setFrame(const QRectF &frame) override;

    void buttonClicked(QObject *sender);
    // The menu's choices: switch, then tell typeChangedActions, also when the
    // choice did not change.
    void qtyMenu(QObject *sender);
    void hoursMenu(QObject *sender);

    ZVButton *button() const { return m_button; }
    platform::Menu *menu() const { return m_menu.get(); }
    platform::MenuItem *qtyItem() const { return m_qtyItem; }
    platform::MenuItem *hoursItem() const { return m_hoursItem; }
    bool quantitySelected() const { return m_quantitySelected; }
    ZVActionList *typeChangedActions() const { return m_typeChangedActions.get(); }
    ZVActionList *becomeActiveActions() const { return m_becomeActiveActions.get(); }

private:
    void updateImages();

    ZVButton *m_button = nullptr;
    platform::View *m_focusRing = nullptr;
    std::unique_ptr<platform::Menu> m_menu;
    platform::MenuItem *m_qtyItem = nullptr;
    platform::MenuItem *m_hoursItem = nullptr;
    bool m_quantitySelected = false;
    bool m_showBorder = false;
    std::unique_ptr<ZVActionList> m_typeChangedActions;
    std::unique_ptr<ZVActionList> m_becomeActiveActions;
};
