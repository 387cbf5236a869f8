#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/Button.h"

// A two-state button drawn only with images: one for off and one for on,
// each with a variant shown while the mouse button is held on it. Every
// mouse-down is reported through becomeActiveActions before the click is
// tracked; the completed click flips the state and sends the action.
class QVImageToggleButton : public platform::Button {
    Q_OBJECT
public:
    explicit QVImageToggleButton(const QRectF &frame = QRectF());
    QVImageToggleButton(const QRectF &frame, const platform::Image &image, const platform::Image &imageDown,
                        const platform::Image &alternateImage, const platform::Image &alternateImageDown);
    ~QVImageToggleButton() override;

    void setButtonImage(const platform::Image &image);
    void setButtonImageDown(const platform::Image &image);
    void setButtonAlternateImage(const platform::Image &image);
    void setButtonAlternateImageDown(const platform::Image &image);
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

    platform::Image buttonImage() const { return m_buttonImage; }
    platform::Image buttonImageDown() const { return m_buttonImageDown; }
    platform::Image buttonAlternateImage() const { return m_buttonAlternateImage; }
    platform::Image buttonAlternateImageDown() const { return m_buttonAlternateImageDown; }
    ZVActionList *becomeActiveActions() const { return m_becomeActiveActions.get(); }

private:
    void setUp();

    platform::Image m_buttonImage;
    platform::Image m_buttonImageDown;
    platform::Image m_buttonAlternateImage;
    platform::Image m_buttonAlternateImageDown;
    std::unique_ptr<ZVActionList> m_becomeActiveActions;
};
