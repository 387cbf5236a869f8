#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>

#include "controls/QVTextField.h"
#include "controls/QVTimeTextField.h"

class ZVButton;

namespace platform {
class Menu;
class MenuItem;
}

// The quantity of an item row: a text field with a small menu button at its
// right end that switches between "Units" (a decimal count) and "Hours" (a
// duration typed as hours and minutes). Switching swaps the inner field for
// the other one, carries the action lists (all but abort) and the value over
// (one unit is one minute), keeps the key-view loop and the keyboard focus.
// A new field starts in hours mode with the value 0.
class QVQuantityField : public QVTextField {
    Q_OBJECT
public:
    // The box is always 20 points high, whatever height is asked for.
    explicit QVQuantityField(const QRectF &box = QRectF());
    ~QVQuantityField() override;

    // Measures the two titles once for every quantity field of the process.
    static void adjustButtonWidth();
    static double dropDownWith();

    // The button's background images, stretched to its width, or none.
    void setImages();
    void unsetImages();

    void buttonClicked(ZVButton *button);
    void resetCursorRects() override;

    // Switch silently (the owners call them when they load an item).
    void selectHours();
    void selectQuantity();
    // The menu's choices: switch, then inform typeChangedActions, also when
    // the mode was already current.
    void qtyMenu(QObject *item);
    void hoursMenu(QObject *item);

    // The right inset is the button's width plus the given value.
    void setFieldRightInset(double inset) override;
    void updateFrames() override;

    ZVButton *button() const { return m_button; }
    platform::Menu *menu() const { return m_menu.get(); }
    platform::MenuItem *qtyItem() const { return m_qtyItem; }
    platform::MenuItem *hoursItem() const { return m_hoursItem; }
    bool quantitySelected() const { return m_quantitySelected; }
    ZVActionList *typeChangedActions() const { return m_typeChangedActions.get(); }
    ZVTextField *unitField() const { return m_unitField.data(); }
    QVTimeTextField *timeField() const { return m_timeField.data(); }

    // The whole number a units field holds ("2.5" holds 2), read the way the
    // other platform reads an integer out of text.
    static int64_t unitsOf(const ZVTextField *field);

private:
    void switchTo(bool quantity);

    QPointer<ZVTextField> m_unitField;
    QPointer<QVTimeTextField> m_timeField;
    ZVButton *m_button = nullptr;
    std::unique_ptr<platform::Menu> m_menu;
    bool m_quantitySelected = false;
    std::unique_ptr<ZVActionList> m_typeChangedActions;
    platform::MenuItem *m_hoursItem = nullptr;
    platform::MenuItem *m_qtyItem = nullptr;
    double m_buttonWidth = 0;
};
