#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ui/Control.h"

namespace platform {

class Menu;
class MenuItem;

// A button that shows one of a menu's items and opens the menu on a press.
// As a pop-up list the chosen item becomes the selected one and its title the
// button's; as a pull-down menu the button keeps its own title and the menu
// opens below it. A chosen item without an action of its own sends the
// button's action with the button as sender; one with its own action sends
// that, with the item as sender, after the selection has moved to it.
class PopUpButton : public Control {
    Q_OBJECT
public:
    explicit PopUpButton(const QRectF &frame = QRectF(), bool pullsDown = false);
    ~PopUpButton() override;

    bool pullsDown() const { return m_pullsDown; }
    void setPullsDown(bool pullsDown);
    // Owned by the button.
    Menu *menu() const { return m_menu; }

    // Adds an item at the end; an item of the same title goes first, so that
    // one item stays per title.
    MenuItem *addItemWithTitle(const QString &title);
    void addItemsWithTitles(const QStringList &titles);
    void removeAllItems();
    QList<MenuItem *> itemArray() const;
    int numberOfItems() const;
    MenuItem *itemAtIndex(int index) const;
    int indexOfItem(const MenuItem *item) const;

    // -1 and null without a selection.
    int indexOfSelectedItem() const;
    MenuItem *selectedItem() const;
    QString titleOfSelectedItem() const;
    virtual void selectItemAtIndex(int index);
    void selectItem(MenuItem *item);
    // The shown title follows the selected item (pop-up lists only).
    virtual void synchronizeTitleAndSelectedItem();
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Without a border the button draws nothing (its owner draws a look of
    // its own around it).
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);

    bool isMenuOpen() const { return m_menuOpen; }
    // Opens the menu under or over the button, as a press does.
    void performClick();
    // Space opens the menu while the button has the keyboard (see View);
    // the menu then takes the arrows, Return and Escape.
    bool canBePressed() const override { return isEnabled(); }
    bool performPress() override;
    void mouseDown(const Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

protected:
    virtual void menuWillOpen();
    virtual void menuDidClose();

private:
    void itemChosen(MenuItem *item);

    Menu *m_menu = nullptr;
    QPointer<MenuItem> m_selected;
    QString m_title;
    bool m_pullsDown = false;
    bool m_bordered = true;
    bool m_menuOpen = false;
};

} // namespace platform
