#pragma once

#include "platform/ui/View.h"

#include <QString>
#include <memory>

namespace platform {
class Menu;
}

// One item of the element palette: the title of its element type in the
// look of a placed (active) or free item. Dragging a free item puts its type
// on the drag pasteboard; a click adds or removes the element.
class FHDraggableView : public platform::View {
public:
    static constexpr double Width = 161;
    static constexpr double Height = 21;

    explicit FHDraggableView(const QRectF &frame = QRectF());

    static QString titleForTag(int tag);
    QString getTitle() const { return titleForTag(m_tag); }
    int tag() const override { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isActive() const { return m_isActive; }
    void setIsActive(bool active);

    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;
    // The menu of shapes an item of type 1 opens (null until opened): its
    // entries drag a rounded rectangle, a rectangle or an oval.
    platform::Menu *shapeMenu() const { return m_shapeMenu.get(); }
    void showShapeMenu();
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    // The click: removes a placed element, adds a free one.
    void click();
    QImage imageForDrag();

private:
    int m_tag = 0;
    bool m_isActive = false;
    bool m_dragged = false;
    std::unique_ptr<platform::Menu> m_shapeMenu;
};
