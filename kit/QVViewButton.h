#pragma once

#include "kit/ZVButton.h"

namespace platform {
class View;
}

// The table/grid switch of the title bars: a small symbol on an over and a
// down background; only its owner changes its state (press, unpress).
class QVViewButton : public ZVButton {
    Q_OBJECT
public:
    explicit QVViewButton(const QRectF &frame = QRectF());
    ~QVViewButton() override;

    void updateImages();
    void clicked(QObject *sender);
    void press();
    void unpress();
    // The symbol shown while the button is down (not the base's pressed image).
    void setPressedImage(const platform::Image &image);
    void sizeToFit() override;

    platform::Image innerImage() const { return m_innerImage; }
    void setInnerImage(const platform::Image &image) { m_innerImage = image; }
    platform::Image innerPressedImage() const { return m_innerPressedImage; }
    void setInnerPressedImage(const platform::Image &image) { m_innerPressedImage = image; }
    // The symbol now shown.
    platform::Image shownSymbol() const;

private:
    class InnerImageView;
    InnerImageView *_innerImageView = nullptr;
    platform::Image m_innerImage;
    platform::Image m_innerPressedImage;
};
