#pragma once

#include "screens/projects/QVSMRowView.h"

#include <QPointer>
#include <memory>

class QVProject;
class QVSMLabel;

namespace platform {
class Menu;
}

// A project's row of the menu-bar timer menu: its name (and document) with
// an arrow, opening a submenu of the project's timers without invoice, which
// it fills each time the submenu opens and empties when it closes. 26 points
// high, 22 as the menu's last row.
class QVSMProjectView : public QVSMRowView {
    Q_OBJECT
public:
    explicit QVSMProjectView(const QRectF &frame = QRectF(0, 0, 260, 22));
    ~QVSMProjectView() override;

    void drawRect(const QRectF &dirtyRect) override;

    QVProject *project() const { return m_project; }
    void setProject(QVProject *project);
    QVSMLabel *label() const { return m_label; }
    // The submenu; the row fills it and owns it.
    platform::Menu *menu() const { return m_menu.get(); }
    void setMenu(std::unique_ptr<platform::Menu> menu);
    bool isLast() const { return m_last; }
    void setLast(bool last);
    void updateFrame();
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // Fills the submenu with the project's timers without invoice, latest
    // changed first.
    void reloadMenu();
    void menuWillOpen();
    void menuDidClose();
    // Opens the submenu beside the row.
    void openMenu();
    // Return, Space and Right on the row open the submenu, as a click does.
    bool canBePressed() const override { return m_menu != nullptr; }
    bool performPress() override
    {
        openMenu();
        return m_menu != nullptr;
    }
    bool opensMenuOfItsOwn() const override { return true; }

    static QVSMProjectView *mouseEnteredProjectView();
    static void setMouseEnteredProjectView(QVSMProjectView *row);
    static void resetMouseEnteredProjectView();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    QVProject *m_project = nullptr;
    QVSMLabel *m_label = nullptr;
    std::unique_ptr<platform::Menu> m_menu;
    bool m_last = false;
    bool m_highlighted = false;
};
