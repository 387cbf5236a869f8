#pragma once

#include "kit/ZVButton.h"

// The push button of the panels: 18 points high whatever frame it is given,
// stretched from three images (and three pressed ones) to its width, with a
// centred grey title.
class QVPopUpWindowButton : public ZVButton {
    Q_OBJECT
public:
    static constexpr double buttonHeight = 18;

    explicit QVPopUpWindowButton(const QRectF &frame = QRectF());
    ~QVPopUpWindowButton() override;

    // Keeps the height at 18 and composes the images anew for the width.
    void setFrame(const QRectF &frame) override;
    void updateImages();
};
