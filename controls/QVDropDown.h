#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVariantList>

#include "platform/ui/Control.h"
#include "platform/ui/Menu.h"
#include "platform/store/ObjectsHold.h"

class ZVLabel;

namespace platform {
class PopUpButton;
}

// A 20-point drop-down: a pull-down button over a drawn three-part
// background, with a kit label showing the last picked title. A pick goes on
// to the control's own target and action.
class QVDropDown : public platform::Control {
    Q_OBJECT
public:
    // Any height asked for becomes 20.
    explicit QVDropDown(const QRectF &frame = QRectF());
    ~QVDropDown() override;

    static constexpr double Height = 20;

    platform::PopUpButton *button() const { return m_button; }
    ZVLabel *label() const { return m_label; }
    // Kept for the caller; the control lists its button's menu.
    platform::Menu *menu() const { return m_menu; }
    void setMenu(platform::Menu *menu) { m_menu = menu; }
    QByteArray strValueSelector() const { return m_strValueSelector; }
    void setStrValueSelector(const QByteArray &selector) { m_strValueSelector = selector; }

    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items);
    // How items become entries is the owner's business: the menu keeps the
    // rows it has.
    void reload() {}

    // A menu row was picked.
    void selected(QObject *item);
    bool isMenuOpen() const;

    void drawRect(const QRectF &dirtyRect) override;
    void drawBackground();
    void drawBackgroundClicked();

private:
    platform::PopUpButton *m_button = nullptr;
    ZVLabel *m_label = nullptr;
    QPointer<platform::Menu> m_menu;
    QVariantList m_items;
    platform::ObjectsHold m_itemsHold;
    bool m_hasItems = false;
    QByteArray m_strValueSelector;
};
