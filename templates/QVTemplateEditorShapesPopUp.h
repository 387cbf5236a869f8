#pragma once

#include <memory>

class QVBlackPopUpWindow;
class ZVButton;

namespace platform {
class View;
}

// The small dark pop-up from which the invoice screens place a shape: a
// line, a rectangle, a rounded rectangle and a circle. The opener registers
// on the buttons' click actions; hiding forgets them.
class QVTemplateEditorShapesPopUp {
public:
    QVTemplateEditorShapesPopUp();
    ~QVTemplateEditorShapesPopUp();

    QVBlackPopUpWindow *popUp() const { return m_popUp.get(); }
    ZVButton *lineButton() const { return m_line; }
    ZVButton *rectangleButton() const { return m_rectangle; }
    ZVButton *roundedRectangleButton() const { return m_roundedRectangle; }
    ZVButton *circleButton() const { return m_circle; }

    void showForView(platform::View *view);
    void hide();

private:
    std::unique_ptr<QVBlackPopUpWindow> m_popUp;
    ZVButton *m_line = nullptr;
    ZVButton *m_rectangle = nullptr;
    ZVButton *m_roundedRectangle = nullptr;
    ZVButton *m_circle = nullptr;
};
