#pragma once

#include "platform/ui/ImageView.h"

// The content view of the blue square window: shows the window's stretched
// background and, when allowed, lets a press on it move the window.
class QVBlueSquareWindowBackgroundView : public platform::ImageView {
    Q_OBJECT
public:
    explicit QVBlueSquareWindowBackgroundView(const QRectF &frame = QRectF());
    ~QVBlueSquareWindowBackgroundView() override;

    bool mouseDownCanMoveWindow() const override { return m_canWindowBeMovedByMouse; }
    bool canWindowBeMovedByMouse() const { return m_canWindowBeMovedByMouse; }
    void setCanWindowBeMovedByMouse(bool on) { m_canWindowBeMovedByMouse = on; }

private:
    bool m_canWindowBeMovedByMouse = false;
};
